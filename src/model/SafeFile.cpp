#include "model/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "model/FileSys.h"
#include "model/Tr.h"

namespace fsys {

namespace stdfs = std::filesystem;

namespace {

std::atomic<TSafeFileHook> g_hook{nullptr};
std::atomic<TFlushCall> g_fsync{nullptr}, g_syncfs{nullptr};

void Step(TSafeFileStep step) {
  if (TSafeFileHook h = g_hook.load(std::memory_order_relaxed)) h(step);
}

constexpr char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempSuffix = 6;

// ".<name>.XXXXXX" beside the target: hidden, and told from the target's
// other files by its form alone.
std::string TempPrefix(const stdfs::path& target) { return "." + target.filename().string() + "."; }

bool IsTempOf(std::string_view entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTempSuffix || entry.substr(0, prefix.size()) != prefix) return false;
  for (char c : entry.substr(prefix.size()))
    if (!std::strchr(kTempChars, c) || c == '\0') return false;
  return true;
}

std::string RandomSuffix() {
  thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    auto t = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ t ^ static_cast<std::uint64_t>(::getpid());
  }());
  std::string s(kTempSuffix, 'A');
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kTempChars - 2);
  for (char& c : s) c = kTempChars[pick(gen)];
  return s;
}

stdfs::path FolderOf(const stdfs::path& p) {
  stdfs::path dir = p.parent_path();
  return dir.empty() ? stdfs::path(".") : dir;
}

// Follows a chain of symbolic links to the file it ends in. False when the
// chain is too long (a loop).
bool FollowLinks(stdfs::path& p) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!stdfs::is_symlink(stdfs::symlink_status(p, ec))) return true;
    stdfs::path to = stdfs::read_symlink(p, ec);
    if (ec) return false;
    p = to.is_absolute() ? to : FolderOf(p) / to;
  }
  return false;
}

// Removes what killed saves of the same target left beside it.
void RemoveStaleTemps(const stdfs::path& target, const std::string& keep) {
  const std::string prefix = TempPrefix(target);
  const stdfs::path dir = FolderOf(target);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  int dfd = ::dirfd(d);
  while (struct dirent* e = ::readdir(d)) {
    if (!IsTempOf(e->d_name, prefix)) continue;
    if ((dir / e->d_name).string() == keep) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace

namespace {

// Closes a descriptor on a thread of its own (inline when none can be made).
void ReleaseAside(int fd) {
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace

std::string ErrnoMessage(errtext::TFileStep step, std::string_view name) {
  const int e = errno;
  return errtext::FileError(step, name, e);
}

void SetSafeFileHook(TSafeFileHook hook) { g_hook.store(hook); }

int FlushFd(int fd) {
  TFlushCall call = g_fsync.load(std::memory_order_relaxed);
  return call ? call(fd) : ::fsync(fd);
}

int FlushFileSystemOf(int fd) {
  TFlushCall call = g_syncfs.load(std::memory_order_relaxed);
  return call ? call(fd) : ::syncfs(fd);
}

bool FlushFolder(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to flush through (no permission to read it)
  const int r = FlushFd(fd);
  const int e = errno;
  ::close(fd);
  errno = e;
  // Some file systems cannot flush a folder at all; only a failed write counts.
  return r == 0 || (e != EIO && e != ENOSPC && e != EDQUOT);
}

void SetFlushCalls(TFlushCall fsyncCall, TFlushCall syncfsCall) {
  g_fsync.store(fsyncCall);
  g_syncfs.store(syncfsCall);
}

bool IsDanglingLink(const stdfs::path& path) {
  std::error_code ec;
  if (!stdfs::is_symlink(stdfs::symlink_status(path, ec))) return false;
  stdfs::path p = path;
  if (!FollowLinks(p)) return true;
  return !stdfs::exists(stdfs::symlink_status(p, ec));
}

TSafeFile::~TSafeFile() { Abort(); }

void TSafeFile::Abort() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
  fd_ = -1;
}

bool TSafeFile::Fail(errtext::TFileStep step, std::string* error) {
  if (error) *error = ErrnoMessage(step, name_);
  Abort();
  return false;
}

bool TSafeFile::Open(const stdfs::path& target, std::string_view name, const TSafeFileOptions& options,
                     std::string* error) {
  Abort();
  written_ = 0;
  replacedSize_ = 0;
  name_ = name;
  options_ = options;
  target_ = target;
  if (options.FollowLinks) {
    if (!FollowLinks(target_)) {
      errno = ELOOP;
      if (error) *error = ErrnoMessage(errtext::TFileStep::Write, name_);
      return false;
    }
    std::error_code ec;
    if (target_ != target && !stdfs::exists(stdfs::symlink_status(target_, ec))) {
      // Writing would make a file the link's owner may not expect where it
      // points, or replace the link; neither is what the user asked for.
      if (error)
        *error = TrFormat(Tr("Не удалось записать файл \"%s\": это символическая ссылка на \"%s\", "
                             "которого нет"),
                          {errtext::ShownPath(name_), errtext::ShownNativePath(target_)});
      return false;
    }
  }
  if (options.InPlaceWhenNew) {
    fd_ = ::open(target_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = target_.string();
      Step(TSafeFileStep::Created);
      return true;
    }
    if (errno != EEXIST) return Fail(errtext::TFileStep::Create, error);
  }
  // The kernel gives a new file the mode the user's umask allows; a file
  // that replaces another one takes over that file's mode.
  struct stat old {};
  const bool replacing = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const std::string base = (FolderOf(target_) / TempPrefix(target_)).string();
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = base + RandomSuffix();
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    if (error) *error = ErrnoMessage(errtext::TFileStep::Create, name_);
    return false;
  }
  if (replacing) ::fchmod(fd_, old.st_mode & 07777);
  replacedSize_ = replacing ? static_cast<std::uint64_t>(old.st_size) : 0;
  Step(TSafeFileStep::Created);
  return true;
}

bool TSafeFile::Write(std::string_view data, std::string* error) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errtext::TFileStep::Write, error);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool TSafeFile::WriteAhead(std::string_view data, std::string* error) {
  const std::uint64_t at = written_;
  if (!Write(data, error)) return false;
#ifdef __linux__
  // A file system that cannot start the write early refuses (or ignores)
  // the request, and an error of the disk shows again at the flush: the
  // result says nothing the flush would not.
  if (!data.empty()) {
    int r = ::sync_file_range(fd_, static_cast<off64_t>(at), static_cast<off64_t>(data.size()),
                              SYNC_FILE_RANGE_WRITE);
    (void)r;
  }
#endif
  return true;
}

bool TSafeFile::Commit(bool durable, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = errtext::FileError(errtext::TFileStep::Write, name_, EBADF);
    return false;
  }
  Step(TSafeFileStep::Written);
  if (durable && FlushFd(fd_) != 0) return Fail(errtext::TFileStep::Write, error);
  Step(TSafeFileStep::Flushed);
  int fd = fd_;
  fd_ = -1;
  // The system frees a replaced file's pages and blocks when its last name
  // and descriptor go; for a large one, that is left to a thread of its own
  // by holding the file open over the rename.
  int replaced = -1;
  if (replacedSize_ >= kReleaseAside && temp_ != target_.native())
    replaced = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  std::optional<errtext::TFileStep> failed;
  if (::close(fd) != 0)
    failed = errtext::TFileStep::Write;
  else if (temp_ != target_.native() && ::rename(temp_.c_str(), target_.c_str()) != 0)
    failed = errtext::TFileStep::Replace;
  if (failed) {
    const int e = errno;
    if (replaced >= 0) ::close(replaced);
    errno = e;
    if (error) *error = ErrnoMessage(*failed, name_);
    ::unlink(temp_.c_str());
    return false;
  }
  if (replaced >= 0) ReleaseAside(replaced);
  Step(TSafeFileStep::Renamed);
  if (durable && !FlushFolder(FolderOf(target_))) {
    if (error) *error = ErrnoMessage(errtext::TFileStep::Write, name_);
    return false;
  }
  Step(TSafeFileStep::FolderFlushed);
  if (options_.RemoveStale) RemoveStaleTemps(target_, temp_);
  return true;
}

bool WriteFileSafely(const stdfs::path& target, std::string_view name, std::string_view data,
                     const TSafeFileOptions& options, std::string* error) {
  TSafeFile f;
  return f.Open(target, name, options, error) && f.Write(data, error) && f.Commit(true, error);
}

namespace {

// A part that could not be written: unwinds the content's maker.
struct TPartNotWritten {};

// Writes the parts of a content on a thread of its own, in the order they
// come, so that the system's work on one part (the copy into the file and
// the start of its write to the disk) goes on while the next is made. A few
// parts wait at most; the maker waits when they are all taken.
class TPartWriter {
 public:
  explicit TPartWriter(TSafeFile& file) : file_(file), thread_([this] { Run(); }) {}
  ~TPartWriter() { Stop(); }
  TPartWriter(const TPartWriter&) = delete;
  TPartWriter& operator=(const TPartWriter&) = delete;

  // A copy of the part is queued; false once a part could not be written.
  bool Put(std::string_view part) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return failed_ || queue_.size() < kMostWaiting; });
    if (failed_) return false;
    std::string buffer;
    if (!spare_.empty()) {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    buffer.assign(part);
    lock.lock();
    queue_.push_back(std::move(buffer));
    work_.notify_one();
    return true;
  }

  // Waits until every queued part is written. False, with *error set, when
  // one could not be: the file has then been dropped.
  bool Finish(std::string* error) {
    Stop();
    if (!failed_) return true;
    if (error) *error = error_;
    return false;
  }

 private:
  static constexpr std::size_t kMostWaiting = 4;

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    work_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return done_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::string part = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      const bool ok = file_.WriteAhead(part, &error_);
      part.clear();
      lock.lock();
      spare_.push_back(std::move(part));
      if (!ok) {
        failed_ = true;
        queue_.clear();
      }
      room_.notify_all();
      if (!ok) return;
    }
  }

  TSafeFile& file_;
  std::mutex mutex_;
  std::condition_variable work_;  // a part queued, or the end
  std::condition_variable room_;  // a part taken, or a failure
  std::deque<std::string> queue_;
  std::vector<std::string> spare_;  // written parts' buffers, for the next ones
  bool done_ = false;
  bool failed_ = false;
  std::string error_;  // the writing thread's; read after it ended
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace

bool WriteFileSafely(const stdfs::path& target, std::string_view name,
                     const std::function<std::string(const TWritePart&)>& make, const TSafeFileOptions& options,
                     std::string* error) {
  TSafeFile f;
  if (!f.Open(target, name, options, error)) return false;
  std::string rest;
  {
    TPartWriter writer(f);
    try {
      rest = make([&](std::string_view part) {
        if (!writer.Put(part)) throw TPartNotWritten{};
      });
    } catch (const TPartNotWritten&) {
      return writer.Finish(error);  // false: f has dropped its file
    }
    // An exception of make's own ends the writer on the way out (f then
    // drops its file).
    if (!writer.Finish(error)) return false;
  }
  return f.Write(rest, error) && f.Commit(true, error);
}

bool KeepBackup(std::string_view path, std::string* backupName, std::string* error) {
  std::string data;
  if (!ReadFile(path, data, error)) return false;
  const std::string base(path);
  for (int n = 0; n < 10000; ++n) {
    std::string name = n == 0 ? base + ".bak" : base + "." + std::to_string(n) + ".bak";
    if (PathExists(name)) continue;
    TSafeFileOptions options;
    options.FollowLinks = false;  // the name is free: nothing to follow
    if (!WriteFileSafely(NativePath(name), name, data, options, error)) return false;
    if (backupName) *backupName = name;
    return true;
  }
  if (error)
    *error = TrFormat(Tr("Не удалось сохранить копию файла \"%s\": все имена резервных копий заняты"),
                      {errtext::ShownPath(base)});
  return false;
}

}  // namespace fsys
