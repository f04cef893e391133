// The speech dialog: a text spoken into a sound file by the external speech
// program, played, and kept when the user saves it. The text is spoken into
// a draft beside the target, off the window thread (the buttons wait
// meanwhile); "Сохранить" puts the draft in the target's place, asking before
// it replaces a file, and a cancelled dialog leaves no draft and never
// touches the user's files.
#pragma once

#include <QDialog>
#include <string>
#include <thread>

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

  // The speech call; tests put a fake in. Runs off the window thread.
  static TSpeakFn& SpeakFunction();

  bool Busy() const { return worker_.joinable(); }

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
  void Generated(bool ok, const QString& error);
  void Play();
  void Save();
  void UpdateButtons();

  std::string folder_;
  TSpeechDraft draft_;
  std::thread worker_;
  // What the draft speaks and is saved as: Save only for the current ones.
  QString draftText_, draftName_;
  std::string result_;
};
