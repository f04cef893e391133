#include "compiler/CompilerFileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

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

// The CRC-32 of a file and its date from one opening: the date is taken
// before the bytes are read, so that a change made while they are read
// leaves the file newer than recorded. A file that cannot be read has the
// CRC of nothing and date 0.
void CrcAndDate(const std::string& native, std::uint32_t& crc, double& date) {
  crc = 0xFFFFFFFFu;
  date = 0;
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  date = FileDateOfTime(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
  constexpr std::size_t kBlock = 1 << 17;
  const std::size_t block = static_cast<std::uint64_t>(st.st_size) < kBlock
                                ? static_cast<std::size_t>(st.st_size) + 1
                                : kBlock;  // one byte more than a small file, to see its end
  auto buf = std::make_unique_for_overwrite<char[]>(block);
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    crc = TCrc::Crc32Str(std::string_view(buf.get(), static_cast<std::size_t>(n)), crc);
  }
  ::close(fd);
}

// MakeRelativePath, without comparing by the locale the usual path whose
// start is the folder byte for byte.
std::string RelativeTo(std::string_view path, std::string_view base) {
  while (!base.empty() && base.back() == '\\') base.remove_suffix(1);
  if (!base.empty() && path.size() >= base.size() && path.compare(0, base.size(), base) == 0 &&
      (path.size() == base.size() || path[base.size()] == '\\'))
    return "." + std::string(path.substr(base.size()));
  return MakeRelativePath(path, base);
}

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
  crcsFromCopy_ = false;
  deviceNames_.clear();
  deviceNamesMade_ = false;
  std::vector<TCachedFile> records = ReadFileListCache(fsys::Join(folder_, cacheName_), devicesHaveExt_);
  if (!checkFiles) {
    // Two records that claim one device name have one hash: by hash, only
    // names of one hash are compared.
    std::vector<std::pair<std::size_t, const std::string*>> ids;
    ids.reserve(records.size());
    for (const auto& r : records) ids.emplace_back(TDeviceNameHash()(r.id), &r.id);
    std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool clash = false;
    for (std::size_t i = 0; i < ids.size() && !clash; ++i)
      for (std::size_t j = i + 1; j < ids.size() && ids[j].first == ids[i].first && !clash; ++j)
        clash = SameText(*ids[i].second, *ids[j].second);
    if (!clash) {
      entries_ = std::move(records);  // already in name order, none present yet
      return;
    }
  }
  deviceNames_.reserve(records.size());
  deviceNamesMade_ = true;
  for (auto& r : records) {
    if (!fsys::FileExists(ResolveRelativePath(r.name, folder_))) continue;
    if (!deviceNames_.insert(r.id).second) continue;
    r.present = true;
    entries_.push_back(std::move(r));
  }
}

void TCompilerFileList::MakeDeviceNames() {
  if (deviceNamesMade_) return;
  deviceNames_.reserve(entries_.size());
  for (const auto& e : entries_) deviceNames_.insert(e.id);
  deviceNamesMade_ = true;
}

void TCompilerFileList::DropMissing() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    TCachedFile& e = entries_[i];
    if (!e.present) {
      if (!fsys::FileExists(ResolveRelativePath(e.name, folder_))) {
        if (deviceNamesMade_) deviceNames_.erase(e.id);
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
  // A record stands for a date and a CRC read together: one whose CRC is
  // still to come is not kept (its file is read again next time).
  for (const auto& e : entries_)
    if (!e.crcFromCopy) records.push_back(&e);
  std::vector<std::string> skipped;
  std::string bytes = FileListCacheBytes(records, skipped);
  if (!skipped.empty()) {
    std::string text = TrFormat(Tr("Слишком длинные имена файлов не сохранены в %s:"), {errtext::ShownPath(cacheName_)});
    for (const auto& s : skipped) text += "\r\n" + errtext::ShownPath(s);
    ShowWarning(text);
  }
  const std::string path = fsys::Join(folder_, cacheName_);
  // Unchanged, as after a compile with nothing new, it is not written again.
  std::string old;
  if (fsys::FileExists(path) && fsys::ReadFile(path, old) && old == bytes) return;
  std::string error;
  if (!fsys::WriteFileAtomic(path, bytes, &error)) throw EMediumError(error);
}

std::string TCompilerFileList::NewDeviceName(const std::string& name) {
  MakeDeviceNames();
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

int TCompilerFileList::AddOrRefresh(const std::string& fullPath, double date, std::string native,
                                     bool crcFromCopy) {
  std::string name = RelativeTo(fullPath, folder_);
  bool found;
  int i = Find(name, found);
  if (found) {
    entries_[i].present = true;
    entries_[i].native = std::move(native);
    if (entries_[i].date == date) return i;
  } else {
    TCachedFile e;
    e.name = name;
    e.id = NewDeviceName(name);  // may drop a record of a file that is gone
    e.present = true;
    e.native = std::move(native);
    i = Find(name, found);
    entries_.insert(entries_.begin() + i, std::move(e));
  }
  TCachedFile& e = entries_[i];
  if (e.native.empty()) e.native = fsys::NativePath(ResolveRelativePath(name, folder_)).string();
  if (crcFromCopy) {
    // The scan's date is older than the bytes the copy will read: a change
    // in between leaves the file newer than recorded, and read next time.
    e.date = date;
    e.crc = 0;
    e.crcFromCopy = crcsFromCopy_ = true;
    return i;
  }
  e.crcFromCopy = false;
  CrcAndDate(e.native, e.crc, e.date);
  ++filesRead_;
  return i;
}

int TCompilerFileList::EntryOf(const std::string& fullPath, bool* scanned) {
  if (scanned) *scanned = false;
  // A file found on the disk in the list's life (one compile) is not looked
  // for again.
  {
    bool found;
    int i = Find(RelativeTo(fullPath, folder_), found);
    if (found && entries_[i].present) {
      if (scanned) *scanned = entries_[i].scanned;
      return i;
    }
  }
  if (!fsys::FileExists(fullPath)) return -1;
  std::string path = OnDiskSpelling(fullPath);
  bool found;
  int i = Find(RelativeTo(path, folder_), found);
  return found ? i : AddOrRefresh(path);
}

void TCompilerFileList::MarkScanned() {
  for (auto& e : entries_) e.scanned = true;
}

void TCompilerFileList::CopyEntries(const std::string& targetFolder, const std::string& suffix) {
  std::string target = fsys::ExcludeTrailingBackslash(targetFolder);
  // Outside a compile the copies are a run of their own: the disk is
  // flushed as they go and once at the end, before the folder's index.
  const bool ownRun = !Writer->Deferring();
  if (ownRun) Writer->DeferIndexes();
  try {
    int n = Count();
    for (int k = 0; k < n; ++k) {
      auto& e = entries_[k];
      std::uint32_t crc = Writer->CopyIfChanged(ResolveRelativePath(e.name, folder_), fsys::Join(target, e.id + suffix),
                                                e.crcFromCopy ? 0 : e.crc, e.native);
      if (e.crcFromCopy) {
        e.crc = crc;
        e.crcFromCopy = false;
        ++filesRead_;
      }
      Progress(static_cast<int>(static_cast<long long>(k + 1) * 10000 / n));
    }
    Writer->SetFolder(target);
    Writer->SaveDirInfo();
  } catch (...) {
    if (ownRun) {
      try {
        Writer->CommitIndexes();
      } catch (const EMediumError&) {
        // the first error is the one to report
      }
    }
    throw;
  }
  if (ownRun) Writer->CommitIndexes();
  if (crcsFromCopy_) {
    crcsFromCopy_ = false;
    Save();
  }
}
