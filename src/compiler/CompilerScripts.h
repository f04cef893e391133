// What the device compilers need from the script and fonts service: the
// board programs of a stop's script document, the fonts block, and the font
// usage marks behind "unusedFonts.txt". The compilers see the service only
// through this interface; the program installs its service once.
#pragma once

#include <array>
#include <string>

#include "boards/ScriptService.h"

// TBoardPrograms (boards/ScriptService.h): board records by event (0
// departure, 1 approach, 2 at the stop) and board 0..7; an empty string
// where the board has no program for that event.

class ICompilerScripts {
 public:
  virtual ~ICompilerScripts() = default;
  // Clears the font usage marks before a compile.
  virtual void ResetUsedFonts() = 0;
  // The programs of a script document (all empty when it cannot be read).
  virtual void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) = 0;
  // The fonts block of every font of the font set.
  virtual std::string BuildFontsData() = 0;
  // Lists the fonts that no compiled script selected.
  virtual void WriteUnusedFonts() = 0;

  // What lets a compile pass over a route unchanged since the last one.
  // ProgramsKey: everything the programs of a document depend on besides
  // the document and the options of "Tablo.ini" (the fonts); empty when the
  // service cannot tell, and every route is then compiled. FontMarks: the
  // usage marks as one byte per font (1 used), which SetFontMarks puts back.
  virtual std::string ProgramsKey() { return {}; }
  virtual std::string FontMarks() { return {}; }
  virtual void SetFontMarks(const std::string& /*marks*/) {}
};

// The program's script service (ScriptService()) seen through the interface.
class TScriptServiceScripts : public ICompilerScripts {
 public:
  explicit TScriptServiceScripts(TScriptService& service) : service_(service) {}
  void ResetUsedFonts() override { service_.ResetUsedFonts(); }
  void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) override {
    service_.CompileScripts(xmlText, false, programs);
  }
  std::string BuildFontsData() override {
    std::string block;
    service_.BuildFontsData(false, false, block);
    return block;
  }
  void WriteUnusedFonts() override { service_.WriteUnusedFonts(); }
  std::string ProgramsKey() override;
  std::string FontMarks() override;
  void SetFontMarks(const std::string& marks) override;

 private:
  TScriptService& service_;
};

// The service the compilers use when none is given to them: one installed
// with SetCompilerScripts, else the program's script service. Returns the
// previously installed one.
ICompilerScripts* SetCompilerScripts(ICompilerScripts* service);
ICompilerScripts* CompilerScripts();
