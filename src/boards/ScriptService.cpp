#include "boards/ScriptService.h"

#include <algorithm>
#include <optional>

#include "boards/Constants.h"
#include "boards/FontsBlock.h"
#include "model/Assert.h"
#include "model/BoardText.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/Values.h"
#include "model/Tr.h"

namespace {

// The fixed fonts in the order they join the font set.
const std::array<const char*, kFixedFontCount> kFixedFonts = {
    "Fonts\\8x8.fnt",   "Fonts\\8x16.fnt",       "Fonts\\6x8.fnt",   "Fonts\\12x16.fnt",
    "Fonts\\BackNumber.fnt", "Fonts\\12x32.fnt", "Fonts\\Space.fnt", "Fonts\\16x32.fnt",
    "Fonts\\32x64.fnt", "Fonts\\20x40.fnt",      "Fonts\\12x24.fnt", "Fonts\\16x24.fnt"};

constexpr std::array<std::int32_t, kFixedFontCount> kFontOrder = {0, 2, 1, 3, 6, 4,
                                                                  5, 7, 8, 9, 10, 11};
constexpr int kAlwaysUsedFonts = 7;  // the first seven fonts always count as used

// "i - file (name)" or "file (name)" lines end with CR LF.
const char* const kLineEnd = "\r\n";

bool HasFntExtension(const std::string& name) {
  return name.size() > 4 && LowerCaseAscii(name.substr(name.size() - 4)) == ".fnt";
}

}  // namespace

TScriptService::TScriptService() : root_(TStrNode::CreateRoot()) {
  StartDir = fsys::CurrentDir();
  FontOrder = kFontOrder;
  NewItemText = "/F006 ";
}

TScriptService::~TScriptService() = default;

TScriptService& ScriptService() {
  static TScriptService service;
  return service;
}

void TScriptService::Start() {
  LoadFonts();
  Modified = false;
  LastPause = 50;
  CreateDefaultScript();  // its events mark the tree modified again
}

// ---------------------------------------------------------------- fonts

void TScriptService::LoadFonts() {
  // Every font of the start is loaded at once: the fonts that fail are told
  // in one message.
  std::vector<std::string> files;
  for (const char* name : kFixedFonts) files.push_back(fsys::Join(StartDir, name));
  FontOrder = kFontOrder;
  NewItemText = "/F006 ";

  std::string fontsDir = fsys::Join(StartDir, "Fonts");
  std::vector<std::string> names;
  for (const fsys::TDirEntry& e : fsys::ListDir(fontsDir))
    if (!e.IsDir && HasFntExtension(e.Name)) names.push_back(e.Name);
  // The folder gives its names in no particular order; take them sorted so
  // the font numbers do not change from one start to the next.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  for (const std::string& n : names) files.push_back(fsys::Join(fontsDir, n));
  FontsLib.AddFonts(files);

  std::string list;
  for (int i = 0; i < FontsLib.Count(); ++i) {
    const TMyFont& f = FontsLib.Fonts().GetItem(i);
    list += val::IntToStr(i) + " - " + f.FileName() + " (" + f.Name() + ")" + kLineEnd;
  }
  std::string error;
  if (!fsys::WriteFileAtomic(fsys::Join(StartDir, "fonts.txt"), list, &error))
    ShowError(error);
}

void TScriptService::SetIdentityFontMap() {
  TFontMap map;
  map.SetIdentity(FontsLib.Count());
  FontUsed = map.FontUsed;
  FontSlot = map.FontSlot;
  UsedFonts = map.UsedFonts;
}

void TScriptService::BuildFontsData(bool /*usedOnly*/, bool /*skipTall*/, std::string& block) {
  block = ::BuildFontsData(FontsLib);
  SetIdentityFontMap();
}

void TScriptService::ResetUsedFonts() {
  FontMarks.fill(false);
  for (int i = 0; i < kAlwaysUsedFonts; ++i) FontMarks[i] = true;
}

bool TScriptService::WriteUnusedFonts() {
  std::string list;
  for (int i = 0; i < FontsLib.Count() && i < kMaxFonts; ++i) {
    if (FontMarks[i]) continue;
    const TMyFont& f = FontsLib.Fonts().GetItem(i);
    list += f.FileName() + " (" + f.Name() + ")" + kLineEnd;
  }
  std::string error;
  if (!fsys::WriteFileAtomic(fsys::Join(StartDir, "unusedFonts.txt"), list, &error)) {
    ShowError(error);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- operations

void TScriptService::EditScript(const std::string& xmlText, bool mode, std::string& result) {
  AdditionalMode = mode;
  // Whatever happens, the caller gets a script back: its own when the
  // document cannot be read or the editor is cancelled.
  result = xmlText;
  if (!LoadScripts("", xmlText, true)) {
    ShowError(Tr("Ошибка открытия сценария"));
    return;
  }
  // An empty script opens as the default one: made for the user, not by
  // the user, so closing it asks nothing and hands nothing back.
  Modified = false;
  if (RunEditor && RunEditor() && Modified) SaveScripts("", result);
}

bool TScriptService::EditScriptFile(const std::string& fileName) {
  std::string text;
  if (fsys::FileExists(fileName) && fsys::FileSize(fileName) > 0 && !ReadScriptFile(fileName, text)) {
    ShowError(TrFormat(Tr("Ошибка открытия сценария: %s"), {errtext::ShownPath(fileName)}));
    return false;
  }
  std::string result;
  EditScript(text, true, result);
  // Cancelled, or closed with nothing edited: a rewrite would only change
  // the file's form (and, with a font the set lacks, lose its font codes).
  if (result == text || !Modified) return true;
  std::string error;
  if (fsys::WriteFileAtomic(fileName, enc::ToUtf8(result), &error)) return true;
  ShowError(error);
  return false;
}

void TScriptService::ClearBoardScript(const std::string& xmlText, int event, std::string& result,
                                      int board) {
  result = xmlText;
  if (!LoadScripts("", xmlText, true)) return;
  TStrNode* ev = root_->GetChild(event);
  if (!ev) return;
  for (int i = 0; i < ev->Count(); ++i) {
    TStrNode* b = ev->GetChild(i);
    if (b->Command() != BoardCaption() || b->Value != board) continue;
    while (b->Count() > 0) b->GetChild(b->Count() - 1)->Delete();
    SaveScripts("", result);
    return;
  }
}

void TScriptService::CreateDefaultScript() {
  root_->Delete();
  root_->SetText("/f000/c6300");
  root_->Type = 0;
  root_->Pause = 256;
  root_->Value = 16;
  root_->Speed = 2;
  root_->Strs = 18;
  if (AdditionalMode) {
    AddEventNode("Дополнительный сценарий"_cp, 0);
  } else {
    AddEventNode("Отправка к остановке"_cp, 0);
    AddEventNode("Приближение к остановке"_cp, 1);
    AddEventNode("Остановка"_cp, 2);
  }
}

void TScriptService::AddEventNode(const std::string& name, int eventNumber) {
  Modified = true;
  TStrNode* ev = root_->AddChild(EventCaption(), "/C6300/F000" + name);
  ev->Type = 0;
  ev->Pause = eventNumber;
  ev->Strs = 17;
  for (int b = 0; b < kBoardCount; ++b) {
    if (TabloLength[b] == 0) continue;
    TStrNode* bn = ev->AddChild(BoardCaption(), "/F000/C0300" + TabloName[b]);
    bn->Type = 0;
    bn->Value = b;
    bn->Speed = 2;
    bn->Pause = 65280;
    bn->Strs = 18;
  }
  if (!root_->Expanded) root_->ToggleExpanded();
}

std::string TScriptService::EditorTextToScript(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '/' && c != kAltGlyph) continue;
    out.append(text.substr(from, at - from));
    out += c == '/' ? "//" : "/E";
    from = at + 1;
  }
  out.append(text.substr(from));
  return out;
}

int TScriptService::CountGlyphs(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(),
                                        [](char c) { return c != kAltGlyph; }));
}

// ---------------------------------------------------------------- text items

TStrNode* TScriptService::AddTextItem(TStrNode* parent, const std::string& text, std::uint8_t rows,
                                      std::int32_t effect, std::uint16_t pause,
                                      const std::string& colorStr, std::uint8_t align) {
  if (!parent) return nullptr;
  TStrNode* item = parent->AddChild("", "");
  if (!item) return nullptr;  // an item outside any tree
  item->Strs = rows;
  item->Type = 1;
  item->Value = effect;
  item->Speed = 2;
  item->Pause = pause;
  // The background half of the colour word: characters 3 and 4.
  std::string back = colorStr.size() > 2 ? colorStr.substr(2, 2) : std::string();
  std::optional<long long> bg = val::ParseInt(back);
  if (!bg) throw EConvertError(errtext::NotAValueText(back, errtext::TValueType::Integer));
  item->BackColor = static_cast<std::uint8_t>(*bg);
  item->Align = align;
  item->SetText(text);
  item->SetCaption(EffectName(EffectIndex(static_cast<std::uint8_t>(effect))) + ":");
  return item;
}

std::uint8_t TScriptService::EffectIndex(std::uint8_t code) {
  int i = FindEffect(code);
  return static_cast<std::uint8_t>(i < 0 ? 0 : i);
}

std::int32_t TScriptService::CharColumns(std::uint8_t glyphNumber, std::uint16_t fontCode) const {
  const TMyFont& font = FontsLib.GetFont(fontCode);
  std::int32_t w = font.GetWidth();
  if (fontCode & 64) {  // proportional spacing: the glyph's columns up to the 0xAA mark
    TMyChar glyph = FontsLib.GetCharByNumber(fontCode, glyphNumber);
    bool everyByte = FontsLib.GetHeight(fontCode) == 8;
    std::int32_t n = 0;
    for (std::size_t k = 0; k < glyph.Bits.size() && glyph.Bits[k] != 0xAA; ++k)
      if (everyByte || k % 2 == 0) ++n;
    w = 1 + n;
  }
  return w;
}

std::int32_t TScriptService::TextColumns(std::string_view text, std::uint16_t fontCode) const {
  std::int32_t w = 0;
  bool alternate = false;
  for (char ch : text) {
    if (ch == kAltGlyph) {
      alternate = true;
      continue;
    }
    const TMyFont& font = FontsLib.GetFont(fontCode);
    int n = font.IndexOf(static_cast<std::uint8_t>(ch), alternate ? 1 : 0) + 1;
    w += CharColumns(static_cast<std::uint8_t>(n), fontCode);
    alternate = false;
  }
  return w;
}

void TScriptService::DrawFontChar(const TSetPixel& setPixel, int x, int y, std::uint16_t fontCode,
                                  std::uint8_t code, std::uint8_t flag, std::uint32_t fore,
                                  std::uint32_t back) const {
  TMyChar glyph = FontsLib.GetChar(fontCode, code, flag);
  int count = FontsLib.GetWidth(fontCode) * FontsLib.GetHeight(fontCode) / 8;
  for (int k = 0; k < count; ++k) {
    // A glyph shorter than the font says (a font without glyphs) draws blank.
    std::uint8_t b = k < static_cast<int>(glyph.Bits.size()) ? glyph.Bits[k] : 0;
    for (int r = 0; r < 8; ++r) setPixel(x + k, y + r, (b >> r) & 1 ? fore : back);
  }
}
