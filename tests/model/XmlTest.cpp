// XML files: declaration, indentation, older code page 1251 files, sub-trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "model/Encoding.h"
#include "model/Xml.h"
#include "support/TestSupport.h"

TEST(Xml, SavedFilesHaveTheDeclarationAndTheirIndentation) {
  pugi::xml_document doc;
  auto root = doc.append_child("Route");
  xml::SetAttr(root, "Name", "Центр"_cp);
  root.append_child("Stop");
  EXPECT_EQ(xml::SaveToBytes(doc, xml::TIndent::Tab),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Route Name=\"Центр\">\n\t<Stop />\n</Route>\n");
  EXPECT_EQ(xml::SaveToBytes(doc, xml::TIndent::TwoBlanks),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Route Name=\"Центр\">\n  <Stop />\n</Route>\n");
}

TEST(Xml, ReadsUtf8AndOlderCp1251Files) {
  pugi::xml_document doc;
  ASSERT_TRUE(xml::LoadBytes("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a n=\"\xCC\xE8\xF0\"/>", doc));
  EXPECT_EQ(xml::Attr(doc.document_element(), "n"), "Мир"_cp);
  ASSERT_TRUE(xml::LoadBytes("\xEF\xBB\xBF<a n=\"Мир\"/>", doc));
  EXPECT_EQ(xml::Attr(doc.document_element(), "n"), "Мир"_cp);
  EXPECT_EQ(xml::Attr(doc.document_element(), "missing"), std::nullopt);
  std::string error;
  EXPECT_FALSE(xml::LoadBytes("<a><b></a>", doc, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Xml, SubTreesAsCp1251Text) {
  pugi::xml_document doc;
  ASSERT_TRUE(xml::LoadCp1251("<!-- note --><Script t=\"Привет\"><E/></Script>"_cp, doc));
  pugi::xml_node root = xml::DocumentElement(doc);
  EXPECT_STREQ(root.name(), "Script");
  EXPECT_EQ(xml::NodeToCp1251(root), "<Script t=\"Привет\"><E/></Script>"_cp);
  EXPECT_EQ(xml::ElementCount(root), 1);
  EXPECT_STREQ(xml::ChildAt(root, 0).name(), "E");
  EXPECT_FALSE(xml::ChildAt(root, 1));
  EXPECT_FALSE(xml::ChildAt(root, -1));
}

TEST(Xml, FileRoundTripThroughTheFileLayer) {
  TTempDir dir;
  pugi::xml_document doc;
  xml::SetAttrFloat(doc.append_child("P"), "Lat", 55.751244);
  ASSERT_TRUE(xml::SaveFile(doc, dir.File("p.xml"), xml::TIndent::Tab));
  pugi::xml_document back;
  ASSERT_TRUE(xml::LoadFile(dir.File("P.XML"), back));
  EXPECT_EQ(xml::Attr(back.document_element(), "Lat"), "55.751244");
  EXPECT_FALSE(xml::LoadFile(dir.File("none.xml"), back));
}

namespace {
// A document whose elements nest `depth` levels, with text and a comment on the way.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<b n=\"1\"><!-- c -->t";
  for (int i = 0; i < depth; ++i) s += "</b>";
  return s;
}
}  // namespace

// Nothing the program writes nests deeper than the bound; a deeper file is
// refused on load, so that it can never be saved (indenting it costs space
// growing with the square of its depth).
TEST(Xml, NestingDeeperThanTheBoundIsRefusedOnLoad) {
  for (int depth : {1, xml::kMaxDepth}) {
    pugi::xml_document doc;
    EXPECT_TRUE(xml::LoadBytes(Nested(depth), doc)) << depth;
    EXPECT_TRUE(xml::LoadCp1251(Nested(depth), doc)) << depth;
  }
  for (int depth : {xml::kMaxDepth + 1, 20000}) {
    pugi::xml_document doc;
    std::string error;
    EXPECT_FALSE(xml::LoadBytes(Nested(depth), doc, &error)) << depth;
    EXPECT_NE(error.find("64"), std::string::npos) << error;
    EXPECT_FALSE(doc.first_child()) << "nothing of a refused file is kept";
    EXPECT_FALSE(xml::LoadCp1251(Nested(depth), doc)) << depth;
  }
  // Siblings do not add up: many shallow elements are fine.
  std::string wide = "<r>";
  for (int i = 0; i < 1000; ++i) wide += Nested(3);
  wide += "</r>";
  pugi::xml_document doc;
  EXPECT_TRUE(xml::LoadBytes(wide, doc));
}

TEST(Xml, FilesReadAsTheirBytesAre) {
  // Every form a file may take: read from the file as the bytes would be.
  const std::string cases[] = {
      "<a n=\"Мир\"/>",
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a n=\"Мир\"/>",
      "\xEF\xBB\xBF<a><b></a>",  // broken after a byte-order mark: the same offset
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a n=\"\xCC\xE8\xF0\"/>",
      std::string("\xFF\xFE<\0a\0/\0>\0", 10),
      "",
      "<a>",
      "   ",
      Nested(xml::kMaxDepth + 1),  // deeper than the bound
  };
  TTempDir dir;
  for (const std::string& bytes : cases) {
    dir.Write("f.xml", bytes);
    pugi::xml_document fromFile, fromBytes;
    std::string fileError, bytesError;
    bool fileOk = xml::LoadFile(dir.File("f.xml"), fromFile, &fileError);
    bool bytesOk = xml::LoadBytes(bytes, fromBytes, &bytesError);
    EXPECT_EQ(fileOk, bytesOk) << bytes;
    EXPECT_EQ(fileError, bytesError) << bytes;
    EXPECT_EQ(xml::SaveToBytes(fromFile, xml::TIndent::Tab),
              xml::SaveToBytes(fromBytes, xml::TIndent::Tab)) << bytes;
  }
}

TEST(Xml, LongSubTreesConvertAsOneText) {
  // Texts longer than the printer's buffer reach the conversion in pieces; a
  // character cut between two pieces, or a broken sequence kept from a file,
  // comes out as converting the whole text at once gives.
  std::string pieces = "Остановка № 7 • «Парк» €"_cp;
  for (std::size_t pad = 0; pad < 24; ++pad) {
    std::string text(10230 + pad, 'x');
    for (int k = 0; k < 400; ++k) text += enc::ToUtf8(pieces);
    text += "\xD0 \xE2\x84 \xF0\x9F\x98\x80 \xC3";  // cut and foreign sequences
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(("<S><T a=\"" + text + "\">" + text + "</T></S>").c_str(),
                                text.size() * 2 + 22, pugi::parse_default, pugi::encoding_utf8));
    std::string raw;
    struct TRaw : pugi::xml_writer {
      std::string* out;
      void write(const void* data, size_t size) override {
        out->append(static_cast<const char*>(data), size);
      }
    } writer;
    writer.out = &raw;
    doc.document_element().print(writer, "\t", pugi::format_raw, pugi::encoding_utf8);
    EXPECT_EQ(xml::NodeToCp1251(doc.document_element()), enc::FromUtf8(raw)) << pad;
  }
}

namespace {

// A random small document in code page 1251: nested elements, attributes
// and texts with entities, line ends, white space between elements and
// characters outside ASCII; some with a form the writer leaves to the parser
// (single quotes, CDATA, comments, other entities, control characters), some
// broken by a byte changed or dropped.
class TDocMaker {
 public:
  explicit TDocMaker(unsigned seed) : seed_(seed) {}

  std::string Make() {
    std::string s = Pick({"", "", " ", "\n", "\r\n"});
    Element(s, 0);
    s += Pick({"", "", "\n", "  "});
    if (Next() % 6 == 0 && !s.empty()) {
      std::size_t at = Next() % s.size();
      if (Next() % 2)
        s.erase(at, 1);
      else
        s[at] = Pick({"<", ">", "\"", "&", "/", "=", "'", "\x01", "\0"})[0];
    }
    return s;
  }

 private:
  unsigned Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) & 0x7FFF;
  }
  std::string Pick(std::initializer_list<const char*> options) {
    auto it = options.begin() + Next() % options.size();
    return *it;
  }
  std::string Text() {
    std::string t;
    for (int k = Next() % 4; k >= 0; --k)
      t += Pick({"text", "Текст", "№ 7 •", "€™", "\x98", " ", "\t", "\n", "\r\n", "&amp;", "&lt;",
                 "&gt;", "&quot;", "&apos;", ">", "'", "\"", "&#65;", "&#1040;", "&nbsp;", "\x01",
                 "]]>", "=/"});
    return enc::FromUtf8(t);
  }
  void Element(std::string& s, int depth) {
    std::string name = enc::FromUtf8(Pick({"a", "Board", "x:y", "n-1.2", "Имя", "_t"}));
    s += "<" + name;
    for (int k = Next() % 3; k > 0; --k) {
      std::string value = Text();
      value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
      s += Pick({" ", " ", "\n\t", "  "}) + enc::FromUtf8(Pick({"n", "effect", "Знак", "a-b"})) +
           (Next() % 12 ? "=\"" + value + "\"" : "='" + value + "'");
    }
    s += Pick({"", "", " ", "\n"});
    unsigned form = Next() % 5;
    if (depth >= 4 || form == 0) {
      s += "/>";
      return;
    }
    s += ">";
    if (form == 1) {
      s += Pick({"", " ", "\n\t"});  // empty content, or white space only
    } else {
      for (int k = Next() % 4; k >= 0; --k) {
        switch (Next() % 6) {
          case 0: s += Text(); break;
          case 1: s += Pick({"\n\t", " ", "\r\n"}); break;
          case 2: s += Pick({"<!-- c -->", "<![CDATA[c<d]]>", "<?p q?>", ""}); break;
          default: Element(s, depth + 1);
        }
      }
    }
    s += "</" + name + Pick({">", ">", ">", " >"});
  }

  unsigned seed_;
};

// The stop's script as the route file has it when the tree is built and printed.
std::string PrintedThroughTheTree(const std::string& script, bool& ok, std::string& error) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("R");
  xml::SetAttr(root, "v", script);
  pugi::xml_node holder = root.append_child("Script");
  pugi::xml_document parsed;
  ok = xml::LoadCp1251(script, parsed, &error) && xml::DocumentElement(parsed);
  if (ok) holder.append_copy(xml::DocumentElement(parsed));
  root.append_child("After");
  return xml::SaveToBytes(doc, xml::TIndent::Tab);
}

std::string PrintedByTheWriter(const std::string& script, bool& ok, std::string& error) {
  xml::TWriter w(xml::TIndent::Tab);
  w.Open("R");
  w.Attr("v", script);
  w.Open("Script");
  ok = w.CopyCp1251(script, &error);
  w.Close();
  w.Open("After");
  w.Close();
  w.Close();
  return w.Finish();
}

}  // namespace

TEST(Xml, WriterPrintsWhatTheTreePrinterPrints) {
  // Scripts and values of every form, printed as they go, give the bytes of
  // the same tree built and printed; a script that is not XML is refused
  // with the parser's message.
  std::vector<std::string> cases = {
      "<TabloScripts><Fonts/><Events><Event n=\"0\"><Board n=\"0\"><Block effect=\"5\"><Text>Остановка № 1 •</Text></Block></Board></Event></Events></TabloScripts>"_cp,
      "<a>  x  <b/>y<c>z</c>\n</a>",
      "<a>\n\t<b>\n\t</b>\n</a>",
      "<a x=\"1 &gt; 0 &amp; 'q' &quot;\" y=\"\">&lt;&gt;&amp;&quot;&apos;</a>",
      "<a>&#1040;</a>",
      "<a/><b/>",
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a>т</a>",
      "<!-- c --><a><!-- d -->x<?p?></a>",
      "<a><b></a>",
      "",
      "   ",
      "text",
      std::string("<a>\0</a>", 8),
  };
  // Scripts longer than the writer's first buffers, deep and wide.
  std::string longText, wide = "<Events>", deep;
  for (int k = 0; k < 3000; ++k) longText += "Остановка № 7 • «Парк» € &amp; &lt;x&gt; "_cp;
  for (int k = 0; k < 400; ++k) wide += "<Board n=\"" + std::to_string(k) + "\"><Text>" + longText.substr(0, 50 + k) + "</Text></Board>";
  for (int k = 0; k < xml::kMaxDepth; ++k) deep += "<B n=\"" + std::to_string(k) + "\">т";
  for (int k = 0; k < xml::kMaxDepth; ++k) deep += "</B>";
  cases.push_back("<T a=\"" + longText + "\">" + longText + "</T>");
  cases.push_back(wide + "</Events>");
  cases.push_back(deep);
  cases.push_back("<X>" + deep + "</X>");  // one level too deep
  for (unsigned seed = 1; seed <= 4000; ++seed) cases.push_back(TDocMaker(seed).Make());
  int printed = 0;
  for (const std::string& script : cases) {
    bool treeOk = false, writerOk = false;
    std::string treeError, writerError;
    std::string tree = PrintedThroughTheTree(script, treeOk, treeError);
    std::string writer = PrintedByTheWriter(script, writerOk, writerError);
    ASSERT_EQ(writerOk, treeOk) << script;
    EXPECT_EQ(writerError, treeError) << script;
    if (!treeOk) continue;
    ++printed;
    ASSERT_EQ(writer, tree) << script;
  }
  EXPECT_GT(printed, 1000);
}
