// The schedule window: the year as a grid of months and days, days marked
// with the mouse (Ctrl adds to or takes from the marks), the playlist frame
// giving the marked days their sounds, the days coloured by playlist, the
// stop event the day's sounds play at and the stops skipped before a repeat.
// It keeps the calendar that the compile asks for.
#pragma once

#include <QDialog>
#include <QTableWidget>

#include <cstdint>
#include <string>

#include "model/Calendar.h"
#include "model/CalendarRules.h"
#include "windows/NumberBox.h"

class QRadioButton;
class QPushButton;
class TfPlayListEditor;

class TfrmCalendar;

// The grid: months in rows, days in columns; the marks and colours are the
// window's, the selection rectangle is the mouse gesture under way.
class TCalendarGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TCalendarGrid(TfrmCalendar& owner);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TfrmCalendar& owner_;
};

class TfrmCalendar : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCalendar(QWidget* parent = nullptr);

  // Reads "Calendar.xml", clears the marks and runs modally. Leaving without
  // saving puts back what the file holds.
  void Execute();
  // The calendar as "Calendar.xml" holds it; the window keeps owning it.
  TCalendar* GetCalendar();

  // The mouse gesture on the grid (month 1..12, day 1..31).
  void GesturePressed(int month, int day, bool ctrl);
  void GestureReleased(int month1, int day1, int month2, int day2);
  // The frame's list became the playlist of every marked day.
  void PlaylistChanged();

  bool IsMarked(int month, int day) const { return marks_[month - 1][day - 1]; }
  // The brush a day cell is painted with now (BGR).
  std::uint32_t CellBrush(int month, int day) const;

  TCalendar Calendar;
  TCalendarGrid* sg = nullptr;
  TfPlayListEditor* fPlayListEditor = nullptr;
  TNumberBox* seSkip = nullptr;
  QRadioButton* rbStart = nullptr;
  QRadioButton* rbStop = nullptr;
  QPushButton* btnSaveAndExit = nullptr;
  QPushButton* btnExit = nullptr;

 private:
  std::string FileName() const;
  void LoadCalendar();
  // The radio buttons show the event that a save writes.
  void ShowEvent();
  void RefreshDayColours();
  void SaveAndExit();
  // Back to what "Calendar.xml" holds (empty without the file).
  void Discard();
  void done(int result) override;

  TCalendarMarks marks_{};
  TCalendarColours colours_{};
  bool Marking = false;
  bool Selecting = false;
  std::int32_t eventAtOpen_ = 0;
};
