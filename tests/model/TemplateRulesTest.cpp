// The template dialog's kind and option bits, the frame's enabling rules, the
// colour words and the language template preview.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/Encoding.h"
#include "model/TemplatePreview.h"
#include "model/TemplateRules.h"

namespace {

// Each row turns a template into a dialog choice and back, then checks the bytes that come out.
// For example, kind 7 is unknown and comes back as 3 with its options. A board length of 0 forces
// kind 0, and an inner board forces kind 5, both keeping the options. The options 0xE0 | 1 come
// back as 1.
TEST(TemplateRules, KindAndOptionsBothWays) {
  struct {
    const char* what;
    std::uint8_t type, options;
    int length;
    bool inner;
    std::uint8_t typeBack, optionsBack;
  } cases[] = {
      {"list, scrolling, key stops, time, number", 4, 2 | 4 | 8 | 16, 16, false, 4, 2 | 4 | 8 | 16},
      {"end stop in the first line", 2, 1, 16, false, 2, 1},
      {"running start and end", 9, 0, 16, false, 9, 0},
      {"unknown kind shows number only", 7, 0, 16, false, 3, 0},
      {"kind 0 on a board with length", 0, 16, 16, false, 3, 16},
      {"length 0: kind 0, options kept", 4, 1 | 8, 0, false, 0, 1 | 8},
      {"inner board: kind 5, options kept", 1, 2, 16, true, 5, 2},
      {"bits 5 to 7 are dropped", 4, 0xE0 | 1, 16, false, 4, 1},
  };
  for (const auto& c : cases) {
    TScriptTemplate t;
    t.Type = c.type;
    t.Options = c.options;
    // The board length and the inner flag are used only on the way back, so they can override the
    // kind that the choice carries.
    ChoiceToTemplate(ChoiceFromTemplate(t), c.length, c.inner, t);
    EXPECT_EQ(t.Type, c.typeBack) << c.what;
    EXPECT_EQ(t.Options, c.optionsBack) << c.what;
  }
}

// With only Number set, scrolling stays disabled. Choosing List enables the scrolling, type, time
// and end-stop controls and keeps Number. Choosing NumberOnly clears it.
TEST(TemplateRules, EnablingAndNumberOnly) {
  TTabloChoice c;
  c.Number = true;
  EXPECT_FALSE(ChoiceEnables(c).Scrolling);
  ChooseKind(c, TTabloKind::List);
  TTabloEnables e = ChoiceEnables(c);
  EXPECT_TRUE(e.Scrolling && e.Type && e.Time && e.EndStop);
  EXPECT_TRUE(c.Number);

  // Scrolling disables the end-stop option; its bit is still written as it stands.
  c.ScrollingItem = 1;
  c.EndStopItem = 0;
  EXPECT_FALSE(ChoiceEnables(c).EndStop);
  TScriptTemplate t;
  ChoiceToTemplate(c, 16, false, t);
  // The end-stop bit is still set in the options although its control is disabled.
  EXPECT_EQ(t.Options & kOptEndStopFirstLine, kOptEndStopFirstLine);

  ChooseKind(c, TTabloKind::NumberOnly);
  EXPECT_FALSE(c.Number);
}

// A colour word is four digits: two for the text colour and two for the back colour. A half that
// is not two digits falls back on its own, to 3 for the text and 0 for the back, so "ab07" gives 3
// and 7. A two-digit word gives back colour 0.
TEST(TemplateRules, ColourWords) {
  struct {
    const char* word;
    int text, back;
  } cases[] = {{"0700", 7, 0}, {"", 3, 0}, {"ab07", 3, 7}, {"1263", 12, 63}, {"07", 7, 0}, {"0x12", 3, 12}};
  for (const auto& c : cases) EXPECT_EQ(ParseColorWord(c.word), (TColorPair{c.text, c.back})) << c.word;

  EXPECT_EQ(MakeColorWord({7, 12}, true), "0712");
  // With the second argument false, the back half is written as 00 whatever the pair holds.
  EXPECT_EQ(MakeColorWord({7, 12}, false), "0700");
  EXPECT_EQ(MakeColorWord({63, 5}, true), "6305");
  // The picker value packs text * 256 + back, so 7 * 256 + 12 splits into 7 and 12. The flag
  // decides whether the back colour is kept.
  EXPECT_EQ(ColorPairFromPicker(7 * 256 + 12, true), (TColorPair{7, 12}));
  EXPECT_EQ(ColorPairFromPicker(7 * 256 + 12, false), (TColorPair{7, 0}));
}

// Known tokens expand to sample values, and %% gives one %. %r, %y and %g become control bytes 1
// to 3. %clr_NN becomes byte 4 followed by the colour number. Unknown tokens and %clr_64 stay as
// typed, and a lone % stays as it is.
TEST(TemplatePreview, Expansion) {
  struct {
    const char* line;  // UTF-8
    std::string expected;
  } cases[] = {
      {"%num% %stop%", "123 Остановка"},
      {"100%% %NEXT_STOP%", "100% Следующая_остановка"},
      {"%time% %date% %t_out% %t_in%", "12:34 23.12 -12° +21°"},
      {"%r%a%y%b%g%c", "\x01" "a\x02" "b\x03" "c"},
      {"%clr_07%x", std::string("\x04\x07x")},
      {"%1+%top%2-%", "top"},
      {"%foo% и %clr_64%", "%foo% и %clr_64%"},
      {"50% off", "50% off"},
      {"%key_list%", "Остановка 1 - Остановка 2 - Остановка 4 - Остановка 8"},
  };
  // Both sides are converted from UTF-8, so the comparison happens in the code page the preview
  // works in.
  for (const auto& c : cases)
    EXPECT_EQ(ExpandTemplatePreview(enc::FromUtf8(c.line)), enc::FromUtf8(c.expected)) << c.line;
}

}  // namespace
