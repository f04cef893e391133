/*
 * Builds the borderless dialogs of the boards UI and the save question. TFramedDialog fixes its
 * size, fills itself with a black panel bordered in yellow and olive that drags the window, and
 * offers helpers that put skinned buttons and shadowed or plain labels on that panel. When shown,
 * it centres itself over its owner window, or over the screen area it opens in, and is then kept
 * inside that area. TSaveForm is one such dialog with Yes, No and Cancel buttons, and
 * AskSaveChanges runs a fresh one through the dialog service and turns its modal result into a
 * TSaveAnswer.
 */
#include "boards/ui/SavePrompt.h"

#include <QGuiApplication>
#include <QScreen>

#include "controls/ControlPaint.h"
#include "controls/DialogService.h"
#include "controls/ModalWindows.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"
#include "controls/VisBorders.h"
#include "controls/VisBtn.h"
#include "controls/VisSkin.h"

namespace {
constexpr TColor kYellow = 0x00FFFF, kOlive = 0x008080, kBlack = 0x000000;
}

TFramedDialog::TFramedDialog(QWidget* parent, QSize size, bool centreOnScreen)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      frame_(new TCustomVisBorders(this)),
      centreOnScreen_(centreOnScreen) {
  setFixedSize(size);
  // The panel is given the window's whole rect once; the fixed size set just above is what keeps
  // the two matching afterwards.
  frame_->setGeometry(rect());
  frame_->SetBackColor(kBlack);
  frame_->SetColorBorder1(kYellow);
  frame_->SetColorBorder2(kOlive);
  frame_->SetCanCarry(ccYes);
}

TVisBtn* TFramedDialog::AddButton(const char* caption, const QRect& rect, int modalResult,
                                  const char* name) {
  auto* b = NewSkinButton(frame_, QTr(caption), rect, name);
  b->SetModalResult(modalResult);
  // Only a Cancel result marks the button as the dialog's cancel button; Ok, Yes and No buttons
  // are left without that mark.
  if (modalResult == mr::Cancel) b->SetCancel(true);
  return b;
}

TVisLabel* TFramedDialog::AddLabel(const QString& text, const QRect& rect, bool shadow) {
  auto* l = new TVisLabel(frame_);
  l->setGeometry(rect);
  l->setText(text);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, ToQColor(kYellow));
  l->setPalette(pal);
  l->SetColor1(kOlive);
  l->SetColor2(kOlive);
  l->SetTextStyle(shadow ? tsShadow : tsNone);
  l->SetDepth(shadow ? 2 : 0);
  return l;
}

void TFramedDialog::showEvent(QShowEvent* e) {
  // Over the window it opens over while that one is on screen; a hidden or
  // minimised owner has no place to go by, only a stale one.
  const QWidget* owner = OwnerOf(*this);
  const bool overOwner = owner && !centreOnScreen_ && owner->isVisible() && !owner->isMinimized();
  QRect screen = overOwner ? AvailableAreaAt(owner->frameGeometry().center()) : OpeningArea(*this);
  // With no primary screen the area stays empty and the centring below works from an empty rect.
  if (screen.isEmpty())
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry();
  const QRect over = overOwner ? owner->frameGeometry() : screen;
  // Centred first, then pushed back inside the screen area, so a dialog centred over an owner near
  // a screen edge still lies fully on screen.
  move(KeepInside(size(), CentredIn(size(), over), screen));
  QDialog::showEvent(e);
}

TSaveForm::TSaveForm(QWidget* parent) : TFramedDialog(parent, QSize(330, 110), true) {
  setWindowTitle(QTr("Сохранить изменения?"));
  AddLabel(QTr("Сохранить изменения?"), QRect(10, 14, 310, 28), true)->setAlignment(Qt::AlignCenter);
  YesBtn = AddButton("&Да", QRect(15, 60, 95, 28), mr::Yes, "YesBtn");
  NoBtn = AddButton("&Нет", QRect(118, 60, 95, 28), mr::No, "NoBtn");
  CancelBtn = AddButton("О&тмена", QRect(221, 60, 95, 28), mr::Cancel, "CancelBtn");
}

TSaveAnswer AskSaveChanges(QWidget* parent) {
  TSaveForm form(parent);
  switch (Dialogs().Exec(form)) {
    case mr::Yes: return TSaveAnswer::Yes;
    case mr::No: return TSaveAnswer::No;
    // Any other result, such as a rejected dialog ending with 0, counts as Cancel.
    default: return TSaveAnswer::Cancel;
  }
}
