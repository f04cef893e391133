#include "windows/StartUp.h"

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <iostream>

#include "boards/ScriptService.h"
#include "controls/MessageBoxSink.h"
#include "controls/Translation.h"
#include "media/PlaySound.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"
#include "windows/MainProj.h"
#include "windows/WindowCalls.h"

namespace {

// The player's end-of-playback events are delivered in the window thread.
void WakePlayerInWindowThread() {
  Player->SetWakeUp([] {
    QMetaObject::invokeMethod(
        qApp, [] {
          if (Player) Player->ProcessEvents();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

TProgram::TProgram(const std::string& programDir) {
  const std::string dir = programDir.empty() ? fsys::CurrentDir() : programDir;
  sink_ = std::make_unique<TMessageBoxSink>();
  SetMessageSink(sink_.get());
  // Options of "Tablo.ini", then the settings, which depend on them.
  InitSetup(dir);
  ScriptService().StartDir = dir;
  // Real numbers are written and read with "." in every file of the program.
  std::setlocale(LC_NUMERIC, "C");
  CreatePlayer();
  WakePlayerInWindowThread();
  InitSoundMessages();
  lang::StartTranslation(dir);
  QCoreApplication::setApplicationName(QTr("Редактор маршрутов"));

  // The windows, hidden; none of them may touch the stop database yet.
  frmMainProj_ = std::make_unique<TfrmMainProj>();
  ScriptService().Start();

  BusStopsDB = std::make_unique<TBusStopsDB>();
  BusStopsDB->Open(fsys::Join(Setup->WorkDir, "BusStops.db"));
  BusStopsDB->ImportFile(fsys::Join(Setup->WorkDir, "Merge.db"));
  frmMainProj_->UpdateActions();
}

TProgram::~TProgram() {
  frmMainProj_.reset();
  WindowCalls() = {};
  FreePlayer();
  SetMessageSink(nullptr);
}

int TProgram::Run() {
  frmMainProj_->show();
  ScheduleScreenshot(frmMainProj_.get());
  return QApplication::exec();
}

void ScheduleScreenshot(TfrmMainProj* window) {
  const QString file = qEnvironmentVariable("RE_SCREENSHOT");
  if (file.isEmpty()) return;
  // Once the shown window has been laid out and painted.
  QTimer::singleShot(500, window, [window, file] {
    const bool saved = window->grab().save(file);
    if (saved)
      std::cout << "Screenshot of the main window: " << file.toStdString() << std::endl;
    else
      std::cerr << "The screenshot could not be written to " << file.toStdString() << std::endl;
    QCoreApplication::exit(saved ? 0 : 1);
  });
}
