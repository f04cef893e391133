// Every menu item and every button of every window and dialog of the program,
// made as the program makes it on the sample program folder, has an Alt
// letter of its own within its menu or window.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

#include "Mnemonics.h"
#include "boards/ScriptService.h"
#include "boards/ui/ColorPickers.h"
#include "boards/ui/EffectSpeeds.h"
#include "boards/ui/FontManager.h"
#include "boards/ui/GlyphDialogs.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/ScriptEditor.h"
#include "boards/ui/ScrollingDialogs.h"
#include "boards/ui/VisEdit.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/PlayList.h"
#include "model/Route.h"
#include "model/VideoPlayList.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/BusNameForm.h"
#include "windows/BusNumForm.h"
#include "windows/BusStopsDBForm.h"
#include "windows/CalendarWindow.h"
#include "windows/CustomOpenFile.h"
#include "windows/EditVideoPlayList.h"
#include "windows/ExtSoundForm.h"
#include "windows/LanguagesTemplates.h"
#include "windows/MainProj.h"
#include "windows/MessageDbForm.h"
#include "windows/OpenSoundFile.h"
#include "windows/RouteEditor.h"
#include "windows/SoundMessagesWindow.h"
#include "windows/StartUp.h"
#include "windows/TabloColors.h"
#include "windows/TemplateConfig.h"
#include "windows/TtsForm.h"
#include "WindowTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The faults of a window and of the menus of its menu bar and its popups.
std::vector<std::string> FaultsOf(QWidget& window) {
  std::vector<std::string> faults = WindowMnemonicFaults(window);
  for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
    for (const QAction* title : bar->actions())
      if (title->menu())
        for (const std::string& f : MenuMnemonicFaults(*title->menu()))
          faults.push_back(title->text().toStdString() + ": " + f);
  for (const TVisEdit* edit : window.findChildren<TVisEdit*>())
    if (edit->PopupMenu())
      for (const std::string& f :
           MenuMnemonicFaults(*edit->PopupMenu(), edit->PopupMenu()->findChild<QMenu*>("Font")))
        faults.push_back("popup: " + f);
  return faults;
}

class Mnemonics;

struct TWindowRow {
  const char* Name;
  // Makes the window on the started sample program and yields its faults.
  std::function<std::vector<std::string>(Mnemonics&)> Check;
};

void PrintTo(const TWindowRow& row, std::ostream* out) { *out << row.Name; }

class Mnemonics : public ::testing::TestWithParam<TWindowRow> {
 public:
  std::string Work(const std::string& name) const { return fsys::Join(::Setup->WorkDir, name); }
  TProgram& Program() { return *program_; }
  // The faults of the dialog a function runs modally, when it runs.
  std::vector<std::string> CheckModal(const std::function<void()>& run) {
    std::vector<std::string> faults{"not opened"};
    dialogs.OnExec = [&faults](QDialog& d) {
      faults = FaultsOf(d);
      return int(QDialog::Rejected);
    };
    run();
    dialogs.OnExec = nullptr;
    return faults;
  }

  TFakeDialogService dialogs;

 protected:
  void SetUp() override {
    setenv("RE_AUDIO_SINK", "fakesink", 1);
    fs::copy(SourceDir() / "examples" / "program", tmp.Native() / "program",
             fs::copy_options::recursive);
    program_ = std::make_unique<TProgram>(tmp.File("program"));
  }
  void TearDown() override {
    program_.reset();
    BusStopsDB.reset();
    ::Setup.reset();
  }

 private:
  TTempDir tmp;
  TRecordingSink sink;
  std::unique_ptr<TProgram> program_;
};

TEST_P(Mnemonics, EveryItemAndButtonHasALetterOfItsOwn) {
  const TWindowRow& row = GetParam();
  for (const std::string& f : row.Check(*this)) ADD_FAILURE() << row.Name << ": " << f;
}

template <class TWindow, class... TArgs>
std::function<std::vector<std::string>(Mnemonics&)> Made(TArgs... args) {
  return [=](Mnemonics&) {
    TWindow w(args...);
    return FaultsOf(w);
  };
}

const TWindowRow kWindows[] = {
    {"main window", [](Mnemonics& f) { return FaultsOf(*f.Program().frmMainProj()); }},
    {"route editor",
     [](Mnemonics& f) {
       TfrmMain w;
       w.LoadRoute(f.Work("Route1.bus"));
       return FaultsOf(w);
     }},
    {"script editor",
     [](Mnemonics&) {
       TfrmTabMain w(ScriptService());
       return FaultsOf(w);
     }},
    {"stop database", [](Mnemonics&) {
       TfrmBusStopsDB w(*BusStopsDB);
       return FaultsOf(w);
     }},
    {"stop editor",
     [](Mnemonics& f) {
       TfrmBusName w;
       return f.CheckModal([&] { w.EditStop(BusStopsDB->GetItem(0)); });
     }},
    {"route parameters",
     [](Mnemonics& f) {
       auto route = TRoute::CreateFromFile(f.Work("Route1.bus"), BusStopsDB.get());
       return f.CheckModal([&] { EditRouteParams(nullptr, *route); });
     }},
    {"schedule", [](Mnemonics& f) { return FaultsOf(*f.Program().frmCalendar()); }},
    {"sound messages", [](Mnemonics& f) { return FaultsOf(*f.Program().frmSoundMessages()); }},
    {"message database",
     [](Mnemonics& f) {
       std::vector<std::string> lines;
       return f.CheckModal([&] { EditMessageLines(nullptr, lines); });
     }},
    {"stop template settings",
     [](Mnemonics& f) { return f.CheckModal([] { EditTemplateConfig(nullptr); }); }},
    {"board colours", Made<TTabloColors>()},
    {"language texts", Made<TfrmLanguagesTemplates>()},
    {"video list",
     [](Mnemonics& f) {
       TVideoPlayList list;
       return f.CheckModal([&] { EditVideoPlayList(nullptr, list, true); });
     }},
    {"extra sounds",
     [](Mnemonics& f) {
       TfrmExtSound w;
       TPlayList forward, backward;
       return f.CheckModal([&] { w.Execute(forward, backward); });
     }},
    {"speech",
     [](Mnemonics& f) {
       TTTSForm w(f.Work("Sounds"));
       return FaultsOf(w);
     }},
    {"file chooser",
     [](Mnemonics& f) {
       TCustomOpenFile w;
       w.SetRootDir(::Setup->WorkDir);
       return f.CheckModal([&] { w.Execute(false); });
     }},
    {"sound file chooser",
     [](Mnemonics& f) {
       TOpenSoundFile w;
       w.SetRootDir(::Setup->WorkDir);
       return f.CheckModal([&] { w.Execute(true, true, true); });
     }},
    {"font manager", Made<TMainForm>()},
    {"glyph editor", Made<TEditForm>()},
    {"new glyph", Made<TNewCharForm>()},
    {"font size", Made<TSizeForm>()},
    {"scrolling text", Made<TfrmScrolling>()},
    {"block parameters", Made<TfrmBlockParams>()},
    {"save question", Made<TSaveForm>()},
    {"effect speeds", Made<TfrmConfig>()},
    {"text and background colours", Made<TColorSelector2Form>()},
    {"background colour", Made<TColorSelectorForm>()},
};

INSTANTIATE_TEST_SUITE_P(EveryWindow, Mnemonics, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<TWindowRow>& info) {
                           std::string name;
                           for (const char* c = info.param.Name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
