// File access below the incremental writer and the archive writer: file
// status with nanosecond times, folder identity, one-pass folder scans,
// streaming copies and temporary files renamed over their target. Paths are
// program paths (code page 1251, "\" separators) that go through
// fsys::NativePath, except where a native path is taken: the writer finds a
// folder's names once and keeps them, instead of having every access to a
// new file search the folder for the name in another case.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <filesystem>

#include "model/SafeFile.h"

// A file of the storage medium, or a file it is made from, that could not be
// read or written; the message names the file and the reason.
class EMediumError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The flush that ends a run of writes failed: what the run wrote may not be
// on the disk (a card that fails, is full in its controller, or was pulled).
class EMediumFlushError : public EMediumError {
 public:
  EMediumFlushError(const std::string& message, std::string folder, int error)
      : EMediumError(message), folder_(std::move(folder)), error_(error) {}
  // A folder on the file system that failed (program form), and the errno.
  const std::string& Folder() const { return folder_; }
  int Error() const { return error_; }

 private:
  std::string folder_;
  int error_;
};

namespace medium {

struct TFileStat {
  bool Exists = false;  // a regular file (a link to one counts)
  std::uint64_t Size = 0;
  std::int64_t MTimeNs = 0;  // modification time, nanoseconds since 1970
};
TFileStat StatFile(std::string_view path);
TFileStat StatNative(const std::filesystem::path& path);
// Status of an open file.
TFileStat StatOpen(int fd);
// Status of the file of a name in the folder open as dirFd (links followed).
TFileStat StatAt(int dirFd, const std::string& name);

// What tells a folder from another one made later under the same name.
struct TFolderId {
  bool Exists = false;
  std::uint64_t Dev = 0, Ino = 0;
  std::int64_t BirthNs = 0;  // 0 where the file system keeps no birth time
  bool operator==(const TFolderId&) const = default;
};
TFolderId FolderIdentity(std::string_view dir);
// *changedNs, when given, gets the folder's status change time: it moves
// whenever an entry is made, removed or renamed there.
TFolderId FolderIdentityNative(const std::filesystem::path& nativeDir, std::int64_t* changedNs = nullptr);

struct TScannedFile {
  std::string Name;    // code page 1251
  std::string Native;  // the name on the disk
  TFileStat Stat;      // Stat.Exists: a regular file (or a link to one)
};
// Every entry of a folder, in no order; the native folder is returned too.
std::vector<TScannedFile> ScanFolder(std::string_view dir, std::filesystem::path* nativeDir = nullptr);

struct TFolderName {
  std::string Name;  // code page 1251 (from ListNative: the name on the disk)
  bool IsDir = false;  // a folder itself, not a link to one
};
// The names of a folder's entries, in no order, without reading the status
// of each entry where the folder's listing tells its type.
std::vector<TFolderName> ListNames(std::string_view dir);
// The same by the names on the disk, of a native folder: false, with errno
// set, when it cannot be opened or its listing breaks off (a damaged
// folder), rather than passing over what was not listed.
bool ListNative(const std::filesystem::path& dir, std::vector<TFolderName>& out);
// The number of a folder's entries that are not folders themselves (links
// count as files), read from its listing alone; the names of its folders
// are added to *folders. 0 when it cannot be read.
std::uint64_t CountFiles(std::string_view dir, std::vector<std::string>* folders);

// A name the temporary files of this writer and of fsys::WriteFileAtomic
// get: "." + the target's name + "." + six letters or digits. One left by a
// killed program is never renamed and may be removed.
bool IsTempFileName(std::string_view name);

// Reads a whole file by its native path; false when it cannot be read.
bool ReadNative(const std::filesystem::path& path, std::string& out);
// The same for a regular file (not a link) of the given size alone: false,
// with nothing read, for anything else. *st gets its status.
bool ReadRegularOfSize(const std::filesystem::path& path, std::uint64_t size, std::string& out, TFileStat* st);

// Copies a file through a temporary file in the target's folder that is
// renamed over the target (written in place when the target does not exist
// yet); returns the CRC-32 (start 0xFFFFFFFF) of the bytes copied. With
// durable the data is flushed to the disk before the rename. Throws
// EMediumError naming the file; the old target then stays as it was.
std::uint32_t CopyFileWithCrc(std::string_view from, std::string_view to, bool durable);
// The same onto a native target path; toName names it in messages. *made,
// when given, gets the status of the file made, taken from the open file.
// fromNative, when given, is the source's native path.
std::uint32_t CopyFileWithCrc(std::string_view from, const std::filesystem::path& to,
                              std::string_view toName, bool durable, TFileStat* made = nullptr,
                              const std::string& fromNative = {});
// Writes data as a whole new file the same way; with durable the data is
// flushed to the disk before the rename. Throws EMediumError naming toName.
// *made, when given, gets the status of the file made.
void WriteWholeFile(const std::filesystem::path& to, std::string_view toName, std::string_view data,
                    bool durable, TFileStat* made = nullptr);

// Sets a file's modification time (nanoseconds since 1970); false on failure.
bool SetModTimeNative(const std::filesystem::path& path, std::int64_t ns);
// The time now, in the terms of file modification times.
std::int64_t NowNs();

// Flushes the file system that holds dir to the disk (syncfs); throws
// EMediumFlushError naming dir when it fails.
void SyncFileSystem(std::string_view dir);
// The same for a native folder; false, errno set, when it cannot be opened
// or synced.
bool SyncFileSystemNative(const std::filesystem::path& dir);
// Makes the latest changes of a folder's entries (a deleted file) durable;
// throws EMediumFlushError naming dir when the disk fails to take them (a
// file system that cannot flush a folder at all is no failure).
void SyncFolder(std::string_view dir);

// The file systems a run of writes reaches (a mount point inside the tree
// written makes more than one), flushed together at the run's end. A
// folder of each is held open from the time the run first comes to it: a
// flush through it reports every write-back failure of that file system
// since then, also those the system met while writing back on its own or
// for an earlier flush (a folder opened only for the flush would not).
class TRunFileSystems {
 public:
  TRunFileSystems() = default;
  ~TRunFileSystems() { Clear(); }
  TRunFileSystems(const TRunFileSystems&) = delete;
  TRunFileSystems& operator=(const TRunFileSystems&) = delete;

  // Notes a folder of the run on the device dev (as TFolderId gives it).
  void Note(const std::filesystem::path& nativeDir, std::uint64_t dev);
  // The same, the device looked up unless it is the folder noted last.
  void Note(const std::filesystem::path& nativeDir);
  // Flushes every file system noted; false when one failed (all are
  // tried), with *folder (native) and *error of the first that did.
  bool Flush(std::filesystem::path* folder, int* error);
  // Forgets them all.
  void Clear();

 private:
  struct TSystem {
    std::uint64_t dev = 0;
    std::filesystem::path dir;
    int fd = -1;  // -1: none of its folders could be opened
  };
  std::vector<TSystem> systems_;
  std::filesystem::path last_;
};

// Gets the disk going on what a long run of writes wrote while the run goes
// on: a thread of its own flushes the file system now and then, so that the
// flush the run must end with finds little left to do. Only a head start:
// nothing relies on these flushes having happened, and when no thread can
// be made there are none.
class TEarlyFlush {
 public:
  TEarlyFlush();
  ~TEarlyFlush();
  TEarlyFlush(const TEarlyFlush&) = delete;
  TEarlyFlush& operator=(const TEarlyFlush&) = delete;

  // Notes a file of that many bytes written in the folder (the first one
  // noted after Stop names the file system).
  void Wrote(const std::filesystem::path& nativeDir, std::uint64_t bytes);
  // Waits for a flush under way and ends the thread. The errno of the
  // first of its flushes that failed, 0 when none did (or none was made):
  // what the run wrote before it may not be on the disk.
  int Stop();
  // The folder the flushes went through.
  const std::filesystem::path& Folder() const { return dir_; }

 private:
  // What a file costs the flush besides its bytes (its inode and entry).
  static constexpr std::uint64_t kPerFile = 4096;
  static constexpr std::uint64_t kEvery = 16u << 20;
  void Run();

  std::uint64_t noted_ = 0;  // since the thread was last woken
  int fd_ = -1;
  std::filesystem::path dir_;
  bool failed_ = false;  // no thread: nothing more is tried until Stop
  struct TShared;
  std::unique_ptr<TShared> shared_;
};

// Whole new files written by threads of their own while the caller goes on
// making the next ones (the many small files of a route folder): the caller
// pays for making their bytes, the threads for the files' creation. Settle
// waits for every write handed over and gives each one's outcome; after a
// failed write the ones handed over later are not tried.
class TWriteQueue {
 public:
  explicit TWriteQueue(int threads);
  // Waits for the writes handed over (their outcomes are dropped).
  ~TWriteQueue();
  TWriteQueue(const TWriteQueue&) = delete;
  TWriteQueue& operator=(const TWriteQueue&) = delete;

  struct TWrite {
    std::filesystem::path native;
    std::string path;  // program form, for messages
    std::string name;  // the caller's
    std::string_view bytes;  // the caller's, unchanged until Settle
    bool written = false;
    TFileStat made;  // of the file written, from the open file
    std::exception_ptr error;  // why it was not written (none: not tried)
  };
  // Hands the write of a whole new file over (WriteWholeFile, not durable);
  // false, with nothing handed over, when no thread can be had. The bytes
  // are the caller's: they must stay as they are until Settle.
  bool Add(std::filesystem::path native, std::string path, std::string name, std::string_view bytes);
  bool Empty() const { return handed_ == 0; }
  // Waits for every write handed over; gives them in the order they were
  // handed over.
  std::vector<TWrite> Settle();
  // Settles, dropping the outcomes, and ends the threads.
  void Stop();

 private:
  // Writes are handed to the threads this many at a time (and by Settle),
  // and taken by a thread a few at a time.
  static constexpr std::size_t kBatch = 32, kTake = 4;
  void HandOver();
  void Run();
  std::vector<TWrite> gathered_;  // not handed over yet
  const int threads_;
  std::size_t handed_ = 0;  // since the last Settle; read by the caller only
  bool noThreads_ = false;  // none could be made: not tried again until Stop
  struct TShared;
  std::unique_ptr<TShared> shared_;
};

// Error text for the last failed system call, naming the file.
std::string ErrnoMessage(errtext::TFileStep step, std::string_view path);

// A new file written through a temporary file in the same folder: nothing
// replaces the target until Commit, and a writer destroyed without Commit
// removes its temporary file.
class TTempFileWriter {
 public:
  explicit TTempFileWriter(std::string_view target);
  TTempFileWriter(const std::filesystem::path& targetNative, std::string_view targetName);
  ~TTempFileWriter();
  TTempFileWriter(const TTempFileWriter&) = delete;
  TTempFileWriter& operator=(const TTempFileWriter&) = delete;

  void Write(const void* data, std::size_t n);
  void Write(std::string_view s) { Write(s.data(), s.size()); }
  std::uint64_t Offset() const { return offset_; }
  // Overwrites bytes already written (in the buffer while they are still
  // there).
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n);
  // CRC-32 (start 0xFFFFFFFF) of everything written so far, read back.
  std::uint32_t Crc32();
  // The status of the file with everything written so far.
  TFileStat Stat();
  // Flushes, optionally to the disk, and renames over the target.
  void Commit(bool durable);
  const std::string& Target() const { return target_; }

 private:
  void FlushBuffer();
  [[noreturn]] void Fail(errtext::TFileStep step);

  std::string target_;
  fsys::TSafeFile file_;
  int fd_ = -1;  // file_'s descriptor while it is open
  std::string buffer_;
  std::uint64_t offset_ = 0;
};

}  // namespace medium
