#include "model/WorkDirChange.h"

#include "model/uSetup.h"

TWorkDirChange ChangeWorkDir(TSetup& setup, const std::string& folder,
                             const std::function<bool()>& startNewInstance) {
  const std::string old = setup.WorkDir;
  setup.SetWorkDir(folder);
  if (!setup.Save(false)) {
    // The file is written whole or not at all, so it still names the old folder.
    setup.SetWorkDir(old);
    return TWorkDirChange::NotSaved;
  }
  if (startNewInstance && startNewInstance()) return TWorkDirChange::Restarting;
  setup.SetWorkDir(old);
  setup.Save(false);
  return TWorkDirChange::NotStarted;
}
