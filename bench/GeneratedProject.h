// The generated project of the compile benchmarks: short sound files, a stop
// database with one point per stop, and routes of two passages whose stops
// each play three sounds and carry a small script; and board programs
// without the script service, so that a compile measures the compiler.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "compiler/Compiler.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Project.h"
#include "model/Route.h"

namespace bench {

// One program per board 0 that is the same at every stop, one per board 1
// that changes at each stop.
class TFixedScripts : public ICompilerScripts {
 public:
  void ResetUsedFonts() override {}
  void CompileScripts(const std::string& xml, TBoardPrograms& p) override {
    for (auto& e : p)
      for (auto& b : e) b.clear();
    for (int e = 0; e < 3; ++e) p[e][0] = "\x10\x42\xFF route \x43\xFA";
    p[2][1] = "\x0C\x42\xFF" + xml.substr(0, 40) + "\x43\xFA";
  }
  std::string BuildFontsData() override { return std::string(3000, 'f'); }
  void WriteUnusedFonts() override {}
  // The programs above depend on nothing but the document.
  std::string ProgramsKey() override { return "fixed"; }
  std::string FontMarks() override { return marks_; }
  void SetFontMarks(const std::string& marks) override { marks_ = marks; }

 private:
  std::string marks_;
};

constexpr int kDbStops = 600;

// sounds files "s<i>.mp3" of about 2 KB in folder.
inline void MakeSounds(const std::filesystem::path& folder, int sounds) {
  std::filesystem::create_directories(folder);
  const std::string bytes(2000, 's');
  for (int i = 0; i < sounds; ++i) {
    std::ofstream f(folder / ("s" + std::to_string(i) + ".mp3"), std::ios::binary);
    f << i << bytes;
  }
}

inline void MakeStops(TBusStopsDB& db, int count = kDbStops) {
  for (int i = 0; i < count; ++i) {
    auto d = TBusStopDescription::Create();
    d->SetName(0, "Остановка "_cp + std::to_string(i));
    d->SetPointComment(0, "p");
    d->SetLat(0, 55 + i * 0.001);
    d->SetLon(0, 37);
    d->SetSize(0, 40);
    d->SetExtraSize(0, 150);
    db.Add(d);
  }
}

// Route files "r<n>.bus" in work (program path), listed in the project's
// first group; the stops' sounds are ".\snd\s<i>.mp3" in turn.
inline void MakeRoutes(const std::string& work, TBusStopsDB& db, TProject& project, int routes,
                       int stops, int sounds) {
  if (project.GroupCount() == 0) project.AddGroup("Группа"_cp);
  int sound = 0;
  for (int r = 0; r < routes; ++r) {
    TRoute route;
    route.SetNumber(std::to_string(r));
    route.SetName("Маршрут"_cp);
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < stops; ++i) {
        auto stop = TBusStop::CreateEmpty();
        stop->SetDescription(db.GetItem((r * 7 + p * 60 + i) % db.Count()));
        stop->SelectPoint(0);
        for (int e = 0; e < 3; ++e)
          stop->Events().GetPlayList(e)->AddFile(".\\snd\\s" + std::to_string(sound++ % sounds) +
                                                 ".mp3");
        stop->SetScript("<TabloScripts>" + std::to_string(i) + "</TabloScripts>");
        route.InsertBusStop(p, i, std::move(stop));
      }
    const std::string path = fsys::Join(work, "r" + std::to_string(r) + ".bus");
    route.SaveToFile(path);
    project.GetGroup(0)->AddItem(
        std::make_unique<TProjectItem>(path, route.GetNumber(), route.GetName()));
  }
}

}  // namespace bench
