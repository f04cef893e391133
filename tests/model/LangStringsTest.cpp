/*
 * Covers a set of per-language strings with three slots, numbered 0 to 2. Reads outside them give
 * "" and writes outside them do nothing. It also covers filling and assigning from another set or
 * from null, and reading the two XML forms. Those forms are numbered attributes (Name, Name2,
 * Name3) and LangN children carrying a value attribute. The typed Var readers turn attribute
 * values into numbers, flags or text, falling back to a default.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/LangStrings.h"
#include "model/Xml.h"

TEST(LangStrings, IndexesOutsideTheThreeLanguagesAreNeutral) {
  TLangStrings s = TLangStrings::CreateFrom({"a"});
  EXPECT_EQ(s.GetStr(0), "a");
  EXPECT_EQ(s.GetStr(1), "");
  EXPECT_EQ(s.GetStr(3), "");
  EXPECT_EQ(s.GetStr(-1), "");
  s.SetStr(3, "x");
  s.SetStr(-1, "x");
  EXPECT_EQ(s, TLangStrings::CreateFrom({"a"}));
  // Given four strings, slot 2 still holds the third one.
  EXPECT_EQ(TLangStrings::CreateFrom({"1", "2", "3", "4"}).GetStr(2), "3");
}

TEST(LangStrings, FillEmptyFromAndAssign) {
  TLangStrings a = TLangStrings::CreateFrom({"A", "", ""});
  TLangStrings x = TLangStrings::CreateFrom({"X", "Y", ""});
  // Only empty slots are filled: slot 0 keeps "A" while slot 1 takes "Y". A null source changes
  // nothing, and Assign(nullptr) empties the set.
  a.FillEmptyFrom(&x);
  EXPECT_EQ(a, TLangStrings::CreateFrom({"A", "Y", ""}));
  a.FillEmptyFrom(nullptr);
  EXPECT_EQ(a.GetStr(0), "A");
  a.Assign(nullptr);
  EXPECT_EQ(a, TLangStrings());
}

TEST(LangStrings, PerLanguageXmlForms) {
  pugi::xml_document doc;
  ASSERT_TRUE(xml::LoadCp1251("<S Name=\"Один\" Name2=\"One\" Name3=\"Bir\"><Lang0 value=\"a\"/><Lang2 value=\"c\"/></S>"_cp, doc));
  pugi::xml_node s = doc.document_element();
  TLangStrings attrs, children;
  for (int i = 0; i < 3; ++i) {
    ReadLangAttribute(i, s, "Name", [&](int k, const std::string& t) { attrs.SetStr(k, t); });
    ReadLangChild(i, s, [&](int k, const std::string& t) { children.SetStr(k, t); });
  }
  EXPECT_EQ(attrs, TLangStrings::CreateFrom({"Один"_cp, "One", "Bir"}));
  // A missing Lang1 child leaves slot 1 empty.
  EXPECT_EQ(children, TLangStrings::CreateFrom({"a", "", "c"}));

  pugi::xml_document out;
  auto p = out.append_child("P");
  AddValueChild(p, "Lang0", "v");
  AddValueChild(p, "Lang1", "");
  // An empty value writes no child at all, so Lang1 is absent from the output.
  EXPECT_EQ(xml::NodeToCp1251(p), "<P><Lang0 value=\"v\"/></P>");
}

TEST(LangStrings, TypedReaders) {
  const TVar absent, empty = std::string(), letters = std::string("abc");
  EXPECT_EQ(VarToIntDef(absent, 7), 7);
  EXPECT_EQ(VarToIntDef(std::string("42"), 7), 42);
  EXPECT_EQ(VarToIntDef(std::string("2.5"), 7), 2);  // variant conversion rounds half to even
  // Out-of-range numbers wrap rather than fail: 300 becomes 300 − 256 = 44 as a byte, and 65536
  // becomes 0 as a word.
  EXPECT_EQ(VarToByteDef(std::string("300"), 1), 44);
  EXPECT_EQ(VarToWordDef(std::string("65536"), 1), 0);
  EXPECT_EQ(VarToFloatDef(std::string("55.5"), 0), 55.5);
  EXPECT_EQ(VarToBoolDef(std::string("True"), false), true);
  EXPECT_EQ(VarToStrDef(absent, "d"), "d");
  // VarToStrDef falls back only for an absent value. The Ole readers also treat an empty string as
  // absent, while VarToIntDef throws EConvertError on it.
  EXPECT_EQ(VarToStrDef(empty, "d"), "");
  EXPECT_EQ(OleVarToStrDef(empty, "d"), "d");
  EXPECT_EQ(OleVarToIntDef(empty, 9), 9);
  EXPECT_THROW(VarToIntDef(empty, 9), EConvertError);
  EXPECT_THROW(VarToIntDef(letters, 9), EConvertError);
  EXPECT_THROW(VarToFloatDef(letters, 9), EConvertError);
  EXPECT_THROW(VarToBoolDef(letters, true), EConvertError);
}
