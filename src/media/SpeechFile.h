// The file a spoken text goes into, and the draft the speech dialog speaks
// into: a temporary file beside the target, so that a user's file is neither
// overwritten before the user says so nor deleted by Cancel.
#pragma once

#include <functional>
#include <string>

// The file name Generate uses: the typed name without the characters a file
// name may not hold; when nothing is left, the text stripped the same way +
// ".mp3"; otherwise ".mp3" appended unless the name ends exactly in ".mp3".
std::string SpeechFileName(const std::string& typedName, const std::string& text);

// speak(text, file, error): makes the file speak the text; error empty on success.
using TSpeakFn = std::function<void(const std::string&, const std::string&, std::string&)>;

class TSpeechDraft {
 public:
  // folder: the target folder (program path, with or without the final "\").
  explicit TSpeechDraft(std::string folder);
  ~TSpeechDraft();  // removes the draft
  TSpeechDraft(const TSpeechDraft&) = delete;
  TSpeechDraft& operator=(const TSpeechDraft&) = delete;

  // Speaks the text into a new draft for the named target (the earlier draft
  // is removed). False with error set when the speech call failed (no draft
  // is left then); the error names the target where the call named the draft.
  bool Generate(const std::string& text, const std::string& fileName, std::string& error,
                const TSpeakFn& speak);
  // The draft of the current text, to be played; "" when none.
  const std::string& DraftPath() const { return draft_; }
  // The target the draft is saved as.
  const std::string& TargetPath() const { return target_; }
  // True when saving would replace an existing file (the dialog asks first).
  bool TargetExists() const;
  // Puts the draft in the target's place; false (draft kept) on failure.
  bool Save(std::string* error = nullptr);
  // Removes the draft, if any; the target is never touched.
  void Discard();

 private:
  std::string folder_;
  std::string draft_;
  std::string target_;
};
