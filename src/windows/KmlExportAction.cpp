#include "windows/KmlExportAction.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <filesystem>
#include <string>
#include <utility>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/ErrorText.h"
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

namespace {

// The launcher is watched until it ends: a program it starts may keep it
// waiting as long as the program runs, and is left running when the editor
// closes (only the launcher is stopped then).
bool LaunchWatched(const QString& launcher, const QUrl& url, std::function<void()> failed) {
  auto* process = new QProcess(QCoreApplication::instance());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, failed](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if (status == QProcess::NormalExit && code != 0) failed();
                   });
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process] {
    process->disconnect();
    process->kill();
    process->waitForFinished(1000);
  });
  process->start(launcher, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
  if (process->waitForStarted()) return true;
  delete process;
  return false;
}

}  // namespace

bool OpenWithDesktop(const QUrl& url, std::function<void()> failedLater) {
  if (DesktopOpen()) return DesktopOpen()(url);
  const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (failedLater && !launcher.isEmpty()) return LaunchWatched(launcher, url, std::move(failedLater));
  return QDesktopServices::openUrl(url);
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
  const auto noProgram = [parent = QPointer<QWidget>(parent), file] {
    Dialogs().Message(parent, TMsgKind::Warning, QTr("Предупреждение"),
                      QTr("Нет программы, которая открывает файлы \".kml\". Маршрут записан в "
                          "файл\n%1")
                          .arg(ToQString(errtext::ShownPath(file))),
                      TMsgButtons::Ok);
  };
  if (!OpenWithDesktop(url, noProgram)) noProgram();
  return true;
}
