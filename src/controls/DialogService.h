// Every message box, file chooser and modal run of the windows goes through
// one replaceable service, so tests answer them without a screen and the
// windows never call QMessageBox or QFileDialog themselves.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "model/MessageSink.h"

class QDialog;
class QWidget;

struct TFileDialogParams {
  QString Caption;
  QString Dir;          // folder to start in
  QString FileName;     // name proposed
  QString Filter;       // "Описание (*.prg)|*.prg|..." as the windows give it
  QString DefaultExt;   // "prg": added to a name typed without extension
};

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  // A box with the caller's caption and the buttons "Да", "Нет", "Отмена", "Ок" (each with its Alt letter)
  // as asked; closing it without a button gives Cancel, or No without one.
  virtual TMsgResult Message(QWidget* parent, TMsgKind kind, const QString& caption,
                             const QString& text, TMsgButtons buttons) = 0;
  // Native paths; empty when the user cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const TFileDialogParams& params,
                                bool several) = 0;
  virtual QString SaveFile(QWidget* parent, const TFileDialogParams& params) = 0;
  // Folders only, modal over the whole application; a button that makes a
  // new folder only with newFolderButton.
  virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& dir,
                               bool newFolderButton = true) = 0;
  // Runs a dialog modally; QDialog::Accepted or Rejected. Qt's service runs
  // every box, chooser and dialog over the window it is opened from (the top
  // modal window, else the active one), whatever its parent.
  virtual int Exec(QDialog& dialog) = 0;
};

// The service of Qt's own boxes and choosers.
class TQtDialogService : public IDialogService {
 public:
  TMsgResult Message(QWidget* parent, TMsgKind kind, const QString& caption, const QString& text,
                     TMsgButtons buttons) override;
  QStringList OpenFiles(QWidget* parent, const TFileDialogParams& params, bool several) override;
  QString SaveFile(QWidget* parent, const TFileDialogParams& params) override;
  QString ChooseFolder(QWidget* parent, const QString& caption, const QString& dir,
                       bool newFolderButton = true) override;
  int Exec(QDialog& dialog) override;
};

// The program-wide service (Qt's unless replaced). Window thread only.
IDialogService& Dialogs();
// Replaces the service (nullptr restores Qt's); returns the previous one.
IDialogService* SetDialogService(IDialogService* service);

// Runs a dialog that edits a copy of something; copyBack writes the copy to
// the original and runs only when the user pressed OK. True on OK.
bool RunModal(QDialog& dialog, const std::function<void()>& copyBack);

// A filter of the windows ("Text|*.a;*.b|Text 2|*.c") in Qt's form
// ("Text (*.a *.b);;Text 2 (*.c)").
QString ToQtFilter(const QString& filter);
