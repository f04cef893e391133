// Every window and dialog of the program, made as the program makes it on the
// sample program folder, fits a 1366 x 768 screen with a panel, at 100 % and
// at 125 %: its minimum size is within the free area of the screen (1366 x 720,
// or 1093 x 576 at 125 %) and it opens inside that area. The table runs once
// per scale, on such a screen (see tests/CMakeLists.txt). The same table
// checks the texts each window shows: Russian, with no known misspelling.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "boards/ScriptService.h"
#include "boards/ui/ColorPickers.h"
#include "boards/ui/EffectSpeeds.h"
#include "boards/ui/FontManager.h"
#include "boards/ui/GlyphDialogs.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/ScriptEditor.h"
#include "boards/ui/ScrollingDialogs.h"
#include "controls/QORButton.h"
#include "controls/VisCombo.h"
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

// The free area of a 1366 x 768 screen less a 48-pixel panel, as the
// windows see it at each scale the program must be usable at.
struct TScale {
  double Factor;
  QSize Area;
};
constexpr TScale kScales[] = {{1.0, QSize(1366, 720)}, {1.25, QSize(1093, 576)}};

// The free area of the screen the table runs on; empty when it is no such
// screen at a scale of the table.
QRect ScreenArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  for (const TScale& s : kScales)
    if (std::abs(screen->devicePixelRatio() - s.Factor) < 0.01 && screen->availableGeometry().size() == s.Area)
      return screen->availableGeometry();
  return {};
}

struct TMeasured {
  QSize Minimum;
  QSize Initial;
  QRect Opened;  // the window with its frame, where it opened
  QStringList Texts;  // the words it shows: captions, labels, tips, headers, menus
};

// Every text the user reads on a shown window: its title, the captions of
// its labels, buttons (painted ones too), frames and tabs, the choices of its
// painted lists, column headers, menu items and the tips of all of them (not
// the data its lists and fields hold).
QStringList TextsOf(const QWidget& window) {
  QStringList texts{window.windowTitle()};
  const auto add = [&texts](const QString& s) {
    if (!s.isEmpty()) texts << s;
  };
  const auto addAction = [&](const QAction* a, const auto& self) -> void {
    add(a->text());
    if (a->toolTip() != QString(a->text()).remove('&')) add(a->toolTip());
    if (a->menu())
      for (const QAction* sub : a->menu()->actions()) self(sub, self);
  };
  QList<const QWidget*> widgets{&window};
  for (const QWidget* w : window.findChildren<QWidget*>()) widgets << w;
  for (const QWidget* w : widgets) {
    if (w != &window && !w->isVisibleTo(&window)) continue;
    add(w->toolTip());
    for (const QAction* a : w->actions()) addAction(a, addAction);
    if (const auto* l = qobject_cast<const QLabel*>(w)) add(l->text());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) add(b->text());
    if (const auto* q = qobject_cast<const TQorBtn*>(w)) add(q->Caption());
    if (const auto* c = qobject_cast<const TVisCombo*>(w))
      for (const QString& item : c->Items()) add(ComboItemCaption(item));
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) add(g->title());
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) add(e->placeholderText());
    if (const auto* t = qobject_cast<const QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) add(t->tabText(i)), add(t->tabToolTip(i));
    if (const auto* h = qobject_cast<const QHeaderView*>(w); h && h->model())
      for (int i = 0; i < h->count(); ++i) add(h->model()->headerData(i, h->orientation()).toString());
  }
  return texts;
}

// Lets the window lay itself out: a resize may move controls that change
// the minimum again (board previews wrap into more rows when narrower).
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QSize MinimumOf(const QWidget& window) {
  QSize minimum = window.minimumSize();
  if (window.layout()) minimum = minimum.expandedTo(window.layout()->totalMinimumSize());
  return minimum;
}

// The size the window has once shown, and the smallest size it can be given
// with every control in its place when it is as wide as the screen.
TMeasured Measure(QWidget& window) {
  window.show();
  Settle();
  TMeasured m;
  m.Initial = window.size();
  m.Opened = window.frameGeometry();
  m.Texts = TextsOf(window);
  window.resize(ScreenArea().size());
  Settle();
  m.Minimum = MinimumOf(window);
  window.hide();
  return m;
}

class WindowSizes;

struct TWindowRow {
  const char* Name;
  // Makes the window on the started sample program and measures it.
  std::function<TMeasured(WindowSizes&)> Open;
  // Why the row is not checked yet: the window still too large and who mends it.
  const char* StillTooLarge = nullptr;
};

void PrintTo(const TWindowRow& row, std::ostream* out) { *out << row.Name; }

class WindowSizes : public ::testing::TestWithParam<TWindowRow> {
 public:
  std::string Work(const std::string& name) const { return fsys::Join(::Setup->WorkDir, name); }
  TProgram& Program() { return *program_; }
  // Measures the dialog a function runs modally, when it runs.
  TMeasured MeasureModal(const std::function<void()>& run) {
    TMeasured m;
    dialogs.OnExec = [&m](QDialog& d) {
      m = Measure(d);
      return int(QDialog::Rejected);
    };
    run();
    dialogs.OnExec = nullptr;
    return m;
  }

  TFakeDialogService dialogs;

 protected:
  void SetUp() override {
    setenv("RE_AUDIO_SINK", "fakesink", 1);
    CopySampleProgram(tmp.Native() / "program");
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

TEST_P(WindowSizes, FitsTheScreen) {
  const TWindowRow& row = GetParam();
  if (row.StillTooLarge) GTEST_SKIP() << row.Name << ": " << row.StillTooLarge;
  const QRect area = ScreenArea();
  if (area.isEmpty()) GTEST_SKIP() << "needs a 1366 x 720 screen at a scale of the table";
  const TMeasured m = row.Open(*this);
  ASSERT_TRUE(m.Initial.isValid()) << row.Name << " was not opened";
  const auto text = [](QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };
  const std::string sizes = std::string(row.Name) + " on " + text(area.size()) + ": minimum " +
                            text(m.Minimum) + ", opens at " + text(m.Initial) + " at " +
                            std::to_string(m.Opened.x()) + "," + std::to_string(m.Opened.y()) +
                            " with its frame " + text(m.Opened.size());
  EXPECT_LE(m.Minimum.width(), area.width()) << sizes;
  EXPECT_LE(m.Minimum.height(), area.height()) << sizes;
  EXPECT_TRUE(area.contains(m.Opened)) << sizes;
}

// A new user meets no English and no misspelt Russian: a text with Latin
// letters is one of the names and key names the program shows as they are,
// and no text holds a known misspelling.
TEST_P(WindowSizes, ShowsOnlyRussianTexts) {
  const TWindowRow& row = GetParam();
  const TMeasured m = row.Open(*this);
  ASSERT_TRUE(m.Initial.isValid()) << row.Name << " was not opened";
  // Kept in Latin letters: names of programs, formats and keys, file names
  // and masks, the version, a font's size ("8 x 8"), and the "X" that
  // empties the stop filter.
  static const QRegularExpression kNames(QStringLiteral(
      R"(Google Earth|Ctrl|Shift|Ins|GUID|KML|[\w*]+\.[a-z0-9]{1,4}\b|\bv\d+(\.\d+)*|\d+ x \d+|^X$)"));
  static const QRegularExpression kLatin(QStringLiteral("[A-Za-z]"));
  // Misspellings met in the windows' texts, and a unit written with a point.
  static const char* const kWrong[] = {"(м.)", "миллисек", "Подтвержение", "Выберете", "сохраненя", "маршут"};
  for (const QString& text : m.Texts) {
    QString rest = text;
    rest.remove(kNames);
    EXPECT_FALSE(rest.contains(kLatin)) << row.Name << ": \"" << text.toStdString() << "\"";
    for (const char* wrong : kWrong)
      EXPECT_FALSE(text.contains(QString::fromUtf8(wrong))) << row.Name << ": \"" << text.toStdString() << "\"";
  }
}

template <class TWindow, class... TArgs>
std::function<TMeasured(WindowSizes&)> Made(TArgs... args) {
  return [=](WindowSizes&) {
    TWindow w(args...);
    return Measure(w);
  };
}

const TWindowRow kWindows[] = {
    {"main window",
     [](WindowSizes& f) {
       TfrmMainProj& w = *f.Program().frmMainProj();
       f.dialogs.ChosenFiles = {QString::fromStdString(fsys::NativePath(f.Work("Sample.prj")).string())};
       w.OpenProject();
       return Measure(w);
     }},
    {"route editor",
     [](WindowSizes& f) {
       TfrmMain w;
       w.LoadRoute(f.Work("Route1.bus"));
       return Measure(w);
     }},
    {"script editor",
     [](WindowSizes&) {
       TfrmTabMain w(ScriptService());
       return Measure(w);
     }},
    {"stop database", [](WindowSizes&) {
       TfrmBusStopsDB w(*BusStopsDB);
       return Measure(w);
     }},
    {"stop editor",
     [](WindowSizes& f) {
       TfrmBusName w;
       return f.MeasureModal([&] { w.EditStop(BusStopsDB->GetItem(0)); });
     }},
    {"route parameters",
     [](WindowSizes& f) {
       auto route = TRoute::CreateFromFile(f.Work("Route1.bus"), BusStopsDB.get());
       return f.MeasureModal([&] { EditRouteParams(nullptr, *route); });
     }},
    {"schedule", [](WindowSizes& f) { return Measure(*f.Program().frmCalendar()); }},
    {"sound messages", [](WindowSizes& f) { return Measure(*f.Program().frmSoundMessages()); }},
    {"message database",
     [](WindowSizes& f) {
       std::vector<std::string> lines;
       return f.MeasureModal([&] { EditMessageLines(nullptr, lines); });
     }},
    {"stop template settings",
     [](WindowSizes& f) { return f.MeasureModal([] { EditTemplateConfig(nullptr); }); }},
    {"board colours", Made<TTabloColors>()},
    {"language texts", Made<TfrmLanguagesTemplates>()},
    {"video list",
     [](WindowSizes& f) {
       TVideoPlayList list;
       return f.MeasureModal([&] { EditVideoPlayList(nullptr, list, true); });
     }},
    {"extra sounds",
     [](WindowSizes& f) {
       TfrmExtSound w;
       TPlayList forward, backward;
       return f.MeasureModal([&] { w.Execute(forward, backward); });
     }},
    {"speech",
     [](WindowSizes& f) {
       TTTSForm w(f.Work("Sounds"));
       return Measure(w);
     }},
    {"file chooser",
     [](WindowSizes& f) {
       TCustomOpenFile w;
       w.SetRootDir(::Setup->WorkDir);
       return f.MeasureModal([&] { w.Execute(false); });
     }},
    {"sound file chooser",
     [](WindowSizes& f) {
       TOpenSoundFile w;
       w.SetRootDir(::Setup->WorkDir);
       return f.MeasureModal([&] { w.Execute(true, true, true); });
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

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowSizes, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<TWindowRow>& info) {
                           std::string name;
                           for (const char* c = info.param.Name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
