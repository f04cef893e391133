/*
 * MnemonicOf gives the upper-case letter after a lone '&', or 0. A doubled "&&" is a literal
 * ampersand, and an '&' at the end or before a space marks nothing. MnemonicFaults reports texts
 * with no letter and pairs that share one, each in a fixed message form.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/Mnemonics.h"
#include "model/Encoding.h"

namespace {

TEST(Mnemonics, TheMarkedLetterInEitherCase) {
  const std::pair<std::string, char> cases[] = {
      {"&Файл", "Ф"_cp[0]},         {"О&чистить", "Ч"_cp[0]}, {"Сценарий С&ТОП", "Т"_cp[0]},
      {"в &Google Earth", 'G'},     {"&ёлка", "Ё"_cp[0]},     {"Save &as", 'A'},
      {"Parks && gardens", 0},      {"&& &Both", 'B'},        {"no letter", 0},
      {"ends with &", 0},           {"& space", 0},
  };
  for (const auto& [text, letter] : cases) EXPECT_EQ(MnemonicOf(enc::FromUtf8(text)), letter) << text;
}

TEST(Mnemonics, FaultsNameTheTextsWithoutALetterOrSharingOne) {
  EXPECT_TRUE(MnemonicFaults({"&Да"_cp, "&Нет"_cp, "О&тмена"_cp}, {"&Файл"_cp}).empty());
  EXPECT_TRUE(MnemonicFaults({}).empty());
  // Letters compare without case; a label only counts for sharing.
  EXPECT_EQ(MnemonicFaults({"&Open", "Save", "&open it"}, {"label", "&Save as"}),
            (std::vector<std::string>{"\"Save\" has no letter",
                                      "\"&Open\" and \"&open it\" share one letter"}));
  // When a label shares a letter with a text, the label is named first.
  EXPECT_EQ(MnemonicFaults({"&Сохранить"_cp}, {"&сценарий"_cp}),
            (std::vector<std::string>{"\"&сценарий\" and \"&Сохранить\" share one letter"_cp}));
}

}  // namespace
