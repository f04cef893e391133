/*
 * Edits working copies of the program's sound messages in a modal dialog. Execute loads the skip
 * count, the event choice and the message lines into lines_ and the list box; on OK, ApplyChanges
 * puts them back and writes the file. lines_ and the list box rows are kept index for index, and
 * Selected maps the current row to its message, which every editor handler writes into directly.
 * The Updating flag is raised while the code fills controls itself, so the change signals this
 * fires (row change, date change, radio toggle) neither write back nor show a half-built list.
 */
#include "windows/SoundMessagesWindow.h"

#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "model/SoundMessageDates.h"
#include "windows/PlayListEditor.h"
#include "windows/NumberBox.h"
#include "windows/RepeatControls.h"

namespace {

QDate ToQDate(const TPickerDate& d) { return QDate(d.Year, d.Month, d.Day); }
TPickerDate FromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

}  // namespace

TfrmSoundMessages::TfrmSoundMessages(QWidget* parent)
    : QDialog(parent), Year(QDate::currentDate().year()) {
  setObjectName("frmSoundMessages");
  setWindowTitle(tr("Звуковые сообщения"));
  auto* layout = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(tr("Список звуковых сообщений"), this));
  ListBox = new QListWidget(this);
  ListBox->setObjectName("ListBox");
  left->addWidget(ListBox, 1);
  auto* listButtons = new QHBoxLayout;
  btnAdd = new QPushButton(tr("&Добавить"), this);
  btnDel = new QPushButton(tr("&Удалить"), this);
  listButtons->addWidget(btnAdd);
  listButtons->addWidget(btnDel);
  listButtons->addStretch();
  left->addLayout(listButtons);
  layout->addLayout(left, 1);
  connect(btnAdd, &QPushButton::clicked, this, [this] { actAdd(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { actDel(); });
  // This also fires while Execute and actDel rebuild the list; ShowSelected returns at once then,
  // because Updating is set.
  connect(ListBox, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });

  auto* right = new QVBoxLayout;
  fPlayListEditor = new TfPlayListEditor(this);
  fPlayListEditor->SetCaption(tr("Список воспроизведения для текущего сообщения:"));
  fPlayListEditor->SetOnChange([this] { PlaylistChanged(); });
  right->addWidget(fPlayListEditor, 1);

  gbInterval = new QGroupBox(tr("Интервал вывода сообщения"), this);
  auto* interval = new QGridLayout(gbInterval);
  rbNoInterval = new QRadioButton(tr("&Без ограничений"), gbInterval);
  rbInterval = new QRadioButton(tr("&Интервал вывода:"), gbInterval);
  const auto [firstYear, lastYear] = MessagePickerYears(Year);
  // Each picker is limited to 1 January of the first year through 31 December of the last year
  // that MessagePickerYears gives.
  for (QDateEdit** picker : {&dtpStart, &dtpEnd}) {
    *picker = new QDateEdit(QDate::currentDate(), gbInterval);
    (*picker)->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    (*picker)->setCalendarPopup(true);
    (*picker)->setDateRange(QDate(firstYear, 1, 1), QDate(lastYear, 12, 31));
    // Either picker stores both dates together, so changing the start also writes the shown end
    // into the selected message.
    connect(*picker, &QDateEdit::dateChanged, this, [this] { StoreDates(); });
    KeepEnterInField(*picker);
  }
  dtpStart->setObjectName("dtpStart");
  dtpEnd->setObjectName("dtpEnd");
  interval->addWidget(rbNoInterval, 0, 0, 1, 4);
  interval->addWidget(rbInterval, 1, 0, 1, 4);
  interval->addWidget(new QLabel(tr("С"), gbInterval), 2, 0);
  interval->addWidget(dtpStart, 2, 1);
  interval->addWidget(new QLabel(tr("по"), gbInterval), 2, 2);
  interval->addWidget(dtpEnd, 2, 3);
  interval->addWidget(new QLabel(tr("(Год игнорируется)"), gbInterval), 3, 0, 1, 4);
  interval->setColumnStretch(4, 1);
  // The two radios are siblings in one group box, so rbInterval toggles whenever either choice is
  // made; this one connection covers both.
  connect(rbInterval, &QRadioButton::toggled, this, [this] { IntervalChosen(); });
  right->addWidget(gbInterval);

  gbSettings = new QGroupBox(tr("Общие настройки"), this);
  auto* settings = new QVBoxLayout(gbSettings);
  // AddRepeatControls builds the skip box and the start/stop pair inside the settings group; only
  // pointers to them are kept.
  const TRepeatControls repeat = AddRepeatControls(gbSettings, settings);
  seSkip = repeat.seSkip;
  rbStart = repeat.rbStart;
  rbStop = repeat.rbStop;
  right->addWidget(gbSettings);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSaveAndExit = new QPushButton(tr("&Сохранить и выйти"), this);
  btnExit = new QPushButton(tr("&Выйти без сохранения"), this);
  // Enter anywhere but on another button saves and closes, not "Добавить".
  btnSaveAndExit->setDefault(true);
  buttons->addWidget(btnSaveAndExit);
  buttons->addWidget(btnExit);
  right->addLayout(buttons);
  // accept only closes the dialog. The saving is done by Execute once Exec returns Accepted.
  connect(btnSaveAndExit, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
  layout->addLayout(right, 2);
  resize(760, 480);
}

bool TfrmSoundMessages::Execute() {
  // Event 0 checks rbStart and any other value checks rbStop. ApplyChanges writes back 0 or 2, so
  // a stored 1, for example, becomes 2 after OK.
  seSkip->ShowStored(SoundMessages->Skip);
  (SoundMessages->Event != 0 ? rbStop : rbStart)->setChecked(true);
  lines_.clear();
  SoundMessages->FillListBox(lines_);
  // The list is rebuilt with ShowSelected held off, so clear and setCurrentRow do not show a
  // half-filled list; it is called once below.
  Updating = true;
  ListBox->clear();
  for (const TSoundMessageLine& line : lines_) ListBox->addItem(ToQString(line.Text));
  // Row 0 is selected when there are lines. With none, the row is -1, Selected gives nullptr and
  // the editors stay disabled.
  ListBox->setCurrentRow(lines_.empty() ? -1 : 0);
  Updating = false;
  ShowSelected();
  // On Cancel or close the program's messages stay as they were; lines_ keeps the discarded copies
  // until the next Execute clears it.
  if (Dialogs().Exec(*this) != QDialog::Accepted) return false;
  ApplyChanges();
  return true;
}

void TfrmSoundMessages::ApplyChanges() {
  // The lines, the skip count and the event are all set before SaveToFile, so the file gets all
  // three.
  SoundMessages->AssignFromListBox(lines_);
  SoundMessages->Skip = seSkip->value();
  SoundMessages->Event = rbStop->isChecked() ? 2 : 0;
  SoundMessages->SaveToFile();
}

TSoundMessage* TfrmSoundMessages::Selected() const {
  const int row = ListBox->currentRow();
  // This range test also covers the moments in actAdd and actDel when lines_ and the list briefly
  // differ in length.
  if (row < 0 || row >= static_cast<int>(lines_.size())) return nullptr;
  return lines_[row].Message.get();
}

// The skip box and the start/stop radios are left enabled: they belong to the whole set, not to
// one message.
void TfrmSoundMessages::EnableEditing(bool enabled) {
  fPlayListEditor->setEnabled(enabled);
  gbInterval->setEnabled(enabled);
  btnDel->setEnabled(enabled);
}

void TfrmSoundMessages::ShowSelected() {
  if (Updating) return;
  TSoundMessage* message = Selected();
  if (!message) {
    EnableEditing(false);
    return;
  }
  // While the controls are filled, StoreDates and IntervalChosen must not write the dates they are
  // shown back into the message as a new period.
  Updating = true;
  EnableEditing(true);
  if (const auto dates = MessagePickerDates(*message, Year)) {
    rbInterval->setChecked(true);
    dtpStart->setDate(ToQDate(dates->Start));
    dtpEnd->setDate(ToQDate(dates->End));
  } else {
    rbNoInterval->setChecked(true);
  }
  // This is set directly because rbInterval only emits toggled, and so runs IntervalChosen, when
  // its state actually changes.
  dtpStart->setEnabled(rbInterval->isChecked());
  dtpEnd->setEnabled(rbInterval->isChecked());
  fPlayListEditor->SetList(message->PlayList);
  Updating = false;
}

void TfrmSoundMessages::actAdd() {
  TSoundMessageLine line;
  // A new message starts default-built, and its line text comes from GetText, so the list shows it
  // as it will be read back.
  line.Message = std::make_unique<TSoundMessage>();
  line.Text = line.Message->GetText();
  lines_.push_back(std::move(line));
  ListBox->addItem(ToQString(lines_.back().Text));
  // Selecting the new last row fires currentRowChanged; Updating is clear here, so that signal
  // also reaches ShowSelected.
  ListBox->setCurrentRow(ListBox->count() - 1);
  ShowSelected();
}

void TfrmSoundMessages::actDel() {
  const int row = ListBox->currentRow();
  if (row < 0 || row >= static_cast<int>(lines_.size())) return;
  // The entry leaves lines_ before its item leaves the list. Updating suppresses the row change
  // that takeItem causes while the two differ by one; ShowSelected then shows whichever row the
  // list made current.
  Updating = true;
  lines_.erase(lines_.begin() + row);
  delete ListBox->takeItem(row);
  Updating = false;
  ShowSelected();
}

void TfrmSoundMessages::StoreDates() {
  TSoundMessage* message = Selected();
  // Nothing is stored while the window fills itself, without a selection, or while "no limit" is
  // chosen.
  if (Updating || !message || !rbInterval->isChecked()) return;
  SetMessagePeriod(*message, FromQDate(dtpStart->date()), FromQDate(dtpEnd->date()));
}

void TfrmSoundMessages::IntervalChosen() {
  dtpStart->setEnabled(rbInterval->isChecked());
  dtpEnd->setEnabled(rbInterval->isChecked());
  TSoundMessage* message = Selected();
  if (Updating || !message) return;
  // Choosing the interval stores the dates on show at once as the period; choosing "no limit"
  // clears the period.
  if (rbInterval->isChecked())
    StoreDates();
  else
    ClearMessagePeriod(*message);
}

void TfrmSoundMessages::PlaylistChanged() {
  // Selected tests the same row against lines_, so once message is non-null, row is a valid index
  // for both lines_ and the list.
  const int row = ListBox->currentRow();
  TSoundMessage* message = Selected();
  if (!message) {
    EnableEditing(false);
    return;
  }
  // The playlist is rebuilt from the editor's items, as text, on every change. The line's text is
  // derived from the playlist, so it and its list item are refreshed after it.
  message->PlayList.Clear();
  for (const auto& item : fPlayListEditor->Items()) message->PlayList.AddText(item->ToText());
  lines_[row].Text = message->GetText();
  ListBox->item(row)->setText(ToQString(lines_[row].Text));
}
