// What the video playlist dialog does to a list, without the window: moving a
// block of lines, the line a chosen file adds, the file a line plays, and
// reading and writing a list file.
#pragma once

#include <string>
#include <vector>

#include "model/VideoPlayList.h"

// The schedule a stop's item gets: the whole year, the whole day, once.
extern const char* const kStopVideoSchedule;  // "!01011231(00002400:1)"

// Moves the selected lines (indices in ascending order) together by delta
// (-1 or +1) as one block starting at the first selected line plus delta.
// Nothing moves, and false is returned, when the block would leave the list.
// On success selected holds the lines' new places.
bool MoveVideoBlock(TVideoPlayList& list, std::vector<int>& selected, int delta);

// The line for a chosen file: relative to the chooser's root when the file
// lies in it (case ignored), with the stop schedule for a stop's list.
std::string VideoLineForFile(const std::string& file, const std::string& root, bool stopList);
// Why the name a chosen file is stored under (the line of VideoLineForFile
// without its schedule) cannot stand in a list line: "!" begins the line's
// schedule and a line break ends the line. The message names the file and
// the character; "" when the name fits.
std::string VideoNameRefusal(const std::string& file, const std::string& root);
// The file a line's name plays: ".jpg" (case ignored) from the image folder,
// anything else from the video folder.
std::string VideoItemPath(const std::string& fileName, const std::string& videoDir,
                          const std::string& imagesDir);

// Reads a list file: the whole file first, so a malformed line (a play count
// that is not a number) leaves the list as it was and sets *error to a text
// naming the line's number. Blank lines are skipped.
bool LoadVideoListFile(const std::string& path, TVideoPlayList& list, std::string* error);
// Every line followed by CR LF, written crash-safely.
bool SaveVideoListFile(const std::string& path, const TVideoPlayList& list, std::string* error);
