#include "compiler/Compiler.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "compiler/CodeTable.h"
#include "compiler/CompilerKavro03.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/CompilerVideoList.h"
#include "compiler/FolderRemake.h"
#include "compiler/MediumFile.h"
#include "compiler/RouteRecords.h"
#include "compiler/SmartDir.h"
#include "model/BoardText.h"
#include "model/BusStopsDB.h"
#include "model/Calendar.h"
#include "model/Crc.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/Guid.h"
#include "model/LocaleText.h"
#include "model/MessageDB.h"
#include "model/MessageSink.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "model/Tr.h"
#include "model/VideoDeviceNames.h"

namespace {

ICompilerScripts* gScripts = nullptr;

const TSetup& Settings() {
  if (!Setup) throw ECompileError("The settings are not loaded");
  return *Setup;
}

// The side-board colour codes of the route record.
constexpr std::uint8_t kSofitColours[8] = {0x00, 0x08, 0x02, 0x01, 0x10, 0x04, 0x8B, 0xC0};

// Native, absolute, normalised form of a program path for comparing folders.
std::filesystem::path Canonical(const std::string& programPath) {
  std::error_code ec;
  auto native = fsys::NativePath(programPath);
  auto abs = std::filesystem::absolute(native, ec);
  if (ec) abs = native;
  auto c = std::filesystem::weakly_canonical(abs, ec);
  return (ec ? abs : c).lexically_normal();
}

// True when inner is outer or lies inside it.
bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin(), o = outer.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::string Num(long long v) { return std::to_string(v); }

// Three digits: the name of a group folder, or of a route folder in one.
bool IsNumberName(const std::string& name) {
  return name.size() == 3 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A folder the compile enters, makes or clears: at the top of the output
// folder the system, sound, video and calendar folders and the group
// folders; in a group folder its route folders.
bool IsEnteredFolder(const std::string& name, bool inGroup) {
  if (IsNumberName(name)) return true;
  if (inGroup) return false;
  std::string u = UpperCaseAscii(name);
  return u == "KAVROSYS" || u == "SOUNDS" || u == "VIDEO" || u == "CALENDAR";
}

// The video list's answers, noted for the record of the route being
// compiled.
class TAskedVideoNames : public IVideoDeviceNames {
 public:
  TAskedVideoNames(const IVideoDeviceNames* names, routes::TAsked* asked)
      : names_(names), asked_(asked) {}
  std::string DeviceName(const std::string& fileName) const override {
    std::string answer = names_ ? names_->DeviceName(fileName) : std::string();
    if (asked_) asked_->Add(fileName, answer);
    return answer;
  }

 private:
  const IVideoDeviceNames* names_;
  routes::TAsked* asked_;
};

// Threads that take the listings of route folders ahead (RouteRecords.h),
// while the compile goes on, and once it has written them (nothing else
// to do then).
constexpr int kListingThreads = 2;
constexpr int kNewListingThreads = 4;

std::string OrMarks(std::string a, const std::string& b) {
  if (a.size() < b.size()) a.resize(b.size(), '\0');
  for (std::size_t i = 0; i < b.size(); ++i) a[i] = static_cast<char>(a[i] | b[i]);
  return a;
}

}  // namespace

std::string TScriptServiceScripts::ProgramsKey() {
  routes::TDigest d;
  const TFontsList& fonts = service_.FontsLib.Fonts();
  d.AddInt(fonts.Count());
  for (int i = 0; i < fonts.Count(); ++i) {
    const TMyFont& f = fonts.GetItem(i);
    d.Add(f.FileName()).Add(f.Name()).AddInt(f.GetWidth()).AddInt(f.GetHeight()).AddInt(f.Count());
    for (int g = 0; g < f.Count(); ++g) {
      const TMyChar* c = f.Glyph(g);
      if (!c) continue;
      d.AddInt(c->Code).AddInt(c->Flag).AddInt(c->Special);
      d.Add(std::string_view(reinterpret_cast<const char*>(c->Bits.data()), c->Bits.size()));
    }
  }
  for (auto n : service_.FontOrder) d.AddInt(n);
  return d.Hex();
}

std::string TScriptServiceScripts::FontMarks() {
  std::string marks;
  for (bool m : service_.FontMarks) marks += m ? '\1' : '\0';
  return marks;
}

void TScriptServiceScripts::SetFontMarks(const std::string& marks) {
  for (std::size_t i = 0; i < service_.FontMarks.size(); ++i)
    service_.FontMarks[i] = i < marks.size() && marks[i] != 0;
}

ICompilerScripts* SetCompilerScripts(ICompilerScripts* service) {
  ICompilerScripts* old = gScripts;
  gScripts = service;
  return old;
}

ICompilerScripts* CompilerScripts() {
  if (gScripts) return gScripts;
  static TScriptServiceScripts program(ScriptService());
  return &program;
}

bool TMissingLess::operator()(const std::string& a, const std::string& b) const {
  int c = AnsiCompareText(a, b);
  return c != 0 ? c < 0 : false;
}

std::string PadZeros(std::string s, std::size_t size) {
  if (s.size() < size) s.append(size - s.size(), '\0');
  return s;
}

std::string RouteColourBytes(const TRoute& route) {
  std::string out;
  if (UseSofits == 2) {
    for (int i : {1, 0}) {
      std::uint8_t c = route.GetColor(i);
      if (c >= 8)
        throw ECompileError(TrFormat(Tr("Маршрут %s: цвет %s вне диапазона 0..7"),
                                     {route.GetNumber(), Num(c)}));
      out += static_cast<char>(kSofitColours[c]);
    }
  } else {
    out += static_cast<char>(route.GetColor(0));
    out += static_cast<char>(route.GetColor(1));
  }
  return out;
}

std::string PassageDestination(const TRoute& route, int p) {
  std::string d = route.GetEndStopName(p, 1, 0);
  if (d.empty()) {
    int n = route.GetBusStopCount(p);
    if (n > 0 && route.GetBusStopDescription(p, n - 1)) d = route.GetBusStopName(p, n - 1);
  }
  return d;
}

std::string StopTextBlock(const std::string& name) {
  std::string l1, l2;
  SplitTwoLines(name, l1, l2);
  return "D10" + FitString(l1, 20, true, ' ') + "\r" + "D20" + FitString(l2, 20, true, ' ') + "\r";
}

TCompiler::TCompiler(std::string soundFolder, TProject* project, std::string outputFolder)
    : Writer(&GlobalSmartDir()),
      output_(fsys::ExcludeTrailingBackslash(outputFolder)),
      project_(project),
      soundFolder_(fsys::ExcludeTrailingBackslash(soundFolder)) {
  lastScript_.fill(-1);
}

TCompiler::~TCompiler() = default;

ICompilerScripts& TCompiler::ScriptService() const {
  ICompilerScripts* s = Scripts ? Scripts : CompilerScripts();
  if (!s) throw ECompileError("No script service");
  return *s;
}

bool TCompiler::CacheMode() const { return UseDisplay || Server; }

void TCompiler::SetPosition(int value) {
  position_ = value & 0xFFFF;
  if (OnProgress) OnProgress(*this);
}

void TCompiler::Step(int position, int maximum, const std::string& caption) {
  maximum_ = maximum;
  caption_ = caption;
  SetPosition(position);
}

void TCompiler::NextRoute() {
  ++routesDone_;
  Step(0, 100, Tr("Открытие"));
}

void TCompiler::Relay(int total, int done, int position, int maximum, const std::string& caption) {
  totalRoutes_ = total;
  routesDone_ = done;
  maximum_ = maximum;
  caption_ = caption;
  SetPosition(position);
}

void TCompiler::WriteDeviceFile(const std::string& path, const std::string& data) {
  Writer->WriteTextIfChanged(path, data);
}

void TCompiler::WriteTextFile(const std::string& path, const std::string& cp1251Text) {
  Writer->WriteWideTextIfChanged(path, StrToWide(cp1251Text));
}

void TCompiler::AddFolderFiles(const std::string& folder) {
  std::string dir = fsys::ExcludeTrailingBackslash(folder);
  // Only the folder's regular files: never its index or a link to elsewhere.
  std::vector<std::string> names;
  for (const auto& e : fsys::ListDir(dir))
    if (!e.IsDir && !e.IsLink && e.Name != TSmartDir::kIndexName) names.push_back(e.Name);
  std::sort(names.begin(), names.end());
  Step(0, static_cast<int>(names.size()), Tr("Сканирование видеофайлов"));
  Writer->SetFolder(dir);
  int k = 0;
  for (const auto& n : names) {
    SetPosition(++k);
    Writer->RecordFile(fsys::Join(dir, n));
  }
}

std::string TCompiler::SoundDeviceName(const std::string& fileName, bool* scanned) {
  // A name asked again in the compile (the routes' stops share their
  // sounds) gets the answer it got.
  auto [known, fresh] = soundNames_.try_emplace(fileName);
  const std::string& answer = known->second;
  bool fromList = false;
  if (fresh) {
    std::string full = Settings().GetFullPath(fileName);
    if (sounds_) known->second = sounds_->DeviceName(full, &fromList);
    if (answer.empty()) missing_.insert(full);
    if (!fromList) soundsOffList_.insert(fileName);
  } else {
    fromList = soundsOffList_.empty() || !soundsOffList_.count(fileName);
  }
  if (recording_) {
    recording_->Sounds.Add(fileName, answer);
    recording_->SoundsFromList = recording_->SoundsFromList && fromList;
  }
  if (scanned) *scanned = fromList;
  return answer;
}

std::string TCompiler::AddSoundLines(const TPlayList& playlist) {
  std::string lines;
  for (const auto& item : playlist.Items()) {
    if (!item || item->Kind() != TPlaylistItemKind::File) continue;
    std::string name = SoundDeviceName(item->GetFileName());
    if (!name.empty()) lines += "P" + name + "\r";
  }
  return lines;
}

std::unique_ptr<TRoute> TCompiler::LoadRoute(const std::string& fileName) {
  TBusStopsDB* db = StopsDB ? StopsDB : BusStopsDB.get();
  auto route = TRoute::CreateFromFile(fileName, db);
  if (!route) throw ECompileError(TrFormat(Tr("Маршрут не прочитан: %s"), {errtext::ShownPath(fileName)}));
  CheckStopCounts(*route, fileName);
  return route;
}

std::string TCompiler::InRoute(const std::string& fileName, const std::function<std::string()>& compile) {
  ScriptService().SetScriptPlace(fileName);
  try {
    return compile();
  } catch (const EMediumError&) {
    throw;  // names its file
  } catch (const std::exception& e) {
    // Messages that begin with the route (the device's own texts among
    // them) go on as they are.
    std::string what = e.what();
    const std::string pattern = Tr("Маршрут %s: %s");
    const std::string prefix = pattern.substr(0, pattern.find("%s"));
    if (dynamic_cast<const ECompileError*>(&e) && what.compare(0, prefix.size(), prefix) == 0) throw;
    throw ECompileError(TrFormat(pattern, {errtext::ShownPath(fileName), what}));
  }
}

void CheckStopCounts(const TRoute& route, const std::string& fileName) {
  for (int p = 0; p < route.PassageCount(); ++p) {
    int n = route.GetBusStopCount(p);
    if (n > kMaxPassageStops)
      throw ECompileError(TrFormat(Tr("Маршрут %s (%s), проход %s: число остановок %s, устройство принимает не "
                                      "больше %s. Маршрут не записан."),
                                   {route.GetNumber(), errtext::ShownPath(fileName), Num(p), Num(n), Num(kMaxPassageStops)}));
  }
}

std::string TCompiler::FontsFile() {
  return FrameWithCrc16(CodeTableEncode(ScriptService().BuildFontsData()), 3);
}

void TCompiler::MakeSoundList(bool cache) {
  Step(0, 10000, Tr("Анализ звуковых файлов"));
  sounds_ = std::make_unique<TCompilerSoundList>(soundFolder_, false, "mp3");
  sounds_->Writer = Writer;
  sounds_->OnProgress = [this](int pos) { SetPosition(pos); };
  soundList_.clear();
  if (cache) {
    // The scan looks at every file: the cache's records are not looked at
    // one by one before it.
    sounds_->Load(false);
    // A new sound is read once, by its copy onto the medium.
    sounds_->Rescan(true);
    routes::TDigest d;
    d.AddInt(sounds_->Count());
    for (int i = 0; i < sounds_->Count(); ++i) d.Add(sounds_->Item(i).name).Add(sounds_->Item(i).id);
    soundList_ = "sounds" + d.Hex();
  }
  soundListSame_ = !soundList_.empty() && oldRecords_.SoundList == soundList_;
}

void TCompiler::CopyCloseSound(const std::string& soundsFolder) {
  std::string src = fsys::Join(ProgramDir, "close_d.mp3");
  const medium::TFileStat from = medium::StatFile(src);
  if (!from.Exists) return;
  std::string dst = fsys::Join(soundsFolder, "close_d.mp3");
  // A copy that stands as it was left, with the size and time of the
  // source, is passed over (the time as the medium's file system keeps it:
  // to two seconds on some). Not after a failed flush, unless this compile
  // made it: what reads right may not be on the disk.
  constexpr std::int64_t kTimeStep = 2'000'000'000;
  const medium::TFileStat to = medium::StatFile(dst);
  if ((!Writer->TrustingNothing() || closeSoundCopied_ == dst) && to.Exists && to.Size == from.Size &&
      to.MTimeNs <= from.MTimeNs && from.MTimeNs - to.MTimeNs < kTimeStep)
    return;
  std::string error;
  if (!fsys::CopyFileAtomic(src, dst, &error)) throw EMediumError(error);
  ++ownMade_;
  closeSoundCopied_ = dst;
  // Without the time the copy is only made again next time.
  medium::SetModTimeNative(fsys::NativePath(dst), from.MTimeNs);
}

void TCompiler::WriteDataNfo(int groups, bool calendar) {
  dataNfo_ = {true, groups, calendar};
}

void TCompiler::PutDataNfo() {
  if (!dataNfo_.due) return;
  const int groups = dataNfo_.groups;
  const bool calendar = dataNfo_.calendar;
  dataNfo_ = {};
  std::string data;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  for (int v : {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_wday, tm.tm_mday, tm.tm_hour, tm.tm_min,
                tm.tm_sec, static_cast<int>(ms)})
    WriteIntBytes(data, static_cast<std::uint32_t>(v), 2, true);
  data += static_cast<char>(groups & 0xFF);
  data += static_cast<char>(calendar ? 1 : 0);
  std::string error;
  const std::string path = fsys::Join(output_, "data.nfo");
  if (!fsys::WriteFileAtomic(path, data, &error)) {
    // Its flush failed once it stood in its place: a "data.nfo" that may
    // not be on the disk as written does not mark the tree complete.
    if (fsys::FileExists(path) && fsys::DeleteFile(path)) {
      try {
        medium::SyncFolder(output_);
      } catch (const EMediumError&) {
        // the failure told is the write's
      }
    }
    throw EMediumError(error);
  }
  ++ownMade_;
}

long long TCompiler::CountMediumFiles() const {
  const auto& known = listings_.Counts();
  long long files = 0;
  std::vector<std::string> due{output_}, names;
  while (!due.empty()) {
    const std::string dir = std::move(due.back());
    due.pop_back();
    names.clear();
    files += static_cast<long long>(medium::CountFiles(dir, &names));
    for (const auto& name : names) {
      std::string sub = fsys::Join(dir, name);
      if (auto it = known.find(sub); it != known.end())
        files += static_cast<long long>(it->second);
      else
        due.push_back(std::move(sub));
    }
  }
  return files;
}

std::string OutputFolderRefusal(const TSetup& s, const std::string& outputFolder,
                                const std::string& soundFolderGiven, const std::string& programDir) {
  const std::string output = fsys::ExcludeTrailingBackslash(outputFolder);
  const std::string soundFolder = fsys::ExcludeTrailingBackslash(soundFolderGiven);
  if (output.empty()) return Tr("Не задана папка записи");
  auto out = Canonical(output);
  struct TNamed {
    std::string path;
    std::string what;
  };
  const TNamed folders[] = {
      {s.WorkDir, Tr("рабочей папкой")},   {soundFolder, Tr("папкой звуков")},
      {s.VideoDir, Tr("папкой видео")},    {s.ImagesDir, Tr("папкой слайдов")},
      {programDir, Tr("папкой программы")},
  };
  for (const auto& f : folders) {
    if (fsys::ExcludeTrailingBackslash(f.path).empty()) continue;
    if (Within(Canonical(f.path), out))
      return TrFormat(Tr("Папка записи %s совпадает с %s %s или содержит её"),
                      {errtext::ShownPath(output), f.what, errtext::ShownPath(f.path)});
  }
  if (!soundFolder.empty() && Within(out, Canonical(soundFolder)))
    return TrFormat(Tr("Папка записи %s лежит внутри папки звуков %s: её копии звуков "
                       "попали бы в список звуков"),
                    {errtext::ShownPath(output), errtext::ShownPath(soundFolder)});
  std::error_code ec;
  auto native = fsys::NativePath(output);
  auto st = std::filesystem::status(native, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_directory(st))
    return TrFormat(Tr("Папка записи %s - это файл, а не папка"), {errtext::ShownPath(output)});
  if (!std::filesystem::is_directory(st)) return "";  // made by the compile, after these checks
  if (::access(native.c_str(), W_OK | X_OK) != 0)
    return TrFormat(Tr("Папка записи %s недоступна для записи: %s"),
                    {errtext::ShownPath(output), errtext::ErrnoReason(errno)});
  // A link where the compile enters a folder would have its files rewritten
  // and deleted wherever the link points (the route folder's clean-up
  // deletes whatever it does not produce), so none is followed.
  auto linkRefusal = [&](const std::string& dir, const fsys::TDirEntry& e) {
    return TrFormat(Tr("Папка записи %s: %s - символическая ссылка. Запись через ссылки не "
                       "выполняется, ничего не записано."),
                    {errtext::ShownPath(output), errtext::ShownPath(fsys::Join(dir, e.Name))});
  };
  for (const auto& e : fsys::ListDir(output)) {
    if (!IsEnteredFolder(e.Name, false)) continue;
    if (e.IsLink) return linkRefusal(output, e);
    if (!e.IsDir || !IsNumberName(e.Name)) continue;
    std::string group = fsys::Join(output, e.Name);
    for (const auto& r : fsys::ListDir(group))
      if (IsEnteredFolder(r.Name, true) && r.IsLink) return linkRefusal(group, r);
  }
  return "";
}

void TCompiler::CheckOutputFolder() const {
  const std::string refusal = OutputFolderRefusal(Settings(), output_, soundFolder_, ProgramDir);
  if (!refusal.empty()) throw ECompileError(refusal);
}

std::string TCompiler::MissingFilesText(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string text = Tr("Не найдены файлы:") + "\r\n";
  for (std::size_t i = 0; i < paths.size() && i < kShownMissing; ++i) text += errtext::ShownPath(paths[i]) + "\r\n";
  if (paths.size() > kShownMissing) text += "...\r\n";
  // The box is the compile's last word: it says the rest is done.
  return text + Tr("Остальные файлы для записи подготовлены.");
}

void TCompiler::WriteMissingFiles() {
  std::string data;
  for (const auto& m : missing_) data += m + "\r\n";
  std::string error;
  if (!fsys::WriteFileAtomic(fsys::Join(ProgramDir, kMissingFilesName), data, &error))
    ShowError(error);
  // Told with OK alone: a Cancel would change nothing, the files being
  // prepared without the missing ones.
  if (!missing_.empty())
    Messages().Ask(TMsgKind::Error, Tr("Ошибка"), MissingFilesText(MissingFiles()), TMsgButtons::Ok);
}

namespace {

// The lines of the list of output folders whose flush failed; false when
// it is there but cannot be read.
bool ReadFlushFailures(const std::string& list, std::vector<std::string>& folders) {
  folders.clear();
  if (!fsys::FileExists(list)) return true;  // the usual case: one look
  std::string text;
  if (!fsys::ReadFile(list, text)) return false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) folders.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

}  // namespace

bool TCompiler::FlushFailedBefore() const {
  std::vector<std::string> folders;
  // A list that cannot be read may hold the folder.
  if (!ReadFlushFailures(fsys::Join(ProgramDir, kFlushFailedName), folders)) return true;
  if (folders.empty()) return false;
  return std::find(folders.begin(), folders.end(), Canonical(output_).string()) != folders.end();
}

bool TCompiler::NoteFlushOutcome(bool flushed) const {
  const std::string list = fsys::Join(ProgramDir, kFlushFailedName);
  std::vector<std::string> folders;
  ReadFlushFailures(list, folders);
  if (flushed && folders.empty()) return true;
  const std::string key = Canonical(output_).string();
  auto it = std::find(folders.begin(), folders.end(), key);
  if ((it != folders.end()) != flushed) return true;  // noted as it is
  if (flushed)
    folders.erase(it);
  else
    folders.push_back(key);
  // Not noted, a failed flush is found again only by the next compile's own
  // flush, if at all: the user is told by this compile's message.
  std::string text, error;
  for (const auto& f : folders) text += f + "\n";
  if (text.empty()) return fsys::DeleteFile(list);
  return fsys::WriteFileAtomic(list, text, &error);
}

void TCompiler::RemakeOwnFolders() {
  for (const auto& e : medium::ListNames(output_))
    if (e.IsDir && IsEnteredFolder(e.Name, false)) medium::RemakeFolder(output_, e.Name);
}

void TCompiler::RemoveDataNfo() {
  // "data.nfo" tells the unit the medium is complete: it goes before the
  // first change, whatever the mode, and comes back only after the last one
  // is on the disk (never in non-cache mode, whose tree is another).
  const std::string nfo = fsys::Join(output_, "data.nfo");
  if (!fsys::PathExists(nfo)) return;
  if (!fsys::DeleteFile(nfo)) throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Delete, nfo));
  medium::SyncFolder(output_);
}

void TCompiler::Compile(int code) {
  if (ProgramDir.empty()) ProgramDir = fsys::CurrentDir();
  missing_.clear();
  soundNames_.clear();
  soundsOffList_.clear();
  messages_.clear();
  totalRoutes_ = routesDone_ = 0;
  mediumFiles_ = filesMade_ = ownMade_ = 0;
  closeSoundCopied_.clear();
  listings_.ForgetCounts();
  const bool known = code == kDeviceColour || code == kDevice03 || code == kDevice03Texts ||
                     code == kDevice03StopLists;
  if (known) {
    CheckOutputFolder();
    if (!fsys::DirectoryExists(output_) && !fsys::ForceDirectories(output_))
      throw ECompileError(
          TrFormat(Tr("Папка записи %s не создана: %s"), {errtext::ShownPath(output_), errtext::ErrnoReason(errno)}));
  }
  ScriptService().ResetUsedFonts();
  TCompileFontReport fonts(ScriptService());
  dataNfo_ = {};
  const long long madeBefore = Writer->Made();
  // The folders' indexes are written together at the end, after one flush
  // of the disk, also when the compile stops on an error. After a compile
  // whose flush failed, or that did not live to see its flush, nothing
  // found in the output folder is trusted.
  const bool noted = known && FlushFailedBefore();
  Writer->DeferIndexes(noted);
  // Whether the note says what this compile leaves in doubt. Without it a
  // compile that writes nothing flushes all the same: a kill of an earlier
  // one, on a disk that lost its writes, would be noted nowhere else.
  bool ledger = noted;
  passedOver_ = 0;
  recordRoutes_ = false;
  try {
    if (known) {
      // The folder is noted before the first change and the note goes only
      // once this compile's flush went through: a compile killed on a disk
      // that lost its writes (whose flush error no later flush reports
      // again) leaves it noted, and the next one trusts nothing there.
      if (!noted) ledger = NoteFlushOutcome(false);
      RemoveDataNfo();
      RemoveTempFiles(output_);
      // Folders too may have lost blocks the disk never got, which writing
      // their files again does not write: after such a compile every folder
      // of the tree is built again (a remake a kill cut short is finished
      // first, whatever the compile).
      medium::FinishRemakes(output_,
                            [](std::string_view name) { return IsEnteredFolder(std::string(name), false); });
      if (noted) RemakeOwnFolders();
    }
    if (code == kDeviceColour) {
      ReadRouteRecords();
      CompileColour();
    } else if (known) {
      TCompilerKavro03 k(*this, code == kDevice03 ? 0 : code == kDevice03Texts ? 1 : 2);
      k.Compile();
    } else {
      ShowError(TrFormat(Tr("Неизвестный код формата устройства: %s. Ничего не записано."), {Num(code)}));
    }
  } catch (...) {
    recording_ = nullptr;
    listings_.Stop();
    // What was written goes to the disk here too: an error of a flush made
    // while the run went on is found then, as one that a write met before.
    bool failed = false;
    try {
      Writer->CommitIndexes(known, !ledger);
    } catch (const EMediumError&) {
      // the first error is the one to report; folders left without an index
      // are only written again next time
      failed = true;
    }
    failed = failed || Writer->FlushFailed();
    // Any other stop (a write or flush that failed) may have lost any file
    // of the run: the folder stays noted.
    try {
      throw;
    } catch (const ECompileError&) {
      // Stopped by the input: the note goes only when nothing before this
      // compile left the folder in doubt and all it wrote is on the disk.
      if (known) NoteFlushOutcome(!failed && !noted);
      throw;
    } catch (const EMediumError&) {
      if (known) NoteFlushOutcome(false);
      throw;
    } catch (const std::exception& e) {
      if (known) NoteFlushOutcome(false);
      // Whatever else stops a compile reaches the caller as one of its own.
      throw ECompileError(TrFormat(Tr("Компиляция прервана: %s"), {e.what()}));
    }
  }
  try {
    // Every compile that wrote ends with a flush, in every mode: what it
    // wrote is on the disk, or the user is told.
    Writer->CommitIndexes(known, !ledger);
  } catch (const EMediumFlushError& e) {
    if (known) NoteFlushOutcome(false);
    // Named by the folder the user chose; by the folder of the file system
    // that failed too, when that is another one mounted inside it.
    std::string reason = errtext::ErrnoReason(e.Error());
    const medium::TFolderId failed = medium::FolderIdentity(e.Folder());
    if (failed.Exists && failed.Dev != medium::FolderIdentity(output_).Dev)
      reason = TrFormat(Tr("%s, папка %s"), {reason, errtext::ShownPath(e.Folder())});
    throw EMediumError(TrFormat(Tr("Папка записи %s: записанные файлы не удалось сбросить на носитель (%s). "
                                   "Файлы для записи не подготовлены, \"data.nfo\" не записан."),
                                {errtext::ShownPath(output_), reason}));
  } catch (const EMediumError&) {
    if (known) NoteFlushOutcome(false);
    throw;
  }
  if (known) NoteFlushOutcome(true);
  PutDataNfo();
  filesMade_ = Writer->Made() - madeBefore + ownMade_;
  WriteRouteRecords();
  if (known) mediumFiles_ = CountMediumFiles();
  WriteMissingFiles();
  ScriptService().WriteUnusedFonts();
  fonts.Tell();
}

std::string TCompiler::MessageText(const std::string& line) const {
  if (line.size() >= 38) {
    std::string guidText = line.substr(0, 38);
    if (auto g = StringToGuid(guidText)) {
      if (auto* e = TMessageDB::GetDefault().FindByGuid(*g)) return e->Text;
      return line.size() > 39 ? line.substr(39) : std::string();
    }
  }
  return line;
}

void TCompiler::AddMessage(const std::string& text) { messages_.push_back(text); }

std::string TCompiler::MessagesFileText() const {
  std::vector<const std::string*> distinct;
  for (const auto& m : messages_)
    if (std::find_if(distinct.begin(), distinct.end(), [&](const std::string* d) { return *d == m; }) ==
        distinct.end())
      distinct.push_back(&m);
  std::string text;
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    if (k) text += "\r\n";
    text += *distinct[k];
  }
  return text;
}

std::string TCompiler::RecordsKey() {
  const TSetup& s = Settings();
  routes::TDigest d;
  d.Add("colour").Add(output_).Add(soundFolder_).Add(s.WorkDir).Add(s.VideoDir).Add(s.ImagesDir);
  d.AddInt(s.CalendarSkip).AddInt(Calendar != nullptr).AddInt(Calendar ? Calendar->Event : 0);
  d.AddInt(kMaxPassageStops);
  for (int b = 0; b < kBoardCount; ++b) {
    d.AddInt(TabloLength[b]).AddInt(TabloHeight[b]).Add(TabloName[b]).AddInt(TabloIsInner[b]);
    d.AddInt(TabloColor[b]).AddInt(TabloBgColor[b]).AddInt(TabloNumberSofit[b]).AddInt(TabloSofitWidth[b]);
  }
  d.AddInt(Device).AddInt(UseSofits).AddInt(SoundCond).AddInt(UseCalendar).AddInt(UseAddScript);
  d.AddInt(UseExtSound).AddInt(UseDisplay).AddInt(Server).AddInt(UseFlipScript).AddInt(UseStopScript);
  d.AddInt(UseSpCity).AddInt(UseVideo).AddInt(UseCourse);
  for (auto f : PreferedFont) d.AddInt(f);
  std::string programs = ScriptService().ProgramsKey();
  if (programs.empty()) return {};
  d.Add(programs);
  return d.Hex();
}

bool TCompiler::StopsDigests(std::string& stops, std::string& points) const {
  const TBusStopsDB* db = StopsDB ? StopsDB : BusStopsDB.get();
  if (!db) return false;
  routes::TDigest d, p;
  d.AddInt(db->Count());
  for (const auto& item : db->Items()) {
    if (!item) {
      d.AddInt(-1);
      continue;
    }
    const TBusStopDescription& x = *item;
    d.Add(std::string_view(reinterpret_cast<const char*>(&x.GetGuid()), sizeof(TGUID)));
    d.AddInt(x.GetID()).AddInt(x.GetKey());
    for (int l = 0; l < 3; ++l) d.Add(x.GetName(l));
    const TCoordList& list = x.Points();
    p.AddInt(list.Count());
    for (int k = 0; k < list.Count(); ++k) {
      const TBusStopCoord* c = list.GetPoint(k);
      if (!c) {
        p.AddInt(-1);
        continue;
      }
      p.AddDouble(c->GetLon()).AddDouble(c->GetLat()).AddInt(c->GetSize()).AddInt(c->GetExtraSize());
      p.AddInt(c->GetAzimuth()).AddInt(!c->GetComment().empty());
    }
  }
  stops = "db" + d.Hex();
  points = p.Hex();
  return true;
}

std::string TCompiler::StopsRead(const TRoute& route) {
  routes::TDigest d;
  for (int p = 0; p < route.PassageCount(); ++p) {
    d.AddInt(route.GetBusStopCount(p));
    for (int i = 0; i < route.GetBusStopCount(p); ++i) {
      const TBusStop* stop = route.GetBusStop(p, i);
      if (!stop || !stop->Description()) {
        d.AddInt(-1);
        continue;
      }
      for (int l = 0; l < 3; ++l) d.Add(stop->Description()->GetName(l));
      d.Add(stop->GetZoneRecord1()).Add(stop->GetZoneRecord2());
    }
  }
  return d.Hex();
}

void TCompiler::ReadRouteRecords() {
  readToPassOver_ = false;
  oldRecords_ = {};
  newRecords_ = {};
  listingDue_.clear();
  if (!CacheMode() || soundFolder_.empty()) return;
  std::string key = RecordsKey();
  std::string stops, points;
  if (key.empty() || !StopsDigests(stops, points)) return;
  recordRoutes_ = true;
  newRecords_.Key = key;
  // After a failed flush no route is passed over: its files may not be on
  // the disk.
  if (!Writer->TrustingNothing())
    oldRecords_ = routes::TRouteRecords::Read(fsys::Join(soundFolder_, routes::TRouteRecords::kFileName));
  if (oldRecords_.Key != key || oldRecords_.StopsDigest != stops) oldRecords_ = {};
  // Only the points differ from what the last compile left (a new run of
  // the program reads the database without the points route loading fills
  // in): each route is read before it is passed over.
  readToPassOver_ = oldRecords_.PointsDigest != points;
  std::vector<std::string> folders;
  for (int i = 0; i < project_->GroupCount(); ++i) {
    const std::string group = fsys::Join(output_, IntToStrZero(i + 1, 3));
    for (int j = 0; j < project_->GetGroup(i)->ItemCount(); ++j) {
      std::string folder = fsys::Join(group, IntToStrZero(j, 3));
      if (oldRecords_.Find(folder)) folders.push_back(std::move(folder));
    }
  }
  listings_.Start(folders, kListingThreads);
}

void TCompiler::WriteRouteRecords() {
  listings_.Stop();
  if (!recordRoutes_) return;
  recordRoutes_ = false;
  const char* ext = Server ? ".pak" : ".lzw";
  // The outputs of the routes compiled here, as they stand now that every
  // index is on the disk.
  std::string stops, points;
  StopsDigests(stops, points);
  // The listings of the folders written here, taken on threads as well.
  std::vector<std::string> due;
  for (std::size_t i : listingDue_) due.push_back(newRecords_.Routes[i].Folder);
  listings_.Start(due, kNewListingThreads);
  for (std::size_t i : listingDue_) {
    routes::TRouteRecord& r = newRecords_.Routes[i];
    r.Listing = listings_.Take(r.Folder);
    r.Archive = fsys::ExtractFileName(r.Folder) + ext;
    r.ArchiveStamp = routes::StampOf(r.Folder + ext);
  }
  listings_.Stop();
  listingDue_.clear();
  newRecords_.StopsDigest = stops;
  newRecords_.PointsDigest = points;
  newRecords_.SoundList = soundList_;
  std::string error;
  // Only time is lost when it cannot be written: the next compile does all.
  // Left as it is when it holds these bytes already.
  const std::string path = fsys::Join(soundFolder_, routes::TRouteRecords::kFileName);
  const std::string bytes = newRecords_.Bytes();
  if (!oldRecords_.StoredAre(bytes) && !fsys::WriteFileAtomic(path, bytes, &error)) fsys::DeleteFile(path);
  newRecords_ = {};
  oldRecords_ = {};
}

bool TCompiler::PassOver(routes::TRouteRecord& old, const std::string& groupFolder, const std::string& fileName) {
  if (old.File != fileName || routes::StampOf(fileName) != old.FileStamp) return false;
  for (const auto& x : old.ExtSounds)
    if (routes::StampOf(x.Path) != x.Stamp) return false;
  // The outputs: the archive as the group folder's index records it, the
  // route folder entry for entry as the compile left it.
  const std::string archive = fsys::Join(groupFolder, old.Archive);
  if (old.Archive != fsys::ExtractFileName(old.Folder) + (Server ? ".pak" : ".lzw") ||
      routes::StampOf(archive) != old.ArchiveStamp)
    return false;
  if (old.Listing.empty() || listings_.Take(old.Folder) != old.Listing) return false;
  if (readToPassOver_) {
    // Read as a compile reads it (which fills in the points it fills in),
    // and passed over when it reads from its stops what it read then.
    std::unique_ptr<TRoute> route;
    try {
      route = LoadRoute(fileName);
    } catch (const ECompileError&) {
      return false;  // its compile says why
    }
    if (old.StopsRead.empty() || StopsRead(*route) != old.StopsRead) return false;
  }
  // An archive made again with the same bytes after the group folder's
  // index was written is dropped from it when the index is loaded: it is
  // recorded again, as packing the route would.
  Writer->SetFolder(fsys::ExcludeTrailingBackslash(groupFolder));
  const TFileInfo* info = Writer->Find(old.Archive);
  if (!info || info->mark != 1.0) Writer->RecordFile(archive);
  // What the route asked of the rest of the compile, asked again: the
  // answers must be the same. (The questions only fill caches and the
  // missing list, as the compile of the route would.) Sounds all answered
  // from the sound list as its scan left it have the same answers while
  // that list is the same, and need not be asked: such answers neither
  // change the list nor name a missing file.
  routes::TAsked videos;
  bool soundsFromList = old.SoundsFromList;
  if (!soundListSame_ || !old.SoundsFromList) {
    soundsFromList = true;
    std::string answers;  // as TAsked keeps them
    old.Sounds.ForEach([&](const std::string& name) {
      bool scanned = false;
      answers += SoundDeviceName(name, &scanned);
      answers += '\0';
      soundsFromList = soundsFromList && scanned;
    });
    if (routes::TDigest().Add(answers).Hex() != old.Sounds.Answers) return false;
  }
  if (!old.Videos.Names.empty()) {
    if (!videos_) return false;
    old.Videos.ForEach([&](const std::string& name) { videos.Add(name, videos_->DeviceName(name)); });
  }
  videos.Finish();
  if (videos.Answers != old.Videos.Answers) return false;
  if (UseDisplay) {
    const std::size_t before = messages_.size();
    for (const auto& line : old.Messages) AddMessage(MessageText(line));
    std::string text = MessagesFileText();
    if (text.size() != old.MessagesSize || TCrc::Crc32Str(text, 0xFFFFFFFFu) != old.MessagesCrc) {
      messages_.resize(before);
      return false;
    }
  }
  for (const auto& x : old.ExtSounds)
    if (x.Listed && !x.Stamp.Exists) missing_.insert(x.Path);
  ICompilerScripts& scripts = ScriptService();
  scripts.SetFontMarks(OrMarks(scripts.FontMarks(), old.FontMarks));
  old.SoundsFromList = soundsFromList;
  return true;
}

void TCompiler::CompileColour() {
  const TSetup& s = Settings();
  const bool cache = CacheMode();
  MakeSoundList(cache);
  if (UseVideo) {
    Step(0, 10000, Tr("Анализ видеофайлов"));
    const std::string videoFolder = fsys::ExcludeTrailingBackslash(s.VideoDir);
    videos_ = std::make_unique<TCompilerVideoList>(videoFolder, true);
    videos_->Writer = Writer;
    videos_->OnProgress = [this](int pos) { SetPosition(pos); };
    // An absent folder is an empty one; its list has nowhere to be kept.
    std::string absent;
    if (fsys::DirectoryExists(videoFolder))
      videos_->Rescan();
    else
      absent = errtext::ShownPath(videoFolder);
    const std::string images = fsys::ExcludeTrailingBackslash(s.ImagesDir);
    if (!images.empty() && !fsys::DirectoryExists(images)) absent += (absent.empty() ? "" : ", ") + errtext::ShownPath(images);
    if (!absent.empty())
      ShowInfo(TrFormat(Tr("Нет папки %s: видеофайлы и слайды из неё не записываются."), {absent}));
  }
  totalRoutes_ = 0;
  for (int i = 0; i < project_->GroupCount(); ++i) totalRoutes_ += project_->GetGroup(i)->ItemCount();
  routesDone_ = 0;
  if (UseDisplay)
    for (const auto& line : project_->GetLines()) AddMessage(MessageText(line));
  calendarCounter_ = 100;

  std::string groupData;
  for (int i = 0; i < project_->GroupCount(); ++i) groupData += CompileGroup(i);
  RemoveLeftoverNumbered(output_, project_->GroupCount() + 1, false);
  WriteSystemFolder(groupData);

  std::string soundsDir = fsys::Join(output_, "Sounds");
  fsys::CreateDir(soundsDir);
  RemoveTempFiles(soundsDir);
  Step(0, 10000, Tr("Копирование звуковых файлов"));
  sounds_->CopyTo(soundsDir);
  CopyCloseSound(soundsDir);

  if (cache) {
    WriteDataNfo(project_->GroupCount(), Calendar != nullptr);
    Writer->SaveDirInfo();
  }

  if (UseVideo) {
    std::string videoDir = fsys::Join(output_, "Video");
    fsys::CreateDir(videoDir);
    RemoveTempFiles(videoDir);
    Step(0, 10000, Tr("Копирование видеофайлов"));
    videos_->CopyTo(videoDir);
    std::string images = fsys::ExcludeTrailingBackslash(s.ImagesDir);
    if (!images.empty() && fsys::DirectoryExists(images)) {
      AddFolderFiles(images);
      Writer->SaveDirInfo();
      Step(position_, maximum_, Tr("Упаковка слайдов"));
      Writer->PackTo(fsys::Join(output_, "Images.itr"));
    }
  }
  CopyCloseSound(soundsDir);
  WriteCalendar();
}

void TCompiler::WriteSystemFolder(const std::string& groupData) {
  const TSetup& s = Settings();
  std::string sys = fsys::Join(output_, "KAVROSYS");
  fsys::CreateDir(sys);
  RemoveTempFiles(sys);
  WriteDeviceFile(fsys::Join(sys, "Groups.inf"), groupData);
  WriteDeviceFile(fsys::Join(sys, "Fonts.dat"), FontsFile());
  auto bright = s.BrightnessTab.GetBytes();
  WriteDeviceFile(fsys::Join(sys, "Brigh.dat"),
                  FrameWithCrc16(std::string(bright.begin(), bright.end()), 2));
  for (const char* isp : {"Info.isp", "Imon.isp"}) {
    std::string src = fsys::Join(ProgramDir, LowerCaseAscii(isp));
    std::string dst = fsys::Join(sys, isp);
    if (fsys::FileExists(src))
      Writer->CopyIfChanged(src, dst, 0);
    else
      WriteDeviceFile(dst, "");  // no source: an old copy must not stay
  }
  TBoardPrograms programs;
  if (UseStopScript && fsys::FileExists(s.StopScriptFile)) {
    std::string xml;
    if (!TScriptService::ReadScriptFile(s.StopScriptFile, xml))
      throw ECompileError(TrFormat(Tr("Сценарий СТОП не прочитан: %s"), {errtext::ShownPath(s.StopScriptFile)}));
    ScriptService().SetScriptPlace(s.StopScriptFile);
    ScriptService().CompileScripts(xml, programs);
  }
  for (int b = 0; b < kBoardCount; ++b) {
    const std::string& prog = programs[0][b];
    WriteDeviceFile(fsys::Join(sys, Num(b) + ".dat"), prog.empty() ? std::string() : FrameWithCrc16(prog, 2));
  }
  if (CacheMode()) {
    Writer->SetFolder(sys);
    Writer->PackDir(!Server);
    Writer->SaveDirInfo();
  }
}

void TCompiler::WriteCalendar() {
  std::string dir = fsys::Join(output_, "Calendar");
  std::set<std::string> produced;
  if (Calendar && Calendar->CountUsedDays() > 0) {
    fsys::CreateDir(dir);
    RemoveTempFiles(dir);
    Step(0, 10000, Tr("Копирование файлов расписания"));
    int n = Calendar->CountUsedDays(), k = 0;
    Calendar->Reset();
    const std::string& work = Settings().WorkDir;
    while (Calendar->Next()) {
      const TPlayList* day = Calendar->GetDay(Calendar->CursorMonth(), Calendar->CursorDay());
      for (const auto& item : day->Items()) {
        if (!item || item->Kind() != TPlaylistItemKind::File) continue;
        std::string full = ResolveRelativePath(item->GetFileName(), work);
        if (!fsys::FileExists(full)) missing_.insert(full);
      }
      std::string name = IntToStrZero(Calendar->CursorDay(), 2) + IntToStrZero(Calendar->CursorMonth(), 2);
      std::string path = fsys::Join(dir, name);
      // The day's sounds joined, written only when they differ from the
      // file the folder's index records; recorded as the file made from
      // them would be.
      const std::string bytes = day->ConcatBytes(work);
      if (!bytes.empty()) {
        Writer->WriteTextIfChanged(path, bytes);
      } else {
        // None of its sounds there: an empty day file, which the writer
        // would take for one to delete (left as it is when it is one).
        const medium::TFileStat st = medium::StatFile(path);
        if (!st.Exists || st.Size != 0 || Writer->TrustingNothing()) {
          std::string error;
          if (!Calendar->SaveCurrentDay(path, work, &error)) throw EMediumError(error);
          ++ownMade_;
        }
        Writer->RecordFile(path);
      }
      produced.insert(UpperCaseAscii(name));
      SetPosition(static_cast<int>(static_cast<long long>(++k) * 10000 / n));
    }
  }
  if (fsys::DirectoryExists(dir)) DeleteUnproduced(dir, produced);
  if (CacheMode() && fsys::DirectoryExists(dir)) {
    Writer->SetFolder(dir);
    Writer->SaveDirInfo();
  }
}

void TCompiler::RemoveTempFiles(const std::string& folder) {
  for (const auto& e : medium::ListNames(folder))
    if (!e.IsDir && medium::IsTempFileName(e.Name)) fsys::DeleteFile(fsys::Join(folder, e.Name));
}

void TCompiler::RemoveLeftoverNumbered(const std::string& folder, int first, bool archives) {
  for (const auto& e : medium::ListNames(folder)) {
    std::string stem = e.Name.substr(0, 3);
    if (!IsNumberName(stem) || std::stoi(stem) < first) continue;
    std::string path = fsys::Join(folder, e.Name);
    if (e.Name.size() == 3) {
      // Not followed when a link: only the link goes.
      if (!fsys::RemoveTree(path)) throw EMediumError(medium::ErrnoMessage(errtext::TFileStep::Delete, path));
    } else if (archives && !e.IsDir) {
      std::string ext = UpperCaseAscii(e.Name.substr(3));
      if (ext == ".LZW" || ext == ".PAK") Writer->WriteTextIfChanged(path, "");
    }
  }
}

void TCompiler::DeleteUnproduced(const std::string& folder, const std::set<std::string>& produced) {
  for (const auto& e : medium::ListNames(folder)) {
    if (e.IsDir || e.Name == TSmartDir::kIndexName) continue;
    if (produced.count(UpperCaseAscii(e.Name))) continue;
    Writer->WriteTextIfChanged(fsys::Join(folder, e.Name), "");
  }
}

std::string TCompiler::CompileGroup(int i) {
  TProjectGroup* g = project_->GetGroup(i);
  std::string name = IntToStrZero(i + 1, 3);
  std::string folder = fsys::Join(output_, name);
  fsys::CreateDir(folder);
  RemoveTempFiles(folder);
  std::string record = PadZeros(name + FitString(g->Name(), 16, false, ' ') + "\r", 32);
  std::string routes;
  // The route whose files are being written while the next one is made.
  std::unique_ptr<TRouteOutput> writing;
  auto finishWriting = [&] {
    if (!writing) return;
    std::unique_ptr<TRouteOutput> done = std::move(writing);
    FinishRoute(*done);
  };
  // Makes a route while the one before is written; that one is finished
  // first whatever happens, so that a failure of its own is the one told.
  auto compileRoute = [&](int j, const std::string& file) {
    auto out = std::make_unique<TRouteOutput>();
    std::string made;
    try {
      made = InRoute(file, [&] { return CompileRoute(folder, j, file, *out); });
    } catch (...) {
      finishWriting();
      throw;
    }
    finishWriting();
    WriteRoute(*out);
    writing = std::move(out);
    return made;
  };
  for (int j = 0; j < g->ItemCount(); ++j) {
    NextRoute();
    const std::string& file = g->GetItem(j)->FileName;
    if (!recordRoutes_) {
      routes += compileRoute(j, file);
      continue;
    }
    const std::string routeFolder = fsys::Join(folder, IntToStrZero(j, 3));
    routes::TRouteRecord* old = oldRecords_.Find(routeFolder);
    // Passing over looks at the group folder through the writer.
    if (old) finishWriting();
    if (old && PassOver(*old, folder, file)) {
      routes += old->Record;
      // Moved, not copied; the folder stays for the search of the others.
      newRecords_.Routes.push_back(std::move(*old));
      const routes::TRouteRecord& kept = newRecords_.Routes.back();
      old->Folder = kept.Folder;
      ++passedOver_;
      // The progress moves as the route's compile moves it, stop by stop.
      Step(0, static_cast<int>(kept.Stops), Tr("Компиляция маршрута"));
      for (std::uint32_t k = 0; k < kept.Stops; ++k) SetPosition(position_ + 1);
      continue;
    }
    // The route's own font marks are taken apart from the others' and put
    // back with them: marks are only ever added.
    routes::TRouteRecord record;
    record.Folder = routeFolder;
    record.File = file;
    record.FileStamp = routes::StampOf(file);  // before it is read
    ICompilerScripts& scripts = ScriptService();
    const std::string marks = scripts.FontMarks();
    scripts.ResetUsedFonts();
    recording_ = &record;
    try {
      record.Record = compileRoute(j, file);
    } catch (...) {
      recording_ = nullptr;
      throw;
    }
    recording_ = nullptr;
    record.Sounds.Finish();
    record.Videos.Finish();
    record.FontMarks = scripts.FontMarks();
    scripts.SetFontMarks(OrMarks(marks, record.FontMarks));
    routes += record.Record;
    listingDue_.push_back(newRecords_.Routes.size());
    newRecords_.Routes.push_back(std::move(record));
  }
  finishWriting();
  RemoveLeftoverNumbered(folder, g->ItemCount(), true);
  WriteDeviceFile(fsys::Join(folder, "Routes.inf"), routes);
  if (CacheMode()) {
    Writer->SetFolder(folder);
    Writer->SaveDirInfo();
  }
  return record;
}

void TCompiler::TRouteOutput::Add(const std::string& file, std::string data, bool wide) {
  if (!data.empty()) produced.insert(UpperCaseAscii(file));
  files.push_back({fsys::Join(folder, file), std::move(data), wide});
}

std::string TCompiler::CompileRoute(const std::string& groupFolder, int j, const std::string& fileName,
                                    TRouteOutput& out) {
  std::string name = IntToStrZero(j, 3);
  std::string folder = fsys::Join(groupFolder, name);
  out.folder = folder;
  auto route = LoadRoute(fileName);
  if (recording_) recording_->StopsRead = StopsRead(*route);
  Step(0, route->GetTotalBusStopCount(), Tr("Компиляция маршрута"));
  if (recording_) recording_->Stops = static_cast<std::uint32_t>(route->GetTotalBusStopCount());
  std::string dirInf;
  for (int p = 0; p < route->PassageCount(); ++p) dirInf += CompilePassage(*route, p, out);
  std::string record = PadZeros(
      name + FitString(route->GetNumber() + "-" + route->GetName(), 20, false, ' ') + " \r" +
          RouteColourBytes(*route),
      32);
  if (UseDisplay) {
    for (const auto& line : route->GetMessages()) {
      AddMessage(MessageText(line));
      if (recording_) recording_->Messages.push_back(line);
    }
    std::string text = MessagesFileText();
    if (recording_) {
      recording_->MessagesSize = static_cast<std::uint32_t>(text.size());
      recording_->MessagesCrc = TCrc::Crc32Str(text, 0xFFFFFFFFu);
    }
    out.Add("Messages.txt", text, true);
    if (UseVideo) {
      TAskedVideoNames names(videos_.get(), recording_ ? &recording_->Videos : nullptr);
      out.Add("Global.pls", route->VideoPlayList().GetText(fsys::IncludeTrailingBackslash(Settings().VideoDir), &names),
            true);
    }
  }
  out.Add("Dir.inf", dirInf, false);
  return record;
}

void TCompiler::WriteRoute(TRouteOutput& out) {
  // The folder is made here rather than while the route is made, so that
  // the group folder changes only while the writer is in it (the writer
  // keeps what it knows of the folder it left last). The files are written
  // on threads of their own while the next route is made; nothing but the
  // writer looks at the folder until FinishRoute.
  fsys::CreateDir(out.folder);
  RemoveTempFiles(out.folder);
  Writer->QueueWrites();
  for (const auto& f : out.files) {
    if (f.wide)
      WriteTextFile(f.path, f.data);
    else
      WriteDeviceFile(f.path, f.data);
  }
  out.files = {};  // the writer keeps what it needs
}

void TCompiler::FinishRoute(const TRouteOutput& out) {
  Writer->Settle();
  DeleteUnproduced(out.folder, out.produced);
  if (CacheMode()) {
    Writer->SetFolder(out.folder);
    Writer->SaveDirInfo();
    Writer->PackDir(!Server);
  }
}

std::string TCompiler::CompilePassage(TRoute& route, int p, TRouteOutput& out) {
  const int count = route.GetBusStopCount(p);
  if (count == 0) return {};
  const TSetup& s = Settings();
  for (auto& l : scripts_) l.clear();
  lastScript_.fill(-1);
  int event = p * 1000;
  const int firstEvent = event;
  calendarCounter_ = 100;
  std::string zone(17, '\xFF'), zoneA = "----", zoneB = "----";
  bool pending = false;
  std::string pendingText, pendingName;
  bool first = true;
  std::string dirData, dnf = route.GetNumber() + "\r\n",
                       di3 = route.GetNumber() + "\r\n";
  const std::string destination = PassageDestination(route, p);
  const std::string header = "D00" + FitString(route.GetNumber() + " " + destination, 20, false, ' ') + "\r";
  const std::string number = route.GetNumber();

  auto programName = [&](int b, int n) { return Num(p) + Num(b) + IntToStrZero(n, 3); };
  auto writeProgram = [&](int b, int n, const std::string& prog) {
    out.Add(programName(b, n), FrameWithCrc16(prog, 2), false);
  };
  auto zoneRecord = [](const std::string& z, const std::string& a, const std::string& b) {
    return PadZeros(z + std::string(1, '\0') + a + std::string(1, '\0') + b, 32);
  };
  auto stopAt = [&](int i) {
    TBusStop* stop = route.GetBusStop(p, i);
    if (!stop || !stop->Description())
      throw ECompileError(TrFormat(Tr("Маршрут %s: остановка %s прохода %s не найдена в БД"),
                                   {number, Num(i + 1), Num(p)}));
    return stop;
  };

  TBoardPrograms programs;
  ScriptService().CompileScripts(stopAt(0)->GetScript(), programs);
  for (int b = 0; b < kBoardCount; ++b) {
    const std::string& prog = programs[0][b].empty() ? programs[2][b] : programs[0][b];
    if (prog.empty()) continue;
    scripts_[b].push_back(prog);
    lastScript_[b] = 0;
    writeProgram(b, 0, prog);
  }
  std::string refs;
  for (int i = 0; i < count; ++i) {
    SetPosition(position_ + 1);
    TBusStop* stop = stopAt(i);
    const TBusStopDescription& d = *stop->Description();
    dnf += d.GetName(0) + std::string(1, '\0');
    for (int l = 0; l < 3; ++l) di3 += d.GetName(l) + "\t";
    if (UseVideo) {
      TAskedVideoNames names(videos_.get(), recording_ ? &recording_->Videos : nullptr);
      out.Add(Num(p) + IntToStrZero(i + 1, 3) + ".pls",
            stop->VideoPlayList().GetText(fsys::IncludeTrailingBackslash(s.VideoDir), &names), true);
    }
    ScriptService().CompileScripts(stop->GetScript(), programs);
    const std::string block = StopTextBlock(d.GetName(0));
    for (int e = 0; e < 3; ++e) {
      std::string sounds = AddSoundLines(*stop->Events().GetPlayList(e));
      if (Calendar && Calendar->Event == e) {
        if (++calendarCounter_ > s.CalendarSkip) {
          calendarCounter_ = 0;
          sounds += "S\r";
        }
      }
      bool changed = refs.empty();
      for (int b = 0; b < kBoardCount; ++b) {
        const std::string& prog = programs[e][b];
        if (prog.empty()) continue;
        if (scripts_[b].empty())
          throw ECompileError(
              TrFormat(Tr("Маршрут %s содержит ошибки, перегенерируйте сценарии табло."), {number}));
        if (prog != scripts_[b].back()) {
          changed = true;
          scripts_[b].push_back(prog);
          lastScript_[b] = static_cast<int>(scripts_[b].size()) - 1;
          writeProgram(b, lastScript_[b], prog);
        }
      }
      if (changed) {
        refs.clear();
        for (int b = 0; b < kBoardCount; ++b) {
          if (lastScript_[b] < 0) continue;
          std::string frame = FrameWithCrc16(scripts_[b][lastScript_[b]], 2);
          refs += "T" + programName(b, lastScript_[b]) + frame.substr(frame.size() - 2) + "\r";
        }
        changed = !refs.empty();
      }
      if (i == 0 && e < 2) sounds.clear();
      if (sounds.empty() && e != 2 && !changed) continue;
      // Emit the event.
      if (pending) {
        std::string text = block + header + DefaultEventTexts[e];
        pendingText = first ? text + pendingText : pendingText + text;
        first = false;
        out.Add(pendingName, pendingText + "W\r", false);
      }
      pending = true;
      pendingText = refs + sounds;
      pendingName = IntToStrZero(event, 4) + ".evt";
      const std::string n = IntToStrZero(event, 4);
      di3 += n + ";";
      if (e == 2) {
        dnf += ".\r\n";
        di3 += "\r\n";
      } else {
        dnf += "-";
      }
      if (e == 0) {
        dirData += zoneRecord(zone, zoneA, n);
        zone.assign(17, '\xFF');
        zoneA = zoneB = "----";
      } else if (e == 1) {
        if (zoneA != "----") dirData += zoneRecord(zone, zoneA, zoneB);
        dirData += zoneRecord(stop->GetZoneRecord1(), n, "----");
        zone.assign(17, '\xFF');
        zoneA = zoneB = "----";
      } else {
        if (zoneA != "----") dirData += zoneRecord(zone, zoneA, zoneB);
        zone = stop->GetZoneRecord2();
        zoneA = n;
        zoneB = "----";
      }
      ++event;
    }
  }
  if (zoneA != "----") dirData += zoneRecord(zone, zoneA, zoneB);
  if (pending) out.Add(pendingName, pendingText + DefaultEventTexts[3] + "W\r", false);

  out.Add(Num(p) + ".dir", dirData, false);
  out.Add(Num(p) + ".dnf", dnf, true);
  out.Add(Num(p) + ".di3", FrameWithCrc16(di3, 2), false);
  int next = p + 1;
  if (next >= route.PassageCount() || route.GetBusStopCount(next) == 0) next = 0;
  std::string record = PadZeros(Num(p) + std::string(2, '\0') + FitString(destination, 20, false, ' ') +
                                    " \r" + IntToStrZero(event - firstEvent - 1, 3) + Num(next),
                                32);
  if (UseExtSound && !route.GetExtSounds(p).Empty()) {
    const TPlayList& ext = route.GetExtSounds(p);
    for (const auto& item : ext.Items()) {
      if (!item) continue;
      const bool file = item->Kind() == TPlaylistItemKind::File;
      if (recording_ && !item->GetFileName().empty()) {
        // What the joined file is made of (ResolveRelativePath as ConcatBytes).
        std::string used = item->GetFileName();
        if (!s.WorkDir.empty()) used = ResolveRelativePath(used, s.WorkDir);
        recording_->ExtSounds.push_back({used, file, routes::StampOf(used)});
      }
      if (!file) continue;
      std::string full = ResolveRelativePath(item->GetFileName(), s.WorkDir);
      if (!fsys::FileExists(full)) missing_.insert(full);
    }
    // Compared with what the medium holds like every other file, so that an
    // unchanged route is neither rewritten nor packed again.
    out.Add(Num(p) + ".mp3", ext.ConcatBytes(s.WorkDir), false);
  }
  if (UseSpCity) out.Add(Num(p) + ".cit", FrameWithCrc16(route.SpCity + Num(p), 2), false);
  return record;
}
