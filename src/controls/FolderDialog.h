// The folder chooser of the dialog service: Qt's own list of folders with the
// caller's instruction above it, wrapped and with its line breaks, where a
// title bar would cut it to one line.
#pragma once

#include <QDialog>
#include <QString>

class QFileDialog;
class QLabel;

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
