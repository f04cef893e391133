#include "model/BusStopsDB.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string_view>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/SafeFile.h"
#include "model/Values.h"
#include "model/Xml.h"
#include "model/Tr.h"

std::unique_ptr<TBusStopsDB> BusStopsDB;

namespace {

void ShowDbWarning(const std::string& text) {
  Messages().Show(TMsgKind::Warning, Tr("Ошибка"), text);
}

std::string CorruptText() {
  return Tr("База данных остановок повреждена! Рекомендуется восстановить базу данных из "
            "резервной копии");
}

// The file as a document, parsed where it was read to. The nesting depth
// every loaded document is held to (xml::WithinDepth) is checked here only
// for the rare forms that go through a conversion (depthChecked set); for
// the usual file the reader checks it as it walks the entries, rather than
// in a walk of its own over every node.
bool LoadDocument(const std::string& path, pugi::xml_document& doc, std::string* error,
                  bool& depthChecked) {
  depthChecked = false;
  doc.reset();
  char* data = nullptr;
  std::size_t size = 0;
  if (!fsys::ReadFileBuffer(path, pugi::get_memory_allocation_function(),
                            pugi::get_memory_deallocation_function(), data, size, error))
    return false;
  std::string_view bytes(data ? data : "", size);
  const std::size_t bom = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string_view text = bytes.substr(bom);
  // Any declaration naming code page 1251 (all its names hold "1251"), UTF-16
  // and the empty file are left to xml::LoadBytes, which converts them.
  std::string_view declaration;
  if (text.substr(0, 5) == "<?xml") declaration = text.substr(0, text.find("?>"));
  if (bytes.empty() || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
      declaration.find("1251") != std::string_view::npos) {
    bool ok = xml::LoadBytes(bytes, doc, error);
    if (data) pugi::get_memory_deallocation_function()(data);
    depthChecked = true;
    return ok;
  }
  if (bom) std::memmove(data, data + bom, size - bom);
  const unsigned options = pugi::parse_default | pugi::parse_declaration;
  pugi::xml_parse_result r =
      doc.load_buffer_inplace_own(data, size - bom, options, pugi::encoding_utf8);
  if (r.status == pugi::status_no_document_element) r.offset = size - bom;
  if (!r) {
    if (error)
      *error = std::string("XML: ") + r.description() + " (offset " + val::IntToStr(r.offset) + ")";
    return false;
  }
  return true;
}

// False when an element below node, which lies at the given depth (the
// document's children at 1), nests deeper than xml::kMaxDepth.
bool SubtreeWithinDepth(const pugi::xml_node& node, int depth) {
  pugi::xml_node n = node.first_child();
  if (!n) return true;
  int d = depth + 1;
  while (n) {
    if (d > xml::kMaxDepth && n.type() == pugi::node_element) return false;
    if (pugi::xml_node child = n.first_child()) {
      n = child;
      ++d;
      continue;
    }
    pugi::xml_node next = n.next_sibling();
    while (!next) {
      n = n.parent();
      if (--d == depth) return true;
      next = n.next_sibling();
    }
    n = next;
  }
  return true;
}

// Names are matched as pugixml's lookups by name match them: the exact
// bytes, and the first of several equal names counts.
bool Named(const char* name, const char* expected) {
  for (; *expected; ++name, ++expected)
    if (*name != *expected) return false;
  return *name == 0;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The plain forms numbers take in the program's files, read without a
// conversion: "[-]digits" for integers and "[-]digits[.digits]" with at most
// fifteen digits for reals. Both give exactly what VarTextToInt and
// VarTextToFloat give: an integer of up to eighteen digits is exact, and so
// is a real of at most fifteen digits over a power of ten up to 1e22, which
// one division rounds correctly, as the full conversion does. Anything else
// yields nothing and takes the full way.
std::optional<std::int64_t> PlainInt(const char* p) {
  bool negative = *p == '-';
  if (negative) ++p;
  std::int64_t v = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits)
    if (digits < 18) v = v * 10 + (*p - '0');
  if (*p != 0 || digits == 0 || digits > 18) return std::nullopt;
  return negative ? -v : v;
}

std::optional<double> PlainFloat(const char* p) {
  bool negative = *p == '-';
  if (negative) ++p;
  std::int64_t m = 0;
  int digits = 0, decimals = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits)
    if (digits < 15) m = m * 10 + (*p - '0');
  if (digits == 0) return std::nullopt;
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p, ++digits, ++decimals)
      if (digits < 15) m = m * 10 + (*p - '0');
    if (decimals == 0) return std::nullopt;
  }
  if (*p != 0 || digits > 15) return std::nullopt;
  double v = static_cast<double>(m) / kPow10[decimals];
  return negative ? -v : v;
}

// Memory for the descriptions one load makes, taken in large blocks and
// handed out in order. A description still runs its destructor when its
// last pointer goes, but its memory is given back only with the pool, once
// every description made from it is gone: loading and dropping a large
// database then costs a few large allocations instead of one per stop.
class TDescriptionPool {
 public:
  void* Take(std::size_t size, std::size_t align) {
    std::size_t at = (used_ + align - 1) / align * align;
    if (blocks_.empty() || at + size > kBlockSize) {
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(std::max(size, kBlockSize)));
      at = 0;
    }
    used_ = at + size;
    return blocks_.back().get() + at;
  }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t used_ = 0;
};

template <class T>
struct TPoolAllocator {
  using value_type = T;
  explicit TPoolAllocator(std::shared_ptr<TDescriptionPool> p) : pool(std::move(p)) {}
  template <class U>
  TPoolAllocator(const TPoolAllocator<U>& other) : pool(other.pool) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(pool->Take(n * sizeof(T), alignof(T)));
  }
  void deallocate(T*, std::size_t) noexcept {}
  template <class U>
  bool operator==(const TPoolAllocator<U>& other) const {
    return pool == other.pool;
  }
  std::shared_ptr<TDescriptionPool> pool;
};

// Reads version-2 entries straight from the document's values: each text is
// converted once into a buffer used again for the next, numbers are read
// from there, and each entry's elements are looked at once.
class TEntryReaderV2 {
 public:
  // The entry's nodes, found in one pass that also checks the depth of
  // everything below them (the entry lies at depth 2). False when too deep.
  bool Scan(const pugi::xml_node& e) {
    coordCount_ = 0;
    for (auto& part : langs_)
      for (auto& l : part) l = pugi::xml_node();
    bool ok = true;
    pugi::xml_node parts[3];  // Name, SoundFile, Coords
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
      const char* n = c.name();
      int part = !parts[0] && Named(n, "Name") ? 0 : !parts[1] && Named(n, "SoundFile") ? 1
               : !parts[2] && Named(n, "Coords") ? 2 : -1;
      if (part < 0) {
        ok = ok && SubtreeWithinDepth(c, 3);
        continue;
      }
      parts[part] = c;
      for (pugi::xml_node g = c.first_child(); g; g = g.next_sibling()) {
        ok = ok && SubtreeWithinDepth(g, 4);
        if (part == 2) {
          if (g.type() == pugi::node_element && coordCount_ < kCoordCount) coords_[coordCount_++] = g;
          continue;
        }
        const char* gn = g.name();
        if (gn[0] == 'L' && gn[1] == 'a' && gn[2] == 'n' && gn[3] == 'g' && gn[4] >= '0' &&
            gn[4] < '0' + kLangCount && gn[5] == 0 && !langs_[part][gn[4] - '0'])
          langs_[part][gn[4] - '0'] = g;
      }
    }
    return ok;
  }

  // The entry scanned last; nullptr for a broken entry. Its first-language
  // name's sort key is appended to keys. May raise EConvertError.
  TBusStopDescriptionPtr Read(const pugi::xml_node& e, std::string& keys) {
    pugi::xml_attribute id, guid, key;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
      const char* n = a.name();
      if (!id && Named(n, "id"))
        id = a;
      else if (!guid && Named(n, "guid"))
        guid = a;
      else if (!key && Named(n, "key"))
        key = a;
    }
    if (!id) return nullptr;
    // A GUID text is ASCII; anything else is no GUID, before conversion or after.
    auto g = StringToGuid(guid ? std::string_view(guid.value()) : std::string_view());
    auto d = std::allocate_shared<TBusStopDescription>(allocator_, g ? *g : NewGuid());
    d->SetID(static_cast<std::uint16_t>(Int(id) & 0xFFFF));
    d->SetKey(key ? VarTextToBool(Text(key)) : false);
    for (int i = 0; i < kLangCount; ++i) {
      d->SetName(i, LangText(langs_[0][i]));
      if (i == 0) AppendAnsiSortKey(keys, text_);
      d->SetSoundFile(i, LangText(langs_[1][i]));
    }
    for (int slot = 0; slot < coordCount_; ++slot) {
      pugi::xml_attribute x, y, value, size, extraSize, azimuth;
      for (pugi::xml_attribute a = coords_[slot].first_attribute(); a; a = a.next_attribute()) {
        const char* n = a.name();
        pugi::xml_attribute* to = nullptr;
        switch (n[0]) {
          case 'x': to = n[1] == 0 ? &x : nullptr; break;
          case 'y': to = n[1] == 0 ? &y : nullptr; break;
          case 'v': to = Named(n, "value") ? &value : nullptr; break;
          case 's': to = Named(n, "size") ? &size : nullptr; break;
          case 'e': to = Named(n, "extraSize") ? &extraSize : nullptr; break;
          case 'a': to = Named(n, "azimuth") ? &azimuth : nullptr; break;
        }
        if (to && !*to) *to = a;
      }
      TBusStopCoord& p = *d->Points().GetPoint(slot);
      p.SetLon(x ? Float(x) : 0);
      p.SetLat(y ? Float(y) : 0);
      p.SetComment(value ? Text(value) : Empty());
      p.SetSize(OleInt(size));
      p.SetExtraSize(OleInt(extraSize));
      p.SetAzimuth(OleInt(azimuth));
    }
    return d;
  }

 private:
  const std::string& Empty() {
    text_.clear();
    return text_;
  }
  // The attribute's value as code page 1251 text, in the reused buffer.
  const std::string& Text(const pugi::xml_attribute& a) {
    text_.clear();
    enc::AppendFromUtf8(text_, a.value());
    return text_;
  }
  // The "value" of a Lang child, "" without the child or the attribute.
  const std::string& LangText(const pugi::xml_node& lang) {
    if (!lang) return Empty();
    pugi::xml_attribute a = lang.attribute("value");
    return a ? Text(a) : Empty();
  }
  // As VarTextToInt and VarTextToFloat of the value.
  std::int64_t Int(const pugi::xml_attribute& a) {
    auto v = PlainInt(a.value());
    return v ? *v : VarTextToInt(Text(a));
  }
  double Float(const pugi::xml_attribute& a) {
    auto v = PlainFloat(a.value());
    return v ? *v : VarTextToFloat(Text(a));
  }
  // As OleVarToIntDef with the default 0: absent or empty gives 0.
  std::int32_t OleInt(const pugi::xml_attribute& a) {
    if (!a || !*a.value()) return 0;
    return static_cast<std::int32_t>(Int(a));
  }

  TPoolAllocator<TBusStopDescription> allocator_{std::make_shared<TDescriptionPool>()};
  std::string text_;
  pugi::xml_node langs_[2][kLangCount];
  pugi::xml_node coords_[kCoordCount];
  int coordCount_ = 0;
};

// One version-1 entry (any element name); nullptr for a broken entry.
TBusStopDescriptionPtr ReadEntryV1(const pugi::xml_node& e) {
  TVar id = xml::Attr(e, "ID");
  if (!id) return nullptr;
  auto d = TBusStopDescription::Create();
  d->SetID(static_cast<std::uint16_t>(VarTextToInt(*id) & 0xFFFF));
  for (int i = 0; i < kLangCount; ++i) {
    ReadLangAttribute(i, e, "Name", [&](int l, const std::string& t) { d->SetName(l, t); });
    ReadLangAttribute(i, e, "Filename", [&](int l, const std::string& t) { d->SetSoundFile(l, t); });
  }
  d->SetKey(VarToBoolDef(xml::Attr(e, "Key"), false));
  for (int n = 1; n <= 4; ++n) {
    std::string num = val::IntToStr(n);
    TVar x = xml::Attr(e, ("X" + num).c_str());
    if (!x) continue;
    TBusStopCoord& p = *d->Points().GetPoint(n - 1);
    p.SetLon(VarTextToFloat(*x));
    p.SetLat(VarTextToFloat(xml::Attr(e, ("Y" + num).c_str()).value_or("0")));
    std::string text = xml::Attr(e, ("Text" + num).c_str()).value_or("0");
    p.SetComment(text.empty() ? num : text);
    p.SetSize(25);
  }
  return d;
}

// The writing counterparts of xml::SetAttr and AddValueChild for elements
// made just now (no attribute to look for first): the same texts, cut at a
// zero byte and converted to UTF-8 unless plain ASCII.
void PutAttr(pugi::xml_node node, const char* name, std::string_view cp1251) {
  cp1251 = cp1251.substr(0, std::min(cp1251.size(), cp1251.find('\0')));
  pugi::xml_attribute a = node.append_attribute(name);
  if (enc::IsAscii(cp1251)) {
    a.set_value(cp1251.data(), cp1251.size());
    return;
  }
  std::string utf8 = enc::ToUtf8(cp1251);
  a.set_value(utf8.data(), utf8.size());
}

void PutAttr(pugi::xml_node node, const char* name, long long value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  node.append_attribute(name).set_value(buf, static_cast<std::size_t>(r.ptr - buf));
}

void PutValueChild(pugi::xml_node parent, const char* name, const std::string& value) {
  if (value.empty()) return;
  PutAttr(parent.append_child(name), "value", value);
}

const char* const kLangNames[] = {"Lang0", "Lang1", "Lang2"};
static_assert(std::size(kLangNames) == kLangCount);
const char* const kCoordNames[] = {"Coord0", "Coord1", "Coord2", "Coord3",
                                   "Coord4", "Coord5", "Coord6", "Coord7"};
static_assert(std::size(kCoordNames) == kCoordCount);

void WriteEntry(pugi::xml_node parent, const TBusStopDescription& d) {
  pugi::xml_node e = parent.append_child("BusStopDesc");
  PutAttr(e, "id", static_cast<long long>(d.GetID()));
  if (d.GetKey()) PutAttr(e, "key", val::BoolToStr(true));
  PutAttr(e, "guid", d.GuidText());
  pugi::xml_node names = e.append_child("Name");
  pugi::xml_node sounds = e.append_child("SoundFile");
  for (int i = 0; i < kLangCount; ++i) {
    PutValueChild(names, kLangNames[i], d.Names().GetStr(i));
    PutValueChild(sounds, kLangNames[i], d.SoundFiles().GetStr(i));
  }
  e.append_child("AdSoundFile");
  e.append_child("AdText");
  pugi::xml_node coords = e.append_child("Coords");
  // Points are read back by their position, so an unset point before the
  // last set one is written too (as -1000, -1000): leaving it out would move
  // every later point, and the route stops that chose it, one slot down.
  int last = -1;
  for (int i = 0; i < kCoordCount; ++i) {
    const TBusStopCoord& p = *d.Points().GetPoint(i);
    if (p.GetLon() != kUnsetCoord && p.GetLat() != kUnsetCoord) last = i;
  }
  for (int i = 0; i <= last; ++i) {
    const TBusStopCoord& p = *d.Points().GetPoint(i);
    pugi::xml_node c = coords.append_child(kCoordNames[i]);
    PutAttr(c, "x", val::FloatToStr(p.GetLon()));
    PutAttr(c, "y", val::FloatToStr(p.GetLat()));
    PutAttr(c, "value", p.GetComment());
    PutAttr(c, "size", static_cast<long long>(p.GetSize()));
    PutAttr(c, "extraSize", static_cast<long long>(p.GetExtraSize()));
    PutAttr(c, "azimuth", static_cast<long long>(p.GetAzimuth()));
  }
}

}  // namespace

TBusStopsDB::TBusStopsDB(const std::string& fileName) { Open(fileName); }

void TBusStopsDB::Open(const std::string& fileName) {
  FileName = fileName.empty() ? std::string("BusStops.db") : fileName;
  loadFailed_ = partlyRead_ = backupDone_ = false;
  Clear();
  if (fsys::IsDanglingLink(fsys::NativePath(FileName))) {
    // The shared database the link names is out of reach: nothing may be
    // written in its place.
    loadFailed_ = true;
    ShowDbWarning(TrFormat(Tr("Файл базы данных остановок \"%s\" является ссылкой на файл, которого нет. "
                               "База открыта пустой и не будет записана, пока файл не станет доступен."),
                            {FileName}));
    return;
  }
  if (fsys::FileExists(FileName))
    Load();
  else
    Save();
}

const TBusStopDescriptionPtr& TBusStopsDB::GetItem(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("List index out of bounds (" + val::IntToStr(i) + ")");
  return items_[i];
}

void TBusStopsDB::Clear() {
  // Let go in the order the descriptions lie in memory (for a loaded
  // database, the file's order) rather than by name: with many entries,
  // visiting them all over memory takes about as long as the rest.
  std::sort(items_.begin(), items_.end(),
            [](const auto& a, const auto& b) { return std::less<>()(a.get(), b.get()); });
  items_.clear();
}

TBusStopDescriptionPtr TBusStopsDB::Delete(int i) {
  if (i < 0 || i >= Count()) return nullptr;
  TBusStopDescriptionPtr d = items_[i];
  items_.erase(items_.begin() + i);
  return d;
}

int TBusStopsDB::FindPosition(const TBusStopDescription& description, int& result) const {
  const std::string& key = description.NameKey();
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const TBusStopDescriptionPtr& e, const std::string& k) {
                               return e->NameKey() < k;
                             });
  if (it == items_.end()) {
    result = 1;
    return -1;
  }
  result = key == (*it)->NameKey() ? 0 : -1;
  return static_cast<int>(it - items_.begin());
}

int TBusStopsDB::NextFreeId() const {
  std::vector<bool> used(65536, false);
  for (const auto& e : items_) used[e->GetID()] = true;
  long long start = LastID + 1LL;
  if (start < 0 || start >= kNoStopId) start = 0;
  for (long long k = 0; k < kNoStopId; ++k) {
    long long id = (start + k) % kNoStopId;
    if (!used[id]) return static_cast<int>(id);
  }
  return -1;
}

int TBusStopsDB::Add(const TBusStopDescriptionPtr& description) {
  if (!description) return -1;
  int result = 0;
  int pos = FindPosition(*description, result);
  if (result == 0) {
    items_[pos]->MergeFrom(description.get());
    return pos;
  }
  if (description->GetID() == kNoStopId) {
    int id = NextFreeId();
    if (id < 0) {
      ShowError(TrFormat(Tr("В базе данных остановок нет свободных номеров: остановка \"%s\" не добавлена."),
                         {description->GetName(0)}));
      return -1;
    }
    LastID = id;
    description->SetID(static_cast<std::uint16_t>(id));
  }
  if (pos < 0) pos = Count();
  items_.insert(items_.begin() + pos, description);
  return pos;
}

bool TBusStopsDB::FindByName(const std::string& name, int& index) const {
  std::string key = AnsiSortKey(name);
  for (index = 0; index < Count(); ++index)
    if (items_[index]->NameKey() == key) return true;
  index = -1;
  return false;
}

bool TBusStopsDB::FindByGuid(const std::string& guidText, int& index) const {
  index = -1;
  auto g = StringToGuid(guidText);
  // Only the exact 38-character text matches.
  if (!g || GuidToString(*g) != guidText) return false;
  return FindByGuid(*g, index);
}

bool TBusStopsDB::FindByGuid(const TGUID& guid, int& index) const {
  for (index = 0; index < Count(); ++index)
    if (items_[index]->GetGuid() == guid) return true;
  index = -1;
  return false;
}

bool TBusStopsDB::FindByID(std::uint16_t id, int& index) const {
  for (index = 0; index < Count(); ++index)
    if (items_[index]->GetID() == id) return true;
  index = -1;
  return false;
}

bool TBusStopsDB::FindBySoundFile(const std::string& fileName, int& index) const {
  std::string key = AnsiSortKey(fileName);
  for (index = 0; index < Count(); ++index)
    if (AnsiSortKey(items_[index]->GetSoundFile(0)) == key) return true;
  index = -1;
  return false;
}

bool TBusStopsDB::AddFromPath(const std::string& soundFile) {
  int index;
  if (FindBySoundFile(soundFile, index)) return false;
  auto d = TBusStopDescription::Create();
  d->SetName(0, "*" + ExtractFileBaseName(soundFile));
  d->SetSoundFile(0, soundFile);
  return Add(d) >= 0;
}

bool TBusStopsDB::AddFromNode(const pugi::xml_node& folder) {
  auto d = TBusStopDescription::Create();
  if (!d->ImportKmlFolder(folder)) return false;
  int index;
  if (FindByName(d->GetName(0), index)) {
    items_[index]->AssignCoords(*d);
    return true;
  }
  d->SetName(0, "*" + d->GetName(0));
  return Add(d) >= 0;
}

void TBusStopsDB::MergeFrom(TBusStopsDB& other) {
  std::set<TGUID> guids;
  for (const auto& e : items_) guids.insert(e->GetGuid());
  std::vector<TBusStopDescriptionPtr> incoming;
  incoming.swap(other.items_);
  for (const auto& o : incoming) {
    if (guids.count(o->GetGuid())) continue;
    int result = 0;
    int pos = FindPosition(*o, result);
    if (result == 0) {
      items_[pos]->MergeFrom(o.get());
      continue;
    }
    o->SetID(kNoStopId);
    if (Add(o) >= 0) guids.insert(o->GetGuid());
  }
  Save();
}

void TBusStopsDB::ImportFile(const std::string& fileName) {
  if (!fsys::FileExists(fileName)) return;
  TBusStopsDB other(fileName);
  MergeFrom(other);
}

int TBusStopsDB::LoadEntries(const pugi::xml_node& root, int version, bool& broken, bool& tooDeep) {
  std::vector<TBusStopDescriptionPtr> loaded;
  // The sort keys of the first-language names, one after another.
  std::string keyText;
  std::vector<std::uint32_t> keyStart;
  if (version == 2) {
    TEntryReaderV2 reader;
    for (pugi::xml_node e : root.children()) {
      if (e.type() != pugi::node_element) continue;
      if (!reader.Scan(e)) {
        tooDeep = true;
        return 0;
      }
      const std::size_t keyEnd = keyText.size();
      try {
        auto d = reader.Read(e, keyText);
        if (d) {
          keyStart.push_back(static_cast<std::uint32_t>(keyEnd));
          loaded.push_back(std::move(d));
          continue;
        }
      } catch (const EConvertError&) {
      }
      keyText.resize(keyEnd);
      broken = true;
    }
  } else {
    for (pugi::xml_node e : root.children()) {
      if (e.type() != pugi::node_element) continue;
      try {
        auto d = ReadEntryV1(e);
        if (d) {
          keyStart.push_back(static_cast<std::uint32_t>(keyText.size()));
          AppendAnsiSortKey(keyText, d->GetName(0));
          loaded.push_back(std::move(d));
        } else {
          broken = true;
        }
      } catch (const EConvertError&) {
        broken = true;
      }
    }
  }
  keyStart.push_back(static_cast<std::uint32_t>(keyText.size()));
  // The ids in the file stay; new ones are handed out after the largest.
  for (const auto& d : loaded)
    if (d->GetID() != kNoStopId) LastID = std::max<std::int32_t>(LastID, d->GetID());
  if (!items_.empty()) {
    int noId = 0;
    for (const auto& d : loaded)
      if (Add(d) < 0) ++noId;
    if (noId > 0) broken = true;
    return noId;
  }
  // Into an empty list: the same result as adding one by one (sorted, equal
  // names merged into the first of them, ids handed out in file order), in
  // n log n rather than n * n.
  auto keyOf = [&](std::size_t i) {
    return std::string_view(keyText).substr(keyStart[i], keyStart[i + 1] - keyStart[i]);
  };
  // Sorted by the first sixteen bytes of each key held beside it (as numbers
  // that order as the bytes do), the whole keys looked at only on a tie;
  // equal keys keep the file's order.
  struct TSortEntry {
    std::uint64_t head[2];
    std::uint32_t index;
  };
  std::vector<TSortEntry> sorted(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    std::string_view key = keyOf(i);
    TSortEntry& e = sorted[i];
    e = {{0, 0}, static_cast<std::uint32_t>(i)};
    for (std::size_t k = 0; k < 16; ++k)
      e.head[k / 8] = (e.head[k / 8] << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
  }
  std::sort(sorted.begin(), sorted.end(), [&](const TSortEntry& a, const TSortEntry& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    int c = keyOf(a.index).compare(keyOf(b.index));
    return c != 0 ? c < 0 : a.index < b.index;
  });
  std::vector<int> order(loaded.size());
  for (std::size_t k = 0; k < sorted.size(); ++k) order[k] = static_cast<int>(sorted[k].index);
  std::vector<int> leader(loaded.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    bool first = k == 0 || keyOf(order[k]) != keyOf(order[k - 1]);
    leader[order[k]] = first ? order[k] : leader[order[k - 1]];
  }
  std::vector<bool> used(65536, false);
  for (std::size_t i = 0; i < loaded.size(); ++i)
    if (leader[i] == static_cast<int>(i)) used[loaded[i]->GetID()] = true;
  std::vector<bool> dropped(loaded.size(), false);
  int noId = 0;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (leader[i] != static_cast<int>(i) || loaded[i]->GetID() != kNoStopId) continue;
    long long start = LastID + 1LL;
    if (start < 0 || start >= kNoStopId) start = 0;
    int id = -1;
    for (long long k = 0; k < kNoStopId && id < 0; ++k)
      if (!used[(start + k) % kNoStopId]) id = static_cast<int>((start + k) % kNoStopId);
    if (id < 0) {
      dropped[i] = true;
      broken = true;
      ++noId;
      continue;
    }
    used[id] = true;
    LastID = id;
    loaded[i]->SetID(static_cast<std::uint16_t>(id));
  }
  for (std::size_t i = 0; i < loaded.size(); ++i)
    if (leader[i] != static_cast<int>(i) && !dropped[leader[i]])
      loaded[leader[i]]->MergeFrom(loaded[i].get());
  items_.reserve(order.size());
  for (int i : order)
    if (leader[i] == i && !dropped[i]) items_.push_back(std::move(loaded[i]));
  return noId;
}

bool TBusStopsDB::Load() {
  loadFailed_ = partlyRead_ = backupDone_ = false;
  pugi::xml_document doc;
  std::string error;
  bool depthChecked = false;
  auto failed = [&] {
    loadFailed_ = true;
    ShowDbWarning(CorruptText() + "\n" + FileName + ": " + error);
    return false;
  };
  // A document nested too deep is refused before anything else is looked at.
  auto tooDeep = [&] { return !depthChecked && !xml::WithinDepth(doc, &error); };
  if (!LoadDocument(FileName, doc, &error, depthChecked)) return failed();
  pugi::xml_node root = doc.child("BusStopsDB");
  if (!root) {
    if (tooDeep()) return failed();
    loadFailed_ = true;
    ShowDbWarning(CorruptText() + "\n" + FileName);
    return false;
  }
  // Whatever lies beside the root is checked here, the root's own entries as
  // they are read.
  if (!depthChecked) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
      if (n != root && !SubtreeWithinDepth(n, 1)) {
        xml::WithinDepth(doc, &error);
        return failed();
      }
  }
  const std::int32_t lastIdBefore = LastID;
  bool broken = false;
  try {
    LastID = VarToIntDef(xml::Attr(root, "LastID"), -1);
  } catch (const EConvertError&) {
    LastID = -1;
    broken = true;
  }
  int version = 0;
  try {
    // The whole number counts: "258" is no version 2.
    version = VarToIntDef(xml::Attr(root, "version"), 1);
  } catch (const EConvertError&) {
  }
  if (version != 1 && version != 2) {
    if (tooDeep()) {
      LastID = lastIdBefore;
      return failed();
    }
    loadFailed_ = true;
    ShowDbWarning(Tr("Версия базы данных не поддерживается в данной программе! \n"
                     "Обновите версию ПО для работы с БД данного формата"));
    return false;
  }
  if (version == 1 && tooDeep()) {
    LastID = lastIdBefore;
    return failed();
  }
  bool deep = false;
  const int noId = LoadEntries(root, version, broken, deep);
  if (deep) {
    // Found while reading, before anything was kept.
    LastID = lastIdBefore;
    xml::WithinDepth(doc, &error);
    return failed();
  }
  if (broken) {
    partlyRead_ = true;
    std::string text = CorruptText();
    if (noId > 0)
      text += "\n" + TrFormat(Tr("Не загружено остановок: %s (в базе не больше 65535 номеров). Перед "
                                  "сохранением прежний файл будет сохранён в резервной копии."),
                               {val::IntToStr(noId)});
    ShowDbWarning(text);
  }
  return true;
}

bool TBusStopsDB::Save() {
  if (loadFailed_) {
    ShowError(TrFormat(Tr("Файл базы данных остановок \"%s\" не удалось прочитать, поэтому он не "
                          "перезаписан, чтобы не потерять остановки. Восстановите файл или выберите "
                          "другую рабочую папку."),
                       {FileName}));
    return false;
  }
  std::string error;
  if (partlyRead_ && !backupDone_ && fsys::FileExists(FileName)) {
    if (!KeepBackupAndTell(FileName,
                           Tr("База данных остановок была прочитана не полностью. Её прежнее "
                              "содержимое сохранено в %s"),
                           Tr("База данных остановок прочитана не полностью, и её копию сохранить не "
                              "удалось, поэтому файл не перезаписан: %s")))
      return false;
    backupDone_ = true;
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("BusStopsDB");
  xml::SetAttr(root, "version", 2);
  xml::SetAttr(root, "LastID", LastID);
  for (const auto& d : items_) WriteEntry(root, *d);
  std::string dir = fsys::ExtractFileDir(FileName);
  if (!dir.empty() && !fsys::DirectoryExists(dir)) fsys::ForceDirectories(dir);
  if (!xml::SaveFile(doc, FileName, xml::TIndent::Tab, &error)) {
    ShowError(TrFormat(Tr("Не удалось записать базу данных остановок: %s"), {error}));
    return false;
  }
  return true;
}
