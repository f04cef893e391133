// Makes the sample working folder of examples/program with the program's own
// writers: "Peltrano.ini", "WorkDir\Setup.cfg", "WorkDir\BusStops.db", the
// route files, the project "Sample.prj", the STOP script "WorkDir\stop.prg"
// and "WorkDir\Sounds\sounds.txt", the
// list of short sound files that tools/make-sample-sounds.sh speaks with
// espeak-ng at set-up time (the sounds themselves are not kept in the
// repository).
//
// Usage: mksample PROGRAM_FOLDER   (run from anywhere; the folder must hold
// "Tablo.ini" and the fonts under "Fonts").
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boards/ScriptService.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/IniFile.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"

namespace {

struct TStopData {
  const char* name;    // UTF-8
  const char* sound;   // file stem under Sounds
  double lat, lon;
  bool key;
};

// A small made-up town; coordinates near nowhere in particular.
const TStopData kStops[] = {
    {"Вокзал", "vokzal", 56.1000, 40.1000, true},
    {"Центральная площадь", "ploshad", 56.1040, 40.1080, true},
    {"Улица Лесная", "lesnaya", 56.1085, 40.1150, false},
    {"Больница", "bolnica", 56.1120, 40.1230, false},
    {"Парк Победы", "park", 56.1165, 40.1310, true},
    {"Школа", "shkola", 56.0960, 40.0950, false},
    {"Рынок", "rynok", 56.0925, 40.0880, false},
};

std::string Cp(const char* utf8) { return enc::FromUtf8(utf8); }

// A stop's board script: the route number on the front board (the same at
// every stop, so one program per passage), the stop name on the side board
// at the stop.
std::string StopScript(TScriptService& s, const std::string& number, const std::string& stop) {
  s.AdditionalMode = false;
  s.CreateDefaultScript();
  TStrNode& root = s.Root();
  for (int e = 0; e < root.Count(); ++e) {
    TStrNode* event = root.GetChild(e);
    for (int b = 0; b < event->Count(); ++b) {
      TStrNode* board = event->GetChild(b);
      if (board->Value == 0) s.AddTextItem(board, "/F001" + number, 0x12, 4, 0x0300, "0700", 1);
      if (board->Value == 1 && e == 2) s.AddTextItem(board, "/F001" + stop, 0x12, 5, 0x0300, "0700", 0);
    }
  }
  std::string xml;
  s.SaveScripts("", xml);
  return xml;
}

// The STOP script ("stop.prg"): what the boards show when the driver is
// asked to stop, one text per board at departure. Saved as the script editor
// saves script files (UTF-8).
bool WriteStopScript(TScriptService& s, const std::string& fileName) {
  s.AdditionalMode = false;
  s.CreateDefaultScript();
  TStrNode* departure = s.Root().GetChild(0);
  const char* texts[] = {"СТОП", "Остановка по требованию", "СТОП", "Остановка"};
  for (int b = 0; departure && b < departure->Count(); ++b) {
    TStrNode* board = departure->GetChild(b);
    if (board->Value >= 0 && board->Value < 4)
      s.AddTextItem(board, "/F001" + Cp(texts[board->Value]), 0x12, board->Value == 1 ? 5 : 4, 0x0300, "0700", 1);
  }
  std::string xml;
  return s.SaveScripts(fileName, xml);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mksample PROGRAM_FOLDER\n";
    return 2;
  }
  const std::string prog = fsys::ExcludeTrailingBackslash(fsys::ProgramPath(argv[1]));
  const std::string work = prog + "\\WorkDir";
  fsys::ForceDirectories(work + "\\Sounds");
  InitOptions(prog);

  TScriptService& scripts = ScriptService();
  scripts.StartDir = prog;
  scripts.LoadFonts();

  // Peltrano.ini: version 2; the working folder is the default one, so the
  // file names none and the sample works wherever the folder lies.
  {
    TIniFile ini(prog + "\\Peltrano.ini");
    ini.WriteInteger("Version", "Version", 2);
    std::string err;
    if (!ini.UpdateFile(&err)) {
      std::cerr << enc::ToUtf8(err) << "\n";
      return 1;
    }
  }

  // Sounds: stop names and a few service phrases; the list drives the speech script.
  std::string soundList;
  auto sound = [&](const std::string& stem, const std::string& textUtf8) {
    soundList += stem + "|" + textUtf8 + "\n";
    return ".\\Sounds\\" + stem + ".mp3";
  };
  const std::string next = sound("next", "Следующая остановка");
  const std::string doors = sound("doors", "Осторожно, двери закрываются");
  const std::string stopHere = sound("stop", "Остановка");
  const std::string ext = sound("welcome", "Добро пожаловать");

  TBusStopsDB db;
  for (const auto& s : kStops) {
    auto d = TBusStopDescription::Create();
    d->SetName(0, Cp(s.name));
    d->SetSoundFile(0, sound(s.sound, s.name));
    d->SetKey(s.key);
    d->SetPointComment(0, "Остановка"_cp);
    d->SetLat(0, s.lat);
    d->SetLon(0, s.lon);
    d->SetSize(0, 40);
    d->SetExtraSize(0, 200);
    d->SetAzimuth(0, 45);
    db.Add(d);
  }
  db.FileName = work + "\\BusStops.db";
  if (!db.Save()) return 1;

  struct TRouteData {
    const char* file;
    const char* number;
    const char* name;
    std::vector<int> stops;  // forward; backward is the reverse unless oneWay
    bool oneWay;
    int group;
  };
  const TRouteData routes[] = {
      {"Route1.bus", "1", "Вокзал - Парк Победы", {0, 1, 3, 4}, false, 0},
      {"Route12.bus", "12", "Рынок - Больница", {6, 0, 3}, false, 0},
      {"Route3K.bus", "3К", "Кольцевой", {4, 2, 5}, true, 1},
  };
  TProject project;
  project.AddGroup("Городские"_cp);
  project.AddGroup("Пригородные"_cp);
  for (const auto& r : routes) {
    TRoute route;
    route.SetNumber(Cp(r.number));
    route.SetName(Cp(r.name));
    route.SetColor(0, 1);
    route.SetColor(1, 3);
    for (int p = 0; p < (r.oneWay ? 1 : 2); ++p) {
      std::vector<int> order = r.stops;
      if (p == 1) order.assign(r.stops.rbegin(), r.stops.rend());
      for (std::size_t i = 0; i < order.size(); ++i) {
        int index;
        db.FindByName(Cp(kStops[order[i]].name), index);
        auto stop = TBusStop::CreateEmpty();
        stop->SetDescription(db.GetItem(index));
        stop->SelectPoint(0);
        const bool last = i + 1 == order.size();
        if (!last) {
          stop->Events().GetPlayList(0)->AddFile(doors);
          stop->Events().GetPlayList(1)->AddFile(next);
          stop->Events().GetPlayList(1)->AddFile(".\\Sounds\\" + std::string(kStops[order[i + 1]].sound) + ".mp3");
        }
        stop->Events().GetPlayList(2)->AddFile(stopHere);
        stop->Events().GetPlayList(2)->AddFile(db.GetItem(index)->GetSoundFile(0));
        stop->SetScript(StopScript(scripts, Cp(r.number), Cp(kStops[order[i]].name)));
        route.InsertBusStop(p, static_cast<int>(i), std::move(stop));
      }
      route.GetExtSounds(p).AddFile(ext);
    }
    std::string path = work + "\\" + r.file;
    if (!route.SaveToFile(path)) return 1;
    project.GetGroup(r.group)->AddItem(std::make_unique<TProjectItem>(path, route.GetNumber(), route.GetName()));
  }
  if (!project.SaveToFile(work + "\\Sample.prj", work)) return 1;

  // Setup.cfg: the defaults. The output folder is chosen by the user at the
  // first compile; the file names none, so it holds no path of this machine.
  TSetup setup(prog);
  setup.SetWorkDir(work);
  setup.CalendarSkip = 2;
  if (!setup.SaveCfg()) return 1;
  {
    std::string cfg, err;
    fsys::ReadFile(work + "\\Setup.cfg", cfg);
    auto at = cfg.find("<OutDir ");
    if (at != std::string::npos) {
      auto lineStart = cfg.rfind('\n', at) + 1;
      cfg.erase(lineStart, cfg.find('\n', at) + 1 - lineStart);
    }
    if (!fsys::WriteFileAtomic(work + "\\Setup.cfg", cfg, &err)) return 1;
  }

  if (!WriteStopScript(scripts, setup.StopScriptFile)) return 1;

  std::string err;
  if (!fsys::WriteFileAtomic(work + "\\Sounds\\sounds.txt", soundList, &err)) {
    std::cerr << enc::ToUtf8(err) << "\n";
    return 1;
  }
  std::cout << "sample written to " << enc::ToUtf8(work) << "\n";
  return 0;
}
