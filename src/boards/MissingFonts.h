// Fonts that script documents name and the program's font set lacks. Read
// one by one, a document tells its missing fonts at once. A run that reads
// many documents (a compile, a preview's play) opens a report instead: the
// fonts are gathered with the place of each document that names them, and
// the end of the run tells them all in one warning, listing those places.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TMissingFonts {
 public:
  // Where a document belongs, asked only when it names a missing font; the
  // document's text (or its file name when it was read from a file) is
  // given. "" when it cannot be told.
  using TPlace = std::function<std::string(const std::string& document)>;

  // Reports nest: only the outermost one tells.
  void Begin();
  // The place of the documents read from now on until the next call or the
  // end of the report.
  void SetPlace(std::string place);
  void SetPlace(TPlace place);
  // Ends a report; the outermost one tells the gathered fonts in one
  // warning when tell is set (a run that failed has told its error instead)
  // and forgets them.
  void End(bool tell);
  bool Open() const { return depth_ > 0; }

  // A font name that a document names and the set lacks: told at once
  // outside a report, gathered within one.
  void Note(const std::string& fontName, const std::string& document);

  // The message for a font and the places it is named in; at most
  // kShownPlaces places are listed, the others counted.
  static constexpr std::size_t kShownPlaces = 10;
  static std::string Message(const std::string& fontName, const std::vector<std::string>& places);

  struct TFont {
    std::string Name;
    std::vector<std::string> Places;  // in the order first named
    std::set<std::string> Seen;
  };
  // The one message for the fonts of a run: a single font as above; several
  // listed together, each line giving the fonts named in the same places.
  static std::string Message(const std::vector<TFont>& fonts);

 private:
  int depth_ = 0;
  TPlace place_;
  std::vector<TFont> fonts_;  // in the order first noted
};

// A report for the life of a scope: begun when made, told by Tell, ended
// without telling when the scope is left otherwise.
class TMissingFontsReport {
 public:
  explicit TMissingFontsReport(TMissingFonts& fonts) : fonts_(fonts) { fonts_.Begin(); }
  ~TMissingFontsReport() {
    if (!ended_) fonts_.End(false);
  }
  TMissingFontsReport(const TMissingFontsReport&) = delete;
  TMissingFontsReport& operator=(const TMissingFontsReport&) = delete;
  void Tell() {
    ended_ = true;
    fonts_.End(true);
  }

 private:
  TMissingFonts& fonts_;
  bool ended_ = false;
};
