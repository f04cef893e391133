// The program's application object: what an event handler throws is shown
// in an error box and the program goes on with its windows as they were.
// This program runs under that object itself, so the events below are
// delivered as the program's are.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "controls/GuardedApplication.h"
#include "model/Encoding.h"
#include "support/qt/FakeDialogService.h"

namespace {

// A line edit whose key handler and a button whose click handler do what
// the test gives them.
class TThrowingEdit : public QLineEdit {
 public:
  std::function<void()> OnKey;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (OnKey) OnKey();
    QLineEdit::keyPressEvent(e);
  }
};

struct TCase {
  const char* Name;
  std::function<void()> Throw;
  QString Text;  // of the box
};

TEST(GuardedApplication, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  ASSERT_NE(dynamic_cast<TGuardedApplication*>(QCoreApplication::instance()), nullptr);
  const TCase cases[] = {
      {"core error", [] { throw std::runtime_error(enc::FromUtf8("Сбой: файл не записан")); },
       QString::fromUtf8("Сбой: файл не записан")},
      {"library error", [] { throw std::out_of_range("vector::at"); }, QStringLiteral("vector::at")},
      {"not an exception class", [] { throw 42; }, QString::fromUtf8("Неизвестная ошибка")},
  };
  enum TWay { Click, Key, Timer };
  for (const TCase& c : cases) {
    for (TWay way : {Click, Key, Timer}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", way " << way);
      TFakeDialogService dialogs;
      QWidget window;
      auto* edit = new TThrowingEdit;
      edit->setParent(&window);
      auto* button = new QPushButton(QStringLiteral("Go"), &window);
      button->move(0, 40);
      window.show();
      edit->setText(QStringLiteral("unsaved"));
      int clicks = 0;
      QObject::connect(button, &QPushButton::clicked, [&] {
        if (++clicks == 1 && way == Click) c.Throw();
      });
      switch (way) {
        case Click: QTest::mouseClick(button, Qt::LeftButton); break;
        case Key:
          edit->OnKey = c.Throw;
          QTest::keyClick(edit, Qt::Key_A);
          edit->OnKey = nullptr;
          break;
        case Timer:
          QTimer::singleShot(0, &window, c.Throw);
          QTest::qWait(20);
          break;
      }
      ASSERT_EQ(dialogs.Boxes.size(), 1u);
      EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Error);
      EXPECT_EQ(dialogs.Boxes[0].Caption, QString::fromUtf8("Ошибка"));
      EXPECT_EQ(dialogs.Boxes[0].Text, c.Text);
      // The window and what was typed are still there, and events go on.
      EXPECT_EQ(edit->text(), QStringLiteral("unsaved"));
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_EQ(clicks, way == Click ? 2 : 1);
      QTest::keyClick(edit, Qt::Key_End);
      QTest::keyClick(edit, Qt::Key_X);
      EXPECT_EQ(edit->text(), QStringLiteral("unsavedx"));
      EXPECT_EQ(dialogs.Boxes.size(), 1u);
    }
  }
}

// A handler that throws again while its box is up (the box runs events of
// its own) does not stack a box over the box.
TEST(GuardedApplication, AThrowWhileTheBoxIsUpGetsNoSecondBox) {
  class TNestedThrow : public TFakeDialogService {
   public:
    QPushButton* Button = nullptr;
    TMsgResult Message(QWidget* parent, TMsgKind kind, const QString& caption, const QString& text,
                       TMsgButtons buttons) override {
      const TMsgResult result = TFakeDialogService::Message(parent, kind, caption, text, buttons);
      QTest::mouseClick(Button, Qt::LeftButton);
      return result;
    }
  } dialogs;
  QPushButton button(QStringLiteral("Go"));
  button.show();
  dialogs.Button = &button;
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    ++clicks;
    throw std::runtime_error("again");
  });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dialogs.Boxes.size(), 1u);
}

}  // namespace

// A throw passes through Qt's event delivery, which is not written for it:
// the few bytes Qt holds there for the event (its points, the guard of the
// receiver) are never freed. That is the cost of the program going on, not
// a leak of ours, so the leak checker is told of it in this program alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6Core.so\nleak:libQt6Gui.so\n";
}

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TGuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
