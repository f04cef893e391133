#include "boards/ScriptDocument.h"

#include <pugixml.hpp>

#include <optional>

#include "boards/Constants.h"
#include "boards/MarkupScanner.h"
#include "boards/ScriptService.h"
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

void SaveScriptElement(const TStrNode& node, pugi::xml_node& parentElement) {
  pugi::xml_node e = parentElement.append_child("Element");
  xml::SetAttr(e, "Type", node.Type == 0 ? "Block" : node.Type == 2 ? "Effect" : "Text");
  xml::SetAttr(e, "Command", node.Command());
  xml::SetAttr(e, "Text", node.Text());
  xml::SetAttr(e, "Strs", static_cast<int>(node.Strs));
  if (node.Type == 0) {
    if (node.Command() == BoardCaption()) {
      xml::SetAttr(e, "Width", node.Value);
      xml::SetAttr(e, "Height", node.Speed);
      xml::SetAttr(e, "Tablo", node.Value);
    } else if (node.Command() == EventCaption()) {
      xml::SetAttr(e, "Event", node.Pause);
    } else {
      xml::SetAttr(e, "Reapeats", node.Pause);
    }
    for (int i = 0; i < node.Count(); ++i) SaveScriptElement(*node.GetChild(i), e);
  } else if (node.Type != 2) {
    xml::SetAttr(e, "Effect", node.Value);
    xml::SetAttr(e, "Speed", node.Speed);
    xml::SetAttr(e, "Pause", node.Pause);
    xml::SetAttr(e, "BackColor", static_cast<int>(node.BackColor));
    xml::SetAttr(e, "Align", static_cast<int>(node.Align));
  }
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

std::string RemapFontCodes(std::string_view text,
                           const std::array<std::uint8_t, kMaxFonts>& fontSlot) {
  std::string s(text);
  TMarkupScanner scan(text);
  TMarkupToken t;
  while (scan.Next(t)) {
    if (t.Kind != TMarkupKind::Font) continue;
    const int f = t.Value;
    s.replace(t.Pos + 2, 3, ThreeDigits(fontSlot[f & 63] | (f & 192)));
  }
  return s;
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
  // Font numbers the list does not name stand for themselves, whatever an
  // earlier document mapped them to.
  for (int n = 0; n < kMaxFonts; ++n) svc.FontSlot[n] = static_cast<std::uint8_t>(n);
  svc.UsedFonts.clear();
  for (pugi::xml_node f = fonts.child("Font"); f; f = f.next_sibling("Font")) {
    std::string name = TextAttr(f, "Name");
    int found = -1;
    for (int i = 0; i < svc.FontsLib.Count(); ++i)
      if (svc.FontsLib.Fonts().GetItem(i).Name() == name) {
        found = i;
        break;
      }
    if (found < 0) {
      svc.MissingFonts.Note(name, fileName.empty() ? xmlText : fileName);
      found = 0;
    }
    std::optional<long long> number = IntAttr(f, "Number");
    if (!number || *number < 0 || *number >= kMaxFonts) continue;  // no such font number
    svc.FontSlot[*number] = static_cast<std::uint8_t>(found);
    svc.UsedFonts.push_back(static_cast<std::uint8_t>(found));
  }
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
    item->Type = 1;
    item->Speed = static_cast<std::int32_t>(element.Speed.Or(0));
    item->Pause = static_cast<std::int32_t>(element.Pause.Or(0));
    item->Strs = static_cast<std::uint8_t>(element.Strs.Or(0));
    item->BackColor = static_cast<std::uint8_t>(element.BackColor.Or(0));
    item->Align = static_cast<std::uint8_t>(element.Align.Or(0));
    // The effect comes from the caption, not from the "Effect" attribute.
    item->Value = kEffectRunning;
    std::string_view name(cmd);
    if (!name.empty()) name.remove_suffix(1);
    for (int i = 0; i < kEffectCount; ++i)
      if (EffectName(i) == name) {
        item->Value = EffectCodes[i];
        break;
      }
    return;
  }

  TStrNode* node = &parent;
  if (isRoot)
    parent.SetText(element.Text);
  else
    node = parent.AddChild(cmd, RemapFontCodes(element.Text, fontSlot_));
  if (!node) return;
  node->Type = 0;
  node->BackColor = 0;
  if (cmd == BoardCaption()) {
    node->Speed = static_cast<std::int32_t>(element.Height.Or(0));
    if (element.Tablo.Present) {
      node->Value = static_cast<std::int32_t>(element.Tablo.Or(0));
    } else {
      int b = boardCounter_ < 0 ? 0 : boardCounter_;
      while (b < kBoardCount && TabloLength[b] == 0) ++b;
      node->Value = b < kBoardCount ? b : kBoardCount;  // kBoardCount: no board left
    }
    boardCounter_ = node->Value + 1;
    node->Pause = 65280;
  } else if (cmd == EventCaption()) {
    node->Pause = static_cast<std::int32_t>(element.Event.Or(0));
    boardCounter_ = 0;
  } else {
    node->Pause = static_cast<std::int32_t>(element.Reapeats.Or(0));
    node->Value = 16;
    node->Speed = 2;
  }
  node->Strs = static_cast<std::uint8_t>(element.Strs.Or(0));
  for (const TScriptElement& c : element.Children) Read(*node, c, false);
}

bool WriteScriptDocument(TScriptService& svc, const std::string& fileName,
                         std::string& xmlText) {
  pugi::xml_document doc;
  pugi::xml_node top = doc.append_child("TabloScripts");
  pugi::xml_node fonts = top.append_child("FontsList");

  // The font map becomes the identity; fonts the root's text names beyond
  // the library join the used-font list.
  svc.SetIdentityFontMap();
  std::uint8_t color = 0;
  std::int32_t width = 0;
  std::string bytes;
  svc.Compiler().CompileText(svc.Root().Text(), 1024, false, color, width, bytes);

  for (std::uint8_t k : svc.UsedFonts) {
    pugi::xml_node f = fonts.append_child("Font");
    xml::SetAttr(f, "Name", svc.FontsLib.Fonts().GetItem(k).Name());
    xml::SetAttr(f, "Number", static_cast<int>(k));
  }
  pugi::xml_node script = top.append_child("Script");
  SaveScriptElement(svc.Root(), script);

  xmlText = xml::NodeToCp1251(top);
  if (!fileName.empty()) {
    std::string error;
    if (!fsys::WriteFileAtomic(fileName, enc::ToUtf8(xmlText), &error)) {
      ShowError(error);
      return false;
    }
  }
  return true;
}
