// The sample program folder (examples/program) as the board widgets see it:
// its board options and fonts loaded into a script service, and the board
// programs of one stop's script of "WorkDir\Route1.bus" compiled for the
// previews, with the font map they play with.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "boards/ScriptService.h"
#include "model/BusStop.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/TabloOptions.h"

struct TBoardSample {
  std::string Script;  // the stop's script document
  TBoardPrograms Programs;
  std::string FontMap;
  // Board b's program as a preview takes it: the record without its length byte.
  std::string Preview(int event, int board) const {
    const std::string& r = Programs[event][board];
    return r.empty() ? r : r.substr(1);
  }
};

// Loads the sample into svc (options, fonts) and compiles stop `stop` of
// passage 0. programDir is the sample folder in the program's path form.
inline TBoardSample LoadBoardSample(TScriptService& svc, const std::string& programDir, int stop = 1) {
  TBoardSample s;
  InitOptions(programDir);
  svc.StartDir = programDir;
  svc.LoadFonts();
  TBusStopsDB db(programDir + "\\WorkDir\\BusStops.db");
  TRoute route;
  if (route.LoadFromFile(programDir + "\\WorkDir\\Route1.bus", &db))
    if (const TBusStop* b = route.GetBusStop(0, stop)) s.Script = b->GetScript();
  svc.CompileScripts(s.Script, false, s.Programs);
  s.FontMap.assign(svc.UsedFonts.begin(), svc.UsedFonts.end());
  return s;
}
