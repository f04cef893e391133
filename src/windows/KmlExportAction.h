// The route editor's "Открыть маршрут в Google Earth": the route as a KML
// document, "tmp.kml" in the working folder, handed to the map application
// the desktop has for it.
#pragma once

#include <QUrl>
#include <functional>

class QWidget;
class TRoute;

// Writes the file crash-safely and opens it; nothing without a route. A file
// that cannot be written is reported and nothing is opened; when no program
// opens the file, the user is told so and where the file is. True when the
// file was written.
bool ExportKml(QWidget* parent, const TRoute* route);

// How a written file is opened (the desktop's launcher unless a test
// replaces it); returns the previous hook. An empty hook restores the
// desktop's. The hook returns false when nothing could be asked to open it.
using TDesktopOpen = std::function<bool(const QUrl&)>;
TDesktopOpen SetDesktopOpen(TDesktopOpen hook);
// Hands a document to the desktop ("open") through that hook. The desktop's
// own launcher ("xdg-open") answers only when it is done: when it then says
// that no program took the document, failedLater is called (on the window
// thread); false at once when no launcher could be started.
bool OpenWithDesktop(const QUrl& url, std::function<void()> failedLater = {});
