/*
 * Builds the part both file choosers share: a folder tree over a TDir model owned through root_, a
 * flat list of the shown folder's entries, and the selection taken from that list. Each tree item
 * stores the address of its TDir, while each list line stores its index into entries_. SetRootDir
 * builds the model and the first two tree levels, and expanding a node reads that part of the disk
 * again. Changing the current tree item, the name filter or the extension box refills the list
 * through ShowFolder, which keeps the highlight on files by full path and then calls TakeSelection
 * to fill selection_. The filling_ flag separates highlight changes made by code from those made
 * by the user, and only a mouse or key release reports a choice.
 */
#include "windows/FileChooserBase.h"

#include <algorithm>
#include <unordered_set>

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>

#include "controls/QtString.h"
#include "model/ErrorText.h"

namespace {

// Tree items store their TDir address under this role. List lines use Qt::UserRole in their own
// widget for an int index into entries_.
constexpr int kDirRole = Qt::UserRole;

// An item without the role's data gives the quintptr 0, so the result is null just as for a null
// item.
TDir* DirOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TDir*>(item->data(0, kDirRole).value<quintptr>()) : nullptr;
}

// A collapsed folder still gets the open pixmap for the Selected mode, so the current folder is
// drawn open.
QIcon FolderIcon(const QStyle* style, bool open) {
  QIcon icon = style->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
  if (!open) icon.addPixmap(style->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
  return icon;
}

}  // namespace

// Creates the controls without laying them out. The forms place them, mostly through TreeAndList
// and MakeOkCancel.
TFileChooserBase::TFileChooserBase(QWidget* parent) : QDialog(parent) {
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setColumnCount(1);
  ListView->setRootIsDecorated(false);
  ListView->setHeaderHidden(true);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  edFilter = new QLineEdit(this);
  edFilter->setObjectName("edFilter");
  cbExtFilter = new QComboBox(this);
  cbExtFilter->setObjectName("cbExtFilter");
  lblSel = new QLabel(this);
  lblSel->setObjectName("lblSel");

  connect(TreeView, &QTreeWidget::itemExpanded, this, &TFileChooserBase::ItemExpanded);
  connect(TreeView, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { item->setIcon(0, FolderIcon(style(), false)); });
  // Every change of the tree's current item, whether by click, by double click in the list or by
  // code, shows that folder's list.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { ShowFolder(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TFileChooserBase::ListDoubleClicked);
  // The highlight is the selection however it changes (Ctrl+A, Shift+arrows);
  // a click or key release below makes it the user's choice.
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!filling_) TakeSelection(false);
  });
  connect(edFilter, &QLineEdit::textChanged, this, [this] { ShowFolder(); });
  connect(cbExtFilter, &QComboBox::currentTextChanged, this, [this] { ShowFolder(); });
  // Mouse releases arrive at the viewport and key releases at the list itself, so eventFilter
  // needs both filters.
  ListView->viewport()->installEventFilter(this);
  ListView->installEventFilter(this);
}

// Stretch factor 1 on the splitter's second widget gives the list side all extra width when the
// dialog grows.
QWidget* TFileChooserBase::TreeAndList() {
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
  return splitter;
}

// The OK button is the default, so Enter in the dialog accepts it.
void TFileChooserBase::MakeOkCancel(QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(tr("&Ок"), this);
  ok->setDefault(true);
  cancel = new QPushButton(tr("О&тмена"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFileChooserBase::~TFileChooserBase() {
  // The tree's items point into the folder model: clear them first.
  TreeView->clear();
  ListView->clear();
}

// The blocker stops clear and setCurrentItem from calling ShowFolder against a half-built tree.
// For the same reason, ItemExpanded and ShowFolder are called by hand at the end.
void TFileChooserBase::SetRootDir(const std::string& path) {
  const QSignalBlocker block(TreeView);
  TreeView->clear();
  // The list's lines index the entries of the folder shown before (a file
  // may be highlighted there): they go before those entries do.
  filling_ = true;
  ListView->clear();
  filling_ = false;
  entries_.clear();
  // The old tree items were cleared above, so no item still holds an address inside the old model
  // when it is freed here.
  root_ = std::make_unique<TDir>(path, 0, nullptr);
  QTreeWidgetItem* top = AddNode(nullptr, *root_);
  TreeView->setCurrentItem(top);
  // One level ahead: the root's folders learn theirs, so the tree shows
  // which of them can be opened.
  top->setExpanded(true);
  ItemExpanded(top);
  ShowFolder();
}

// Empty before the first SetRootDir.
std::string TFileChooserBase::GetRootPath() const { return root_ ? root_->FullName : ""; }

void TFileChooserBase::ItemExpanded(QTreeWidgetItem* item) {
  item->setIcon(0, FolderIcon(style(), true));
  TDir* dir = DirOf(item);
  if (!dir) return;
  // The folder's sub-folders are read again, and theirs one level ahead, so
  // the tree shows the disk as it is now. The nodes below carry the folders
  // read before: they are made anew, and the folder shown is found again by
  // its path.
  TDir* shown = ShownFolder();
  const std::string shownPath = shown ? shown->FullName : "";
  const QSignalBlocker block(TreeView);
  // Only a strict descendant of the expanded node is deleted by takeChildren. Its path is saved
  // above so that it can be found again among the new nodes.
  const bool shownBelow = shown && shown != dir && IsBelow(TreeView->currentItem(), item);
  // Signals are blocked, so deleting the current item does not call ShowFolder on a folder that is
  // being replaced.
  qDeleteAll(item->takeChildren());
  dir->ScanSubFolders(0);
  dir->RescanChildren();
  for (auto& sub : dir->Dirs) {
    QTreeWidgetItem* child = AddNode(item, *sub);
    for (auto& subSub : sub->Dirs) AddNode(child, *subSub);
  }
  // Only the two rebuilt levels are searched. If the shown folder was deeper, for example /a/b/c/d
  // while /a is expanded, the current item falls back to the expanded node /a.
  if (shownBelow) {
    QTreeWidgetItem* found = item;
    for (int i = 0; i < item->childCount(); ++i) {
      QTreeWidgetItem* child = item->child(i);
      if (DirOf(child)->FullName == shownPath) found = child;
      for (int j = 0; j < child->childCount(); ++j)
        if (DirOf(child->child(j))->FullName == shownPath) found = child->child(j);
    }
    TreeView->setCurrentItem(found);
  }
  // The list's lines point at folders that were read again.
  if (shownBelow || shown == dir) ShowFolder();
}

// The label falls back to FullName when Name is empty. The item keeps only the address of dir, so
// dir must outlive the item.
QTreeWidgetItem* TFileChooserBase::AddNode(QTreeWidgetItem* parent, TDir& dir) {
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
  node->setText(0, ToQString(dir.Name.empty() ? dir.FullName : dir.Name));
  node->setData(0, kDirRole, QVariant::fromValue(reinterpret_cast<quintptr>(&dir)));
  node->setIcon(0, FolderIcon(style(), false));
  return node;
}

// Strict ancestry: a node is not below itself, and a null node is below nothing.
bool TFileChooserBase::IsBelow(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor) {
  for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
    if (p == ancestor) return true;
  return false;
}

TDir* TFileChooserBase::ShownFolder() const { return DirOf(TreeView->currentItem()); }

// The box's text is used as the single mask, unchanged. The forms may override this.
std::vector<std::string> TFileChooserBase::Masks() const {
  return {FromQString(cbExtFilter->currentText())};
}

void TFileChooserBase::ShowFolder() {
  // The files highlighted stay so where the new list shows them; what it
  // hides (a filter, another folder) is no longer chosen.
  std::unordered_set<std::string> highlighted;
  // Highlighted returns pointers into entries_, so the paths are copied out before entries_ is
  // cleared below.
  for (const TFolderEntry* e : Highlighted()) highlighted.insert(e->FullName);
  // While this is set, the itemSelectionChanged lambda does not call TakeSelection on a
  // half-filled list.
  filling_ = true;
  ListView->setUpdatesEnabled(false);
  ListView->clear();
  entries_.clear();
  if (TDir* dir = ShownFolder()) entries_ = ListFolder(*dir, Masks(), FromQString(edFilter->text()));
  // One batch: inserting line by line costs more than reading the folder.
  const QIcon icons[] = {style()->standardIcon(QStyle::SP_DirOpenIcon),
                         style()->standardIcon(QStyle::SP_DirClosedIcon),
                         style()->standardIcon(QStyle::SP_FileIcon)};
  QList<QTreeWidgetItem*> lines;
  lines.reserve(static_cast<qsizetype>(entries_.size()));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto* item = new QTreeWidgetItem({ToQString(entries_[i].Name)});
    // The line's index is its position in entries_, which is how Highlighted and ListDoubleClicked
    // map a line back to its entry.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    // The Kind's integer value picks the icon, so the first three kinds must be, in order, open
    // folder, closed folder and file.
    item->setIcon(0, icons[static_cast<int>(entries_[i].Kind)]);
    lines.push_back(item);
  }
  ListView->addTopLevelItems(lines);
  // Runs of lines, not single lines: a highlight of thousands stays cheap.
  QItemSelection keep;
  const int count = static_cast<int>(entries_.size());
  // With entries [Up, f1*, f2*, dir, f3*], where * marks a kept file, this selects rows 1–2 and
  // then 4–4: two ranges instead of three single rows.
  for (int i = 0; i < count;) {
    auto kept = [&](int k) {
      // Only files are kept. A highlighted folder line loses its highlight on refill.
      return entries_[k].Kind == TFolderEntryKind::File && highlighted.contains(entries_[k].FullName);
    };
    if (!kept(i)) {
      ++i;
      continue;
    }
    int last = i;
    while (last + 1 < count && kept(last + 1)) ++last;
    keep.select(ListView->model()->index(i, 0), ListView->model()->index(last, 0));
    i = last + 1;
  }
  ListView->selectionModel()->select(keep, QItemSelectionModel::Select);
  ListView->setUpdatesEnabled(true);
  filling_ = false;
  // Called after filling_ is cleared: selection_ and the label follow the new highlight, but this
  // does not count as the user's choice.
  TakeSelection(false);
}

// On no match the highlight is only cleared. If several lines share the path, the last one ends up
// current. Because filling_ is set, selection_ is left unchanged.
void TFileChooserBase::HighlightFile(const std::string& path) {
  filling_ = true;
  ListView->clearSelection();
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Kind == TFolderEntryKind::File && entries_[i].FullName == path) {
      QTreeWidgetItem* item = ListView->topLevelItem(static_cast<int>(i));
      ListView->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
      ListView->scrollToItem(item);
    }
  filling_ = false;
}

void TFileChooserBase::SetMultiSelect(bool several) {
  ListView->setSelectionMode(several ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
}

void TFileChooserBase::ResetFilters() {
  edFilter->clear();
  ShowFolder();
}

// A FileCount of 3, for example, gives " Выбрано файлов:3". With fewer than 2 files, the single
// FileName is shown.
void TFileChooserBase::RefreshSelectionLabel() {
  if (selection_.FileCount >= 2)
    lblSel->setText(tr(" Выбрано файлов:") + QString::number(selection_.FileCount));
  else
    lblSel->setText(tr(" Выбран файл: ") + ToQString(errtext::ShownPath(selection_.FileName)));
}

// The pointers stay valid only until entries_ is next cleared, by ShowFolder or SetRootDir.
std::vector<const TFolderEntry*> TFileChooserBase::Highlighted() const {
  std::vector<const TFolderEntry*> selected;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    if (item->isSelected()) selected.push_back(&entries_[item->data(0, Qt::UserRole).toInt()]);
  }
  return selected;
}

// SelectEntries fills selection_ from the highlighted entries, dropping folders when FilesOnly is
// true. SelectionTaken gets true only if the highlight holds a file.
void TFileChooserBase::TakeSelection(bool chosen) {
  const std::vector<const TFolderEntry*> selected = Highlighted();
  SelectEntries(selected, selection_, FilesOnly());
  const bool anyFile = std::any_of(selected.begin(), selected.end(), [](const TFolderEntry* e) {
    return e->Kind == TFolderEntryKind::File;
  });
  if (anyFile)
    RefreshSelectionLabel();
  else
    lblSel->setText(tr(" Выбран файл: "));
  SelectionTaken(chosen && anyFile);
}

// A file accepts the dialog. A folder or Up line moves the tree's current item, and that signal
// refills the list.
void TFileChooserBase::ListDoubleClicked(QTreeWidgetItem* item) {
  if (!item) return;
  const TFolderEntry& e = entries_[item->data(0, Qt::UserRole).toInt()];
  if (e.Kind == TFolderEntryKind::File) {
    accept();
    return;
  }
  QTreeWidgetItem* current = TreeView->currentItem();
  // Up goes to the current node's parent. A folder is looked for only among the current node's
  // children.
  QTreeWidgetItem* target = e.Kind == TFolderEntryKind::Up ? current->parent() : NodeOf(e.Dir);
  if (target) TreeView->setCurrentItem(target);  // shows the folder
}

// Returns null when the folder has no node directly under the current one. The double click then
// does nothing.
QTreeWidgetItem* TFileChooserBase::NodeOf(TDir* dir) const {
  QTreeWidgetItem* current = TreeView->currentItem();
  if (!current) return nullptr;
  for (int i = 0; i < current->childCount(); ++i)
    if (DirOf(current->child(i)) == dir) return current->child(i);
  return nullptr;
}

// By the time a release arrives, the selection-changed signal has already taken the highlight. The
// release only marks it as chosen. The event is passed on, not consumed.
bool TFileChooserBase::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ListView->viewport() && event->type() == QEvent::MouseButtonRelease) ||
      (watched == ListView && event->type() == QEvent::KeyRelease))
    TakeSelection(true);
  return QDialog::eventFilter(watched, event);
}

// Focus goes to the list so that arrow keys move through the files at once.
void TFileChooserBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ListView->setFocus();
}
