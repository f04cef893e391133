/*
 * Supports the compiler tests: a fake script compiler, set-up and tear-down of the global
 * settings, and helpers that build stops, routes, project groups and compilers and read back the
 * output folder. TRunThatFailedToFlush imitates a run whose flush failed. Construct it before the
 * run, because the constructor takes the first look at the files and folders, each one marked by
 * inode and modification time. Call Ended after the run for the second look. LookAtTheDisk then
 * damages whatever the run left that has not been touched since.
 */
#include "CompilerFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>
#include <pugixml.hpp>

#include "compiler/SmartDir.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"

// Counts the call, then empties every program of every event and board before parsing, so a
// document that fails to parse leaves them all empty; each P element then sets the program of
// event e, board b to its text.
void TFakeScripts::CompileScripts(const std::string& xmlText, TBoardPrograms& programs) {
  ++compiles;
  for (auto& e : programs)
    for (auto& b : e) b.clear();
  pugi::xml_document doc;
  if (!doc.load_string(xmlText.c_str())) return;
  for (auto p : doc.document_element().children("P"))
    programs[p.attribute("e").as_int()][p.attribute("b").as_int()] = p.text().get();
}

// Builds the document with each text placed as it stands; {{0, 1, "ab"}} gives <TabloScripts><P
// e="0" b="1">ab</P></TabloScripts>.
std::string Script(const std::vector<std::tuple<int, int, std::string>>& programs) {
  std::string s = "<TabloScripts>";
  for (const auto& [e, b, text] : programs)
    s += "<P e=\"" + std::to_string(e) + "\" b=\"" + std::to_string(b) + "\">" + text + "</P>";
  return s + "</TabloScripts>";
}

// Makes the program, working and output folders under the temporary folder; the video and images
// paths are only named, not made. It also keeps the scripts that were installed before, so
// TearDown can put them back.
void CompilerTest::SetUp() {
  ResetOptions();
  prog = tmp.File("prog");
  work = tmp.File("work");
  out = tmp.File("out");
  for (const auto& d : {prog, work, out}) fsys::ForceDirectories(d);
  ::Setup = std::make_unique<TSetup>(prog);
  ::Setup->SetWorkDir(work);
  ::Setup->VideoDir = tmp.File("video");
  ::Setup->ImagesDir = tmp.File("images");
  SoundMessages.reset();
  previousScripts = SetCompilerScripts(&scripts);
}

void CompilerTest::TearDown() {
  // Undoes SetUp in reverse order, so the global settings and options do not carry over into the
  // next test.
  SetCompilerScripts(previousScripts);
  ::Setup.reset();
  SoundMessages.reset();
  ResetOptions();
}

// The stop gets three names (name, name-2, name-3) and a single point 0 with the given place, size
// 40 and extra size 150; it returns the database's item at the index that Add gave.
TBusStopDescriptionPtr CompilerTest::AddStop(const std::string& name, double lat, double lon, bool key) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  d->SetName(1, name + "-2");
  d->SetName(2, name + "-3");
  d->SetKey(key);
  d->SetPointComment(0, "p");
  d->SetLat(0, lat);
  d->SetLon(0, lon);
  d->SetSize(0, 40);
  d->SetExtraSize(0, 150);
  int i = db.Add(d);
  return db.GetItem(i);
}

// Writes the sound into the working folder and returns its path in the ".\name" form, relative to
// that folder.
std::string CompilerTest::Sound(const std::string& name, const std::string& bytes) {
  tmp.Write("work/" + name, bytes);
  return ".\\" + name;
}

// Passage 0 takes the forward stops and passage 1 the backward ones; each stop is appended at the
// end of its passage, so stops keep the order of the lists.
std::string CompilerTest::MakeRoute(const std::string& file, const std::string& number,
                                    const std::string& name, const std::vector<TStopSpec>& forward,
                                    const std::vector<TStopSpec>& backward, std::uint8_t colour0,
                                    std::uint8_t colour1) {
  TRoute r;
  r.SetNumber(number);
  r.SetName(name);
  r.SetColor(0, colour0);
  r.SetColor(1, colour1);
  const std::vector<TStopSpec>* passages[2] = {&forward, &backward};
  for (int p = 0; p < 2; ++p) {
    for (const auto& s : *passages[p]) {
      int index;
      // A stop missing from the database is added, with a latitude that steps 0.01 per stop
      // already there (two stops give 55.77); the second search then fills index.
      if (!db.FindByName(s.name, index)) AddStop(s.name, 55.75 + 0.01 * db.Count(), 37.6);
      db.FindByName(s.name, index);
      auto stop = TBusStop::CreateEmpty();
      stop->SetDescription(db.GetItem(index));
      stop->SelectPoint(0);
      for (int e = 0; e < 3; ++e)
        for (const auto& f : s.sounds[e]) stop->Events().GetPlayList(e)->AddFile(f);
      // A stop with no script gets an empty document, Script({}).
      stop->SetScript(s.script.empty() ? Script({}) : s.script);
      r.InsertBusStop(p, r.GetBusStopCount(p), std::move(stop));
    }
  }
  std::string path = fsys::Join(work, file);
  EXPECT_TRUE(r.SaveToFile(path));
  return path;
}

// Adds groups until the index exists, each named with one more than the count of groups before it;
// asking for group 2 in an empty project adds three groups.
void CompilerTest::AddRouteToGroup(int group, const std::string& path) {
  while (project.GroupCount() <= group) project.AddGroup("Группа "_cp + std::to_string(project.GroupCount() + 1));
  auto route = TRoute::CreateFromFile(path, &db);
  ASSERT_TRUE(route);
  project.GetGroup(group)->AddItem(
      std::make_unique<TProjectItem>(path, route->GetNumber(), route->GetName()));
}

std::unique_ptr<TCompiler> CompilerTest::NewCompiler(const std::string& o) {
  // An empty name means the fixture's own output folder.
  auto c = std::make_unique<TCompiler>(work, &project, o.empty() ? out : o);
  c->StopsDB = &db;
  c->ProgramDir = prog;
  return c;
}

std::string CompilerTest::Out(const std::string& rel) const { return fsys::Join(out, rel); }

std::string CompilerTest::ReadOut(const std::string& rel) const {
  std::string data;
  fsys::ReadFile(Out(rel), data);
  return data;
}

bool CompilerTest::OutExists(const std::string& rel) const { return fsys::FileExists(Out(rel)); }

// Lists only the files, leaving out folders, sorted by name.
std::vector<std::string> CompilerTest::ListOut(const std::string& rel) const {
  std::vector<std::string> names;
  for (const auto& e : fsys::ListDir(Out(rel)))
    if (!e.IsDir) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// Walks the tree and stops at the first error. lstat does not follow links, so a link is not a
// regular file and is left out. The time is in nanoseconds: seconds times 1000000000, plus the
// nanoseconds.
std::map<std::string, TFileIdentity> FileIdentities(const std::filesystem::path& root) {
  std::map<std::string, TFileIdentity> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out[std::filesystem::relative(it->path(), root).generic_string()] = {
        st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return out;
}

// Keeps only the paths that are new in after or whose inode or time changed; paths that are gone
// from after are not counted.
std::set<std::string> ReplacedFiles(const std::map<std::string, TFileIdentity>& before,
                                    const std::map<std::string, TFileIdentity>& after) {
  std::set<std::string> paths;
  for (const auto& [rel, id] : after)
    if (auto it = before.find(rel); it == before.end() || !(it->second == id)) paths.insert(rel);
  return paths;
}

// Looks at the folders the way FileIdentities looks at files, with root itself added first under
// "".
std::map<std::string, TFileIdentity> FolderIdentities(const std::filesystem::path& root) {
  std::map<std::string, TFileIdentity> out;
  auto add = [&](const std::filesystem::path& p, const std::string& rel) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    out[rel] = {st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  };
  add(root, "");
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    add(it->path(), std::filesystem::relative(it->path(), root).generic_string());
  return out;
}

TRunThatFailedToFlush::TRunThatFailedToFlush(std::filesystem::path root)
    : root_(std::move(root)), before_(FileIdentities(root_)), foldersBefore_(FolderIdentities(root_)) {}

TRunThatFailedToFlush::~TRunThatFailedToFlush() {
  for (const auto& [rel, fd] : changedFolders_) ::close(fd);
}

// Opens each folder the run made or changed and keeps it open. While it is held, its inode cannot
// be given to a folder made later, so a matching inode in LookAtTheDisk means the same folder; a
// folder that fails to open is skipped.
void TRunThatFailedToFlush::Ended() {
  after_ = FileIdentities(root_);
  foldersAfter_ = FolderIdentities(root_);
  for (const auto& rel : ReplacedFiles(foldersBefore_, foldersAfter_)) {
    const int fd = ::open((root_ / rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) changedFolders_[rel] = fd;
  }
}

// Folders come first: each held folder that still has its inode is emptied, errors ignored. Files
// come second, against a look taken after that, so files in emptied folders are already gone and
// are skipped.
void TRunThatFailedToFlush::LookAtTheDisk() const {
  const auto foldersNow = FolderIdentities(root_);
  for (const auto& [rel, fd] : changedFolders_) {
    auto it = foldersNow.find(rel);
    struct stat held {};
    if (it == foldersNow.end() || ::fstat(fd, &held) != 0) continue;
    if (it->second.ino != held.st_ino) continue;  // made anew since
    // Root is emptied only while it still matches the second look; any later change means it was
    // written again.
    if (rel.empty() && !(it->second == foldersAfter_.at(rel))) continue;  // the output folder, written again
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root_ / rel, ec))
      std::filesystem::remove_all(e.path(), ec);
  }
  const auto now = FileIdentities(root_);
  for (const auto& rel : ReplacedFiles(before_, after_)) {
    auto it = now.find(rel);
    if (it == now.end() || !(it->second == after_.at(rel))) continue;  // written again since
    // A file still as the run left it gets its first byte flipped (0x49 becomes 0xB6); an empty
    // file is left alone.
    std::fstream f(root_ / rel, std::ios::binary | std::ios::in | std::ios::out);
    const int first = f.get();
    if (first == EOF) continue;
    f.seekp(0);
    f.put(static_cast<char>(first ^ 0xFF));  // not what was written, say
  }
}

// Ignores the descriptor and fails the way a disk error does, as a plain function the flush seam
// can take.
int FailedFlush(int) {
  errno = EIO;
  return -1;
}

// Returns at once when the trees match; otherwise it reports one failure for each wanted file that
// is missing or differs, and one for each extra file.
void ExpectSameTree(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want) {
  if (got == want) return;
  for (const auto& [rel, bytes] : want) {
    auto it = got.find(rel);
    EXPECT_TRUE(it != got.end() && it->second == bytes) << rel << " missing or differs";
  }
  for (const auto& [rel, bytes] : got) EXPECT_TRUE(want.count(rel)) << rel << " left over";
}
