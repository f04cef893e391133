/*
 * Holds one text per language in TLangStrings and converts XML attribute texts to typed values.
 * The Read* and AddValueChild routines fix the attribute and child names used for each language.
 * The Var* readers choose between the caller's default and a conversion that throws EConvertError.
 * VarTextToInt backs every integer reader, so all of them accept the same decimal and real forms.
 */
#include "model/LangStrings.h"

#include <cmath>

#include "model/Assert.h"
#include "model/ErrorText.h"
#include "model/Xml.h"
#include "model/Values.h"

TLangStrings TLangStrings::CreateFrom(std::initializer_list<std::string> values) {
  TLangStrings r;
  int i = 0;
  for (const auto& v : values) {
    // Values past the third are dropped; a shorter list leaves the later slots empty.
    if (i >= kLangCount) break;
    r.s_[i++] = v;
  }
  return r;
}

void TLangStrings::Assign(const TLangStrings* source) {
  // A null source clears every slot instead of leaving them as they were.
  if (source)
    s_ = source->s_;
  else
    Clear();
}

void TLangStrings::Clear() {
  for (auto& s : s_) s.clear();
}

std::string TLangStrings::GetStr(int i) const {
  return i >= 0 && i < kLangCount ? s_[i] : std::string();
}

void TLangStrings::SetStr(int i, const std::string& s) {
  if (i >= 0 && i < kLangCount) s_[i] = s;
}

void TLangStrings::FillEmptyFrom(const TLangStrings* source) {
  // A null source changes nothing.
  if (!source) return;
  for (int i = 0; i < kLangCount; ++i)
    if (s_[i].empty()) s_[i] = source->s_[i];
}

std::string LangSuffix(int n) { return n == 1 ? std::string() : val::IntToStr(n); }

void ReadLangAttribute(int index, const pugi::xml_node& node, const std::string& base,
                       const TLangStore& store) {
  // Index 0 reads base itself, index 1 reads base + "2" and index 2 reads base + "3".
  std::string name = base + LangSuffix(index + 1);
  store(index, xml::Attr(node, name.c_str()).value_or(""));
}

void ReadLangChild(int index, const pugi::xml_node& node, const TLangStore& store) {
  // Unlike attribute names, child names carry the index itself: index 0 reads "Lang0".
  std::string name = "Lang" + val::IntToStr(index);
  pugi::xml_node child = node.child(name.c_str());
  store(index, child ? xml::Attr(child, "value").value_or("") : std::string());
}

void AddValueChild(pugi::xml_node parent, const std::string& name, const std::string& value) {
  if (value.empty()) return;
  xml::SetAttr(xml::AddChild(parent, name), "value", value);
}

std::int64_t VarTextToInt(const std::string& text) {
  if (auto i = val::ParseInt(text)) return *i;
  // Integer text wins. Otherwise a finite real below 9.2e18 in magnitude, which stays within the
  // int64 range, is rounded half to even, so "2.5" gives 2 and "3.5" gives 4.
  if (auto f = val::ParseFloat(text); f && std::isfinite(*f) && std::fabs(*f) < 9.2e18)
    return val::RoundHalfEven(*f);
  throw EConvertError(errtext::NotAValueText(text, errtext::TValueType::Integer));
}

double VarTextToFloat(const std::string& text) {
  if (auto f = val::ParseFloat(text)) return *f;
  throw EConvertError(errtext::NotAValueText(text, errtext::TValueType::Number));
}

bool VarTextToBool(const std::string& text) {
  if (auto b = val::ParseBool(text)) return *b;
  throw EConvertError(errtext::NotAValueText(text, errtext::TValueType::Boolean));
}

std::string VarToStrDef(const TVar& v, const std::string& def) { return v ? *v : def; }
double VarToFloatDef(const TVar& v, double def) { return v ? VarTextToFloat(*v) : def; }
bool VarToBoolDef(const TVar& v, bool def) { return v ? VarTextToBool(*v) : def; }
std::uint8_t VarToByteDef(const TVar& v, std::uint8_t def) {
  // Only the low 8 bits are kept, so "300" gives 44.
  return v ? static_cast<std::uint8_t>(VarTextToInt(*v) & 0xFF) : def;
}
std::uint16_t VarToWordDef(const TVar& v, std::uint16_t def) {
  // Only the low 16 bits are kept, so "65537" gives 1.
  return v ? static_cast<std::uint16_t>(VarTextToInt(*v) & 0xFFFF) : def;
}
std::int32_t VarToIntDef(const TVar& v, std::int32_t def) {
  return v ? static_cast<std::int32_t>(VarTextToInt(*v)) : def;
}
std::string OleVarToStrDef(const TVar& v, const std::string& def) {
  // Unlike VarToStrDef, a value that is present but empty also takes the default.
  return v && !v->empty() ? *v : def;
}
std::int32_t OleVarToIntDef(const TVar& v, std::int32_t def) {
  return v && !v->empty() ? static_cast<std::int32_t>(VarTextToInt(*v)) : def;
}
