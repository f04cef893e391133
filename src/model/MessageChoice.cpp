/*
 * Turns message lines into database messages and back: each line is parsed, matched by GUID
 * against the database or added to it, and the chosen messages are written out with ToText.
 */
#include "model/MessageChoice.h"

#include <memory>
#include <utility>

#include "model/Assert.h"
#include "model/MessageDB.h"

std::vector<TMessageElement*> TakeMessageLines(TMessageDB& db, const std::vector<std::string>& lines) {
  std::vector<TMessageElement*> chosen;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    std::unique_ptr<TMessageElement> parsed;
    try {
      parsed = TMessageElement::CreateFromLine(line);
    } catch (const EConvertError&) {
      parsed = std::make_unique<TMessageElement>();
      parsed->Text = line;
    }
    // Two lines with one GUID yield the same message twice.
    if (TMessageElement* known = db.FindByGuid(parsed->ID)) {
      chosen.push_back(known);
      continue;
    }
    // The pointer is taken before the move, which empties parsed; the database then owns the
    // object.
    chosen.push_back(parsed.get());
    db.Add(std::move(parsed));
  }
  return chosen;
}

std::vector<std::string> MessageLines(const std::vector<const TMessageElement*>& checked) {
  std::vector<std::string> lines;
  for (const TMessageElement* e : checked)
    if (e) lines.push_back(e->ToText());
  return lines;
}
