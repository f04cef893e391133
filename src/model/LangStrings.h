// Three-language texts and the small routines through which every XML reader
// and writer of the model stores per-language values and reads typed
// attribute values with defaults.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

constexpr int kLangCount = 3;

class TLangStrings {
 public:
  TLangStrings() = default;
  // The first min(count, 3) values in order; the other slots stay empty.
  static TLangStrings CreateFrom(std::initializer_list<std::string> values);

  void Assign(const TLangStrings* source);
  void Clear();
  int Count() const { return kLangCount; }
  // Empty outside 0..2.
  std::string GetStr(int i) const;
  // The text of language i, which lies in 0..2, without a copy.
  const std::string& Str(int i) const { return s_[i]; }
  // Ignored outside 0..2.
  void SetStr(int i, const std::string& s);
  // Takes the source's string for each language whose own string is empty.
  void FillEmptyFrom(const TLangStrings* source);

  friend bool operator==(const TLangStrings&, const TLangStrings&) = default;

 private:
  std::array<std::string, kLangCount> s_;
};

// Receives (language index, text) while an object is filled from XML.
using TLangStore = std::function<void(int index, const std::string& text)>;

// "" for n = 1, else the decimal text of n.
std::string LangSuffix(int n);
// Reads the attribute base + LangSuffix(index + 1) (missing: "").
void ReadLangAttribute(int index, const pugi::xml_node& node, const std::string& base,
                       const TLangStore& store);
// Reads the attribute "value" of the child "Lang" + index (missing: "").
void ReadLangChild(int index, const pugi::xml_node& node, const TLangStore& store);
// Adds <name value="..."/> to parent when the value is not empty.
void AddValueChild(pugi::xml_node parent, const std::string& name, const std::string& value);

// An attribute value as read from a file: absent, or text (code page 1251).
using TVar = std::optional<std::string>;

// Typed readers. The default applies when the value is absent (and, for the
// OleVar* forms, when it is empty); a present value that does not convert
// raises EConvertError. Integer conversion accepts a real number and rounds
// it half to even, as the platform's variant conversion did.
std::string VarToStrDef(const TVar& v, const std::string& def);
double VarToFloatDef(const TVar& v, double def);
bool VarToBoolDef(const TVar& v, bool def);
std::uint8_t VarToByteDef(const TVar& v, std::uint8_t def);
std::uint16_t VarToWordDef(const TVar& v, std::uint16_t def);
std::int32_t VarToIntDef(const TVar& v, std::int32_t def);
std::string OleVarToStrDef(const TVar& v, const std::string& def);
std::int32_t OleVarToIntDef(const TVar& v, std::int32_t def);

// The conversions themselves, for values that are present.
std::int64_t VarTextToInt(const std::string& text);
double VarTextToFloat(const std::string& text);
bool VarTextToBool(const std::string& text);
