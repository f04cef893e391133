#include "boards/ui/SavePrompt.h"

#include <QGuiApplication>
#include <QScreen>

#include "controls/ControlPaint.h"
#include "controls/DialogService.h"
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
  QRect area;
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (owner && !centreOnScreen_)
    area = owner->frameGeometry();
  else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    area = s->availableGeometry();
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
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
    default: return TSaveAnswer::Cancel;
  }
}
