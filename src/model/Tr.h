// Interface texts of the program, translated at run time through GNU gettext.
//
// Every text the user sees is written in the source as Tr("...") with its
// Russian text (UTF-8) as the message id, so that xgettext --keyword=Tr finds
// it; the translation comes back in code page 1251, like every text in
// memory. A text with inserted names is one translated pattern with "%s" in
// their places (TrFormat), never translated pieces joined together: a
// translator sees the whole sentence and may move the names.
//
// Without a catalogue for the user's language every text is its Russian
// self. The windows bind the text domain to the program's "locale" folder
// at start-up; the core only looks texts up.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The program's text domain: the catalogues are "<language>/LC_MESSAGES/"
// kTextDomain ".mo" below the "locale" folder.
inline constexpr const char* kTextDomain = "route_editor";

// The translation of a Russian interface text (UTF-8 message id), in code
// page 1251.
std::string Tr(const char* msgid);

// The pattern with each "%s" replaced, in order, by the next of args (code
// page 1251); a "%s" without an argument stays as it is, and the arguments
// are never read as patterns themselves.
std::string TrFormat(std::string_view pattern, std::initializer_list<std::string_view> args);
