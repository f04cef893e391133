/*
 * Counts how deeply reports are nested and, while one is open, gathers missing fonts with the
 * places that name them. Note either warns at once or records the font, asking the place callback
 * where the document belongs. The outermost End empties the list and the place and warns once for
 * all of them. Message builds that text, grouping fonts whose place lists are identical.
 */
#include "boards/MissingFonts.h"

#include <algorithm>
#include <utility>

#include "model/CountText.h"
#include "model/MessageSink.h"
#include "model/Tr.h"

void TMissingFonts::Begin() { ++depth_; }

void TMissingFonts::SetPlace(std::string place) {
  // The fixed place is wrapped in a callback that ignores the document it is given.
  SetPlace([place = std::move(place)](const std::string&) { return place; });
}

void TMissingFonts::SetPlace(TPlace place) { place_ = std::move(place); }

void TMissingFonts::End(bool tell) {
  // An End with no report open is ignored, and inner Ends only lower the depth.
  if (depth_ == 0 || --depth_ > 0) return;
  std::vector<TFont> fonts = std::move(fonts_);
  // A moved-from vector is valid but its contents are unspecified, so it is cleared to make sure
  // the next report starts empty.
  fonts_.clear();
  place_ = nullptr;
  if (!tell || fonts.empty()) return;
  ShowWarning(Message(fonts));
}

void TMissingFonts::Note(const std::string& fontName, const std::string& document) {
  if (depth_ == 0) {
    ShowWarning(Message(fontName, {}));
    return;
  }
  auto font = std::find_if(fonts_.begin(), fonts_.end(),
                           [&](const TFont& f) { return f.Name == fontName; });
  if (font == fonts_.end()) font = fonts_.insert(fonts_.end(), TFont{fontName, {}, {}});
  const std::string place = place_ ? place_(document) : std::string();
  // Seen keeps a place from being listed twice for one font. An empty place is not recorded, but
  // the font itself is still listed.
  if (!place.empty() && font->Seen.insert(place).second) font->Places.push_back(place);
}

namespace {

// A script made while no font was loaded names its fonts with nothing.
std::string ShownFontName(const std::string& name) { return name.empty() ? Tr("без имени") : name; }

// At most kShownPlaces places, joined by sep; the others counted.
std::string ListPlaces(const std::vector<std::string>& places, const char* sep) {
  return ShownItems(places, TMissingFonts::kShownPlaces, sep);
}

}  // namespace

std::string TMissingFonts::Message(const std::string& name, const std::vector<std::string>& places) {
  const std::string fontName = ShownFontName(name);
  if (places.empty()) return TrFormat(Tr("Шрифт %s не подключен"), {fontName});
  return TrFormat(Tr("Шрифт %s не подключен. Сценарии, в которых он выбран:\n%s"),
                  {fontName, ListPlaces(places, "\n")});
}

std::string TMissingFonts::Message(const std::vector<TFont>& fonts) {
  if (fonts.size() == 1) return Message(fonts[0].Name, fonts[0].Places);
  // Fonts named in the same places share a line: a sample's scripts often
  // all name the same few fonts.
  struct TLine {
    std::string Fonts;
    const std::vector<std::string>* Places;
  };
  std::vector<TLine> lines;
  std::string names;
  for (const TFont& f : fonts) {
    const std::string name = ShownFontName(f.Name);
    names += (names.empty() ? "" : ", ") + name;
    if (f.Places.empty()) continue;
    // Place lists are compared element by element in order, so the same places named in a
    // different order make separate lines.
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const TLine& l) { return *l.Places == f.Places; });
    if (line == lines.end())
      lines.push_back({name, &f.Places});
    else
      line->Fonts += ", " + name;
  }
  if (lines.empty()) return TrFormat(Tr("Не подключены шрифты: %s"), {names});
  std::string listed;
  // For example, if fonts A and B were both named in s1 and s2, one line holds "A, B", which
  // equals names, so the places are listed one per line with no font names. If a font C had no
  // places, names would be "A, B, C" and the line would read "A, B: s1, s2".
  if (lines.size() == 1 && lines[0].Fonts == names) {
    listed = ListPlaces(*lines[0].Places, "\n");  // every font in the same places
  } else {
    for (const TLine& l : lines)
      listed += (listed.empty() ? "" : "\n") + l.Fonts + ": " + ListPlaces(*l.Places, ", ");
  }
  return TrFormat(Tr("Не подключены шрифты: %s. Сценарии, в которых они выбраны:\n%s"),
                  {names, listed});
}
