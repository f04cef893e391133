// Entry of the route editor. The windows are not built yet: for now the
// program runs the core's start-up (options, settings, sound messages, stop
// database, board fonts) on the current folder and says what it found.
#include <iostream>

#include "boards/ScriptService.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "model/uSoundMessages.h"

int main() {
  const std::string programDir = fsys::CurrentDir();
  InitSetup(programDir);
  InitSoundMessages();
  const std::string workDir = Setup->WorkDir;
  BusStopsDB = std::make_unique<TBusStopsDB>();
  BusStopsDB->Open(workDir + "\\BusStops.db");
  BusStopsDB->ImportFile(workDir + "\\Merge.db");
  ScriptService().Start();

  std::cout << "Route editor: program folder " << enc::ToUtf8(programDir) << "\n"
            << "Working folder " << enc::ToUtf8(workDir) << ", device format " << int(Device)
            << ", " << BusStopsDB->Count() << " stops in the stop database, "
            << ScriptService().FontsLib.Count() << " board fonts\n";
  for (int i = 0; i < kBoardCount; ++i)
    if (TabloLength[i] > 0)
      std::cout << "  board " << i << ": " << enc::ToUtf8(TabloName[i]) << ", "
                << TabloLength[i] * 8 << " x " << TabloHeight[i] * 8 << " dots\n";
  std::cout << "The windows are not built yet.\n";
  return 0;
}
