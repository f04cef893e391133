// The day schedule: for any day of the year a playlist of sound files that
// the device plays on that day at the stop event chosen for the whole
// calendar. Every month has 31 slots; days are not checked against real
// month lengths. A cursor walks over the days that have sounds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/PlayList.h"

class TCalendar {
 public:
  static constexpr int kMonths = 12;
  static constexpr int kDays = 31;

  TCalendar() = default;  // empty days, cursor (0, 0), Event 0

  // Empties every day; Event and the cursor stay.
  void Clear();
  // The playlist of a day (month 1..12, day 1..31), nullptr outside.
  TPlayList* GetDay(int month, int day);
  const TPlayList* GetDay(int month, int day) const;
  // The day's playlist shares the given one's items, or is emptied for nullptr.
  void SetDay(int month, int day, const TPlayList* playlist);
  int CountUsedDays() const;

  // The cursor goes before the first day.
  void Reset();
  // Moves the cursor to the next day that has sounds; false when there is
  // none (the cursor then stays past December). A cursor never reset starts
  // before the first day.
  bool Next();
  int CursorMonth() const { return month_; }
  int CursorDay() const { return day_; }
  // The file names of the cursor day's items joined without separator; ""
  // when the cursor is outside the grid.
  std::string DayText() const;
  // Writes the bytes of the cursor day's files one after the other into one
  // file (relative names resolved against baseDir when it is not empty).
  // Nothing is written when the cursor is outside the grid or the day is
  // empty. False, with *error set, when the file cannot be written.
  bool SaveCurrentDay(const std::string& fileName, const std::string& baseDir = "",
                      std::string* error = nullptr) const;

  // Reads "Calendar.xml"; file paths in the "." form are made full against
  // workDir. Without the file the days are emptied and true is returned.
  // False, with *error set, when the file is not well-formed or a number or
  // path is missing or malformed: the days read before the fault stay, and
  // the next save over the same file keeps a copy of it first.
  bool LoadFromFile(const std::string& fileName, const std::string& workDir,
                    std::string* error = nullptr);
  // Writes "Calendar.xml" (two blanks per level), files inside workDir in
  // the "." form. False, with the user told through the message sink, when it
  // cannot be written.
  bool SaveToFile(const std::string& fileName, const std::string& workDir);

  // The stop event at which a day's sounds play: 0 departure, 1 approach, 2 at the stop.
  std::int32_t Event = 0;

 private:
  static int Slot(int month, int day) { return kDays * (month - 1) + (day - 1); }

  std::array<TPlayList, kMonths * kDays> days_;
  int month_ = 0;
  int day_ = 0;
  std::string partialFile_;  // a file that was not read in full
};
