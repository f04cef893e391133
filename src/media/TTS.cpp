#include "media/TTS.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Tr.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kAnswerGrace = std::chrono::seconds(1);

// What tells one version of a file from another: a file put in place by a
// rename is a new inode, a file rewritten in place has a new time or size.
struct TFileIdentity {
  bool Exists = false;
  dev_t Dev = 0;
  ino_t Ino = 0;
  long long MTimeNs = 0;
  off_t Size = 0;

  static TFileIdentity Of(const stdfs::path& p) {
    TFileIdentity id;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.Exists = true;
    id.Dev = st.st_dev;
    id.Ino = st.st_ino;
    id.MTimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    id.Size = st.st_size;
    return id;
  }
  bool operator==(const TFileIdentity&) const = default;
};

std::string Utf16LeBytes(const std::u16string& s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

// Holds the program folder's speech program for one request.
class TSpeechLock {
 public:
  explicit TSpeechLock(const stdfs::path& exe) : fd_(::open(exe.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TSpeechLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // False when another request still holds it at the deadline, or when the
  // caller stops waiting.
  bool Acquire(TClock::time_point deadline, const TSpeechWait& keepWaiting) {
    if (fd_ < 0) return true;  // unreadable: the start below will say why
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return true;
      if (TClock::now() >= deadline) return false;
      if (keepWaiting && !keepWaiting()) return false;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

 private:
  int fd_;
};

// The running speech program, in a process group of its own so that
// whatever it starts ends with it.
class TSpeechProcess {
 public:
  ~TSpeechProcess() { End(); }

  bool Start(const stdfs::path& exe, std::string& error) {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string arg0 = "Tts.exe";
    char* argv[] = {arg0.data(), nullptr};
    int rc = ::posix_spawn(&pid_, exe.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      pid_ = -1;
      error = TrFormat(Tr("Не удалось запустить программу синтеза речи \"Tts.exe\": %s"),
                       {errtext::ErrnoReason(rc)});
      return false;
    }
    return true;
  }

  // True once the program has ended; it is not reaped yet, so its process
  // group stays reserved for End.
  bool Ended() {
    if (pid_ < 0) return true;
    siginfo_t info {};
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
    return info.si_pid == pid_;
  }

  // Ends whatever of the program's process group still runs and reaps it;
  // the program gets the grace time to end by itself first.
  void End(std::chrono::milliseconds grace = std::chrono::milliseconds(500)) {
    if (pid_ < 0) return;
    if (!Ended()) {
      ::kill(-pid_, SIGTERM);
      auto until = TClock::now() + grace;
      while (!Ended() && TClock::now() < until) std::this_thread::sleep_for(kPollInterval);
    }
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  return line;
}

}  // namespace

std::string SpeechCancelledText() { return Tr("Синтез речи прерван"); }

void TextToSpeech(const std::string& Text, const std::string& OutputFile, std::string& ErrorText,
                  int timeoutMs, const TSpeechWait& keepWaiting) {
  ErrorText.clear();
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  const std::string dir = fsys::CurrentDir();
  const std::string exeName = fsys::Join(dir, "Tts.exe");
  if (!fsys::FileExists(exeName)) {
    ErrorText = TrFormat(Tr("Нет программы синтеза речи \"%s\""), {errtext::ShownPath(exeName)});
    return;
  }
  std::error_code ec;
  const stdfs::path exe = stdfs::absolute(fsys::NativePath(exeName), ec);
  const std::string requestName = fsys::Join(dir, "tts.txt");
  const std::string errorName = fsys::Join(dir, "error.txt");
  const stdfs::path errorFile = fsys::NativePath(errorName);
  if (OutputFile.empty() || fsys::ExtractFileName(OutputFile).empty()) {
    ErrorText = Tr("Не задано имя звукового файла");
    return;
  }
  const stdfs::path output = stdfs::absolute(fsys::NativePath(OutputFile), ec);

  TSpeechLock lock(exe);
  if (!lock.Acquire(deadline, keepWaiting)) {
    ErrorText = TClock::now() < deadline ? SpeechCancelledText()
                                         : Tr("Программа синтеза речи занята другим запросом");
    return;
  }

  // The folder of the new sound file must be there for the speech program.
  if (!stdfs::is_directory(output.parent_path(), ec)) {
    stdfs::create_directories(output.parent_path(), ec);
    if (!stdfs::is_directory(output.parent_path(), ec)) {
      ErrorText = TrFormat(Tr("Не удалось создать папку \"%s\": %s"),
                           {errtext::ShownNativePath(output.parent_path()), errtext::ErrnoReason(ec.value())});
      return;
    }
  }

  // A stale answer must not pass for this request's one. The old sound file
  // stays: the speech program replaces it only once the new one is complete.
  for (const std::string& name : {requestName, errorName}) {
    stdfs::path p = fsys::NativePath(name);
    if (stdfs::exists(stdfs::symlink_status(p, ec)) && !stdfs::remove(p, ec)) {
      ErrorText = TrFormat(Tr("Не удалось удалить \"%s\": %s"), {errtext::ShownPath(name), errtext::ErrnoReason(ec.value())});
      return;
    }
  }
  const TFileIdentity before = TFileIdentity::Of(output);

  std::string request = enc::ToUtf16LeBytes(Text, true);
  request += Utf16LeBytes(u"\r\n");
  request += Utf16LeBytes(output.u16string());
  std::string writeError;
  if (!fsys::WriteFileAtomic(requestName, request, &writeError)) {
    ErrorText = TrFormat(Tr("Не удалось записать запрос к программе синтеза речи в папку программы: %s"), {writeError});
    return;
  }

  TSpeechProcess process;
  if (!process.Start(exe, ErrorText)) return;

  auto outputReady = [&] {
    TFileIdentity now = TFileIdentity::Of(output);
    return now.Exists && !(now == before);
  };
  auto answered = [&] { return outputReady() || stdfs::exists(errorFile, ec); };

  // The program is done when it has ended. One that has answered but goes on
  // running gets a moment to end, then its answer is taken as it is (the
  // sound file is put in place by a rename, so it is whole once it exists).
  bool ended = false;
  auto until = deadline;
  bool answerSeen = false;
  bool cancelled = false;
  while (!(ended = process.Ended()) && TClock::now() < until) {
    if (!answerSeen && answered()) {
      answerSeen = true;
      until = std::min(deadline, TClock::now() + kAnswerGrace);
    }
    if (keepWaiting && !keepWaiting()) {
      cancelled = true;
      break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // Whatever it left running goes with it; a request given up does not wait.
  process.End(cancelled ? std::chrono::milliseconds(100) : std::chrono::milliseconds(500));
  if (cancelled) {
    ErrorText = SpeechCancelledText();
    return;
  }
  if (!ended && !answered()) {
    ErrorText = TrFormat(Tr("Программа синтеза речи не ответила за %s с и была остановлена"),
                         {std::to_string((timeoutMs + 999) / 1000)});
    return;
  }

  if (outputReady()) return;
  std::string errorText;
  if (fsys::ReadFile(errorName, errorText)) {
    ErrorText = FirstLine(errorText);
    if (ErrorText.empty()) ErrorText = Tr("Программа синтеза речи сообщила об ошибке без текста");
    return;
  }
  ErrorText = TrFormat(Tr("Программа синтеза речи завершилась, не создав файл \"%s\""), {errtext::ShownNativePath(output)});
}

std::string StripFileNameChars(const std::string& S) {
  std::string out;
  out.reserve(S.size());
  for (char c : S)
    if (!std::strchr("\"*+/:<>?\\|", c) || c == '\0') out += c;
  return out;
}
