// "Peltrano.ini" read by the settings object: the version, the working
// folder and the older form of every setting. The settings are then saved
// (into the scratch folders, whatever working folder the file named) and read
// back through "Setup.cfg".
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "model/FileSys.h"
#include "model/uSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  ResetOptions();
  SoundCond = true;
  UseDisplay = true;
  const std::string app = FreshScratchFolder("app");
  const std::string work = fsys::Join(app, "WorkDir");
  fsys::ForceDirectories(work);
  fsys::WriteFileAtomic(fsys::Join(app, "Peltrano.ini"),
                        std::string_view(reinterpret_cast<const char*>(data), size));

  TSetup setup(app);
  setup.GetFullPath(".\\x.mp3");
  setup.GetRelativePath(setup.WorkDir + "\\x.mp3");
  setup.BrightnessTab.GetBytes();

  // Saved where the harness may write, then read back as the next start-up would.
  setup.WorkDir = work;
  FUZZ_CHECK(setup.Save(true), "the settings cannot be saved");
  TSetup reread(app);
  FUZZ_CHECK(reread.WorkDir == work, "the working folder reads back differently");
  FUZZ_CHECK(reread.BrightnessTab == setup.BrightnessTab, "the brightness table reads back differently");
  FUZZ_CHECK(reread.MaxLangs == setup.MaxLangs && reread.LangPause == setup.LangPause,
             "the language settings read back differently");
  FUZZ_CHECK(reread.CalendarSkip == setup.CalendarSkip, "the calendar skip reads back differently");
  for (int b = 0; b < kBoardCount; ++b)
    if (TabloIsInner[b])
      FUZZ_CHECK(reread.Templates[b].Type == setup.Templates[b].Type &&
                     reread.Templates[b].Options == setup.Templates[b].Options,
                 "a board template reads back differently");
  return 0;
}
