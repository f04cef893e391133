/*
 * Tests TextToSpeech, which writes a request file "tts.txt" into the program folder and runs the
 * speech program "Tts.exe" found there. It then waits until the output sound file or "error.txt"
 * appears, the program ends, the time limit passes or the caller stops waiting. Each test installs
 * a bash script under the name Tts.exe that plays one role: answering, failing, hanging, answering
 * and lingering, or being held by another request through flock on its file. Results are read from
 * the error text, the output folder and files the script leaves behind. Process ids the script
 * writes are checked in /proc so that nothing it started keeps running.
 */
#include "media/TTS.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "MediaTestUtil.h"
#include "media/PlaySound.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
namespace stdfs = std::filesystem;

namespace {

// The speech program runs in the program (current) folder: each test gets a
// fresh one and the old current folder back afterwards.
class TtsTest : public ::testing::Test {
 protected:
  // The working folder is switched before every test, so each fake program and the files it writes
  // land in this test's own prog folder.
  void SetUp() override {
    old_ = stdfs::current_path();
    stdfs::current_path(prog.Native());
  }
  // Restores the folder that was current before SetUp, so later tests do not run inside this
  // test's folder.
  void TearDown() override { stdfs::current_path(old_); }

  // A speech program of the test's own: a bash script that finds the
  // request's text and target path in $text and $target, then runs body.
  void FakeTts(const std::string& body) {
    // $(...) strips trailing newlines, so a trailing x is added and then cut off to keep them. The
    // target is what follows the last CR LF and the text is everything before it:
    // "Первая\r\nвторая\r\n/out/a.mp3" gives the text "Первая\r\nвторая" and the target
    // "/out/a.mp3".
    const std::string script =
        "#!/bin/bash\n"
        "req=$(iconv -f UTF-16 -t UTF-8 tts.txt; printf x); req=${req%x}\n"
        "target=${req##*$'\\r\\n'}; text=${req%$'\\r\\n'*}\n" +
        body + "\n";
    InstallTts(script);
  }
  void InstallTts(const std::string& script) {
    // The owner rights added next make the script runnable through its #! line despite its name.
    prog.Write("Tts.exe", script);
    stdfs::permissions(prog.Native() / "Tts.exe", stdfs::perms::owner_all, stdfs::perm_options::add);
  }
  // Runs a request and says how long it took.
  std::chrono::milliseconds Speak(const std::string& text, const std::string& output,
                                  std::string& error, int timeoutMs = 5000) {
    // Measured with steady_clock so a wall-clock change cannot skew the durations the tests
    // compare with their limits.
    auto t0 = std::chrono::steady_clock::now();
    TextToSpeech(text, output, error, timeoutMs);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  }

  TTempDir prog;
  TTempDir out;

 private:
  stdfs::path old_;
};

// The state letter sits two characters after the last ')' of /proc/<pid>/stat, because the command
// name in parentheses may itself hold ')'. A missing file means the process is gone, and 'Z', a
// zombie not yet reaped, also counts as ended.
bool ProcessAlive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto p = line.rfind(')');
  return p != std::string::npos && p + 2 < line.size() && line[p + 2] != 'Z';
}

pid_t ReadPid(const stdfs::path& file) {
  std::ifstream in(file);
  // Stays 0 when the file is missing or holds no number, which the tests reject with ASSERT_GT.
  pid_t pid = 0;
  in >> pid;
  return pid;
}

TEST_F(TtsTest, WithoutTheSpeechProgramNothingHappens) {
  // No Tts.exe is installed in this test.
  out.Write("old.mp3", "old");
  std::string error = "stale";
  TextToSpeech("текст"_cp, out.File("old.mp3"), error);
  // The earlier "stale" text must be replaced, and the message names the program's shown path.
  EXPECT_EQ(error, "Нет программы синтеза речи \""_cp + errtext::ShownPath(prog.File("Tts.exe")) + "\"");
  EXPECT_EQ(out.Read("old.mp3"), "old");
  // The program's absence is found before the request file is written.
  EXPECT_FALSE(stdfs::exists(prog.Native() / "tts.txt"));
}

TEST_F(TtsTest, RequestHoldsTheTextUnchangedThenTheFullOutputPath) {
  // The fake keeps a copy of the raw request and writes the sound through a ".part" file that is
  // renamed into place.
  FakeTts("cp tts.txt request.bin; printf sound > \"$target.part\"; mv \"$target.part\" \"$target\"");
  // The texts cover an embedded CR LF, a lone LF and a lone CR, and an empty text; each must reach
  // the program byte for byte.
  for (const std::string& text : {"Улица Ленина"_cp, "Первая\r\nвторая"_cp, "a\nb\rc"_cp, ""_cp}) {
    SCOPED_TRACE(enc::ToUtf8(text));
    std::string error;
    Speak(text, out.File("Стоп.mp3"_cp), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(out.Read("Стоп.mp3"_cp), "sound");
    std::u16string path = (out.Native() / stdfs::path(u8"Стоп.mp3")).u16string();
    // Expected request: the text in UTF-16LE, CR LF, then the native absolute output path with
    // each UTF-16 unit written low byte first and no line end after it.
    std::string expected = enc::ToUtf16LeBytes(text, true) + enc::ToUtf16LeBytes("\r\n", false);
    for (char16_t c : path) expected += {char(c & 0xFF), char(c >> 8)};
    EXPECT_EQ(prog.Read("request.bin"), expected);
  }
}

TEST_F(TtsTest, ErrorFileFirstLineIsTheReasonAndTheOldSoundStays) {
  // The fake writes an error.txt of two lines joined by CR LF and exits with 1; only the first
  // line must become the error text.
  FakeTts("printf '\\xce\\xf8\\xe8\\xe1\\xea\\xe0 \\xe3\\xee\\xeb\\xee\\xf1\\xe0\\r\\nsecond line' > error.txt; exit 1");
  out.Write("name.mp3", "old sound");
  std::string error;
  Speak("Вокзал"_cp, out.File("name.mp3"), error);
  EXPECT_EQ(error, "Ошибка голоса"_cp);
  // A failed request leaves the existing sound file untouched.
  EXPECT_EQ(out.Read("name.mp3"), "old sound");
}

TEST_F(TtsTest, StaleAnswersNeverPassForThisRequestsOne) {
  // The program writes nothing: neither the sound file that is already there
  // nor an "error.txt" left by an earlier request counts as an answer.
  FakeTts("exit 0");
  out.Write("name.mp3", "old sound");
  prog.Write("error.txt", "earlier failure\r\n");
  std::string error;
  // With the default limit of 5000 ms, finishing under 3000 ms shows that the program's exit ends
  // the wait.
  auto took = Speak("Вокзал"_cp, out.File("name.mp3"), error);
  EXPECT_NE(error, "");
  EXPECT_NE(error, "earlier failure");
  EXPECT_EQ(out.Read("name.mp3"), "old sound");
  EXPECT_LT(took, 3000ms) << "a program that ended must not be waited for until the time limit";
}

TEST_F(TtsTest, AHangingProgramIsEndedAtTheTimeLimitWithEverythingItStarted) {
  // The script records its own pid and that of a background sleep, then waits, so both must be
  // ended once the 400 ms limit passes.
  FakeTts("echo $$ > tts.pid; sleep 30 & echo $! > child.pid; wait");
  std::string error;
  auto took = Speak("Вокзал"_cp, out.File("name.mp3"), error, 400);
  EXPECT_NE(error.find("не ответила"_cp), std::string::npos) << enc::ToUtf8(error);
  EXPECT_LT(took, 3000ms);
  pid_t pid = ReadPid(prog.Native() / "tts.pid");
  pid_t child = ReadPid(prog.Native() / "child.pid");
  ASSERT_GT(pid, 0);
  ASSERT_GT(child, 0);
  // The child may need a moment to be reaped by whoever inherits it.
  for (int i = 0; i < 100 && ProcessAlive(child); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(ProcessAlive(pid));
  EXPECT_FALSE(ProcessAlive(child));
  // A request that timed out creates no output file.
  EXPECT_FALSE(stdfs::exists(out.Native() / "name.mp3"));
}

TEST_F(TtsTest, AProgramThatAnswersButGoesOnRunningIsTakenAtItsWord) {
  // The fake answers at once and then sleeps for 30 s. The call must return once the target
  // exists, well before the 20000 ms limit, and the program must have been ended.
  FakeTts("printf sound > \"$target\"; echo $$ > tts.pid; sleep 30");
  std::string error;
  auto took = Speak("Вокзал"_cp, out.File("name.mp3"), error, 20000);
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.Read("name.mp3"), "sound");
  EXPECT_LT(took, 5000ms);
  EXPECT_FALSE(ProcessAlive(ReadPid(prog.Native() / "tts.pid")));
}

TEST_F(TtsTest, MissingOutputFolderIsMade) {
  FakeTts("printf sound > \"$target\"");
  std::string error;
  // The output path uses backslashes and names two folders that do not exist; they are created,
  // and the file is read back with '/' separators.
  Speak("Вокзал"_cp, out.Path() + "\\TTS\\Stops\\name.mp3", error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.Read("TTS/Stops/name.mp3"), "sound");
}

TEST_F(TtsTest, ProblemsBeforeTheProgramRunsGiveClearMessages) {
  FakeTts("printf sound > \"$target\"");
  std::string error;
  // The request file cannot be replaced.
  stdfs::create_directories(prog.Native() / "tts.txt" / "inside");
  // A non-empty folder named tts.txt makes writing the request file fail, and the error must name
  // that file.
  Speak("Вокзал"_cp, out.File("a.mp3"), error);
  EXPECT_NE(error.find("tts.txt"), std::string::npos) << enc::ToUtf8(error);
  // Removed so the following steps meet only their own problem.
  stdfs::remove_all(prog.Native() / "tts.txt");

  // No output name.
  Speak("Вокзал"_cp, "", error);
  EXPECT_NE(error, "");

  // The speech program cannot be started.
  stdfs::permissions(prog.Native() / "Tts.exe", stdfs::perms::all, stdfs::perm_options::remove);
  // All rights are removed, then only owner read is given back, so the script can be read but not
  // executed.
  stdfs::permissions(prog.Native() / "Tts.exe", stdfs::perms::owner_read, stdfs::perm_options::add);
  Speak("Вокзал"_cp, out.File("a.mp3"), error);
  EXPECT_NE(error.find("Tts.exe"), std::string::npos) << enc::ToUtf8(error);
  EXPECT_FALSE(stdfs::exists(out.Native() / "a.mp3"));
}

TEST_F(TtsTest, ProgramFolderWithoutWriteAccessIsReported) {
  // Root ignores the missing write rights, so the check could not fail there.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  FakeTts("printf sound > \"$target\"");
  stdfs::permissions(prog.Native(), stdfs::perms::owner_write | stdfs::perms::group_write |
                     stdfs::perms::others_write, stdfs::perm_options::remove);
  std::string error;
  Speak("Вокзал"_cp, out.File("a.mp3"), error);
  // Write access is given back right after the call so the folder can be written to and removed
  // again.
  stdfs::permissions(prog.Native(), stdfs::perms::owner_write, stdfs::perm_options::add);
  EXPECT_NE(error.find("папку программы"_cp), std::string::npos) << enc::ToUtf8(error);
}

TEST_F(TtsTest, ASecondRequestWaitsForTheFirstWithinTheTimeLimit) {
  FakeTts("cp tts.txt request.bin; printf sound > \"$target\"");
  // Another instance of the program holds the speech program.
  int fd = ::open((prog.Native() / "Tts.exe").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // flock locks belong to each open file description, so this lock blocks TextToSpeech's own lock
  // on the same file even within this process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::string error;
  // With the lock held and a 300 ms limit the request fails without starting the program, which
  // would have made request.bin.
  Speak("Вокзал"_cp, out.File("a.mp3"), error, 300);
  EXPECT_NE(error, "");
  EXPECT_FALSE(stdfs::exists(prog.Native() / "request.bin"));  // never started

  // Closing the descriptor after 200 ms releases the lock while the next request waits under its
  // 5000 ms limit.
  std::thread other([fd] {
    std::this_thread::sleep_for(200ms);
    ::close(fd);  // the other request is done
  });
  Speak("Вокзал"_cp, out.File("a.mp3"), error, 5000);
  other.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.Read("a.mp3"), "sound");
}

// A caller that stops waiting (the speech dialog's Cancel) gets its answer at
// once, whether the program hangs or another request holds it, and the
// program is ended with everything it started.
TEST_F(TtsTest, ACallerThatStopsWaitingEndsTheRequestAtOnce) {
  // Both the hanging program and the held lock must give way to the caller's stop signal.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "waiting for another request" : "the program hangs");
    FakeTts("echo $$ > tts.pid; sleep 30 & echo $! > child.pid; wait");
    // The first round leaves this file behind; it is removed so the held round can show that the
    // program never ran.
    stdfs::remove(prog.Native() / "tts.pid");
    int fd = -1;
    if (held) {
      fd = ::open((prog.Native() / "Tts.exe").c_str(), O_RDONLY);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    }
    int polls = 0;
    std::string error;
    auto t0 = std::chrono::steady_clock::now();
    // The callback returns true nine times and false on its tenth call; polls staying at 10 shows
    // it is not called again after it said stop.
    TextToSpeech("Вокзал"_cp, out.File("name.mp3"), error, 20000, [&] { return ++polls < 10; });
    auto took = std::chrono::steady_clock::now() - t0;
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(error, SpeechCancelledText());
    // Cancelling must answer well before the 20000 ms limit.
    EXPECT_LT(took, 1500ms);
    EXPECT_EQ(polls, 10);
    EXPECT_FALSE(stdfs::exists(out.Native() / "name.mp3"));
    if (held) {
      EXPECT_FALSE(stdfs::exists(prog.Native() / "tts.pid"));  // never started
      continue;
    }
    const pid_t pid = ReadPid(prog.Native() / "tts.pid");
    const pid_t child = ReadPid(prog.Native() / "child.pid");
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 100 && ProcessAlive(child); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ProcessAlive(pid));
    EXPECT_FALSE(ProcessAlive(child));
  }
}

// The speech program shipped with the sample program folder.
TEST_F(TtsTest, ShippedSpeechProgramSpeaksRussianIntoAPlayableMp3) {
  // Only the shipped script's content is installed, so it runs in this test's folder like the
  // fakes; its own file must still carry the owner execute right.
  const stdfs::path shipped = SourceDir() / "examples" / "program" / "Tts.exe";
  EXPECT_NE(stdfs::status(shipped).permissions() & stdfs::perms::owner_exec, stdfs::perms::none);
  std::string script;
  ASSERT_TRUE(fsys::ReadFile(fsys::ProgramPath(shipped), script));
  InstallTts(script);
  out.Write("old.mp3", "old sound");

  std::string error;
  // A real two-line text with a 30 s limit; the result replaces old.mp3.
  Speak("Улица Ленина,\r\nконечная"_cp, out.File("old.mp3"), error, 30000);
  ASSERT_EQ(error, "") << enc::ToUtf8(error);
  std::string mp3 = out.Read("old.mp3");
  ASSERT_GT(mp3.size(), 1000u);
  // An MP3 starts either with an ID3 tag or with a frame sync byte 0xFF.
  EXPECT_TRUE(mp3.rfind("ID3", 0) == 0 || (unsigned char)mp3[0] == 0xFF);
  // A ".part" or any other helper file left in the output folder fails this loop.
  for (const auto& e : stdfs::directory_iterator(out.Native()))  // no temporary left behind
    EXPECT_EQ(e.path().filename(), "old.mp3");

  // Playing to the sink named fakesink needs no audio device; OnComplete firing exactly once shows
  // that the file plays to its end.
  TSimplePlayer player("fakesink");
  int ends = 0;
  player.OnComplete = [&](TSimplePlayer*) { ++ends; };
  player.Play(out.File("old.mp3"));
  EXPECT_TRUE(mediatest::PumpUntil(player, [&] { return ends == 1; })) << player.Graph().LastError();

  // A text with nothing to say fails with the program's own reason and
  // leaves the sound file that is there.
  Speak(" \r\n "_cp, out.File("old.mp3"), error, 30000);
  EXPECT_EQ(error, "Нет текста для синтеза речи"_cp);
  EXPECT_EQ(out.Read("old.mp3"), mp3);
}

TEST(StripFileNameCharsTest, DropsOnlyTheCharactersFileNamesCannotHold) {
  struct TCase {
    std::string In, Out;
  } cases[] = {
      {"a/b:c?", "abc"},
      {"", ""},
      {"\"*+/:<>?\\|", ""},
      {"Пл. Ленина - 2 (центр)."_cp, "Пл. Ленина - 2 (центр)."_cp},
      {std::string("\x95") + "Ёж"_cp, std::string("\x95") + "Ёж"_cp},
  };
  // Every character of the third case is removed, while the last two cases keep Cyrillic letters,
  // dots, dashes, brackets, spaces and the byte 0x95.
  for (const TCase& c : cases) EXPECT_EQ(StripFileNameChars(c.In), c.Out) << enc::ToUtf8(c.In);
}

}  // namespace
