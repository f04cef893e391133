// The route editor on a copy of the sample program folder, started as the
// program starts (the script service with the sample's fonts and its editor
// window), with the dialog service's fake playing the user in every modal
// window and recording every box.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "WindowTestSupport.h"
#include "boards/ScriptService.h"
#include "boards/ui/ScriptEditor.h"
#include "controls/QtString.h"
#include "controls/VisBtn.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/MainProj.h"
#include "windows/RouteEditor.h"
#include "windows/StartUp.h"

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
    fs::copy(SourceDir() / "examples" / "program", prog_, fs::copy_options::recursive);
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

}  // namespace
