// The bytes of an element of a parsed file written again as they stand, when
// they are already exactly what the writer prints for the element: a stop's
// board script read from a route file and saved unchanged costs one copy
// instead of a walk of its tree.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace xml {

// A file's parsed document and the UTF-8 bytes it was parsed from (copied
// before the parse, which works in place): the offsets of its nodes
// (offset_debug) point into text. The text is empty when the file was
// converted before parsing; its elements are then printed from the tree.
struct TParsedFile {
  pugi::xml_document doc;
  std::string text;
};

// Where the element whose start tag begins at text[start] ends (the offset
// just after it), when its bytes are exactly what TWriter::CopyAsCp1251Text
// prints, after the indentation of its first line, for the tree the parser
// builds from them, at that depth (indent: "\t" or two blanks per level).
// 0 when they are not, or when the printer would refuse the tree: only the
// plain form is taken (elements, double-quoted attributes, texts, the
// entities the printer writes in each place, characters code page 1251 has,
// each level on its own line); anything else is left to the printer.
std::size_t PrintedElementEnd(std::string_view text, std::size_t start, std::string_view indent,
                              std::size_t depth);

// What PrintedBytes found for an element at a depth, kept by its holder: the
// file's bytes and tree never change, so a later save of the same element
// at the same depth takes the answer without looking at the bytes again.
struct TPrintedSpan {
  std::size_t depth = static_cast<std::size_t>(-1);  // nothing looked at yet
  std::string_view indent;
  std::string_view bytes;  // empty: the printer prints the element
};

// The bytes of an element of the file as PrintedElementEnd takes them, or
// an empty view when they cannot be used as they are. With known, its
// answer for the same depth and indent is used, or the new one kept there.
std::string_view PrintedBytes(const TParsedFile& file, const pugi::xml_node& element,
                              std::string_view indent, std::size_t depth, TPrintedSpan* known = nullptr);

// For tests: with false, PrintedBytes takes nothing, so every element goes
// through the printer; true again restores the reuse.
void SetPrintedBytesReuse(bool on);

}  // namespace xml
