/*
 * Tests TSimplePlayer and its media graph through fakesink outputs, so no sound card is needed.
 * Names beginning with a colon complete at once, inside Play. Missing, unnamed or corrupt files
 * never complete, while real files complete exactly once, on the thread that pumps the events.
 * Stop and a new Play drop an end that was posted but not yet delivered, and OnComplete can chain
 * a playlist. Tables check the linear-to-centibel conversions, and the program-wide Player is
 * created once and freed.
 */
#include "media/PlaySound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "MediaTestUtil.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using mediatest::PumpFor;
using mediatest::PumpUntil;

namespace {

// Without a clock the sink swallows a file at once; with one it takes the
// sound's own length, as a sound card would.
const char* kFastSink = "fakesink";
// The fast sink suits tests that only wait for a completion; the real-time one is used where a
// sound must still be playing when the test acts.
const char* kRealTimeSink = "fakesink sync=true";

// Records each OnComplete call: how many there were, which player sent each one and on which
// thread; Attach replaces any handler already set.
struct TCompletions {
  int Count = 0;
  std::vector<TSimplePlayer*> Senders;
  std::vector<std::thread::id> Threads;
  void Attach(TSimplePlayer& player) {
    player.OnComplete = [this](TSimplePlayer* sender) {
      ++Count;
      Senders.push_back(sender);
      Threads.push_back(std::this_thread::get_id());
    };
  }
};

class PlaySoundTest : public ::testing::Test {
 protected:
  std::string Wav(const std::string& name, double seconds = 0.1) {
    mediatest::WriteToneWav(dir.Native() / name, seconds);
    return dir.File(name);
  }
  std::string Mp3(const std::string& name, double seconds = 0.1) {
    EXPECT_TRUE(mediatest::WriteToneMp3(dir.Native() / name, seconds)) << "lame could not make " << name;
    return dir.File(name);
  }
  TTempDir dir;
};

TEST_F(PlaySoundTest, ColonNameCompletesOnceAtOnceAndPlaysNothing) {
  TSimplePlayer player(kFastSink);
  TCompletions done;
  done.Attach(player);
  // ":C2" names no file: the completion comes inside Play, before any pumping.
  player.Play(":C2");
  EXPECT_EQ(done.Count, 1);  // before any pumping
  ASSERT_EQ(done.Senders.size(), 1u);
  EXPECT_EQ(done.Senders[0], &player);
  PumpFor(player, 200ms);
  EXPECT_EQ(done.Count, 1);

  player.OnComplete = nullptr;
  player.Play(":x");  // nothing assigned: nothing happens
  player.Play("");
  PumpFor(player, 100ms);
  EXPECT_EQ(done.Count, 1);
}

TEST_F(PlaySoundTest, NothingCompletesForMissingOrUnnamedFiles) {
  TSimplePlayer player(kFastSink);
  TCompletions done;
  done.Attach(player);
  // A missing file, a folder path ending in a separator and an empty name; none of them may
  // complete.
  for (const std::string& name : {dir.File("absent.wav"), dir.Path() + "\\", std::string("")})
    player.Play(name);
  PumpFor(player, 300ms);
  EXPECT_EQ(done.Count, 0);
}

TEST_F(PlaySoundTest, WavAndMp3CompleteExactlyOnceInTheOwnersThread) {
  for (const std::string& file : {Wav("tone.wav"), Mp3("tone.mp3")}) {
    SCOPED_TRACE(file);
    TSimplePlayer player(kFastSink);
    TCompletions done;
    done.Attach(player);
    player.Play(file);
    // PumpUntil waits up to its default 10 s; on failure the graph's last error is printed.
    ASSERT_TRUE(PumpUntil(player, [&] { return done.Count > 0; })) << player.Graph().LastError();
    // The extra pumping gives a second completion the chance to appear.
    PumpFor(player, 150ms);
    EXPECT_EQ(done.Count, 1);
    EXPECT_EQ(done.Senders[0], &player);
    // The handler ran on the test's own thread, the one that called ProcessEvents.
    EXPECT_EQ(done.Threads[0], std::this_thread::get_id());
  }
}

TEST_F(PlaySoundTest, FileNameIsFoundWithoutRegardToCase) {
  // The file on disk is named in upper case, and Play asks for it in lower case.
  mediatest::WriteToneWav(dir.Native() / "Stop.WAV", 0.1);
  TSimplePlayer player(kFastSink);
  TCompletions done;
  done.Attach(player);
  player.Play(dir.File("stop.wav"));
  EXPECT_TRUE(PumpUntil(player, [&] { return done.Count == 1; }));
}

TEST_F(PlaySoundTest, CorruptFilesCompleteNeverAndTheNextFileStillPlays) {
  // Three files that are not sounds: a block of repeated bytes under an .mp3 name, an empty file,
  // and a RIFF tag followed by text.
  dir.Write("noise.mp3", std::string(4000, '\x5A'));
  dir.Write("empty.wav", "");
  dir.Write("text.wav", "RIFF this is not a sound");
  const std::string good = Wav("good.wav");
  TSimplePlayer player(kFastSink);
  TCompletions done;
  done.Attach(player);
  for (const char* bad : {"noise.mp3", "empty.wav", "text.wav"}) {
    SCOPED_TRACE(bad);
    EXPECT_NO_THROW(player.Play(dir.File(bad)));
    PumpFor(player, 100ms);
    EXPECT_EQ(done.Count, 0);
    // Each failure leaves a message in LastError, and Play itself throws nothing.
    EXPECT_FALSE(player.Graph().LastError().empty());
  }
  // The good file still completes, so a failed file leaves the player able to play.
  player.Play(good);
  EXPECT_TRUE(PumpUntil(player, [&] { return done.Count == 1; })) << player.Graph().LastError();
}

TEST_F(PlaySoundTest, StopWhilePlayingGivesNoCompletion) {
  TSimplePlayer player(kRealTimeSink);
  TCompletions done;
  done.Attach(player);
  // With the real-time sink, a 0.3 s sound is still playing after 50 ms.
  player.Play(Wav("long.wav", 0.3));
  PumpFor(player, 50ms);
  player.Stop();
  // Stop clears OnComplete, so a later end has no handler to reach.
  EXPECT_FALSE(player.OnComplete);
  // 500 ms is longer than the rest of the sound.
  PumpFor(player, 500ms);
  EXPECT_EQ(done.Count, 0);
}

// The hardest case for both: the old sound has ended and its end waits to be
// delivered when the player is stopped or given another file.
TEST_F(PlaySoundTest, AnUndeliveredEndOfAStoppedOrReplacedSoundIsDropped) {
  const std::string first = Wav("first.wav");
  const std::string second = Wav("second.wav");
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "stopped");
    TSimplePlayer player(kFastSink);
    std::atomic<int> wakes{0};
    // The wake-up callback shows when an end has been posted; the counter is atomic because the
    // request may come from another thread.
    player.SetWakeUp([&] { ++wakes; });
    TCompletions done;
    done.Attach(player);
    player.Play(first);
    // Waits up to 1000 × 5 ms = 5 s without calling ProcessEvents, so the first sound's end is
    // posted but not yet delivered.
    for (int i = 0; i < 1000 && wakes == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_GT(wakes, 0) << "the end of the first sound was never posted";
    if (replace) {
      // The new Play must drop the first sound's pending end.
      player.Play(second);
      ASSERT_TRUE(PumpUntil(player, [&] { return done.Count > 0; }));
      PumpFor(player, 150ms);
      EXPECT_EQ(done.Count, 1);  // the second sound's end only
    } else {
      player.Stop();
      PumpFor(player, 150ms);
      EXPECT_EQ(done.Count, 0);
    }
  }
}

TEST_F(PlaySoundTest, PlaylistDrivenByTheCallbackStopsAtAMissingFile) {
  // Trace: a.wav ends, and ":N" is played inside the handler and completes at once. Then b.wav
  // plays and ends, and gone.wav is asked for and never ends. That gives three ends and current 3;
  // c.wav is never reached.
  const std::vector<std::string> items = {Wav("a.wav"), ":N", Wav("b.wav"), dir.File("gone.wav"),
                                          Wav("c.wav")};
  TSimplePlayer player(kFastSink);
  std::size_t current = 0;
  int ends = 0;
  player.OnComplete = [&](TSimplePlayer* sender) {
    ++ends;
    // Play is called from within OnComplete, so a colon item completes in a nested call before
    // this handler returns.
    if (++current < items.size()) sender->Play(items[current]);
  };
  player.Play(items[0]);
  PumpUntil(player, [&] { return current >= 3; });
  PumpFor(player, 300ms);
  EXPECT_EQ(current, 3u);  // "gone.wav" was asked for and never ended
  EXPECT_EQ(ends, 3);
}

TEST_F(PlaySoundTest, VolumeBalanceAndRateStillPlayToTheEnd) {
  // Each case only has to reach its end within 3 s for a 0.2 s sound; what comes out of the sink
  // is not checked.
  struct TCase {
    int Volume, Balance;
    double Rate;
  } cases[] = {{5000, 0, 1.0}, {10000, -7000, 1.0}, {10000, 7000, 1.0}, {0, 0, 2.0}};
  const std::string file = Wav("tone.wav", 0.2);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Volume << " " << c.Balance << " " << c.Rate);
    TSimplePlayer player(kRealTimeSink);
    player.Graph().SetVolume(c.Volume);
    player.Graph().SetBalance(c.Balance);
    player.Graph().SetRate(c.Rate);
    TCompletions done;
    done.Attach(player);
    player.Play(file);
    EXPECT_TRUE(PumpUntil(player, [&] { return done.Count == 1; }, 3s)) << player.Graph().LastError();
  }
}

TEST(MediaGraphTest, LinearVolumeAndBalanceInHundredthsOfADecibel) {
  struct TCase {
    int Linear, Volume, Balance;
  } cases[] = {
      {10000, 0, -10000},  // full volume; balance all the way, sign opposite to it
      {0, -10000, 0},      // silence; centre
      {5000, -752, -9248},
      {1, -9247, -753},
      {20000, 0, -10000},  // beyond the range: its end
      {-20000, -10000, 10000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Linear);
    EXPECT_EQ(LinearVolumeToCentibels(c.Linear), c.Volume);
    EXPECT_EQ(LinearBalanceToCentibels(c.Linear), c.Balance);
  }
  // -1 mirrors 1: the same magnitude with the opposite sign.
  EXPECT_EQ(LinearBalanceToCentibels(-1), 753);
}

TEST(MediaGraphTest, AnUnusableSinkLeavesTheGraphInactiveAndPlayQuiet) {
  TTempDir dir;
  mediatest::WriteToneWav(dir.Native() / "a.wav", 0.1);
  // An unknown sink element already fails at construction: the graph is inactive and the error is
  // recorded.
  TSimplePlayer player("no_such_sink_element");
  EXPECT_FALSE(player.Graph().Active());
  EXPECT_FALSE(player.Graph().LastError().empty());
  int ends = 0;
  player.OnComplete = [&](TSimplePlayer*) { ++ends; };
  EXPECT_NO_THROW(player.Play(dir.File("a.wav")));
  PumpFor(player, 100ms);
  EXPECT_EQ(ends, 0);
  // A colon name still completes at once, even with an inactive graph.
  player.Play(":C");
  EXPECT_EQ(ends, 1);
}

TEST(MediaGraphTest, ProgramWidePlayerIsMadeOnceAndFreed) {
  CreatePlayer(kFastSink);
  TSimplePlayer* first = Player;
  ASSERT_NE(first, nullptr);
  // A second CreatePlayer keeps the first player and its sink.
  CreatePlayer(kFastSink);
  EXPECT_EQ(Player, first);
  EXPECT_EQ(Player->Graph().AudioSink(), kFastSink);
  FreePlayer();
  EXPECT_EQ(Player, nullptr);
  // A second FreePlayer, with Player already null, is accepted.
  FreePlayer();

  // Without a sink named, the environment chooses one (headless runs).
  ::setenv("RE_AUDIO_SINK", "fakesink sync=false", 1);
  // With no sink named, the RE_AUDIO_SINK environment variable supplies it.
  CreatePlayer();
  EXPECT_EQ(Player->Graph().AudioSink(), "fakesink sync=false");
  EXPECT_TRUE(Player->Graph().Active());
  FreePlayer();
  ::unsetenv("RE_AUDIO_SINK");
}

}  // namespace
