// The route editor window on the offscreen platform: the grid's roles, the
// stop and route actions, dragging, the save question, the option items and
// the generation with its progress bar. The windows it opens are played by
// the test through the editor's calls and the fake dialog service.
#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QTabWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "boards/ScriptService.h"
#include "controls/ControlPaint.h"
#include "controls/MessageBoxSink.h"
#include "controls/QORProgressor.h"
#include "controls/QtString.h"
#include "model/BusStop.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/RouteGrid.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/RouteEditor.h"
#include "boards/ui/VisStringWidget.h"
#include "windows/PlayListEditor.h"
#include "windows/RouteGridModel.h"

namespace {

// Builds a stop description with the name in slot 0, the given id and key flag; with the defaults
// every stop it makes is a non-key stop with id 1, so many stops in a route share that id.
TBusStopDescriptionPtr Description(const std::string& name, std::uint16_t id = 1, bool key = false) {
  auto d = TBusStopDescription::Create();
  d->SetName(0, name);
  d->SetID(id);
  d->SetKey(key);
  return d;
}

// Appends count stops to the end of passage P and names each after the passage's length at the
// moment it is made: with two stops already there, adding two more with prefix "F" gives F2 and
// F3.
void AddStops(TRoute& route, int P, int count, const std::string& prefix = "S") {
  for (int i = 0; i < count; ++i) {
    auto stop = TBusStop::CreateEmpty();
    // The count is read before the insertion, so the first stop of an empty passage is numbered 0.
    stop->SetDescription(Description(prefix + std::to_string(route.GetBusStopCount(P))));
    route.InsertBusStop(P, route.GetBusStopCount(P), std::move(stop));
  }
}

// Collects the stop names of passage P in order, so that a test can compare a whole passage in one
// expectation.
std::vector<std::string> Names(const TRoute& route, int P) {
  std::vector<std::string> names;
  for (int i = 0; i < route.GetBusStopCount(P); ++i) names.push_back(route.GetBusStopName(P, i));
  return names;
}

// A window on a route saved in a temporary folder, with the stop database
// chooser answering from a queue and the parameters dialog from a flag.
class RouteEditorTest : public ::testing::Test {
 protected:
  // The test's message sink replaces the global one, and the old one is kept for TearDown to put
  // back; options are reset because several tests change global flags and board sizes.
  void SetUp() override {
    previousSink_ = SetMessageSink(&sink_);
    ResetOptions();
    // The chooser fake counts its calls and records what the editor offered for preselection. An
    // empty queue answers false, as a cancelled chooser would; otherwise it hands out the front
    // description and drops it, so each trigger uses up one queued entry.
    calls_.SelectStop = [this](QWidget*, TBusStopDescriptionPtr& chosen) {
      ++selectCalls_;
      preselected_ = chosen;
      if (chosen_.empty()) return false;
      chosen = chosen_.front();
      chosen_.pop_front();
      return true;
    };
    // The parameters dialog fake counts its calls and answers with paramsOk_, which starts true.
    calls_.EditRouteParams = [this](QWidget*, TRoute&) {
      ++paramsCalls_;
      return paramsOk_;
    };
  }
  void TearDown() override { SetMessageSink(previousSink_); }

  // A window on a saved route of the given passage lengths.
  std::unique_ptr<TfrmMain> Open(int forward, int backward) {
    // Passage 0 gets F0, F1, … and passage 1 gets B0, B1, …. The route is saved to Route.bus and
    // then loaded, so the window has a file name, which the caption and save tests rely on. A
    // second Open in the same test overwrites that file. EXPECT is used rather than ASSERT because
    // gtest's ASSERT macros can only return from a function returning void.
    TRoute route;
    AddStops(route, 0, forward, "F");
    AddStops(route, 1, backward, "B");
    const std::string file = dir_.File("Route.bus");
    EXPECT_TRUE(route.SaveToFile(file));
    auto form = std::make_unique<TfrmMain>(nullptr, calls_);
    EXPECT_TRUE(form->LoadRoute(file));
    return form;
  }

  // The fake dialog service: tests queue its Answers and ChosenFiles and read back the Boxes,
  // FileParams and ExecCount it records.
  TFakeDialogService dialogs_;
  TMessageBoxSink sink_;
  IMessageSink* previousSink_ = nullptr;
  TTempDir dir_;
  TRouteEditorCalls calls_;
  // Descriptions the chooser fake hands out, front first.
  std::deque<TBusStopDescriptionPtr> chosen_;
  // What the editor passed to the chooser on its last call; it stays null if nothing was
  // preselected.
  TBusStopDescriptionPtr preselected_;
  int selectCalls_ = 0;
  bool paramsOk_ = true;
  int paramsCalls_ = 0;
};

// ---------------------------------------------------------------- grid model

TEST(RouteGridModelTest, RolesCarryTheDrawingRules) {
  // Passage 0 holds a plain stop with point 0 chosen and a key stop with id 7 and no point chosen;
  // passage 1 holds one key stop with kNoStopId. Each case below has a different drawing rule.
  TRoute route;
  auto plain = TBusStop::CreateEmpty();
  plain->SetDescription(Description("Plain"));
  plain->Description()->SetPointComment(0, "p");
  plain->SelectPoint(0);
  auto key = TBusStop::CreateEmpty();
  key->SetDescription(Description("Key", 7, true));
  auto foreign = TBusStop::CreateEmpty();
  foreign->SetDescription(Description("Foreign", kNoStopId, true));
  route.InsertBusStop(0, 0, std::move(plain));
  route.InsertBusStop(0, 1, std::move(key));
  route.InsertBusStop(1, 0, std::move(foreign));

  TRouteGridModel model;
  model.SetRoute(&route);
  ASSERT_EQ(model.rowCount(), 3);  // two stops in the longer passage, the empty row

  // Column 0 numbers the rows from 1, and columns 1 and 2 are passages 0 and 1. The plain stop
  // with a point draws in the normal text colour. The key stop with no point is bold in
  // kGridNoPointText. The stop without an id is bold and italic.
  struct Case {
    int row, column;  // model coordinates: model row 0 is grid row 1
    const char* text;
    bool bold, italic;
    quint32 brush, colour;
  } cases[] = {
      {0, 0, "1", false, false, kGridEmptyBrush, kGridText},
      {0, 1, "Plain", false, false, kGridStopBrush, kGridText},
      {1, 1, "Key", true, false, kGridStopBrush, kGridNoPointText},
      {0, 2, "Foreign", true, true, kGridStopBrush, kGridNoPointText},
      {1, 2, "", false, false, kGridEmptyBrush, kGridText},  // past passage 1's last stop
      {2, 1, "", false, false, kGridEmptyBrush, kGridText},  // the empty row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    const QModelIndex index = model.index(c.row, c.column);
    EXPECT_EQ(index.data().toString(), QString(c.text));
    const QVariant font = index.data(Qt::FontRole);
    EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), c.bold);
    EXPECT_EQ(font.isValid() && font.value<QFont>().italic(), c.italic);
    EXPECT_EQ(index.data(TRouteGridModel::BrushRole).value<quint32>(), c.brush);
    // For every cell the selected brush is the cell brush XORed with kGridSelectedXor, so a
    // selected empty cell and a selected stop cell still differ.
    EXPECT_EQ(index.data(TRouteGridModel::SelectedBrushRole).value<quint32>(), c.brush ^ kGridSelectedXor);
    EXPECT_EQ(index.data(TRouteGridModel::TextColourRole).value<quint32>(), c.colour);
  }
  EXPECT_EQ(model.index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0, 0));
  // The two passage columns carry their own header texts.
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Прямой"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("Обратный"));

  // Detaching the route leaves the model with no rows at all, not even the empty row.
  model.SetRoute(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
}

// The grid shows grey lines between its cells and a two-pixel grey frame
// round the focused cell: read from a picture of the grid.
TEST_F(RouteEditorTest, TheGridDrawsGreyLinesAndFramesTheFocusedCell) {
  auto form = Open(3, 2);
  form->resize(1366, 688);  // every cell in view
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Focus must be on the grid before the cell is chosen, so that the cell is drawn as focused in
  // the grabbed picture.
  form->sg->setFocus();
  form->SetGridCell(2, 1);  // the second stop of the first passage
  ASSERT_TRUE(form->sg->hasFocus());
  const QImage picture = form->sg->viewport()->grab().toImage();
  const QColor grey = ToQColor(kGridPen);
  auto at = [&](int x, int y) { return picture.pixelColor(x, y); };
  // The coordinates are model coordinates. The plain cell is B0, the focused cell is F1, and model
  // row 3 is the empty row, because the longer passage has three stops.
  struct Cell {
    const char* name;
    int row, column;
    int line;  // width of the grey line round the cell
    quint32 brush;
  } cells[] = {
      {"plain", 0, 2, 1, kGridStopBrush},
      {"focused", 1, 1, 2, kGridStopBrush ^ kGridSelectedXor},
      {"empty", 3, 1, 1, kGridEmptyBrush},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.name);
    const QRect r = form->sg->visualRect(form->GridModel->index(c.row, c.column));
    // The fill is sampled at midY, five pixels in from the right edge, away from every line.
    const int midY = r.center().y(), inX = r.right() - 5;
    EXPECT_EQ(at(inX, midY), ToQColor(c.brush));
    // Grey lines run along the right and bottom edges, one pixel wide for ordinary cells and two
    // for the focused one. With a right edge at x = R, the focused cell is grey at R and R-1.
    for (int k = 0; k < c.line; ++k) {
      EXPECT_EQ(at(r.right() - k, midY), grey) << k;
      EXPECT_EQ(at(inX, r.bottom() - k), grey) << k;
    }
    // The first pixel past the line must be fill again, so the line is exactly c.line wide; for
    // the focused cell that pixel is R-2.
    EXPECT_EQ(at(r.right() - c.line, midY), ToQColor(c.brush));
    // Only the focused cell has grey on its left and top edges as well, two pixels deep, with fill
    // from the third pixel on.
    if (c.line == 2) {  // the focused cell's frame goes all round
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(at(r.left() + k, midY), grey) << k;
        EXPECT_EQ(at(inX, r.top() + k), grey) << k;
      }
      EXPECT_EQ(at(inX, r.top() + 2), ToQColor(c.brush));
    }
  }
  // The flag is cleared before the window is destroyed, as most tests here do, so that no change
  // is pending at its end.
  form->Route()->Modified = false;
}

// ---------------------------------------------------------------- stops

TEST_F(RouteEditorTest, AddingFromTheEmptyRowAppendsInOrder) {
  // Grid rows 1 and 2 hold F0 and F1, so grid row 3 is the empty row.
  auto form = Open(2, 0);
  form->SetGridCell(3, 1);  // the empty row below F1
  chosen_ = {Description("A"), Description("B")};
  form->actBusStopAdd->trigger();
  form->actBusStopAdd->trigger();
  EXPECT_EQ(Names(*form->Route(), 0), (std::vector<std::string>{"F0", "F1", "A", "B"}));
  // Each addition from the empty row leaves the cursor on the empty row, so the next one appends
  // after it: with four stops in rows 1 to 4, the cursor ends on row 5.
  EXPECT_EQ(form->GridRow(), 5);
  EXPECT_EQ(preselected_, nullptr);  // nothing to preselect on the empty row
  EXPECT_TRUE(form->Route()->Modified);
}

// Grid row 2 is F1. Each addition goes in just before the current stop, so A and then B land
// between F0 and F1. F1 stays current at its new index 3, while CurStop counts from 0 and GridRow
// from 1.
TEST_F(RouteEditorTest, AddingOnAStopInsertsBeforeItAndKeepsItSelected) {
  auto form = Open(2, 0);
  form->SetGridCell(2, 1);  // F1
  chosen_ = {Description("A"), Description("B")};
  form->actBusStopAdd->trigger();
  form->actBusStopAdd->trigger();
  EXPECT_EQ(Names(*form->Route(), 0), (std::vector<std::string>{"F0", "A", "B", "F1"}));
  EXPECT_EQ(form->CurStop(), 3);
  EXPECT_EQ(form->Route()->GetBusStopName(0, form->CurStop()), "F1");
}

// A passage that holds kMaxPassageStops takes no new stop: adding on a stop or on the empty row
// never calls the chooser and raises no box. Replacing still asks the chooser once and swaps F0
// for R, and the count does not change.
TEST_F(RouteEditorTest, AFullPassageTakesNoStopButMayHaveOneReplaced) {
  struct Case {
    const char* name;
    // A pointer to a QAction member lets one table drive different actions; it is triggered
    // through ->*.
    QAction* TfrmMain::*action;
    int row;
    std::vector<std::string> first;  // the first two names afterwards
    int selectCalls;
  } cases[] = {
      {"add on a stop", &TfrmMain::actBusStopAdd, 1, {"F0", "F1"}, 0},
      {"add on the empty row", &TfrmMain::actBusStopAdd, 256, {"F0", "F1"}, 0},
      {"replace", &TfrmMain::actBusStopReplace, 1, {"R", "F1"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives across the loop, so the call count is zeroed and a fresh window and queue
    // are set up for each case.
    selectCalls_ = 0;
    auto form = Open(kMaxPassageStops, 0);
    form->SetGridCell(c.row, 1);
    chosen_ = {Description("R")};
    (form.get()->*c.action)->trigger();
    EXPECT_EQ(form->Route()->GetBusStopCount(0), kMaxPassageStops);
    EXPECT_EQ(form->Route()->GetBusStopName(0, 0), c.first[0]);
    EXPECT_EQ(form->Route()->GetBusStopName(0, 1), c.first[1]);
    EXPECT_EQ(selectCalls_, c.selectCalls);
    EXPECT_TRUE(dialogs_.Boxes.empty());
  }
}

// SelectStop(0, 2) makes F2, the last stop, current. Deleting it moves the cursor up to F1, which
// is grid row 2 and stop index 1, and no confirmation is asked.
TEST_F(RouteEditorTest, DeletingTheLastStopMovesTheSelectionUp) {
  auto form = Open(3, 0);
  form->SetGridCell(3, 1);
  form->SelectStop(0, 2);
  form->actBusStopDel->trigger();
  EXPECT_EQ(Names(*form->Route(), 0), (std::vector<std::string>{"F0", "F1"}));
  EXPECT_EQ(form->GridRow(), 2);
  EXPECT_EQ(form->CurStop(), 1);
  EXPECT_TRUE(dialogs_.Boxes.empty());  // no question
}

// Column 0 holds row numbers and no stop. Every stop action run from there must leave both
// passages as they were, without calling the chooser, raising a box or marking the route.
TEST_F(RouteEditorTest, StopActionsDoNothingInTheRowNumberColumnOrOnTheHeader) {
  auto form = Open(2, 2);
  chosen_ = {Description("A")};
  for (QAction* TfrmMain::*action :
       {&TfrmMain::actBusStopAdd, &TfrmMain::actBusStopReplace, &TfrmMain::actBusStopDel}) {
    form->SetGridCell(1, 0);
    (form.get()->*action)->trigger();
  }
  EXPECT_EQ(Names(*form->Route(), 0), (std::vector<std::string>{"F0", "F1"}));
  EXPECT_EQ(Names(*form->Route(), 1), (std::vector<std::string>{"B0", "B1"}));
  EXPECT_EQ(selectCalls_, 0);
  EXPECT_TRUE(dialogs_.Boxes.empty());  // no "Wrong passage index"
  EXPECT_FALSE(form->Route()->Modified);
}

// The window is shown and exposed so that visualRect and the mouse events work on real geometry.
// F0 is pressed and released over F2's cell.
TEST_F(RouteEditorTest, DraggingMovesTheStopUnlessTheOrderIsFixed) {
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed" : "free");
    auto form = Open(4, 0);
    form->miFixStops->setChecked(fixed);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* viewport = form->sg->viewport();
    const QPoint from = form->sg->visualRect(form->GridModel->index(0, 1)).center();
    const QPoint to = form->sg->visualRect(form->GridModel->index(2, 1)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    // With a free order F0 moves to index 2, and the current stop follows the dragged F0. With the
    // order fixed nothing moves, and the current stop is F2, the cell where the mouse was
    // released.
    const std::vector<std::string> expected =
        fixed ? std::vector<std::string>{"F0", "F1", "F2", "F3"}
              : std::vector<std::string>{"F1", "F2", "F0", "F3"};
    EXPECT_EQ(Names(*form->Route(), 0), expected);
    EXPECT_EQ(form->Route()->GetBusStopName(0, form->CurStop()), fixed ? "F2" : "F0");
    form->Route()->Modified = false;
  }
}

// The cell at grid row 1, column 1 is F0. Right moves to the same row of passage 1, which is B0.
TEST_F(RouteEditorTest, KeysAndClicksSelectTheStopUnderTheCurrentCell) {
  auto form = Open(2, 1);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->sg->setFocus();
  form->SetGridCell(1, 1);
  QTest::keyClick(form->sg, Qt::Key_Right);
  EXPECT_EQ(form->CurPassage(), 1);
  EXPECT_EQ(form->CurStop(), 0);
  QTest::keyClick(form->sg, Qt::Key_Down);  // below passage 1's only stop
  EXPECT_EQ(form->CurStop(), -1);
  // Below passage 1's only stop there is no current stop, and the stop panels are disabled.
  EXPECT_FALSE(form->PageControl->isEnabled());
  // A click on the row-number cell selects no stop, even on a row where passage 0 has one.
  const QPoint number = form->sg->visualRect(form->GridModel->index(0, 0)).center();
  QTest::mouseClick(form->sg->viewport(), Qt::LeftButton, {}, number);
  EXPECT_EQ(form->CurStop(), -1);
}

// Without a current stop the message edits are empty and cannot be typed
// into; with one, typing stores the text and keeps the caret.
TEST_F(RouteEditorTest, MessageEditsFollowTheCurrentStop) {
  // Message edit 1 holds message 1 of stop (0, 0). The text is stored on each keystroke without
  // moving the caret: after "abc", with the caret at 1, typing X gives "aXbc" with the caret at 2.
  auto form = Open(2, 0);
  form->show();
  form->SelectStop(0, 0);
  QLineEdit* edit = form->MessageEdits[1];
  ASSERT_TRUE(edit->isEnabled());
  edit->setFocus();
  QTest::keyClicks(edit, "abc");
  edit->setCursorPosition(1);
  QTest::keyClicks(edit, "X");
  EXPECT_EQ(form->Route()->GetBusStopMessage(0, 0, 1), "aXbc");
  EXPECT_EQ(edit->cursorPosition(), 2);
  EXPECT_TRUE(form->Route()->Modified);
  // Enter presses no button of the window (it would clear the stop's script).
  form->Route()->SetBusStopScript(0, 0, "<s/>");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(form->Route()->GetBusStopScript(0, 0), "<s/>");
  EXPECT_TRUE(form->isVisible());

  // Stop index 5 does not exist in a two-stop passage. Selecting it clears the edits, the name
  // label and the point list, and disables the edits.
  form->SelectStop(0, 5);
  for (QLineEdit* e : form->MessageEdits) {
    EXPECT_FALSE(e->isEnabled());
    EXPECT_TRUE(e->text().isEmpty());
  }
  EXPECT_TRUE(form->lblBusStopName->text().isEmpty());
  EXPECT_EQ(form->lbPoints->count(), 0);
}

TEST_F(RouteEditorTest, APointClickChoosesTheStopsPoint) {
  // This route is built with NewRoute and filled straight through the route object, so RefreshGrid
  // is needed before the grid and the selection can see the stop.
  TfrmMain form(nullptr, calls_);
  ASSERT_TRUE(form.NewRoute());
  TRoute& route = *form.Route();
  AddStops(route, 0, 1);
  route.GetBusStopDescription(0, 0)->SetPointComment(0, "north");
  route.GetBusStopDescription(0, 0)->SetPointComment(1, "south");
  route.GetBusStopDescription(0, 0)->SetPointComment(3, "after a gap");
  form.RefreshGrid();
  form.SelectStop(0, 0);
  ASSERT_EQ(form.lbPoints->count(), 2);  // up to the first empty comment
  // No point is chosen when the stop is selected, so the list shows no current row.
  EXPECT_EQ(form.lbPoints->currentRow(), -1);
  // Choosing row 1 of the list stores point 1 on the stop, and the stop's cell then draws in the
  // normal text colour.
  form.lbPoints->setCurrentRow(1);
  EXPECT_EQ(form.Route()->GetBusStopPoint(0, 0), 1);
  EXPECT_EQ(form.GridModel->index(0, 1).data(TRouteGridModel::TextColourRole).value<quint32>(),
            kGridText);
}

// ---------------------------------------------------------------- route actions

TEST_F(RouteEditorTest, TheBackRouteAsksBeforeReplacingStops) {
  // An empty backward passage is built as the forward passage reversed, with no question. A
  // backward passage that already has stops brings up one confirmation: No keeps it, and Yes
  // rebuilds it reversed. The forward passage never changes.
  struct Case {
    const char* name;
    int backward;
    std::deque<TMsgResult> answers;
    std::vector<std::string> after;
    std::size_t boxes;
  } cases[] = {
      {"empty backward passage", 0, {}, {"F2", "F1", "F0"}, 0},
      {"No keeps it", 2, {TMsgResult::No}, {"B0", "B1"}, 1},
      {"Yes rebuilds it", 2, {TMsgResult::Yes}, {"F2", "F1", "F0"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes and answers belong to the fixture, so each case starts them afresh.
    dialogs_.Boxes.clear();
    dialogs_.Answers = c.answers;
    auto form = Open(3, c.backward);
    form->actBusBack->trigger();
    EXPECT_EQ(Names(*form->Route(), 1), c.after);
    EXPECT_EQ(Names(*form->Route(), 0), (std::vector<std::string>{"F0", "F1", "F2"}));
    ASSERT_EQ(dialogs_.Boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(dialogs_.Boxes[0].Caption, QString::fromUtf8("Подтверждение"));
    }
    form->Route()->Modified = false;
  }
}

// Swapping exchanges the passages' contents, marks the route, and puts the change star after the
// file name in the caption.
TEST_F(RouteEditorTest, SwappingThePassagesIsAChangeToSave) {
  auto form = Open(2, 1);
  form->actSwapPassages->trigger();
  EXPECT_EQ(Names(*form->Route(), 0), (std::vector<std::string>{"B0"}));
  EXPECT_EQ(Names(*form->Route(), 1), (std::vector<std::string>{"F0", "F1"}));
  EXPECT_TRUE(form->Route()->Modified);
  EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("Route.bus *")));
}

// ---------------------------------------------------------------- the file

TEST_F(RouteEditorTest, TheSaveQuestionOnClosing) {
  // An empty saveAs leaves ChosenFiles empty, which the fake dialog treats as a cancelled save
  // dialog.
  struct Case {
    const char* name;
    bool named;  // the route has a file
    TMsgResult answer;
    QString saveAs;  // the save dialog's answer ("" cancels)
    bool closed, saved, saveDialog;
  } cases[] = {
      {"Yes with a file saves", true, TMsgResult::Yes, "", true, true, false},
      {"Yes without a file asks for one", false, TMsgResult::Yes, "New.bus", true, true, true},
      {"Yes and the save dialog cancelled", false, TMsgResult::Yes, "", false, false, true},
      {"No closes unsaved", true, TMsgResult::No, "", true, false, false},
      {"Cancel keeps the window", true, TMsgResult::Cancel, "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Boxes.clear();
    dialogs_.FileParams.clear();
    dialogs_.Answers = {c.answer};
    const std::string target = dir_.File("New.bus");
    // New.bus is removed before each case, so that the file's existence shows only what this case
    // saved.
    std::filesystem::remove(fsys::NativePath(target));
    dialogs_.ChosenFiles = c.saveAs.isEmpty() ? QStringList()
                                              : QStringList{QString::fromStdString(
                                                    fsys::NativePath(target).string())};
    std::unique_ptr<TfrmMain> form;
    // A named route comes from Route.bus. An unnamed one is made by NewRoute and given one stop
    // directly, so it has no file to save to and saving must go through the save dialog.
    if (c.named) {
      form = Open(1, 0);
    } else {
      form = std::make_unique<TfrmMain>(nullptr, calls_);
      ASSERT_TRUE(form->NewRoute());
      AddStops(*form->Route(), 0, 1);
    }
    // Adding A on the first stop marks the route, so the exit brings up the save question.
    chosen_ = {Description("A")};
    form->SetGridCell(1, 1);
    form->actBusStopAdd->trigger();
    ASSERT_TRUE(form->Route()->Modified);
    form->show();
    form->actFileExit->trigger();
    // Only "Yes and the save dialog cancelled" and "Cancel" keep the window open. In every case
    // exactly one question is asked, with the same caption and text.
    EXPECT_EQ(!form->isVisible(), c.closed);
    ASSERT_EQ(dialogs_.Boxes.size(), 1u);
    EXPECT_EQ(dialogs_.Boxes[0].Caption, QString::fromUtf8("Предупреждение"));
    EXPECT_EQ(dialogs_.Boxes[0].Text, QString::fromUtf8("Сохранить изменения перед продолжением?"));
    EXPECT_EQ(dialogs_.FileParams.size(), c.saveDialog ? 1u : 0u);
    if (c.saveDialog) {
      EXPECT_EQ(dialogs_.FileParams[0].DefaultExt, QStringLiteral("bus"));
      EXPECT_EQ(dialogs_.FileParams[0].Filter, QString::fromUtf8("Файлы маршрутов (*.bus)|*.bus"));
    }
    EXPECT_EQ(form->Route()->Modified, !c.saved);
    // Only the unnamed route saves into New.bus; a named one saves into its own Route.bus.
    if (!c.named) {
      EXPECT_EQ(fsys::FileExists(target), c.saved);
    }
    form->Route()->Modified = false;
  }
}

// SetName makes a change, so the save question comes first. Its Cancel must stop both New and Open
// before any file dialog or parameters dialog, and must leave the same route object in place.
TEST_F(RouteEditorTest, CancelInTheSaveQuestionAbandonsNewAndOpen) {
  for (QAction* TfrmMain::*action : {&TfrmMain::actFileNew, &TfrmMain::actFileOpen}) {
    auto form = Open(1, 0);
    TRoute* before = form->Route();
    form->Route()->SetName("changed");
    dialogs_.Answers = {TMsgResult::Cancel};
    dialogs_.FileParams.clear();
    paramsCalls_ = 0;
    (form.get()->*action)->trigger();
    EXPECT_EQ(form->Route(), before);
    EXPECT_TRUE(dialogs_.FileParams.empty());
    EXPECT_EQ(paramsCalls_, 0);
  }
}

// "Открыть" on a file that is no route tells why and leaves the route that
// was open, a new one or a saved one, with its stop, title and file; the
// file refused is not written.
TEST_F(RouteEditorTest, ARouteFileThatDoesNotLoadLeavesTheOpenRoute) {
  // The bytes only need to be something that is not a route. Building the string with an explicit
  // length keeps the embedded zero bytes, and subtracting 1 leaves out the literal's terminating
  // zero.
  static const char kBinary[] = "ID3\x03\0\0\0\0\x01\x0A\xFF\xFB\x90\x64";
  const std::string binary(kBinary, sizeof kBinary - 1);
  dir_.Write("Broken.bus", binary);
  // Two starting states are tried. In the first, the route is brand new and changed by setting its
  // number, which is why the save question is answered No. In the second, the route is loaded from
  // file with B0 current.
  for (const bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "after \"Новый маршрут\"" : "over a saved route");
    auto form = Open(2, 1);
    if (fresh) {
      form->actFileNew->trigger();
      ASSERT_NE(form->Route(), nullptr);
      ASSERT_EQ(form->Route()->GetTotalBusStopCount(), 0);
      form->Route()->SetNumber("12");
    } else {
      form->SelectStop(1, 0);
    }
    // Everything the failed open must leave alone is captured here: the route object, the file
    // name, the caption and the current cell.
    const TRoute* open = form->Route();
    const std::string file = form->FileName();
    const QString title = form->windowTitle();
    const int passage = form->CurPassage(), stop = form->CurStop();
    dialogs_.Boxes.clear();
    dialogs_.Answers = {TMsgResult::No};  // the save question of the new route: not saved
    dialogs_.ChosenFiles = {QString::fromStdString(fsys::NativePath(dir_.File("Broken.bus")).string())};
    form->actFileOpen->trigger();
    ASSERT_FALSE(dialogs_.Boxes.empty());  // the reader told the user
    EXPECT_EQ(dialogs_.Boxes.back().Kind, TMsgKind::Error);
    EXPECT_EQ(form->Route(), open);
    EXPECT_EQ(form->FileName(), file);
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_NE(form->windowTitle(), QString::fromUtf8("Редактор маршрута"));
    EXPECT_TRUE(form->sg->isVisibleTo(form.get()));
    EXPECT_EQ(form->CurPassage(), passage);
    EXPECT_EQ(form->CurStop(), stop);
    // Opening the file only reads it; its bytes must be the same afterwards.
    EXPECT_EQ(dir_.Read("Broken.bus"), binary);
    if (!fresh) {
      EXPECT_EQ(Names(*form->Route(), 1), std::vector<std::string>{"B0"});
      // The saved route is still bound to Route.bus, so a save after the failed open must write
      // there.
      form->Route()->SetName("changed");
      EXPECT_TRUE(form->SaveRoute());  // to its own file
      EXPECT_NE(dir_.Read("Route.bus").find("changed"), std::string::npos);
    }
  }

  // Editing a file that does not load returns false without running any dialog.
  dialogs_.ExecCount = 0;
  EXPECT_FALSE(EditRouteFile(nullptr, dir_.File("Broken.bus")));
  EXPECT_EQ(dialogs_.ExecCount, 0);
}

// When the parameters dialog is refused, NewRouteModal returns false without running the window.
// An empty route stays loaded and the grid stays visible.
TEST_F(RouteEditorTest, NewRouteCancelledLeavesTheEmptyRouteLoaded) {
  TfrmMain form(nullptr, calls_);
  paramsOk_ = false;
  std::string fileName = "x";
  EXPECT_FALSE(form.NewRouteModal(fileName));
  EXPECT_EQ(dialogs_.ExecCount, 0);
  ASSERT_NE(form.Route(), nullptr);
  EXPECT_EQ(form.Route()->GetTotalBusStopCount(), 0);
  EXPECT_TRUE(form.sg->isVisibleTo(&form));

  // With the parameters accepted, the window runs once. Closing it unsaved writes an empty name
  // over the "x" set before, which shows that the name is always written back.
  paramsOk_ = true;
  dialogs_.OnExec = [](QDialog&) { return QDialog::Rejected; };
  EXPECT_TRUE(form.NewRouteModal(fileName));
  EXPECT_EQ(dialogs_.ExecCount, 1);
  EXPECT_EQ(fileName, "");  // never saved
}

// The caption is the editor's title, " - ", the file name, and then a space, or a star when there
// are changes. A deletion adds the star and a save removes it.
TEST_F(RouteEditorTest, TheCaptionNamesTheFileAndTheChange) {
  auto form = Open(1, 0);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Редактор маршрута - Route.bus "));
  form->SelectStop(0, 0);
  form->actBusStopDel->trigger();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Редактор маршрута - Route.bus *"));
  form->actFileSave->trigger();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Редактор маршрута - Route.bus "));
}

// ---------------------------------------------------------------- the windows it opens

TEST_F(RouteEditorTest, ExtraSoundsMarkTheRouteOnlyWhenChanged) {
  struct Case {
    const char* name;
    bool ok;
    bool change;
    bool modified;
  } cases[] = {{"OK with a change", true, true, true},
               {"OK without one", true, false, false},
               {"Cancel", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake edits the forward list only when the case asks for a change, and answers with the
    // case's OK or Cancel. The expectations below require that the lists reach the route only on
    // OK, and that an OK without changes does not mark it.
    calls_.EditExtSounds = [&c](QWidget*, TPlayList& forward, TPlayList&) {
      if (c.change) forward.AddFile(".\\bell.wav");
      return c.ok;
    };
    auto form = Open(1, 1);
    form->actExtFiles->trigger();
    EXPECT_EQ(form->Route()->Modified, c.modified);
    EXPECT_EQ(form->Route()->GetExtSounds(0).Count(), c.modified ? 1 : 0);
    EXPECT_EQ(form->windowTitle().endsWith(QStringLiteral("*")), c.modified);
    form->Route()->Modified = false;
  }
}

// The stop editor may merge the stop into another database entry: every
// stop of the route that held the old one takes that one.
TEST_F(RouteEditorTest, EditingAStopTakesTheEntryItWasMergedInto) {
  // Stop 1 is made to share stop 0's description. The editor answering with another entry must
  // replace the description on both stops and refresh the name label and the grid.
  auto merged = Description("Merged");
  calls_.EditStop = [&](QWidget*, const TBusStopDescriptionPtr&) { return merged; };
  auto form = Open(2, 0);
  form->Route()->GetBusStop(0, 1)->SetDescription(form->Route()->GetBusStop(0, 0)->Description());
  form->SelectStop(0, 0);
  form->actBusStopEdit->trigger();
  EXPECT_EQ(Names(*form->Route(), 0), (std::vector<std::string>{"Merged", "Merged"}));
  EXPECT_EQ(form->lblBusStopName->text(), QStringLiteral("Merged"));
  EXPECT_EQ(form->GridModel->index(1, 1).data().toString(), QStringLiteral("Merged"));

  // A null answer from the stop editor counts as a cancel: the route is neither changed nor
  // marked.
  calls_.EditStop = [](QWidget*, const TBusStopDescriptionPtr&) { return TBusStopDescriptionPtr(); };
  auto cancelled = Open(1, 0);
  cancelled->SelectStop(0, 0);
  cancelled->actBusStopEdit->trigger();
  EXPECT_EQ(Names(*cancelled->Route(), 0), (std::vector<std::string>{"F0"}));
  EXPECT_FALSE(cancelled->Route()->Modified);
}

TEST_F(RouteEditorTest, TheRoutesMessagesAreStoredOnlyOnOk) {
  for (const bool ok : {false, true}) {
    // The fake always fills the lines, but the route keeps them only when it answers OK.
    calls_.EditMessageLines = [ok](QWidget*, std::vector<std::string>& lines) {
      lines = {"one", "two"};
      return ok;
    };
    auto form = Open(1, 0);
    form->actMessages->trigger();
    const std::vector<std::string> expected = ok ? std::vector<std::string>{"one", "two"}
                                                 : std::vector<std::string>{};
    EXPECT_EQ(form->Route()->GetMessages(), expected);
    form->Route()->Modified = false;
  }
}

// ---------------------------------------------------------------- menus

TEST_F(RouteEditorTest, OptionItemsAreShownOnlyWithTheirOption) {
  struct Case {
    bool* option;
    QAction* TfrmMain::*action;
  } cases[] = {
      {&UseVideo, &TfrmMain::actBusStopVideo},        {&UseVideo, &TfrmMain::actRouteVideo},
      {&UseAddScript, &TfrmMain::actSetupAddTemplate}, {&UseDisplay, &TfrmMain::actMessages},
      {&UseExtSound, &TfrmMain::actExtFiles},          {&UseFlipScript, &TfrmMain::actSetupFlipScript},
      {&UseStopScript, &TfrmMain::actSetupStopScript},
  };
  // Options are reset before each pass so that only the option under test is on. The window is
  // built after the option is set, because visibility is decided on construction.
  for (const Case& c : cases)
    for (const bool on : {false, true}) {
      ResetOptions();
      *c.option = on;
      TfrmMain form(nullptr, calls_);
      EXPECT_EQ((form.*c.action)->isVisible(), on) << (form.*c.action)->text().toStdString();
    }
  ResetOptions();
  TfrmMain form(nullptr, calls_);
  EXPECT_EQ(form.actFileNew->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
  EXPECT_EQ(form.actFileOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_EQ(form.actFileSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
}

TEST_F(RouteEditorTest, ActionsOfWindowsNotThereAreDisabled) {
  // With an empty set of calls, the actions in the first list, which need one of the calls, are
  // disabled; those in the second stay enabled. NewRouteModal also refuses to run.
  TfrmMain bare(nullptr, TRouteEditorCalls{});
  for (QAction* a : {bare.actFileNew, bare.actBusStopAdd, bare.actBusStopReplace, bare.actSetupRoute,
                     bare.actBusFormScripts, bare.actBSDB, bare.actGoogleEarth})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  for (QAction* a : {bare.actFileOpen, bare.actFileSave, bare.actBusStopDel, bare.actBusBack,
                     bare.actSwapPassages, bare.actApplySoundTemplates, bare.actGetBSPoints})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  std::string fileName;
  EXPECT_FALSE(bare.NewRouteModal(fileName));
}

// ---------------------------------------------------------------- generation

// A script service whose scripts name their stop; it can fail at one stop
// and notes what the progress bar showed while it ran.
class TFakeScripts : public IRouteScriptService {
 public:
  // The fake keeps a reference to the caller's window pointer. A test can therefore build it
  // before the window exists, or leave the pointer null so that nothing about the bar is noted.
  explicit TFakeScripts(TfrmMain*& form) : form_(form) {}
  bool GenerateStopScripts(const std::vector<const TBusStop*>& stops, int index, const std::string&,
                           const std::array<TScriptTemplate, kBoardCount>&,
                           const std::array<std::string, 3>&, const std::array<std::string, 3>&,
                           std::string& result, std::string* error) override {
    // Calls is incremented first, so the first call is number 1 and FailAt of -1 never matches.
    ++Calls;
    if (form_) {
      // The samples are ANDed, so a single call made while the bar is hidden leaves BarVisible
      // false for the whole run.
      BarVisible = BarVisible && form_->Progressor->isVisible();
      BarMax = form_->Progressor->Max();
      BarCaption = form_->Progressor->Caption();
    }
    if (Calls == FailAt) {
      if (error) *error = "bad colour";
      return false;
    }
    // A successful script just wraps the name of the stop at index, which lets tests tell which
    // stops were generated.
    result = "<s>" + stops[index]->GetName() + "</s>";
    return true;
  }
  // Compiling ignores the script and hands back whatever Programs the test set up.
  void CompileScripts(const std::string&, TBoardPrograms& programs) override { programs = Programs; }
  std::string ClearBoardScript(const std::string& xmlText, int, int) override { return xmlText; }

  TBoardPrograms Programs{};
  int Calls = 0;
  int FailAt = -1;
  bool BarVisible = true;
  int BarMax = 0;
  QString BarCaption;

 private:
  TfrmMain*& form_;
};

// Three forward and two backward stops make five scripts, so the bar's maximum is five. The first
// box is the generation question, answered Yes. A failure adds one error box, and the bar must be
// hidden again on both paths.
TEST_F(RouteEditorTest, GeneratingTheRouteShowsTheBarAndHidesItOnEveryPath) {
  struct Case {
    const char* name;
    int failAt;
    bool generated;
    std::size_t boxes;  // the question, then a failure told once
  } cases[] = {{"all stops", -1, true, 1}, {"a generator error", 4, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Boxes.clear();
    dialogs_.Answers = {TMsgResult::Yes};
    auto form = Open(3, 2);
    form->show();
    TfrmMain* raw = form.get();
    TFakeScripts scripts(raw);
    scripts.FailAt = c.failAt;
    form->UseScriptService(&scripts, TRouteScriptSettings{});
    paramsCalls_ = 0;
    form->actBusFormScripts->trigger();
    EXPECT_EQ(paramsCalls_, 1);
    EXPECT_TRUE(scripts.BarVisible);
    EXPECT_EQ(scripts.BarMax, 5);
    EXPECT_EQ(scripts.BarCaption, QString::fromUtf8("Формирование сценариев"));
    EXPECT_FALSE(form->Progressor->isVisible());
    // With FailAt 4 the first call has already made F0's script, and it is kept. Stop (1, 1) gets
    // no script when generation fails.
    EXPECT_EQ(form->Route()->GetBusStopScript(0, 0), c.generated || c.failAt > 1 ? "<s>F0</s>" : "");
    EXPECT_EQ(form->Route()->GetBusStopScript(1, 1).empty(), !c.generated);
    EXPECT_EQ(dialogs_.Boxes.size(), c.boxes);
    form->Route()->Modified = false;
  }
}

// With the question answered Yes and the parameters refused, nothing is generated. With the
// question answered No, the parameters dialog is not even shown, so the question comes before the
// parameters.
TEST_F(RouteEditorTest, TheRouteParametersDialogGuardsTheGeneration) {
  auto form = Open(2, 0);
  TfrmMain* raw = form.get();
  TFakeScripts scripts(raw);
  form->UseScriptService(&scripts, TRouteScriptSettings{});
  paramsOk_ = false;
  dialogs_.Answers = {TMsgResult::Yes};
  form->actBusFormScripts->trigger();
  EXPECT_EQ(scripts.Calls, 0);
  dialogs_.Answers = {TMsgResult::No};
  paramsCalls_ = 0;
  form->actBusFormScripts->trigger();
  EXPECT_EQ(paramsCalls_, 0);
  EXPECT_EQ(scripts.Calls, 0);
}

// The window pointer is null, so the fake notes nothing about the bar. The stop's script is made
// only after a Yes, a warning box follows, and the clear button empties the script again.
TEST_F(RouteEditorTest, TheStopsScriptIsGeneratedUnlessTheUserSaysNo) {
  auto form = Open(2, 0);
  TfrmMain* raw = nullptr;
  TFakeScripts scripts(raw);
  form->UseScriptService(&scripts, TRouteScriptSettings{});
  form->SelectStop(0, 1);
  dialogs_.Answers = {TMsgResult::No};
  form->actBusStopFormScripts->trigger();
  EXPECT_EQ(form->Route()->GetBusStopScript(0, 1), "");
  dialogs_.Answers = {TMsgResult::Yes};
  form->actBusStopFormScripts->trigger();
  EXPECT_EQ(form->Route()->GetBusStopScript(0, 1), "<s>F1</s>");
  EXPECT_EQ(dialogs_.Boxes.back().Kind, TMsgKind::Warning);
  form->btnClearScript->click();
  EXPECT_EQ(form->Route()->GetBusStopScript(0, 1), "");
}

// A global setup rooted in the temporary folder supplies sound template list 2, which names a file
// that does not exist.
TEST_F(RouteEditorTest, SoundTemplatesOfTheRouteReportMissingFiles) {
  ::Setup = std::make_unique<TSetup>(dir_.Path());
  ::Setup->WorkDir = dir_.Path();
  ::Setup->SoundTemplates.GetPlayList(2).AddFile(".\\missing.wav");
  auto form = Open(2, 0);
  dialogs_.Answers = {TMsgResult::Yes};
  form->actApplySoundTemplates->trigger();
  // The first box is the question answered Yes; the second is a warning naming the missing file.
  // The global setup is reset afterwards so that other tests do not see it.
  ASSERT_EQ(dialogs_.Boxes.size(), 2u);
  EXPECT_EQ(dialogs_.Boxes[1].Kind, TMsgKind::Warning);
  EXPECT_TRUE(dialogs_.Boxes[1].Text.contains(QStringLiteral("missing.wav")));
  ::Setup.reset();
}

// ---------------------------------------------------------------- previews

TEST_F(RouteEditorTest, NoBoardNoPreviewPanel) {
  // With the options SetUp leaves, the window has no previews and keeps the preview panel hidden.
  TfrmMain form(nullptr, calls_);
  EXPECT_TRUE(form.Previews.empty());
  EXPECT_FALSE(form.PanelPreview->isVisibleTo(&form));
}

// "B" entering from the right, for ever, behind the board's length byte.
const std::string kEndless{'\x00', 6, 4, 1, 2, 0, 2, '\xFF', '\xFA'};

TEST_F(RouteEditorTest, PreviewsPlayTheCurrentStopsProgramsUntilStopped) {
  // Only boards 0 and 2 are given a size. They get previews, in board order; the second is placed
  // 10 pixels to the right of the first.
  TabloLength[0] = 16;
  TabloHeight[0] = 2;
  TabloSofitWidth[0] = 8;
  TabloLength[2] = 4;
  TabloHeight[2] = 1;
  auto form = Open(3, 0);
  form->show();
  ASSERT_EQ(form->PreviewBoard, (std::vector<int>{0, 2}));
  EXPECT_TRUE(form->PanelPreview->isVisible());
  EXPECT_EQ(form->Previews[0]->SymbWidth(), 14);  // less the side lamps
  EXPECT_EQ(form->Previews[1]->SymbWidth(), 4);
  EXPECT_EQ(form->Previews[0]->pos(), QPoint(40, 2));
  EXPECT_EQ(form->Previews[1]->pos(), QPoint(40 + form->Previews[0]->width() + 10, 2));
  // The preview timer runs only while something plays.
  EXPECT_FALSE(form->Timer2->isActive());

  TfrmMain* raw = nullptr;
  TFakeScripts scripts(raw);
  // Board 0 is given a program with one extra leading byte; the preview is expected to receive
  // only kEndless, without that byte.
  scripts.Programs[0][0] = '\x10' + kEndless;
  form->UseScriptService(&scripts, TRouteScriptSettings{});
  form->SelectStop(0, 1);
  form->btnPlay->click();
  EXPECT_EQ(form->Previews[0]->Prog(), kEndless);
  EXPECT_TRUE(form->Previews[0]->Playing());
  EXPECT_FALSE(form->Previews[1]->Playing());  // no program for board 2
  EXPECT_TRUE(form->Timer2->isActive());
  // Stop halts the preview and its timer.
  form->btnStop->click();
  EXPECT_FALSE(form->Previews[0]->Playing());
  EXPECT_FALSE(form->Timer2->isActive());

  // Leaving the window while previews play must stop them and the timer.
  form->btnPlay->click();
  form->actFileExit->trigger();  // closing stops them
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Previews[0]->Playing());
  EXPECT_FALSE(form->Timer2->isActive());
  ResetOptions();
}

// The window fits a 1366 x 768 screen less its panel and the window's frame
// whatever boards the options give, in the Part's arrangement: the grid on
// the left, the stop's panels on the right, the previews below, scrolled
// when they need more room, the play and stop buttons in view.
TEST_F(RouteEditorTest, TheWindowFitsASmallScreenWithEveryBoard) {
  // Three board setups are tried: the sample's four boards of mixed sizes (the zeros in their
  // lengths leave four boards), eight boards of 32 × 4, and eight boards at the largest length of
  // 255 with a height of 8.
  struct Case {
    const char* name;
    int length, height, boards;
  } cases[] = {
      {"the sample's four", 0, 0, 4},
      {"eight of 32 x 4", 32, 4, 8},
      {"eight of the largest", 255, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetOptions();
    if (c.length == 0) {
      TabloLength = {16, 12, 4, 12, 0, 0, 0, 0};
      TabloHeight = {2, 2, 2, 1, 1, 1, 1, 1};
    } else {
      // The lengths and heights are filled from ints, so they are cast to the element type; 255
      // fits it.
      TabloLength.fill(static_cast<std::uint8_t>(c.length));
      TabloHeight.fill(static_cast<std::uint8_t>(c.height));
    }
    auto form = Open(3, 3);
    ASSERT_EQ(form->Previews.size(), static_cast<std::size_t>(c.boards));
    // The least size the layout accepts must fit 1366 × 688, that is, 720 less 32 for the title
    // bar.
    const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
    EXPECT_LE(least.width(), 1366);
    EXPECT_LE(least.height(), 720 - 32);  // a title bar above it
    form->resize(1366, 720 - 32);
    form->show();
    QApplication::processEvents();
    const QRect window = form->rect();
    for (QWidget* w : std::initializer_list<QWidget*>{form->sg, form->PageControl, form->btnEditScript,
                                                      form->MessageEdits[2], form->btnPlay, form->btnStop}) {
      SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
      EXPECT_TRUE(w->isVisible());
      // Each key widget must be visible and wholly inside the window.
      EXPECT_TRUE(window.contains(QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size())));
    }
    const QRect grid(form->sg->mapTo(form.get(), QPoint(0, 0)), form->sg->size());
    const QRect side(form->PageControl->mapTo(form.get(), QPoint(0, 0)), form->PageControl->size());
    const QRect previews(form->PreviewArea->mapTo(form.get(), QPoint(0, 0)), form->PreviewArea->size());
    // The grid lies left of the stop panels and above the preview area, and the preview area is at
    // least 84 pixels tall.
    EXPECT_LT(grid.right(), side.left());
    EXPECT_LT(grid.bottom(), previews.top());
    EXPECT_GE(previews.height(), 84);
    // Every board is on the scrolled panel, whole.
    for (const TVisString* preview : form->Previews)
      EXPECT_TRUE(form->PanelPreview->rect().contains(preview->geometry()));
    // Scrolled to the end, the buttons are still in view.
    form->PreviewArea->verticalScrollBar()->setValue(form->PreviewArea->verticalScrollBar()->maximum());
    form->PreviewArea->horizontalScrollBar()->setValue(form->PreviewArea->horizontalScrollBar()->maximum());
    // The panel's position inside the scroll area is negative once it has scrolled, so negating it
    // gives the visible part in the panel's own coordinates. Scrolled down by 100, the panel sits
    // at y = -100 and the visible part starts at y = 100.
    const QRect seen(-form->PanelPreview->pos(), form->PreviewArea->viewport()->size());
    EXPECT_TRUE(seen.contains(form->btnPlay->geometry()));
    EXPECT_TRUE(seen.contains(form->btnStop->geometry()));
    form->Route()->Modified = false;
  }
  ResetOptions();
}

// Alt and the letter of a mnemonic, typed as the window system types it
// (Qt Test types only Latin keys into a widget).
void AltKey(QWidget* w, const QKeySequence& mnemonic) {
  // The first key of the mnemonic is sent as a single click, with Alt held and the lowercase
  // letter as the event's text.
  const Qt::Key code = mnemonic[0].key();
  QTest::sendKeyEvent(QTest::Click, w, code, QString(QChar(code).toLower()), Qt::AltModifier);
}

// Menus and the main buttons open by Alt and a letter; their captions read
// as the Part writes them. (Each menu is tried on a window of its own: the
// offscreen platform leaves the menu bar in its keyboard mode after a pop-up.)
TEST_F(RouteEditorTest, MenusAndMainButtonsOpenByAltAndALetter) {
  // Each window is shown and made active, so that Alt shortcuts reach it.
  auto shown = [this](int route) {
    auto form = Open(2, route);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  };
  const QStringList titles = {QString::fromUtf8("Файл"), QString::fromUtf8("Остановки"),
                              QString::fromUtf8("Маршрут"), QString::fromUtf8("Настройки")};
  // Every mnemonic, for menus and buttons alike, is added to one set; a duplicate would make an
  // insert return false.
  std::set<QKeySequence> keys;
  for (int k = 0; k < titles.size(); ++k) {
    SCOPED_TRACE(titles[k].toStdString());
    auto form = shown(0);
    QAction* title = form->MainMenu->actions().value(k);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QString(title->text()).remove('&'), titles[k]);
    const QKeySequence key = QKeySequence::mnemonic(title->text());
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(keys.insert(key).second);
    QWidget* opened = nullptr;
    // The zero-delay timer runs from the event loop once the menu has popped up. It records the
    // active pop-up and closes it, so the wait below returns.
    QTimer::singleShot(0, [&] {
      opened = QApplication::activePopupWidget();
      if (opened) opened->close();
    });
    AltKey(form.get(), key);
    QTest::qWait(20);
    EXPECT_EQ(opened, title->menu());
    form->Route()->Modified = false;
  }

  // The script editor is replaced by a counter that cancels, and the original is restored at the
  // end.
  TScriptService& svc = ScriptService();
  const auto saved = svc.RunEditor;
  int edits = 0;
  // The comma expression counts the call and then answers false.
  svc.RunEditor = [&] { return ++edits, false; };
  auto form = shown(0);
  form->SelectStop(0, 0);
  struct Button {
    QPushButton* button;
    const char* caption;
    std::string script;  // the stop's before
    std::function<bool()> pressed;
  } buttons[] = {
      {form->btnEditScript, "Редактировать", "", [&] { return edits == 1; }},
      {form->btnClearScript, "Очистить", "<s/>", [&] { return form->Route()->GetBusStopScript(0, 0).empty(); }},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.caption);
    // Each button starts from its own script: an empty one for editing and "<s/>" for clearing, so
    // that the clear can be seen.
    form->Route()->SetBusStopScript(0, 0, b.script);
    EXPECT_EQ(QString(b.button->text()).remove('&'), QString::fromUtf8(b.caption));
    const QKeySequence key = QKeySequence::mnemonic(b.button->text());
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(keys.insert(key).second);
    AltKey(form.get(), key);
    // qWaitFor polls the button's condition for up to 1000 ms.
    EXPECT_TRUE(QTest::qWaitFor(b.pressed, 1000));  // a mnemonic clicks as the mouse does, shown
  }
  svc.RunEditor = saved;
  form->Route()->Modified = false;
}

// The long work of the window runs in its thread: its events (a queued call
// here, as a repaint would be) are handled while it runs, and a request to
// close the window meanwhile is refused; the work goes on to its end.
TEST_F(RouteEditorTest, TheWindowGoesOnPaintingButStaysOpenWhileItsScriptsAreMade) {
  TabloLength[0] = 16;
  TabloHeight[0] = 2;
  // Each stop's script takes longer than the window waits between paints.
  struct TSlowScripts : TFakeScripts {
    using TFakeScripts::TFakeScripts;
    bool GenerateStopScripts(const std::vector<const TBusStop*>& stops, int index, const std::string& number,
                             const std::array<TScriptTemplate, kBoardCount>& templates,
                             const std::array<std::string, 3>& start, const std::array<std::string, 3>& end,
                             std::string& result, std::string* error) override {
      // Every script and every compile sleeps for 70 ms before doing the base work.
      Slow();
      return TFakeScripts::GenerateStopScripts(stops, index, number, templates, start, end, result, error);
    }
    void CompileScripts(const std::string& xmlText, TBoardPrograms& programs) override {
      Slow();
      TFakeScripts::CompileScripts(xmlText, programs);
    }
    // On the first slow step, a queued call and a close event are posted to the window. By the
    // third step the queued call must have been handled, which shows that events are processed
    // during the work.
    void Slow() {
      QTest::qSleep(70);
      if (++steps == 1) {
        QMetaObject::invokeMethod(form, [this] { ++handled; }, Qt::QueuedConnection);
        QCoreApplication::postEvent(form, new QCloseEvent);
      }
      if (steps == 3) handledMeanwhile = handled;
    }
    QWidget* form = nullptr;
    int steps = 0, handled = 0, handledMeanwhile = 0;
  };
  const struct {
    const char* what;
    std::function<void(TfrmMain&)> work;
  } cases[] = {
      {"generation", [](TfrmMain& f) { EXPECT_TRUE(f.GenerateAllScripts()); }},
      {"preview", [](TfrmMain& f) {
         // Stop index 3 is the fourth forward stop. Playing it compiles its programs through the
         // slow service.
         f.SelectStop(0, 3);
         f.btnPlay->click();
         EXPECT_TRUE(f.Previews[0]->Playing());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = Open(4, 0);
    form->show();
    TfrmMain* raw = nullptr;
    // The window pointer given to the base stays null; the slow fake reaches the window through
    // its own form field.
    TSlowScripts scripts(raw);
    scripts.form = form.get();
    scripts.Programs[2][0] = '\x10' + kEndless;
    form->UseScriptService(&scripts, TRouteScriptSettings{});
    c.work(*form);
    // Exactly one handled call is expected by the third step, and the posted close must not have
    // hidden the window.
    EXPECT_EQ(scripts.handledMeanwhile, 1);
    EXPECT_TRUE(form->isVisible());
    // The preview is stopped before the window goes.
    form->btnStop->click();
    form->Route()->Modified = false;
  }
  ResetOptions();
}


// ---------------------------------------------------------------- scripts

// The stop's script is edited in the script editor's mode 0, the route's
// additional script in mode 1 (which the route file does not keep, so the
// route is not marked). Without the editor the button is disabled.
TEST_F(RouteEditorTest, ScriptsAreEditedThroughTheScriptService) {
  // Without a script editor, the edit button and the additional template item are disabled.
  TScriptService& svc = ScriptService();
  const auto saved = svc.RunEditor;
  svc.RunEditor = nullptr;
  {
    auto form = Open(1, 0);
    form->SelectStop(0, 0);
    EXPECT_FALSE(form->btnEditScript->isEnabled());
    EXPECT_FALSE(form->actSetupAddTemplate->isEnabled());
  }
  std::vector<bool> modes;
  // The fake editor notes the mode it was opened in and then cancels.
  svc.RunEditor = [&] {
    modes.push_back(svc.AdditionalMode);
    return false;  // Cancel
  };
  auto form = Open(1, 0);
  form->SelectStop(0, 0);
  ASSERT_TRUE(form->btnEditScript->isEnabled());
  form->btnEditScript->click();
  form->actSetupAddTemplate->trigger();
  // The stop's script is edited in mode false and the route's additional script in mode true. The
  // cancel leaves the script empty, the route unmarked and no box raised.
  EXPECT_EQ(modes, (std::vector<bool>{false, true}));
  EXPECT_EQ(form->Route()->GetBusStopScript(0, 0), "");
  EXPECT_FALSE(form->Route()->Modified);
  EXPECT_TRUE(dialogs_.Boxes.empty());
  svc.RunEditor = saved;
}

// ---------------------------------------------------------------- playlists

TEST_F(RouteEditorTest, TheFramesEditTheCurrentStopsEventPlaylists) {
  TfrmMain form(nullptr, calls_);
  ASSERT_TRUE(form.NewRoute());
  AddStops(*form.Route(), 0, 2);
  TPlayList list;
  list.AddFile(".\\a.wav");
  list.AddFile(".\\b.wav");
  // Event playlist 2 of stop (0, 1) gets two files. The flag is then cleared, so that the star
  // checked later comes only from the frame's deletion.
  form.Route()->AssignBusStopEvent(0, 1, list, 2);
  form.Route()->Modified = false;
  // The stops were added straight to the route, so the grid is refreshed before selecting.
  form.RefreshGrid();
  form.SelectStop(0, 1);
  ASSERT_EQ(form.PlayListFrames[2]->ListBox->count(), 2);
  EXPECT_EQ(form.PlayListFrames[0]->ListBox->count(), 0);

  form.PlayListFrames[2]->ListBox->setCurrentRow(0);
  // Deleting the frame's first row removes one file from stop (0, 1)'s event 2 only. Stop (0, 0)
  // is left alone, and the caption shows the change.
  form.PlayListFrames[2]->actDel();
  EXPECT_EQ(form.Route()->GetBusStopEvent(0, 1, 2)->Count(), 1);
  EXPECT_EQ(form.Route()->GetBusStopEvent(0, 0, 2)->Count(), 0);
  EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("*")));

  // Stop index 2 is past the two stops. The frame is emptied and the stop panels are disabled.
  form.SelectStop(0, 2);  // the empty row
  EXPECT_EQ(form.PlayListFrames[2]->ListBox->count(), 0);
  EXPECT_FALSE(form.PageControl->isEnabled());
  form.Route()->Modified = false;
}

}  // namespace
