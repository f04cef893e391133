// A ".prj" project file; its route lines may name the scratch files themselves.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "model/FileSys.h"
#include "model/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  std::string path = WriteScratchFile("p.prj", data, size);
  TProject::CreateFromFile(path, fsys::ExtractFileDir(path));
  return 0;
}
