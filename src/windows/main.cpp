// Entry of the route editor. The windows are not built yet: for now the
// program reads the installation's options and the working folder it would
// open, and says what it found.
#include <iostream>

#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/IniFile.h"
#include "model/TabloOptions.h"

int main() {
  const std::string programDir = fsys::CurrentDir();
  InitOptions(programDir);
  TIniFile peltrano(programDir + "\\Peltrano.ini");
  std::cout << "Route editor: program folder " << enc::ToUtf8(programDir) << "\n"
            << "Device format " << int(Device) << ", working folder "
            << enc::ToUtf8(peltrano.ReadString("Settings", "WorkDir", "(not set)")) << "\n";
  for (int i = 0; i < kBoardCount; ++i)
    if (TabloLength[i] > 0)
      std::cout << "  board " << i << ": " << enc::ToUtf8(TabloName[i]) << ", "
                << TabloLength[i] * 8 << " x " << TabloHeight[i] * 8 << " dots\n";
  std::cout << "The windows are not built yet.\n";
  return 0;
}
