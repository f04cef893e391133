// "Setup.cfg" with every option that changes what is read switched on.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "model/FileSys.h"
#include "model/uSetup.h"

// Writes the input as "Setup.cfg" and resets the options with sound, the display and each
// even-numbered board set inner. One static settings object is pointed at the scratch folder each
// time and reads the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  std::string path = WriteScratchFile("Setup.cfg", data, size);
  ResetOptions();
  SoundCond = true;
  UseDisplay = true;
  for (int i = 0; i < kBoardCount; i += 2) TabloIsInner[i] = true;
  static std::unique_ptr<TSetup> setup = std::make_unique<TSetup>(fsys::ExtractFileDir(path));
  setup->WorkDir = fsys::ExtractFileDir(path);
  setup->LoadCfg();
  return 0;
}
