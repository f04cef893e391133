// A change of the working folder takes effect by starting the program
// again: every file of the working folder is then read afresh by the new
// instance. This instance must not go on half in the new folder, so the
// change is undone whenever the new instance cannot be started.
#pragma once

#include <functional>
#include <string>

class TSetup;

enum class TWorkDirChange {
  Restarting,  // the new instance runs: end this one
  NotSaved,    // "Peltrano.ini" could not be written (the user was told)
  NotStarted,  // the new instance did not start
};

// The settings take the folder (and its message database), "Peltrano.ini"
// is written without "Setup.cfg", and the new instance is started. Unless
// the result is Restarting, the old working folder is back in the
// settings, in "Peltrano.ini" and in the message database.
TWorkDirChange ChangeWorkDir(TSetup& setup, const std::string& folder,
                             const std::function<bool()>& startNewInstance);
