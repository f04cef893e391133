/*
 * Tests that stop scripts are generated and compiled correctly for boards of different heights,
 * template types, options, languages and fonts. The fixture gives a script service a fourteen-font
 * library in which every font holds the same glyphs. It also sets up board options and four stops.
 * Generate copies the options into the global board settings and calls GenerateStopScripts, which
 * also rebuilds the service's tree. Program compiles a generated document and disassembles one
 * record, while Items and BoardNode read the tree. A test must call Generate before Items or
 * BoardNode, because both read the tree left by the last generation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boards/ScriptService.h"
#include "boards/StopScripts.h"
#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/TabloOptions.h"
#include "support/TestSupport.h"

namespace {

// The fixed fonts in library order with their sizes; every font holds the
// same glyphs, so a glyph number names one character in any font.
const char* const kGlyphs = " -.:0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ%+\xB0/";
// Name and dot size of one library font.
struct FontSpec {
  const char* name;
  int width, height;
};
// A font's position in this array is its library index, which shows up as "|f<n>|" and "/F<nnn>".
// Reordering the array changes every expected program.
const FontSpec kFonts[] = {{"8x8", 8, 8},     {"8x16", 8, 16},   {"6x8", 6, 8},     {"12x16", 12, 16},
                           {"BackNumber", 8, 16}, {"12x32", 12, 32}, {"Space", 8, 8}, {"16x32", 16, 32},
                           {"32x64", 32, 64}, {"20x40", 20, 40}, {"12x24", 12, 24}, {"16x24", 16, 24},
                           {"P10x16", 10, 16}, {"P5x8", 5, 8}};
// Positions of "P10x16" and "P5x8" in kFonts, used as preferred-font values.
constexpr int kP10x16 = 12, kP5x8 = 13;

// A readable form of one board record: blocks "B<n>{ ... }", rows "R<hex>",
// display times "T<s>.<h>", items "E<effect>s<speed>x<X>'<text>'" where the
// text shows "|f<n>|" for a font switch and "{T<k>}" for a live field.
std::string Disassemble(const std::string& record) {
  // An empty record disassembles to an empty string, which is how the tests expect a board with no
  // program to look.
  if (record.empty()) return "";
  const std::string trailer = "FC32256.V3K";
  // Any record that does not end in the fixed trailer is reported as "<bad record>" instead of
  // being walked.
  if (record.size() < 1 + trailer.size() || record.substr(record.size() - trailer.size()) != trailer)
    return "<bad record>";
  // The payload lies between the first byte and the trailer. The size check above guarantees that
  // this substring is valid.
  std::string p = record.substr(1, record.size() - 1 - trailer.size());
  std::ostringstream out;
  std::size_t i = 0;
  // Reading past the end yields -1 instead of a byte, so a truncated record prints -1 and never
  // reads out of range.
  auto at = [&](std::size_t k) { return k < p.size() ? static_cast<int>(static_cast<std::uint8_t>(p[k])) : -1; };
  while (i < p.size()) {
    int b = at(i);
    if (b == 0x42) {
      out << "B" << at(i + 1) << "{ ";
      i += 2;
    } else if (b == 0x43) {
      out << "} ";
      ++i;
    } else if (b == 0xFA) {
      out << "END";
      ++i;
    } else if (b == 0xFD) {
      // The row byte is printed in hex, so "R12" is the byte 0x12.
      out << "R" << std::hex << at(i + 1) << std::dec << " ";
      i += 2;
    } else if (b == 0x00 && at(i + 1) == 0x27) {
      out << "UNFIX ";
      i += 2;
    } else if (b == 0x00 && at(i + 1) == 0x03) {
      // Two bytes for the display time, so bytes 2 and 50 print as "T2.50".
      out << "T" << at(i + 2) << "." << at(i + 3) << " ";
      i += 4;
    } else if (b == 0x00) {
      // The item header is six bytes. Effect, speed and X are read at offsets 1, 2 and 5, and
      // offsets 3 and 4 are not shown.
      out << "E" << at(i + 1) << "s" << at(i + 2) << "x" << at(i + 5) << "'";
      i += 6;
      int font = 0;
      while (i < p.size() && at(i) != 0xFF) {
        int c = at(i);
        if (c == 0xFB) {
          font = at(i + 1);
          out << "|f" << font << "|";
          i += 2;
        } else if (c == 0xFC) {
          // A three-byte code that is skipped without output, so it never appears in the expected
          // strings.
          i += 3;
        } else if (c == 0xFE) {
          out << "{T" << at(i + 1) << "}";
          i += 5;
        } else {
          // Glyph numbers are 1-based into kGlyphs. A 0, or a number past the table, prints '?'.
          out << (c >= 1 && c <= static_cast<int>(std::strlen(kGlyphs)) ? kGlyphs[c - 1] : '?');
          ++i;
        }
      }
      out << "' ";
      ++i;
    } else {
      // An unknown opcode is printed in decimal and the walk moves on by one byte.
      out << "<" << b << ">";
      ++i;
    }
  }
  return out.str();
}

// Fixture that owns the service, the options, the templates and the stops shared by every
// generation in a test.
class StopScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global board options are reset both here and in TearDown, so no test sees another test's
    // globals.
    ResetOptions();
    svc = std::make_unique<TScriptService>();
    svc->StartDir = dir.Path();
    svc->PreviewRows = 2;
    // Builds the library in kFonts order. Each font gets every kGlyphs character, so any test text
    // can be measured in any font.
    for (const FontSpec& f : kFonts) {
      auto font = std::make_unique<TMyFont>(static_cast<std::uint8_t>(f.width), static_cast<std::uint8_t>(f.height));
      font->SetName(f.name);
      for (const char* c = kGlyphs; *c; ++c) font->AddChar(static_cast<std::uint8_t>(*c), 0);
      svc->FontsLib.Fonts().Add(std::move(font));
    }
    // Every board starts at length 0 with no content, until a test calls Board for it.
    opt.Length.fill(0);
    opt.Height.fill(2);
    opt.MaxLangs = 3;
    opt.LangPause = 5;
    for (int b = 0; b < kBoardCount; ++b) {
      opt.NumberColor[b] = "0700";
      opt.StopColor[b] = "1100";
      opt.ListColor[b] = "1200";
    }
    // Only a path: the file exists only after a test writes it.
    opt.FlipScriptFile = dir.File("flip.prg");
    // Stop names are set in language 0 only. The start and end names for languages 1 and 2 are
    // empty, so only one language is shown by default.
    AddStops({"ALPHA", "BETA", "GAMMA", "DELTA"});
    start = {"ALPHA", "", ""};
    end = {"DELTA", "", ""};
  }
  void TearDown() override { ResetOptions(); }

  // One board b: length in units, height in rows, template type and options.
  void Board(int b, int length, int height, int type, int options = 0) {
    // Narrowing casts: the tests pass only values that fit in a byte.
    opt.Length[b] = static_cast<std::uint8_t>(length);
    opt.Height[b] = static_cast<std::uint8_t>(height);
    templates[b].Type = static_cast<std::uint8_t>(type);
    templates[b].Options = static_cast<std::uint8_t>(options);
  }
  void AddStops(std::initializer_list<std::string> names, int lang = 0) {
    int i = 0;
    for (const std::string& n : names) {
      // Existing stops are reused by position, and new ones are created only when the list grows.
      // stops is then rebuilt from all owned stops, so AddStops({"ALPHA"}) after four names
      // renames the first stop and leaves four stops.
      if (static_cast<int>(owned.size()) <= i) {
        owned.push_back(std::make_unique<TBusStop>());
        owned.back()->SetDescription(TBusStopDescription::Create());
      }
      owned[i++]->Description()->SetName(lang, n);
    }
    stops.clear();
    for (auto& s : owned) stops.push_back(s.get());
  }
  // The options also become the board options the service compiles with.
  std::string Generate(int index) {
    // The service compiles against the global board settings, so they must match the options
    // before each call.
    TabloLength = opt.Length;
    TabloHeight = opt.Height;
    TabloSofitWidth = opt.SofitWidth;
    TabloIsInner = opt.IsInner;
    TabloColor = opt.Color;
    // A sentinel that lets a test tell whether the call wrote a result.
    std::string result = "unchanged";
    std::string error;
    EXPECT_TRUE(GenerateStopScripts(*svc, opt, stops, index, number, templates, start, end, result, &error))
        << error;
    return result;
  }
  // Event e of board b of the compiled script, disassembled.
  std::string Program(const std::string& doc, int e, int b) {
    TBoardPrograms p;
    // Rebuilds the service's tree from the document before disassembling the record of event e,
    // board b.
    svc->CompileScripts(doc, false, p);
    return Disassemble(p[e][b]);
  }

  TTempDir dir;
  // Collects the messages reported during a test. FlipScriptPlacement checks it for the
  // unreadable-file report.
  TRecordingSink sink;
  std::unique_ptr<TScriptService> svc;
  TStopScriptOptions opt;
  // Value-initialised, so a board's template type is 0 unless Board sets it. Type 0 is the "no
  // template" case checked in NothingToDoAndBadColours.
  std::array<TScriptTemplate, kBoardCount> templates{};
  std::vector<std::unique_ptr<TBusStop>> owned;
  std::vector<const TBusStop*> stops;
  std::string number;
  std::array<std::string, 3> start, end;
};

// The items of the board node of event e, board b, in the service's tree
// after a generation: "rows effect pause align speed text" per item, in tree order.
std::vector<std::string> Items(const TStrNode* node) {
  // A null node gives an empty list, so a missing board compares as no items.
  std::vector<std::string> out;
  if (!node) return out;
  for (int i = 0; i < node->Count(); ++i) {
    const TStrNode* c = node->GetChild(i);
    // Any child that is not an item (Type 1) is treated as a block. It prints
    // "{pause>>8,strs,value", then its own items, then "}".
    if (c->Type != 1) {
      std::vector<std::string> inner = Items(c);
      // Here Strs is decimal: a block with Pause 0x0100 and Strs 24 prints "{1,24,0".
      out.push_back("{" + std::to_string(c->Pause >> 8) + "," + std::to_string(c->Strs) + "," +
                    std::to_string(c->Value));
      out.insert(out.end(), inner.begin(), inner.end());
      out.push_back("}");
      continue;
    }
    char head[64];
    // Item fields are Strs in two hex digits, then effect, Pause in four hex digits, align and
    // speed. For example "12 4 FF00 0 2 " is an empty item on rows 0x12.
    std::snprintf(head, sizeof head, "%02X %d %04X %d %d ", c->Strs, c->Value, c->Pause, c->Align, c->Speed);
    out.push_back(head + c->Text());
  }
  return out;
}

// Finds the board child of event e whose Value equals b, or returns null when the event or the
// board is absent. This lets tests tell a missing node from an empty one.
TStrNode* BoardNode(TScriptService& svc, int e, int b) {
  TStrNode* ev = svc.Root().GetChild(e);
  for (int i = 0; ev && i < ev->Count(); ++i)
    if (ev->GetChild(i)->Value == b) return ev->GetChild(i);
  return nullptr;
}

// Each case regenerates board 0, 12 units wide, and compares the compiled record of event 2. The
// empty-number case of type 3 gives no program at all.
TEST_F(StopScriptsTest, BoardLayoutsCompiled) {
  struct Case {
    int height, type, options;
    const char* number;
    int index;
    std::string program;  // event "Остановка", board 0
  } cases[] = {
      // 8 rows: names too wide for the 32-dot fonts give the running line in 32x64.
      {8, 1, 16, "12", 1, "B255{ B0{ R18 E40s2x0'|f8|12' B255{ B255{ R18 E5s2x0'|f8|ALPHA - DELTA' } } } } END"},
      {8, 1, 0, "12", 1, "B255{ B0{ B255{ B255{ R14 E4s2x8'|f7|ALPHA' R54 E4s2x8'|f7|DELTA' T255.0 } } } } END"},
      {8, 2, 16, "12", 1, "B255{ B0{ R18 E40s2x0'|f8|12' B255{ B255{ R18 E5s2x0'|f8|DELTA' } } } } END"},
      {8, 3, 0, "12", 1, "B255{ B0{ R18 E4s2x16'|f8|12' T255.0 } } END"},
      {8, 3, 0, "", 1, ""},
      {8, 4, 16, "12", 1,
       "B255{ B0{ R18 E40s2x0'|f8|12' B255{ B255{ R18 E5s2x0'|f8|BETA - GAMMA - DELTA' } } } } END"},
      {8, 9, 0, "", 1, "B255{ B0{ B255{ B255{ R18 E5s2x0'|f8|ALPHA - DELTA' } } } } END"},
      // 5 rows
      {5, 1, 0, "", 1,
       "B255{ B0{ B255{ B255{ R12 E4s2x18'|f3|ALPHA' R33 E4s2x8'|f11|DELTA' T255.0 } } } } END"},
      {5, 2, 16, "12", 1,
       "B255{ B0{ R15 E40s2x0'|f9|12' B255{ B255{ R12 E4s2x8'|f1|DELTA' R32 E4s2x28'' T255.0 } } } } END"},
      {5, 3, 0, "12", 1, "B255{ B0{ R15 E4s2x28'|f9|12' T255.0 } } END"},
      {5, 9, 16, "12", 1, "B255{ B0{ R15 E40s2x0'|f9|12' B255{ B255{ R15 E5s2x0'|f9|ALPHA - DELTA' } } } } END"},
      // 4 rows
      {4, 1, 16, "12", 1,
       "B255{ B0{ R14 E40s2x0'|f7|12' B255{ B255{ R12 E4s2x12'|f1|ALPHA' R32 E4s2x12'|f1|DELTA' T255.0 } } } } END"},
      {4, 2, 16, "12", 1, "B255{ B0{ R14 E40s2x0'|f7|12' B255{ B255{ R14 E4s2x2'|f5|DELTA' T255.0 } } } } END"},
      {4, 3, 0, "12", 1, "B255{ B0{ R14 E4s2x32'|f7|12' T255.0 } } END"},
      // other heights: the two-row layout
      {2, 1, 16, "12", 1,
       "B255{ B0{ R12 E40s2x0'|f1|12' B255{ B255{ R11 E4s2x20'|f0|ALPHA' R21 E4s2x20'|f0|DELTA' T255.0 } } } } END"},
      {1, 1, 16, "7", 1,
       "B255{ B0{ R12 E40s2x0'|f3|7' B255{ B255{ R11 E4s2x22'|f0|ALPHA' R21 E4s2x22'|f0|DELTA' T255.0 } } } } END"},
      {2, 2, 0, "12", 1, "B255{ B0{ B255{ B255{ R12 E4s2x18'|f3|DELTA' T255.0 } } } } END"},
      {2, 3, 0, "12", 1, "B255{ B0{ R12 E4s2x36'|f3|12' T255.0 } } END"},
      {3, 3, 0, "12345678", 1, "B255{ B0{ R12 E4s2x16'|f1|12345678' T255.0 } } END"},
      {2, 4, 0, "12", 3, "B255{ B0{ B255{ B255{ R12 E5s2x0'|f1|DELTA' } } } } END"},
      // an unknown template type gets its two blocks, repaired with an empty item
      {2, 6, 0, "", 1, "B255{ B0{ B255{ B255{ } } R11 E4s2x48'' T255.0 } } END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " rows, type " + std::to_string(c.type) + ", options " +
                 std::to_string(c.options) + ", number '" + c.number + "'");
    Board(0, 12, c.height, c.type, c.options);
    number = c.number;
    // The stop index is part of the case: type 4 with index 3 shows only DELTA.
    EXPECT_EQ(Program(Generate(c.index), 2, 0), c.program);
  }
}

// The cases vary the three language names and MaxLangs. Each shown language ends with T5.0, taken
// from LangPause 5, while a single language ends with T255.0.
TEST_F(StopScriptsTest, LanguagesAndTheirPause) {
  Board(0, 12, 2, 1);
  struct Case {
    std::array<std::string, 3> start, end;
    int maxLangs;
    std::string program;
  } cases[] = {
      // Two languages: the end stop of each stays for the language pause.
      {{"ALPHA", "AB", ""}, {"DELTA", "DE", ""}, 3,
       "B255{ B0{ B255{ B255{ R11 E4s2x28'|f0|ALPHA' R21 E4s2x28'|f0|DELTA' T5.0 R11 E4s2x40'|f0|AB' "
       "R21 E4s2x40'|f0|DE' T5.0 } } } } END"},
      // A third language counts only with a second one.
      {{"ALPHA", "", "X"}, {"DELTA", "", "Y"}, 3,
       "B255{ B0{ B255{ B255{ R11 E4s2x28'|f0|ALPHA' R21 E4s2x28'|f0|DELTA' T255.0 } } } } END"},
      {{"ALPHA", "AB", "X"}, {"DELTA", "DE", "Y"}, 2,
       "B255{ B0{ B255{ B255{ R11 E4s2x28'|f0|ALPHA' R21 E4s2x28'|f0|DELTA' T5.0 R11 E4s2x40'|f0|AB' "
       "R21 E4s2x40'|f0|DE' T5.0 } } } } END"},
      {{"ALPHA", "AB", "X"}, {"DELTA", "DE", "Y"}, 3,
       "B255{ B0{ B255{ B255{ R11 E4s2x28'|f0|ALPHA' R21 E4s2x28'|f0|DELTA' T5.0 R11 E4s2x40'|f0|AB' "
       "R21 E4s2x40'|f0|DE' T5.0 R11 E4s2x44'|f0|X' R21 E4s2x44'|f0|Y' T5.0 } } } } END"},
      // No language: the blocks stay empty (the compiler's repair adds an empty item).
      {{"ALPHA", "", ""}, {"DELTA", "", ""}, 0, "B255{ B0{ B255{ B255{ } } R11 E4s2x48'' T255.0 } } END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start[1] + c.start[2] + " max " + std::to_string(c.maxLangs));
    start = c.start;
    end = c.end;
    opt.MaxLangs = static_cast<std::uint8_t>(c.maxLangs);
    EXPECT_EQ(Program(Generate(0), 2, 0), c.program);
  }
  // Without a language the route number is still shown.
  Board(0, 12, 2, 3);
  number = "12";
  EXPECT_EQ(Program(Generate(0), 2, 0), "B255{ B0{ R12 E4s2x36'|f3|12' T255.0 } } END");
}

TEST_F(StopScriptsTest, NarrowBoardsAndTheRouteNumbersWidth) {
  // 3 units less two sofits of 5 columns: 14 columns.
  for (int type : {1, 2, 4, 9}) {
    SCOPED_TRACE(type);
    Board(0, 3, 2, type);
    opt.SofitWidth[0] = 5;
    Generate(0);
    EXPECT_EQ(Items(BoardNode(*svc, 2, 0)),
              (std::vector<std::string>{"{255,18,0", "{255,18,0", "12 4 FF00 0 2 ", "}", "}"}));
  }
  // The route number's width is taken off twice with its sofit option: 96 - 2 x 16 = 64
  // columns leave room for the 12x16 font ("DELTA" is 60), 80 would not be needed.
  opt.SofitWidth[0] = 0;
  Board(0, 12, 2, 2, 16);
  number = "12";
  // With this option the route number's width is removed from both sides of the board.
  opt.NumberSofit[0] = true;
  Generate(0);
  // Index 3 is the first item of the inner block, after the number item and the two block openers.
  // DELTA in 12x16 is 5 x 12 = 60, which fits in 64, so font 3 is centred with align 1.
  EXPECT_EQ(Items(BoardNode(*svc, 2, 0))[3], "12 4 FF00 1 2 /C1100/F003DELTA");
  // 96 - 2 x 48 leaves nothing: the single empty item.
  number = "123456";
  Generate(0);
  EXPECT_EQ(Items(BoardNode(*svc, 2, 0))[3], "12 4 FF00 0 2 ");
}

// Each case sets one PreferedFont slot. The case names tie slot 0 to P8, slot 1 to P16, slot 3 to
// P32 and slot 5 to P64. A value of 300 leaves the default fonts in use.
TEST_F(StopScriptsTest, PreferredFonts) {
  struct Case {
    const char* name;
    int height, type, slot, font;
    std::array<std::string, 3> start, end;
    std::string program;
  } cases[] = {
      {"P32 on 8 rows when both names fit it", 8, 1, 3, kP10x16, {"ALPHA", "", ""}, {"DELTA", "", ""},
       "B255{ B0{ B255{ B255{ R14 E4s2x23'|f12|ALPHA' R54 E4s2x23'|f12|DELTA' T255.0 } } } } END"},
      {"P32 set but too narrow: the running line, no fixed 32-dot font", 8, 1, 3, kP10x16,
       {"ALPHAALPHA", "", ""}, {"DELTA", "", ""},
       "B255{ B0{ B255{ B255{ R18 E5s2x0'|f8|ALPHAALPHA - DELTA' } } } } END"},
      {"P64 for the running line", 8, 9, 5, kP5x8, {"ALPHA", "", ""}, {"DELTA", "", ""},
       "B255{ B0{ B255{ B255{ R18 E5s2x0'|f13|ALPHA - DELTA' } } } } END"},
      {"P8 on other heights", 2, 1, 0, kP5x8, {"ALPHA", "", ""}, {"DELTA", "", ""},
       "B255{ B0{ B255{ B255{ R11 E4s2x35'|f13|ALPHA' R21 E4s2x35'|f13|DELTA' T255.0 } } } } END"},
      {"P16 for the end stop", 2, 2, 1, kP10x16, {"ALPHA", "", ""}, {"DELTA", "", ""},
       "B255{ B0{ B255{ B255{ R12 E4s2x23'|f12|DELTA' T255.0 } } } } END"},
      {"a value past 255 is not set", 2, 2, 1, 300, {"ALPHA", "", ""}, {"DELTA", "", ""},
       "B255{ B0{ B255{ B255{ R12 E4s2x18'|f3|DELTA' T255.0 } } } } END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets every slot to -1, meaning no preference, so an earlier case's slot does not carry
    // over.
    opt.PreferedFont.fill(-1);
    opt.PreferedFont[c.slot] = c.font;
    Board(0, 12, c.height, c.type);
    start = c.start;
    end = c.end;
    EXPECT_EQ(Program(Generate(0), 2, 0), c.program);
  }
}

// Board 0 uses type 2, the end stop alone. Each case compares the items inside the two nested
// blocks.
TEST_F(StopScriptsTest, EndStopInTwoRowsOrRunning) {
  struct Case {
    int height;
    std::string name;
    std::vector<std::string> items;  // of the inner block
    // -1 leaves the P8 slot unset. In the 13-character case, 2 picks 6x8: 13 x 6 = 78, which fits
    // in 96.
    int p8 = -1;
  } cases[] = {
      // 96 columns, 8x16: 12 characters a line.
      {4, "AAAAAAA BBBBBBB", {"12 4 0000 1 2 /C1100/F001AAAAAAA", "32 4 FF00 1 2 /C1100/F001BBBBBBB"}},
      {4, "AAAAAAA BBBBBBB CCCCCCC", {"14 5 0000 0 2 /C1100/F007AAAAAAA BBBBBBB CCCCCCC"}},
      // other heights, 8x8: one line only is one item without the pause
      {2, "AAAAAAAAAAAAA", {"11 4 0000 1 2 /C1100/F002AAAAAAAAAAAAA"}, 2},
      {2, "AAAAAAAAAA BBBBBBBBBB", {"11 4 0000 1 2 /C1100/F000AAAAAAAAAA", "21 4 FF00 1 2 /C1100/F000BBBBBBBBBB"}},
      // 8x8 gives three lines; 6x8 (16 a line) two
      {2, "AAAAAAA BBBBBBB CCCCCC", {"11 4 0000 1 2 /C1100/F002AAAAAAA BBBBBBB", "21 4 FF00 1 2 /C1100/F002CCCCCC"}},
      {2, "AAAAAAAAA BBBBBBBBB CCCCCC", {"12 5 0000 0 2 /C1100/F001AAAAAAAAA BBBBBBBBB CCCCCC"}},
      // with P8 only P8 is tried
      {2, "AAAAAAA BBBBBBB CCCCCC", {"12 5 0000 0 2 /C1100/F001AAAAAAA BBBBBBB CCCCCC"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board(0, 12, c.height, 2);
    opt.PreferedFont[0] = c.p8;
    end = {c.name, "", ""};
    Generate(0);
    std::vector<std::string> items = Items(BoardNode(*svc, 2, 0));
    // Asserted before slicing, so begin()+2 and end()-2 stay in range. The slice drops the two
    // openers and the two closers.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(items.begin() + 2, items.end() - 2), c.items);
  }
}

// Five stops with GAMMA as a key stop. The case names tie option bit 1 to the end stop first, 2 to
// a scrolling list, 4 to key stops only and 8 to the time.
TEST_F(StopScriptsTest, StopLists) {
  AddStops({"ALPHA", "BETA", "GAMMA", "DELTA", "OMEGA"});
  owned[2]->Description()->SetKey(true);
  end = {"OMEGA", "", ""};
  struct Case {
    const char* name;
    int height, options, index;
    // The expected block header "{1,24,0" has Strs 24, which is 16 plus the 8-row height.
    std::vector<std::string> items;  // of the inner block
  } cases[] = {
      {"running list on the whole board", 2, 0, 1, {"12 5 0000 0 2 /C1200/F001BETA - GAMMA - DELTA - OMEGA"}},
      {"key stops only", 2, 4, 0, {"12 5 0000 0 2 /C1200/F001BETA - GAMMA - OMEGA"}},
      {"at the last stop with key stops only", 2, 4, 4, {"12 5 0000 0 2 /C1200/F001OMEGA"}},
      {"end stop first, list and time below", 2, 1 | 8, 3,
       {"11 4 0000 1 2 /C1100/F000OMEGA", "21 5 0000 0 2 /C1200/F002DELTA - OMEGA",
        "21 9 0200 1 0 /C1200/F002/T00:/T01 /T03./T04"}},
      {"time after a whole-board list", 4, 8, 3,
       {"14 5 0000 0 2 /C1200/F007DELTA - OMEGA", "14 9 0200 1 4 /C1200/F005/T00:/T01 /T03./T04"}},
      // A block's rows are 16 plus its board's height.
      {"scrolling list with time on 8 rows", 8, 2 | 4 | 8, 1,
       {"14 4 0000 1 2 /C1100/F007OMEGA", "{1,24,0", "54 9 0132 1 3 /C1200/F007GAMMA",
        "54 9 0132 1 3 /C1200/F007OMEGA", "54 9 0000 0 3 /C1200/F007 ", "}",
        "54 9 0200 1 0 /C1200/F007/T00:/T01 /T03./T04"}},
      {"scrolling list on other heights", 1, 2, 3,
       {"11 4 0000 1 2 /C1100/F000OMEGA", "{1,17,0", "21 9 0132 1 0 /C1200/F002DELTA",
        "21 9 0132 1 0 /C1200/F002OMEGA", "21 9 0000 0 0 /C1200/F002 ", "}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board(0, 12, c.height, 4, c.options);
    Generate(c.index);
    std::vector<std::string> items = Items(BoardNode(*svc, 2, 0));
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(items.begin() + 2, items.end() - 2), c.items);
  }
  // A language without any name ahead adds nothing, not even the end stop.
  Board(0, 12, 2, 4, 1);
  start = {"ALPHA", "AB", ""};
  end = {"OMEGA", "OM", ""};
  Generate(0);
  EXPECT_EQ(Items(BoardNode(*svc, 2, 0)).size(), 6u);
  // The compiled scrolling list.
  Board(0, 12, 2, 4, 2);
  // The scrolling list compiles into block B1. Each stop gets its own time T1.50, and the closing
  // blank item has no time.
  EXPECT_EQ(Program(Generate(3), 2, 0),
            "B255{ B0{ B255{ B255{ R11 E4s2x28'|f0|OMEGA' B1{ R21 E9s0x33'|f2|DELTA' T1.50 R21 E9s0x33'|f2|OMEGA' "
            "T1.50 R21 E9s0x0'|f2| ' } } } } } END");
}

// Board 3 is marked inner and gets template type 1 on one row of 96 columns. Its items lie
// directly under the board node, so EventItems needs no slicing.
class InnerBoardTest : public StopScriptsTest {
 protected:
  void SetUp() override {
    StopScriptsTest::SetUp();
    opt.IsInner[3] = true;
    Board(3, 12, 1, 1);
    number = "12";
  }
  // Line j of template event te, language 0.
  void Line(int te, int j, const std::string& s, int time) { templates[3].Str[te][0][j] = {s, time}; }
  std::vector<std::string> EventItems(int e) { return Items(BoardNode(*svc, e, 3)); }
};

TEST_F(InnerBoardTest, TagsAndTheirTexts) {
  struct Case {
    const char* line;
    std::string item;  // at the stop event, stop 1 of 4, one row of 96 columns
  } cases[] = {
      {"%num% %stop%", "11 4 0A00 1 2 /F000/C110012 BETA"},
      {"100%%", "11 4 0A00 1 2 /F000/C1100100%"},
      {"%FOO%BAR", "11 4 0A00 1 2 /F000/C1100FOOBAR"},
      {"AB%", "11 4 0A00 1 2 /F000/C1100AB"},
      {"A%num%B%", "11 4 0A00 1 2 /F000/C1100A12B"},
      {"%time% %date%", "11 4 0A00 1 2 /F000/C1100/T00:/T01 /T03./T04"},
      {"%t_out%%t_in%%T_IN2%%t_in3%", "11 4 0A00 1 2 /F002/C1100/T06\xB0/T09\xB0/T11\xB0/T12\xB0"},
      {"%next_stop%", "11 4 0A00 1 2 /F000/C1100GAMMA"},
      {"%start_stop%-%end_stop%", "11 4 0A00 1 2 /F000/C1100ALPHA-DELTA"},
      {"%list%", "11 5 0000 0 2 /F002/C1100BETA - GAMMA - DELTA"},
      {"%key_list%", "11 4 0A00 1 2 /F002/C1100GAMMA - DELTA"},  // the next and the last stop
      {"%r%%y%%g%%clr_07%A", "11 4 0A00 1 2 /F000/C1100A"},  // the board has no colours
      {"%clr_%A%clr_64%", "11 4 0A00 1 2 /F000/C1100Aclr_64"},
      {"A/B", "11 4 0A00 1 2 /F000/C1100A//B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Line(2, 0, c.line, 100);
    Generate(1);
    std::vector<std::string> items = EventItems(2);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], c.item);
  }
  // With colours.
  opt.Color[3] = true;
  Line(2, 0, "%r%%y%%g%%clr_07%%clr_%A", 25);
  Generate(1);
  EXPECT_EQ(EventItems(2), (std::vector<std::string>{"11 4 0232 1 2 /F000/C1100/C0300/C1100/C1200/C0700A"}));
}

TEST_F(InnerBoardTest, EventsStopsAndFonts) {
  Line(0, 0, "%next_stop%", 10);  // departure: the stop itself
  Line(1, 0, "%next_stop%", 10);
  Line(2, 0, "%next_stop%", 10);
  // A line with a time of 0 produces no item.
  Line(2, 1, "X", 0);             // no time: skipped
  Line(3, 0, "LAST %stop%", 10);  // final stop
  Generate(1);
  EXPECT_EQ(EventItems(0), (std::vector<std::string>{"11 4 0100 1 2 /F000/C1100BETA"}));
  EXPECT_EQ(EventItems(1), (std::vector<std::string>{"11 4 0100 1 2 /F000/C1100BETA"}));
  EXPECT_EQ(EventItems(2), (std::vector<std::string>{"11 4 0100 1 2 /F000/C1100GAMMA"}));
  // At index 3, DELTA, the stop event uses template event 3's lines in place of event 2's.
  Generate(3);  // the last stop takes the final stop's lines at the stop event
  EXPECT_EQ(EventItems(2), (std::vector<std::string>{"11 4 0100 1 2 /F000/C1100LAST DELTA"}));
  Line(3, 1, "%next_stop%", 10);
  Generate(3);
  EXPECT_EQ(EventItems(2).size(), 1u);

  // Row tags and fonts by the number of glyphs: "12 BETA" is 7 glyphs.
  struct Case {
    int height, columnsUnits;
    const char* line;
    std::string item;
  } cases[] = {
      {1, 12, "%num% %stop%", "11 4 0100 1 2 /F000/C110012 BETA"},  // 56 <= 96: 8x8
      {1, 6, "%num% %stop%", "11 4 0100 1 2 /F002/C110012 BETA"},   // 42 <= 48: 6x8
      {1, 5, "%num% %stop%", "11 5 0000 0 2 /F002/C110012 BETA"},   // not fitting: running
      {2, 12, "%num% %stop%", "12 4 0100 1 2 /F003/C110012 BETA"},  // 84 <= 96: 12x16
      {2, 10, "%num% %stop%", "12 4 0100 1 2 /F001/C110012 BETA"},  // 56 <= 80: 8x16
      {4, 12, "%num% %stop%", "14 4 0100 1 2 /F005/C110012 BETA"},  // 112 > 96, 84: 12x32
      {1, 12, "%1-%A", "11 4 0100 1 2 /F000/C1100A"},               // one row keeps the time
      {2, 12, "%1-%A", "11 4 0000 1 2 /F000/C1100A"},               // fitting, no time
      {2, 2, "%1-%AAAAAAAAA", "11 4 0000 1 2 /F002/C1100AAAAAAAAA"},  // even when too long
      {2, 12, "%1+%A", "11 4 0100 1 2 /F000/C1100A"},
      {5, 12, "%1+%A", "12 4 0100 1 2 /F003/C1100A"},
      {2, 12, "%2-%A", "21 4 0000 1 2 /F000/C1100A"},
      {5, 12, "%2+%A", "32 4 0100 1 2 /F003/C1100A"},
  };
  // Font choice compares glyph count times font width with the board's columns, at 8 per unit. For
  // example, 7 glyphs x 6 = 42 fits in the 48 columns of 6 units.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " on " + std::to_string(c.height) + " rows");
    Board(3, c.columnsUnits, c.height, 1);
    Line(2, 0, c.line, 10);
    Generate(1);
    ASSERT_EQ(EventItems(2).size(), 1u);
    EXPECT_EQ(EventItems(2)[0], c.item);
  }
  // Three rows have no font rule: the last choice of the call stays.
  Board(3, 12, 3, 1);
  Line(2, 0, "%1+%A", 10);
  Line(2, 1, "B", 10);
  Generate(1);
  EXPECT_EQ(EventItems(2)[1], "13 4 0100 1 2 /F000/C1100B");
}

TEST_F(InnerBoardTest, CompiledInnerBoard) {
  // Times 25 and 10 compile as T2.50 and T1.0. The time tag compiles into the live fields {T0} and
  // {T1}.
  Line(2, 0, "%num% %stop%", 25);
  Line(2, 1, "%time%", 10);
  EXPECT_EQ(Program(Generate(1), 2, 3),
            "B255{ B0{ R11 E4s2x20'|f0|12 BETA' T2.50 R11 E4s2x28'|f0|{T0}:{T1}' T1.0 } } END");
}

// Board 0 gets stop content and board 1 has no template. The flip script is saved to the path
// stored in the options, which Generate then reads.
TEST_F(StopScriptsTest, FlipScriptPlacement) {
  Board(0, 12, 2, 2);
  Board(1, 12, 2, 0);
  opt.UseFlipScript = true;
  // A flip script: its first event holds content for the first board.
  TabloLength = opt.Length;
  svc->CreateDefaultScript();
  TStrNode* ev = svc->Root().GetChild(0);
  // Rows 0x11, effect 4 and Pause 0x0100 compile as "R11 E4s2x0 … T1.0" in the expectation below.
  svc->AddTextItem(ev->GetChild(0), "/F000FLIP", 0x11, 4, 0x0100, "0700", 0);
  std::string flip;
  ASSERT_TRUE(svc->SaveScripts(opt.FlipScriptFile, flip));

  std::string doc = Generate(0);
  // After generation the root holds three events. The flip content is in event 2, and the stop
  // content is moved to event 0.
  EXPECT_EQ(svc->Root().Count(), 3);
  EXPECT_EQ(Program(doc, 2, 0), "B255{ B0{ R11 E4s2x0'|f0|FLIP' T1.0 } } END");
  EXPECT_EQ(Program(doc, 0, 0), "B255{ B0{ B255{ B255{ R12 E4s2x18'|f3|DELTA' T255.0 } } } } END");

  // A flip script without content for the board leaves the display at the stop.
  svc->CreateDefaultScript();
  ASSERT_TRUE(svc->SaveScripts(opt.FlipScriptFile, flip));
  doc = Generate(0);
  EXPECT_EQ(Program(doc, 0, 0), "");
  EXPECT_EQ(Program(doc, 2, 0), "B255{ B0{ B255{ B255{ R12 E4s2x18'|f3|DELTA' T255.0 } } } } END");

  // An unreadable flip script is reported and generation goes on.
  dir.Write("flip.prg", "not a script");
  doc = Generate(0);
  EXPECT_FALSE(sink.Messages.empty());
  EXPECT_EQ(Program(doc, 2, 0), "B255{ B0{ B255{ B255{ R12 E4s2x18'|f3|DELTA' T255.0 } } } } END");
}

TEST_F(StopScriptsTest, NothingToDoAndBadColours) {
  Board(0, 12, 2, 2);
  std::string result = "kept";
  // With no stops, the call succeeds and leaves the result as it was.
  stops.clear();
  EXPECT_TRUE(GenerateStopScripts(*svc, opt, stops, 0, number, templates, start, end, result));
  EXPECT_EQ(result, "kept");
  AddStops({"ALPHA"});
  // Index 5 lies past the four stops that AddStops rebuilds, so again nothing is written.
  EXPECT_TRUE(GenerateStopScripts(*svc, opt, stops, 5, number, templates, start, end, result));
  EXPECT_EQ(result, "kept");

  // A stop without a description shows an empty name.
  owned.push_back(std::make_unique<TBusStop>());
  stops.push_back(owned.back().get());
  Board(0, 12, 2, 4);
  Generate(0);

  opt.StopColor[0] = "07xx";
  Board(0, 12, 2, 2);
  // This direct call bypasses Generate, so the global lengths are copied here by hand.
  TabloLength = opt.Length;
  std::string error;
  // An unparsable colour makes the call fail without touching the result. The error text quotes
  // the bad part.
  EXPECT_FALSE(GenerateStopScripts(*svc, opt, stops, 0, number, templates, start, end, result, &error));
  EXPECT_EQ(result, "kept");
  EXPECT_NE(error.find("xx"), std::string::npos);
  // A board of length 0, or without a template, keeps its node empty.
  opt.StopColor[0] = "1100";
  Board(1, 0, 2, 2);
  Board(2, 12, 2, 0);
  Generate(0);
  // A board of length 0 gets no node at all, while a board without a template gets an empty one.
  EXPECT_EQ(BoardNode(*svc, 2, 1), nullptr);
  EXPECT_EQ(BoardNode(*svc, 2, 2)->Count(), 0);
}

// Builds the options from the global board settings and the setup. IsInner[3] and NumberSofit[0]
// are not set here, so their values come from ResetOptions or from Current. Unset PreferedFont
// slots read -1.
TEST(StopScriptOptions, TakenFromTheOptionsAndTheSettings) {
  TRecordingSink sink;
  TTempDir app;
  ResetOptions();
  TabloLength[2] = 5;
  TabloHeight[2] = 4;
  TabloSofitWidth[2] = 3;
  TabloColor[2] = true;
  UseFlipScript = true;
  PreferedFont[1] = 7;
  TSetup setup(app.Path());
  setup.MaxLangs = 2;
  setup.LangPause = 4;
  setup.Templates[2].StopColor = "0102";
  setup.Templates[2].ListColor = "0304";
  setup.Templates[2].NumberColor = "0506";
  TStopScriptOptions o = TStopScriptOptions::Current(setup);
  EXPECT_EQ(o.Length[2], 5);
  EXPECT_EQ(o.Height[2], 4);
  EXPECT_EQ(o.SofitWidth[2], 3);
  EXPECT_TRUE(o.Color[2]);
  EXPECT_TRUE(o.IsInner[3]);
  EXPECT_TRUE(o.NumberSofit[0]);
  EXPECT_TRUE(o.UseFlipScript);
  EXPECT_EQ(o.PreferedFont[1], 7);
  EXPECT_EQ(o.PreferedFont[0], -1);
  EXPECT_EQ(o.MaxLangs, 2);
  EXPECT_EQ(o.LangPause, 4);
  EXPECT_EQ(o.FlipScriptFile, setup.FlipScriptFile);
  EXPECT_EQ(o.StopColor[2], "0102");
  EXPECT_EQ(o.ListColor[2], "0304");
  EXPECT_EQ(o.NumberColor[2], "0506");
  // Restores the globals changed above, since this test has no fixture to do it.
  ResetOptions();
}

}  // namespace
