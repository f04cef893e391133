// The program-wide database of text messages ("messages.db" in the working
// folder). Routes refer to a message by a message line: the 38-character
// GUID text, a blank, the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/Guid.h"

class TMessageElement {
 public:
  TMessageElement();  // empty text, a new GUID
  // Raises EConvertError when the GUID text is malformed.
  static std::unique_ptr<TMessageElement> CreateWith(const std::string& text,
                                                     const std::string& guidText);
  // GUID from characters 1-38, text from character 40 on.
  static std::unique_ptr<TMessageElement> CreateFromLine(const std::string& line);
  std::string ToText() const;

  std::string Text;
  TGUID ID;
};

// Every instance works on the one program-wide list and its one cursor.
class TMessageDB {
 public:
  static TMessageDB& GetDefault();

  void Add(std::unique_ptr<TMessageElement> element);
  // Takes the element out of the list and hands it to the caller.
  std::unique_ptr<TMessageElement> Remove(TMessageElement* element);
  void Clear();
  int Count() const;
  TMessageElement* Items(int index) const;
  TMessageElement* FindByGuid(const TGUID& id) const;

  void First();
  bool HasNext();
  TMessageElement* Next() const;

  // Clears the list, then reads the file when it exists. A broken entry is
  // skipped and the ones after it are read; the file is then remembered as
  // read in part. A file that cannot be read at all (not XML, no
  // "MessagesDB" root, a symbolic link to a missing file) is remembered as
  // failed. Returns false unless the file was missing or read whole.
  bool LoadFromFile(const std::string& fileName);
  // Writes the whole list crash-safely. Refused, with a message, over a file
  // that failed to load; over a file read in part a copy of it is kept first
  // under a free backup name and the user is told.
  bool SaveToFile(const std::string& fileName);

  bool FullyRead() const;
  bool LoadFailed() const;
  // How many broken entries the last load skipped.
  int SkippedEntries() const;
};
