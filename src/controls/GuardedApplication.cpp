/*
 * Wraps event delivery so that an exception from any handler becomes an error box instead of
 * ending the program: notify catches it, CurrentExceptionText turns it into text, and Report shows
 * it.
 */
#include "controls/GuardedApplication.h"

#include <exception>
#include <iostream>
#include <new>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"

namespace {

// The text of the exception being handled (code page 1251 from the core).
QString CurrentExceptionText() {
  try {
    // Rethrows the exception being handled, so this must be called only from inside a catch block.
    throw;
  } catch (const std::bad_alloc&) {
    return QTr("Недостаточно памяти");
  } catch (const std::exception& e) {
    return ToQString(e.what());
  } catch (...) {
    return QTr("Неизвестная ошибка");
  }
}

}  // namespace

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    Report(CurrentExceptionText());
  }
  // The event that threw counts as not handled.
  return false;
}

void TGuardedApplication::Report(const QString& text) {
  if (reporting_) {
    std::cerr << text.toStdString() << std::endl;
    return;
  }
  reporting_ = true;
  QWidget* parent = activeModalWidget() ? activeModalWidget() : activeWindow();
  try {
    // Message may itself throw, and the text then goes to standard error as well.
    Dialogs().Message(parent, TMsgKind::Error, QTr("Ошибка"), text, TMsgButtons::Ok);
  } catch (...) {
    std::cerr << text.toStdString() << std::endl;
  }
  reporting_ = false;
}
