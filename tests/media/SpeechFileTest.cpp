// The speech dialog's file name rule and its draft: the user's file is
// replaced only on Save and never removed by a discard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/SpeechFile.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "support/TestSupport.h"

namespace {

TEST(SpeechFile, NameRule) {
  struct {
    const char* typed;
    const char* text;
    const char* name;
  } cases[] = {
      {"", "Вокзал", "Вокзал.mp3"},
      {"", "Что? Где: когда*", "Что Где когда.mp3"},
      {"a/b:c.mp3", "x", "abc.mp3"},
      {"stop.wav", "x", "stop.wav.mp3"},
      {"stop.MP3", "x", "stop.MP3.mp3"},
      {"stop", "x", "stop.mp3"},
      {"???", "Парк", "Парк.mp3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(enc::ToUtf8(SpeechFileName(enc::FromUtf8(c.typed), enc::FromUtf8(c.text))), c.name) << c.typed;
}

class SpeechDraftTest : public ::testing::Test {
 protected:
  // A speech call that writes the text into the file, or fails.
  TSpeakFn Speak(bool fail = false) {
    // Counts each call; on failure it sets "no voice" and writes nothing, otherwise the file holds
    // the spoken text, so a test can tell which draft was saved.
    return [this, fail](const std::string& text, const std::string& file, std::string& error) {
      ++calls;
      if (fail) {
        error = "no voice";
        return;
      }
      fsys::WriteFileAtomic(file, text);
    };
  }
  // The names in the TTS folder, sorted so they compare as a vector.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fsys::ListDir(tmp.File("TTS"))) out.push_back(e.Name);
    std::sort(out.begin(), out.end());
    return out;
  }
  TTempDir tmp;
  int calls = 0;
  std::string error;
};

TEST_F(SpeechDraftTest, SavingReplacesTheTargetOnlyThen) {
  fsys::ForceDirectories(tmp.File("TTS"));
  tmp.Write("TTS\\a.mp3", "user's recording");
  TSpeechDraft draft(tmp.File("TTS"));
  // Generate writes a draft with an .mp3 extension beside the target and leaves the user's file as
  // it was.
  ASSERT_TRUE(draft.Generate("one", "a.mp3", error, Speak()));
  EXPECT_EQ(tmp.Read("TTS\\a.mp3"), "user's recording");
  EXPECT_TRUE(draft.TargetExists());  // the dialog asks before Save
  EXPECT_EQ(fsys::ExtractFileExt(draft.DraftPath()), ".mp3");

  ASSERT_TRUE(draft.Generate("two", "a.mp3", error, Speak()));  // the earlier draft goes
  // The target and one draft: the first draft was removed when the second was made.
  EXPECT_EQ(Files().size(), 2u);
  ASSERT_TRUE(draft.Save());
  EXPECT_EQ(tmp.Read("TTS\\a.mp3"), "two");
  // Save moves the draft over the target, leaving no draft file behind.
  EXPECT_EQ(Files(), std::vector<std::string>{"a.mp3"});
  EXPECT_FALSE(draft.Save());  // nothing left to save
}

TEST_F(SpeechDraftTest, DiscardAndFailuresNeverTouchTheTarget) {
  fsys::ForceDirectories(tmp.File("TTS"));
  tmp.Write("TTS\\a.mp3", "user's recording");
  {
    TSpeechDraft draft(tmp.File("TTS"));
    ASSERT_TRUE(draft.Generate("one", "a.mp3", error, Speak()));
    draft.Discard();
    EXPECT_EQ(Files(), std::vector<std::string>{"a.mp3"});
    // A failed call returns false, passes the speech error through and leaves no draft path.
    EXPECT_FALSE(draft.Generate("two", "a.mp3", error, Speak(true)));
    EXPECT_EQ(error, "no voice");
    EXPECT_TRUE(draft.DraftPath().empty());
    ASSERT_TRUE(draft.Generate("three", "b.mp3", error, Speak()));
  }  // closing the dialog drops the unsaved draft
  // Only the user's file remains, untouched; no b.mp3 was ever saved.
  EXPECT_EQ(Files(), std::vector<std::string>{"a.mp3"});
  EXPECT_EQ(tmp.Read("TTS\\a.mp3"), "user's recording");
}

// A failure speaks of the file the user asked for, never of the draft.
TEST_F(SpeechDraftTest, AFailureNamesTheTargetNotTheDraft) {
  struct {
    const char* Name;
    TSpeakFn Speak;
  } cases[] = {
      {"the program names the file it did not make",
       [](const std::string&, const std::string& file, std::string& error) {
         // Names the file it was given, which is the draft, yet the error must show the target.
         error = "не создав файл \"" + file + "\"";
       }},
      {"the call says nothing and makes nothing",
       [](const std::string&, const std::string&, std::string&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSpeechDraft draft(tmp.File("TTS"));
    // Both cases fail, one with a message and one silent, and each error must contain the target's
    // full path.
    EXPECT_FALSE(draft.Generate("x", "Вокзал.mp3"_cp, error, c.Speak));
    EXPECT_NE(error.find(tmp.File("TTS\\Вокзал.mp3"_cp)), std::string::npos) << enc::ToUtf8(error);
    // The draft's name must not show through.
    EXPECT_EQ(error.find("~tts_"), std::string::npos) << enc::ToUtf8(error);
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(SpeechDraftTest, MakesTheTargetFolder) {
  TSpeechDraft draft(tmp.File("TTS\\Stops"));
  // The Stops folder does not exist beforehand; Generate and Save must make it.
  ASSERT_TRUE(draft.Generate("x", "s.mp3", error, Speak()));
  ASSERT_TRUE(draft.Save());
  EXPECT_TRUE(fsys::FileExists(tmp.File("TTS\\Stops\\s.mp3")));
}

}  // namespace
