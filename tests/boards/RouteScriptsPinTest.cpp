// The scripts a whole route's generation stores and the programs its
// previews play, pinned by a digest of their bytes for a table of board
// settings: the route files and the device keep these bytes, so any change
// to how they are made must leave every one of them as it is.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boards/RouteScripts.h"
#include "boards/ScriptService.h"
#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "support/TestSupport.h"

namespace {

struct TDigest {
  std::uint64_t hash = 1469598103934665603ULL;
  std::uint64_t bytes = 0;
  void Add(const std::string& s) {
    for (unsigned char c : s) hash = (hash ^ c) * 1099511628211ULL;
    hash = (hash ^ 0xFF) * 1099511628211ULL;  // where one text ends
    bytes += s.size();
  }
  std::string Text() const {
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << hash << std::dec << "/" << bytes;
    return out.str();
  }
};

// Every printable byte and a few that are not, so that escapes, the code
// page and the markup characters all reach the scripts.
std::unique_ptr<TMyFont> Font(const std::string& name, int width, int height) {
  auto f = std::make_unique<TMyFont>(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height));
  f->SetName(name);
  for (int c = 32; c < 256 && f->Count() < 230; ++c) f->AddChar(static_cast<std::uint8_t>(c), 0);
  f->AddChar('A', 1);
  return f;
}

struct TBoardSpec {
  int length, height, type, options;
  bool inner = false;
};

struct TCase {
  const char* name;
  std::array<TBoardSpec, kBoardCount> boards;
  int langs;          // stop names given in this many languages
  int maxLangs;
  bool flip = false;  // the flip script is used
  bool preferred = false;
  bool colour = false;
  bool twinFontNames = false;  // two library fonts share a name
  const char* digest;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class RouteScriptsPin : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    ResetOptions();
    svc.StartDir = dir.Path();
    const int sizes[][2] = {{8, 8}, {8, 16}, {6, 8},   {12, 16}, {8, 16},  {12, 32},
                            {2, 8}, {16, 32}, {32, 64}, {20, 40}, {12, 24}, {16, 24}};
    for (int i = 0; i < 12; ++i)
      svc.FontsLib.Fonts().Add(Font("F" + std::to_string(i), sizes[i][0], sizes[i][1]));
    svc.FontsLib.Fonts().Add(Font(GetParam().twinFontNames ? "F1" : "P10", 10, 16));
  }
  void TearDown() override { ResetOptions(); }

  TTempDir dir;
  TRecordingSink sink;
  TScriptService svc;
};

// Names with the characters that need care on their way through a script:
// markup, the alternate glyph mark, XML's special characters, control
// characters, the code page's letters and its one unassigned byte.
std::string StopName(int i, int lang) {
  static const char* const kOdd[] = {"A/B", "x\x95y", "R&D <1> \"q\" 'a'", "t\tn\r\nz", "\x98\xFF\xC0\xE0",
                                     "%num%", "/F001/C0300", "  "};
  std::string base = lang == 0 ? "Остановка "_cp : lang == 1 ? "Stop " : "Stn ";
  if (i % 9 == 4) return base + kOdd[(i / 9) % 8];
  return base + std::to_string(i) + (i % 3 ? " улица"_cp : "");
}

}  // namespace

TEST_P(RouteScriptsPin, GeneratedScriptsAndPreviewsKeepTheirBytes) {
  const TCase& c = GetParam();
  TStopScriptOptions opt;
  TRouteScriptSettings settings;
  for (int b = 0; b < kBoardCount; ++b) {
    const TBoardSpec& s = c.boards[b];
    opt.Length[b] = static_cast<std::uint8_t>(s.length);
    opt.Height[b] = static_cast<std::uint8_t>(s.height);
    opt.IsInner[b] = s.inner;
    opt.Color[b] = c.colour;
    opt.NumberColor[b] = "0300";
    opt.StopColor[b] = "1100";
    opt.ListColor[b] = b % 2 ? "1205" : "0900";
    settings.Templates[b].Type = static_cast<std::uint8_t>(s.type);
    settings.Templates[b].Options = static_cast<std::uint8_t>(s.options);
  }
  opt.SofitWidth[0] = 2;
  opt.NumberSofit[0] = true;
  opt.MaxLangs = static_cast<std::uint8_t>(c.maxLangs);
  opt.LangPause = 3;
  if (c.preferred) opt.PreferedFont = {2, 12, -1, 7, 300, 8};
  for (int b = 0; b < kBoardCount; ++b) {
    if (!c.boards[b].inner) continue;
    auto& str = settings.Templates[b].Str;
    for (int te = 0; te < 4; ++te) {
      str[te][0][0] = {"%num% %stop% %%", 50};
      str[te][0][1] = {"%1-%%r%Следующая: %next_stop%"_cp, 30};
      str[te][0][2] = {"%time% %date% %t_out% %t_in% %t_in2% %t_in3%", 20};
      str[te][0][3] = {"%2+%%y%%start_stop% - %end_stop% %clr_05% %g%", 12};
      str[te][0][4] = {"%key_list%", 7};
      str[te][1][0] = {"%stop% %foo% %list%", 40};
      str[te][1][1] = {"%1+%%next_stop%", 0};
      str[te][2][0] = {"%2-%%stop%", 5};
    }
  }
  TabloLength = opt.Length;
  TabloHeight = opt.Height;
  TabloSofitWidth = opt.SofitWidth;
  TabloIsInner = opt.IsInner;
  TabloColor = opt.Color;
  TabloBgColor = {true, false, true, false, true, false, true, false};
  TabloNumberSofit = opt.NumberSofit;
  if (c.flip) {
    opt.UseFlipScript = settings.UseFlipScript = true;
    opt.FlipScriptFile = dir.File("flip.prg");
    svc.CreateDefaultScript();
    svc.AddEventNode("Flip"_cp, 3);
    TStrNode* flipEvent = svc.Root().GetChild(3);
    svc.AddTextItem(flipEvent->GetChild(0), "/F000FLIP", 0x11, 4, 0x0100, "0700", 0);
    std::string flip;
    ASSERT_TRUE(svc.SaveScripts(opt.FlipScriptFile, flip));
  }

  TRoute route;
  route.SetNumber("12А"_cp);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 40; ++i) {
      auto d = TBusStopDescription::Create();
      for (int L = 0; L < c.langs; ++L) d->SetName(L, StopName(p * 7 + i, L));
      d->SetKey(i % 6 == 0);
      auto stop = TBusStop::CreateEmpty();
      stop->SetDescription(d);
      route.InsertBusStop(p, i, std::move(stop));
    }
  route.SetEndStopName(1, 1, 0, "Конечная & <кольцо>"_cp);

  TScriptServiceRouteScripts service(svc, opt);
  ASSERT_TRUE(GenerateAllScripts(route, service, settings));
  TDigest scripts;
  for (int P = 0; P < 2; ++P)
    for (int I = 0; I < route.GetBusStopCount(P); ++I) scripts.Add(route.GetBusStopScript(P, I));

  // The previews: every stop of passage 0 at each event, and the font list
  // the players are given with them.
  TDigest previews;
  for (int I = 0; I < route.GetBusStopCount(0); I += 3)
    for (int e = 0; e < kScriptEvents; ++e) {
      for (const std::string& p : PreviewPrograms(route, 0, I, e, service)) previews.Add(p);
      previews.Add(std::string(svc.UsedFonts.begin(), svc.UsedFonts.end()));
    }
  // The preview of the last stop compiles the stops its boards' programs
  // come from, not every stop before it.
  struct TCounting : TScriptServiceRouteScripts {
    using TScriptServiceRouteScripts::TScriptServiceRouteScripts;
    void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) override {
      ++compiles;
      TScriptServiceRouteScripts::CompileScripts(xmlText, programs);
    }
    int compiles = 0;
  } counting(svc, opt);
  const int last = route.GetBusStopCount(0) - 1;
  PreviewPrograms(route, 0, last, 2, counting);
  EXPECT_LE(counting.compiles, 2 + kBoardCount);

  // One stop generated again on its own keeps what it had.
  ASSERT_TRUE(GenerateStopScript(route, 1, 5, service, settings));
  scripts.Add(route.GetBusStopScript(1, 5));

  EXPECT_EQ(scripts.Text() + " " + previews.Text(), c.digest);
}

// Boards as the route editor's users set them: route number, start and end,
// end stop, the lists in every form and an inner board with template lines.
constexpr std::array<TBoardSpec, kBoardCount> kMixed = {{{16, 2, 1, 16},
                                                         {12, 2, 2, 16},
                                                         {4, 1, 3, 0},
                                                         {20, 1, 5, 0, true},
                                                         {24, 8, 4, 1 | 8},
                                                         {16, 5, 4, 2 | 4 | 8},
                                                         {12, 4, 9, 16},
                                                         {16, 2, 2, 0}}};
// Lists on every height, in each form.
constexpr std::array<TBoardSpec, kBoardCount> kLists = {{{16, 1, 4, 0},
                                                         {16, 2, 4, 1},
                                                         {20, 4, 4, 2},
                                                         {24, 5, 4, 1 | 2 | 8},
                                                         {24, 8, 4, 2 | 4},
                                                         {12, 3, 4, 8},
                                                         {1, 2, 4, 1 | 8},
                                                         {16, 4, 4, 15}}};
// Ends and route numbers on every height, and narrow boards.
constexpr std::array<TBoardSpec, kBoardCount> kEnds = {{{16, 8, 1, 16},
                                                        {12, 5, 1, 0},
                                                        {12, 4, 2, 16},
                                                        {6, 2, 3, 0},
                                                        {24, 8, 2, 0},
                                                        {8, 5, 3, 0},
                                                        {16, 4, 9, 0},
                                                        {1, 1, 2, 0}}};

INSTANTIATE_TEST_SUITE_P(
    Settings, RouteScriptsPin,
    ::testing::Values(TCase{"mixed", kMixed, 2, 3, false, false, false, false,
                            "9bfe6fa60555f9b0/877630 ba38e767c2890c61/96135"},
                      TCase{"lists", kLists, 3, 3, false, false, true, false,
                            "361e3cf0f3e02e22/3029735 bed9c0991f96deb4/335598"},
                      TCase{"ends", kEnds, 3, 2, false, true, false, false,
                            "96e15bcfb8de907f/306173 e3f5a12830941b4f/22986"},
                      TCase{"flip", kMixed, 1, 3, true, false, true, false,
                            "9febdea10c77609b/652821 fa44b747940019e4/56649"},
                      TCase{"twinFonts", kMixed, 2, 3, false, true, true, true,
                            "f6c75a51ef398250/881196 5858b9323b0c5774/95750"}),
    [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.name); });
