// Run-time translation of the interface. The Russian texts in the sources are
// the message ids; a GNU gettext catalogue per language, found below the
// program folder's "locale" as <code>/LC_MESSAGES/<domain>.mo, gives their
// translations. Qt's own texts (the buttons, choosers and menus Qt draws
// itself) come from Qt's catalogue of the same language, and may be amended
// by a text domain of their own, as their ids are Qt's English texts. The
// widgets' locale (month names, number formats) follows the language too.
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>
#include <optional>
#include <string>

namespace lang {

// The program's text domain, shared with the core's translated texts.
inline constexpr char kTextDomain[] = "route_editor";
// The domain of Qt's own texts; their entries carry Qt's context as msgctxt.
inline constexpr char kQtTextDomain[] = "route_editor_qt";

// A translator that asks gettext in one text domain. An untranslated text
// gives an empty QString, so Qt keeps the source text.
class TGettextTranslator : public QTranslator {
  Q_OBJECT
 public:
  TGettextTranslator(const char* domain, bool useContext, QObject* parent = nullptr);
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
  bool isEmpty() const override { return false; }

 private:
  const char* domain_;
  bool useContext_;
};

// Binds both domains to "locale" under the program folder (program path form;
// the current folder when empty), UTF-8, and installs the two translators
// into the application once.
void InitTranslation(const std::string& programDir = {});

// Switches the language of the catalogues. An empty code goes back to the
// built-in Russian texts; a code without a catalogue changes nothing visible.
// Qt's own texts and the default locale of widgets made afterwards take the
// language the program's texts are shown in.
// It changes the process environment: call it before other threads start.
void UseLanguage(const std::string& code);

// The language the program's texts are shown in: Russian unless a catalogue
// of the chosen language was found.
QLocale ShownLanguage();

// Where Qt's own catalogues ("qtbase_ru.qm", ...) are installed.
QString QtCatalogueFolder();

// The language code of "locale\lang.txt" under the program folder: its first
// line without surrounding blanks; none when the file cannot be read.
std::optional<std::string> ReadLanguageFile(const std::string& programDir = {});

// Start-up: InitTranslation, then the language of "locale\lang.txt" when the
// file is there. Nothing here stops the program: any failure leaves the
// built-in texts.
void StartTranslation(const std::string& programDir = {});

}  // namespace lang

// A text of the program through the installed translators, for code outside
// a QObject's tr(); the extraction of the catalogue knows this name.
QString QTr(const char* russianUtf8);
