// Dated sound messages: announcements valid from one day of the year to
// another, repeated while the bus runs, with the number of stops skipped
// between repeats and the stop event at which they play. The program keeps
// one list, read at start-up from "SoundMessages.cfg" in the working folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "model/PlayList.h"

class TSoundMessage {
 public:
  TSoundMessage() = default;  // an empty playlist, no period
  virtual ~TSoundMessage() = default;
  // A copy made from the file names of the source's items (an item that is
  // not a plain file becomes an empty, invalid item) and its four date bytes;
  // an empty message for a null source.
  static std::unique_ptr<TSoundMessage> CreateCopy(const TSoundMessage* source);

  // Start month in bits 24..31, start day 16..23, end month 8..15, end day
  // 0..7; 0 when the start day is 0 (no period).
  std::uint32_t GetDateCode() const;
  void SetDateCode(std::uint32_t code);
  // The display texts of the items, each followed by a blank; "Сообщение"
  // for an empty playlist.
  std::string GetText() const;

  // Reads the node's children as playlist items and its "Date" (absent: 0).
  // Raises EConvertError when "Date" is not a number.
  void LoadFromXML(const pugi::xml_node& node);
  // Adds a "Message" element holding the date and the playlist to the parent.
  void SaveToXML(pugi::xml_node parent) const;

  TPlayList PlayList;
  std::uint8_t StartMonth = 0, StartDay = 0, EndMonth = 0, EndDay = 0;
};

// One line of the list the sound messages window edits: the text shown and
// the message copy the line holds.
struct TSoundMessageLine {
  std::string Text;
  std::unique_ptr<TSoundMessage> Message;
};
using TSoundMessageLines = std::vector<TSoundMessageLine>;

class TSoundMessages {
 public:
  // Reads the file at once (see LoadFromFile).
  explicit TSoundMessages(const std::string& fileName);

  // Empties the list, then reads FileName. Without the file: no messages,
  // Skip 1, Event 0. False, with *error set, when the file exists but could
  // not be read in full; the messages read before the fault stay, and the
  // next save over the file keeps a copy of it first.
  bool LoadFromFile(std::string* error = nullptr);
  // Writes the list to FileName crash-safely; false (and the user told
  // through the message sink) when it cannot be written.
  bool SaveToFile();
  bool FullyRead() const { return fullyRead_; }
  // What went wrong in the last LoadFromFile, "" when it was read in full.
  const std::string& LoadError() const { return loadError_; }

  int Count() const { return static_cast<int>(list_.size()); }
  // Message i; std::out_of_range outside the list.
  TSoundMessage* GetItem(int i) const;

  // Fills the lines with the text and a copy of each message, in order.
  void FillListBox(TSoundMessageLines& lines) const;
  // Replaces the messages with copies of the messages the lines hold.
  void AssignFromListBox(const TSoundMessageLines& lines);

  std::int32_t Skip = 0;
  std::int32_t Event = 2;  // 0 departure towards the stop, 2 at the stop
  std::string FileName;

 private:
  std::vector<std::unique_ptr<TSoundMessage>> list_;
  bool fullyRead_ = true;
  std::string loadError_;
};

// The program-wide list, made at start-up after the settings exist.
extern std::unique_ptr<TSoundMessages> SoundMessages;
// Start-up: reads ".\SoundMessages.cfg" of the working folder of Setup into
// SoundMessages; a file not read in full is told through the message sink.
void InitSoundMessages();
