/*
 * Drives the speech dialog. Generate speaks the text through SpeakFunction into the draft, and
 * while it waits KeepWaiting handles events so that Cancel can reach reject. Play plays the draft
 * or an existing target, and Save moves the draft onto the target. busy_, cancelled_ and gSpeaking
 * tie the waiting call to its dialog. Execute runs one cycle and ends every path by stopping the
 * player and discarding the draft.
 */
#include "windows/TtsForm.h"

#include <QCoreApplication>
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

namespace {

// The dialog whose speech call is waiting (one at a time: it is modal).
TTTSForm* gSpeaking = nullptr;

}  // namespace

// One static function object serves every dialog and callers get a reference to it, so assigning
// to it replaces the speech call for every later Generate.
TSpeakFn& TTTSForm::SpeakFunction() {
  static TSpeakFn speak = [](const std::string& text, const std::string& file,
                             std::string& error) {
    TextToSpeech(text, file, error, kSpeechTimeoutMs, &TTTSForm::KeepWaiting);
  };
  return speak;
}

// Handling events here lets a Cancel click or Escape reach reject while the speech call blocks.
// gSpeaking is null outside Generate, so at those times this never asks the call to stop.
bool TTTSForm::KeepWaiting() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !(gSpeaking && gSpeaking->cancelled_);
}

TTTSForm::TTTSForm(const std::string& folder, QWidget* parent)
    : QDialog(parent), folder_(folder), draft_(folder) {
  setWindowTitle(tr("Синтез речи"));
  EditText = new QLineEdit(this);
  EditText->setObjectName("EditText");
  EditFileName = new QLineEdit(this);
  EditFileName->setObjectName("EditFileName");
  BtnGenerate = new QPushButton(tr("&Синтезировать"), this);
  btnPlay = new QPushButton(tr("&Проиграть"), this);
  BtnSave = new QPushButton(tr("Со&хранить"), this);
  BtnCancel = new QPushButton(tr("О&тмена"), this);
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
  if (gSpeaking == this) gSpeaking = nullptr;
  if (Player) Player->Stop();  // the draft goes with the dialog
}

bool TTTSForm::Execute(const std::string& text, const std::string& fileName,
                       std::string& result) {
  result.clear();
  result_.clear();
  cancelled_ = false;
  EditText->setText(ToQString(text));
  EditFileName->setText(ToQString(fileName));
  UpdateButtons();
  bool ok = false;
  if (!EditText->text().isEmpty()) {
    // The text is spoken with the dialog on the screen, so that it can be
    // cancelled; the modal run below keeps it there.
    setWindowModality(Qt::ApplicationModal);
    show();
    // If this Generate is cancelled, it has already rejected the dialog, so the modal run below is
    // skipped and ok stays false.
    Generate();
  }
  if (!cancelled_) ok = Dialogs().Exec(*this) == QDialog::Accepted;
  // Every path ends here: the player stops, the draft is discarded, and result gets the saved path
  // only when the dialog was accepted.
  hide();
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
  // busy_ keeps a second Generate out while the wait handles events. An empty text never reaches
  // the speech call.
  if (busy_ || EditText->text().isEmpty()) return;
  const std::string text = FromQString(EditText->text());
  // SpeechFileName completes the name from the typed name and the text, and the result is written
  // back so the field shows the file that will be saved.
  const std::string name = SpeechFileName(FromQString(EditFileName->text()), text);
  EditFileName->setText(ToQString(name));
  if (Player) Player->Stop();  // the old draft may be playing
  draftText_ = EditText->text();
  draftName_ = EditFileName->text();
  busy_ = true;
  UpdateButtons();
  // This is set only for the duration of the call, so KeepWaiting's cancellation check applies to
  // this dialog alone.
  gSpeaking = this;
  std::string error;
  const bool ok = draft_.Generate(text, name, error, SpeakFunction());
  gSpeaking = nullptr;
  busy_ = false;
  UpdateButtons();
  if (cancelled_) {
    // The speech program has been stopped and its draft removed.
    draft_.Discard();
    QDialog::reject();
    return;
  }
  if (!ok) {
    Dialogs().Message(this, TMsgKind::Error, tr("Ошибка"), ToQString(error), TMsgButtons::Ok);
    return;
  }
  Play();
}

void TTTSForm::Play() {
  if (!Player) return;
  // The draft is played first; when there is none, the target in folder_ is played if that file
  // exists.
  if (!draft_.DraftPath().empty())
    Player->Play(draft_.DraftPath());
  else if (const std::string file = fsys::Join(folder_, FromQString(EditFileName->text()));
           fsys::FileExists(file))
    Player->Play(file);
}

void TTTSForm::Save() {
  // Returns unless Save is enabled, that is, when there is no draft or the fields have changed
  // since it was made.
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
  if (busy_) {
    // The waiting speech call sees this at its next poll and gives up; the
    // dialog closes once it has.
    cancelled_ = true;
    return;
  }
  QDialog::reject();
}

void TTTSForm::UpdateButtons() {
  const bool busy = Busy();
  for (QPushButton* b : {BtnGenerate, btnPlay}) b->setEnabled(!busy);
  // For example, after "Stop" is spoken as a.wav, changing the name to b.wav disables Save until
  // Generate runs again.
  BtnSave->setEnabled(!busy && !draft_.DraftPath().empty() && EditText->text() == draftText_ &&
                      EditFileName->text() == draftName_);
}
