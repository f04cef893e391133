/*
 * Builds the scrolling-text dialog and the block-parameter dialog on TFramedDialog, and runs each
 * one over the script service. RunScrolling asks the core for a setup and fills the dialog from
 * it. On OK it passes the memo's lines, font and speed back to the core; otherwise it cancels
 * through the core. RunBlockParams reads the current node's block parameters, fills the dialog
 * from them and applies the read values only on OK. In the block dialog the two pause bars run
 * over negative ranges, and every read negates them. A double-click swaps each value label for a
 * hidden number edit, and an event filter ends the edit on focus loss or Enter.
 */
#include "boards/ui/ScrollingDialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <optional>
#include <vector>

#include "boards/MyFont.h"
#include "boards/ScriptService.h"
#include "boards/ui/UiSeams.h"
#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "controls/VisBorders.h"
#include "controls/VisBtn.h"
#include "controls/VisCombo.h"

namespace {

// Each caption gets a leading '1'. This is the same leading flag character that Fill sets to '1'
// or '0' from FontEnabled for the font items.
QStringList SpeedItems() {
  return {QStringLiteral("1") + QTr("Очень медленно"), QStringLiteral("1") + QTr("Медленно"),
          QStringLiteral("1") + QTr("Нормально"), QStringLiteral("1") + QTr("Быстро"),
          QStringLiteral("1") + QTr("Очень быстро")};
}

TVisCombo* MakeCombo(QWidget* parent, const QRect& r, const char* name) {
  auto* c = new TVisCombo(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(r);
  return c;
}

// The edit starts hidden and accepts 0..max. It is later placed over a value label and shown only
// while that value is being typed.
QLineEdit* MakeNumberEdit(QWidget* parent, const char* name, int max) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  boardsui::SetNumberRange(e, 0, max);
  e->hide();
  return e;
}

}  // namespace

// ---------------------------------------------------------------- TfrmScrolling

TfrmScrolling::TfrmScrolling(QWidget* parent) : TFramedDialog(parent, QSize(600, 380)) {
  setWindowTitle(QTr("Выберите шрифт для скроллинга:"));
  // The '&' mnemonic in each label moves focus to the label's buddy combo.
  TVisLabel* fontsLabel = AddLabel(QTr("Выберите &шрифт для скроллинга:"), QRect(20, 14, 270, 18));
  vcFonts = MakeCombo(Frame(), QRect(20, 34, 270, 20), "vcFonts");
  fontsLabel->setBuddy(vcFonts);
  vcFonts->SetDropDownCount(12);
  TVisLabel* speedLabel = AddLabel(QTr("Выберите с&корость скроллинга:"), QRect(310, 14, 270, 18));
  vcSpeed = MakeCombo(Frame(), QRect(310, 34, 270, 20), "vcSpeed");
  speedLabel->setBuddy(vcSpeed);
  vcSpeed->SetItems(SpeedItems());
  lblType = AddLabel(QTr("Выберите вид скроллинга"), QRect(20, 62, 270, 18));
  vcType = MakeCombo(Frame(), QRect(20, 82, 270, 20), "vcType");
  vcType->SetItems({QStringLiteral("1") + QTr("Двухстрочный"),
                    QStringLiteral("1") + QTr("В нижней строке")});
  // Every line becomes a line coming in from below whatever the kind.
  lblType->hide();
  vcType->hide();
  // The border takes the place of the hidden kind controls. The memo sits 3 pixels inside it on
  // every side, and vcFontsSelect keeps that margin when it resizes both.
  brd = new TCustomVisBorders(Frame());
  brd->setObjectName("brd");
  brd->SetBackColor(0);
  brd->setGeometry(20, 70, 560, 246);
  Memo = new QPlainTextEdit(brd);
  Memo->setObjectName("Memo");
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lines are not wrapped, so a line longer than the width set by vcFontsSelect scrolls sideways
  // instead of breaking.
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setGeometry(3, 3, 554, 240);
  YesBtn = AddButton("&Ок", QRect(160, 330, 120, 30), mr::Ok, "YesBtn");
  CancelBtn = AddButton("О&тмена", QRect(320, 330, 120, 30), mr::Cancel, "CancelBtn");
  connect(vcFonts, &TVisCombo::OnSelect, this, &TfrmScrolling::vcFontsSelect);
  // Speed starts at index 2, the middle of the five items. Fill never sets vcSpeed, so a later run
  // keeps the last speed chosen.
  vcSpeed->SetItemIndex(2);
}

void TfrmScrolling::Fill(const TScrollingSetup& setup, const TFontsLib& fonts) {
  // The library is kept by pointer for vcFontsSelect, so it must outlive the dialog's use.
  FontsLib = &fonts;
  Columns = setup.Columns;
  QStringList items;
  for (int i = 0; i < fonts.Count(); ++i) {
    // Fonts past the end of FontEnabled count as disabled.
    bool enabled = i < static_cast<int>(setup.FontEnabled.size()) && setup.FontEnabled[i];
    items.append(QString(enabled ? u'1' : u'0') + ToQString(fonts.Fonts().GetItem(i).Name()));
  }
  vcFonts->Clear();
  vcFonts->SetItems(items);
  vcType->SetItemIndex(setup.Kind);
  QString text = ToQString(setup.Text);
  // CRLF pairs become LF, and the memo's lines go back to the core by LF through Lines.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Memo->setPlainText(text);
  // The index is set last, once the list it refers to has been filled.
  vcFonts->SetItemIndex(setup.Font);
}

std::string TfrmScrolling::Lines() const { return FromQString(Memo->toPlainText()); }

// Sizes the memo to the board's columns in the selected font's width, clamped to the frame, and
// then centres the border. With no library or no selection, the width is 8. For example, if
// ScrollMemoWidth gives 700 and the frame is 580 wide, then frameWidth is 560, the memo gets 554
// and the border gets 560.
void TfrmScrolling::vcFontsSelect() {
  int w = 8;
  if (FontsLib && vcFonts->ItemIndex() >= 0)
    w = FontsLib->Fonts().GetItem(vcFonts->ItemIndex()).GetWidth();
  const int frameWidth = Frame()->width() - 20;
  // A wide board in a narrow font would pass the window's edges.
  const int memoWidth = std::min(ScrollMemoWidth(Columns, w), frameWidth - 6);
  Memo->resize(memoWidth, Memo->height());
  brd->resize(memoWidth + 6, brd->height());
  brd->move((Frame()->width() - brd->width()) / 2, brd->y());
}

// Returns nullptr when the core gives no setup. On OK, a font or speed with no item chosen (-1) is
// clamped to 0, and the setup's Group is returned for selection. On cancel, the result is whatever
// CancelScrolling returns.
TStrNode* RunScrolling(TfrmScrolling& dialog, TScriptService& svc, TStrNode* current,
                       int currentFont) {
  std::optional<TScrollingSetup> setup = BeginScrolling(svc, current, currentFont);
  if (!setup) return nullptr;
  dialog.Fill(*setup, svc.FontsLib);
  if (Dialogs().Exec(dialog) == mr::Ok) {
    FinishScrolling(svc, *setup, dialog.Lines(), std::max(0, dialog.vcFonts->ItemIndex()),
                    std::max(0, dialog.vcSpeed->ItemIndex()));
    return setup->Group;
  }
  return CancelScrolling(svc, *setup);
}

// ---------------------------------------------------------------- TfrmBlockParams

TfrmBlockParams::TfrmBlockParams(QWidget* parent) : TFramedDialog(parent, QSize(330, 250)) {
  setWindowTitle(QTr("Параметры сообщений в блоке:"));
  AddLabel(QTr("Параметры сообщений в блоке:"), QRect(10, 10, 310, 24), true)
      ->setAlignment(Qt::AlignCenter);
  TVisLabel* speedLabel = AddLabel(QTr("&Скорость:"), QRect(20, 46, 120, 18));
  vcSpeed = MakeCombo(Frame(), QRect(140, 44, 170, 20), "vcSpeed");
  speedLabel->setBuddy(vcSpeed);
  vcSpeed->SetItems(SpeedItems());
  AddLabel(QTr("Пауза после выполнения:"), QRect(20, 80, 200, 18));
  AddLabel(QTr("Сек.  Сот."), QRect(200, 100, 110, 16));
  // These are placeholder texts; the sbPauseChange call at the end of the constructor replaces
  // them with the current values.
  lblNum = AddLabel(QStringLiteral("255"), QRect(200, 126, 40, 22));
  lblNum->setObjectName("lblNum");
  lblNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  AddLabel(QStringLiteral(","), QRect(242, 126, 8, 22));
  lblNum2 = AddLabel(QStringLiteral("99"), QRect(252, 126, 30, 22));
  lblNum2->setObjectName("lblNum2");
  sbPause = new TVisScrollBar(Frame());
  // On the Tab chain: the pause is set from the keyboard too.
  sbPause->setFocusPolicy(Qt::StrongFocus);
  sbPause->setObjectName("sbPause");
  sbPause->setGeometry(180, 100, 16, 70);
  // Positions hold the negated value. Seconds 0..255 map to -255..0, so 12 seconds is position
  // -12, and every read negates it back.
  sbPause->SetMin(-255);
  sbPause->SetMax(0);
  sbPause2 = new TVisScrollBar(Frame());
  sbPause2->setFocusPolicy(Qt::StrongFocus);
  sbPause2->setObjectName("sbPause2");
  sbPause2->setGeometry(290, 100, 16, 70);
  sbPause2->SetMin(-99);
  sbPause2->SetMax(0);
  edtPause = MakeNumberEdit(Frame(), "edtPause", 255);
  // Each edit lies exactly over its label and has the same range as the matching bar.
  edtPause->setGeometry(lblNum->geometry());
  edtPause2 = MakeNumberEdit(Frame(), "edtPause2", 99);
  edtPause2->setGeometry(lblNum2->geometry());
  // The filter catches double-clicks on the labels, and focus loss and Enter on the edits.
  for (QObject* o : {static_cast<QObject*>(lblNum), static_cast<QObject*>(lblNum2),
                     static_cast<QObject*>(edtPause), static_cast<QObject*>(edtPause2)})
    o->installEventFilter(this);
  YesBtn = AddButton("&Ок", QRect(40, 200, 110, 30), mr::Ok, "YesBtn");
  CancelBtn = AddButton("О&тмена", QRect(180, 200, 110, 30), mr::Cancel, "CancelBtn");
  connect(sbPause, &TVisScrollBar::OnChange, this, &TfrmBlockParams::sbPauseChange);
  connect(sbPause2, &TVisScrollBar::OnChange, this, &TfrmBlockParams::sbPauseChange);
  // sbPauseChange does nothing until built_ is set here, after every control it touches exists.
  // The call that follows then shows the starting values.
  built_ = true;
  sbPauseChange();
}

void TfrmBlockParams::Fill(const TBlockParams& params) {
  vcSpeed->SetItemIndex(params.Speed);
  sbPause->SetPosition(-params.Seconds);
  sbPause2->SetPosition(-params.Hundredths);
  // Called directly, so the labels are refreshed without relying on the bars' change signals.
  sbPauseChange();
}

void TfrmBlockParams::Read(TBlockParams& params) const {
  // No speed chosen (-1) is read as 0.
  params.Speed = std::max(0, vcSpeed->ItemIndex());
  params.Seconds = -sbPause->Position();
  params.Hundredths = -sbPause2->Position();
}

// Shows both values. Then, if the dialog is visible and an edit is open, it moves focus to the
// matching bar, which ends the edit through the FocusOut handling in eventFilter.
void TfrmBlockParams::sbPauseChange() {
  if (!built_) return;
  boardsui::ShowPause(lblNum, lblNum2, -sbPause->Position(), -sbPause2->Position());
  if (!sbPause->isVisible()) return;
  if (edtPause->isVisible()) sbPause->setFocus();
  if (edtPause2->isVisible()) sbPause2->setFocus();
}

// Replaces the label with its edit, prefilled with the shown text. The edit ends on focus loss or
// on Enter in eventFilter.
void TfrmBlockParams::lblNumDblClick() {
  lblNum->hide();
  edtPause->setText(lblNum->text());
  edtPause->show();
  edtPause->setFocus();
}

void TfrmBlockParams::lblNum2DblClick() {
  lblNum2->hide();
  edtPause2->setText(lblNum2->text());
  edtPause2->show();
  edtPause2->setFocus();
}

void TfrmBlockParams::edtPauseExit() { boardsui::EndPauseEdit(edtPause, sbPause, lblNum); }
void TfrmBlockParams::edtPause2Exit() { boardsui::EndPauseEdit(edtPause2, sbPause2, lblNum2); }

bool TfrmBlockParams::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == lblNum) lblNumDblClick();
    if (watched == lblNum2) lblNum2DblClick();
  }
  if (watched == edtPause || watched == edtPause2) {
    const bool first = watched == edtPause;
    if (event->type() == QEvent::FocusOut) first ? edtPauseExit() : edtPause2Exit();
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // When FieldCanEnd refuses, Enter is swallowed and the edit stays open.
        if (!boardsui::FieldCanEnd(first ? edtPause : edtPause2)) return true;
        first ? edtPauseExit() : edtPause2Exit();
        (first ? sbPause : sbPause2)->setFocus();
        // Enter is consumed here in either case, so it never reaches the dialog itself.
        return true;
      }
    }
  }
  return TFramedDialog::eventFilter(watched, event);
}

// Does nothing when BlockParamsFor gives no parameters or when the dialog closes without OK. Only
// after OK are the read values applied through the core.
void RunBlockParams(TfrmBlockParams& dialog, TScriptService& svc, TStrNode* current) {
  std::optional<TBlockParams> params = BlockParamsFor(current);
  if (!params) return;
  dialog.Fill(*params);
  if (Dialogs().Exec(dialog) != mr::Ok) return;
  dialog.Read(*params);
  ApplyBlockParams(svc, *params);
}
