// Route-wide operations of the route editor that need no display-board
// scripts: the sound templates applied to every stop, the report of the
// sound files they named but that do not exist, the choice of each stop's
// GPS point by its comment, and the back route built from the forward one.
// The board scripts are generated in boards/RouteScripts.h.
#pragma once

#include <string>
#include <vector>

class TRoute;
class TSoundTemplatesForEvents;

// Applies the templates to every stop of both passages, collecting the
// missing sound files in missing (in the order found). The first stop of a
// passage is where the bus sets out, so nothing is announced on the way to
// it: its departure and approach playlists (events 0 and 1) are emptied.
void ApplySoundTemplatesAll(TRoute& route, const TSoundTemplatesForEvents& templates,
                            const std::string& soundDir, std::vector<std::string>& missing);

// How a template run ends: an information "Операция успешно завершена"
// without missing files, otherwise a warning naming the first five of
// them, "\r\n..." when there are more. Caption and text are code page 1251.
struct TMissingFilesReport {
  bool Warning = false;
  std::string Caption;
  std::string Text;
};
TMissingFilesReport MissingFilesReport(const std::vector<std::string>& missing);
// Shows the report through the message sink.
void ShowMissingFilesReport(const std::vector<std::string>& missing);

// The point slot of the stop's description whose comment best matches the
// name of the next stop of the passage ("Конечная" for the last stop): the
// longest common piece of text wins; of equal matches a later slot wins
// only with a non-empty comment shorter than the best one's. Slot 0 when
// nothing matches; -1 for a stop without a description.
int ChooseStopPoint(const TRoute& route, int P, int I);
// Chooses the point of every stop of every passage (the route is marked
// modified only where a point changes).
void ChooseAllStopPoints(TRoute& route);

// Passage 1 becomes passage 0 in reverse order. Its end-stop names are
// passage 0's with first and last exchanged, and it keeps its own extra
// sounds, so that nothing announced for the backward direction names the
// forward destination.
void BuildBackRoute(TRoute& route);
