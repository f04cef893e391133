// What the main window does with the open project, apart from showing it:
// a new project, opening and saving one, deleting tree nodes, and the check
// of the folder a project is compiled into and the word after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Project.h"

// The group a new project starts with, and the one put back when every
// node was deleted.
std::string DefaultGroupName();
// Group names are shown and kept cut to this many characters.
constexpr std::size_t kGroupNameLength = 16;
std::string CutGroupName(const std::string& name);

// The open project and the file it was read from or saved to.
class TProjectSession {
 public:
  TProjectSession();  // a new project

  TProject& Project() { return *project_; }
  const TProject& Project() const { return *project_; }
  // Empty for a project never saved.
  const std::string& FileName() const { return fileName_; }

  // A new project: one group, not modified, and no file name, so that the
  // next save asks for one instead of writing over the previous file. It
  // keeps nothing of the previous project, its text messages included.
  void New();
  // Reads the file into a new project, route paths against baseDir. Only
  // when it was read does the session take it and the file name; otherwise
  // the user is told and the open project stays as it was.
  bool Open(const std::string& fileName, const std::string& baseDir);
  // Writes the project to its file. False without a file name (ask for one
  // and call SaveAs) or when it could not be written (the user was told).
  bool Save(const std::string& baseDir);
  // Takes the file name and writes the project to it. False for an empty
  // name or when it could not be written.
  bool SaveAs(const std::string& fileName, const std::string& baseDir);

 private:
  std::unique_ptr<TProject> project_;
  std::string fileName_;
};

// A node of the project tree: a group, or (Item set) a route of a group.
struct TProjectNode {
  TProjectGroup* Group = nullptr;
  TProjectItem* Item = nullptr;
};
constexpr int kMaxDeletedNodes = 100;

// Deleting asks first when a group is among the nodes.
bool HasGroupNode(const std::vector<TProjectNode>& nodes);

struct TDeleteResult {
  int Deleted = 0;  // nodes removed; those gone with their group earlier are not counted
  bool DefaultGroupAdded = false;
};
// Removes the first kMaxDeletedNodes nodes in the given order: a group with
// its routes, a route from its group. A node already gone (a route of a
// group deleted before it, a node given twice) is skipped. A project left
// without groups gets the default group.
TDeleteResult DeleteProjectNodes(TProject& project, const std::vector<TProjectNode>& nodes);

// What a folder holds directly: sub-folders are counted, not entered.
struct TFolderContents {
  int Folders = 0;
  int Files = 0;
  std::uint64_t Bytes = 0;  // of the files
};
TFolderContents CountFolderContents(const std::string& folder);
// The question asked before compiling into a folder that is not empty; ""
// for an empty folder, which is used without asking.
std::string CompileFolderQuestion(const std::string& folder, const TFolderContents& contents);

// What the user is told when a compile has gone through without missing
// files: how many routes it compiled, how many files the folder holds for
// the device now, and how many files this compile wrote (new or changed
// ones: the writer leaves the others as they are). folderShown is the
// folder as the user's system writes it.
std::string CompileDoneText(int routes, long long files, long long written, const std::string& folderShown);
