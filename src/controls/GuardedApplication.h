// The program's application object. Its one addition: no exception ends the
// program from an event handler. Whatever a handler throws is caught where
// the event is delivered, shown in an "Ошибка" box of the dialog service,
// and the event loop goes on, so the user's unsaved work stays open.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication {
 public:
  TGuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // An exception that escapes while its box is up (the box runs an event
  // loop of its own) goes to the standard error stream instead of a box
  // over the box, so a handler that throws on every event cannot stack
  // boxes without end.
  void Report(const QString& text);
  bool reporting_ = false;
};
