// What the harnesses share: a scratch folder for readers that take a file
// name, a message sink that swallows what the model says, a check that stops
// the run when a reader leaves its result in a state it must never be in, and
// a small reader of the leading control bytes of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes the input to a file named name in a per-process scratch folder and
// returns its program path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string WriteScratchFile(const std::string& name, std::string_view bytes);
// The program path of the per-process scratch folder (removed at exit).
std::string ScratchFolder();
// A subfolder of the scratch folder, emptied (and made) on every call.
std::string FreshScratchFolder(const std::string& name);
// Installs a sink that answers every question with Cancel and shows nothing.
void SilenceMessages();

// Stops the run (a crash for the fuzzer, a failure for the replay) when cond
// is false: the reader produced something that the program could not use.
#define FUZZ_CHECK(cond, what) \
  do {                         \
    if (!(cond)) FuzzFail(__FILE__, __LINE__, what); \
  } while (0)
[[noreturn]] void FuzzFail(const char* file, int line, const char* what);
// With FUZZ_VERBOSE set in the environment, shows what differs before a check
// fails (for looking into a finding).
void FuzzShowDiff(const std::string& expected, const std::string& actual);

// Hands out the leading bytes of an input as small numbers; what is left is
// the payload.
class TFuzzInput {
 public:
  TFuzzInput(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t Byte() {
    if (data_.empty()) return 0;
    auto b = static_cast<std::uint8_t>(data_[0]);
    data_.remove_prefix(1);
    return b;
  }
  bool Empty() const { return data_.empty(); }
  std::string_view Rest() const { return data_; }
  // The text up to the separator (all when it is absent); the separator is skipped.
  std::string_view Until(std::string_view separator) {
    auto at = data_.find(separator);
    std::string_view head = data_.substr(0, at);
    data_.remove_prefix(at == std::string_view::npos ? data_.size() : at + separator.size());
    return head;
  }

 private:
  std::string_view data_;
};
