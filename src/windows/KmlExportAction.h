// The route editor's "Открыть маршрут в Google Earth": the route as a KML
// document, "tmp.kml" in the working folder, handed to the map application
// the desktop has for it.
#pragma once

#include <QUrl>
#include <functional>

class QWidget;
class TRoute;

// Writes the file crash-safely and opens it; nothing without a route. A file
// that cannot be written is reported and nothing is opened. True when the
// file was written.
bool ExportKml(QWidget* parent, const TRoute* route);

// How a written file is opened (QDesktopServices unless a test replaces it);
// returns the previous hook. An empty hook restores the desktop's.
using TDesktopOpen = std::function<bool(const QUrl&)>;
TDesktopOpen SetDesktopOpen(TDesktopOpen hook);
// Hands a document to the desktop ("open") through that hook.
bool OpenWithDesktop(const QUrl& url);
