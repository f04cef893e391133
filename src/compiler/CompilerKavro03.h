// The storage medium of device format 03 (codes 3, 31 and 32: modes 0, 1
// and 2). Every route is one file in its group folder, "NNN.dat", holding per
// passage a zone table, an event table and a board program table; mode 1
// adds a UTF-16 route text per passage ("NNN.tdP"), mode 2 a UTF-16 stop list
// ("NNN.P.dnf"). The group folders, "KAVROSYS" and "Sounds" are emptied and
// made again at each compile.
//
// Route file, little-endian:
//   u16 P (2 when the backward passage has stops, else 1)
//   P x 4 u32: offsets of the passage block, its zone table, its event table
//              and its board program table, from the file start
//   per passage: next passage byte (p + 1, 0 for the last), destination
//                length byte, destination (code page 1251), then the tables
// Zone table:    u16 count, then 21-byte records: 17-byte zone (0xFF x 17 for
//                none), u16 first event, u16 second event (0xFFFF none)
// Event table:   u16 count, per entry u32 offset and u16 length, the texts;
//                offsets count from the table start
// Program table: u16 count, per entry u32 offset, u16 length and u16 CRC-16
//                (start 0, over the two length bytes and the program: the
//                CRC a device frame of the program ends with), the programs
//
// Every emitted event gets exactly one event table entry, so the event
// indices in the zone records always name the entry of their event.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/ByteContainer.h"
#include "model/TabloOptions.h"

class TCompiler;
class TRoute;

class TEventsTable {
 public:
  int Add(const std::string& text);
  int Count() const { return static_cast<int>(texts_.size()); }
  const std::string& Text(int i) const { return texts_[i]; }
  void Clear() { texts_.clear(); }
  TByteList ToBytes() const;

 private:
  std::vector<std::string> texts_;
};

class TScriptsTable {
 public:
  int Add(const std::string& program);
  int Count() const { return static_cast<int>(programs_.size()); }
  void Clear() { programs_.clear(); }
  TByteList ToBytes() const;
  // CRC-16 from 0 of the two little-endian length bytes and the program.
  static std::uint16_t ProgramCrc(const std::string& program);

 private:
  std::vector<std::string> programs_;
};

// One board's current program.
struct TScriptData {
  int Index = -1;
  int Board = 0;
  std::string Program;
  std::string Name() const;                    // board digit + four-digit index
  std::string Reference() const { return "T" + Name() + "\r"; }
};

class TZonesList {
 public:
  static constexpr std::uint16_t kNone = 0xFFFF;
  // Appends the zone (17 x 0xFF when empty) and the two event indices.
  int Add(const std::string& zone, std::uint16_t first, std::uint16_t second);
  int Count() const { return static_cast<int>(records_.size()); }
  const std::string& Record(int i) const { return records_[i]; }
  void Clear() { records_.clear(); }
  TByteList ToBytes() const;

 private:
  std::vector<std::string> records_;
};

class TCompilerKavro03 {
 public:
  // mode 0, 1 or 2; progress, missing files, sound folder, project and
  // output folder are the owner's.
  TCompilerKavro03(TCompiler& owner, int mode);
  void Compile();

  // The route file of one route (exposed for tests).
  std::string CompileRouteData(TRoute& route, const std::string& datPath);

 private:
  std::string CompileGroup(int i);
  std::string CompileRoute(const std::string& groupFolder, int j, const std::string& fileName);
  void CompilePassage(TRoute& route, int p, const std::string& datPath);
  std::string SoundMessagesFile();
  void RecreateFolder(const std::string& folder);
  void Progress(int position, int maximum, const std::string& caption);

  TCompiler& owner_;
  int mode_;
  int totalRoutes_ = 0, routesDone_ = 0, position_ = 0, maximum_ = 0;
  TEventsTable events_;
  TScriptsTable scripts_;
  TZonesList zones_;
};
