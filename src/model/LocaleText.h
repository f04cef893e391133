// Comparison and case of code page 1251 texts. The Ansi* routines follow the
// user's default locale (ICU collation, case ignored); CompareText and
// UpperCaseAscii fold only the ASCII letters.
#pragma once

#include <string>
#include <string_view>

// <0, 0, >0 like strcmp, ignoring case, by the user's locale.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// True when s begins with prefix, ignoring case by the user's locale.
bool AnsiStartsText(std::string_view prefix, std::string_view s);
// A byte key of the text such that comparing two keys bytewise gives the same
// order as AnsiCompareText (equal keys = same text without regard to case).
// For sorting and searching many texts without comparing each pair anew.
std::string AnsiSortKey(std::string_view s);
// AnsiSortKey(s) appended to out.
void AppendAnsiSortKey(std::string& out, std::string_view s);
// True when this thread builds sort keys by table look-up rather than
// through ICU for each text (the locale's collation allows it).
bool AnsiSortKeysAreFast();

int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
std::string UpperCaseAscii(std::string_view s);
std::string LowerCaseAscii(std::string_view s);
