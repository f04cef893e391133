// Broken invariants: an exception that carries the unit's name and a message,
// shown as "TRoute - Wrong passage index".
#pragma once

#include <stdexcept>
#include <string>

class EAssertion : public std::logic_error {
 public:
  EAssertion(const std::string& unit, const std::string& message)
      : std::logic_error(unit + " - " + message), unit_(unit) {}
  const std::string& Unit() const { return unit_; }

 private:
  std::string unit_;
};

inline void Assert(bool condition, const char* unit, const char* message) {
  if (!condition) throw EAssertion(unit, message);
}

// A text that does not convert to the type asked for (letters where a number
// is expected, a malformed GUID).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
