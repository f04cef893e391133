/*
 * Checks that GuardAction runs an action, returns true only when it completes, and turns a thrown
 * exception into exactly one error box on the fake dialog service, with text chosen by the
 * exception type. The cases also check that a TProgressScope shows the bar during the action and
 * hides it again even when the action throws.
 */
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/ActionGuard.h"
#include "model/Encoding.h"
#include "support/qt/FakeDialogService.h"

TEST(ActionGuard, ThrowGivesAnErrorBoxAndHidesTheBar) {
  struct {
    const char* name;
    std::function<void()> action;
    const char* text;  // nullptr: no box
  } cases[] = {
      {"normal", [] {}, nullptr},
      {"core error", [] { throw std::runtime_error("Остановка не найдена в БД"_cp); },
       "Остановка не найдена в БД"},
      {"out of memory", [] { throw std::bad_alloc(); }, "Недостаточно памяти"},
      {"anything else", [] { throw 42; }, "Неизвестная ошибка"},
  };
  for (const auto& c : cases) {
    // A fresh fake per case keeps Boxes from carrying boxes over from earlier cases.
    TFakeDialogService fake;
    QWidget window;
    auto* bar = new QWidget(&window);
    // A child reports isVisible only while its window is shown, so without this shownDuringWork
    // would stay false.
    window.show();
    bool shownDuringWork = false;
    const bool ok = GuardAction(&window, [&] {
      TProgressScope progress(bar);
      shownDuringWork = bar->isVisible();
      c.action();
    });
    // Success is expected exactly for the case that has no box text.
    EXPECT_EQ(ok, c.text == nullptr) << c.name;
    EXPECT_TRUE(shownDuringWork) << c.name;
    EXPECT_FALSE(bar->isVisible()) << c.name;
    if (!c.text) {
      EXPECT_TRUE(fake.Boxes.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(fake.Boxes.size(), 1u) << c.name;
    EXPECT_EQ(fake.Boxes[0].Kind, TMsgKind::Error);
    EXPECT_EQ(fake.Boxes[0].Caption, QString("Ошибка"));
    EXPECT_EQ(fake.Boxes[0].Text, QString(c.text));
  }
}

TEST(ActionGuard, BarDeletedDuringTheWorkIsLeftAlone) {
  auto* bar = new QWidget;
  TProgressScope progress(bar);
  // The scope ends after this delete, so its destructor must not touch the widget that is gone.
  delete bar;
}
