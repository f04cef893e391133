#include "support/TestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "model/FileSys.h"

TRecordingSink::TRecordingSink() { previous_ = SetMessageSink(this); }
TRecordingSink::~TRecordingSink() { SetMessageSink(previous_); }

void TRecordingSink::Show(TMsgKind kind, const std::string& caption, const std::string& text) {
  Messages.push_back({kind, caption, text});
}

TMsgResult TRecordingSink::Ask(TMsgKind kind, const std::string& caption, const std::string& text,
                               TMsgButtons) {
  Messages.push_back({kind, caption, text});
  if (Answers.empty()) return TMsgResult::Cancel;
  TMsgResult r = Answers.front();
  Answers.pop_front();
  return r;
}

bool TRecordingSink::Contains(TMsgKind kind) const {
  for (const auto& m : Messages)
    if (m.Kind == kind) return true;
  return false;
}

TTempDir::TTempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    native_ = base / ("re_test_" + std::to_string(rd()));
    if (std::filesystem::create_directory(native_)) break;
  }
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(native_, ec);
}

std::string TTempDir::Path() const { return fsys::ProgramPath(native_); }
std::string TTempDir::File(const std::string& name) const { return fsys::Join(Path(), name); }

void TTempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(fsys::NativePath(File(name)), std::ios::binary);
  out << bytes;
}

std::string TTempDir::Read(const std::string& name) const {
  std::ifstream in(fsys::NativePath(File(name)), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::filesystem::path SourceDir() {
  if (const char* s = std::getenv("RE_SOURCE_DIR")) return s;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

bool FailsOnAFullDisk(const std::function<bool()>& save, long limit) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The write past the limit fails instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(save() ? 1 : 0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
