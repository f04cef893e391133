#include "controls/Translation.h"

#include <QCoreApplication>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "model/FileSys.h"

#ifdef __GLIBC__
// Bumped to make gettext forget the translations it has looked up already,
// as the gettext manual prescribes after a change of LANGUAGE.
extern "C" int _nl_msg_cat_cntr;
#endif

namespace lang {

namespace {

std::string ProgramDir(const std::string& programDir) {
  return programDir.empty() ? fsys::CurrentDir() : programDir;
}

// glibc ignores LANGUAGE while LC_MESSAGES is the "C" locale; the user's
// locale or, when that is "C" too, C.UTF-8 lets it count. Only LC_MESSAGES
// changes: numbers keep the "." the program relies on.
void LetLanguageCount() {
  const char* current = std::setlocale(LC_MESSAGES, "");
  if (!current || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0)
    std::setlocale(LC_MESSAGES, "C.UTF-8");
}

}  // namespace

TGettextTranslator::TGettextTranslator(const char* domain, bool useContext, QObject* parent)
    : QTranslator(parent), domain_(domain), useContext_(useContext) {}

QString TGettextTranslator::translate(const char* context, const char* sourceText,
                                      const char* /*disambiguation*/, int /*n*/) const {
  if (!sourceText || !*sourceText) return {};
  if (useContext_ && context && *context) {
    // gettext keeps a context as "context\4id".
    const std::string key = std::string(context) + '\004' + sourceText;
    const char* found = dgettext(domain_, key.c_str());
    if (found != key.c_str()) return QString::fromUtf8(found);
  }
  const char* found = dgettext(domain_, sourceText);
  return found == sourceText ? QString() : QString::fromUtf8(found);
}

void InitTranslation(const std::string& programDir) {
  const std::string locale =
      fsys::NativePath(fsys::Join(ProgramDir(programDir), "locale")).string();
  for (const char* domain : {kTextDomain, kQtTextDomain}) {
    bindtextdomain(domain, locale.c_str());
    bind_textdomain_codeset(domain, "UTF-8");
  }
  static TGettextTranslator* program = nullptr;
  static TGettextTranslator* qt = nullptr;
  if (!program && QCoreApplication::instance()) {
    program = new TGettextTranslator(kTextDomain, false, QCoreApplication::instance());
    qt = new TGettextTranslator(kQtTextDomain, true, QCoreApplication::instance());
    QCoreApplication::installTranslator(qt);
    QCoreApplication::installTranslator(program);
  }
}

void UseLanguage(const std::string& code) {
  if (code.empty()) {
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
  } else {
    setenv("LANGUAGE", code.c_str(), 1);
    LetLanguageCount();
  }
#ifdef __GLIBC__
  ++_nl_msg_cat_cntr;
#endif
}

std::optional<std::string> ReadLanguageFile(const std::string& programDir) {
  std::string content;
  if (!fsys::ReadFile(fsys::Join(ProgramDir(programDir), "locale\\lang.txt"), content))
    return std::nullopt;
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);  // a UTF-8 mark from an editor
  std::string line = content.substr(0, content.find_first_of("\r\n"));
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
  return line;
}

void StartTranslation(const std::string& programDir) {
  try {
    InitTranslation(programDir);
    // Without the file the user's locale must not pick a catalogue either.
    UseLanguage(ReadLanguageFile(programDir).value_or(std::string()));
  } catch (...) {
    // The program runs on with its built-in texts.
  }
}

}  // namespace lang

QString QTr(const char* russianUtf8) {
  return QCoreApplication::translate("", russianUtf8);
}
