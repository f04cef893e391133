/*
 * Writes route records as flat bytes and reads them back, digests a folder's entries, and takes
 * folder listings ahead on worker threads. TOut puts little-endian 64-bit words and
 * length-prefixed strings. Bytes runs it twice, first only counting, then writing into a string
 * reserved to that size. TIn reads the same layout, and its failure is sticky: after one short
 * read every later read yields zero. Read keeps the records whose trailing CRC matches and sorts
 * them by folder for Find's binary search. In TListingsAhead, workers and Take both go through
 * Claim, so each listing is taken once.
 */
#include "compiler/RouteRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "model/Crc.h"
#include "model/FileSys.h"

namespace routes {

namespace {

// Read drops a file whole unless its bytes begin with exactly these.
constexpr std::string_view kMagic = "RE compiled routes 4\n";

// The check a record ends with: a CRC-32 of its bytes, which begin with its
// route folder, so that a record that finds itself under another route's
// folder fails it as well as one whose own bytes changed.
std::uint64_t RecordCheck(std::string_view bytes) { return TCrc::Crc32Str(bytes, 0xFFFFFFFFu); }

std::int64_t Ns(const struct timespec& t) {
  // Seconds scaled to nanoseconds, e.g. 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

TStamp FromStat(const struct stat& st) {
  TStamp s;
  s.Exists = true;
  s.Mode = st.st_mode;
  s.Size = static_cast<std::uint64_t>(st.st_size);
  s.Ino = st.st_ino;
  s.MTimeNs = Ns(st.st_mtim);
  s.CTimeNs = Ns(st.st_ctim);
  return s;
}

class TOut {
 public:
  void Raw(std::string_view v) {
    if (counting)
      size += v.size();
    else
      s += v;
  }
  void U64(std::uint64_t v) {
    char b[8];
    // Least significant byte first: 0x0102 becomes 02 01 followed by six zero bytes.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    Raw(std::string_view(b, 8));
  }
  void Str(std::string_view v) {
    U64(v.size());
    Raw(v);
  }
  void Stamp(const TStamp& t) {
    // Six words, so a stamp is always 48 bytes; Read's minimum item sizes rely on this.
    U64(t.Exists);
    U64(t.Mode);
    U64(t.Size);
    U64(t.Ino);
    U64(static_cast<std::uint64_t>(t.MTimeNs));
    U64(static_cast<std::uint64_t>(t.CTimeNs));
  }
  bool counting = false;  // only count the bytes, to reserve them first
  std::size_t size = 0;
  std::string s;
};

class TIn {
 public:
  explicit TIn(std::string_view d) : d_(d) {}
  bool ok = true;
  std::uint64_t U64() {
    // Since Fail moves p_ to the end, p_ never passes d_.size() and this subtraction cannot wrap.
    if (d_.size() - p_ < 8) return Fail();
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(d_[p_ + i]);
    p_ += 8;
    return v;
  }
  // A count of items of at least min bytes each that the rest can hold.
  std::size_t Count(std::size_t min) {
    std::uint64_t n = U64();
    // Caps a count by what the remaining bytes could hold, so a damaged count cannot make a resize
    // allocate wildly: with 50 bytes left and min 8, at most 6 are accepted.
    if (!ok || n > (d_.size() - p_) / std::max<std::size_t>(min, 1)) return Fail();
    return static_cast<std::size_t>(n);
  }
  std::string Str() {
    std::size_t n = Count(1);
    if (!ok) return {};
    std::string v(d_.substr(p_, n));
    p_ += n;
    return v;
  }
  // Fields are read even after a failure; they come out zero and the caller checks ok.
  TStamp Stamp() {
    TStamp t;
    t.Exists = U64() != 0;
    t.Mode = static_cast<std::uint32_t>(U64());
    t.Size = U64();
    t.Ino = U64();
    t.MTimeNs = static_cast<std::int64_t>(U64());
    t.CTimeNs = static_cast<std::int64_t>(U64());
    return t;
  }
  bool AtEnd() const { return p_ == d_.size(); }
  std::size_t Pos() const { return p_; }
  // The bytes consumed since from, which RecordCheck is taken over.
  std::string_view Since(std::size_t from) const { return d_.substr(from, p_ - from); }

 private:
  std::uint64_t Fail() {
    ok = false;
    p_ = d_.size();
    return 0;
  }
  std::string_view d_;
  std::size_t p_ = 0;
};

void PutAsked(TOut& o, const TAsked& a) {
  o.Str(a.Names);
  o.Str(a.Answers);
}

TAsked GetAsked(TIn& in) {
  TAsked a;
  a.Names = in.Str();
  a.Answers = in.Str();
  return a;
}

// A 64-bit finaliser (splitmix64): entry digests are summed, so each must
// be well mixed.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The field order here must match Read's exactly; each record starts at its Folder so its check
// covers its folder name.
void Put(const TRouteRecords& records, TOut& o) {
  o.Raw(kMagic);
  o.Str(records.Key);
  o.Str(records.StopsDigest);
  o.Str(records.PointsDigest);
  o.Str(records.SoundList);
  o.U64(records.Routes.size());
  for (const auto& r : records.Routes) {
    const std::size_t from = o.s.size();
    o.Str(r.Folder);
    o.Str(r.File);
    o.Stamp(r.FileStamp);
    o.Str(r.Record);
    o.U64(r.Stops);
    PutAsked(o, r.Sounds);
    o.U64(r.SoundsFromList);
    PutAsked(o, r.Videos);
    o.U64(r.ExtSounds.size());
    for (const auto& x : r.ExtSounds) {
      o.Str(x.Path);
      o.U64(x.Listed);
      o.Stamp(x.Stamp);
    }
    o.U64(r.Messages.size());
    for (const auto& m : r.Messages) o.Str(m);
    o.U64(r.MessagesCrc);
    o.U64(r.MessagesSize);
    o.Str(r.FontMarks);
    o.Str(r.Archive);
    o.Stamp(r.ArchiveStamp);
    o.Str(r.Listing);
    o.Str(r.StopsRead);
    // In the counting pass o.s stays empty, so the 8 bytes are only counted and the value does not
    // matter.
    o.U64(o.counting ? 0 : RecordCheck(std::string_view(o.s).substr(from)));
  }
}

}  // namespace

TStamp StampOf(const std::string& programPath) {
  struct stat st {};
  // A failed stat yields a default stamp whose Exists is false.
  if (::stat(fsys::NativePath(programPath).c_str(), &st) != 0) return {};
  return FromStat(st);
}

std::string FolderDigest(const std::string& programPath, std::uint64_t* files) {
  if (files) *files = 0;
  DIR* d = ::opendir(fsys::NativePath(programPath).c_str());
  if (!d) return {};
  int dfd = ::dirfd(d);
  std::uint64_t sum = 0, count = 0, notFolders = 0;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // The name eight bytes at a time and each number whole, every step
    // mixed: a folder of many files is looked at on every compile.
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    const std::size_t n = std::strlen(e->d_name);
    for (std::size_t i = 0; i < n; i += 8) {
      std::uint64_t w = 0;
      // The last chunk of a name is zero-padded; mixing the length in afterwards keeps names that
      // differ only in that padding apart.
      std::memcpy(&w, e->d_name + i, std::min<std::size_t>(8, n - i));
      h = Mix(h ^ w);
    }
    h = Mix(h ^ n);
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      TStamp s = FromStat(st);
      for (std::uint64_t v : {std::uint64_t(s.Mode), s.Size, s.Ino, std::uint64_t(s.MTimeNs), std::uint64_t(s.CTimeNs)})
        h = Mix(h ^ v);
      // Entries are classed by their stat, or by the type readdir reported when fstatat fails.
      notFolders += !S_ISDIR(st.st_mode);
    } else {
      h = Mix(h ^ ~0ull);
      notFolders += e->d_type != DT_DIR;
    }
    // Entry hashes are summed, so the digest does not depend on the order readdir lists entries
    // in.
    sum += h;
    ++count;
  }
  ::closedir(d);
  if (files) *files = notFolders;
  return TDigest().AddInt(static_cast<std::int64_t>(count)).AddInt(static_cast<std::int64_t>(sum)).Hex();
}

void TListingsAhead::Start(const std::vector<std::string>& folders, int threads) {
  // Joins any earlier threads before their items are replaced.
  Stop();
  count_ = folders.size();
  items_ = std::make_unique<TItem[]>(count_);
  for (std::size_t i = 0; i < count_; ++i) {
    items_[i].folder = folders[i];
    // For a folder given twice, emplace keeps the first index; the later item is still listed by a
    // worker but never returned.
    index_.emplace(folders[i], i);
  }
  next_ = 0;
  stop_ = false;
  // No more threads than folders.
  for (int t = 0; t < threads && static_cast<std::size_t>(t) < count_; ++t) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // no thread to be had: the listings are taken when asked for
    }
  }
}

void TListingsAhead::Claim(TItem& item) {
  int expected = 0;
  // Only the caller that moves the state from 0 to 1 takes the listing; another caller returns at
  // once, and Take then waits for state 2.
  if (!item.state.compare_exchange_strong(expected, 1)) return;
  std::string listing;
  std::uint64_t files = 0;
  try {
    listing = FolderDigest(item.folder, &files);
  } catch (...) {
    // none: the route is compiled
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    item.listing = std::move(listing);
    item.files = files;
    // Set under the mutex so that Take's wait cannot check the predicate and miss this
    // notification.
    item.state = 2;
  }
  taken_.notify_all();
}

void TListingsAhead::Work() {
  while (!stop_) {
    // The atomic increment gives each index to exactly one worker.
    std::size_t i = next_++;
    if (i >= count_) break;
    Claim(items_[i]);
  }
}

std::string TListingsAhead::Take(const std::string& folder) {
  auto it = index_.find(folder);
  // A folder not given to Start, or already taken once, is listed again now.
  if (it == index_.end() || items_[it->second].used) {
    std::uint64_t files = 0;
    std::string listing = FolderDigest(folder, &files);
    counts_[folder] = files;
    return listing;
  }
  TItem& item = items_[it->second];
  item.used = true;
  Claim(item);
  std::unique_lock<std::mutex> lock(mutex_);
  taken_.wait(lock, [&] { return item.state == 2; });
  counts_[folder] = item.files;
  return std::move(item.listing);
}

void TListingsAhead::Stop() {
  // Workers stop after their current item; they are joined before items_ is freed, since they hold
  // references into it.
  stop_ = true;
  for (auto& t : threads_) t.join();
  threads_.clear();
  index_.clear();
  items_.reset();
  count_ = 0;
}

void TAsked::Add(const std::string& name, const std::string& answer) {
  std::size_t shared = 0;
  // The shared prefix is capped at 255 to fit its one byte: after "snd/a.wav", "snd/b.wav" is
  // stored as byte 4, "b.wav", then a zero byte.
  const std::size_t most = std::min<std::size_t>({last_.size(), name.size(), 255});
  while (shared < most && last_[shared] == name[shared]) ++shared;
  Names += static_cast<char>(shared);
  Names.append(name, shared);
  Names += '\0';
  last_ = name;
  Answers += answer;
  Answers += '\0';
}

void TAsked::Finish() {
  // Answers is replaced by the hex digest of all answers and their separators.
  Answers = TDigest().Add(Answers).Hex();
  last_ = std::string();
  Names.shrink_to_fit();
}

std::string TRouteRecords::Bytes() const {
  TOut count;
  count.counting = true;
  Put(*this, count);
  TOut o;
  // Reserving the counted size lets the writing pass append without reallocating.
  o.s.reserve(count.size);
  Put(*this, o);
  return std::move(o.s);
}

TRouteRecords TRouteRecords::Read(const std::string& path) {
  std::string data;
  if (!fsys::FileExists(path) || !fsys::ReadFile(path, data)) return {};
  if (data.compare(0, kMagic.size(), kMagic) != 0) return {};
  TIn in(std::string_view(data).substr(kMagic.size()));
  // Records that fail their check are dropped (their routes are compiled);
  // the others stand.
  std::vector<bool> failed;
  TRouteRecords r;
  r.Key = in.Str();
  r.StopsDigest = in.Str();
  r.PointsDigest = in.Str();
  r.SoundList = in.Str();
  // 100 is a lower bound on a record's size; each record's fixed fields and two stamps alone take
  // more.
  r.Routes.resize(in.Count(100));
  failed.resize(r.Routes.size());
  for (std::size_t i = 0; i < r.Routes.size(); ++i) {
    TRouteRecord& x = r.Routes[i];
    const std::size_t from = in.Pos();
    x.Folder = in.Str();
    x.File = in.Str();
    x.FileStamp = in.Stamp();
    x.Record = in.Str();
    x.Stops = static_cast<std::uint32_t>(in.U64());
    x.Sounds = GetAsked(in);
    x.SoundsFromList = in.U64() != 0;
    x.Videos = GetAsked(in);
    // Each external sound takes at least 64 bytes: a string length, a flag and a 48-byte stamp.
    x.ExtSounds.resize(in.Count(64));
    for (auto& e : x.ExtSounds) {
      e.Path = in.Str();
      e.Listed = in.U64() != 0;
      e.Stamp = in.Stamp();
    }
    x.Messages.resize(in.Count(8));
    for (auto& m : x.Messages) m = in.Str();
    x.MessagesCrc = static_cast<std::uint32_t>(in.U64());
    x.MessagesSize = static_cast<std::uint32_t>(in.U64());
    x.FontMarks = in.Str();
    x.Archive = in.Str();
    x.ArchiveStamp = in.Stamp();
    x.Listing = in.Str();
    x.StopsRead = in.Str();
    // The check is computed before the stored value is read, so it covers exactly the record's
    // bytes up to the check word.
    const std::uint64_t check = RecordCheck(in.Since(from));
    failed[i] = in.U64() != check;
    // A short read anywhere makes the whole file unusable, not just this record.
    if (!in.ok) return {};
  }
  if (!in.ok || !in.AtEnd()) return {};
  std::size_t kept = 0;
  for (std::size_t i = 0; i < r.Routes.size(); ++i) {
    if (failed[i]) continue;
    // Compacts the kept records in place, keeping their order.
    if (kept != i) r.Routes[kept] = std::move(r.Routes[i]);
    ++kept;
  }
  r.Routes.resize(kept);
  std::sort(r.Routes.begin(), r.Routes.end(),
            [](const TRouteRecord& a, const TRouteRecord& b) { return a.Folder < b.Folder; });
  for (std::size_t i = 1; i < r.Routes.size(); ++i)
    if (r.Routes[i].Folder == r.Routes[i - 1].Folder) return {};
  r.StoredSize = data.size();
  r.StoredDigest = TDigest().Add(data).Value();
  return r;
}

bool TRouteRecords::StoredAre(std::string_view bytes) const {
  // StoredSize 0, as in records not read from a file, never matches.
  return StoredSize != 0 && bytes.size() == StoredSize && TDigest().Add(bytes).Value() == StoredDigest;
}

TRouteRecord* TRouteRecords::Find(const std::string& folder) {
  // Relies on Routes being sorted by Folder, as Read leaves them.
  auto it = std::lower_bound(Routes.begin(), Routes.end(), folder,
                             [](const TRouteRecord& r, const std::string& f) { return r.Folder < f; });
  return it != Routes.end() && it->Folder == folder ? &*it : nullptr;
}

TDigest& TDigest::Add(std::string_view bytes) {
  // The length goes in first, so "ab" then "c" digests differently from "a" then "bc".
  AddInt(static_cast<std::int64_t>(bytes.size()));
  for (unsigned char c : bytes) {
    h_ ^= c;
    h_ *= 0x100000001b3ull;
  }
  return *this;
}

TDigest& TDigest::AddInt(std::int64_t v) {
  for (int i = 0; i < 8; ++i) {
    // Eight bytes, least significant first; masking after the shift keeps negative values to one
    // byte each.
    h_ ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xFF;
    h_ *= 0x100000001b3ull;
  }
  return *this;
}

TDigest& TDigest::AddDouble(double v) {
  std::int64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return AddInt(bits);
}

std::string TDigest::Hex() const {
  static const char* kHex = "0123456789abcdef";
  std::string s(16, '0');
  // The most significant nibble lands in s[0].
  for (int i = 0; i < 16; ++i) s[15 - i] = kHex[(h_ >> (4 * i)) & 0xF];
  return s;
}

}  // namespace routes
