// The display-board scripts of a route made from the eight board templates
// of the settings: one stop's script, every stop's script with the programs
// that repeat from one stop to the next removed, a route file regenerated
// whole, and which program each board preview shows at a stop.
//
// The script service is reached through a small interface, so that the
// generation rules can be tried without fonts; the program passes its own
// service. Everything runs in the window thread: the service, the options
// and the settings are process-wide and not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "boards/ScriptService.h"
#include "boards/StopScripts.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"

class TBusStop;
class TBusStopsDB;
class TProject;
class TRoute;

// What route generation needs of the script service.
class IRouteScriptService {
 public:
  virtual ~IRouteScriptService() = default;
  // As GenerateStopScripts (boards/StopScripts.h): false, with *error set,
  // when the templates cannot be turned into a script.
  virtual bool GenerateStopScripts(const std::vector<const TBusStop*>& stops, int index,
                                   const std::string& number,
                                   const std::array<TScriptTemplate, kBoardCount>& templates,
                                   const std::array<std::string, 3>& startNames,
                                   const std::array<std::string, 3>& endNames, std::string& result,
                                   std::string* error) = 0;
  // The programs of a script document, all empty when it cannot be read.
  virtual void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) = 0;
  // The document without the given board's part under the given event.
  virtual std::string ClearBoardScript(const std::string& xmlText, int event, int board) = 0;
  // As GenerateStopScripts, the result then without the board programs that
  // repeat what their board shows already: previous holds the program each
  // board shows before the stop and receives what it shows after it. This
  // one does it through the three calls above.
  virtual bool GenerateStopScriptsWithoutRepeats(
      const std::vector<const TBusStop*>& stops, int index, const std::string& number,
      const std::array<TScriptTemplate, kBoardCount>& templates,
      const std::array<std::string, 3>& startNames, const std::array<std::string, 3>& endNames,
      std::array<std::string, kBoardCount>& previous, std::string& result, std::string* error);
  // The boards (bit b for board b) whose programs a script may hold: a
  // board left out has none in it. This one names every board.
  virtual std::uint32_t BoardsThatMayPlay(const std::string& xmlText);
};

// The script with every program that repeats what its board showed last
// removed through the service's calls; previous holds what each board shows
// after the script.
std::string WithoutRepeats(const std::string& script, IRouteScriptService& service,
                           std::array<std::string, kBoardCount>& previous);

// A script service seen through the interface, generating with the options
// it was given.
class TScriptServiceRouteScripts : public IRouteScriptService {
 public:
  TScriptServiceRouteScripts(TScriptService& service, TStopScriptOptions options)
      : service_(service), options_(std::move(options)) {}
  // The program's service with the options and settings as they are now.
  static TScriptServiceRouteScripts Current();

  bool GenerateStopScripts(const std::vector<const TBusStop*>& stops, int index,
                           const std::string& number,
                           const std::array<TScriptTemplate, kBoardCount>& templates,
                           const std::array<std::string, 3>& startNames,
                           const std::array<std::string, 3>& endNames, std::string& result,
                           std::string* error) override;
  void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) override;
  std::string ClearBoardScript(const std::string& xmlText, int event, int board) override;
  // The script just generated is compiled and cleared on the service's tree
  // as it was printed, instead of being read back from its text each time.
  bool GenerateStopScriptsWithoutRepeats(
      const std::vector<const TBusStop*>& stops, int index, const std::string& number,
      const std::array<TScriptTemplate, kBoardCount>& templates,
      const std::array<std::string, 3>& startNames, const std::array<std::string, 3>& endNames,
      std::array<std::string, kBoardCount>& previous, std::string& result,
      std::string* error) override;
  std::uint32_t BoardsThatMayPlay(const std::string& xmlText) override;

 private:
  TScriptService& service_;
  TStopScriptOptions options_;
};

// The settings a route's scripts are made from.
struct TRouteScriptSettings {
  std::array<TScriptTemplate, kBoardCount> Templates{};
  // Boards that show the route's ends or number keep them at every stop;
  // otherwise only the first stop of a passage shows them.
  bool UseFlipScript = false;
  // The settings' templates and the "UseFlipScript" option as they are now.
  static TRouteScriptSettings Current(const TSetup& setup);
};

// The templates stop I of a passage is made from: the settings' templates,
// with those of kinds 1 to 3 (route ends, last stop, route number) emptied
// after the first stop unless useFlipScript.
std::array<TScriptTemplate, kBoardCount> StopTemplates(
    const std::array<TScriptTemplate, kBoardCount>& templates, int I, bool useFlipScript);

// The passage's start and end names in each language: the route's end-stop
// names, or the first and last stop's names where those are empty.
std::array<std::string, 3> PassageStartNames(const TRoute& route, int P);
std::array<std::string, 3> PassageEndNames(const TRoute& route, int P);

// Generates the script of stop I of passage P and stores it in the stop.
// Nothing happens for a stop that does not exist. False when the generator
// failed (the user is told once, naming the passage and the stop); the
// stop's script is then left as it was.
bool GenerateStopScript(TRoute& route, int P, int I, IRouteScriptService& service,
                        const TRouteScriptSettings& settings);

// Called with (0, total) first and after every stop with the stops done;
// total is the stop count of both passages.
using TScriptProgress = std::function<void(int done, int total)>;

// Generates every stop's script, passage 0 then 1. A board's program that
// equals the one it showed last (at this stop's earlier event or at an
// earlier stop of the passage) is removed, so the board keeps showing it;
// each passage starts afresh. A generator error ends the run: false, the
// user told once, stops after the failing one left as they were.
bool GenerateAllScripts(TRoute& route, IRouteScriptService& service,
                        const TRouteScriptSettings& settings, const TScriptProgress& progress = {});

enum class TRegenerateResult {
  Saved,
  NotLoaded,     // the file could not be read as a route: it is left untouched
  NotGenerated,  // a generator error: the file is left untouched
  NotSaved,      // the file could not be written
};
// Loads the route file, generates all its scripts and saves it over the
// file. Every failure has been told to the user through the message sink.
TRegenerateResult RegenerateRouteFile(const std::string& fileName, TBusStopsDB* db,
                                      IRouteScriptService& service,
                                      const TRouteScriptSettings& settings,
                                      const TScriptProgress& progress = {});

// Regenerates every route file of the project, groups and their routes in
// order, calling progress(index, count) with the route's place in its group
// before each. Returns the files left as they were (each failure was told).
std::vector<std::string> RegenerateProjectRoutes(
    const TProject& project, TBusStopsDB* db, IRouteScriptService& service,
    const TRouteScriptSettings& settings,
    const std::function<void(int index, int count)>& progress = {});

// The program each board's preview plays at a stop: the board records of
// the stops up to and including it (compiled[J] for stop J) are walked in
// order, event 0 to 2 and board 0 to 7, each non-empty record taking over its
// board, the current stop's walk ending after activeEvent. Each program is
// the record without its leading board-length byte; "" for a board with no
// program.
using TPreviewPrograms = std::array<std::string, kBoardCount>;
TPreviewPrograms ChoosePreviewPrograms(const std::vector<TBoardPrograms>& compiled,
                                       int activeEvent);
// The same for stop I of passage P, its scripts and those before it compiled
// by the service: the current stop's always, and of the stops before it only
// those that may hold a program for a board not found yet at a later stop.
// The service is left as compiling the current stop's script leaves it.
// afterCompile, when given, is called after each script compiled.
TPreviewPrograms PreviewPrograms(const TRoute& route, int P, int I, int activeEvent,
                                 IRouteScriptService& service,
                                 const std::function<void()>& afterCompile = {});
