// The language text templates dialog: the ten text lines and their numbers
// per language that an inner board shows for one stop event, previewed in the
// board's glyphs with sample values.
#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <string>

#include "model/uSetup.h"
#include "windows/NumberBox.h"

class QLabel;
class QPlainTextEdit;
class QTabBar;
class TAltGlyphEdit;
class TColorSelector;

using TLanguageLines = std::array<std::array<TTemplateStr, kTemplateSlots>, 3>;

class TfrmLanguagesTemplates : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLanguagesTemplates(QWidget* parent = nullptr);
  // Shown, the window takes the size the screen it opens on leaves it.
  void setVisible(bool visible) override;

  // Edits the event slot's lines of a board template; they change only on OK
  // (in memory: the template dialog saves or drops them).
  bool Execute(TScriptTemplate& t, int slot);

  // Replaces the focused line's selection by the colour tag of a palette index.
  void InsertColorTag(int index);
  // The preview of a line as drawn, before it is stretched onto Image1.
  const QImage& PreviewBitmap() const { return preview_; }

  QTabBar* TabSet;
  std::array<TAltGlyphEdit*, kTemplateSlots> Edits{};
  std::array<TNumberBox*, kTemplateSlots> SpinEdits{};
  TColorSelector* clrSelector;
  QLabel* Image1;
  QPlainTextEdit* Memo1;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowLanguage(int lang);
  void TextChanged(int line);
  void Preview(const std::string& line);

  TLanguageLines lines_{};
  int curLang_ = 0;
  TAltGlyphEdit* focused_ = nullptr;
  bool showing_ = false;
  QImage preview_;
};
