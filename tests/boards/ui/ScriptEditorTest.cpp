#include "boards/ui/ScriptEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "boards/Colors.h"
#include "boards/ScriptService.h"
#include "boards/VisStringPlayer.h"
#include "boards/ui/ColorPickers.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/StrTree.h"
#include "boards/ui/VisEdit.h"
#include "boards/ui/VisStringWidget.h"
#include "controls/QORLabel.h"
#include "controls/VisBtn.h"
#include "controls/VisCombo.h"
#include "model/BusStop.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"

namespace {

class ScriptEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptions();
    TabloLength.fill(0);
    TabloLength[0] = 16;
    TabloHeight[0] = 2;
    svc.StartDir = dir.Path();
    auto f = std::make_unique<TMyFont>(8, 8);
    f->SetName("A8");
    for (char c : {'A', 'B', 'C', ' '}) f->AddChar(static_cast<std::uint8_t>(c), 0);
    svc.FontsLib.Fonts().Add(std::move(f));
    svc.CreateDefaultScript();
    board = svc.Root().GetChild(0)->GetChild(0);
    block = board->AddChild(BlockCaption(), "");
    block->Pause = 256;
    item = svc.AddTextItem(block, "/C0700/F000AB", 18, 4, 0x0150, "0700", 0);
    svc.Modified = false;
    editor = std::make_unique<TfrmTabMain>(svc);
  }
  void TearDown() override {
    editor.reset();
    ResetOptions();
  }

  // The save prompt answered with a button; the editor's own run does what
  // the test gives.
  void Play(std::function<void(TfrmTabMain&)> inEditor, const char* saveAnswer) {
    fake.OnExec = [this, inEditor, saveAnswer](QDialog& d) {
      if (auto* e = qobject_cast<TfrmTabMain*>(&d)) {
        e->setResult(0);
        inEditor(*e);
        return e->result();
      }
      if (qobject_cast<TSaveForm*>(&d)) {
        ++prompts;
        d.setResult(0);
        d.findChild<TVisBtn*>(QString::fromLatin1(saveAnswer))->Click();
        return d.result();
      }
      return 0;
    };
  }

  void SelectNode(TStrNode* n) {
    editor->stTree->SetSelected(n);
    editor->stTreeSelect();
  }

  TTempDir dir;
  TRecordingSink sink;
  TFakeDialogService fake;
  TScriptService svc;
  TStrNode* board = nullptr;
  TStrNode* block = nullptr;
  TStrNode* item = nullptr;
  std::unique_ptr<TfrmTabMain> editor;
  int prompts = 0;
};

TEST_F(ScriptEditorTest, EditScriptThroughTheWindow) {
  std::string input;
  svc.SaveScripts("", input);
  std::string result;

  // Cancel ("Нет" at the prompt): the input byte for byte.
  Play([&](TfrmTabMain& e) {
    e.stTree->SetSelected(e.Service().Root().GetChild(0)->GetChild(0));
    e.btnAddStr->Click();
    e.reject();
  }, "NoBtn");
  svc.EditScript(input, false, result);
  EXPECT_EQ(result, input);
  EXPECT_EQ(prompts, 1);

  // OK ("Да"): the edited script.
  Play([&](TfrmTabMain& e) {
    e.stTree->SetSelected(e.Service().Root().GetChild(0)->GetChild(0));
    e.btnAddStr->Click();
    e.reject();
  }, "YesBtn");
  svc.EditScript(input, false, result);
  ASSERT_TRUE(svc.LoadScripts("", result, true));
  EXPECT_EQ(svc.Root().GetChild(0)->GetChild(0)->Count(), 2);

  // Cancel at the prompt keeps the window open.
  Play([&](TfrmTabMain& e) {
    e.stTree->SetSelected(e.Service().Root().GetChild(0)->GetChild(0));
    e.btnAddStr->Click();
    e.reject();
    EXPECT_EQ(e.result(), 0);
    e.done(mr::Cancel);
  }, "CancelBtn");
  svc.EditScript(input, false, result);
  EXPECT_EQ(result, input);
}

// Opened and left by "Выход" at once, the editor asks nothing and hands
// back what it was given: a stop without a script keeps none, the route's
// additional script stays empty, a stop's script stays as it was.
TEST_F(ScriptEditorTest, LookingOnlyAsksNothingAndChangesNothing) {
  std::string stopScript;
  svc.SaveScripts("", stopScript);
  struct Case {
    const char* Name;
    std::string Input;
    bool Additional;
  };
  for (const Case& c : {Case{"stop without a script", "", false},
                        Case{"additional script", "", true},
                        Case{"stop script", stopScript, false}}) {
    SCOPED_TRACE(c.Name);
    prompts = 0;
    Play([](TfrmTabMain& e) {
      QTest::mouseClick(e.stTree, Qt::LeftButton, {}, QPoint(40, 2));
      e.btnClose->Click();
    }, "YesBtn");
    std::string result = "unset";
    svc.EditScript(c.Input, c.Additional, result);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(result, c.Input);
  }
}

TEST_F(ScriptEditorTest, OpeningAsksBeforeTheEditsAreLost) {
  svc.Modified = true;
  Play([](TfrmTabMain&) {}, "CancelBtn");
  editor->btnOpenClick();
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(fake.FileParams.empty());
  // A second open after a cancelled one asks again; "Да" with the save
  // chooser cancelled opens nothing.
  Play([](TfrmTabMain&) {}, "YesBtn");
  editor->btnOpenClick();
  EXPECT_EQ(prompts, 2);
  ASSERT_EQ(fake.FileParams.size(), 1u);  // the save chooser only
  EXPECT_FALSE(editor->SaveConfirmed);
  EXPECT_EQ(fake.FileParams[0].DefaultExt, QStringLiteral("prg"));
  // "Нет": the open chooser comes.
  Play([](TfrmTabMain&) {}, "NoBtn");
  editor->btnOpenClick();
  EXPECT_EQ(prompts, 3);
  EXPECT_EQ(fake.FileParams.size(), 2u);
  EXPECT_TRUE(editor->SaveConfirmed);
}

TEST_F(ScriptEditorTest, SelectingNodesShowsTheirControls) {
  SelectNode(item);  // effect 4
  EXPECT_TRUE(editor->veText->isVisibleTo(editor.get()));
  EXPECT_FALSE(editor->vcSpeed->isVisibleTo(editor.get()));
  EXPECT_TRUE(editor->vcAlign->isVisibleTo(editor.get()));
  EXPECT_TRUE(editor->sbPause->isVisibleTo(editor.get()));
  EXPECT_EQ(editor->vcEff->ItemIndex(), FindEffect(4));
  EXPECT_EQ(editor->veText->Text(), item->Text());
  EXPECT_FALSE(svc.Modified);  // filling the controls changes nothing

  item->Value = 39;
  SelectNode(item);
  EXPECT_FALSE(editor->veText->isVisibleTo(editor.get()));
  EXPECT_FALSE(editor->sbPause->isVisibleTo(editor.get()));

  item->Value = 77;  // not in the table: shown as it is
  SelectNode(item);
  EXPECT_EQ(editor->vcEff->ItemIndex(), -1);
  EXPECT_EQ(item->Value, 77);
  EXPECT_FALSE(svc.Modified);

  SelectNode(block);
  EXPECT_FALSE(editor->vcEff->isVisibleTo(editor.get()));
  EXPECT_TRUE(editor->sbPause->isVisibleTo(editor.get()));
}

TEST_F(ScriptEditorTest, TypingAndRowsWriteTheNode) {
  editor->show();
  SelectNode(item);
  editor->veText->setFocus();
  QTest::keyClick(editor->veText, Qt::Key_End);
  QTest::keyClicks(editor->veText, "C");
  EXPECT_NE(item->Text().find("ABC"), std::string::npos) << item->Text();
  EXPECT_TRUE(svc.Modified);

  editor->vcStr1->SetItemIndex(1);  // rows 2 to 1: the last follows
  EXPECT_EQ(editor->vcStr2->ItemIndex(), 1);
  EXPECT_EQ(item->Strs, 0x21);
}

TEST_F(ScriptEditorTest, NodesThroughTheClipboard) {
  SelectNode(item);
  editor->btnCopyElClick();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime);
  EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(kStrNodeClipboardFormat)));
  EXPECT_FALSE(mime->text().isEmpty());
  SelectNode(block);
  svc.Modified = false;
  editor->btnPasteElClick();
  EXPECT_EQ(block->Count(), 2);
  EXPECT_EQ(block->GetChild(1)->Text(), item->Text());
  EXPECT_TRUE(svc.Modified);
}

TEST_F(ScriptEditorTest, RootAndEventsTakeNoBlocksAndDeletingABoardRebuilds) {
  SelectNode(&svc.Root());
  editor->btnAddBlockClick();
  editor->btnScrollClick();
  EXPECT_EQ(svc.Root().Count(), 3);
  EXPECT_EQ(fake.ExecCount, 0);
  SelectNode(board);
  editor->btnDelClick();
  EXPECT_EQ(svc.Root().GetChild(0)->GetChild(0)->Count(), 0);
  EXPECT_EQ(editor->Current(), &svc.Root());
}

TEST_F(ScriptEditorTest, PreviewOfAnEffectNodeAsksForABoard) {
  item->Type = 2;
  SelectNode(item);
  editor->btnStartClick();
  ASSERT_EQ(fake.Boxes.size(), 1u);
  EXPECT_EQ(fake.Boxes[0].Text, QStringLiteral("Выберите табло для просмотра"));
  EXPECT_EQ(fake.Boxes[0].Caption, QStringLiteral("Ошибка"));
}

// Lets the preview play until its board has lit dots and stops it there (the
// picture stays). Reading the player is safe only while it is stopped, so
// each round stops it, looks, and plays the program again from its start.
bool StopWhenLit(TVisString& preview) {
  for (int round = 0; round < 250; ++round) {
    QTest::qWait(20);
    preview.Stop();
    for (const auto& column : preview.Core().Player().FrontDots())
      for (std::uint8_t band : column)
        if (band) return true;
    preview.Start();
  }
  return false;
}

// "Старт" plays the selected item, or its whole board, on the preview: the
// dots of the text light in the colour of its last "/C" code. A text without
// one (a script written by another tool may hold such texts) plays in colour
// 0, which is black: its dots are lit, but the board shows nothing.
TEST_F(ScriptEditorTest, StartLightsTheTextInItsColour) {
  TMyFont* font = svc.FontsLib.Fonts().Item(0);
  font->SetGlyphBits(font->IndexOf('A', 0), {0xFF, 0, 0, 0, 0, 0, 0, 0});
  font->SetGlyphBits(font->IndexOf('B', 0), {0x0F, 0, 0, 0, 0, 0, 0, 0});
  // The program goes to "StrEd.tst" in the current folder.
  struct TCurrentFolder {
    QString Before = QDir::currentPath();
    ~TCurrentFolder() { QDir::setCurrent(Before); }
  } folder;
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Native().string())));
  editor->show();
  struct Case {
    const char* name;
    bool board;
    const char* text;
    std::uint8_t colour;
  } cases[] = {
      {"an item", false, "/C0700/F000AB", 7},
      {"its board", true, "/C0700/F000AB", 7},
      {"another colour", false, "/C1200/F000AB", 12},
      {"no colour code", false, "/F000AB", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    item->SetText(c.text);
    SelectNode(c.board ? board : item);
    QTest::mouseClick(editor->btnStart, Qt::LeftButton);
    ASSERT_TRUE(StopWhenLit(*editor->VisString));
    std::string onDisk;
    ASSERT_TRUE(fsys::ReadFile(fsys::Join(fsys::CurrentDir(), "StrEd.tst"), onDisk));
    EXPECT_EQ(onDisk, editor->VisString->Prog());

    const TVisStringPlayer& player = editor->VisString->Core().Player();
    const std::uint32_t colour = GetPalette().GetColor(c.colour);
    int lit = 0;
    for (int x = 0; x < kPlayerColumns; ++x)
      for (int band = 0; band < kPlayerBands; ++band) {
        const std::uint8_t dots = player.FrontDots()[x][band];
        if (!dots) continue;
        lit += std::popcount(dots);
        EXPECT_EQ(player.FrontOn()[x][band], colour) << "column " << x;
      }
    EXPECT_EQ(lit, 12);  // "A" 8 dots, "B" 4

    // On the picture, inside the frame, only black and the text's colour.
    const QImage picture = editor->VisString->Picture();
    std::set<std::uint16_t> shown;
    for (int y = 3; y < picture.height() - 3; ++y) {
      const auto* row = reinterpret_cast<const std::uint16_t*>(picture.constScanLine(y));
      for (int x = 3; x < picture.width() - 3; ++x) shown.insert(row[x]);
    }
    std::set<std::uint16_t> expected = {0, static_cast<std::uint16_t>(colour)};
    EXPECT_EQ(shown, expected);
  }
}

// The display time's number boxes take only numbers within their range;
// a key past it is answered where it is typed and changes nothing.
TEST_F(ScriptEditorTest, PauseBoxesAnswerNumbersOutOfRange) {
  editor->show();
  SelectNode(item);  // 1.80 s
  struct Case {
    const char* name;
    bool seconds;
    const char* typed;
    const char* shown;
    const char* range;
    int pause;
  } cases[] = {
      {"seconds past 255", true, "300", "30", "Число от 0 до 255", 30 << 8 | 0x50},
      {"a minus", true, "-2", "2", "Число от 0 до 255", 2 << 8 | 0x50},
      {"hundredths past 99", false, "150", "15", "Число от 0 до 99", 2 << 8 | 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVisLabel* label = c.seconds ? editor->lblNum : editor->lblNum2;
    QLineEdit* edit = c.seconds ? editor->edtPause : editor->edtPause2;
    QTest::mouseDClick(label, Qt::LeftButton);
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->toolTip(), QString::fromUtf8(c.range));
    edit->clear();
    QToolTip::hideText();
    QTest::keyClicks(edit, c.typed);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.range));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(item->Pause, c.pause);
  }
}

// A new item and a selection after a colour was picked elsewhere: every
// control comes from the node, and a new item starts at "0700".
TEST_F(ScriptEditorTest, EachSelectionFillsTheControlsFromTheNode) {
  svc.FontsLib.Fonts().Add(std::make_unique<TMyFont>(6, 8));
  TStrNode* other = svc.AddTextItem(block, "/C1100/F001AB", 18, 4, 0x0150, "1100", 1);
  svc.Modified = false;
  editor->show();
  ASSERT_TRUE(svc.RunEditor);
  // The first selection after the editor opens.
  SelectNode(other);
  EXPECT_EQ(editor->veText->Model().CurColors(), 11 << 8);
  EXPECT_EQ(editor->veText->Model().CurFont(), 1);
  EXPECT_EQ(editor->CharColorPreview1->SelectedColors(), 11 << 8);

  // A colour picked on one item does not follow into a new one.
  editor->veText->PickColorWord = [](std::uint16_t, QPoint) -> std::uint16_t { return 12 << 8; };
  SelectNode(item);
  editor->veText->PopupMenu()->findChild<QAction*>("TextColor")->trigger();
  SelectNode(block);
  editor->btnAddStr->Click();
  TStrNode* added = editor->Current();
  ASSERT_NE(added, item);
  EXPECT_EQ(editor->CharColorPreview1->SelectedColors(), 0x0700);
  editor->veText->setFocus();
  QTest::keyClicks(editor->veText, "A");
  EXPECT_EQ(added->Text().substr(0, 6), "/C0700") << added->Text();
}

// The background colour is an item's own only on a board that has them:
// viewing an item of such a board first gives nothing to an item of another.
TEST_F(ScriptEditorTest, BackgroundColoursOnlyWhereTheBoardHasThem) {
  TabloLength[1] = 16;
  TabloHeight[1] = 2;
  TabloBgColor[1] = true;
  svc.CreateDefaultScript();
  TStrNode* plain = svc.AddTextItem(svc.Root().GetChild(0)->GetChild(0), "/C0300/F000AB", 18, 4, 0x0150, "0300", 0);
  TStrNode* coloured = svc.AddTextItem(svc.Root().GetChild(0)->GetChild(1), "/C0305/F000AB", 18, 4, 0x0150, "0305", 0);
  coloured->BackColor = 5;
  svc.Modified = false;
  editor->show();
  editor->veText->PickBackColor = [](std::uint8_t, QPoint) -> std::uint8_t { return 9; };
  QAction* back = editor->veText->PopupMenu()->findChild<QAction*>("BackColor");

  SelectNode(coloured);
  EXPECT_TRUE(back->isEnabled());
  SelectNode(plain);
  EXPECT_FALSE(back->isEnabled());
  EXPECT_EQ(editor->veText->Model().DefaultBackColor(), 0);
  QTest::mouseClick(editor->veText, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(editor->veText, Qt::Key_End);
  EXPECT_EQ(plain->BackColor, 0);
  EXPECT_FALSE(svc.Modified);

  SelectNode(coloured);
  back->trigger();
  EXPECT_EQ(coloured->BackColor, 9);
  EXPECT_TRUE(svc.Modified);
}

// "<|>" opens a blank at the caret, also in the overwrite mode.
TEST_F(ScriptEditorTest, SpaceButtonInsertsABlank) {
  svc.NewItemText = "/F006 ";
  editor->show();
  SelectNode(item);
  ASSERT_FALSE(editor->veText->Model().InsertMode);
  editor->veText->Model().MoveCaret(1, false);
  editor->btnSpace->Click();
  EXPECT_EQ(TextToPlain(item->Text(), false), "A B");
  EXPECT_TRUE(svc.Modified);
}

// Every list of a text item is on the Tab chain, and the caption of the
// effect, speed and alignment lists takes the focus to its list by its Alt
// letter.
TEST_F(ScriptEditorTest, TabAndAltLettersReachEveryList) {
  editor->show();
  QApplication::setActiveWindow(editor.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  item->Value = 6;  // an effect with a speed and an alignment
  SelectNode(item);
  editor->stTree->setFocus();
  std::set<QWidget*> reached;
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(editor->focusWidget(), Qt::Key_Tab);
    reached.insert(editor->focusWidget());
  }
  for (TVisCombo* c : {editor->vcEff, editor->vcSpeed, editor->vcAlign, editor->vcStr1, editor->vcStr2})
    EXPECT_TRUE(reached.count(c)) << c->objectName().toStdString();

  const struct {
    char16_t letter;
    TVisCombo* list;
  } letters[] = {{u'ф', editor->vcEff}, {u'к', editor->vcSpeed}, {u'ы', editor->vcAlign}};
  for (const auto& l : letters) {
    editor->stTree->setFocus();
    const QString text(QChar(l.letter));
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor.get(), Qt::Key(text.toUpper().at(0).unicode()), text,
                        Qt::AltModifier);
    EXPECT_EQ(editor->focusWidget(), l.list) << l.list->objectName().toStdString();
  }
}

// Saving to a file is no loading: the edits are still to be taken or
// dropped when the editor closes.
TEST_F(ScriptEditorTest, SavingAFileKeepsTheEditsModified) {
  fake.ChosenFiles = {QString::fromStdString((dir.Native() / "saved.prg").string())};
  int asked = 0;
  Play([&](TfrmTabMain& e) {
    e.stTree->SetSelected(e.Service().Root().GetChild(0)->GetChild(0));
    e.stTreeSelect();
    e.btnAddStr->Click();
    EXPECT_TRUE(e.btnSaveClick());
    EXPECT_TRUE(svc.Modified);
    e.reject();
    asked = prompts;
  }, "NoBtn");
  std::string input, result;
  svc.SaveScripts("", input);
  svc.EditScript(input, false, result);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(result, input);
}

// The editor cut to the free part of a 1366 x 768 screen at 125 %
// (1093 x 576): run only at that scale, on that screen.
class ScriptEditorAtScale : public ScriptEditorTest {
 protected:
  // A turn of the wheel over w as the window system delivers it: passed on
  // to the parents while none takes it.
  static void TurnWheel(QWidget* w, int angle) {
    const QPointF at(w->rect().center());
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(w, &e);  // sendEvent would make it the program's own
  }
};

TEST_F(ScriptEditorAtScale, CutToTheScreenItKeepsItsCaptionAndButtonsAndTheWheelScrollsIt) {
  if (QGuiApplication::primaryScreen()->availableGeometry().size() != QSize(1093, 576))
    GTEST_SKIP() << "needs the 1093 x 576 screen of 125 %";
  editor->show();
  QApplication::processEvents();
  ASSERT_LE(editor->height(), 576);
  const auto wholeInSight = [](const QWidget* w) { return w->visibleRegion().boundingRect() == w->rect(); };
  for (const TVisBtn* b : {editor->btnOpen, editor->btnSave, editor->btnSettings, editor->btnStart,
                           editor->btnStop, editor->btnMin, editor->btnClose})
    EXPECT_TRUE(wholeInSight(b)) << b->objectName().toStdString();
  EXPECT_TRUE(wholeInSight(editor->QORLabel1));  // it carries the window

  QScrollBar* body = editor->findChild<QScrollArea*>("body")->verticalScrollBar();
  ASSERT_GT(body->maximum(), 0);
  const int treeAt = editor->sbTree->Position();
  TurnWheel(editor->btnCopy, -120);
  EXPECT_GT(body->value(), 0);
  EXPECT_EQ(editor->sbTree->Position(), treeAt);
  // Over the tree the tree keeps the wheel.
  const int bodyAt = body->value();
  TurnWheel(editor->stTree, 120);
  EXPECT_EQ(body->value(), bodyAt);
  // The whole body comes into sight: the last button above the row.
  TurnWheel(editor->btnCopy, -1200);
  EXPECT_TRUE(wholeInSight(editor->btnScroll));
}

// The stop scripts of the sample program: selecting a text, clicking into
// it and pressing Home and End edits nothing.
class ScriptEditorSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptions();
    CopySampleProgram(copy.Native());
    const std::string program = copy.Path();
    InitOptions(program);
    svc.StartDir = program;
    svc.LoadFonts();
    TBusStopsDB db(program + "\\WorkDir\\BusStops.db");
    ASSERT_TRUE(route.LoadFromFile(program + "\\WorkDir\\Route1.bus", &db));
  }
  void TearDown() override { ResetOptions(); }

  static void TextItems(TStrNode& n, std::vector<TStrNode*>& out) {
    if (n.Type == 1) out.push_back(&n);
    for (int i = 0; i < n.Count(); ++i) TextItems(*n.GetChild(i), out);
  }

  TTempDir copy;
  TRecordingSink sink;
  TFakeDialogService fake;
  TScriptService svc;
  TRoute route;
};

TEST_F(ScriptEditorSampleTest, ClickingIntoEveryTextChangesNothing) {
  TfrmTabMain editor(svc);
  editor.show();
  int texts = 0;
  for (int stop = 0; stop < route.GetBusStopCount(0); ++stop) {
    const std::string script = route.GetBusStopScript(0, stop);
    if (script.empty() || !svc.LoadScripts("", script, true)) continue;
    svc.Modified = false;
    std::string before, after;
    svc.SaveScripts("", before);
    std::vector<TStrNode*> items;
    TextItems(svc.Root(), items);
    for (TStrNode* n : items) {
      editor.stTree->SetSelected(n);
      editor.stTreeSelect();
      if (!editor.veText->isVisible()) continue;
      ++texts;
      QTest::mouseClick(editor.veText, Qt::LeftButton, {}, QPoint(5, 5));
      QTest::keyClick(editor.veText, Qt::Key_Home);
      QTest::keyClick(editor.veText, Qt::Key_End);
    }
    svc.SaveScripts("", after);
    EXPECT_FALSE(svc.Modified) << "stop " << stop;
    EXPECT_EQ(after, before) << "stop " << stop;
  }
  EXPECT_GT(texts, 10);
}

}  // namespace
