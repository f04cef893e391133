#include "model/Route.h"

#include <array>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/SafeFile.h"
#include "model/SoundTemplate.h"
#include "model/Values.h"
#include "model/Xml.h"
#include "model/Tr.h"

namespace {

const char* const kUnit = "Route";
const char* const kWrongPassage = "TRoute - Wrong passage index";
constexpr std::size_t kNotesShown = 10;
// The part of a route's text handed to the disk at a time while saving.
constexpr std::size_t kSaveChunk = 256 * 1024;

void ShowFileMessage(const std::string& caption, const std::string& text) {
  Messages().Show(TMsgKind::Warning, caption, text);
}

// From this size on, the nesting depth of a route file is checked on threads
// of their own while the stops are read: the walk over every node of a large
// file costs about as much as reading its stops. A smaller file is checked
// at once, the walk costing less than starting the threads.
constexpr std::size_t kDepthThreadFrom = 512 * 1024;

// xml::WithinDepth over the document a node lies in, but for the node's
// sub-tree.
bool WithinDepthBesides(const pugi::xml_node& left, std::string* error) {
  std::vector<pugi::xml_node> path;  // left, its parent, ..., the document
  for (pugi::xml_node n = left; n; n = n.parent()) path.push_back(n);
  for (std::size_t i = path.size() - 1; i > 0; --i) {
    const int depth = static_cast<int>(path.size() - 1 - i);  // of path[i]
    for (pugi::xml_node c = path[i].first_child(); c; c = c.next_sibling())
      if (c != path[i - 1] && !xml::WithinDepth(c, error, depth + 1)) return false;
  }
  return true;
}

// The depth check of a parsed route file (xml::WithinDepth), beside the
// reading of its stops: the last passage is walked on one thread, the rest
// of the file on another, each taking less time than the reading; a small
// file is walked at once. Waited for when it goes: no walk outlives the
// document.
class TNestingCheck {
 public:
  TNestingCheck() = default;
  TNestingCheck(const TNestingCheck&) = delete;
  TNestingCheck& operator=(const TNestingCheck&) = delete;
  ~TNestingCheck() { Join(); }

  // The file is parsed: the check begins, on threads when ownThreads.
  void Begin(const pugi::xml_document& doc, bool ownThreads) {
    if (ownThreads) {
      const pugi::xml_node last = doc.document_element().child("Passages").last_child();
      if (last.type() == pugi::node_element) last_ = last;
      try {
        for (auto& w : walkers_)
          w.thread = std::thread([this, &doc, &w] {
            try {
              Walk(doc, w);
            } catch (...) {
              w.passed = false;  // no memory left for the walk: the file is refused
            }
          });
        return;
      } catch (const std::system_error&) {
        Join();  // too few threads to be had: the whole file is walked here
      }
    }
    last_ = pugi::xml_node();
    for (auto& w : walkers_) Walk(doc, w);
  }
  // Whether the file nests no deeper than allowed (else Error says so).
  bool Passed() {
    Join();
    for (const auto& w : walkers_)
      if (!w.passed) {
        error_ = w.error;
        return false;
      }
    return true;
  }
  const std::string& Error() const { return error_; }

 private:
  struct TWalker {
    bool passed = true;
    std::string error;
    std::thread thread;
  };

  // The first walker takes the file but for the last passage, the second
  // that passage (without one, the first takes the whole file).
  void Walk(const pugi::xml_document& doc, TWalker& w) {
    const bool first = &w == &walkers_[0];
    if (!last_)
      w.passed = !first || xml::WithinDepth(doc, &w.error);
    else if (first)
      w.passed = WithinDepthBesides(last_, &w.error);
    else
      w.passed = xml::WithinDepth(last_, &w.error, Depth(last_));
  }
  static int Depth(pugi::xml_node n) {
    int depth = 0;
    while ((n = n.parent())) ++depth;
    return depth;
  }
  void Join() {
    for (auto& w : walkers_)
      if (w.thread.joinable()) w.thread.join();
  }

  pugi::xml_node last_;  // set before the walkers start
  std::array<TWalker, 2> walkers_;
  std::string error_;
};

// A required "Value" attribute of a message or video line.
std::string RequiredValue(const pugi::xml_node& n) {
  auto v = xml::Attr(n, "Value");
  if (!v)
    throw EConvertError(errtext::MissingAttributeText(n.name(), "Value"));
  return *v;
}

}  // namespace

TRoute::TRoute() {
  for (auto& p : passages_) p = std::make_unique<TPassage>();
}

TPassage& TRoute::Passage(int P) const {
  Assert(ValidP(P), kUnit, kWrongPassage);
  return *passages_[P];
}

const TPassage& TRoute::GetPassage(int P) const { return Passage(P); }

std::unique_ptr<TRoute> TRoute::CreateFromFile(const std::string& fileName, TBusStopsDB* db,
                                               bool* unsupportedVersion) {
  auto route = std::make_unique<TRoute>();
  if (!route->LoadFromFile(fileName, db, unsupportedVersion)) return nullptr;
  route->Modified = false;
  return route;
}

void TRoute::TakeContentFrom(TRoute& other) {
  number_.swap(other.number_);
  name_.swap(other.name_);
  passages_.swap(other.passages_);
  colors_ = other.colors_;
  messages_.swap(other.messages_);
  video_.Assign(other.video_);
  Delay = other.Delay;
  SpCity.swap(other.SpCity);
}

bool TRoute::LoadFromFile(const std::string& fileName, TBusStopsDB* db, bool* unsupportedVersion) {
  if (unsupportedVersion) *unsupportedVersion = false;
  // The stops keep their scripts in the parsed file: it lives as long as
  // one of them (or a copy of one) still holds its script there.
  // Its bytes are kept too: a script saved unchanged is copied from them.
  auto parsed = std::make_shared<xml::TParsedFile>();
  pugi::xml_document& doc = parsed->doc;
  std::string error;
  auto cannotRead = [&](const std::string& why) {
    ShowError(TrFormat(Tr("Не удалось прочитать файл маршрута \"%s\": %s"), {errtext::ShownPath(fileName), why}));
    return false;
  };
  if (!xml::LoadFile(fileName, doc, &error, &parsed->text, xml::TDepthCheck::ByCaller))
    return cannotRead(error);
  // A file nested too deep is refused as unreadable before anything else is
  // said about it, and before the reading changes the stop database.
  TNestingCheck depth;
  depth.Begin(doc, parsed->text.size() >= kDepthThreadFrom);
  auto tooDeep = [&depth] { return !depth.Passed(); };
  pugi::xml_node root = doc.child("Route");
  if (!root) root = doc.child("Bus");
  if (!root) {
    if (tooDeep()) return cannotRead(depth.Error());
    ShowFileMessage(Tr("Ошибка"), TrFormat(Tr("Файл маршрута \"%s\" неверен или повреждён"),
                                           {errtext::ShownPath(fileName)}));
    return false;
  }
  TRoute loaded;
  TLoadNotes notes;
  try {
    // The whole number counts: "258" is no version 2.
    int version = VarToIntDef(xml::Attr(root, "version"), 0);
    if (version < 0 || version > 2) {
      if (tooDeep()) return cannotRead(depth.Error());
      if (unsupportedVersion) *unsupportedVersion = true;
      ShowFileMessage(Tr("Ошибка"), Tr("Версия файла не поддерживается в данной программе! ") + "\r\n" +
                                        Tr("Обновите версию программы."));
      return false;
    }
    loaded.Delay = 10;
    if (version == 0) {
      loaded.ReadV0(root, db);
    } else {
      loaded.ReadV12(root, version, db, &notes, parsed, [&] {
        if (tooDeep()) throw std::runtime_error(depth.Error());
      });
    }
  } catch (const std::exception& e) {
    if (tooDeep()) return cannotRead(depth.Error());
    ShowError(TrFormat(Tr("Файл маршрута \"%s\" повреждён и не прочитан: %s"), {errtext::ShownPath(fileName), e.what()}));
    return false;
  }
  if (tooDeep()) return cannotRead(depth.Error());
  TakeContentFrom(loaded);
  Modified = false;
  if (!notes.empty()) {
    std::string text = TrFormat(Tr("Файл маршрута \"%s\":"), {errtext::ShownPath(fileName)});
    for (std::size_t i = 0; i < notes.size() && i < kNotesShown; ++i) text += "\n" + notes[i];
    if (notes.size() > kNotesShown)
      text += TrFormat(Tr("\n... (ещё %s)"), {val::IntToStr(static_cast<long long>(notes.size() - kNotesShown))});
    ShowWarning(text);
  }
  return true;
}

void TRoute::ReadV0(const pugi::xml_node& root, TBusStopsDB* db) {
  Clear();
  SetName(VarToStrDef(xml::Attr(root, "BusName"), ""));
  SetNumber(VarToStrDef(xml::Attr(root, "BusNum"), ""));
  for (int L = 0; L < kLangCount; ++L) {
    for (int which = 0; which < 2; ++which) {
      std::string attr = "BSFL" + val::IntToStr(2 * L + which);
      SetEndStopName(0, which, L, VarToStrDef(xml::Attr(root, attr.c_str()), ""));
    }
  }
  SetColor(0, VarToByteDef(xml::Attr(root, "Color0"), 0));
  SetColor(1, VarToByteDef(xml::Attr(root, "Color1"), 0));
  for (pugi::xml_node s : root.child("BusStops").children()) {
    if (s.type() != pugi::node_element) continue;
    int i = OleVarToIntDef(xml::Attr(s, "i"), 0);
    int j = OleVarToIntDef(xml::Attr(s, "j"), 0);
    if (i == 0 || j == 0) continue;
    // i is the passage (1 or 2), j the place in it from 1: the file is
    // refused with a message of its own, not the route's broken invariant.
    if (i < 1 || i > PassageCount()) throw EConvertError(errtext::ValueOutOfRangeText(s.name(), "i", i));
    if (j < 1) throw EConvertError(errtext::ValueOutOfRangeText(s.name(), "j", j));
    InsertBusStop(i - 1, j - 1, TBusStop::Create(s, 0, db));
  }
}

void TRoute::ReadV12(const pugi::xml_node& root, int version, TBusStopsDB* db,
                     TLoadNotes* notes, const TParsedRoute& document,
                     std::function<void()> beforeDbChange) {
  Clear();
  SetName(VarToStrDef(xml::Attr(root, "name"), ""));
  SetNumber(VarToStrDef(xml::Attr(root, "number"), ""));
  SetColor(0, VarToByteDef(xml::Attr(root, "Color0"), 0));
  SetColor(1, VarToByteDef(xml::Attr(root, "Color1"), 0));
  if (version == 2) {
    Delay = static_cast<std::uint8_t>(OleVarToIntDef(xml::Attr(root, "Delay"), Delay) & 0xFF);
    SpCity = VarToStrDef(xml::Attr(root, "SpCity"), "");
  }
  int k = 0;
  TGuidFinder finder(db, std::move(beforeDbChange));
  for (pugi::xml_node p : root.child("Passages").children()) {
    if (p.type() != pugi::node_element) continue;
    auto passage = TPassage::CreateFromXML(p, version, db, notes, &finder, document);
    // A passage without stops is taken over too: its end-stop names and
    // extra sounds are the user's, and saving writes them.
    if (k < PassageCount()) {
      passages_[k] = std::move(passage);  // what SetPassage would copy
      Modified = true;
    }
    ++k;
  }
  if (version != 2) return;
  std::vector<std::string> lines;
  for (pugi::xml_node m : root.child("Messages").children())
    if (m.type() == pugi::node_element) lines.push_back(RequiredValue(m));
  SetMessages(lines);
  video_.Clear();
  for (pugi::xml_node v : root.child("VideoPlayList").children())
    if (v.type() == pugi::node_element) video_.Add(RequiredValue(v));
}

void TRoute::Write(xml::TWriter& w) const {
  // Printed as it goes: a route is only written, never looked at as a tree.
  w.Open("Route");
  w.Attr("number", number_);
  w.Attr("name", name_);
  w.Attr("version", 2);
  w.Attr("Color0", static_cast<int>(colors_[0]));
  w.Attr("Color1", static_cast<int>(colors_[1]));
  w.Attr("Delay", static_cast<int>(Delay));
  w.Attr("SpCity", SpCity);
  w.Open("Passages");
  for (const auto& p : passages_) p->Write(w);
  w.Close();
  w.ValueList("Messages", "Message", messages_, [](const std::string& m) -> std::string_view { return m; });
  video_.Write(w);
  w.Open("Colors");
  w.Close();
  w.Close();
}

std::string TRoute::SaveToBytes() const {
  xml::TWriter w(xml::TIndent::Tab);
  Write(w);
  return w.Finish();
}

bool TRoute::SaveToFile(const std::string& fileName) {
  std::string error;
  bool written = false;
  try {
    // Written as it is printed, so that the disk works while the rest is made.
    written = fsys::WriteFileSafely(
        fsys::NativePath(fileName), fileName,
        [this](const fsys::TWritePart& part) {
          xml::TWriter w(xml::TIndent::Tab, part, kSaveChunk);
          Write(w);
          return w.Finish();
        },
        fsys::TSafeFileOptions{}, &error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!written) {
    ShowError(TrFormat(Tr("Маршрут не сохранён: %s"), {error}));
    return false;
  }
  Modified = false;
  return true;
}

void TRoute::SetNumber(const std::string& text) {
  std::string cut = text.substr(0, kRouteNumberLength);
  if (cut == number_) return;
  number_ = cut;
  Modified = true;
}

void TRoute::SetName(const std::string& text) {
  std::string cut = text.substr(0, kRouteNameLength);
  if (cut == name_) return;
  name_ = cut;
  Modified = true;
}

std::uint8_t TRoute::GetColor(int i) const { return i >= 0 && i <= 1 ? colors_[i] : 0; }

void TRoute::SetColor(int i, std::uint8_t value) {
  if (i >= 0 && i <= 1) colors_[i] = value;
}

void TRoute::SetMessages(const std::vector<std::string>& lines) {
  messages_ = lines;
  Modified = true;
}

void TRoute::Clear() {
  number_.clear();
  name_.clear();
  for (auto& p : passages_) p->ClearStops();
  Modified = true;
}

void TRoute::SwapPassages() { passages_[0].swap(passages_[1]); }

int TRoute::GetBusStopCount(int P) const { return Passage(P).Count(); }

int TRoute::GetTotalBusStopCount() const {
  int n = 0;
  for (const auto& p : passages_) n += p->Count();
  return n;
}

int TRoute::InsertBusStop(int P, int I, std::unique_ptr<TBusStop>&& stop) {
  int r = Passage(P).Insert(std::move(stop), I);
  Modified = true;
  return r;
}

void TRoute::DeleteBusStop(int P, int I) {
  Passage(P).Delete(I);
  Modified = true;
}

int TRoute::ReplaceBusStop(int P, int I, std::unique_ptr<TBusStop>&& stop) {
  int r = Passage(P).Replace(std::move(stop), I);
  Modified = true;
  return r;
}

int TRoute::MoveBusStop(int P, int from, int to) {
  TPassage& p = Passage(P);
  if (from == to) return from;
  int r = p.Move(from, to);
  Modified = true;
  return r;
}

void TRoute::ReversePassage(int P) {
  Passage(P).Reverse();
  Modified = true;
}

void TRoute::ClearPassage(int P) {
  Passage(P).ClearStops();
  Modified = true;
}

void TRoute::CopyPassage(int src, int dst) {
  if (!ValidP(src) || !ValidP(dst)) return;
  passages_[dst]->Assign(*passages_[src]);
  Modified = true;
}

void TRoute::SetPassage(int P, const TPassage& passage) {
  if (ValidP(P)) passages_[P]->Assign(passage);
  Modified = true;
}

std::string TRoute::GetEndStopName(int P, int which, int L) const {
  return Passage(P).GetEndStopName(which, L);
}

void TRoute::SetEndStopName(int P, int which, int L, const std::string& text) {
  Passage(P).SetEndStopName(which, L, text);
  Modified = true;
}

TPlayList& TRoute::GetExtSounds(int P) {
  TPlayList& list = Passage(P).GetExtSounds();
  Modified = true;
  return list;
}

void TRoute::ApplySoundTemplates(int P, const TSoundTemplatesForEvents& templates,
                                 const std::string& soundDir, std::vector<std::string>& missing) {
  if (!ValidP(P)) return;
  passages_[P]->ApplySoundTemplates(templates, soundDir, missing);
  Modified = true;
}

void TRoute::ApplySoundTemplatesAt(int P, int I, const TSoundTemplatesForEvents& templates,
                                   const std::string& soundDir, std::vector<std::string>& missing) {
  if (!ValidP(P)) return;
  passages_[P]->ApplySoundTemplatesAt(I, templates, soundDir, missing);
  Modified = true;
}

void TRoute::AssignBusStopEvent(int P, int I, const TPlayList& playlist, int E) {
  if (ValidP(P)) passages_[P]->AssignBusStopEvent(I, E, playlist);
  Modified = true;
}

TBusStop* TRoute::GetBusStop(int P, int I) const {
  return ValidP(P) ? passages_[P]->GetBusStop(I) : nullptr;
}

TBusStopDescription* TRoute::GetBusStopDescription(int P, int I) const {
  return ValidP(P) ? passages_[P]->GetBusStopDescription(I) : nullptr;
}

std::uint8_t TRoute::GetBusStopPoint(int P, int I) const {
  return ValidP(P) ? passages_[P]->GetBusStopPoint(I) : kNoPoint;
}

TPlayList* TRoute::GetBusStopEvent(int P, int I, int E) const {
  return ValidP(P) ? passages_[P]->GetBusStopEvent(I, E) : nullptr;
}

std::string TRoute::GetBusStopName(int P, int I) const {
  return ValidP(P) ? passages_[P]->GetBusStopName(I) : std::string();
}

std::string TRoute::GetBusStopScript(int P, int I) const {
  return ValidP(P) ? passages_[P]->GetBusStopScript(I) : std::string();
}

void TRoute::SetBusStopScript(int P, int I, const std::string& text) {
  TBusStop* s = GetBusStop(P, I);
  if (!s || s->GetScript() == text) return;
  s->SetScript(text);
  Modified = true;
}

void TRoute::SelectBusStopPoint(int P, int I, int point) {
  const TBusStop* s = GetBusStop(P, I);
  if (!s) return;
  // A point without a comment is chosen as none, which may be no change.
  const std::uint8_t before = s->GetPointIndex();
  passages_[P]->SelectBusStopPoint(I, point);
  if (s->GetPointIndex() != before) Modified = true;
}

std::string TRoute::GetBusStopMessage(int P, int I, int L) const {
  return Passage(P).GetBusStopMessage(I, L);
}

void TRoute::SetBusStopMessage(int P, int I, int L, const std::string& text) {
  if (Passage(P).SetBusStopMessage(I, L, text)) Modified = true;
}

int TRoute::ReplaceDescription(const TBusStopDescription* old, const TBusStopDescriptionPtr& now) {
  if (!old || !now || old == now.get()) return 0;
  int changed = 0;
  for (int P = 0; P < PassageCount(); ++P)
    for (int I = 0; I < GetBusStopCount(P); ++I) {
      TBusStop* stop = GetBusStop(P, I);
      if (stop && stop->Description().get() == old) {
        stop->SetDescription(now);
        ++changed;
      }
    }
  if (changed) Modified = true;
  return changed;
}
