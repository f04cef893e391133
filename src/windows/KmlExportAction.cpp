#include "windows/KmlExportAction.h"

#include <QDesktopServices>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/FileSys.h"
#include "model/KmlExport.h"
#include "windows/WorkFolder.h"

namespace {

TDesktopOpen& DesktopOpen() {
  static TDesktopOpen open;
  return open;
}

}  // namespace

TDesktopOpen SetDesktopOpen(TDesktopOpen hook) {
  TDesktopOpen previous = std::move(DesktopOpen());
  DesktopOpen() = std::move(hook);
  return previous;
}

bool OpenWithDesktop(const QUrl& url) {
  return DesktopOpen() ? DesktopOpen()(url) : QDesktopServices::openUrl(url);
}

bool ExportKml(QWidget* parent, const TRoute* route) {
  if (!route) return false;
  const std::string kml = BuildRouteKml(*route, FromQString(QTr("Зона остановки")),
                                        FromQString(QTr("Зона приближения")));
  const std::string file = fsys::Join(WorkFolder(), "tmp.kml");
  std::string error;
  if (!fsys::WriteFileAtomic(file, kml, &error)) {
    // The writer's text names the file and the step that failed.
    Dialogs().Message(parent, TMsgKind::Error, QTr("Ошибка"), ToQString(error), TMsgButtons::Ok);
    return false;
  }
  // The map application opens it on its own; nobody waits for it.
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(fsys::NativePath(file).string()));
  OpenWithDesktop(url);
  return true;
}
