// The project: named groups of route files plus free text lines (the
// project's text messages), what the operator compiles onto one device. It is
// kept as a ".prj" text file in code page 1251 with CR LF line ends: a group
// name per line, "- " and a route path for each route of the current group
// (".\" for paths inside the working folder), "> " and the text for each
// extra line. The project keeps only the file, a sort key and a caption of
// each route; the routes themselves are loaded when needed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TProjectItem {
 public:
  // Reads the route file for its number and name only. Nullptr when it
  // cannot be read as a route (the route reader told the user why); a route
  // file of a version this program does not know gives an item with an empty
  // number and name, so that the project keeps its path.
  static std::unique_ptr<TProjectItem> FromFile(const std::string& fileName);
  // An item for a route whose number and name are known.
  TProjectItem(const std::string& fileName, const std::string& number, const std::string& name);

  // Blanks up to four characters before the number, then "-" and the name.
  static std::string CaptionOf(const std::string& number, const std::string& name);
  // The number with its leading digits padded with "0" to five places.
  static std::string KeyOf(const std::string& number);

  std::string FileName;  // full path
  std::string Key;
  std::string Caption;
};

class TProjectGroup {
 public:
  explicit TProjectGroup(const std::string& name);

  const std::string& Name() const { return name_; }
  // Stores the name, cleaned so that it survives a save (see CleanName), then Changed.
  void SetName(const std::string& name);
  // A group name as it can stand on its own line of the project file: line
  // breaks become blanks, a name that would read as a route or extra line
  // ("- ", "> ") loses the blank after its first character, and one that
  // would read as the start of an XML file (OpensXml) gets a blank after
  // its "<".
  static std::string CleanName(const std::string& name);

  int ItemCount() const { return static_cast<int>(items_.size()); }
  // Item i; std::out_of_range "Wrong Index" outside the list.
  TProjectItem* GetItem(int i) const;
  // True when an item has exactly this file name (case-sensitive).
  bool ContainsFile(const std::string& fileName) const;
  // Inserts the item in key order (equal keys by caption) and returns its
  // position, then Changed. When the group already holds the file, returns
  // -1 and leaves the item with the caller.
  int AddItem(std::unique_ptr<TProjectItem>&& item);
  void DeleteItem(int i);  // std::out_of_range "Wrong Index" outside the list
  // Puts a fresh reading of item i's route (the same file) in its place.
  // When its number and name are those the item has (the same key and
  // caption), the group stays as it was, unchanged, and -1 is returned.
  // Otherwise the item goes to its place in key order, then Changed; returns
  // its position. std::out_of_range "Wrong Index" outside the list.
  int RenewItem(int i, std::unique_ptr<TProjectItem>&& fresh);

  void SetOnChange(std::function<void(TProjectGroup*)> handler) { onChange_ = std::move(handler); }
  void Changed();

 private:
  // Where an item goes in key order (equal keys by caption).
  std::size_t PlaceOf(const TProjectItem& item) const;

  std::string name_;
  std::vector<std::unique_ptr<TProjectItem>> items_;
  std::function<void(TProjectGroup*)> onChange_;
};

// What keeps a file's bytes from being a project's text, found before they
// are read as one: a first line that opens an XML document (an XML
// declaration or an element: a route, the stop database, the settings and
// the program's other files are XML); a control character (a NUL or any
// other below the blank but TAB, CR and LF, or DEL), which no line of a
// project holds; a line longer than any a project holds. An empty file is
// a project with nothing in it, and so is one line without a line end.
struct TProjectTextFault {
  enum TKind { None, Xml, ControlByte, LongLine } Kind = None;
  int Line = 0;             // 1-based, for ControlByte and LongLine
  unsigned char Byte = 0;   // for ControlByte
};
// The longest line read as part of a project, in bytes, the line end not
// counted. Far beyond any path or group name, and beyond any message text
// one would show on a board; a project whose line would be longer is not
// written (TProject::SaveToFile), so that every project written opens again.
constexpr std::size_t kMaxProjectLine = 1024 * 1024;
// Whether a line, as the first of a file, opens an XML document: after a
// UTF-8 byte order mark and blanks, "<?xml" or "<" and the first character
// of an element's name.
bool OpensXml(const std::string& line);
TProjectTextFault FindProjectTextFault(const std::string& bytes);

class TProject {
 public:
  TProject() = default;
  TProject(const TProject&) = delete;
  TProject& operator=(const TProject&) = delete;

  // Reads a project file; relative route paths are resolved against baseDir
  // (the working folder). A route file that does not exist is asked about
  // through the message sink (MissingRouteQuestion): OK skips it, Cancel
  // leaves the project unopened. Nullptr, with *error set, when the file
  // cannot be read, is no project text (FindProjectTextFault), one of its
  // route files exists but cannot be read as a route, or the user cancelled.
  static std::string MissingRouteQuestion(const std::string& path);
  static std::unique_ptr<TProject> CreateFromFile(const std::string& fileName, const std::string& baseDir,
                                                  std::string* error = nullptr);
  // Writes the project file crash-safely, route paths inside baseDir in the
  // ".\" form; Modified is cleared. False, with the user told through the
  // message sink, when it cannot be written, or when a line of it could not
  // be read back (longer than kMaxProjectLine, a route path with a control
  // character): the file is then left as it was.
  bool SaveToFile(const std::string& fileName, const std::string& baseDir);

  // Appends a group (its name cleaned as TProjectGroup::SetName does) whose
  // changes mark the project modified; Modified.
  TProjectGroup* AddGroup(const std::string& name);
  void DeleteGroup(int i);  // Modified; std::out_of_range outside the list
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  TProjectGroup* GetGroup(int i) const;  // std::out_of_range outside the list
  // Destroys every group (the extra lines stay); Modified cleared.
  void Clear();

  // The extra lines (text messages in the message-line form).
  std::vector<std::string> GetLines() const { return lines_; }
  // Replaces the extra lines (line breaks inside a line become blanks, so
  // each stays one line of the file); Modified.
  void SetLines(const std::vector<std::string>& lines);

  void SetModified() { Modified = true; }
  void ClearModified() { Modified = false; }

  bool Modified = false;

 private:
  std::vector<std::unique_ptr<TProjectGroup>> groups_;
  std::vector<std::string> lines_;
};
