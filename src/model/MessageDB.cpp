/*
 * Keeps one list of GUID-tagged messages in a file-local shared state, so every TMessageDB
 * instance sees the same list, cursor and load status. Messages are added, removed and looked up
 * by GUID, and a cursor walk runs First, then HasNext before each Next. LoadFromFile fills the
 * list from a MessagesDB XML file and records whether the file was read whole, in part or not at
 * all. SaveToFile uses that record to refuse or back up before writing the list back.
 */
#include "model/MessageDB.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/SafeFile.h"
#include "model/Xml.h"
#include "model/Tr.h"

namespace {

struct TShared {
  std::vector<std::unique_ptr<TMessageElement>> list;
  int cursor = -2;  // -2: no walk started; -1: before the first element
  std::string partialFile;  // the file last loaded only in part
  std::string failedFile;   // the file last found unreadable: never saved over
  int skipped = 0;          // broken entries of the last load
};

TShared& Shared() {
  static TShared s;
  return s;
}

}  // namespace

TMessageElement::TMessageElement() : ID(NewGuid()) {}

std::unique_ptr<TMessageElement> TMessageElement::CreateWith(const std::string& text,
                                                             const std::string& guidText) {
  auto e = std::make_unique<TMessageElement>();
  e->ID = StringToGuidOrThrow(guidText);
  e->Text = text;
  return e;
}

std::unique_ptr<TMessageElement> TMessageElement::CreateFromLine(const std::string& line) {
  // Characters 0-37 are the GUID text and character 38 the separator, so a 39-character line gives
  // empty text, and a line shorter than 38 passes all of itself as GUID text.
  auto e = CreateWith(line.size() > 39 ? line.substr(39) : std::string(), line.substr(0, 38));
  return e;
}

std::string TMessageElement::ToText() const { return GuidToString(ID) + " " + Text; }

TMessageDB& TMessageDB::GetDefault() {
  static TMessageDB db;
  return db;
}

void TMessageDB::Add(std::unique_ptr<TMessageElement> element) {
  if (element) Shared().list.push_back(std::move(element));
}

std::unique_ptr<TMessageElement> TMessageDB::Remove(TMessageElement* element) {
  auto& l = Shared().list;
  auto it = std::find_if(l.begin(), l.end(), [&](const auto& p) { return p.get() == element; });
  if (it == l.end()) return nullptr;
  std::unique_ptr<TMessageElement> out = std::move(*it);
  int pos = static_cast<int>(it - l.begin());
  l.erase(it);
  // Keeps the walk on course: with the cursor at 2, removing position 1 moves it to 1, so the next
  // HasNext lands on position 2, the element that was third; removing the current element likewise
  // makes HasNext yield the one after it.
  if (Shared().cursor >= pos) --Shared().cursor;
  return out;
}

void TMessageDB::Clear() {
  Shared().list.clear();
  // A cleared list needs First again before a walk.
  Shared().cursor = -2;
}

int TMessageDB::Count() const { return static_cast<int>(Shared().list.size()); }

TMessageElement* TMessageDB::Items(int index) const {
  auto& l = Shared().list;
  return index >= 0 && index < static_cast<int>(l.size()) ? l[index].get() : nullptr;
}

TMessageElement* TMessageDB::FindByGuid(const TGUID& id) const {
  for (const auto& e : Shared().list)
    if (e->ID == id) return e.get();
  return nullptr;
}

void TMessageDB::First() { Shared().cursor = -1; }

bool TMessageDB::HasNext() {
  auto& s = Shared();
  if (s.cursor < -1) return false;
  if (s.cursor + 1 >= static_cast<int>(s.list.size())) {
    // Parks the cursor past the end, so Next yields nullptr until First is called again.
    s.cursor = static_cast<int>(s.list.size());
    return false;
  }
  ++s.cursor;
  return true;
}

TMessageElement* TMessageDB::Next() const {
  auto& s = Shared();
  return s.cursor >= 0 && s.cursor < static_cast<int>(s.list.size()) ? s.list[s.cursor].get()
                                                                     : nullptr;
}

bool TMessageDB::FullyRead() const { return Shared().partialFile.empty() && Shared().failedFile.empty(); }

bool TMessageDB::LoadFailed() const { return !Shared().failedFile.empty(); }

int TMessageDB::SkippedEntries() const { return Shared().skipped; }

bool TMessageDB::LoadFromFile(const std::string& fileName) {
  Clear();
  auto& s = Shared();
  // Status from an earlier load is dropped, so FullyRead and LoadFailed describe only this file.
  s.partialFile.clear();
  s.failedFile.clear();
  s.skipped = 0;
  if (fsys::IsDanglingLink(fsys::NativePath(fileName))) {
    s.failedFile = fileName;
    return false;
  }
  // A missing file counts as a fresh, empty database read whole.
  if (!fsys::FileExists(fileName)) return true;
  pugi::xml_document doc;
  pugi::xml_node root;
  if (xml::LoadFile(fileName, doc)) root = doc.child("MessagesDB");
  if (!root) {
    s.failedFile = fileName;
    return false;
  }
  // A broken entry costs only itself: the messages after it are read.
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    // Comments and text between entries are neither read nor counted as broken, and element names
    // are not checked.
    if (n.type() != pugi::node_element) continue;
    auto guid = xml::Attr(n, "GUID");
    auto text = xml::Attr(n, "Text");
    auto id = guid ? StringToGuid(*guid) : std::nullopt;
    if (!id || !text) {
      ++s.skipped;
      continue;
    }
    auto e = std::make_unique<TMessageElement>();
    e->ID = *id;
    e->Text = *text;
    // Duplicate GUIDs in the file are all kept; FindByGuid then finds the first.
    Add(std::move(e));
  }
  if (s.skipped > 0) s.partialFile = fileName;
  return s.skipped == 0;
}

bool TMessageDB::SaveToFile(const std::string& fileName) {
  std::string err;
  auto& s = Shared();
  if (!s.failedFile.empty() && AnsiSameText(s.failedFile, fileName)) {
    ShowError(TrFormat(Tr("Файл сообщений \"%s\" не удалось прочитать, поэтому он не перезаписан, чтобы не "
                           "потерять сообщения. Восстановите файл или выберите другую рабочую папку."),
                        {errtext::ShownPath(fileName)}));
    return false;
  }
  if (!s.partialFile.empty() && AnsiSameText(s.partialFile, fileName) &&
      fsys::FileExists(fileName)) {
    if (!KeepBackupAndTell(fileName,
                           Tr("Файл сообщений был прочитан не полностью. Его прежнее содержимое сохранено в %s"),
                           Tr("Файл сообщений прочитан не полностью, и его копию сохранить не удалось: %s")))
      return false;
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("MessagesDB");
  for (const auto& e : s.list) {
    pugi::xml_node m = root.append_child("Message");
    xml::SetAttr(m, "GUID", GuidToString(e->ID));
    xml::SetAttr(m, "Text", e->Text);
  }
  if (!xml::SaveFile(doc, fileName, xml::TIndent::Tab, &err)) {
    ShowError(err);
    return false;
  }
  // A later save to the same name then needs no second backup; saving under another name leaves
  // the status as it was.
  if (AnsiSameText(s.partialFile, fileName)) s.partialFile.clear();
  return true;
}
