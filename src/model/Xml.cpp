#include "model/Xml.h"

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

bool Parse(pugi::xml_document& doc, const std::string& utf8, std::string* error) {
  pugi::xml_parse_result r = doc.load_buffer(utf8.data(), utf8.size(),
                                             pugi::parse_default | pugi::parse_declaration,
                                             pugi::encoding_utf8);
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
  return Parse(doc, std::string(bytes), error);
}

bool LoadFile(std::string_view path, pugi::xml_document& doc, std::string* error) {
  std::string bytes;
  if (!fsys::ReadFile(path, bytes, error)) {
    doc.reset();
    return false;
  }
  return LoadBytes(bytes, doc, error);
}

bool LoadCp1251(std::string_view text, pugi::xml_document& doc, std::string* error) {
  doc.reset();
  return Parse(doc, enc::ToUtf8(text), error);
}

std::string SaveToBytes(const pugi::xml_document& doc, TIndent indent) {
  TStringWriter w;
  w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const char* ind = indent == TIndent::Tab ? "\t" : "  ";
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_declaration) continue;
    n.print(w, ind, pugi::format_indent, pugi::encoding_utf8);
  }
  return w.out;
}

bool SaveFile(const pugi::xml_document& doc, std::string_view path, TIndent indent,
              std::string* error) {
  return fsys::WriteFileAtomic(path, SaveToBytes(doc, indent), error);
}

std::string NodeToCp1251(const pugi::xml_node& node, bool indented) {
  TStringWriter w;
  node.print(w, "\t", indented ? pugi::format_indent : pugi::format_raw, pugi::encoding_utf8);
  return enc::FromUtf8(w.out);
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
  a.set_value(enc::ToUtf8(cp1251).c_str());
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
