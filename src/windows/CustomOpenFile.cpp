#include "windows/CustomOpenFile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/DialogService.h"

TCustomOpenFile::TCustomOpenFile(QWidget* parent) : TFileChooserBase(parent) {
  setWindowTitle(tr("Выберете файл"));
  resize(782, 430);
  cbExtFilter->addItem("*.*");
  cbExtFilter->setCurrentIndex(0);

  auto* right = new QWidget(this);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(tr("Фильтр:"), right));
  filters->addWidget(edFilter, 1);
  filters->addWidget(new QLabel(tr("Расширение:"), right));
  filters->addWidget(cbExtFilter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(ListView, 1);
  rightLayout->addLayout(filters);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(TreeView);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);

  lblSel->setText(tr(" Выбран:"));
  btnOk = new QPushButton(tr("Ок"), this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(tr("Отмена"), this);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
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
  Selection().FileName.clear();
  return false;
}
