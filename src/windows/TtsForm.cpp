#include "windows/TtsForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "media/PlaySound.h"
#include "media/TTS.h"
#include "model/FileSys.h"

TSpeakFn& TTTSForm::SpeakFunction() {
  static TSpeakFn speak = [](const std::string& text, const std::string& file,
                             std::string& error) { TextToSpeech(text, file, error); };
  return speak;
}

TTTSForm::TTTSForm(const std::string& folder, QWidget* parent)
    : QDialog(parent), folder_(folder), draft_(folder) {
  setWindowTitle(tr("Синтез речи"));
  EditText = new QLineEdit(this);
  EditText->setObjectName("EditText");
  EditFileName = new QLineEdit(this);
  EditFileName->setObjectName("EditFileName");
  BtnGenerate = new QPushButton(tr("Синтезировать"), this);
  btnPlay = new QPushButton(tr("Проиграть"), this);
  BtnSave = new QPushButton(tr("Сохранить"), this);
  BtnCancel = new QPushButton(tr("Отмена"), this);
  connect(BtnGenerate, &QPushButton::clicked, this, &TTTSForm::Generate);
  connect(btnPlay, &QPushButton::clicked, this, &TTTSForm::Play);
  connect(BtnSave, &QPushButton::clicked, this, &TTTSForm::Save);
  connect(BtnCancel, &QPushButton::clicked, this, &TTTSForm::reject);
  connect(EditText, &QLineEdit::textChanged, this, &TTTSForm::UpdateButtons);
  connect(EditFileName, &QLineEdit::textChanged, this, &TTTSForm::UpdateButtons);

  auto* form = new QFormLayout;
  form->addRow(tr("Текст:"), EditText);
  form->addRow(tr("Имя файла:"), EditFileName);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BtnGenerate, btnPlay, BtnSave, BtnCancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(460, sizeHint().height());
  if (Player) Player->Stop();
}

TTTSForm::~TTTSForm() {
  if (worker_.joinable()) worker_.join();
  if (Player) Player->Stop();  // the draft goes with the dialog
}

bool TTTSForm::Execute(const std::string& text, const std::string& fileName,
                       std::string& result) {
  result.clear();
  result_.clear();
  EditText->setText(ToQString(text));
  EditFileName->setText(ToQString(fileName));
  UpdateButtons();
  Generate();
  const bool ok = Dialogs().Exec(*this) == QDialog::Accepted;
  if (worker_.joinable()) worker_.join();
  if (Player) Player->Stop();
  draft_.Discard();
  if (ok) result = result_;
  return ok;
}

bool TTTSForm::Run(QWidget* parent, const std::string& text, const std::string& fileName,
                   const std::string& folder, std::string& result) {
  TTTSForm form(folder, parent);
  return form.Execute(text, fileName, result);
}

void TTTSForm::Generate() {
  if (Busy() || EditText->text().isEmpty()) return;
  const std::string text = FromQString(EditText->text());
  const std::string name = SpeechFileName(FromQString(EditFileName->text()), text);
  EditFileName->setText(ToQString(name));
  if (Player) Player->Stop();  // the old draft may be playing
  draftText_ = EditText->text();
  draftName_ = EditFileName->text();
  // The speech program takes seconds: it runs in a thread of its own, on this
  // dialog's draft alone, while the buttons wait.
  TSpeakFn speak = SpeakFunction();
  worker_ = std::thread([this, text, name, speak] {
    std::string error;
    const bool ok = draft_.Generate(text, name, error, speak);
    const QString message = ToQString(error);
    QMetaObject::invokeMethod(
        this, [this, ok, message] { Generated(ok, message); }, Qt::QueuedConnection);
  });
  UpdateButtons();
}

void TTTSForm::Generated(bool ok, const QString& error) {
  if (worker_.joinable()) worker_.join();
  UpdateButtons();
  if (!ok) {
    Dialogs().Message(this, TMsgKind::Error, "Error", error, TMsgButtons::Ok);
    return;
  }
  Play();
}

void TTTSForm::Play() {
  if (!Player) return;
  if (!draft_.DraftPath().empty())
    Player->Play(draft_.DraftPath());
  else if (const std::string file = fsys::Join(folder_, FromQString(EditFileName->text()));
           fsys::FileExists(file))
    Player->Play(file);
}

void TTTSForm::Save() {
  if (BtnSave->isEnabled() == false) return;
  if (draft_.TargetExists() &&
      Dialogs().Message(this, TMsgKind::Confirm, tr("Подтверждение"),
                        tr("Файл \"%1\" уже существует. Заменить его?")
                            .arg(ToQString(draft_.TargetPath())),
                        TMsgButtons::YesNo) != TMsgResult::Yes)
    return;
  if (Player) Player->Stop();  // the draft is about to move
  std::string error;
  if (!draft_.Save(&error)) {
    Dialogs().Message(this, TMsgKind::Error, tr("Ошибка"), ToQString(error), TMsgButtons::Ok);
    return;
  }
  result_ = draft_.TargetPath();
  accept();
}

void TTTSForm::reject() {
  if (Busy()) return;  // the speech call ends first
  QDialog::reject();
}

void TTTSForm::UpdateButtons() {
  const bool busy = Busy();
  for (QPushButton* b : {BtnGenerate, btnPlay, BtnCancel}) b->setEnabled(!busy);
  BtnSave->setEnabled(!busy && !draft_.DraftPath().empty() && EditText->text() == draftText_ &&
                      EditFileName->text() == draftName_);
}
