/*
 * Keeps the schedule as a flat array of 12×31 playlists, and GetDay is the one bounds-checked way
 * into it. Next moves a cursor (month_, day_) forward over days that have sounds, and DayText and
 * SaveCurrentDay act on the day it stands on. LoadFromFile reads the "Calendar" XML element by
 * element. On any fault it remembers the file in partialFile_, so the next SaveToFile over that
 * same file first keeps a copy through KeepBackupAndTell. A save that succeeds drops that mark.
 */
#include "model/Calendar.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/LangStrings.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/Xml.h"
#include "model/Tr.h"

namespace {

// Only the grid is checked, not real month lengths: (2, 30) passes.
bool InRange(int month, int day) {
  return month >= 1 && month <= TCalendar::kMonths && day >= 1 && day <= TCalendar::kDays;
}

// A required number attribute; EConvertError when absent or not a number.
int RequiredInt(const pugi::xml_node& node, const char* name) {
  // A missing attribute throws rather than yielding a default, so LoadFromFile's catch marks the
  // whole load as partial.
  auto v = xml::Attr(node, name);
  if (!v) throw EConvertError(errtext::MissingAttributeText(node.name(), name));
  return static_cast<int>(VarTextToInt(*v));
}

}  // namespace

void TCalendar::Clear() {
  for (auto& d : days_) d.Clear();
}

// Slot gives the array index, e.g. (3, 2) → 31 × 2 + 1 = 63.
TPlayList* TCalendar::GetDay(int month, int day) {
  return InRange(month, day) ? &days_[static_cast<std::size_t>(Slot(month, day))] : nullptr;
}

const TPlayList* TCalendar::GetDay(int month, int day) const {
  return InRange(month, day) ? &days_[static_cast<std::size_t>(Slot(month, day))] : nullptr;
}

// A date outside the grid makes GetDay yield nullptr, so the call does nothing.
void TCalendar::SetDay(int month, int day, const TPlayList* playlist) {
  TPlayList* d = GetDay(month, day);
  if (!d) return;
  if (playlist)
    d->Assign(*playlist);
  else
    d->Clear();
}

int TCalendar::CountUsedDays() const {
  int n = 0;
  for (const auto& d : days_)
    if (!d.Empty()) ++n;
  return n;
}

void TCalendar::Reset() {
  // day_ is 0, so the first Next's increment lands on the 1st of January.
  month_ = 1;
  day_ = 0;
}

// Trace from (12, 31): day_ becomes 32, so month_ becomes 13 and day_ 1, and false is returned.
// Every later call then stops at the first check until Reset.
bool TCalendar::Next() {
  if (month_ < 1) Reset();
  for (;;) {
    if (month_ > kMonths) return false;
    ++day_;
    if (day_ > kDays || day_ < 1) {
      ++month_;
      day_ = 1;
    }
    if (month_ > kMonths) return false;
    // GetDay cannot be null here: month_ is 1..12 and day_ 1..31 after the steps above.
    if (!GetDay(month_, day_)->Empty()) return true;
  }
}

// CalendarDayColours compares days by this text, so two days count as equal exactly when their
// file names match in order.
std::string TCalendar::DayText() const {
  const TPlayList* d = GetDay(month_, day_);
  if (!d) return "";
  std::string text;
  for (const auto& item : d->Items()) text += item->GetFileName();
  return text;
}

bool TCalendar::SaveCurrentDay(const std::string& fileName, const std::string& baseDir,
                               std::string* error) const {
  const TPlayList* d = GetDay(month_, day_);
  // An empty day reports success without creating the file.
  if (!d || d->Empty()) return true;
  return d->ConcatFiles(fileName, baseDir, error);
}

bool TCalendar::LoadFromFile(const std::string& fileName, const std::string& workDir,
                             std::string* error) {
  // The days are emptied first, so a missing file leaves an empty calendar.
  Clear();
  // A partial mark from an earlier file is dropped and set again only if this load fails.
  partialFile_.clear();
  if (!fsys::FileExists(fileName)) return true;
  pugi::xml_document doc;
  std::string err;
  pugi::xml_node root;
  // When the parse fails, root stays null and complete stays false, with err already filled.
  if (xml::LoadFile(fileName, doc, &err)) {
    root = doc.child("Calendar");
    if (!root) err = errtext::NoElementText("Calendar");
  }
  bool complete = static_cast<bool>(root);
  try {
    if (root) {
      // When the attribute is absent, Event becomes 2.
      Event = VarToIntDef(xml::Attr(root, "Event"), 2);
      // Every child element of the root is taken as a month, whatever its name. Numbers outside
      // the grid are skipped without making the load partial.
      for (pugi::xml_node month : root.children()) {
        if (month.type() != pugi::node_element) continue;
        const int m = RequiredInt(month, "Number");
        if (m < 1 || m > kMonths) continue;
        for (pugi::xml_node day : month.children()) {
          if (day.type() != pugi::node_element) continue;
          const int d = RequiredInt(day, "Number");
          if (d < 1 || d > kDays) continue;
          TPlayList* list = GetDay(m, d);
          for (pugi::xml_node file : day.children()) {
            if (file.type() != pugi::node_element) continue;
            auto path = xml::Attr(file, "path");
            if (!path) throw EConvertError(errtext::MissingAttributeText(file.name(), "path"));
            list->AddFile(ResolveRelativePath(*path, workDir));
          }
        }
      }
    }
  } catch (const std::exception& e) {
    // Days added before the throw are kept.
    complete = false;
    err = e.what();
  }
  if (complete) return true;
  partialFile_ = fileName;
  if (error) *error = TrFormat(Tr("Файл расписания прочитан не полностью: %s: %s"), {errtext::ShownPath(fileName), err});
  return false;
}

bool TCalendar::SaveToFile(const std::string& fileName, const std::string& workDir) {
  std::string err;
  // A copy is kept only when the partially read file is the one being written (names compared
  // without case) and it still exists. If the copy fails, the save is refused and the old file
  // stays as it was.
  if (!partialFile_.empty() && AnsiSameText(partialFile_, fileName) && fsys::FileExists(fileName)) {
    if (!KeepBackupAndTell(fileName,
                           Tr("Файл расписания был прочитан не полностью. Его прежнее содержимое сохранено в %s"),
                           Tr("Файл расписания прочитан не полностью, и его копию сохранить не удалось: %s")))
      return false;
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Calendar");
  xml::SetAttr(root, "Event", Event);
  for (int m = 1; m <= kMonths; ++m) {
    pugi::xml_node month;
    for (int d = 1; d <= kDays; ++d) {
      const TPlayList* list = GetDay(m, d);
      // A month with no used day gets no element.
      if (list->Empty()) continue;
      if (!month) {
        month = root.append_child("Month");
        xml::SetAttr(month, "Number", m);
      }
      pugi::xml_node day = month.append_child("Day");
      xml::SetAttr(day, "Number", d);
      for (const auto& item : list->Items())
        xml::SetAttr(day.append_child("File"), "path", MakeRelativePath(item->GetFileName(), workDir));
    }
  }
  if (!xml::SaveFile(doc, fileName, xml::TIndent::TwoBlanks, &err)) {
    ShowError(err);
    return false;
  }
  // Clearing the mark after a successful save stops later saves from making another copy.
  if (AnsiSameText(partialFile_, fileName)) partialFile_.clear();
  return true;
}
