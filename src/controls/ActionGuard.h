// What stands around a user's action: an exception that escapes it becomes an
// "Ошибка" box and the program goes on, and a progress bar shown for it is
// hidden again however the action ends.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// Runs the action; an exception escaping it is shown in an "Ошибка" box of the
// dialog service (its text as the core gives it, code page 1251). True when
// the action ended normally.
bool GuardAction(QWidget* parent, const std::function<void()>& action);

// Shows a progress bar (any widget) for the life of a scope and hides it on
// every way out, a throw included. A bar deleted meanwhile is left alone.
class TProgressScope {
 public:
  explicit TProgressScope(QWidget* bar);
  ~TProgressScope();
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;

 private:
  QPointer<QWidget> bar_;
};
