// An independent reading of the kept output trees of the sample project
// (tests/compiler/golden/): every file of every tree is decoded with the
// test's own readers of the device's files (support/compiled: device frames
// and their CRC-16, folder indexes, archives with their CRC-32 and an LZW
// decoder of their own, event files, board programs, the fonts block, the
// format 03 tables and the UTF-16 texts) plus the group and route records
// and zone tables read here, and checked against what the sample project
// holds: its groups, routes, stops with their points, boards and fonts.
// GoldenTest proves the compiler still makes these trees; this one proves
// that the trees are what the device expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "model/Encoding.h"
#include "support/TestSupport.h"
#include "support/compiled/DeviceFiles.h"

namespace fs = std::filesystem;

namespace {

using namespace devfiles;

std::string Cp(const char* utf8) { return enc::FromUtf8(utf8); }

// ---------------------------------------------------------------- the sample project

struct TStopFact {
  const char* name;
  double lon, lat;
  bool key;
};
// Every stop of the sample's stop database: point 0 with a stop zone of 40 m,
// an approach zone of 200 m and the azimuth 45.
const TStopFact kStops[] = {
    {"Вокзал", 40.1, 56.1, true},           {"Центральная площадь", 40.108, 56.104, true},
    {"Улица Лесная", 40.115, 56.1085, false}, {"Больница", 40.123, 56.112, false},
    {"Парк Победы", 40.131, 56.1165, true},   {"Школа", 40.095, 56.096, false},
    {"Рынок", 40.088, 56.0925, false},
};
constexpr int kStopZone = 40, kApproachZone = 200, kAzimuth = 45;

const TStopFact& Stop(const std::string& cpName) {
  for (const auto& s : kStops)
    if (Cp(s.name) == cpName) return s;
  throw EBad("not a stop of the sample: " + enc::ToUtf8(cpName));
}

struct TRouteFact {
  int group, index;  // group from 0, route in the group from 0
  const char* file;  // in the sample's working folder
  const char* number;
  const char* name;
  std::vector<std::vector<const char*>> passages;  // empty passages left out
};
const char* const kGroups[] = {"Городские", "Пригородные"};
const std::vector<TRouteFact> kRoutes = {
    {0, 0, "Route1.bus", "1", "Вокзал - Парк Победы",
     {{"Вокзал", "Центральная площадь", "Больница", "Парк Победы"},
      {"Парк Победы", "Больница", "Центральная площадь", "Вокзал"}}},
    {0, 1, "Route12.bus", "12", "Рынок - Больница", {{"Рынок", "Вокзал", "Больница"}, {"Больница", "Вокзал", "Рынок"}}},
    {1, 0, "Route3K.bus", "3К", "Кольцевой", {{"Парк Победы", "Улица Лесная", "Школа"}}},
};
const unsigned char kColours[2] = {1, 3};  // every route: colours 1 and 3, no side-board table
// Board lengths in units of 8 columns ("Tablo.ini"); boards 4..7 absent.
const int kBoardLength[8] = {16, 12, 4, 12, 0, 0, 0, 0};
const char* const kSounds[] = {"next",    "doors",   "stop",    "welcome", "vokzal", "ploshad",
                               "lesnaya", "bolnica", "park",    "shkola",  "rynok"};

std::string GroupFolder(int g) { return Zero(g + 1, 3); }

// The device file name of a sound of the sample's "Sounds" folder.
std::string DeviceSound(const std::string& stem) { return DeviceSoundName(stem, ".\\Sounds\\" + stem + ".mp3"); }

// The playlists of a route file: [passage][stop][event] -> device sound names;
// the stop names are checked against the facts above.
using TPlaylists = std::vector<std::vector<std::vector<std::vector<std::string>>>>;
TPlaylists RoutePlaylists(const TRouteFact& route) {
  pugi::xml_document doc;
  Need(static_cast<bool>(doc.load_file((SourceDir() / "examples/program/WorkDir" / route.file).c_str())),
       std::string("cannot read ") + route.file);
  TPlaylists lists;
  for (pugi::xml_node pass : doc.child("Route").child("Passages").children("Passage")) {
    auto& stops = lists.emplace_back();
    for (pugi::xml_node stop : pass.child("BusStops").children("BusStop")) {
      auto& events = stops.emplace_back(3);
      for (pugi::xml_node ev : stop.child("Events").children("Event")) {
        int e = ev.attribute("number").as_int();
        Need(e >= 0 && e < 3, "event number");
        for (pugi::xml_node f : ev.children("File")) {
          std::string v = f.attribute("value").as_string();
          const std::string pre = "%0.\\Sounds\\";
          Need(v.rfind(pre, 0) == 0 && v.size() > pre.size() + 4, "sound item " + v);
          events[e].push_back(DeviceSound(v.substr(pre.size(), v.size() - pre.size() - 4)));
        }
      }
      Need(stop.attribute("name").as_string() == std::string(
                                                     route.passages[lists.size() - 1].at(stops.size() - 1)),
           "stop name in the route file");
    }
  }
  while (!lists.empty() && lists.back().empty()) lists.pop_back();
  Need(lists.size() == route.passages.size(), "passage count of the route file");
  for (std::size_t p = 0; p < lists.size(); ++p) Need(lists[p].size() == route.passages[p].size(), "stop count");
  return lists;
}

// ---------------------------------------------------------------- zones

double MetersPerDegLon(double lat) {
  const double r = lat * M_PI / 180;
  return std::cos(r) * M_PI / 180 * (6378000 - 21000 * std::fabs(r) / 180);
}

std::string ZoneRecord(const TStopFact& s, int radius, bool course) {
  const double dLat = radius / 111194.928, dLon = radius / MetersPerDegLon(s.lat);
  auto wrap = [](double v) { return v > 180 ? v - 360 : v < -180 ? v + 360 : v; };
  const double edges[4] = {s.lat - dLat, s.lat + dLat, wrap(s.lon - dLon), wrap(s.lon + dLon)};
  std::uint8_t flag = edges[2] * edges[3] < 0 ? 1 : 0;
  if (course && kAzimuth > 0) flag |= static_cast<std::uint8_t>((kAzimuth / 3 + 1) * 2);
  std::string r(1, static_cast<char>(flag));
  for (double e : edges) {
    auto v = static_cast<std::int32_t>(std::nearbyint(e * 60 * 65536));  // ties to even
    for (int k = 0; k < 4; ++k) r.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k)));
  }
  return r;
}

// ---------------------------------------------------------------- fonts block

// The sample's fonts in library order (their numbers in the script documents).
const char* const kFontNames[12] = {"Стандартный 8x8", "Стандартный 8x16", "Узкий 6x8",        "Широкий 12x16",
                                    "Номер маршрута",  "Высокий 12x32",    "Пробелы",          "Крупный 16x32",
                                    "Гигантский 32x64", "Крупный 20x40",   "Средний 12x24",    "Жирный 16x24"};

int DisplayKey(unsigned char c) {
  if (c == 32) return 0;
  if (c >= '0' && c <= '9') return c - '0' + 1;
  if (c >= 43 && c <= 45) return c - 43 + 26;
  return c;
}

// One font of the block against its font file (found by its name): the same
// size and glyph count, and every glyph's bytes with their bit order reversed.
// The sample's font files hold their glyphs already in the order that loading
// sorts them into (checked here), so the block's glyph n is the file's glyph n.
void CheckFont(std::size_t number, const TFontInfo& fi) {
  Need(number < 12, "more fonts than the sample has");
  for (const std::string& name : SampleProgramFiles()) {
    if (!name.ends_with(".fnt")) continue;
    const std::string d = ReadNative(SourceDir() / "examples/program" / name);
    TReader r(d);
    if (r.Take(r.U(1)) != Cp(kFontNames[number])) continue;
    const int w = r.U(1), h = r.U(1), n = r.U(1);
    Need(w == fi.width && h == fi.height && n == fi.glyphCount, "size or glyph count differs from its font file");
    std::tuple<int, int, int> prev{-1, -1, -1};
    for (int g = 0; g < n; ++g) {
      const int code = r.U(1), flag = r.U(1), special = r.U(1);
      std::tuple<int, int, int> key{special, flag, DisplayKey(static_cast<unsigned char>(code))};
      Need(prev <= key, "font file not in glyph order");
      prev = key;
    }
    std::string bytes = r.Take(static_cast<std::size_t>(n) * w * h / 8);
    Need(r.AtEnd(), "bytes after the glyphs of the font file");
    for (char& c : bytes) {
      unsigned char v = static_cast<unsigned char>(c), rev = 0;
      for (int k = 0; k < 8; ++k) rev |= static_cast<unsigned char>(((v >> k) & 1) << (7 - k));
      c = static_cast<char>(rev);
    }
    Need(bytes == fi.glyphs, "glyph bytes are not the font file's with reversed bits");
    return;
  }
  throw EBad("no font file named " + std::string(kFontNames[number]));
}

// ---------------------------------------------------------------- board programs

// One board record of the sample's boards.
TProgramInfo SampleBoardRecord(const std::string& rec, int board, const std::vector<TFontInfo>& fonts) {
  Need(board >= 0 && board < 8 && kBoardLength[board] > 0, "program for an absent board");
  return DecodeBoardRecord(rec, kBoardLength[board], fonts);
}

// ---------------------------------------------------------------- event texts

struct TEmitted {
  int stop, kind;
};

struct TZoneEntry {
  std::string zone;
  int first, second;  // event indices in the passage, -1 for none
  bool operator==(const TZoneEntry& o) const {
    return zone == o.zone && first == o.first && second == o.second;
  }
};

// What the events of a passage say about themselves: each text names the stop
// and kind of the event after it; the first event is the departure from the
// first stop (every passage of the sample has start programs).
std::vector<TEmitted> EmittedEvents(const std::vector<TEventText>& evs, const std::vector<std::string>& stops) {
  std::vector<TEmitted> out{{0, 0}};
  for (std::size_t k = 0; k < evs.size(); ++k) {
    const TEmitted cur = out.back();
    const TEventText& ev = evs[k];
    Need(ev.blockFirst == (k == 0), "the text block stands first in the first event only");
    if (k + 1 == evs.size()) {
      Need(ev.nextKind == 3 && cur.kind == 2 && cur.stop + 1 == static_cast<int>(stops.size()),
           "the last event is the last stop's and carries the final text");
      break;
    }
    Need(ev.nextKind < 3, "final text before the last event");
    TEmitted next{cur.kind == 2 ? cur.stop + 1 : cur.stop, ev.nextKind};
    Need(next.stop < static_cast<int>(stops.size()), "more events than stops");
    if (next.stop == cur.stop) Need(next.kind > cur.kind, "event kinds of a stop out of order");
    std::string l1 = Fit(stops[next.stop], 20, true);
    Need(ev.d10 == l1 && ev.d20 == std::string(20, ' '), "text block of event " + std::to_string(k + 1) +
                                                              " does not name " + enc::ToUtf8(stops[next.stop]));
    out.push_back(next);
  }
  return out;
}

// The zone table that these events make: the departure closes the open stop
// zone, the approach opens its approach zone, the stop event opens the stop zone.
std::vector<TZoneEntry> ExpectedZones(const std::vector<TEmitted>& ev, const std::vector<std::string>& stops,
                                      bool course) {
  const std::string none(17, '\xFF');
  std::vector<TZoneEntry> z;
  TZoneEntry st{none, -1, -1};
  for (std::size_t n = 0; n < ev.size(); ++n) {
    const TStopFact& s = Stop(stops[ev[n].stop]);
    const int N = static_cast<int>(n);
    if (ev[n].kind == 0) {
      z.push_back({st.zone, st.first, N});
      st = {none, -1, -1};
    } else if (ev[n].kind == 1) {
      if (st.first != -1) z.push_back(st);
      z.push_back({ZoneRecord(s, kApproachZone, course), N, -1});
      st = {none, -1, -1};
    } else {
      if (st.first != -1) z.push_back(st);
      st = {ZoneRecord(s, kStopZone, course), N, -1};
    }
  }
  if (st.first != -1) z.push_back(st);
  return z;
}

std::string ExpectedDnf(const std::string& number, const std::vector<TEmitted>& ev,
                        const std::vector<std::string>& stops) {
  std::string t = number + "\r\n";
  int stop = -1;
  for (const auto& e : ev) {
    if (e.stop != stop) t += stops[stop = e.stop] + std::string(1, '\0');
    t += e.kind == 2 ? ".\r\n" : "-";
  }
  return t;
}


// The sounds of every event are its stop's playlist of its kind (the colour
// format drops the first stop's departure and approach sounds); no playlist
// is lost; the flag line ("S" or "M") stands where `flagAt` (stop, kind)
// says and only there; an event without sounds or flag, other than the stop
// event, is there only because a board's program changed (or it opens the
// passage).
void CheckEventSounds(const std::vector<TEventText>& evs, const std::vector<TEmitted>& emitted,
                      const std::vector<std::vector<std::vector<std::string>>>& lists, bool dropFirst,
                      const std::function<bool(int, int)>& flagAt) {
  auto playlist = [&](int stop, int kind) {
    return dropFirst && stop == 0 && kind < 2 ? std::vector<std::string>{} : lists.at(stop).at(kind);
  };
  std::set<std::pair<int, int>> seen;
  for (std::size_t k = 0; k < emitted.size(); ++k) {
    const TEmitted& e = emitted[k];
    seen.insert({e.stop, e.kind});
    Need(evs[k].sounds == playlist(e.stop, e.kind), "sounds of event " + std::to_string(k));
    Need(evs[k].flags == (flagAt(e.stop, e.kind) ? 1 : 0), "flag line of event " + std::to_string(k));
    if (k > 0 && e.kind < 2 && evs[k].sounds.empty() && evs[k].flags == 0)
      Need(evs[k].refs != evs[k - 1].refs, "event " + std::to_string(k) + " has no reason to be there");
  }
  for (std::size_t i = 0; i < lists.size(); ++i)
    for (int kind = 0; kind < 3; ++kind)
      Need((playlist(static_cast<int>(i), kind).empty() && !flagAt(static_cast<int>(i), kind)) ||
               seen.count({static_cast<int>(i), kind}),
           "sounds of stop " + std::to_string(i) + " event " + std::to_string(kind) + " never played");
}

// ---------------------------------------------------------------- the tree walk

struct TTree {
  fs::path root;
  std::set<std::string> unchecked;  // relative paths not yet checked
  std::string Read(const std::string& rel) {
    unchecked.erase(rel);
    Need(fs::is_regular_file(root / rel), "missing file " + rel);
    return ReadNative(root / rel);
  }
  bool Has(const std::string& rel) const { return fs::is_regular_file(root / rel); }
  std::vector<std::string> Files(const std::string& relDir) const {
    std::vector<std::string> names;
    if (fs::is_directory(root / relDir))
      for (const auto& e : fs::directory_iterator(root / relDir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TTree OpenTree(const std::string& name) {
  TTree t{SourceDir() / "tests" / "compiler" / "golden" / name, {}};
  for (const auto& e : fs::recursive_directory_iterator(t.root))
    if (e.is_regular_file()) t.unchecked.insert(fs::relative(e.path(), t.root).generic_string());
  return t;
}

// Runs a check of one file; a decoding failure names the file.
template <class F>
void Check(const std::string& what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": " << e.what();
  }
}

const std::vector<TFontInfo>& Fonts() {
  static const std::vector<TFontInfo> fonts = [] {
    std::vector<TFontInfo> f;
    Check("colour/KAVROSYS/Fonts.dat", [&] {
      f = DecodeFonts(ReadNative(SourceDir() / "tests/compiler/golden/colour/KAVROSYS/Fonts.dat"));
    });
    return f;
  }();
  return fonts;
}

// The sound folder: the stand-in sounds under their device ids, and its index.
void CheckSounds(TTree& t, bool all) {
  std::map<std::string, std::string> want;  // device file name -> content
  for (const char* stem : kSounds) {
    if (!all && std::string(stem) == "welcome") continue;  // used by no route
    want[DeviceSound(stem)] = "ID3 stand-in " + std::string(stem);
  }
  std::vector<std::string> files = t.Files("Sounds");
  std::vector<std::string> wantNames;
  for (const auto& [n, c] : want) wantNames.push_back(n);
  wantNames.push_back(".nfo");
  std::sort(wantNames.begin(), wantNames.end());
  EXPECT_EQ(files, wantNames) << t.root;
  for (const auto& [n, c] : want)
    if (t.Has("Sounds/" + n)) {
      EXPECT_EQ(t.Read("Sounds/" + n), c) << n;
    }
  Check("Sounds/.nfo", [&] {
    auto recs = DecodeNfo(t.Read("Sounds/.nfo"));
    Need(recs.size() == want.size(), "index does not list every sound");
    for (const auto& r : recs) {
      Need(want.count(r.name) == 1, "index lists " + r.name);
      Need(r.size == want[r.name].size() && r.crc == Crc32(want[r.name]), "size or CRC of " + r.name);
    }
  });
}

// Every ".nfo" of a tree: each record names a file of its folder with its
// size and CRC-32, and every file of the folder but the index has a record.
void CheckIndexes(TTree& t) {
  for (const auto& e : fs::recursive_directory_iterator(t.root)) {
    if (!e.is_regular_file() || e.path().filename() != ".nfo") continue;
    const std::string rel = fs::relative(e.path(), t.root).generic_string();
    Check(rel, [&] {
      t.unchecked.erase(rel);
      VerifyIndex(e.path().parent_path());
    });
  }
}

// The archives beside the folders they pack (cache mode): entries in the
// folder's index order with the folder's bytes.
void CheckArchives(TTree& t) {
  for (const auto& e : fs::recursive_directory_iterator(t.root)) {
    if (!e.is_regular_file() || e.path().extension() != ".lzw") continue;
    const std::string rel = fs::relative(e.path(), t.root).generic_string();
    Check(rel, [&] {
      const fs::path dir = e.path().parent_path() / e.path().stem();
      Need(fs::is_directory(dir), "no folder beside the archive");
      std::vector<std::string> names;
      if (fs::exists(dir / ".nfo")) {
        for (const auto& r : DecodeNfo(ReadNative(dir / ".nfo"))) names.push_back(r.name);
      } else {
        for (const auto& f : fs::directory_iterator(dir)) names.push_back(f.path().filename().string());
        if (e.path().stem() == "KAVROSYS" && !fs::exists(dir / "Fonts.dat")) names.push_back("Fonts.dat");
        std::sort(names.begin(), names.end(), IndexLess);
      }
      auto entries = DecodeArchive(t.Read(rel), true);
      Need(entries.size() == names.size(), "archive holds " + std::to_string(entries.size()) + " files, folder " +
                                               std::to_string(names.size()));
      for (std::size_t k = 0; k < entries.size(); ++k) {
        Need(entries[k].name == names[k], "entry " + std::to_string(k) + " is " + entries[k].name);
        fs::path src = dir / names[k];
        if (!fs::exists(src)) src = t.root.parent_path() / "colour" / "KAVROSYS" / names[k];  // kept once
        Need(entries[k].data == ReadNative(src), "entry " + names[k] + " differs from the folder's file");
      }
    });
  }
}

std::vector<std::string> CpStops(const std::vector<const char*>& v) {
  std::vector<std::string> r;
  for (const char* s : v) r.push_back(Cp(s));
  return r;
}

std::string Destination(const std::vector<std::string>& stops) { return stops.back(); }

// ---------------------------------------------------------------- colour format

void CheckColourPassage(TTree& t, const std::string& dir, const TRouteFact& route, int p, std::string& dirInf) {
  const auto stops = CpStops(route.passages[p]);
  const std::string number = Cp(route.number);
  const std::string what = dir + " passage " + std::to_string(p);
  // Program files: p, board, three-digit number, framed board records.
  std::map<std::string, std::string> programs;  // file name -> file bytes
  for (const auto& n : t.Files(dir))
    if (n.size() == 5 && n[0] == '0' + p && std::isdigit(static_cast<unsigned char>(n[1]))) {
      Check(dir + "/" + n, [&] {
        programs[n] = t.Read(dir + "/" + n);
        SampleBoardRecord(Unframe(programs[n], 2), n[1] - '0', Fonts());
      });
    }
  for (int b = 0; b < 8; ++b) {
    std::string prev;
    for (int n = 0;; ++n) {
      auto it = programs.find(std::to_string(p) + std::to_string(b) + Zero(n, 3));
      if (it == programs.end()) break;
      EXPECT_NE(it->second, prev) << what << ": board " << b << " program " << n << " repeats the one before";
      prev = it->second;
    }
  }
  // Event files, numbered from p * 1000.
  std::vector<TEventText> evs;
  for (int k = 0; t.Has(dir + "/" + Zero(p * 1000 + k, 4) + ".evt"); ++k) {
    const std::string rel = dir + "/" + Zero(p * 1000 + k, 4) + ".evt";
    Check(rel, [&] {
      TEventText ev = DecodeEventText(t.Read(rel), 7, true, 'S');
      int lastBoard = -1;
      for (const auto& r : ev.refs) {
        Need(r[0] == '0' + p, "reference to another passage");
        Need(r[1] - '0' > lastBoard, "references out of board order");
        lastBoard = r[1] - '0';
        auto it = programs.find(r.substr(0, 5));
        Need(it != programs.end(), "reference to a missing program " + r.substr(0, 5));
        Need(r.substr(5) == it->second.substr(it->second.size() - 2), "reference CRC of " + r.substr(0, 5));
      }
      for (const auto& snd : ev.sounds) Need(t.Has("Sounds/" + snd), "sound not on the medium: " + snd);
      evs.push_back(ev);
    });
  }
  ASSERT_FALSE(evs.empty()) << what;
  // Once a board has a program, every later event references it; programs advance one by one.
  std::set<std::string> referenced;
  for (std::size_t k = 1; k < evs.size(); ++k)
    for (const auto& r : evs[k - 1].refs) {
      bool found = false;
      for (const auto& q : evs[k].refs)
        if (q[1] == r[1]) found = q.substr(2, 3) >= r.substr(2, 3) && std::stoi(q.substr(2, 3)) <= std::stoi(r.substr(2, 3)) + 1;
      EXPECT_TRUE(found) << what << ": event " << k << " lost or skipped board " << r[1];
    }
  for (const auto& ev : evs)
    for (const auto& r : ev.refs) referenced.insert(r.substr(0, 5));
  for (const auto& [n, bytes] : programs) EXPECT_EQ(referenced.count(n), 1u) << what << ": program " << n << " never used";
  EXPECT_TRUE(evs[0].sounds.empty()) << what << ": departure sounds of the first stop";
  for (const auto& ev : evs)
    if (!ev.d00.empty()) {
      EXPECT_EQ(ev.d00, Fit(number + " " + Destination(stops), 20, false)) << what;
    }

  std::vector<TEmitted> emitted;
  Check(what + " events", [&] {
    emitted = EmittedEvents(evs, stops);
    // The sample's schedule (attached, no day with sounds, skip count 2)
    // plays at departures: at the first stop, whose departure sounds are
    // dropped, then at every third stop.
    CheckEventSounds(evs, emitted, RoutePlaylists(route).at(p), true,
                     [](int stop, int kind) { return kind == 0 && stop > 0 && stop % 3 == 0; });
  });
  if (emitted.size() != evs.size()) return;

  // Zone table: 32-byte records of zone, 0, A, 0, B, zeros.
  Check(dir + "/" + std::to_string(p) + ".dir", [&] {
    const std::string d = t.Read(dir + "/" + std::to_string(p) + ".dir");
    Need(d.size() % 32 == 0, "zone table of whole 32-byte records");
    auto want = ExpectedZones(emitted, stops, false);
    Need(d.size() / 32 == want.size(), "zone count " + std::to_string(d.size() / 32) + ", expected " +
                                          std::to_string(want.size()));
    auto num = [&](int n) { return n < 0 ? std::string("----") : Zero(p * 1000 + n, 4); };
    for (std::size_t k = 0; k < want.size(); ++k) {
      std::string rec = want[k].zone + '\0' + num(want[k].first) + '\0' + num(want[k].second);
      rec += std::string(32 - rec.size(), '\0');
      Need(d.substr(32 * k, 32) == rec, "zone record " + std::to_string(k));
    }
  });
  Check(dir + "/" + std::to_string(p) + ".dnf", [&] {
    Need(Utf16File(t.Read(dir + "/" + std::to_string(p) + ".dnf")) == ExpectedDnf(number, emitted, stops),
         "stop list text");
  });
  Check(dir + "/" + std::to_string(p) + ".di3", [&] {
    std::string want = number + "\r\n";
    int stop = -1;
    for (std::size_t n = 0; n < emitted.size(); ++n) {
      if (emitted[n].stop != stop) want += stops[stop = emitted[n].stop] + "\t\t\t";
      want += Zero(p * 1000 + static_cast<int>(n), 4) + ";";
      if (emitted[n].kind == 2) want += "\r\n";
    }
    Need(Unframe(t.Read(dir + "/" + std::to_string(p) + ".di3"), 2) == want, "three-language stop list");
  });
  // The extra sounds of the passage: the route's sounds joined into one file.
  Check(dir + "/" + std::to_string(p) + ".mp3", [&] {
    // every passage of the sample has the one extra sound "welcome"
    Need(t.Read(dir + "/" + std::to_string(p) + ".mp3") == "ID3 stand-in welcome", "extra sounds file");
  });
  const bool nextExists = p == 0 && route.passages.size() > 1;
  std::string rec = std::to_string(p) + std::string(2, '\0') + Fit(Destination(stops), 20, false) + " \r" +
                    Zero(static_cast<int>(evs.size()) - 1, 3) + (nextExists ? "1" : "0");
  dirInf += rec + std::string(32 - rec.size(), '\0');
}

void CheckColourTree(const std::string& name, bool cache) {
  TTree t = OpenTree(name);
  Check(name + "/KAVROSYS/Groups.inf", [&] {
    std::string want;
    for (int g = 0; g < 2; ++g) {
      std::string r = GroupFolder(g) + Fit(Cp(kGroups[g]), 16, false) + "\r";
      want += r + std::string(32 - r.size(), '\0');
    }
    Need(t.Read("KAVROSYS/Groups.inf") == want, "group records");
  });
  Check(name + "/KAVROSYS/Brigh.dat", [&] {
    std::string want(16, 70);
    want += std::string{1, 70, 0, 0} + std::string(24, 70) + std::string(4, '\0');
    Need(Unframe(t.Read("KAVROSYS/Brigh.dat"), 2) == want, "brightness block");
  });
  if (t.Has("KAVROSYS/Fonts.dat")) {
    t.unchecked.erase("KAVROSYS/Fonts.dat");
    const auto& fonts = Fonts();
    EXPECT_EQ(fonts.size(), 12u);
    for (std::size_t f = 0; f < fonts.size(); ++f) Check("font " + std::to_string(f), [&] { CheckFont(f, fonts[f]); });
  }
  // The STOP script of the sample: one text in font 1 on each board there is.
  for (int b = 0; b < 8; ++b) {
    const std::string rel = "KAVROSYS/" + std::to_string(b) + ".dat";
    EXPECT_EQ(t.Has(rel), kBoardLength[b] > 0) << rel;
    if (!t.Has(rel)) continue;
    Check(name + "/" + rel, [&] {
      TProgramInfo info = SampleBoardRecord(Unframe(t.Read(rel), 2), b, Fonts());
      Need(info.items == 1 && info.fonts == std::set<int>{1}, "STOP script program");
    });
  }
  for (int g = 0; g < 2; ++g) {
    std::string routesInf;
    for (const auto& route : kRoutes) {
      if (route.group != g) continue;
      const std::string dir = GroupFolder(g) + "/" + Zero(route.index, 3);
      std::string dirInf;
      for (int p = 0; p < static_cast<int>(route.passages.size()); ++p) CheckColourPassage(t, dir, route, p, dirInf);
      EXPECT_FALSE(t.Has(dir + "/1.dir") && route.passages.size() < 2) << dir << ": files of an empty passage";
      Check(dir + "/Dir.inf", [&] { Need(t.Read(dir + "/Dir.inf") == dirInf, "passage records"); });
      std::string r = Zero(route.index, 3) + Fit(Cp(route.number) + "-" + Cp(route.name), 20, false) + " \r" +
                      std::string(reinterpret_cast<const char*>(kColours), 2);
      routesInf += r + std::string(32 - r.size(), '\0');
    }
    Check(GroupFolder(g) + "/Routes.inf",
          [&] { Need(t.Read(GroupFolder(g) + "/Routes.inf") == routesInf, "route records"); });
  }
  CheckSounds(t, cache);
  CheckIndexes(t);
  CheckArchives(t);
  EXPECT_EQ(t.Has("KAVROSYS.lzw"), cache);
  EXPECT_TRUE(t.unchecked.empty()) << name << ": " << t.unchecked.size() << " files not read, first "
                                   << (t.unchecked.empty() ? "" : *t.unchecked.begin());
}

// ---------------------------------------------------------------- format 03

void CheckF03Passage(TTree& t, const std::string& datRel, const std::string& dat, const TRouteFact& route, int p,
                     std::size_t P, int mode) {
  const auto stops = CpStops(route.passages[p]);
  const std::string number = Cp(route.number);
  const std::string what = datRel + " passage " + std::to_string(p);
  std::size_t offs[4];
  for (int k = 0; k < 4; ++k) offs[k] = Le(dat, 2 + 16 * p + 4 * k, 4);
  const std::size_t end = p + 1 < static_cast<int>(P) ? Le(dat, 2 + 16 * (p + 1), 4) : dat.size();
  Need(offs[0] == (p == 0 ? P * 16 + 2 : offs[0]), "first passage block right after the offsets");
  // Passage block: next passage, destination.
  Need(B(dat, offs[0]) == (p + 1 < static_cast<int>(P) ? p + 1 : 0), "next passage byte");
  std::size_t len = B(dat, offs[0] + 1);
  Need(dat.substr(offs[0] + 2, len) == Destination(stops), "destination");
  Need(offs[1] == offs[0] + 2 + len && offs[1] < offs[2] && offs[2] < offs[3] && offs[3] < end,
       "tables do not follow one another");
  // Program table: board records with the CRC of their device frame.
  TTable progs = DecodeTable(dat, offs[3], end, true);
  for (std::size_t k = 0; k < progs.entries.size(); ++k) {
    const std::string& e = progs.entries[k];
    std::string lenBytes{static_cast<char>(e.size() & 0xFF), static_cast<char>(e.size() >> 8)};
    Need(progs.crcs[k] == Crc16(lenBytes + e, 0), "program CRC " + std::to_string(k));
  }
  // Event table.
  TTable events = DecodeTable(dat, offs[2], offs[3], false);
  std::vector<TEventText> evs;
  std::map<int, int> boardOf;  // program index -> board
  int highest = -1;
  for (std::size_t k = 0; k < events.entries.size(); ++k) {
    TEventText ev = DecodeEventText(events.entries[k], 5, false, 'M');
    int lastBoard = -1;
    for (const auto& r : ev.refs) {
      int b = r[0] - '0', n = std::stoi(r.substr(1));
      Need(b > lastBoard && b < 8, "references out of board order");
      lastBoard = b;
      Need(n < static_cast<int>(progs.entries.size()), "reference past the program table");
      Need(!boardOf.count(n) || boardOf[n] == b, "one program on two boards");
      if (!boardOf.count(n)) {
        Need(n == highest + 1, "program " + std::to_string(n) + " used before the ones below it");
        highest = n;
        SampleBoardRecord(progs.entries[n], b, Fonts());
      }
      boardOf[n] = b;
    }
    for (const auto& snd : ev.sounds) Need(t.Has("Sounds/" + snd), "sound not on the medium: " + snd);
    if (!ev.d00.empty())
      Need(ev.d00 == number + " " + Fit(Destination(stops), 19 - number.size(), true), "passage header");
    evs.push_back(ev);
  }
  Need(highest + 1 == static_cast<int>(progs.entries.size()), "programs that no event uses");
  // A board keeps a current program once it has one; its programs only move on.
  for (std::size_t k = 1; k < evs.size(); ++k)
    for (const auto& r : evs[k - 1].refs) {
      bool kept = false;
      for (const auto& q : evs[k].refs)
        if (q[0] == r[0]) kept = std::stoi(q.substr(1)) >= std::stoi(r.substr(1));
      Need(kept, "event " + std::to_string(k) + " lost board " + r.substr(0, 1));
    }
  auto emitted = EmittedEvents(evs, stops);
  // The sample's dated sound messages (none, as start-up makes them without
  // "SoundMessages.cfg") play at departures.
  CheckEventSounds(evs, emitted, RoutePlaylists(route).at(p), false, [](int, int kind) { return kind == 0; });
  // Zone table: u16 count, 21-byte records.
  const std::size_t zc = Le(dat, offs[1], 2);
  Need(offs[1] + 2 + zc * 21 == offs[2], "zone table size");
  auto want = ExpectedZones(emitted, stops, true);
  Need(zc == want.size(), "zone count " + std::to_string(zc) + ", expected " + std::to_string(want.size()));
  for (std::size_t k = 0; k < zc; ++k) {
    const std::size_t at = offs[1] + 2 + k * 21;
    auto idx = [](int n) { return n < 0 ? 0xFFFFu : static_cast<unsigned>(n); };
    Need(dat.substr(at, 17) == want[k].zone && Le(dat, at + 17, 2) == idx(want[k].first) &&
             Le(dat, at + 19, 2) == idx(want[k].second),
         "zone record " + std::to_string(k));
    if (want[k].first >= 0) Need(want[k].first < static_cast<int>(evs.size()), "zone names a missing event");
  }
  const std::string base = datRel.substr(0, datRel.size() - 4);
  if (mode == 1) {
    Check(base + ".td" + std::to_string(p), [&] {
      std::string want = "00\n" + number + "\n" + stops.front() + "\n" + stops.back() + "\n";
      for (std::size_t i = 0; i < stops.size(); ++i)
        want += (i ? "\n" : "") + std::string(Stop(stops[i]).key || i + 1 == stops.size() ? "*" : "") + stops[i];
      Need(Utf16File(t.Read(base + ".td" + std::to_string(p))) == want, "route text");
    });
  }
  if (mode == 2) {
    Check(base + "." + std::to_string(p) + ".dnf", [&] {
      Need(Utf16File(t.Read(base + "." + std::to_string(p) + ".dnf")) == ExpectedDnf(number, emitted, stops),
           "stop list text");
    });
  }
  (void)what;
}

void CheckF03Tree(const std::string& name, int mode) {
  TTree t = OpenTree(name);
  Check(name + "/KAVROSYS/Groups.inf", [&] {
    std::string want;
    for (int g = 0; g < 2; ++g) want += GroupFolder(g) + Fit(Cp(kGroups[g]), 28, false) + "\r";
    Need(t.Read("KAVROSYS/Groups.inf") == want, "group records");
  });
  Check(name + "/KAVROSYS/SndMsgs.dat", [&] {
    std::string s = t.Read("KAVROSYS/SndMsgs.dat");
    Need(s == std::string("\x41\x00", 2), "no dated sound messages, skip count 1");
  });
  for (int g = 0; g < 2; ++g) {
    std::string routesInf;
    for (const auto& route : kRoutes) {
      if (route.group != g) continue;
      const std::string rel = GroupFolder(g) + "/" + Zero(route.index, 3) + ".dat";
      Check(rel, [&] {
        const std::string dat = t.Read(rel);
        const std::size_t P = Le(dat, 0, 2);
        Need(P == route.passages.size(), "passage count");
        for (std::size_t p = 0; p < P; ++p) CheckF03Passage(t, rel, dat, route, static_cast<int>(p), P, mode);
      });
      std::string r = Zero(route.index, 3) + Fit(Cp(route.number) + "-" + Cp(route.name), 27, false) +
                      std::string(reinterpret_cast<const char*>(kColours), 2);
      routesInf += r;
    }
    Check(GroupFolder(g) + "/Routes.inf",
          [&] { Need(t.Read(GroupFolder(g) + "/Routes.inf") == routesInf, "route records"); });
  }
  CheckSounds(t, false);
  CheckIndexes(t);
  EXPECT_TRUE(t.unchecked.empty()) << name << ": " << t.unchecked.size() << " files not read, first "
                                   << (t.unchecked.empty() ? "" : *t.unchecked.begin());
}

}  // namespace

// ---------------------------------------------------------------- the decoders on known values

TEST(GoldenLayoutDecoders, ChecksumsAndFrameMeetTheirKnownValues) {
  EXPECT_EQ(Crc16("123456789", 0), 0xFEE8);     // CRC-16/UMTS
  EXPECT_EQ(Crc16("123456789", 0xFFFF), 0xAEE7);  // CRC-16/CMS
  EXPECT_EQ(Crc32("123456789"), 0x0376E6E7u);     // CRC-32/MPEG-2
  EXPECT_EQ(Unframe(std::string("\x01\x00\x41\x91\x81", 5), 2), "A");
  EXPECT_EQ(Unframe(std::string(4, '\0'), 2), "");
  EXPECT_THROW(Unframe(std::string("\x01\x00\x41\x91\x80", 5), 2), EBad);
  EXPECT_THROW(Unframe(std::string("\x02\x00\x41\x91\x81", 5), 2), EBad);
}

TEST(GoldenLayoutDecoders, LzwDecoderReadsTheCodeOfAbc) {
  // "abc": 0x61 in 8 bits, 0x62 and 0x63 in 9 bits, zero padding.
  TLzwDecoder d;
  EXPECT_EQ(d.Decode(std::string("\x61\x31\x18\xC0", 4)), "abc");
  // A second file continues the dictionary: "ab" is code 256 now, "ca" the boundary entry 258.
  std::string second;
  // codes: 256 ("ab") in 9 bits, 0x63 in 9 bits -> 1000 0000 0 | 0011 0001 1 | pad
  second = std::string("\x80\x18\xC0", 3);
  EXPECT_EQ(d.Decode(second), "abc");
  EXPECT_THROW(TLzwDecoder().Decode(std::string("\x61\xFF\x80", 3)), EBad);  // code 511 unknown
}

TEST(GoldenLayoutDecoders, ArchiveOfNoFilesIsCountAndCrc) {
  std::string a(4, '\0');
  std::uint32_t c = Crc32(a);
  for (int k = 0; k < 4; ++k) a.push_back(static_cast<char>(c >> (8 * k)));
  EXPECT_TRUE(DecodeArchive(a, true).empty());
  a[5] ^= 1;
  EXPECT_THROW(DecodeArchive(a, true), EBad);
}

TEST(GoldenLayoutDecoders, ZoneRecordOfAStraddlingPoint) {
  TStopFact p{"x", 179.9995, 10, false};
  std::string r = ZoneRecord(p, 100, false);
  EXPECT_EQ(r[0], 1);  // the east edge wraps to the west
  EXPECT_EQ(static_cast<unsigned char>(ZoneRecord(p, 100, true)[0]), 1 | 32);
}

// ---------------------------------------------------------------- the trees

TEST(GoldenLayout, ColourTreeDecodes) { CheckColourTree("colour", false); }
TEST(GoldenLayout, ColourCacheTreeDecodes) { CheckColourTree("colour-cache", true); }
TEST(GoldenLayout, Format03TreeDecodes) { CheckF03Tree("f03", 0); }
TEST(GoldenLayout, Format03TextsTreeDecodes) { CheckF03Tree("f03-texts", 1); }
TEST(GoldenLayout, Format03StopListsTreeDecodes) { CheckF03Tree("f03-stoplists", 2); }

TEST(GoldenLayout, Format03ModesShareTheirRouteFiles) {
  for (const char* rel : {"001/000.dat", "001/001.dat", "002/000.dat", "KAVROSYS/Groups.inf"}) {
    fs::path g = SourceDir() / "tests" / "compiler" / "golden";
    std::string a = ReadNative(g / "f03" / rel);
    EXPECT_EQ(a, ReadNative(g / "f03-texts" / rel)) << rel;
    EXPECT_EQ(a, ReadNative(g / "f03-stoplists" / rel)) << rel;
  }
}
