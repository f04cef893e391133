#include "FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/FileSys.h"
#include "model/MessageSink.h"

namespace {

class TSilentSink : public IMessageSink {
 public:
  void Show(TMsgKind, const std::string&, const std::string&) override {}
  TMsgResult Ask(TMsgKind, const std::string&, const std::string&, TMsgButtons) override {
    return TMsgResult::Cancel;
  }
};

std::filesystem::path ScratchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("re_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  auto path = ScratchDir() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return fsys::ProgramPath(path);
}

void SilenceMessages() {
  static TSilentSink sink;
  SetMessageSink(&sink);
}
