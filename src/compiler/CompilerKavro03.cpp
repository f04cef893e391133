/*
 * Builds the format 03 medium. Compile makes the sound list, compiles every group into its
 * numbered folder, then writes the KAVROSYS files and copies the sounds. Each route goes through
 * CompileRoute, which writes the route file that CompileRouteData builds and, depending on the
 * mode, extra text files. CompileRouteData calls CompilePassage once per passage; that call clears
 * and refills the three tables the compiler object holds (zones_, events_, scripts_), which are
 * serialized right after it. Every count, length and offset passes through CheckFits, so a value
 * too large for its field stops the compile with ECompileError instead of being cut.
 */
#include "compiler/CompilerKavro03.h"

#include <array>
#include <memory>

#include "compiler/Compiler.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/MediumFile.h"
#include "compiler/SmartDir.h"
#include "model/BoardText.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/uSoundMessages.h"
#include "model/Tr.h"
#include "model/Values.h"

namespace {

std::string Num(long long v) { return std::to_string(v); }

// Both writers append to the end of s, so callers build a header field by field in file order, and
// the order of the calls is the byte order of the file.
void PutU16(std::string& s, std::uint32_t v) { WriteIntBytes(s, v, 2, true); }
void PutU32(std::string& s, std::uint32_t v) { WriteIntBytes(s, v, 4, true); }

TByteList FromString(const std::string& s) {
  TByteList list;
  list.Add(TByteArray::CreateFromString(s));
  return list;
}

// A count, offset or length that does not fit its field would make the
// device read another table: refused instead of written cut.
// what names the field; it is translated only when the value does not fit.
template <class TName>
void CheckFits(std::size_t value, std::size_t limit, TName what) {
  if (value > limit)
    throw ECompileError(TrFormat(Tr("Формат 03: слишком велико значение \"%s\": %s, допустимо не больше %s"),
                                 {what(), val::IntToStr(static_cast<long long>(value)),
                                  val::IntToStr(static_cast<long long>(limit))}));
}

}  // namespace

// --- tables ---

int TEventsTable::Add(const std::string& text) {
  texts_.push_back(text);
  return Count() - 1;
}

// The head is 2 bytes of count plus 6 per text, so the first text starts right after it. For two
// texts of 5 and 3 bytes the offsets are 14 and 19, and the table is 22 bytes long.
TByteList TEventsTable::ToBytes() const {
  CheckFits(texts_.size(), 0xFFFF, [] { return Tr("число событий"); });
  std::string head, body;
  PutU16(head, static_cast<std::uint32_t>(texts_.size()));
  std::size_t offset = texts_.size() * 6 + 2;
  for (const auto& t : texts_) {
    CheckFits(t.size(), 0xFFFF, [] { return Tr("текст события"); });
    // Each offset is checked just before it is written, after the earlier texts have moved it
    // forward.
    CheckFits(offset, 0xFFFFFFFFu, [] { return Tr("таблица событий"); });
    PutU32(head, static_cast<std::uint32_t>(offset));
    PutU16(head, static_cast<std::uint32_t>(t.size()));
    offset += t.size();
    body += t;
  }
  return FromString(head + body);
}

int TScriptsTable::Add(const std::string& program) {
  programs_.push_back(program);
  return Count() - 1;
}

// The length prefix is the same little-endian u16 the table stores, so the CRC covers exactly the
// entry's length field and program bytes.
std::uint16_t TScriptsTable::ProgramCrc(const std::string& program) {
  std::string data;
  PutU16(data, static_cast<std::uint32_t>(program.size()));
  return TCrc::Crc16Str(data + program, 0);
}

// This works like the event table, but with 8 bytes per entry (offset, length, CRC). With three
// programs the first one starts at offset 26.
TByteList TScriptsTable::ToBytes() const {
  CheckFits(programs_.size(), 0xFFFF, [] { return Tr("число программ табло"); });
  std::string head, body;
  PutU16(head, static_cast<std::uint32_t>(programs_.size()));
  std::size_t offset = programs_.size() * 8 + 2;
  for (const auto& p : programs_) {
    CheckFits(p.size(), 0xFFFF, [] { return Tr("программа табло"); });
    PutU32(head, static_cast<std::uint32_t>(offset));
    PutU16(head, static_cast<std::uint32_t>(p.size()));
    PutU16(head, ProgramCrc(p));
    offset += p.size();
    body += p;
  }
  return FromString(head + body);
}

// Board 2 with index 17 gives "20017".
std::string TScriptData::Name() const { return Num(Board) + IntToStrZero(Index, 4); }

// A zone longer than 17 bytes is cut by resize and a shorter one is padded with 0xFF. Every record
// is therefore 21 bytes, so ToBytes can join them without lengths.
int TZonesList::Add(const std::string& zone, std::uint16_t first, std::uint16_t second) {
  std::string r = zone.empty() ? std::string(17, '\xFF') : zone;
  r.resize(17, '\xFF');
  PutU16(r, first);
  PutU16(r, second);
  records_.push_back(r);
  return Count() - 1;
}

TByteList TZonesList::ToBytes() const {
  CheckFits(records_.size(), 0xFFFF, [] { return Tr("число зон"); });
  std::string s;
  PutU16(s, static_cast<std::uint32_t>(records_.size()));
  for (const auto& r : records_) s += r;
  return FromString(s);
}

// --- compiler ---

TCompilerKavro03::TCompilerKavro03(TCompiler& owner, int mode) : owner_(owner), mode_(mode) {}

// Keeps the passage-level position so CompilePassage can step it by one per stop. Each call also
// relays the route counters that Compile and CompileGroup keep.
void TCompilerKavro03::Progress(int position, int maximum, const std::string& caption) {
  position_ = position;
  maximum_ = maximum;
  owner_.Relay(totalRoutes_, routesDone_, position_, maximum_, caption);
}

// Removes the whole folder first, so no file of an earlier compile survives. A failed delete or
// create stops the compile with EMediumError.
void TCompilerKavro03::RecreateFolder(const std::string& folder) {
  if (fsys::PathExists(folder) && !fsys::RemoveTree(folder))
    throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Delete, folder));
  if (!fsys::CreateDir(folder)) throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::CreateFolder, folder));
}

// The sound list is made before any group is compiled and copied only after KAVROSYS is written.
void TCompilerKavro03::Compile() {
  const bool cache = owner_.CacheMode();
  TSmartDir& w = *owner_.Writer;
  owner_.MakeSoundList(cache);
  TProject* project = owner_.Project();
  totalRoutes_ = 0;
  // totalRoutes_ counts the routes of all groups in advance, so progress can show routes done out
  // of all routes.
  for (int i = 0; i < project->GroupCount(); ++i) totalRoutes_ += project->GetGroup(i)->ItemCount();
  routesDone_ = 0;
  std::string groupData;
  for (int i = 0; i < project->GroupCount(); ++i) groupData += CompileGroup(i);
  // Called with the number after the last group folder, because group folders are numbered from 1.
  owner_.RemoveLeftoverNumbered(owner_.OutputFolder(), project->GroupCount() + 1, false);

  std::string sys = fsys::Join(owner_.OutputFolder(), "KAVROSYS");
  RecreateFolder(sys);
  owner_.WriteDeviceFile(fsys::Join(sys, "Groups.inf"), groupData);
  owner_.WriteDeviceFile(fsys::Join(sys, "Fonts.dat"), owner_.FontsFile());
  owner_.WriteDeviceFile(fsys::Join(sys, "SndMsgs.dat"), SoundMessagesFile());
  // In cache mode the writer is pointed at KAVROSYS and its folder index is saved, as CompileGroup
  // does for each group folder.
  if (cache) {
    w.SetFolder(sys);
    w.PackDir(!Server);
    w.SaveDirInfo();
  }

  std::string sounds = fsys::Join(owner_.OutputFolder(), "Sounds");
  RecreateFolder(sounds);
  Progress(0, 10000, Tr("Копирование звуковых файлов"));
  owner_.SoundList()->CopyTo(sounds);
  owner_.CopyCloseSound(sounds);
  if (cache) {
    owner_.WriteDataNfo(project->GroupCount(), false);
    w.SaveDirInfo();
  }
}

// The first byte keeps only the low six bits of skip and sets bit 6, so a skip of 5 gives 0x45.
// With no message list the file is that byte followed by a zero count.
std::string TCompilerKavro03::SoundMessagesFile() {
  std::string s;
  const TSoundMessages* list = SoundMessages.get();
  int skip = list ? list->Skip : 0;
  int count = list ? list->Count() : 0;
  CheckFits(static_cast<std::size_t>(count), 0xFF, [] { return Tr("число звуковых сообщений"); });
  s += static_cast<char>(0x40 | (skip & 0x3F));
  s += static_cast<char>(count);
  // Each message has four date bytes, the play list length, then per item a length byte and the
  // sound device name. Items that are not files are written with length zero.
  for (int i = 0; i < count; ++i) {
    const TSoundMessage* m = list->GetItem(i);
    s += static_cast<char>(m->StartDay);
    s += static_cast<char>(m->StartMonth);
    s += static_cast<char>(m->EndDay);
    s += static_cast<char>(m->EndMonth);
    CheckFits(static_cast<std::size_t>(m->PlayList.Count()), 0xFF, [] { return Tr("список звуков сообщения"); });
    s += static_cast<char>(m->PlayList.Count());
    for (const auto& item : m->PlayList.Items()) {
      std::string name;
      if (item && item->Kind() == TPlaylistItemKind::File)
        name = owner_.SoundDeviceName(item->GetFileName());
      s += static_cast<char>(name.size() & 0xFF);
      s += name;
    }
  }
  return s;
}

std::string TCompilerKavro03::CompileGroup(int i) {
  TProjectGroup* g = owner_.Project()->GetGroup(i);
  std::string name = IntToStrZero(i + 1, 3);
  std::string folder = fsys::Join(owner_.OutputFolder(), name);
  RecreateFolder(folder);
  std::string record = name + FitString(g->Name(), 28, false, ' ') + "\r";
  std::string routes;
  for (int j = 0; j < g->ItemCount(); ++j) {
    ++routesDone_;
    Progress(0, 100, Tr("Открытие"));
    const std::string& file = g->GetItem(j)->FileName;
    // InRoute receives the route's compile as a callback, and the record it returns is appended to
    // Routes.inf.
    routes += owner_.InRoute(file, [&] { return CompileRoute(folder, j, file); });
  }
  owner_.WriteDeviceFile(fsys::Join(folder, "Routes.inf"), routes);
  if (owner_.CacheMode()) {
    owner_.Writer->SetFolder(folder);
    owner_.Writer->SaveDirInfo();
  }
  return record;
}

// Routes are numbered from 000 inside their group folder, unlike the groups themselves.
std::string TCompilerKavro03::CompileRoute(const std::string& groupFolder, int j,
                                           const std::string& fileName) {
  auto route = owner_.LoadRoute(fileName);
  Progress(0, route->GetTotalBusStopCount(), Tr("Компиляция маршрута"));
  std::string dat = fsys::Join(groupFolder, IntToStrZero(j, 3) + ".dat");
  std::string data = CompileRouteData(*route, dat);
  std::string error;
  if (!fsys::WriteFileAtomic(dat, data, &error)) throw EMediumError(error);
  owner_.NoteFileMade();
  // Mode 1 writes one text per passage: .td0, plus .td1 when the backward passage has stops.
  if (mode_ == 1) {
    int passages = route->GetBusStopCount(1) > 0 ? 2 : 1;
    for (int p = 0; p < passages; ++p) {
      int n = route->GetBusStopCount(p);
      // An end stop name left empty falls back to the passage's first or last stop name.
      std::string first = route->GetEndStopName(p, 0, 0), last = route->GetEndStopName(p, 1, 0);
      if (first.empty() && n > 0) first = route->GetBusStopName(p, 0);
      if (last.empty() && n > 0) last = route->GetBusStopName(p, n - 1);
      std::string text = "00\n" + route->GetNumber() + "\n" + first + "\n" + last + "\n";
      for (int i = 0; i < n; ++i) {
        auto* d = route->GetBusStopDescription(p, i);
        if (!d) throw ECompileError(Tr("Остановка не найдена в БД"));
        if (i) text += "\n";
        // Key stops and the last stop get a leading asterisk. Stop lines are joined with newlines,
        // and no newline follows the last one.
        if (d->GetKey() || i == n - 1) text += "*";
        text += d->GetName(0);
      }
      owner_.WriteTextFile(fsys::Join(groupFolder, IntToStrZero(j, 3) + ".td" + Num(p)), text);
    }
  }
  if (owner_.CacheMode()) owner_.Writer->RecordFile(dat);
  // The Routes.inf record is the three-digit route number, the number and name fitted to 27, then
  // the route's colour bytes.
  return IntToStrZero(j, 3) + FitString(route->GetNumber() + "-" + route->GetName(), 27, false, ' ') +
         RouteColourBytes(*route);
}

// The head holds 2 bytes of count and 16 per passage, so the first passage block starts at 18 with
// one passage and at 34 with two. Each later offset is base plus what blocks already holds.
std::string TCompilerKavro03::CompileRouteData(TRoute& route, const std::string& datPath) {
  const int passages = route.GetBusStopCount(1) > 0 ? 2 : 1;
  std::string head, blocks;
  PutU16(head, static_cast<std::uint32_t>(passages));
  const std::size_t base = static_cast<std::size_t>(passages) * 16 + 2;
  for (int p = 0; p < passages; ++p) {
    // This call must come before the tables are serialized below, because it clears and refills
    // zones_, events_ and scripts_ for passage p.
    CompilePassage(route, p, datPath);
    std::string dest = PassageDestination(route, p).substr(0, 255);
    std::size_t block = base + blocks.size();
    // This is the next-passage byte. With two passages it is 1 for the forward one and 0 for the
    // last.
    blocks += static_cast<char>(p + 1 < passages ? p + 1 : 0);
    blocks += static_cast<char>(dest.size());
    blocks += dest;
    std::size_t zoneAt = base + blocks.size();
    blocks += zones_.ToBytes().ToString();
    std::size_t eventAt = base + blocks.size();
    blocks += events_.ToBytes().ToString();
    std::size_t progAt = base + blocks.size();
    blocks += scripts_.ToBytes().ToString();
    // Every offset of this passage is no larger than this end, so one check covers all four before
    // they go into the head.
    CheckFits(base + blocks.size(), 0xFFFFFFFFu, [] { return Tr("файл маршрута"); });
    for (std::size_t v : {block, zoneAt, eventAt, progAt}) PutU32(head, static_cast<std::uint32_t>(v));
  }
  return head + blocks;
}

void TCompilerKavro03::CompilePassage(TRoute& route, int p, const std::string& datPath) {
  events_.Clear();
  scripts_.Clear();
  zones_.Clear();
  const int count = route.GetBusStopCount(p);
  const std::string number = route.GetNumber();
  const std::string destination = PassageDestination(route, p);
  const int width = 19 - static_cast<int>(number.size());
  // The destination width shrinks as the route number grows. Number "12" leaves 19 - 2 = 17; a
  // number of 20 or more characters leaves 0.
  const std::string header = "D00" + number + " " + FitString(destination, width < 0 ? 0 : width, true, ' ') + "\r";
  // A passage with no stops leaves all three tables empty and, in mode 2, writes no stop list.
  if (count == 0) return;
  auto stopAt = [&](int i) {
    TBusStop* stop = route.GetBusStop(p, i);
    if (!stop || !stop->Description()) throw ECompileError(Tr("Остановка не найдена в БД"));
    return stop;
  };
  ICompilerScripts& service = owner_.ScriptService();
  TBoardPrograms programs;
  std::array<TScriptData, kBoardCount> current;
  // Before the loop, each board starts with its departure program at the first stop, or its
  // at-the-stop program when that is empty. Boards with neither keep Index -1 and get no
  // reference.
  service.CompileScripts(stopAt(0)->GetScript(), programs);
  for (int b = 0; b < kBoardCount; ++b) {
    const std::string& prog = programs[0][b].empty() ? programs[2][b] : programs[0][b];
    if (prog.empty()) continue;
    current[b] = {scripts_.Add(prog), b, prog};
  }
  std::string dnf = number + "\r\n";
  std::string zone;  // empty: no zone
  std::uint16_t zoneA = TZonesList::kNone, zoneB = TZonesList::kNone;
  bool pending = false;
  std::string pendingText;
  bool start = true;
  int index = 0;
  // The value -1 never matches an event number, so without sound messages no event gets the "M"
  // line.
  const int messagesEvent = SoundMessages ? SoundMessages->Event : -1;
  for (int i = 0; i < count; ++i) {
    Progress(position_ + 1, maximum_, Tr("Компиляция маршрута"));
    TBusStop* stop = stopAt(i);
    const std::string name = stop->Description()->GetName(0);
    dnf += name + std::string(1, '\0');
    const std::string block = StopTextBlock(name);
    service.CompileScripts(stop->GetScript(), programs);
    // Events 0, 1 and 2 of each stop are visited in order. An event is emitted if it is an
    // at-the-stop event, a departure before any entry is written, has sounds, or changes some
    // board's program. Other events are skipped and add nothing.
    for (int e = 0; e < 3; ++e) {
      bool forced = start ? (e == 0 || e == 2) : e == 2;
      std::string sounds = owner_.AddSoundLines(*stop->Events().GetPlayList(e));
      if (messagesEvent == e) sounds += "M\r";
      forced = forced || !sounds.empty();
      for (int b = 0; b < kBoardCount; ++b) {
        const std::string& prog = programs[e][b];
        if (prog.empty()) continue;
        // A board gets a new table entry when it had none or its program text differs. Repeating
        // the current text keeps the index, but earlier programs are not searched.
        if (current[b].Index < 0 || current[b].Program != prog) {
          current[b] = {scripts_.Add(prog), b, prog};
          forced = true;
        }
      }
      if (!forced) continue;
      if (mode_ == 2) dnf += e == 2 ? ".\r\n" : "-";
      // Each entry is written one emitted event late: the previous event's references and sounds
      // (pendingText) join this event's text. In the first entry this text comes first; in later
      // entries it follows. The last pending text is closed after the loop, so the entry count
      // equals index.
      if (pending) {
        std::string text = block + header + DefaultEventTexts[e];
        events_.Add(start ? text + pendingText : pendingText + text);
        start = false;
      }
      pending = true;
      pendingText.clear();
      for (const auto& c : current)
        if (c.Index >= 0) pendingText += c.Reference();
      pendingText += sounds;
      // Indices stop at 0xFFFE, so no event index can equal kNone.
      CheckFits(static_cast<std::size_t>(index), 0xFFFE, [] { return Tr("число событий"); });
      const auto n = static_cast<std::uint16_t>(index);
      // Departure closes the open zone with this event as its second index. Approach closes any
      // open zone, then adds the stop's first zone record with no second event. At-the-stop closes
      // the pending zone and opens the stop's second zone record at this event.
      if (e == 0) {
        zones_.Add(zone, zoneA, n);
        zone.clear();
        zoneA = zoneB = TZonesList::kNone;
      } else if (e == 1) {
        if (!zone.empty()) {
          zones_.Add(zone, zoneA, zoneB);
          zone.clear();
          zoneA = zoneB = TZonesList::kNone;
        }
        zones_.Add(stop->GetZoneRecord1(), n, TZonesList::kNone);
      } else {
        if (zoneA != TZonesList::kNone) zones_.Add(zone, zoneA, zoneB);
        zone = stop->GetZoneRecord2();
        zoneA = n;
        zoneB = TZonesList::kNone;
      }
      ++index;
    }
    // After every stop the open zone's text becomes that stop's second zone record, even when no
    // at-the-stop event opened it. zoneA keeps its value.
    zone = stop->GetZoneRecord2();
  }
  if (zoneA != TZonesList::kNone) zones_.Add(zone, zoneA, zoneB);
  if (pending) events_.Add(pendingText + DefaultEventTexts[3]);
  if (mode_ == 2) {
    // The path loses its "dat" ending, so "003.dat" for passage 1 gives "003.1.dnf".
    std::string path = datPath.substr(0, datPath.size() - 3) + Num(p) + ".dnf";
    owner_.WriteTextFile(path, dnf);
  }
}
