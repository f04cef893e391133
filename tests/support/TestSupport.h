// Helpers shared by every test program: a message sink that records what the
// model says and answers from a queue, and a temporary folder per test.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/MessageSink.h"

struct TRecordedMessage {
  TMsgKind Kind;
  std::string Caption;  // code page 1251
  std::string Text;     // code page 1251
  TMsgButtons Buttons = TMsgButtons::Ok;  // the buttons the box offers
};

class TRecordingSink : public IMessageSink {
 public:
  TRecordingSink();  // installs itself
  ~TRecordingSink() override;  // restores the previous sink

  void Show(TMsgKind kind, const std::string& caption, const std::string& text) override;
  TMsgResult Ask(TMsgKind kind, const std::string& caption, const std::string& text,
                 TMsgButtons buttons) override;

  std::vector<TRecordedMessage> Messages;
  std::deque<TMsgResult> Answers;  // answers to Ask, first in first out; Cancel when empty
  bool Contains(TMsgKind kind) const;

 private:
  IMessageSink* previous_;
};

class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  const std::filesystem::path& Native() const { return native_; }
  // The folder in the program's path form ("\" separators, code page 1251).
  std::string Path() const;
  // program path of a name inside the folder
  std::string File(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path native_;
};

// The words of a message (code page 1251) the user would read in English:
// runs of two or more Latin letters with a small letter among them, outside
// the double-quoted names (files, elements, values) and other than a key
// before "=" (Index="8"). Capitals alone (XML, GUID) are names too.
std::vector<std::string> EnglishWords(const std::string& text);

// n elements <tag> nested one in the next, as text ("<a><a></a></a>").
std::string NestedElements(int n, const std::string& tag);

// The source tree's root (for fixtures under tests/ and examples/).
std::filesystem::path SourceDir();

// The sample program folder's own files ("/" separated, relative to
// examples/program), as the repository holds them.
const std::vector<std::string>& SampleProgramFiles();
// Copies those files from examples/program into to (made when missing), and
// nothing else: what running the program or its set-up leaves in the sample
// folder (spoken sounds, font lists, caches of a compile) stays out of a
// test's copy.
void CopySampleProgram(const std::filesystem::path& to);

// Runs save in a child process whose files may not grow past limit bytes
// (a full disk); true when the child ran to its end and save said false.
bool FailsOnAFullDisk(const std::function<bool()>& save, long limit);
