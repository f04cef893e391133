/*
 * Implements dated sound messages and the list file that holds them. Each message has a playlist
 * and four date bytes, packed into one 32-bit "Date" attribute. TSoundMessages owns the messages,
 * along with Skip and Event, and reads and writes them as XML. If a read stops part-way, the list
 * remembers it, and the next SaveToFile keeps a copy of the old file before writing over it. The
 * edit window gets copies through FillListBox and hands copies back through AssignFromListBox, so
 * the list and the window never share a message.
 */
#include "model/uSoundMessages.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/LangStrings.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/Xml.h"
#include "model/uSetup.h"
#include "model/Tr.h"

std::unique_ptr<TSoundMessages> SoundMessages;

// Only the file names of the playlist items are copied. Any other state an item has is not carried
// over.
std::unique_ptr<TSoundMessage> TSoundMessage::CreateCopy(const TSoundMessage* source) {
  auto copy = std::make_unique<TSoundMessage>();
  if (!source) return copy;
  copy->StartMonth = source->StartMonth;
  copy->StartDay = source->StartDay;
  copy->EndMonth = source->EndMonth;
  copy->EndDay = source->EndDay;
  for (const auto& item : source->PlayList.Items()) copy->PlayList.AddFile(item->GetFileName());
  return copy;
}

std::uint32_t TSoundMessage::GetDateCode() const {
  // A start day of 0 means no period, so the whole code is 0 even if the other three bytes are
  // set.
  if (StartDay == 0) return 0;
  // For example, 1 March to 31 May gives (3<<24)|(1<<16)|(5<<8)|31 = 0x0301051F.
  return (std::uint32_t{StartMonth} << 24) | (std::uint32_t{StartDay} << 16) |
         (std::uint32_t{EndMonth} << 8) | EndDay;
}

void TSoundMessage::SetDateCode(std::uint32_t code) {
  // Each cast keeps the low eight bits of the shifted code. A code of 0 clears all four bytes.
  StartMonth = static_cast<std::uint8_t>(code >> 24);
  StartDay = static_cast<std::uint8_t>(code >> 16);
  EndMonth = static_cast<std::uint8_t>(code >> 8);
  EndDay = static_cast<std::uint8_t>(code);
}

std::string TSoundMessage::GetText() const {
  if (PlayList.Empty()) return Tr("Сообщение");
  std::string text;
  // Every text keeps its trailing blank, including the last one.
  for (int i = 0; i < PlayList.Count(); ++i) text += PlayList.Strings(i) + " ";
  return text;
}

void TSoundMessage::LoadFromXML(const pugi::xml_node& node) {
  PlayList.LoadFromXml(node, 2);
  auto date = xml::Attr(node, "Date");
  // A negative number in the attribute wraps around when cast to 32 bits.
  SetDateCode(date ? static_cast<std::uint32_t>(VarTextToInt(*date)) : 0);
}

void TSoundMessage::SaveToXML(pugi::xml_node parent) const {
  pugi::xml_node m = parent.append_child("Message");
  xml::SetAttr(m, "Date", static_cast<unsigned>(GetDateCode()));
  PlayList.SaveToXml(m);
}

TSoundMessages::TSoundMessages(const std::string& fileName) : FileName(fileName) { LoadFromFile(); }

bool TSoundMessages::LoadFromFile(std::string* error) {
  list_.clear();
  // A missing file gives Event 0 and Skip 1. These differ from the member defaults, so every load
  // resets them here.
  Event = 0;
  Skip = 1;
  fullyRead_ = true;
  loadError_.clear();
  if (!fsys::FileExists(FileName)) return true;
  std::string err;
  pugi::xml_document doc;
  pugi::xml_node root;
  if (xml::LoadFile(FileName, doc, &err)) {
    root = doc.child("SoundMessages");
    if (!root) err = errtext::NoElementText("SoundMessages");
  }
  // Both a file that cannot be loaded and a file without the root leave root empty. In either case
  // err holds the reason.
  fullyRead_ = static_cast<bool>(root);
  try {
    if (root) {
      // The value already set serves as the default for an absent or unusable attribute.
      if (auto skip = root.child("Skip")) Skip = VarToIntDef(xml::Attr(skip, "value"), Skip);
      if (auto event = root.child("Event")) Event = VarToIntDef(xml::Attr(event, "value"), Event);
      for (pugi::xml_node n : root.child("List").children()) {
        // Comments and text between the messages are skipped. Only elements become messages.
        if (n.type() != pugi::node_element) continue;
        auto m = std::make_unique<TSoundMessage>();
        m->LoadFromXML(n);
        list_.push_back(std::move(m));
      }
    }
  } catch (const std::exception& e) {
    // Messages pushed before the throw stay in the list.
    fullyRead_ = false;
    err = e.what();
  }
  // loadError_ is filled only here, so it stays "" after a full read.
  if (!fullyRead_) loadError_ = TrFormat(Tr("Файл звуковых сообщений прочитан не полностью: %s: %s"), {errtext::ShownPath(FileName), err});
  if (error) *error = loadError_;
  return fullyRead_;
}

bool TSoundMessages::SaveToFile() {
  std::string err;
  // A backup is needed only when the file that was read in part still exists. If keeping the copy
  // fails, nothing is written.
  if (!fullyRead_ && fsys::FileExists(FileName)) {
    if (!KeepBackupAndTell(FileName,
                           Tr("Файл звуковых сообщений был прочитан не полностью. Его прежнее содержимое сохранено в %s"),
                           Tr("Файл звуковых сообщений прочитан не полностью, и его копию сохранить не удалось: %s")))
      return false;
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("SoundMessages");
  // These element names are the ones LoadFromFile looks for.
  xml::SetAttr(root.append_child("Skip"), "value", Skip);
  xml::SetAttr(root.append_child("Event"), "value", Event);
  pugi::xml_node list = root.append_child("List");
  for (const auto& m : list_) m->SaveToXML(list);
  if (!xml::SaveFile(doc, FileName, xml::TIndent::Tab, &err)) {
    ShowError(err);
    return false;
  }
  // After a successful write, the file matches the list, so the next save needs no backup.
  fullyRead_ = true;
  return true;
}

TSoundMessage* TSoundMessages::GetItem(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
  return list_[static_cast<std::size_t>(i)].get();
}

void TSoundMessages::FillListBox(TSoundMessageLines& lines) const {
  lines.clear();
  // Each line owns its own copy, so editing a line never touches the list.
  for (const auto& m : list_) lines.push_back({m->GetText(), TSoundMessage::CreateCopy(m.get())});
}

void TSoundMessages::AssignFromListBox(const TSoundMessageLines& lines) {
  list_.clear();
  // A line whose Message is null becomes an empty message through CreateCopy.
  for (const auto& line : lines) list_.push_back(TSoundMessage::CreateCopy(line.Message.get()));
}

void InitSoundMessages() {
  // Setup must already exist, since ".\" is resolved against its working folder.
  SoundMessages = std::make_unique<TSoundMessages>(Setup->GetFullPath(".\\SoundMessages.cfg"));
  if (!SoundMessages->FullyRead()) ShowError(SoundMessages->LoadError());
}
