/*
 * Tests the route parameters dialog TfrmBusNum on a route the fixture fills with number "12", a
 * name, two end-stop names and two lamp colours. Some tests call Execute on a form directly, which
 * only fills the controls. Others go through EditRouteParams, where dialogs.OnExec receives the
 * dialog, acts as the user and returns the result that closes it. The checks cover the name length
 * tied to the number length, a long stored name, what OK stores for the return direction, lamp
 * colours, the preview and the speaking-city controls.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>

#include "SampleFixture.h"
#include "controls/AltGlyphEdit.h"
#include "model/Route.h"
#include "windows/BusNumForm.h"
#include "windows/NamePreview.h"

namespace {

// The fixture stores its values with the setters before each test, so every test starts from the
// same route.
class RouteParams : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    route.SetNumber("12");
    route.SetName(W("Вокзал - Школа"));
    route.SetEndStopName(0, 0, 0, W("Вокзал"));
    route.SetEndStopName(0, 1, 0, W("Школа"));
    route.SetColor(0, 2);
    route.SetColor(1, 7);  // no item names it
  }
  TRoute route;
};

// Traced from the expectations: a four-character number allows 15 typed characters and a
// one-character number allows 18. Here 15 are kept and only "pqr" of the eight more typed gets in.
// Setting the number back to four characters trims the name to 15 again.
TEST_F(RouteParams, FourCharacterNumberLimitsTheTypedNameTo15) {
  TfrmBusNum form;
  form.Execute(route);  // cancelled: only the controls are filled
  form.edBusNum->clear();
  QTest::keyClicks(form.edBusNum, "123A");
  EXPECT_EQ(form.edName->text().size(), 14);  // "Вокзал - Школа" fits
  form.edName->clear();
  QTest::keyClicks(form.edName, "abcdefghijklmnopqrstuvw");
  EXPECT_EQ(form.edName->text(), "abcdefghijklmno");
  form.edBusNum->setText("1");
  QTest::keyClicks(form.edName, "pqrstuvw");
  EXPECT_EQ(form.edName->text().size(), 18);
  form.edBusNum->setText("1234");  // a new number cuts the name
  EXPECT_EQ(form.edName->text(), "abcdefghijklmno");
}

// A stored name of up to 22 characters survives opening and OK; typing can
// only shorten it.
TEST_F(RouteParams, LongStoredNameSurvivesOk) {
  // The first pass only opens the dialog and presses OK. The second pass goes to the end, and "W"
  // is refused because the name is already over the limit. Backspace then drops "V" and the second
  // "W" is refused too, so 21 characters remain.
  for (bool typing : {false, true}) {
    route.SetName("ABCDEFGHIJKLMNOPQRSTUV");
    // The lambda takes the place of the modal run; the int it returns is the dialog's result, and
    // Accepted counts as OK.
    dialogs.OnExec = [&](QDialog& d) {
      auto& form = FormOf<TfrmBusNum>(d);
      EXPECT_EQ(form.edName->text().size(), 22);
      if (typing) {
        QTest::keyClick(form.edName, Qt::Key_End);
        QTest::keyClicks(form.edName, "W");
        QTest::keyClick(form.edName, Qt::Key_Backspace);
        QTest::keyClicks(form.edName, "W");
      }
      return int(QDialog::Accepted);
    };
    ASSERT_TRUE(EditRouteParams(nullptr, route));
    EXPECT_EQ(route.GetName(), typing ? "ABCDEFGHIJKLMNOPQRSTU" : "ABCDEFGHIJKLMNOPQRSTUV");
  }
}

// After OK the entries with first index 1 take the end stops of index 0 swapped: start becomes
// "Школа" and end "Вокзал". The texts typed into Edit3 and Edit4 land in the entries whose last
// index is 1.
TEST_F(RouteParams, OkStoresTheWayBackSwapped) {
  dialogs.OnExec = [](QDialog& d) {
    auto& form = FormOf<TfrmBusNum>(d);
    EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("Вокзал"));
    form.Edit3->setText("Start2");
    form.Edit4->setText("End2");
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditRouteParams(nullptr, route));
  EXPECT_EQ(route.GetEndStopName(1, 0, 0), W("Школа"));
  EXPECT_EQ(route.GetEndStopName(1, 1, 0), W("Вокзал"));
  EXPECT_EQ(route.GetEndStopName(0, 0, 1), "Start2");
  EXPECT_EQ(route.GetEndStopName(1, 0, 1), "End2");
  EXPECT_EQ(route.GetEndStopName(1, 1, 1), "Start2");
}

// UseSofits decides whether the left lamp colour box is shown. Each case gives that value, an
// index to pick on the left (or none) and the two colours expected after OK.
TEST_F(RouteParams, LampColours) {
  struct TCase {
    int UseSofitsValue;
    int PickLeft;  // -1: left as shown
    int Left, Right;
  } cases[] = {
      {0, -1, 2, 7},  // neither shown nor changed
      {1, -1, 2, 7},  // byte 7 shown as it is and kept, never 255
      {1, 5, 5, 7},
  };
  for (const TCase& c : cases) {
    UseSofits = c.UseSofitsValue;
    // Colours are reset on each pass because the previous case's OK may already have stored a
    // picked colour.
    route.SetColor(0, 2);
    route.SetColor(1, 7);
    dialogs.OnExec = [&](QDialog& d) {
      auto& form = FormOf<TfrmBusNum>(d);
      // isVisibleTo(&form) checks visibility relative to the form, so it works while the dialog is
      // not on screen.
      EXPECT_EQ(form.ColorBoxL->isVisibleTo(&form), c.UseSofitsValue > 0);
      if (c.UseSofitsValue > 0) {
        EXPECT_EQ(form.ColorBoxR->currentText(), "7");
      }
      if (c.PickLeft >= 0) form.ColorBoxL->setCurrentIndex(c.PickLeft);
      return int(QDialog::Accepted);
    };
    ASSERT_TRUE(EditRouteParams(nullptr, route));
    EXPECT_EQ(route.GetColor(0), c.Left);
    EXPECT_EQ(route.GetColor(1), c.Right);
  }
}

// The preview shows the end-stop name edit entered last, as it is typed.
TEST_F(RouteParams, PreviewFollowsTheEnteredEdit) {
  // The form is shown so focus changes take effect; processEvents below delivers the focus event
  // before the preview is read.
  TfrmBusNum form;
  form.show();
  form.Execute(route);
  EXPECT_EQ(form.Image1->Text(), W("Вокзал"));
  form.Edit2->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(form.Image1->Text(), W("Школа"));
  form.Edit2->setText("End");
  EXPECT_EQ(form.Image1->Text(), "End");
  form.Edit3->setText("other");  // not the entered one
  EXPECT_EQ(form.Image1->Text(), "End");
}

// UseSpCity is set before each form is built, so the expectation is the state the constructor
// leaves.
TEST_F(RouteParams, SpeakingCityShownOnlyWithItsOption) {
  for (bool option : {false, true}) {
    UseSpCity = option;
    TfrmBusNum form;
    EXPECT_EQ(form.edSpCity->isVisibleTo(&form), option);
    EXPECT_EQ(form.lblSpCity->isVisibleTo(&form), option);
  }
}

}  // namespace
