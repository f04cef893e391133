// One direction of a route: the ordered stops, the names of the first and
// last stop in three languages and a playlist of extra sounds; and its
// "Passage" element in the route file.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/BusStop.h"
#include "model/LangStrings.h"
#include "model/PlayList.h"

class TBusStopsDB;
class TSoundTemplatesForEvents;

// The most stops a passage may have: the device's event files are numbered
// passage x 1000 + event (three events a stop) and "Dir.inf" keeps the last
// event in three digits, so the route editor stops there and the compile
// refuses a file with more.
constexpr int kMaxPassageStops = 255;

class TPassage {
 public:
  TPassage() = default;
  TPassage(const TPassage&) = delete;
  TPassage& operator=(const TPassage&) = delete;
  // Reads a "Passage" element of route version 1 or 2; another version
  // raises std::out_of_range saying the route version is not supported. A
  // finder for db, when given, looks the stops' GUIDs up; the document node
  // belongs to, when given, keeps the stops' scripts (see TBusStop::Create).
  static std::unique_ptr<TPassage> CreateFromXML(const pugi::xml_node& node, int version,
                                                 TBusStopsDB* db, TLoadNotes* notes = nullptr,
                                                 TGuidFinder* finder = nullptr,
                                                 const TParsedRoute& document = nullptr);

  int Count() const { return static_cast<int>(stops_.size()); }

  // Inserts before I (I >= Count appends) and yields the position; the
  // passage takes the stop. A negative I fails the assertion
  // "TPassage: Wrong Index" and the caller keeps the stop.
  int Insert(std::unique_ptr<TBusStop>&& stop, int I);
  void Delete(int I);  // ignored outside the range
  void ClearStops();
  // Moves the stop at from to the clamped position to and yields it; a bad
  // from fails the assertion "TPassage: Wrong Index".
  int Move(int from, int to);
  // Puts the stop in place of the one at I and yields I; -1 outside the
  // range, and then the caller keeps the stop.
  int Replace(std::unique_ptr<TBusStop>&& stop, int I);
  void Reverse();
  // Copies of the source's stops (sharing their descriptions), its end-stop
  // names and its extra sounds.
  void Assign(const TPassage& source);

  // Neutral values outside the range (nullptr, 255, "", false).
  TBusStop* GetBusStop(int I) const;
  TBusStopDescription* GetBusStopDescription(int I) const;
  std::uint8_t GetBusStopPoint(int I) const;
  TPlayList* GetBusStopEvent(int I, int E) const;
  std::string GetBusStopName(int I) const;
  std::string GetBusStopMessage(int I, int L) const;
  std::string GetBusStopScript(int I) const;
  void SetBusStopScript(int I, const std::string& text);
  bool SetBusStopMessage(int I, int L, const std::string& text);
  void SelectBusStopPoint(int I, int P);
  void AssignBusStopEvent(int I, int E, const TPlayList& playlist);

  // which: 0 first stop, 1 last stop.
  std::string GetEndStopName(int which, int L) const;
  void SetEndStopName(int which, int L, const std::string& text);
  int GetEndStopLangCount(int which) const;
  TPlayList& GetExtSounds() { return extSounds_; }
  const TPlayList& GetExtSounds() const { return extSounds_; }

  void ApplySoundTemplates(const TSoundTemplatesForEvents& templates, const std::string& soundDir,
                           std::vector<std::string>& missing);
  void ApplySoundTemplatesAt(int I, const TSoundTemplatesForEvents& templates,
                             const std::string& soundDir, std::vector<std::string>& missing);

  // Appends the "Passage" element (version 2); see TBusStop::SaveToXml for
  // what makes it fail.
  void SaveToXML(pugi::xml_node parent) const;
  // The same element printed into the innermost open element.
  void Write(xml::TWriter& w) const;

 private:
  bool Valid(int I) const { return I >= 0 && I < Count(); }

  std::vector<std::unique_ptr<TBusStop>> stops_;
  std::array<TLangStrings, 2> endStopNames_;
  TPlayList extSounds_;
};
