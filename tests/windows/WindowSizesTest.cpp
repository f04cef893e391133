// Every window of this group fits a 1366x768 screen with a panel: its least
// size, and the size it opens at, within 1366x720 less the title bar.
#include <QLayout>
#include <functional>

#include "SampleFixture.h"
#include "boards/ScriptService.h"
#include "windows/CalendarWindow.h"
#include "windows/CustomOpenFile.h"
#include "windows/ExtSoundForm.h"
#include "windows/LanguagesTemplates.h"
#include "windows/MessageDbForm.h"
#include "windows/OpenSoundFile.h"
#include "windows/SoundMessagesWindow.h"
#include "windows/TabloColors.h"
#include "windows/TemplateConfig.h"
#include "windows/TtsForm.h"

namespace {

// The screen's work area and a title bar of its window manager.
constexpr int kScreenWidth = 1366, kScreenHeight = 720, kTitleBar = 32;

class WindowSizes : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    ScriptService().StartDir = prog;
    ScriptService().LoadFonts();
    SoundMessages = std::make_unique<TSoundMessages>(::Setup->WorkDir + "\\SoundMessages.cfg");
  }
  void TearDown() override {
    SoundMessages.reset();
    SampleProgram::TearDown();
  }
};

TEST_F(WindowSizes, EachWindowFitsTheScreen) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<QWidget>()> Make;
  } cases[] = {
      {"messages", [] { return std::make_unique<TMessageDbForm>(); }},
      {"schedule", [] { return std::make_unique<TfrmCalendar>(); }},
      {"board colours", [] { return std::make_unique<TTabloColors>(); }},
      {"sound chooser", [] { return std::make_unique<TOpenSoundFile>(); }},
      {"file chooser", [] { return std::make_unique<TCustomOpenFile>(); }},
      {"sound messages", [] { return std::make_unique<TfrmSoundMessages>(); }},
      {"templates", [] { return std::make_unique<TfrmTemplateConfig>(); }},
      {"language texts", [] { return std::make_unique<TfrmLanguagesTemplates>(); }},
      {"speech", [] { return std::make_unique<TTTSForm>("\\tmp\\"); }},
      {"extra sounds", [] { return std::make_unique<TfrmExtSound>(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<QWidget> w = c.Make();
    w->show();
    const QSize least = w->layout() ? w->layout()->totalMinimumSize().expandedTo(w->minimumSize())
                                    : w->minimumSize();
    EXPECT_LE(least.width(), kScreenWidth);
    EXPECT_LE(least.height(), kScreenHeight - kTitleBar);
    EXPECT_LE(w->width(), kScreenWidth);
    EXPECT_LE(w->height(), kScreenHeight - kTitleBar);
  }
}

}  // namespace
