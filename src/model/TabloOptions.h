// Board and program options of the installation, read once at start-up from
// "Tablo.ini" in the program folder and constant afterwards. The file is never
// written. Board 0 is the front board, 1 side, 2 rear, 3 saloon, 4..7 extra.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kBoardCount = 8;

extern std::array<std::uint8_t, kBoardCount> TabloLength;   // units of 8 columns; 0 = absent
extern std::array<std::uint8_t, kBoardCount> TabloHeight;   // units of 8 rows
extern std::array<std::string, kBoardCount> TabloName;      // code page 1251
extern std::array<bool, kBoardCount> TabloIsInner;
extern std::array<bool, kBoardCount> TabloColor;
extern std::array<bool, kBoardCount> TabloBgColor;
extern std::array<bool, kBoardCount> TabloNumberSofit;
extern std::array<std::uint8_t, kBoardCount> TabloSofitWidth;  // dot columns of each side field

extern std::uint8_t Device;  // 2 colour format; 3, 31, 32 format 03
extern std::int32_t UseSofits;
extern bool SoundCond;
extern bool UseCalendar;
extern bool UseAddScript;
extern bool UseExtSound;
extern bool UseDisplay;
extern bool Server;
extern bool UseFlipScript;
extern bool UseStopScript;
extern bool UseSpCity;
// Preferred fonts for text lines 8, 16, 24, 32, 40 and 64 dots high; -1 = none.
extern std::array<std::int32_t, 6> PreferedFont;

// Derived: a copy of UseDisplay taken after reading; and the direction data of
// stop zones, on when a version-2 file names device 3, 31 or 32.
extern bool UseVideo;
extern bool UseCourse;

// Sets every option to its default.
void ResetOptions();
// Reads one "Tablo.ini" over the current values (both layouts).
void LoadTabloIni(const std::string& fileName);
// Start-up: defaults, then programDir + "\Tablo.ini" when it exists, then UseVideo.
void InitOptions(const std::string& programDir);
