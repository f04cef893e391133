/*
 * Builds the program's parts in a fixed order in TProgram's constructor, hooks the windows into
 * the WindowCalls table of callbacks, and tears them down in the destructor in roughly the reverse
 * order. Run shows the main window and enters the Qt event loop, which ScheduleScreenshot may end
 * early. The message sink is installed first and removed last, so messages raised during start-up
 * and shut-down have somewhere to go.
 */
#include "windows/StartUp.h"

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

#include "boards/ScriptService.h"
#include "boards/ui/ScriptEditor.h"
#include "controls/MessageBoxSink.h"
#include "controls/ModalWindows.h"
#include "controls/Translation.h"
#include "media/PlaySound.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"
#include "windows/BusStopsDBForm.h"
#include "windows/CalendarWindow.h"
#include "windows/MainProj.h"
#include "windows/MessageDbForm.h"
#include "windows/PlayListEditor.h"
#include "windows/RouteEditor.h"
#include "windows/SoundMessagesWindow.h"
#include "windows/WindowCalls.h"

TProgram::TProgram(const std::string& programDir) {
  // An empty programDir means the current folder.
  const std::string dir = programDir.empty() ? fsys::CurrentDir() : programDir;
  modalWatch_ = WatchModalWindows();
  sink_ = std::make_unique<TMessageBoxSink>();
  SetMessageSink(sink_.get());
  // Options of "Tablo.ini", then the settings, which depend on them.
  InitSetup(dir);
  ScriptService().StartDir = dir;
  // Real numbers are written and read with "." in every file of the program.
  std::setlocale(LC_NUMERIC, "C");
  CreatePlayer();
  ConnectPlayerToWindowThread();
  InitSoundMessages();
  lang::StartTranslation(dir);
  QCoreApplication::setApplicationName(QTr("Редактор маршрутов"));

  // The windows, hidden; none of them may touch the stop database yet.
  frmMainProj_ = std::make_unique<TfrmMainProj>();
  // The script service with the program's fonts, and its editor.
  ScriptService().Start();
  // These windows get the main window as their Qt parent but are owned by unique_ptr. The
  // destructor resets them before frmMainProj_, so each is deleted while its parent still exists
  // and leaves its parent's child list, and the parent never deletes it a second time.
  frmTabMain_ = std::make_unique<TfrmTabMain>(ScriptService(), frmMainProj_.get());
  frmSoundMessages_ = std::make_unique<TfrmSoundMessages>(frmMainProj_.get());

  // The database is opened only after the windows exist, as the comment above requires, and
  // Merge.db is imported into it at once.
  BusStopsDB = std::make_unique<TBusStopsDB>();
  BusStopsDB->Open(fsys::Join(Setup->WorkDir, "BusStops.db"));
  BusStopsDB->ImportFile(fsys::Join(Setup->WorkDir, "Merge.db"));
  frmCalendar_ = std::make_unique<TfrmCalendar>(frmMainProj_.get());

  TWindowCalls& calls = WindowCalls();
  // These callbacks capture this, so the destructor empties the table before any window goes.
  calls.ExecuteCalendar = [this](QWidget*) { frmCalendar_->Execute(); };
  calls.GetCalendar = [this] { return frmCalendar_->GetCalendar(); };
  calls.ExecuteSoundMessages = [this](QWidget*) { frmSoundMessages_->Execute(); };
  calls.ShowStopDatabase = [](QWidget* parent) { ShowDatabase(parent, *BusStopsDB); };
  calls.EditMessageLines = [](QWidget* parent, std::vector<std::string>& lines) {
    return ::EditMessageLines(parent, lines);
  };
  calls.NewRouteModal = [](QWidget* parent) {
    std::string fileName;
    NewRouteModal(parent, fileName);
    return fileName;
  };
  calls.EditRouteFile = [](QWidget* parent, const std::string& fileName) {
    EditRouteFile(parent, fileName);
  };
  // This runs last, once every callback and the database are in place.
  frmMainProj_->UpdateActions();
}

TProgram::~TProgram() {
  WindowCalls() = {};
  frmCalendar_.reset();
  frmSoundMessages_.reset();
  frmTabMain_.reset();
  frmMainProj_.reset();
  // The player is freed only after every window that could use it is gone.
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
    // The exit code is 0 when the picture was written and 1 otherwise; it ends the event loop that
    // Run started.
    QCoreApplication::exit(saved ? 0 : 1);
  });
}
