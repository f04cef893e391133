// The message database window's lines in and out: the message lines of a
// route or project become messages of the database (checked in the window),
// and the checked messages become lines again.
#pragma once

#include <string>
#include <vector>

class TMessageDB;
class TMessageElement;

// The message of each line, in line order: the database's message of the
// line's GUID, or the parsed message added to the database. A line without a
// valid GUID becomes a new message (new GUID) with the whole line as its
// text, so no line is lost. Empty lines are no messages.
std::vector<TMessageElement*> TakeMessageLines(TMessageDB& db, const std::vector<std::string>& lines);

// The message lines of the checked messages, in the given order.
std::vector<std::string> MessageLines(const std::vector<const TMessageElement*>& checked);
