/*
 * Routes the model's user messages through one replaceable sink. Messages() reads the installed
 * pointer on every call and falls back to a sink that writes to standard error, and the Show and
 * Ask shortcuts add the standard captions.
 */
#include "model/MessageSink.h"

#include <atomic>
#include <iostream>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/SafeFile.h"
#include "model/Tr.h"

namespace {

class TStderrSink : public IMessageSink {
 public:
  void Show(TMsgKind, const std::string& caption, const std::string& text) override {
    // Texts are code page 1251, so they are converted to UTF-8 before writing.
    std::cerr << enc::ToUtf8(caption) << ": " << enc::ToUtf8(text) << '\n';
  }
  TMsgResult Ask(TMsgKind kind, const std::string& caption, const std::string& text,
                 TMsgButtons buttons) override {
    Show(kind, caption, text);
    // Gives the first button's answer: Ok for Ok and OkCancel, Yes for YesNo and YesNoCancel.
    return buttons == TMsgButtons::Ok || buttons == TMsgButtons::OkCancel ? TMsgResult::Ok
                                                                          : TMsgResult::Yes;
  }
};

TStderrSink gStderrSink;
// Atomic so that a sink can be swapped while other threads look it up; the installed sink is never
// deleted here.
std::atomic<IMessageSink*> gSink{nullptr};

}  // namespace

IMessageSink& Messages() {
  IMessageSink* s = gSink.load();
  return s ? *s : gStderrSink;
}

IMessageSink* SetMessageSink(IMessageSink* sink) { return gSink.exchange(sink); }

void ShowError(const std::string& text) { Messages().Show(TMsgKind::Error, Tr("Ошибка"), text); }
void ShowWarning(const std::string& text) {
  Messages().Show(TMsgKind::Warning, Tr("Предупреждение"), text);
}
void ShowInfo(const std::string& text) { Messages().Show(TMsgKind::Info, Tr("Информация"), text); }
TMsgResult AskConfirm(const std::string& text, TMsgButtons buttons) {
  return Messages().Ask(TMsgKind::Confirm, Tr("Подтверждение"), text, buttons);
}

bool KeepBackupAndTell(const std::string& fileName, const std::string& done, const std::string& failed) {
  std::string backup, error;
  if (!fsys::KeepBackup(fileName, &backup, &error)) {
    ShowError(TrFormat(failed, {error}));
    return false;
  }
  ShowWarning(TrFormat(done, {errtext::ShownPath(backup)}));
  return true;
}
