/*
 * Keeps one scratch folder per process under the temp directory, made on first use and removed at
 * exit, and writes harness inputs there as files whose program paths it returns. It also installs
 * a quiet message sink, aborts the run on a failed harness check, and prints an expected/actual
 * pair when verbose.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/FileSys.h"
#include "model/MessageSink.h"

namespace {

// Declared ahead so that ScratchDir can register it with atexit.
void RemoveScratch();

// Never destroyed: the removal at exit still needs it.
const std::filesystem::path& ScratchDir() {
  // The lambda runs once. The path is allocated on the heap and never freed, so it still exists
  // when RemoveScratch runs at exit. The process id in the name keeps parallel fuzzer processes
  // apart.
  static const auto* dir = [] {
    auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("re_fuzz_" + std::to_string(::getpid())));
    std::filesystem::create_directories(*d);
    std::atexit(RemoveScratch);
    return d;
  }();
  return *dir;
}

void RemoveScratch() {
  std::error_code ec;
  // The error_code overload reports failure instead of throwing, so the exit handler cannot throw.
  std::filesystem::remove_all(ScratchDir(), ec);
}

}  // namespace

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  return WriteScratchFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  auto path = ScratchDir() / name;
  // trunc makes each input replace the previous file of the same name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return fsys::ProgramPath(path);
}

std::string ScratchFolder() { return fsys::ProgramPath(ScratchDir()); }

std::string FreshScratchFolder(const std::string& name) {
  auto d = ScratchDir() / name;
  std::error_code ec;
  // A folder that does not exist yet is not an error here; the folder is then made again, so it
  // starts empty.
  std::filesystem::remove_all(d, ec);
  std::filesystem::create_directories(d);
  return fsys::ProgramPath(d);
}

void SilenceMessages() {
  // Static, so the sink lives as long as the process; a repeat call installs the same sink again.
  static TQuietSink sink(TMsgResult::Cancel);
  SetMessageSink(&sink);
}

void FuzzFail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: harness check failed: %s\n", file, line, what);
  std::fflush(stderr);
  // abort makes the fuzzer record a crash for the current input.
  std::abort();
}

void FuzzShowDiff(const std::string& expected, const std::string& actual) {
  if (!std::getenv("FUZZ_VERBOSE") || expected == actual) return;
  std::fprintf(stderr, "---- expected (%zu bytes)\n%s\n---- actual (%zu bytes)\n%s\n----\n", expected.size(),
               expected.c_str(), actual.size(), actual.c_str());
}
