#include "compiler/SmartDir.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compiler/LZW.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Tr.h"
#include "model/LocaleText.h"

namespace {

constexpr std::size_t kRecordTail = 8 + 4 + 4 + 1;  // mark, size, crc, separator

std::uint32_t Low32(std::uint64_t v) { return static_cast<std::uint32_t>(v & 0xFFFFFFFFu); }

std::uint32_t GetU32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
         std::uint32_t(u[3]) << 24;
}

void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

double GetDouble(const char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(p[i]);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void PutDouble(std::string& s, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  for (int i = 0; i < 8; ++i) s += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Appends one record of a folder index: the name after its length byte, the
// mark (1 when the CRC stands for the file's bytes, else 0), the size, the
// CRC and the separator.
inline void PutIndexRecord(std::string& bytes, std::string_view name, bool trusted, std::uint32_t size,
                           std::uint32_t crc) {
  bytes += static_cast<char>(name.size());
  bytes += name;
  PutDouble(bytes, trusted ? 1.0 : 0.0);
  PutU32(bytes, size);
  PutU32(bytes, crc);
  bytes += '\x0D';
}

// AnsiUpperCase, which changes each byte on its own, a byte at a time from
// a table of its answers.
std::string Folded(std::string_view name) {
  static const auto table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = AnsiUpperCase(std::string(1, static_cast<char>(c)))[0];
    return t;
  }();
  std::string s(name);
  for (char& c : s) c = table[static_cast<unsigned char>(c)];
  return s;
}

// A name that can stand in a folder index: not empty, no folder part.
bool PlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

}  // namespace

std::string TSmartDir::Key(std::string_view name) {
  return UpperCaseAscii(fsys::ExtractFileExt(name)) + '\0' + UpperCaseAscii(name);
}

int TSmartDir::Lookup(std::string_view name, bool& found) const {
  std::string key = Key(name);
  auto it = std::lower_bound(records_.begin(), records_.end(), key,
                             [](const std::unique_ptr<TRecord>& r, const std::string& k) { return r->key < k; });
  found = it != records_.end() && (*it)->key == key;
  return static_cast<int>(it - records_.begin());
}

const TFileInfo* TSmartDir::Find(std::string_view name) const {
  bool found;
  int i = Lookup(name, found);
  return found ? &records_[i]->info : nullptr;
}

TSmartDir::TRecord& TSmartDir::FindOrInsert(std::string_view name) {
  bool found;
  int i = Lookup(name, found);
  if (!found) {
    auto r = std::make_unique<TRecord>();
    r->key = Key(name);
    r->name = std::string(name);
    records_.insert(records_.begin() + i, std::move(r));
    ++version_;
  }
  return *records_[i];
}

void TSmartDir::Remove(std::string_view name) {
  bool found;
  int i = Lookup(name, found);
  if (found) {
    records_.erase(records_.begin() + i);
    ++version_;
  }
}

std::string TSmartDir::PathOf(std::string_view name) const { return fsys::Join(folder_, name); }

std::string TSmartDir::NativeNameOf(std::string_view name) const {
  std::string native = enc::ToUtf8(name);
  if (!onDisk_.count(native)) {
    auto it = folded_.find(Folded(name));
    if (it != folded_.end()) return it->second;
  }
  return native;
}

std::filesystem::path TSmartDir::NativeOf(std::string_view name) const { return InFolder(NativeNameOf(name)); }

std::filesystem::path TSmartDir::InFolder(const std::string& nativeName) const {
  std::string path = nativeDir_.native();
  if (!path.empty() && path.back() != '/') path += '/';
  path += nativeName;
  return std::filesystem::path(std::move(path));
}

void TSmartDir::NoteNameOnDisk(const std::string& name) {
  if (onDisk_.insert(name).second) folded_.emplace(Folded(enc::FromUtf8(name)), name);
}

void TSmartDir::NoteOnDisk(const std::filesystem::path& native) {
  std::string name = native.filename().string();
  if (onDisk_.insert(name).second) folded_.emplace(Folded(enc::FromUtf8(name)), name);
}

void TSmartDir::NoteGone(const std::filesystem::path& native) {
  std::string name = native.filename().string();
  onDisk_.erase(name);
  auto it = folded_.find(Folded(enc::FromUtf8(name)));
  if (it != folded_.end() && it->second == name) folded_.erase(it);
}

void TSmartDir::SetFolder(std::string_view dir) {
  // Files being written in the folder left are done first.
  if (!loaded_ || dir != folder_) TakeWrites(true);
  // An archive still being made for this folder is recorded first.
  if (packing_ && dir == packing_->folder) CollectPack(true);
  // The native folder found at the load stands for the folder while it is
  // the same folder. In a run (one compile, the only writer at work in the
  // medium's tree) that is made sure of once, when the writer comes into the
  // folder, rather than at each of the files it writes there.
  if (loaded_ && dir == folder_ &&
      (checkedInRun_ || medium::FolderIdentityNative(nativeDir_) == folderId_)) {
    if (deferring_ && !checkedInRun_) fileSystems_.Note(nativeDir_, folderId_.Dev);
    checkedInRun_ = deferring_;
    return;
  }
  std::unique_ptr<TLeft> back;
  if (left_ && left_->folder == dir) back = std::move(left_);
  Leave();
  folder_ = std::string(dir);
  if (back) {
    left_ = std::move(back);
    if (TakeBack(dir)) {
      checkedInRun_ = deferring_;
      return;
    }
  }
  Load();
  checkedInRun_ = deferring_;
}

void TSmartDir::Leave() {
  // In a run, changes made on the disk that no index holds yet are not
  // dropped: the records are the only account of them (an archive found
  // and recorded in a folder that had lost its index is not recorded
  // again when the folder is loaded again).
  if (loaded_ && deferring_ && indexRemoved_ && saved_ != version_) KeepUnsaved();
  // Left with its index saved: on the disk, or kept for the end of the run
  // (the route folders of a compile take the writer out of their group
  // folder and back again for each route).
  const bool pending = indexRemoved_ && deferring_ && PendingOf(folder_);
  if (!loaded_ || (indexRemoved_ && !pending) || saved_ != version_) return;
  auto left = std::make_unique<TLeft>();
  left->id = medium::FolderIdentityNative(nativeDir_, &left->changedNs);
  if (!left->id.Exists || left->id != folderId_) return;
  left->folder = folder_;
  left->nativeDir = nativeDir_;
  left->records = std::move(records_);
  for (auto& r : left->records) {  // only the current folder holds written bytes
    r->held = false;
    r->scanned = false;  // taken back without a scan
    r->bytes = std::string();
  }
  left->onDisk = std::move(onDisk_);
  left->folded = std::move(folded_);
  left->index = std::move(index_);
  left->indexStat = indexStat_;
  left->pending = pending;
  left_ = std::move(left);
  loaded_ = false;
}

bool TSmartDir::TakeBack(std::string_view dir) {
  std::unique_ptr<TLeft> left = std::move(left_);
  if (!left || left->folder != dir) return false;
  std::int64_t changed;
  if (medium::FolderIdentityNative(left->nativeDir, &changed) != left->id || changed != left->changedNs)
    return false;
  records_ = std::move(left->records);
  onDisk_ = std::move(left->onDisk);
  folded_ = std::move(left->folded);
  nativeDir_ = std::move(left->nativeDir);
  medium::TFileStat index = medium::StatNative(NativeOf(kIndexName));
  folderId_ = left->id;
  // Its index as it was left: the same file on the disk, or still none
  // there and the one kept for the end of the run still kept.
  const bool same = left->pending ? !index.Exists && deferring_ && PendingOf(std::string(dir))
                                  : index.Exists && index.Size == left->indexStat.Size &&
                                        index.MTimeNs == left->indexStat.MTimeNs;
  if (!same) {
    records_.clear();
    return false;
  }
  index_ = std::move(left->index);
  indexStat_ = left->indexStat;
  indexRemoved_ = left->pending;
  loaded_ = true;
  if (deferring_) fileSystems_.Note(nativeDir_, folderId_.Dev);
  ++version_;
  saved_ = version_;
  return true;
}

void TSmartDir::EnterFolderOf(std::string_view path, std::string& name) {
  name = fsys::ExtractFileName(path);
  if (!PlainName(name))
    throw EMediumError(TrFormat(Tr("\"%s\" не является именем файла"), {errtext::ShownPath(path)}));
  if (name.size() > 255)
    throw EMediumError(TrFormat(Tr("Имя файла \"%s\" длиннее 255 байт: \"%s\" не записан"),
                                {name, errtext::ShownPath(path)}));
  SetFolder(fsys::ExtractFileDir(path));
}

void TSmartDir::Load() {
  records_.clear();
  onDisk_.clear();
  folded_.clear();
  indexRemoved_ = false;
  loaded_ = true;
  ++version_;
  index_.clear();
  indexStat_ = {};
  std::vector<medium::TScannedFile> scan = medium::ScanFolder(folder_, &nativeDir_);
  folderId_ = medium::FolderIdentityNative(nativeDir_);
  if (deferring_ && folderId_.Exists) fileSystems_.Note(nativeDir_, folderId_.Dev);
  for (const auto& f : scan) NoteNameOnDisk(f.Native);
  std::filesystem::path indexNative = NativeOf(kIndexName);
  medium::TFileStat indexStat;
  for (const auto& f : scan)
    if (f.Native == indexNative.filename().string()) indexStat = f.Stat;
  std::string data;
  if (indexStat.Exists && !trustNothing_) {
    if (!medium::ReadNative(indexNative, data)) return;
    index_ = data;
    indexStat_ = indexStat;
  } else if (PendingOf(folder_)) {
    // An index saved while deferring is read as if it stood on the disk
    // since it was saved; it is not the folder's ".nfo" yet.
    TPending* kept = PendingOf(folder_);
    LookAtUnchecked(*kept);
    data = kept->bytes;
    indexStat = {true, data.size(), kept->savedNs};
  } else {
    return;
  }

  // Parse the whole file first: a truncated or malformed index is not used.
  std::vector<TRecord> read;
  std::size_t p = 0;
  while (p < data.size()) {
    std::size_t n = static_cast<unsigned char>(data[p]);
    if (data.size() - p < 1 + n + kRecordTail) return;
    TRecord r;
    r.name = data.substr(p + 1, n);
    const char* tail = data.data() + p + 1 + n;
    r.info.mark = GetDouble(tail);
    r.info.size = GetU32(tail + 8);
    r.info.crc = GetU32(tail + 12);
    if (tail[16] != '\x0D' || !PlainName(r.name)) return;
    r.key = Key(r.name);
    read.push_back(std::move(r));
    p += 1 + n + kRecordTail;
  }
  // Records go to their sorted place whatever order the file had (mostly
  // the order it was saved in, already sorted: looked at before sorting).
  auto byKey = [](const TRecord& a, const TRecord& b) { return a.key < b.key; };
  if (!std::is_sorted(read.begin(), read.end(), byKey)) std::stable_sort(read.begin(), read.end(), byKey);
  for (std::size_t i = 1; i < read.size(); ++i)
    if (read[i].key == read[i - 1].key) return;  // one file twice: not an index of ours

  // Keep what still describes the folder: the file is there, has the
  // recorded size and was not changed after the index was written.
  std::unordered_map<std::string, medium::TFileStat> exact;
  exact.reserve(scan.size());
  records_.reserve(read.size());  // no growth by doubling while both are held
  for (const auto& f : scan)
    if (f.Stat.Exists) exact.emplace(f.Name, f.Stat);
  // Names differing in case are looked for only when a record's own name is
  // not there, which is seldom: the table of folded names is made then.
  std::unordered_map<std::string, std::vector<medium::TFileStat>> folded;
  bool foldedMade = false;
  for (auto& r : read) {
    const medium::TFileStat* st = nullptr;
    if (auto it = exact.find(r.name); it != exact.end()) {
      st = &it->second;
    } else {
      if (!foldedMade) {
        for (const auto& f : scan)
          if (f.Stat.Exists) folded[UpperCaseAscii(f.Name)].push_back(f.Stat);
        foldedMade = true;
      }
      if (auto f = folded.find(UpperCaseAscii(r.name)); f != folded.end() && f->second.size() == 1)
        st = &f->second.front();
    }
    if (!st || Low32(st->Size) != r.info.size || st->MTimeNs > indexStat.MTimeNs) continue;
    if (r.info.mark != 1.0) {
      r.info.mark = 1.0;
      r.info.crc = TCrc::FileCrc32(fsys::ProgramPath(NativeOf(r.name)));
    }
    r.stampNs = st->MTimeNs;
    r.scanned = true;
    records_.push_back(std::make_unique<TRecord>(std::move(r)));
  }
}

bool TSmartDir::Trusted(const TRecord& r, const medium::TFileStat& st) const {
  return r.info.mark == 1.0 && st.Exists && Low32(st.Size) == r.info.size &&
         (r.stampNs < 0 || r.stampNs == st.MTimeNs);
}

void TSmartDir::BeforeChange(std::string_view name) {
  ++version_;
  if (indexRemoved_ || SameText(name, kIndexName)) return;
  std::filesystem::path index = NativeOf(kIndexName);
  if (medium::StatNative(index).Exists) {
    if (::unlink(index.c_str()) != 0)
      throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Delete, PathOf(kIndexName)));
    NoteGone(index);
    indexRemoved_ = true;
    medium::SyncFolder(folder_);
  }
  indexRemoved_ = true;
}

std::uint32_t TSmartDir::CopyIfChanged(std::string_view source, std::string_view target, std::uint32_t crc,
                                       const std::string& sourceNative) {
  TakeWrites(true);
  std::string name;
  EnterFolderOf(target, name);
  auto sourceCrc = [&] { return TCrc::FileCrc32(source); };
  std::string nativeName;
  std::filesystem::path native;
  {
    // The file is looked at only when its record could spare the copy.
    TRecord& r = FindOrInsert(name);
    if (r.info.mark == 1.0 && crc == 0) crc = sourceCrc();
    if (r.info.mark == 1.0 && r.info.crc == crc && r.scanned) return crc;
    nativeName = NativeNameOf(name);
    native = InFolder(nativeName);
    if (r.info.mark == 1.0 && r.info.crc == crc && Trusted(r, medium::StatNative(native))) return crc;
    // In a run, found there with these bytes (by their CRC) though nothing
    // recorded them: recorded as they are, not copied again.
    if (deferring_ && r.info.mark != 1.0 && onDisk_.count(nativeName)) {
      if (crc == 0) crc = sourceCrc();
      if (TakeAsFound(r, native, crc, nullptr)) return crc;
    }
  }
  BeforeChange(name);
  std::uint32_t copied;
  medium::TFileStat st;
  try {
    copied = medium::CopyFileWithCrc(source, native, target, false, &st, sourceNative);
  } catch (...) {
    Remove(name);
    throw;
  }
  unsynced_ = true;
  if (deferring_) earlyFlush_.Wrote(nativeDir_, st.Size);
  NoteNameOnDisk(nativeName);
  TRecord& r = FindOrInsert(name);
  // The record describes the bytes now on the medium.
  r.info = {1.0, Low32(st.Size), copied};
  r.stampNs = st.MTimeNs;
  r.held = false;
  r.scanned = false;
  r.bytes.clear();
  ++written_;
  ++made_;
  return copied;
}

bool TSmartDir::TakeAsFound(TRecord& r, const std::filesystem::path& native, std::uint32_t crc,
                            const std::string_view* wanted) {
  // What reads right may not be what the disk holds.
  if (trustNothing_) return false;
  std::string bytes;
  medium::TFileStat st;
  if (wanted) {
    if (!medium::ReadRegularOfSize(native, wanted->size(), bytes, &st) || bytes != *wanted) return false;
  } else {
    struct stat s {};
    if (::lstat(native.c_str(), &s) != 0 || !S_ISREG(s.st_mode) ||
        !medium::ReadRegularOfSize(native, static_cast<std::uint64_t>(s.st_size), bytes, &st) ||
        TCrc::Crc32Str(bytes, 0xFFFFFFFFu) != crc)
      return false;
  }
  r.info = {1.0, Low32(st.Size), crc};
  r.stampNs = st.MTimeNs;
  r.held = wanted != nullptr && bytes.size() <= kHeldBytes;
  r.scanned = false;
  r.bytes = r.held ? std::move(bytes) : std::string();
  ++version_;
  return true;
}

void TSmartDir::WriteBytes(std::string_view path, std::string_view bytes, bool erase) {
  std::string name;
  EnterFolderOf(path, name);
  const std::string nativeName = NativeNameOf(name);
  const std::filesystem::path native = InFolder(nativeName);
  if (erase) {
    bool found;
    const int at = Lookup(name, found);
    if (found && records_[at]->queued) TakeWrites(true);  // written before in this batch
    if (medium::StatNative(native).Exists) {
      BeforeChange(name);
      if (::unlink(native.c_str()) != 0) {
        std::string msg = medium::ErrnoMessage(errtext::TFileStep::Delete, path);
        Remove(name);
        throw EMediumError(msg);
      }
      NoteGone(native);
      ++deleted_;
    }
    Remove(name);
    return;
  }
  std::uint32_t crc = TCrc::Crc32Str(bytes, 0xFFFFFFFFu);
  {
    TRecord* r = &FindOrInsert(name);
    if (r->queued) {  // written again before its first write is done
      TakeWrites(true);
      r = &FindOrInsert(name);
    }
    if (r->info.mark == 1.0 && r->info.crc == crc && (r->scanned || Trusted(*r, medium::StatNative(native))))
      return;
    // In a run, a file with these very bytes that nothing recorded (a
    // folder packed without an index, a compile cut short): recorded as it
    // is, not written again.
    if (deferring_ && r->info.mark != 1.0 && onDisk_.count(nativeName) && TakeAsFound(*r, native, crc, &bytes))
      return;
  }
  BeforeChange(name);
  if (queueing_ && deferring_) {
    // Recorded as written, and written from the record's bytes, which stay
    // as they are while the write is queued (whatever would change the
    // record waits for the write first); its time comes with the outcome
    // (TakeWrites).
    TRecord& r = FindOrInsert(name);
    r.bytes.assign(bytes);
    if (writes_.Add(native, std::string(path), std::string(name), r.bytes)) {
      r.info = {1.0, Low32(bytes.size()), crc};
      r.stampNs = -1;
      r.held = true;
      r.scanned = false;
      r.queued = true;
      unsynced_ = true;
      earlyFlush_.Wrote(nativeDir_, bytes.size());
      ++written_;
      ++made_;
      return;
    }
  }
  medium::TFileStat st;  // of the file written, from the open file
  try {
    // Like copies, written files are not flushed one by one: the folder's
    // index that vouches for them is saved only after one sync of the disk.
    medium::WriteWholeFile(native, path, bytes, false, &st);
  } catch (...) {
    Remove(name);
    throw;
  }
  NoteNameOnDisk(nativeName);
  TRecord& r = FindOrInsert(name);
  r.info = {1.0, Low32(bytes.size()), crc};
  r.stampNs = st.MTimeNs;
  r.held = bytes.size() <= kHeldBytes;
  r.scanned = false;
  if (r.held)
    r.bytes.assign(bytes);
  else
    r.bytes = std::string();
  unsynced_ = true;
  if (deferring_) earlyFlush_.Wrote(nativeDir_, bytes.size());
  ++written_;
  ++made_;
}

void TSmartDir::WriteTextIfChanged(std::string_view path, std::string_view data) {
  WriteBytes(path, data, data.empty());
}

void TSmartDir::WriteWideTextIfChanged(std::string_view path, std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + 2 * text.size());
  for (char16_t ch : text) {
    bytes += static_cast<char>(ch & 0xFF);
    bytes += static_cast<char>(ch >> 8);
  }
  WriteBytes(path, bytes, text.empty());
}

void TSmartDir::RecordFile(std::string_view path) {
  TakeWrites(true);
  std::string name;
  EnterFolderOf(path, name);
  // Made by other means: looked for on the disk, not among the kept names.
  std::filesystem::path native = fsys::NativePath(path);
  medium::TFileStat st = medium::StatNative(native);
  if (!st.Exists) {
    TRecord& r = FindOrInsert(name);
    r.info.mark = 0;
    r.stampNs = -1;
    r.held = false;
    r.scanned = false;
    r.bytes.clear();
    ++version_;
    return;
  }
  NoteOnDisk(native);
  // A file found as its folder's index records it, and as the load found
  // it, is not read again for its CRC.
  const TFileInfo* old = Find(name);
  bool found;
  const int at = Lookup(name, found);
  const bool asScanned = found && records_[at]->scanned && old->mark == 1.0 && old->size == Low32(st.Size) &&
                         records_[at]->stampNs == st.MTimeNs;
  TFileInfo now{1.0, Low32(st.Size), asScanned ? old->crc : TCrc::FileCrc32(path)};
  if (!old || old->mark != 1.0 || old->size != now.size || old->crc != now.crc) BeforeChange(name);
  TRecord& r = FindOrInsert(name);
  r.info = now;
  r.stampNs = st.MTimeNs;
  r.held = false;
  r.scanned = asScanned;
  r.bytes.clear();
}

bool TSmartDir::IndexAsLeft() const {
  if (indexRemoved_ || !indexStat_.Exists) return false;
  medium::TFileStat now = medium::StatNative(NativeOf(kIndexName));
  return now.Exists && now.Size == indexStat_.Size && now.MTimeNs == indexStat_.MTimeNs;
}

void TSmartDir::SaveDirInfo() {
  if (!loaded_) return;
  TakeWrites(true);
  SetFolder(folder_);  // a folder made again since has lost the records
  // No record changed since the index on the disk was written or found
  // current, and the index is as it was then: it still describes the
  // folder. (A file changed since by other means is newer than that index,
  // which the next load sees.)
  if (saved_ == version_ && IndexAsLeft()) {
    current_ = version_;
    return;
  }
  // No record changed since the index kept in this run was made: it still
  // holds for the folder.
  if (deferring_ && saved_ == version_ && indexRemoved_ && PendingOf(folder_)) {
    KeepSaved();
    return;
  }
  // The files are looked at by their names in the folder, not by their
  // whole paths.
  const int dirFd = ::open(nativeDir_.empty() ? "." : nativeDir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct TCloser {
    int fd;
    ~TCloser() {
      if (fd >= 0) ::close(fd);
    }
  } closer{dirFd};
  auto stat = [&](const TRecord& r) {
    return dirFd >= 0 ? medium::StatAt(dirFd, NativeNameOf(r.name)) : medium::StatNative(NativeOf(r.name));
  };
  std::string bytes;
  // An index kept for the end of the run (see below) is made again at each
  // save of its folder: a file it vouches for is looked at once, before the
  // index is used, rather than at every save (a group folder is saved once
  // for each of its routes).
  const bool keep = unsynced_ && deferring_ && indexRemoved_;
  std::vector<TPending::TUnchecked> unchecked;
  for (auto& record : records_) {
    TRecord& r = *record;
    if (r.name.size() > 255)
      throw EMediumError(TrFormat(Tr("Имя файла \"%s\" длиннее 255 байт: оглавление папки \"%s\" не записано"),
                                  {r.name, errtext::ShownPath(folder_)}));
    // A file changed by other means since it was recorded is saved as
    // unknown: the next load takes its CRC from the file. One found as
    // recorded by the load's scan and not touched since is not looked at
    // again, as a write of the same bytes does not look at it.
    bool trusted;
    if (r.scanned) {
      trusted = r.info.mark == 1.0;
    } else if (keep && !r.held && r.info.mark == 1.0 && r.stampNs >= 0) {
      unchecked.push_back({NativeNameOf(r.name), bytes.size() + 1 + r.name.size(), r.info.size, r.stampNs});
      trusted = true;
    } else {
      trusted = Trusted(r, stat(r));
    }
    r.checked = trusted;
    PutIndexRecord(bytes, r.name, trusted, r.info.size, r.info.crc);
  }
  std::filesystem::path index = NativeOf(kIndexName);
  // An index already on the disk with these very bytes, untouched since the
  // writer read or wrote it, stays as it is: it already describes the folder.
  checked_ = version_;
  if (bytes == index_ && IndexAsLeft()) {
    current_ = saved_ = version_;
    return;
  }
  // Copies and written files are not flushed one by one: the index that
  // vouches for them is written only once they are on the disk.
  if (unsynced_ && deferring_) {
    BeforeChange({});  // an index on the disk would no longer describe the folder
    checked_ = version_;  // what the records say of the files still holds
    KeepSaved();
    TPending& kept = pending_[folder_];
    if (kept.bytes != bytes || kept.id != folderId_ || kept.savedNs == 0) {
      // The index's time: not older than any file it describes, nor newer
      // than a file made after it (file times never go back, but may run
      // ahead of the coarse clock).
      std::int64_t at = medium::NowNs();
      for (const auto& r : records_) at = std::max(at, r->stampNs);
      kept = {nativeDir_, folderId_, std::move(bytes), at, {}};
    }
    kept.unchecked = std::move(unchecked);
    saved_ = version_;
    return;
  }
  if (unsynced_) {
    medium::SyncFileSystem(folder_);
    unsynced_ = false;
  }
  medium::TFileStat written;
  medium::WriteWholeFile(index, PathOf(kIndexName), bytes, true, &written);
  if (deferring_)
    IndexMade(index);
  else
    ++made_;
  unsaved_.erase(folder_);  // the index on the disk holds them now
  NoteOnDisk(index);
  indexRemoved_ = false;
  index_ = std::move(bytes);
  indexStat_ = written;
  saved_ = version_;
}

std::vector<TSmartDir::TPackItem> TSmartDir::PackItems() {
  std::vector<TPackItem> items;
  items.reserve(records_.size());
  for (auto& record : records_) {
    TRecord& r = *record;
    // Found as the writer left it by the look SaveDirInfo took, with
    // nothing changed since.
    const bool checked = r.held && r.checked && checked_ == version_;
    items.push_back(
        {NativeOf(r.name), PathOf(r.name), r.held, checked, std::move(r.bytes), r.stampNs, r.info.size});
    r.held = false;
    r.bytes.clear();
  }
  return items;
}

TSmartDir::TPacked TSmartDir::Pack(const std::filesystem::path& native, std::string_view archivePath,
                                   const std::vector<TPackItem>& items, bool compress, bool durable) {
  TLzwFileEncoder archive(native, archivePath);
  return Fill(archive, items, compress, durable);
}

TSmartDir::TPacked TSmartDir::Fill(TLzwFileEncoder& archive, const std::vector<TPackItem>& items, bool compress,
                                   bool durable) {
  for (const auto& f : items) {
    // A file the writer wrote is packed from its bytes while it is as the
    // writer left it; any other is read. A recorded file that is not there
    // is left out.
    if (f.checked) {
      archive.AddBytes(f.path, f.bytes, compress);
      continue;
    }
    if (f.held) {
      medium::TFileStat st = medium::StatNative(f.native);
      if (!st.Exists) continue;
      if (st.Size == f.bytes.size() && st.MTimeNs == f.stampNs) {
        archive.AddBytes(f.path, f.bytes, compress);
        continue;
      }
    }
    archive.AddNativeFile(f.native, f.path, compress);
  }
  archive.Finish(durable);
  return {archive.Made(), archive.FileCrc32()};
}

void TSmartDir::RecordPacked(std::string_view path, const TPacked& packed) {
  TakeWrites(true);
  std::string name;
  EnterFolderOf(path, name);
  NoteOnDisk(fsys::NativePath(path));
  // As RecordFile would find it, without reading back what was just written.
  TFileInfo now{1.0, Low32(packed.stat.Size), packed.crc};
  const TFileInfo* old = Find(name);
  if (!old || old->mark != 1.0 || old->size != now.size || old->crc != now.crc) BeforeChange(name);
  TRecord& r = FindOrInsert(name);
  r.info = now;
  r.stampNs = packed.stat.MTimeNs;
  r.held = false;
  r.scanned = false;
  r.bytes.clear();
}

void TSmartDir::PackDir(bool compress) {
  if (!loaded_ || folder_.empty()) throw EMediumError("No folder to pack");
  TakeWrites(true);
  SetFolder(folder_);
  std::string archive = fsys::ExcludeTrailingBackslash(folder_) + (compress ? ".lzw" : ".pak");
  // The folder is unchanged since its index was found to describe it, and
  // the archive, made after that index, is in the parent as its index
  // records it: the archive holds these very files and is not made again.
  const bool unchanged = current_ == version_ && !trustNothing_;
  const std::int64_t indexTime = indexStat_.MTimeNs;
  std::vector<TPackItem> items = PackItems();
  std::string name;
  EnterFolderOf(archive, name);
  if (unchanged) {
    bool found;
    int i = Lookup(name, found);
    if (found) {
      medium::TFileStat st = medium::StatNative(NativeOf(name));
      if (Trusted(*records_[i], st) && st.MTimeNs >= indexTime) {
        SaveDirInfo();
        return;
      }
    }
  }
  // An archive already there (of a folder that keeps no index of its own,
  // or one that changed) is made in memory and written only when its bytes
  // differ from the file's; a large one is made in its file as usual.
  const std::filesystem::path archiveNative = NativeOf(name);
  std::uint64_t inputs = 0;
  for (const auto& f : items) inputs += f.size;
  struct stat there {};
  if (!trustNothing_ && onDisk_.count(archiveNative.filename().string()) && inputs <= kPackedInMemory &&
      ::lstat(archiveNative.c_str(), &there) == 0 && S_ISREG(there.st_mode)) {
    std::string bytes;
    TPacked packed;
    {
      TLzwFileEncoder memory(&bytes, archive);
      packed = Fill(memory, items, compress, false);
    }
    std::string old;
    if (!medium::ReadRegularOfSize(archiveNative, bytes.size(), old, &packed.stat) || old != bytes) {
      medium::WriteWholeFile(archiveNative, archive, bytes, !deferring_, &packed.stat);
      ++made_;
      unsynced_ = true;
      if (deferring_) earlyFlush_.Wrote(nativeDir_, bytes.size());
    }
    RecordPacked(archive, packed);
    SaveDirInfo();
    return;
  }
  // In a run whose indexes wait for its one flush of the disk, the archive
  // needs no flush of its own: until that flush nothing vouches for it.
  if (!deferring_) {
    TPacked packed = Pack(NativeOf(name), archive, items, compress, true);
    ++made_;
    RecordPacked(archive, packed);
    SaveDirInfo();
    return;
  }
  // In a run the archive is coded and written on a thread of its own while
  // the run goes on (the next route folder is being written meanwhile); it
  // is recorded here when the writer next comes into this folder. The file
  // is made here, so that this folder's entries change before it is left.
  auto job = std::make_unique<TPackJob>();
  job->folder = folder_;
  job->archive = archive;
  job->encoder = std::make_unique<TLzwFileEncoder>(NativeOf(name), archive);
  job->items = std::move(items);
  NoteOnDisk(NativeOf(name));
  TPackJob* j = job.get();
  try {
    job->thread = std::thread([j, compress] {
      try {
        j->result = Fill(*j->encoder, j->items, compress, false);
      } catch (...) {
        j->error = std::current_exception();
      }
      j->encoder.reset();  // an archive not finished is dropped here
      j->items = {};
    });
  } catch (const std::system_error&) {
    // No thread to be had: done at once.
    try {
      job->result = Fill(*job->encoder, job->items, compress, false);
    } catch (...) {
      job->error = std::current_exception();
    }
    job->encoder.reset();
  }
  // This folder's index as it stands without the archive; recording the
  // archive changes it again.
  SaveDirInfo();
  packing_ = std::move(job);
}

void TSmartDir::CollectPack(bool record) {
  if (!packing_) return;
  std::unique_ptr<TPackJob> job = std::move(packing_);
  if (job->thread.joinable()) job->thread.join();
  if (!record) return;
  if (job->error) std::rethrow_exception(job->error);
  ++made_;
  RecordPacked(job->archive, job->result);
  earlyFlush_.Wrote(nativeDir_, job->result.stat.Size);
  SaveDirInfo();
}

TSmartDir::~TSmartDir() {
  writes_.Stop();  // before the records they are written from go
  CollectPack(false);
}

void TSmartDir::PackTo(std::string_view archivePath) {
  if (!loaded_) throw EMediumError("No folder to pack");
  TakeWrites(true);
  SetFolder(folder_);
  const std::filesystem::path native = fsys::NativePath(archivePath);
  std::vector<TPackItem> items = PackItems();
  // An archive that already holds exactly these files is not made again.
  if (!trustNothing_ && StoredArchiveIs(native, items)) return;
  if (deferring_) {
    fileSystems_.Note(native.parent_path());
    unsynced_ = true;  // flushed with the rest of the run
  }
  Pack(native, archivePath, items, false, !deferring_);
  ++made_;
}

bool TSmartDir::StoredArchiveIs(const std::filesystem::path& native, const std::vector<TPackItem>& items) {
  struct TFd {
    int fd = -1;
    ~TFd() {
      if (fd >= 0) ::close(fd);
    }
  };
  TFd archive;
  archive.fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st {};
  if (archive.fd < 0 || ::fstat(archive.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // What Pack would put in: each file as it stands now (the held bytes of
  // a file still as written).
  struct TPiece {
    std::string name;
    const std::string* bytes = nullptr;
    const std::filesystem::path* file = nullptr;
    std::uint64_t size = 0;
  };
  std::vector<TPiece> pieces;
  std::uint64_t total = 4 + 4;
  for (const auto& f : items) {
    TPiece p;
    p.name = fsys::ExtractFileName(f.path);
    if (p.name.size() > 255) return false;
    medium::TFileStat now;
    if (f.held) {
      now = medium::StatNative(f.native);
      if (!now.Exists) continue;
    }
    if (f.held && now.Size == f.bytes.size() && now.MTimeNs == f.stampNs) {
      p.bytes = &f.bytes;
      p.size = f.bytes.size();
    } else {
      struct stat fs {};
      if (::stat(f.native.c_str(), &fs) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) continue;
        return false;
      }
      if (!S_ISREG(fs.st_mode)) continue;
      p.file = &f.native;
      p.size = static_cast<std::uint64_t>(fs.st_size);
    }
    if (p.size > 0xFFFFFFFFull) return false;
    total += 1 + p.name.size() + 4 + p.size;
    pieces.push_back(std::move(p));
  }
  if (static_cast<std::uint64_t>(st.st_size) != total) return false;
  // The archive read a block at a time and compared with the pieces.
  std::uint32_t crc = 0xFFFFFFFFu;
  std::vector<char> have(1 << 16), want(1 << 16);
  auto same = [&](std::string_view expected) {
    while (!expected.empty()) {
      const std::size_t n = std::min(expected.size(), have.size());
      std::size_t got = 0;
      while (got < n) {
        ssize_t r = ::read(archive.fd, have.data() + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
      }
      if (std::memcmp(have.data(), expected.data(), n) != 0) return false;
      crc = TCrc::Crc32Str(expected.substr(0, n), crc);
      expected.remove_prefix(n);
    }
    return true;
  };
  std::string head;
  PutU32(head, static_cast<std::uint32_t>(pieces.size()));
  if (!same(head)) return false;
  for (const auto& p : pieces) {
    head.clear();
    head += static_cast<char>(p.name.size());
    head += p.name;
    PutU32(head, static_cast<std::uint32_t>(p.size));
    if (!same(head)) return false;
    if (p.bytes) {
      if (!same(*p.bytes)) return false;
      continue;
    }
    TFd file;
    file.fd = ::open(p.file->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat fs {};
    if (file.fd < 0 || ::fstat(file.fd, &fs) != 0 || !S_ISREG(fs.st_mode) ||
        static_cast<std::uint64_t>(fs.st_size) != p.size)
      return false;
    std::uint64_t left = p.size;
    while (left > 0) {
      ssize_t r = ::read(file.fd, want.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, want.size())));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      if (!same(std::string_view(want.data(), static_cast<std::size_t>(r)))) return false;
      left -= static_cast<std::uint64_t>(r);
    }
  }
  std::string trailer;
  PutU32(trailer, crc);
  return same(trailer);
}

std::uint32_t TSmartDir::FileSize(std::string_view path) {
  long long n = fsys::FileSize(path);
  return n < 0 ? 0 : Low32(static_cast<std::uint64_t>(n));
}

TSmartDir::TPending* TSmartDir::PendingOf(const std::string& folder) {
  for (auto* kept : {&pending_, &unsaved_}) {
    auto it = kept->find(folder);
    if (it != kept->end() && it->second.id == folderId_) return &it->second;
  }
  return nullptr;
}

void TSmartDir::KeepUnsaved() {
  // Records of a folder removed or made again since describe nothing.
  if (medium::FolderIdentityNative(nativeDir_) != folderId_) return;
  std::string bytes;
  std::vector<TPending::TUnchecked> unchecked;
  std::int64_t at = medium::NowNs();
  for (const auto& record : records_) {
    const TRecord& r = *record;
    if (r.queued || r.name.size() > 255) continue;  // not written yet; no name of an index
    // A file the writer wrote, copied or recorded is looked at when the
    // index is read back or written, as one SaveDirInfo keeps.
    bool trusted = r.info.mark == 1.0;
    if (trusted && !r.scanned) {
      if (r.stampNs >= 0)
        unchecked.push_back({NativeNameOf(r.name), bytes.size() + 1 + r.name.size(), r.info.size, r.stampNs});
      else
        trusted = Trusted(r, medium::StatNative(NativeOf(r.name)));
    }
    at = std::max(at, r.stampNs);
    PutIndexRecord(bytes, r.name, trusted, r.info.size, r.info.crc);
  }
  // In place of the index saved before in the run, which stays one to
  // write; else one that is written only if saved.
  auto saved = pending_.find(folder_);
  TPending& kept = saved != pending_.end() && saved->second.id == folderId_ ? saved->second : unsaved_[folder_];
  kept = {nativeDir_, folderId_, std::move(bytes), at, std::move(unchecked)};
  saved_ = version_;
}

void TSmartDir::KeepSaved() {
  auto it = unsaved_.find(folder_);
  if (it == unsaved_.end()) return;
  pending_[folder_] = std::move(it->second);
  unsaved_.erase(it);
}

void TSmartDir::LookAtUnchecked(TPending& kept) {
  if (kept.unchecked.empty()) return;
  const int dirFd = ::open(kept.nativeDir.empty() ? "." : kept.nativeDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (const auto& u : kept.unchecked) {
    medium::TFileStat st =
        dirFd >= 0 ? medium::StatAt(dirFd, u.nativeName) : medium::StatNative(kept.nativeDir / u.nativeName);
    if (st.Exists && Low32(st.Size) == u.size && st.MTimeNs == u.stampNs) continue;
    // Changed by other means: saved as unknown, as SaveDirInfo would.
    const double unknown = 0.0;
    std::memcpy(kept.bytes.data() + u.markAt, &unknown, sizeof unknown);
  }
  if (dirFd >= 0) ::close(dirFd);
  kept.unchecked.clear();
}

void TSmartDir::DeferIndexes(bool trustNothing) {
  deferring_ = true;
  checkedInRun_ = false;  // the folder left by the run before may be gone since
  trustNothing_ = trustNothing;
  indexesMade_.clear();
  if (trustNothing) {
    // What the writer knows of the folders from earlier runs goes too.
    TakeWrites(false);
    CollectPack(false);
    records_.clear();
    left_.reset();
    loaded_ = false;
  }
}

void TSmartDir::IndexMade(const std::filesystem::path& index) {
  if (indexesMade_.insert(index.native()).second) ++made_;
}

void TSmartDir::QueueWrites() { queueing_ = deferring_; }

void TSmartDir::Settle() {
  queueing_ = false;
  TakeWrites(true);
}

void TSmartDir::TakeWrites(bool throwing) {
  if (writes_.Empty()) return;
  std::exception_ptr failure;
  for (auto& w : writes_.Settle()) {
    bool found;
    const int i = Lookup(w.name, found);
    if (found) records_[i]->queued = false;
    if (w.written) {
      NoteOnDisk(w.native);
      if (found) records_[i]->stampNs = w.made.MTimeNs;
      continue;
    }
    // Not written (failed, or not tried after a failure): never recorded
    // as done.
    if (found) {
      records_.erase(records_.begin() + i);
      ++version_;
    }
    --written_;
    --made_;
    if (!failure) failure = w.error;
  }
  if (failure && throwing) std::rethrow_exception(failure);
}

void TSmartDir::DropIndexes() {
  queueing_ = false;
  TakeWrites(false);
  writes_.Stop();
  CollectPack(false);
  earlyFlush_.Stop();
  fileSystems_.Clear();
  pending_.clear();
  unsaved_.clear();
  indexesMade_.clear();
  deferring_ = checkedInRun_ = trustNothing_ = false;
}

void TSmartDir::CommitIndexes(bool flushWrites, bool evenUnwritten) {
  // An archive that could not be made is reported once the indexes kept so
  // far are written, as when it fails at once.
  // So is a file that could not be written.
  std::exception_ptr deferredError;
  queueing_ = false;
  flushFailed_ = false;
  try {
    TakeWrites(true);
  } catch (...) {
    deferredError = std::current_exception();
  }
  writes_.Stop();
  try {
    CollectPack(true);
  } catch (...) {
    if (!deferredError) deferredError = std::current_exception();
  }
  deferring_ = checkedInRun_ = trustNothing_ = false;
  const int earlyError = earlyFlush_.Stop();
  unsaved_.clear();  // never saved: no index of theirs is written
  struct TForget {
    medium::TRunFileSystems& systems;
    std::unordered_set<std::string>& indexes;
    ~TForget() {
      systems.Clear();
      indexes.clear();
    }
  } forget{fileSystems_, indexesMade_};
  // The files the indexes vouch for go to the disk first, then the indexes:
  // each file system the run wrote to is flushed. A flush that fails (here
  // or one made while the run went on) is the only sign of a write the disk
  // did not take: nothing is vouched for then, and what the writer holds
  // of the folders is forgotten, to be read again from the disk.
  std::exception_ptr flushError;
  auto flush = [&] {
    if (flushError) return false;
    std::filesystem::path dir;
    int e = 0;
    if (fileSystems_.Flush(&dir, &e)) {
      if (earlyError == 0) return true;
      dir = earlyFlush_.Folder();
      e = earlyError;
    }
    const std::string folder = fsys::ProgramPath(dir);
    flushFailed_ = true;
    flushError = std::make_exception_ptr(
        EMediumFlushError(errtext::FileError(errtext::TFileStep::Flush, folder, e), folder, e));
    pending_.clear();
    records_.clear();
    left_.reset();
    loaded_ = false;
    return false;
  };
  auto report = [&] {
    if (deferredError) std::rethrow_exception(deferredError);
    if (flushError) std::rethrow_exception(flushError);
  };
  if (pending_.empty()) {
    if (flushWrites && (unsynced_ || evenUnwritten) && flush()) unsynced_ = false;
    report();
    return;
  }
  std::unordered_map<std::string, TPending> pending = std::move(pending_);
  pending_.clear();
  if (unsynced_ && !flush()) report();
  unsynced_ = false;
  std::string firstError;
  std::vector<std::filesystem::path> written;
  for (auto& [folder, kept] : pending) {
    // A folder removed or made again since has lost what the index describes.
    if (medium::FolderIdentityNative(kept.nativeDir) != kept.id) continue;
    std::filesystem::path index = kept.nativeDir / kIndexName;
    std::string name = fsys::Join(folder, kIndexName);
    medium::TFileStat made;
    try {
      LookAtUnchecked(kept);
      medium::WriteWholeFile(index, name, kept.bytes, false, &made);
      // The index bears the time it was saved at: a file changed after that
      // is newer than the index, as when the index is written at once.
      if (!medium::SetModTimeNative(index, kept.savedNs)) {
        std::string msg = medium::ErrnoMessage(errtext::TFileStep::SetTime, name);
        ::unlink(index.c_str());
        throw EMediumError(msg);
      }
      made.MTimeNs = kept.savedNs;
    } catch (const EMediumError& e) {
      if (firstError.empty()) firstError = e.what();
      continue;
    }
    written.push_back(index);
    IndexMade(index);
    if (loaded_ && folder == folder_ && kept.id == folderId_) {
      NoteOnDisk(index);
      indexRemoved_ = false;
      index_ = std::move(kept.bytes);
      indexStat_ = made;
    }
  }
  // Indexes that may stand beside files the disk did not take are taken
  // away again.
  if (!flush())
    for (const auto& index : written) ::unlink(index.c_str());
  report();
  if (!firstError.empty()) throw EMediumError(firstError);
}

TSmartDir& GlobalSmartDir() {
  static TSmartDir* writer = new TSmartDir;
  return *writer;
}
