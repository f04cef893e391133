// Fonts that scripts name and the font set lacks: told at once outside a
// report, in one warning at the end of one, with the places that name them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/MissingFonts.h"
#include "model/Encoding.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> Texts(const TRecordingSink& sink) {
  std::vector<std::string> texts;
  for (const auto& m : sink.Messages) texts.push_back(m.Text);
  return texts;
}

TEST(MissingFonts, ToldAtOnceOutsideAReportAndOncePerFontWithinOne) {
  TRecordingSink sink;
  TMissingFonts fonts;
  fonts.Note("X", "<doc/>");
  EXPECT_EQ(Texts(sink), std::vector<std::string>{"Шрифт X не подключен"_cp});
  ASSERT_EQ(sink.Messages[0].Kind, TMsgKind::Warning);

  sink.Messages.clear();
  {
    TMissingFontsReport outer(fonts);
    std::vector<std::string> asked;
    fonts.SetPlace([&](const std::string& doc) {
      asked.push_back(doc);
      return doc == "<a/>" ? std::string("A") : doc == "<b/>" ? std::string("B") : std::string();
    });
    fonts.Note("X", "<a/>");
    {
      TMissingFontsReport inner(fonts);  // a run inside the run: told with it
      fonts.Note("Y", "<b/>");
      fonts.Note("X", "<b/>");
      inner.Tell();
    }
    EXPECT_TRUE(sink.Messages.empty());
    fonts.Note("X", "<a/>");
    fonts.Note("X", "<c/>");  // a document with no place to tell
    fonts.SetPlace("C");
    fonts.Note("X", "<d/>");
    EXPECT_EQ(asked, (std::vector<std::string>{"<a/>", "<b/>", "<b/>", "<a/>", "<c/>"}));
    outer.Tell();
  }
  EXPECT_EQ(Texts(sink), (std::vector<std::string>{
                            "Не подключены шрифты: X, Y. Сценарии, в которых они выбраны:\n"_cp +
                            "X: A, B, C\nY: B"}));

  // A run ended by an error tells nothing and leaves nothing for the next.
  sink.Messages.clear();
  {
    TMissingFontsReport failed(fonts);
    fonts.Note("Z", "<a/>");
  }
  EXPECT_TRUE(sink.Messages.empty());
  {
    TMissingFontsReport next(fonts);
    next.Tell();
  }
  EXPECT_TRUE(sink.Messages.empty());
  fonts.Note("Z", "<a/>");  // no report open any more
  EXPECT_EQ(sink.Messages.size(), 1u);
}

// The run's one message: a font alone as before; fonts named in the same
// places share a line, or the places' lines when every font shares them.
TEST(MissingFonts, ARunsFontsInOneMessage) {
  using TFont = TMissingFonts::TFont;
  const std::string head = ". Сценарии, в которых они выбраны:\n"_cp;
  const struct {
    std::vector<TFont> Fonts;
    std::string Text;
  } cases[] = {
      {{{"X", {"A"}, {}}}, "Шрифт X не подключен. Сценарии, в которых он выбран:\nA"_cp},
      {{{"X", {}, {}}}, "Шрифт X не подключен"_cp},
      {{{"X", {}, {}}, {"", {}, {}}}, "Не подключены шрифты: X, без имени"_cp},
      {{{"X", {"A", "B"}, {}}, {"Y", {"A", "B"}, {}}, {"Z", {"A", "B"}, {}}},
       "Не подключены шрифты: X, Y, Z"_cp + head + "A\nB"},
      {{{"X", {"A", "B"}, {}}, {"Y", {"B"}, {}}, {"Z", {"A", "B"}, {}}, {"W", {}, {}}},
       "Не подключены шрифты: X, Y, Z, W"_cp + head + "X, Z: A, B\nY: B"},
  };
  for (const auto& c : cases) EXPECT_EQ(TMissingFonts::Message(c.Fonts), c.Text);

  // A long list of places is cut on its line too.
  std::vector<std::string> places;
  for (int i = 1; i <= 12; ++i) places.push_back("r" + std::to_string(i));
  const std::string text = TMissingFonts::Message({{"X", places, {}}, {"Y", {"A"}, {}}});
  EXPECT_NE(text.find("r9, r10, "), std::string::npos) << text;
  EXPECT_EQ(text.find("r11"), std::string::npos) << text;
  EXPECT_NE(text.find("и ещё 2\nY: A"_cp), std::string::npos) << text;
}

TEST(MissingFonts, ALongListOfPlacesIsCut) {
  std::vector<std::string> places;
  for (int i = 1; i <= 12; ++i) places.push_back("r" + std::to_string(i));
  const std::string text = TMissingFonts::Message("X", places);
  EXPECT_NE(text.find("\nr10\n"), std::string::npos);
  EXPECT_EQ(text.find("r11"), std::string::npos);
  EXPECT_NE(text.find("и ещё 2"_cp), std::string::npos) << text;
}

}  // namespace
