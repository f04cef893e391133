#include "windows/BusStopsDBForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/StopDatabaseRules.h"
#include "model/StopEditorRules.h"
#include "model/uSetup.h"
#include "windows/BusNameForm.h"

// ---------------------------------------------------------------- the list

TStopListModel::TStopListModel(const TBusStopsDB& db, QObject* parent)
    : QAbstractListModel(parent), db_(db) {}

void TStopListModel::Refill(const std::string& filterKey) {
  beginResetModel();
  listed_ = FilterStops(db_, filterKey);
  endResetModel();
}

int TStopListModel::RowOf(const std::string& name) const {
  // No name to look for is no row: a keystroke with nothing current walks no names.
  return name.empty() ? -1 : FindListedName(db_, listed_, name);
}

TBusStopDescriptionPtr TStopListModel::Description(int row) const {
  if (row < 0 || row >= static_cast<int>(listed_.size()) || listed_[row] >= db_.Count())
    return nullptr;
  return db_.GetItem(listed_[row]);
}

int TStopListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(listed_.size());
}

QVariant TStopListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole) return {};
  const TBusStopDescriptionPtr d = Description(index.row());
  return d ? QVariant(ToQString(d->GetName(0))) : QVariant();
}

void TStopListView::focusInEvent(QFocusEvent* e) {
  const bool hadCurrent = currentIndex().isValid();
  QListView::focusInEvent(e);
  if (!hadCurrent && currentIndex().isValid())
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// ---------------------------------------------------------------- the window

TfrmBusStopsDB::TfrmBusStopsDB(TBusStopsDB& db, QWidget* parent) : QDialog(parent), db_(db) {
  setWindowTitle(QTr("База данных остановок"));
  resize(518, 424);
  Model = new TStopListModel(db_, this);
  ListBox = new TStopListView(this);
  ListBox->setObjectName("ListBox");
  ListBox->setModel(Model);
  ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox->setUniformItemSizes(true);
  ListBox->installEventFilter(this);
  edFilter = new QLineEdit(this);
  edFilter->setObjectName("edFilter");
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  Button1 = button("Button1", "X");
  btnAdd = button("btnAdd", QTr("Добавить остановку"));
  btnEdit = button("btnEdit", QTr("Изменить остановку"));
  btnDel = button("btnDel", QTr("Удалить остановку"));
  btnImport = button("btnImport", QTr("Добавить остановки по имени файлов из папки"));
  btnDelAst = button("btnDelAst", QTr("Убрать символ \"*\""));
  btnSelect = button("btnSelect", QTr("Выбрать остановку"));
  btnClose = button("btnClose", QTr("Закрыть"));
  btnImportGoogle = button("btnImportGoogle", QTr("Импортировать из\n Google Earth"));
  btnImportGoogle->hide();

  auto* grid = new QGridLayout(this);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel(QTr("Фильтр"), this));
  filterRow->addWidget(edFilter);
  filterRow->addWidget(Button1);
  grid->addLayout(filterRow, 0, 0);
  grid->addWidget(ListBox, 1, 0);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {btnAdd, btnEdit, btnDel, btnImport, btnDelAst, btnImportGoogle})
    side->addWidget(b);
  side->addStretch();
  side->addWidget(btnSelect);
  side->addWidget(btnClose);
  grid->addLayout(side, 0, 1, 2, 1);

  connect(edFilter, &QLineEdit::textChanged, this, &TfrmBusStopsDB::FilterChanged);
  connect(Button1, &QPushButton::clicked, edFilter, &QLineEdit::clear);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmBusStopsDB::AddStop);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmBusStopsDB::EditStop);
  connect(btnDel, &QPushButton::clicked, this, &TfrmBusStopsDB::DeleteStops);
  connect(btnImport, &QPushButton::clicked, this, &TfrmBusStopsDB::ImportFolder);
  connect(btnDelAst, &QPushButton::clicked, this, &TfrmBusStopsDB::DeleteAsterisk);
  connect(btnImportGoogle, &QPushButton::clicked, this, &TfrmBusStopsDB::ImportFromClipboard);
  connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox, &QListView::doubleClicked, this, &TfrmBusStopsDB::CloseIfSelecting);

  TStopEditorCalls editor;
  editor.NewStop = [](QWidget* parent) { return TfrmBusName(parent).NewStop(); };
  editor.EditStop = [](QWidget* parent, const TBusStopDescriptionPtr& d) {
    return TfrmBusName(parent).EditStop(d);
  };
  SetStopEditor(std::move(editor));
}

void TfrmBusStopsDB::SetStopEditor(TStopEditorCalls calls) {
  editor_ = std::move(calls);
  btnAdd->setEnabled(bool(editor_.NewStop));
  btnEdit->setEnabled(bool(editor_.EditStop));
}

bool TfrmBusStopsDB::SelectStop(TBusStopDescriptionPtr& d) {
  if (d) pending_ = d->GetName(0);
  btnSelect->show();
  const bool ok = Run() == QDialog::Accepted;
  const TBusStopDescriptionPtr current = Model->Description(CurrentRow());
  if (!ok || !current) return false;
  d = current;
  return true;
}

void TfrmBusStopsDB::ShowDatabase() {
  btnSelect->hide();
  Run();
}

int TfrmBusStopsDB::Run() {
  FillList(pending_);
  pending_.clear();
  ListBox->setFocus();
  const int result = Dialogs().Exec(*this);
  db_.Save();  // however the window was closed
  return result;
}

void TfrmBusStopsDB::FillList(const std::string& name) {
  ListBox->setUpdatesEnabled(false);
  Model->Refill(filter_);
  MakeCurrent(Model->RowOf(name));
  ListBox->setUpdatesEnabled(true);
}

void TfrmBusStopsDB::MakeCurrent(int row) {
  const QModelIndex index = Model->index(row, 0);
  if (!index.isValid()) {
    ListBox->selectionModel()->clear();
    return;
  }
  ListBox->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  ListBox->scrollTo(index);
}

int TfrmBusStopsDB::CurrentRow() const {
  const QModelIndex index = ListBox->currentIndex();
  return index.isValid() ? index.row() : -1;
}

std::vector<int> TfrmBusStopsDB::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : ListBox->selectionModel()->selectedIndexes())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string TfrmBusStopsDB::CurrentName() const {
  const TBusStopDescriptionPtr d = Model->Description(CurrentRow());
  return d ? d->GetName(0) : std::string();
}

void TfrmBusStopsDB::FilterChanged(const QString& text) {
  filter_ = StopFilterKey(FromQString(text));
  FillList(CurrentName());
}

bool TfrmBusStopsDB::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListBox && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      CloseIfSelecting();
      return true;  // in browse mode Enter closes nothing
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmBusStopsDB::CloseIfSelecting() {
  if (!btnSelect->isHidden()) accept();
}

void TfrmBusStopsDB::AddStop() {
  if (!editor_.NewStop) return;
  const TBusStopDescriptionPtr d = editor_.NewStop(this);
  if (!d) return;
  const int at = db_.Add(d);
  FillList(at >= 0 ? db_.GetItem(at)->GetName(0) : d->GetName(0));
  ListBox->setFocus();
}

void TfrmBusStopsDB::EditStop() {
  const TBusStopDescriptionPtr d = Model->Description(CurrentRow());
  if (!d || !editor_.EditStop) return;
  const TBusStopDescriptionPtr result = editor_.EditStop(this, d);
  FillList((result ? result : d)->GetName(0));
  ListBox->setFocus();
}

void TfrmBusStopsDB::DeleteStops() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  const QString text = QTr("Остановок отмечено для удаления: ") + QString::number(rows.size()) +
                       ".\n" + QTr("Продолжить удаление?");
  if (Dialogs().Message(this, TMsgKind::Warning, QString::fromUtf8("Предупреждение"), text,
                        TMsgButtons::YesNo) == TMsgResult::No)
    return;
  std::vector<TBusStopDescriptionPtr> doomed;
  for (int row : rows) doomed.push_back(Model->Description(row));
  for (const TBusStopDescriptionPtr& d : doomed) {
    int index = -1;
    // Detached rather than dropped: a route still holding the description
    // shows it as out of the database, and a later edit adds it back.
    if (d && db_.FindByGuid(d->GetGuid(), index)) db_.Detach(index);
  }
  FillList({});
  if (rows.size() == 1) MakeCurrent(std::min(rows.front(), Model->rowCount() - 1));
}

void TfrmBusStopsDB::ImportFolder() {
  const QString start = QString::fromStdString(fsys::NativePath(Setup->WorkDir).string());
  const QString chosen =
      Dialogs().ChooseFolder(this, QTr("Выберете папку с звуковыми файлами"), start);
  if (chosen.isEmpty()) return;
  ImportSoundFolder(db_, fsys::ProgramPath(chosen.toStdString()), *Setup);
  FillList(CurrentName());
}

void TfrmBusStopsDB::DeleteAsterisk() {
  const TBusStopDescriptionPtr current = Model->Description(CurrentRow());
  if (!current) return;
  std::vector<TBusStopDescriptionPtr> entries;
  for (int row : SelectedRows()) entries.push_back(Model->Description(row));
  const std::vector<TBusStopDescriptionPtr> after = StripLeadingAsterisk(db_, entries);
  std::string name = current->GetName(0);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == current && after[i]) name = after[i]->GetName(0);
  FillList(name);
}

void TfrmBusStopsDB::ImportFromClipboard() {
  const std::string utf8 = QApplication::clipboard()->text().toStdString();
  if (ImportKmlStops(utf8, db_) >= 0) FillList(CurrentName());
}

bool SelectStop(QWidget* parent, TBusStopsDB& db, TBusStopDescriptionPtr& d) {
  TfrmBusStopsDB form(db, parent);
  return form.SelectStop(d);
}

void ShowDatabase(QWidget* parent, TBusStopsDB& db) {
  TfrmBusStopsDB form(db, parent);
  form.ShowDatabase();
}
