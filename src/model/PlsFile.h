// ".pls" playlist files of the playlist frame: plain text, code page 1251,
// one stored item per line (TPlaylistItem::ToText), lines ended by CR LF.
// Adding a chosen name to a playlist expands such a file in place, nested
// lists included.
#pragma once

#include <string>
#include <vector>

#include "model/PlayList.h"

// The stop-name choices of the sound chooser (":C", ":N", ":C2", ":N2",
// ":C3", ":N3"): placeholders, not files.
bool IsStopNameChoice(const std::string& name);

// The items a name chosen in the sound chooser adds to a playlist, appended
// to items: nothing for an empty name; a stop-name choice as its placeholder;
// a name whose extension is exactly ".pls" expanded line by line (a nested
// ".pls" in the "." form lies in the working folder, as every "." name of a
// list does; one without a folder lies in the list's own folder);
// any other name as a file made relative to workDir. A list that names
// itself, or a cycle of lists, is expanded once and the user told once; an
// unreadable list is reported and skipped. False when something was reported.
bool AddChosenName(const std::string& name, const std::string& workDir,
                   std::vector<TPlaylistItemPtr>& items);

// The text of a ".pls" file for these items.
std::string PlsText(const std::vector<TPlaylistItemPtr>& items);
// Writes it crash-safely; false with *error set when the file was not written.
bool SavePlsFile(const std::string& path, const std::vector<TPlaylistItemPtr>& items,
                 std::string* error = nullptr);
