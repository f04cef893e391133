// One entry of the stop database: identity (GUID and 16-bit device id), name
// and name sound file in three languages, the key-stop mark and eight GPS
// points. Descriptions are shared by the database and the route stops that
// refer to them, so they live in shared pointers.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "model/CoordsList.h"
#include "model/Guid.h"
#include "model/LangStrings.h"

constexpr std::uint16_t kNoStopId = 65535;

class TBusStopDescription;
using TBusStopDescriptionPtr = std::shared_ptr<TBusStopDescription>;

class TBusStopDescription {
 public:
  // id 65535, no key, empty texts, eight unset points; the GUID from the
  // text, or a new one when the text is empty or malformed.
  explicit TBusStopDescription(const std::string& guidText = "");
  // As above with the GUID given.
  explicit TBusStopDescription(const TGUID& guid) : guid_(guid) {}
  static TBusStopDescriptionPtr Create(const std::string& guidText = "");
  static TBusStopDescriptionPtr CreateFull(std::uint16_t id, const TLangStrings& names,
                                           const TLangStrings& soundFiles, bool key,
                                           const TCoordList& points, const std::string& guidText);
  // A copy of every field, the GUID included, with id 65535: the editable
  // twin of a database entry, matched back by GUID.
  static TBusStopDescriptionPtr CreateCopy(const TBusStopDescription& source);

  void Assign(const TBusStopDescription* source);
  void AssignCoords(const TBusStopDescription& source);
  // id 65535, texts emptied, no key, every point reset, a new GUID.
  void Clear();

  // First-language names by the user's locale without regard to case: -1, 0, 1.
  int CompareNames(const TBusStopDescription& other) const;
  // The collation key of the first-language name (see AnsiSortKey).
  const std::string& NameKey() const;
  // The first-language name upper-cased (AnsiUpperCase), kept for filtering.
  const std::string& UpperName() const;

  std::uint16_t GetID() const { return id_; }
  void SetID(std::uint16_t id) { id_ = id; }
  bool GetKey() const { return key_; }
  void SetKey(bool key) { key_ = key; }
  const TGUID& GetGuid() const { return guid_; }
  void SetGuid(const TGUID& g) { guid_ = g; }
  std::string GuidText() const;

  const TLangStrings& Names() const { return names_; }
  const TLangStrings& SoundFiles() const { return soundFiles_; }
  std::string GetName(int i) const { return names_.GetStr(i); }
  void SetName(int i, const std::string& text);
  std::string GetSoundFile(int i) const { return soundFiles_.GetStr(i); }
  void SetSoundFile(int i, const std::string& text) { soundFiles_.SetStr(i, text); }

  TCoordList& Points() { return points_; }
  const TCoordList& Points() const { return points_; }
  int PointCount() const { return kCoordCount; }
  // -1000 outside 0..7.
  double GetLon(int i) const;
  double GetLat(int i) const;

  // Outside 0..7 these fail the assertion "TCoordList - Pos>=Total".
  std::string GetPointComment(int i) const;
  void SetPointComment(int i, const std::string& v);
  std::int32_t GetSize(int i) const;
  void SetSize(int i, std::int32_t v);
  std::int32_t GetExtraSize(int i) const;
  void SetExtraSize(int i, std::int32_t v);
  std::int32_t GetAzimuth(int i) const;
  void SetAzimuth(int i, std::int32_t v);
  void SetLon(int i, double v);
  void SetLat(int i, double v);
  std::string GetZoneRecord(int i) const;
  std::string GetExtraZoneRecord(int i) const;
  std::string GetZoneKml(int i) const;
  std::string GetExtraZoneKml(int i) const;
  std::string GetDirectionKml(int i) const;

  // Fills what is missing here from the other description: the id when this
  // one has none, empty names and sound files, the key mark, free points.
  // The GUID stays. A null other clears this description.
  void MergeFrom(const TBusStopDescription* other);

  // Reads one stop from a KML "Folder" element (name, then one point per
  // sub-folder). False when the element is not a folder or the import
  // failed (a ninth point folder, a malformed number); the description is
  // then left as it was.
  bool ImportKmlFolder(const pugi::xml_node& node);

  // Equal in every field (tests and change detection).
  bool SameAs(const TBusStopDescription& other) const;

 private:
  const TBusStopCoord& Point(int i) const;
  TBusStopCoord& Point(int i);
  void ImportKmlPoint(int slot, const pugi::xml_node& folder);

  std::uint16_t id_ = kNoStopId;
  bool key_ = false;
  TLangStrings names_;
  TLangStrings soundFiles_;
  TCoordList points_;
  TGUID guid_;
  mutable std::string nameKey_;
  mutable bool nameKeyValid_ = false;
  mutable std::string upperName_;
  mutable bool upperNameValid_ = false;
};
