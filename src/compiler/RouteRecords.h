// What a colour-format compile in cache mode keeps about each route it
// wrote, so that the next compile can pass over a route that nothing it
// depends on has changed since, when its outputs are on the medium as that
// compile left them.
//
// A route's record holds:
//   - its file, with the file's size, times and inode as stat gives them;
//   - what the route asked of the rest of the compile, with the answers: the
//     device names of its sounds and videos (a sound that is gone, renamed
//     or new gives another answer), whether every sound was answered from
//     the sound list as its scan left it (then, while that list stays the
//     same, so do the answers, which need not be asked again), the status
//     of the files of its joined
//     passage sounds, its message lines and the text of its "Messages.txt"
//     (which also holds the lines of the project and of the routes before
//     it), the fonts its scripts marked used;
//   - what it gave back: its 32-byte record of "Routes.inf", and its number
//     of stops, the steps of its progress;
//   - its outputs: a digest of every entry of the route folder (name, type,
//     size, modification and change times, inode) and the status of its
//     archive in the group folder, as they stood once the compile's indexes
//     were on the disk.
// The file also holds one key of everything else the outputs depend on (the
// format, the folders, the options of "Tablo.ini", the settings read by the
// route compile, the calendar, the script service's fonts) and two digests
// of the stop database as the compile left it: of its stops without their
// points, and of the points; and a digest of the sound list as its scan
// left it (the names and device names). Route loading fills unset points
// of the stops it finds, and a new run of the program reads the database
// without those fill-ins: while only the points differ from what the last
// compile left, a route is read (as a compile reads it, filling what it
// fills) and passed over when what it reads from its stops (their names
// and the zones of their chosen points, kept as a digest in its record) is
// what it read then; while the points are as the last compile left them,
// reading it again would change nothing there and it is not read.
//
// The file ("CompiledRoutes.inf" in the sound folder, beside "Sounds.inf")
// is written whole (temporary file, flush, rename) only after a compile went
// through and its indexes are on the disk, and only when its bytes differ
// from those it holds: a compile that changes nothing leaves it as it was.
// It is never the proof itself: a route is passed over only when its folder
// and archive are found exactly as recorded, and what is taken from its
// record as it stands (its line of "Routes.inf", its message lines, its font
// marks) is vouched for by a CRC-32 the record ends with, taken over its
// bytes from its route folder on: a record damaged, or found under another
// route's folder, fails it and is dropped, and its route is compiled. A file
// cut short or malformed, or of an older layout, is dropped whole. A compile
// cut short leaves the file of the compile before, whose records of the
// routes it touched no longer match their folders.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace routes {

// The status of a file as the records compare it; Exists false for a file
// that is not there.
struct TStamp {
  bool Exists = false;
  std::uint32_t Mode = 0;
  std::uint64_t Size = 0, Ino = 0;
  std::int64_t MTimeNs = 0, CTimeNs = 0;
  bool operator==(const TStamp&) const = default;
};
TStamp StampOf(const std::string& programPath);

// A digest of every entry of a folder (its name and status), in whatever
// order the folder lists them; empty when the folder cannot be read.
// *files, when given, gets the number of its entries that are not folders.
std::string FolderDigest(const std::string& programPath, std::uint64_t* files = nullptr);

// Questions a route's compile asked (file names) and a digest of the
// answers, in order. Each name is kept as the length of the part it shares
// with the name before (one byte), the rest and a zero byte: the names of a
// route's sounds mostly share their folder.
struct TAsked {
  std::string Names;
  std::string Answers;
  void Add(const std::string& name, const std::string& answer);
  void Finish();  // Answers becomes the digest
  template <class F>
  void ForEach(F f) const {
    std::string name;
    for (std::size_t p = 0; p < Names.size();) {
      std::size_t shared = static_cast<unsigned char>(Names[p++]);
      std::size_t end = Names.find('\0', p);
      if (end == std::string::npos) end = Names.size();
      name.resize(std::min(shared, name.size()));
      name.append(Names, p, end - p);
      f(name);
      p = end + 1;
    }
  }

 private:
  std::string last_;
};

struct TExtSound {
  std::string Path;     // resolved against the working folder
  bool Listed = false;  // a file item: listed missing when absent
  TStamp Stamp;
  bool operator==(const TExtSound&) const = default;
};

struct TRouteRecord {
  std::string Folder;  // the route folder
  std::string File;    // the route file as the project names it
  TStamp FileStamp;
  std::string Record;  // 32 bytes of "Routes.inf"
  std::uint32_t Stops = 0;  // of all passages: the progress steps of its compile
  TAsked Sounds, Videos;
  bool SoundsFromList = true;  // every sound answered from the scanned sound list
  std::vector<TExtSound> ExtSounds;
  std::vector<std::string> Messages;  // the route's message lines as read
  std::uint32_t MessagesCrc = 0, MessagesSize = 0;
  std::string FontMarks;
  std::string Archive;  // its file in the group folder
  TStamp ArchiveStamp;
  std::string Listing;  // FolderDigest of the route folder
  std::string StopsRead;  // a digest of what its compile read from its stops
};

struct TRouteRecords {
  static constexpr const char* kFileName = "CompiledRoutes.inf";
  std::string Key;       // everything else the outputs depend on
  std::string StopsDigest;   // the stop database as the compile left it, but for the points
  std::string PointsDigest;  // its points
  std::string SoundList;     // the sound list as its scan left it
  std::vector<TRouteRecord> Routes;
  // What the file they were read from holds (its size and StoredDigest of
  // its bytes), so that the same bytes are not written again.
  std::uint64_t StoredSize = 0, StoredDigest = 0;

  // The records read from a file; empty when it is missing or malformed.
  // Records that fail their check are left out.
  static TRouteRecords Read(const std::string& path);
  std::string Bytes() const;
  TRouteRecord* Find(const std::string& folder);
  // Whether a file of these bytes is the one they were read from.
  bool StoredAre(std::string_view bytes) const;
};

// The listings (FolderDigest) of route folders, taken ahead on threads of
// their own while the compile does its other work: a look at every entry of
// every route folder is most of the time of a compile that passes over its
// routes. Nothing a compile does before it comes to a route changes that
// route's folder, so a listing taken ahead is the one it would take then.
class TListingsAhead {
 public:
  TListingsAhead() = default;
  ~TListingsAhead() { Stop(); }
  TListingsAhead(const TListingsAhead&) = delete;
  TListingsAhead& operator=(const TListingsAhead&) = delete;

  // Starts taking the listings of the folders, in their order, on up to
  // threads threads.
  void Start(const std::vector<std::string>& folders, int threads);
  // The listing of a folder given to Start (taken here when no thread has
  // come to it yet), once; else FolderDigest now.
  std::string Take(const std::string& folder);
  // Waits for the threads and forgets the listings.
  void Stop();
  // The number of entries that are not folders in each folder whose
  // listing was taken since ForgetCounts, as the last one taken found it.
  const std::unordered_map<std::string, std::uint64_t>& Counts() const { return counts_; }
  void ForgetCounts() { counts_.clear(); }

 private:
  struct TItem {
    std::string folder, listing;
    std::uint64_t files = 0;
    std::atomic<int> state{0};  // 0 not begun, 1 being taken, 2 taken
    bool used = false;
  };
  void Work();
  // Takes the item's listing unless another thread has begun it.
  void Claim(TItem& item);
  std::unique_ptr<TItem[]> items_;
  std::size_t count_ = 0;
  std::unordered_map<std::string, std::size_t> index_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable taken_;
  std::vector<std::thread> threads_;
  std::unordered_map<std::string, std::uint64_t> counts_;  // by Take, on the caller's thread
};

// A running 64-bit FNV-1a digest, printed as 16 hex digits.
class TDigest {
 public:
  TDigest& Add(std::string_view bytes);
  TDigest& AddInt(std::int64_t v);
  TDigest& AddDouble(double v);
  std::string Hex() const;
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace routes
