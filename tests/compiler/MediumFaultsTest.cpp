// The compile against a hostile or half-finished storage medium: links and
// odd output folders, passages longer than the device takes, routes and
// groups taken out of the project, temporary files of a killed compile,
// warm compiles with joined extra sounds, the STOP script in the encodings
// the script service writes, settings with native paths, an absent video
// folder, flushes the disk does not take.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "CompilerFixture.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/FolderRemake.h"
#include "compiler/MediumFile.h"
#include "compiler/SmartDir.h"
#include "model/Calendar.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/SafeFile.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"

namespace fs = std::filesystem;

namespace {

// Every file and folder under root by relative path, with the bytes of the
// files; links are listed with their targets, not followed.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_symlink()) {
      out[rel] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out[rel] = ss.str();
    } else {
      out[rel] = "folder";
    }
  }
  return out;
}

std::string Utf8(const std::string& cp1251) { return enc::ToUtf8(cp1251); }

}  // namespace

class MediumTest : public CompilerTest {
 protected:
  fs::path Native(const std::string& programPath) const { return fsys::NativePath(programPath); }
  // The message of the ECompileError a compile raises ("" when none).
  std::string Refusal(TCompiler& c) {
    try {
      c.Compile(kDeviceColour);
    } catch (const ECompileError& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(MediumTest, OutputTreeHazardsChangeNothingOutside) {
  std::string a = Sound("a.mp3", "AAAA");
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}, {"S2", {{{}, {}, {a}}}, ""}}, {}));
  const bool root = ::geteuid() == 0;
  struct TCase {
    const char* what;
    // Prepares the case's folder; returns the output folder and the name
    // the message must hold.
    std::function<std::pair<std::string, std::string>(const std::string& dir)> make;
    bool refused = true;
  };
  const TCase cases[] = {
      {"a route folder is a link to the working folder",
       [&](const std::string& dir) {
         std::string o = fsys::Join(dir, "out");
         fs::create_directories(Native(o) / "001");
         fs::create_directory_symlink(Native(work), Native(o) / "001" / "000");
         return std::pair{o, fsys::Join(o, "001\\000")};
       }},
      {"the system folder is a link",
       [&](const std::string& dir) {
         std::string o = fsys::Join(dir, "out");
         fs::create_directories(Native(o));
         fs::create_directory_symlink(Native(work), Native(o) / "KAVROSYS");
         return std::pair{o, fsys::Join(o, "KAVROSYS")};
       }},
      {"the sound folder is a link, in another case",
       [&](const std::string& dir) {
         std::string o = fsys::Join(dir, "out");
         fs::create_directories(Native(o));
         fs::create_directory_symlink(Native(work), Native(o) / "sounds");
         return std::pair{o, fsys::Join(o, "sounds")};
       }},
      {"the output folder's parent is a link into the working folder",
       [&](const std::string& dir) {
         fs::create_directories(Native(dir));
         fs::create_directory_symlink(Native(work), Native(dir) / "via");
         std::string o = fsys::Join(dir, "via\\medium");
         return std::pair{o, o};
       }},
      {"the output is a file",
       [&](const std::string& dir) {
         std::string o = fsys::Join(dir, "out");
         fs::create_directories(Native(dir));
         std::ofstream(Native(o)) << "a file";
         return std::pair{o, o};
       }},
      {"the output folder is read-only",
       [&](const std::string& dir) {
         std::string o = fsys::Join(dir, "out");
         fs::create_directories(Native(o));
         fs::permissions(Native(o), fs::perms::owner_read | fs::perms::owner_exec);
         return std::pair{o, o};
       }},
      {"the output folder is missing with two levels",
       [&](const std::string& dir) {
         std::string o = fsys::Join(dir, "new\\medium");
         fs::create_directories(Native(dir));
         return std::pair{o, std::string()};
       },
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (root && std::string(c.what).find("read-only") != std::string::npos) continue;  // root writes anyway
    std::string dir = tmp.File("case" + std::to_string(++n));
    auto [output, named] = c.make(dir);
    auto workBefore = Snapshot(Native(work));
    auto dirBefore = Snapshot(Native(dir));
    std::string message = Refusal(*NewCompiler(output));
    EXPECT_EQ(Snapshot(Native(work)), workBefore);
    if (c.refused) {
      EXPECT_NE(message.find(errtext::ShownPath(named)), std::string::npos) << Utf8(message);
      EXPECT_EQ(Snapshot(Native(dir)), dirBefore) << "written before the refusal";
    } else {
      EXPECT_EQ(message, "");
      EXPECT_TRUE(fsys::FileExists(fsys::Join(output, "001\\000\\Dir.inf")));
    }
    std::error_code ec;  // lets the temporary folder go
    fs::permissions(Native(dir) / "out", fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

TEST_F(MediumTest, PassagesOverTheDeviceLimitAreRefusedNamingTheRoute) {
  for (int stops : {255, 256, 262}) {
    SCOPED_TRACE(stops);
    std::vector<TStopSpec> passage;
    for (int i = 0; i < stops; ++i) passage.push_back({"S" + std::to_string(i), {}, ""});
    project.Clear();
    std::string file = MakeRoute("long.bus", "77", "Long", passage, {});
    AddRouteToGroup(0, file);
    fsys::RemoveTree(out);
    std::string message = Refusal(*NewCompiler());
    if (stops <= kMaxPassageStops) {
      EXPECT_EQ(message, "");
      // The last event of the passage keeps its three digits.
      EXPECT_EQ(ReadOut("001\\000\\Dir.inf").substr(25, 3), std::to_string(stops - 1));
      continue;
    }
    EXPECT_NE(message.find(errtext::ShownPath(file)), std::string::npos) << Utf8(message);
    EXPECT_NE(message.find("проход 0"_cp), std::string::npos) << Utf8(message);
    // The count in a form that fits any number ("262 остановок" would not).
    EXPECT_NE(message.find("число остановок "_cp + std::to_string(stops) + ","), std::string::npos)
        << Utf8(message);
    EXPECT_FALSE(fsys::PathExists(Out("001\\000")));
  }
}

TEST_F(MediumTest, RemovedRoutesAndGroupsLeaveTheMedium) {
  UseDisplay = true;  // cache mode: archives and indexes
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {}, ""}}, {}));
  AddRouteToGroup(0, MakeRoute("b.bus", "2", "B", {{"S2", {}, ""}}, {}));
  AddRouteToGroup(1, MakeRoute("c.bus", "3", "C", {{"S3", {}, ""}}, {}));
  NewCompiler()->Compile(kDeviceColour);
  ASSERT_TRUE(fsys::DirectoryExists(Out("001\\001")));
  ASSERT_TRUE(OutExists("001\\001.lzw"));
  ASSERT_TRUE(fsys::DirectoryExists(Out("002\\000")));
  // A file of the user's beside the groups stays.
  tmp.Write("out/notes.txt", "mine");

  project.GetGroup(0)->DeleteItem(1);
  project.DeleteGroup(1);
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_FALSE(fsys::PathExists(Out("001\\001")));
  EXPECT_FALSE(fsys::PathExists(Out("001\\001.lzw")));
  EXPECT_FALSE(fsys::PathExists(Out("002")));
  EXPECT_TRUE(OutExists("001\\000.lzw"));
  EXPECT_EQ(ReadOut("notes.txt"), "mine");
  // The group's index no longer lists the archive.
  std::string index = ReadOut("001\\.nfo");
  EXPECT_NE(index.find("000.lzw"), std::string::npos);
  EXPECT_EQ(index.find("001.lzw"), std::string::npos);
  EXPECT_EQ(ReadOut("001\\Routes.inf").size(), 32u);
}

TEST_F(MediumTest, StaleTemporaryFilesOfTheWriterAreRemoved) {
  UseDisplay = true;
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {}, ""}}, {}));
  NewCompiler()->Compile(kDeviceColour);
  const char* stale[] = {"out/.000.lzw.Ab12Cd", "out/001/.000.lzw.x9Y8z7", "out/001/000/.0000.evt.QWErty",
                         "out/.data.nfo.000000", "out/Sounds/.abc.mp3.zzzzzz"};
  const char* kept[] = {"out/.hidden", "out/001/.x.abcdefg", "out/001/.a.b", "out/notes.1.abcdef"};
  for (const char* f : stale) tmp.Write(f, "half");
  for (const char* f : kept) tmp.Write(f, "mine");
  NewCompiler()->Compile(kDeviceColour);
  for (const char* f : stale) EXPECT_FALSE(fs::exists(tmp.Native() / f)) << f;
  for (const char* f : kept) EXPECT_TRUE(fs::exists(tmp.Native() / f)) << f;
}

TEST_F(MediumTest, WarmCompileWithExtraSoundsRewritesNothing) {
  UseDisplay = true;
  UseExtSound = true;
  std::string a = Sound("a.mp3", "AAAA"), b = Sound("b.mp3", "BBBB");
  std::string file = MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}, {"S2", {{{}, {}, {a}}}, ""}},
                               {{"S2", {}, ""}, {"S1", {}, ""}});
  {
    auto r = TRoute::CreateFromFile(file, &db);
    r->GetExtSounds(0).AddFile(a);
    r->GetExtSounds(0).AddFile(b);
    r->GetExtSounds(1).AddFile(b);
    ASSERT_TRUE(r->SaveToFile(file));
  }
  AddRouteToGroup(0, file);
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_EQ(ReadOut("001\\000\\0.mp3"), "AAAABBBB");
  EXPECT_EQ(ReadOut("001\\000\\1.mp3"), "BBBB");

  auto times = [&] {
    std::map<std::string, fs::file_time_type> t;
    for (const auto& e : fs::recursive_directory_iterator(Native(out)))
      if (e.is_regular_file()) t[fs::relative(e.path(), Native(out)).generic_string()] = e.last_write_time();
    return t;
  };
  auto first = times();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  NewCompiler()->Compile(kDeviceColour);
  std::vector<std::string> again;
  for (const auto& [path, time] : times())
    if (!first.count(path) || first.at(path) != time) again.push_back(path);
  // The system folder keeps no index of its own: its files and archive are
  // found with the bytes wanted and left as they are.
  EXPECT_EQ(again, (std::vector<std::string>{"data.nfo"}));
}

// The slides' archive is made again only when a slide changed, and then as
// a compile into an empty folder makes it.
TEST_F(MediumTest, SlidesArchiveIsWrittenOnlyWhenASlideChanged) {
  UseDisplay = true;  // cache mode
  UseVideo = true;
  fsys::ForceDirectories(::Setup->VideoDir);
  fsys::ForceDirectories(::Setup->ImagesDir);
  const fs::path images = Native(::Setup->ImagesDir);
  std::ofstream(images / "a.jpg", std::ios::binary) << "slide A";
  std::ofstream(images / "b.jpg", std::ios::binary) << "slide B";
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}}, {}));
  NewCompiler()->Compile(kDeviceColour);
  const fs::path itr = Native(out) / "Images.itr";
  ASSERT_TRUE(fs::exists(itr));
  const auto made = fs::last_write_time(itr);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_EQ(fs::last_write_time(itr), made);

  struct TCase {
    const char* what;
    std::function<void()> change;
  };
  const TCase cases[] = {
      {"a slide of other bytes, same size", [&] { std::ofstream(images / "a.jpg", std::ios::binary) << "slide a"; }},
      {"a slide more", [&] { std::ofstream(images / "c.jpg", std::ios::binary) << "slide C"; }},
      {"a slide less", [&] { fs::remove(images / "b.jpg"); }},
      {"the archive cut short", [&] { fs::resize_file(itr, fs::file_size(itr) - 1); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.change();
    NewCompiler()->Compile(kDeviceColour);
    const std::string clean = tmp.File("clean" + std::to_string(++n));
    fsys::ForceDirectories(clean);
    NewCompiler(clean)->Compile(kDeviceColour);
    EXPECT_EQ(tmp.Read(fs::relative(itr, tmp.Native()).string()),
              tmp.Read(fs::relative(Native(clean) / "Images.itr", tmp.Native()).string()));
  }
}

TEST_F(MediumTest, StopScriptIsReadInTheEncodingsScriptFilesHave) {
  UseStopScript = true;
  ::Setup->StopScriptFile = fsys::Join(work, "stop.prg");
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}}, {}));
  const std::string doc = Script({{0, 1, "Стоп по требованию"_cp}, {0, 3, "Стоп"_cp}});
  struct TCase {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8, as the script service saves", Utf8(doc)},
      {"UTF-8 with its declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Utf8(doc)},
      {"code page 1251 without declaration", doc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write("work/stop.prg", c.bytes);
    fsys::RemoveTree(out);
    NewCompiler()->Compile(kDeviceColour);
    EXPECT_EQ(ReadOut("KAVROSYS\\1.dat"), FrameWithCrc16("Стоп по требованию"_cp, 2));
    EXPECT_EQ(ReadOut("KAVROSYS\\3.dat"), FrameWithCrc16("Стоп"_cp, 2));
  }
  // A file that is no script document stops the compile, naming it, and the
  // board programs on the medium stay.
  tmp.Write("work/stop.prg", "not a script <");
  std::string message = Refusal(*NewCompiler());
  EXPECT_NE(message.find(errtext::ShownPath(::Setup->StopScriptFile)), std::string::npos) << Utf8(message);
  // It names the script as the settings menu does, in Russian.
  EXPECT_EQ(message.rfind("Сценарий СТОП не прочитан: "_cp, 0), 0u) << Utf8(message);
  EXPECT_EQ(ReadOut("KAVROSYS\\1.dat"), FrameWithCrc16("Стоп по требованию"_cp, 2));
}

TEST_F(MediumTest, NativeWorkingFolderInSettingsGivesTheSameDeviceNames) {
  std::string a = Sound("a.mp3", "AAAA");
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}, {"S2", {{{}, {}, {a}}}, ""}}, {}));
  auto compileEvents = [&] {
    TCompiler c(::Setup->WorkDir, &project, out);
    c.StopsDB = &db;
    c.ProgramDir = prog;
    c.Compile(kDeviceColour);
    return ReadOut("001\\000\\0001.evt");
  };
  const std::string backslashForm = compileEvents();
  TCompilerSoundList list(work, false);
  const std::string id = list.DeviceName(fsys::Join(work, "a.mp3"));
  ASSERT_NE(backslashForm.find("P" + id + "\r"), std::string::npos);

  tmp.Write("prog/Peltrano.ini", "[Dirs]\r\nWorkDir=" + fsys::NativePath(work).string() + "\r\n");
  ::Setup = std::make_unique<TSetup>(prog);
  EXPECT_EQ(::Setup->WorkDir, work);
  fsys::RemoveTree(out);
  EXPECT_EQ(compileEvents(), backslashForm);
}

TEST_F(MediumTest, AbsentVideoAndImagesFoldersAreEmptyOnes) {
  UseDisplay = true;  // cache mode
  UseVideo = true;
  ASSERT_FALSE(fsys::DirectoryExists(::Setup->VideoDir));
  AddRouteToGroup(0, MakeRoute("r.bus", "5", "N", {{"S1", {}, ""}}, {}));
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_TRUE(OutExists("data.nfo"));
  EXPECT_TRUE(OutExists("001\\000.lzw"));
  EXPECT_FALSE(fsys::PathExists(::Setup->VideoDir));  // nothing is made in its place
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_NE(sink.Messages[0].Text.find(errtext::ShownPath(::Setup->VideoDir)), std::string::npos);
  EXPECT_NE(sink.Messages[0].Text.find(errtext::ShownPath(::Setup->ImagesDir)), std::string::npos);
}

TEST_F(MediumTest, RouteFileNamesDifferingOnlyInCase) {
  std::string upper = MakeRoute("Route1.bus", "1", "Upper", {{"S1", {}, ""}}, {});
  // Written under another name first: the program's own writes find a file
  // in another case and would replace it.
  std::string lower = fsys::Join(work, "route1.bus");
  fs::rename(Native(MakeRoute("other.bus", "2", "Lower", {{"S2", {}, ""}}, {})), Native(work) / "route1.bus");
  // The exact name is taken.
  AddRouteToGroup(0, lower);
  NewCompiler()->Compile(kDeviceColour);
  EXPECT_EQ(ReadOut("001\\Routes.inf").substr(0, 10), "0002-Lower");
  // A name matching both in another case is refused, naming both.
  project.GetGroup(0)->GetItem(0)->FileName = fsys::Join(work, "ROUTE1.BUS");
  std::string message = Refusal(*NewCompiler());
  EXPECT_NE(message.find("ROUTE1.BUS"), std::string::npos) << Utf8(message);
  ASSERT_FALSE(sink.Messages.empty());
  const std::string& told = sink.Messages.back().Text;
  EXPECT_NE(told.find(upper), std::string::npos) << Utf8(told);
  EXPECT_NE(told.find(lower), std::string::npos) << Utf8(told);
}

namespace {

std::string PathOfFd(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

bool IsFolder(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Fails the flush of a folder's entries, of every folder.
int FailForFolders(int fd) { return IsFolder(fd) ? FailedFlush(fd) : ::fsync(fd); }
// Fails the flush of the folder "data.nfo" has just been renamed into.
int FailWhereDataNfoStands(int fd) {
  struct stat st {};
  if (IsFolder(fd) && ::fstatat(fd, "data.nfo", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    return FailedFlush(fd);
  return ::fsync(fd);
}
// Fails the flush of "data.nfo" itself, before it takes its place.
int FailForDataNfo(int fd) {
  return PathOfFd(fd).find("/.data.nfo.") != std::string::npos ? FailedFlush(fd) : ::fsync(fd);
}

// Fails the write of the closing sound as a failing disk does, at its flush.
int FailForCloseSound(int fd) {
  return PathOfFd(fd).find("/.close_d.mp3.") != std::string::npos ? FailedFlush(fd) : ::fsync(fd);
}

std::map<std::string, std::string> WithoutDataNfo(std::map<std::string, std::string> tree) {
  tree.erase("data.nfo");
  return tree;
}

}  // namespace

// A flush the disk does not take (a card that fails, is full in its
// controller, or is pulled) fails the compile, naming the output folder,
// and leaves no "data.nfo" to mark the medium complete, in either mode;
// once the disk takes its flushes again, the next compile makes the clean
// tree.
TEST_F(MediumTest, AFailedFlushFailsTheCompileAndLeavesNoDataNfo) {
  std::string a = Sound("a.mp3", "AAAA");
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {{{}, {}, {a}}}, ""}}, {}));
  const std::string changed = MakeRoute("b.bus", "2", "B", {{"S2", {}, ""}}, {});
  AddRouteToGroup(0, changed);
  const struct {
    const char* what;
    fsys::TFlushCall fsyncCall, syncfsCall;
    const char* reason;  // in the message, with the output folder
    bool cacheOnly;      // about "data.nfo" or the indexes, which only cache mode writes
  } cases[] = {
      {"every flush of the file system fails", nullptr, FailedFlush, "ошибка ввода-вывода диска", false},
      {"flushes of folders fail", FailForFolders, nullptr, "ошибка ввода-вывода диска", true},
      {"the flush of the folder after data.nfo took its place fails", FailWhereDataNfoStands, nullptr,
       "data.nfo", true},
      {"the flush of data.nfo fails", FailForDataNfo, nullptr, "data.nfo", true},
  };
  int n = 0;
  for (bool cache : {true, false}) {
    UseDisplay = cache;  // cache mode: indexes and "data.nfo"
    for (const auto& c : cases) {
      if (c.cacheOnly && !cache) continue;
      SCOPED_TRACE(std::string(c.what) + (cache ? ", cache mode" : ", non-cache mode"));
      const std::string o = tmp.File("flush" + std::to_string(++n));
      MakeRoute("b.bus", "2", "B", {{"S2", {}, ""}}, {});
      NewCompiler(o)->Compile(kDeviceColour);
      ASSERT_EQ(fsys::FileExists(fsys::Join(o, "data.nfo")), cache);
      // A changed route: its folder's files are written again.
      MakeRoute("b.bus", "2", "B changed", {{"S2", {}, ""}, {"S3", {}, ""}}, {});
      std::string message;
      {
        TFlushesFailing failing(c.fsyncCall, c.syncfsCall);
        try {
          NewCompiler(o)->Compile(kDeviceColour);
        } catch (const EMediumError& e) {
          message = e.what();
        }
      }
      EXPECT_NE(message.find(errtext::ShownPath(o)), std::string::npos) << Utf8(message);
      EXPECT_NE(Utf8(message).find(c.reason), std::string::npos) << Utf8(message);
      EXPECT_FALSE(fs::exists(Native(o) / "data.nfo")) << "a medium not on the disk marked complete";
      NewCompiler(o)->Compile(kDeviceColour);
      EXPECT_EQ(fsys::FileExists(fsys::Join(o, "data.nfo")), cache);
      const std::string clean = tmp.File("clean" + std::to_string(n));
      NewCompiler(clean)->Compile(kDeviceColour);
      EXPECT_EQ(WithoutDataNfo(Snapshot(Native(o))), WithoutDataNfo(Snapshot(Native(clean))));
    }
  }
}

// After a compile whose flush failed, or one of whose writes failed as a
// failing disk's do (while the flushes after it went through: a disk tells
// a lost write once), the files it wrote read right from the system's
// cache though the disk may not hold them: the next compile into that
// folder (a new run of the program) takes none of them as they stand, nor
// any index or route record that vouches for them; it writes the tree
// again and only then marks it complete. So the medium, as the disk holds
// it, is the clean tree. In both modes, into an empty folder and over a
// tree, with a calendar and the closing sound.
TEST_F(MediumTest, AfterAFailedFlushTheNextCompileWritesTheTreeAgain) {
  std::string a = Sound("a.mp3", "AAAA"), b = Sound("b.mp3", "BBBB");
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {{{}, {}, {a}}}, ""}}, {}));
  AddRouteToGroup(0, MakeRoute("b.bus", "2", "B", {{"S2", {}, ""}}, {}));
  tmp.Write("prog/close_d.mp3", "CLOSE");
  TCalendar cal;
  TPlayList day;
  day.AddFile(b);
  cal.SetDay(3, 1, &day);
  auto compile = [&](const std::string& o) {
    TSmartDir writer;  // a new run of the program
    auto c = NewCompiler(o);
    c->Writer = &writer;
    c->Calendar = &cal;
    c->Compile(kDeviceColour);
  };
  const struct {
    const char* what;
    fsys::TFlushCall fsyncCall, syncfsCall;
  } failures[] = {
      {"the flush fails", nullptr, FailedFlush},
      {"the write of the closing sound fails", FailForCloseSound, nullptr},
  };
  int n = 0;
  for (const auto& failure : failures) {
    for (bool cache : {true, false}) {
      for (bool overATree : {false, true}) {
        SCOPED_TRACE(std::string(failure.what) + (cache ? ", cache mode" : ", non-cache mode") +
                     (overATree ? ", over a tree" : ", into an empty folder"));
        UseDisplay = cache;
        const std::string o = tmp.File("out" + std::to_string(++n));
        fsys::ForceDirectories(o);
        if (overATree) {
          compile(o);
          MakeRoute("b.bus", "2", "B changed", {{"S2", {}, ""}, {"S3", {}, ""}}, {});
          Sound("a.mp3", "AAAB");
          tmp.Write("prog/close_d.mp3", "CLOSE2");
        }
        TRunThatFailedToFlush failed(Native(o));
        {
          TFlushesFailing failing(failure.fsyncCall, failure.syncfsCall);
          EXPECT_THROW(compile(o), EMediumError);
        }
        failed.Ended();
        EXPECT_FALSE(fs::exists(Native(o) / "data.nfo"));
        compile(o);
        EXPECT_EQ(fs::exists(Native(o) / "data.nfo"), cache);
        failed.LookAtTheDisk();
        const std::string clean = tmp.File("clean" + std::to_string(n));
        compile(clean);
        ExpectSameTree(WithoutDataNfo(Snapshot(Native(o))), WithoutDataNfo(Snapshot(Native(clean))));
        // A flush that went through ends the distrust: the next compile
        // changes nothing.
        const auto before = FileIdentities(Native(o));
        compile(o);
        std::set<std::string> again = ReplacedFiles(before, FileIdentities(Native(o)));
        again.erase("data.nfo");
        EXPECT_TRUE(again.empty()) << *again.begin();
        // Undone for the next case.
        MakeRoute("b.bus", "2", "B", {{"S2", {}, ""}}, {});
        Sound("a.mp3", "AAAA");
        tmp.Write("prog/close_d.mp3", "CLOSE");
      }
    }
  }
}

namespace {

int g_remakeSteps = 0, g_killAt = 0;
void KillAtRemakeStep() {
  if (++g_remakeSteps == g_killAt) ::_exit(0);
}
void CountRemakeStep() { ++g_remakeSteps; }

}  // namespace

// After a compile whose flush failed, the next one builds every folder of
// the tree again (a folder whose blocks the disk lost reads right from the
// system's cache, and is not written again by writing its files), what
// the user put in those folders staying where it was. Killed at any step
// of that, the compile after it finishes the folders, and the medium is the
// clean tree on the disk too. In both modes.
TEST_F(MediumTest, AfterAFailedFlushEveryFolderIsBuiltAgainWhatTheUserPutThereStays) {
  std::string a = Sound("a.mp3", "AAAA");
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {{{}, {}, {a}}}, ""}}, {}));
  AddRouteToGroup(0, MakeRoute("b.bus", "2", "B", {{"S2", {}, ""}}, {}));
  auto compile = [&](const std::string& o) {
    TSmartDir writer;  // a new run of the program
    NewCompiler(o)->Compile(kDeviceColour);
  };
  auto putMine = [&](const std::string& o) {
    fs::create_directories(Native(o) / "001" / "mine");
    std::ofstream(Native(o) / "Sounds" / "mine.txt", std::ios::binary) << "mine";
    std::ofstream(Native(o) / "001" / "mine" / "note.txt", std::ios::binary) << "note";
  };
  int n = 0;
  for (bool cache : {true, false}) {
    UseDisplay = cache;
    const std::string clean = tmp.File("remade-clean" + std::to_string(cache));
    fsys::ForceDirectories(clean);
    Sound("a.mp3", "AAAB");  // what the failed compile changes
    compile(clean);
    Sound("a.mp3", "AAAA");
    putMine(clean);
    const auto want = WithoutDataNfo(Snapshot(Native(clean)));
    // How many steps building the folders of a tree takes.
    auto remakeSteps = [&](const std::string& o) {
      const fs::path copy = Native(tmp.File("remade-count" + std::to_string(++n)));
      fs::copy(Native(o), copy, fs::copy_options::recursive);
      g_remakeSteps = 0;
      medium::SetRemakeStepCall(CountRemakeStep);
      for (const auto& e : fs::directory_iterator(copy))
        if (e.is_directory()) medium::RemakeFolder(fsys::ProgramPath(copy), e.path().filename().string());
      medium::SetRemakeStepCall(nullptr);
      return g_remakeSteps;
    };
    for (int point = 0; point < 10; ++point) {
      const std::string o = tmp.File("remade" + std::to_string(++n));
      fsys::ForceDirectories(o);
      compile(o);
      putMine(o);
      Sound("a.mp3", "AAAB");
      TRunThatFailedToFlush failed(Native(o));
      {
        TFlushesFailing failing(nullptr, FailedFlush);
        EXPECT_THROW(compile(o), EMediumError);
      }
      failed.Ended();
      const int steps = remakeSteps(o);
      ASSERT_GT(steps, 20);
      const int killAt = std::vector<int>{0,         1,         2,         3,         steps / 4,
                                          steps / 2, 3 * steps / 4, steps - 2, steps - 1, steps}[point];
      SCOPED_TRACE(std::string(cache ? "cache mode" : "non-cache mode") +
                   (killAt ? ", killed at step " + std::to_string(killAt) + " of " + std::to_string(steps)
                           : ", not killed"));
      if (killAt) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          g_remakeSteps = 0;
          g_killAt = killAt;
          medium::SetRemakeStepCall(KillAtRemakeStep);
          try {
            compile(o);
          } catch (...) {
          }
          ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed";
        EXPECT_FALSE(fs::exists(Native(o) / "data.nfo"));
      }
      compile(o);
      EXPECT_EQ(fs::exists(Native(o) / "data.nfo"), cache);
      failed.LookAtTheDisk();
      ExpectSameTree(WithoutDataNfo(Snapshot(Native(o))), want);
      Sound("a.mp3", "AAAA");
    }
  }
}

namespace {

std::atomic<int> g_syncfsCalls{0};

int CountedSyncfs(int fd) {
  ++g_syncfsCalls;
  return ::syncfs(fd);
}

}  // namespace

// A compile that writes nothing after one whose flush went through has
// nothing to flush, in the same run of the program or a new one (which
// takes in the files it finds, read through the system's cache): the
// folder's note says that all it vouches for is on the disk. It flushes all
// the same when the note could not be written, and a flush that fails then
// fails it, as after a write.
TEST_F(MediumTest, ACompileThatWritesNothingFlushesOnlyWhenNothingElseVouches) {
  std::string a = Sound("a.mp3", "AAAA");
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {{{}, {}, {a}}}, ""}}, {}));
  AddRouteToGroup(0, MakeRoute("b.bus", "2", "B", {{"S2", {}, ""}}, {}));
  tmp.Write("a-file", "not a folder");
  const struct {
    const char* what;
    bool newRun, noteUnwritable, flushes;
  } cases[] = {
      {"nothing changed, the same run of the program", false, false, false},
      {"nothing changed, a new run of the program", true, false, false},
      {"the note of the folder cannot be written", false, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (bool cache : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (cache ? ", cache mode" : ", non-cache mode"));
      UseDisplay = cache;
      const std::string o = tmp.File("out" + std::to_string(++n));
      auto writer = std::make_unique<TSmartDir>();
      auto compile = [&] {
        auto compiler = NewCompiler(o);
        compiler->Writer = writer.get();
        // A program folder below a file: nothing can be written there.
        if (c.noteUnwritable) compiler->ProgramDir = tmp.File("a-file\\prog");
        compiler->Compile(kDeviceColour);
      };
      fsys::ForceDirectories(o);
      compile();
      if (c.newRun) writer = std::make_unique<TSmartDir>();
      const auto before = Snapshot(Native(o));
      g_syncfsCalls = 0;
      {
        TFlushesFailing counting(nullptr, CountedSyncfs);
        compile();
      }
      EXPECT_EQ(g_syncfsCalls > 0, c.flushes);
      ExpectSameTree(WithoutDataNfo(Snapshot(Native(o))), WithoutDataNfo(before));
      EXPECT_EQ(fs::exists(Native(o) / "data.nfo"), cache);
      if (!c.flushes) continue;
      if (c.newRun) writer = std::make_unique<TSmartDir>();
      {
        TFlushesFailing failing(nullptr, FailedFlush);
        EXPECT_THROW(compile(), EMediumError);
      }
      EXPECT_FALSE(fs::exists(Native(o) / "data.nfo"));
    }
  }
}

// A compile in non-cache mode over a tree that a compile in cache mode
// marked complete takes the mark away before it changes anything: its
// tree is another.
TEST_F(MediumTest, ACompileInNonCacheModeTakesTheMarkOfACacheOneAway) {
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {}, ""}}, {}));
  for (bool routeChanged : {false, true}) {
    SCOPED_TRACE(routeChanged ? "a route changed" : "nothing changed");
    fsys::RemoveTree(out);
    UseDisplay = true;
    NewCompiler()->Compile(kDeviceColour);
    ASSERT_TRUE(OutExists("data.nfo"));
    UseDisplay = false;
    if (routeChanged) MakeRoute("a.bus", "1", "A changed", {{"S1", {}, ""}, {"S2", {}, ""}}, {});
    NewCompiler()->Compile(kDeviceColour);
    EXPECT_FALSE(fsys::PathExists(Out("data.nfo")));
    MakeRoute("a.bus", "1", "A", {{"S1", {}, ""}}, {});
  }
}

// A folder standing where "data.nfo" goes is named with its own reason.
TEST_F(MediumTest, AFolderWhereDataNfoGoesIsToldForWhatItIs) {
  UseDisplay = true;
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {}, ""}}, {}));
  fs::create_directories(Native(out) / "data.nfo");
  std::string message;
  try {
    NewCompiler()->Compile(kDeviceColour);
  } catch (const EMediumError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find(errtext::ShownPath(Out("data.nfo"))), std::string::npos) << Utf8(message);
  EXPECT_NE(message.find(errtext::ErrnoReason(EISDIR)), std::string::npos) << Utf8(message);
  EXPECT_TRUE(fs::is_directory(Native(out) / "data.nfo"));
}

namespace {

std::set<dev_t> g_flushed;  // the devices flushed through the seam
dev_t g_failingDevice = 0;  // flushes of this one fail

int NoteFlush(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    g_flushed.insert(st.st_dev);
    if (st.st_dev == g_failingDevice) return FailedFlush(fd);
  }
  return ::syncfs(fd);
}

}  // namespace

// An output folder with another file system mounted inside it (here the
// sound folder) has each of them flushed, and a failure of either fails
// the compile. Needs the right to mount a file system.
TEST_F(MediumTest, EveryFileSystemOfTheOutputIsFlushed) {
  UseDisplay = true;
  std::string a = Sound("a.mp3", "AAAA");
  AddRouteToGroup(0, MakeRoute("a.bus", "1", "A", {{"S1", {{{}, {}, {a}}}, ""}}, {}));
  const fs::path sounds = Native(out) / "Sounds";
  fs::create_directories(sounds);
  if (::mount("tmpfs", sounds.c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "no right to mount a file system here";
  struct TUnmount {
    fs::path at;
    ~TUnmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{sounds};
  struct stat outSt {}, soundsSt {};
  ASSERT_EQ(::stat(Native(out).c_str(), &outSt), 0);
  ASSERT_EQ(::stat(sounds.c_str(), &soundsSt), 0);
  ASSERT_NE(outSt.st_dev, soundsSt.st_dev);

  g_flushed.clear();
  g_failingDevice = 0;
  {
    TFlushesFailing noting(nullptr, NoteFlush);
    NewCompiler()->Compile(kDeviceColour);
  }
  EXPECT_TRUE(g_flushed.count(outSt.st_dev));
  EXPECT_TRUE(g_flushed.count(soundsSt.st_dev));
  ASSERT_TRUE(OutExists("Sounds\\" + ListOut("Sounds").front()));

  // The sound changed, so the sound folder is written again: its file
  // system fails to take it.
  Sound("a.mp3", "AAAB");
  g_failingDevice = soundsSt.st_dev;
  std::string message;
  {
    TFlushesFailing failing(nullptr, NoteFlush);
    try {
      NewCompiler()->Compile(kDeviceColour);
    } catch (const EMediumError& e) {
      message = e.what();
    }
  }
  g_failingDevice = 0;
  EXPECT_NE(message.find(errtext::ShownPath(out)), std::string::npos) << Utf8(message);
  EXPECT_NE(message.find("Sounds"), std::string::npos) << Utf8(message);
  EXPECT_FALSE(OutExists("data.nfo"));
}
