#include "controls/FolderDialog.h"

#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/Translation.h"

TFolderDialog::TFolderDialog(QWidget* parent, const QString& caption, const QString& dir,
                             bool newFolderButton)
    : QDialog(parent) {
  setWindowTitle(QTr("Выбор папки"));
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel(caption, this);
  caption_->setObjectName("caption");
  caption_->setTextFormat(Qt::PlainText);
  caption_->setWordWrap(true);
  layout->addWidget(caption_);

  // Qt's own chooser, as only it can stand inside another window and leave
  // out the new-folder button (which a read-only chooser does not offer).
  chooser_ = new QFileDialog(this, QString(), dir);
  chooser_->setWindowFlags(Qt::Widget);
  chooser_->setOption(QFileDialog::DontUseNativeDialog);
  chooser_->setFileMode(QFileDialog::Directory);
  chooser_->setOption(QFileDialog::ShowDirsOnly);
  chooser_->setOption(QFileDialog::ReadOnly, !newFolderButton);
  if (auto* button = chooser_->findChild<QWidget*>("newFolderButton"))
    button->setVisible(newFolderButton);
  layout->addWidget(chooser_, 1);
  // The chooser's own buttons (and Escape) end this dialog.
  connect(chooser_, &QDialog::finished, this, &QDialog::done);
  resize(720, 480);
}

QString TFolderDialog::Folder() const { return chooser_->selectedFiles().value(0); }
