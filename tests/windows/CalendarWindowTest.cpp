// The schedule window offscreen: marking days with the mouse and Ctrl, the
// playlist frame giving marked days their sounds, the colours, and what
// leaving with and without saving does to the calendar the compile reads.
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Encoding.h"
#include "windows/CalendarWindow.h"
#include "windows/PlayListEditor.h"
#include "WindowTestSupport.h"

namespace {

TPlayList List(std::initializer_list<const char*> files) {
  TPlayList list;
  for (const char* f : files) list.AddFile(f);
  return list;
}

}  // namespace

class CalendarWindowTest : public TWindowTest {
 protected:
  void Drag(int month1, int day1, int month2, int day2, bool ctrl = false) {
    form.GesturePressed(month1, day1, ctrl);
    form.GestureReleased(month1, day1, month2, day2);
  }
  // The frame's list as the user left it, given to the marked days.
  void Assign(const TPlayList& list) {
    form.fPlayListEditor->SetList(list);
    form.PlaylistChanged();
  }
  std::string CalendarFile() const { return Work("Calendar.xml"); }

  TfrmCalendar form;
};

TEST_F(CalendarWindowTest, DraggingOverTheEndOfFebruaryMarksOnlyDaysThatExist) {
  Drag(2, 28, 2, 31);
  EXPECT_TRUE(form.IsMarked(2, 28));
  EXPECT_TRUE(form.IsMarked(2, 29));
  EXPECT_FALSE(form.IsMarked(2, 30));
  EXPECT_FALSE(form.IsMarked(2, 31));
  EXPECT_EQ(form.CellBrush(2, 30), 0x808080u);
  EXPECT_EQ(form.CellBrush(2, 29), 0xFFFF00u);  // marked only
}

TEST_F(CalendarWindowTest, CtrlAddsToTheMarksOrTakesFromThem) {
  Drag(1, 1, 1, 5);
  Drag(3, 1, 3, 2, true);  // added
  for (int d = 1; d <= 5; ++d) EXPECT_TRUE(form.IsMarked(1, d)) << d;
  EXPECT_TRUE(form.IsMarked(3, 2));
  Drag(1, 2, 1, 3, true);  // pressed on a marked day: unmarks the range
  EXPECT_TRUE(form.IsMarked(1, 1));
  EXPECT_FALSE(form.IsMarked(1, 2));
  EXPECT_FALSE(form.IsMarked(1, 3));
  EXPECT_TRUE(form.IsMarked(1, 4));
  Drag(5, 5, 5, 5);  // without Ctrl: the earlier marks go
  EXPECT_FALSE(form.IsMarked(1, 1));
  EXPECT_FALSE(form.IsMarked(3, 2));
  EXPECT_TRUE(form.IsMarked(5, 5));
}

TEST_F(CalendarWindowTest, AClickOnTheGridMarksTheDay) {
  form.show();
  const QRect cell = form.sg->visualRect(form.sg->model()->index(3, 9));  // April 10
  QTest::mouseClick(form.sg->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(form.IsMarked(4, 10));
  QTest::mouseClick(form.sg->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
  EXPECT_FALSE(form.IsMarked(4, 10));
}

TEST_F(CalendarWindowTest, DaysWithTheSamePlaylistShareAColour) {
  Drag(1, 1, 1, 2);
  Assign(List({"a.mp3"}));
  Drag(1, 3, 1, 3);
  Assign(List({"b.mp3"}));
  Drag(2, 30, 2, 30);  // clears the marks, marks nothing
  EXPECT_EQ(form.CellBrush(1, 1), form.CellBrush(1, 2));
  EXPECT_NE(form.CellBrush(1, 2), form.CellBrush(1, 3));
  EXPECT_EQ(form.CellBrush(1, 1), 0xFF0000u);  // colour 0, used only
  EXPECT_EQ(form.CellBrush(1, 3), 0x00FF00u);
  EXPECT_EQ(form.CellBrush(1, 4), 0xFFFFFFu);
  // Marking shows the first marked day's sounds in the frame.
  Drag(1, 3, 1, 1);
  ASSERT_EQ(form.fPlayListEditor->GetList().Count(), 1);
  EXPECT_EQ(form.fPlayListEditor->GetList().Items()[0]->GetFileName(), "a.mp3");
}

TEST_F(CalendarWindowTest, SaveWritesTheFileAndTheSkipCount) {
  dialogs.OnExec = [&](QDialog&) {
    Drag(6, 1, 6, 1);
    Assign(List({"x.mp3"}));
    form.seSkip->setValue(4);
    form.rbStop->setChecked(true);
    form.btnSaveAndExit->click();
    return form.result();
  };
  form.Execute();
  EXPECT_EQ(::Setup->CalendarSkip, 4);
  TCalendar read;
  ASSERT_TRUE(read.LoadFromFile(CalendarFile(), Work()));
  EXPECT_EQ(read.CountUsedDays(), 1);
  EXPECT_EQ(read.Event, 2);
}

TEST_F(CalendarWindowTest, LeavingWithoutSavingDiscardsTheEdits) {
  // Without a file, and with one; by the button and by the title bar.
  for (bool withFile : {false, true})
    for (bool titleBar : {false, true}) {
      SCOPED_TRACE(testing::Message() << "file " << withFile << ", title bar " << titleBar);
      fsys::DeleteFile(CalendarFile());
      form.Calendar.Clear();
      if (withFile) {
        TCalendar saved;
        const TPlayList list = List({"kept.mp3"});
        saved.SetDay(7, 7, &list);
        ASSERT_TRUE(saved.SaveToFile(CalendarFile(), Work()));
      }
      dialogs.OnExec = [&](QDialog&) {
        Drag(1, 1, 1, 10);
        Assign(List({"edit.mp3"}));
        if (titleBar) {
          form.show();  // as the modal run shows it
          form.close();
        }
        else {
          form.btnExit->click();
        }
        return form.result();
      };
      form.Execute();
      TCalendar* calendar = form.GetCalendar();
      EXPECT_EQ(calendar->CountUsedDays(), withFile ? 1 : 0);
      EXPECT_TRUE(calendar->GetDay(1, 1)->Empty());
    }
}

TEST_F(CalendarWindowTest, WithoutAFileTheWindowKeepsWhatItHeld) {
  ::Setup->CalendarSkip = 7;
  form.seSkip->setValue(3);
  const TPlayList list = List({"y.mp3"});
  form.Calendar.SetDay(2, 2, &list);
  EXPECT_EQ(form.GetCalendar()->CountUsedDays(), 1);
  EXPECT_EQ(form.seSkip->value(), 3);
}

// Whatever happened at the last visit, the ticked event is the one the next
// save writes: leaving without saving takes the choice back on screen too.
TEST_F(CalendarWindowTest, TheTickedEventIsTheEventSaved) {
  struct TCase {
    const char* Name;
    int FileEvent;  // -1: no "Calendar.xml"
    bool ChooseStop;
    bool LeaveByTitleBar;
  } cases[] = {
      {"no file, stop chosen, left by the button", -1, true, false},
      {"no file, stop chosen, left by the title bar", -1, true, true},
      {"no file, nothing chosen", -1, false, false},
      {"file with departure, stop chosen", 0, true, false},
      {"file with the stop", 2, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmCalendar window;
    fsys::DeleteFile(CalendarFile());
    if (c.FileEvent >= 0) {
      TCalendar saved;
      saved.Event = c.FileEvent;
      ASSERT_TRUE(saved.SaveToFile(CalendarFile(), Work()));
    }
    dialogs.OnExec = [&](QDialog&) {
      if (c.ChooseStop) window.rbStop->click();
      if (c.LeaveByTitleBar) {
        window.show();
        window.close();
      } else {
        window.btnExit->click();
      }
      return window.result();
    };
    window.Execute();
    int shown = -1;
    dialogs.OnExec = [&](QDialog&) {
      shown = window.rbStop->isChecked() ? 2 : 0;
      EXPECT_NE(window.rbStop->isChecked(), window.rbStart->isChecked());
      window.GesturePressed(3, 3, false);
      window.GestureReleased(3, 3, 3, 3);
      window.fPlayListEditor->SetList(List({"z.mp3"}));
      window.PlaylistChanged();
      window.btnSaveAndExit->click();
      return window.result();
    };
    window.Execute();
    TCalendar read;
    ASSERT_TRUE(read.LoadFromFile(CalendarFile(), Work()));
    EXPECT_EQ(read.Event, shown);
    EXPECT_EQ(read.Event, c.FileEvent == 2 ? 2 : 0);
  }
}
