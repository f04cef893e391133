/*
 * Edits one event slot of a board template as three languages of lines. The slot is copied into
 * lines_, and the edits and pause boxes show one language at a time. Changes made by the user
 * write back into lines_ through TextChanged and the spin lambda, except while showing_ is set
 * during a refill. The edit that last got focus or a click decides which line is previewed and
 * where colour tags go. Preview expands the line with sample values, draws it glyph by glyph into
 * a half-size image with colour switches, and stretches that image onto Image1.
 */
#include "windows/LanguagesTemplates.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstdint>
#include <vector>

#include "boards/MyFont.h"
#include "boards/ScriptService.h"
#include "boards/ui/ColorPickers.h"
#include "controls/AltGlyphEdit.h"
#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"
#include "model/TemplatePreview.h"
#include "windows/NumberBox.h"
#include "windows/TabloColors.h"

namespace {

constexpr std::uint16_t kPreviewFont = 2;
// Each glyph advances 6 pixels and each wrapped row drops 8. On the 192×32 preview that gives 32
// glyphs per row and 4 rows.
constexpr int kGlyphStep = 6;
constexpr int kLineStep = 8;
// This byte makes the following byte a glyph code that is looked up with flag 1 instead of flag 0.
constexpr int kAltGlyphByte = 0x95;

// Entries are marked for translation only here and are translated when Memo1 is filled.
const char* const kHelp[] = {
    // xgettext:no-c-format
    QT_TR_NOOP("%% - знак процента"),
    QT_TR_NOOP("%num% - номер маршрута"),
    QT_TR_NOOP("%stop% - название остановки"),
    QT_TR_NOOP("%next_stop% - название следующей остановки"),
    QT_TR_NOOP("%start_stop% - название начальной остановки"),
    QT_TR_NOOP("%end_stop% - название конечной остановки"),
    QT_TR_NOOP("%time% - вывод времени"),
    QT_TR_NOOP("%date% - вывод даты в формате ДД.ММ (15.05)"),
    QT_TR_NOOP("%t_out% - температура на улице в формате +ТТ°"),
    QT_TR_NOOP("%t_in% - температура в салоне"),
    QT_TR_NOOP("%list% - список остановок маршрута"),
    QT_TR_NOOP("%key_list% - список ключевых остановок маршрута"),
    QT_TR_NOOP("%r%, %y%, %g% - красный, желтый, зеленый цвет"),
    QT_TR_NOOP("%clr_xx% - цвет палитры с номером xx"),
    QT_TR_NOOP("Короткие сообщения выводятся по центру, длинные - бегущей строкой."),
    QT_TR_NOOP("Число справа - пауза в десятых долях секунды для коротких сообщений; 0 - строка не "
               "выводится."),
    QT_TR_NOOP("%1+%, %1-% - в верхней половине табло с паузой и без паузы"),
    QT_TR_NOOP("%2+%, %2-% - в нижней половине табло с паузой и без паузы"),
    QT_TR_NOOP("(статический текст обрезается, а не бежит)"),
};

// Draws one glyph of the font set with its top left corner at (x, y).
void DrawGlyph(QImage& image, int x, int y, const TMyChar& glyph, int height, QRgb color) {
  // Bytes are stored column by column, height/8 bytes per column, bit 0 at the top. With height
  // 16, byte 5 is column 2, band 1, which covers rows y+8 to y+15. Pixels outside the image are
  // skipped.
  const int bands = height / 8;
  for (int k = 0; k < static_cast<int>(glyph.Bits.size()); ++k) {
    const int col = k / bands, band = k % bands;
    for (int bit = 0; bit < 8; ++bit) {
      const int px = x + col, py = y + band * 8 + bit;
      if ((glyph.Bits[k] >> bit & 1) && image.rect().contains(px, py))
        image.setPixel(px, py, color);
    }
  }
}

}  // namespace

TfrmLanguagesTemplates::TfrmLanguagesTemplates(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QTr("Текстовые шаблоны"));
  TabSet = new QTabBar(this);
  TabSet->setObjectName("TabSet");
  for (const char* t : {QT_TR_NOOP("Язык №1"), QT_TR_NOOP("Язык №2"), QT_TR_NOOP("Язык №3")})
    TabSet->addTab(QTr(t));
  auto* lines = new QGridLayout;
  for (int i = 0; i < kTemplateSlots; ++i) {
    Edits[i] = new TAltGlyphEdit(this);
    Edits[i]->setObjectName(QString("Edit%1").arg(i));
    Edits[i]->installEventFilter(this);
    SpinEdits[i] = new TNumberBox(kTemplateLinePauseRange, this);
    SpinEdits[i]->setObjectName(QString("SpinEdit%1").arg(i));
    // This value is replaced by ShowStored once Execute shows a language.
    SpinEdits[i]->setValue(3);
    lines->addWidget(Edits[i], i, 0);
    lines->addWidget(SpinEdits[i], i, 1);
    connect(Edits[i], &QLineEdit::textChanged, this, [this, i] { TextChanged(i); });
    // Writes go to whichever language is shown. Echoes from ShowStored are skipped through
    // showing_.
    connect(SpinEdits[i], &QSpinBox::valueChanged, this, [this, i](int v) {
      if (!showing_) lines_[curLang_][i].Time = v;
    });
  }
  lines->setColumnMinimumWidth(0, 360);
  clrSelector = new TColorSelector(this);
  clrSelector->setObjectName("clrSelector");
  clrSelector->setFixedSize(clrSelector->Constrained(QSize(384, 140)));
  connect(clrSelector, &TColorSelector::ColorChanged, this,
          [this] { InsertColorTag(clrSelector->SelectedColor()); });
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(384, 64);
  // Half the label's size, 192×32. Preview stretches it twice as large onto the label.
  preview_ = QImage(Image1->width() / 2, Image1->height() / 2, QImage::Format_RGB32);
  auto* help = new QGroupBox(QTr("Подсказка"), this);
  Memo1 = new QPlainTextEdit(help);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  QStringList text;
  for (const char* line : kHelp) text << QTr(line);
  Memo1->setPlainText(text.join('\n'));
  (new QVBoxLayout(help))->addWidget(Memo1);
  auto* ok = new QPushButton(QTr("&Ок"), this);
  auto* cancel = new QPushButton(QTr("О&тмена"), this);

  // The texts scroll when the screen is lower than they are; the buttons
  // stay in sight.
  auto* texts = new QWidget;
  auto* layout = new QGridLayout(texts);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(TabSet, 0, 0);
  layout->addLayout(lines, 1, 0);
  layout->addWidget(clrSelector, 2, 0);
  layout->addWidget(Image1, 3, 0);
  layout->addWidget(help, 0, 1, 4, 1);
  layout->setColumnMinimumWidth(1, 320);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* window = new QVBoxLayout(this);
  window->addWidget(ScrollingPanel(texts, this));
  window->addLayout(buttons);
  connect(TabSet, &QTabBar::currentChanged, this, &TfrmLanguagesTemplates::ShowLanguage);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLanguagesTemplates::setVisible(bool visible) {
  // OpenWithin runs only on the change from hidden to shown, not on repeated show calls.
  if (visible && !isVisible()) OpenWithin(*this);
  QDialog::setVisible(visible);
}

bool TfrmLanguagesTemplates::Execute(TScriptTemplate& t, int slot) {
  // A slot outside the event range returns false without opening the dialog.
  if (slot < 0 || slot >= kTemplateEvents) return false;
  lines_ = t.Str[slot];
  // The preview and colour tags start on the first line of whichever template is opened.
  focused_ = Edits[0];
  TabSet->setCurrentIndex(0);
  // Called directly because setCurrentIndex emits currentChanged only when the index actually
  // changes.
  ShowLanguage(0);
  return RunModal(*this, [&] { t.Str[slot] = lines_; });
}

void TfrmLanguagesTemplates::ShowLanguage(int lang) {
  // Anything outside the three languages of TLanguageLines is ignored.
  if (lang < 0 || lang > 2) return;
  curLang_ = lang;
  // setText and ShowStored emit change signals. This flag keeps those signals from writing the
  // shown values back or re-previewing every line.
  showing_ = true;
  for (int i = 0; i < kTemplateSlots; ++i) {
    Edits[i]->setText(ToQString(lines_[lang][i].S));
    SpinEdits[i]->ShowStored(lines_[lang][i].Time);
  }
  showing_ = false;
  Preview(focused_ ? focused_->Text1251() : std::string());
}

void TfrmLanguagesTemplates::TextChanged(int line) {
  if (showing_) return;
  // The line that changed is previewed, even if focused_ points at another edit.
  lines_[curLang_][line].S = Edits[line]->Text1251();
  Preview(lines_[curLang_][line].S);
}

bool TfrmLanguagesTemplates::eventFilter(QObject* watched, QEvent* e) {
  // Focus or a click on one of the edits makes it the preview source and the target of colour
  // tags. The event is not consumed.
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonRelease)
    for (TAltGlyphEdit* edit : Edits)
      if (edit == watched) {
        focused_ = edit;
        Preview(edit->Text1251());
      }
  return QDialog::eventFilter(watched, e);
}

void TfrmLanguagesTemplates::InsertColorTag(int index) {
  if (!focused_) return;
  // Index 7 gives "%clr_07%": two digits with a leading zero.
  focused_->insert(QString("%clr_%1%").arg(index, 2, 10, QChar('0')));
}

void TfrmLanguagesTemplates::Preview(const std::string& line) {
  preview_.fill(Qt::black);
  const TFontsLib& fonts = ScriptService().FontsLib;
  const int height = fonts.GetHeight(kPreviewFont);
  const std::string text = ExpandTemplatePreview(line);
  QRgb color = qRgb(255, 0, 0);
  int x = 0, y = 0;
  // Colour bytes change the pen colour without taking a cell. kPreviewColor uses the next byte as
  // a palette index, and a trailing kPreviewColor with no byte after it is dropped.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case kPreviewRed:
        color = qRgb(255, 0, 0);
        continue;
      case kPreviewYellow:
        color = PaletteColor(11).rgb();
        continue;
      case kPreviewGreen:
        color = qRgb(0, 255, 0);
        continue;
      case kPreviewColor:
        if (i + 1 < text.size()) color = PaletteColor(static_cast<unsigned char>(text[++i])).rgb();
        continue;
      default:
        break;
    }
    std::uint8_t flag = 0, code = c;
    if (c == kAltGlyphByte && i + 1 < text.size()) {
      flag = 1;
      code = static_cast<unsigned char>(text[++i]);
    }
    // A glyph that would cross the right edge starts a new row. Cell 33 would start at x 192, so
    // it moves to x 0, y 8. Rows below the image are clipped by DrawGlyph.
    if (x + kGlyphStep > preview_.width()) {
      x = 0;
      y += kLineStep;
    }
    DrawGlyph(preview_, x, y, fonts.GetChar(kPreviewFont, code, flag), height, color);
    x += kGlyphStep;
  }
  QPixmap shown(Image1->size());
  shown.fill(palette().color(QPalette::Window));
  QPainter p(&shown);
  // Drawing into the full rect scales the 192×32 image to the label's 384×64, so each preview
  // pixel becomes a 2×2 block.
  p.drawImage(shown.rect(), preview_);
  Image1->setPixmap(shown);
}
