// The Alt letters of a menu's items and a dialog's buttons: a "&" in a text
// marks the next character ("&&" is an ampersand shown). Every item of a
// menu and every button of a dialog has one, and no two in the same menu or
// dialog share it, so the keyboard reaches each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The letter a text marks, in upper case (code page 1251); 0 for none.
char MnemonicOf(std::string_view text);

// What breaks that rule, one line per fault, naming the texts: a text of
// `required` without a letter, and each text whose letter an earlier one of
// `required` or `others` has. `others` need no letter of their own (labels,
// a window's menu titles) but count for sharing. Empty when it holds.
std::vector<std::string> MnemonicFaults(const std::vector<std::string>& required,
                                        const std::vector<std::string>& others = {});
