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

  // Clears the list, then reads the file when it exists. A file that fails
  // part-way keeps the messages read before the fault; it is then remembered
  // as not fully read. Returns false when the file exists but was not fully read.
  bool LoadFromFile(const std::string& fileName);
  // Writes the whole list crash-safely. Over a file that was not fully read,
  // a copy of that file is kept first as "<name>.bak" and the user is told.
  bool SaveToFile(const std::string& fileName);

  bool FullyRead() const;
};
