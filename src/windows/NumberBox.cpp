#include "windows/NumberBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <string>
#include <vector>

#include "controls/QtString.h"
#include "controls/ScreenFit.h"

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

// A control's place on the screen.
QRect GlobalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// Where the fields of a window show their values: the controls in sight
// that hold or take something the user reads.
std::vector<QRect> FieldValues(const QWidget& window) {
  std::vector<QRect> values;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    const bool field = qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
                       qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                       qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
                       qobject_cast<const QPlainTextEdit*>(w);
    if (field && w->isVisible() && !w->visibleRegion().isEmpty()) values.push_back(GlobalRect(*w));
  }
  return values;
}

// The tip on the screen saying text, if it is shown.
QWidget* ShownTip(const QString& text) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const auto* label = qobject_cast<const QLabel*>(w);
    if (label && w->windowType() == Qt::ToolTip && w->isVisible() && label->text() == text) return w;
  }
  return nullptr;
}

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
  // Qt puts a tip below the point, over the field below, which is often
  // the one the user moved to: it goes where it covers no field's value.
  QWidget* tip = ShownTip(refusal_);
  if (!tip) return;
  const QRect field = GlobalRect(*this);
  tip->move(PlaceBeside(field, tip->size(), FieldValues(*window()), AvailableAreaAt(field.center())));
}

void KeepEnterInField(QAbstractSpinBox* field) {
  field->installEventFilter(new TEnterKeeper(field));
}
