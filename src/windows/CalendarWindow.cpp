/*
 * Shows the year as a fixed grid of month rows and day columns, where mouse gestures mark days and
 * the playlist frame assigns sounds to the marked days. TCalendarGrid only turns presses and
 * releases into 1-based month and day gestures for TfrmCalendar. TfrmCalendar holds the marks, the
 * day colours and the calendar itself. The delegate paints each cell with the brush that CellBrush
 * returns. Execute loads "Calendar.xml" and runs the dialog. Any close other than OK goes through
 * done and then Discard, so unsaved edits are reloaded away.
 */
#include "windows/CalendarWindow.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <memory>
#include <optional>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/uSetup.h"
#include "windows/PlayListEditor.h"
#include "windows/NumberBox.h"
#include "windows/RepeatControls.h"

namespace {

constexpr int kMonthColumnWidth = 64;
constexpr int kDayColumnWidth = 22;

// The low byte is red, the next byte green and the third blue, and the top byte is ignored; for
// example, 0x00FF0000 gives QColor(0, 0, 255).
QColor FromBgr(std::uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Each day cell is filled with its brush and framed in the grid's pen.
class TDayCellDelegate : public QStyledItemDelegate {
 public:
  explicit TDayCellDelegate(TfrmCalendar& owner) : QStyledItemDelegate(&owner), owner_(owner) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    painter->setPen(FromBgr(kCalendarPen));
    // Model rows and columns count from 0 but CellBrush counts from 1, so row 0, column 0 asks for
    // January 1.
    painter->setBrush(FromBgr(owner_.CellBrush(index.row() + 1, index.column() + 1)));
    // The grid's own lines are turned off, so this frame is the only cell border; growing the
    // rectangle one pixel up and left makes neighbouring cells share a frame line.
    painter->drawRect(option.rect.adjusted(-1, -1, 0, 0));
    painter->restore();
  }

 private:
  TfrmCalendar& owner_;
};

}  // namespace

TCalendarGrid::TCalendarGrid(TfrmCalendar& owner)
    : QTableWidget(TCalendar::kMonths, TCalendar::kDays, &owner), owner_(owner) {
  setObjectName("sg");
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setShowGrid(false);
  setItemDelegate(new TDayCellDelegate(owner));
  const char* months[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                          "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  QStringList monthNames;
  for (const char* m : months) monthNames << QTr(m);
  setVerticalHeaderLabels(monthNames);
  QStringList days;
  for (int d = 1; d <= TCalendar::kDays; ++d) days << QString::number(d);
  setHorizontalHeaderLabels(days);
  horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignTop);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(kDayColumnWidth);
  horizontalHeader()->setDefaultSectionSize(kDayColumnWidth);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignTop);
  verticalHeader()->setFixedWidth(kMonthColumnWidth);
  verticalHeader()->setMinimumSectionSize(20);
  verticalHeader()->setDefaultSectionSize(20);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The size fits the month column, every day column and both frames, so no scrolling is ever
  // needed; with 31 days the width is 64 + 31 × 22 = 746 plus two frame widths.
  setFixedSize(kMonthColumnWidth + TCalendar::kDays * kDayColumnWidth + 2 * frameWidth(),
               horizontalHeader()->sizeHint().height() + TCalendar::kMonths * 20 + 2 * frameWidth());
}

void TCalendarGrid::mousePressEvent(QMouseEvent* event) {
  // The owner is told before the base class starts its selection, so GesturePressed still reads
  // the marks as they were before the press.
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid())
    owner_.GesturePressed(index.row() + 1, index.column() + 1,
                          event->modifiers() & Qt::ControlModifier);
  QTableWidget::mousePressEvent(event);
  // The repaint lets CellBrush preview the selection as it grows.
  viewport()->update();
}

void TCalendarGrid::mouseReleaseEvent(QMouseEvent* event) {
  // The base class runs first so the selection is final; ContiguousSelection leaves at most one
  // range, and its corners are passed to the owner 1-based.
  QTableWidget::mouseReleaseEvent(event);
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (!ranges.isEmpty()) {
    const QTableWidgetSelectionRange& r = ranges.back();
    owner_.GestureReleased(r.topRow() + 1, r.leftColumn() + 1, r.bottomRow() + 1,
                           r.rightColumn() + 1);
  }
  // The selection exists only while a gesture is under way; after release only the marks carry its
  // result.
  clearSelection();
  viewport()->update();
}

TfrmCalendar::TfrmCalendar(QWidget* parent) : QDialog(parent) {
  setObjectName("frmCalendar");
  setWindowTitle(tr("Настройка расписания"));
  auto* layout = new QVBoxLayout(this);
  sg = new TCalendarGrid(*this);
  layout->addWidget(sg);

  auto* lower = new QHBoxLayout;
  fPlayListEditor = new TfPlayListEditor(this);
  fPlayListEditor->SetOnChange([this] { PlaylistChanged(); });
  lower->addWidget(fPlayListEditor, 1);

  auto* settings = new QVBoxLayout;
  const TRepeatControls repeat = AddRepeatControls(this, settings);
  seSkip = repeat.seSkip;
  rbStart = repeat.rbStart;
  rbStop = repeat.rbStop;
  connect(rbStart, &QRadioButton::toggled, this, [this](bool on) {
    // The buttons can only set 0 or 2; event 1 is never written here.
    if (on) Calendar.Event = 0;
  });
  connect(rbStop, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Calendar.Event = 2;
  });
  settings->addStretch();
  btnSaveAndExit = new QPushButton(tr("&Сохранить и выйти"), this);
  btnExit = new QPushButton(tr("&Выйти без сохранения"), this);
  btnSaveAndExit->setDefault(true);
  settings->addWidget(btnSaveAndExit);
  settings->addWidget(btnExit);
  connect(btnSaveAndExit, &QPushButton::clicked, this, [this] { SaveAndExit(); });
  connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
  lower->addLayout(settings);
  layout->addLayout(lower);
  RefreshDayColours();
}

std::string TfrmCalendar::FileName() const { return Setup->GetFullPath(".\\Calendar.xml"); }

void TfrmCalendar::LoadCalendar() {
  const std::string file = FileName();
  // Without a file nothing is read: the skip box and the calendar keep what they held.
  if (!fsys::FileExists(file)) return;
  seSkip->ShowStored(Setup->CalendarSkip);
  std::string error;
  // A load error is reported, but the event and colours are still refreshed from whatever the
  // calendar now holds.
  if (!Calendar.LoadFromFile(file, Setup->WorkDir, &error)) ShowError(error);
  ShowEvent();
  RefreshDayColours();
}

void TfrmCalendar::ShowEvent() {
  // Only the user's choice sets the event: an event the buttons have no
  // place for (1, approaching) stays as the file has it.
  const QSignalBlocker blockStart(rbStart), blockStop(rbStop);
  (Calendar.Event != 0 ? rbStop : rbStart)->setChecked(true);
}

void TfrmCalendar::RefreshDayColours() {
  colours_ = CalendarDayColours(Calendar);
  sg->viewport()->update();
}

void TfrmCalendar::Execute() {
  LoadCalendar();
  // Repeated because LoadCalendar returns early when the file is missing.
  ShowEvent();  // without a file, what the calendar held before
  // Discard falls back to this value when there is no file to reload the event from.
  eventAtOpen_ = Calendar.Event;
  // Marks are cleared, so the frame is emptied to match the fact that no day is marked.
  marks_ = {};
  Marking = Selecting = false;
  fPlayListEditor->SetList(TPlayList());
  RefreshDayColours();
  Dialogs().Exec(*this);
}

TCalendar* TfrmCalendar::GetCalendar() {
  // When the file exists, unsaved edits in the window are replaced by its contents. The pointer
  // points at this window's member.
  LoadCalendar();
  return &Calendar;
}

void TfrmCalendar::SaveAndExit() {
  // The setup is saved first. If the calendar file then fails to save, the dialog stays open while
  // the skip value is already stored.
  Setup->CalendarSkip = seSkip->value();
  Setup->Save(true);
  if (Calendar.SaveToFile(FileName(), Setup->WorkDir)) accept();
}

void TfrmCalendar::Discard() {
  // The edits must not reach a later compile, which reads this calendar.
  const bool hasFile = fsys::FileExists(FileName());
  std::string error;
  Calendar.LoadFromFile(FileName(), Setup->WorkDir, &error);
  // There is no stored event to reload, so the event shown at opening is restored instead.
  if (!hasFile) Calendar.Event = eventAtOpen_;
  ShowEvent();
  RefreshDayColours();
}

void TfrmCalendar::done(int result) {
  // The title bar's close and Escape leave without saving, as the button does.
  if (result != QDialog::Accepted) Discard();
  // Accept also passes through here, but only with Accepted, so a calendar that was just saved is
  // not reloaded.
  QDialog::done(result);
}

void TfrmCalendar::GesturePressed(int month, int day, bool ctrl) {
  // With Ctrl held, the drag flips the pressed cell's state: pressing an already marked cell makes
  // the whole rectangle unmark. Without Ctrl, the old marks are dropped and the drag always marks.
  Marking = !IsMarked(month, day);
  if (!ctrl) {
    marks_ = {};
    Marking = true;
  }
  Selecting = true;
}

void TfrmCalendar::GestureReleased(int month1, int day1, int month2, int day2) {
  // Every cell inside the rectangle is set to Marking. For example, Ctrl pressed on a marked March
  // 3 and dragged to March 5 unmarks days 3 to 5.
  MarkCalendarCells(marks_, month1, day1, month2, day2, Marking);
  // Selecting is true only after a press on a cell. A release without such a press leaves the
  // frame's list unchanged.
  if (Selecting) {
    fPlayListEditor->SetList(TPlayList());
    // The frame shows the list of the first marked day that has sounds, or stays empty if none has
    // any.
    if (const auto first = FirstMarkedDayWithSounds(marks_, Calendar))
      fPlayListEditor->SetList(*Calendar.GetDay(first->Month, first->Day));
  }
  Selecting = false;
  sg->viewport()->update();
}

void TfrmCalendar::PlaylistChanged() {
  // The same list is copied into every marked day; when no day is marked, the calendar does not
  // change.
  const TPlayList list = fPlayListEditor->GetList();
  for (int m = 1; m <= TCalendar::kMonths; ++m)
    for (int d = 1; d <= TCalendar::kDays; ++d)
      if (IsMarked(m, d)) Calendar.SetDay(m, d, &list);
  RefreshDayColours();
}

std::uint32_t TfrmCalendar::CellBrush(int month, int day) const {
  bool marked = IsMarked(month, day);
  // While dragging, cells inside the selection show the state they will have after release, and
  // the other cells show their current mark.
  if (Selecting && sg->selectionModel()->isSelected(sg->model()->index(month - 1, day - 1)))
    marked = Marking;
  return CalendarCellBrush(month, day, colours_[month - 1][day - 1], marked);
}
