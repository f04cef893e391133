// The translation seam: without a catalogue every interface text is its
// Russian self; with one the core's messages come out translated; and
// xgettext finds every text the core marks.
#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/MessageSink.h"
#include "model/Tr.h"
#include "support/TestSupport.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command in a folder; true when it succeeded.
bool RunIn(const std::filesystem::path& dir, const std::string& command) {
  std::string line = "cd '" + dir.string() + "' && " + command;
  return std::system(line.c_str()) == 0;
}

// Makes the catalogue of one language active while it lives, and puts the
// process back as it was (no catalogue, the "C" locale) afterwards.
class TActiveCatalogue {
 public:
  TActiveCatalogue(const std::filesystem::path& localeDir, const char* language) {
    previousDir_ = bindtextdomain(kTextDomain, nullptr);
    bindtextdomain(kTextDomain, localeDir.c_str());
    setenv("LANGUAGE", language, 1);
    // gettext ignores LANGUAGE in the plain "C" locale.
    ok_ = std::setlocale(LC_MESSAGES, "C.UTF-8") != nullptr;
  }
  ~TActiveCatalogue() {
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
    bindtextdomain(kTextDomain, previousDir_.c_str());
  }
  bool Ok() const { return ok_; }

 private:
  std::string previousDir_;
  bool ok_ = false;
};

}  // namespace

TEST(Tr, WithoutACatalogueEveryTextIsItsRussianSelf) {
  TRecordingSink sink;
  ShowError("x");
  ShowWarning("y");
  ASSERT_EQ(sink.Messages.size(), 2u);
  EXPECT_EQ(sink.Messages[0].Caption, "Ошибка"_cp);
  EXPECT_EQ(sink.Messages[1].Caption, "Предупреждение"_cp);
  EXPECT_EQ(TrFormat(Tr("Маршрут не сохранён: %s"), {"диск полон"_cp}),
            "Маршрут не сохранён: диск полон"_cp);
}

TEST(Tr, PatternsTakeTheirNamesInOrderAndNeverReadThemAsPatterns) {
  EXPECT_EQ(TrFormat("%s and %s", {"a", "%s"}), "a and %s");
  EXPECT_EQ(TrFormat("%s, %s", {"a"}), "a, %s");  // a missing name leaves its place
  EXPECT_EQ(TrFormat("no names", {"a"}), "no names");
  EXPECT_EQ(TrFormat("%s%s", {"", "b"}), "b");
}

TEST(Tr, ACatalogueBuiltHereTranslatesACoreMessage) {
  TTempDir dir;
  const std::filesystem::path mo = dir.Native() / "locale" / "en" / "LC_MESSAGES";
  std::filesystem::create_directories(mo);
  std::ofstream(dir.Native() / "en.po")
      << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
         "msgid \"Ошибка\"\nmsgstr \"Error\"\n\n"
         "msgid \"Маршрут не сохранён: %s\"\nmsgstr \"Route not saved: %s\"\n";
  ASSERT_TRUE(RunIn(dir.Native(), std::string("msgfmt -o 'locale/en/LC_MESSAGES/") + kTextDomain +
                                    ".mo' en.po"))
      << "msgfmt (gettext) is needed";
  {
    TActiveCatalogue active(dir.Native() / "locale", "en");
    ASSERT_TRUE(active.Ok());
    TRecordingSink sink;
    ShowError(TrFormat(Tr("Маршрут не сохранён: %s"), {"диск полон"_cp}));
    ShowWarning("y");
    ASSERT_EQ(sink.Messages.size(), 2u);
    EXPECT_EQ(sink.Messages[0].Caption, "Error");
    EXPECT_EQ(sink.Messages[0].Text, "Route not saved: диск полон"_cp);
    // A text the catalogue lacks stays Russian.
    EXPECT_EQ(sink.Messages[1].Caption, "Предупреждение"_cp);
  }
  EXPECT_EQ(Tr("Ошибка"), "Ошибка"_cp);
}

// Every Tr( of the core's sources takes a literal, and xgettext finds each
// line that has one: nothing is marked where the catalogue cannot see it.
TEST(Tr, XgettextFindsEveryMarkedText) {
  const std::filesystem::path src = SourceDir();
  TTempDir dir;
  const std::filesystem::path pot = dir.Native() / "core.pot";
  ASSERT_TRUE(RunIn(src, "find src -name '*.cpp' -o -name '*.h' | sort | xgettext --keyword=Tr "
                       "--from-code=UTF-8 --language=C++ -f - -o '" + pot.string() + "' 2>/dev/null"))
      << "xgettext (gettext) is needed";

  std::set<std::string> marked, bad;
  const std::regex call(R"(\bTr\()");
  for (const auto& e : std::filesystem::recursive_directory_iterator(src / "src")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string rel = std::filesystem::relative(e.path(), src).generic_string();
    if (rel == "src/model/Tr.h" || rel == "src/model/Tr.cpp") continue;
    std::istringstream lines(ReadAll(e.path()));
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
      for (std::sregex_iterator m(line.begin(), line.end(), call), end; m != end; ++m) {
        const std::size_t after = m->position() + m->length();
        (after < line.size() && line[after] == '"' ? marked : bad).insert(rel + ":" + std::to_string(n));
      }
    }
  }
  EXPECT_TRUE(bad.empty()) << "Tr( without a literal at " << *bad.begin();
  EXPECT_GT(marked.size(), 80u);

  std::set<std::string> found;
  std::istringstream potLines(ReadAll(pot));
  std::string line;
  while (std::getline(potLines, line)) {
    if (line.rfind("#: ", 0) != 0) continue;
    std::istringstream refs(line.substr(3));
    for (std::string ref; refs >> ref;) found.insert(ref);
  }
  EXPECT_EQ(found, marked);
}
