// The stop database: the program-wide list of stop descriptions, kept sorted
// by first-language name (user's locale, case ignored), with the 16-bit
// device ids it hands out, lookups by name, GUID, id and sound file, merging
// of other databases and its XML file ("BusStops.db", "Merge.db").
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/BusStopDescription.h"

class TBusStopsDB {
 public:
  // An empty database without a file.
  TBusStopsDB() = default;
  // Opens the file ("BusStops.db" in the current folder for an empty name).
  explicit TBusStopsDB(const std::string& fileName);
  TBusStopsDB(const TBusStopsDB&) = default;
  TBusStopsDB(TBusStopsDB&&) = default;
  TBusStopsDB& operator=(const TBusStopsDB&) = default;
  TBusStopsDB& operator=(TBusStopsDB&&) = default;
  ~TBusStopsDB() { Clear(); }

  // Stores the name; loads the file when it exists, else writes an empty
  // database under that name.
  void Open(const std::string& fileName);
  // Reads FileName. False when the file could not be read at all (unreadable,
  // not XML, no "BusStopsDB" root, unsupported version): the user was told,
  // and the database refuses to save over that file.
  bool Load();
  // Writes FileName crash-safely. Refused, with a message, over a file that
  // could not be read; over a file read only in part a copy of it is kept
  // first as "<name>.bak".
  bool Save();
  // The file's text as Save writes it.
  std::string SaveToBytes() const;

  int Count() const { return static_cast<int>(items_.size()); }
  // Entry i; std::out_of_range outside the range.
  const TBusStopDescriptionPtr& GetItem(int i) const;
  const std::vector<TBusStopDescriptionPtr>& Items() const { return items_; }

  // Inserts at the sorted place and yields the index; an entry of an equal
  // name takes the description in by merging (its index is yielded, the
  // caller keeps what it passed). An inserted description with id 65535 gets
  // the next free id. -1 for a null description or when no id is free.
  int Add(const TBusStopDescriptionPtr& description);
  // Index of the first entry not less than the description, and the
  // comparison's result there; index -1 and result 1 when all are less.
  int FindPosition(const TBusStopDescription& description, int& result) const;
  bool FindByName(const std::string& name, int& index) const;
  // The first entry with the GUID, found through a table kept with the list
  // (a description's GUID does not change while it is in the database).
  bool FindByGuid(const std::string& guidText, int& index) const;
  bool FindByGuid(const TGUID& guid, int& index) const;
  bool FindByID(std::uint16_t id, int& index) const;
  bool FindBySoundFile(const std::string& fileName, int& index) const;
  // Takes entry i out of the list and hands it back (nullptr outside the range).
  TBusStopDescriptionPtr Delete(int i);
  void Clear();

  // Adds "*" + the file's base name with this first-language sound file
  // unless some entry already has it; true when added.
  bool AddFromPath(const std::string& soundFile);
  // Imports a stop from a KML folder element: an entry of that name gets the
  // imported points, else "*" + the name is added. True when something changed.
  bool AddFromNode(const pugi::xml_node& folder);
  // Merges every entry of the other database (skipped when its GUID is here,
  // merged into an entry of the same name, else added with a new id), then
  // saves. The other database is left empty.
  void MergeFrom(TBusStopsDB& other);
  // Merges the database file when it exists.
  void ImportFile(const std::string& fileName);

  // Takes the stop editor's result in. edited is the description the editor
  // opened (shared by route stops), work the edited copy. An entry (found by
  // GUID) whose new name is another entry's merges into that entry and leaves
  // the database detached; otherwise it takes the edits and moves to its
  // sorted place. A description not in the database is added (merged into an
  // entry of its name). Yields the entry the route's stops are to share from
  // now on (edited itself, with the edits, when no id was free).
  TBusStopDescriptionPtr ApplyEdit(const TBusStopDescriptionPtr& edited,
                                   const TBusStopDescription& work);
  // Renames an entry through ApplyEdit, so the list stays sorted and unique.
  TBusStopDescriptionPtr Rename(const TBusStopDescriptionPtr& entry, const std::string& name);
  // Takes entry i out and marks it detached (id 65535): a route still holding
  // it shows it as not in the database, and a later edit adds it again.
  TBusStopDescriptionPtr Detach(int i);

  std::int32_t LastID = -1;
  std::string FileName;

  // True when the file could not be read at all (the database will not save over it).
  bool LoadFailed() const { return loadFailed_; }
  // True when some entries of the file were broken and skipped.
  bool PartlyRead() const { return partlyRead_; }

 private:
  // The next free id after LastID (never 65535, never one in use), or -1.
  int NextFreeId() const;
  int InsertSorted(const TBusStopDescriptionPtr& d, bool& merged);
  // Yields how many stops were left out because no id was free for them.
  // tooDeep is set, and nothing kept, when an entry nests deeper than a
  // document may (version 2; the caller checks version 1 files itself).
  int LoadEntries(const pugi::xml_node& root, int version, bool& broken, bool& tooDeep);
  // Reads a file in the plain form the program writes straight from its
  // text. False, with nothing changed, for any other file.
  bool LoadPlain(bool& broken, int& noId);
  // What a load gathers before taking its entries in: the descriptions, the
  // sort keys of their first-language names one after another (keyStart:
  // where each one's key begins in keyText) and their ids, kept beside them
  // so that taking them in need not visit every description again.
  struct TLoaded {
    std::vector<TBusStopDescriptionPtr> items;
    std::string keyText;
    std::vector<std::uint32_t> keyStart;
    std::vector<std::uint16_t> ids;

    // Keeps a description whose key was appended to keyText from keyEnd on.
    void Keep(TBusStopDescriptionPtr d, std::size_t keyEnd) {
      keyStart.push_back(static_cast<std::uint32_t>(keyEnd));
      ids.push_back(d->GetID());
      items.push_back(std::move(d));
    }
  };
  // Takes loaded entries in; yields how many were left out for want of an id.
  int TakeIn(TLoaded& loaded, bool& broken);

  // The entries by GUID, kept with the list through every change of it.
  // Several entries may share one (a file may hold them so).
  struct TGuidHash {
    std::size_t operator()(const TGUID& g) const noexcept;
  };
  struct TIndexed {
    const TBusStopDescription* d;
    mutable int at;  // where it was last found in the list (checked before use)
  };
  std::unordered_multimap<TGUID, TIndexed, TGuidHash> byGuid_;
  void Index(const TBusStopDescription* d, int at);
  void Unindex(const TBusStopDescription* d);
  // The entry's place in the list, -1 when it is not there.
  int IndexOf(const TIndexed& e) const;

  std::vector<TBusStopDescriptionPtr> items_;
  bool loadFailed_ = false;
  bool partlyRead_ = false;
  bool backupDone_ = false;
};

// The program's one stop database, opened at start-up.
extern std::unique_ptr<TBusStopsDB> BusStopsDB;
