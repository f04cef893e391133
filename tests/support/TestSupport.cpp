/*
 * Test helpers: a message sink that records every Show and Ask and answers Ask from a queue, and a
 * temporary folder with a random name that tests reach through the program's own path functions.
 * The rest lists and copies the sample program's files, checks in a forked child that a save
 * reports failure when file size is capped, and picks the English words out of a message. A
 * TRecordingSink puts itself in place when constructed and puts the earlier sink back when
 * destroyed, so sinks nested in one test must be destroyed in reverse order.
 */
#include "support/TestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "model/FileSys.h"

// The sink returned here is the one replaced; the destructor hands it back.
TRecordingSink::TRecordingSink() { previous_ = SetMessageSink(this); }
TRecordingSink::~TRecordingSink() { SetMessageSink(previous_); }

void TRecordingSink::Show(TMsgKind kind, const std::string& caption, const std::string& text) {
  Messages.push_back({kind, caption, text});
}

TMsgResult TRecordingSink::Ask(TMsgKind kind, const std::string& caption, const std::string& text,
                               TMsgButtons buttons) {
  Messages.push_back({kind, caption, text, buttons});
  // With no queued answers Ask returns Cancel, so a test that forgets to queue one sees the dialog
  // dismissed.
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
  // create_directory returns false when the name already exists, so a clash draws a new random
  // number rather than sharing another test's folder.
  for (;;) {
    native_ = base / ("re_test_" + std::to_string(rd()));
    if (std::filesystem::create_directory(native_)) break;
  }
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(native_, ec);
}

std::string TTempDir::Path() const { return fsys::ProgramPath(native_); }
std::string TTempDir::File(const std::string& name) const { return fsys::Join(Path(), name); }

void TTempDir::Write(const std::string& name, const std::string& bytes) const {
  // Binary mode writes bytes such as CR LF and NUL unchanged; the folder holding the file must
  // already exist.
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
  // Three parents up from this source file (tests/support/TestSupport.cpp) gives the tree's root.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

const std::vector<std::string>& SampleProgramFiles() {
  // Built on the first call only; a function-local static is initialised once, even with threads.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f;
    // Each of the 12 fonts gives two files; with the 11 named files below the list holds 35
    // entries.
    for (const char* font : {"12x16", "12x24", "12x32", "16x24", "16x32", "20x40", "32x64", "6x8",
                             "8x16", "8x8", "BackNumber", "Space"})
      for (const char* ending : {".fnt", ".fnt.cod"}) f.push_back(std::string("Fonts/") + font + ending);
    for (const char* name : {"Peltrano.ini", "Tablo.ini", "Tts.exe", "WorkDir/BusStops.db",
                             "WorkDir/Route1.bus", "WorkDir/Route12.bus", "WorkDir/Route3K.bus",
                             "WorkDir/Sample.prj", "WorkDir/Setup.cfg", "WorkDir/Sounds/sounds.txt",
                             "WorkDir/stop.prg"})
      f.push_back(name);
    return f;
  }();
  return files;
}

void CopySampleProgram(const std::filesystem::path& to) {
  const std::filesystem::path from = SourceDir() / "examples" / "program";
  for (const std::string& name : SampleProgramFiles()) {
    // Subfolders such as WorkDir/Sounds are made first; with default options copy_file throws when
    // the target file already exists, so `to` must not hold these files yet.
    std::filesystem::create_directories((to / name).parent_path());
    // The permissions come along: the speech script stays a program.
    std::filesystem::copy_file(from / name, to / name);
  }
}

bool FailsOnAFullDisk(const std::function<bool()>& save, long limit) {
  // Forking confines the file-size limit to the child, so the test process keeps writing normally.
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The write past the limit fails instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(save() ? 1 : 0);
  }
  // The child exits with 0 only when save returned false; a crash, a signal or a claimed success
  // all make the result false.
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string NestedElements(int n, const std::string& tag) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "<" + tag + ">";
  for (int i = 0; i < n; ++i) text += "</" + tag + ">";
  return text;
}

std::vector<std::string> EnglishWords(const std::string& text) {
  // Example: `File "a.txt" Index="8" XML` gives {"File"}: the quoted text is skipped, Index is
  // dropped because '=' follows it, and XML has no small letter.
  auto latin = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::vector<std::string> words;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      // Each double quote flips the state, so an unmatched quote hides the rest of the text.
      quoted = !quoted;
      ++i;
      continue;
    }
    if (quoted || !latin(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && latin(text[end])) ++end;
    const std::string word = text.substr(i, end - i);
    const bool small = std::any_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // Single letters are never words here.
    if (word.size() >= 2 && small && (end == text.size() || text[end] != '=')) words.push_back(word);
    i = end;
  }
  return words;
}
