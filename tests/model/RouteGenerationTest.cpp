/*
 * Checks the route-generation helpers. Sound templates fill each stop's event playlists, and the
 * sound files that do not exist are collected and turned into a message. Each stop's point is
 * chosen from how its point comments match the neighbouring stop's name. The backward passage is
 * rebuilt from the forward one. The local helpers build stops whose descriptions carry a name, a
 * sound file named after it and one point per comment, and read a passage's names back so whole
 * passages can be compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/BusStopDescription.h"
#include "model/Encoding.h"
#include "model/Route.h"
#include "model/RouteGeneration.h"
#include "model/SoundTemplate.h"
#include "support/TestSupport.h"

namespace {

// Point k gets comment k, latitude 55 + k, longitude 37 and size 20, so two comments give points
// at latitudes 55 and 56. The sound file "<name>.mp3" is never written to disk, so any template
// that asks for it reports it missing.
std::unique_ptr<TBusStop> Stop(const std::string& name, std::vector<std::string> comments = {}) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  d->SetSoundFile(0, name + ".mp3");
  for (int k = 0; k < static_cast<int>(comments.size()); ++k) {
    d->SetPointComment(k, comments[k]);
    d->SetLat(k, 55 + k);
    d->SetLon(k, 37);
    d->SetSize(k, 20);
  }
  auto s = TBusStop::CreateEmpty();
  s->SetDescription(d);
  return s;
}

void AddStops(TRoute& r, int P, std::initializer_list<const char*> names) {
  // The index passed is the current count, so each name is appended and the order of the list is
  // kept.
  for (const char* n : names) r.InsertBusStop(P, r.GetBusStopCount(P), Stop(n));
}

std::vector<std::string> Names(const TRoute& r, int P) {
  std::vector<std::string> v;
  for (int I = 0; I < r.GetBusStopCount(P); ++I) v.push_back(r.GetBusStopName(P, I));
  return v;
}

}  // namespace

TEST(RouteGeneration, SoundTemplatesFillEveryStopButTheFirstStopsWayThere) {
  TRecordingSink sink;
  TTempDir dir;
  dir.Write("gong.mp3", "ID3");
  TSoundTemplatesForEvents templates;
  for (int e = 0; e < templates.Count(); ++e) {
    templates.GetPlayList(e).AddFile(dir.File("gong.mp3"));
    templates.GetPlayList(e).AddText(":C");  // the stop's own name sound, never present here
  }
  TRoute r;
  AddStops(r, 0, {"A", "B", "C"});
  AddStops(r, 1, {"C", "A"});
  // Cleared here so the assertion below shows that the templates themselves set Modified.
  r.Modified = false;

  std::vector<std::string> missing;
  ApplySoundTemplatesAll(r, templates, dir.Path(), missing);

  EXPECT_TRUE(r.Modified);
  for (int P = 0; P < 2; ++P)
    for (int I = 0; I < r.GetBusStopCount(P); ++I)
      for (int e = 0; e < 3; ++e) {
        // The first stop of each passage keeps events 0 and 1 empty and only event 2 filled. Every
        // other slot holds one file, the gong, because the name sound was left out as missing.
        const bool cleared = I == 0 && e < 2;
        EXPECT_EQ(r.GetBusStopEvent(P, I, e)->Count(), cleared ? 0 : 1)
            << "passage " << P << " stop " << I << " event " << e;
      }
  // Every stop's three events named their missing name sound, the first
  // stops' included: the report tells what the templates wanted.
  ASSERT_EQ(missing.size(), 5u * 3u);
  // Five stops over both passages times three events gives fifteen entries. The first comes from
  // passage 0's stop A and the last from passage 1's final stop A, so entries follow passage, then
  // stop, then event order.
  EXPECT_EQ(missing.front(), "A.mp3");
  EXPECT_EQ(missing.back(), "A.mp3");

  // A route without stops in one passage is left alone there.
  TRoute half;
  AddStops(half, 0, {"A"});
  missing.clear();
  ApplySoundTemplatesAll(half, templates, dir.Path(), missing);
  EXPECT_EQ(half.GetBusStopCount(1), 0);
  // Its one stop is also a first stop, yet event 2 still receives the gong.
  EXPECT_EQ(half.GetBusStopEvent(0, 0, 2)->Count(), 1);
}

TEST(RouteGeneration, MissingFilesReport) {
  // The closing line appended, after a blank line, to every warning text.
  const std::string tail = "\r\n\r\n" + "Указанные файлы не были добавлены в плейлисты"_cp;
  struct {
    int files;
    bool warning;
    std::string text;
  } cases[] = {
      {0, false, "Операция успешно завершена"_cp},
      {1, true, "Список отсутствующих файлов:  f1.mp3"_cp + tail},
      {5, true, "Список отсутствующих файлов:  f1.mp3  f2.mp3  f3.mp3  f4.mp3  f5.mp3"_cp + tail},
      {6, true, "Список отсутствующих файлов:  f1.mp3  f2.mp3  f3.mp3  f4.mp3  f5.mp3\r\n..."_cp + tail},
      {40, true, "Список отсутствующих файлов:  f1.mp3  f2.mp3  f3.mp3  f4.mp3  f5.mp3\r\n..."_cp + tail},
  };
  // With no files the result is a plain message. One to five files are each listed after two
  // spaces. From six on, only the first five are listed, followed by a line holding "...", so 6
  // and 40 files give the same text.
  for (const auto& c : cases) {
    std::vector<std::string> missing;
    for (int i = 1; i <= c.files; ++i) missing.push_back("f" + std::to_string(i) + ".mp3");
    TMissingFilesReport r = MissingFilesReport(missing);
    EXPECT_EQ(r.Warning, c.warning) << c.files;
    EXPECT_EQ(r.Caption, c.warning ? "Предупреждение"_cp : "Сообщение"_cp) << c.files;
    EXPECT_EQ(r.Text, c.text) << c.files;
  }
  TRecordingSink sink;
  // The shown form of the report reaches the sink as exactly one message, of kind Warning.
  ShowMissingFilesReport({"x.mp3"});
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Kind, TMsgKind::Warning);
}

// Taken together, the cases give the order of preference. A comment holding the next stop's name,
// or else the one sharing the longest piece with it, wins. Among equal matches the shorter comment
// wins, and an earlier one keeps its place against a longer one. With no match the shortest
// comment wins, ties going to the earlier slot. A stop with no points still gets slot 0.
TEST(RouteGeneration, StopPointChoice) {
  struct {
    const char* what;
    std::vector<std::string> comments;  // of the first stop, whose next stop is "Парк"
    int expected;
  } cases[] = {
      {"the comment holding the name", {"Север", "у парка", "Вокзал"}, 1},
      {"the longest common piece", {"Па", "Пар", "Север"}, 1},
      {"a tie goes to a shorter comment", {"Парковая", "Парк"}, 1},
      {"a tie keeps a shorter earlier comment", {"Парк", "Парковая"}, 0},
      {"no match: a later shorter comment", {"Тоннель", "Юг", "Мост"}, 1},
      {"no match: slot 0 when none is shorter", {"Юг", "Мост", "Лес"}, 0},
      {"no match: an empty slot 0 stays", {"", "Юг"}, 0},
      {"no points at all", {}, 0},
  };
  for (const auto& c : cases) {
    TRoute r;
    r.InsertBusStop(0, 0, Stop("Вокзал"_cp, [&] {
                      std::vector<std::string> cp;
                      for (const auto& s : c.comments) cp.push_back(enc::FromUtf8(s));
                      return cp;
                    }()));
    r.InsertBusStop(0, 1, Stop("Парк"_cp));
    EXPECT_EQ(ChooseStopPoint(r, 0, 0), c.expected) << c.what;
  }

  // The last stop looks for "Конечная", without regard to case.
  TRoute r;
  r.InsertBusStop(1, 0, Stop("Парк"_cp));
  r.InsertBusStop(1, 1, Stop("Вокзал"_cp, {"Парк"_cp, "Север"_cp, "КОНЕЧНАЯ стоянка"_cp}));
  // Slot 2 wins although slot 0 holds the previous stop's name, so the last stop is matched
  // against "Конечная" and not against a neighbour.
  EXPECT_EQ(ChooseStopPoint(r, 1, 1), 2);
  // A stop without a description has nothing to choose from.
  r.InsertBusStop(1, 2, TBusStop::CreateEmpty());
  // A missing description gives -1, unlike a described stop with no points, which gives 0.
  EXPECT_EQ(ChooseStopPoint(r, 1, 2), -1);
}

TEST(RouteGeneration, ChooseAllStopPointsMarksOnlyChanges) {
  TRoute r;
  r.InsertBusStop(0, 0, Stop("A", {"x", "to B"}));
  r.InsertBusStop(0, 1, Stop("B", {"Конечная"_cp}));
  r.InsertBusStop(1, 0, Stop("B", {"to A", "x"}));
  r.InsertBusStop(1, 1, Stop("A"));  // no points: slot 0 has no comment, so none is chosen
  r.Modified = false;
  // Passage 0's first stop takes slot 1 for the "B" in "to B". The last stops take their
  // "Конечная" slot or, without points, kNoPoint. A second run chooses the same points and so
  // leaves Modified false.
  ChooseAllStopPoints(r);
  EXPECT_TRUE(r.Modified);
  EXPECT_EQ(r.GetBusStopPoint(0, 0), 1);
  EXPECT_EQ(r.GetBusStopPoint(0, 1), 0);
  EXPECT_EQ(r.GetBusStopPoint(1, 0), 0);
  EXPECT_EQ(r.GetBusStopPoint(1, 1), kNoPoint);
  r.Modified = false;
  ChooseAllStopPoints(r);
  EXPECT_FALSE(r.Modified);
}

TEST(RouteGeneration, BackRouteHasItsOwnEndsAndSounds) {
  TRoute r;
  AddStops(r, 0, {"A", "B", "C"});
  AddStops(r, 1, {"X"});
  const char* ends[2][3] = {{"A", "A2", ""}, {"C", "C2", "C3"}};
  for (int which = 0; which < 2; ++which)
    for (int L = 0; L < 3; ++L) r.SetEndStopName(0, which, L, ends[which][L]);
  r.SetEndStopName(1, 0, 0, "old");
  r.GetExtSounds(0).AddFile("to C.mp3");
  r.GetExtSounds(1).AddFile("to A.mp3");
  r.Modified = false;

  // Passage 1's "X" and its "old" end-stop name are replaced, while its extra sounds stay as they
  // were instead of being copied from passage 0.
  BuildBackRoute(r);

  EXPECT_TRUE(r.Modified);
  EXPECT_EQ(Names(r, 1), (std::vector<std::string>{"C", "B", "A"}));
  for (int L = 0; L < 3; ++L) {
    EXPECT_EQ(r.GetEndStopName(1, 0, L), ends[1][L]) << L;
    // The backward passage's first end-stop names are the forward passage's last ones and the
    // other way round, in all three languages, the empty third name included.
    EXPECT_EQ(r.GetEndStopName(1, 1, L), ends[0][L]) << L;
  }
  EXPECT_EQ(r.GetPassage(1).GetExtSounds().ToTexts(), std::vector<std::string>{"%0to A.mp3"});
  // The forward passage is as it was.
  EXPECT_EQ(Names(r, 0), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(r.GetEndStopName(0, 0, 0), "A");
  EXPECT_EQ(r.GetPassage(0).GetExtSounds().ToTexts(), std::vector<std::string>{"%0to C.mp3"});
  // The copies share the forward stops' descriptions but are stops of their own.
  EXPECT_EQ(r.GetBusStopDescription(1, 0), r.GetBusStopDescription(0, 2));
  EXPECT_NE(r.GetBusStop(1, 0), r.GetBusStop(0, 2));
}
