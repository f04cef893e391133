// The one crash-safe writer. Every file the program writes (the user's files
// through fsys::WriteFileAtomic, the storage medium's files through the
// medium layer) is made here: the new content goes to a temporary file
// beside the target, is flushed, and is renamed over the target, so a crash
// or a full disk leaves either the old file or the new one, never a mixture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "model/ErrorText.h"

namespace fsys {

// The message of a failed step on the file name (program form, code page
// 1251) with the reason of the last failed system call.
std::string ErrnoMessage(errtext::TFileStep step, std::string_view name);

struct TSafeFileOptions {
  // A target that does not exist yet is written in place, without a
  // temporary file (the medium's files: nothing old needs protecting).
  bool InPlaceWhenNew = false;
  // A symbolic link as target: the file it points to is replaced, with the
  // temporary file beside that file, so that a shared file stays shared. A
  // link whose target is missing is refused. Off: the link itself is replaced.
  bool FollowLinks = true;
  // After the rename, temporary files of the same target left by a save that
  // was killed are removed.
  bool RemoveStale = true;
};

class TSafeFile {
 public:
  TSafeFile() = default;
  // A file never committed is dropped: its temporary file is removed.
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Creates the temporary file for the target; name is the target's program
  // form for messages. False, with *error set, when it cannot be made.
  bool Open(const std::filesystem::path& target, std::string_view name, const TSafeFileOptions& options,
            std::string* error);
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  bool Write(std::string_view data, std::string* error);
  // Write, and the kernel starts putting the piece on the disk at once, while
  // the caller makes the next one: Commit's flush then waits for less. Only a
  // head start: Commit's flush alone decides that the data is on the disk.
  bool WriteAhead(std::string_view data, std::string* error);
  // Closes the file and puts it in the target's place. With durable the data
  // is flushed to the disk before the rename and the folder after it, so the
  // new name survives a power loss. False, with *error set, on a failure:
  // the temporary file is then removed and the old target stays as it was.
  bool Commit(bool durable, std::string* error);
  // Drops the temporary file.
  void Abort();

 private:
  bool Fail(errtext::TFileStep step, std::string* error);

  std::string name_;
  std::filesystem::path target_;  // the file to replace (a link's target when followed)
  std::string temp_;              // the file written (the target itself when written in place)
  TSafeFileOptions options_;
  int fd_ = -1;
  std::uint64_t written_ = 0;  // bytes written so far
  // The size of the file replaced (0 for none); from kReleaseAside on, its
  // space is freed off the caller's thread.
  std::uint64_t replacedSize_ = 0;
  static constexpr std::uint64_t kReleaseAside = 1 << 20;
};

// Writes data as the target's whole new content (TSafeFile, durable).
bool WriteFileSafely(const std::filesystem::path& target, std::string_view name, std::string_view data,
                     const TSafeFileOptions& options, std::string* error);

// A part of a file's content handed on as it is made (see WriteFileSafely).
using TWritePart = std::function<void(std::string_view)>;

// Writes a large content as it is made, with TSafeFile's guarantees: make
// gets a function that writes a finished part (the disk starts on it at
// once, see WriteAhead) and returns the rest of the content. A part that
// cannot be written stops make (an exception passed through it) and gives
// false with *error set; an exception of make's own is passed on. Either
// way the old target stays as it was and no temporary file is left.
bool WriteFileSafely(const std::filesystem::path& target, std::string_view name,
                     const std::function<std::string(const TWritePart&)>& make, const TSafeFileOptions& options,
                     std::string* error);

// Keeps a copy of a file before it is saved over, under the first free name
// of "<name>.bak", "<name>.1.bak", "<name>.2.bak", ...: a backup made
// earlier is never overwritten. *backupName gets the name written (program
// form). False, with *error set, when no copy could be made.
bool KeepBackup(std::string_view path, std::string* backupName, std::string* error);

// True when the path is a symbolic link (or a chain of them) whose final
// target does not exist.
bool IsDanglingLink(const std::filesystem::path& path);

// Test seam: called at each step of a write, so that a test can stop a
// process there. Not for use by the program.
enum class TSafeFileStep { Created, Written, Flushed, Renamed, FolderFlushed };
using TSafeFileHook = void (*)(TSafeFileStep);
void SetSafeFileHook(TSafeFileHook hook);

// The system calls that put what was written on the disk: fsync of a file
// or folder, syncfs of the whole file system holding an open file. Every
// flush of the program goes through these, so that a test can make them
// fail as a failing disk does (SetFlushCalls; null puts the system's call
// back). Not for use by the program beyond calling them.
using TFlushCall = int (*)(int fd);
int FlushFd(int fd);
int FlushFileSystemOf(int fd);
// Flushes a folder (its entries: a rename or a new name in it). False, with
// errno set, when the flush failed as a failing disk does (EIO, ENOSPC,
// EDQUOT); a folder that cannot be opened, or a file system that cannot
// flush folders at all, counts as flushed.
bool FlushFolder(const std::filesystem::path& dir);
void SetFlushCalls(TFlushCall fsyncCall, TFlushCall syncfsCall);

}  // namespace fsys
