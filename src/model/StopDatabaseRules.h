// What the stop database window does to the database, without the window:
// the name filter, the import of a folder of sound files, and taking the
// leading "*" off imported names.
#pragma once

#include <string>
#include <vector>

#include "model/BusStopDescription.h"

class TBusStopsDB;
class TSetup;

// The filter as the window keeps it: the typed text upper-cased.
std::string StopFilterKey(const std::string& text);
// Indices, in database order, of the entries whose upper-cased first-language
// name contains the key (every entry for an empty key).
std::vector<int> FilterStops(const TBusStopsDB& db, const std::string& filterKey);
// The first position in the filtered list whose name equals name exactly; -1.
int FindListedName(const TBusStopsDB& db, const std::vector<int>& listed, const std::string& name);

// Adds a stop for every ".mp3" or ".wav" file (case ignored) of the folder,
// not of its sub-folders, with the file's path relative to the working folder
// (AddFromPath: only sound files no stop uses yet). The number added.
int ImportSoundFolder(TBusStopsDB& db, const std::string& folder, const TSetup& setup);

// The names that taking the leading "*" off these entries would give to a
// stop that already has them (an entry of the database, or one of these
// renamed before it), each once, in order: the merges to ask about first.
std::vector<std::string> AsteriskMerges(const TBusStopsDB& db,
                                        const std::vector<TBusStopDescriptionPtr>& entries);

// Takes the leading "*" off each entry's name, unless no stop name would be
// left. Each renamed entry goes through Rename, so an equal name merges; with
// merge false an entry whose new name some stop already has keeps its "*"
// instead. Yields, per given entry, the entry that holds it afterwards.
std::vector<TBusStopDescriptionPtr> StripLeadingAsterisk(
    TBusStopsDB& db, const std::vector<TBusStopDescriptionPtr>& entries, bool merge = true);
