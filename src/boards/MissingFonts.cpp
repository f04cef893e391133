#include "boards/MissingFonts.h"

#include <algorithm>

#include "model/MessageSink.h"
#include "model/Tr.h"
#include "model/Values.h"

void TMissingFonts::Begin() { ++depth_; }

void TMissingFonts::SetPlace(std::string place) {
  SetPlace([place = std::move(place)](const std::string&) { return place; });
}

void TMissingFonts::SetPlace(TPlace place) { place_ = std::move(place); }

void TMissingFonts::End(bool tell) {
  if (depth_ == 0 || --depth_ > 0) return;
  std::vector<TFont> fonts = std::move(fonts_);
  fonts_.clear();
  place_ = nullptr;
  if (!tell) return;
  for (const TFont& f : fonts) ShowWarning(Message(f.Name, f.Places));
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
  if (!place.empty() && font->Seen.insert(place).second) font->Places.push_back(place);
}

std::string TMissingFonts::Message(const std::string& name, const std::vector<std::string>& places) {
  // A script made while no font was loaded names its fonts with nothing.
  const std::string fontName = name.empty() ? Tr("без имени") : name;
  if (places.empty()) return TrFormat(Tr("Шрифт %s не подключен"), {fontName});
  std::string listed;
  const std::size_t shown = std::min(places.size(), kShownPlaces);
  for (std::size_t i = 0; i < shown; ++i) listed += (i ? "\n" : "") + places[i];
  if (places.size() > shown)
    listed += "\n" + TrFormat(Tr("и ещё %s"), {val::IntToStr(static_cast<long long>(places.size() - shown))});
  return TrFormat(Tr("Шрифт %s не подключен. Сценарии, в которых он выбран:\n%s"), {fontName, listed});
}
