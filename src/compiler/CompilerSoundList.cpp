/*
 * Builds the compile's list of sound files. Rescan walks the folder tree with Collect and passes
 * each file found to AddOrRefresh with its date and native path. It then drops records of files
 * that are gone, marks the list as scanned, and saves the cache unless CRCs are waiting for the
 * copy. ScanFolder walks the tree through fsys instead, either counting files or adding them one
 * at a time. DeviceName maps a path to the entry's id plus the extension and remembers the answer
 * in named_, while unscanned_ holds paths whose answer did not come from the scan. Load empties
 * both, because the entries change under them.
 */
#include "compiler/CompilerSoundList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"

namespace {

// Needs at least one character before the extension and compares it case-insensitively. With
// "wav", "a.WAV" and ".wav" match, while "wav" does not.
bool HasExt(const std::string& name, const std::string& ext) {
  return name.size() > ext.size() && name[name.size() - ext.size() - 1] == '.' &&
         SameText(std::string_view(name).substr(name.size() - ext.size()), ext);
}

}  // namespace

TCompilerSoundList::TCompilerSoundList(std::string folder, bool useCache, std::string ext)
    : TCompilerFileList(std::move(folder), useCache, kCacheName, false), ext_(std::move(ext)) {}

void TCompilerSoundList::Load(bool checkFiles) {
  named_.clear();
  unscanned_.clear();
  TCompilerFileList::Load(checkFiles);
}

void TCompilerSoundList::Rescan(bool crcFromCopy) {
  processed_ = 0;
  std::vector<TFolder> folders;
  std::vector<TFound> found;
  Collect(Folder(), fsys::NativePath(Folder()).string(), folders, found);
  total_ = static_cast<int>(found.size());
  for (auto& f : found) {
    ++processed_;
    // Progress runs from 0 to 10000 and never passes it; the 3rd of 8 files gives 3750.
    Progress(static_cast<int>(static_cast<long long>(processed_) * 10000 / std::max(total_, processed_)));
    const TFolder& in = folders[f.folder];
    // A file in a folder with a path is named by the folder's prefix, which ends in a backslash.
    // The join is used for the root folder and for a name that begins with a backslash.
    std::string path = in.path.empty() || (!f.name.empty() && f.name.front() == '\\')
                           ? fsys::Join(in.path, f.name)
                           : in.prefix + f.name;
    AddOrRefresh(path, f.date, std::move(f.native), crcFromCopy);
  }
  // DropMissing runs after every file has been offered, so it checks only records the scan did not
  // find.
  DropMissing();
  MarkScanned();
  // Kept as it was until the copy gives the CRCs: its records still hold.
  if (!CrcsFromCopy()) Save();
}

void TCompilerSoundList::Collect(const std::string& dir, const std::string& nativeDir,
                                 std::vector<TFolder>& folders, std::vector<TFound>& found) const {
  struct TName {
    std::string name, native;
    double date = 0;
  };
  std::vector<TName> files, dirs;
  // A folder that cannot be opened still gets its folder record, but no files or subfolders.
  if (DIR* d = ::opendir(nativeDir.empty() ? "." : nativeDir.c_str())) {
    int dfd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      struct stat st {};
      if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      std::string name = enc::FromUtf8(e->d_name);
      // A link to a folder is not followed: it could lead back up the tree.
      if (S_ISDIR(st.st_mode)) {
        dirs.push_back({std::move(name), e->d_name});
        continue;
      }
      if (!HasExt(name, ext_)) continue;
      // A link is stat'ed again following it and counts only when it ends at a regular file. st
      // then describes the target, so the date is the target's.
      if (S_ISLNK(st.st_mode) && (::fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
        continue;  // a link counts when it leads to a file
      // The modification time in nanoseconds goes to FileDateOfTime; any other kind of entry gets
      // date 0.
      double date = S_ISREG(st.st_mode)
                        ? FileDateOfTime(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                         st.st_mtim.tv_nsec)
                        : 0;
      files.push_back({std::move(name), e->d_name, date});
    }
    ::closedir(d);
  }
  // Sorted through pointers: an entry holds two strings to move.
  auto sorted = [](std::vector<TName>& names) {
    std::vector<TName*> order;
    order.reserve(names.size());
    for (auto& n : names) order.push_back(&n);
    std::sort(order.begin(), order.end(), [](const TName* a, const TName* b) { return a->name < b->name; });
    return order;
  };
  const std::string in = nativeDir.empty() ? std::string("./") : nativeDir + "/";
  // The native path of a file in this folder, kept by the list: no room to spare.
  auto native = [&](const std::string& name) {
    std::string path;
    path.reserve(in.size() + name.size());
    path.append(in).append(name);
    return path;
  };
  // The files of this folder are added under index here before the subfolders are walked. So a
  // folder's files come before those of its subfolders, each group sorted byte by byte by name.
  const std::size_t here = folders.size();
  folders.push_back({dir, fsys::IncludeTrailingBackslash(dir)});
  found.reserve(found.size() + files.size());
  for (TName* f : sorted(files)) found.push_back({std::move(f->name), here, f->date, native(f->native)});
  for (TName* d : sorted(dirs)) Collect(fsys::Join(dir, d->name), in + d->native, folders, found);
}

// With countOnly no file is added and progress does not move. The result counts the matching files
// in dir and in every subfolder.
int TCompilerSoundList::ScanFolder(const std::string& dir, bool countOnly) {
  std::vector<std::string> files, dirs;
  for (const auto& e : fsys::ListDir(dir)) {
    std::string path = fsys::Join(dir, e.Name);
    if (e.IsDir)
      dirs.push_back(e.Name);
    else if (HasExt(e.Name, ext_) && (!e.IsLink || fsys::FileExists(path)))
      files.push_back(e.Name);
    // A link to a folder is not followed: it could lead back up the tree.
  }
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  int count = static_cast<int>(files.size());
  for (const auto& f : files) {
    if (countOnly) continue;
    ++processed_;
    Progress(static_cast<int>(static_cast<long long>(processed_) * 10000 / std::max(total_, processed_)));
    AddOrRefresh(fsys::Join(dir, f));
  }
  for (const auto& d : dirs) count += ScanFolder(fsys::Join(dir, d), countOnly);
  return count;
}

std::string TCompilerSoundList::DeviceNameWith(const std::string& name,
                                               const std::string& digits) const {
  // Takes the first four characters of the safe base name and pads with '_'. A safe base name "Ab"
  // with digits "0012" gives "Ab__0012".
  std::string prefix = SafeFileName(ExtractFileBaseName(name)).substr(0, 4);
  prefix.resize(4, '_');
  return prefix + digits;
}

std::string TCompilerSoundList::DeviceName(const std::string& fullPath, bool* scanned) {
  if (auto it = named_.find(fullPath); it != named_.end()) {
    // A cached answer counts as scanned unless its path is in unscanned_; the empty check avoids
    // the lookup.
    if (scanned) *scanned = unscanned_.empty() || !unscanned_.count(fullPath);
    return it->second;
  }
  bool fromScan = false;
  int i = EntryOf(fullPath, &fromScan);
  if (scanned) *scanned = fromScan;
  // A missing file is not cached, so a later call looks for it again.
  if (i < 0) return "";
  std::string name = Item(i).id + "." + ext_;
  named_.emplace(fullPath, name);
  if (!fromScan) unscanned_.insert(fullPath);
  return name;
}

// An empty ext falls back to the list's own extension, so with ext_ "wav" the copies end in
// ".wav".
void TCompilerSoundList::CopyTo(const std::string& targetFolder, const std::string& ext) {
  CopyEntries(targetFolder, "." + (ext.empty() ? ext_ : ext));
}
