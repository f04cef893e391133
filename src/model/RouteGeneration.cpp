/*
 * Carries out the route-wide edits declared beside it, each through TRoute's own calls: template
 * sounds for every passage, a missing-file report built as plain data and then shown, a point per
 * stop chosen by matching text, and the back passage rebuilt from the forward one. No state is
 * kept between calls; each function reads and changes only the route it is given.
 */
#include "model/RouteGeneration.h"

#include <algorithm>

#include "model/BusStopDescription.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/LangStrings.h"
#include "model/MessageSink.h"
#include "model/Route.h"
#include "model/SoundTemplate.h"
#include "model/Tr.h"

namespace {

// At most this many missing files are listed; with 7 missing, 5 are shown and then "...".
constexpr int kReportedFiles = 5;

}  // namespace

void ApplySoundTemplatesAll(TRoute& route, const TSoundTemplatesForEvents& templates,
                            const std::string& soundDir, std::vector<std::string>& missing) {
  const TPlayList empty;
  for (int P = 0; P < route.PassageCount(); ++P) {
    route.ApplySoundTemplates(P, templates, soundDir, missing);
    // A passage without stops has no first stop to empty.
    if (route.GetBusStopCount(P) == 0) continue;
    // Runs after the templates, so whatever they put in events 0 and 1 of the first stop is
    // replaced by the empty playlist.
    route.AssignBusStopEvent(P, 0, empty, 0);
    route.AssignBusStopEvent(P, 0, empty, 1);
  }
}

TMissingFilesReport MissingFilesReport(const std::vector<std::string>& missing) {
  if (missing.empty()) return {false, Tr("Сообщение"), Tr("Операция успешно завершена")};
  std::string text = Tr("Список отсутствующих файлов:");
  const std::size_t shown = std::min<std::size_t>(missing.size(), kReportedFiles);
  for (std::size_t i = 0; i < shown; ++i) text += "  " + missing[i];
  if (missing.size() > shown) text += "\r\n...";
  // The closing sentence is a translation id as it stands, its Latin "c" included.
  text += "\r\n\r\n" + Tr("Указанные файлы не были добавлены в плейлисты");
  return {true, Tr("Предупреждение"), text};
}

void ShowMissingFilesReport(const std::vector<std::string>& missing) {
  TMissingFilesReport r = MissingFilesReport(missing);
  Messages().Show(r.Warning ? TMsgKind::Warning : TMsgKind::Info, r.Caption, r.Text);
}

int ChooseStopPoint(const TRoute& route, int P, int I) {
  const TBusStopDescription* d = route.GetBusStopDescription(P, I);
  if (!d) return -1;
  std::string target = "Конечная"_cp;
  if (I + 1 < route.GetBusStopCount(P)) {
    const TBusStopDescription* next = route.GetBusStopDescription(P, I + 1);
    // A next stop without a description leaves the target empty.
    target = next ? next->GetName(0) : "";
  }
  // Starting from slot 0 with score 0, a later slot takes over on a higher score, or on an equal
  // one when its comment is non-empty and shorter. For example, scores 3, 5, 5 with comment
  // lengths 10, 8, 6 end on slot 2.
  int best = 0, bestScore = 0;
  for (int k = 0; k < d->PointCount(); ++k) {
    const std::string comment = d->GetPointComment(k);
    const int score = LongestCommonSubstrLen(comment, target);
    const bool shorterTie = score == bestScore && !comment.empty() &&
                            comment.size() < d->GetPointComment(best).size();
    if (score > bestScore || shorterTie) {
      best = k;
      bestScore = score;
    }
  }
  return best;
}

void ChooseAllStopPoints(TRoute& route) {
  for (int P = 0; P < route.PassageCount(); ++P)
    for (int I = 0; I < route.GetBusStopCount(P); ++I) {
      const int point = ChooseStopPoint(route, P, I);
      // A stop without a description (-1) keeps the point it had.
      if (point >= 0) route.SelectBusStopPoint(P, I, point);
    }
}

void BuildBackRoute(TRoute& route) {
  if (route.PassageCount() < 2) return;
  // Copied out before the passage is cleared and overwritten by the copy of passage 0, then put
  // back at the end.
  const TPlayList backSounds = route.GetPassage(1).GetExtSounds();
  route.ClearPassage(1);
  route.CopyPassage(0, 1);
  route.ReversePassage(1);
  for (int L = 0; L < kLangCount; ++L) {
    // End stops 0 and 1 are exchanged, so the back passage starts where the forward one ends.
    route.SetEndStopName(1, 0, L, route.GetEndStopName(0, 1, L));
    route.SetEndStopName(1, 1, L, route.GetEndStopName(0, 0, L));
  }
  route.GetExtSounds(1).Assign(backSounds);
}
