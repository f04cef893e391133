// The small board dialogs: save prompt, effect speeds, block parameters,
// scrolling text, and the font manager's glyph dialogs.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boards/ui/EffectSpeeds.h"
#include "boards/ui/GlyphDialogs.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/ScrollingDialogs.h"
#include "controls/VisBtn.h"
#include "controls/VisCombo.h"
#include "support/qt/FakeDialogService.h"

namespace {

// The fake service's modal run: the test's steps, then a click on a button.
std::function<int(QDialog&)> ClickButton(const char* name,
                                         std::function<void(QDialog&)> before = {}) {
  return [name, before](QDialog& d) {
    if (before) before(d);
    TVisBtn* b = d.findChild<TVisBtn*>(QString::fromLatin1(name));
    if (!b) return -1;
    d.setResult(0);
    b->Click();
    return d.result();
  };
}

TEST(SavePrompt, ThreeAnswersFromAFreshWindowEachTime) {
  TFakeDialogService fake;
  const std::pair<const char*, TSaveAnswer> cases[] = {
      {"YesBtn", TSaveAnswer::Yes}, {"NoBtn", TSaveAnswer::No}, {"CancelBtn", TSaveAnswer::Cancel}};
  std::vector<QDialog*> seen;
  for (auto [button, answer] : cases) {
    auto click = ClickButton(button);
    fake.OnExec = [&](QDialog& d) {
      seen.push_back(&d);
      EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
      return click(d);
    };
    EXPECT_EQ(AskSaveChanges(nullptr), answer) << button;
  }
  EXPECT_EQ(fake.ExecCount, 3);
}

class EffectSpeedsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", old_); }

  std::map<QString, int> Written() {
    std::map<QString, int> out;
    if (!QFile::exists(TfrmConfig::SettingsFile())) return out;
    QSettings s(TfrmConfig::SettingsFile(), QSettings::IniFormat);
    s.beginGroup(QString::fromLatin1(kDelaysGroup));
    for (const QString& k : s.childKeys()) out[k] = s.value(k).toInt();
    return out;
  }

  void Type(TfrmConfig& f, const QString& text) {
    f.edtPause->clear();
    QTest::keyClicks(f.edtPause, text);
    QTest::keyClick(f.edtPause, Qt::Key_Return);
  }

  QTemporaryDir dir_;
  QByteArray old_;
  TFakeDialogService fake_;
};

TEST_F(EffectSpeedsTest, OkWritesCancelDoesNotAndEditsStay) {
  ASSERT_TRUE(TfrmConfig::SettingsFile().startsWith(dir_.path()));
  TfrmConfig f;
  EXPECT_EQ(f.vcEff->Items().size(), 14);

  // OK without edits: fourteen zeros.
  fake_.OnExec = ClickButton("btnOk");
  EXPECT_EQ(f.ShowModalForm(), mr::Ok);
  auto w = Written();
  ASSERT_EQ(w.size(), 14u);
  for (auto& [k, v] : w) EXPECT_EQ(v, 0) << k.toStdString();

  // "999": the third digit is refused and answered where it is typed;
  // Enter stores 99; Cancel writes nothing.
  const QString range = QStringLiteral("Число от 1 до 255");
  EXPECT_EQ(f.edtPause->toolTip(), range);
  f.show();
  fake_.OnExec = ClickButton("btnCancel", [&](QDialog&) {
    QToolTip::hideText();
    Type(f, "999");
    EXPECT_EQ(QToolTip::text(), range);
  });
  EXPECT_EQ(f.ShowModalForm(), mr::Cancel);
  EXPECT_EQ(f.Delays.Delays[5], 99);
  EXPECT_EQ(Written()[QStringLiteral("5")], 0);

  // "0" stays in the field with its answer; emptied, the field goes back to
  // the delay it had. Neither stores anything; OK writes.
  fake_.OnExec = ClickButton("btnOk", [&](QDialog&) {
    f.vcEff->SetItemIndex(1);  // effect 51
    f.edtPause->setFocus();
    QToolTip::hideText();
    Type(f, "0");
    EXPECT_EQ(QToolTip::text(), range);
    EXPECT_EQ(f.Delays.Delays[51], 0);
    QToolTip::hideText();
    Type(f, "");
    EXPECT_EQ(QToolTip::text(), range);
    EXPECT_EQ(f.edtPause->text(), QStringLiteral("0"));
  });
  EXPECT_EQ(f.ShowModalForm(), mr::Ok);
  w = Written();
  EXPECT_EQ(w[QStringLiteral("5")], 99);
  EXPECT_EQ(w[QStringLiteral("51")], 0);
  // The edit shows the stored value of the selected effect.
  f.vcEff->SetItemIndex(0);
  EXPECT_EQ(f.edtPause->text(), QStringLiteral("99"));
}

// The delay field is on the Tab chain: passing through stores nothing, a
// number typed there is stored when Tab leaves it.
TEST_F(EffectSpeedsTest, TabReachesTheDelayField) {
  TfrmConfig f;
  f.show();
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  fake_.OnExec = ClickButton("btnOk", [&](QDialog&) {
    EXPECT_NE(f.focusWidget(), f.edtPause);
    QWidget* at = f.focusWidget();
    for (int i = 0; i < 3 && at != f.edtPause; ++i) {
      QTest::keyClick(at, Qt::Key_Tab);
      at = f.focusWidget();
    }
    ASSERT_EQ(at, f.edtPause);
    QTest::keyClick(at, Qt::Key_Tab);
    EXPECT_EQ(f.Delays.Delays[5], 0);
    QTest::keyClick(f.focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(f.focusWidget(), f.edtPause);
    f.edtPause->selectAll();
    QTest::keyClicks(f.edtPause, "40");
    QTest::keyClick(f.edtPause, Qt::Key_Tab);
    EXPECT_EQ(f.Delays.Delays[5], 40);
  });
  EXPECT_EQ(f.ShowModalForm(), mr::Ok);
  EXPECT_EQ(Written()[QStringLiteral("5")], 40);
  EXPECT_EQ(Written()[QStringLiteral("51")], 0);
}

// The effect list is on the Tab chain between the buttons and the delay,
// its Alt letter reaches it, and Down chooses the next effect.
TEST_F(EffectSpeedsTest, TheEffectListTakesTheKeyboard) {
  TfrmConfig f;
  f.show();
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  fake_.OnExec = ClickButton("btnCancel", [&](QDialog&) {
    std::vector<QWidget*> chain;
    QWidget* at = f.focusWidget();
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(at, Qt::Key_Tab);
      at = f.focusWidget();
      chain.push_back(at);
    }
    EXPECT_NE(std::find(chain.begin(), chain.end(), f.vcEff), chain.end());
    f.btnOk->setFocus();
    QTest::sendKeyEvent(QTest::KeyAction::Click, &f, Qt::Key(0x42D), QStringLiteral("э"), Qt::AltModifier);
    ASSERT_EQ(f.focusWidget(), f.vcEff);
    const int before = f.vcEff->ItemIndex();
    QTest::keyClick(f.vcEff, Qt::Key_Down);
    EXPECT_EQ(f.vcEff->ItemIndex(), before + 1);
  });
  f.ShowModalForm();
}

TEST_F(EffectSpeedsTest, AFailedWriteKeepsTheWindowOpen) {
  QFile blocker(dir_.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("XDG_CONFIG_HOME", (dir_.path() + "/file/below").toUtf8());
  TfrmConfig f;
  fake_.OnExec = ClickButton("btnOk");
  EXPECT_NE(f.ShowModalForm(), mr::Ok);
  ASSERT_EQ(fake_.Boxes.size(), 1u);
  EXPECT_EQ(fake_.Boxes[0].Kind, TMsgKind::Error);
}

// Both parts of the pause are on the Tab chain after the speed and take the
// arrows: Up adds, Down takes away.
TEST(BlockParamsDialog, ThePauseIsSetFromTheKeyboard) {
  TfrmBlockParams f;
  f.Fill({nullptr, 2, 3, 0});
  f.show();
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.vcSpeed->setFocus();
  QTest::keyClick(f.vcSpeed, Qt::Key_Tab);
  ASSERT_EQ(f.focusWidget(), f.sbPause);
  QTest::keyClick(f.sbPause, Qt::Key_Up);
  QTest::keyClick(f.sbPause, Qt::Key_Up);
  QTest::keyClick(f.sbPause, Qt::Key_Tab);
  ASSERT_EQ(f.focusWidget(), f.sbPause2);
  QTest::keyClick(f.sbPause2, Qt::Key_Up);
  QTest::keyClick(f.sbPause2, Qt::Key_Down);
  QTest::keyClick(f.sbPause2, Qt::Key_Up);
  EXPECT_EQ(f.lblNum->text(), QStringLiteral("5"));
  EXPECT_EQ(f.lblNum2->text(), QStringLiteral("01"));
  TBlockParams p;
  f.Read(p);
  EXPECT_EQ(p.Seconds, 5);
  EXPECT_EQ(p.Hundredths, 1);
}

TEST(BlockParamsDialog, EditsOfSecondsAndHundredths) {
  TfrmBlockParams f;
  f.show();
  f.Fill({nullptr, 3, 12, 5});
  EXPECT_EQ(f.vcSpeed->ItemIndex(), 3);
  EXPECT_EQ(f.lblNum->text(), QStringLiteral("12"));
  EXPECT_EQ(f.lblNum2->text(), QStringLiteral("05"));

  QTest::mouseDClick(f.lblNum2, Qt::LeftButton);
  EXPECT_TRUE(f.edtPause2->isVisible());
  EXPECT_FALSE(f.lblNum2->isVisible());
  EXPECT_EQ(f.edtPause2->text(), QStringLiteral("05"));  // the hundredths, not the seconds
  f.edtPause2->clear();
  QTest::keyClicks(f.edtPause2, "7");
  QTest::keyClick(f.edtPause2, Qt::Key_Return);
  EXPECT_FALSE(f.edtPause2->isVisible());
  EXPECT_EQ(f.lblNum2->text(), QStringLiteral("07"));

  QTest::mouseDClick(f.lblNum, Qt::LeftButton);
  f.edtPause->clear();
  QToolTip::hideText();
  QTest::keyClicks(f.edtPause, "300x");  // past 255 and the letter are refused, with an answer
  EXPECT_EQ(f.edtPause->text(), QStringLiteral("30"));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Число от 0 до 255"));
  QTest::keyClick(f.edtPause, Qt::Key_Return);
  EXPECT_EQ(f.lblNum->text(), QStringLiteral("30"));
  EXPECT_TRUE(f.lblNum->isVisible());

  TBlockParams p;
  f.Read(p);
  EXPECT_EQ(p.Seconds, 30);
  EXPECT_EQ(p.Hundredths, 7);
  EXPECT_EQ(p.Speed, 3);
}

// A framed dialog opens centred over the window it is opened over, moved
// inside the screen where that window reaches out of it, and centred on the
// screen when that window is not shown (its place is stale); its painted
// list drops from its combo wherever the dialog is.
TEST(FramedDialogPlace, OverItsOwnerInsideTheScreenWithItsListUnderItsCombo) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize ownerSize(600, 400);
  struct Case {
    const char* name;
    QPoint ownerAt;
    bool shown;
  };
  const Case cases[] = {
      {"in the middle", screen.center() - QPoint(300, 200), true},
      {"reaching out at the bottom right", screen.bottomRight() - QPoint(200, 100), true},
      {"reaching out at the top left", screen.topLeft() - QPoint(450, 300), true},
      {"not shown", screen.topLeft(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget owner;
    owner.setGeometry(QRect(c.ownerAt, ownerSize));
    if (c.shown) owner.show();
    TfrmConfig speeds(&owner);
    TfrmBlockParams block(&owner);
    for (const auto& d : {std::pair<QDialog*, TVisCombo*>{&speeds, speeds.vcEff},
                                                    {&block, block.vcSpeed}}) {
      d.first->show();
      QApplication::processEvents();
      const QRect at = d.first->frameGeometry();
      EXPECT_TRUE(screen.contains(at)) << d.first->metaObject()->className();
      if (c.shown && screen.contains(owner.frameGeometry()))
        EXPECT_LE((at.center() - owner.frameGeometry().center()).manhattanLength(), 1);
      else if (c.shown)
        EXPECT_TRUE(at.intersects(owner.frameGeometry()));
      else
        EXPECT_LE((at.center() - screen.center()).manhattanLength(), 1);

      d.second->setFocus();
      QTest::keyClick(d.second, Qt::Key_Down, Qt::AltModifier);
      QWidget* list = QApplication::activePopupWidget();
      ASSERT_NE(list, nullptr);
      // Under the combo, or over it where the screen has no room below.
      const QRect combo(d.second->mapToGlobal(QPoint(0, 0)), d.second->size());
      EXPECT_EQ(list->x(), combo.x());
      EXPECT_TRUE(list->y() == combo.bottom() + 1 || list->geometry().bottom() + 1 == combo.top())
          << list->y() << " for a combo at " << combo.y();
      QTest::keyClick(list, Qt::Key_Escape);
      d.first->hide();
    }
  }
}

TEST(ScrollingDialog, MemoSizedFromTheBoardAndTheFont) {
  TFontsLib lib;
  for (int w : {8, 6}) {
    auto f = std::make_unique<TMyFont>(static_cast<std::uint8_t>(w), 8);
    f->SetName(w == 8 ? "Wide" : "Narrow");
    lib.Fonts().Add(std::move(f));
  }
  TfrmScrolling d;
  EXPECT_EQ(d.vcSpeed->ItemIndex(), 2);  // "Нормально"
  EXPECT_FALSE(d.vcType->isVisibleTo(&d));
  TScrollingSetup s;
  s.Columns = 128;
  s.FontEnabled = {true, false};
  s.Text = "A\r\nB";
  s.Font = 0;
  d.Fill(s, lib);
  EXPECT_EQ(d.Memo->width(), 231);
  EXPECT_EQ(d.brd->width(), 237);
  EXPECT_EQ(d.brd->x(), (d.Frame()->width() - 237) / 2);
  EXPECT_EQ(d.vcFonts->Items(), (QStringList{"1Wide", "0Narrow"}));
  EXPECT_EQ(d.Lines(), "A\nB");
}

TEST(NewCharDialog, KeysChooseTheGlyph) {
  TNewCharForm f;
  f.show();
  // "Ок" is drawn as a plain button (a disabled one's stipple made it hard
  // to read) yet ends nothing before a key is chosen.
  const QImage plain = f.OkBtn->ImageUnselected().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(f.OkBtn->grab().toImage().convertToFormat(QImage::Format_RGB32), plain);
  f.OkBtn->Click();
  EXPECT_EQ(f.result(), 0);
  EXPECT_TRUE(f.isVisible());
  QTest::keyClick(&f, Qt::Key_Alt, Qt::AltModifier);  // Alt alone chooses nothing
  EXPECT_FALSE(f.Chosen());
  EXPECT_EQ(f.AltFlag, 0);
  QTest::keyClick(&f, Qt::Key_Return);  // nothing chosen: OK is impossible
  EXPECT_EQ(f.result(), 0);

  QTest::keyClick(&f, Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(f.Chosen());
  EXPECT_EQ(f.AltFlag, 1);
  EXPECT_EQ(f.KeyChar, '1');
  EXPECT_EQ(f.Label1->text(), QStringLiteral("ALT+1"));

  QTest::keyClick(&f, Qt::Key_Space, Qt::NoModifier);
  EXPECT_EQ(f.AltFlag, 0);
  EXPECT_EQ(f.KeyChar, ' ');
  EXPECT_EQ(f.Label1->text(), QStringLiteral("Пробел"));

  QKeyEvent zhe(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ж"));
  QApplication::sendEvent(&f, &zhe);
  EXPECT_EQ(f.KeyChar, 0xE6);  // code page 1251

  QTest::keyClick(&f, Qt::Key_A, Qt::AltModifier);
  // Alt+Enter confirms without changing the choice.
  QTest::keyClick(&f, Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(f.result(), mr::Ok);
  EXPECT_EQ(f.KeyChar, 'A');
  EXPECT_EQ(f.AltFlag, 1);
}

TEST(GlyphEditorDialog, DotsInAndOut) {
  TEditForm f;
  std::vector<std::uint8_t> bits(8, 0);
  bits[2] = 0x81;
  f.SetGlyph(bits, 8, 8, QStringLiteral("A"));
  f.show();
  EXPECT_EQ(f.Grid.CellSize, 32);
  EXPECT_EQ(f.Bits(), bits);
  // The left button paints (0, 0) .. (5, 2); the right button clears (2, 0).
  auto centre = [&](int c, int r) {
    return QPoint(f.Grid.OffsetX + c * 32 + 16, f.Grid.OffsetY + r * 32 + 16);
  };
  QTest::mousePress(f.Image, Qt::LeftButton, {}, centre(0, 0));
  QMouseEvent move(QEvent::MouseMove, centre(5, 2), f.Image->mapToGlobal(centre(5, 2)),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(f.Image, &move);
  QTest::mouseRelease(f.Image, Qt::LeftButton, {}, centre(5, 2));
  std::vector<std::uint8_t> got = f.Bits();
  EXPECT_EQ(got[0], 0x01);
  EXPECT_EQ(got[5], 0x04);
  EXPECT_EQ(got[2], 0x83);
  QTest::mousePress(f.Image, Qt::RightButton, {}, centre(2, 0));
  QTest::mouseRelease(f.Image, Qt::RightButton, {}, centre(2, 0));
  EXPECT_EQ(f.Bits()[2], 0x82);
}

TEST(FontSizeDialog, WidthRunsFrom1To255) {
  TSizeForm f;
  EXPECT_EQ(f.FontHeight(), 8);
  EXPECT_EQ(f.FontWidth(), 8);
  EXPECT_EQ(f.WBLbl->text(), QStringLiteral("8"));
  f.WidthSB->SetPosition(-1000);
  f.HeightSB->SetPosition(-9);
  EXPECT_EQ(f.FontWidth(), 255);
  EXPECT_EQ(f.FontHeight(), 32);
  EXPECT_EQ(f.HFLbl->text(), QStringLiteral("32"));
  QTest::keyClicks(f.FontName, QString(40, u'x'));
  EXPECT_EQ(f.Name().size(), 32u);
}

}  // namespace
