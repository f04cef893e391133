#include "controls/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The two gettext translators, made once by InitTranslation.
TGettextTranslator* gProgramTexts = nullptr;
TGettextTranslator* gQtTexts = nullptr;

// Qt's texts that its Russian catalogue leaves in Latin letters ("OK" of
// every button box, the file type column of the file choosers), and the
// captions of the font dialogs' buttons, which are written as Qt writes
// them: the program's own buttons say "Ок".
class TRussianSupplement : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    struct TEntry {
      const char* Context;  // nullptr: any
      const char* Source;
      const char* Russian;
    };
    static const TEntry kEntries[] = {
        {nullptr, "OK", "Ок"},
        {nullptr, "Cancel", "Отмена"},
        {"QAbstractFileIconProvider", "Folder", "Папка"},
        {"QAbstractFileIconProvider", "Drive", "Диск"},
        {"QAbstractFileIconProvider", "File", "Файл"},
        {"QAbstractFileIconProvider", "%1 File", "Файл %1"},
    };
    if (!sourceText) return {};
    for (const TEntry& e : kEntries)
      if ((!e.Context || (context && std::strcmp(context, e.Context) == 0)) &&
          std::strcmp(sourceText, e.Source) == 0)
        return QString::fromUtf8(e.Russian);
    return {};
  }
  bool isEmpty() const override { return false; }
};

// Qt's catalogue of the shown language and, for Russian, the captions above;
// searched after the program's own translators.
QTranslator* gQtCatalogue = nullptr;
QTranslator* gRussianSupplement = nullptr;

// Installs the translators for Qt's own texts of language, below the
// gettext ones (Qt asks the last installed first).
void UseQtCatalogue(const QLocale& language) {
  if (!QCoreApplication::instance()) return;
  for (QTranslator** t : {&gRussianSupplement, &gQtCatalogue}) {
    if (!*t) continue;
    QCoreApplication::removeTranslator(*t);
    delete *t;
    *t = nullptr;
  }
  for (QTranslator* t : {static_cast<QTranslator*>(gProgramTexts), static_cast<QTranslator*>(gQtTexts)})
    if (t) QCoreApplication::removeTranslator(t);

  auto* catalogue = new QTranslator(QCoreApplication::instance());
  if (catalogue->load(language, QStringLiteral("qtbase"), QStringLiteral("_"), QtCatalogueFolder())) {
    gQtCatalogue = catalogue;
    QCoreApplication::installTranslator(gQtCatalogue);
  } else {
    delete catalogue;  // Qt's built-in English texts, or the package is missing
  }
  if (language.language() == QLocale::Russian) {
    gRussianSupplement = new TRussianSupplement(QCoreApplication::instance());
    QCoreApplication::installTranslator(gRussianSupplement);
  }
  if (gQtTexts) QCoreApplication::installTranslator(gQtTexts);
  if (gProgramTexts) QCoreApplication::installTranslator(gProgramTexts);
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
  if (!gProgramTexts && QCoreApplication::instance()) {
    gProgramTexts = new TGettextTranslator(kTextDomain, false, QCoreApplication::instance());
    gQtTexts = new TGettextTranslator(kQtTextDomain, true, QCoreApplication::instance());
    QCoreApplication::installTranslator(gQtTexts);
    QCoreApplication::installTranslator(gProgramTexts);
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
  const QLocale shown = ShownLanguage();
  UseQtCatalogue(shown);
  // Widgets made from now on: date pickers name the months in the language.
  QLocale::setDefault(shown);
}

QLocale ShownLanguage() {
  // gettext gives a found catalogue's header for the empty id, and the id
  // itself when no catalogue of the language is there.
  static const char kHeaderId[] = "";
  const char* found = dgettext(kTextDomain, kHeaderId);
  const char* asked = std::getenv("LANGUAGE");
  if (!found || !*found || !asked || !*asked) return QLocale(QLocale::Russian, QLocale::Russia);
  // The catalogue says its language; LANGUAGE may list several.
  const std::string header = found;
  const auto at = header.find("Language: ");
  std::string code(asked, std::strcspn(asked, ":"));
  if (at != std::string::npos) {
    const auto from = at + 10;
    const std::string named = header.substr(from, header.find('\n', from) - from);
    if (!named.empty()) code = named;
  }
  return QLocale(QString::fromStdString(code));
}

QString QtCatalogueFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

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
