// What the device compilers need from the script and fonts service: the
// board programs of a stop's script document, the fonts block, and the font
// usage marks behind "unusedFonts.txt". The compilers see the service only
// through this interface; the program installs its service once.
#pragma once

#include <array>
#include <string>

#include "boards/ScriptService.h"
#include "model/ErrorText.h"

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

  // Fonts the scripts name and the service lacks are told once per compile
  // (boards/MissingFonts.h): the report is begun and ended around it, and
  // the place of the scripts compiled next (a route file) set as it goes.
  virtual void BeginFontReport() {}
  virtual void SetScriptPlace(const std::string& /*place*/) {}
  virtual void EndFontReport(bool /*tell*/) {}
};

// A compile's font report for the life of a scope: told by Tell, ended
// without telling when the compile stops on an error.
class TCompileFontReport {
 public:
  explicit TCompileFontReport(ICompilerScripts& scripts) : scripts_(scripts) { scripts_.BeginFontReport(); }
  ~TCompileFontReport() {
    if (!ended_) scripts_.EndFontReport(false);
  }
  TCompileFontReport(const TCompileFontReport&) = delete;
  TCompileFontReport& operator=(const TCompileFontReport&) = delete;
  void Tell() {
    ended_ = true;
    scripts_.EndFontReport(true);
  }

 private:
  ICompilerScripts& scripts_;
  bool ended_ = false;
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
  void BeginFontReport() override { service_.MissingFonts.Begin(); }
  // The place is a file of the program's; a message shows it as the user's
  // system writes it, worked out only when a font is missing.
  void SetScriptPlace(const std::string& place) override {
    service_.MissingFonts.SetPlace([place](const std::string&) { return errtext::ShownPath(place); });
  }
  void EndFontReport(bool tell) override { service_.MissingFonts.End(tell); }

 private:
  TScriptService& service_;
};

// The service the compilers use when none is given to them: one installed
// with SetCompilerScripts, else the program's script service. Returns the
// previously installed one.
ICompilerScripts* SetCompilerScripts(ICompilerScripts* service);
ICompilerScripts* CompilerScripts();
