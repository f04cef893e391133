/*
 * Implements the playlist dialog's list operations on TVideoPlayList without touching any window.
 * A chosen file is reduced to its stored name by stripping the chooser's root, then either turned
 * into a line or refused when the name holds a character the line format reserves. Loading parses
 * into a separate list and replaces the caller's list only when every line parsed.
 */
#include "model/VideoListRules.h"

#include <memory>
#include <utility>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/Values.h"
#include "model/Tr.h"

const char* const kStopVideoSchedule = "!01011231(00002400:1)";

bool MoveVideoBlock(TVideoPlayList& list, std::vector<int>& selected, int delta) {
  if (selected.empty()) return false;
  int count = static_cast<int>(selected.size());
  int target = selected.front() + delta;
  if (target < 0 || target + count > list.Count() || selected.back() >= list.Count() ||
      selected.front() < 0)
    return false;
  std::vector<std::unique_ptr<TVideoPlaylistItem>> block;
  // Lines are deleted from the last to the first so that the remaining indices stay valid, which
  // leaves block in reverse order. For example, with selected {2,3} and delta -1, items 3 and then
  // 2 are taken out, item 2 is inserted at 1 and item 3 at 2, and selected becomes {1,2}.
  for (int k = count - 1; k >= 0; --k) block.push_back(list.Delete(selected[k]));
  for (int k = 0; k < count; ++k) {
    list.Insert(target + k, std::move(block[count - 1 - k]));
    selected[k] = target + k;
  }
  return true;
}

namespace {

std::string StoredVideoName(const std::string& file, const std::string& root) {
  // The trailing backslash keeps root "C:\v" from matching "C:\video\a.mp4", while "C:\v\a.mp4"
  // becomes "a.mp4". An empty root keeps the full path.
  std::string base = fsys::IncludeTrailingBackslash(root);
  if (!root.empty() && AnsiStartsText(base, file)) return file.substr(base.size());
  return file;
}

}  // namespace

std::string VideoLineForFile(const std::string& file, const std::string& root, bool stopList) {
  std::string name = StoredVideoName(file, root);
  return stopList ? name + kStopVideoSchedule : name;
}

std::string VideoNameRefusal(const std::string& file, const std::string& root) {
  const std::string name = StoredVideoName(file, root);
  // Only the first reserved character found is named in the message.
  const std::size_t at = name.find_first_of("!\r\n");
  if (at == std::string::npos) return "";
  const char c = name[at];
  const std::string shown = c == '!' ? "\"!\"" : c == '\n' ? Tr("перевода строки") : Tr("возврата каретки");
  return TrFormat(Tr("Файл \"%s\" не добавлен: в имени есть знак %s, который список видеофайлов "
                     "хранить не может. Переименуйте файл."),
                  {name, shown});
}

std::string VideoItemPath(const std::string& fileName, const std::string& videoDir,
                          const std::string& imagesDir) {
  bool slide = AnsiSameText(fsys::ExtractFileExt(fileName), ".jpg");
  return fsys::Join(slide ? imagesDir : videoDir, fileName);
}

bool LoadVideoListFile(const std::string& path, TVideoPlayList& list, std::string* error) {
  std::string text;
  if (!fsys::ReadFile(path, text, error)) return false;
  // Parsing goes into read, so a throw partway leaves the caller's list unchanged.
  TVideoPlayList read;
  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Every line is counted, blank ones included, so the number in a message matches the line in
    // the file.
    ++number;
    // Removing a trailing CR lets both CR LF and LF files read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    try {
      // Add throws EConvertError when a time interval's play count is not a number.
      read.Add(line);
    } catch (const EConvertError& e) {
      if (error) *error = TrFormat(Tr("Строка %s: %s"), {val::IntToStr(number), e.what()});
      return false;
    }
  }
  list = read;
  return true;
}

bool SaveVideoListFile(const std::string& path, const TVideoPlayList& list, std::string* error) {
  return fsys::WriteFileAtomic(path, list.GetText(), error);
}
