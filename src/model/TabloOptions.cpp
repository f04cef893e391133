/*
 * Holds the installation's board and program options as globals and fills them from "Tablo.ini".
 * InitOptions fixes the order: ResetOptions sets the defaults, LoadTabloIni reads over them when
 * the file exists, and only then is UseVideo copied from UseDisplay. The file's Version key picks
 * the reader. Version 2 has a Settings section plus one "TabloN" section per board; any other
 * value reads the older layout, which keeps board widths in Settings. Most reads pass the current
 * value as their default, so a missing key leaves it unchanged.
 */
#include "model/TabloOptions.h"

#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/IniFile.h"

std::array<std::uint8_t, kBoardCount> TabloLength{};
std::array<std::uint8_t, kBoardCount> TabloHeight{};
std::array<std::string, kBoardCount> TabloName;
std::array<bool, kBoardCount> TabloIsInner{};
std::array<bool, kBoardCount> TabloColor{};
std::array<bool, kBoardCount> TabloBgColor{};
std::array<bool, kBoardCount> TabloNumberSofit{};
std::array<std::uint8_t, kBoardCount> TabloSofitWidth{};

std::uint8_t Device = 2;
std::int32_t UseSofits = 0;
bool SoundCond = false;
bool UseCalendar = false;
bool UseAddScript = false;
bool UseExtSound = false;
bool UseDisplay = false;
bool Server = false;
bool UseFlipScript = false;
bool UseStopScript = false;
bool UseSpCity = false;
std::array<std::int32_t, 6> PreferedFont{-1, -1, -1, -1, -1, -1};
bool UseVideo = false;
bool UseCourse = false;

namespace {

bool IsCourseDevice(int d) { return d == 3 || d == 31 || d == 32; }

void LoadVersion2(const TIniFile& ini) {
  const std::string s = "Settings";
  SoundCond = ini.ReadBool(s, "SoundCond", SoundCond);
  UseSofits = static_cast<std::int32_t>(ini.ReadInteger(s, "UseSofits", UseSofits));
  UseAddScript = ini.ReadBool(s, "UseAddScript", UseAddScript);
  Device = static_cast<std::uint8_t>(ini.ReadInteger(s, "Device", Device));
  // This sets UseCourse but never clears it; only ResetOptions turns it off.
  if (IsCourseDevice(Device)) UseCourse = true;
  UseCalendar = ini.ReadBool(s, "UseCalendar", UseCalendar);
  UseExtSound = ini.ReadBool(s, "UseExtSound", UseExtSound);
  UseDisplay = ini.ReadBool(s, "UseDisplay", UseDisplay);
  Server = ini.ReadBool(s, "Server", Server);
  UseFlipScript = ini.ReadBool(s, "UseFlipScript", UseFlipScript);
  UseStopScript = ini.ReadBool(s, "UseStopScript", UseStopScript);
  UseSpCity = ini.ReadBool(s, "UseSpCity", UseSpCity);
  static const char* kFontKeys[6] = {"PreferedFont8",  "PreferedFont16", "PreferedFont24",
                                     "PreferedFont32", "PreferedFont40", "PreferedFont64"};
  for (int k = 0; k < 6; ++k)
    PreferedFont[k] = static_cast<std::int32_t>(ini.ReadInteger(s, kFontKeys[k], PreferedFont[k]));

  for (int i = 0; i < kBoardCount; ++i) {
    const std::string b = "Tablo" + std::to_string(i);
    TabloLength[i] = static_cast<std::uint8_t>(ini.ReadInteger(b, "Length", TabloLength[i]));
    TabloHeight[i] = static_cast<std::uint8_t>(ini.ReadInteger(b, "Height", TabloHeight[i]));
    // Color and BgColor default to false rather than to the current value, so a missing key turns
    // them off.
    TabloColor[i] = ini.ReadBool(b, "Color", false);
    TabloBgColor[i] = ini.ReadBool(b, "BgColor", false);
    TabloIsInner[i] = ini.ReadBool(b, "IsInner", TabloIsInner[i]);
    TabloName[i] = ini.ReadString(b, "Name", TabloName[i]);
    // A board with no height counts as absent: its length becomes 0 whatever the file says.
    if (TabloHeight[i] == 0) TabloLength[i] = 0;
    TabloSofitWidth[i] = static_cast<std::uint8_t>(ini.ReadInteger(b, "SofitWidth", 0));
    TabloNumberSofit[i] = ini.ReadBool(b, "NumberSofit", false);
    // UseSofits was read before this loop. A number-sofit board or sofits turned off zero the side
    // width, and with sofits off no board keeps a number sofit.
    if (TabloNumberSofit[i] || UseSofits == 0) TabloSofitWidth[i] = 0;
    if (UseSofits == 0) TabloNumberSofit[i] = false;
  }
}

void LoadOlderLayout(const TIniFile& ini) {
  const std::string s = "Settings";
  static const char* kWidthKeys[3] = {"Front", "Side", "Back"};
  for (int k = 0; k < 3; ++k)
    TabloLength[k] = static_cast<std::uint8_t>(2 * ini.ReadInteger(s, kWidthKeys[k], TabloLength[k] / 2));
  // Only the saloon board's length and colour are read here; heights and boards 4..7 keep their
  // current values.
  TabloLength[3] = static_cast<std::uint8_t>(ini.ReadInteger(s, "Inner", TabloLength[3]));
  TabloColor[3] = ini.ReadBool(s, "ClrInner", TabloColor[3]);
  SoundCond = ini.ReadBool(s, "SoundCond", SoundCond);
  UseSofits = static_cast<std::int32_t>(ini.ReadInteger(s, "UseSofits", UseSofits));
  UseAddScript = ini.ReadBool(s, "UseAddScript", UseAddScript);
}

}  // namespace

void ResetOptions() {
  static const char* kNames[kBoardCount] = {
      "Лобовое табло",          "Боковое табло",          "Заднее табло",
      "Салонное табло",         "Дополнительное табло 1", "Дополнительное табло 2",
      "Дополнительное табло 3", "Дополнительное табло 4"};
  // Front, side and rear boards default to height 2, the others to 1. Every length starts at 0, so
  // no board is present until the file gives one.
  static const std::uint8_t kHeights[kBoardCount] = {2, 2, 2, 1, 1, 1, 1, 1};
  UseCourse = false;
  Device = 2;
  for (int i = 0; i < kBoardCount; ++i) {
    TabloLength[i] = 0;
    TabloHeight[i] = kHeights[i];
    TabloName[i] = enc::FromUtf8(kNames[i]);
    // Board 3, the saloon board, is the inner one, and only the front board has a number sofit by
    // default.
    TabloIsInner[i] = i == 3;
    TabloNumberSofit[i] = i == 0;
    TabloColor[i] = false;
    TabloBgColor[i] = false;
    TabloSofitWidth[i] = 0;
  }
  SoundCond = UseAddScript = UseCalendar = UseExtSound = UseDisplay = Server = UseVideo = false;
  UseFlipScript = UseStopScript = UseSpCity = false;
  UseSofits = 0;
  PreferedFont.fill(-1);
}

void LoadTabloIni(const std::string& fileName) {
  TIniFile ini(fileName);
  // Any version other than 2 goes to the older layout, including a missing key, which reads as 1.
  if (ini.ReadInteger("Version", "Version", 1) == 2)
    LoadVersion2(ini);
  else
    LoadOlderLayout(ini);
}

void InitOptions(const std::string& programDir) {
  ResetOptions();
  std::string path = programDir + "\\Tablo.ini";
  if (fsys::FileExists(path)) LoadTabloIni(path);
  // This is copied after loading because neither loader touches UseVideo.
  UseVideo = UseDisplay;
}
