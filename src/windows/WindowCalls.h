// The windows of other forms that the main project window opens: the route
// editor, the stop database window and the text message window. Each form
// plugs its entry in at start-up; an entry left empty leaves its menu
// action disabled, so the main window never depends on a form being built.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TCalendar;

struct TWindowCalls {
  // The route editor makes a new route and runs modally; the file the route
  // was saved to, "" when it was not saved.
  std::function<std::string(QWidget* parent)> NewRouteModal;
  // The route editor opens the route file modally.
  std::function<void(QWidget* parent, const std::string& fileName)> EditRouteFile;
  // The stop database window in browse mode.
  std::function<void(QWidget* parent)> ShowStopDatabase;
  // The message database window edits the lines; true on OK.
  std::function<bool(QWidget* parent, std::vector<std::string>& lines)> EditMessageLines;
  // The schedule window runs modally.
  std::function<void(QWidget* parent)> ExecuteCalendar;
  // The schedule as "Calendar.xml" holds it now (the schedule window keeps it).
  std::function<TCalendar*()> GetCalendar;
  // The sound messages window runs modally.
  std::function<void(QWidget* parent)> ExecuteSoundMessages;
};

// The program-wide entries (window thread only).
TWindowCalls& WindowCalls();
