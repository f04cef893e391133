// Makes the twelve fixed board fonts of the sample program folder from the
// Linux console fonts (PSF) of Debian's console-setup-linux package, whose
// Terminus faces are under the SIL Open Font License 1.1 and whose console
// fonts the package states to be public domain.
//
//   mkfonts <folder with the uncompressed .psf files> <output Fonts folder>
//
// Each board font takes one console font and a rectangle of its glyphs,
// resampled (nearest dot) into a rectangle of the board glyph. Every code
// page 1251 character the console font has becomes one glyph.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "boards/MyFont.h"
#include "model/Encoding.h"
#include "model/FileSys.h"

namespace {

struct TPsf {
  int Width = 0, Height = 0;
  std::vector<std::vector<std::uint8_t>> Glyphs;  // row-major, rows padded to whole bytes
  std::map<char32_t, int> ByChar;

  bool Dot(int glyph, int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return false;
    int rowBytes = (Width + 7) / 8;
    return (Glyphs[glyph][y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  }
};

std::uint32_t Le32(const std::string& b, std::size_t p) {
  return std::uint32_t(std::uint8_t(b[p])) | std::uint32_t(std::uint8_t(b[p + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[p + 2])) << 16 | std::uint32_t(std::uint8_t(b[p + 3])) << 24;
}

// Reads PSF version 1 or 2 with its Unicode table.
bool LoadPsf(const std::string& path, TPsf& psf) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t p = 0;
  int count = 0, size = 0;
  bool v1 = b.size() > 4 && b[0] == 0x36 && b[1] == 0x04;
  if (v1) {
    count = (b[2] & 1) ? 512 : 256;
    psf.Width = 8;
    psf.Height = size = std::uint8_t(b[3]);
    p = 4;
  } else if (b.size() > 32 && Le32(b, 0) == 0x864AB572u) {
    p = Le32(b, 8);
    count = static_cast<int>(Le32(b, 16));
    size = static_cast<int>(Le32(b, 20));
    psf.Height = static_cast<int>(Le32(b, 24));
    psf.Width = static_cast<int>(Le32(b, 28));
  } else {
    return false;
  }
  if (b.size() < p + std::size_t(count) * size) return false;
  for (int i = 0; i < count; ++i, p += size)
    psf.Glyphs.emplace_back(b.begin() + p, b.begin() + p + size);
  // The Unicode table: per glyph the characters it draws, then a terminator;
  // a sequence marker starts combined sequences, which are skipped.
  for (int i = 0; i < count && p < b.size(); ++i) {
    bool inSequence = false;
    if (v1) {
      for (; p + 1 < b.size(); p += 2) {
        char32_t u = std::uint8_t(b[p]) | std::uint8_t(b[p + 1]) << 8;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) inSequence = true;
        else if (!inSequence) psf.ByChar.emplace(u, i);
      }
      p += 2;
    } else {
      std::string utf8;
      for (; p < b.size() && std::uint8_t(b[p]) != 0xFF; ++p) {
        if (std::uint8_t(b[p]) == 0xFE) inSequence = true;
        if (!inSequence) utf8 += b[p];
      }
      ++p;
      // Decode the glyph's characters one by one.
      for (std::size_t k = 0; k < utf8.size();) {
        unsigned char c = utf8[k];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t u = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int j = 1; j < n && k + j < utf8.size(); ++j) u = (u << 6) | (utf8[k + j] & 0x3F);
        psf.ByChar.emplace(u, i);
        k += n;
      }
    }
  }
  return true;
}

struct TBoardFont {
  const char* File;
  const char* Name;
  const char* Source;  // console font file
  int Width, Height;   // board glyph size
  int SrcX, SrcY, SrcW, SrcH;  // rectangle taken from the console glyph
  int DstX, DstY, DstW, DstH;  // where it goes in the board glyph
  bool FitRows;  // choose per glyph the 8-row window that holds most dots
};

const TBoardFont kFonts[] = {
    {"8x8.fnt", "Стандартный 8x8", "VGA8.psf", 8, 8, 0, 0, 8, 8, 0, 0, 8, 8, false},
    {"8x16.fnt", "Стандартный 8x16", "Terminus16.psf", 8, 16, 0, 0, 8, 16, 0, 0, 8, 16, false},
    {"6x8.fnt", "Узкий 6x8", "Terminus12x6.psf", 6, 8, 0, 2, 6, 8, 0, 0, 6, 8, true},
    {"12x16.fnt", "Широкий 12x16", "Terminus18x10.psf", 12, 16, 0, 1, 10, 16, 1, 0, 10, 16, false},
    {"BackNumber.fnt", "Номер маршрута", "TerminusBold18x10.psf", 12, 16, 0, 1, 10, 16, 1, 0, 10, 16, false},
    {"12x32.fnt", "Высокий 12x32", "Terminus24x12.psf", 12, 32, 0, 0, 12, 24, 0, 0, 12, 32, false},
    {"Space.fnt", "Пробелы", "VGA8.psf", 1, 8, 0, 0, 1, 8, 0, 0, 1, 8, false},
    {"16x32.fnt", "Крупный 16x32", "Terminus32x16.psf", 16, 32, 0, 0, 16, 32, 0, 0, 16, 32, false},
    {"32x64.fnt", "Гигантский 32x64", "Terminus32x16.psf", 32, 64, 0, 0, 16, 32, 0, 0, 32, 64, false},
    {"20x40.fnt", "Крупный 20x40", "Terminus20x10.psf", 20, 40, 0, 0, 10, 20, 0, 0, 20, 40, false},
    {"12x24.fnt", "Средний 12x24", "Terminus24x12.psf", 12, 24, 0, 0, 12, 24, 0, 0, 12, 24, false},
    {"16x24.fnt", "Жирный 16x24", "TerminusBold24x12.psf", 16, 24, 0, 0, 12, 24, 2, 0, 12, 24, false},
};

// The row where the 8-row window of a glyph starts: the one holding most dots,
// the font's own start row on a tie.
int BestWindow(const TPsf& psf, int glyph, const TBoardFont& f) {
  int best = f.SrcY, bestDots = -1;
  for (int y0 = 0; y0 + f.SrcH <= psf.Height; ++y0) {
    int dots = 0;
    for (int y = y0; y < y0 + f.SrcH; ++y)
      for (int x = 0; x < psf.Width; ++x) dots += psf.Dot(glyph, x, y);
    if (dots > bestDots || (dots == bestDots && y0 == f.SrcY)) {
      best = y0;
      bestDots = dots;
    }
  }
  return best;
}

std::vector<std::uint8_t> BoardGlyph(const TPsf& psf, int glyph, const TBoardFont& f) {
  int srcY = f.FitRows ? BestWindow(psf, glyph, f) : f.SrcY;
  int bands = f.Height / 8;
  std::vector<std::uint8_t> bits(f.Width * bands, 0);
  for (int x = 0; x < f.DstW; ++x)
    for (int y = 0; y < f.DstH; ++y) {
      int sx = f.SrcX + x * f.SrcW / f.DstW, sy = srcY + y * f.SrcH / f.DstH;
      if (!psf.Dot(glyph, sx, sy)) continue;
      int bx = f.DstX + x, by = f.DstY + y;
      bits[bx * bands + by / 8] |= std::uint8_t(1u << (by % 8));
    }
  return bits;
}

bool MakeFont(const std::string& psfDir, const std::string& outDir, const TBoardFont& f) {
  TPsf psf;
  if (!LoadPsf(psfDir + "/" + f.Source, psf)) {
    std::fprintf(stderr, "cannot read %s\n", f.Source);
    return false;
  }
  TMyFont font(static_cast<std::uint8_t>(f.Width), static_cast<std::uint8_t>(f.Height));
  font.SetName(enc::FromUtf8(f.Name));
  bool spaceOnly = std::string(f.File) == "Space.fnt";
  for (int c = 0x20; c <= 0xFF; ++c) {
    if (spaceOnly && c != 0x20) break;
    char32_t u = enc::CharToUnicode(static_cast<unsigned char>(c));
    auto it = psf.ByChar.find(u);
    if (c == 0x7F || c == 0x98 || it == psf.ByChar.end()) continue;
    int number = font.AddChar(static_cast<std::uint8_t>(c), 0);
    if (number == 0) break;
    font.SetGlyphBits(number - 1, BoardGlyph(psf, it->second, f));
  }
  font.Sort(font.Count() - 1, 2);
  std::string error;
  std::string out = fsys::ProgramPath(outDir) + "\\" + f.File;
  if (!font.SaveToFile(out, &error)) {
    std::fprintf(stderr, "%s\n", enc::ToUtf8(error).c_str());
    return false;
  }
  std::printf("%-15s %2dx%-2d %3d glyphs from %s\n", f.File, f.Width, f.Height, font.Count(), f.Source);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkfonts <psf folder> <output Fonts folder>\n");
    return 2;
  }
  bool ok = true;
  for (const auto& f : kFonts) ok = MakeFont(argv[1], argv[2], f) && ok;
  return ok ? 0 : 1;
}
