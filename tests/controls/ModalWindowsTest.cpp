// A modal window over the windows it was opened from: the window system is
// told which window it stays above, and minimising it takes them down and
// brings them back together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>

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

}  // namespace
