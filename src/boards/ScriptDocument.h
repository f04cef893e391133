// Script documents: the XML form in which a stop keeps its board scripts in
// the route file, in which templates and script files ("*.prg", "flip.prg",
// "stop.prg") are stored, and in which the script service's operations take
// and give scripts.
//
// Text in memory: code page 1251 XML without declaration; files are UTF-8.
//   <TabloScripts>
//     <FontsList><Font Name="8x8" Number="0"/>...</FontsList>
//     <Script><Element Type="Block" Command="Название остановки" .../></Script>
//   </TabloScripts>
// "Busstop" is read as a root name too. The "Number" of a font is the font
// number used in the "/F" codes of the document's texts; on reading, every
// "/F" code is rewritten to the number the font of that name has now.
//
// The reader and writer work on the script service's tree, font set and font
// map. Callers go through TScriptService::LoadScripts and SaveScripts, which
// call these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "boards/MyFont.h"

class TScriptService;

// Reads a document from a file, or from xmlText when fileName is empty, into
// the service's tree (appending its events when clear is false). Both empty:
// the default script. A missing file gives false without a message; a
// document that cannot be read gives false with one, the tree untouched.
bool ReadScriptDocument(TScriptService& service, const std::string& fileName,
                        const std::string& xmlText, bool clear);
// Writes the service's tree as a document: into xmlText always, and to the
// file (crash-safely) when fileName is not empty. False when the file could
// not be written. Leaves the font map the identity.
bool WriteScriptDocument(TScriptService& service, const std::string& fileName,
                         std::string& xmlText);
// Makes the service's tree what reading back the text WriteScriptDocument
// prints from it gives (the items' effects taken from their captions, font
// codes through the printed font list, the fields the reader sets), without
// printing and parsing that text; the tree is then as LoadScripts leaves it
// for that text, as far as its printed fields and what a compile reads go.
// False, with the tree untouched, where reading the text could not be
// matched so: a value with a byte the text does not keep, a node the reader
// would place or type otherwise, a text the reader refuses.
bool ReadBackWrittenTree(TScriptService& service);
// The boards (bit b for board b) whose record in events 0 to 2 may not be
// empty once the document is compiled, from a look at its text alone: a
// board left out has none for certain, so a walk over many scripts need
// compile only those that name a board it looks for. Every board is named
// where the text is not plainly the writer's (a board without "Tablo", a
// value with an escape, an event placed below the events' level, anything
// other than elements).
std::uint32_t BoardsThatMayPlay(std::string_view xmlText);
// Rewrites the "/F" codes of a text through a font map: code f becomes
// fontSlot[f & 63] | (f & 192), the line and spacing bits kept.
std::string RemapFontCodes(std::string_view text,
                           const std::array<std::uint8_t, kMaxFonts>& fontSlot);
