// Elements of a parsed file copied from its bytes: taken only when the bytes
// are what the writer prints from the tree the parser makes of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model/Xml.h"
#include "model/XmlCanonical.h"
#include "support/TestSupport.h"

namespace {

// The writer's whole output for the element of `bytes` printed from its
// tree at `depth`, inside `depth` elements "D"; "" when the bytes are not
// XML or the printer refuses the tree.
std::string PrintedFromTree(const std::string& bytes, xml::TIndent indent, std::size_t depth) {
  // Returns "" when the bytes do not parse, so such a case can never match the expected output.
  pugi::xml_document doc;
  if (!xml::LoadBytes(bytes, doc)) return "";
  xml::TWriter w(indent);
  // Opens depth elements "D" first, so the element is printed at the indentation it has inside
  // them.
  for (std::size_t i = 0; i < depth; ++i) w.Open("D");
  // CopyAsCp1251Text returns false when the tree cannot be written in the code page.
  if (!w.CopyAsCp1251Text(xml::DocumentElement(doc))) return "";
  return w.Finish();
}

// The same output with the element's bytes put in as they stand.
std::string WithBytes(const std::string& element, xml::TIndent indent, std::size_t depth) {
  // Builds the expected output by hand. It starts with the declaration line, then each <D> is
  // indented by its own depth and the element at the full depth. The closing tags follow in
  // reverse order, each on a new line.
  const std::string unit = indent == xml::TIndent::Tab ? "\t" : "  ";
  auto ind = [&](std::size_t k) {
    std::string s;
    for (std::size_t i = 0; i < k; ++i) s += unit;
    return s;
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  for (std::size_t i = 0; i < depth; ++i) out += ind(i) + "<D>\n";
  out += ind(depth) + element;
  // The i-- > 0 form counts from depth - 1 down to 0 without an unsigned value wrapping below
  // zero.
  for (std::size_t i = depth; i-- > 0;) out += "\n" + ind(i) + "</D>";
  return out + "\n";
}

std::size_t End(const std::string& text, xml::TIndent indent, std::size_t depth) {
  // Looks for a printed element starting at offset 0, with the indent unit of the case. It returns
  // the offset just past the element, or 0 when the bytes are not taken.
  return xml::PrintedElementEnd(text, 0, indent == xml::TIndent::Tab ? "\t" : "  ", depth);
}

}  // namespace

// Each row is an element's bytes and whether they must be taken as printed output. The depth
// defaults to 2 with TABs. At that depth children sit on their own lines with three TABs and the
// end tag with two, as in "children on their lines". The first group is forms the printer writes
// itself. The second is bytes that parse into another tree or that the printer writes differently.
TEST(XmlCanonical, TakesTheBytesOnlyWhereThePrinterWritesThem) {
  struct TCase {
    const char* what;
    std::string bytes;
    bool taken;
    std::size_t depth = 2;
    xml::TIndent indent = xml::TIndent::Tab;
  };
  const TCase cases[] = {
      // The printer's own forms.
      {"empty element", "<a />", true},
      {"attributes", "<a x=\"1\" y=\"\" x=\"2\" />", true},
      {"names with marks", "<a:b c.d-e_f=\"1\" _9=\"\" />", true},
      {"children on their lines", "<a>\n\t\t\t<b />\n\t\t\t<c>\n\t\t\t\t<d />\n\t\t\t</c>\n\t\t</a>", true},
      {"text", "<a>text</a>", true},
      {"code page characters", "<a t=\"Ёлка № 5 • «x» €\">Остановка — ™ ‰</a>", true},
      {"escapes in a value", "<a v=\"&amp;&lt;&quot;>'\" />", true},
      {"escapes in a text", "<a>t &amp; &lt; &gt; \" '</a>", true},
      {"controls in a value", "<a v=\"&#09;&#10;&#13;&#01;&#31;\" />", true},
      {"controls in a text", "<a>x&#01;y&#31;&#08;</a>", true},
      {"line breaks and TABs in a text", "<a>\n\ttext\n</a>", true},
      {"DEL", "<a v=\"\x7F\">\x7F</a>", true},
      {"text then elements", "<a>lead<b />tail<c>x</c>\n\t\t</a>", true},
      {"end tag right after an element", "<a>lead<b />tail<c>x</c></a>", false},
      {"element then text", "<a>\n\t\t\t<b />tail</a>", true},
      {"depth 0", "<a>\n\t<b />\n</a>", true, 0},
      {"two blanks", "<a>\n    <b />\n  </a>", true, 1, xml::TIndent::TwoBlanks},
      // What the parser reads as another tree, or the printer writes otherwise.
      {"end tag instead of />", "<a></a>", false},
      {"blank content", "<a>\n\t\t</a>", false},
      {"no blank before />", "<a/>", false},
      {"blank before >", "<a >x</a>", false},
      {"two blanks between attributes", "<a  x=\"1\" />", false},
      {"blanks around =", "<a x = \"1\" />", false},
      {"apostrophes", "<a x='1' />", false},
      {"child indented too little", "<a>\n\t\t<b />\n\t\t</a>", false},
      {"end tag indented too little", "<a>\n\t\t\t<b />\n\t</a>", false},
      {"end tag indented too much", "<a>\n\t\t\t<b />\n\t\t\t</a>", false},
      {"child on the same line", "<a><b />\n\t\t</a>", false},
      {"end tag on the same line", "<a>\n\t\t\t<b /></a>", false},
      {"blanks for TABs", "<a>\n      <b />\n    </a>", false},
      {"TABs for blanks", "<a>\n\t<b />\n</a>", false, 1, xml::TIndent::TwoBlanks},
      {"CR LF", "<a>\r\n\t\t\t<b />\r\n\t\t</a>", false},
      {"blank line", "<a>\n\n\t\t\t<b />\n\t\t</a>", false},
      {"comment", "<a>\n\t\t\t<!-- c -->\n\t\t\t<b />\n\t\t</a>", false},
      {"processing instruction", "<a>\n\t\t\t<?pi x?>\n\t\t\t<b />\n\t\t</a>", false},
      {"CDATA", "<a><![CDATA[x]]></a>", false},
      {"&quot; in a text", "<a>&quot;</a>", false},
      {"&apos;", "<a>&apos;</a>", false},
      {"&gt; in a value", "<a v=\"&gt;\" />", false},
      {"&apos; in a value", "<a v=\"&apos;\" />", false},
      {"CR as a reference", "<a>a&#13;b</a>", false},
      {"one digit", "<a v=\"&#9;\" />", false},
      {"TAB as a reference in a text", "<a>a&#09;b</a>", false},
      {"LF as a reference in a text", "<a>a&#10;b</a>", false},
      {"zero", "<a v=\"a&#00;b\" />", false},
      {"blank as a reference", "<a v=\"&#32;\" />", false},
      {"hexadecimal", "<a>&#x41;</a>", false},
      {"unknown entity", "<a>&nbsp;</a>", false},
      {"bare ampersand", "<a>a & b</a>", false},
      {"> in a text", "<a>x>y</a>", false},
      {"TAB in a value", "<a v=\"a\tb\" />", false},
      {"LF in a value", "<a v=\"a\nb\" />", false},
      {"CR in a text", "<a>a\rb</a>", false},
      {"control in a text", "<a>a\x01" "b</a>", false},
      {"control in a value", "<a v=\"\x1F\" />", false},
      {"blank text", "<a> </a>", false},
      {"TAB text", "<a>\t</a>", false},
      {"name not ASCII", "<Щ />", false},
      {"attribute name not ASCII", "<a Щ=\"1\" />", false},
      {"no code page form", "<a>Ω</a>", false},
      {"no code page form, three bytes", "<a>中</a>", false},
      {"four bytes", "<a>\xF0\x9F\x98\x80</a>", false},
      {"bad UTF-8", "<a>\xFF</a>", false},
      {"overlong", "<a>\xC0\xAF</a>", false},
      {"overlong, three bytes", "<a v=\"\xE0\x80\x80\" />", false},
      {"cut character", "<a>\xD0</a>", false},
      {"lone continuation", "<a>\x90</a>", false},
      {"other end tag", "<a>x</b>", false},
      {"blank in the end tag", "<a>x</a >", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // What follows the element is not taken with it.
    const std::string text = c.bytes + "\n\t</Script>";
    const std::size_t end = End(text, c.indent, c.depth);
    // A nonzero end means taken, and it must match the row.
    EXPECT_EQ(end != 0, c.taken);
    if (end == 0) continue;
    EXPECT_EQ(end, c.bytes.size());
    // Bytes that are taken must equal the printer's output for their own tree, so copying them
    // gives the same file as printing.
    EXPECT_EQ(PrintedFromTree(c.bytes, c.indent, c.depth), WithBytes(c.bytes, c.indent, c.depth));
    // A cut element is never taken.
    for (std::size_t n = 0; n < c.bytes.size(); ++n)
      EXPECT_EQ(End(c.bytes.substr(0, n), c.indent, c.depth), 0u) << n;
  }
}

TEST(XmlCanonical, ScriptsInTheProgramsOwnFilesAreTakenAsTheyStand) {
  // Every board script of the sample routes, where the offsets of the
  // parsed in place file lead back to the bytes.
  TTempDir dir;
  // "bom" is not a file of its own. It is Route1.bus with a UTF-8 byte order mark added, to check
  // that the offsets still lead back to the bytes when the file starts with three extra bytes.
  for (const char* name : {"Route1.bus", "Route12.bus", "Route3K.bus", "bom"}) {
    SCOPED_TRACE(name);
    std::string path = (SourceDir() / "examples" / "program" / "WorkDir" / name).string();
    if (std::string(name) == "bom") {
      std::ifstream in(SourceDir() / "examples" / "program" / "WorkDir" / "Route1.bus", std::ios::binary);
      dir.Write("bom.bus", "\xEF\xBB\xBF" + std::string(std::istreambuf_iterator<char>(in), {}));
      path = dir.File("bom.bus");
    }
    xml::TParsedFile file;
    // Passing &file.text keeps the file's bytes, and PrintedBytes finds elements by their offsets
    // in them.
    ASSERT_TRUE(xml::LoadFile(path, file.doc, nullptr, &file.text));
    int scripts = 0;
    for (pugi::xml_node passage : file.doc.child("Route").child("Passages").children("Passage"))
      for (pugi::xml_node stop : passage.child("BusStops").children("BusStop")) {
        pugi::xml_node script = stop.child("Script").first_child();
        if (!script) continue;
        ++scripts;
        // Board scripts sit six levels deep, so at depth 6 the bytes must run exactly from
        // <TabloScripts> to its end tag.
        const std::string_view bytes = xml::PrintedBytes(file, script, "\t", 6);
        EXPECT_TRUE(bytes.starts_with("<TabloScripts>") && bytes.ends_with("</TabloScripts>")) << bytes;
        // At depth 5 the indentation does not fit, so nothing is taken.
        EXPECT_TRUE(xml::PrintedBytes(file, script, "\t", 5).empty());
      }
    // Each sample file must hold at least one script, or the loop above would check nothing.
    EXPECT_GT(scripts, 0);
  }
}

TEST(XmlCanonical, OnlyElementsParsedFromTheKeptBytesAreTaken) {
  TTempDir dir;
  xml::TParsedFile file;
  // An element added after the parse has no place in the bytes.
  dir.Write("new.xml", "<a>\n\t<b />\n</a>");
  ASSERT_TRUE(xml::LoadFile(dir.File("new.xml"), file.doc, nullptr, &file.text));
  // An element parsed from the kept bytes gives its own bytes back.
  EXPECT_EQ(xml::PrintedBytes(file, file.doc.child("a").child("b"), "\t", 1), "<b />");
  // A child appended after the parse has no offset in the bytes, so nothing is taken.
  EXPECT_TRUE(xml::PrintedBytes(file, file.doc.child("a").append_child("c"), "\t", 1).empty());
  // A file converted before the parse keeps no bytes.
  dir.Write("old.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a><b /></a>");
  // A value is put in first so the test shows that LoadFile clears it.
  file.text = "left over";
  ASSERT_TRUE(xml::LoadFile(dir.File("old.xml"), file.doc, nullptr, &file.text));
  // A file declared as windows-1251 is converted before the parse, so no bytes are kept to copy
  // from.
  EXPECT_TRUE(file.text.empty());
  EXPECT_TRUE(xml::PrintedBytes(file, file.doc.child("a").child("b"), "\t", 1).empty());
}
