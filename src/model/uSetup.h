// The program's one settings object: the folders it works with, the sound
// templates of the stop events, the per-board script templates, the
// brightness table of the boards, the language count and pause of board
// texts and the calendar's skip count. It lives in two files: "Peltrano.ini"
// in the program folder (version and working folder, plus an older form of
// every setting that is read but never written) and "Setup.cfg" in the
// working folder (XML, everything else). The board and program options of
// "Tablo.ini" must be read first: reading "Setup.cfg" depends on which boards
// are inner boards and on the options.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/SoundTemplate.h"
#include "model/TabloOptions.h"

constexpr int kTemplateEvents = 4;  // departure, approaching, at the stop, final stop
constexpr int kTemplateSlots = 10;

// One template text line and the time that goes with it (0 = not shown).
struct TTemplateStr {
  std::string S;
  std::int32_t Time = 0;
  friend bool operator==(const TTemplateStr&, const TTemplateStr&) = default;
};

// The template of one board, from which a stop's board scripts are made.
struct TScriptTemplate {
  std::uint8_t Type = 0;     // 0 = no template
  std::uint8_t Options = 0;  // option n is bit n; options 0..4 are used
  // [event][language][slot]
  std::array<std::array<std::array<TTemplateStr, kTemplateSlots>, 3>, kTemplateEvents> Str{};
  // Colour words, four decimal digits: text colour index, background colour index.
  std::string NumberColor, StopColor, ListColor;
  friend bool operator==(const TScriptTemplate&, const TScriptTemplate&) = default;
};

// The built-in template line of inner boards (language 0, slots 0..4), "" elsewhere.
std::string DefaultTemplateLine(int event, int language, int slot);

class TBrightnessTab {
 public:
  std::array<std::uint8_t, 16> Light{};
  std::array<std::uint8_t, 24> Clock{};
  std::uint8_t Speed = 0;
  std::array<std::uint8_t, 8> Control{};  // each 0, 1 or 2
  std::uint8_t FixedValue = 0;

  // The device's 48-byte brightness block: Light, Speed, FixedValue, a byte
  // with bit i set for Control[i] = 1, one for Control[i] = 2, Clock, four zeros.
  std::array<std::uint8_t, 48> GetBytes() const;
  friend bool operator==(const TBrightnessTab&, const TBrightnessTab&) = default;
};

class TSetup {
 public:
  // appDir is the program folder (the current folder at start-up). Sets the
  // defaults under it, then Load.
  explicit TSetup(const std::string& appDir);

  // Reads "Peltrano.ini" and, for version 2, "Setup.cfg"; problems in
  // "Setup.cfg" are told through the message sink.
  void Load();
  // Reads WorkDir + "\Setup.cfg". False, with nothing changed, when the file
  // is missing, not well-formed or has no root "Setup". Parts that cannot be
  // read (a missing or wrong "Index", a value that is not a number) are
  // skipped and described in *problems; the file is then remembered as not
  // fully read, and the next SaveCfg keeps a copy of it first.
  bool LoadCfg(std::string* problems = nullptr);
  // Writes version 2 and the working folder into "Peltrano.ini" (its other
  // keys stay), then "Setup.cfg" when withCfg. False, with the user told
  // through the message sink, when a file cannot be written.
  bool Save(bool withCfg);
  bool SaveCfg();

  // Sets the working folder and the script files in it, and reloads the
  // program-wide message database from folder + "\messages.db" (one not
  // read in full is told through the message sink).
  void SetWorkDir(const std::string& folder);
  // Sets the output folder and saves everything.
  bool SetOutDir(const std::string& folder);

  // ".\x" -> WorkDir + "\x"; any other path unchanged.
  std::string GetFullPath(const std::string& path) const;
  // A path inside WorkDir (case ignored, at a folder boundary) -> ".\..."; others unchanged.
  std::string GetRelativePath(const std::string& path) const;

  std::string WorkDir;  // no trailing "\"
  std::string FlipScriptFile;
  std::string StopScriptFile;
  std::string OutDir;
  std::string VideoDir;
  std::string ImagesDir;
  std::string AppDir;
  TSoundTemplatesForEvents SoundTemplates;
  std::array<TScriptTemplate, kBoardCount> Templates{};
  std::array<std::string, 4> SoundCondFiles;  // indexes 1..3: the service sound files
  std::uint8_t LangPause = 0;
  std::uint8_t MaxLangs = 0;
  std::int32_t CalendarSkip = 0;
  TBrightnessTab BrightnessTab;

 private:
  void LoadOlderForm(const class TIniFile& ini);
  std::string cfgNotFullyRead_;  // the "Setup.cfg" last read only in part
};

// The program-wide settings, made at start-up after the options.
extern std::unique_ptr<TSetup> Setup;
// Start-up: the options of programDir + "\Tablo.ini", then Setup.
void InitSetup(const std::string& programDir);
