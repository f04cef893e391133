/*
 * Dialogs of the font editor, and the grid widget one of them edits with. TGlyphGridView draws a
 * TGlyphGrid owned by TEditForm into an off-screen image: everything when its size changes, and
 * one cell when the grid reports a change through OnPaint. Mouse presses, moves and releases go to
 * the grid. TEditForm loads a glyph's bits into that grid with SetGlyph and gives them back with
 * Bits. TNewCharForm picks a key, with or without Alt, as the code of a glyph; TSizeForm picks a
 * height and width from two scroll bars, and a name.
 */
#include "boards/ui/GlyphDialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

#include "controls/KeyTable.h"
#include "controls/VisBorders.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "controls/VisBtn.h"

namespace {
const QColor kGridLine(0x00, 0x80, 0x00);  // dark green
const QColor kLit(0x00, 0xFF, 0x00);       // lime
}  // namespace

// ---------------------------------------------------------------- grid view

TGlyphGridView::TGlyphGridView(TGlyphGrid& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The grid calls back with the column and row it changed; that cell is redrawn into the image,
  // then the widget repaints.
  grid_.OnPaint = [this](int col, int row) {
    DrawCell(col, row);
    update();
  };
}

void TGlyphGridView::Redraw() {
  // The grid is laid out for the current size first, so that CellRect matches the widget.
  grid_.Layout(width(), height());
  image_ = QImage(size(), QImage::Format_RGB32);
  image_.fill(Qt::black);
  for (int c = 0; c < grid_.Cols; ++c)
    for (int r = 0; r < grid_.Rows; ++r) DrawCell(c, r);
  update();
}

void TGlyphGridView::DrawCell(int col, int row) {
  // Before the first Redraw the image is null, so cell changes reported before that are not drawn.
  if (image_.isNull() || !grid_.Inside(col, row)) return;
  QPainter p(&image_);
  const auto [l, t, r, b] = grid_.CellRect(col, row);
  p.setPen(kGridLine);
  p.setBrush(grid_.Cells[CellIndex(col, row)] ? kLit : QColor(Qt::black));
  // The width and height are one less because a one-pixel pen covers both edges; a cell from 0 to
  // 10 draws pixels 0 to 9.
  p.drawRect(l, t, r - l - 1, b - t - 1);
}

void TGlyphGridView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A size change rebuilds the whole image the next time the widget paints.
  if (image_.size() != size()) Redraw();
  p.drawImage(0, 0, image_);
}

void TGlyphGridView::mousePressEvent(QMouseEvent* e) {
  // Only the left and right buttons act; the grid is told whether it was the left one.
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  const QPoint pt = e->position().toPoint();
  grid_.MouseDown(pt.x(), pt.y(), e->button() == Qt::LeftButton);
}

void TGlyphGridView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  grid_.MouseMove(pt.x(), pt.y());
}

void TGlyphGridView::mouseReleaseEvent(QMouseEvent*) { grid_.MouseUp(); }

// ---------------------------------------------------------------- TEditForm

TEditForm::TEditForm(QWidget* parent) : TFramedDialog(parent, QSize(800, 370), true) {
  setWindowTitle(QTr("Символ для редактирования:"));
  AddLabel(QTr("Символ для редактирования:"), QRect(15, 10, 230, 24), true);
  lblName = AddLabel(QString(), QRect(250, 10, 200, 24), true);
  lblName2 = AddLabel(QString(), QRect(560, 322, 200, 24));
  Image = new TGlyphGridView(Grid, Frame());
  Image->setObjectName("Image");
  Image->setGeometry(15, 44, 769, 257);
  OkBtn = AddButton("&Ок", QRect(240, 318, 120, 30), mr::Ok, "OkBtn");
  CancelBtn = AddButton("О&тмена", QRect(400, 318, 120, 30), mr::Cancel, "CancelBtn");
}

void TEditForm::SetGlyph(const std::vector<std::uint8_t>& bits, int cols, int rows,
                         const QString& name) {
  // Drawing is cleared so that a stroke started before this call does not go on into the new
  // glyph.
  Grid.Cols = cols;
  Grid.Rows = rows;
  Grid.Cells = BytesToCells(bits, cols, rows);
  Grid.Drawing = false;
  lblName->setText(name);
  lblName2->setText(name);
  Image->Redraw();
}

// Packs the cells back into bytes using the grid's current column and row counts.
std::vector<std::uint8_t> TEditForm::Bits() const { return CellsToBytes(Grid.Cells, Grid.Cols, Grid.Rows); }

void TEditForm::showEvent(QShowEvent* e) {
  // Redrawn on showing, once the widget has its final size.
  Image->Redraw();
  TFramedDialog::showEvent(e);
}

// ---------------------------------------------------------------- TNewCharForm

TNewCharForm::TNewCharForm(QWidget* parent) : TFramedDialog(parent, QSize(420, 150), true) {
  setWindowTitle(QTr("Выберите на клавиатуре символ для редактирования"));
  AddLabel(QTr("Выберите на клавиатуре символ для редактирования"), QRect(10, 12, 400, 22), true)
      ->setAlignment(Qt::AlignCenter);
  Label1 = AddLabel(QString(), QRect(10, 46, 400, 28), true);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont big = Label1->font();
  big.setPointSize(big.pointSize() + 6);
  Label1->setFont(big);
  Label2 = AddLabel(QString(), QRect(300, 112, 100, 20));
  Label2->setObjectName("Label2");
  // Drawn as a plain button: a disabled one's stipple made "Ок" hard to
  // read. It ends the dialog only once a key is chosen.
  OkBtn = AddButton("&Ок", QRect(150, 104, 120, 30), 0, "OkBtn");
  connect(OkBtn, &TVisBtn::OnClick, this, [this] {
    if (chosen_) done(mr::Ok);
  });
  setFocusPolicy(Qt::StrongFocus);
}

void TNewCharForm::Choose(std::uint8_t c, bool alt) {
  KeyChar = c;
  // Alt is kept as 1 or 0.
  AltFlag = alt ? 1 : 0;
  chosen_ = true;
  // A space is shown as a word and an Alt key gets a prefix; Alt with a gives "ALT+a". Both labels
  // show the same text.
  QString shown = c == ' ' ? QTr("Пробел") : ToQString(std::string(1, static_cast<char>(c)));
  if (alt) shown = QStringLiteral("ALT+") + shown;
  Label1->setText(shown);
  Label2->setText(shown);
}

bool TNewCharForm::event(QEvent* e) {
  // Keys reach the dialog before the buttons take Enter or Escape for
  // themselves, and Alt chords before the shortcut handling eats them.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Accepting an Alt chord here makes it arrive as a key press instead of firing an accelerator
    // such as the OK button's.
    if (k->modifiers() & Qt::AltModifier) {
      e->accept();
      return true;
    }
  }
  return TFramedDialog::event(e);
}

void TNewCharForm::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (e->key() == Qt::Key_Escape) {
    // Escape is left to the base dialog.
    TFramedDialog::keyPressEvent(e);
    return;
  }
  if (enter) {
    // Enter (with Alt too) confirms the choice so far without changing it.
    if (chosen_) done(mr::Ok);
    return;
  }
  if (e->modifiers() & Qt::AltModifier) {
    // Alt alone is no choice: it counts only with a glyph key.
    if (char c = keys::UsCharOf(*e)) Choose(static_cast<std::uint8_t>(c), true);
    return;
  }
  const QString text = e->text();
  // Only a single printable character is accepted, and only when it converts to a single byte;
  // control characters, DEL and characters that convert to more bytes are ignored.
  if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127) {
    const std::string cp = FromQString(text);
    if (cp.size() == 1) Choose(static_cast<std::uint8_t>(cp[0]), false);
  }
}

// ---------------------------------------------------------------- TSizeForm

TSizeForm::TSizeForm(QWidget* parent) : TFramedDialog(parent, QSize(360, 260), true) {
  setWindowTitle(QTr("Выберите размер шрифта"));
  AddLabel(QTr("Выберите размер шрифта"), QRect(10, 10, 340, 22), true)->setAlignment(Qt::AlignCenter);
  AddLabel(QTr("Высота"), QRect(30, 40, 120, 18));
  AddLabel(QTr("Ширина"), QRect(200, 40, 120, 18));
  HeightSB = new TVisScrollBar(Frame());
  // On the Tab chain: the size is set from the keyboard too.
  HeightSB->setFocusPolicy(Qt::StrongFocus);
  HeightSB->setObjectName("HeightSB");
  HeightSB->setGeometry(30, 62, 16, 80);
  HeightSB->SetMin(kMinHeightPosition);
  HeightSB->SetMax(kMaxHeightPosition);
  HeightSB->SetPosition(-1);
  WidthSB = new TVisScrollBar(Frame());
  WidthSB->setFocusPolicy(Qt::StrongFocus);
  WidthSB->setObjectName("WidthSB");
  WidthSB->setGeometry(200, 62, 16, 80);
  WidthSB->SetMin(kMinWidthPosition);
  WidthSB->SetMax(kMaxWidthPosition);
  WidthSB->SetPosition(-8);
  HBLbl = AddLabel(QString(), QRect(60, 80, 60, 30), true);
  HFLbl = AddLabel(QString(), QRect(60, 112, 60, 18));
  WBLbl = AddLabel(QString(), QRect(230, 80, 60, 30), true);
  WFLbl = AddLabel(QString(), QRect(230, 112, 60, 18));
  AddLabel(QTr("Выберите название шрифта"), QRect(30, 152, 300, 18));
  FontName = new QLineEdit(Frame());
  FontName->setObjectName("FontName");
  FontName->setMaxLength(32);
  FontName->setGeometry(30, 172, 300, 22);
  OkBtn = AddButton("&Ок", QRect(50, 212, 110, 30), mr::Ok, "OkBtn");
  CancelBtn = AddButton("О&тмена", QRect(200, 212, 110, 30), mr::Cancel, "CancelBtn");
  connect(HeightSB, &TVisScrollBar::OnChange, this, &TSizeForm::Changed);
  connect(WidthSB, &TVisScrollBar::OnChange, this, &TSizeForm::Changed);
  // Fills the value labels for the starting positions.
  Changed();
}

// The scroll positions map to sizes through FontHeightOfPosition and FontWidthOfPosition.
int TSizeForm::FontHeight() const { return FontHeightOfPosition(HeightSB->Position()); }
int TSizeForm::FontWidth() const { return FontWidthOfPosition(WidthSB->Position()); }
std::string TSizeForm::Name() const { return FromQString(FontName->text()); }

void TSizeForm::Changed() {
  // Each value goes into a large label and a small one.
  const QString h = QString::number(FontHeight()), w = QString::number(FontWidth());
  HBLbl->setText(h);
  HFLbl->setText(h);
  WBLbl->setText(w);
  WFLbl->setText(w);
}
