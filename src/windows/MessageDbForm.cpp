/*
 * A dialog that edits the program-wide message database in place and picks message lines by
 * ticking rows. Execute fills the check list from db_, ticking the messages that `lines` names,
 * and runs the dialog modally. On OK it saves db_ to messages.db and returns the ticked messages'
 * lines; any other close reloads the file. Each row holds the address of its TMessageElement in
 * Qt::UserRole. cur_ and curIndex_ mark the row being edited and are only reset together, through
 * ClearSelection. Typing in Edit writes straight into that element and its row.
 */
#include "windows/MessageDbForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <utility>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/MessageChoice.h"
#include "model/MessageDB.h"
#include "model/uSetup.h"

namespace {

// Reads back the address NewItem stored as an integer. It is valid only while db_ still owns the
// element, so a row must leave the list before its element is removed from db_.
TMessageElement* MessageOf(const QListWidgetItem* item) {
  return reinterpret_cast<TMessageElement*>(item->data(Qt::UserRole).value<quintptr>());
}

// The row shows the message text and points at m without owning it; db_ keeps ownership.
QListWidgetItem* NewItem(TMessageElement* m, bool checked) {
  auto* item = new QListWidgetItem(ToQString(m->Text));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(m)));
  return item;
}

}  // namespace

// db_ is a reference to the shared database, so every add, delete or edit here changes it at once,
// until Execute either saves it or reloads it.
TMessageDbForm::TMessageDbForm(QWidget* parent) : QDialog(parent), db_(TMessageDB::GetDefault()) {
  setWindowTitle(QTr("Текстовые сообщения"));
  setMinimumSize(480, 350);
  resize(464, 312);
  CheckListBox = new QListWidget(this);
  CheckListBox->setObjectName("CheckListBox");
  Edit = new QLineEdit(this);
  Edit->setObjectName("Edit");
  btnAdd = new QPushButton(QTr("&Добавить"), this);
  btnDel = new QPushButton(QTr("&Удалить"), this);
  btnOk = new QPushButton(QTr("&Ок"), this);
  btnCancel = new QPushButton(QTr("О&тмена"), this);
  // With no button auto-default, none of them becomes the default on focus, so Enter in Edit
  // presses no button.
  for (QPushButton* b : {btnAdd, btnDel, btnOk, btnCancel}) b->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QTr("Список сообщений:"), this), 0, 0);
  grid->addWidget(CheckListBox, 1, 0);
  auto* side = new QVBoxLayout;
  side->addWidget(btnAdd);
  side->addWidget(btnDel);
  side->addStretch();
  grid->addLayout(side, 1, 1);
  grid->addWidget(new QLabel(QTr("Текст сообщения:"), this), 2, 0);
  grid->addWidget(Edit, 3, 0, 1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  grid->addLayout(bottom, 4, 0, 1, 2);

  connect(btnAdd, &QPushButton::clicked, this, &TMessageDbForm::AddMessage);
  connect(btnDel, &QPushButton::clicked, this, &TMessageDbForm::DeleteMessage);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The keyboard moves the current message as well as the mouse does.
  connect(CheckListBox, &QListWidget::currentRowChanged, this, &TMessageDbForm::CurrentChanged);
  // Mouse events land on the viewport, not on the list widget, so the filter goes there.
  CheckListBox->viewport()->installEventFilter(this);
  // textEdited fires only for user typing, so the setText in CurrentChanged and the clear in
  // ClearSelection never write back into an element.
  connect(Edit, &QLineEdit::textEdited, this, &TMessageDbForm::EditChanged);
}

std::string TMessageDbForm::FileName() const { return Setup->WorkDir + "\\messages.db"; }

bool TMessageDbForm::Execute(std::vector<std::string>& lines) {
  // TakeMessageLines matches lines against db_, and its result picks which rows start ticked.
  Fill(TakeMessageLines(db_, lines));
  if (Dialogs().Exec(*this) == QDialog::Accepted) {
    db_.SaveToFile(FileName());
    // Ticked rows are collected in list order, and each is resolved to its element through the
    // stored address.
    std::vector<const TMessageElement*> checked;
    for (int i = 0; i < CheckListBox->count(); ++i)
      if (CheckListBox->item(i)->checkState() == Qt::Checked)
        checked.push_back(MessageOf(CheckListBox->item(i)));
    lines = MessageLines(checked);
    return true;
  }
  // Closed by "Отмена", Escape or the title bar alike: nothing of this visit
  // may reach a compile or a later save.
  ClearSelection();
  CheckListBox->clear();
  db_.LoadFromFile(FileName());
  return false;
}

// Rebuilds every row from db_. Ticks are matched by address, so two messages with the same text
// are still told apart.
void TMessageDbForm::Fill(const std::vector<TMessageElement*>& chosen) {
  ClearSelection();
  CheckListBox->clear();
  for (int i = 0; i < db_.Count(); ++i) {
    TMessageElement* m = db_.Items(i);
    const bool checked = std::find(chosen.begin(), chosen.end(), m) != chosen.end();
    CheckListBox->addItem(NewItem(m, checked));
  }
}

void TMessageDbForm::AddMessage() {
  auto element = std::make_unique<TMessageElement>();
  TMessageElement* m = element.get();
  db_.Add(std::move(element));
  CheckListBox->addItem(NewItem(m, false));
  // Both fields are set before setCurrentRow, whose currentRowChanged then runs CurrentChanged for
  // the same row and sets Edit to the empty text.
  curIndex_ = CheckListBox->count() - 1;
  cur_ = m;
  CheckListBox->setCurrentRow(curIndex_);
  Edit->clear();
  Edit->setEnabled(true);
  Edit->setFocus();
}

void TMessageDbForm::DeleteMessage() {
  // Acts only on a current row; Delete with nothing selected does nothing.
  if (!cur_) return;
  TMessageElement* doomed = cur_;
  const int row = curIndex_;
  // No current line while the line goes, so nothing points at the freed message.
  ClearSelection();
  delete CheckListBox->takeItem(row);
  db_.Remove(doomed);  // the element is freed here
}

void TMessageDbForm::CurrentChanged(int row) {
  // Row -1 arrives when the list is cleared or loses its current row.
  QListWidgetItem* item = row >= 0 ? CheckListBox->item(row) : nullptr;
  if (!item) {
    ClearSelection();
    return;
  }
  curIndex_ = row;
  cur_ = MessageOf(item);
  Edit->setText(ToQString(cur_->Text));
  Edit->setEnabled(true);
}

// A click below the last message selects nothing, as a click on no message should.
bool TMessageDbForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == CheckListBox->viewport() && e->type() == QEvent::MouseButtonRelease &&
      !CheckListBox->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint()))
    ClearSelection();
  // Passes the event on, so the list still handles the click itself.
  return QDialog::eventFilter(watched, e);
}

void TMessageDbForm::EditChanged(const QString& text) {
  // With no current row, Edit is disabled and typing has no element to go to.
  if (!cur_) return;
  cur_->Text = FromQString(text);
  CheckListBox->item(curIndex_)->setText(text);
}

void TMessageDbForm::ClearSelection() {
  curIndex_ = -1;
  cur_ = nullptr;
  Edit->clear();
  Edit->setEnabled(false);
  // Blocks the list's signals so setCurrentRow(-1) does not re-enter CurrentChanged; the viewport
  // update repaints the cleared highlight.
  const QSignalBlocker block(CheckListBox);
  CheckListBox->clearSelection();
  CheckListBox->setCurrentRow(-1);
  CheckListBox->viewport()->update();
}

bool EditMessageLines(QWidget* parent, std::vector<std::string>& lines) {
  TMessageDbForm form(parent);
  // Execute runs on a copy, and the caller's vector is assigned only after OK.
  std::vector<std::string> copy = lines;
  if (!form.Execute(copy)) return false;
  lines = std::move(copy);
  return true;
}
