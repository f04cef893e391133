#include "model/BusStopsDB.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <stdexcept>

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

// One version-2 entry ("BusStopDesc"); nullptr for a broken entry.
TBusStopDescriptionPtr ReadEntryV2(const pugi::xml_node& e) {
  TVar id = xml::Attr(e, "id");
  if (!id) return nullptr;
  auto d = TBusStopDescription::Create(xml::Attr(e, "guid").value_or(""));
  d->SetID(static_cast<std::uint16_t>(VarTextToInt(*id) & 0xFFFF));
  d->SetKey(VarToBoolDef(xml::Attr(e, "key"), false));
  pugi::xml_node names = e.child("Name"), sounds = e.child("SoundFile");
  for (int i = 0; i < kLangCount; ++i) {
    ReadLangChild(i, names, [&](int l, const std::string& t) { d->SetName(l, t); });
    ReadLangChild(i, sounds, [&](int l, const std::string& t) { d->SetSoundFile(l, t); });
  }
  int slot = 0;
  for (pugi::xml_node c : e.child("Coords").children()) {
    if (c.type() != pugi::node_element) continue;
    if (slot >= kCoordCount) break;  // a ninth point has no slot
    TBusStopCoord& p = *d->Points().GetPoint(slot++);
    p.SetLon(VarToFloatDef(xml::Attr(c, "x"), 0));
    p.SetLat(VarToFloatDef(xml::Attr(c, "y"), 0));
    p.SetComment(VarToStrDef(xml::Attr(c, "value"), ""));
    p.SetSize(OleVarToIntDef(xml::Attr(c, "size"), 0));
    p.SetExtraSize(OleVarToIntDef(xml::Attr(c, "extraSize"), 0));
    p.SetAzimuth(OleVarToIntDef(xml::Attr(c, "azimuth"), 0));
  }
  return d;
}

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

void WriteEntry(pugi::xml_node parent, const TBusStopDescription& d) {
  pugi::xml_node e = parent.append_child("BusStopDesc");
  xml::SetAttr(e, "id", static_cast<int>(d.GetID()));
  if (d.GetKey()) xml::SetAttrBool(e, "key", true);
  xml::SetAttr(e, "guid", d.GuidText());
  pugi::xml_node names = e.append_child("Name");
  pugi::xml_node sounds = e.append_child("SoundFile");
  for (int i = 0; i < kLangCount; ++i) {
    AddValueChild(names, "Lang" + val::IntToStr(i), d.GetName(i));
    AddValueChild(sounds, "Lang" + val::IntToStr(i), d.GetSoundFile(i));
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
    pugi::xml_node c = coords.append_child(("Coord" + val::IntToStr(i)).c_str());
    xml::SetAttrFloat(c, "x", p.GetLon());
    xml::SetAttrFloat(c, "y", p.GetLat());
    xml::SetAttr(c, "value", p.GetComment());
    xml::SetAttr(c, "size", p.GetSize());
    xml::SetAttr(c, "extraSize", p.GetExtraSize());
    xml::SetAttr(c, "azimuth", p.GetAzimuth());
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

void TBusStopsDB::Clear() { items_.clear(); }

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

int TBusStopsDB::LoadEntries(const pugi::xml_node& root, int version, bool& broken) {
  std::vector<TBusStopDescriptionPtr> loaded;
  for (pugi::xml_node e : root.children()) {
    if (e.type() != pugi::node_element) continue;
    try {
      auto d = version == 2 ? ReadEntryV2(e) : ReadEntryV1(e);
      if (d)
        loaded.push_back(std::move(d));
      else
        broken = true;
    } catch (const EConvertError&) {
      broken = true;
    }
  }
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
  std::vector<const std::string*> keys(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) keys[i] = &loaded[i]->NameKey();
  // Sorted by the first sixteen bytes of each key held beside it (as numbers
  // that order as the bytes do), the whole keys looked at only on a tie: the
  // keys themselves lie all over memory.
  struct TSortEntry {
    std::uint64_t head[2];
    int index;
  };
  std::vector<TSortEntry> sorted(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    const std::string& key = *keys[i];
    TSortEntry& e = sorted[i];
    e = {{0, 0}, static_cast<int>(i)};
    for (std::size_t k = 0; k < 16; ++k)
      e.head[k / 8] = (e.head[k / 8] << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [&](const TSortEntry& a, const TSortEntry& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return *keys[a.index] < *keys[b.index];
  });
  std::vector<int> order(loaded.size());
  for (std::size_t k = 0; k < sorted.size(); ++k) order[k] = sorted[k].index;
  std::vector<int> leader(loaded.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    bool first = k == 0 || *keys[order[k]] != *keys[order[k - 1]];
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
    if (leader[i] == i && !dropped[i]) items_.push_back(loaded[i]);
  return noId;
}

bool TBusStopsDB::Load() {
  loadFailed_ = partlyRead_ = backupDone_ = false;
  pugi::xml_document doc;
  std::string error;
  if (!xml::LoadFile(FileName, doc, &error)) {
    loadFailed_ = true;
    ShowDbWarning(CorruptText() + "\n" + FileName + ": " + error);
    return false;
  }
  pugi::xml_node root = doc.child("BusStopsDB");
  if (!root) {
    loadFailed_ = true;
    ShowDbWarning(CorruptText() + "\n" + FileName);
    return false;
  }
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
    loadFailed_ = true;
    ShowDbWarning(Tr("Версия базы данных не поддерживается в данной программе! \n"
                     "Обновите версию ПО для работы с БД данного формата"));
    return false;
  }
  const int noId = LoadEntries(root, version, broken);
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
