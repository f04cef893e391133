/*
 * Reads and writes the project text file and keeps each group's routes in order. CreateFromFile
 * first rejects bytes that are no project text (FindProjectTextFault), then walks the lines: "> "
 * lines become extra lines, "- " lines become route items of the current group, and any other line
 * starts a new group. TProjectGroup keeps its items sorted by Key, then Caption (PlaceOf), and
 * calls its onChange_ handler after each change; TProject::AddGroup points that handler at
 * SetModified. SaveToFile builds the whole text first and writes nothing when a line breaks the
 * reader's limits.
 */
#include "model/Project.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/Guid.h"
#include "model/MessageSink.h"
#include "model/Route.h"
#include "model/Tr.h"

namespace {

// A byte no project text holds (TAB, CR and LF aside).
bool IsControlByte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F; }

// A text that must stay one line of the file: its line breaks, and the
// control characters that would keep the file from being read as a project
// again, become blanks.
std::string OneLine(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c == '\r' || c == '\n' || IsControlByte(static_cast<unsigned char>(c))) c = ' ';
  return out;
}

// rfind from position 0 can only match at the start, so this tests for a prefix without scanning
// the rest of the string.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The lines of a text: CR LF, CR and LF all end a line; a last line
// without an end counts, an end at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF counts as one line end, so "a\r\n\r\nb" gives "a", "" and "b", not four lines.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // A last line without an end is kept; after a trailing end the line is empty, so "a\n" gives
  // just "a".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

[[noreturn]] void WrongIndex() { throw std::out_of_range("Wrong Index"); }

}  // namespace

TProjectItem::TProjectItem(const std::string& fileName, const std::string& number, const std::string& name)
    : FileName(fileName), Key(KeyOf(number)), Caption(CaptionOf(number, name)) {}

std::unique_ptr<TProjectItem> TProjectItem::FromFile(const std::string& fileName) {
  bool unsupportedVersion = false;
  auto route = TRoute::CreateFromFile(fileName, nullptr, &unsupportedVersion);
  // A readable route gives its number and name for the key and caption.
  if (route) return std::make_unique<TProjectItem>(fileName, route->GetNumber(), route->GetName());
  // An unknown version keeps the path with an empty number and name: key "00000", caption "    -".
  if (unsupportedVersion) return std::make_unique<TProjectItem>(fileName, "", "");
  return nullptr;
}

std::string TProjectItem::CaptionOf(const std::string& number, const std::string& name) {
  // Pads the number on the left to four characters, so number "12" and name "Park" give "
  // 12-Park"; longer numbers are not cut.
  const std::size_t pad = number.size() < 4 ? 4 - number.size() : 0;
  return std::string(pad, ' ') + number + "-" + name;
}

std::string TProjectItem::KeyOf(const std::string& number) {
  std::size_t digits = 0;
  while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9') ++digits;
  // Only the leading digits count toward the five places, so string order follows the number: "12"
  // gives "00012", "7a" gives "00007a" and "105" gives "00105". Numbers with five or more leading
  // digits stay as they are.
  return std::string(digits < 5 ? 5 - digits : 0, '0') + number;
}

TProjectGroup::TProjectGroup(const std::string& name) : name_(CleanName(name)) {}

std::string TProjectGroup::CleanName(const std::string& name) {
  std::string out = OneLine(name);
  while (StartsWith(out, "- ") || StartsWith(out, "> ")) out.erase(1, 1);
  // The blank after "<" makes OpensXml fail on the saved line: "<?xml" becomes "< ?xml". The first
  // '<' is the one OpensXml checked, because only a byte order mark and blanks may come before it.
  if (OpensXml(out)) out.insert(out.find('<') + 1, " ");
  return out;
}

void TProjectGroup::SetName(const std::string& name) {
  name_ = CleanName(name);
  Changed();
}

TProjectItem* TProjectGroup::GetItem(int i) const {
  if (i < 0 || i >= ItemCount()) WrongIndex();
  return items_[static_cast<std::size_t>(i)].get();
}

bool TProjectGroup::ContainsFile(const std::string& fileName) const {
  return std::any_of(items_.begin(), items_.end(), [&](const auto& it) { return it->FileName == fileName; });
}

std::size_t TProjectGroup::PlaceOf(const TProjectItem& item) const {
  auto pos = std::find_if(items_.begin(), items_.end(), [&](const auto& it) {
    // The first item that sorts after the new one. Equal key and caption do not stop the search,
    // so a copy goes after the existing items; the end is returned when none sorts after.
    return it->Key > item.Key || (it->Key == item.Key && it->Caption > item.Caption);
  });
  return static_cast<std::size_t>(pos - items_.begin());
}

int TProjectGroup::AddItem(std::unique_ptr<TProjectItem>&& item) {
  // When the item is refused, the unique_ptr is not moved from, so the caller still owns it.
  if (!item || ContainsFile(item->FileName)) return -1;
  const std::size_t index = PlaceOf(*item);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  Changed();
  return static_cast<int>(index);
}

int TProjectGroup::RenewItem(int i, std::unique_ptr<TProjectItem>&& fresh) {
  // GetItem throws out_of_range before anything changes.
  const TProjectItem* old = GetItem(i);
  // The same file, key and caption mean nothing to renew; fresh stays with the caller.
  if (!fresh || (fresh->FileName == old->FileName && fresh->Key == old->Key && fresh->Caption == old->Caption))
    return -1;
  // The old entry is removed before PlaceOf, so it cannot affect the new position.
  items_.erase(items_.begin() + i);
  const std::size_t index = PlaceOf(*fresh);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(fresh));
  Changed();
  return static_cast<int>(index);
}

void TProjectGroup::DeleteItem(int i) {
  if (i < 0 || i >= ItemCount()) WrongIndex();
  items_.erase(items_.begin() + i);
  Changed();
}

void TProjectGroup::Changed() {
  // Groups not made by TProject::AddGroup may have no handler.
  if (onChange_) onChange_(this);
}

bool OpensXml(const std::string& line) {
  // Skips a UTF-8 byte order mark.
  std::size_t i = StartsWith(line, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // At least one character must follow the '<', so a lone "<" is false.
  if (i + 1 >= line.size() || line[i] != '<') return false;
  const char c = line[i + 1];
  if (c == '?') {
    static const char kXml[] = "xml";
    for (std::size_t k = 0; k < 3; ++k)
      if (i + 2 + k >= line.size() || (line[i + 2 + k] | 0x20) != kXml[k]) return false;
    return true;
  }
  // An element name must start with a letter, '_' or ':'. "<1", "< " and a non-ASCII byte give
  // false.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

TProjectTextFault FindProjectTextFault(const std::string& bytes) {
  // Only the first line is checked, up to the first CR or LF. With neither, find gives npos and
  // substr takes the whole text.
  if (OpensXml(bytes.substr(0, bytes.find_first_of("\r\n")))) return {TProjectTextFault::Xml, 1, 0};
  int line = 1;
  std::size_t lineStart = 0;
  // i reaches bytes.size(), so a last line without an end is measured as well.
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    const bool end = i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n';
    if (end) {
      // Counts bytes before the end: a line of exactly kMaxProjectLine bytes passes, and one more
      // byte fails.
      if (i - lineStart > kMaxProjectLine) return {TProjectTextFault::LongLine, line, 0};
      if (i == bytes.size()) break;
      // CR LF advances the line count once, matching SplitLines.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      ++line;
      lineStart = i + 1;
      continue;
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The first control byte found is reported, with its line.
    if (IsControlByte(c)) return {TProjectTextFault::ControlByte, line, c};
  }
  return {};
}

namespace {

// Why a file is not opened as a project, naming it.
std::string ProjectTextFaultText(const std::string& fileName, const TProjectTextFault& fault) {
  const std::string shown = errtext::ShownPath(fileName);
  switch (fault.Kind) {
    case TProjectTextFault::Xml:
      return TrFormat(Tr("Файл \"%s\" не открыт: это не проект. Он начинается как документ XML "
                         "(так записаны маршруты, база остановок, настройки и другие файлы программы), "
                         "а проект — это простой текст."),
                      {shown});
    case TProjectTextFault::ControlByte: {
      static const char kHex[] = "0123456789ABCDEF";
      // Two upper-case hex digits, so byte 0x00 is shown as "0x00".
      const std::string code = {'0', 'x', kHex[fault.Byte >> 4], kHex[fault.Byte & 15]};
      return TrFormat(Tr("Файл \"%s\" не открыт: это не проект. В строке %s есть управляющий символ "
                         "(код %s), какого в тексте проекта не бывает."),
                      {shown, std::to_string(fault.Line), code});
    }
    case TProjectTextFault::LongLine:
      return TrFormat(Tr("Файл \"%s\" не открыт: это не проект. Строка %s длиннее %s символов, "
                         "таких в проекте не бывает."),
                      {shown, std::to_string(fault.Line), std::to_string(kMaxProjectLine)});
    case TProjectTextFault::None:
      break;
  }
  return "";
}

// The start of a long text, to name it in a message.
std::string Beginning(const std::string& text) {
  constexpr std::size_t kShown = 40;
  // Longer texts are cut to their first 40 bytes, followed by "...".
  return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// The text of a message line ("{GUID} text"), or the whole line when it is
// no message line.
std::string MessageTextOf(const std::string& line) {
  // When the first 38 characters parse as a GUID, the 39th character is dropped as the separator
  // and the rest is returned.
  if (line.size() >= 39 && StringToGuid(line.substr(0, 38))) return line.substr(39);
  return line;
}

}  // namespace

std::string TProject::MissingRouteQuestion(const std::string& path) {
  return TrFormat(Tr("Не найден файл маршрута: %s\n\n\"Ок\" - открыть проект без этого маршрута, "
                     "\"Отмена\" - не открывать проект."),
                  {errtext::ShownPath(path)});
}

std::unique_ptr<TProject> TProject::CreateFromFile(const std::string& fileName, const std::string& baseDir,
                                                   std::string* error) {
  std::string text;
  if (!fsys::ReadFile(fileName, text, error)) return nullptr;
  // Bytes that are no project's text (a sound, a picture, any binary file)
  // would otherwise become dozens of groups of garbage.
  if (const TProjectTextFault fault = FindProjectTextFault(text); fault.Kind != TProjectTextFault::None) {
    if (error) *error = ProjectTextFaultText(fileName, fault);
    return nullptr;
  }
  auto project = std::make_unique<TProject>();
  TProjectGroup* group = nullptr;
  for (const std::string& line : SplitLines(text)) {
    if (StartsWith(line, "> ")) {
      // Extra lines are collected whatever group is current.
      project->lines_.push_back(line.substr(2));
    } else if (StartsWith(line, "- ")) {
      // A route line that comes before any group name gets a default group.
      if (!group) group = project->AddGroup("Группа 1"_cp);
      const std::string path = ResolveRelativePath(line.substr(2), baseDir);
      if (fsys::FileExists(path)) {
        std::unique_ptr<TProjectItem> item = TProjectItem::FromFile(path);
        // A route file that exists but cannot be read stops the whole open.
        if (!item) {
          if (error)
            *error = TrFormat(Tr("Проект \"%s\" не открыт: файл маршрута \"%s\" не прочитан."),
                              {errtext::ShownPath(fileName), errtext::ShownPath(path)});
          return nullptr;
        }
        // The result is ignored: a path listed twice in a group is kept once, and the second item
        // is destroyed.
        group->AddItem(std::move(item));
      } else if (Messages().Ask(TMsgKind::Warning, Tr("Ошибка"), MissingRouteQuestion(path), TMsgButtons::OkCancel) ==
                 TMsgResult::Cancel) {
        // A project read only up to here would lose the rest of its file
        // at its next save: it is not opened.
        if (error)
          *error = TrFormat(Tr("Проект \"%s\" не открыт: не найден файл маршрута \"%s\"."),
                            {errtext::ShownPath(fileName), errtext::ShownPath(path)});
        return nullptr;
      }
    } else {
      // Any other line, an empty one included, starts a new group.
      group = project->AddGroup(line);
    }
  }
  // AddGroup set Modified while reading; a freshly read project is unmodified.
  project->Modified = false;
  return project;
}

bool TProject::SaveToFile(const std::string& fileName, const std::string& baseDir) {
  // A line the reader would refuse is not written: the project would not
  // open again. Group names and extra lines hold no line break or control
  // character (CleanName, SetLines); a route path may, in a file name.
  const std::string shownFile = errtext::ShownPath(fileName), limit = std::to_string(kMaxProjectLine);
  std::string text, refusal;
  auto readable = [](const std::string& line) {
    return line.size() <= kMaxProjectLine && std::none_of(line.begin(), line.end(), [](char c) {
             return c == '\r' || c == '\n' || IsControlByte(static_cast<unsigned char>(c));
           });
  };
  for (const auto& g : groups_) {
    // Only the first refused line is reported. The loop still builds the whole text, which is then
    // not written.
    if (refusal.empty() && !readable(g->Name()))
      refusal = TrFormat(Tr("Проект \"%s\" не сохранён: название группы \"%s\" длиннее %s символов, "
                            "и проект с ним не открылся бы. Сократите название."),
                         {shownFile, Beginning(g->Name()), limit});
    text += g->Name() + "\r\n";
    for (int i = 0; i < g->ItemCount(); ++i) {
      // MakeRelativePath gives the form the reader resolves against baseDir.
      const std::string line = "- " + MakeRelativePath(g->GetItem(i)->FileName, baseDir);
      if (refusal.empty() && !readable(line))
        refusal = TrFormat(Tr("Проект \"%s\" не сохранён: путь к файлу маршрута \"%s\" нельзя записать "
                              "в проект (в нём есть управляющий символ или он длиннее %s символов)."),
                           {shownFile, errtext::ShownPath(Beginning(line.substr(2))), limit});
      text += line + "\r\n";
    }
  }
  for (const auto& l : lines_) {
    const std::string line = "> " + l;
    if (refusal.empty() && !readable(line))
      refusal = TrFormat(Tr("Проект \"%s\" не сохранён: сообщение \"%s\" длиннее %s символов, "
                            "и проект с ним не открылся бы. Сократите сообщение."),
                         {shownFile, Beginning(MessageTextOf(l)), limit});
    text += line + "\r\n";
  }
  if (!refusal.empty()) {
    ShowError(refusal);
    return false;
  }
  std::string err;
  // On a failed write, Modified stays set.
  if (!fsys::WriteFileAtomic(fileName, text, &err)) {
    ShowError(err);
    return false;
  }
  Modified = false;
  return true;
}

TProjectGroup* TProject::AddGroup(const std::string& name) {
  // Modified is set before the group exists, so a new group marks the project changed.
  Modified = true;
  groups_.push_back(std::make_unique<TProjectGroup>(name));
  // The handler captures the project, which owns the group.
  groups_.back()->SetOnChange([this](TProjectGroup*) { SetModified(); });
  return groups_.back().get();
}

void TProject::DeleteGroup(int i) {
  if (i < 0 || i >= GroupCount()) throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
  Modified = true;
  groups_.erase(groups_.begin() + i);
}

TProjectGroup* TProject::GetGroup(int i) const {
  if (i < 0 || i >= GroupCount()) throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
  return groups_[static_cast<std::size_t>(i)].get();
}

void TProject::Clear() {
  groups_.clear();
  // Clear leaves lines_ as they are; only the groups go.
  Modified = false;
}

void TProject::SetLines(const std::vector<std::string>& lines) {
  lines_.clear();
  // Each line is flattened as OneLine does, so it stays one line of the file.
  for (const auto& l : lines) lines_.push_back(OneLine(l));
  Modified = true;
}
