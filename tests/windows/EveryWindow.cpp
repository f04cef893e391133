/*
 * Builds each application window from a table of named rows for parameterised tests, handing every
 * window to a visitor. SetUp copies the sample program into a temporary folder and starts a
 * TProgram on that copy. TearDown drops the program, then the global stop database and settings,
 * so each test starts without them. A row that can reach its window only through a modal call uses
 * VisitModal. VisitModal installs the dialog fake's OnExec hook to visit the window and reject it,
 * then removes the hook once the call returns.
 */
#include "EveryWindow.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "boards/ScriptService.h"
#include "boards/ui/ColorPickers.h"
#include "boards/ui/EffectSpeeds.h"
#include "boards/ui/FontManager.h"
#include "boards/ui/GlyphDialogs.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/ScriptEditor.h"
#include "boards/ui/ScrollingDialogs.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/PlayList.h"
#include "model/Route.h"
#include "model/VideoPlayList.h"
#include "model/uSetup.h"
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
#include "windows/TabloColors.h"
#include "windows/TemplateConfig.h"
#include "windows/TtsForm.h"

// Joins a name to the work folder of the settings of the current program copy.
std::string TEveryWindowTest::Work(const std::string& name) const { return fsys::Join(::Setup->WorkDir, name); }

void TEveryWindowTest::VisitModal(const std::function<void()>& run, const TWindowVisitor& visit) {
  // The hook keeps a reference to visit. This holds only because run executes within this call and
  // the hook is cleared right after it.
  dialogs.OnExec = [&visit](QDialog& d) {
    visit(d);
    return int(QDialog::Rejected);
  };
  run();
  dialogs.OnExec = nullptr;
}

void TEveryWindowTest::SetUp() {
  // The audio sink variable is set before the program starts, so every window in the test sees it.
  setenv("RE_AUDIO_SINK", "fakesink", 1);
  CopySampleProgram(tmp.Native() / "program");
  program_ = std::make_unique<TProgram>(tmp.File("program"));
}

void TEveryWindowTest::TearDown() {
  // The program is released before the globals that its windows may still use.
  program_.reset();
  BusStopsDB.reset();
  ::Setup.reset();
}

std::string WindowRowTestName(const ::testing::TestParamInfo<TWindowRow>& info) {
  std::string name;
  // Each character that is not a letter or digit becomes '_', so "main window" gives main_window.
  // The unsigned char cast keeps bytes of non-ASCII names valid for isalnum.
  for (const char* c = info.param.Name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

namespace {

// A window made with these arguments and nothing more.
template <class TWindow, class... TArgs>
std::function<void(TEveryWindowTest&, const TWindowVisitor&)> Made(TArgs... args) {
  // The arguments are copied into the closure, and each call builds a new window from them.
  return [=](TEveryWindowTest&, const TWindowVisitor& visit) {
    TWindow w(args...);
    visit(w);
  };
}

}  // namespace

const std::vector<TWindowRow>& EveryWindowRows() {
  using F = TEveryWindowTest;
  using V = TWindowVisitor;
  // The table is built once, on the first call, and shared by every parameterised test.
  static const std::vector<TWindowRow> rows = {
      {"main window",
       [](F& f, const V& visit) {
         TfrmMainProj& w = *f.Program().frmMainProj();
         // The chosen file answers the open dialog that OpenProject shows, so the main window is
         // visited with the sample project loaded.
         f.dialogs.ChosenFiles = {QString::fromStdString(fsys::NativePath(f.Work("Sample.prj")).string())};
         w.OpenProject();
         visit(w);
       }},
      {"route editor",
       [](F& f, const V& visit) {
         TfrmMain w;
         w.LoadRoute(f.Work("Route1.bus"));
         visit(w);
       }},
      {"script editor",
       [](F&, const V& visit) {
         TfrmTabMain w(ScriptService());
         visit(w);
       }},
      {"stop database",
       [](F&, const V& visit) {
         TfrmBusStopsDB w(*BusStopsDB);
         visit(w);
       }},
      {"stop editor",
       [](F& f, const V& visit) {
         TfrmBusName w;
         // The stop editor is opened on the database's first stop and visited while its modal call
         // runs.
         f.VisitModal([&] { w.EditStop(BusStopsDB->GetItem(0)); }, visit);
       }},
      {"route parameters",
       [](F& f, const V& visit) {
         auto route = TRoute::CreateFromFile(f.Work("Route1.bus"), BusStopsDB.get());
         f.VisitModal([&] { EditRouteParams(nullptr, *route); }, visit);
       }},
      {"schedule", [](F& f, const V& visit) { visit(*f.Program().frmCalendar()); }},
      {"sound messages", [](F& f, const V& visit) { visit(*f.Program().frmSoundMessages()); }},
      {"message database",
       [](F& f, const V& visit) {
         std::vector<std::string> lines;
         f.VisitModal([&] { EditMessageLines(nullptr, lines); }, visit);
       }},
      {"stop template settings",
       [](F& f, const V& visit) { f.VisitModal([] { EditTemplateConfig(nullptr); }, visit); }},
      {"board colours", Made<TTabloColors>()},
      {"language texts", Made<TfrmLanguagesTemplates>()},
      {"video list",
       [](F& f, const V& visit) {
         TVideoPlayList list;
         f.VisitModal([&] { EditVideoPlayList(nullptr, list, true); }, visit);
       }},
      {"extra sounds",
       [](F& f, const V& visit) {
         TfrmExtSound w;
         TPlayList forward, backward;
         f.VisitModal([&] { w.Execute(forward, backward); }, visit);
       }},
      {"speech",
       [](F& f, const V& visit) {
         TTTSForm w(f.Work("Sounds"));
         visit(w);
       }},
      {"file chooser",
       [](F& f, const V& visit) {
         TCustomOpenFile w;
         w.SetRootDir(::Setup->WorkDir);
         f.VisitModal([&] { w.Execute(false); }, visit);
       }},
      {"sound file chooser",
       [](F& f, const V& visit) {
         TOpenSoundFile w;
         w.SetRootDir(::Setup->WorkDir);
         f.VisitModal([&] { w.Execute(true, true, true); }, visit);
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
  return rows;
}
