#include "model/Xml.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/Values.h"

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

bool WithinDepth(const pugi::xml_node& root, std::string* error) {
  // An iterative walk: a document too deep for a recursion is what is sought.
  // Only nodes with children are descended into; the node type is looked at
  // only past the bound.
  int depth = 1;  // of the node n
  pugi::xml_node n = root.first_child();
  while (n) {
    if (depth > kMaxDepth && n.type() == pugi::node_element) {
      if (error)
        *error = "XML: elements nested deeper than " + val::IntToStr(kMaxDepth) +
                 " levels; the file is not one of the program's files";
      return false;
    }
    if (pugi::xml_node child = n.first_child()) {
      n = child;
      ++depth;
      continue;
    }
    pugi::xml_node next = n.next_sibling();
    while (!next) {
      n = n.parent();
      if (--depth == 0 || n == root) return true;
      next = n.next_sibling();
    }
    n = next;
  }
  return true;
}

namespace {

// Parses UTF-8 text; with owned set, the text is pugixml's allocation and
// the document parses it in place and frees it.
bool Parse(pugi::xml_document& doc, std::string_view utf8, std::string* error,
           char* owned = nullptr) {
  const unsigned options = pugi::parse_default | pugi::parse_declaration;
  pugi::xml_parse_result r =
      owned ? doc.load_buffer_inplace_own(owned, utf8.size(), options, pugi::encoding_utf8)
            : doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
  // A copied text gets a closing zero the parser counts; the end of the text
  // is named the same either way.
  if (owned && r.status == pugi::status_no_document_element) r.offset = utf8.size();
  if (!r) {
    if (error)
      *error = std::string("XML: ") + r.description() + " (offset " +
               val::IntToStr(r.offset) + ")";
    return false;
  }
  if (!WithinDepth(doc, error)) {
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
    if (!r && error) *error = std::string("XML: ") + r.description();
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

bool LoadFile(std::string_view path, pugi::xml_document& doc, std::string* error) {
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
  // The usual file: parsed where it was read to, without a copy.
  if (bom) std::memmove(data, data + bom, size - bom);
  doc.reset();
  return Parse(doc, std::string_view(data, size - bom), error, data);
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

}  // namespace xml
