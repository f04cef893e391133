#include "model/Xml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/Values.h"
#include "model/XmlCanonical.h"
#include "model/Tr.h"

namespace xml {

namespace {

// The encoding named in an XML declaration at the start of the bytes, or "".
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return "";
  auto end = bytes.find("?>");
  if (end == std::string_view::npos) return "";
  std::string_view decl = bytes.substr(0, end);
  auto p = decl.find("encoding");
  if (p == std::string_view::npos) return "";
  p = decl.find_first_of("\"'", p);
  if (p == std::string_view::npos) return "";
  auto q = decl.find(decl[p], p + 1);
  if (q == std::string_view::npos) return "";
  return LowerCaseAscii(decl.substr(p + 1, q - p - 1));
}

bool IsCp1251Name(const std::string& e) {
  return e == "windows-1251" || e == "cp1251" || e == "cp-1251" || e == "win-1251" ||
         e == "x-cp1251";
}

}  // namespace

namespace {

// Stops at the first element nested deeper than the bound; pugixml's own walk
// goes from node to node without a call for each step.
struct TDepthWalker : pugi::xml_tree_walker {
  int rootDepth = 0;
  bool tooDeep = false;
  bool for_each(pugi::xml_node& node) override {
    // depth() counts from 0 for the walk root's children, at rootDepth + 1.
    if (rootDepth + depth() < kMaxDepth || node.type() != pugi::node_element) return true;
    tooDeep = true;
    return false;
  }
};

}  // namespace

bool WithinDepth(const pugi::xml_node& root, std::string* error, int rootDepth) {
  TDepthWalker walker;
  walker.rootDepth = rootDepth;
  pugi::xml_node walked = root;
  walked.traverse(walker);
  if (!walker.tooDeep) return true;
  if (error)
    *error = TrFormat(Tr("ошибка XML: элементы вложены глубже %s уровней; это не файл программы"),
                      {val::IntToStr(kMaxDepth)});
  return false;
}

namespace {

// Parses UTF-8 text; with owned set, the text is pugixml's allocation and
// the document parses it in place and frees it.
bool Parse(pugi::xml_document& doc, std::string_view utf8, std::string* error,
           char* owned = nullptr, TDepthCheck depth = TDepthCheck::Here) {
  const unsigned options = pugi::parse_default | pugi::parse_declaration;
  pugi::xml_parse_result r =
      owned ? doc.load_buffer_inplace_own(owned, utf8.size(), options, pugi::encoding_utf8)
            : doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
  // A copied text gets a closing zero the parser counts; the end of the text
  // is named the same either way.
  if (owned && r.status == pugi::status_no_document_element) r.offset = utf8.size();
  if (!r) {
    if (error)
      *error = errtext::XmlParseError(r);
    return false;
  }
  if (depth == TDepthCheck::Here && !WithinDepth(doc, error)) {
    doc.reset();
    return false;
  }
  return true;
}

struct TStringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

// The UTF-8 continuation bytes a lead byte promises (0 for any other byte).
int ContinuationCount(unsigned char c) {
  return c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Converts pugixml's UTF-8 output to code page 1251 as it is written, with
// the same result as converting the whole text at once: a character cut
// between two writes waits for the rest of its bytes.
struct TCp1251Writer : pugi::xml_writer {
  std::string out;
  std::string cut;  // a lead byte and the continuation bytes seen so far

  void write(const void* data, size_t size) override {
    std::string_view s(static_cast<const char*>(data), size);
    while (!cut.empty() && !s.empty()) {
      if (!IsContinuation(static_cast<unsigned char>(s[0]))) {
        Flush();  // a broken sequence: converted as it stands, s[0] starts afresh
        break;
      }
      cut += s[0];
      s.remove_prefix(1);
      if (static_cast<int>(cut.size()) > ContinuationCount(static_cast<unsigned char>(cut[0])))
        Flush();
    }
    if (s.empty()) return;
    // Only the last lead byte can be cut, and only when all after it continue it.
    std::size_t keep = s.size();
    for (std::size_t k = s.size(); k-- > 0 && s.size() - k <= 3;) {
      auto c = static_cast<unsigned char>(s[k]);
      if (IsContinuation(c)) continue;
      if (static_cast<int>(s.size() - k - 1) < ContinuationCount(c)) keep = k;
      break;
    }
    enc::AppendFromUtf8(out, s.substr(0, keep));
    cut.assign(s.substr(keep));
  }

  void Flush() {
    enc::AppendFromUtf8(out, cut);
    cut.clear();
  }
};

}  // namespace

bool LoadBytes(std::string_view bytes, pugi::xml_document& doc, std::string* error) {
  doc.reset();
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                            (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(),
                                               pugi::parse_default | pugi::parse_declaration);
    if (!r && error) *error = errtext::XmlParseError(r);
    if (r && !WithinDepth(doc, error)) {
      doc.reset();
      return false;
    }
    return static_cast<bool>(r);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsCp1251Name(DeclaredEncoding(bytes))) return Parse(doc, enc::ToUtf8(bytes), error);
  return Parse(doc, bytes, error);
}

bool LoadFile(std::string_view path, pugi::xml_document& doc, std::string* error, std::string* text,
              TDepthCheck depth) {
  if (text) text->clear();
  char* data = nullptr;
  std::size_t size = 0;
  if (!fsys::ReadFileBuffer(path, pugi::get_memory_allocation_function(),
                            pugi::get_memory_deallocation_function(), data, size, error)) {
    doc.reset();
    return false;
  }
  std::string_view bytes(data ? data : "", size);
  bool utf8 = !bytes.empty() && !(bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" ||
                                                        bytes.substr(0, 2) == "\xFE\xFF"));
  std::size_t bom = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (!utf8 || IsCp1251Name(DeclaredEncoding(bytes.substr(bom)))) {
    // Rare forms go through a conversion anyway.
    bool ok = LoadBytes(bytes, doc, error);
    if (data) pugi::get_memory_deallocation_function()(data);
    return ok;
  }
  // The usual file: parsed where it was read to (copied only for a caller
  // that keeps the bytes).
  if (bom) std::memmove(data, data + bom, size - bom);
  if (text) text->assign(data, size - bom);
  doc.reset();
  return Parse(doc, std::string_view(data, size - bom), error, data, depth);
}

bool LoadCp1251(std::string_view text, pugi::xml_document& doc, std::string* error) {
  doc.reset();
  // Converted straight into the buffer the document parses in place.
  std::size_t size = enc::Utf8Size(text);
  if (size == 0) return Parse(doc, std::string_view(), error);
  auto* data = static_cast<char*>(pugi::get_memory_allocation_function()(size));
  if (!data) return Parse(doc, enc::ToUtf8(text), error);
  enc::ToUtf8(text, data);
  return Parse(doc, std::string_view(data, size), error, data);
}

std::string SaveToBytes(const pugi::xml_document& doc, TIndent indent) {
  // Room for a document as large as the last one saved, so that a large file
  // is not copied again each time the text outgrows its memory.
  thread_local std::size_t lastSize = 0;
  TStringWriter w;
  w.out.reserve(lastSize + lastSize / 8);
  w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const char* ind = indent == TIndent::Tab ? "\t" : "  ";
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_declaration) continue;
    n.print(w, ind, pugi::format_indent, pugi::encoding_utf8);
  }
  lastSize = w.out.size();
  return std::move(w.out);
}

bool SaveFile(const pugi::xml_document& doc, std::string_view path, TIndent indent,
              std::string* error) {
  return fsys::WriteFileAtomic(path, SaveToBytes(doc, indent), error);
}

namespace {

// A scratch buffer written through a pointer: room for what may follow is
// asked for before a piece, and the piece is then plain stores.
class TScratch {
 public:
  char* Begin() { return data_.get(); }
  // The place `at` (in this buffer) again, with at least n bytes after it.
  char* Room(char* at, std::size_t n) {
    std::size_t used = static_cast<std::size_t>(at - data_.get());
    if (size_ - used >= n) return at;
    std::size_t size = std::max(size_ * 2, used + n + 4096);
    std::unique_ptr<char[]> more(new char[size]);
    if (used) std::memcpy(more.get(), data_.get(), used);
    data_ = std::move(more);
    size_ = size;
    return data_.get() + used;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// The UTF-8 form of each code page 1251 byte: up to three bytes and their count.
struct TUtf8Char {
  char b[3];
  unsigned char len;
};

// How the printer writes '&', '<', '>', '"' and the apostrophe in a text
// (attr false) or an attribute value (attr true).
inline std::string_view Escaped(char c, bool attr) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return attr ? ">" : "&gt;";
    case '"': return attr ? "&quot;" : "\"";
    default: return "'";
  }
}

// A control character as the printer writes it: always two digits.
inline char* PutControlRef(char* o, unsigned char c) {
  const char digits[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
  std::memcpy(o, digits, sizeof digits);
  return o + sizeof digits;
}

// Puts the character's bytes at o (three are always stored) and returns
// the end of them.
inline char* PutUtf8(char* o, const TUtf8Char& u) {
  o[0] = u.b[0];
  o[1] = u.b[1];
  o[2] = u.b[2];
  return o + u.len;
}

const std::array<TUtf8Char, 256>& Utf8Chars() {
  static const std::array<TUtf8Char, 256> table = [] {
    std::array<TUtf8Char, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
      std::string u = enc::ToUtf8(std::string(1, static_cast<char>(c)));
      std::copy(u.begin(), u.end(), t[c].b);
      t[c].len = static_cast<unsigned char>(u.size());
    }
    return t;
  }();
  return table;
}

// What each code page 1251 byte of an attribute value becomes in the file:
// its UTF-8 form, or, for control characters, "&", "<" and the double quote,
// the reference the printer escapes it with (control characters always with
// two digits; '>' and the apostrophe stay as they are). Up to six bytes, put
// by one copy of eight, the last of which holds their count.
struct alignas(8) TAttrChar {
  char b[8];
};

const std::array<TAttrChar, 256> kAttrChars = [] {
  std::array<TAttrChar, 256> t{};
  const auto& utf8 = Utf8Chars();
  auto set = [&](int c, std::string_view text) {
    std::memcpy(t[c].b, text.data(), text.size());
    t[c].b[7] = static_cast<char>(text.size());
  };
  for (int c = 0; c < 256; ++c) {
    if (c < 32) {
      char ref[8];
      set(c, std::string_view(ref, static_cast<std::size_t>(PutControlRef(ref, static_cast<unsigned char>(c)) - ref)));
    } else if (c == '&' || c == '<' || c == '"') {
      set(c, Escaped(static_cast<char>(c), true));
    } else {
      set(c, std::string_view(utf8[c].b, utf8[c].len));
    }
  }
  return t;
}();

}  // namespace

std::string NodeToCp1251(const pugi::xml_node& node, bool indented) {
  TCp1251Writer w;
  node.print(w, "\t", indented ? pugi::format_indent : pugi::format_raw, pugi::encoding_utf8);
  w.Flush();
  return std::move(w.out);
}

pugi::xml_node DocumentElement(const pugi::xml_document& doc) { return doc.document_element(); }

pugi::xml_node ChildAt(const pugi::xml_node& node, int index) {
  if (index < 0) return {};
  int i = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (i++ == index) return c;
  }
  return {};
}

int ElementCount(const pugi::xml_node& node) {
  int n = 0;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ++n;
  return n;
}

std::optional<std::string> Attr(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return std::nullopt;
  return enc::FromUtf8(a.value());
}

void SetAttr(pugi::xml_node node, const char* name, std::string_view cp1251) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  // A value is cut at a zero byte, as a C string would be.
  cp1251 = cp1251.substr(0, std::min(cp1251.size(), cp1251.find('\0')));
  if (enc::IsAscii(cp1251)) {
    a.set_value(cp1251.data(), cp1251.size());
    return;
  }
  std::string utf8 = enc::ToUtf8(cp1251);
  a.set_value(utf8.data(), utf8.size());
}

void SetAttr(pugi::xml_node node, const char* name, long long value) {
  SetAttr(node, name, val::IntToStr(value));
}
void SetAttr(pugi::xml_node node, const char* name, int value) {
  SetAttr(node, name, static_cast<long long>(value));
}
void SetAttr(pugi::xml_node node, const char* name, unsigned value) {
  SetAttr(node, name, static_cast<long long>(value));
}
void SetAttrFloat(pugi::xml_node node, const char* name, double value) {
  SetAttr(node, name, val::FloatToStr(value));
}
void SetAttrBool(pugi::xml_node node, const char* name, bool value) {
  SetAttr(node, name, val::BoolToStr(value));
}

pugi::xml_node AddChild(pugi::xml_node parent, std::string_view name) {
  return parent.append_child(enc::ToUtf8(name).c_str());
}

namespace {

// Room for a document as large as the last one saved, so that a large file
// is not copied again each time the text outgrows its memory.
thread_local std::size_t g_lastWritten = 0;

struct TAppendWriter : pugi::xml_writer {
  std::string& out;
  explicit TAppendWriter(std::string& o) : out(o) {}
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

TWriter::TWriter(TIndent indent) : indent_(indent == TIndent::Tab ? "\t" : "  ") {
  out_.reserve(g_lastWritten + g_lastWritten / 8);
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

TWriter::TWriter(TIndent indent, std::function<void(std::string_view)> spill, std::size_t chunk)
    : spill_(std::move(spill)), chunk_(chunk), indent_(indent == TIndent::Tab ? "\t" : "  ") {
  // Held up to a chunk and the element that passes it.
  out_.reserve(chunk + chunk / 4 + 4096);
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void TWriter::StartChild() {
  if (inStartTag_) {
    out_ += '>';
    inStartTag_ = false;
  }
  if (!open_.empty()) out_ += '\n';
}

char* TWriter::Grow(std::size_t most) {
  const std::size_t at = out_.size();
  out_.resize(at + most);
  return out_.data() + at;
}

void TWriter::Shrink(const char* end) { out_.resize(static_cast<std::size_t>(end - out_.data())); }

char* TWriter::PutIndent(char* o, std::size_t depth) const {
  const std::size_t k = depth * indent_.size();
  std::memset(o, indent_[0], k);  // the unit repeats one character
  return o + k;
}

void TWriter::Open(const char* name) {
  // Between two calls nothing written is taken back (the copies that fail
  // take back only their own bytes), so all that is held is final here.
  if (out_.size() >= chunk_ && spill_) {
    spill_(out_);
    out_.clear();
  }
  // '>' of the parent's start tag, the line break and indentation, "<name".
  const std::size_t length = std::strlen(name);
  char* o = Grow(3 + open_.size() * indent_.size() + length);
  if (inStartTag_) *o++ = '>';
  if (!open_.empty()) *o++ = '\n';
  o = PutIndent(o, open_.size());
  *o++ = '<';
  std::memcpy(o, name, length);
  Shrink(o + length);
  open_.emplace_back(name, length);
  inStartTag_ = true;
}

char* PutAttrValue(char* o, std::string_view cp1251) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const char* p = cp1251.data();
  const char* const end = p + cp1251.size();
  // One byte through the table; false at a zero byte, where the value ends.
  auto one = [&](unsigned char c) {
    if (c == 0) return false;
    const TAttrChar& t = kAttrChars[c];
    std::memcpy(o, t.b, 8);
    o += t.b[7];
    return true;
  };
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // Eight bytes that need no more than copying are copied at once; else
    // each of them goes through the table.
    if (!((w & kHigh) | ((w - kOnes * 0x20) & ~w & kHigh) | hasZero(w ^ (kOnes * '"')) |
          hasZero(w ^ (kOnes * '<')) | hasZero(w ^ (kOnes * '&')))) {
      std::memcpy(o, &w, 8);
      o += 8;
    } else {
      for (int k = 0; k < 8; ++k)
        if (!one(static_cast<unsigned char>(p[k]))) return o;
    }
    p += 8;
  }
  for (; p < end; ++p)
    if (!one(static_cast<unsigned char>(*p))) return o;
  return o;
}

void TWriter::Attr(const char* name, std::string_view cp1251) {
  const std::size_t nameLength = std::strlen(name);
  char* o = Grow(nameLength + 4 + kAttrCharMost * cp1251.size() + kAttrSlack);
  *o++ = ' ';
  std::memcpy(o, name, nameLength);
  o += nameLength;
  *o++ = '=';
  *o++ = '"';
  o = PutAttrValue(o, cp1251);
  *o++ = '"';
  Shrink(o);
}

void TWriter::Attr(const char* name, long long value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  Attr(name, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void TWriter::AttrFloat(const char* name, double value) {
  // Nothing in a number's text is escaped.
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  val::AppendFloatStr(out_, value);
  out_ += '"';
}

void TWriter::Close() {
  const std::string_view name = open_.back();
  open_.pop_back();
  if (inStartTag_) {
    out_ += " />";
    inStartTag_ = false;
    return;
  }
  char* o = Grow(4 + open_.size() * indent_.size() + name.size());
  *o++ = '\n';
  o = PutIndent(o, open_.size());
  *o++ = '<';
  *o++ = '/';
  std::memcpy(o, name.data(), name.size());
  o[name.size()] = '>';
}

void TWriter::Copy(const pugi::xml_node& node) {
  StartChild();
  // Printed on its own at this depth, the element ends with the line break
  // that the next element or the closing tag writes here.
  TAppendWriter w(out_);
  node.print(w, indent_.data(), pugi::format_indent, pugi::encoding_utf8,
             static_cast<unsigned>(open_.size()));
  if (!out_.empty() && out_.back() == '\n') out_.pop_back();
}

namespace {

// Bytes that may start a name (1) or continue one (2), as the parser takes them.
constexpr std::array<unsigned char, 256> kNameByte = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
    bool more = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    t[c] = static_cast<unsigned char>((start ? 1 : 0) | (more ? 2 : 0));
  }
  return t;
}();
bool IsNameStart(unsigned char c) { return kNameByte[c] & 1; }
bool IsNameChar(unsigned char c) { return kNameByte[c] & 2; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The character of one of the five predefined entities at s (after '&'),
// and its length with the ';'; 0 for anything else.
std::size_t NamedEntity(std::string_view s, char& c) {
  static constexpr struct {
    std::string_view name;
    char c;
  } kEntities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  for (const auto& e : kEntities)
    if (s.substr(0, e.name.size()) == e.name) {
      c = e.c;
      return e.name.size();
    }
  return 0;
}

// ASCII bytes written as they are in texts and in values alike.
constexpr std::array<bool, 128> kPlain = [] {
  std::array<bool, 128> t{};
  for (int c = 32; c < 128; ++c) t[c] = c != '&' && c != '<' && c != '>' && c != '"';
  return t;
}();

// A text (attr false, up to the next '<') or an attribute value (attr true,
// up to its closing '"') of code page 1251 XML as the printer writes it once
// parsed: the predefined entities decoded and the text escaped again for its
// context, in UTF-8; s is left at the '<' or '"' (or the end). Null for what
// the parser would change otherwise (line ends, white space in values,
// control characters, other entities) or refuse ('<' in a value). Writes at
// most four bytes per byte of s.
char* Reescape(char* o, const char*& s, const char* end, bool attr, const std::array<TUtf8Char, 256>& utf8) {
  const char stop = attr ? '"' : '<';
  while (s < end) {
    auto c = static_cast<unsigned char>(*s);
    if (c >= 0x80) {
      o = PutUtf8(o, utf8[c]);
      ++s;
      continue;
    }
    if (kPlain[c]) {
      *o++ = static_cast<char>(c);
      ++s;
      continue;
    }
    if (c == static_cast<unsigned char>(stop)) break;
    if (c == '"' || ((c == '\t' || c == '\n') && !attr)) {  // a quote in a text, or TAB, LF
      *o++ = static_cast<char>(c);
      ++s;
      continue;
    }
    char d = static_cast<char>(c);
    std::size_t len = 1;
    if (c == '&') {
      len = 1 + NamedEntity(std::string_view(s + 1, static_cast<std::size_t>(end - s - 1)), d);
      if (len == 1) return nullptr;
    } else if (c != '>') {
      return nullptr;
    }
    s += len;
    const std::string_view e = Escaped(d, attr);
    std::memcpy(o, e.data(), e.size());
    o += e.size();
  }
  return o;
}

// A name as it is written: converted to UTF-8.
char* CopyName(char* o, std::string_view name, const std::array<TUtf8Char, 256>& utf8) {
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      *o++ = ch;
    } else {
      o = PutUtf8(o, utf8[c]);
    }
  }
  return o;
}

// The element of a code page 1251 XML text printed indented at a depth
// straight from the text, as the parser and the printer would make it. Only
// the plain form is taken (elements, attributes in double quotes, texts with
// the predefined entities, one element at the top); false, with out as it
// was, for anything else.
bool ReindentCp1251(std::string& out, std::string_view text, std::string_view indent, std::size_t depth0) {
  enum : unsigned { kIndentNext = 1, kNewlineNext = 2 };
  thread_local TScratch scratch;
  const auto& utf8 = Utf8Chars();
  const char* s = text.data();
  const char* const end = s + text.size();
  const char fill = indent.empty() ? ' ' : indent[0];
  std::array<std::string_view, kMaxDepth> open;  // the names of the open elements
  std::size_t depth = 0;
  unsigned flags = kIndentNext;
  bool rootDone = false;
  char* o = scratch.Begin();
  // Room for a line break, the indentation and what is left of the text:
  // no byte of it gives more than four.
  auto room = [&] {
    o = scratch.Room(o, 4 * static_cast<std::size_t>(end - s) + 16 + (depth0 + depth) * indent.size());
  };
  auto lineStart = [&] {
    if (flags & kNewlineNext) *o++ = '\n';
    if (flags & kIndentNext) {
      std::size_t k = (depth0 + depth) * indent.size();
      std::memset(o, fill, k);
      o += k;
    }
  };
  // The length of the end tag of name at p ("</name>"), or 0.
  auto endTag = [&](const char* p, std::string_view name) -> std::size_t {
    if (static_cast<std::size_t>(end - p) < 3 + name.size() || p[0] != '<' || p[1] != '/' ||
        std::string_view(p + 2, name.size()) != name || p[2 + name.size()] != '>')
      return 0;
    return 3 + name.size();
  };
  while (s < end) {
    room();
    if (*s != '<') {
      const char* t = s;
      while (s < end && IsBlank(static_cast<unsigned char>(*s))) ++s;
      if (s == end || *s == '<') continue;  // white space between elements is not kept
      s = t;
      if (depth == 0 || !(o = Reescape(o, s, end, false, utf8))) return false;
      flags = 0;
      continue;
    }
    if (s + 1 < end && s[1] == '/') {
      if (depth == 0) return false;
      std::string_view name = open[--depth];
      std::size_t len = endTag(s, name);
      if (!len) return false;
      s += len;
      lineStart();
      *o++ = '<';
      *o++ = '/';
      o = CopyName(o, name, utf8);
      *o++ = '>';
      flags = kIndentNext | kNewlineNext;
      rootDone = depth == 0;
      continue;
    }
    const char* p = s + 1;
    if (rootDone || p >= end || !IsNameStart(static_cast<unsigned char>(*p)) || depth + 1 > open.size())
      return false;
    while (p < end && IsNameChar(static_cast<unsigned char>(*p))) ++p;
    std::string_view name(s + 1, static_cast<std::size_t>(p - s - 1));
    lineStart();
    *o++ = '<';
    o = CopyName(o, name, utf8);
    bool empty = false;
    for (;;) {
      const char* blank = p;
      while (p < end && IsBlank(static_cast<unsigned char>(*p))) ++p;
      if (p >= end) return false;
      if (*p == '>') {
        ++p;
        break;
      }
      if (*p == '/') {
        if (p + 1 >= end || p[1] != '>') return false;
        p += 2;
        empty = true;
        break;
      }
      const char* a = p;
      if (p == blank || !IsNameStart(static_cast<unsigned char>(*p))) return false;
      while (p < end && IsNameChar(static_cast<unsigned char>(*p))) ++p;
      std::string_view attr(a, static_cast<std::size_t>(p - a));
      if (end - p < 2 || p[0] != '=' || p[1] != '"') return false;
      p += 2;
      *o++ = ' ';
      o = CopyName(o, attr, utf8);
      *o++ = '=';
      *o++ = '"';
      if (!(o = Reescape(o, p, end, true, utf8)) || p >= end) return false;
      *o++ = '"';
      ++p;
    }
    if (!empty) {
      // Content of white space only is no content.
      const char* q = p;
      while (q < end && IsBlank(static_cast<unsigned char>(*q))) ++q;
      if (end - q >= 2 && q[0] == '<' && q[1] == '/') {
        std::size_t len = endTag(q, name);
        if (!len) return false;
        p = q + len;
        empty = true;
      }
    }
    s = p;
    flags = kIndentNext | kNewlineNext;
    if (empty) {
      *o++ = ' ';
      *o++ = '/';
      *o++ = '>';
      rootDone = depth == 0;
    } else {
      *o++ = '>';
      open[depth++] = name;
    }
  }
  if (!rootDone) return false;
  out.append(scratch.Begin(), static_cast<std::size_t>(o - scratch.Begin()));
  return true;
}

}  // namespace

namespace {

// kPlain for every byte (none from 0x80 on).
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 128; ++c) t[c] = kPlain[c];
  return t;
}();

// A name or value of a parsed element written as its code page 1251 text
// would give it: ASCII as it is, escaped for its context (attr: an attribute
// value, else a text; names hold nothing to escape), and other characters as
// they are when the code page has them (the text holds them as such). Null when the text would read back otherwise: a character
// without a form in the code page, or in a text a carriage return (read back
// as a line feed). Room for kAfter bytes more is left after it.
constexpr std::size_t kAfter = 8;
char* PutParsedValue(TScratch& scratch, char* o, const char* s, bool attr) {
  // Room is asked for a stretch at a time; no byte gives more than six.
  constexpr std::size_t kStretch = 256, kMost = 6;
  const auto& twoByte = enc::Cp1251TwoByteChars();
  o = scratch.Room(o, kStretch + kMost);
  char* limit = o + kStretch;
  for (;;) {
    if (o >= limit) {
      o = scratch.Room(o, kStretch + kMost);
      limit = o + kStretch;
    }
    auto c = static_cast<unsigned char>(*s);
    if (kPlainByte[c]) {
      *o++ = static_cast<char>(c);
      ++s;
      continue;
    }
    if (c == 0) return scratch.Room(o, kAfter);
    if (c >= 0x80) {
      // Each character whole; a zero byte ends the value before any byte after it is read.
      const auto c1 = static_cast<unsigned char>(s[1]);
      if (c < 0xC0 || (c1 & 0xC0) != 0x80) return nullptr;
      if (c < 0xE0) {
        if (!twoByte[((c & 0x1Fu) << 6) | (c1 & 0x3Fu)]) return nullptr;  // 0xC0, 0xC1 too
        o[0] = static_cast<char>(c);
        o[1] = static_cast<char>(c1);
        o += 2;
        s += 2;
        continue;
      }
      if ((static_cast<unsigned char>(s[2]) & 0xC0) != 0x80 || !enc::IsCp1251Utf8(std::string_view(s, 3)))
        return nullptr;
      std::memcpy(o, s, 3);
      o += 3;
      s += 3;
      continue;
    }
    ++s;
    if (c == '&' || c == '<' || c == '>' || c == '"') {
      const std::string_view e = Escaped(static_cast<char>(c), attr);
      std::memcpy(o, e.data(), e.size());
      o += e.size();
      continue;
    }
    if (attr || (c != '\t' && c != '\n')) {
      if (c == '\r' && !attr) return nullptr;
      // A control character, always as two digits.
      o = PutControlRef(o, c);
      continue;
    }
    *o++ = static_cast<char>(c);
  }
}

// Only white space (or nothing): a text the parser drops.
bool IsBlankText(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n') ++s;
  return *s == 0;
}

// The element of a parsed document printed indented at a depth as the
// printer prints it, when its code page 1251 text parsed again gives the
// same tree; false, with out as it was, when it would not (see
// PutParsedValue; also a blank text, dropped by the parser, and anything but
// elements and texts).
bool PrintParsedAsCp1251(std::string& out, const pugi::xml_node& root, std::string_view indent,
                         std::size_t depth0) {
  enum : unsigned { kIndentNext = 1, kNewlineNext = 2 };
  thread_local TScratch scratch;
  const char fill = indent.empty() ? ' ' : indent[0];
  char* o = scratch.Begin();
  std::size_t depth = depth0;
  unsigned flags = kIndentNext;
  // The usual indentation is copied in one piece of fixed size.
  constexpr std::size_t kPiece = 32;
  char piece[kPiece];
  std::memset(piece, fill, kPiece);
  auto lineStart = [&](std::size_t extra) {
    const std::size_t k = depth * indent.size();
    o = scratch.Room(o, 1 + std::max(k, kPiece) + extra);
    if (flags & kNewlineNext) *o++ = '\n';
    if (flags & kIndentNext) {
      if (k <= kPiece)
        std::memcpy(o, piece, kPiece);
      else
        std::memset(o, fill, k);
      o += k;
    }
  };
  pugi::xml_node n = root;
  for (;;) {
    const pugi::xml_node_type type = n.type();
    if (type == pugi::node_pcdata) {
      const char* v = n.value();
      if (IsBlankText(v) || !(o = PutParsedValue(scratch, o, v, false))) return false;
      flags = 0;
    } else if (type == pugi::node_element) {
      lineStart(1);
      flags = kIndentNext | kNewlineNext;
      *o++ = '<';
      if (!(o = PutParsedValue(scratch, o, n.name(), true))) return false;
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        *o++ = ' ';
        if (!(o = PutParsedValue(scratch, o, a.name(), true))) return false;
        *o++ = '=';
        *o++ = '"';
        if (!(o = PutParsedValue(scratch, o, a.value(), true))) return false;
        *o++ = '"';
      }
      if (pugi::xml_node child = n.first_child()) {
        *o++ = '>';
        n = child;
        ++depth;
        continue;
      }
      *o++ = ' ';
      *o++ = '/';
      *o++ = '>';
    } else {
      return false;
    }
    // On to the next node, closing the elements left on the way.
    for (;;) {
      if (n == root) {
        out.append(scratch.Begin(), static_cast<std::size_t>(o - scratch.Begin()));
        return true;
      }
      if (pugi::xml_node next = n.next_sibling()) {
        n = next;
        break;
      }
      n = n.parent();
      --depth;
      lineStart(2);
      *o++ = '<';
      *o++ = '/';
      o = PutParsedValue(scratch, o, n.name(), true);  // checked when opened
      *o++ = '>';
      flags = kIndentNext | kNewlineNext;
    }
  }
}

}  // namespace

template <class TPrint>
bool TWriter::TryChild(TPrint&& print) {
  const std::size_t start = out_.size();
  const bool inStartTag = inStartTag_;
  StartChild();
  if (print()) return true;
  out_.resize(start);
  inStartTag_ = inStartTag;
  return false;
}

bool TWriter::CopyAsCp1251Text(const pugi::xml_node& element) {
  return element.type() == pugi::node_element &&
         TryChild([&] { return PrintParsedAsCp1251(out_, element, indent_, open_.size()); });
}

bool TWriter::CopyPrinted(const TParsedFile& file, const pugi::xml_node& element, TPrintedSpan* known) {
  const std::string_view bytes = PrintedBytes(file, element, indent_, open_.size(), known);
  if (bytes.empty()) return false;
  StartChild();
  char* o = PutIndent(Grow(open_.size() * indent_.size() + bytes.size()), open_.size());
  std::memcpy(o, bytes.data(), bytes.size());
  Shrink(o + bytes.size());
  return true;
}

bool TWriter::CopyCp1251(std::string_view text, std::string* error) {
  if (TryChild([&] { return ReindentCp1251(out_, text, indent_, open_.size()); })) return true;
  // Any other form goes through the parser.
  pugi::xml_document doc;
  if (!LoadCp1251(text, doc, error)) return false;
  pugi::xml_node root = DocumentElement(doc);
  if (!root) return false;
  Copy(root);
  return true;
}

std::string TWriter::Finish() {
  while (!open_.empty()) Close();
  out_ += '\n';
  if (!spill_) g_lastWritten = out_.size();
  return std::move(out_);
}

}  // namespace xml
