/*
 * Tests how a route's stop scripts are generated, trimmed and previewed, first through a fake
 * service whose documents are readable text lines and then against a copied sample program with
 * its real script service. GenerateAllScripts walks every stop of both passages, gives each stop's
 * generator the whole passage and its end names, and drops a board's program where it repeats that
 * board's previous one. GenerateStopScript redoes a single stop, and PreviewPrograms compiles
 * stored scripts and picks what each board shows. The file and project tests check that failures
 * leave files as they were.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "boards/RouteScripts.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/Route.h"
#include "support/TestSupport.h"

namespace {

// A script service whose documents are lines "event board program". The
// program of a board at an event is its template's first line of that event
// (language 0, slot 0), with "%stop" and "%end" replaced by the stop's and the
// passage's end name; "!fail" makes the generator fail, "!throw" throw.
class TFakeRouteScripts : public IRouteScriptService {
 public:
  // Records each call, then writes one line for each board with a nonzero kind and each event
  // whose language-0, slot-0 text is non-empty after substitution. On "!fail" it returns false
  // with an error before result is set.
  bool GenerateStopScripts(const std::vector<const TBusStop*>& stops, int index, const std::string& number,
                           const std::array<TScriptTemplate, kBoardCount>& templates,
                           const std::array<std::string, 3>& startNames,
                           const std::array<std::string, 3>& endNames, std::string& result,
                           std::string* error) override {
    // Kinds are filled in below for every board, including the skipped ones, so a test can see
    // which templates arrived emptied.
    calls.push_back({static_cast<int>(stops.size()), index, number, {}, startNames, endNames});
    std::ostringstream doc;
    for (int b = 0; b < kBoardCount; ++b) {
      calls.back().types[b] = templates[b].Type;
      if (templates[b].Type == 0) continue;
      for (int e = 0; e < kScriptEvents; ++e) {
        std::string p = templates[b].Str[e][0][0].S;
        if (p == "!fail") {
          *error = "bad colour";
          return false;
        }
        if (p == "!throw") throw std::runtime_error("broken");
        // Stop names are taken in language 0 only, and end names only from the first of the three.
        Replace(p, "%stop", stops[index]->Description()->GetName(0));
        Replace(p, "%end", endNames[0]);
        if (!p.empty()) doc << e << ' ' << b << ' ' << p << '\n';
      }
    }
    result = doc.str();
    return true;
  }
  // Programs are cleared first so nothing from an earlier script survives; each line is read as
  // three whitespace-separated tokens, so a program cannot contain spaces.
  void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) override {
    programs = {};
    std::istringstream in(xmlText);
    int e, b;
    std::string p;
    // A leading "#" stands for the board-length byte of a real record.
    while (in >> e >> b >> p) programs[e][b] = "#" + p;
  }
  // Keeps every line not beginning with "event board ", so only that board at that event loses its
  // program.
  std::string ClearBoardScript(const std::string& xmlText, int event, int board) override {
    std::istringstream in(xmlText);
    std::ostringstream out;
    std::string line;
    const std::string prefix = std::to_string(event) + ' ' + std::to_string(board) + ' ';
    while (std::getline(in, line))
      if (line.rfind(prefix, 0) != 0) out << line << '\n';
    return out.str();
  }

  // Searching resumes after the inserted text, so a replacement that contains the pattern is not
  // expanded again.
  static void Replace(std::string& s, const std::string& what, const std::string& with) {
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
      s.replace(at, what.size(), with);
  }

  // One generator call as received: stop count, index, route number, each board's kind, and the
  // three start and end names.
  struct TCall {
    int stops, index;
    std::string number;
    std::array<std::uint8_t, kBoardCount> types;
    std::array<std::string, 3> start, end;
  };
  std::vector<TCall> calls;
};

// The second name is the stop's language-1 name; language 2 is never set.
std::unique_ptr<TBusStop> Stop(const std::string& name, const std::string& name2 = "") {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  d->SetName(1, name2);
  auto s = TBusStop::CreateEmpty();
  s->SetDescription(d);
  return s;
}

// Passage 0: A B C; passage 1: C A.
std::unique_ptr<TRoute> SampleRoute() {
  // Index 9 lies past the end of each passage, and the stops end up in insertion order.
  auto r = std::make_unique<TRoute>();
  r->SetNumber("7");
  for (const char* n : {"A", "B", "C"}) r->InsertBusStop(0, 9, Stop(n));
  for (const char* n : {"C", "A"}) r->InsertBusStop(1, 9, Stop(n));
  return r;
}

// Board b with the given kind and first lines of events 0, 1, 2.
void Board(TRouteScriptSettings& s, int b, int kind, std::array<const char*, 3> lines) {
  // Only events 0 to 2 are set, each in language 0, slot 0, the one line the fake reads.
  s.Templates[b].Type = static_cast<std::uint8_t>(kind);
  for (int e = 0; e < 3; ++e) s.Templates[b].Str[e][0][0].S = lines[e];
}

// What a stop's stored script still shows: "event:board:program" in order.
std::string Shown(TFakeRouteScripts& svc, const TRoute& r, int P, int I) {
  // Each compiled program begins with "#", which substr(1) drops.
  TBoardPrograms p;
  svc.CompileScripts(r.GetBusStopScript(P, I), p);
  std::string s;
  for (int e = 0; e < 3; ++e)
    for (int b = 0; b < kBoardCount; ++b)
      if (!p[e][b].empty()) s += (s.empty() ? "" : " ") + std::to_string(e) + ":" + std::to_string(b) + ":" + p[e][b].substr(1);
  return s;
}

}  // namespace

// A board's program is dropped where it equals that board's last kept program in the passage,
// across events and stops, and passage 1 starts with no last program. Kinds 1, 2 and 3 are emptied
// after a passage's first stop unless the flip script is in use. In the X, X, Y case, event 1
// repeats X and is dropped, and the next stop's X differs from the last Y, so it is kept.
TEST(RouteScripts, AllScriptsKeepARepeatOnlyWhereItStartsAndEachPassageStartsAfresh) {
  struct {
    const char* what;
    bool flip;
    std::function<void(TRouteScriptSettings&)> boards;
    std::array<std::array<const char*, 3>, 2> expected;  // [passage][stop]
  } cases[] = {
      {"the same program at every stop",
       false,
       [](auto& s) { Board(s, 0, 4, {"L", "", ""}); },
       {{{"0:0:L", "", ""}, {"0:0:L", "", ""}}}},
      {"a program per stop",
       false,
       [](auto& s) { Board(s, 1, 4, {"%stop", "", ""}); },
       {{{"0:1:A", "0:1:B", "0:1:C"}, {"0:1:C", "0:1:A", ""}}}},
      {"a repeat across events of one stop and into the next stop",
       false,
       [](auto& s) { Board(s, 3, 4, {"X", "X", "Y"}); },
       {{{"0:3:X 2:3:Y", "0:3:X 2:3:Y", "0:3:X 2:3:Y"}, {"0:3:X 2:3:Y", "0:3:X 2:3:Y", ""}}}},
      {"boards are apart",
       false,
       [](auto& s) {
         Board(s, 0, 4, {"X", "", ""});
         Board(s, 2, 4, {"", "X", ""});
       },
       {{{"0:0:X 1:2:X", "", ""}, {"0:0:X 1:2:X", "", ""}}}},
      {"route ends, last stop and number only at a passage's first stop",
       false,
       [](auto& s) {
         Board(s, 1, 1, {"%stop>%end", "", ""});
         Board(s, 2, 2, {"%stop!", "", ""});
         Board(s, 3, 3, {"", "", "%stop#"});
         Board(s, 4, 9, {"%stop~", "", ""});
         Board(s, 5, 5, {"%stop.", "", ""});
       },
       {{{"0:1:A>C 0:2:A! 0:4:A~ 0:5:A. 2:3:A#", "0:4:B~ 0:5:B.", "0:4:C~ 0:5:C."},
         {"0:1:C>A 0:2:C! 0:4:C~ 0:5:C. 2:3:C#", "0:4:A~ 0:5:A.", ""}}}},
      {"with the special script they stay at every stop",
       true,
       [](auto& s) {
         Board(s, 1, 1, {"%stop>%end", "", ""});
         Board(s, 3, 3, {"N", "", ""});
       },
       {{{"0:1:A>C 0:3:N", "0:1:B>C", "0:1:C>C"}, {"0:1:C>A 0:3:N", "0:1:A>A", ""}}}},
  };
  for (const auto& c : cases) {
    TRecordingSink sink;
    TFakeRouteScripts svc;
    TRouteScriptSettings settings;
    settings.UseFlipScript = c.flip;
    c.boards(settings);
    auto r = SampleRoute();
    // Cleared so the check below shows that generation itself marks the route modified.
    r->Modified = false;
    std::vector<std::pair<int, int>> progress;
    // Progress is reported as (done, total) over all five stops of both passages, from 0 before
    // the first stop to 5 after the last.
    ASSERT_TRUE(GenerateAllScripts(*r, svc, settings, [&](int d, int t) { progress.emplace_back(d, t); }))
        << c.what;
    for (int P = 0; P < 2; ++P)
      for (int I = 0; I < r->GetBusStopCount(P); ++I)
        EXPECT_EQ(Shown(svc, *r, P, I), c.expected[P][I]) << c.what << ", passage " << P << " stop " << I;
    EXPECT_TRUE(r->Modified) << c.what;
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}))
        << c.what;
    EXPECT_TRUE(sink.Messages.empty()) << c.what;
  }
}

// The generator receives every stop of the passage and the index of the one being made. Start and
// end names come from the route's end names where they are set for a language, and otherwise from
// the first and last stops' names in that language; language 2 stays empty because no stop has a
// third name.
TEST(RouteScripts, StopScriptGetsTheWholePassageAndItsEndNames) {
  TRecordingSink sink;
  TFakeRouteScripts svc;
  TRouteScriptSettings settings;
  Board(settings, 0, 1, {"%stop", "", ""});
  Board(settings, 6, 4, {"%stop", "", ""});
  TRoute r;
  r.SetNumber("12A");
  r.InsertBusStop(0, 0, Stop("A", "A2"));
  r.InsertBusStop(0, 1, Stop("B", "B2"));
  r.InsertBusStop(0, 2, Stop("C", "C2"));
  // Language 0 has its own end names; language 1 falls back to the stops.
  r.SetEndStopName(0, 0, 0, "From");
  r.SetEndStopName(0, 1, 0, "To");

  ASSERT_TRUE(GenerateStopScript(r, 0, 1, svc, settings));
  ASSERT_EQ(svc.calls.size(), 1u);
  const auto& call = svc.calls[0];
  EXPECT_EQ(call.stops, 3);
  EXPECT_EQ(call.index, 1);
  EXPECT_EQ(call.number, "12A");
  EXPECT_EQ(call.start, (std::array<std::string, 3>{"From", "A2", ""}));
  EXPECT_EQ(call.end, (std::array<std::string, 3>{"To", "C2", ""}));
  EXPECT_EQ(call.types[0], 0);  // kind 1 emptied after the first stop
  EXPECT_EQ(call.types[6], 4);
  // Only the requested stop's script is written.
  EXPECT_EQ(Shown(svc, r, 0, 1), "0:6:B");
  EXPECT_EQ(Shown(svc, r, 0, 0), "");  // the other stops are not touched

  // No such stop: nothing asked, nothing changed.
  EXPECT_TRUE(GenerateStopScript(r, 0, 3, svc, settings));
  EXPECT_TRUE(GenerateStopScript(r, 2, 0, svc, settings));
  // Neither out-of-range request reached the generator, and both report success without a message.
  EXPECT_EQ(svc.calls.size(), 1u);
  EXPECT_TRUE(sink.Messages.empty());
}

// StopTemplates empties kinds 1 to 3 for every stop after the first, keeps other kinds, and keeps
// all kinds when the flip script is used. The NumberColor set on each template gives the equality
// check weight: an emptied template must differ from the original, and a kept one must match it
// exactly.
TEST(RouteScripts, StopTemplatesEmptyOnlyKindsOneToThreeAfterTheFirstStop) {
  std::array<TScriptTemplate, kBoardCount> t{};
  const std::uint8_t kinds[kBoardCount] = {0, 1, 2, 3, 4, 5, 9, 3};
  for (int b = 0; b < kBoardCount; ++b) {
    t[b].Type = kinds[b];
    t[b].NumberColor = "0300";
  }
  struct {
    int I;
    bool flip;
    std::array<std::uint8_t, kBoardCount> types;
  } cases[] = {
      {0, false, {0, 1, 2, 3, 4, 5, 9, 3}},
      {1, false, {0, 0, 0, 0, 4, 5, 9, 0}},
      {7, false, {0, 0, 0, 0, 4, 5, 9, 0}},
      {1, true, {0, 1, 2, 3, 4, 5, 9, 3}},
  };
  for (const auto& c : cases) {
    auto got = StopTemplates(t, c.I, c.flip);
    for (int b = 0; b < kBoardCount; ++b) {
      EXPECT_EQ(got[b].Type, c.types[b]) << "stop " << c.I << " board " << b;
      EXPECT_EQ(got[b] == t[b], c.types[b] == kinds[b]) << "an emptied template is empty throughout";
    }
  }
}

// When the generator fails at a stop, by returning false or by throwing, the run ends there with a
// single error naming the passage, the stop's 1-based number and name, and the generator's text.
// Stops before it keep their new scripts, the failing and later stops keep their old ones, and
// progress ends at 1, the count completed.
TEST(RouteScripts, GeneratorErrorEndsTheRunWithOneMessage) {
  for (const char* failure : {"!fail", "!throw"}) {
    TRecordingSink sink;
    TRouteScriptSettings settings;
    Board(settings, 0, 4, {"%stop", "", ""});
    Board(settings, 1, 4, {"", "", ""});  // fails at the second stop
    auto r = SampleRoute();
    r->SetBusStopScript(0, 1, "0 0 old\n");
    r->SetBusStopScript(0, 2, "0 0 older\n");
    struct TFailing : TFakeRouteScripts {
      const char* failure;
      bool GenerateStopScripts(const std::vector<const TBusStop*>& stops, int index, const std::string& number,
                               const std::array<TScriptTemplate, kBoardCount>& templates,
                               const std::array<std::string, 3>& start, const std::array<std::string, 3>& end,
                               std::string& result, std::string* error) override {
        // The templates arrive const, so a copy is changed to put the failure marker in board 1's
        // first line only at stop index 1.
        auto t = templates;
        if (index == 1) t[1].Str[0][0][0].S = failure;
        return TFakeRouteScripts::GenerateStopScripts(stops, index, number, t, start, end, result, error);
      }
    } failing;
    failing.failure = failure;
    std::vector<int> done;
    EXPECT_FALSE(GenerateAllScripts(*r, failing, settings, [&](int d, int) { done.push_back(d); }));
    ASSERT_EQ(sink.Messages.size(), 1u) << failure;
    EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Error);
    // The text is converted to UTF-8 before searching so it can be matched against the UTF-8
    // literals below.
    const std::string text = enc::ToUtf8(sink.Messages[0].Text);
    EXPECT_NE(text.find("прямое направление, остановка 2 \"B\""), std::string::npos) << text;
    EXPECT_NE(text.find(failure == std::string("!fail") ? "bad colour" : "broken"), std::string::npos) << text;
    EXPECT_EQ(Shown(failing, *r, 0, 0), "0:0:A");
    EXPECT_EQ(Shown(failing, *r, 0, 1), "0:0:old");
    EXPECT_EQ(Shown(failing, *r, 0, 2), "0:0:older");
    EXPECT_EQ(done, (std::vector<int>{0, 1}));
  }
}

// ChoosePreviewPrograms gives each board its last non-empty program in order: every event of the
// earlier stops counts, but only the events up to the active one of the last stop. With two stops
// at event 0, board 7 shows "in" from the first stop's event 1, and at event 2 board 1 shows b1,
// because the later stop wins over a2.
TEST(RouteScripts, PreviewShowsEachBoardsLastProgramUpToTheActiveEvent) {
  auto P = [](std::initializer_list<std::tuple<int, int, const char*>> l) {
    TBoardPrograms p;
    for (auto [e, b, s] : l) p[e][b] = std::string("#") + s;
    return p;
  };
  const std::vector<TBoardPrograms> stops = {
      P({{0, 0, "n"}, {0, 1, "a0"}, {2, 1, "a2"}, {1, 7, "in"}}),
      P({{0, 1, "b0"}, {1, 1, "b1"}, {2, 2, "b2"}}),
  };
  struct {
    std::size_t upTo;  // stops compiled
    int event;
    TPreviewPrograms expected;
  } cases[] = {
      {1, 0, {"n", "a0", "", "", "", "", "", ""}},
      {1, 1, {"n", "a0", "", "", "", "", "", "in"}},
      {1, 2, {"n", "a2", "", "", "", "", "", "in"}},
      {2, 0, {"n", "b0", "", "", "", "", "", "in"}},
      {2, 1, {"n", "b1", "", "", "", "", "", "in"}},
      {2, 2, {"n", "b1", "b2", "", "", "", "", "in"}},
  };
  for (const auto& c : cases) {
    std::vector<TBoardPrograms> compiled(stops.begin(), stops.begin() + static_cast<long>(c.upTo));
    EXPECT_EQ(ChoosePreviewPrograms(compiled, c.event), c.expected) << c.upTo << " " << c.event;
  }
  EXPECT_EQ(ChoosePreviewPrograms({}, 2), TPreviewPrograms{});

  TFakeRouteScripts svc;
  auto r = SampleRoute();
  // PreviewPrograms compiles the passage's stored scripts up to the given stop and chooses as
  // above; board 4's y comes from stop 0's event 2 because stop 0 is an earlier stop.
  r->SetBusStopScript(1, 0, "0 0 x\n2 4 y\n");
  r->SetBusStopScript(1, 1, "1 0 z\n");
  EXPECT_EQ(PreviewPrograms(*r, 1, 1, 0, svc), (TPreviewPrograms{"x", "", "", "", "y", "", "", ""}));
  EXPECT_EQ(PreviewPrograms(*r, 1, 1, 1, svc), (TPreviewPrograms{"z", "", "", "", "y", "", "", ""}));
  // Stop 2 is past passage 1's two stops and gives all-empty programs.
  EXPECT_EQ(PreviewPrograms(*r, 1, 2, 1, svc), TPreviewPrograms{});
}

namespace {

// The sample program folder copied, with its options, settings, stop
// database and fonts loaded as at start-up.
class SampleRouteScripts : public ::testing::Test {
 protected:
  // Setup is created from the copied folder before the database, whose path comes from its
  // WorkDir; fonts are loaded from the same folder.
  void SetUp() override {
    CopySampleProgram(tmp.Native() / "program");
    prog = tmp.File("program");
    InitOptions(prog);
    ::Setup = std::make_unique<TSetup>(prog);
    db = std::make_unique<TBusStopsDB>(::Setup->WorkDir + "\\BusStops.db");
    service.StartDir = prog;
    service.LoadFonts();
  }
  // The global Setup and options are reset so later tests start without them.
  void TearDown() override {
    ::Setup.reset();
    ResetOptions();
  }

  TTempDir tmp;
  TRecordingSink sink;
  std::string prog;
  std::unique_ptr<TBusStopsDB> db;
  TScriptService service;
};

}  // namespace

// Regenerates a sample route file through the real service and reloads it. Boards 0 to 2 show
// programs only at each passage's first stop, no board repeats its previous program within a
// passage, and the inner board, set to kind 5, keeps showing texts later on. A second run over the
// saved file must give the same bytes.
TEST_F(SampleRouteScripts, RegeneratedRouteFileShowsEachProgramOnceAndTheEndsAtTheFirstStop) {
  const std::string file = ::Setup->WorkDir + "\\Route1.bus";
  // The sample's outer boards show the route's ends; its inner board is
  // given its texts in one language, as the template dialog would save it.
  TStopScriptOptions options = TStopScriptOptions::Current(*::Setup);
  options.MaxLangs = 1;
  TScriptServiceRouteScripts scripts(service, options);
  TRouteScriptSettings settings = TRouteScriptSettings::Current(*::Setup);
  ASSERT_FALSE(settings.UseFlipScript);
  ASSERT_EQ(settings.Templates[0].Type, 1);
  settings.Templates[3].Type = 5;

  int lastDone = -1, total = -1;
  ASSERT_EQ(RegenerateRouteFile(file, db.get(), scripts, settings,
                                [&](int d, int t) { lastDone = d, total = t; }),
            TRegenerateResult::Saved);
  // The streamed text is built only when the expectation fails, so Messages[0] is read only when a
  // message exists.
  EXPECT_TRUE(sink.Messages.empty()) << enc::ToUtf8(sink.Messages[0].Text);

  auto r = TRoute::CreateFromFile(file, db.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(total, r->GetTotalBusStopCount());
  // The last progress report has done equal to total.
  EXPECT_EQ(lastDone, total);
  int laterPrograms = 0;  // the inner board's texts go on past the first stop
  for (int P = 0; P < 2; ++P) {
    ASSERT_GE(r->GetBusStopCount(P), 2) << P;
    // Declared per passage, so the repeat check starts afresh at each passage's first stop.
    std::array<std::string, kBoardCount> previous;
    for (int I = 0; I < r->GetBusStopCount(P); ++I) {
      TBoardPrograms programs;
      scripts.CompileScripts(r->GetBusStopScript(P, I), programs);
      for (int b = 0; b < 3; ++b) {
        const bool shown = !programs[0][b].empty() || !programs[1][b].empty() || !programs[2][b].empty();
        EXPECT_EQ(shown, I == 0) << "passage " << P << " stop " << I << " board " << b;
      }
      for (int e = 0; e < kScriptEvents; ++e)
        for (int b = 0; b < kBoardCount; ++b) {
          if (programs[e][b].empty()) continue;
          EXPECT_NE(programs[e][b], previous[b]) << "passage " << P << " stop " << I << " board " << b;
          previous[b] = programs[e][b];
          if (I > 0) ++laterPrograms;
        }
    }
  }
  EXPECT_GT(laterPrograms, 0);
  // Generating again from the saved file gives the same file.
  std::string saved;
  ASSERT_TRUE(fsys::ReadFile(file, saved));
  ASSERT_EQ(RegenerateRouteFile(file, db.get(), scripts, settings), TRegenerateResult::Saved);
  std::string again;
  ASSERT_TRUE(fsys::ReadFile(file, again));
  EXPECT_TRUE(saved == again);
}

// A file that does not parse gives NotLoaded with an error, and a generator failure gives
// NotGenerated with one message; in both cases the file keeps its bytes.
TEST_F(SampleRouteScripts, RouteFileThatDoesNotLoadOrGenerateIsLeftAlone) {
  TScriptServiceRouteScripts scripts(service, TStopScriptOptions::Current(*::Setup));
  const TRouteScriptSettings settings = TRouteScriptSettings::Current(*::Setup);
  const std::string broken = ::Setup->WorkDir + "\\Broken.bus";
  ASSERT_TRUE(fsys::WriteFileAtomic(broken, "<Route version=\"2\"><Passages>"));
  EXPECT_EQ(RegenerateRouteFile(broken, db.get(), scripts, settings), TRegenerateResult::NotLoaded);
  EXPECT_TRUE(sink.Contains(TMsgKind::Error));
  std::string bytes;
  ASSERT_TRUE(fsys::ReadFile(broken, bytes));
  EXPECT_EQ(bytes, "<Route version=\"2\"><Passages>");

  sink.Messages.clear();
  const std::string file = ::Setup->WorkDir + "\\Route12.bus";
  std::string before;
  ASSERT_TRUE(fsys::ReadFile(file, before));
  TFakeRouteScripts failing;
  TRouteScriptSettings bad;
  Board(bad, 0, 4, {"!fail", "", ""});
  EXPECT_EQ(RegenerateRouteFile(file, db.get(), failing, bad), TRegenerateResult::NotGenerated);
  EXPECT_EQ(sink.Messages.size(), 1u);
  std::string after;
  ASSERT_TRUE(fsys::ReadFile(file, after));
  EXPECT_TRUE(before == after);
}

// RegenerateProjectRoutes goes through every group's items, reporting (index within the group, the
// group's item count) for each one, and returns the paths that failed. The three routes have their
// passage-0 scripts cleared first, so non-empty scripts afterwards show they were rebuilt.
TEST_F(SampleRouteScripts, EveryRouteOfTheProjectIsRegenerated) {
  auto project = TProject::CreateFromFile(::Setup->WorkDir + "\\Sample.prj", ::Setup->WorkDir);
  ASSERT_TRUE(project);
  // A route that does not load is passed over and named.
  const std::string broken = ::Setup->WorkDir + "\\Broken.bus";
  ASSERT_TRUE(fsys::WriteFileAtomic(broken, "<Other/>"));
  // The unreadable file is added to group 1, so the run meets it among the real routes.
  project->GetGroup(1)->AddItem(std::make_unique<TProjectItem>(broken, "99", "Broken"));
  for (const char* f : {"Route1.bus", "Route12.bus", "Route3K.bus"}) {
    const std::string scriptsOf = ::Setup->WorkDir + "\\" + f;
    auto r = TRoute::CreateFromFile(scriptsOf, db.get());
    ASSERT_TRUE(r) << f;
    for (int I = 0; I < r->GetBusStopCount(0); ++I) r->SetBusStopScript(0, I, "");
    ASSERT_TRUE(r->SaveToFile(scriptsOf)) << f;
  }
  sink.Messages.clear();

  TScriptServiceRouteScripts scripts(service, TStopScriptOptions::Current(*::Setup));
  std::vector<std::pair<int, int>> progress;
  auto failed = RegenerateProjectRoutes(*project, db.get(), scripts, TRouteScriptSettings::Current(*::Setup),
                                        [&](int i, int n) { progress.emplace_back(i, n); });
  EXPECT_EQ(failed, std::vector<std::string>{broken});
  EXPECT_EQ(sink.Messages.size(), 1u);  // the reader's message about the broken file
  std::vector<std::pair<int, int>> expected;
  for (int g = 0; g < project->GroupCount(); ++g)
    for (int i = 0; i < project->GetGroup(g)->ItemCount(); ++i) expected.emplace_back(i, project->GetGroup(g)->ItemCount());
  EXPECT_EQ(progress, expected);
  for (const char* f : {"Route1.bus", "Route12.bus", "Route3K.bus"}) {
    auto r = TRoute::CreateFromFile(::Setup->WorkDir + "\\" + f, db.get());
    ASSERT_TRUE(r) << f;
    EXPECT_FALSE(r->GetBusStopScript(0, 0).empty()) << f;
  }
}
