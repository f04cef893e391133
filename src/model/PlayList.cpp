/*
 * Items are parsed once from their stored text into a kind, a language digit or a file name, plus
 * the text shown in lists, and are never changed afterwards, so playlists share them through
 * shared pointers. TPlayList edits tolerate bad indices and never holds a null item. It loads
 * items from XML through a small per-thread cache keyed by text, and saves them in the stored form
 * that the item constructor reads back. At a stop, placeholders resolve to files; the files can be
 * checked for existence or joined into one. TEventsList holds three playlists.
 */
#include "model/PlayList.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "model/BusStopDescription.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/Values.h"
#include "model/Xml.h"
#include "model/Tr.h"

std::string PlaylistKindName(TPlaylistItemKind kind) {
  // Converted once: every placeholder of a route being loaded names its kind.
  static const std::string current = "#Текущая остановка"_cp, next = "#Следующая остановка"_cp,
                           numbered = "#Номерной файл"_cp;
  switch (kind) {
    case TPlaylistItemKind::CurrentStop:
      return current;
    case TPlaylistItemKind::NextStop:
      return next;
    case TPlaylistItemKind::NumberedFile:
      return numbered;
    // File and Invalid have no kind name and yield "".
    default:
      return "";
  }
}

TPlaylistItem::TPlaylistItem(const std::string& text) {
  auto placeholder = [this](int kind, int language) {
    kind_ = static_cast<TPlaylistItemKind>(kind);
    language_ = language;
  };
  // The language is one digit: the stored form has room for no other, so a
  // placeholder with another character there would not read back as itself.
  auto digit = [&text](std::size_t i) { return text.size() > i && text[i] >= '0' && text[i] <= '9'; };
  // E.g. "%21" gives NextStop in language 1; "%0a.wav" a file "a.wav"; ":C" CurrentStop in
  // language 1; ":N2" NextStop in language 2. "%2", "%1x" and "%4x" stay Invalid.
  if (!text.empty() && text[0] == '%') {
    if (text.size() >= 3) {
      char k = text[1];
      if (k >= '1' && k <= '3') {
        // The digits 1..3 map directly onto the enum's values CurrentStop, NextStop and
        // NumberedFile.
        if (digit(2)) placeholder(k - '0', text[2] - '0');
      } else if (k == '0') {
        kind_ = TPlaylistItemKind::File;
        fileName_ = text.substr(2);
      }
    }
  } else if (!text.empty() && text[0] == ':') {
    if (text.size() >= 2 && (text[1] == 'C' || text[1] == 'N')) {
      int language = digit(2) ? text[2] - '0' : 1;
      placeholder(text[1] == 'C' ? 1 : 2, language);
    }
  } else if (text.size() >= 2) {
    kind_ = TPlaylistItemKind::File;
    fileName_ = text;
  }
  // Computed once here: as the item never changes, its display text never needs recomputing.
  SetDisplayText();
}

void TPlaylistItem::SetDisplayText() {
  switch (kind_) {
    case TPlaylistItemKind::File:
      // Lists show only the file's name, not its folder.
      text_ = fsys::ExtractFileName(fileName_);
      break;
    case TPlaylistItemKind::Invalid:
      text_.clear();
      break;
    default: {
      static const std::string language = ", язык №"_cp;
      // E.g. NextStop in language 2 shows as "#Следующая остановка, язык №2".
      text_ = PlaylistKindName(kind_) + language + val::IntToStr(language_);
    }
  }
}

TPlaylistItemPtr TPlaylistItem::Create(const std::string& text) {
  return std::make_shared<const TPlaylistItem>(text);
}

TPlaylistItemPtr TPlaylistItem::CreateFile(const std::string& fileName) {
  // The default constructor is private, so make_shared cannot call it; the object is made with
  // new. An empty name leaves an Invalid item with empty text.
  auto item = std::shared_ptr<TPlaylistItem>(new TPlaylistItem());
  if (!fileName.empty()) {
    item->kind_ = TPlaylistItemKind::File;
    item->fileName_ = fileName;
  }
  item->SetDisplayText();
  return item;
}

// The stored form reads back as the same item through the constructor: a file "a.wav" gives
// "%0a.wav", NextStop in language 2 gives "%22".
std::string TPlaylistItem::ToText() const {
  std::string s;
  AppendText(s);
  return s;
}

void TPlaylistItem::AppendText(std::string& out) const {
  switch (kind_) {
    case TPlaylistItemKind::File:
      out += "%0";
      out += fileName_;
      return;
    case TPlaylistItemKind::Invalid:
      return;
    default:
      // A placeholder's kind and its language are one digit each (the
      // language as read from its one digit).
      out += '%';
      out += static_cast<char>('0' + static_cast<int>(kind_));
      out += static_cast<char>('0' + language_);
  }
}

std::string TPlaylistItem::ResolveFileName(const TBusStopDescription* current,
                                           const TBusStopDescription* next) const {
  switch (kind_) {
    case TPlaylistItemKind::File:
      return fileName_;
    case TPlaylistItemKind::CurrentStop:
      // Languages are numbered from 1 and sound files from 0: language 1 asks for sound 0.
      return current ? current->GetSoundFile(language_ - 1) : std::string();
    case TPlaylistItemKind::NextStop:
      return next ? next->GetSoundFile(language_ - 1) : std::string();
    // NumberedFile and Invalid items stand for no file, so Resolve and ConcatBytes skip them.
    default:
      return "";
  }
}

TPlaylistItemPtr TPlaylistItem::MakeRelative(const std::string& base) const {
  // Only file items hold a path; any other item is copied unchanged.
  if (kind_ != TPlaylistItemKind::File) return std::make_shared<const TPlaylistItem>(*this);
  return CreateFile(MakeRelativePath(fileName_, base));
}

// --- TPlayList ---

TPlaylistItemPtr TPlayList::Item(int i) const {
  return i >= 0 && i < Count() ? items_[i] : nullptr;
}

std::string TPlayList::Strings(int i) const {
  return i >= 0 && i < Count() ? items_[i]->GetText() : std::string();
}

int TPlayList::AddText(const std::string& text) { return AddItem(TPlaylistItem::Create(text)); }

int TPlayList::AddItem(TPlaylistItemPtr item) {
  // A null item is replaced by an Invalid one, keeping the rule that every slot holds an item;
  // Strings, ToTexts and the writers dereference items without checking.
  if (!item) item = TPlaylistItem::Create("");
  items_.push_back(std::move(item));
  return Count() - 1;
}

int TPlayList::AddFile(const std::string& fileName) {
  return AddItem(TPlaylistItem::CreateFile(fileName));
}

void TPlayList::Insert(int index, TPlaylistItemPtr item) {
  if (!item) item = TPlaylistItem::Create("");
  if (index < 0) index = 0;
  if (index > Count()) index = Count();
  items_.insert(items_.begin() + index, std::move(item));
}

void TPlayList::Delete(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TPlayList::Move(int from, int to) {
  // Same erase-then-insert as TPassage::Move: the item ends at index to, and from == to changes
  // nothing.
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  TPlaylistItemPtr item = items_[from];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
}

namespace {

// The item of a stored text as read from a file. A route repeats the same
// few texts at every stop (a gong, the placeholders of the stop names); as
// items are immutable, the item last made of a text serves again.
TPlaylistItemPtr ItemOfStoredText(const char* utf8) {
  struct TEntry {
    std::string text;
    TPlaylistItemPtr item;
  };
  // A direct-mapped table: a text whose slot holds another text replaces it. thread_local keeps
  // threads from sharing slots.
  constexpr std::size_t kEntries = 64;
  thread_local std::array<TEntry, kEntries> cache;
  std::string_view view(utf8);
  std::string converted;
  // ASCII text is used as it is; other text is converted by enc::FromUtf8, and the converted form
  // is both the key and the item's text.
  if (!enc::IsAscii(view)) {
    converted = enc::FromUtf8(view);
    view = converted;
  }
  TEntry& e = cache[std::hash<std::string_view>{}(view) % kEntries];
  // The null check matters for an empty text: a slot never filled already holds "" and would
  // otherwise return a null item.
  if (!e.item || e.text != view) {
    e.item = TPlaylistItem::Create(std::string(view));
    e.text.assign(view);
  }
  return e.item;
}

}  // namespace

void TPlayList::LoadFromXml(const pugi::xml_node& node, int version) {
  // Checked before items_ is cleared, so a refused version leaves the list unchanged.
  if (version < 0 || version > 2)
    throw std::runtime_error(Tr("Версия файла маршрута не поддерживается"));
  items_.clear();
  // Elements are counted first so the vector is reserved only once.
  std::size_t count = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    count += c.type() == pugi::node_element;
  items_.reserve(count);
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    // An absent "value" reads as an empty text.
    items_.push_back(ItemOfStoredText(version == 0 ? c.text().get() : c.attribute("value").value()));
  }
}

void TPlayList::SaveToXml(pugi::xml_node node) const {
  // One "File" per item, in order; an Invalid item is saved with an empty value.
  for (const auto& item : items_) xml::SetAttr(node.append_child("File"), "value", item->ToText());
}

void TPlayList::Write(xml::TWriter& w) const {
  std::string text;  // one buffer for every item
  for (const auto& item : items_) {
    text.clear();
    item->AppendText(text);
    w.Open("File");
    w.Attr("value", text);
    w.Close();
  }
}

// The file's existence is checked on the name resolved against baseDir, but the name as stored is
// what goes into the result or into missing.
TPlayList TPlayList::Resolve(const TBusStopDescription* current, const TBusStopDescription* next,
                             std::vector<std::string>& missing, const std::string& baseDir) const {
  TPlayList result;
  for (const auto& item : items_) {
    std::string name = item->ResolveFileName(current, next);
    if (name.empty()) continue;
    if (fsys::FileExists(ResolveRelativePath(name, baseDir)))
      result.AddFile(name);
    else
      missing.push_back(name);
  }
  return result;
}

bool TPlayList::ConcatFiles(const std::string& outFile, const std::string& baseDir,
                            std::string* error) const {
  // Returns true without touching outFile, which keeps any earlier content.
  if (items_.empty()) return true;
  return fsys::WriteFileAtomic(outFile, ConcatBytes(baseDir), error);
}

std::string TPlayList::ConcatBytes(const std::string& baseDir) const {
  std::string data;
  for (const auto& item : items_) {
    // Only file items have a file name, so placeholders add no bytes.
    std::string name = item->GetFileName();
    if (name.empty()) continue;
    // With an empty baseDir the stored name is used as it stands.
    if (!baseDir.empty()) name = ResolveRelativePath(name, baseDir);
    std::string bytes;
    // Missing or unreadable files are skipped without a word; the other files' bytes are still
    // joined.
    if (fsys::FileExists(name) && fsys::ReadFile(name, bytes)) data += bytes;
  }
  return data;
}

std::vector<std::string> TPlayList::ToTexts() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(item->ToText());
  return out;
}

// --- TEventsList ---

TPlayList* TEventsList::GetPlayList(int i) {
  return i >= 0 && i < kEventCount ? &lists_[i] : nullptr;
}
const TPlayList* TEventsList::GetPlayList(int i) const {
  return i >= 0 && i < kEventCount ? &lists_[i] : nullptr;
}

void TEventsList::SetPlayList(int i, const TPlayList& source) {
  // The playlist shares the source's items, as TPlayList::Assign copies pointers.
  if (i >= 0 && i < kEventCount) lists_[i].Assign(source);
}

void TEventsList::Assign(const TEventsList* source) {
  // A null source empties all three playlists.
  if (!source) {
    Clear();
    return;
  }
  for (int i = 0; i < kEventCount; ++i) lists_[i].Assign(source->lists_[i]);
}

void TEventsList::Clear() {
  for (auto& l : lists_) l.Clear();
}
