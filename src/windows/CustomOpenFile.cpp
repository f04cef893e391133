/*
 * Lays out the general file chooser from the base class's tree, list and selection label, and runs
 * it modally with the multi-select setting chosen for each call. The filters are reset on every
 * run.
 */
#include "windows/CustomOpenFile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>

#include "controls/DialogService.h"

TCustomOpenFile::TCustomOpenFile(QWidget* parent) : TFileChooserBase(parent) {
  setWindowTitle(tr("Выберите файл"));
  resize(782, 430);
  cbExtFilter->addItem("*.*");
  cbExtFilter->setCurrentIndex(0);

  QWidget* splitter = TreeAndList();

  lblSel->setText(tr(" Выбран:"));
  MakeOkCancel(btnOk, btnCancel);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblSel, 1);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(bottom);
}

bool TCustomOpenFile::Execute(bool multiSelect) {
  SetMultiSelect(multiSelect);
  ResetFilters();
  if (Dialogs().Exec(*this) == QDialog::Accepted) return true;
  // After a cancel the selection names no file, so a caller that reads it after a false return
  // finds nothing.
  Selection().FileName.clear();
  return false;
}
