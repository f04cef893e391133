/*
 * Keeps one direction's stops as owned pointers in order. Every index-taking accessor goes through
 * Valid and answers a neutral value outside the range instead of failing. CreateFromXML builds a
 * passage from a "Passage" element; SaveToXML (a pugixml tree) and Write (a streaming writer) must
 * emit the same element, end-stop names, then stops, then extra sounds. Sound templates are
 * applied stop by stop, each seeing the stop after it.
 */
#include "model/Passage.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "model/Assert.h"
#include "model/SoundTemplate.h"
#include "model/Tr.h"
#include "model/Values.h"
#include "model/Xml.h"

namespace {
const char* const kUnit = "Passage";
const char* const kWrongIndex = "TPassage: Wrong Index";
// Element names of the two end-stop name lists, indexed by which: 0 is the first stop, 1 the last.
const char* const kEndNames[2] = {"First", "Last"};
}  // namespace

std::unique_ptr<TPassage> TPassage::CreateFromXML(const pugi::xml_node& node, int version,
                                                  TBusStopsDB* db, TLoadNotes* notes,
                                                  TGuidFinder* finder,
                                                  const TParsedRoute& document) {
  if (version != 1 && version != 2)
    throw std::out_of_range(Tr("Версия файла маршрута не поддерживается"));
  auto p = std::make_unique<TPassage>();
  pugi::xml_node names = node.child("BusStopNames");
  for (int which = 0; which < 2; ++which) {
    pugi::xml_node list = names.child(kEndNames[which]);
    // Each language L is read from the child "Lang"+L; a missing child or attribute gives the
    // default "" passed here.
    for (int L = 0; L < p->GetEndStopLangCount(which); ++L) {
      pugi::xml_node lang = list.child(("Lang" + val::IntToStr(L)).c_str());
      p->SetEndStopName(which, L, VarToStrDef(xml::Attr(lang, "value"), ""));
    }
  }
  // k counts only element children, so each stop is inserted at the end and the stops keep the
  // file's order.
  int k = 0;
  for (pugi::xml_node s : node.child("BusStops").children()) {
    // Comments and text between the stop elements are skipped.
    if (s.type() != pugi::node_element) continue;
    p->Insert(TBusStop::Create(s, version, db, notes, finder, document), k++);
  }
  // Version 1 has no extra sounds, so extSounds_ stays empty for it.
  if (version == 2)
    if (pugi::xml_node ext = node.child("ExtSounds")) p->extSounds_.LoadFromXml(ext, 2);
  return p;
}

int TPassage::Insert(std::unique_ptr<TBusStop>&& stop, int I) {
  Assert(I >= 0, kUnit, kWrongIndex);
  Assert(stop != nullptr, kUnit, "TPassage: no stop to insert");
  // E.g. with three stops, I=7 becomes 3 and the stop is appended.
  if (I > Count()) I = Count();
  stops_.insert(stops_.begin() + I, std::move(stop));
  return I;
}

void TPassage::Delete(int I) {
  if (Valid(I)) stops_.erase(stops_.begin() + I);
}

void TPassage::ClearStops() { stops_.clear(); }

int TPassage::Move(int from, int to) {
  Assert(Valid(from), kUnit, kWrongIndex);
  // Clamped to the last index; Valid(from) ensures Count ≥ 1. After the erase, inserting at to
  // leaves the stop at index to: A B C D with Move(0,2) gives B C A D.
  to = std::clamp(to, 0, Count() - 1);
  auto stop = std::move(stops_[from]);
  stops_.erase(stops_.begin() + from);
  stops_.insert(stops_.begin() + to, std::move(stop));
  return to;
}

int TPassage::Replace(std::unique_ptr<TBusStop>&& stop, int I) {
  if (!Valid(I)) return -1;
  stops_[I] = std::move(stop);
  return I;
}

void TPassage::Reverse() { std::reverse(stops_.begin(), stops_.end()); }

void TPassage::Assign(const TPassage& source) {
  // Without this guard, clearing stops_ would also empty the source before its stops are copied.
  if (&source == this) return;
  stops_.clear();
  stops_.reserve(source.stops_.size());
  // CreateCopy gives this passage stops of its own, so later edits to one passage do not move or
  // change the other's stops.
  for (const auto& s : source.stops_) stops_.push_back(TBusStop::CreateCopy(*s));
  endStopNames_ = source.endStopNames_;
  // TPlayList::Assign copies the item pointers, so both passages share the same immutable items.
  extSounds_.Assign(source.extSounds_);
}

TBusStop* TPassage::GetBusStop(int I) const { return Valid(I) ? stops_[I].get() : nullptr; }

TBusStopDescription* TPassage::GetBusStopDescription(int I) const {
  return Valid(I) ? stops_[I]->Description().get() : nullptr;
}

std::uint8_t TPassage::GetBusStopPoint(int I) const {
  return Valid(I) ? stops_[I]->GetPointIndex() : kNoPoint;
}

TPlayList* TPassage::GetBusStopEvent(int I, int E) const {
  return Valid(I) ? stops_[I]->Events().GetPlayList(E) : nullptr;
}

std::string TPassage::GetBusStopName(int I) const {
  return Valid(I) ? stops_[I]->GetName() : std::string();
}

std::string TPassage::GetBusStopMessage(int I, int L) const {
  return Valid(I) ? stops_[I]->GetMessage(L) : std::string();
}

std::string TPassage::GetBusStopScript(int I) const {
  return Valid(I) ? stops_[I]->GetScript() : std::string();
}

void TPassage::SetBusStopScript(int I, const std::string& text) {
  if (Valid(I)) stops_[I]->SetScript(text);
}

bool TPassage::SetBusStopMessage(int I, int L, const std::string& text) {
  // False both for an index outside the range and when the stop itself refuses the message.
  return Valid(I) && stops_[I]->SetMessage(L, text);
}

void TPassage::SelectBusStopPoint(int I, int P) {
  if (Valid(I)) stops_[I]->SelectPoint(P);
}

void TPassage::AssignBusStopEvent(int I, int E, const TPlayList& playlist) {
  if (Valid(I)) stops_[I]->Events().SetPlayList(E, playlist);
}

std::string TPassage::GetEndStopName(int which, int L) const {
  // Any which other than 0 or 1 yields "".
  return which >= 0 && which < 2 ? endStopNames_[which].GetStr(L) : std::string();
}

void TPassage::SetEndStopName(int which, int L, const std::string& text) {
  if (which >= 0 && which < 2) endStopNames_[which].SetStr(L, text);
}

// Both ends have the same count, kLangCount, which is also what SaveToXML and Write iterate over.
int TPassage::GetEndStopLangCount(int) const { return kLangCount; }

void TPassage::ApplySoundTemplates(const TSoundTemplatesForEvents& templates,
                                   const std::string& soundDir, std::vector<std::string>& missing) {
  for (int I = 0; I < Count(); ++I) ApplySoundTemplatesAt(I, templates, soundDir, missing);
}

void TPassage::ApplySoundTemplatesAt(int I, const TSoundTemplatesForEvents& templates,
                                     const std::string& soundDir,
                                     std::vector<std::string>& missing) {
  if (!Valid(I)) return;
  // GetBusStop(I + 1) is nullptr for the last stop, so the templates see no next stop there.
  templates.Apply(*stops_[I], GetBusStop(I + 1), soundDir, missing);
}

void TPassage::SaveToXML(pugi::xml_node parent) const {
  pugi::xml_node p = parent.append_child("Passage");
  pugi::xml_node names = p.append_child("BusStopNames");
  for (int which = 0; which < 2; ++which) {
    pugi::xml_node list = names.append_child(kEndNames[which]);
    for (int L = 0; L < kLangCount; ++L)
      AddValueChild(list, "Lang" + val::IntToStr(L), endStopNames_[which].GetStr(L));
  }
  pugi::xml_node stops = p.append_child("BusStops");
  for (const auto& s : stops_) s->SaveToXml(stops);
  // ExtSounds is written even when empty, since every saved element is version 2.
  extSounds_.SaveToXml(p.append_child("ExtSounds"));
}

void TPassage::Write(xml::TWriter& w) const {
  // Fixed names matching "Lang"+IntToStr(L) in SaveToXML for L 0..2.
  static const char* const kLangNames[kLangCount] = {"Lang0", "Lang1", "Lang2"};
  w.Open("Passage");
  w.Open("BusStopNames");
  for (int which = 0; which < 2; ++which) {
    w.Open(kEndNames[which]);
    for (int L = 0; L < kLangCount; ++L) {
      const std::string_view name = endStopNames_[which].Str(L);
      if (name.empty()) continue;  // as AddValueChild leaves it out
      w.Open(kLangNames[L]);
      w.Attr("value", name);
      w.Close();
    }
    w.Close();
  }
  // Each Open is paired with a Close: this closes BusStopNames, and the last Close ends Passage.
  w.Close();
  w.Open("BusStops");
  for (const auto& s : stops_) s->Write(w);
  w.Close();
  w.Open("ExtSounds");
  extSounds_.Write(w);
  w.Close();
  w.Close();
}
