/*
 * Reads and writes one stop of a route: its stop description, the chosen point of that
 * description, three event playlists, the board script, a video playlist and three messages.
 * Create sends version 0 to ReadV0 and versions 1 and 2 to ReadV12. A TGuidFinder shared by the
 * stops of one file caches the last events and the last video item read, keyed by the file's
 * bytes. A version 2 script can stay as an element of the shared parsed document until GetScript
 * first prints it. SaveToXml (a DOM tree) and Write (a streaming writer) produce the same
 * "BusStop" element.
 */
#include "model/BusStop.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "model/Assert.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/LangStrings.h"
#include "model/MessageSink.h"
#include "model/Values.h"
#include "model/Xml.h"
#include "model/Tr.h"

namespace {

// Tolerance for comparing longitude and latitude in SetPoint; two coordinates closer than this on
// both axes count as the same point.
constexpr double kSamePoint = 1e-6;

// Without a notes list, the text is shown as a warning straight away instead of being gathered for
// the caller.
void Note(TLoadNotes* notes, const std::string& text) {
  if (notes)
    notes->push_back(text);
  else
    ShowWarning(text);
}

}  // namespace

bool TGuidFinder::Find(const TGUID& guid, int& index) {
  // The index is reset before the search, so a caller sees -1 whenever this returns false,
  // including when there is no database.
  index = -1;
  return db_ && db_->FindByGuid(guid, index);
}

std::unique_ptr<TBusStop> TBusStop::Create(const pugi::xml_node& node, int version, TBusStopsDB* db,
                                           TLoadNotes* notes, TGuidFinder* finder,
                                           const TParsedRoute& document) {
  // The version is checked before anything is allocated, so an unsupported file raises without
  // building a stop.
  if (version < 0 || version > 2)
    throw std::runtime_error(Tr("Версия файла маршрута не поддерживается"));
  // Version 0 has its own layout (an "ID" attribute, events numbered by "i") and is read
  // separately from versions 1 and 2.
  auto stop = std::make_unique<TBusStop>();
  if (version == 0)
    stop->ReadV0(node, db);
  else
    stop->ReadV12(node, version, db, notes, finder, document);
  return stop;
}

std::unique_ptr<TBusStop> TBusStop::CreateCopy(const TBusStop& source) {
  auto stop = std::make_unique<TBusStop>();
  stop->Assign(source);
  return stop;
}

void TBusStop::Assign(const TBusStop& source) {
  // A self-assignment returns early, so events_.Assign never copies a list onto itself.
  if (&source == this) return;
  events_.Assign(&source.events_);
  description_ = source.description_;
  point_ = source.point_;
  scriptDoc_ = source.scriptDoc_;
  // The node is only meaningful together with scriptDoc_, the shared document it lives in, so both
  // are copied together with the print state and span.
  scriptNode_ = source.scriptNode_;
  script_ = source.script_;
  scriptPrinted_ = source.scriptPrinted_;
  scriptSpan_ = source.scriptSpan_;
  video_.Assign(source.video_);
  messages_ = source.messages_;
}

const std::string& TBusStop::GetScript() const {
  // scriptPrinted_ is false only while the script exists solely as scriptNode_. The first call
  // prints it to code page 1251 text, and later calls return the cached text.
  if (!scriptPrinted_) {
    script_ = xml::NodeToCp1251(scriptNode_);
    scriptPrinted_ = true;
  }
  return script_;
}

void TBusStop::SetScript(const std::string& script) {
  // Dropping the document reference lets the parsed file be released once no stop holds it.
  // Clearing the span stops Write from copying stale file bytes.
  scriptDoc_.reset();
  scriptNode_ = pugi::xml_node();
  scriptSpan_ = {};
  script_ = script;
  scriptPrinted_ = true;
}

std::string TBusStop::GetName() const {
  if (!description_) throw EAssertion("BusStop", "TBusStop:  Description = nil");
  return description_->GetName(0);
}

void TBusStop::SelectPoint(int i) {
  // The point is reset first, so an invalid index, a missing description or an empty comment all
  // leave no point chosen.
  point_ = kNoPoint;
  if (description_ && i >= 0 && i < description_->PointCount() &&
      !description_->GetPointComment(i).empty())
    point_ = static_cast<std::uint8_t>(i);
}

void TBusStop::SetPoint(std::int32_t size, std::int32_t extraSize, std::int32_t azimuth, double lat,
                        double lon, const TGuidFinder* finder) {
  // Every early return below leaves no point chosen, because the choice is cleared before any
  // check.
  point_ = kNoPoint;
  if (lon == kUnsetCoord || lat == kUnsetCoord || !description_) return;
  // Coordinates out of range cannot be a point of the description.
  if (!(std::fabs(lon) < 180) || !(std::fabs(lat) < 90)) return;
  // The scan takes the first point within kSamePoint of both coordinates. It stops at the first
  // unset point, which it fills only when size is non-zero, so points after that slot are never
  // compared.
  TCoordList& points = description_->Points();
  for (int k = 0; k < points.Count(); ++k) {
    TBusStopCoord& p = *points.GetPoint(k);
    if (std::fabs(lon - p.GetLon()) < kSamePoint && std::fabs(lat - p.GetLat()) < kSamePoint) {
      point_ = static_cast<std::uint8_t>(k);
      return;
    }
    if (std::fabs(p.GetLon() - kUnsetCoord) < kSamePoint &&
        std::fabs(p.GetLat() - kUnsetCoord) < kSamePoint) {
      // A zero size never claims a free slot, so the stop simply has no point.
      if (size == 0) return;
      // The change is announced before the database's description is touched. The callback may
      // throw to abort the read before anything is written.
      if (finder) finder->BeforeChange();
      p.SetLon(lon);
      p.SetLat(lat);
      p.SetComment("Координата"_cp);
      p.SetSize(size);
      p.SetExtraSize(extraSize);
      p.SetAzimuth(azimuth);
      // point_ is a byte, and kNoPoint (255) marks no choice.
      point_ = static_cast<std::uint8_t>(k);
      return;
    }
  }
}

const TBusStopCoord* TBusStop::ChosenPoint() const {
  // All the coordinate and zone getters below go through this, so each one falls back to its
  // default when no point is chosen.
  if (!description_ || point_ == kNoPoint) return nullptr;
  return description_->Points().GetPoint(point_);
}

double TBusStop::GetX() const {
  auto* p = ChosenPoint();
  return p ? p->GetLon() : kUnsetCoord;
}
double TBusStop::GetY() const {
  auto* p = ChosenPoint();
  return p ? p->GetLat() : kUnsetCoord;
}
std::int32_t TBusStop::GetSize() const {
  auto* p = ChosenPoint();
  return p ? p->GetSize() : 0;
}
std::int32_t TBusStop::GetExtraSize() const {
  auto* p = ChosenPoint();
  return p ? p->GetExtraSize() : 0;
}
std::int32_t TBusStop::GetAzimuth() const {
  auto* p = ChosenPoint();
  return p ? p->GetAzimuth() : 0;
}

std::string TBusStop::GetZoneRecord1() const {
  auto* p = ChosenPoint();
  // Record 1 is built from the point's extra size and record 2 from its size, matching the
  // approach zone and stop zone order given in the header.
  return p ? p->GetZoneRecord(p->GetExtraSize()) : MissingZoneRecord();
}

std::string TBusStop::GetZoneRecord2() const {
  auto* p = ChosenPoint();
  return p ? p->GetZoneRecord(p->GetSize()) : MissingZoneRecord();
}

TGoogleData TBusStop::GetGoogleData() const {
  TGoogleData g;
  auto* p = ChosenPoint();
  // Without a chosen point, every field stays empty, including the name.
  if (!p) return g;
  g.Name = description_->GetName(0);
  // Coordinates are written as "lon,lat" with six decimals, for example "30.500000,59.900000".
  // They stay empty when either coordinate is unset.
  if (p->GetLon() != kUnsetCoord && p->GetLat() != kUnsetCoord)
    g.Coords = FormatFixed(p->GetLon(), 6) + "," + FormatFixed(p->GetLat(), 6);
  g.Zone = p->GetZoneKml(p->GetSize());
  g.ExtraZone = p->GetZoneKml(p->GetExtraSize());
  g.Direction = p->GetDirectionKml();
  return g;
}

std::string TBusStop::GetMessage(int i) const {
  return i >= 0 && i < kStopMessageCount ? messages_[i] : std::string();
}

bool TBusStop::SetMessage(int i, const std::string& text) {
  // False both for an index outside 0..2 and for an unchanged text, so the caller can tell whether
  // anything really changed.
  if (i < 0 || i >= kStopMessageCount || messages_[i] == text) return false;
  messages_[i] = text;
  return true;
}

void TBusStop::ReadV0(const pugi::xml_node& node, TBusStopsDB* db) {
  // An absent or unreadable ID becomes kNoStopId, which skips the database lookup.
  std::uint16_t id = VarToWordDef(xml::Attr(node, "ID"), kNoStopId);
  int index = -1;
  if (db && id != kNoStopId && db->FindByID(id, index)) {
    description_ = db->GetItem(index);
  } else {
    // A stop not in the database gets a new description holding only the name from the file.
    description_ = TBusStopDescription::Create();
    description_->SetName(0, VarToStrDef(xml::Attr(node, "Name"), ""));
  }
  script_ = VarToStrDef(xml::Attr(node, "Script"), "");
  // SelectPoint validates the index against the description, so an out-of-range or comment-less
  // point from the file gives no point.
  SelectPoint(VarToByteDef(xml::Attr(node, "BusStopPoint"), kNoPoint));
  for (pugi::xml_node ev : node.child("Events").children()) {
    if (ev.type() != pugi::node_element) continue;
    int e = -1;
    // Version 0 numbers events 0, 2 and 3; they map to playlists 0, 1 and 2, and any other number
    // is skipped.
    switch (OleVarToIntDef(xml::Attr(ev, "i"), -1)) {
      case 0: e = 0; break;
      case 2: e = 1; break;
      case 3: e = 2; break;
      default: continue;
    }
    events_.GetPlayList(e)->LoadFromXml(ev, 0);
  }
}

namespace {

// An attribute's value as code page 1251 text, or nothing (xml::Attr for an
// attribute already found).
TVar ValueOf(const pugi::xml_attribute& a) {
  // Absent reads as no value, which the *Def converters turn into their default.
  if (!a) return std::nullopt;
  return enc::FromUtf8(a.value());
}

// OleVarToIntDef and VarToFloatDef of an attribute's value. A plain ASCII
// number, the usual value, is read where it stands; anything else goes the
// general way (with its errors).
std::int32_t IntOf(const pugi::xml_attribute& a, std::int32_t def) {
  const std::string_view v = a.value();
  // An empty value also takes the general path, so an absent attribute yields def through
  // ValueOf's empty result.
  if (!v.empty() && enc::IsAscii(v))
    if (auto i = val::ParseInt(v)) return static_cast<std::int32_t>(*i);
  return OleVarToIntDef(ValueOf(a), def);
}

double FloatOf(const pugi::xml_attribute& a, double def) {
  const std::string_view v = a.value();
  // Here only presence is tested before the fast parse. If ParseFloat fails, the general converter
  // decides and may raise.
  if (a && enc::IsAscii(v))
    if (auto f = val::ParseFloat(v)) return *f;
  return VarToFloatDef(ValueOf(a), def);
}

// The elements of a stop read below, each the first child of its name (what
// child() finds), gathered in one pass over the stop's children rather than
// one search per name.
struct TStopParts {
  pugi::xml_node coord, events, scripts, script, video, messages;

  explicit TStopParts(const pugi::xml_node& stop) {
    for (pugi::xml_node c = stop.first_child(); c; c = c.next_sibling()) {
      const char* name = c.name();
      pugi::xml_node* part = nullptr;
      // Switching on the first letter avoids string comparisons for most child names. Only the
      // first element of each name is kept, because later duplicates find the slot filled.
      switch (name[0]) {
        case 'C': part = std::strcmp(name, "Coord") == 0 ? &coord : nullptr; break;
        case 'E': part = std::strcmp(name, "Events") == 0 ? &events : nullptr; break;
        case 'M': part = std::strcmp(name, "Messages") == 0 ? &messages : nullptr; break;
        case 'V': part = std::strcmp(name, "VideoPlayList") == 0 ? &video : nullptr; break;
        case 'S':
          part = std::strcmp(name, "Script") == 0    ? &script
                 : std::strcmp(name, "Scripts") == 0 ? &scripts
                                                     : nullptr;
          break;
        default: break;
      }
      if (part && !*part) *part = c;
    }
  }
};

// The attributes of a stop's "Coord", each the first of its name, in one pass.
struct TCoordAttrs {
  pugi::xml_attribute x, y, size, extraSize, azimuth;

  explicit TCoordAttrs(const pugi::xml_node& coord) {
    for (pugi::xml_attribute a = coord.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      pugi::xml_attribute* slot = nullptr;
      if (std::strcmp(name, "x") == 0) slot = &x;
      else if (std::strcmp(name, "y") == 0) slot = &y;
      else if (std::strcmp(name, "size") == 0) slot = &size;
      else if (std::strcmp(name, "extraSize") == 0) slot = &extraSize;
      else if (std::strcmp(name, "azimuth") == 0) slot = &azimuth;
      // A repeated attribute keeps its first occurrence, as with TStopParts.
      if (slot && !*slot) *slot = a;
    }
  }
};

// The bytes of the file an element was parsed from, up to the node after it
// (the element whole, and what follows up to that node), or nothing when
// they are not known.
std::string_view BytesOf(const pugi::xml_node& element, const TParsedRoute& document) {
  // Bytes are only known when a parsed file with its text is shared.
  if (!element || !document || document->text.empty()) return {};
  const pugi::xml_node next = element.next_sibling();
  // The span runs to the next sibling's offset. The last child of its parent therefore has no
  // known bytes and is never cached. For example, an element at offset 120 followed by one at 180
  // gives 60 bytes.
  if (!next) return {};
  const std::ptrdiff_t from = element.offset_debug(), to = next.offset_debug();
  // Offsets that are negative, out of order or past the text's end give nothing, instead of a bad
  // slice.
  if (from < 0 || to <= from || static_cast<std::size_t>(to) > document->text.size()) return {};
  return std::string_view(document->text).substr(static_cast<std::size_t>(from),
                                                 static_cast<std::size_t>(to - from));
}

// Adds the item of a video line. The stops of a route mostly show the same
// clips: the item the finder kept for the same line is copied (a copy costs
// far less than reading the line's schedule again).
void AddVideoLine(TVideoPlayList& list, std::string_view utf8, TGuidFinder* finder) {
  const TVideoPlaylistItem* same = finder ? finder->VideoItemReadFrom(utf8) : nullptr;
  // The cached item is copied, so each stop owns its own item.
  auto item = same ? std::make_unique<TVideoPlaylistItem>(*same)
                   : std::make_unique<TVideoPlaylistItem>(enc::FromUtf8(utf8));
  // Only a freshly read line replaces the cached one, so the cache always holds the last distinct
  // line seen.
  if (finder && !same) finder->KeepVideoItem(utf8, *item);
  list.Insert(list.Count(), std::move(item));
}

}  // namespace

void TBusStop::ReadV12(const pugi::xml_node& node, int version, TBusStopsDB* db,
                       TLoadNotes* notes, TGuidFinder* finder, const TParsedRoute& document) {
  const TStopParts parts(node);
  // An absent "Coord" element gives empty attributes, so every value falls back to its default:
  // unset coordinates and zero sizes.
  const TCoordAttrs coord(parts.coord);
  double x = FloatOf(coord.x, kUnsetCoord);
  double y = FloatOf(coord.y, kUnsetCoord);
  std::int32_t size = IntOf(coord.size, 0);
  std::int32_t extraSize = IntOf(coord.extraSize, 0);
  // Azimuth exists only in version 2. Version 1 reads it as 0.
  std::int32_t azimuth = version == 2 ? IntOf(coord.azimuth, 0) : 0;

  // The GUID and the name are made texts only where they are needed: a stop
  // found in the database by its GUID needs neither. Absent reads as empty.
  const std::string_view guidValue = node.attribute("guid").value();
  const char* nameValue = node.attribute("name").value();
  int index = -1;
  // The database lookup is by GUID first and then by name. A GUID that does not parse falls
  // through to the name search, and without a GUID or a database neither search runs.
  if (!guidValue.empty() && db) {
    auto guid = enc::IsAscii(guidValue) ? StringToGuid(guidValue) : StringToGuid(enc::FromUtf8(guidValue));
    bool found = guid && (finder ? finder->Find(*guid, index) : db->FindByGuid(*guid, index));
    if (found)
      description_ = db->GetItem(index);
    else if (db->FindByName(enc::FromUtf8(nameValue), index))
      description_ = db->GetItem(index);
  }
  if (!description_) {
    // When no GUID text parses, TBusStopDescription's constructor gives the new description a
    // fresh GUID.
    description_ = TBusStopDescription::Create(enc::FromUtf8(guidValue));
    description_->SetName(0, enc::FromUtf8(nameValue));
  }
  // x is longitude and y is latitude; SetPoint takes latitude before longitude.
  SetPoint(size, extraSize, azimuth, y, x, finder);

  // Without a finder, no bytes are taken, so the cache is neither read nor filled.
  const std::string_view eventBytes = finder ? BytesOf(parts.events, document) : std::string_view();
  if (const TEventsList* same = finder ? finder->EventsReadFrom(eventBytes) : nullptr) {
    // Equal bytes give equal lists, so the cached lists are copied instead of parsing the events
    // again.
    events_.Assign(same);
  } else {
    for (pugi::xml_node ev : parts.events.children()) {
      if (ev.type() != pugi::node_element) continue;
      int e = IntOf(ev.attribute("number"), 0);
      // Event numbers outside 0..kEventCount-1 are ignored.
      if (e < 0 || e >= kEventCount) continue;
      events_.GetPlayList(e)->LoadFromXml(ev, version);
    }
    // eventBytes is non-empty only when finder is set, so finder cannot be null here.
    if (!eventBytes.empty()) finder->KeepEvents(eventBytes, events_);
  }

  // Clears any earlier script and document reference, so every branch below starts from an empty
  // script.
  SetScript(std::string());
  if (parts.scripts) {
    // A "Scripts" element holds one or more scripts in the old layout and takes precedence over
    // "Script".
    ConvertOldScripts(parts.scripts, version, notes);
  } else if (version == 2) {
    pugi::xml_node first = parts.script.first_child();
    if (first.type() == pugi::node_element) {
      // With the shared document, only the element is kept and GetScript prints it later. Without
      // the document, the node would not outlive this call, so the text is printed now.
      if (document) {
        scriptDoc_ = document;
        scriptNode_ = first;
        scriptPrinted_ = false;
      } else {
        script_ = xml::NodeToCp1251(first);
      }
    }
  } else {
    // Version 1 stores the script as the element's text.
    script_ = enc::FromUtf8(parts.script.text().get());
  }

  // Video and messages exist only in version 2; earlier versions leave them as they were.
  if (version != 2) return;
  video_.Clear();
  for (pugi::xml_node item : parts.video.children()) {
    if (item.type() != pugi::node_element) continue;
    if (pugi::xml_attribute line = item.attribute("Value")) AddVideoLine(video_, line.value(), finder);
  }
  // Messages are cleared first, so a file with fewer than three leaves the rest empty. Any beyond
  // three are ignored.
  for (auto& m : messages_) m.clear();
  int k = 0;
  for (pugi::xml_node m : parts.messages.children()) {
    if (m.type() != pugi::node_element) continue;
    if (k >= kStopMessageCount) break;
    messages_[k++] = enc::FromUtf8(m.attribute("Value").value());  // absent: empty
  }
}

void TBusStop::ConvertOldScripts(const pugi::xml_node& scripts, int version, TLoadNotes* notes) {
  // Builds one "TabloScripts" document. The first usable script gives its root's first two
  // children. Each later script adds one board: the first child of the first child of its root's
  // second child, appended under the first child of the result's second child.
  pugi::xml_document out;
  pugi::xml_node root = out.append_child("TabloScripts");
  bool haveFirst = false;
  int number = 0;
  auto skip = [&](const std::string& why) {
    Note(notes, TrFormat(Tr("Остановка \"%s\": сценарий № %s в старом формате пропущен (%s)."),
                         {description_->GetName(0), std::to_string(number), why}));
  };
  for (pugi::xml_node c : scripts.children()) {
    if (c.type() != pugi::node_element) continue;
    // The number counts every element child, skipped ones included, so a note names a script's
    // position in the file.
    ++number;
    pugi::xml_document holder;
    pugi::xml_node d;
    if (version == 1) {
      // In version 1, each child's text is itself an XML document and is parsed separately. In
      // version 2, the child's first child is the script's root.
      std::string text = c.text().get();
      if (text.empty()) continue;
      if (!holder.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) {
        skip(Tr("не XML"));
        continue;
      }
      // A document nested too deeply is refused before it is walked.
      if (!xml::WithinDepth(holder)) {
        skip("слишком глубокая вложенность");
        continue;
      }
      d = holder.document_element();
    } else {
      d = c.first_child();
    }
    if (d.type() != pugi::node_element) {
      skip(Tr("пустой"));
      continue;
    }
    if (!haveFirst) {
      pugi::xml_node first = d.first_child();
      pugi::xml_node second = first ? first.next_sibling() : pugi::xml_node();
      // The first script must supply both children, or it is skipped and the next script is tried
      // as the first.
      if (!second) {
        skip(Tr("неполный"));
        continue;
      }
      root.append_copy(first);
      root.append_copy(second);
      haveFirst = true;
      continue;
    }
    pugi::xml_node second = d.first_child() ? d.first_child().next_sibling() : pugi::xml_node();
    pugi::xml_node inner = second ? second.first_child() : pugi::xml_node();
    pugi::xml_node board = inner ? inner.first_child() : pugi::xml_node();
    pugi::xml_node rootSecond = root.first_child().next_sibling();
    pugi::xml_node target = rootSecond ? rootSecond.first_child() : pugi::xml_node();
    // The board is appended only when both the source board and the target container exist.
    if (!board || !target) {
      skip(Tr("неполный"));
      continue;
    }
    target.append_copy(board);
  }
  // When no script was usable, script_ stays empty, as set by SetScript in ReadV12.
  if (haveFirst) script_ = xml::NodeToCp1251(root);
}

std::string TBusStop::BrokenScriptMessage(const std::string& error) const {
  return TrFormat(Tr("Сценарий табло остановки \"%s\" повреждён и не может быть записан: %s"),
                  {description_->GetName(0), error.empty() ? Tr("нет корневого элемента") : error});
}

pugi::xml_node TBusStop::ScriptToSave(pugi::xml_document& doc) const {
  if (!description_) throw EAssertion("BusStop", "TBusStop:  Description = nil");
  pugi::xml_node root;
  const std::string& script = GetScript();
  if (!script.empty()) {
    std::string error;
    // The document is kept only when loading succeeds. Both a load failure and a missing root
    // raise with the loader's message.
    if (xml::LoadCp1251(script, doc, &error)) root = xml::DocumentElement(doc);
    if (!root) throw std::runtime_error(BrokenScriptMessage(error));
  }
  return root;
}

void TBusStop::SaveToXml(pugi::xml_node parent) const {
  pugi::xml_document scriptDoc;
  // The script is parsed before anything is appended, so a broken script or a missing description
  // raises with parent unchanged.
  pugi::xml_node scriptRoot = ScriptToSave(scriptDoc);
  pugi::xml_node e = parent.append_child("BusStop");
  xml::SetAttr(e, "id", static_cast<int>(description_->GetID()));
  xml::SetAttr(e, "name", description_->GetName(0));
  xml::SetAttr(e, "guid", description_->GuidText());
  pugi::xml_node events = e.append_child("Events");
  for (int i = 0; i < kEventCount; ++i) {
    const TPlayList& list = *events_.GetPlayList(i);
    // Empty playlists are not written. A reader will see those event numbers as absent and leave
    // their lists empty.
    if (list.Empty()) continue;
    pugi::xml_node ev = events.append_child("Event");
    xml::SetAttr(ev, "number", i);
    list.SaveToXml(ev);
  }
  pugi::xml_node script = e.append_child("Script");
  if (scriptRoot) script.append_copy(scriptRoot);
  // Coordinates are written only when a point is chosen; GetX is unset otherwise.
  if (GetX() != kUnsetCoord) {
    pugi::xml_node c = e.append_child("Coord");
    xml::SetAttrFloat(c, "x", GetX());
    xml::SetAttrFloat(c, "y", GetY());
    xml::SetAttr(c, "size", GetSize());
    xml::SetAttr(c, "extraSize", GetExtraSize());
    xml::SetAttr(c, "azimuth", GetAzimuth());
  }
  pugi::xml_node video = e.append_child("VideoPlayList");
  for (int i = 0; i < video_.Count(); ++i)
    xml::SetAttr(video.append_child("Item"), "Value", video_.GetItem(i)->GetText());
  pugi::xml_node messages = e.append_child("Messages");
  // All three messages are always written, empty ones included, so their positions survive a save
  // and reload.
  for (const auto& m : messages_) xml::SetAttr(messages.append_child("Message"), "Value", m);
}

void TBusStop::Write(xml::TWriter& w) const {
  // Unlike SaveToXml, this writes into the writer's open element as it goes. An error after Open
  // leaves the output incomplete.
  if (!description_) throw EAssertion("BusStop", "TBusStop:  Description = nil");
  w.Open("BusStop");
  w.Attr("id", static_cast<int>(description_->GetID()));
  w.Attr("name", description_->Names().Str(0));
  w.Attr("guid", GuidToText(description_->GetGuid()).View());
  w.Open("Events");
  for (int i = 0; i < kEventCount; ++i) {
    const TPlayList& list = *events_.GetPlayList(i);
    if (list.Empty()) continue;
    w.Open("Event");
    w.Attr("number", i);
    list.Write(w);
    w.Close();
  }
  w.Close();
  w.Open("Script");
  // Straight from the file's bytes, or else from its tree, when they give
  // the bytes the text would.
  if (!scriptNode_ || !(w.CopyPrinted(*scriptDoc_, scriptNode_, &scriptSpan_) || w.CopyAsCp1251Text(scriptNode_))) {
    const std::string& script = GetScript();
    std::string error;
    if (!script.empty() && !w.CopyCp1251(script, &error))
      throw std::runtime_error(BrokenScriptMessage(error));
  }
  w.Close();
  if (GetX() != kUnsetCoord) {
    w.Open("Coord");
    w.AttrFloat("x", GetX());
    w.AttrFloat("y", GetY());
    w.Attr("size", GetSize());
    w.Attr("extraSize", GetExtraSize());
    w.Attr("azimuth", GetAzimuth());
    w.Close();
  }
  video_.Write(w);
  // All three messages are written, empty ones included, as in SaveToXml.
  w.ValueList("Messages", "Message", messages_, [](const std::string& m) -> std::string_view { return m; });
  w.Close();
}
