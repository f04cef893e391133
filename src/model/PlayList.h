// Sound playlists: sequences of sound files and placeholders for the current
// or next stop's name sound in a given language. Items are immutable and
// shared between playlists; a stop has one playlist per stop event.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBusStopDescription;
namespace xml {
class TWriter;
}

enum class TPlaylistItemKind : std::uint8_t {
  File = 0,
  CurrentStop = 1,
  NextStop = 2,
  NumberedFile = 3,
  Invalid = 4,
};

class TPlaylistItem;
using TPlaylistItemPtr = std::shared_ptr<const TPlaylistItem>;

class TPlaylistItem {
 public:
  // Parses a stored item text: "%kd" (placeholder k in language d), "%0path",
  // the older ":C", ":Nd", or a plain file name of two or more characters.
  explicit TPlaylistItem(const std::string& text);
  static TPlaylistItemPtr Create(const std::string& text);
  // A file item for a plain file name, whatever its first character (names
  // taken from the file chooser or a folder are never placeholders).
  static TPlaylistItemPtr CreateFile(const std::string& fileName);

  TPlaylistItemKind Kind() const { return kind_; }
  int Language() const { return language_; }
  // The text shown in lists.
  const std::string& GetText() const { return text_; }
  // The file of a file item, else "".
  const std::string& GetFileName() const { return fileName_; }
  // The stored form: "%kd", "%0path" or "" for an invalid item.
  std::string ToText() const;
  // ToText appended to out.
  void AppendText(std::string& out) const;

  // The file this item stands for at a stop: its own file, or the current or
  // next stop's name sound in its language; "" when there is none.
  std::string ResolveFileName(const TBusStopDescription* current,
                              const TBusStopDescription* next) const;
  // The item with its file made relative to the base folder (".\..."), or
  // the item itself when the file does not lie in that folder.
  TPlaylistItemPtr MakeRelative(const std::string& base) const;

 private:
  TPlaylistItem() = default;
  void SetDisplayText();

  TPlaylistItemKind kind_ = TPlaylistItemKind::Invalid;
  int language_ = 0;
  std::string text_;
  std::string fileName_;
};

// Kind names shown in lists, indexed by kind.
std::string PlaylistKindName(TPlaylistItemKind kind);

class TPlayList {
 public:
  TPlayList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Item i (shared); nullptr outside the range.
  TPlaylistItemPtr Item(int i) const;
  // The display text of item i, "" outside the range.
  std::string Strings(int i) const;
  const std::vector<TPlaylistItemPtr>& Items() const { return items_; }

  int AddText(const std::string& text);
  int AddItem(TPlaylistItemPtr item);
  int AddFile(const std::string& fileName);  // a plain file name, see CreateFile
  void Insert(int index, TPlaylistItemPtr item);  // clamped to 0..Count
  void Delete(int index);                         // ignored outside the range
  void Move(int from, int to);                    // ignored outside the range
  void Clear() { items_.clear(); }
  // Shares the source's items.
  void Assign(const TPlayList& source) { items_ = source.items_; }

  // Reads the child elements of the node as items: their text in route
  // version 0, their "value" attribute in versions 1 and 2. Another version
  // raises std::runtime_error "TPlayList - версия маршрута не поддерживается"
  // before anything changes.
  void LoadFromXml(const pugi::xml_node& node, int version);
  // Adds one "File" element with "value" = the stored form per item.
  void SaveToXml(pugi::xml_node node) const;
  // The same "File" elements printed as children of the element just opened.
  void Write(xml::TWriter& w) const;

  // A playlist of the files the items stand for at a stop, of the files that
  // exist (a leading "." resolved against baseDir); the names of the others
  // are appended to missing. Items that stand for nothing are skipped.
  TPlayList Resolve(const TBusStopDescription* current, const TBusStopDescription* next,
                    std::vector<std::string>& missing, const std::string& baseDir) const;
  // Writes the bytes of the existing files of the items, one after the
  // other, to the output file (replacing it); nothing for an empty list.
  // False, with *error set, when the output cannot be written.
  bool ConcatFiles(const std::string& outFile, const std::string& baseDir,
                   std::string* error = nullptr) const;
  // Those bytes themselves.
  std::string ConcatBytes(const std::string& baseDir) const;

  // The stored forms, in order.
  std::vector<std::string> ToTexts() const;
  friend bool operator==(const TPlayList& a, const TPlayList& b) {
    return a.ToTexts() == b.ToTexts();
  }

 private:
  std::vector<TPlaylistItemPtr> items_;
};

// The three playlists of a stop: 0 departure towards the stop, 1 approach,
// 2 arrival at the stop.
constexpr int kEventCount = 3;

class TEventsList {
 public:
  int Count() const { return kEventCount; }
  // nullptr outside 0..2.
  TPlayList* GetPlayList(int i);
  const TPlayList* GetPlayList(int i) const;
  // Playlist i shares the source's items; ignored outside 0..2.
  void SetPlayList(int i, const TPlayList& source);
  void Assign(const TEventsList* source);
  void Clear();
  friend bool operator==(const TEventsList&, const TEventsList&) = default;

 private:
  std::array<TPlayList, kEventCount> lists_;
};
