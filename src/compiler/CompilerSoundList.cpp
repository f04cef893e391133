#include "compiler/CompilerSoundList.h"

#include <algorithm>

#include "compiler/MediumFile.h"
#include "compiler/SmartDir.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"

namespace {

bool HasExt(const std::string& name, const std::string& ext) {
  return name.size() > ext.size() && name[name.size() - ext.size() - 1] == '.' &&
         SameText(std::string_view(name).substr(name.size() - ext.size()), ext);
}

// The path as the disk spells it, when the file exists in another case.
std::string OnDiskSpelling(const std::string& path) {
  std::string disk = fsys::ProgramPath(fsys::NativePath(path));
  return disk.size() == path.size() ? disk : path;
}

}  // namespace

TCompilerSoundList::TCompilerSoundList(std::string folder, bool useCache, std::string ext)
    : Writer(&GlobalSmartDir()), folder_(fsys::ExcludeTrailingBackslash(folder)), ext_(std::move(ext)) {
  if (useCache) Load();
}

int TCompilerSoundList::Find(const std::string& name, bool& found) const {
  return FindSortedByName(entries_, name, found);
}

int TCompilerSoundList::IndexOf(const std::string& name) const {
  bool found;
  int i = Find(name, found);
  return found ? i : -1;
}

void TCompilerSoundList::Load() {
  entries_.clear();
  ids_.clear();
  named_.clear();
  for (auto& r : ReadFileListCache(fsys::Join(folder_, kCacheName), false)) {
    if (!fsys::FileExists(ResolveRelativePath(r.name, folder_))) continue;
    // Ids that the medium would take for one file are made anew.
    if (!ids_.insert(r.id).second) continue;
    TSoundFileInfo e;
    static_cast<TCachedFile&>(e) = std::move(r);
    entries_.push_back(std::move(e));  // already in name order
  }
}

void TCompilerSoundList::Progress(int position) {
  if (OnProgress) OnProgress(position);
}

void TCompilerSoundList::Rescan() {
  processed_ = 0;
  total_ = ScanFolder(folder_, true);
  ScanFolder(folder_, false);
  Save();
}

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

void TCompilerSoundList::Save() {
  std::vector<const TCachedFile*> records;
  for (const auto& e : entries_) records.push_back(&e);
  std::vector<std::string> skipped;
  std::string bytes = FileListCacheBytes(records, skipped);
  if (!skipped.empty()) {
    std::string text = "Слишком длинные имена файлов не сохранены в "_cp + kCacheName + ":";
    for (const auto& s : skipped) text += "\r\n" + s;
    ShowWarning(text);
  }
  std::string error;
  if (!fsys::WriteFileAtomic(fsys::Join(folder_, kCacheName), bytes, &error)) throw EMediumError(error);
}

void TCompilerSoundList::Refresh(TSoundFileInfo& e) {
  std::string path = ResolveRelativePath(e.name, folder_);
  e.crc = TCrc::FileCrc32(path);
  ++filesRead_;
  e.date = FileDate(path);
}

std::string TCompilerSoundList::NewId(const std::string& name) {
  std::uint16_t h = TCrc::Crc16Str(name, 0xFFFF);
  std::string prefix = SafeFileName(ExtractFileBaseName(name)).substr(0, 4);
  prefix.resize(4, '_');
  std::string digits = IntToBase36(h, 4, true);
  std::string id = prefix + digits;
  while (ids_.count(id)) {
    digits = IncBase36(digits);
    id = id.substr(0, id.size() > digits.size() ? id.size() - digits.size() : 0) + digits;
  }
  ids_.insert(id);
  return id;
}

int TCompilerSoundList::AddOrRefresh(const std::string& fullPath) {
  double date = FileDate(fullPath);
  std::string name = MakeRelativePath(fullPath, folder_);
  bool found;
  int i = Find(name, found);
  if (found) {
    if (entries_[i].date == date) return i;
  } else {
    TSoundFileInfo e;
    e.name = name;
    e.id = NewId(name);
    entries_.insert(entries_.begin() + i, std::move(e));
  }
  Refresh(entries_[i]);
  return i;
}

std::string TCompilerSoundList::DeviceName(const std::string& fullPath) {
  if (auto it = named_.find(fullPath); it != named_.end()) return it->second;
  if (!fsys::FileExists(fullPath)) return "";
  std::string path = OnDiskSpelling(fullPath);
  bool found;
  int i = Find(MakeRelativePath(path, folder_), found);
  if (!found) i = AddOrRefresh(path);
  std::string name = entries_[i].id + "." + ext_;
  named_.emplace(fullPath, name);
  return name;
}

void TCompilerSoundList::CopyTo(const std::string& targetFolder, const std::string& ext) {
  const std::string& e = ext.empty() ? ext_ : ext;
  std::string target = fsys::ExcludeTrailingBackslash(targetFolder);
  int n = Count();
  for (int k = 0; k < n; ++k) {
    const auto& s = entries_[k];
    Writer->CopyIfChanged(ResolveRelativePath(s.name, folder_), fsys::Join(target, s.id + "." + e),
                          s.crc);
    Progress(static_cast<int>(static_cast<long long>(k + 1) * 10000 / n));
  }
  Writer->SetFolder(target);
  Writer->SaveDirInfo();
}
