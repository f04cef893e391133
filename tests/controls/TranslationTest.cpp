/*
 * Builds English catalogues with msgfmt in a temporary program folder, one for the program's texts
 * and one for Qt's domain, then checks how the translation layer uses them. The checks cover
 * locale\lang.txt choosing the language, Qt texts looked up by their context, and the fallback to
 * the built-in Russian when there is no file, no catalogue, or an empty or unknown code. Separate
 * tests cover reading the first line of lang.txt and the catalogue the build writes beside the
 * tests.
 */
#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <gtest/gtest.h>

#include "controls/Translation.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

namespace {

// A program folder with an English catalogue of a few texts, made by msgfmt
// as the build makes the real one.
class TranslationTest : public ::testing::Test {
 protected:
  // The Qt catalogue gives "&Undo" a QLineEdit context, so only that context is translated.
  void SetUp() override {
    const std::string po =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgid \"Редактор маршрутов\"\nmsgstr \"Route editor\"\n";
    const std::string qtPo =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgctxt \"QLineEdit\"\nmsgid \"&Undo\"\nmsgstr \"&Undo it\"\n";
    MakeCatalogue(lang::kTextDomain, po);
    MakeCatalogue(lang::kQtTextDomain, qtPo);
  }
  // Resets to the built-in texts so a later test does not inherit English.
  void TearDown() override { lang::UseLanguage(""); }

  // Needs msgfmt on the PATH. The paths are single-quoted for the shell, and std::system returning
  // 0 means the catalogue was written.
  void MakeCatalogue(const std::string& domain, const std::string& po) {
    dir.Write(domain + ".po", po);
    std::filesystem::create_directories(dir.Native() / "locale/en/LC_MESSAGES");
    const std::string command = "msgfmt -o '" +
                                (dir.Native() / "locale/en/LC_MESSAGES" / (domain + ".mo")).string() +
                                "' '" + (dir.Native() / (domain + ".po")).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Reads the text back from a window title, so the check covers what a widget actually shows.
  static QString Title() {
    QWidget window;
    window.setWindowTitle(QTr("Редактор маршрутов"));
    return window.windowTitle();
  }

  TTempDir dir;
};

}  // namespace

TEST_F(TranslationTest, LanguageFileChoosesTheCatalogue) {
  // With CRLF endings and two codes, only the first line, "en", counts.
  dir.Write("locale\\lang.txt", "en\r\nru\r\n");
  lang::StartTranslation(dir.Path());
  EXPECT_EQ(Title(), QString("Route editor"));
  // Qt's own texts come from their own domain, by Qt's context.
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QString("&Undo it"));
  // The same source text under another context is not in the catalogue and stays as written.
  EXPECT_EQ(QCoreApplication::translate("QTextEdit", "&Undo"), QString("&Undo"));
  // A text the catalogue lacks stays Russian.
  EXPECT_EQ(QTr("Отмена"), QString("Отмена"));

  // An empty code and a code with no catalogue both fall back to the Russian source text.
  lang::UseLanguage("");
  EXPECT_EQ(Title(), QString("Редактор маршрутов"));
  lang::UseLanguage("xx");
  EXPECT_EQ(Title(), QString("Редактор маршрутов"));
}

// A folder with no catalogues keeps Russian even when "en" is asked for.
TEST_F(TranslationTest, RussianWithoutACatalogue) {
  TTempDir bare;
  lang::InitTranslation(bare.Path());
  lang::UseLanguage("en");
  EXPECT_EQ(Title(), QString("Редактор маршрутов"));

  // No language file: the built-in texts, whatever the catalogues hold.
  lang::StartTranslation(dir.Path());
  EXPECT_EQ(Title(), QString("Редактор маршрутов"));
}

// The first line is trimmed of spaces, tabs and CR, and a leading UTF-8 BOM is dropped. An empty
// first line or an empty file gives an empty code, while a missing file gives nullopt.
TEST_F(TranslationTest, LanguageFileFirstLine) {
  struct {
    const char* content;
    const char* code;
  } cases[] = {
      {"en\r\nde\r\n", "en"}, {"en", "en"}, {" de \t\n", "de"},
      {"\n", ""},             {"", ""},     {"\xEF\xBB\xBF" "en\n", "en"},
  };
  for (const auto& c : cases) {
    dir.Write("locale\\lang.txt", c.content);
    EXPECT_EQ(lang::ReadLanguageFile(dir.Path()), std::optional<std::string>(c.code)) << c.content;
  }
  TTempDir empty;
  EXPECT_EQ(lang::ReadLanguageFile(empty.Path()), std::nullopt);
}

// Depends on the build output one folder above the working directory. The check is that the real
// catalogue translates the dialog-button texts and that "" returns to Russian.
TEST(BuiltCatalogue, TranslatesTheDialogButtons) {
  // The build writes locale/ beside the tests' folder.
  const auto built = std::filesystem::current_path().parent_path();
  ASSERT_TRUE(std::filesystem::exists(built / "locale/en/LC_MESSAGES/route_editor.mo"));
  lang::InitTranslation(fsys::ProgramPath(built));
  lang::UseLanguage("en");
  EXPECT_EQ(QTr("&Да"), QString("&Yes"));
  EXPECT_EQ(QTr("О&тмена"), QString("&Cancel"));
  EXPECT_EQ(QTr("Ошибка"), QString("Error"));
  lang::UseLanguage("");
  EXPECT_EQ(QTr("&Да"), QString("&Да"));
}
