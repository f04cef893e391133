// The speech dialog: a text spoken into a sound file by the external speech
// program, played, and kept when the user saves it. The text is spoken into
// a draft beside the target; the window thread waits for the speech program
// but keeps the dialog's events going, so Cancel, Escape and the close box
// stop the program at once (its draft goes with it) and close the dialog.
// "Сохранить" puts the draft in the target's place, asking before it
// replaces a file, and a cancelled dialog leaves no draft and never touches
// the user's files.
#pragma once

#include <QDialog>
#include <string>

#include "media/SpeechFile.h"

class QLineEdit;
class QPushButton;

class TTTSForm : public QDialog {
  Q_OBJECT
 public:
  // folder: the target folder (program path, ending in "\").
  TTTSForm(const std::string& folder, QWidget* parent = nullptr);
  ~TTTSForm() override;

  // Fills the dialog, speaks the text at once when there is one, runs it
  // modally. On True result is the saved file (program path); otherwise
  // result is empty and no file was made or changed.
  bool Execute(const std::string& text, const std::string& fileName, std::string& result);
  // The same with a dialog of its own.
  static bool Run(QWidget* parent, const std::string& text, const std::string& fileName,
                  const std::string& folder, std::string& result);

  // The speech call; tests put a fake in. The real one waits through
  // KeepWaiting.
  static TSpeakFn& SpeakFunction();
  // Between the polls of a speech call's wait: the dialog's events are
  // handled; false once the dialog speaking was cancelled.
  static bool KeepWaiting();

  bool Busy() const { return busy_; }

  QLineEdit* EditText = nullptr;
  QLineEdit* EditFileName = nullptr;
  QPushButton* BtnGenerate = nullptr;
  QPushButton* btnPlay = nullptr;
  QPushButton* BtnSave = nullptr;
  QPushButton* BtnCancel = nullptr;

 public slots:
  void reject() override;

 private:
  void Generate();
  void Play();
  void Save();
  void UpdateButtons();

  std::string folder_;
  TSpeechDraft draft_;
  bool busy_ = false;       // a speech call is under way
  bool cancelled_ = false;  // ... and the user asked to leave
  // What the draft speaks and is saved as: Save only for the current ones.
  QString draftText_, draftName_;
  std::string result_;
};
