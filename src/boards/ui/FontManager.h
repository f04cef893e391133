// The font manager (TMainForm): one font file edited glyph by glyph. The
// script editor opens it on the file of the font in use (EditFont) and
// reloads that font when it closes.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "boards/FontEditing.h"

class QLineEdit;
class QScrollArea;
class TCustomVisBorders;
class TQORLabel;
class TVisBtn;
class TVisScrollBar;
class TGlyphListView;
class TGlyphPicture;

class TMainForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Loads the font file and shows the window modally (through the dialog
  // service). A file that cannot be read is reported and not opened. True
  // when the window was shown.
  bool EditFont(const std::string& fileName);
  // Loads the font file into the window without showing it; false (with a
  // message, the font unchanged) when it cannot be read.
  bool LoadFont(const std::string& fileName);
  // Writes the font and its code table; false, with a message, on failure.
  bool SaveFont();
  void DrawGlyph();

  const TMyFont& Font() const { return *font_; }
  TMyFont& Font() { return *font_; }
  int Current = 0;  // the selected glyph (1-based), 0 none
  bool Modified = false;

  // Handlers.
  void FormActivate();
  void VisScrollBar1Change();
  void ListClick(int y);
  void NewCharBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  void ExportBtnClick();
  void ImportBtnClick();
  void btnCopyClick();
  void btnPasteClick();
  void Label1DblClick();
  void FontNameExit();
  // The save prompt when modified; false keeps the window open.
  bool CanClose();

  QWidget* Image2;  // the glyph list
  TVisScrollBar* VisScrollBar1;
  TGlyphPicture* Image3;
  TGlyphPicture* Image4;
  TVisBtn* NewCharBtn;
  TVisBtn* EditBtn;
  TVisBtn* DeleteBtn;
  TVisBtn* ExportBtn;
  TVisBtn* ImportBtn;
  TVisBtn* btnCopy;
  TVisBtn* btnPaste;
  TVisBtn* btnClose;
  TVisBtn* MinimizeBtn;
  TVisBtn* CloseBtn;
  TQORLabel* Label1;
  TQORLabel* Label2;
  QLineEdit* FontName;

 protected:
  void showEvent(QShowEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void reject() override;
  // Shown, the window takes the size the screen it opens on leaves it.
  void setVisible(bool visible) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Reset();
  void ShowName();
  // The picture of the selected glyph, or a null image.
  QImage GlyphImage() const;
  void SetGlyphFromImage(const QImage& image);
  bool ConfirmRenumbering();

  std::unique_ptr<TMyFont> font_;
  TCustomVisBorders* frame_;
  // The body below the tab; it scrolls when the screen is smaller.
  QScrollArea* body_ = nullptr;
};
