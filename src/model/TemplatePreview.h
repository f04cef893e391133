// The sample a language text template line is previewed with: every word
// between two percent signs replaced by a sample value or a colour code.
#pragma once

#include <string>

// Colour codes of the expanded preview text: red, palette colour 11, green,
// and a palette colour given by the byte that follows.
constexpr char kPreviewRed = '\x01';
constexpr char kPreviewYellow = '\x02';
constexpr char kPreviewGreen = '\x03';
constexpr char kPreviewColor = '\x04';

// "%%" gives "%", the tag words their samples (code page 1251), "%r%", "%y%",
// "%g%" the codes 1, 2, 3, "%clr_NN%" code 4 and the byte NN, the half-board
// words nothing. A word that is no tag, and a "%" without its closing one,
// stay as they stand.
std::string ExpandTemplatePreview(const std::string& line);
