// "SoundMessages.cfg".
#include <cstdint>

#include "FuzzSupport.h"
#include "model/uSoundMessages.h"

// Reads the input as "SoundMessages.cfg", then fills a line list from the result and assigns those
// lines back to it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  TSoundMessages list(WriteScratchFile("SoundMessages.cfg", data, size));
  TSoundMessageLines lines;
  list.FillListBox(lines);
  list.AssignFromListBox(lines);
  return 0;
}
