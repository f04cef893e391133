// ".pls" playlist files of the playlist frame: plain text, code page 1251,
// one stored item per line (TPlaylistItem::ToText), lines ended by CR LF.
// Adding a chosen name to a playlist expands such a file in place, nested
// lists included.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/PlayList.h"

// The stop-name choices of the sound chooser (":C", ":N", ":C2", ":N2",
// ":C3", ":N3"): placeholders, not files.
bool IsStopNameChoice(const std::string& name);

// The most sounds one ".pls" list may add, nested lists included: more than
// one event can ever carry to the unit. The unit's event table keeps an
// event's text in at most 65535 bytes, and every sound takes a line of at
// least 14 bytes there ("P", a device name of eight or more characters and
// ".mp3", CR).
inline constexpr std::size_t kMaxPlsSounds = 65535 / 14;
// The most times the lists of one expansion may name nested lists in all.
// A list that fits needs far fewer (each list is expanded once however often
// it is named, and every name of a list that is not empty adds a sound);
// this only stops lists that name one another in cycles from keeping an
// expansion going.
inline constexpr std::size_t kMaxPlsReferences = 65536;

// The most lists of one expansion open at once: the chosen list and the
// lists nested in it, one in the next. Real lists nest a few levels; the
// bound keeps a chain of lists, each naming the next, from going deeper
// than the walk may.
inline constexpr std::size_t kMaxPlsDepth = 256;

// The items a name chosen in the sound chooser adds to a playlist, appended
// to items: nothing for an empty name; a stop-name choice as its placeholder;
// a name whose extension is exactly ".pls" expanded line by line (a nested
// ".pls" in the "." form lies in the working folder, as every "." name of a
// list does; one without a folder lies in the list's own folder);
// any other name as a file made relative to workDir. Each list is read once,
// however often it is named. A list that names itself, or a cycle of lists,
// is expanded once and the user told once; the lists that cannot be read
// are skipped and named in one message. A list that would add more than
// kMaxPlsSounds items, name nested lists more than kMaxPlsReferences times
// or nest them deeper than kMaxPlsDepth, adds nothing and is reported by
// name. False when something was reported.
bool AddChosenName(const std::string& name, const std::string& workDir,
                   std::vector<TPlaylistItemPtr>& items);

// The text of a ".pls" file for these items.
std::string PlsText(const std::vector<TPlaylistItemPtr>& items);
// Writes it crash-safely; false with *error set when the file was not written.
bool SavePlsFile(const std::string& path, const std::vector<TPlaylistItemPtr>& items,
                 std::string* error = nullptr);
