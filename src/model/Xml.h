// XML documents on pugixml. Files are XML 1.0 in UTF-8, written with the
// declaration and one TAB or two blanks per level; older files declared as
// windows-1251 are converted before parsing. Texts handed to and from the
// model are code page 1251.
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

enum class TIndent { Tab, TwoBlanks };

struct TParsedFile;
struct TPrintedSpan;

// The deepest nesting of elements a file may have. The program's deepest
// files (a route holding board scripts with nested boards) stay far below;
// a deeper file is refused on load, as writing it indented would take space
// growing with the square of its depth.
inline constexpr int kMaxDepth = 64;
// False, with *error set, when elements below root nest deeper than kMaxDepth
// (root's own children are at depth rootDepth + 1: 1 for a document). Every
// Load function checks it.
bool WithinDepth(const pugi::xml_node& root, std::string* error = nullptr, int rootDepth = 0);

// Who checks a loaded document's nesting depth: the Load function, or the
// caller, who must call WithinDepth itself before trusting the document
// (a reader may check it beside its own work on the tree).
enum class TDepthCheck { Here, ByCaller };

// Reads and parses a file. False, with *error set, when the file cannot be
// read or is not well-formed XML. With text given, the UTF-8 bytes parsed
// are copied there before the parse (which overwrites them), so that the
// offsets of the nodes point into it; it is left empty when the file had
// to be converted first.
bool LoadFile(std::string_view path, pugi::xml_document& doc, std::string* error = nullptr,
              std::string* text = nullptr, TDepthCheck depth = TDepthCheck::Here);
// Parses UTF-8 bytes, or bytes in the encoding their declaration names.
bool LoadBytes(std::string_view bytes, pugi::xml_document& doc, std::string* error = nullptr);
// Parses XML held as code page 1251 text in memory (sub-trees kept in the model).
bool LoadCp1251(std::string_view text, pugi::xml_document& doc, std::string* error = nullptr);

// The document as file bytes: declaration version "1.0" encoding "UTF-8",
// then the elements indented.
std::string SaveToBytes(const pugi::xml_document& doc, TIndent indent);
// Writes the document crash-safely (temporary file renamed over the old one).
bool SaveFile(const pugi::xml_document& doc, std::string_view path, TIndent indent,
              std::string* error = nullptr);

// A node and its sub-tree as code page 1251 text without declaration.
std::string NodeToCp1251(const pugi::xml_node& node, bool indented = false);

// The first element of a document, whatever declaration or comment precedes it.
pugi::xml_node DocumentElement(const pugi::xml_document& doc);
// The index-th element child (0-based), or an empty node.
pugi::xml_node ChildAt(const pugi::xml_node& node, int index);
int ElementCount(const pugi::xml_node& node);

// An attribute's value as code page 1251 text, or nothing when it is absent.
std::optional<std::string> Attr(const pugi::xml_node& node, const char* name);
void SetAttr(pugi::xml_node node, const char* name, std::string_view cp1251);
void SetAttr(pugi::xml_node node, const char* name, long long value);
void SetAttr(pugi::xml_node node, const char* name, int value);
void SetAttr(pugi::xml_node node, const char* name, unsigned value);
void SetAttrFloat(pugi::xml_node node, const char* name, double value);
void SetAttrBool(pugi::xml_node node, const char* name, bool value);

// Element names and texts are ASCII in the program's files; these take
// code page 1251 for the general case.
pugi::xml_node AddChild(pugi::xml_node parent, std::string_view name);

// A code page 1251 attribute value put at o as the file holds it: UTF-8,
// with control characters, '&', '<' and the double quote escaped as the
// printer escapes them, cut at a zero byte as SetAttr cuts it. Needs room for
// kAttrCharMost bytes per byte of the value and kAttrSlack bytes more, which
// it may write over; yields the end of the value.
constexpr std::size_t kAttrCharMost = 6, kAttrSlack = 8;
char* PutAttrValue(char* o, std::string_view cp1251);

// Prints a document as it is made, element by element, with the bytes
// SaveToBytes gives for the same tree built with SetAttr and append_child:
// for large files that are only written, without building the tree.
class TWriter {
 public:
  // Starts with the declaration.
  explicit TWriter(TIndent indent);
  // As above, and the text is handed on as it is made: once chunk bytes or
  // more are held, they go to spill before the next element is opened (what
  // is held then is final), and Finish returns only the rest. An exception
  // of spill stops the writing.
  TWriter(TIndent indent, std::function<void(std::string_view)> spill, std::size_t chunk);
  // A new element in the innermost open one (or the root); attributes follow.
  void Open(const char* name);
  // An attribute of the element just opened, before its first child; the
  // value is cut at a zero byte, as SetAttr does.
  void Attr(const char* name, std::string_view cp1251);
  void Attr(const char* name, long long value);
  void Attr(const char* name, int value) { Attr(name, static_cast<long long>(value)); }
  void AttrFloat(const char* name, double value);
  // Closes the innermost open element.
  void Close();
  // An element of its own holding one child per value, each with the value
  // as its "Value" attribute.
  template <class TValues, class TText>
  void ValueList(const char* list, const char* item, const TValues& values, TText text) {
    Open(list);
    for (const auto& v : values) {
      Open(item);
      Attr("Value", text(v));
      Close();
    }
    Close();
  }
  // A copy of a parsed element and its sub-tree as the next child (what
  // append_copy adds).
  void Copy(const pugi::xml_node& element);
  // The first element of a document held as code page 1251 text (a stop's
  // board script), as Copy prints it once LoadCp1251 has parsed the text.
  // False, with *error set as LoadCp1251 sets it, when the text is not
  // well-formed or too deep (nothing is printed then); false with *error
  // empty when it holds no element.
  bool CopyCp1251(std::string_view text, std::string* error = nullptr);
  // A parsed element as CopyCp1251 prints its code page 1251 text
  // (NodeToCp1251), straight from the tree. False, with nothing printed,
  // when that text would read back as another tree: a name or value with a
  // character the code page lacks, a text of white space only or holding a
  // carriage return, a node other than an element or a text.
  bool CopyAsCp1251Text(const pugi::xml_node& element);
  // What CopyAsCp1251Text prints for an element of a parsed file, copied
  // from the file's bytes when they are already those (PrintedBytes); false,
  // with nothing printed, when they are not.
  // With known, PrintedBytes's answer is kept there and used again.
  bool CopyPrinted(const TParsedFile& file, const pugi::xml_node& element, TPrintedSpan* known = nullptr);
  // The file bytes (those not yet spilled), once every element is closed.
  std::string Finish();

 private:
  void StartChild();
  // A child element printed by print (which appends it to out_ after
  // StartChild); when print says false, nothing is written.
  template <class TPrint>
  bool TryChild(TPrint&& print);
  // Room for most bytes more at the end of the text, and their start; the
  // text is then cut back to end with Shrink.
  char* Grow(std::size_t most);
  void Shrink(const char* end);
  // depth times the indentation unit at o; the end of it.
  char* PutIndent(char* o, std::size_t depth) const;

  std::string out_;
  std::function<void(std::string_view)> spill_;
  std::size_t chunk_ = static_cast<std::size_t>(-1);  // never reached without spill_
  std::vector<std::string_view> open_;  // the names of the open elements
  std::string_view indent_;
  bool inStartTag_ = false;
};

}  // namespace xml
