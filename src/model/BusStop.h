// One stop of a passage: a reference to its stop description (normally an
// entry of the stop database), the chosen point of the description, the
// three event playlists, the display-board script (XML text with the root
// "TabloScripts"), a video playlist and three message texts; and its
// "BusStop" element in the route file, versions 0, 1 and 2.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/BusStopDescription.h"
#include "model/PlayList.h"
#include "model/VideoPlayList.h"
#include "model/XmlCanonical.h"

class TBusStopsDB;

constexpr std::uint8_t kNoPoint = 255;
constexpr int kStopMessageCount = 3;

// What the map export shows of a stop.
struct TGoogleData {
  std::string Name;
  std::string Coords;
  std::string Zone;
  std::string ExtraZone;
  std::string Direction;
};

// Notes gathered while a route is read (scripts that could not be taken
// over, and the like), shown once by the reader's caller.
using TLoadNotes = std::vector<std::string>;

// A route file's parsed document and bytes, kept for as long as a stop read
// from it still holds its board script as an element there.
using TParsedRoute = std::shared_ptr<const xml::TParsedFile>;

// What the stops of one route file share while they are read. Finds
// descriptions of a stop database by GUID, with the database's own search
// (the first match in its order, through the table the database keeps).
// With beforeChange given, that is called before the reading changes a
// description of the database (a point of the route stored in it); it may
// raise an exception to stop the reading first. And it keeps the event
// playlists last read with the file's bytes they were read from: the stops
// of a route mostly repeat the same events, and the same bytes give the same
// lists; likewise the video item last read with its line.
class TGuidFinder {
 public:
  explicit TGuidFinder(const TBusStopsDB* db, std::function<void()> beforeChange = {})
      : db_(db), beforeChange_(std::move(beforeChange)) {}
  bool Find(const TGUID& guid, int& index);
  void BeforeChange() const {
    if (beforeChange_) beforeChange_();
  }
  // The events read last from these bytes, or nullptr.
  const TEventsList* EventsReadFrom(std::string_view bytes) const {
    return !bytes.empty() && bytes == eventBytes_ ? &events_ : nullptr;
  }
  void KeepEvents(std::string_view bytes, const TEventsList& events) {
    eventBytes_ = bytes;
    events_.Assign(&events);
  }
  // The video item read last from this line of the file, or nullptr.
  const TVideoPlaylistItem* VideoItemReadFrom(std::string_view utf8) const {
    return videoItem_ && utf8 == videoLine_ ? videoItem_.get() : nullptr;
  }
  void KeepVideoItem(std::string_view utf8, const TVideoPlaylistItem& item) {
    videoLine_ = utf8;
    videoItem_ = std::make_unique<TVideoPlaylistItem>(item);
  }

 private:
  const TBusStopsDB* db_;
  std::function<void()> beforeChange_;
  std::string_view eventBytes_;  // in the file's text, which outlives the reading
  TEventsList events_;
  std::string videoLine_;
  std::unique_ptr<TVideoPlaylistItem> videoItem_;
};

class TBusStop {
 public:
  // No description, no point, empty lists and messages.
  TBusStop() = default;
  // Reads a "BusStop" element of a route file of that version (0, 1 or 2),
  // looking its description up in the database (may be null). Another
  // version raises std::runtime_error "TBusStop - route version is not
  // supported"; a malformed number raises EConvertError.
  // A finder for db, when given, looks the GUIDs up. With the parsed
  // document node belongs to, a version 2 script is kept as its element
  // there (the stop shares the document) and printed as text when first
  // asked for.
  static std::unique_ptr<TBusStop> Create(const pugi::xml_node& node, int version,
                                          TBusStopsDB* db, TLoadNotes* notes = nullptr,
                                          TGuidFinder* finder = nullptr,
                                          const TParsedRoute& document = nullptr);
  static std::unique_ptr<TBusStop> CreateEmpty() { return std::make_unique<TBusStop>(); }
  // Shares the description and the playlist items of the source.
  static std::unique_ptr<TBusStop> CreateCopy(const TBusStop& source);
  void Assign(const TBusStop& source);

  const TBusStopDescriptionPtr& Description() const { return description_; }
  void SetDescription(TBusStopDescriptionPtr d) { description_ = std::move(d); }
  // The description's first-language name; without a description the
  // assertion "TBusStop:  Description = nil".
  std::string GetName() const;

  std::uint8_t GetPointIndex() const { return point_; }
  // Chooses point i when it exists and has a comment; else none.
  void SelectPoint(int i);
  // Chooses the description's point at these coordinates, or stores them
  // in its first free point (comment "Координата") when size is not 0
  // (after asking the finder, when given, as its BeforeChange says).
  void SetPoint(std::int32_t size, std::int32_t extraSize, std::int32_t azimuth, double lat,
                double lon, const TGuidFinder* finder = nullptr);
  // Of the chosen point: -1000 / 0 when none is chosen.
  double GetX() const;
  double GetY() const;
  std::int32_t GetSize() const;
  std::int32_t GetExtraSize() const;
  std::int32_t GetAzimuth() const;
  // Approach zone (1) and stop zone (2) records; 17 bytes 0xFF without a point.
  std::string GetZoneRecord1() const;
  std::string GetZoneRecord2() const;
  TGoogleData GetGoogleData() const;

  TEventsList& Events() { return events_; }
  const TEventsList& Events() const { return events_; }
  void SetEvents(const TEventsList& events) { events_.Assign(&events); }

  // The board script as code page 1251 text. A stop read from a file keeps
  // the script's element of the parsed file and prints the text on the first
  // call. The model is used from the window thread alone (the board
  // preview's player and the speech worker have data of their own and never
  // read a stop), so this cache takes no lock.
  const std::string& GetScript() const;
  // Replaces the script; the element of the file is let go.
  void SetScript(const std::string& script);

  TVideoPlayList& VideoPlayList() { return video_; }
  const TVideoPlayList& VideoPlayList() const { return video_; }

  // "" outside 0..2.
  std::string GetMessage(int i) const;
  // True when i is in 0..2 and the text differs from the stored one.
  bool SetMessage(int i, const std::string& text);

  // Appends the "BusStop" element (version 2). A script that is not XML, or
  // a stop without description, raises std::runtime_error and writes nothing.
  void SaveToXml(pugi::xml_node parent) const;
  // The same element printed into the innermost open element; the same
  // errors are raised (the writer's document is then incomplete).
  void Write(xml::TWriter& w) const;

 private:
  const TBusStopCoord* ChosenPoint() const;
  // The script parsed into doc for saving, its root element (empty node for
  // no script); a stop without description or a script that is not XML
  // raises the errors SaveToXml names.
  pugi::xml_node ScriptToSave(pugi::xml_document& doc) const;
  std::string BrokenScriptMessage(const std::string& error) const;
  void ReadV0(const pugi::xml_node& node, TBusStopsDB* db);
  void ReadV12(const pugi::xml_node& node, int version, TBusStopsDB* db, TLoadNotes* notes,
               TGuidFinder* finder, const TParsedRoute& document);
  void ConvertOldScripts(const pugi::xml_node& scripts, int version, TLoadNotes* notes);

  TBusStopDescriptionPtr description_;
  std::uint8_t point_ = kNoPoint;
  TEventsList events_;
  // The script's element in scriptDoc_ (empty for a script given as text),
  // and its text once printed (scriptPrinted_). Copies of a stop share the
  // document.
  TParsedRoute scriptDoc_;
  pugi::xml_node scriptNode_;
  mutable std::string script_;
  mutable bool scriptPrinted_ = true;
  // Whether the script's bytes in the file can be saved as they stand.
  mutable xml::TPrintedSpan scriptSpan_;
  TVideoPlayList video_;
  std::array<std::string, kStopMessageCount> messages_;
};
