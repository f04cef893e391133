// A script service with two small fonts and board options the tests set.
//   font 0 "A8": 8 x 8, glyphs A=1 B=2 C=3 +=4 -=5 0=6 /=7, alternate A=8
//   font 1 "B6": 6 x 8, glyphs A=1 B=2 C=3
// Picker grid positions used: colour 0 -> 0, 2 -> 15, 3 -> 41, 7 -> 14, 21 -> 26.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "boards/ScriptService.h"
#include "model/Encoding.h"
#include "model/TabloOptions.h"
#include "support/TestSupport.h"

inline std::unique_ptr<TMyFont> MakeFont(const std::string& name, int width,
                                         std::initializer_list<char> chars, bool altA) {
  auto f = std::make_unique<TMyFont>(static_cast<std::uint8_t>(width), 8);
  f->SetName(name);
  for (char c : chars) f->AddChar(static_cast<std::uint8_t>(c), 0);
  if (altA) f->AddChar('A', 1);
  return f;
}

// Bytes from a list of numbers.
inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(static_cast<unsigned char>(v));
  return s;
}

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptions();
    svc = std::make_unique<TScriptService>();
    svc->StartDir = dir.Path();
    svc->FontsLib.Fonts().Add(MakeFont("A8", 8, {'A', 'B', 'C', '+', '-', '0', '/'}, true));
    svc->FontsLib.Fonts().Add(MakeFont("B6", 6, {'A', 'B', 'C'}, false));
  }
  void TearDown() override { ResetOptions(); }

  // Only the listed boards exist, each with the given length.
  static void Boards(std::initializer_list<std::pair<int, int>> lengths) {
    TabloLength.fill(0);
    for (auto [b, len] : lengths) TabloLength[b] = static_cast<std::uint8_t>(len);
  }

  // The board node with index b under event e of the service's tree.
  TStrNode* Board(int e, int b) {
    TStrNode* ev = svc->Root().GetChild(e);
    for (int i = 0; ev && i < ev->Count(); ++i)
      if (ev->GetChild(i)->Value == b) return ev->GetChild(i);
    return nullptr;
  }

  TStrNode* AddBlock(TStrNode* parent, int repeats) {
    TStrNode* n = parent->AddChild(BlockCaption(), "");
    n->Type = 0;
    n->Pause = repeats << 8;
    n->Value = 16;
    n->Speed = 2;
    n->Strs = 18;
    return n;
  }

  std::string SavedText() {
    std::string s;
    svc->SaveScripts("", s);
    return s;
  }

  TTempDir dir;
  TRecordingSink sink;
  std::unique_ptr<TScriptService> svc;
};
