/*
 * Generates the board scripts of route stops through an IRouteScriptService, regenerates whole
 * route files and project groups, and works out what each board preview shows at a stop.
 * GenerateAllScripts walks each passage stop by stop through GenerateStopScriptFrom, which trims
 * the templates, asks the service and stores the script in the stop. A per-passage array of the
 * last program each board got lets the repeat removal clear board programs that would show the
 * same thing again. TScriptServiceRouteScripts adapts the program's script service and, when it
 * can, compiles the service's tree directly instead of the generated text.
 */
#include "boards/RouteScripts.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/MessageSink.h"
#include "model/Project.h"
#include "model/Route.h"
#include "model/Tr.h"

namespace {

// A passage holds at most 255 stops; the generator takes no more than this.
constexpr int kMaxGeneratedStops = 256;

// StopTemplates blanks these template types on every stop after the first unless the flip script
// is used.
bool KindShownOnlyAtFirstStop(std::uint8_t type) { return type >= 1 && type <= 3; }

// P 0 is told as the forward direction and any other as the reverse one. The stop number is shown
// 1-based with its language-0 name, or an empty name when the stop has no description.
std::string FailureText(const TRoute& route, int P, int I, const std::string& why) {
  const TBusStopDescription* d = route.GetBusStopDescription(P, I);
  std::string text =
      TrFormat(P == 0 ? Tr("Сценарий табло не сформирован: прямое направление, остановка %s \"%s\"")
                      : Tr("Сценарий табло не сформирован: обратное направление, остановка %s \"%s\""),
               {std::to_string(I + 1), d ? d->GetName(0) : ""});
  if (!why.empty()) text += ".\r\n" + why;
  return text;
}

bool ValidStop(const TRoute& route, int P, int I) {
  return P >= 0 && P < route.PassageCount() && I >= 0 && I < route.GetBusStopCount(P);
}

}  // namespace

// The programs are compiled once from the original text, while result loses boards one at a time.
// Events are taken in order and previous carries across them. If previous[0] is "X" and event 0
// board 0 compiles to "X", that board is cleared; a later "Y" for board 0 becomes the new
// previous[0]. An empty program leaves previous as it was.
std::string WithoutRepeats(const std::string& script, IRouteScriptService& service,
                           std::array<std::string, kBoardCount>& previous) {
  TBoardPrograms programs;
  service.CompileScripts(script, programs);
  std::string result = script;
  for (int e = 0; e < kScriptEvents; ++e)
    for (int b = 0; b < kBoardCount; ++b) {
      const std::string& p = programs[e][b];
      if (p.empty()) continue;
      if (p == previous[b])
        result = service.ClearBoardScript(result, e, b);
      else
        previous[b] = p;
    }
  return result;
}

bool IRouteScriptService::GenerateStopScriptsWithoutRepeats(
    const std::vector<const TBusStop*>& stops, int index, const std::string& number,
    const std::array<TScriptTemplate, kBoardCount>& templates,
    const std::array<std::string, 3>& startNames, const std::array<std::string, 3>& endNames,
    std::array<std::string, kBoardCount>& previous, std::string& result, std::string* error) {
  // Generating into a copy leaves result untouched when generation fails.
  std::string script = result;
  if (!GenerateStopScripts(stops, index, number, templates, startNames, endNames, script, error))
    return false;
  result = WithoutRepeats(script, *this, previous);
  return true;
}

std::uint32_t IRouteScriptService::BoardsThatMayPlay(const std::string&) {
  // Every board bit is set, so PreviewPrograms compiles every earlier stop unless a service
  // narrows this.
  return (1u << kBoardCount) - 1;
}

TScriptServiceRouteScripts TScriptServiceRouteScripts::Current() {
  // Combines the program's script service with the stop-script options taken from Setup.
  return TScriptServiceRouteScripts(ScriptService(), TStopScriptOptions::Current(*Setup));
}

bool TScriptServiceRouteScripts::GenerateStopScripts(
    const std::vector<const TBusStop*>& stops, int index, const std::string& number,
    const std::array<TScriptTemplate, kBoardCount>& templates,
    const std::array<std::string, 3>& startNames, const std::array<std::string, 3>& endNames,
    std::string& result, std::string* error) {
  return ::GenerateStopScripts(service_, options_, stops, index, number, templates, startNames,
                               endNames, result, error);
}

void TScriptServiceRouteScripts::CompileScripts(const std::string& xmlText,
                                                TBoardPrograms& programs) {
  service_.CompileScripts(xmlText, false, programs);
}

std::string TScriptServiceRouteScripts::ClearBoardScript(const std::string& xmlText, int event,
                                                         int board) {
  // ClearBoardScript writes the changed text into result, which starts out empty.
  std::string result;
  service_.ClearBoardScript(xmlText, event, result, board);
  return result;
}

std::uint32_t TScriptServiceRouteScripts::BoardsThatMayPlay(const std::string& xmlText) {
  return ::BoardsThatMayPlay(xmlText);
}

bool TScriptServiceRouteScripts::GenerateStopScriptsWithoutRepeats(
    const std::vector<const TBusStop*>& stops, int index, const std::string& number,
    const std::array<TScriptTemplate, kBoardCount>& templates,
    const std::array<std::string, 3>& startNames, const std::array<std::string, 3>& endNames,
    std::array<std::string, kBoardCount>& previous, std::string& result, std::string* error) {
  std::string script = result;
  if (!::GenerateStopScripts(service_, options_, stops, index, number, templates, startNames,
                             endNames, script, error))
    return false;
  // The generator printed the script from the service's tree unless it had
  // no stop to make it for; the tree can then stand for the text read back.
  const bool printed = index >= 0 && index < static_cast<int>(stops.size());
  // If nothing was printed or the tree cannot be read back, this falls back to the text path,
  // which compiles the script text again.
  if (!printed || !ReadBackWrittenTree(service_)) {
    result = WithoutRepeats(script, *this, previous);
    return true;
  }
  TBoardPrograms programs;
  service_.Compiler().CompileTree(programs, true);
  bool cleared = false;
  for (int e = 0; e < kScriptEvents; ++e)
    for (int b = 0; b < kBoardCount; ++b) {
      const std::string& p = programs[e][b];
      if (p.empty()) continue;
      if (p != previous[b]) {
        previous[b] = p;
        continue;
      }
      // As ClearBoardScript: the event's first node of that board is emptied.
      TStrNode* ev = service_.Root().GetChild(e);
      for (int i = 0; ev && i < ev->Count(); ++i) {
        TStrNode* node = ev->GetChild(i);
        if (node->Command() != BoardCaption() || node->Value != b) continue;
        while (node->Count() > 0) node->GetChild(node->Count() - 1)->Delete();
        cleared = true;
        break;
      }
    }
  // A script nothing was taken from stays the text generated.
  if (cleared)
    service_.SaveScripts("", result);
  else
    result = std::move(script);
  return true;
}

TRouteScriptSettings TRouteScriptSettings::Current(const TSetup& setup) {
  TRouteScriptSettings s;
  s.Templates = setup.Templates;
  // The flip flag comes from the global UseFlipScript, not from setup.
  s.UseFlipScript = ::UseFlipScript;
  return s;
}

std::array<TScriptTemplate, kBoardCount> StopTemplates(
    const std::array<TScriptTemplate, kBoardCount>& templates, int I, bool useFlipScript) {
  std::array<TScriptTemplate, kBoardCount> result = templates;
  // Stop 0 keeps every template. For stop 2, a Type 2 template becomes an empty TScriptTemplate
  // unless the flip script is on.
  if (I >= 1 && !useFlipScript)
    for (TScriptTemplate& t : result)
      if (KindShownOnlyAtFirstStop(t.Type)) t = TScriptTemplate{};
  return result;
}

namespace {

// For each language L (0..2), the route's end-stop name is used, or the name of stop `stop` when
// that end name is empty. which 0 with stop 0 gives the start and which 1 with the last stop gives
// the end.
std::array<std::string, 3> EndNames(const TRoute& route, int P, int which, int stop) {
  std::array<std::string, 3> names;
  const TBusStopDescription* d = route.GetBusStopDescription(P, stop);
  for (int L = 0; L < 3; ++L) {
    names[L] = route.GetEndStopName(P, which, L);
    if (names[L].empty() && d) names[L] = d->GetName(L);
  }
  return names;
}

}  // namespace

std::array<std::string, 3> PassageStartNames(const TRoute& route, int P) {
  return EndNames(route, P, 0, 0);
}

std::array<std::string, 3> PassageEndNames(const TRoute& route, int P) {
  return EndNames(route, P, 1, route.GetBusStopCount(P) - 1);
}

namespace {

// Generates the script of stop I of passage P and stores it in the stop;
// with previous, the programs that repeat what the boards show are taken
// out of it. False, the user told and the stop left as it was, on failure.
bool GenerateStopScriptFrom(TRoute& route, int P, int I, IRouteScriptService& service,
                            const TRouteScriptSettings& settings,
                            std::array<std::string, kBoardCount>* previous) {
  // A stop outside the route is not a failure: it returns true and nothing is changed.
  if (!ValidStop(route, P, I)) return true;
  std::string error;
  try {
    std::vector<const TBusStop*> stops;
    // Only the first 256 stops are handed to the generator.
    const int count = std::min(route.GetBusStopCount(P), kMaxGeneratedStops);
    for (int J = 0; J < count; ++J) stops.push_back(route.GetBusStop(P, J));
    // The stop's current script is the starting text. The stop is only overwritten after success,
    // so a failure leaves it as it was.
    std::string script = route.GetBusStopScript(P, I);
    const auto templates = StopTemplates(settings.Templates, I, settings.UseFlipScript);
    const bool generated =
        previous ? service.GenerateStopScriptsWithoutRepeats(
                       stops, I, route.GetNumber(), templates, PassageStartNames(route, P),
                       PassageEndNames(route, P), *previous, script, &error)
                 : service.GenerateStopScripts(stops, I, route.GetNumber(), templates,
                                               PassageStartNames(route, P),
                                               PassageEndNames(route, P), script, &error);
    if (generated) {
      route.SetBusStopScript(P, I, script);
      return true;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  ShowError(FailureText(route, P, I, error));
  return false;
}

}  // namespace

bool GenerateStopScript(TRoute& route, int P, int I, IRouteScriptService& service,
                        const TRouteScriptSettings& settings) {
  return GenerateStopScriptFrom(route, P, I, service, settings, nullptr);
}

bool GenerateAllScripts(TRoute& route, IRouteScriptService& service,
                        const TRouteScriptSettings& settings, const TScriptProgress& progress) {
  // Progress is first reported as (0, total) and then after each stop, ending at (total, total).
  const int total = route.GetTotalBusStopCount();
  int done = 0;
  if (progress) progress(done, total);
  for (int P = 0; P < route.PassageCount(); ++P) {
    // Because previous is reset per passage, the first stop of each passage keeps all its
    // programs. The walk stops at the first failure, and stops already generated keep their new
    // scripts.
    std::array<std::string, kBoardCount> previous;
    for (int I = 0; I < route.GetBusStopCount(P); ++I) {
      if (!GenerateStopScriptFrom(route, P, I, service, settings, &previous)) return false;
      if (progress) progress(++done, total);
    }
  }
  return true;
}

TRegenerateResult RegenerateRouteFile(const std::string& fileName, TBusStopsDB* db,
                                      IRouteScriptService& service,
                                      const TRouteScriptSettings& settings,
                                      const TScriptProgress& progress) {
  // Each step's failure has its own result: not loaded, not generated or not saved.
  std::unique_ptr<TRoute> route = TRoute::CreateFromFile(fileName, db);
  if (!route) return TRegenerateResult::NotLoaded;
  if (!GenerateAllScripts(*route, service, settings, progress))
    return TRegenerateResult::NotGenerated;
  return route->SaveToFile(fileName) ? TRegenerateResult::Saved : TRegenerateResult::NotSaved;
}

std::vector<std::string> RegenerateProjectRoutes(
    const TProject& project, TBusStopsDB* db, IRouteScriptService& service,
    const TRouteScriptSettings& settings, const std::function<void(int index, int count)>& progress) {
  std::vector<std::string> failed;
  for (int g = 0; g < project.GroupCount(); ++g) {
    const TProjectGroup& group = *project.GetGroup(g);
    for (int i = 0; i < group.ItemCount(); ++i) {
      // The index and count are those within the current group, so they start again at 0 for each
      // group. Routes are regenerated without progress, and every file not saved is listed.
      if (progress) progress(i, group.ItemCount());
      const std::string& file = group.GetItem(i)->FileName;
      if (RegenerateRouteFile(file, db, service, settings) != TRegenerateResult::Saved)
        failed.push_back(file);
    }
  }
  return failed;
}

// compiled holds the programs of stops 0..J in order. A later nonempty program overwrites an
// earlier one, so each board ends with the last program it was given. Each program loses its first
// character.
TPreviewPrograms ChoosePreviewPrograms(const std::vector<TBoardPrograms>& compiled,
                                       int activeEvent) {
  TPreviewPrograms shown;
  for (std::size_t J = 0; J < compiled.size(); ++J) {
    // Only the last entry, the current stop, is cut off at activeEvent; earlier stops count with
    // all their events.
    const int lastEvent = J + 1 == compiled.size() ? activeEvent : kScriptEvents - 1;
    for (int e = 0; e <= lastEvent && e < kScriptEvents; ++e)
      for (int b = 0; b < kBoardCount; ++b)
        if (!compiled[J][e][b].empty()) shown[b] = compiled[J][e][b].substr(1);
  }
  return shown;
}

TPreviewPrograms PreviewPrograms(const TRoute& route, int P, int I, int activeEvent,
                                 IRouteScriptService& service,
                                 const std::function<void()>& afterCompile) {
  if (!ValidStop(route, P, I)) return {};
  // A static empty string keeps the returned reference valid for a missing stop.
  static const std::string none;
  auto script = [&](int J) -> const std::string& {
    const TBusStop* stop = route.GetBusStop(P, J);
    return stop ? stop->GetScript() : none;
  };
  auto compile = [&](int J, TBoardPrograms& programs) {
    service.CompileScripts(script(J), programs);
    if (afterCompile) afterCompile();
  };
  // What ChoosePreviewPrograms gives, walked from the stop backwards: a
  // board shows the last program it was given, so the walk ends once every
  // board has one, and a stop whose script can hold none of the programs
  // still looked for is passed over without compiling it.
  TPreviewPrograms shown;
  // Bit b stays set while board b has no program yet.
  std::uint32_t sought = (1u << kBoardCount) - 1;
  auto take = [&](const TBoardPrograms& programs, int lastEvent) {
    // Events are walked from last to first, so the first program found is the one the forward
    // order would leave in place. If board 1 has programs in events 0 and 3, the one from event 3
    // is taken.
    for (int e = std::min(lastEvent, kScriptEvents - 1); e >= 0; --e)
      for (int b = 0; b < kBoardCount; ++b)
        if ((sought >> b & 1) && !programs[e][b].empty()) {
          shown[b] = programs[e][b].substr(1);
          sought &= ~(1u << b);
        }
  };
  TBoardPrograms programs;
  compile(I, programs);
  take(programs, activeEvent);
  bool earlier = false;
  for (int J = I - 1; J >= 0 && sought != 0; --J) {
    // A stop whose boards can play none of the programs still sought is skipped without compiling.
    if ((service.BoardsThatMayPlay(script(J)) & sought) == 0) continue;
    compile(J, programs);
    take(programs, kScriptEvents - 1);
    earlier = true;
  }
  if (earlier) compile(I, programs);
  return shown;
}
