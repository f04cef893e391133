/*
 * Keeps the program's settings in the global Setup: folder paths, sound playlists, board text
 * templates, brightness tables and a few options, read at start and written back on save.
 * InitSetup builds TSetup, whose constructor calls Load. Load takes WorkDir from Peltrano.ini,
 * then reads WorkDir\Setup.cfg when the ini says version 2, and falls back to the ini's older
 * sections otherwise. LoadCfg reads each part of Setup.cfg separately, so a faulty part is only
 * reported and the rest still loads. The file name in cfgNotFullyRead_ links the two sides:
 * SaveCfg keeps a backup copy of such a file before overwriting it.
 */
#include "model/uSetup.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/IniFile.h"
#include "model/LangStrings.h"
#include "model/LocaleText.h"
#include "model/MessageDB.h"
#include "model/MessageSink.h"
#include "model/SafeFile.h"
#include "model/Xml.h"
#include "model/Tr.h"

// Owned here and created by InitSetup; empty until then.
std::unique_ptr<TSetup> Setup;

namespace {

constexpr std::uint8_t kDefaultBrightness = 70;
constexpr std::int32_t kDefaultLineTime = 20;
// Setup.cfg keeps five option bits per board; the older ini form keeps only three (0x07).
constexpr std::uint8_t kOptionMask = 0x1F;  // options 0..4

// Keeps the low 8 bits of a stored number, so an out-of-range value wraps instead of failing: 300
// (0x12C) becomes 44 (0x2C), and -1 becomes 255.
std::uint8_t LowByte(long long v) { return static_cast<std::uint8_t>(v & 0xFF); }

// A required whole number ("Index"): EConvertError when absent or not a number.
int RequiredInt(const pugi::xml_node& node, const char* name) {
  auto v = xml::Attr(node, name);
  if (!v)
    throw EConvertError(errtext::MissingAttributeText(node.name(), name));
  return static_cast<int>(VarTextToInt(*v));
}

// Yields def when the attribute is absent.
int IntAttr(const pugi::xml_node& node, const char* name, int def) {
  return OleVarToIntDef(xml::Attr(node, name), def);
}

// A folder as written in a settings file, in the program's form: a file
// edited by hand or written on another system may hold "/" separators, and
// every path made from the folder (a sound's, compared with the working
// folder to find its relative form) must agree with it.
std::string FolderFromSettings(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string StrAttr(const pugi::xml_node& node, const char* name, const std::string& def) {
  return OleVarToStrDef(xml::Attr(node, name), def);
}

// Reads one part of the file; a fault in it is noted and the rest goes on.
void ReadPart(std::string& problems, const std::function<void()>& part) {
  // Only std::exception is caught: a thrown value of any other type still leaves the whole load.
  try {
    part();
  } catch (const std::exception& e) {
    // Messages from several parts are joined one per line, in the order the parts were read.
    if (!problems.empty()) problems += "\n";
    problems += e.what();
  }
}

// Thrown from inside a ReadPart part, so its text is reported and only that part is skipped.
class EBadIndex : public std::runtime_error {
 public:
  EBadIndex(const pugi::xml_node& node, int index)
      : std::runtime_error(errtext::IndexOutOfRangeText(node.name(), index)) {}
};

}  // namespace

// Built-in lines exist only for language 0, slots 0 to 4, and events 0, 2 and 3; every other
// combination gets an empty line. The UTF-8 literals are converted to the model's code page 1251.
std::string DefaultTemplateLine(int event, int language, int slot) {
  if (language != 0 || slot < 0 || slot > 4) return "";
  static const char* kDeparture[5] = {
      "Cледует по маршруту №%num% до конечной остановки %end_stop%",  // Latin C first
      "Следующая остановка - %next_stop%", "%time%  %date%", "В салоне:%t_in%", "На улице:%t_out%"};
  static const char* kAtStop[5] = {
      "Cледует по маршруту №%num% до конечной остановки %end_stop%",  // Latin C first
      "Остановка - %stop%. Следующая - %next_stop%", "%time%  %date%", "В салоне:%t_in%",
      "На улице:%t_out%"};
  switch (event) {
    case 0:
      return enc::FromUtf8(kDeparture[slot]);
    case 2:
      return enc::FromUtf8(kAtStop[slot]);
    case 3:
      // Event 3 has a line only in slot 0.
      return slot == 0 ? "Остановка - %stop%, конечная."_cp : "";
    default:
      return "";
  }
}

// Layout of the 48 bytes: 0 to 15 are Light, 16 is Speed, 17 is FixedValue, 18 and 19 are bit
// masks from Control, 20 to 43 are Clock, and 44 to 47 stay zero.
std::array<std::uint8_t, 48> TBrightnessTab::GetBytes() const {
  std::array<std::uint8_t, 48> b{};
  for (int i = 0; i < 16; ++i) b[i] = Light[i];
  b[16] = Speed;
  b[17] = FixedValue;
  for (int i = 0; i < 8; ++i) {
    // A Control value of 1 sets bit i of byte 18, and 2 sets bit i of byte 19; any other value
    // sets neither. For example, Control {1, 2, 0, ...} gives b[18] = 0x01 and b[19] = 0x02.
    if (Control[i] == 1) b[18] |= static_cast<std::uint8_t>(1u << i);
    if (Control[i] == 2) b[19] |= static_cast<std::uint8_t>(1u << i);
  }
  for (int i = 0; i < 24; ++i) b[20 + i] = Clock[i];
  return b;
}

// The trailing backslash is removed first, so each folder is joined with exactly one "\\".
TSetup::TSetup(const std::string& appDir)
    : AppDir(fsys::ExcludeTrailingBackslash(appDir)) {
  WorkDir = AppDir + "\\WorkDir";
  VideoDir = AppDir + "\\Video";
  ImagesDir = AppDir + "\\Images";
  OutDir = AppDir + "\\Out";
  FlipScriptFile = WorkDir + "\\flip.prg";
  StopScriptFile = WorkDir + "\\stop.prg";
  // The defaults above must be set first: Load reads them back as fallbacks.
  Load();
}

// The script paths and the message database follow WorkDir, so setting the folder also reloads
// messages.db from it.
void TSetup::SetWorkDir(const std::string& folder) {
  WorkDir = folder;
  FlipScriptFile = WorkDir + "\\flip.prg";
  StopScriptFile = WorkDir + "\\stop.prg";
  const std::string messages = WorkDir + "\\messages.db";
  TMessageDB& db = TMessageDB::GetDefault();
  // Each failure is only reported: the folder is set either way.
  if (db.LoadFromFile(messages)) return;
  if (db.LoadFailed())
    ShowError(TrFormat(Tr("Файл сообщений %s не удалось прочитать. Он не будет перезаписан, пока его не восстановят."),
                       {errtext::ShownPath(messages)}));
  else
    ShowError(TrFormat(Tr("Файл сообщений %s прочитан не полностью: пропущено записей: %s. Перед сохранением его копия будет сохранена."),
                       {errtext::ShownPath(messages), std::to_string(db.SkippedEntries())}));
}

// Changing OutDir rewrites both the ini and Setup.cfg, because OutDir is stored in Setup.cfg.
bool TSetup::SetOutDir(const std::string& folder) {
  // The same folder again leaves the settings files as they are.
  if (OutDir == folder) return true;
  OutDir = folder;
  return Save(true);
}

std::string TSetup::GetFullPath(const std::string& path) const { return ResolveRelativePath(path, WorkDir); }

std::string TSetup::GetRelativePath(const std::string& path) const { return MakeRelativePath(path, WorkDir); }

void TSetup::Load() {
  TIniFile ini(AppDir + "\\Peltrano.ini");
  // A missing Version counts as 1, which makes Load read the older ini form.
  const long long version = ini.ReadInteger("Version", "Version", 1);
  SetWorkDir(FolderFromSettings(ini.ReadString("Dirs", "WorkDir", WorkDir)));
  // A stored WorkDir that no longer exists falls back to AppDir\WorkDir, and that folder's
  // messages are loaded again.
  if (!fsys::DirectoryExists(WorkDir)) SetWorkDir(AppDir + "\\WorkDir");
  if (version == 2) {
    std::string problems;
    bool read = LoadCfg(&problems);
    if (!problems.empty())
      ShowError(TrFormat(Tr("Файл настроек %s прочитан не полностью:\n%s"), {errtext::ShownPath(WorkDir + "\\Setup.cfg"), problems}));
    // When LoadCfg returns true, its reported problems do not trigger the fallback. Only a
    // missing, unparsable or foreign Setup.cfg does.
    if (read) return;
  }
  LoadOlderForm(ini);
}

// The older form keeps OutDir and everything else in Peltrano.ini. Sections TemplPL1 to TemplPL4
// fill playlists 0 to 3, and the language lines fill only Templates[3].
void TSetup::LoadOlderForm(const TIniFile& ini) {
  OutDir = FolderFromSettings(ini.ReadString("Dirs", "OutDir", OutDir));
  for (int n = 1; n <= 4; ++n) {
    const std::string section = "TemplPL" + std::to_string(n);
    TPlayList& list = SoundTemplates.GetPlayList(n - 1);
    // A count far beyond any real template is a broken file, not a list to build.
    const long long count = std::min<long long>(ini.ReadInteger(section, "Count", 0), 65536);
    list.Clear();
    for (long long j = 0; j < count; ++j) list.AddText(ini.ReadString(section, "El" + std::to_string(j), ""));
  }
  for (int i = 0; i <= 2; ++i) {
    Templates[i].Type = LowByte(ini.ReadInteger("ScriptType", "Type" + std::to_string(i), 1));
    // The older form keeps only three option bits.
    Templates[i].Options = LowByte(ini.ReadInteger("ScriptType", "Options" + std::to_string(i), 0)) & 0x07;
  }
  // Sets the default time for every template line that has no "LangTemplates_pause" entry of its
  // own.
  const long long pause = ini.ReadInteger("LangTemplates", "Pause", kDefaultLineTime);
  for (int e = 0; e < kTemplateEvents; ++e)
    for (int l = 0; l < 3; ++l)
      for (int s = 0; s < kTemplateSlots; ++s) {
        // The key is the language digit followed by the slot number: language 1, slot 2 gives
        // "templ12".
        const std::string key = "templ" + std::to_string(l) + std::to_string(s);
        TTemplateStr& line = Templates[3].Str[e][l][s];
        line.S = ini.ReadString("LangTemplates_evt" + std::to_string(e), key, DefaultTemplateLine(e, l, s));
        line.Time = static_cast<std::int32_t>(ini.ReadInteger("LangTemplates_pause" + std::to_string(e), key, pause));
      }
  auto& b = BrightnessTab;
  for (int i = 0; i < 16; ++i)
    b.Light[i] = LowByte(ini.ReadInteger("Brightness", "Light" + std::to_string(i), kDefaultBrightness));
  for (int i = 0; i < 24; ++i)
    b.Clock[i] = LowByte(ini.ReadInteger("Brightness", "Clock" + std::to_string(i), kDefaultBrightness));
  // Only the first four Control entries are read here; the others keep their current values.
  for (int i = 0; i < 4; ++i) b.Control[i] = LowByte(ini.ReadInteger("Brightness", "Control" + std::to_string(i), 0));
  b.Speed = LowByte(ini.ReadInteger("Brightness", "Speed", 1));
  b.FixedValue = LowByte(ini.ReadInteger("Brightness", "FixedValue", kDefaultBrightness));
  MaxLangs = LowByte(ini.ReadInteger("Langs", "MaxLangs", MaxLangs));
  LangPause = LowByte(ini.ReadInteger("Langs", "LangPause", LangPause));
  // The older form defaults to 0 skipped calendar entries, while Setup.cfg defaults to 10.
  CalendarSkip = static_cast<std::int32_t>(ini.ReadInteger("Calendar", "Skip", 0));
}

// Returns false when Setup.cfg is absent, unreadable, or has no Setup element. Returns true once
// the root is found, even if some parts failed. Those failures go to *problemsOut and mark the
// file in cfgNotFullyRead_.
bool TSetup::LoadCfg(std::string* problemsOut) {
  const std::string fileName = WorkDir + "\\Setup.cfg";
  if (fsys::IsDanglingLink(fsys::NativePath(fileName))) {
    // Told about; the save then finds no file to keep a copy of and writes nothing.
    cfgNotFullyRead_ = fileName;
    if (problemsOut) *problemsOut = Tr("это символическая ссылка на файл, которого нет");
    return false;
  }
  // A file that does not exist is not an error and leaves cfgNotFullyRead_ as it was.
  if (!fsys::FileExists(fileName)) return false;
  pugi::xml_document doc;
  std::string problems;
  if (!xml::LoadFile(fileName, doc, &problems)) {
    cfgNotFullyRead_ = fileName;
    if (problemsOut) *problemsOut = problems;
    return false;
  }
  pugi::xml_node root = doc.child("Setup");
  if (!root) {
    // Another kind of file: told about, and kept before it is replaced.
    cfgNotFullyRead_ = fileName;
    if (problemsOut) *problemsOut = errtext::NoElementText("Setup");
    return false;
  }

  // Without an OutDir element, the current OutDir stays. A relative path is resolved against
  // WorkDir.
  if (pugi::xml_node n = root.child("OutDir"))
    ReadPart(problems, [&] { OutDir = GetFullPath(FolderFromSettings(StrAttr(n, "Path", OutDir))); });

  if (pugi::xml_node n = root.child("SoundTemplates")) {
    // Only the playlists named by an Index are cleared and refilled; the others keep what they
    // held. Elements with an empty Value are dropped.
    for (pugi::xml_node pl : n.children()) {
      if (pl.type() != pugi::node_element) continue;
      ReadPart(problems, [&] {
        const int index = RequiredInt(pl, "Index");
        if (index < 0 || index >= TSoundTemplatesForEvents::kCount) throw EBadIndex(pl, index);
        TPlayList& list = SoundTemplates.GetPlayList(index);
        list.Clear();
        for (pugi::xml_node el : pl.children()) {
          if (el.type() != pugi::node_element) continue;
          std::string value = StrAttr(el, "Value", "");
          if (!value.empty()) list.AddText(value);
        }
      });
    }
  }

  // Every board's colours, options and lines are reset to defaults before the Tablo entries are
  // read. Boards that are not inner also get Type 0, and their lines are left as they were.
  for (int b = 0; b < kBoardCount; ++b) {
    TScriptTemplate& t = Templates[b];
    t.NumberColor = t.StopColor = t.ListColor = "0700";
    t.Options = 0;
    if (!TabloIsInner[b]) {
      t.Type = 0;
      continue;
    }
    for (int e = 0; e < kTemplateEvents; ++e)
      for (int l = 0; l < 3; ++l)
        for (int s = 0; s < kTemplateSlots; ++s) t.Str[e][l][s] = {DefaultTemplateLine(e, l, s), kDefaultLineTime};
  }

  // Defaults, replaced only by the attributes that are present.
  MaxLangs = 1;
  LangPause = 3;
  if (pugi::xml_node n = root.child("TabloTemplates")) {
    ReadPart(problems, [&] { MaxLangs = LowByte(IntAttr(n, "MaxLangs", 1)); });
    ReadPart(problems, [&] { LangPause = LowByte(IntAttr(n, "LangPause", 3)); });
    for (pugi::xml_node tablo : n.children()) {
      if (tablo.type() != pugi::node_element) continue;
      ReadPart(problems, [&] {
        const int b = RequiredInt(tablo, "Index");
        if (b < 0 || b >= kBoardCount) throw EBadIndex(tablo, b);
        // Read into a copy: a board whose entry is faulty keeps its defaults.
        TScriptTemplate t = Templates[b];
        t.Type = LowByte(IntAttr(tablo, "Type", 1));
        // A stored value wider than five bits loses its upper bits here, just as SaveCfg masks it.
        t.Options = LowByte(IntAttr(tablo, "Options", 0)) & kOptionMask;
        t.NumberColor = StrAttr(tablo, "NumberColor", "0700");
        t.StopColor = StrAttr(tablo, "StopColor", "0700");
        t.ListColor = StrAttr(tablo, "ListColor", "0700");
        Templates[b] = t;
        // A faulty event or language costs only its own lines: the board's
        // other lines, the user's work, are kept.
        if (pugi::xml_node str = tablo.child("StrTemplates")) {
          for (pugi::xml_node event : str.children()) {
            if (event.type() != pugi::node_element) continue;
            ReadPart(problems, [&] {
              const int e = RequiredInt(event, "Index");
              if (e < 0 || e >= kTemplateEvents) throw EBadIndex(event, e);
              for (pugi::xml_node lang : event.children()) {
                if (lang.type() != pugi::node_element) continue;
                ReadPart(problems, [&] {
                  const int l = RequiredInt(lang, "Index");
                  if (l < 0 || l >= 3) throw EBadIndex(lang, l);
                  // The stored lines come back packed from slot 0 in their order.
                  std::array<TTemplateStr, kTemplateSlots> lines;
                  for (int s = 0; s < kTemplateSlots; ++s) {
                    pugi::xml_node line = xml::ChildAt(lang, s);
                    lines[s] = line ? TTemplateStr{StrAttr(line, "string", ""), IntAttr(line, "time", 0)}
                                    : TTemplateStr{};
                  }
                  // Copied only after every slot has been read, so a throw part-way leaves this
                  // language's lines unchanged.
                  for (int s = 0; s < kTemplateSlots; ++s) Templates[b].Str[e][l][s] = lines[s];
                });
              }
            });
          }
        }
      });
    }
  }

  // Defaults are set first, so a missing element or attribute falls back to these values.
  auto& bt = BrightnessTab;
  bt.Light.fill(kDefaultBrightness);
  bt.Clock.fill(kDefaultBrightness);
  bt.Control.fill(0);
  bt.Speed = 1;
  bt.FixedValue = kDefaultBrightness;
  if (pugi::xml_node n = root.child("BrightnessTab")) {
    ReadPart(problems, [&] { bt.Speed = LowByte(IntAttr(n, "Speed", 1)); });
    ReadPart(problems, [&] { bt.FixedValue = LowByte(IntAttr(n, "FixedValue", kDefaultBrightness)); });
    if (pugi::xml_node light = n.child("Light"))
      for (int i = 0; i < 16; ++i)
        ReadPart(problems, [&] { bt.Light[i] = LowByte(IntAttr(light, ("L" + std::to_string(i)).c_str(), kDefaultBrightness)); });
    if (pugi::xml_node clock = n.child("Clock"))
      for (int i = 0; i < 24; ++i)
        ReadPart(problems, [&] { bt.Clock[i] = LowByte(IntAttr(clock, ("C" + std::to_string(i)).c_str(), kDefaultBrightness)); });
    if (pugi::xml_node control = n.child("Control"))
      for (int i = 0; i < 8; ++i)
        ReadPart(problems, [&] { bt.Control[i] = LowByte(IntAttr(control, ("C" + std::to_string(i)).c_str(), 0)); });
  }

  if (SoundCond) {
    if (pugi::xml_node n = root.child("SoundCond")) {
      int read = 0;
      // At most three SoundFile elements are looked at, and a faulty one still counts toward the
      // three.
      for (pugi::xml_node f = n.child("SoundFile"); f && read < 3; f = f.next_sibling("SoundFile"), ++read) {
        ReadPart(problems, [&] {
          const int i = RequiredInt(f, "Index");
          // Indexes 1 to 3 are used directly, so SoundCondFiles[0] is never set here.
          if (i < 1 || i > 3) throw EBadIndex(f, i);
          SoundCondFiles[i] = GetFullPath(StrAttr(f, "Path", ""));
        });
      }
    }
  }

  if (UseDisplay) {
    // An element that is present but has no Path is reported, while an absent element keeps the
    // folder as it was.
    auto folder = [&](const char* name, std::string& dir) {
      if (pugi::xml_node n = root.child(name)) {
        ReadPart(problems, [&] {
          auto path = xml::Attr(n, "Path");
          if (!path)
            throw EConvertError(errtext::MissingAttributeText(name, "Path"));
          dir = FolderFromSettings(*path);
        });
      }
    };
    folder("VideoDir", VideoDir);
    folder("ImagesDir", ImagesDir);
  }

  CalendarSkip = 10;
  if (pugi::xml_node n = root.child("Calendar")) ReadPart(problems, [&] { CalendarSkip = IntAttr(n, "Skip", 10); });

  // Comparison ignores case, as for Windows paths. A clean read clears the mark only when it names
  // this same file.
  if (problems.empty()) {
    if (AnsiSameText(cfgNotFullyRead_, fileName)) cfgNotFullyRead_.clear();
  } else {
    cfgNotFullyRead_ = fileName;
  }
  if (problemsOut) *problemsOut = problems;
  return true;
}

// The ini holds only the version and WorkDir; every other setting goes to Setup.cfg. When the ini
// cannot be written, Setup.cfg is not written either.
bool TSetup::Save(bool withCfg) {
  TIniFile ini(AppDir + "\\Peltrano.ini");
  ini.WriteInteger("Version", "Version", 2);
  ini.WriteString("Dirs", "WorkDir", WorkDir);
  std::string err;
  if (!ini.UpdateFile(&err)) {
    ShowError(err);
    return false;
  }
  return withCfg ? SaveCfg() : true;
}

bool TSetup::SaveCfg() {
  const std::string fileName = WorkDir + "\\Setup.cfg";
  std::string err;
  // A file that was only partly read is copied before being replaced. When the copy fails, nothing
  // is written, so its contents are not lost.
  if (!cfgNotFullyRead_.empty() && AnsiSameText(cfgNotFullyRead_, fileName) && fsys::FileExists(fileName)) {
    if (!KeepBackupAndTell(fileName,
                           Tr("Файл настроек был прочитан не полностью. Его прежнее содержимое сохранено в %s"),
                           Tr("Файл настроек прочитан не полностью, и его копию сохранить не удалось: %s")))
      return false;
  }

  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Setup");
  // OutDir is written as held, while the matching read resolves it against WorkDir.
  xml::SetAttr(root.append_child("OutDir"), "Path", OutDir);

  pugi::xml_node sound = root.append_child("SoundTemplates");
  for (int i = 0; i < 4; ++i) {
    pugi::xml_node pl = sound.append_child("Playlist");
    xml::SetAttr(pl, "Index", i);
    // Playlist items are stored relative to WorkDir.
    for (const auto& item : SoundTemplates.GetPlayList(i).Items())
      xml::SetAttr(pl.append_child("Element"), "Value", item->MakeRelative(WorkDir)->ToText());
  }

  pugi::xml_node tt = root.append_child("TabloTemplates");
  xml::SetAttr(tt, "MaxLangs", unsigned{MaxLangs});
  xml::SetAttr(tt, "LangPause", unsigned{LangPause});
  for (int b = 0; b < kBoardCount; ++b) {
    const TScriptTemplate& t = Templates[b];
    pugi::xml_node tablo = tt.append_child("Tablo");
    xml::SetAttr(tablo, "Index", b);
    xml::SetAttr(tablo, "Type", unsigned{t.Type});
    // Masked here too, so no more than five option bits are ever stored.
    xml::SetAttr(tablo, "Options", unsigned{static_cast<std::uint8_t>(t.Options & kOptionMask)});
    xml::SetAttr(tablo, "NumberColor", t.NumberColor);
    xml::SetAttr(tablo, "StopColor", t.StopColor);
    xml::SetAttr(tablo, "ListColor", t.ListColor);
    // Every board gets a StrTemplates element, but only inner boards get lines in it. On reading,
    // an empty one leaves that board's lines as their defaults.
    pugi::xml_node str = tablo.append_child("StrTemplates");
    if (!TabloIsInner[b]) continue;
    for (int e = 0; e < kTemplateEvents; ++e) {
      pugi::xml_node event = str.append_child("Event");
      xml::SetAttr(event, "Index", e);
      for (int l = 0; l < 3; ++l) {
        pugi::xml_node lang = event.append_child("Language");
        xml::SetAttr(lang, "Index", l);
        for (const TTemplateStr& line : t.Str[e][l]) {
          // Lines with no time or no text are left out, so the stored lines are packed, and
          // LoadCfg reads them back from slot 0.
          if (line.Time == 0 || line.S.empty()) continue;
          pugi::xml_node s = lang.append_child("TemplateStr");
          xml::SetAttr(s, "time", line.Time);
          xml::SetAttr(s, "string", line.S);
        }
      }
    }
  }

  const auto& bt = BrightnessTab;
  pugi::xml_node bn = root.append_child("BrightnessTab");
  xml::SetAttr(bn, "Speed", unsigned{bt.Speed});
  xml::SetAttr(bn, "FixedValue", unsigned{bt.FixedValue});
  pugi::xml_node light = bn.append_child("Light");
  for (int i = 0; i < 16; ++i) xml::SetAttr(light, ("L" + std::to_string(i)).c_str(), unsigned{bt.Light[i]});
  pugi::xml_node clock = bn.append_child("Clock");
  for (int i = 0; i < 24; ++i) xml::SetAttr(clock, ("C" + std::to_string(i)).c_str(), unsigned{bt.Clock[i]});
  pugi::xml_node control = bn.append_child("Control");
  for (int i = 0; i < 8; ++i) xml::SetAttr(control, ("C" + std::to_string(i)).c_str(), unsigned{bt.Control[i]});

  if (SoundCond) {
    pugi::xml_node sc = root.append_child("SoundCond");
    for (int i = 1; i <= 3; ++i) {
      pugi::xml_node f = sc.append_child("SoundFile");
      xml::SetAttr(f, "Index", i);
      // Stored relative to WorkDir; LoadCfg resolves it back with GetFullPath.
      xml::SetAttr(f, "Path", GetRelativePath(SoundCondFiles[i]));
    }
  }
  if (UseDisplay) {
    xml::SetAttr(root.append_child("VideoDir"), "Path", VideoDir);
    xml::SetAttr(root.append_child("ImagesDir"), "Path", ImagesDir);
  }
  xml::SetAttr(root.append_child("Calendar"), "Skip", CalendarSkip);

  // When the write fails, cfgNotFullyRead_ stays set, so the next save tries the backup again.
  if (!xml::SaveFile(doc, fileName, xml::TIndent::Tab, &err)) {
    ShowError(err);
    return false;
  }
  if (AnsiSameText(cfgNotFullyRead_, fileName)) cfgNotFullyRead_.clear();
  return true;
}

// Options are set up before TSetup is built, because its constructor loads the settings at once.
void InitSetup(const std::string& programDir) {
  InitOptions(programDir);
  Setup = std::make_unique<TSetup>(programDir);
}
