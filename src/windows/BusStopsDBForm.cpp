/*
 * Implements the stop database window. TStopListModel lists a filtered set of database indices,
 * and the dialog either browses the database (Select hidden) or lets the user choose one stop.
 * Each opening goes through TOpening, which reuses one window kept across openings, points it at
 * the given database and detaches it again afterwards. Run refills the list, executes the dialog
 * and saves the database. Adding and editing go through TStopEditorCalls, and after every change
 * the list is refilled from filter_ with the affected stop's name made current.
 */
#include "windows/BusStopsDBForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/StopDatabaseRules.h"
#include "model/StopEditorRules.h"
#include "model/uSetup.h"
#include "windows/BusNameForm.h"
#include "windows/FolderChooser.h"

// ---------------------------------------------------------------- the list

TStopListModel::TStopListModel(const TBusStopsDB* db, QObject* parent)
    : QAbstractListModel(parent), db_(db) {}

// Listed indices belong to the old database, so they are dropped; the list stays empty until the
// next Refill.
void TStopListModel::SetDatabase(const TBusStopsDB* db) {
  beginResetModel();
  db_ = db;
  listed_.clear();
  endResetModel();
}

// listed_ holds database indices in the order FilterStops returns them; with no database the list
// is empty.
void TStopListModel::Refill(const std::string& filterKey) {
  beginResetModel();
  listed_ = db_ ? FilterStops(*db_, filterKey) : std::vector<int>();
  endResetModel();
}

int TStopListModel::RowOf(const std::string& name) const {
  // No name to look for is no row: a keystroke with nothing current walks no names.
  return name.empty() || !db_ ? -1 : FindListedName(*db_, listed_, name);
}

// Returns null for no database, for a row outside the list, or for a listed index that is no
// longer below Count, which happens when the database shrinks before a refill.
TBusStopDescriptionPtr TStopListModel::Description(int row) const {
  if (!db_ || row < 0 || row >= static_cast<int>(listed_.size()) || listed_[row] >= db_->Count())
    return nullptr;
  return db_->GetItem(listed_[row]);
}

int TStopListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(listed_.size());
}

QVariant TStopListModel::data(const QModelIndex& index, int role) const {
  // Only the display role has data, and it is the stop's language-0 name.
  if (role != Qt::DisplayRole) return {};
  const TBusStopDescriptionPtr d = Description(index.row());
  return d ? QVariant(ToQString(d->GetName(0))) : QVariant();
}

// When QListView takes focus with no current item it may make one current; that is undone here
// with NoUpdate, so focusing the list chooses no stop and leaves the selection untouched.
void TStopListView::focusInEvent(QFocusEvent* e) {
  const bool hadCurrent = currentIndex().isValid();
  QListView::focusInEvent(e);
  if (!hadCurrent && currentIndex().isValid())
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

// ---------------------------------------------------------------- the window

TfrmBusStopsDB::TfrmBusStopsDB(TBusStopsDB& db, QWidget* parent) : QDialog(parent), db_(&db) {
  setWindowTitle(QTr("База данных остановок"));
  resize(518, 424);
  Model = new TStopListModel(db_, this);
  ListBox = new TStopListView(this);
  ListBox->setObjectName("ListBox");
  ListBox->setModel(Model);
  ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox->setUniformItemSizes(true);
  // Key presses in the list and the filter go through eventFilter, which handles Enter and Down.
  ListBox->installEventFilter(this);
  // Room for a long stop name, and above it for a filter of as many letters
  // beside its label; the buttons' column takes only what its captions need.
  ListBox->setMinimumWidth(40 * ListBox->fontMetrics().averageCharWidth());
  edFilter = new QLineEdit(this);
  edFilter->setObjectName("edFilter");
  edFilter->installEventFilter(this);
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // With auto-default off, Enter never clicks a focused button; eventFilter decides what Enter
    // does.
    b->setAutoDefault(false);
    return b;
  };
  Button1 = button("Button1", "X");
  // Only as wide as its letter: the room of the row is the filter's.
  Button1->setFixedWidth(Button1->sizeHint().height());
  btnAdd = button("btnAdd", QTr("&Добавить остановку"));
  btnEdit = button("btnEdit", QTr("&Изменить остановку"));
  btnDel = button("btnDel", QTr("&Удалить остановку"));
  btnImport = button("btnImport", QTr("Добавить остановки по имени файлов из &папки"));
  btnDelAst = button("btnDelAst", QTr("Убрать &символ \"*\""));
  btnSelect = button("btnSelect", QTr("&Выбрать остановку"));
  btnClose = button("btnClose", QTr("&Закрыть"));
  btnImportGoogle = button("btnImportGoogle", QTr("Импортировать из\n &Google Earth"));
  // The clipboard import stays connected but hidden.
  btnImportGoogle->hide();

  auto* grid = new QGridLayout(this);
  auto* filterRow = new QHBoxLayout;
  auto* filterLabel = new QLabel(QTr("&Фильтр"), this);
  filterLabel->setBuddy(edFilter);
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(edFilter, 1);
  filterRow->addWidget(Button1);
  grid->addLayout(filterRow, 0, 0);
  grid->addWidget(ListBox, 1, 0);
  grid->setColumnStretch(0, 1);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {btnAdd, btnEdit, btnDel, btnImport, btnDelAst, btnImportGoogle})
    side->addWidget(b);
  side->addStretch();
  side->addWidget(btnSelect);
  side->addWidget(btnClose);
  // The button column spans both the filter row and the list row.
  grid->addLayout(side, 0, 1, 2, 1);

  connect(edFilter, &QLineEdit::textChanged, this, &TfrmBusStopsDB::FilterChanged);
  connect(Button1, &QPushButton::clicked, edFilter, &QLineEdit::clear);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmBusStopsDB::AddStop);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmBusStopsDB::EditStop);
  connect(btnDel, &QPushButton::clicked, this, &TfrmBusStopsDB::DeleteStops);
  connect(btnImport, &QPushButton::clicked, this, &TfrmBusStopsDB::ImportFolder);
  connect(btnDelAst, &QPushButton::clicked, this, &TfrmBusStopsDB::DeleteAsterisk);
  connect(btnImportGoogle, &QPushButton::clicked, this, &TfrmBusStopsDB::ImportFromClipboard);
  connect(btnSelect, &QPushButton::clicked, this, &TfrmBusStopsDB::ChooseCurrent);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // A double click chooses a stop only in choose mode; while browsing it does nothing.
  connect(ListBox, &QListView::doubleClicked, this, [this] {
    if (!btnSelect->isHidden()) ChooseCurrent();
  });

  // The default editor opens a TfrmBusName for each call; SetStopEditor also enables Add and Edit
  // only when the matching callback is set.
  TStopEditorCalls editor;
  editor.NewStop = [](QWidget* parent) { return TfrmBusName(parent).NewStop(); };
  editor.EditStop = [](QWidget* parent, const TBusStopDescriptionPtr& d) {
    return TfrmBusName(parent).EditStop(d);
  };
  SetStopEditor(std::move(editor));
}

// A null database is allowed; the model then lists nothing and Run returns Rejected.
void TfrmBusStopsDB::SetDatabase(TBusStopsDB* db) {
  db_ = db;
  Model->SetDatabase(db);
}

void TfrmBusStopsDB::SetStopEditor(TStopEditorCalls calls) {
  editor_ = std::move(calls);
  btnAdd->setEnabled(bool(editor_.NewStop));
  btnEdit->setEnabled(bool(editor_.EditStop));
}

// The incoming stop's name is kept in pending_ for Run to make current; d changes only when the
// dialog is accepted with a current stop.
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
  if (!db_) return QDialog::Rejected;
  // pending_ is cleared after use so that a later opening without a stop does not reselect it.
  FillList(pending_);
  pending_.clear();
  // Choosing starts from the filter, so typed letters narrow the list; the
  // database shown for editing starts from its list.
  if (btnSelect->isHidden())
    ListBox->setFocus();
  else
    edFilter->setFocus();
  const int result = Dialogs().Exec(*this);
  // Saving happens whatever the result, because edits made while browsing also change the
  // database.
  db_->Save();  // however the window was closed
  return result;
}

void TfrmBusStopsDB::FillList(const std::string& name) {
  // Painting is paused while the model resets and the current row is restored, so the intermediate
  // empty state is never drawn.
  ListBox->setUpdatesEnabled(false);
  Model->Refill(filter_);
  // An empty or unlisted name gives row -1, which clears the selection.
  MakeCurrent(Model->RowOf(name));
  ListBox->setUpdatesEnabled(true);
}

void TfrmBusStopsDB::MakeCurrent(int row) {
  // Row -1 or any row past the end gives an invalid index.
  const QModelIndex index = Model->index(row, 0);
  if (!index.isValid()) {
    ListBox->selectionModel()->clear();
    return;
  }
  // ClearAndSelect makes the current row also the only selected one.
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
  // Sorted ascending, so DeleteStops can take rows.front() as the first deleted row.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string TfrmBusStopsDB::CurrentName() const {
  const TBusStopDescriptionPtr d = Model->Description(CurrentRow());
  return d ? d->GetName(0) : std::string();
}

void TfrmBusStopsDB::FilterChanged(const QString& text) {
  filter_ = StopFilterKey(FromQString(text));
  // The stop current before stays current while it is listed; otherwise the
  // first match is, so a typed filter and Enter choose a stop.
  FillList(CurrentName());
  // For example, if the current stop is filtered out, row 0 becomes current; with an empty list
  // MakeCurrent(0) only clears the selection.
  if (CurrentRow() < 0) MakeCurrent(0);
}

bool TfrmBusStopsDB::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && (watched == ListBox || watched == edFilter)) {
    const auto* key = static_cast<QKeyEvent*>(e);
    // Keys with any modifier other than the keypad flag go to default handling.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return QDialog::eventFilter(watched, e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (!btnSelect->isHidden()) ChooseCurrent();
      return true;  // in browse mode Enter closes nothing
    }
    // Down in the filter moves into the list only when the list has rows; otherwise the line edit
    // handles it.
    if (watched == edFilter && key->key() == Qt::Key_Down && Model->rowCount() > 0) {
      if (CurrentRow() < 0) MakeCurrent(0);
      // MakeCurrent has already set a current row, so the list's focusInEvent keeps it.
      ListBox->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmBusStopsDB::ChooseCurrent() {
  if (!Model->Description(CurrentRow())) {
    Dialogs().Message(this, TMsgKind::Warning, QTr("Предупреждение"),
                      QTr("Остановка не выбрана. Выберите её в списке."), TMsgButtons::Ok);
    return;
  }
  accept();
}

void TfrmBusStopsDB::AddStop() {
  if (!editor_.NewStop) return;
  const TBusStopDescriptionPtr d = editor_.NewStop(this);
  if (!d) return;
  // Add returns the stored index or a negative value; the name is read back from the stored entry,
  // and the new description's own name is used when the index is negative.
  const int at = db_->Add(d);
  FillList(at >= 0 ? db_->GetItem(at)->GetName(0) : d->GetName(0));
  ListBox->setFocus();
}

void TfrmBusStopsDB::EditStop() {
  const TBusStopDescriptionPtr d = Model->Description(CurrentRow());
  if (!d || !editor_.EditStop) return;
  const TBusStopDescriptionPtr result = editor_.EditStop(this, d);
  // The result may be the entry the stop merged into; when it is null, the original description's
  // name is used.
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
  // Descriptions are gathered before anything is detached, and each is found again by its guid, so
  // the rows' database indices are not relied on once the database changes.
  std::vector<TBusStopDescriptionPtr> doomed;
  for (int row : rows) doomed.push_back(Model->Description(row));
  for (const TBusStopDescriptionPtr& d : doomed) {
    int index = -1;
    // Detached rather than dropped: a route still holding the description
    // shows it as out of the database, and a later edit adds it back.
    if (d && db_->FindByGuid(d->GetGuid(), index)) db_->Detach(index);
  }
  FillList({});
  // After a single deletion the row now at that position becomes current, or the last row if it
  // was the end; for example, deleting row 4 of 5 leaves 4 rows and selects row 3.
  if (rows.size() == 1) MakeCurrent(std::min(rows.front(), Model->rowCount() - 1));
}

void TfrmBusStopsDB::ImportFolder() {
  // The working folder from the setup is offered first.
  std::string folder = Setup->WorkDir;
  // No new-folder button: the sound files are in a folder that exists.
  if (!SelectDirectory(QTr("Выберите папку со звуковыми файлами"), {}, folder, false, false,
                       false) ||
      folder.empty() || !fsys::DirectoryExists(folder))
    return;
  // Stops are created from the file names, and the refill keeps the current stop current.
  ImportSoundFolder(*db_, folder, *Setup);
  FillList(CurrentName());
}

void TfrmBusStopsDB::DeleteAsterisk() {
  // A current stop is required, because its name is followed through the renaming.
  const TBusStopDescriptionPtr current = Model->Description(CurrentRow());
  if (!current) return;
  std::vector<TBusStopDescriptionPtr> entries;
  for (int row : SelectedRows()) entries.push_back(Model->Description(row));
  const std::vector<TBusStopDescriptionPtr> after =
      StripLeadingAsterisk(*db_, entries, MergeAllowed(AsteriskMerges(*db_, entries)));
  std::string name = current->GetName(0);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == current && after[i]) name = after[i]->GetName(0);
  FillList(name);
}

void TfrmBusStopsDB::ImportFromClipboard() {
  const std::string utf8 = QApplication::clipboard()->text().toStdString();
  // A negative count means nothing was imported, and the list is left as it is.
  if (ImportKmlStops(utf8, *db_) >= 0) FillList(CurrentName());
}

bool TfrmBusStopsDB::MergeAllowed(const std::vector<std::string>& names) {
  // With no collisions there is nothing to ask, and merging is allowed.
  if (names.empty()) return true;
  // A long list is cut: the question must stay on the screen.
  constexpr std::size_t kShown = 10;
  QStringList quoted;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
    quoted << "\"" + ToQString(names[i]) + "\"";
  // For example, 12 names show the first ten, quoted, followed by an ellipsis.
  if (names.size() > kShown) quoted << QString::fromUtf8("…");
  const QString list = quoted.join(", ");
  const QString text =
      names.size() == 1
          ? QTr("Остановка с именем %1 уже существует в БД. Объединить полученную остановку с "
                "ней?\nПри ответе \"Нет\" у остановки останется символ \"*\".")
                .arg(list)
          : QTr("Остановки с именами %1 уже существуют в БД. Объединить полученные остановки с "
                "ними?\nПри ответе \"Нет\" у этих остановок останется символ \"*\".")
                .arg(list);
  return Dialogs().Message(this, TMsgKind::Confirm, QTr("Подтверждение"), text,
                           TMsgButtons::YesNo) == TMsgResult::Yes;
}

// ---------------------------------------------------------------- the kept window

namespace {

// The QPointer becomes null once the window is deleted, so the next opening creates a new one.
QPointer<TfrmBusStopsDB> gWindow;

void FreeWindow() { delete gWindow.data(); }

// The kept window for one opening: shows the database over the opener, and
// lets go of the database afterwards, which may be gone by the next opening.
class TOpening {
 public:
  TOpening(QWidget* opener, TBusStopsDB& db) {
    // The window has no parent, so it outlives any opener.
    if (!gWindow) {
      // Widgets must go while the application still exists.
      gWindow = new TfrmBusStopsDB(db);
      // The post routine runs while QCoreApplication is being destroyed.
      qAddPostRoutine(FreeWindow);
    }
    window_ = gWindow;
    window_->SetDatabase(&db);
    // Kept over the opener by the window manager without being owned by it:
    // the opener may close long before the window is needed again.
    window_->winId();
    if (QWindow* handle = window_->windowHandle())
      handle->setTransientParent(opener ? opener->window()->windowHandle() : nullptr);
  }
  ~TOpening() {
    // The QPointer check skips the reset if the window has already been deleted.
    if (window_) window_->SetDatabase(nullptr);
  }
  TfrmBusStopsDB& Window() { return *window_; }

 private:
  QPointer<TfrmBusStopsDB> window_;
};

}  // namespace

// Returns null before the first opening and after the window is freed.
TfrmBusStopsDB* StopDatabaseWindow() { return gWindow.data(); }

// The opening lives only for this call, so its destructor releases the database when the call
// returns.
bool SelectStop(QWidget* parent, TBusStopsDB& db, TBusStopDescriptionPtr& d) {
  TOpening opening(parent, db);
  return opening.Window().SelectStop(d);
}

// Browse mode: the Select button is hidden for the whole run.
void ShowDatabase(QWidget* parent, TBusStopsDB& db) {
  TOpening opening(parent, db);
  opening.Window().ShowDatabase();
}
