// XML files: declaration, indentation, older code page 1251 files, sub-trees.
#include <gtest/gtest.h>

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
