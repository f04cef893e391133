// How the model tells the user something or asks a question. The windows
// install a sink that shows message boxes; tests install a recording one.
// All texts are code page 1251.
#pragma once

#include <string>

enum class TMsgKind { Info, Warning, Error, Confirm };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  virtual void Show(TMsgKind kind, const std::string& caption, const std::string& text) = 0;
  virtual TMsgResult Ask(TMsgKind kind, const std::string& caption, const std::string& text,
                         TMsgButtons buttons) = 0;
};

// A sink that shows nothing and gives every question one fixed answer: for
// batch runs (benchmarks, fuzzing) where nobody is there to answer.
class TQuietSink : public IMessageSink {
 public:
  explicit TQuietSink(TMsgResult answer = TMsgResult::Ok) : answer_(answer) {}
  void Show(TMsgKind, const std::string&, const std::string&) override {}
  TMsgResult Ask(TMsgKind, const std::string&, const std::string&, TMsgButtons) override {
    return answer_;
  }

 private:
  TMsgResult answer_;
};

// The program-wide sink. Without one installed, messages go to the standard
// error stream and questions get their first button's answer.
IMessageSink& Messages();
// Installs a sink (nullptr restores the default); returns the previous one.
IMessageSink* SetMessageSink(IMessageSink* sink);

// Shortcuts with the program's standard captions.
void ShowError(const std::string& text);    // "Ошибка"
void ShowWarning(const std::string& text);  // "Предупреждение"
void ShowInfo(const std::string& text);
TMsgResult AskConfirm(const std::string& text, TMsgButtons buttons);  // "Подтверждение"

// Before a file read only in part is saved over: keeps a copy of it under a
// free backup name (fsys::KeepBackup, never over an earlier backup) and tells
// the user done + that name. When no copy can be made, tells failed + the
// reason and yields false: the caller must then not save.
bool KeepBackupAndTell(const std::string& fileName, const std::string& done, const std::string& failed);
