// The compile of a project onto the storage medium. TCompiler is made with
// the sound folder (the working folder), the project and the output folder;
// Compile takes the device format code: 2 is the colour format, written here
// (the system folder "KAVROSYS", one folder per group, one folder per route,
// "Sounds", "Video", "Images.itr", "Calendar", "data.nfo"); 3, 31 and 32 are
// format 03 in its modes 0, 1 and 2 (CompilerKavro03.h). Every file goes
// through the incremental writer except "close_d.mp3" and "data.nfo".
//
// Records of the colour format (all unframed unless said):
//   "Groups.inf"  per group 32 bytes: "001" + name fitted to 16 + CR, zeros
//   "Routes.inf"  per route 32 bytes: "000" + (number-name) fitted to 20 +
//                 " " CR + two colour bytes, zeros
//   "Dir.inf"     per non-empty passage 32 bytes: passage digit, two zeros,
//                 destination fitted to 20, " " CR, last event index (3
//                 digits), next passage digit, zeros
//   "p.dir"       zone table: 17-byte zone, 0, first event (4 digits or
//                 "----"), 0, second event, zeros to 32
//   "NNNN.evt"    one emitted event: "T" board program references, "P" sound
//                 lines, "S" (calendar), the text block of the next event, "W"
//   "pbNNN"       a board program in the device frame (2-byte length)
//   "Fonts.dat"   the fonts block through kCodeTable, framed (3-byte length)
//   "Brigh.dat"   the 48-byte brightness block, framed
//   "data.nfo"    (cache mode) local time as 8 little-endian 16-bit numbers,
//                 group count, calendar flag
//
// Before anything is written the output folder is checked: it must not be,
// nor hold, the working, sound, video, images or program folder, nor lie in
// the sound folder (whose tree is scanned for sounds); it must not be a file
// or a folder that cannot be written; no folder the compile enters in it (the
// system, sound, video, calendar, group and route folders) may be a link.
// A missing output folder is then made with every missing level. Files that
// a compile no longer produces are deleted: a route folder's old files, board
// files without a program, "Info.isp"/"Imon.isp" without a source, day files
// of days no longer scheduled, the folders and archives of routes and groups
// no longer in the project, temporary files a killed compile left. In every
// mode "data.nfo" is removed before the first change; in cache mode it is
// written after the last one is on the disk, so a medium cut short, or
// compiled since in the other mode, never looks complete. Files of a
// compile cut short have no record in their folder's index and are written
// again by the next one.
//
// Every compile ends with a flush of the file systems it wrote to. When one
// fails, the disk may not hold files that still read right from the
// system's cache: the output folder is noted in "failedFlushes.txt" in the
// program folder (which outlives the run and the medium that failed), and
// the next compile into it trusts nothing it finds there and writes every
// file again, until a compile's flush goes through. The note is made (on
// the disk) before a compile changes anything and taken away only after
// its flush went through, so a compile killed on the way, whose writes the
// disk may have lost unseen, leaves the folder noted too.
//
// A colour compile in cache mode keeps a record of each route it wrote
// (RouteRecords.h) and passes over a route that nothing it depends on has
// changed for, when its folder and archive are found exactly as the last
// compile left them: the route is then neither read nor compiled, and what
// it asked of the rest of the compile (device names of its sounds and
// videos, its messages, its fonts) is asked again so that the project-wide
// parts come out the same.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/CompilerScripts.h"
#include "compiler/RouteRecords.h"
#include "model/Passage.h"

class TBusStopsDB;
class TCalendar;
class TCompilerSoundList;
class TCompilerVideoList;
class TPlayList;
class TProject;
class TRoute;
class TSetup;
class TSmartDir;

// A compile that cannot go on: the message (code page 1251) says why and
// names the route or folder. Files written before stay.
class ECompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a compile may not write into outputFolder (the check above, with the
// settings' folders, the sound folder and the program folder), in code page
// 1251; "" when it may. Asked before the compile too, so that a folder the
// compile would refuse is refused when it is chosen.
std::string OutputFolderRefusal(const TSetup& settings, const std::string& outputFolder,
                                const std::string& soundFolder, const std::string& programDir);

// The device format codes.
constexpr int kDeviceColour = 2;
constexpr int kDevice03 = 3, kDevice03Texts = 31, kDevice03StopLists = 32;

// Sorted without regard to case, each path once.
struct TMissingLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using TMissingFiles = std::set<std::string, TMissingLess>;

class TCompiler {
 public:
  static constexpr const char* kMissingFilesName = "missingFiles.txt";
  // The output folders whose last compile's flush failed, one native path
  // a line.
  static constexpr const char* kFlushFailedName = "failedFlushes.txt";
  static constexpr int kShownMissing = 15;

  TCompiler(std::string soundFolder, TProject* project, std::string outputFolder);
  ~TCompiler();
  TCompiler(const TCompiler&) = delete;
  TCompiler& operator=(const TCompiler&) = delete;

  // The whole compile for a device format code. Raises ECompileError when
  // the output folder is refused, a route cannot be read, a stop has no
  // description, a passage is too long, the STOP script cannot be read or a
  // board's scripts are stale; EMediumError when a file cannot be written.
  // Nothing else: any other failure comes as ECompileError.
  void Compile(int code);

  // Progress: called with this compiler after each step and each route.
  std::function<void(TCompiler&)> OnProgress;
  TCalendar* Calendar = nullptr;       // attached by the caller when the calendar option is on
  ICompilerScripts* Scripts = nullptr; // CompilerScripts() unless set
  TBusStopsDB* StopsDB = nullptr;      // the program's stop database unless set
  std::string ProgramDir;              // the current folder unless set
  TSmartDir* Writer;                   // the program-wide writer unless set

  int TotalRoutes() const { return totalRoutes_; }
  int RoutesDone() const { return routesDone_; }
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }
  const std::string& Caption() const { return caption_; }
  // Stores the position (16 bits) and calls the callback.
  void SetPosition(int value);
  // Sets position, maximum and caption and calls the callback.
  void Step(int position, int maximum, const std::string& caption);
  void NextRoute();  // routes done + 1, position 0, maximum 100, "Открытие"
  // The relay of another compiler's progress.
  void Relay(int total, int done, int position, int maximum, const std::string& caption);

  // Routes of the last compile passed over as unchanged (RouteRecords.h).
  int RoutesPassedOver() const { return passedOver_; }
  // The files (entries that are not folders) the output tree held when the
  // last compile ended, written by it or left as they were.
  long long MediumFiles() const { return mediumFiles_; }
  // Of those, the files the last compile made or replaced (the indexes and
  // "data.nfo" among them).
  long long FilesMade() const { return filesMade_; }
  // Counts a file of the medium made or replaced other than by the writer.
  void NoteFileMade() { ++ownMade_; }

  // The missing sound files of the last compile.
  std::vector<std::string> MissingFiles() const { return {missing_.begin(), missing_.end()}; }
  // The text of the missing-files message, "" for an empty list.
  static std::string MissingFilesText(const std::vector<std::string>& paths);

  void WriteDeviceFile(const std::string& path, const std::string& data);
  void WriteTextFile(const std::string& path, const std::string& cp1251Text);
  // Records every file of a folder (not its subfolders) in the writer.
  void AddFolderFiles(const std::string& folder);
  // "P" + device name + CR per existing sound file of the playlist's file
  // items; the others' full paths go to the missing list.
  std::string AddSoundLines(const TPlayList& playlist);
  // The device name of a sound file (a playlist's path), "" (and the path
  // listed missing) when it does not exist. scanned as for
  // TCompilerSoundList::DeviceName.
  std::string SoundDeviceName(const std::string& fileName, bool* scanned = nullptr);

  // Throws ECompileError when the output folder may not be written (see above).
  void CheckOutputFolder() const;

  // Shared with the format 03 compiler.
  const std::string& OutputFolder() const { return output_; }
  const std::string& SoundFolder() const { return soundFolder_; }
  TProject* Project() const { return project_; }
  TCompilerSoundList* SoundList() const { return sounds_.get(); }
  TMissingFiles& Missing() { return missing_; }
  ICompilerScripts& ScriptService() const;
  // The route of a file, refused (ECompileError) when it cannot be read or
  // has more stops than the device takes.
  std::unique_ptr<TRoute> LoadRoute(const std::string& fileName);
  // Runs the compile of one route: whatever it raises reaches the caller as
  // EMediumError (naming its file) or ECompileError naming the route file.
  std::string InRoute(const std::string& fileName, const std::function<std::string()>& compile);
  // "Fonts.dat": the fonts block through the code table, 3-byte frame.
  std::string FontsFile();
  bool CacheMode() const;
  // Sound list for the sound folder, rescanned in cache mode.
  void MakeSoundList(bool cache);
  // Copies "close_d.mp3" of the program folder into the folder, directly.
  void CopyCloseSound(const std::string& soundsFolder);
  // "data.nfo" of the output folder (local time, groups, calendar flag):
  // written directly at the end of a compile that goes through, after every
  // other file and index is on the disk.
  void WriteDataNfo(int groups, bool calendar);
  // Removes the temporary files a killed compile left in a folder.
  void RemoveTempFiles(const std::string& folder);
  // Removes the numbered folders ("NNN", first and above) a compile no
  // longer makes in a folder, following no link, and with archives their
  // "NNN.lzw" and "NNN.pak" through the writer.
  void RemoveLeftoverNumbered(const std::string& folder, int first, bool archives);

 private:
  // The output folder is noted as one whose last compile's flush failed or
  // was never reached.
  bool FlushFailedBefore() const;
  // Notes the outcome of this compile's flush for the output folder; the
  // list is written only when the note changes. False when the list could
  // not be written and so does not say it.
  bool NoteFlushOutcome(bool flushed) const;
  void RemoveDataNfo();
  void RemakeOwnFolders();
  void CompileColour();
  std::string CompileGroup(int i);
  // A route's files, all made before the first is written: the writer
  // writes one route's files while the next route is made.
  struct TRouteOutput {
    std::string folder;
    struct TFile {
      std::string path, data;
      bool wide = false;  // a UTF-16 text (WriteTextFile), else as it is
    };
    std::vector<TFile> files;
    std::set<std::string> produced;  // upper-case names of the files not empty
    void Add(const std::string& file, std::string data, bool wide);
  };
  // Makes a route's files into out; returns its record of "Routes.inf".
  std::string CompileRoute(const std::string& groupFolder, int j, const std::string& fileName, TRouteOutput& out);
  std::string CompilePassage(TRoute& route, int p, TRouteOutput& out);
  // Hands a made route's files to the writer, which writes them while the
  // compile goes on; FinishRoute waits for them, removes what the route no
  // longer makes and saves and packs the folder.
  void WriteRoute(TRouteOutput& out);
  void FinishRoute(const TRouteOutput& out);
  void WriteSystemFolder(const std::string& groupData);
  void WriteCalendar();
  void WriteMissingFiles();
  void DeleteUnproduced(const std::string& folder, const std::set<std::string>& produced);
  void PutDataNfo();
  std::string MessageText(const std::string& line) const;
  void AddMessage(const std::string& text);
  // The text of a route's "Messages.txt": the distinct messages so far.
  std::string MessagesFileText() const;
  // The records of the routes (RouteRecords.h): read before the routes are
  // compiled, written after a compile that went through.
  void ReadRouteRecords();
  void WriteRouteRecords();
  std::string RecordsKey();
  // Of the stop database: its stops but for their points, and the points;
  // false without a database.
  bool StopsDigests(std::string& stops, std::string& points) const;
  // What a route's compile reads from its stops: their names and the zones
  // of their chosen points.
  static std::string StopsRead(const TRoute& route);
  // Replays what a route recorded and returns true when the route may be
  // passed over; false when it must be compiled.
  // It may bring the record up to date on what its answers depend on.
  bool PassOver(routes::TRouteRecord& old, const std::string& groupFolder, const std::string& fileName);

  std::string output_;
  TProject* project_;
  std::string soundFolder_;
  std::unique_ptr<TCompilerSoundList> sounds_;
  std::unique_ptr<TCompilerVideoList> videos_;
  std::array<std::vector<std::string>, kBoardCount> scripts_;
  std::array<int, kBoardCount> lastScript_{};
  int totalRoutes_ = 0, routesDone_ = 0, position_ = 0, maximum_ = 0;
  std::string caption_;
  TMissingFiles missing_;
  std::unordered_map<std::string, std::string> soundNames_;  // SoundDeviceName's answers in this compile
  std::unordered_set<std::string> soundsOffList_;  // of those, not answered from the scanned sound list
  std::string soundList_;       // a digest of the sound list as its scan left it; "" without a scan
  bool soundListSame_ = false;  // the last compile's records were made with the same list
  std::vector<std::string> messages_;
  int calendarCounter_ = 0;
  bool recordRoutes_ = false;            // colour format in cache mode, with a service that can tell
  bool readToPassOver_ = false;          // routes are read before they are passed over (RouteRecords.h)
  routes::TRouteRecords oldRecords_;     // of the compile before
  routes::TRouteRecords newRecords_;     // of this one
  std::vector<std::size_t> listingDue_;  // new records of routes compiled here
  routes::TListingsAhead listings_;      // of the folders of the routes with records
  routes::TRouteRecord* recording_ = nullptr;  // the route being compiled
  int passedOver_ = 0;
  long long mediumFiles_ = 0;
  long long filesMade_ = 0, ownMade_ = 0;
  std::string closeSoundCopied_;  // by this compile, where
  // Counts the files of the output tree; a route folder whose listing the
  // compile took as it stands now is not read again.
  long long CountMediumFiles() const;
  struct {
    bool due = false;
    int groups = 0;
    bool calendar = false;
  } dataNfo_;
};

// Raises ECompileError naming the route, its file and the passage when a
// passage has more stops than kMaxPassageStops.
void CheckStopCounts(const TRoute& route, const std::string& fileName);

// The 32-byte record helpers shared by both formats.
std::string PadZeros(std::string s, std::size_t size);
// The colour bytes of a route record: colours 0 and 1, or with UseSofits = 2
// the side-board codes of colour 1 then colour 0. Raises ECompileError
// naming the route for a colour of 8 or more there.
std::string RouteColourBytes(const TRoute& route);
// The destination of a passage: its last-stop name in language 0, else the
// name of its last stop.
std::string PassageDestination(const TRoute& route, int p);
// "D10" line 1, "D20" line 2: the stop name wrapped to 20, centred.
std::string StopTextBlock(const std::string& name);
