#include "compiler/CompilerVideoList.h"

#include <algorithm>

#include "compiler/MediumFile.h"
#include "compiler/SmartDir.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"

namespace {

std::string OnDiskSpelling(const std::string& path) {
  std::string disk = fsys::ProgramPath(fsys::NativePath(path));
  return disk.size() == path.size() ? disk : path;
}

}  // namespace

TCompilerVideoList::TCompilerVideoList(std::string folder, bool useCache)
    : Writer(&GlobalSmartDir()), folder_(fsys::ExcludeTrailingBackslash(folder)) {
  if (useCache) Load();
}

int TCompilerVideoList::Find(const std::string& name, bool& found) const {
  return FindSortedByName(entries_, name, found);
}

int TCompilerVideoList::IndexOf(const std::string& name) const {
  bool found;
  int i = Find(name, found);
  return found ? i : -1;
}

void TCompilerVideoList::Load() {
  entries_.clear();
  deviceNames_.clear();
  for (auto& r : ReadFileListCache(fsys::Join(folder_, kCacheName), true)) {
    if (!fsys::FileExists(ResolveRelativePath(r.name, folder_))) continue;
    if (!deviceNames_.insert(r.id).second) continue;  // made anew when scanned
    TVideoFileInfo e;
    static_cast<TCachedFile&>(e) = std::move(r);
    entries_.push_back(std::move(e));
  }
}

void TCompilerVideoList::Progress(int position) {
  if (OnProgress) OnProgress(position);
}

std::vector<std::string> TCompilerVideoList::ScanNames() const {
  std::vector<std::string> names;
  for (const auto& e : fsys::ListDir(folder_)) {
    if (e.IsDir || fsys::ExtractFileExt(e.Name) == ".nfo") continue;
    if (e.IsLink && !fsys::FileExists(fsys::Join(folder_, e.Name))) continue;
    names.push_back(e.Name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TCompilerVideoList::Rescan() {
  processed_ = 0;
  std::vector<std::string> names = ScanNames();
  total_ = static_cast<int>(names.size());
  for (const auto& n : names) {
    ++processed_;
    Progress(static_cast<int>(static_cast<long long>(processed_) * 10000 / total_));
    AddOrRefresh(fsys::Join(folder_, n));
  }
  Save();
}

void TCompilerVideoList::Save() {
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

std::string TCompilerVideoList::NewDeviceName(const std::string& name) {
  std::uint16_t h = TCrc::Crc16Str(name, 0xFFFF);
  std::string stem = SafeFileName(ExtractFileBaseName(name)) + "_";
  std::string ext = fsys::ExtractFileExt(fsys::ExtractFileName(name));
  if (!ext.empty()) ext = "." + SafeFileName(ext.substr(1));
  std::string digits = IntToBase36(h, 4, true);
  std::string device = stem + digits + ext;
  while (deviceNames_.count(device)) {
    digits = IncBase36(digits);
    device = stem + digits + ext;
  }
  deviceNames_.insert(device);
  return device;
}

int TCompilerVideoList::AddOrRefresh(const std::string& fullPath) {
  double date = FileDate(fullPath);
  std::string name = MakeRelativePath(fullPath, folder_);
  bool found;
  int i = Find(name, found);
  if (found) {
    if (entries_[i].date == date) return i;
  } else {
    TVideoFileInfo e;
    e.name = name;
    e.id = NewDeviceName(name);
    entries_.insert(entries_.begin() + i, std::move(e));
  }
  std::string path = ResolveRelativePath(name, folder_);
  entries_[i].crc = TCrc::FileCrc32(path);
  ++filesRead_;
  entries_[i].date = FileDate(path);
  return i;
}

std::string TCompilerVideoList::GetDeviceName(const std::string& fullPath) {
  if (!fsys::FileExists(fullPath)) return "";
  std::string path = OnDiskSpelling(fullPath);
  bool found;
  int i = Find(MakeRelativePath(path, folder_), found);
  if (!found) i = AddOrRefresh(path);
  return entries_[i].id;
}

std::string TCompilerVideoList::DeviceName(const std::string& fileName) const {
  return const_cast<TCompilerVideoList*>(this)->GetDeviceName(fileName);
}

void TCompilerVideoList::CopyTo(const std::string& targetFolder) {
  std::string target = fsys::ExcludeTrailingBackslash(targetFolder);
  int n = Count();
  for (int k = 0; k < n; ++k) {
    const auto& v = entries_[k];
    Writer->CopyIfChanged(ResolveRelativePath(v.name, folder_), fsys::Join(target, v.id), v.crc);
    Progress(static_cast<int>(static_cast<long long>(k + 1) * 10000 / n));
  }
  Writer->SetFolder(target);
  Writer->SaveDirInfo();
}
