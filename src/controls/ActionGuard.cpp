/*
 * Turns an exception that escapes an action into an error box and a false result, and shows a
 * widget for the life of a scope, hiding it when the scope ends.
 */
#include "controls/ActionGuard.h"

#include <exception>
#include <new>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"

bool GuardAction(QWidget* parent, const std::function<void()>& action) {
  QString text;
  try {
    action();
    return true;
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, its base class, so running out of memory gets a fixed text
    // rather than what().
    text = QTr("Недостаточно памяти");
  } catch (const std::exception& e) {
    text = ToQString(e.what());
  } catch (...) {
    text = QTr("Неизвестная ошибка");
  }
  Dialogs().Message(parent, TMsgKind::Error, QTr("Ошибка"), text, TMsgButtons::Ok);
  return false;
}

TProgressScope::TProgressScope(QWidget* bar) : bar_(bar) {
  if (bar_) bar_->show();
}

TProgressScope::~TProgressScope() {
  if (bar_) bar_->hide();
}
