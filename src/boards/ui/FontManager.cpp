/*
 * Edits one font glyph by glyph in a frameless modal window shaped as a body with a rounded tab
 * above it. The font lives in font_ and the selection in Current. Each handler changes the font
 * through the font-editing helpers, sets Modified, and then refreshes the glyph list and the two
 * previews through DrawGlyph, FormActivate or an update of the list. The list view reads the
 * form's font, selection and scroll position each time it paints. Loading a file replaces font_
 * and calls Reset. Closing by the buttons, Escape or a close event goes through CanClose, which
 * offers to save while Modified is set.
 */
#include "boards/ui/FontManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "boards/ui/GlyphDialogs.h"
#include "boards/ui/SavePrompt.h"
#include "controls/ControlPaint.h"
#include "controls/DialogService.h"
#include "controls/ModalWindows.h"
#include "controls/QORLabel.h"
#include "controls/QtString.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"
#include "controls/VisBorders.h"
#include "controls/VisBtn.h"
#include "controls/VisSkin.h"

namespace {

// The two border colours shared by both frames, the title labels and the skin buttons.
constexpr TColor kYellow = 0x00FFFF, kOlive = 0x008080;
const QColor kListBack(64, 0, 0);  // the list's dark background (colour 64)
const QColor kListText(0, 255, 0);
const QColor kSelectedBack(0x38, 0x00, 0x98);
// The window as laid out: a body below a tab of kTabHeight, which overlaps
// the body's top by kTabOverlap. On a smaller screen the body scrolls.
constexpr int kWidth = 800, kHeight = 608, kTabHeight = 50, kTabOverlap = 25;
// The most height the list may take; FormActivate shrinks the list to whole rows within it.
constexpr int kListArea = 532;  // the height the glyph list may take

}  // namespace

// The glyph list: one row per glyph from the scroll position.
class TGlyphListView : public QWidget {
 public:
  // Keeps the form so painting can read its font, selection and scroll bar, and so clicks go back
  // to it; the constructor then moves the widget into the frame.
  explicit TGlyphListView(TMainForm* form) : QWidget(form), form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A bold 16-pixel fixed-pitch font, so that every row's text lines up.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kListBack);
    const TMyFont& font = form_->Font();
    const int rowHeight = ListRowHeight(font);
    // The scroll position is the index of the first glyph shown; without a scroll bar the list
    // starts at glyph 0.
    const int first = form_->VisScrollBar1 ? form_->VisScrollBar1->Position() : 0;
    // Stops at the last glyph or at the first row that would start below the widget; with 20-pixel
    // rows and a height of 100, rows 0 to 4 are drawn.
    for (int r = 0; first + r < font.Count() && r * rowHeight < height(); ++r) {
      const int i = first + r;
      const QRect row(0, r * rowHeight, width(), rowHeight);
      // Current is 1-based, so the row of index i is the selected one when i + 1 equals Current.
      if (i + 1 == form_->Current) p.fillRect(row, kSelectedBack);
      p.setPen(kListText);
      p.drawText(row.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 ToQString(ListRowText(i, *font.Glyph(i))));
    }
  }
  // Only the y coordinate is passed; the form maps it to a glyph using the list height and the
  // scroll position.
  void mousePressEvent(QMouseEvent* e) override { form_->ListClick(e->position().toPoint().y()); }

 private:
  TMainForm* form_;
};

// The selected glyph, enlarged to fill the picture or at actual size.
class TGlyphPicture : public QWidget {
 public:
  TGlyphPicture(QWidget* parent, bool enlarged) : QWidget(parent), enlarged_(enlarged) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Holds its own copy of the packed bits and the glyph size until the next call, then schedules a
  // repaint.
  void SetGlyph(const std::vector<std::uint8_t>& bits, int w, int h) {
    bits_ = bits;
    w_ = w;
    h_ = h;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // An empty glyph, or no selection, leaves just the black fill.
    if (bits_.empty() || w_ <= 0 || h_ <= 0) return;
    // Enlarged, the cell is the largest whole scale that fits both ways, at least 1; an 8 by 8
    // glyph in 434 by 290 gives min(54, 36) = 36. At actual size each cell is one pixel.
    const int cell = enlarged_ ? std::max(1, std::min(width() / w_, height() / h_)) : 1;
    // Centres the glyph; in the example above, ox = (434 - 288) / 2 = 73 and oy = (290 - 288) / 2
    // = 1.
    const int ox = (width() - cell * w_) / 2, oy = (height() - cell * h_) / 2;
    const TGlyphCells cells = BytesToCells(bits_, w_, h_);
    for (int x = 0; x < w_; ++x)
      for (int y = 0; y < h_; ++y) {
        const QRect r(ox + x * cell, oy + y * cell, cell, cell);
        if (cells[CellIndex(x, y)]) p.fillRect(r, QColor(0, 255, 0));
        // Cell outlines are drawn only when cells are at least 4 pixels wide, so that small cells
        // are not covered by their borders.
        if (enlarged_ && cell >= 4) {
          p.setPen(QColor(0, 0x60, 0));
          p.drawRect(r.adjusted(0, 0, -1, -1));
        }
      }
  }

 private:
  bool enlarged_;
  std::vector<std::uint8_t> bits_;
  int w_ = 0, h_ = 0;
};

// font_ starts as an 8 by 8 TMyFont, so that painting and Font() have a font before any file is
// loaded.
TMainForm::TMainForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      font_(std::make_unique<TMyFont>(8, 8)),
      frame_(new TCustomVisBorders(this)) {
  setWindowTitle(QTr("Редактор шрифта"));
  // The frame is shorter by the overlap because the body starts kTabOverlap pixels down (608 - 25
  // = 583).
  frame_->resize(kWidth, kHeight - kTabOverlap);
  body_ = ScrollingBody(this, frame_);
  auto* tabFrame = new TCustomVisBorders(this);
  tabFrame->setGeometry(150, 0, 500, kTabHeight);
  setFixedSize(kWidth, kHeight);
  for (TCustomVisBorders* f : {frame_, tabFrame}) {
    f->SetBackColor(0);
    f->SetColorBorder1(kYellow);
    f->SetColorBorder2(kOlive);
    f->SetCanCarry(ccYes);
  }
  // Raised so that the tab is drawn over the body where the two overlap.
  tabFrame->raise();

  auto label = [&](QWidget* parent, const QRect& r) { return NewCarryingTitle(parent, r, kYellow, kOlive); };
  Label1 = label(tabFrame, QRect(60, 6, 380, 20));
  Label1->setObjectName("Label1");
  Label2 = label(tabFrame, QRect(60, 26, 380, 18));
  Label2->setObjectName("Label2");
  // A double-click on the name opens the name editor through eventFilter.
  Label1->installEventFilter(this);
  FontName = new QLineEdit(tabFrame);
  FontName->setObjectName("FontName");
  FontName->setMaxLength(32);
  FontName->setGeometry(60, 12, 380, 24);
  // Hidden until Label1 is double-clicked; ShowName hides it again.
  FontName->hide();
  FontName->installEventFilter(this);

  auto button = [&](QWidget* parent, const char* caption, const QRect& r, const char* name) {
    return NewSkinButton(parent, QTr(caption), r, name);
  };
  MinimizeBtn = button(tabFrame, "_", QRect(446, 14, 22, 22), "MinimizeBtn");
  CloseBtn = button(tabFrame, "X", QRect(472, 14, 22, 22), "CloseBtn");

  // Built with the form as its parent, because the view's constructor takes a TMainForm, and then
  // put in the frame beside the scroll bar.
  Image2 = new TGlyphListView(this);
  Image2->setParent(frame_);
  Image2->setObjectName("Image2");
  Image2->setGeometry(16, 34, 300, kListArea);
  VisScrollBar1 = new TVisScrollBar(frame_);
  VisScrollBar1->setObjectName("VisScrollBar1");
  VisScrollBar1->setGeometry(318, 34, 16, 532);
  Image3 = new TGlyphPicture(frame_, true);
  Image3->setGeometry(350, 34, 434, 290);
  Image4 = new TGlyphPicture(frame_, false);
  Image4->setGeometry(350, 330, 434, 64);

  const int bx = 350, bw = 212, bh = 30;
  NewCharBtn = button(frame_, "&Добавить символ", QRect(bx, 404, bw, bh), "NewCharBtn");
  EditBtn = button(frame_, "&Редактировать символ", QRect(bx + 222, 404, bw, bh), "EditBtn");
  DeleteBtn = button(frame_, "&Удалить символ", QRect(bx, 440, bw, bh), "DeleteBtn");
  ExportBtn = button(frame_, "&Экспортировать символ", QRect(bx + 222, 440, bw, bh), "ExportBtn");
  ImportBtn = button(frame_, "&Импортировать символ", QRect(bx, 476, bw, bh), "ImportBtn");
  btnCopy = button(frame_, "&Копировать символ", QRect(bx + 222, 476, bw, bh), "btnCopy");
  btnPaste = button(frame_, " &Вставить  символ", QRect(bx, 512, bw, bh), "btnPaste");
  btnClose = button(frame_, "Вы&ход", QRect(bx + 222, 512, bw, bh), "btnClose");

  connect(VisScrollBar1, &TVisScrollBar::OnChange, this, &TMainForm::VisScrollBar1Change);
  connect(NewCharBtn, &TVisBtn::OnClick, this, &TMainForm::NewCharBtnClick);
  connect(EditBtn, &TVisBtn::OnClick, this, &TMainForm::EditBtnClick);
  connect(DeleteBtn, &TVisBtn::OnClick, this, &TMainForm::DeleteBtnClick);
  connect(ExportBtn, &TVisBtn::OnClick, this, &TMainForm::ExportBtnClick);
  connect(ImportBtn, &TVisBtn::OnClick, this, &TMainForm::ImportBtnClick);
  connect(btnCopy, &TVisBtn::OnClick, this, &TMainForm::btnCopyClick);
  connect(btnPaste, &TVisBtn::OnClick, this, &TMainForm::btnPasteClick);
  // Exit and the X button both go through reject, so the save prompt is asked before closing.
  connect(btnClose, &TVisBtn::OnClick, this, &TMainForm::reject);
  connect(CloseBtn, &TVisBtn::OnClick, this, &TMainForm::reject);
  // Modal: minimised alone it would leave the windows under it locked.
  connect(MinimizeBtn, &TVisBtn::OnClick, this, [this] { MinimiseWithOwners(*this); });
  // Fits the list and fills in the labels for the initial font before the window is first shown.
  Reset();
}

TMainForm::~TMainForm() = default;

// Clears the selection, the modified flag and the scroll position, then shows the font's name and
// size and re-fits the list.
void TMainForm::Reset() {
  Current = 0;
  Modified = false;
  VisScrollBar1->SetPosition(0);
  ShowName();
  FormActivate();
}

void TMainForm::ShowName() {
  const QString name = ToQString(font_->Name());
  Label1->setText(name);
  // The size line reads, for example, "8 x 8" (width first).
  Label2->setText(QStringLiteral("%1 x %2").arg(font_->GetWidth()).arg(font_->GetHeight()));
  Label1->show();
  Label2->show();
  FontName->hide();
}

// font_ is replaced only when the file was read, so a failed load keeps the old font, selection
// and Modified flag.
bool TMainForm::LoadFont(const std::string& fileName) {
  std::string error;
  std::unique_ptr<TMyFont> f = TMyFont::CreateFromFile(fileName, &error);
  if (!f) {
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), ToQString(error), TMsgButtons::Ok);
    return false;
  }
  font_ = std::move(f);
  Reset();
  return true;
}

bool TMainForm::EditFont(const std::string& fileName) {
  if (!LoadFont(fileName)) return false;
  // The modal result is not used; true only means the window was shown.
  Dialogs().Exec(*this);
  return true;
}

// Modified is cleared only when the write succeeds, so a failed save still prompts on close.
bool TMainForm::SaveFont() {
  std::string error;
  if (!font_->Save(&error)) {
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), ToQString(error), TMsgButtons::Ok);
    return false;
  }
  Modified = false;
  return true;
}

void TMainForm::FormActivate() {
  // Whole rows only: a row cut at the bottom would show a glyph half, and a
  // click there would choose it.
  const int row = ListRowHeight(*font_);
  // At least one row, even when none fits; if 26 rows of 20 pixels fit, the list becomes 520 high
  // and leaves the rest of kListArea empty.
  Image2->resize(Image2->width(), std::max(1, ListVisibleRows(*font_, kListArea)) * row);
  // The scroll bar follows the list's height, and its maximum is then taken from that same height.
  VisScrollBar1->resize(VisScrollBar1->width(), Image2->height());
  VisScrollBar1->SetMax(ListScrollMax(*font_, Image2->height()));
  DrawGlyph();
  Image2->update();
}

void TMainForm::setVisible(bool visible) {
  // Fits only on the change from hidden to shown, not on every call.
  if (visible && !isVisible()) FitOnScreen(*this, QSize(kWidth, kHeight));
  QDialog::setVisible(visible);
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  // The window: the body and a rounded tab above its middle.
  body_->setGeometry(0, kTabOverlap, width(), height() - kTabOverlap);
  // The window mask is the body rectangle joined with a tab of 15-pixel corners whose lower part
  // overlaps the body; everything outside is cut away.
  QPainterPath shape;
  shape.addRect(0, kTabOverlap, width(), height() - kTabOverlap);
  QPainterPath tab;
  tab.addRoundedRect(150, 0, 500, kTabHeight, 15, 15);
  setMask(QRegion(shape.united(tab).toFillPolygon().toPolygon()));
  QDialog::resizeEvent(e);
}

void TMainForm::showEvent(QShowEvent* e) {
  // Re-fits the list and previews each time the window is shown, because the font may have been
  // loaded while it was hidden.
  FormActivate();
  QDialog::showEvent(e);
}

void TMainForm::VisScrollBar1Change() { Image2->update(); }

void TMainForm::ListClick(int y) {
  // No glyph under the point, such as below the last row, leaves the selection unchanged; the list
  // repaints either way.
  if (auto n = ListClickGlyph(*font_, y, Image2->height(), VisScrollBar1->Position())) {
    Current = *n;
    DrawGlyph();
  }
  Image2->update();
}

void TMainForm::DrawGlyph() {
  // Current - 1 turns the 1-based selection into the font's 0-based index.
  const TMyChar* g = Current > 0 ? font_->Glyph(Current - 1) : nullptr;
  // An empty bit vector makes both pictures draw only their black background.
  const std::vector<std::uint8_t> none;
  for (TGlyphPicture* p : {Image3, Image4})
    p->SetGlyph(g ? g->Bits : none, font_->GetWidth(), font_->GetHeight());
}

// True only for Yes; No, or closing the box, abandons the action.
bool TMainForm::ConfirmRenumbering() {
  return Dialogs().Message(this, TMsgKind::Confirm, QTr("Предупреждение"),
                           QTr("Номера специальных символов после этого места изменятся, и коды "
                               "/# в сохранённых сценариях покажут другие символы. Продолжить?"),
                           TMsgButtons::YesNo) == TMsgResult::Yes;
}

void TMainForm::NewCharBtnClick() {
  TNewCharForm dialog(this);
  // Nothing happens unless the dialog ended with OK and a key was chosen.
  if (Dialogs().Exec(dialog) != mr::Ok || !dialog.Chosen()) return;
  const std::uint8_t code = dialog.KeyChar, flag = dialog.AltFlag;
  // A code and Alt flag already in the font skip both the limit check and the renumbering warning;
  // AddOrSelectGlyph reports through Added whether it added a glyph.
  if (!FindGlyph(*font_, code, flag)) {
    if (font_->Count() >= kMaxGlyphs) {
      Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"),
                        QTr("В шрифте уже 255 символов: больше добавить нельзя"), TMsgButtons::Ok);
      return;
    }
    if (AddRenumbersSpecials(*font_, code, flag) && !ConfirmRenumbering()) return;
  }
  TAddGlyphResult r = AddOrSelectGlyph(*font_, code, flag);
  if (r.Added) Modified = true;
  Current = r.Current;
  // The maximum is updated first, so that the position set next is within range for a longer list.
  VisScrollBar1->SetMax(ListScrollMax(*font_, Image2->height()));
  VisScrollBar1->SetPosition(ListScrollToShow(*font_, Current, Image2->height()));
  DrawGlyph();
  Image2->update();
}

void TMainForm::EditBtnClick() {
  const TMyChar* g = Current > 0 ? font_->Glyph(Current - 1) : nullptr;
  if (!g) return;
  TEditForm dialog(this);
  dialog.SetGlyph(g->Bits, font_->GetWidth(), font_->GetHeight(), ToQString(GlyphDisplayName(*g)));
  if (Dialogs().Exec(dialog) != mr::Ok) return;
  // The edited bits replace those of the selected glyph; a cancelled edit leaves the font and
  // Modified unchanged.
  font_->SetGlyphBits(Current - 1, dialog.Bits());
  Modified = true;
  DrawGlyph();
}

void TMainForm::DeleteBtnClick() {
  // Covers no selection as well as a selection past the end.
  if (Current < 1 || Current > font_->Count()) return;
  if (DeleteRenumbersSpecials(*font_, Current) && !ConfirmRenumbering()) return;
  // DeleteSelectedGlyph returns the selection to use after the deletion.
  Current = DeleteSelectedGlyph(*font_, Current);
  Modified = true;
  // The glyph count changed, so the list height, scroll range and previews are all recomputed.
  FormActivate();
}

QImage TMainForm::GlyphImage() const {
  const TMyChar* g = Current > 0 ? font_->Glyph(Current - 1) : nullptr;
  if (!g) return {};
  // One image pixel for each glyph cell, the size of the font.
  QImage img(font_->GetWidth(), font_->GetHeight(), QImage::Format_RGB32);
  GlyphToPicture(g->Bits, font_->GetWidth(), font_->GetHeight(),
                 [&img](int x, int y, TRgb c) { img.setPixel(x, y, qRgb(c.R, c.G, c.B)); });
  return img;
}

void TMainForm::SetGlyphFromImage(const QImage& image) {
  // No selection, a selection past the end, or a null image, such as an empty clipboard, changes
  // nothing.
  if (Current < 1 || Current > font_->Count() || image.isNull()) return;
  // Converted to a single format, so that the pixel reader below sees any source image the same
  // way.
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  font_->SetGlyphBits(Current - 1,
                      GlyphFromPicture(font_->GetWidth(), font_->GetHeight(), img.width(),
                                       img.height(), [&img](int x, int y) {
                                         const QRgb p = img.pixel(x, y);
                                         return TRgb{static_cast<std::uint8_t>(qRed(p)),
                                                     static_cast<std::uint8_t>(qGreen(p)),
                                                     static_cast<std::uint8_t>(qBlue(p))};
                                       }));
  Modified = true;
  DrawGlyph();
}

void TMainForm::ExportBtnClick() {
  const QImage img = GlyphImage();
  if (img.isNull()) return;
  TFileDialogParams params;
  params.Filter = QTr("Рисунки (*.bmp)") + QStringLiteral("|*.bmp");
  params.DefaultExt = QStringLiteral("bmp");
  const QString file = Dialogs().SaveFile(this, params);
  if (file.isEmpty()) return;
  if (!img.save(file, "BMP"))
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), QTr("Не удалось записать файл ") + file,
                      TMsgButtons::Ok);
}

void TMainForm::ImportBtnClick() {
  if (Current < 1) return;
  TFileDialogParams params;
  params.Filter = QTr("Рисунки (*.bmp)") + QStringLiteral("|*.bmp");
  params.DefaultExt = QStringLiteral("bmp");
  // Only the first chosen file is read.
  const QStringList files = Dialogs().OpenFiles(this, params, false);
  if (files.isEmpty()) return;
  QImage img;
  if (!img.load(files.front())) {
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"),
                      QTr("Не удалось прочитать рисунок ") + files.front(), TMsgButtons::Ok);
    return;
  }
  SetGlyphFromImage(img);
}

void TMainForm::btnCopyClick() {
  const QImage img = GlyphImage();
  // With no glyph selected, the clipboard is left as it was.
  if (!img.isNull()) QApplication::clipboard()->setImage(img);
}

void TMainForm::btnPasteClick() {
  if (Current < 1) return;
  SetGlyphFromImage(QApplication::clipboard()->image());
}

// Swaps the two labels for the name editor, filled with the current name.
void TMainForm::Label1DblClick() {
  Label1->hide();
  Label2->hide();
  FontName->setText(ToQString(font_->Name()));
  FontName->show();
  FontName->setFocus();
}

void TMainForm::FontNameExit() {
  // Enter and the following focus loss both call this; ShowName hides the editor on the first
  // call, so the second returns here.
  if (!FontName->isVisible()) return;
  const std::string name = FromQString(FontName->text());
  // An unchanged name does not mark the font as modified.
  if (name != font_->Name()) {
    font_->SetName(name);
    Modified = true;
  }
  ShowName();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label1 && event->type() == QEvent::MouseButtonDblClick) Label1DblClick();
  if (watched == FontName) {
    if (event->type() == QEvent::FocusOut) FontNameExit();
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        FontNameExit();
        // Enter is consumed so that it does not also reach the dialog's buttons.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TMainForm::CanClose() {
  if (!Modified) return true;
  // Yes closes only if the save succeeds; No drops the changes, so a later close check does not
  // ask again; Cancel keeps the window open.
  switch (AskSaveChanges(this)) {
    case TSaveAnswer::Yes: return SaveFont();
    case TSaveAnswer::No: Modified = false; return true;
    case TSaveAnswer::Cancel: return false;
  }
  // Reached only for a value outside the three answers; the window stays open.
  return false;
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // An ignored close event keeps the window open.
  if (CanClose())
    QDialog::closeEvent(e);
  else
    e->ignore();
}

void TMainForm::reject() {
  // The dialog is rejected only once CanClose agrees.
  if (CanClose()) QDialog::reject();
}
