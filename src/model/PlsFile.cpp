#include "model/PlsFile.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "model/CountText.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Tr.h"

namespace {

constexpr const char* kStopNameChoices[] = {":C", ":N", ":C2", ":N2", ":C3", ":N3"};

bool IsPlsName(const std::string& name) { return fsys::ExtractFileExt(name) == ".pls"; }

// How many unreadable lists one message names; the others are counted.
constexpr std::size_t kShownUnreadable = 10;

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

// One expansion of a chosen list. Every list is read and parsed once, however
// often the lists name it; a list whose expansion met no cycle is expanded
// once too (that expansion is the same wherever it is named), so a list
// named many times costs no more than its items. The whole expansion is
// refused when it outgrows kMaxPlsSounds items or kMaxPlsReferences nested
// names: the caller gets nothing then, and only the refusal is told.
class TPlsExpander {
 public:
  explicit TPlsExpander(const std::string& workDir) : workDir_(workDir) {}

  // The items of the list at path appended to items; false when something
  // was told to the user. items stays as it was when the list is refused.
  bool Expand(const std::string& path, std::vector<TPlaylistItemPtr>& items) {
    std::vector<TPlaylistItemPtr> out;
    Walk(path, out);
    switch (refusal_) {
      case TRefusal::None:
        if (cycle_) ShowWarning(*cycle_);
        if (unreadable_.size() == 1) {
          ShowError(unreadable_[0]);
        } else if (!unreadable_.empty()) {
          ShowError(TrFormat(Tr("Не удалось прочитать вложенные списки воспроизведения (%s), они пропущены:\n%s"),
                             {std::to_string(unreadable_.size()), ShownItems(unreadable_, kShownUnreadable, "\n")}));
        }
        items.insert(items.end(), out.begin(), out.end());
        return !cycle_ && unreadable_.empty();
      case TRefusal::TooManySounds:
        ShowError(TrFormat(Tr("Список воспроизведения \"%s\" не добавлен: вместе с вложенными "
                              "списками он даёт больше звуков, чем вмещает одно событие (предел %s)."),
                           {errtext::ShownPath(path), std::to_string(kMaxPlsSounds)}));
        return false;
      case TRefusal::TooManyReferences:
        ShowError(TrFormat(Tr("Список воспроизведения \"%s\" не добавлен: вложенные списки "
                              "названы в нём слишком много раз (предел %s)."),
                           {errtext::ShownPath(path), std::to_string(kMaxPlsReferences)}));
        return false;
      case TRefusal::TooDeep:
        ShowError(TrFormat(Tr("Список воспроизведения \"%s\" не добавлен: вложенные списки "
                              "вложены в нём друг в друга слишком глубоко (предел %s)."),
                           {errtext::ShownPath(path), std::to_string(kMaxPlsDepth)}));
        return false;
    }
    return false;
  }

 private:
  enum class TRefusal { None, TooManySounds, TooManyReferences, TooDeep };
  struct TEntry {
    TPlaylistItemPtr item;  // an item, already relative to the working folder,
    std::string nested;     // or else the path of a nested list
  };
  struct TList {
    bool readable = false;
    std::vector<TEntry> entries;
    bool expanded = false;  // items holds its expansion (one that met no cycle)
    std::vector<TPlaylistItemPtr> items;
  };

  // The same file whatever path leads to it.
  std::string FileIdentity(const std::string& path) {
    const std::filesystem::path native = fsys::NativePath(path, nullptr, &listings_);
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(native, ec);
    return ec ? native.string() : p.string();
  }

  // The list with this identity, read and parsed the first time it is named.
  TList& Load(const std::string& path, const std::string& id) {
    auto found = lists_.find(id);
    if (found != lists_.end()) return found->second;
    TList& list = lists_[id];
    std::string text, error;
    if (!fsys::ReadFile(path, text, &error, &listings_)) {
      // Told when the expansion ends, all in one message: a refused one
      // tells only the refusal.
      unreadable_.push_back(TrFormat(Tr("Не удалось прочитать список воспроизведения \"%s\": %s"),
                                     {errtext::ShownPath(path), error}));
      return list;
    }
    list.readable = true;
    const std::string dir = fsys::ExtractFileDir(path);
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
        list.entries.push_back({nullptr, ResolveNested(item->GetFileName(), dir, workDir_)});
      else
        list.entries.push_back({item->MakeRelative(workDir_), {}});
    }
    return list;
  }

  bool Fits(std::size_t count) {
    if (count <= kMaxPlsSounds) return true;
    refusal_ = TRefusal::TooManySounds;
    return false;
  }

  // Appends the expansion of the list at path to out. False when a list
  // already open was skipped in it (a cycle): such an expansion depends on
  // where the list is named and is not kept. One that met no cycle cannot
  // meet one anywhere else, so it is kept and reused.
  bool Walk(const std::string& path, std::vector<TPlaylistItemPtr>& out) {
    auto known = ids_.find(path);
    if (known == ids_.end()) known = ids_.emplace(path, FileIdentity(path)).first;
    const std::string& id = known->second;
    if (std::find(open_.begin(), open_.end(), id) != open_.end()) {
      if (!cycle_)
        cycle_ = TrFormat(Tr("Список воспроизведения \"%s\" включает сам себя; повторное включение пропущено."),
                          {errtext::ShownPath(path)});
      return false;
    }
    TList& list = Load(path, id);
    if (list.expanded) {
      if (Fits(out.size() + list.items.size()))
        out.insert(out.end(), list.items.begin(), list.items.end());
      return true;
    }
    if (!list.readable) return true;
    const std::size_t first = out.size();
    bool acyclic = true;
    open_.push_back(id);
    for (const TEntry& e : list.entries) {
      if (refusal_ != TRefusal::None) break;
      if (e.item) {
        if (Fits(out.size() + 1)) out.push_back(e.item);
      } else if (++references_ > kMaxPlsReferences) {
        refusal_ = TRefusal::TooManyReferences;
      } else if (open_.size() >= kMaxPlsDepth) {
        // The walk goes one call deeper per nested list.
        refusal_ = TRefusal::TooDeep;
      } else {
        acyclic = Walk(e.nested, out) && acyclic;
      }
    }
    open_.pop_back();
    if (acyclic && refusal_ == TRefusal::None) {
      list.items.assign(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
      list.expanded = true;
    }
    return acyclic;
  }

  const std::string& workDir_;
  std::map<std::string, std::string> ids_;  // FileIdentity by path as named
  std::map<std::string, TList> lists_;      // by FileIdentity
  std::vector<std::string> open_;
  std::size_t references_ = 0;
  std::optional<std::string> cycle_;     // the warning of the first cycle met
  std::vector<std::string> unreadable_;  // why each unreadable list was not read
  fsys::TFolderListings listings_;       // every folder listed once, however many names miss in it
  TRefusal refusal_ = TRefusal::None;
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
  return TPlsExpander(workDir).Expand(name, items);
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
