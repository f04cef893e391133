// The sound messages window: the program's dated sound announcements, each
// a playlist with an optional yearly period, the stops skipped before a
// repeat and the stop event they play at. It edits copies; OK puts them in
// place of the program's messages and writes their file.
#pragma once

#include <QDialog>

#include "model/uSoundMessages.h"
#include "windows/NumberBox.h"

class QDateEdit;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class TfPlayListEditor;

class TfrmSoundMessages : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSoundMessages(QWidget* parent = nullptr);

  // Fills the window from the program's messages and runs modally; true on OK.
  bool Execute();

  void actAdd();
  void actDel();
  // The selected message in the editing controls, which are disabled
  // without a selection.
  void ShowSelected();
  // The message copy of the selected line, nullptr without a selection.
  TSoundMessage* Selected() const;
  const TSoundMessageLines& Lines() const { return lines_; }

  QListWidget* ListBox = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDel = nullptr;
  TfPlayListEditor* fPlayListEditor = nullptr;
  QGroupBox* gbInterval = nullptr;
  QRadioButton* rbNoInterval = nullptr;
  QRadioButton* rbInterval = nullptr;
  QDateEdit* dtpStart = nullptr;
  QDateEdit* dtpEnd = nullptr;
  QGroupBox* gbSettings = nullptr;
  TNumberBox* seSkip = nullptr;
  QRadioButton* rbStart = nullptr;
  QRadioButton* rbStop = nullptr;
  QPushButton* btnSaveAndExit = nullptr;
  QPushButton* btnExit = nullptr;

 private:
  void EnableEditing(bool enabled);
  void StoreDates();
  void IntervalChosen();
  void PlaylistChanged();
  void ApplyChanges();

  TSoundMessageLines lines_;
  bool Updating = false;  // the window fills its controls: their changes are not the user's
  int Year = 0;
};
