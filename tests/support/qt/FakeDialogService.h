// A dialog service for widget tests: records every box and answers boxes,
// choosers and modal runs from what the test set up, without showing
// anything. Installs itself and restores the previous service on exit.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QThread>
#include <deque>
#include <functional>
#include <vector>

#include "controls/DialogService.h"

class TFakeDialogService : public IDialogService {
 public:
  struct TBox {
    TMsgKind Kind;
    QString Caption;
    QString Text;
    TMsgButtons Buttons;
    QThread* Thread;  // where the box was asked for
  };

  TFakeDialogService() : previous_(SetDialogService(this)) {}
  ~TFakeDialogService() override { SetDialogService(previous_); }

  TMsgResult Message(QWidget*, TMsgKind kind, const QString& caption, const QString& text,
                     TMsgButtons buttons) override {
    Boxes.push_back({kind, caption, text, buttons, QThread::currentThread()});
    if (Answers.empty()) return buttons == TMsgButtons::Ok ? TMsgResult::Ok : TMsgResult::Cancel;
    const TMsgResult answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  QStringList OpenFiles(QWidget*, const TFileDialogParams& params, bool) override {
    FileParams.push_back(params);
    return ChosenFiles;
  }
  QString SaveFile(QWidget*, const TFileDialogParams& params) override {
    FileParams.push_back(params);
    return ChosenFiles.value(0);
  }
  QString ChooseFolder(QWidget*, const QString&, const QString&, bool newFolderButton) override {
    FolderNewButton.push_back(newFolderButton);
    return ChosenFolder;
  }
  // The test plays the user: it may change the dialog's controls, then says
  // how the dialog ended. Rejected when nothing is set.
  int Exec(QDialog& dialog) override {
    ++ExecCount;
    return OnExec ? OnExec(dialog) : QDialog::Rejected;
  }

  std::vector<TBox> Boxes;
  std::deque<TMsgResult> Answers;  // first in first out; Cancel (Ok for Ok boxes) when empty
  QStringList ChosenFiles;         // empty: cancelled
  QString ChosenFolder;
  std::vector<bool> FolderNewButton;  // per folder chooser: offered a new-folder button
  std::vector<TFileDialogParams> FileParams;
  std::function<int(QDialog&)> OnExec;
  int ExecCount = 0;

 private:
  IDialogService* previous_;
};
