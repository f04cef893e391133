// The number fields of the schedule, sound messages, template and language
// text windows, typed into as a user types: a number outside the range is
// answered at the field with the range, never taken, dropped or changed
// silently; Enter in a number (or date) field takes it and leaves the window
// open, while Enter elsewhere presses the window's default button.
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>
#include <QToolTip>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "NumberBoxTyping.h"
#include "SampleFixture.h"
#include "boards/ScriptService.h"
#include "model/FileSys.h"
#include "windows/CalendarWindow.h"
#include "windows/LanguagesTemplates.h"
#include "windows/NumberBox.h"
#include "windows/SoundMessagesWindow.h"
#include "windows/TabloColors.h"
#include "windows/TemplateConfig.h"

namespace {

class NumberFields : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    ScriptService().StartDir = prog;
    ScriptService().LoadFonts();
    ::Setup->MaxLangs = 2;
    ::Setup->LangPause = 3;
    ::Setup->CalendarSkip = 4;
    ::Setup->Save(true);
    SoundMessages = std::make_unique<TSoundMessages>(::Setup->WorkDir + "\\SoundMessages.cfg");
    SoundMessages->Skip = 4;
  }
  void TearDown() override {
    QToolTip::hideText();
    SoundMessages.reset();
    SampleProgram::TearDown();
  }

  // Opens the window on the screen; during() plays the user inside it.
  // Nested colour dialogs are left at once.
  void Open(const char* window, const std::function<void(QDialog&)>& during) {
    dialogs.OnExec = [&](QDialog& d) {
      if (dynamic_cast<TTabloColors*>(&d)) return int(QDialog::Rejected);
      d.show();
      QApplication::setActiveWindow(&d);
      during(d);
      const int result = d.isVisible() ? int(QDialog::Rejected) : d.result();
      d.hide();
      return result;
    };
    const std::string w = window;
    if (w == "calendar") {
      TfrmCalendar form;
      form.Execute();
    } else if (w == "sound messages") {
      TfrmSoundMessages form;
      form.Execute();
    } else if (w == "templates") {
      EditTemplateConfig(nullptr);
    } else if (w == "language texts") {
      TScriptTemplate t = ::Setup->Templates[3];
      TfrmLanguagesTemplates form;
      form.Execute(t, 0);
    }
  }
};

TEST_F(NumberFields, TypingOutsideTheRangeIsAnsweredAtTheField) {
  struct TCase {
    const char* Window;
    const char* Field;
    const char* Typed;  // over the field's whole text
    int Value;          // the field's number afterwards
    const char* Told;   // what the field says; "" for nothing
  } cases[] = {
      {"templates", "seMaxLangs", "7", 2, "Число от 1 до 3"},
      {"templates", "seMaxLangs", "3", 3, ""},
      {"templates", "sePause", "-", 3, "Число от 1 до 5"},
      {"templates", "sePause", "0", 3, "Число от 1 до 5"},
      {"language texts", "SpinEdit1", "99999999999", 999, "Число от 0 до 2559"},
      {"language texts", "SpinEdit1", "25", 25, ""},
      {"calendar", "seSkip", "11", 1, "Число от 0 до 10"},
      {"calendar", "seSkip", "10", 10, ""},
      {"sound messages", "seSkip", "12", 1, "Число от 0 до 10"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Window << ", " << c.Field << ", " << c.Typed);
    bool seen = false;
    Open(c.Window, [&](QDialog& d) {
      auto* field = d.findChild<TNumberBox*>(c.Field);
      ASSERT_NE(field, nullptr);
      seen = true;
      ExpectTypingAnswered(*field, c.Typed, c.Value, c.Told);
    });
    EXPECT_TRUE(seen);
  }
}

// The calendar's field "seSkip" holding 4, then emptied as a user
// does it: focused, all selected, Backspace.
TNumberBox* EmptiedSkipField(QDialog& calendar) {
  auto* field = calendar.findChild<TNumberBox*>("seSkip");
  field->setValue(4);
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  return field;
}

// A field left empty, or short of its range, goes back to its number and says why.
TEST_F(NumberFields, AnUnfinishedNumberIsToldAndTheOldOneStays) {
  Open("calendar", [](QDialog& d) {
    TNumberBox* field = EmptiedSkipField(d);
    EXPECT_TRUE(field->LastRefusal().isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->value(), 4);
    EXPECT_EQ(field->LastRefusal(), QString::fromUtf8("Число от 0 до 10"));
    EXPECT_TRUE(d.isVisible());
  });
}

// Left with Tab, an emptied field goes back to its number, and its answer
// stays on the screen after the next field took the focus.
TEST_F(NumberFields, AnEmptiedFieldLeftWithTabStillSaysWhy) {
  Open("calendar", [](QDialog& d) {
    TNumberBox* field = EmptiedSkipField(d);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_NE(d.focusWidget(), field);
    EXPECT_EQ(field->value(), 4);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000));
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8("Число от 0 до 10"));
    // Typing on in the next field leaves it there.
    QTest::keyClick(d.focusWidget(), Qt::Key_Right);
    QTest::qWait(200);
    EXPECT_TRUE(QToolTip::isVisible());
  });
}

// The answer of a field stands where it covers no field's value: not the
// field the focus moved to below it, nor the field itself.
TEST(NumberBoxRefusal, TheAnswerCoversNoFieldsValue) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new TNumberBox(TNumberRange{0, 10});
  auto* next = new TNumberBox(TNumberRange{0, 10});
  auto* beside = new QLineEdit;
  QWidget* const fields[] = {first, next, beside};
  for (QWidget* w : fields) layout->addWidget(w);
  window.resize(300, 120);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  first->setFocus();
  first->selectAll();
  QTest::keyClick(first, Qt::Key_Backspace);
  QTest::keyClick(first, Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000));
  QWidget* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowType() == Qt::ToolTip && w->isVisible()) tip = w;
  ASSERT_NE(tip, nullptr);
  const QRect shown = tip->frameGeometry();
  for (const QWidget* field : fields)
    EXPECT_FALSE(shown.intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())))
        << field->metaObject()->className();
  QToolTip::hideText();
}

// Enter in a number or a date takes it and leaves the window open; Enter
// in the sound messages' list saves and closes, never adds a message.
TEST_F(NumberFields, EnterInAFieldStaysAndElsewherePressesTheDefaultButton) {
  struct TCase {
    const char* Window;
    const char* Field;
    bool Closes;
  } cases[] = {
      {"calendar", "seSkip", false},          {"sound messages", "seSkip", false},
      {"sound messages", "dtpStart", false},  {"sound messages", "ListBox", true},
      {"templates", "seMaxLangs", false},     {"language texts", "SpinEdit0", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Window << ", " << c.Field);
    const std::string before = tmp.Read("program/WorkDir/Setup.cfg");
    int count = -1;
    Open(c.Window, [&](QDialog& d) {
      auto* field = d.findChild<QWidget*>(c.Field);
      ASSERT_NE(field, nullptr);
      if (auto* number = qobject_cast<QSpinBox*>(field)) {
        number->selectAll();
        QTest::keyClicks(number, "1");
      }
      if (auto* list = qobject_cast<QListWidget*>(field)) count = list->count();
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      EXPECT_EQ(d.isVisible(), !c.Closes);
      if (auto* number = qobject_cast<QSpinBox*>(field)) {
        EXPECT_EQ(number->value(), 1);
      }
      if (auto* list = qobject_cast<QListWidget*>(field)) {
        EXPECT_EQ(list->count(), count);
      }
    });
    if (c.Closes) {
      EXPECT_TRUE(fsys::FileExists(::Setup->WorkDir + "\\SoundMessages.cfg"));
    } else {
      EXPECT_TRUE(tmp.Read("program/WorkDir/Setup.cfg") == before) << "the settings were saved";
    }
  }
}

// A stored number outside the range (an older file's 0) is shown as it is and
// kept by OK; a number the user picks brings the range back.
TEST_F(NumberFields, AStoredNumberOutsideTheRangeIsShownAsItIs) {
  TNumberBox box(kMaxLangsRange);
  box.ShowStored(0);
  EXPECT_EQ(box.value(), 0);
  box.stepUp();
  EXPECT_EQ(box.value(), 1);
  box.stepDown();
  EXPECT_EQ(box.value(), 1);
  box.ShowStored(4000);
  EXPECT_EQ(box.value(), 4000);
  box.ShowStored(2);
  EXPECT_EQ(box.maximum(), 3);
}

}  // namespace
