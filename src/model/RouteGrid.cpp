/*
 * Maps grid places to route stops and builds each cell's text, style and colours from the route,
 * plus one stop's list of point comments. Nothing is drawn here, and a null route gives only
 * headers and row numbers.
 */
#include "model/RouteGrid.h"

#include <algorithm>
#include <utility>

#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/Route.h"

int RouteGridRowCount(const TRoute& route) {
  // Passages of 5 and 3 stops give 7 rows: the header, 5 stop rows and the empty row.
  return std::max(route.GetBusStopCount(0), route.GetBusStopCount(1)) + 2;
}

std::optional<TGridStop> RouteGridStop(int row, int column) {
  if (row < 1 || column < 1 || column > 2) return std::nullopt;
  // Row 3 of column 2 is stop 2 of passage 1.
  return TGridStop{column - 1, row - 1};
}

TRouteGridCell RouteGridCell(const TRoute* route, int row, int column, bool selected) {
  TRouteGridCell cell;
  if (row == 0) {
    cell.Fixed = true;
    if (column == 1) cell.Text = "Прямой"_cp;
    if (column == 2) cell.Text = "Обратный"_cp;
    return cell;
  }
  if (column == 0) {
    cell.Text = std::to_string(row);
  } else if (auto at = RouteGridStop(row, column); at && route) {
    // A row past this passage's last stop keeps the empty brush.
    if (at->I < route->GetBusStopCount(at->P)) {
      cell.Brush = kGridStopBrush;
      if (const TBusStopDescription* d = route->GetBusStopDescription(at->P, at->I)) {
        cell.Text = d->GetName(0);
        cell.Bold = d->GetKey();
        cell.Italic = d->GetID() == kNoStopId;
      }
      if (route->GetBusStopPoint(at->P, at->I) == kNoPoint) cell.TextColour = kGridNoPointText;
    }
  }
  // The XOR tints both brushes: 0x80FFFF becomes 0x80BFBF and 0xFFFFFF becomes 0xFFBFBF.
  if (selected) cell.Brush ^= kGridSelectedXor;
  return cell;
}

TStopPointLines StopPointLines(const TRoute& route, int P, int I) {
  TStopPointLines result;
  const TBusStopDescription* d = route.GetBusStopDescription(P, I);
  if (!d) return result;
  for (int k = 0; k < d->PointCount(); ++k) {
    std::string comment = d->GetPointComment(k);
    // Slots after the first empty comment are not listed, even when they have comments.
    if (comment.empty()) break;
    result.Lines.push_back(std::move(comment));
  }
  const int chosen = route.GetBusStopPoint(P, I);
  // A chosen point past the listed comments leaves Selected at -1.
  if (chosen < static_cast<int>(result.Lines.size())) result.Selected = chosen;
  return result;
}
