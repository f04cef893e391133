// The route editor on a copy of the sample program folder, started as the
// program starts (the script service with the sample's fonts and its editor
// window), with the dialog service's fake playing the user in every modal
// window and recording every box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTableView>
#include <QToolButton>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "boards/ScriptService.h"
#include "boards/ui/FontManager.h"
#include "boards/ui/ScriptEditor.h"
#include "controls/QORButton.h"
#include "controls/QtString.h"
#include "controls/VisBtn.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/MainProj.h"
#include "windows/PlayListEditor.h"
#include "windows/RouteEditor.h"
#include "windows/StartUp.h"
#include "windows/TemplateConfig.h"

namespace fs = std::filesystem;

namespace {

std::string ReadNative(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class RouteEditorSample : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("RE_AUDIO_SINK", "fakesink", 1);
    CopySampleProgram(prog_);
    // The program's script service holds the fonts of the program started
    // last in this process: this one starts with its own.
    TFontsLib& fonts = ScriptService().FontsLib;
    {
      const auto lock = fonts.EditLock();
      fonts.Fonts().Clear();
    }
    fonts.SetFontsList({});
  }

  // The program started on the sample, the route editor on route 1.
  void Start() {
    current_ = std::make_unique<TCurrentDir>(prog_);
    program_ = std::make_unique<TProgram>();
    form_ = std::make_unique<TfrmMain>(program_->frmMainProj());
    ASSERT_TRUE(form_->LoadRoute(fsys::Join(::Setup->WorkDir, "Route1.bus")));
  }
  void TearDown() override {
    form_.reset();
    program_.reset();
    current_.reset();
  }

  // The item of a menu of the menu bar, both found by their visible captions.
  QAction* MenuItem(const QString& menu, const QString& item) const {
    for (QAction* title : form_->MainMenu->actions()) {
      if (title->text().remove('&') != menu || !title->menu()) continue;
      for (QAction* a : title->menu()->actions())
        if (a->text().remove('&') == item) return a;
    }
    return nullptr;
  }

  TTempDir tmp_;
  const fs::path prog_ = tmp_.Native() / "program";
  TFakeDialogService dialogs_;
  std::unique_ptr<TCurrentDir> current_;
  std::unique_ptr<TProgram> program_;
  std::unique_ptr<TfrmMain> form_;
};

// "Настройки" -> "Сценарий СТОП" shows the sample's STOP script as it is
// (its events with their boards, its texts in their fonts) and "Выход"
// without an edit leaves the file byte for byte.
TEST_F(RouteEditorSample, TheStopScriptOpenedAndClosedFromTheMenuKeepsItsBytes) {
  Start();
  const fs::path stopPrg = prog_ / "WorkDir" / "stop.prg";
  const std::string before = ReadNative(stopPrg);
  QAction* item = MenuItem(QString::fromUtf8("Настройки"), QString::fromUtf8("Сценарий СТОП"));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isVisible() && item->isEnabled());

  std::vector<std::string> events;  // UTF-8
  int boards = 0;
  dialogs_.OnExec = [&](QDialog& d) -> int {
    auto* editor = qobject_cast<TfrmTabMain*>(&d);
    if (!editor) {
      ADD_FAILURE() << "unexpected modal window " << d.metaObject()->className();
      return QDialog::Rejected;
    }
    const TStrNode& root = editor->Service().Root();
    for (int e = 0; e < root.Count(); ++e) {
      events.push_back(ToQString(root.GetChild(e)->Command()).toStdString());
      boards += root.GetChild(e)->Count();
    }
    d.setResult(0);
    editor->btnClose->Click();
    return d.result();
  };
  dialogs_.Boxes.clear();
  item->trigger();
  EXPECT_EQ(dialogs_.ExecCount, 1);
  EXPECT_EQ(events, std::vector<std::string>(3, "Событие:"));
  EXPECT_GT(boards, 0);
  for (const auto& box : dialogs_.Boxes) ADD_FAILURE() << box.Text.toStdString();
  EXPECT_EQ(ReadNative(stopPrg), before);
}

// The script editor, made once over the program's window, opened from the
// route editor: the window system is told to keep it above the route editor
// (before: above the program's window, and as no dialog, so above neither),
// and its "Свернуть" takes the program's windows down with it; bringing the
// program back brings all back, the editor still modal on top (before, it
// went down alone, leaving the route editor on screen and locked). The font
// manager opened from the editor is the editor's dialog in turn.
TEST_F(RouteEditorSample, TheScriptEditorStaysAboveTheRouteEditorAndMinimisesWithTheProgram) {
  Start();
  QWidget& main = *program_->frmMainProj();
  main.show();
  form_->setWindowModality(Qt::ApplicationModal);  // as it runs
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  form_->SelectStop(0, 0);
  ASSERT_TRUE(form_->btnEditScript->isEnabled());

  std::vector<std::string> opened;
  dialogs_.OnExec = [&](QDialog& d) -> int {
    opened.push_back(d.metaObject()->className());
    d.setWindowModality(Qt::ApplicationModal);
    d.show();
    EXPECT_EQ(d.windowHandle()->type(), Qt::Dialog) << opened.back();
    if (auto* fonts = qobject_cast<TMainForm*>(&d)) {
      EXPECT_EQ(d.windowHandle()->transientParent(), fonts->parentWidget()->windowHandle());
      d.hide();
      return QDialog::Rejected;
    }
    auto* editor = qobject_cast<TfrmTabMain*>(&d);
    if (!editor) {
      ADD_FAILURE() << "unexpected modal window " << opened.back();
      return QDialog::Rejected;
    }
    EXPECT_EQ(d.windowHandle()->transientParent(), form_->windowHandle());
    editor->btnMin->Click();
    EXPECT_TRUE(main.isMinimized());
    EXPECT_TRUE(form_->isMinimized());
    EXPECT_TRUE(d.isMinimized());
    main.showNormal();  // the program chosen in the task bar
    EXPECT_FALSE(main.isMinimized());
    EXPECT_FALSE(form_->isMinimized());
    EXPECT_FALSE(d.isMinimized());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &d);
    editor->QorBtn4->Click();
    d.hide();
    return QDialog::Rejected;
  };
  form_->btnEditScript->click();
  EXPECT_EQ(opened, (std::vector<std::string>{"TfrmTabMain", "TMainForm"}));
  for (const auto& box : dialogs_.Boxes) ADD_FAILURE() << box.Text.toStdString();
}

// Every dialog the route editor opens, and those they open in turn, is a
// dialog of the window it is opened over, so the window system keeps it
// above that window.
TEST_F(RouteEditorSample, EveryDialogStaysAboveTheWindowItIsOpenedOver) {
  Start();
  program_->frmMainProj()->show();
  form_->setWindowModality(Qt::ApplicationModal);  // as it runs
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  form_->SelectStop(0, 1);

  std::vector<QWidget*> over{form_.get()};  // the window each run is opened over
  std::set<std::string> opened;
  dialogs_.OnExec = [&](QDialog& d) -> int {
    const std::string name = d.metaObject()->className();
    opened.insert(name);
    d.setWindowModality(Qt::ApplicationModal);
    d.show();
    EXPECT_EQ(d.windowHandle()->type(), Qt::Dialog) << name;
    EXPECT_EQ(d.windowHandle()->transientParent(), over.back()->windowHandle()) << name;
    // The template settings open the language texts and the board colours.
    if (auto* templates = qobject_cast<TfrmTemplateConfig*>(&d)) {
      over.push_back(&d);
      for (int b = 0; b < kBoardCount; ++b) {
        if (templates->InnerFrames[b]) templates->InnerFrames[b]->Buttons[0]->click();
        if (templates->OuterFrames[b]) templates->OuterFrames[b]->Button1->click();
      }
      over.pop_back();
    }
    d.hide();
    return QDialog::Rejected;
  };
  // What the sample's device lacks (video lists, messages, an additional
  // script) is left out.
  form_->btnEditScript->click();
  for (QAction* a : {form_->actBusStopAdd, form_->actBusStopEdit, form_->actSetupRoute, form_->actMessages, form_->actExtFiles, form_->actSetupTemplate,
                     form_->actBSDB, form_->actSetupFlipScript, form_->actSetupStopScript}) {
    SCOPED_TRACE(a->text().toStdString());
    if (a->isEnabled()) a->trigger();
  }
  EXPECT_EQ(opened, (std::set<std::string>{"TTabloColors", "TfrmBusName", "TfrmBusNum", "TfrmBusStopsDB",
                                           "TfrmExtSound", "TfrmLanguagesTemplates", "TfrmTabMain",
                                           "TfrmTemplateConfig"}));
}

// Without the "Fonts" folder every font the sample's scripts name is
// missing: "Старт" at the third stop tells them in one box, listing every
// font and the stops the play compiled that name them (the current one
// first; stops before it only while a board still lacks a program), and so
// does the next press (before, one box per font at every press).
TEST_F(RouteEditorSample, WithoutFontsOnePlayTellsEveryMissingFontInOneBox) {
  fs::remove_all(prog_ / "Fonts");
  Start();
  form_->SetGridCell(3, 1);
  form_->SelectStop(0, 2);
  ASSERT_EQ(form_->CurStop(), 2);
  const QString head = QString::fromUtf8("Не подключены шрифты: ");
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press);
    dialogs_.Boxes.clear();
    form_->btnPlay->click();
    ASSERT_EQ(dialogs_.Boxes.size(), 1u);
    const QString text = dialogs_.Boxes[0].Text;
    ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
    const QStringList fonts =
        text.mid(head.size()).section(QString::fromUtf8(". Сценарии"), 0, 0).split(", ");
    EXPECT_EQ(QSet<QString>(fonts.begin(), fonts.end()).size(), 12);  // every font of the scripts
    EXPECT_EQ(fonts.size(), 12);
    EXPECT_TRUE(text.contains(QString::fromUtf8("остановка 3 \"Больница\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("остановка 4 "))) << text.toStdString();
  }
  form_->btnStop->click();
}

// Generating the route's scripts without the "Fonts" folder tells the
// missing fonts once, in one box, naming each even when the fonts the
// scripts were made with had none, with the stops whose scripts name them
// (before, a box per stop).
TEST_F(RouteEditorSample, WithoutFontsGenerationTellsTheMissingFontsOnce) {
  fs::remove_all(prog_ / "Fonts");
  Start();
  dialogs_.Boxes.clear();
  ASSERT_TRUE(form_->GenerateAllScripts());
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  const QString text = dialogs_.Boxes[0].Text;
  EXPECT_TRUE(text.contains(QString::fromUtf8("подключен"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QString::fromUtf8(": ,"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QString::fromUtf8(", ,"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("остановка 1 "))) << text.toStdString();
  form_->Route()->Modified = false;
}

// On a 1366 x 768 screen at 125 % (1093 x 576 free) the route editor opens
// with a stop's grid and its play list in sight: the play list's buttons and
// lines are not below the stop panel's fold, and the passages' columns fit
// the grid, so moving to the backward passage keeps the forward one's names.
TEST_F(RouteEditorSample, AtTheSizeOfAScreenAt125PercentAStopsGridAndPlayListShowWhole) {
  Start();
  // Long boards of 64 rows: their previews, in rows, would fill the window.
  struct TKeptBoards {
    decltype(TabloLength) Length = TabloLength;
    decltype(TabloHeight) Height = TabloHeight;
    ~TKeptBoards() {
      TabloLength = Length;
      TabloHeight = Height;
    }
  } kept;
  for (std::size_t b = 0; b < TabloHeight.size(); ++b)
    if (TabloLength[b]) {
      TabloLength[b] = 24;
      TabloHeight[b] = 8;
    }
  form_ = std::make_unique<TfrmMain>(program_->frmMainProj());
  ASSERT_TRUE(form_->LoadRoute(fsys::Join(::Setup->WorkDir, "Route1.bus")));
  form_->resize(1093 - 16, 576 - 32);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();

  const TfPlayListEditor* list = form_->PlayListFrames[0];
  for (const QWidget* button : {list->btnAdd, list->btnDel, list->btnUp, list->btnDown, list->btnPlay,
                                list->btnStop, list->btnSave})
    EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << button->objectName().toStdString();
  EXPECT_GE(list->ListBox->visibleRegion().boundingRect().height(), 2 * list->ListBox->sizeHintForRow(0));

  QTableView* grid = form_->sg;
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, 2));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  for (int column : {1, 2}) {
    const QRect cell = grid->visualRect(grid->model()->index(0, column));
    EXPECT_TRUE(grid->viewport()->rect().contains(cell)) << "column " << column;
  }
}

}  // namespace
