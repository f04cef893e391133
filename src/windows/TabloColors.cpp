/*
 * Edits a board's colour words through three layers of widgets. TColorsPreview paints a sample
 * sign from its colours and texts; TColorShape is a colour box that reports the screen point where
 * a mouse button was released. TfTextColor joins two shapes and a preview for one word, holding
 * its text and back colours as palette indices. TTabloColors stacks three of these; its Execute
 * parses the template's words into them, runs modally and on OK writes the words back into the
 * template and the settings.
 */
#include "windows/TabloColors.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "boards/Colors.h"
#include "boards/ui/ColorPickers.h"
#include "controls/DialogService.h"
#include "controls/Translation.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"

// Only the low 16 bits of the palette entry are used, read as RGB565.
QColor PaletteColor(int index) {
  return boardsui::ScreenColor(
      RGB565ToColor(std::uint16_t(GetPalette().GetColor(std::uint8_t(index)) & 0xFFFF)));
}

// ---------------------------------------------------------------- sample sign

TColorsPreview::TColorsPreview(QWidget* parent) : QWidget(parent) { resize(320, 40); }

void TColorsPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont f = font();
  f.setPixelSize(std::max(1, height()));
  p.setFont(f);
  const int W = width(), H = height();
  const int n = p.fontMetrics().horizontalAdvance(numberText_);
  // Side lamps are drawn only for skLeft, each as wide as H times the proportion. For example, H
  // 24 and proportion 1.0 give s 24.
  const int s = kind_ == skLeft ? int(std::lround(H * proportion_)) : 0;
  // With skLeft, W 200, H 24 and s 24, the number cell runs from 24 to 24+n and the text cell has
  // 200-48-n pixels, ending at 176 where the right lamp starts. skNone gives W-n, and skBoth gives
  // W-2n between the two number cells.
  const int textWidth = kind_ == skNone ? W - n : kind_ == skLeft ? W - 2 * s - n : W - 2 * n;
  auto cell = [&](int x, int w, const QColor& back, const QColor& pen, const QString& text) {
    const QRect r(x, 0, w, H);
    p.fillRect(r, back);
    p.setPen(pen);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  // skBoth shows the number twice, at both ends, on the left and right colours, and has no lamps;
  // in the other kinds one number cell sits right after the left lamp, or at 0 when there is none.
  if (kind_ == skBoth) {
    cell(0, n, left_, number_, numberText_);
    cell(W - n, n, right_, number_, numberText_);
  } else {
    if (kind_ == skLeft) {
      p.fillRect(QRect(0, 0, s, H), left_);
      p.fillRect(QRect(W - s, 0, s, H), right_);
    }
    cell(s, n, numberBack_, number_, numberText_);
  }
  // The text always starts at s+n; in skBoth s is 0, so it follows the left number cell.
  cell(s + n, textWidth, textBack_, text_, textText_);
}

// ---------------------------------------------------------------- one colour word

TColorShape::TColorShape(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setFixedSize(40, 24);
  // Without this, the Window colour that SetBrush puts in the palette would not fill the frame.
  setAutoFillBackground(true);
}

void TColorShape::SetBrush(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, c);
  setPalette(pal);
}

void TColorShape::mouseReleaseEvent(QMouseEvent* e) {
  // The global point is passed on so the picker opens where the user clicked on screen.
  emit Released(e->globalPosition().toPoint());
}

TfTextColor::TfTextColor(const QString& caption, QWidget* parent)
    : QWidget(parent), PickColors([](QWidget* owner, int word, QPoint at) {
        TColorSelector2Form picker(owner);
        return int(picker.Execute(std::uint16_t(word), at.x(), at.y()));
      }) {
  auto* box = new QGroupBox(caption, this);
  sTextColor = new TColorShape(box);
  sTextColor->setObjectName("sTextColor");
  sBackColor = new TColorShape(box);
  sBackColor->setObjectName("sBackColor");
  preview = new TColorsPreview(box);
  preview->setObjectName("preview");
  preview->setFixedSize(200, 24);
  preview->SetNumber("25");
  preview->SetText(QTr("Текст"));
  preview->SetSofitKind(TColorsPreview::skNone);
  auto* row = new QHBoxLayout(box);
  row->addWidget(new QLabel(QTr("Цвет шрифта"), box));
  row->addWidget(sTextColor);
  row->addWidget(new QLabel(QTr("Цвет фона"), box));
  row->addWidget(sBackColor);
  row->addStretch();
  row->addWidget(preview);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  connect(sTextColor, &TColorShape::Released, this, &TfTextColor::Pick);
  connect(sBackColor, &TColorShape::Released, this, &TfTextColor::Pick);
  SetTextColor(0);
  SetBackColor(0);
}

void TfTextColor::SetTextColor(int i) {
  pair_.Text = i;
  sTextColor->SetBrush(PaletteColor(i));
  preview->SetTextColor(PaletteColor(i));
}

void TfTextColor::SetBackColor(int i) {
  pair_.Back = i;
  sBackColor->SetBrush(PaletteColor(i));
  preview->SetTextBackColor(PaletteColor(i));
}

void TfTextColor::SetBackColorAllowed(bool b) {
  backAllowed_ = b;
  // Forbidding a back colour also resets it to index 0.
  if (!b) SetBackColor(0);
}

void TfTextColor::Pick(QPoint at) {
  if (!PickColors) return;
  // Both shapes edit the same pair. The word is packed as text x 256 + back, so text 3 and back 1
  // give 769; ColorPairFromPicker splits the answer again, taking backAllowed_ into account.
  const TColorPair picked =
      ColorPairFromPicker(PickColors(this, pair_.Text * 256 + pair_.Back, at), backAllowed_);
  SetTextColor(picked.Text);
  SetBackColor(picked.Back);
}

// ---------------------------------------------------------------- the dialog

TTabloColors::TTabloColors(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QTr("Настройка цветов табло"));
  NumberColor = new TfTextColor(QTr("Номер маршрута:"), this);
  NumberColor->setObjectName("NumberColor");
  StopColor = new TfTextColor(QTr("Начальная/конечная остановка"), this);
  StopColor->setObjectName("StopColor");
  ListColor = new TfTextColor(QTr("Список остановок"), this);
  ListColor->setObjectName("ListColor");
  btnOk = new QPushButton(QTr("&Ок"), this);
  btnOk->setObjectName("btnOk");
  btnCancel = new QPushButton(QTr("О&тмена"), this);
  btnCancel->setObjectName("btnCancel");
  btnOk->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  for (TfTextColor* f : {NumberColor, StopColor, ListColor}) layout->addWidget(f);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TTabloColors::Execute(int board, TScriptTemplate& t) {
  // A back colour is allowed only for a board index in range whose TabloBgColor entry is set.
  const bool backAllowed = board >= 0 && board < kBoardCount && TabloBgColor[board];
  // Each frame is paired with the template string it edits in place.
  const std::pair<TfTextColor*, std::string*> words[] = {
      {NumberColor, &t.NumberColor}, {StopColor, &t.StopColor}, {ListColor, &t.ListColor}};
  for (const auto& [frame, word] : words) {
    const TColorPair pair = ParseColorWord(*word);
    frame->SetTextColor(pair.Text);
    frame->SetBackColor(pair.Back);
    // This comes after SetBackColor, so on a board without a back colour the parsed back index is
    // replaced by 0.
    frame->SetBackColorAllowed(backAllowed);
  }
  // The lambda holds the OK step: the words are rebuilt from the frames' indices and written into
  // t.
  return RunModal(*this, [&] {
    for (const auto& [frame, word] : words)
      *word = MakeColorWord({frame->TextColor(), frame->BackColor()}, backAllowed);
    // Without settings, or with a board index out of range, only t changes.
    if (!Setup || board < 0 || board >= kBoardCount) return;
    // The settings hold what the files hold while the template dialog is
    // open (it edits copies), so this save adds the colours alone.
    CopyColorWords(t, Setup->Templates[board]);
    Setup->Save(true);  // a failure is told through the message sink
  });
}
