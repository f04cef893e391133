// The twelve fixed board fonts of the script service for the benchmarks:
// generated fonts of the fixed sizes, each with a glyph for every printable
// byte, so that no benchmark depends on the font files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "boards/MyFont.h"
#include "boards/ScriptService.h"

inline std::unique_ptr<TMyFont> FullFont(const std::string& name, int width, int height) {
  auto f = std::make_unique<TMyFont>(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height));
  f->SetName(name);
  for (int c = 32; c < 256 && f->Count() < 200; ++c)
    if (c < 127 || c >= 192) f->AddChar(static_cast<std::uint8_t>(c), 0);
  return f;
}

inline void AddFixedFonts(TScriptService& svc) {
  const int sizes[][2] = {{8, 8}, {8, 16}, {6, 8},   {12, 16}, {8, 16},  {12, 32},
                          {2, 8}, {16, 32}, {32, 64}, {20, 40}, {12, 24}, {16, 24}};
  for (int i = 0; i < 12; ++i)
    svc.FontsLib.Fonts().Add(FullFont("F" + std::to_string(i), sizes[i][0], sizes[i][1]));
}
