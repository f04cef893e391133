// The index files that the compilers read back: a folder's ".nfo", the sound
// list's "Sounds.inf" and the video list's "Video.nfo", all from one input.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/CompilerVideoList.h"
#include "compiler/SmartDir.h"
#include "model/FileSys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  WriteScratchFile(".nfo", data, size);
  WriteScratchFile("Sounds.inf", data, size);
  std::string dir = fsys::ExtractFileDir(WriteScratchFile("Video.nfo", data, size));
  TSmartDir writer;
  writer.SetFolder(dir);
  TCompilerSoundList sounds(dir, true);
  TCompilerVideoList videos(dir, true);
  return 0;
}
