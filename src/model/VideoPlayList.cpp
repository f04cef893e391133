/*
 * Parses and writes playlist lines through three nested levels. An item splits its file name from
 * the schedule at the first "!", each comma-separated day interval reads MMDDMMDD and a
 * parenthesised time list, and each time interval reads HHMMHHMM with an optional ":N" count. The
 * Append* methods write into a caller's buffer, and the Get* methods wrap them. TVideoPlayList
 * owns its items through unique_ptr and copies them by re-parsing each item's line.
 */
#include "model/VideoPlayList.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "model/Assert.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/Values.h"
#include "model/VideoDeviceNames.h"
#include "model/Xml.h"

namespace {

// A 16-bit number, or nothing when the text is not one.
std::optional<std::uint16_t> Word(const std::string& text) {
  auto v = val::ParseInt(text);
  // 65535 is accepted, so a written count equal to kNoPlayCount reads back as no count. ParseInt
  // also accepts surrounding blanks and a "+".
  if (!v || *v < 0 || *v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

std::string Sub(const std::string& s, std::size_t pos, std::size_t len) {
  // Past the end this yields "" instead of letting substr throw out_of_range.
  return pos < s.size() ? s.substr(pos, len) : std::string();
}

// The number with zeros before it up to width digits (IntToStrZero).
void AppendNumber(std::string& out, std::uint16_t v, int width) {
  char buf[8];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  // Zeros are added in front until width digits are reached: 930 with width 4 gives "0930", and
  // width 0 adds none.
  for (int n = static_cast<int>(end - buf); n < width; ++n) out += '0';
  out.append(buf, end);
}

}  // namespace

TTimePlayInterval::TTimePlayInterval(const std::string& text) {
  if (text.empty()) return;
  auto from = Word(Sub(text, 0, 4)), to = Word(Sub(text, 4, 4));
  // Both times are taken or neither, so "08xx2000" keeps 0 and 2400.
  if (from && to) {
    From = *from;
    To = *to;
  }
  // The count starts at index 9, after the separator at index 8, which is not checked.
  // "08002000:3" gives 3, and a nine-character text gives an empty count, which throws.
  if (text.size() >= 9) {
    std::string rest = text.substr(9);
    auto n = Word(rest);
    if (!n) throw EConvertError(errtext::NotAValueText(rest, errtext::TValueType::Integer));
    N = *n;
  }
}

std::string TTimePlayInterval::GetCountText() const {
  return N == kNoPlayCount ? std::string() : ":" + val::IntToStr(N);
}

std::string TTimePlayInterval::GetText() const {
  std::string s;
  AppendText(s);
  return s;
}

void TTimePlayInterval::AppendText(std::string& out) const {
  AppendNumber(out, From, 4);
  AppendNumber(out, To, 4);
  // Without a count, neither the colon nor the number is written, matching what the constructor
  // skips.
  if (N == kNoPlayCount) return;
  out += ':';
  AppendNumber(out, N, 0);
}

TDayInterval::TDayInterval(const std::string& text) {
  if (text.empty()) return;
  auto from = Word(Sub(text, 0, 4)), to = Word(Sub(text, 4, 4));
  if (from && to) {
    FromDay = *from;
    ToDay = *to;
  }
  // The times start at index 9, after the "(" at index 8, which is not checked.
  std::string rest = Sub(text, 9, std::string::npos);
  while (!rest.empty()) {
    // Each time ends at ";" and the last one at ")": "01010630(08002000;12001300:2)" gives
    // "08002000" and then "12001300:2".
    std::size_t end = rest.find(';');
    if (end == std::string::npos) end = rest.find(')');
    Times.emplace_back(rest.substr(0, end));
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }
}

std::string TDayInterval::GetTimesText() const {
  std::string out;
  AppendTimesText(out);
  return out;
}

void TDayInterval::AppendTimesText(std::string& out) const {
  if (Times.empty()) return;
  for (std::size_t i = 0; i < Times.size(); ++i) {
    // "(" goes before the first time and ";" between times. No times writes nothing, so "()" never
    // appears.
    out += i ? ';' : '(';
    Times[i].AppendText(out);
  }
  out += ')';
}

std::string TDayInterval::GetText() const {
  std::string s;
  AppendText(s);
  return s;
}

void TDayInterval::AppendText(std::string& out) const {
  AppendNumber(out, FromDay, 4);
  AppendNumber(out, ToDay, 4);
  AppendTimesText(out);
}

TVideoPlaylistItem::TVideoPlaylistItem(const std::string& line) {
  // Without "!", the whole line is the file name and there are no days.
  std::size_t bang = line.find('!');
  FileName = line.substr(0, bang);
  if (bang == std::string::npos) return;
  std::string rest = line.substr(bang + 1);
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = rest.find(',', start);
    // An empty schedule still yields one default interval: "a.mp4!" reads as the whole year and
    // writes back as "a.mp4!01011231".
    Days.emplace_back(rest.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

std::string TVideoPlaylistItem::GetScheduleText() const {
  if (Days.empty()) return "";
  std::string out = "!";
  for (std::size_t i = 0; i < Days.size(); ++i) {
    if (i) out += ",";
    out += Days[i].GetText();
  }
  return out;
}

std::string TVideoPlaylistItem::GetText(const std::string& prefix,
                                        const IVideoDeviceNames* names) const {
  if (!names) {
    std::string s;
    AppendText(s);
    return s;
  }
  // Only the file part is replaced by the device name, and the schedule text stays as it is.
  return names->DeviceName(prefix + FileName) + GetScheduleText();
}

void TVideoPlaylistItem::AppendText(std::string& out) const {
  out += FileName;
  for (std::size_t i = 0; i < Days.size(); ++i) {
    out += i ? ',' : '!';
    Days[i].AppendText(out);
  }
}

int TVideoPlayList::Add(const std::string& line) {
  items_.push_back(std::make_unique<TVideoPlaylistItem>(line));
  return Count() - 1;
}

int TVideoPlayList::Insert(int index, std::unique_ptr<TVideoPlaylistItem> item) {
  // A rejected item is destroyed when the parameter goes out of scope.
  if (index < 0 || index > Count() || !item) return -1;
  items_.insert(items_.begin() + index, std::move(item));
  return index;
}

void TVideoPlayList::Assign(const TVideoPlayList& source) {
  // Without this guard, clear would empty the source before its lines were copied.
  if (&source == this) return;
  items_.clear();
  for (const auto& item : source.items_) Add(item->GetText());
}

TVideoPlaylistItem* TVideoPlayList::GetItem(int i) const {
  // The pointer does not own the item and is left dangling once the list deletes or clears that
  // item.
  return i >= 0 && i < Count() ? items_[i].get() : nullptr;
}

std::unique_ptr<TVideoPlaylistItem> TVideoPlayList::Delete(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  auto item = std::move(items_[i]);
  items_.erase(items_.begin() + i);
  return item;
}

void TVideoPlayList::Remove(int i) { Delete(i); }

std::string TVideoPlayList::GetText(const std::string& prefix,
                                    const IVideoDeviceNames* names) const {
  std::string out;
  // Every line, the last included, ends in CR LF, and an empty list gives "".
  for (const auto& item : items_) out += item->GetText(prefix, names) + "\r\n";
  return out;
}

std::vector<std::string> TVideoPlayList::Lines() const {
  std::vector<std::string> out;
  for (const auto& item : items_) out.push_back(item->GetText());
  return out;
}

void TVideoPlayList::Write(xml::TWriter& w) const {
  std::string line;  // one buffer for every line
  // The returned view points into line, which is cleared and overwritten for the next item.
  w.ValueList("VideoPlayList", "Item", items_, [&](const auto& item) -> std::string_view {
    line.clear();
    item->AppendText(line);
    return line;
  });
}
