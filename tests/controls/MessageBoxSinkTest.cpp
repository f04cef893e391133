/*
 * Tests the sink that turns reports into dialog boxes. On the window thread a report reaches the
 * fake dialog service at once, and the box's answer is returned to the caller. From a worker
 * thread the report is queued and the caller returns immediately; a question gets No. The queued
 * boxes appear on the window thread at the next event processing. An identical warning that is
 * still waiting is not queued again, and messages still waiting when the sink is destroyed are
 * never shown.
 */
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "controls/MessageBoxSink.h"
#include "model/Encoding.h"
#include "support/qt/FakeDialogService.h"

namespace {

class MessageBoxSinkTest : public ::testing::Test {
 protected:
  // Installs this sink for the free report functions and keeps the old one; the destructor puts
  // the old one back, so other tests see the sink they had.
  MessageBoxSinkTest() : previous_(SetMessageSink(&sink)) {}
  ~MessageBoxSinkTest() override { SetMessageSink(previous_); }

  TFakeDialogService fake;
  TMessageBoxSink sink;

 private:
  IMessageSink* previous_;
};

}  // namespace

TEST_F(MessageBoxSinkTest, WindowThreadGetsTheBoxAndItsAnswer) {
  // The fake hands out queued answers in order, one for each question box.
  fake.Answers = {TMsgResult::No};
  EXPECT_EQ(AskConfirm("Сохранить?"_cp, TMsgButtons::YesNoCancel), TMsgResult::No);
  ShowError("Файл не найден"_cp);
  ASSERT_EQ(fake.Boxes.size(), 2u);
  EXPECT_EQ(fake.Boxes[0].Caption, QString("Подтверждение"));
  EXPECT_EQ(fake.Boxes[0].Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(fake.Boxes[1].Kind, TMsgKind::Error);
  EXPECT_EQ(fake.Boxes[1].Caption, QString("Ошибка"));
  EXPECT_EQ(fake.Boxes[1].Text, QString("Файл не найден"));
}

TEST_F(MessageBoxSinkTest, WorkerThreadMessageIsQueuedWithoutBlocking) {
  TMsgResult answer = TMsgResult::Yes;
  // The window thread waits for the worker while the worker reports: had the
  // sink waited for the window thread, this join would never return.
  std::thread worker([&] {
    ShowWarning("Шрифт не найден"_cp);
    ShowWarning("Шрифт не найден"_cp);  // still waiting: shown once
    answer = AskConfirm("Продолжить?"_cp, TMsgButtons::YesNo);
  });
  worker.join();
  EXPECT_EQ(answer, TMsgResult::No);  // nobody could answer: the safe reply
  EXPECT_TRUE(fake.Boxes.empty());

  // Queued messages are delivered only here, on the test's thread; before this call fake.Boxes
  // stayed empty.
  QCoreApplication::processEvents();
  ASSERT_EQ(fake.Boxes.size(), 2u);
  // Every box must be shown on the window thread, even though each was reported from the worker.
  for (const auto& box : fake.Boxes) EXPECT_EQ(box.Thread, QThread::currentThread());
  EXPECT_EQ(fake.Boxes[0].Caption, QString("Предупреждение"));
  EXPECT_EQ(fake.Boxes[0].Text, QString("Шрифт не найден"));
  EXPECT_EQ(fake.Boxes[1].Text, QString("Продолжить?"));

  // Once its box closed, the same warning shows again.
  std::thread([] { ShowWarning("Шрифт не найден"_cp); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(fake.Boxes.size(), 3u);
}

TEST(MessageBoxSink, QueuedMessagesDieWithTheSink) {
  TFakeDialogService fake;
  {
    TMessageBoxSink sink;
    // The message is posted from another thread, and the sink goes out of scope before
    // processEvents can deliver it.
    std::thread([&] { sink.Show(TMsgKind::Info, "a", "b"); }).join();
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(fake.Boxes.empty());
}
