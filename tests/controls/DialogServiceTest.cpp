/*
 * Tests the dialog service in four parts: turning pipe-separated filter strings into Qt's filter
 * form, running a modal dialog through the fake service's Exec hook, the Qt message box's caption,
 * button texts and returned result, and which window the window system is told a service-run
 * window belongs to. The live-box tests cannot act directly, because Message and Exec block until
 * their window closes. So each one arms a zero-delay timer first; it fires inside the box's own
 * event loop, inspects QApplication::activeModalWidget() and then clicks, rejects or closes it.
 */
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

#include "controls/DialogService.h"
#include "support/qt/FakeDialogService.h"

// Each given filter is description|patterns pairs; ';' between patterns becomes a space inside
// parentheses, and pairs are joined with ';;'. A description that already ends in its own
// patterns, "(*.prg)", is kept as it is. "Старое (*.txt)|*.bus" still gets "(*.bus)" appended,
// because its parentheses hold other patterns.
TEST(DialogService, FiltersInQtForm) {
  struct {
    const char* given;
    const char* qt;
  } cases[] = {
      {"Программы бегущей строки (*.prg)|*.prg", "Программы бегущей строки (*.prg)"},
      {"PLaylist|*.pls", "PLaylist (*.pls)"},
      {"Звук|*.wav;*.mp3|Все файлы (*.*)|*.*", "Звук (*.wav *.mp3);;Все файлы (*.*)"},
      {"Старое (*.txt)|*.bus", "Старое (*.txt) (*.bus)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToQtFilter(c.given), QString(c.qt)) << c.given;
}

TEST(DialogService, ModalRunCopiesBackOnlyOnOk) {
  TFakeDialogService fake;
  QDialog dialog;
  // The same dialog and fake are used twice, first rejected and then accepted, so each pass checks
  // only its own copy-back.
  for (int result : {QDialog::Rejected, QDialog::Accepted}) {
    int copied = 0;
    // The hook stands in for showing the dialog and returns the chosen result directly.
    fake.OnExec = [&](QDialog&) { return result; };
    EXPECT_EQ(RunModal(dialog, [&] { ++copied; }), result == QDialog::Accepted);
    EXPECT_EQ(copied, result == QDialog::Accepted ? 1 : 0);
  }
}

TEST(DialogService, QtBoxHasTheCallersCaptionAndRussianButtons) {
  struct {
    TMsgButtons buttons;
    QStringList texts;
    const char* click;
    TMsgResult result;
  } cases[] = {
      {TMsgButtons::YesNoCancel, {"&Да", "&Нет", "О&тмена"}, "&Нет", TMsgResult::No},
      {TMsgButtons::YesNo, {"&Да", "&Нет"}, "&Да", TMsgResult::Yes},
      {TMsgButtons::OkCancel, {"&Ок", "О&тмена"}, "О&тмена", TMsgResult::Cancel},
      {TMsgButtons::Ok, {"&Ок"}, "&Ок", TMsgResult::Ok},
  };
  TQtDialogService service;
  for (const auto& c : cases) {
    QString caption;
    QStringList texts;
    // Armed before Message is called; it runs only once the box's modal loop is spinning, so the
    // active modal widget is the box.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      QAbstractButton* clicked = nullptr;
      for (QAbstractButton* b : box->buttons()) {
        texts << b->text();
        if (b->text() == c.click) clicked = b;
      }
      if (clicked)
        clicked->click();
      else
        box->reject();  // no such button: the box must not wait for a user
    });
    EXPECT_EQ(service.Message(nullptr, TMsgKind::Confirm, "Подтверждение", "Текст", c.buttons),
              c.result);
    EXPECT_EQ(caption, QString("Подтверждение"));
    // Both lists are sorted, because the comparison covers only the set of button texts and not
    // the order in which the box lays them out.
    texts.sort();
    QStringList expected = c.texts;
    expected.sort();
    EXPECT_EQ(texts, expected);
  }
}

// A window made once without a parent (the sound chooser), or a box given
// the program's window while a modal window is open over it, stays over the
// window it was opened from: the window system is told so.
TEST(DialogService, QtRunsAWindowOverTheWindowItIsOpenedFrom) {
  QWidget top;
  top.show();
  top.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  QDialog editor(&top);
  editor.setWindowModality(Qt::ApplicationModal);
  editor.show();
  editor.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));

  struct Case {
    const char* name;
    void (*run)(QWidget& top);
  } cases[] = {
      {"a dialog without a parent",
       [](QWidget&) {
         QDialog chooser;
         TQtDialogService().Exec(chooser);
       }},
      {"a box given the program's window",
       [](QWidget& top) {
         TQtDialogService().Message(&top, TMsgKind::Error, "Ошибка", "Текст", TMsgButtons::Ok);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QWindow* owner = nullptr;
    // The timer records the transient parent of whatever window is running and then closes it, so
    // that k.run returns.
    QTimer::singleShot(0, [&owner] {
      QWidget* running = QApplication::activeModalWidget();
      ASSERT_NE(running, nullptr);
      owner = running->windowHandle()->transientParent();
      running->close();
    });
    k.run(top);
    // The expected owner is the open modal editor, not top, in both cases, even when top was the
    // parent passed in.
    EXPECT_EQ(owner, editor.windowHandle());
  }
}
