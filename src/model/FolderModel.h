// The folder model of the program's file choosers: a tree of folders below a
// root, read from the disk lazily (a folder knows its sub-folders one level
// ahead of what the tree shows), the files of one folder under a wildcard
// mask and a piece of the name, the list a chooser shows for a folder, and
// the selection it hands back. Hidden entries are listed like any other.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDir;

class TFile {
 public:
  TFile(std::string fullName, TDir* parent);
  virtual ~TFile() = default;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  std::string Name;      // the last component of FullName
  std::string FullName;  // program path
  TDir* Parent = nullptr;
};

// Owning lists: clearing one releases its folders and files.
using TFileList = std::vector<std::unique_ptr<TFile>>;
using TDirList = std::vector<std::unique_ptr<TDir>>;

class TDir : public TFile {
 public:
  // A folder below level 1 reads its sub-folders at once; deeper ones wait
  // until the tree asks (ScanSubFolders).
  TDir(std::string fullName, int level, TDir* parent);

  // Dirs := the sub-folders on disk now, in name order (case ignored).
  void ScanSubFolders(int level);
  // What expanding this folder's node needs: every sub-folder reads its own
  // sub-folders again, so changes on disk show up.
  void RescanChildren();
  // Files := the files matching any of the masks whose names contain the
  // filter (case ignored; an empty filter takes every file), in name order.
  void ScanFiles(const std::vector<std::string>& masks, std::string_view filter);

  TDirList Dirs;
  TFileList Files;
};

// Wildcards "*" and "?", case ignored; a mask ending in ".*" also takes a name
// without a dot ("*.*" takes every name).
bool MatchesMask(std::string_view name, std::string_view mask);

enum class TFolderEntryKind { Up, Dir, File };

// One line of a chooser's list. Dir is the folder the line opens (the parent
// for ".."), null for a file.
struct TFolderEntry {
  TFolderEntryKind Kind = TFolderEntryKind::File;
  std::string Name;
  std::string FullName;
  TDir* Dir = nullptr;
};

// The list of a folder: ".." when it has a parent, its sub-folders, then its
// files through ScanFiles; ".." first, folders before files, each by upper-
// cased name. The folder's Files are rescanned.
std::vector<TFolderEntry> ListFolder(TDir& dir, const std::vector<std::string>& masks,
                                     std::string_view filter);

// Callers read at most this many names of one selection...
constexpr int kMaxSelectedCount = 99;
// ...out of at most this many paths.
constexpr int kMaxSelectedPaths = 100;

struct TFileSelection {
  std::string FileName;            // the chosen file; emptied by Cancel
  std::vector<std::string> Files;  // the selected paths in list order
  int FileCount = 0;               // how many of Files callers take
};

// Takes the highlighted lines (list order) into the selection, wherever the
// highlight starts (".." and folders included): Files := the paths of the
// highlighted files, and of the folders unless filesOnly (".." never); at
// most kMaxSelectedPaths of them, FileCount := how many callers take.
// FileName := the first highlighted file; without one it stays.
void SelectEntries(const std::vector<const TFolderEntry*>& selected, TFileSelection& selection,
                   bool filesOnly);
