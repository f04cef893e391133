// "Tablo.ini" with both layouts.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "model/TabloOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  // The bytes go to a scratch file named Tablo.ini, since LoadTabloIni takes a path rather than
  // memory.
  std::string path = WriteScratchFile("Tablo.ini", data, size);
  ResetOptions();
  LoadTabloIni(path);
  return 0;
}
