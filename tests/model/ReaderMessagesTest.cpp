// What the readers tell the user about a broken file is Russian: each reader
// is fed its broken cases, and every message and error text it gives holds
// no English word (names in quotes and keys before "=" aside).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/Calendar.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/PlsFile.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"
#include "support/TestSupport.h"

namespace {

// One broken input: its bytes are written under file in a fresh folder, and read is run on that
// path.
struct TReaderCase {
  const char* what;
  const char* file;  // the name the bytes are written under
  std::string bytes;
  // Runs the reader on the file; returns the error text it gives besides
  // the messages it shows ("" when it gives none that way).
  std::function<std::string(const TTempDir& dir, const std::string& path)> read;
};

// The route reader tells its reasons only through the sink, so no error text is returned; it must
// give no route.
std::string ReadRoute(const TTempDir&, const std::string& path) {
  TBusStopsDB db;
  EXPECT_EQ(TRoute::CreateFromFile(path, &db), nullptr);
  return "";
}

// An ini file is written that names the test folder as the working folder, so TSetup, made on the
// folder, meets the broken Setup.cfg written there; it tells only through the sink.
std::string ReadSetup(const TTempDir& dir, const std::string&) {
  dir.Write("Peltrano.ini", "[Version]\r\nVersion=2\r\n[Dirs]\r\nWorkDir=" + dir.Path() + "\r\n");
  TSetup setup(dir.Path());
  return "";
}

// The calendar must fail to load, and the error text it fills in is checked along with its
// messages.
std::string ReadCalendar(const TTempDir& dir, const std::string& path) {
  TCalendar calendar;
  std::string error;
  EXPECT_FALSE(calendar.LoadFromFile(path, dir.Path(), &error));
  return error;
}

// The sound messages must fail to load; their error text is checked along with the sink.
std::string ReadSoundMessages(const TTempDir&, const std::string& path) {
  TSoundMessages messages(path);
  std::string error;
  EXPECT_FALSE(messages.LoadFromFile(&error));
  return error;
}

// The database is read when it is made on the path, so the test relies on the sink alone.
std::string ReadStopDatabase(const TTempDir&, const std::string& path) {
  TBusStopsDB db(path);
  return "";
}

// The project must not be made, and the error text it fills in is returned.
std::string ReadProject(const TTempDir& dir, const std::string& path) {
  std::string error;
  EXPECT_EQ(TProject::CreateFromFile(path, dir.Path(), &error), nullptr);
  return error;
}

// AddChosenName must refuse the list; its reasons reach the test only through the sink.
std::string ReadPlaylist(const TTempDir& dir, const std::string& path) {
  std::vector<TPlaylistItemPtr> items;
  EXPECT_FALSE(AddChosenName(path, dir.Path(), items));
  return "";
}

}  // namespace

TEST(ReaderMessages, BrokenFilesAreToldInRussian) {
  // A route element without a version attribute, opened up to its stops element, which the passage
  // cases complete.
  const std::string routeV0 = "<Route BusNum=\"7\"><BusStops>";
  const std::vector<TReaderCase> cases = {
      {"a route's passage index neither 1 nor 2", "r.bus", routeV0 + "<Passage i=\"3\" j=\"1\" Name=\"A\"/></BusStops></Route>", ReadRoute},
      {"a route's negative passage index", "r.bus", routeV0 + "<Passage i=\"-1\" j=\"1\"/></BusStops></Route>", ReadRoute},
      {"a route's negative place", "r.bus", routeV0 + "<Passage i=\"1\" j=\"-2\"/></BusStops></Route>", ReadRoute},
      {"a route of an unknown version", "r.bus", "<Route version=\"9\"/>", ReadRoute},
      {"a route that is no XML", "r.bus", "not a route", ReadRoute},
      {"a route with another root", "r.bus", "<Other/>", ReadRoute},
      {"a route's message without its value", "r.bus", "<Route version=\"2\"><Messages><Message/></Messages></Route>", ReadRoute},
      {"a route nested too deep", "r.bus", "<Route version=\"2\">" + NestedElements(200, "a") + "</Route>", ReadRoute},
      {"a settings sound template index out of range", "Setup.cfg",
       "<Setup><SoundTemplates><Playlist Index=\"4\"><Element Value=\"a.mp3\"/></Playlist></SoundTemplates></Setup>",
       ReadSetup},
      {"a settings board index out of range", "Setup.cfg",
       "<Setup><TabloTemplates><Tablo Index=\"8\" Type=\"5\"/></TabloTemplates></Setup>", ReadSetup},
      {"settings that are no XML", "Setup.cfg", "<Setup><OutDir", ReadSetup},
      {"a schedule month that is no number", "Calendar.xml", "<Calendar><Month Number=\"x\"/></Calendar>", ReadCalendar},
      {"a schedule file without its path", "Calendar.xml",
       "<Calendar><Month Number=\"1\"><Day Number=\"1\"><File/></Day></Month></Calendar>", ReadCalendar},
      {"a schedule that is no XML", "Calendar.xml", "<Calendar", ReadCalendar},
      {"sound messages with a date that is no number", "SoundMessages.cfg",
       "<SoundMessages><List><Message Date=\"soon\"/></List></SoundMessages>", ReadSoundMessages},
      {"sound messages of another root", "SoundMessages.cfg", "<Other/>", ReadSoundMessages},
      {"a stop database that is no XML", "BusStops.db", "not a database", ReadStopDatabase},
      {"a stop database of another root", "BusStops.db", "<?xml version=\"1.0\"?>\n<Other/>\n", ReadStopDatabase},
      {"a route chosen as the project", "p.prj", "<?xml version=\"1.0\"?>\n<Route version=\"2\"/>\n", ReadProject},
      {"a sound chosen as the project", "p.prj", std::string("ID3\x03\0\0", 6), ReadProject},
      {"a project naming a missing route", "p.prj", "G\r\n- .\\missing.bus\r\n", ReadProject},
      {"a playlist naming a missing list", "p.pls", "%0a.mp3\r\nmissing.pls\r\n", ReadPlaylist},
      {"a chain of playlists too deep", "c0.pls", "c1.pls\r\n", ReadPlaylist},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    TRecordingSink sink;
    dir.Write(c.file, c.bytes);
    // c1.pls onward are written, each naming the next, so the chain that starts at c0.pls runs
    // through more lists than kMaxPlsDepth.
    if (std::string(c.file) == "c0.pls")  // each list names the next
      for (std::size_t i = 1; i <= kMaxPlsDepth; ++i)
        dir.Write("c" + std::to_string(i) + ".pls", "c" + std::to_string(i + 1) + ".pls\r\n");
    std::vector<std::string> texts;
    const std::string error = c.read(dir, dir.File(c.file));
    // The returned error, when there is one, and each message's caption and text are all checked.
    if (!error.empty()) texts.push_back(error);
    for (const auto& m : sink.Messages) texts.push_back(m.Caption + "\n" + m.Text);
    // A reader that fails silently also fails this test.
    EXPECT_FALSE(texts.empty()) << "the reader told nothing";
    for (std::string text : texts) {
      // The files named, quoted or not, are names.
      const std::string folder = errtext::ShownPath(dir.Path());
      // Each occurrence of the test folder's path is cut out up to the next blank, quote, colon or
      // line end, or to the end of the text, so folder and file names are not counted as English
      // words.
      for (std::size_t at; (at = text.find(folder)) != std::string::npos;)
        text.erase(at, text.find_first_of(" \":\n", at + folder.size()) - at);
      // After the cuts, no English word may remain.
      EXPECT_EQ(EnglishWords(text), std::vector<std::string>{}) << text;
    }
  }
}
