#include "boards/ui/EffectSpeeds.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "boards/Constants.h"
#include "boards/ui/UiSeams.h"
#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "controls/VisBtn.h"
#include "controls/VisCombo.h"

TfrmConfig::TfrmConfig(QWidget* parent) : TFramedDialog(parent, QSize(380, 190)) {
  setWindowTitle(QTr("Настройка скорости вывода эффектов"));
  AddLabel(QTr("Настройка скорости вывода эффектов"), QRect(10, 10, 360, 24), true)
      ->setAlignment(Qt::AlignCenter);
  TVisLabel* effLabel = AddLabel(QTr("&Эффект"), QRect(20, 46, 340, 18));
  vcEff = new TVisCombo(Frame());
  vcEff->setObjectName("vcEff");
  vcEff->setGeometry(20, 66, 340, 20);
  vcEff->SetDropDownCount(14);
  effLabel->setBuddy(vcEff);
  for (int i = 0; i < kEffectCount; ++i) vcEff->Items().append(ToQString(EffectListItem(i)));
  TVisLabel* pauseLabel = AddLabel(QTr("&Задержка между кадрами (мс)"), QRect(20, 96, 260, 18));
  edtPause = new QLineEdit(QStringLiteral("255"), Frame());
  edtPause->setObjectName("edtPause");
  edtPause->setGeometry(290, 94, 70, 22);
  pauseLabel->setBuddy(edtPause);
  boardsui::SetNumberRange(edtPause, 1, 255);
  edtPause->installEventFilter(this);
  connect(edtPause, &QLineEdit::textEdited, this, [this] { editing_ = true; });
  btnOk = AddButton("&ОК", QRect(60, 140, 110, 30), 0, "btnOk");
  btnCancel = AddButton("О&тмена", QRect(210, 140, 110, 30), mr::Cancel, "btnCancel");
  connect(btnOk, &TVisBtn::OnClick, this, &TfrmConfig::btnOkClick);
  connect(vcEff, &TVisCombo::OnSelect, this, &TfrmConfig::vcEffSelect);
  vcEff->SetItemIndex(0);
}

QString TfrmConfig::SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
         QStringLiteral("/settings.ini");
}

bool TfrmConfig::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtPause) {
    if (event->type() == QEvent::FocusIn) editing_ = true;
    if (event->type() == QEvent::FocusOut) PauseExit();
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // A number short of the range stays to be mended where it was typed.
        if (!boardsui::FieldCanEnd(edtPause)) return true;
        editing_ = true;
        PauseExit();
        vcEff->setFocus();
        return true;
      }
    }
  }
  return TFramedDialog::eventFilter(watched, event);
}

void TfrmConfig::PauseExit() {
  if (!editing_) return;
  editing_ = false;
  const std::string shown = Delays.CurrentText();
  if (FromQString(edtPause->text()) == shown) return;
  if (boardsui::FieldNumber(edtPause)) {
    Delays.Store(FromQString(edtPause->text()));
    return;
  }
  // Nothing, or a number short of the range, left behind: the delay stays
  // as it was, and the field says why.
  boardsui::SayRange(edtPause);
  edtPause->setText(ToQString(shown));
}

void TfrmConfig::vcEffSelect() {
  PauseExit();  // an edit in progress belongs to the effect shown so far
  Delays.CurrentEffect = std::max(0, vcEff->ItemIndex());
  edtPause->setText(ToQString(Delays.CurrentText()));
  editing_ = false;
}

int TfrmConfig::ShowModalForm() {
  vcEffSelect();
  // The delay field is reached with Tab or a click, not given the focus on
  // opening; passing through it unchanged stores nothing.
  btnOk->setFocus();
  return Dialogs().Exec(*this);
}

void TfrmConfig::btnOkClick() {
  PauseExit();
  const QString file = SettingsFile();
  QDir().mkpath(QFileInfo(file).absolutePath());
  QSettings settings(file, QSettings::IniFormat);
  settings.beginGroup(QString::fromLatin1(kDelaysGroup));
  for (const auto& [name, value] : Delays.Entries())
    settings.setValue(QString::fromStdString(name), value);
  settings.endGroup();
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    // The window stays open: the delays are still there to try again.
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"),
                      QTr("Не удалось записать настройки в файл ") + file, TMsgButtons::Ok);
    return;
  }
  done(mr::Ok);
}
