#include "model/PlsFile.h"

#include <algorithm>
#include <filesystem>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Tr.h"

namespace {

constexpr const char* kStopNameChoices[] = {":C", ":N", ":C2", ":N2", ":C3", ":N3"};

bool IsPlsName(const std::string& name) { return fsys::ExtractFileExt(name) == ".pls"; }

// The same file whatever path leads to it.
std::string FileIdentity(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(fsys::NativePath(path), ec);
  return ec ? fsys::NativePath(path).string() : p.string();
}

// A list names its files in the "." form of the working folder (as a saved
// list writes them); a list it names in that form lies there too. A bare
// name is one beside the list.
std::string ResolveNested(const std::string& name, const std::string& listDir,
                          const std::string& workDir) {
  if (!name.empty() && name[0] == '.') return ResolveRelativePath(name, workDir);
  if (name.find('\\') == std::string::npos && name.find(':') == std::string::npos)
    return fsys::Join(listDir, name);
  return name;
}

class TPlsExpander {
 public:
  TPlsExpander(const std::string& workDir, std::vector<TPlaylistItemPtr>& items)
      : workDir_(workDir), items_(items) {}

  void Expand(const std::string& path) {
    std::string id = FileIdentity(path);
    if (std::find(open_.begin(), open_.end(), id) != open_.end()) {
      if (!cycleReported_)
        ShowWarning(TrFormat(Tr("Список воспроизведения \"%s\" включает сам себя; повторное включение пропущено."),
                             {errtext::ShownPath(path)}));
      cycleReported_ = true;
      ok_ = false;
      return;
    }
    std::string text, error;
    if (!fsys::ReadFile(path, text, &error)) {
      ShowError(TrFormat(Tr("Не удалось прочитать список воспроизведения \"%s\": %s"), {errtext::ShownPath(path), error}));
      ok_ = false;
      return;
    }
    open_.push_back(id);
    std::string dir = fsys::ExtractFileDir(path);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      start = end + 1;
      if (line.empty()) continue;
      TPlaylistItemPtr item = TPlaylistItem::Create(line);
      if (item->Kind() == TPlaylistItemKind::File && IsPlsName(item->GetFileName()))
        Expand(ResolveNested(item->GetFileName(), dir, workDir_));
      else
        items_.push_back(item->MakeRelative(workDir_));
    }
    open_.pop_back();
  }

  bool Ok() const { return ok_; }

 private:
  const std::string& workDir_;
  std::vector<TPlaylistItemPtr>& items_;
  std::vector<std::string> open_;
  bool cycleReported_ = false;
  bool ok_ = true;
};

}  // namespace

bool IsStopNameChoice(const std::string& name) {
  return std::any_of(std::begin(kStopNameChoices), std::end(kStopNameChoices),
                     [&](const char* c) { return name == c; });
}

bool AddChosenName(const std::string& name, const std::string& workDir,
                   std::vector<TPlaylistItemPtr>& items) {
  if (name.empty()) return true;
  if (IsStopNameChoice(name)) {
    items.push_back(TPlaylistItem::Create(name));
    return true;
  }
  if (!IsPlsName(name)) {
    items.push_back(TPlaylistItem::CreateFile(name)->MakeRelative(workDir));
    return true;
  }
  TPlsExpander expander(workDir, items);
  expander.Expand(name);
  return expander.Ok();
}

std::string PlsText(const std::vector<TPlaylistItemPtr>& items) {
  std::string text;
  for (const auto& item : items)
    if (item) text += item->ToText() + "\r\n";
  return text;
}

bool SavePlsFile(const std::string& path, const std::vector<TPlaylistItemPtr>& items,
                 std::string* error) {
  return fsys::WriteFileAtomic(path, PlsText(items), error);
}
