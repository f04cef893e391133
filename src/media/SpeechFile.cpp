/*
 * Picks the file name for a spoken text and keeps the draft the text is spoken into until the user
 * decides. Generate records the target and speaks into a temporary file in the same folder. Save
 * renames that draft onto the target, while Discard and the destructor delete it. The target is
 * only ever replaced by Save, and a failed Generate leaves no draft. The expected order is
 * Generate, then TargetExists if the dialog must ask, then Save or Discard.
 */
#include "media/SpeechFile.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

#include "media/TTS.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Values.h"
#include "model/Tr.h"

// Example: an empty typed name and the text "Next: stop" give "Next stop.mp3", because the colon
// is stripped and ".mp3" is added.
std::string SpeechFileName(const std::string& typedName, const std::string& text) {
  std::string name = StripFileNameChars(typedName);
  if (name.empty()) return StripFileNameChars(text) + ".mp3";
  if (fsys::ExtractFileExt(name) != ".mp3") name += ".mp3";
  return name;
}

TSpeechDraft::TSpeechDraft(std::string folder) : folder_(std::move(folder)) {}

TSpeechDraft::~TSpeechDraft() { Discard(); }

bool TSpeechDraft::Generate(const std::string& text, const std::string& fileName,
                            std::string& error, const TSpeakFn& speak) {
  // The process id together with this counter keeps draft names apart between successive drafts
  // and between programs sharing the folder, for example "~tts_1234_1.mp3". The counter is atomic,
  // so two threads never take the same number.
  static std::atomic<unsigned> counter{0};
  // The previous draft is removed before draft_ is overwritten; otherwise its file would be left
  // behind.
  Discard();
  target_ = fsys::Join(folder_, fileName);
  // The folder must exist before speak writes the draft into it.
  fsys::ForceDirectories(folder_);
  std::string draft = fsys::Join(folder_, "~tts_" + val::IntToStr(::getpid()) + "_" +
                                              val::IntToStr(++counter) + ".mp3");
  error.clear();
  speak(text, draft, error);
  // A speak call that reports no error but leaves no file still counts as a failure.
  if (!error.empty() || !fsys::FileExists(draft)) {
    if (error.empty()) error = TrFormat(Tr("Файл \"%s\" не создан"), {target_});
    // The user knows the file asked for, not the draft spoken in its place
    // (beside it, so only the name differs).
    const std::string draftName = fsys::ExtractFileName(draft);
    const std::string targetName = fsys::ExtractFileName(target_);
    // The search resumes after the inserted target name, so a target name that contains the draft
    // name is not rewritten again.
    for (std::size_t at = error.find(draftName); at != std::string::npos;
         at = error.find(draftName, at + targetName.size()))
      error.replace(at, draftName.size(), targetName);
    // Any partial draft is deleted, so a failure leaves nothing behind.
    fsys::DeleteFile(draft);
    return false;
  }
  // draft_ is set only on success, so DraftPath stays "" after a failure.
  draft_ = draft;
  return true;
}

// Before any Generate the target is empty, and that counts as not existing.
bool TSpeechDraft::TargetExists() const { return !target_.empty() && fsys::PathExists(target_); }

bool TSpeechDraft::Save(std::string* error) {
  if (draft_.empty()) {
    if (error) *error = Tr("Нет синтезированного файла");
    return false;
  }
  std::error_code ec;
  std::filesystem::path to = fsys::NativePath(target_);
  // rename replaces an existing target. On failure draft_ is kept, so Save can be retried or the
  // draft can be discarded.
  std::filesystem::rename(fsys::NativePath(draft_), to, ec);
  if (ec) {
    if (error) *error = errtext::NativeFileError(errtext::TFileStep::Replace, to, ec.value());
    return false;
  }
  // Clearing draft_ here keeps Discard and the destructor from deleting the file that was just
  // saved.
  draft_.clear();
  return true;
}

void TSpeechDraft::Discard() {
  if (!draft_.empty()) fsys::DeleteFile(draft_);
  draft_.clear();
}
