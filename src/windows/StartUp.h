// The program's start-up and shut-down. The QApplication exists first (the
// messages of start-up are boxes); then the settings, fonts, decimal point,
// player, sound messages, language, title, the windows hidden, the stop
// database, the schedule window. The main window is shown by Run. Nothing
// is saved at exit: the windows that change a file write it themselves.
#pragma once

#include <memory>
#include <string>

class TfrmCalendar;
class TfrmMainProj;
class TfrmSoundMessages;
class TfrmTabMain;
class TMessageBoxSink;
class QObject;

class TProgram {
 public:
  // programDir: the program folder ("Tablo.ini", "Peltrano.ini", "Fonts",
  // "locale"); the current folder when empty. The audio sink of the player
  // is RE_AUDIO_SINK's, or the sound card's.
  explicit TProgram(const std::string& programDir = {});
  // Shut-down: the windows go, then the player.
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Shows the main window and runs the message loop until it closes.
  int Run();

  TfrmMainProj* frmMainProj() const { return frmMainProj_.get(); }
  TfrmCalendar* frmCalendar() const { return frmCalendar_.get(); }
  TfrmSoundMessages* frmSoundMessages() const { return frmSoundMessages_.get(); }

 private:
  std::unique_ptr<TMessageBoxSink> sink_;
  // Keeps the focus and the minimised modal windows right (ModalWindows.h).
  std::unique_ptr<QObject> modalWatch_;
  std::unique_ptr<TfrmMainProj> frmMainProj_;
  std::unique_ptr<TfrmTabMain> frmTabMain_;
  std::unique_ptr<TfrmSoundMessages> frmSoundMessages_;
  std::unique_ptr<TfrmCalendar> frmCalendar_;
};

// When RE_SCREENSHOT names a file, the program saves a picture of its main
// window there once it is shown, says where, and quits.
void ScheduleScreenshot(TfrmMainProj* window);
