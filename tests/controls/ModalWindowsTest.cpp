// A modal window over the windows it was opened from: the window system is
// told which window it stays above, and minimising it takes them down and
// brings them back together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <memory>

#include <string>

#include "controls/ModalWindows.h"

namespace {

// The program's window, a modal window over it (the route editor) and a
// modal window opened from that one but made over the program's window (the
// script editor, made once at start).
struct TChain {
  TChain() : middle(&top), modal(&top) {
    top.setWindowTitle("top");
    top.show();
    middle.setWindowModality(Qt::ApplicationModal);
    middle.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&middle));
    modal.setWindowModality(Qt::ApplicationModal);
    KeepAboveOpener(modal);
    modal.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&modal));
  }
  bool AllMinimised() const { return top.isMinimized() && middle.isMinimized() && modal.isMinimized(); }
  bool NoneMinimised() const { return !top.isMinimized() && !middle.isMinimized() && !modal.isMinimized(); }

  QWidget top;
  QDialog middle;
  QDialog modal;
};

TEST(ModalWindows, AModalWindowStaysAboveTheWindowItWasOpenedFrom) {
  TChain c;
  ASSERT_TRUE(c.modal.windowHandle());
  EXPECT_EQ(c.modal.windowHandle()->transientParent(), c.middle.windowHandle());
  EXPECT_EQ(OwnerOf(c.modal), &c.middle);
  EXPECT_EQ(OwnerOf(c.middle), &c.top);
  EXPECT_EQ(OwnerOf(c.top), nullptr);
}

TEST(ModalWindows, MinimisedTogetherAndBackTogetherWhicheverTheUserRestores) {
  struct Case {
    const char* name;
    QWidget* (*restored)(TChain&);
  } cases[] = {
      {"the program's window", [](TChain& c) -> QWidget* { return &c.top; }},
      {"the window between", [](TChain& c) -> QWidget* { return &c.middle; }},
      {"the modal window", [](TChain& c) -> QWidget* { return &c.modal; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TChain c;
    MinimiseWithOwners(c.modal);
    EXPECT_TRUE(c.AllMinimised());
    k.restored(c)->showNormal();
    EXPECT_TRUE(c.NoneMinimised());
    EXPECT_TRUE(c.modal.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &c.modal);
    // Once back, a later minimise of one window alone is its own.
    c.middle.showMinimized();
    EXPECT_FALSE(c.top.isMinimized());
    EXPECT_FALSE(c.modal.isMinimized());
  }
}

TEST(ModalWindows, AHiddenOwnerStaysHidden) {
  TChain c;
  c.top.hide();
  MinimiseWithOwners(c.modal);
  EXPECT_TRUE(c.middle.isMinimized());
  EXPECT_TRUE(c.modal.isMinimized());
  c.middle.showNormal();
  EXPECT_FALSE(c.top.isVisible());
  EXPECT_FALSE(c.modal.isMinimized());
}

// The program's window: its project tree holds the focus, a field follows.
struct TOwner {
  TOwner() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tree);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    tree->setFocus();
  }
  QWidget window;
  QTreeWidget* tree = new QTreeWidget;
  QLineEdit* field = new QLineEdit;
};

// Answers the next message box with its button `answer` once it is up.
void AnswerNextBox(QMessageBox::StandardButton answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    box->button(answer)->click();
    timer->deleteLater();
  });
  timer->start(10);
}

// A window that asks whether to keep its changes when closed, as the route
// editor and the script editor do.
class TAsking : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {
    QMessageBox box(QMessageBox::Question, "Вопрос", "Сохранить изменения?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    if (box.exec() == QMessageBox::Cancel) return;
    QDialog::reject();
  }
};

// The window system takes the focus for itself when the window that had it
// goes (a window manager's own window gets it); the program must take it back.
void FocusToTheWindowSystem(QWidget& closing) {
  QObject::connect(closing.windowHandle(), &QWindow::visibleChanged, &closing, [](bool shown) {
    if (!shown) QApplication::setActiveWindow(nullptr);
  });
}

TEST(ModalWindows, WhenAWindowClosesItsOwnerIsActiveWithTheFocusWhereItWas) {
  struct Case {
    const char* name;
    std::function<void(QWidget& owner)> run;
  } cases[] = {
      {"a box answered",
       [](QWidget& owner) {
         QMessageBox box(QMessageBox::Warning, "Ошибка", "Текст", QMessageBox::Ok, &owner);
         box.winId();
         FocusToTheWindowSystem(box);
         AnswerNextBox(QMessageBox::Ok);
         box.exec();
       }},
      {"a window closed through its own question",
       [](QWidget& owner) {
         TAsking asking(&owner);
         asking.setWindowModality(Qt::ApplicationModal);
         asking.winId();
         FocusToTheWindowSystem(asking);
         QTimer::singleShot(50, &asking, [&asking] {
           AnswerNextBox(QMessageBox::No);
           asking.reject();
         });
         asking.exec();
       }},
      {"a window over a window, both closed by one answer",
       [](QWidget& owner) {
         QDialog middle(&owner);
         middle.setWindowModality(Qt::ApplicationModal);
         middle.show();
         TAsking asking(&middle);
         asking.setWindowModality(Qt::ApplicationModal);
         asking.winId();
         FocusToTheWindowSystem(asking);
         FocusToTheWindowSystem(middle);
         QObject::connect(&asking, &QDialog::rejected, &middle, &QDialog::reject);
         QTimer::singleShot(50, &asking, [&asking] {
           AnswerNextBox(QMessageBox::Yes);
           asking.reject();
         });
         asking.exec();
         EXPECT_FALSE(middle.isVisible());
       }},
  };
  const std::unique_ptr<QObject> watch = WatchModalWindows();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TOwner owner;
    k.run(owner.window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner.window; }, 1000));
    EXPECT_TRUE(owner.tree->hasFocus());
  }
}

// The window manager minimises a window alone (its title bar, a task bar)
// and brings back or activates the one the user picks.
TEST(ModalWindows, AModalWindowMinimisedByTheWindowManagerTakesItsOwnersAndComesBackOnTop) {
  struct Case {
    const char* name;
    QWidget* (*minimised)(TChain&);
    void (*back)(TChain&);
  } cases[] = {
      {"the modal window minimised, the program's window restored",
       [](TChain& c) -> QWidget* { return &c.modal; }, [](TChain& c) { c.top.setWindowState(Qt::WindowNoState); }},
      {"the modal window minimised, the program's window activated",
       [](TChain& c) -> QWidget* { return &c.modal; }, [](TChain& c) { c.top.activateWindow(); }},
      {"the modal window minimised, the window between restored",
       [](TChain& c) -> QWidget* { return &c.modal; },
       [](TChain& c) { c.middle.setWindowState(Qt::WindowNoState); }},
      {"the modal window minimised and restored",
       [](TChain& c) -> QWidget* { return &c.modal; }, [](TChain& c) { c.modal.setWindowState(Qt::WindowNoState); }},
      {"the program's window minimised, the window between restored",
       [](TChain& c) -> QWidget* { return &c.top; },
       [](TChain& c) { c.middle.setWindowState(Qt::WindowNoState); }},
  };
  const std::unique_ptr<QObject> watch = WatchModalWindows();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TChain c;
    QWidget* minimised = k.minimised(c);
    minimised->setWindowState(minimised->windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(c.AllMinimised());
    k.back(c);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.NoneMinimised(); }, 1000));
    EXPECT_EQ(QApplication::activeModalWidget(), &c.modal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &c.modal; }, 1000));
  }
}

// A box opened the moment a chooser closed, before the window system made
// any window active again (a refused file), opens over the chooser's owner.
TEST(ModalWindows, AWindowOpenedRightAfterAnotherClosedOpensOverItsOwner) {
  const std::unique_ptr<QObject> watch = WatchModalWindows();
  TOwner owner;
  QDialog chooser(&owner.window);
  chooser.setWindowModality(Qt::ApplicationModal);
  chooser.winId();
  FocusToTheWindowSystem(chooser);
  chooser.show();
  chooser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
  chooser.hide();
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  QDialog box;
  KeepAboveOpener(box);
  EXPECT_EQ(OpenerWindow(), &owner.window);
  EXPECT_EQ(box.windowHandle()->transientParent(), owner.window.windowHandle());
}

}  // namespace
