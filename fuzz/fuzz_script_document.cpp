// Script documents: the input is a script text in memory. It is read, written
// back, compiled into board programs and has one board cleared; none of it
// may crash whatever the text holds.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "FuzzSupport.h"
#include "boards/ScriptService.h"
#include "model/TabloOptions.h"

namespace {

TScriptService& Service() {
  static TScriptService* svc = [] {
    SilenceMessages();
    ResetOptions();
    TabloLength[0] = 8;
    TabloLength[2] = 1;
    TabloSofitWidth[2] = 9;  // more sofit than board
    TabloBgColor[0] = true;
    auto* s = new TScriptService;
    const int sizes[][2] = {{8, 8}, {6, 16}};
    for (int i = 0; i < 2; ++i) {
      auto f = std::make_unique<TMyFont>(static_cast<std::uint8_t>(sizes[i][0]),
                                         static_cast<std::uint8_t>(sizes[i][1]));
      f->SetName(i == 0 ? "8x8" : "6x16");
      for (int c = 32; c < 128; ++c) f->AddChar(static_cast<std::uint8_t>(c), 0);
      f->AddChar('A', 1);
      s->FontsLib.Fonts().Add(std::move(f));
    }
    return s;
  }();
  return *svc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TScriptService& svc = Service();
  std::string text(reinterpret_cast<const char*>(data), size);
  if (svc.LoadScripts("", text, true)) {
    std::string saved;
    svc.SaveScripts("", saved);
    svc.RepairAllScripts();
    for (int i = 0; i < svc.Root().Count(); ++i) {
      std::string bytes;
      svc.CompileNode(*svc.Root().GetChild(i), true, bytes);
    }
  }
  TBoardPrograms programs;
  svc.CompileScripts(text, false, programs);
  std::string cleared;
  svc.ClearBoardScript(text, 0, cleared, 0);
  return 0;
}
