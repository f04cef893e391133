// The single incremental writer of the storage medium. For one folder at a
// time it keeps an index of the files it wrote there (size and CRC-32),
// stored in the folder as ".nfo", and writes or copies a file only when its
// content differs from what the index records.
//
// ".nfo" index, records to the end of the file, in index order: name length
// (1 byte), name (code page 1251), mark (8-byte IEEE double, 1.0, or 0.0 for a
// file recorded as missing), size (u32 LE), CRC-32 (u32 LE), 0x0D.
//
// Index order: by extension, then by whole name, both compared ignoring the
// case of ASCII letters, so names differing only in that case are one record.
//
// A record is trusted only while its file is on the medium as the writer
// left it (present, the recorded size, the same modification time), and an
// index file never outlives a change it does not describe: the first change
// in a folder removes its ".nfo" until SaveDirInfo writes it again. A loaded
// index is checked against the folder: a malformed or truncated file is
// thrown away whole, and records of files that are missing, of another size
// or newer than the index are dropped. All this costs rewrites at most.
//
// Failures (a file that cannot be written, copied, deleted or read) throw
// EMediumError naming the file, after the record is dropped: a failed write is
// never recorded as done.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/LZW.h"
#include "compiler/MediumFile.h"

struct TFileInfo {
  double mark = 0;  // 1: size and CRC describe the file on the medium; 0: unknown
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
};

class TSmartDir {
 public:
  static constexpr const char* kIndexName = ".nfo";

  TSmartDir() = default;
  ~TSmartDir();
  TSmartDir(const TSmartDir&) = delete;
  TSmartDir& operator=(const TSmartDir&) = delete;

  // Makes dir (no trailing "\") current and loads its index when it differs
  // from the current folder, or when the current folder has been removed and
  // made again since its index was loaded; the records held before are
  // dropped unsaved, except in a run (see DeferIndexes). A folder left with
  // its index saved, and found again with no entry made, removed or renamed
  // and the same index file, is taken back as the writer left it instead of
  // being read again (its records are checked against the files whenever
  // used, as always).
  void SetFolder(std::string_view dir);
  const std::string& Folder() const { return folder_; }

  // Copies source onto target unless the target's record shows the same
  // CRC-32; returns the source's CRC. crc 0 asks the writer to compute it:
  // read first only when a record or a file found there could spare the
  // copy, else taken from the copy's read. sourceNative, when given, is the
  // source's native path.
  std::uint32_t CopyIfChanged(std::string_view source, std::string_view target, std::uint32_t crc = 0,
                     const std::string& sourceNative = {});
  // Writes data as the whole file unless recorded with the same CRC-32;
  // empty data deletes the file and its record.
  void WriteTextIfChanged(std::string_view path, std::string_view data);
  // The same for a UTF-16LE text file with its mark FF FE; empty text deletes.
  void WriteWideTextIfChanged(std::string_view path, std::u16string_view text);
  // Records a file made by other means (an archive, a concatenated sound).
  void RecordFile(std::string_view path);
  // Writes the current folder's ".nfo", unless the one on the disk, as the
  // writer read or wrote it, already holds the same records.
  void SaveDirInfo();
  // Packs the recorded files of the current folder into the folder's path +
  // ".lzw" (coded) or ".pak" (stored), records the archive in the parent
  // folder, which becomes current, and saves the parent's index. The archive
  // is not made again when the folder's index, saved or found current by
  // SaveDirInfo, describes the folder unchanged since, and the archive is
  // newer than that index and as the parent's index records it. Files the
  // writer wrote while in the folder are packed from the bytes it wrote as
  // long as they stand on the disk as it left them (size and time).
  void PackDir(bool compress);
  // Packs the recorded files of the current folder, stored, into archivePath.
  void PackTo(std::string_view archivePath);

  // Batches the flushes of a long run of changes such as a whole compile.
  // While deferring, SaveDirInfo of a folder with unflushed changes keeps
  // the folder's new index in memory, to be read back when the folder is
  // loaded again, instead of flushing the disk for each folder.
  // CommitIndexes flushes the disk once, writes every kept index with the
  // time it was saved at, flushes again and stops deferring; with
  // flushWrites it flushes the file systems of the run also when no index
  // is kept (the caller marks the tree complete next), and with
  // evenUnwritten also when the run wrote nothing (nothing tells then that
  // an earlier run's write-back went through; files taken as found were
  // read through the system's cache). Every file
  // system the run wrote to is flushed; a flush that fails throws EMediumFlushError, and no index
  // is left to vouch for what it flushed. A folder whose
  // index was not written yet has no ".nfo" on the disk, so a run cut short
  // costs rewrites at most. DropIndexes forgets the kept indexes instead.
  // A folder left in a run with changes that no saved index holds keeps
  // its records all the same, as an index kept unsaved: they are read back
  // when the folder is loaded again, and the index is written at the end
  // only when SaveDirInfo was called for the folder meanwhile (a folder the
  // caller never indexes gets no ".nfo").
  // A run (one compile, the only writer at work in the medium's tree) also
  // makes sure of a folder's identity once when it comes into it, records
  // a file found with the bytes it would write as it stands, makes a new
  // route archive on a thread of its own (recorded when the writer comes
  // back into its folder, or at the end), and has the disk work on what it
  // wrote as it goes (medium::TEarlyFlush).
  // With trustNothing (the run after one whose flush failed: the disk may
  // not hold files that still read right from the system's cache) nothing
  // found on the medium is taken as it stands in this run: indexes on the
  // disk are not read, a file found with the bytes wanted is written again
  // and an archive is made again; only what the run itself wrote is known.
  void DeferIndexes(bool trustNothing = false);
  void CommitIndexes(bool flushWrites = false, bool evenUnwritten = false);
  void DropIndexes();
  bool TrustingNothing() const { return trustNothing_; }
  // The last CommitIndexes met a flush that failed, whichever failure it
  // threw first.
  bool FlushFailed() const { return flushFailed_; }

  // In a run, between QueueWrites and Settle, new files of the current
  // folder are written by threads of their own while the caller goes on
  // (the route folders of a compile, hundreds of small files each). Every
  // other call of the writer settles them first; nothing else may look at
  // the folder meanwhile. Settle waits for them and ends the queueing: a
  // write that failed throws then, its record dropped, as WriteTextIfChanged
  // would have thrown.
  void QueueWrites();
  void Settle();
  int PendingIndexes() const { return static_cast<int>(pending_.size()); }
  bool Deferring() const { return deferring_; }

  // Size of a file (low 32 bits), 0 when it does not exist.
  static std::uint32_t FileSize(std::string_view path);

  // The index of the current folder.
  int Count() const { return static_cast<int>(records_.size()); }
  const std::string& Name(int i) const { return records_[i]->name; }
  const TFileInfo& Info(int i) const { return records_[i]->info; }
  const TFileInfo* Find(std::string_view name) const;

  // Files written, copied or deleted on the medium since the writer was made.
  long long Written() const { return written_; }
  long long Deleted() const { return deleted_; }
  // Files made or replaced on the medium since the writer was made: those
  // written or copied, the archives and the indexes. An index is counted
  // once in a run however often its folder is saved.
  long long Made() const { return made_; }

 private:
  struct TRecord {
    std::string key;  // upper-case extension, '\0', upper-case name
    std::string name;
    TFileInfo info;
    std::int64_t stampNs = -1;  // modification time the writer last saw; -1 unknown
    bool held = false;  // bytes hold what the writer wrote there while in the folder
    // Found as recorded by the last look SaveDirInfo took at the folder.
    bool checked = false;
    // Found as recorded (present, the recorded size, not newer than the
    // index) by the scan of the folder's load, and not touched since.
    bool scanned = false;
    bool queued = false;  // its write is in writes_, not done yet
    std::string bytes;
  };

  static std::string Key(std::string_view name);
  int Lookup(std::string_view name, bool& found) const;
  TRecord& FindOrInsert(std::string_view name);
  void Remove(std::string_view name);
  void EnterFolderOf(std::string_view path, std::string& name);
  void Load();
  bool Trusted(const TRecord& r, const medium::TFileStat& st) const;
  // The folder's ".nfo" is on the disk as the writer last read or wrote it.
  bool IndexAsLeft() const;
  void BeforeChange(std::string_view name);
  void WriteBytes(std::string_view path, std::string_view bytes, bool erase);
  // A file of the current folder that no record vouches for, found with
  // the content a write (wanted) or a copy (of that CRC) would give it: the
  // record takes it as it stands, and true.
  bool TakeAsFound(TRecord& r, const std::filesystem::path& native, std::uint32_t crc, const std::string_view* wanted);
  struct TPackItem {
    std::filesystem::path native;
    std::string path;
    bool held = false;  // bytes are the file's as written, while it has this size and time
    bool checked = false;  // held, and found so with nothing changed since
    std::string bytes;
    std::int64_t stampNs = -1;
    std::uint32_t size = 0;  // as recorded
  };
  // The recorded files to pack; the bytes the records hold move into them.
  std::vector<TPackItem> PackItems();
  struct TPacked {
    medium::TFileStat stat;
    std::uint32_t crc = 0;
  };
  static TPacked Pack(const std::filesystem::path& native, std::string_view archivePath,
                      const std::vector<TPackItem>& items, bool compress, bool durable);
  // An archive already there is made in memory up to this much input.
  static constexpr std::uint64_t kPackedInMemory = 8u << 20;
  // A file written is held for packing up to this size; a larger one (a
  // day's sounds joined) is read back when packed, so that the files of a
  // folder are not all held at once.
  static constexpr std::size_t kHeldBytes = 1u << 20;
  static TPacked Fill(TLzwFileEncoder& archive, const std::vector<TPackItem>& items, bool compress, bool durable);
  // An archive of PackDir being made on a thread of its own (in a run).
  struct TPackJob {
    std::string folder;   // where it is recorded
    std::string archive;  // its path
    std::unique_ptr<TLzwFileEncoder> encoder;
    std::vector<TPackItem> items;
    TPacked result;
    std::exception_ptr error;
    std::thread thread;
  };
  std::unique_ptr<TPackJob> packing_;
  // Waits for the archive being made; with record, records it (which makes
  // its folder current) or passes its failure on.
  void CollectPack(bool record);
  // True when the stored archive at native holds exactly the items (as
  // Pack would make it of them now), read and compared piece by piece.
  static bool StoredArchiveIs(const std::filesystem::path& native, const std::vector<TPackItem>& items);
  // Records an archive Pack made, as RecordFile would.
  void RecordPacked(std::string_view path, const TPacked& packed);
  std::string PathOf(std::string_view name) const;
  // The file of a name in the current folder as it stands on the disk (in
  // another case when so found), from the names the writer keeps.
  std::filesystem::path NativeOf(std::string_view name) const;
  std::string NativeNameOf(std::string_view name) const;  // the same, without the folder
  std::filesystem::path InFolder(const std::string& nativeName) const;  // a native name in the folder
  void NoteOnDisk(const std::filesystem::path& native);
  void NoteNameOnDisk(const std::string& name);
  void NoteGone(const std::filesystem::path& native);

  // The state of the folder left last with its index saved.
  struct TLeft {
    std::string folder;
    medium::TFolderId id;
    std::int64_t changedNs = -1;
    std::filesystem::path nativeDir;
    std::vector<std::unique_ptr<TRecord>> records;
    std::unordered_set<std::string> onDisk;
    std::unordered_map<std::string, std::string> folded;
    std::string index;
    medium::TFileStat indexStat;
    bool pending = false;  // no index on the disk; the one kept in the run holds
  };
  bool TakeBack(std::string_view dir);
  void Leave();

  // An index saved while deferring, not yet on the disk.
  struct TPending {
    std::filesystem::path nativeDir;
    medium::TFolderId id;
    std::string bytes;
    std::int64_t savedNs = 0;  // when SaveDirInfo kept it: the index's time
    // Files the writer made in this run that the index vouches for without
    // a look at them since: looked at once, before the index is read back
    // or written (LookAtUnchecked), not at every save of the folder.
    struct TUnchecked {
      std::string nativeName;
      std::size_t markAt;  // of the record's mark in bytes
      std::uint32_t size;
      std::int64_t stampNs;
    };
    std::vector<TUnchecked> unchecked;
  };
  // Marks unknown the records of unchecked files that are no longer as the
  // writer left them.
  static void LookAtUnchecked(TPending& kept);
  // The index kept in this run for the folder as it is now, saved or not.
  TPending* PendingOf(const std::string& folder);
  // Keeps the current folder's records, changed since the index kept or on
  // the disk, as its index in the run, without a look at the files.
  void KeepUnsaved();
  // The current folder's index kept unsaved becomes one to write.
  void KeepSaved();
  bool deferring_ = false;
  medium::TEarlyFlush earlyFlush_;  // while deferring
  medium::TRunFileSystems fileSystems_;  // written to while deferring
  // The current folder was found to be the one loaded during this run of
  // deferred indexes: it is not looked up again while the writer stays.
  bool checkedInRun_ = false;
  bool queueing_ = false;  // between QueueWrites and Settle, in a run
  static constexpr int kWriteThreads = 2;
  medium::TWriteQueue writes_{kWriteThreads};
  // Takes in the outcomes of the queued writes; the first failure is
  // thrown when throwing, else dropped.
  void TakeWrites(bool throwing);
  std::unordered_map<std::string, TPending> pending_;  // by folder
  // Indexes kept for folders left with changes that SaveDirInfo was not
  // called for (yet): read back as the others, never written.
  std::unordered_map<std::string, TPending> unsaved_;

  std::string folder_;
  bool loaded_ = false;
  medium::TFolderId folderId_;
  // Sorted by key; held by pointer, so that a record put in its place moves
  // no others' contents.
  std::vector<std::unique_ptr<TRecord>> records_;
  std::filesystem::path nativeDir_;
  std::unordered_set<std::string> onDisk_;                  // native names
  std::unordered_map<std::string, std::string> folded_;   // upper-case name -> native name
  bool indexRemoved_ = false;  // the folder's ".nfo" is gone since its last change
  bool unsynced_ = false;      // copies not yet flushed to the disk
  std::string index_;             // the folder's index as last read or written
  medium::TFileStat indexStat_;   // its status then
  std::uint64_t version_ = 0;     // counts changes of the records and the folder
  std::uint64_t current_ = ~0ull; // version_ when the index on the disk was found current
  std::uint64_t saved_ = ~0ull;   // version_ when the index was last saved or found current
  std::uint64_t checked_ = ~0ull; // version_ when SaveDirInfo last looked at every file
  std::unique_ptr<TLeft> left_;
  long long written_ = 0, deleted_ = 0, made_ = 0;
  bool trustNothing_ = false;  // in this run (DeferIndexes)
  bool flushFailed_ = false;
  std::unordered_set<std::string> indexesMade_;  // folders whose index this run wrote
  void IndexMade(const std::filesystem::path& index);
};

// The one writer the compilers share; made on first use, never freed.
TSmartDir& GlobalSmartDir();
