#include "windows/NumberBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <string>

#include "controls/QtString.h"

namespace {

// How long after the field was left its answer is shown, in ms.
constexpr int kRefusalAfterLeaving = 100;

bool IsEnter(const QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(e)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Takes the typed text and keeps the key from the window.
class TEnterKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* field = qobject_cast<QAbstractSpinBox*>(watched);
    if (!field || !IsEnter(e)) return false;
    field->interpretText();
    emit field->editingFinished();
    return true;
  }
};

}  // namespace

TNumberBox::TNumberBox(TNumberRange range, QWidget* parent) : QSpinBox(parent), range_(range) {
  setRange(range.Min, range.Max);
  setToolTip(ToQString(NumberRangeText(range)));
  // A stored value shown outside the range gives way to the range as soon
  // as the user picks a number of it.
  connect(this, &QSpinBox::valueChanged, this, [this](int v) {
    if (range_.Contains(v) && (minimum() != range_.Min || maximum() != range_.Max))
      setRange(range_.Min, range_.Max);
  });
}

void TNumberBox::ShowStored(int value) {
  setRange(std::min(range_.Min, value), std::max(range_.Max, value));
  setValue(value);
  if (range_.Contains(value)) setRange(range_.Min, range_.Max);
}

QValidator::State TNumberBox::validate(QString& text, int&) const {
  // The number shown from a stored value outside the range is the field's own.
  if (text == textFromValue(value())) return QValidator::Acceptable;
  switch (CheckTypedNumber(text.toStdString(), range_)) {
    case TTypedNumber::Acceptable:
      return QValidator::Acceptable;
    case TTypedNumber::Unfinished:
      return QValidator::Intermediate;
    case TTypedNumber::Refused:
      break;
  }
  Refuse();
  return QValidator::Invalid;
}

// Asked for when the typing is left unfinished ("" or a number short of
// the range): the field goes back to its number, and says why.
void TNumberBox::fixup(QString&) const { Refuse(); }

void TNumberBox::keyPressEvent(QKeyEvent* event) {
  QSpinBox::keyPressEvent(event);
  if (IsEnter(event)) event->accept();  // the number is taken; the window stays
}

void TNumberBox::Refuse() const {
  refusal_ = ToQString(NumberRangeText(range_));
  QApplication::beep();
  auto* self = const_cast<TNumberBox*>(this);
  if (hasFocus()) {
    self->ShowRefusal();
    return;
  }
  // Left with Tab or a click: a tip shown now would go with the focus change
  // still under way (the window's own focus event comes after it), so it is
  // shown once the next field has the focus.
  QTimer::singleShot(kRefusalAfterLeaving, self, [self] {
    if (self->isVisible()) self->ShowRefusal();
  });
}

void TNumberBox::ShowRefusal() {
  QToolTip::showText(mapToGlobal(QPoint(0, height())), refusal_, this);
}

void KeepEnterInField(QAbstractSpinBox* field) {
  field->installEventFilter(new TEnterKeeper(field));
}
