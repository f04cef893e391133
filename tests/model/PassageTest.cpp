/*
 * Tests a passage, the ordered stop list of a route. Index rules clamp some out-of-range arguments
 * and refuse others. Assign copies stops but shares their descriptions. XML is saved, then read
 * back under versions 1 and 2. Sound templates are applied per event. Letters builds passages of
 * one-letter stops, and Order reads them back as a string, so each case is a before and after
 * string.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/Passage.h"
#include "model/SoundTemplate.h"
#include "model/Xml.h"
#include "support/TestSupport.h"

namespace {

// The stop's description holds only a language-0 name, which is all Order reads.
std::unique_ptr<TBusStop> NamedStop(const std::string& name) {
  auto s = TBusStop::CreateEmpty();
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  s->SetDescription(d);
  return s;
}

// A passage of stops named by the letters of the text.
std::unique_ptr<TPassage> Letters(const std::string& letters) {
  auto p = std::make_unique<TPassage>();
  // Inserting at Count() appends, which keeps the letters in text order.
  for (char c : letters) p->Insert(NamedStop(std::string(1, c)), p->Count());
  return p;
}

std::string Order(const TPassage& p) {
  std::string out;
  for (int i = 0; i < p.Count(); ++i) out += p.GetBusStopName(i);
  return out;
}

}  // namespace

TEST(Passage, IndexRules) {
  struct {
    const char* what;
    const char* before;
    std::function<int(TPassage&)> op;
    int result;
    const char* after;
  } cases[] = {
      {"insert past the end appends", "ABC", [](TPassage& p) { return p.Insert(NamedStop("X"), 7); }, 3, "ABCX"},
      {"insert into empty", "", [](TPassage& p) { return p.Insert(NamedStop("X"), 0); }, 0, "X"},
      {"insert before 1", "ABC", [](TPassage& p) { return p.Insert(NamedStop("X"), 1); }, 1, "AXBC"},
      {"move to past the end", "ABCD", [](TPassage& p) { return p.Move(2, 10); }, 3, "ABDC"},
      {"move to before the start", "ABCD", [](TPassage& p) { return p.Move(1, -5); }, 0, "BACD"},
      {"replace at 1", "ABC", [](TPassage& p) { return p.Replace(NamedStop("X"), 1); }, 1, "AXC"},
      {"replace past the end", "ABCDE", [](TPassage& p) { return p.Replace(NamedStop("X"), 5); }, -1, "ABCDE"},
      {"delete out of range", "AB", [](TPassage& p) { p.Delete(2); p.Delete(-1); return 0; }, 0, "AB"},
      {"delete 0", "AB", [](TPassage& p) { p.Delete(0); return 0; }, 0, "B"},
      {"reverse", "ABCD", [](TPassage& p) { p.Reverse(); return 0; }, 0, "DCBA"},
      {"reverse one", "A", [](TPassage& p) { p.Reverse(); return 0; }, 0, "A"},
      {"clear", "ABC", [](TPassage& p) { p.ClearStops(); return 0; }, 0, ""},
      {"point past the end", "AB", [](TPassage& p) { return static_cast<int>(p.GetBusStopPoint(2)); }, 255, "AB"},
  };
  for (const auto& c : cases) {
    auto p = Letters(c.before);
    EXPECT_EQ(c.op(*p), c.result) << c.what;
    EXPECT_EQ(Order(*p), c.after) << c.what;
  }
  auto p = Letters("ABCD");
  // A negative insert index, or a Move source outside the list, raises EAssertion instead of
  // clamping, and the order is left as it was.
  EXPECT_THROW(p->Insert(NamedStop("X"), -1), EAssertion);
  EXPECT_THROW(p->Move(4, 0), EAssertion);
  EXPECT_THROW(p->Move(-1, 0), EAssertion);
  EXPECT_EQ(Order(*p), "ABCD");
  auto kept = NamedStop("Y");
  // std::move alone moves nothing, so `kept` stays filled because Replace takes the stop only when
  // it succeeds.
  EXPECT_EQ(p->Replace(std::move(kept), 9), -1);
  ASSERT_TRUE(kept);  // the caller keeps the stop it offered
  // Out-of-range getters return null or an empty string, and SetBusStopMessage reports false.
  EXPECT_EQ(p->GetBusStop(4), nullptr);
  EXPECT_EQ(p->GetBusStopDescription(-1), nullptr);
  EXPECT_EQ(p->GetBusStopEvent(0, 3), nullptr);
  EXPECT_EQ(p->GetBusStopName(9), "");
  EXPECT_FALSE(p->SetBusStopMessage(9, 0, "x"));
  EXPECT_TRUE(p->SetBusStopMessage(0, 0, "x"));
  EXPECT_EQ(p->GetBusStopMessage(0, 0), "x");
  p->SetBusStopScript(1, "<S/>");
  EXPECT_EQ(p->GetBusStopScript(1), "<S/>");
  EXPECT_EQ(p->GetBusStopScript(9), "");
}

TEST(Passage, AssignCopiesStopsAndSharesDescriptions) {
  auto src = Letters("AB");
  src->SetEndStopName(0, 1, "First2");
  src->GetExtSounds().AddText("%0x.mp3");
  auto dst = Letters("VWXYZ");
  // Assign drops dst's five stops for copies of src's two, together with its end-stop names and
  // extra sounds.
  dst->Assign(*src);
  EXPECT_EQ(Order(*dst), "AB");
  for (int i = 0; i < 2; ++i) {
    // The stops are new objects, but each points at the same description as its source.
    EXPECT_NE(dst->GetBusStop(i), src->GetBusStop(i));
    EXPECT_EQ(dst->GetBusStopDescription(i), src->GetBusStopDescription(i));
  }
  EXPECT_EQ(dst->GetEndStopName(0, 1), "First2");
  EXPECT_EQ(dst->GetExtSounds().Item(0), src->GetExtSounds().Item(0));
  // A description outside the database outlives the stops it was read with.
  TBusStopDescription* d = src->GetBusStopDescription(0);
  src.reset();
  // The description stays reachable after src and its stops are destroyed, so the copied stops
  // keep it alive.
  EXPECT_EQ(dst->GetBusStopDescription(0), d);
  EXPECT_EQ(dst->GetBusStopName(0), "A");
}

TEST(Passage, XmlVersions) {
  auto p = Letters("AB");
  p->SetEndStopName(0, 0, "Начало"_cp);
  p->SetEndStopName(1, 2, "End");
  p->GetExtSounds().AddText("%0ext.mp3");
  pugi::xml_document doc;
  p->SaveToXML(doc.append_child("Passages"));
  pugi::xml_node e = doc.first_child().child("Passage");
  // Only language 0 of the first end-stop name is filled, so one LangN child is written. Extra
  // sounds are saved as File children.
  EXPECT_EQ(xml::ElementCount(e.child("BusStopNames").child("First")), 1);
  EXPECT_TRUE(e.child("BusStopNames").child("First").child("Lang0"));
  EXPECT_EQ(xml::ElementCount(e.child("BusStops")), 2);
  EXPECT_STREQ(e.child("ExtSounds").first_child().name(), "File");

  auto v2 = TPassage::CreateFromXML(e, 2, nullptr);
  EXPECT_EQ(Order(*v2), "AB");
  EXPECT_EQ(v2->GetEndStopName(0, 0), "Начало"_cp);
  // Language 1 was never set, so it reads back empty.
  EXPECT_EQ(v2->GetEndStopName(0, 1), "");
  EXPECT_EQ(v2->GetEndStopName(1, 2), "End");
  EXPECT_EQ(v2->GetExtSounds(), p->GetExtSounds());
  auto v1 = TPassage::CreateFromXML(e, 1, nullptr);
  EXPECT_EQ(Order(*v1), "AB");
  EXPECT_EQ(v1->GetExtSounds().Count(), 0);  // version 1 has no extra sounds
  EXPECT_EQ(v1->GetEndStopName(1, 2), "End");
  // Versions 1 and 2 are read: version 1 skips extra sounds but keeps end-stop names. Versions 0
  // and 3 throw std::out_of_range.
  EXPECT_THROW(TPassage::CreateFromXML(e, 0, nullptr), std::out_of_range);
  EXPECT_THROW(TPassage::CreateFromXML(e, 3, nullptr), std::out_of_range);
}

TEST(Passage, SoundTemplatesTreatTheLastStopAsFinal) {
  TTempDir dir;
  dir.Write("at.mp3", "x");
  dir.Write("final.mp3", "x");
  TSoundTemplatesForEvents t;
  t.GetPlayList(2).AddText("%0.\\at.mp3");
  t.GetPlayList(3).AddText("%0.\\final.mp3");
  std::vector<std::string> missing;
  auto one = Letters("A");
  one->ApplySoundTemplates(t, dir.Path(), missing);
  // The last stop takes event 3's template for event 2, so a one-stop passage gets the final sound
  // and never the plain one.
  EXPECT_EQ(one->GetBusStopEvent(0, 2)->ToTexts(), std::vector<std::string>{"%0.\\final.mp3"});
  auto two = Letters("AB");
  two->ApplySoundTemplates(t, dir.Path(), missing);
  EXPECT_EQ(two->GetBusStopEvent(0, 2)->ToTexts(), std::vector<std::string>{"%0.\\at.mp3"});
  EXPECT_EQ(two->GetBusStopEvent(1, 2)->ToTexts(), std::vector<std::string>{"%0.\\final.mp3"});
  // Index 5 is past both stops, so nothing is applied. No file is reported missing, because both
  // templates name files written into `dir`.
  two->ApplySoundTemplatesAt(5, t, dir.Path(), missing);  // ignored
  EXPECT_TRUE(missing.empty());
}
