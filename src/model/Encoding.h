// Conversions between the in-memory text form (single-byte code page 1251)
// and the forms used at the edges: UTF-8 (XML, native file names, Qt) and
// UTF-16LE (some device files).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace enc {

// The Unicode character of one code page 1251 byte. The one unassigned byte,
// 0x98, maps to U+0098 so that every byte survives a round trip.
char32_t CharToUnicode(unsigned char c);

// The code page 1251 byte of a Unicode character, or '?' when it has none.
char UnicodeToChar(char32_t u);

std::string ToUtf8(std::string_view cp1251);
// The length of the UTF-8 form, and the form written to out (that many bytes).
std::size_t Utf8Size(std::string_view cp1251);
void ToUtf8(std::string_view cp1251, char* out);
// True when every byte is below 0x80: the text is the same in UTF-8.
bool IsAscii(std::string_view text);
// Malformed UTF-8 and characters without a code page 1251 form become '?'.
std::string FromUtf8(std::string_view utf8);
// FromUtf8 appended to out; a sequence cut at the end of utf8 is converted as
// FromUtf8 would (callers feeding pieces keep sequences whole).
void AppendFromUtf8(std::string& out, std::string_view utf8);
// True when FromUtf8 and then ToUtf8 give the same bytes back: well-formed
// UTF-8 of characters that all have a code page 1251 form.
bool IsCp1251Utf8(std::string_view utf8);
// For each character below U+0800: true when it is written in two UTF-8
// bytes (from U+0080 on; two bytes for one below are an overlong form) and
// code page 1251 has it.
const std::array<bool, 0x800>& Cp1251TwoByteChars();

std::u16string ToUtf16(std::string_view cp1251);
std::string FromUtf16(std::u16string_view utf16);

// UTF-16LE bytes of a text, optionally with the byte-order mark FF FE first.
std::string ToUtf16LeBytes(std::string_view cp1251, bool withBom);
// Decodes UTF-16LE bytes; a leading FF FE is skipped, an odd last byte ignored.
std::string FromUtf16LeBytes(std::string_view bytes);

}  // namespace enc

// A code page 1251 text from a UTF-8 source literal: "Ошибка"_cp.
std::string operator""_cp(const char* utf8, std::size_t len);
