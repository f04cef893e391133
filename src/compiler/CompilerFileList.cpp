#include "compiler/CompilerFileList.h"

#include "compiler/MediumFile.h"
#include "compiler/SmartDir.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/Tr.h"

namespace {

// The path as the disk spells it, when the file exists in another case.
std::string OnDiskSpelling(const std::string& path) {
  std::string disk = fsys::ProgramPath(fsys::NativePath(path));
  return disk.size() == path.size() ? disk : path;
}

}  // namespace

TCompilerFileList::TCompilerFileList(std::string folder, bool useCache, const char* cacheName,
                                     bool devicesHaveExt)
    : Writer(&GlobalSmartDir()),
      folder_(fsys::ExcludeTrailingBackslash(folder)),
      cacheName_(cacheName),
      devicesHaveExt_(devicesHaveExt) {
  if (useCache) Load();
}

int TCompilerFileList::Find(const std::string& name, bool& found) const {
  return FindSortedByName(entries_, name, found);
}

int TCompilerFileList::IndexOf(const std::string& name) const {
  bool found;
  int i = Find(name, found);
  return found ? i : -1;
}

void TCompilerFileList::Load(bool checkFiles) {
  entries_.clear();
  deviceNames_.clear();
  std::vector<TCachedFile> records = ReadFileListCache(fsys::Join(folder_, cacheName_), devicesHaveExt_);
  if (!checkFiles) {
    bool clash = false;
    for (const auto& r : records)
      if (!deviceNames_.insert(r.id).second) {
        clash = true;
        break;
      }
    if (!clash) {
      entries_ = std::move(records);  // already in name order, none present yet
      return;
    }
    deviceNames_.clear();
  }
  for (auto& r : records) {
    if (!fsys::FileExists(ResolveRelativePath(r.name, folder_))) continue;
    if (!deviceNames_.insert(r.id).second) continue;
    r.present = true;
    entries_.push_back(std::move(r));
  }
}

void TCompilerFileList::DropMissing() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    TCachedFile& e = entries_[i];
    if (!e.present) {
      if (!fsys::FileExists(ResolveRelativePath(e.name, folder_))) {
        deviceNames_.erase(e.id);
        continue;
      }
      e.present = true;
    }
    if (kept != i) entries_[kept] = std::move(e);
    ++kept;
  }
  entries_.resize(kept);
}

bool TCompilerFileList::DropIfMissing(const std::string& deviceName) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    TCachedFile& e = entries_[i];
    if (e.present || CompareText(e.id, deviceName) != 0) continue;
    if (fsys::FileExists(ResolveRelativePath(e.name, folder_))) {
      e.present = true;
      return false;
    }
    deviceNames_.erase(e.id);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

void TCompilerFileList::Progress(int position) {
  if (OnProgress) OnProgress(position);
}

void TCompilerFileList::Save() {
  std::vector<const TCachedFile*> records;
  for (const auto& e : entries_) records.push_back(&e);
  std::vector<std::string> skipped;
  std::string bytes = FileListCacheBytes(records, skipped);
  if (!skipped.empty()) {
    std::string text = TrFormat(Tr("Слишком длинные имена файлов не сохранены в %s:"), {errtext::ShownPath(cacheName_)});
    for (const auto& s : skipped) text += "\r\n" + errtext::ShownPath(s);
    ShowWarning(text);
  }
  std::string error;
  if (!fsys::WriteFileAtomic(fsys::Join(folder_, cacheName_), bytes, &error)) throw EMediumError(error);
}

std::string TCompilerFileList::NewDeviceName(const std::string& name) {
  std::string digits = IntToBase36(TCrc::Crc16Str(name, 0xFFFF), 4, true);
  std::string device = DeviceNameWith(name, digits);
  while (deviceNames_.count(device) && !DropIfMissing(device)) {
    digits = IncBase36(digits);
    device = DeviceNameWith(name, digits);
  }
  deviceNames_.insert(device);
  return device;
}

int TCompilerFileList::AddOrRefresh(const std::string& fullPath) {
  return AddOrRefresh(fullPath, FileDate(fullPath));
}

int TCompilerFileList::AddOrRefresh(const std::string& fullPath, double date) {
  std::string name = MakeRelativePath(fullPath, folder_);
  bool found;
  int i = Find(name, found);
  if (found) {
    entries_[i].present = true;
    if (entries_[i].date == date) return i;
  } else {
    TCachedFile e;
    e.name = name;
    e.id = NewDeviceName(name);  // may drop a record of a file that is gone
    e.present = true;
    i = Find(name, found);
    entries_.insert(entries_.begin() + i, std::move(e));
  }
  std::string path = ResolveRelativePath(name, folder_);
  entries_[i].crc = TCrc::FileCrc32(path);
  ++filesRead_;
  entries_[i].date = FileDate(path);
  return i;
}

int TCompilerFileList::EntryOf(const std::string& fullPath) {
  // A file found on the disk in the list's life (one compile) is not looked
  // for again.
  {
    bool found;
    int i = Find(MakeRelativePath(fullPath, folder_), found);
    if (found && entries_[i].present) return i;
  }
  if (!fsys::FileExists(fullPath)) return -1;
  std::string path = OnDiskSpelling(fullPath);
  bool found;
  int i = Find(MakeRelativePath(path, folder_), found);
  return found ? i : AddOrRefresh(path);
}

void TCompilerFileList::CopyEntries(const std::string& targetFolder, const std::string& suffix) {
  std::string target = fsys::ExcludeTrailingBackslash(targetFolder);
  int n = Count();
  for (int k = 0; k < n; ++k) {
    const auto& e = entries_[k];
    Writer->CopyIfChanged(ResolveRelativePath(e.name, folder_), fsys::Join(target, e.id + suffix),
                          e.crc);
    Progress(static_cast<int>(static_cast<long long>(k + 1) * 10000 / n));
  }
  Writer->SetFolder(target);
  Writer->SaveDirInfo();
}
