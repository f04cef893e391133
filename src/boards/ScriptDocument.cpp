#include "boards/ScriptDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "boards/Constants.h"
#include "boards/MarkupScanner.h"
#include "boards/ScriptService.h"
#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/Values.h"
#include "model/Xml.h"
#include "model/Tr.h"

namespace {

std::string WrongFormat() { return Tr("Неверный формат файла"); }

std::optional<long long> IntAttr(const pugi::xml_node& e, const char* name) {
  pugi::xml_attribute a = e.attribute(name);
  if (!a) return std::nullopt;
  return val::ParseInt(a.value());
}

std::string TextAttr(const pugi::xml_node& e, const char* name) {
  return xml::Attr(e, name).value_or(std::string());
}

bool HasElementChild(const pugi::xml_node& e) {
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return true;
  return false;
}

// A numeric attribute: absent, a number, or present but not a number.
struct TNumAttr {
  bool Present = false;
  std::optional<long long> Value;
  bool Readable() const { return Present && Value; }
  bool AbsentOrReadable() const { return !Present || Value; }
  long long Or(long long def) const { return Value.value_or(def); }
};

// A font of a document's font list: the name, and the number the
// document's texts use for it.
struct TListedFont {
  std::string Name;
  std::optional<long long> Number;
};
// The font map and used-font list a document's font list gives, each name
// taken against the font set (an unknown one is told and stands for font 0).
// document: the document's file name, or its text when it was not read from
// a file, for the places a missing font is told with.
void MapDocumentFonts(TScriptService& svc, const std::vector<TListedFont>& fonts,
                      const std::string& document);

// What the reader makes of an element's numbers and caption on the node made
// for it: an item's fields and effect, a group's fields (a board without
// "Tablo" takes the next board index after boardCounter).
void TakeItemFields(TStrNode& item, std::string_view caption, const TNumAttr& speed,
                    const TNumAttr& pause, const TNumAttr& strs, const TNumAttr& backColor,
                    const TNumAttr& align);
void TakeBlockFields(TStrNode& node, std::string_view cmd, const TNumAttr& height,
                     const TNumAttr& tablo, const TNumAttr& event, const TNumAttr& reapeats,
                     const TNumAttr& strs, int& boardCounter);

// One "Element" with its attributes read once and its element children.
struct TScriptElement {
  std::string Type, Command, Text;
  TNumAttr Strs, Speed, Pause, BackColor, Align, Width, Height, Tablo, Event, Reapeats;
  std::vector<TScriptElement> Children;

  bool IsBlock() const { return SameText(Type, "Block"); }
  bool IsEffect() const { return SameText(Type, "Effect"); }

  void Read(const pugi::xml_node& e) {
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
      std::string_view name = a.name();
      TNumAttr* num = nullptr;
      if (name == "Type") Type = a.value();
      else if (name == "Command") Command = enc::FromUtf8(a.value());
      else if (name == "Text") Text = enc::FromUtf8(a.value());
      else if (name == "Strs") num = &Strs;
      else if (name == "Speed") num = &Speed;
      else if (name == "Pause") num = &Pause;
      else if (name == "BackColor") num = &BackColor;
      else if (name == "Align") num = &Align;
      else if (name == "Width") num = &Width;
      else if (name == "Height") num = &Height;
      else if (name == "Tablo") num = &Tablo;
      else if (name == "Event") num = &Event;
      else if (name == "Reapeats") num = &Reapeats;
      if (num && !num->Present) {  // the first of equal names counts
        num->Present = true;
        num->Value = val::ParseInt(a.value());
      }
    }
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) Children.emplace_back().Read(c);
  }

  // Every number the reader needs is there and readable: a document that
  // fails here is refused as a whole before the tree is touched.
  bool Complete() const {
    if (!Strs.Readable()) return false;
    if (!IsBlock()) {
      // An effect node is written with its first four attributes only.
      bool timing = IsEffect() ? Speed.AbsentOrReadable() && Pause.AbsentOrReadable()
                               : Speed.Readable() && Pause.Readable();
      return timing && BackColor.AbsentOrReadable() && Align.AbsentOrReadable();
    }
    if (Command == BoardCaption()) {
      if (!Width.Readable() || !Height.Readable() || !Tablo.AbsentOrReadable()) return false;
    } else if (Command == EventCaption()) {
      if (!Event.AbsentOrReadable()) return false;
    } else if (!Reapeats.AbsentOrReadable()) {
      return false;
    }
    for (const TScriptElement& c : Children)
      if (!c.Complete()) return false;
    return true;
  }
};

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || n >= s.size() - i) return false;  // a bad lead byte, or cut short
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// A script file is UTF-8 XML (declared or not); a file without declaration
// whose bytes are not UTF-8 is taken as code page 1251.
bool LoadScriptFile(const std::string& fileName, pugi::xml_document& doc) {
  std::string bytes;
  if (!fsys::ReadFile(fileName, bytes)) return false;
  if (bytes.rfind("<?xml", 0) != 0 && !IsValidUtf8(bytes)) return xml::LoadCp1251(bytes, doc);
  return xml::LoadBytes(bytes, doc);
}

std::string ThreeDigits(int n) {
  std::string s = val::IntToStr(n);
  while (s.size() < 3) s.insert(s.begin(), '0');
  return s;
}

// Reads one document's elements into a tree; boards without "Tablo" take
// the next board index counting up through the event.
class TElementReader {
 public:
  explicit TElementReader(const std::array<std::uint8_t, kMaxFonts>& fontSlot)
      : fontSlot_(fontSlot) {}
  void Read(TStrNode& parent, const TScriptElement& element, bool isRoot);

 private:
  const std::array<std::uint8_t, kMaxFonts>& fontSlot_;
  int boardCounter_ = 0;
};

// What the document text holds for each code page byte of an attribute
// value: the bytes that setting the value on a pugixml node, printing it and
// converting the print back to the code page give. They are taken once from
// that very path, so that the text printed here cannot differ from it
// (escapes, control characters, the code page's round trip). Byte 0 ends a
// value, as it ends a C string.
struct TAttrBytes {
  std::array<std::string, 256> Text;
  std::array<bool, 256> Same{};  // the byte stands for itself
  // Every byte that does not stand for itself is a control character, '"',
  // '&', '<' or (unless HighSame) a byte from 0x80: eight bytes can then be
  // passed over at once when none of them is one of those.
  bool Quick = false;
  bool HighSame = false;
};

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

// Whether any of the eight bytes is zero, or below n (n at most 128).
constexpr std::uint64_t HasZero(std::uint64_t w) { return (w - kOnes) & ~w & kHigh; }
constexpr std::uint64_t HasBelow(std::uint64_t w, std::uint64_t n) { return (w - kOnes * n) & ~w & kHigh; }

const TAttrBytes& AttrBytes() {
  static const TAttrBytes table = [] {
    TAttrBytes t;
    pugi::xml_document doc;
    pugi::xml_node n = doc.append_child("n");
    const std::string_view head = "<n a=\"", tail = "\"/>";
    for (int c = 1; c < 256; ++c) {
      xml::SetAttr(n, "a", std::string(1, static_cast<char>(c)));
      const std::string printed = xml::NodeToCp1251(n);
      Assert(printed.size() > head.size() + tail.size() && printed.rfind(head, 0) == 0 &&
                 printed.compare(printed.size() - tail.size(), tail.size(), tail) == 0,
             "ScriptDocument", "the printed form of an attribute changed");
      t.Text[c] = printed.substr(head.size(), printed.size() - head.size() - tail.size());
      t.Same[c] = t.Text[c].size() == 1 && t.Text[c][0] == static_cast<char>(c);
    }
    t.HighSame = true;
    for (int c = 0x80; c < 256; ++c) t.HighSame = t.HighSame && t.Same[c];
    t.Quick = true;
    for (int c = 0x20; c < 0x80; ++c) t.Quick = t.Quick && (t.Same[c] || c == '"' || c == '&' || c == '<');
    return t;
  }();
  return table;
}

void PutValue(std::string& out, std::string_view value) {
  const TAttrBytes& t = AttrBytes();
  const char* p = value.data();
  const std::size_t n = value.size();
  std::size_t i = 0, from = 0;
  while (i < n) {
    if (t.Quick && n - i >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (!(HasBelow(w, 0x20) | HasZero(w ^ (kOnes * '"')) | HasZero(w ^ (kOnes * '&')) |
            HasZero(w ^ (kOnes * '<')) | (t.HighSame ? 0 : w & kHigh))) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(p[i]);
    if (t.Same[c]) {
      ++i;
      continue;
    }
    out.append(p + from, i - from);
    if (c == 0) return;
    out += t.Text[c];
    from = ++i;
  }
  out.append(p + from, n - from);
}

// An attribute: its start (a blank, the name, "=" and the quote), the value
// and the closing quote.
void PutAttr(std::string& out, std::string_view start, std::string_view value) {
  out += start;
  PutValue(out, value);
  out += '"';
}

void PutAttr(std::string& out, std::string_view start, long long value) {
  char text[64];
  std::memcpy(text, start.data(), start.size());
  char* end = std::to_chars(text + start.size(), text + sizeof text - 1, value).ptr;
  *end++ = '"';
  out.append(text, end);
}

// An element as pugixml prints it unindented: a node's fields as attributes,
// a group's children inside it, and "/>" for an element without children.
void PrintScriptElement(const TStrNode& node, std::string& out) {
  out += "<Element";
  PutAttr(out, " Type=\"", node.Type == 0 ? "Block" : node.Type == 2 ? "Effect" : "Text");
  PutAttr(out, " Command=\"", node.Command());
  PutAttr(out, " Text=\"", node.Text());
  PutAttr(out, " Strs=\"", static_cast<int>(node.Strs));
  if (node.Type == 0) {
    if (node.Command() == BoardCaption()) {
      PutAttr(out, " Width=\"", node.Value);
      PutAttr(out, " Height=\"", node.Speed);
      PutAttr(out, " Tablo=\"", node.Value);
    } else if (node.Command() == EventCaption()) {
      PutAttr(out, " Event=\"", node.Pause);
    } else {
      PutAttr(out, " Reapeats=\"", node.Pause);
    }
    if (node.Count() == 0) {
      out += "/>";
      return;
    }
    out += '>';
    for (int i = 0; i < node.Count(); ++i) PrintScriptElement(*node.GetChild(i), out);
    out += "</Element>";
    return;
  }
  if (node.Type != 2) {
    PutAttr(out, " Effect=\"", node.Value);
    PutAttr(out, " Speed=\"", node.Speed);
    PutAttr(out, " Pause=\"", node.Pause);
    PutAttr(out, " BackColor=\"", static_cast<int>(node.BackColor));
    PutAttr(out, " Align=\"", static_cast<int>(node.Align));
  }
  out += "/>";
}

}  // namespace

bool TScriptService::ReadScriptFile(const std::string& fileName, std::string& xmlText) {
  pugi::xml_document doc;
  if (!LoadScriptFile(fileName, doc)) return false;
  pugi::xml_node top = xml::DocumentElement(doc);
  if (!top) return false;
  xmlText = xml::NodeToCp1251(top);
  return true;
}

namespace {

// The text with its "/F" codes rewritten through the font map, or nothing
// when that leaves it as it is. Only a "/" starts a code, so the text is
// read from one "/" to the next.
std::optional<std::string> RemappedFontCodes(std::string_view text,
                                             const std::array<std::uint8_t, kMaxFonts>& fontSlot) {
  std::optional<std::string> s;
  for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at)) {
    TMarkupScanner scan(text.substr(at));
    TMarkupToken t;
    scan.Next(t);
    if (t.Kind == TMarkupKind::Font) {
      const int f = t.Value;
      const std::string digits = ThreeDigits(fontSlot[f & 63] | (f & 192));
      if (text.compare(at + 2, 3, digits) != 0) {
        if (!s) s.emplace(text);
        s->replace(at + 2, 3, digits);
      }
    }
    at += t.Len;
  }
  return s;
}

}  // namespace

std::string RemapFontCodes(std::string_view text,
                           const std::array<std::uint8_t, kMaxFonts>& fontSlot) {
  std::optional<std::string> s = RemappedFontCodes(text, fontSlot);
  return s ? std::move(*s) : std::string(text);
}

namespace {

void MapDocumentFonts(TScriptService& svc, const std::vector<TListedFont>& fonts,
                      const std::string& document) {
  // Font numbers the list does not name stand for themselves, whatever an
  // earlier document mapped them to.
  for (int n = 0; n < kMaxFonts; ++n) svc.FontSlot[n] = static_cast<std::uint8_t>(n);
  svc.UsedFonts.clear();
  for (const TListedFont& f : fonts) {
    int found = -1;
    for (int i = 0; i < svc.FontsLib.Count(); ++i)
      if (svc.FontsLib.Fonts().GetItem(i).Name() == f.Name) {
        found = i;
        break;
      }
    if (found < 0) {
      svc.MissingFonts.Note(f.Name, document);
      found = 0;
    }
    if (!f.Number || *f.Number < 0 || *f.Number >= kMaxFonts) continue;  // no such font number
    svc.FontSlot[*f.Number] = static_cast<std::uint8_t>(found);
    svc.UsedFonts.push_back(static_cast<std::uint8_t>(found));
  }
}

// One start tag of a text: its name, where it ends, whether it closes
// itself, and the raw values of the attributes asked for; false when the tag
// or its attributes are not in plain form, or an attribute asked for comes
// twice.
struct TStartTag {
  std::string_view Name;
  bool Closed = false;
  std::size_t End = 0;
  std::optional<std::string_view> Command, Tablo;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ReadStartTag(std::string_view text, std::size_t at, TStartTag& tag) {
  std::size_t i = at + 1;
  const std::size_t n = text.size();
  while (i < n && !IsBlank(text[i]) && text[i] != '/' && text[i] != '>') ++i;
  tag = {};
  tag.Name = text.substr(at + 1, i - at - 1);
  if (tag.Name.empty()) return false;
  for (;;) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) return false;
    if (text[i] == '>' || (text[i] == '/' && i + 1 < n && text[i + 1] == '>')) {
      tag.Closed = text[i] == '/';
      tag.End = i + (tag.Closed ? 2 : 1);
      return true;
    }
    const std::size_t nameStart = i;
    while (i < n && text[i] != '=' && !IsBlank(text[i]) && text[i] != '>') ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);
    if (i >= n || text[i] != '=' || i + 1 >= n || (text[i + 1] != '"' && text[i + 1] != '\'')) return false;
    const char quote = text[i + 1];
    const std::size_t valueStart = i + 2;
    const std::size_t valueEnd = text.find(quote, valueStart);
    if (valueEnd == std::string_view::npos) return false;
    const std::string_view value = text.substr(valueStart, valueEnd - valueStart);
    std::optional<std::string_view>* wanted = name == "Command" ? &tag.Command : name == "Tablo" ? &tag.Tablo : nullptr;
    if (wanted) {
      if (*wanted || value.find('&') != std::string_view::npos) return false;
      *wanted = value;
    }
    i = valueEnd + 1;
  }
}

}  // namespace

std::uint32_t BoardsThatMayPlay(std::string_view text) {
  constexpr std::uint32_t kAll = (1u << kBoardCount) - 1;
  // Levels: the document's element 0, "Script" 1, the script's first
  // element 2, the events 3, their boards 4.
  std::uint32_t boards = 0;
  int level = 0;
  int scriptLevel = -1;    // the level of the first "Script" once open
  bool scriptSeen = false, rootSeen = false, inRoot = false;
  int event = -1;          // the position of the open event among the root's children
  int board = -1;          // the open board of the events 0 to 2, while it may play
  bool topClosed = false;
  std::size_t at = text.find('<');
  if (at != 0) return kAll;
  while (at != std::string_view::npos) {
    if (topClosed) return kAll;  // anything after the document's element
    if (at + 1 >= text.size()) return kAll;
    const char next = text[at + 1];
    if (next == '!' || next == '?') return kAll;
    if (next == '/') {
      const std::size_t end = text.find('>', at);
      if (end == std::string_view::npos) return kAll;
      --level;
      if (level < 0) return kAll;
      if (level == 0) topClosed = true;
      if (level == 1 && scriptLevel == 1) scriptLevel = -1;
      if (level == 2 && inRoot) inRoot = false;
      at = text.find('<', end);
      continue;
    }
    TStartTag tag;
    if (!ReadStartTag(text, at, tag)) return kAll;
    if (level == 1 && !scriptSeen && tag.Name == "Script") {
      scriptSeen = true;
      if (!tag.Closed) scriptLevel = 1;
    } else if (level == 2 && scriptLevel == 1 && !rootSeen) {
      rootSeen = true;
      inRoot = !tag.Closed;
    } else if (inRoot) {
      if (tag.Command && level >= 4 && *tag.Command == EventCaption()) return kAll;
      if (level == 3) ++event;
      if (level == 4) {
        board = -1;
        if (event <= 2 && tag.Command && *tag.Command == BoardCaption() && !tag.Closed) {
          if (!tag.Tablo) return kAll;
          const std::optional<long long> b = val::ParseInt(*tag.Tablo);
          if (!b) return kAll;
          if (*b >= 0 && *b < kBoardCount && TabloLength[*b] != 0) board = static_cast<int>(*b);
        }
      }
      // A board plays once it holds an element.
      if (level == 5 && board >= 0) boards |= 1u << board;
    }
    if (!tag.Closed) ++level;
    at = text.find('<', tag.End);
  }
  return level == 0 && topClosed ? boards : kAll;
}

bool ReadScriptDocument(TScriptService& svc, const std::string& fileName,
                        const std::string& xmlText, bool clear) {
  if (fileName.empty() && xmlText.empty()) {
    svc.CreateDefaultScript();
    return true;
  }
  pugi::xml_document doc;
  if (!fileName.empty()) {
    if (!fsys::FileExists(fileName)) return false;
    if (!LoadScriptFile(fileName, doc)) {
      ShowError(WrongFormat());
      return false;
    }
  } else if (!xml::LoadCp1251(xmlText, doc)) {
    ShowError(WrongFormat());
    return false;
  }

  pugi::xml_node top = xml::DocumentElement(doc);
  std::string topName = top ? top.name() : "";
  if (!SameText(topName, "Busstop") && !SameText(topName, "TabloScripts")) {
    ShowError(WrongFormat());
    return false;
  }
  pugi::xml_node fonts = top.child("FontsList");
  if (!HasElementChild(fonts)) {
    ShowError(WrongFormat());
    return false;
  }
  std::vector<TListedFont> listed;
  for (pugi::xml_node f = fonts.child("Font"); f; f = f.next_sibling("Font"))
    listed.push_back({TextAttr(f, "Name"), IntAttr(f, "Number")});
  MapDocumentFonts(svc, listed, fileName.empty() ? xmlText : fileName);
  pugi::xml_node script = top.child("Script");
  pugi::xml_node first = xml::ChildAt(script, 0);
  TScriptElement element;
  if (first) element.Read(first);
  if (!first || element.Children.empty() || !element.Complete()) {
    ShowError(WrongFormat());
    return false;
  }

  TStrNode& root = svc.Root();
  if (clear) root.Delete();
  if (root.Expanded) root.ToggleExpanded();
  TElementReader(svc.FontSlot).Read(root, element, true);
  if (clear) svc.Modified = false;
  return true;
}

void TElementReader::Read(TStrNode& parent, const TScriptElement& element, bool isRoot) {
  const std::string& cmd = element.Command;
  if (!element.IsBlock()) {
    TStrNode* item = parent.AddChild(cmd, RemapFontCodes(element.Text, fontSlot_));
    if (!item) return;
    TakeItemFields(*item, cmd, element.Speed, element.Pause, element.Strs, element.BackColor,
                   element.Align);
    return;
  }

  TStrNode* node = &parent;
  if (isRoot)
    parent.SetText(element.Text);
  else
    node = parent.AddChild(cmd, RemapFontCodes(element.Text, fontSlot_));
  if (!node) return;
  TakeBlockFields(*node, cmd, element.Height, element.Tablo, element.Event, element.Reapeats,
                  element.Strs, boardCounter_);
  for (const TScriptElement& c : element.Children) Read(*node, c, false);
}

namespace {

void TakeItemFields(TStrNode& item, std::string_view caption, const TNumAttr& speed,
                    const TNumAttr& pause, const TNumAttr& strs, const TNumAttr& backColor,
                    const TNumAttr& align) {
  item.Type = 1;
  item.Speed = static_cast<std::int32_t>(speed.Or(0));
  item.Pause = static_cast<std::int32_t>(pause.Or(0));
  item.Strs = static_cast<std::uint8_t>(strs.Or(0));
  item.BackColor = static_cast<std::uint8_t>(backColor.Or(0));
  item.Align = static_cast<std::uint8_t>(align.Or(0));
  // The effect comes from the caption, not from the "Effect" attribute.
  item.Value = kEffectRunning;
  std::string_view name(caption);
  if (!name.empty()) name.remove_suffix(1);
  for (int i = 0; i < kEffectCount; ++i)
    if (EffectName(i) == name) {
      item.Value = EffectCodes[i];
      break;
    }
}

void TakeBlockFields(TStrNode& node, std::string_view cmd, const TNumAttr& height,
                     const TNumAttr& tablo, const TNumAttr& event, const TNumAttr& reapeats,
                     const TNumAttr& strs, int& boardCounter) {
  node.Type = 0;
  node.BackColor = 0;
  if (cmd == BoardCaption()) {
    node.Speed = static_cast<std::int32_t>(height.Or(0));
    if (tablo.Present) {
      node.Value = static_cast<std::int32_t>(tablo.Or(0));
    } else {
      int b = boardCounter < 0 ? 0 : boardCounter;
      while (b < kBoardCount && TabloLength[b] == 0) ++b;
      node.Value = b < kBoardCount ? b : kBoardCount;  // kBoardCount: no board left
    }
    boardCounter = node.Value + 1;
    node.Pause = 65280;
  } else if (cmd == EventCaption()) {
    node.Pause = static_cast<std::int32_t>(event.Or(0));
    boardCounter = 0;
  } else {
    node.Pause = static_cast<std::int32_t>(reapeats.Or(0));
    node.Value = 16;
    node.Speed = 2;
  }
  node.Strs = static_cast<std::uint8_t>(strs.Or(0));
}

// ---------------------------------------------------------------- read back

// Which code page bytes of an attribute value read back as themselves from
// the text the writer prints, found by parsing that text once for each.
const std::array<bool, 256>& BytesReadBack() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    pugi::xml_document doc;
    for (int c = 1; c < 256; ++c) {
      const std::string text = "<n a=\"" + AttrBytes().Text[c] + "\"/>";
      t[c] = xml::LoadCp1251(text, doc) &&
             xml::Attr(xml::DocumentElement(doc), "a") == std::string(1, static_cast<char>(c));
    }
    return t;
  }();
  return table;
}

bool ValueReadsBack(std::string_view value) {
  const std::array<bool, 256>& t = BytesReadBack();
  // Only a zero byte, which ends a value, is lost: the usual case.
  static const bool onlyZeroLost = std::all_of(t.begin() + 1, t.end(), [](bool b) { return b; });
  if (onlyZeroLost) return value.find('\0') == std::string_view::npos;
  for (char c : value)
    if (!t[static_cast<unsigned char>(c)]) return false;
  return true;
}

// Nesting the read-back takes on itself, well within what the reader takes.
constexpr int kReadBackDepth = xml::kMaxDepth - 8;

// Whether reading the printed node gives it back with the same shape and
// values: the reader adds each element as a child of the node made for its
// parent, which keeps the shape only for these kinds in these places.
bool ReadsBackAsItStands(const TStrNode& node, const TStrNode& root, int depth) {
  if (depth > kReadBackDepth) return false;
  if (!ValueReadsBack(node.Command()) || !ValueReadsBack(node.Text())) return false;
  if (&node == &root) {
    if (node.Type != 0 || node.Command() != RootCaption() || node.Count() == 0) return false;
  } else {
    if (node.Type != 0 && node.Type != 1) return false;  // printed as an item of another kind
    if (node.Command() == RootCaption()) return false;
    if (node.Command() == EventCaption() && node.Parent() != &root) return false;
  }
  if (node.Count() > 0 && (node.Type != 0 || !node.IsGroup())) return false;
  for (int i = 0; i < node.Count(); ++i)
    if (!ReadsBackAsItStands(*node.GetChild(i), root, depth + 1)) return false;
  return true;
}

TNumAttr Number(long long value) { return {true, value}; }

void TakeReadBack(TStrNode& node, bool isRoot, const std::array<std::uint8_t, kMaxFonts>& fontSlot,
                  int& boardCounter) {
  node.SetData(0);
  auto remap = [&] {
    if (std::optional<std::string> text = RemappedFontCodes(node.Text(), fontSlot)) node.SetText(*text);
  };
  if (node.Type != 0) {
    remap();
    TakeItemFields(node, node.Command(), Number(node.Speed), Number(node.Pause),
                   Number(node.Strs), Number(node.BackColor), Number(node.Align));
    node.Expanded = false;
    return;
  }
  if (!isRoot) {
    remap();
    node.Align = 0;  // a new node's, which the reader leaves
  }
  TakeBlockFields(node, node.Command(), Number(node.Speed), Number(node.Value),
                  Number(node.Pause), Number(node.Pause), Number(node.Strs), boardCounter);
  node.Expanded = node.Count() > 0;
  for (int i = 0; i < node.Count(); ++i)
    TakeReadBack(*node.GetChild(i), false, fontSlot, boardCounter);
}

}  // namespace

bool ReadBackWrittenTree(TScriptService& svc) {
  // The font list the writer prints.
  svc.SetIdentityFontMap();
  std::uint8_t color = 0;
  std::int32_t width = 0;
  std::string bytes;
  svc.Compiler().CompileText(svc.Root().Text(), 1024, false, color, width, bytes);
  std::vector<TListedFont> fonts;
  for (std::uint8_t k : svc.UsedFonts) {
    const std::string& name = svc.FontsLib.Fonts().GetItem(k).Name();
    if (!ValueReadsBack(name)) return false;
    fonts.push_back({name, k});
  }
  // A document the reader refuses is left to it, for its message.
  if (fonts.empty() || !ReadsBackAsItStands(svc.Root(), svc.Root(), 0)) return false;

  // Every font named here is the library's own: none can be missing.
  MapDocumentFonts(svc, fonts, std::string());
  int boardCounter = 0;
  TakeReadBack(svc.Root(), true, svc.FontSlot, boardCounter);
  svc.Modified = false;
  return true;
}

bool WriteScriptDocument(TScriptService& svc, const std::string& fileName,
                         std::string& xmlText) {
  // The font map becomes the identity; fonts the root's text names beyond
  // the library join the used-font list.
  svc.SetIdentityFontMap();
  std::uint8_t color = 0;
  std::int32_t width = 0;
  std::string bytes;
  svc.Compiler().CompileText(svc.Root().Text(), 1024, false, color, width, bytes);

  // Printed straight from the tree: a route's scripts are made by the
  // thousand, and the text is the same as printing a document tree gives.
  thread_local std::size_t lastSize = 0;
  std::string text;
  text.reserve(lastSize + lastSize / 8);
  text += "<TabloScripts>";
  if (svc.UsedFonts.empty()) {
    text += "<FontsList/>";
  } else {
    text += "<FontsList>";
    for (std::uint8_t k : svc.UsedFonts) {
      text += "<Font";
      PutAttr(text, " Name=\"", svc.FontsLib.Fonts().GetItem(k).Name());
      PutAttr(text, " Number=\"", static_cast<int>(k));
      text += "/>";
    }
    text += "</FontsList>";
  }
  text += "<Script>";
  PrintScriptElement(svc.Root(), text);
  text += "</Script></TabloScripts>";
  lastSize = text.size();
  xmlText = std::move(text);
  if (!fileName.empty()) {
    std::string error;
    if (!fsys::WriteFileAtomic(fileName, enc::ToUtf8(xmlText), &error)) {
      ShowError(error);
      return false;
    }
  }
  return true;
}
