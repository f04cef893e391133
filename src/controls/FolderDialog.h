// The folder chooser of the dialog service: Qt's own list of folders with the
// caller's instruction above it, wrapped and with its line breaks, where a
// title bar would cut it to one line.
#pragma once

#include <QDialog>
#include <QString>

class QFileDialog;
class QLabel;

// Qt's chooser lists sizes and dates in the interface language (Qt takes them
// from the process's locale: "74 bytes" and "Dec" under the C locale) in
// columns wide enough for them and for the types, on a window wide enough
// for its columns. Called once the chooser is made, before it is shown.
void ShowChooserInInterfaceLanguage(QFileDialog& chooser);

class TFolderDialog : public QDialog {
  Q_OBJECT
 public:
  // dir: the folder shown first (native path); a button that makes a new
  // folder only with newFolderButton, which otherwise leaves the folders
  // as they are.
  TFolderDialog(QWidget* parent, const QString& caption, const QString& dir,
                bool newFolderButton);

  QLabel* Caption() const { return caption_; }
  QFileDialog* Chooser() const { return chooser_; }
  // The chosen folder (native path) once the dialog was accepted.
  QString Folder() const;

 private:
  QLabel* caption_;
  QFileDialog* chooser_;
};
