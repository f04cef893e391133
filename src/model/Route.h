// One bus route: number, name, two passages (forward and backward), colours,
// delay, message lines, a video playlist and the route file "*.bus" (root
// "Route", older "Bus"; versions 0, 1 and 2 read, version 2 written).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Passage.h"
#include "model/VideoPlayList.h"

class TBusStopsDB;
class TSoundTemplatesForEvents;

constexpr int kRouteNumberLength = 4;
constexpr int kRouteNameLength = 22;
// The route sign shows number and name together in this many characters: the
// longest name the parameters dialog lets the user type after a number.
constexpr int kRouteSignLength = 19;
constexpr int RouteNameLimit(int numberLength) {
  return numberLength >= kRouteSignLength ? 0 : kRouteSignLength - numberLength;
}

class TRoute {
 public:
  TRoute();
  TRoute(const TRoute&) = delete;
  TRoute& operator=(const TRoute&) = delete;

  // A route read from the file, or nullptr when the file could not be read
  // (the user was told why; *unsupportedVersion, when given, says whether the
  // file was refused only for a version this program does not know).
  static std::unique_ptr<TRoute> CreateFromFile(const std::string& fileName, TBusStopsDB* db,
                                                bool* unsupportedVersion = nullptr);
  // Reads the route file into this route. False when it could not be read
  // (unreadable, not XML, no "Route"/"Bus" root, unsupported version, a
  // malformed value): the user was told, and this route is left as it was.
  // On success Modified is False.
  bool LoadFromFile(const std::string& fileName, TBusStopsDB* db, bool* unsupportedVersion = nullptr);
  // Writes the route file (version 2) crash-safely and clears Modified. False,
  // with a message, when it could not be written (a stop's board script that
  // is not XML, a write failure); Modified then stays.
  bool SaveToFile(const std::string& fileName);
  // The file's bytes; raises std::runtime_error when a stop cannot be written.
  std::string SaveToBytes() const;

  const std::string& GetNumber() const { return number_; }
  const std::string& GetName() const { return name_; }
  // Cut to 4 / 22 characters; Modified when the stored text changes.
  void SetNumber(const std::string& text);
  void SetName(const std::string& text);
  // Colour byte i (0 or 1); 0 for another i, which SetColor ignores. Not a change.
  std::uint8_t GetColor(int i) const;
  void SetColor(int i, std::uint8_t value);
  std::vector<std::string> GetMessages() const { return messages_; }
  void SetMessages(const std::vector<std::string>& lines);
  TVideoPlayList& VideoPlayList() { return video_; }
  const TVideoPlayList& VideoPlayList() const { return video_; }

  // Empties number and name and every stop of both passages; Modified.
  void Clear();
  // Exchanges the passages; not a change.
  void SwapPassages();

  int PassageCount() const { return static_cast<int>(passages_.size()); }
  // The passage itself, for reading (a bad index fails the assertion).
  const TPassage& GetPassage(int P) const;

  // Passage operations; a bad P fails the assertion "TRoute - Wrong passage
  // index" unless said otherwise.
  int GetBusStopCount(int P) const;
  int GetTotalBusStopCount() const;
  int InsertBusStop(int P, int I, std::unique_ptr<TBusStop>&& stop);
  void DeleteBusStop(int P, int I);
  int ReplaceBusStop(int P, int I, std::unique_ptr<TBusStop>&& stop);
  int MoveBusStop(int P, int from, int to);
  void ReversePassage(int P);
  void ClearPassage(int P);
  void CopyPassage(int src, int dst);                 // bad indices: ignored
  void SetPassage(int P, const TPassage& passage);    // bad P: ignored
  std::string GetEndStopName(int P, int which, int L) const;
  void SetEndStopName(int P, int which, int L, const std::string& text);
  TPlayList& GetExtSounds(int P);
  void ApplySoundTemplates(int P, const TSoundTemplatesForEvents& templates,
                           const std::string& soundDir, std::vector<std::string>& missing);
  void ApplySoundTemplatesAt(int P, int I, const TSoundTemplatesForEvents& templates,
                             const std::string& soundDir, std::vector<std::string>& missing);
  void AssignBusStopEvent(int P, int I, const TPlayList& playlist, int E);

  // Stop accessors; neutral for a bad P or I.
  TBusStop* GetBusStop(int P, int I) const;
  TBusStopDescription* GetBusStopDescription(int P, int I) const;
  std::uint8_t GetBusStopPoint(int P, int I) const;
  TPlayList* GetBusStopEvent(int P, int I, int E) const;
  std::string GetBusStopName(int P, int I) const;
  std::string GetBusStopScript(int P, int I) const;
  void SetBusStopScript(int P, int I, const std::string& text);
  void SelectBusStopPoint(int P, int I, int point);
  // Every stop of both passages that held the old description takes the new
  // one (after the stop editor merged or re-added it). The number of stops
  // changed; Modified when any.
  int ReplaceDescription(const TBusStopDescription* old, const TBusStopDescriptionPtr& now);
  // These two check P with the assertion.
  std::string GetBusStopMessage(int P, int I, int L) const;
  void SetBusStopMessage(int P, int I, int L, const std::string& text);

  bool Modified = false;
  std::uint8_t Delay = 10;
  std::string SpCity;
  // Edited by the route editor; not kept in the route file.
  std::string AdditionalScript;

 private:
  bool ValidP(int P) const { return P >= 0 && P < PassageCount(); }
  TPassage& Passage(int P) const;  // asserted
  void ReadV0(const pugi::xml_node& root, TBusStopsDB* db);
  // beforeDbChange: as TGuidFinder's.
  void ReadV12(const pugi::xml_node& root, int version, TBusStopsDB* db, TLoadNotes* notes,
               const TParsedRoute& document, std::function<void()> beforeDbChange = {});
  void TakeContentFrom(TRoute& other);
  // The file's text through the writer (the one printer of a route).
  void Write(xml::TWriter& w) const;

  std::string number_;
  std::string name_;
  std::array<std::unique_ptr<TPassage>, 2> passages_;
  std::array<std::uint8_t, 2> colors_{};
  std::vector<std::string> messages_;
  TVideoPlayList video_;
};
