/*
 * Wraps POSIX calls for the medium writer: file and folder status with nanosecond times, folder
 * listings, whole-file reads, a streaming copy that computes a CRC, and flushes. Every file
 * written goes through fsys::TSafeFile opened with kMediumFile, then Write, then Commit, and a
 * failure at any step becomes EMediumError. TRunFileSystems keeps one open folder per device so
 * that the flush at the end of a run reports each device's failures. TEarlyFlush and TWriteQueue
 * run worker threads that share state with the caller under a mutex. TTempFileWriter buffers up to
 * kBlock bytes in front of its file descriptor, so Offset, WriteAt, Crc32 and Stat all take the
 * unflushed bytes into account.
 */
#include "compiler/MediumFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/SafeFile.h"

namespace medium {

namespace {

// 256 KiB: the block size for copies, for CRC read-back and for TTempFileWriter's buffer; a single
// Write of at least this size skips the buffer.
constexpr std::size_t kBlock = 1 << 18;

std::int64_t TimeNs(const struct timespec& t) {
  // Example: tv_sec 2 and tv_nsec 5 give 2000000005.
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

TFileStat FromStat(const struct stat& st) {
  TFileStat s;
  // stat follows links, so a link to a regular file counts. A folder or device gets Exists false,
  // but its Size and MTimeNs are still filled in.
  s.Exists = S_ISREG(st.st_mode);
  s.Size = static_cast<std::uint64_t>(st.st_size);
  s.MTimeNs = TimeNs(st.st_mtim);
  return s;
}

// Continues the CRC from crc, so blocks can be fed in order; callers seed it with 0xFFFFFFFF.
std::uint32_t CrcBlock(std::uint32_t crc, const char* p, std::size_t n) {
  return TCrc::Crc32Str(std::string_view(p, n), crc);
}

// Repeats the write after short writes and EINTR. On false, errno still holds the failed write's
// error for ErrnoMessage.
bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The medium's files go through the program's one crash-safe writer. A
// target that does not exist yet is written in place: nothing old needs
// protecting, and a file left half written by a crash has no record in the
// folder's index, so it is written again. A link in the medium's tree is
// replaced, never followed out of it.
constexpr fsys::TSafeFileOptions kMediumFile{.InPlaceWhenNew = true, .FollowLinks = false, .RemoveStale = false};

void OpenOrThrow(fsys::TSafeFile& file, const fsys::stdfs::path& target, std::string_view name) {
  std::string error;
  if (!file.Open(target, name, kMediumFile, &error)) throw EMediumError(error);
}

void CommitOrThrow(fsys::TSafeFile& file, bool durable) {
  std::string error;
  if (!file.Commit(durable, &error)) throw EMediumError(error);
}

}  // namespace

std::string ErrnoMessage(errtext::TFileStep step, std::string_view path) {
  return fsys::ErrnoMessage(step, path);
}

// A missing or unreadable file gives a default TFileStat: Exists false, zeros elsewhere.
TFileStat StatFile(std::string_view path) { return StatNative(fsys::NativePath(path)); }

TFileStat StatNative(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

TFileStat StatOpen(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return FromStat(st);
}

TFileStat StatAt(int dirFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, 0) != 0) return {};
  return FromStat(st);
}

TFolderId FolderIdentity(std::string_view dir) { return FolderIdentityNative(fsys::NativePath(dir)); }

// An empty path means the current folder. *changedNs stays -1 when statx fails or the path is not
// a folder.
TFolderId FolderIdentityNative(const std::filesystem::path& nativeDir, std::int64_t* changedNs) {
  TFolderId id;
  if (changedNs) *changedNs = -1;
  struct statx sx {};
  if (::statx(AT_FDCWD, nativeDir.empty() ? "." : nativeDir.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME,
              &sx) != 0)
    return id;
  if (!S_ISDIR(sx.stx_mode)) return id;
  id.Exists = true;
  if (changedNs)
    *changedNs = static_cast<std::int64_t>(sx.stx_ctime.tv_sec) * 1000000000LL + sx.stx_ctime.tv_nsec;
  // The major number goes in the high 32 bits and the minor in the low: major 8, minor 1 gives
  // 0x0000000800000001.
  id.Dev = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  id.Ino = sx.stx_ino;
  // BirthNs stays 0 unless the file system returned a birth time in the mask.
  if (sx.stx_mask & STATX_BTIME)
    id.BirthNs = static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec;
  return id;
}

// An empty vector comes back when the folder cannot be opened, though *nativeDir is still set.
// Each entry keeps its disk name next to its converted name for later access. A failed fstatat
// leaves that entry's Stat at its default.
std::vector<TScannedFile> ScanFolder(std::string_view dir, std::filesystem::path* nativeDir) {
  std::vector<TScannedFile> out;
  std::string native = fsys::NativePath(dir).string();
  if (nativeDir) *nativeDir = native;
  DIR* d = ::opendir(native.empty() ? "." : native.c_str());
  if (!d) return out;
  int dfd = ::dirfd(d);
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    TScannedFile f{enc::FromUtf8(e->d_name), e->d_name, {}};
    if (::fstatat(dfd, e->d_name, &st, 0) == 0) f.Stat = FromStat(st);
    out.push_back(std::move(f));
  }
  ::closedir(d);
  return out;
}

// errno is cleared before each readdir because a null result means either the end or an error, and
// only errno tells them apart. Clearing it again also stops an earlier failed fstatat from
// counting as a listing error.
bool ListNative(const std::filesystem::path& dir, std::vector<TFolderName>& out) {
  out.clear();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  int dfd = ::dirfd(d);
  for (;;) {
    errno = 0;
    const struct dirent* e = ::readdir(d);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    TFolderName f{e->d_name, e->d_type == DT_DIR};
    // With no type from the listing, a no-follow stat decides, so a link to a folder is not a
    // folder; if that stat fails, IsDir is false.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      f.IsDir = ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(f));
  }
  // Saved across closedir so that the caller sees readdir's errno.
  const int error = errno;
  ::closedir(d);
  errno = error;
  return error == 0;
}

std::vector<TFolderName> ListNames(std::string_view dir) {
  std::vector<TFolderName> out;
  // ListNative's result is ignored: a failed or broken-off listing gives an empty or partial list.
  ListNative(fsys::NativePath(dir), out);
  for (auto& f : out) f.Name = enc::FromUtf8(f.Name);
  return out;
}

// "." and ".." are folders, so they never count as files; only the folder branch has to skip them.
// folders is dereferenced whenever a subfolder is found, so it must not be null then. Links count
// as files.
std::uint64_t CountFiles(std::string_view dir, std::vector<std::string>* folders) {
  std::string native = fsys::NativePath(dir).string();
  DIR* d = ::opendir(native.empty() ? "." : native.c_str());
  if (!d) return 0;
  int dfd = ::dirfd(d);
  std::uint64_t files = 0;
  while (struct dirent* e = ::readdir(d)) {
    bool folder = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      folder = ::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!folder) {
      ++files;
    } else if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      folders->push_back(enc::FromUtf8(e->d_name));
    }
  }
  ::closedir(d);
  return files;
}

// Example: ".a.Xy12Zq" has 9 characters, the minimum; it starts with '.', has '.' seven characters
// from the end, and ends in six letters or digits. The cast to unsigned char keeps isalnum defined
// for bytes above 127.
bool IsTempFileName(std::string_view name) {
  constexpr std::size_t kSuffix = 7;  // "." and the six characters of mkstemp
  if (name.size() < 2 + kSuffix || name.front() != '.' || name[name.size() - kSuffix] != '.') return false;
  for (char c : name.substr(name.size() - kSuffix + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Reads until end of file, so the file is read as it is now whatever its size was at fstat; the
// reserve is only a hint for regular files. Any read error other than EINTR returns false and
// leaves out untouched.
bool ReadNative(const std::filesystem::path& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 14];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  out = std::move(data);
  return true;
}

bool ReadRegularOfSize(const std::filesystem::path& path, std::uint64_t size, std::string& out, TFileStat* st) {
  // O_NOFOLLOW makes a link fail to open; O_NONBLOCK keeps a FIFO from blocking the open, and the
  // FIFO is then turned away by S_ISREG.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || static_cast<std::uint64_t>(s.st_size) != size) {
    ::close(fd);
    return false;
  }
  std::string data(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A short read means the file shrank after fstat, so false is returned and out is left as it
  // was.
  if (got != data.size()) return false;
  out = std::move(data);
  if (st) *st = FromStat(s);
  return true;
}

std::uint32_t CopyFileWithCrc(std::string_view from, std::string_view to, bool durable) {
  return CopyFileWithCrc(from, fsys::NativePath(to), to, durable);
}

std::uint32_t CopyFileWithCrc(std::string_view from, const std::filesystem::path& target,
                              std::string_view to, bool durable, TFileStat* made,
                              const std::string& fromNative) {
  int in = ::open(fromNative.empty() ? fsys::NativePath(from).c_str() : fromNative.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw EMediumError(ErrnoMessage(errtext::TFileStep::Copy, from));
  // A buffer no larger than the file needs (one byte more to see its end).
  // A regular file's read that comes short at the size the file had when
  // opened is its end: no further read is asked for (a file grown since
  // fills the byte more and is read on).
  std::size_t block = kBlock;
  // ~0 marks an unknown size (not a regular file): the early stop below never matches, and reading
  // goes on until read returns 0.
  std::uint64_t expected = ~0ull;
  if (struct stat st {}; ::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
    expected = static_cast<std::uint64_t>(st.st_size);
    // Example: a 1000-byte file gets a 1001-byte block; the first read returns 1000, which is less
    // than 1001 and equals expected, so the loop ends without a second read.
    if (expected < kBlock) block = static_cast<std::size_t>(expected) + 1;
  }
  fsys::TSafeFile out;
  std::string error;
  if (!out.Open(target, to, kMediumFile, &error)) {
    ::close(in);
    throw EMediumError(error);
  }
  // Closes the source and aborts the temporary file so that the old target stays as it was, then
  // throws; it never returns.
  auto fail = [&](const std::string& msg) {
    ::close(in);
    out.Abort();
    throw EMediumError(msg);
  };
  auto buf = std::make_unique_for_overwrite<char[]>(block);
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(in, buf.get(), block);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(ErrnoMessage(errtext::TFileStep::Read, from));
    }
    if (n == 0) break;
    crc = CrcBlock(crc, buf.get(), static_cast<std::size_t>(n));
    if (!out.Write(std::string_view(buf.get(), static_cast<std::size_t>(n)), &error)) fail(error);
    total += static_cast<std::uint64_t>(n);
    if (static_cast<std::size_t>(n) < block && total == expected) break;
  }
  // Status is taken from the open descriptor before Commit, so it describes the written file
  // itself.
  if (made) *made = StatOpen(out.Fd());
  ::close(in);
  CommitOrThrow(out, durable);
  return crc;
}

// UTIME_OMIT leaves the access time alone; flag 0 follows links. Example: 1500000000 ns gives 1 s
// and 500000000 ns.
bool SetModTimeNative(const std::filesystem::path& path, std::int64_t ns) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(ns / 1000000000);
  times[1].tv_nsec = static_cast<long>(ns % 1000000000);
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::int64_t NowNs() {
  // The clock the kernel stamps files with: a file made from now on is not
  // older than this time, one made before is not newer.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool SyncFileSystemNative(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // errno is saved across close so that the caller and SyncFileSystem see the flush's error.
  const bool done = fsys::FlushFileSystemOf(fd) == 0;
  const int e = errno;
  ::close(fd);
  errno = e;
  return done;
}

void SyncFileSystem(std::string_view dir) {
  if (SyncFileSystemNative(fsys::NativePath(dir))) return;
  const int e = errno;
  throw EMediumFlushError(errtext::FileError(errtext::TFileStep::Flush, dir, e), std::string(dir), e);
}

// last_ feeds the shortcut in the one-argument Note. On a known device, this folder is tried only
// while earlier opens have failed. A new device is recorded even when its open fails (fd -1), so
// Flush still falls back to sync for it.
void TRunFileSystems::Note(const std::filesystem::path& nativeDir, std::uint64_t dev) {
  last_ = nativeDir;
  auto open = [&] { return ::open(nativeDir.empty() ? "." : nativeDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
  for (auto& s : systems_) {
    if (s.dev != dev) continue;
    if (s.fd < 0 && (s.fd = open()) >= 0) s.dir = nativeDir;
    return;
  }
  TSystem& s = systems_.emplace_back();
  s.dev = dev;
  s.dir = nativeDir;
  s.fd = open();
}

void TRunFileSystems::Note(const std::filesystem::path& nativeDir) {
  // A folder that does not exist is neither noted nor stored in last_, so it is looked up again
  // the next time.
  if (nativeDir == last_) return;
  TFolderId id = FolderIdentityNative(nativeDir);
  if (id.Exists) Note(nativeDir, id.Dev);
}

// Every system is flushed even after a failure; only the first failure fills *folder and *error.
// The descriptors stay open for later flushes until Clear.
bool TRunFileSystems::Flush(std::filesystem::path* folder, int* error) {
  bool all = true;
  for (auto& s : systems_) {
    // None of its folders could be opened (no right to read them): no flush
    // of it alone, nor word of its failure, can be had.
    if (s.fd < 0) {
      ::sync();
      continue;
    }
    if (fsys::FlushFileSystemOf(s.fd) == 0) continue;
    if (all) {
      if (folder) *folder = s.dir;
      if (error) *error = errno;
    }
    all = false;
  }
  return all;
}

void TRunFileSystems::Clear() {
  for (auto& s : systems_)
    if (s.fd >= 0) ::close(s.fd);
  systems_.clear();
  last_.clear();
}

struct TEarlyFlush::TShared {
  std::mutex mutex;
  std::condition_variable wake;
  bool due = false, stop = false;
  // Set once only, so a later success does not hide an earlier failure.
  int error = 0;  // of the first flush that failed
  std::thread thread;
};

TEarlyFlush::TEarlyFlush() = default;

TEarlyFlush::~TEarlyFlush() { Stop(); }

// Each file costs its bytes plus kPerFile. Example: empty files add 4096 each, so the 4096th
// reaches kEvery (16777216) and wakes the thread. The first wake fixes the folder and file system
// until Stop. The thread captures this, which is why copying is deleted.
void TEarlyFlush::Wrote(const std::filesystem::path& nativeDir, std::uint64_t bytes) {
  if (failed_) return;
  noted_ += bytes + kPerFile;
  if (noted_ < kEvery) return;
  noted_ = 0;
  if (!shared_) {
    fd_ = ::open(nativeDir.empty() ? "." : nativeDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    dir_ = nativeDir;
    if (fd_ < 0) {
      failed_ = true;
      return;
    }
    shared_ = std::make_unique<TShared>();
    try {
      shared_->thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      shared_.reset();
      ::close(fd_);
      fd_ = -1;
      failed_ = true;
      return;
    }
  }
  {
    std::lock_guard lock(shared_->mutex);
    // A wake while a flush is running makes the thread flush once more afterwards; several wakes
    // in between merge into one.
    shared_->due = true;
  }
  shared_->wake.notify_one();
}

void TEarlyFlush::Run() {
  std::unique_lock lock(shared_->mutex);
  for (;;) {
    shared_->wake.wait(lock, [this] { return shared_->due || shared_->stop; });
    // stop is checked before due, so a flush still pending at Stop is dropped, while one already
    // running finishes before Stop's join returns.
    if (shared_->stop) return;
    shared_->due = false;
    // The flush runs without the lock, so Wrote never waits behind it. errno is read before
    // relocking.
    lock.unlock();
    const int r = fsys::FlushFileSystemOf(fd_);
    const int e = errno;
    lock.lock();
    // EIO stands in when errno is 0, so a failed flush always leaves a nonzero error.
    if (r != 0 && shared_->error == 0) shared_->error = e != 0 ? e : EIO;
  }
}

int TEarlyFlush::Stop() {
  int error = 0;
  if (shared_) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->stop = true;
    }
    shared_->wake.notify_one();
    shared_->thread.join();
    error = shared_->error;
    shared_.reset();
  }
  // Everything is reset, so the next Wrote that reaches kEvery opens a folder and starts a thread
  // again.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  noted_ = 0;
  failed_ = false;
  return error;
}

struct TWriteQueue::TShared {
  std::mutex mutex;
  std::condition_variable work, done;
  // Elements are only added at the end while threads run, so the pointers a thread took remain
  // valid. Entries in [0, next) are taken; finished counts those done.
  std::deque<TWrite> writes;  // references stay valid as writes are added
  std::size_t next = 0;       // the first write not taken by a thread
  std::size_t finished = 0;
  bool failed = false, stop = false, waiting = false;
  std::vector<std::thread> threads;
};

TWriteQueue::TWriteQueue(int threads) : threads_(threads) {}

TWriteQueue::~TWriteQueue() { Stop(); }

bool TWriteQueue::Add(std::filesystem::path native, std::string path, std::string name, std::string_view bytes) {
  // Threads start on the first Add. Fewer than threads_ is accepted as long as one starts. On
  // false the caller writes the file itself.
  if (noThreads_ || threads_ <= 0) return false;
  if (!shared_) {
    shared_ = std::make_unique<TShared>();
    for (int i = 0; i < threads_; ++i) {
      try {
        shared_->threads.emplace_back([this] { Run(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    if (shared_->threads.empty()) {
      shared_.reset();
      noThreads_ = true;
      return false;
    }
  }
  // Writes gather here without the lock and go to the threads kBatch at a time.
  TWrite& w = gathered_.emplace_back();
  w.native = std::move(native);
  w.path = std::move(path);
  w.name = std::move(name);
  w.bytes = bytes;
  ++handed_;
  if (gathered_.size() >= kBatch) HandOver();
  return true;
}

void TWriteQueue::HandOver() {
  if (gathered_.empty()) return;
  {
    std::lock_guard lock(shared_->mutex);
    for (auto& w : gathered_) shared_->writes.push_back(std::move(w));
  }
  gathered_.clear();
  shared_->work.notify_all();
}

void TWriteQueue::Run() {
  TShared& s = *shared_;
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.work.wait(lock, [&s] { return s.stop || s.next < s.writes.size(); });
    // A thread returns only when no write is left untaken, so work handed over before stop is
    // still done.
    if (s.next == s.writes.size()) return;  // stopped with nothing left
    // A few at a time, so that the threads share a batch; their addresses
    // are taken under the lock (the queue's bookkeeping changes as writes
    // are added).
    std::array<TWrite*, kTake> taken{};
    const std::size_t count = std::min(s.writes.size() - s.next, kTake);
    for (std::size_t i = 0; i < count; ++i) taken[i] = &s.writes[s.next + i];
    s.next += count;
    // Read under the lock: once a write has failed, writes taken later are skipped, and so is the
    // rest of a thread's own take after a failure. Skipped writes keep written false and a null
    // error.
    const bool skip = s.failed;
    lock.unlock();
    bool failed = false;
    for (std::size_t i = 0; i < count; ++i) {
      TWrite& w = *taken[i];
      if (skip || failed) continue;
      try {
        WriteWholeFile(w.native, w.path, w.bytes, false, &w.made);
        w.written = true;
      } catch (...) {
        w.error = std::current_exception();
        failed = true;
      }
    }
    lock.lock();
    if (failed) s.failed = true;
    s.finished += count;
    // Settle is woken only when every write handed over is done.
    if (s.finished == s.writes.size() && s.waiting) s.done.notify_one();
  }
}

std::vector<TWriteQueue::TWrite> TWriteQueue::Settle() {
  std::vector<TWrite> out;
  // Nothing handed over since the last Settle: empty result, no wait.
  if (!shared_ || handed_ == 0) return out;
  // The writes still gathered are handed over first so that the wait covers them.
  HandOver();
  TShared& s = *shared_;
  std::unique_lock lock(s.mutex);
  if (s.finished < s.writes.size()) {
    s.waiting = true;
    s.done.wait(lock, [&s] { return s.finished == s.writes.size(); });
    s.waiting = false;
  }
  out.reserve(s.writes.size());
  // The deque holds writes in the order they were added, which gives the order promised in the
  // header.
  for (auto& w : s.writes) out.push_back(std::move(w));
  s.writes.clear();
  s.next = s.finished = 0;
  // The counters and the failure flag are reset, so the next batch is tried afresh.
  s.failed = false;
  handed_ = 0;
  return out;
}

void TWriteQueue::Stop() {
  Settle();
  if (shared_) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->stop = true;
    }
    shared_->work.notify_all();
    for (auto& t : shared_->threads) t.join();
    shared_.reset();
  }
  // The next Add tries to make threads again.
  noThreads_ = false;
}

void SyncFolder(std::string_view dir) {
  if (!fsys::FlushFolder(fsys::NativePath(dir))) {
    const int e = errno;
    throw EMediumFlushError(errtext::FileError(errtext::TFileStep::Flush, dir, e), std::string(dir), e);
  }
}

void WriteWholeFile(const std::filesystem::path& to, std::string_view toName, std::string_view data,
                    bool durable, TFileStat* made) {
  fsys::TSafeFile file;
  OpenOrThrow(file, to, toName);
  std::string error;
  if (!file.Write(data, &error)) throw EMediumError(error);
  // Status is taken before Commit, from the open descriptor.
  if (made) *made = StatOpen(file.Fd());
  CommitOrThrow(file, durable);
}

TTempFileWriter::TTempFileWriter(std::string_view target)
    : TTempFileWriter(fsys::NativePath(target), target) {}

TTempFileWriter::TTempFileWriter(const std::filesystem::path& native, std::string_view target)
    : target_(target) {
  OpenOrThrow(file_, native, target_);
  // The descriptor is kept so that buffered bytes go straight to it.
  fd_ = file_.Fd();
  buffer_.reserve(kBlock);
}

TTempFileWriter::~TTempFileWriter() = default;

void TTempFileWriter::Fail(errtext::TFileStep step) {
  // The message is built before Abort so that it carries the errno of the failed call. Clearing
  // fd_ makes any later call throw EBADF.
  std::string msg = ErrnoMessage(step, target_);
  file_.Abort();
  fd_ = -1;
  throw EMediumError(msg);
}

void TTempFileWriter::FlushBuffer() {
  // Reached after Fail or Commit: the file is no longer open.
  if (fd_ < 0) throw EMediumError(errtext::FileError(errtext::TFileStep::Write, target_, EBADF));
  if (!buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) Fail(errtext::TFileStep::Write);
  buffer_.clear();
}

void TTempFileWriter::Write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  // offset_ counts every byte handed in, whether buffered or written.
  offset_ += n;
  // Example: with 200000 bytes buffered, 100000 more would pass kBlock, so the 200000 are written
  // and the 100000 buffered; 300000 more would be written directly after the flush.
  if (buffer_.size() + n > kBlock) {
    FlushBuffer();
    if (n >= kBlock) {
      if (!WriteAll(fd_, p, n)) Fail(errtext::TFileStep::Write);
      return;
    }
  }
  buffer_.append(p, n);
}

void TTempFileWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0) throw EMediumError(errtext::FileError(errtext::TFileStep::Write, target_, EBADF));
  const char* p = static_cast<const char*>(data);
  // Example: with offset_ 1000 and 300 bytes buffered, buffered is 700, so WriteAt(750, 20 bytes)
  // copies into buffer index 50.
  const std::uint64_t buffered = offset_ - buffer_.size();  // offset of the buffer's first byte
  if (offset >= buffered && offset + n <= offset_) {
    std::memcpy(buffer_.data() + (offset - buffered), p, n);
    return;
  }
  // Bytes overlapping the buffer are flushed first; otherwise a later flush would overwrite the
  // pwrite with the buffer's older bytes. A range wholly before the buffer leaves the buffer
  // alone.
  if (offset + n > buffered) FlushBuffer();  // the bytes lie partly in the buffer
  while (n > 0) {
    // pwrite does not move the descriptor's position, so later Write calls still append at
    // offset_.
    ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      Fail(errtext::TFileStep::Write);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += static_cast<std::uint64_t>(w);
  }
}

std::uint32_t TTempFileWriter::Crc32() {
  // Nothing flushed yet: the CRC comes from memory without any I/O. After Fail or Commit, fd_ is
  // -1, so FlushBuffer throws instead.
  if (fd_ >= 0 && offset_ == buffer_.size())  // all still in the buffer
    return CrcBlock(0xFFFFFFFFu, buffer_.data(), buffer_.size());
  FlushBuffer();
  std::vector<char> buf(kBlock);
  std::uint32_t crc = 0xFFFFFFFFu;
  std::uint64_t pos = 0;
  for (;;) {
    // Read back from offset 0 to the end with pread, so bytes placed by WriteAt are included and
    // the append position does not move.
    ssize_t n = ::pread(fd_, buf.data(), buf.size(), static_cast<off_t>(pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errtext::TFileStep::Read);
    }
    if (n == 0) break;
    crc = CrcBlock(crc, buf.data(), static_cast<std::size_t>(n));
    pos += static_cast<std::uint64_t>(n);
  }
  return crc;
}

TFileStat TTempFileWriter::Stat() {
  // The flush first makes Size include the buffered bytes.
  FlushBuffer();
  TFileStat st = StatOpen(fd_);
  if (!st.Exists) Fail(errtext::TFileStep::Read);
  return st;
}

void TTempFileWriter::Commit(bool durable) {
  FlushBuffer();
  // fd_ is cleared before the commit so that any later Write, WriteAt or Stat throws EBADF instead
  // of touching the committed file.
  fd_ = -1;
  CommitOrThrow(file_, durable);
}

}  // namespace medium
