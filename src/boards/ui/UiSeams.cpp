/*
 * Turns a line edit into a field of whole numbers and reads it back. SetNumberRange installs a
 * TNumberValidator owned by the edit. FieldNumber, FieldCanEnd and SayRange find the range again
 * through that validator, so an edit that never got a range gives no number and says nothing.
 * EndPauseEdit uses FieldNumber to move a pause bar.
 */
#include "boards/ui/UiSeams.h"

#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

#include "boards/ScriptEditing.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "controls/VisBtn.h"
#include "model/Encoding.h"

namespace boardsui {

namespace {

// Digits only and no number past the top; a number short of the bottom may
// still grow into the range.
class TNumberValidator : public QValidator {
 public:
  TNumberValidator(int min, int max, QObject* parent) : QValidator(parent), Min(min), Max(max) {}
  // Empty or short-of-range text is Intermediate, so typing can continue toward the range.
  // Anything else is Invalid, and QLineEdit then refuses the key and emits inputRejected.
  State validate(QString& input, int&) const override {
    switch (CheckFieldNumber(input.toStdString(), Min, Max)) {
      case TFieldNumber::Ok: return Acceptable;
      case TFieldNumber::Empty:
      case TFieldNumber::Low: return Intermediate;
      default: return Invalid;
    }
  }
  const int Min, Max;
};

// Null when the edit's validator is not one of ours; callers then return no number or show
// nothing.
const TNumberValidator* RangeOf(const QLineEdit* edit) {
  return dynamic_cast<const TNumberValidator*>(edit->validator());
}

QString RangeText(const TNumberValidator& v) {
  return QTr("Число от %1 до %2").arg(v.Min).arg(v.Max);
}

}  // namespace

QString TrCore(const std::string& cp1251) { return QTr(enc::ToUtf8(cp1251).c_str()); }

void ShowPause(TVisLabel* seconds, TVisLabel* hundredths, int secondsValue, int hundredthsValue) {
  seconds->setText(QString::number(secondsValue));
  hundredths->setText(QStringLiteral("%1").arg(hundredthsValue, 2, 10, QLatin1Char('0')));
}

void SetNumberRange(QLineEdit* edit, int min, int max) {
  auto* v = new TNumberValidator(min, max, edit);
  edit->setValidator(v);
  // The length is the digit count of max, so a max of 99 allows two characters.
  edit->setMaxLength(static_cast<int>(QString::number(max).size()));
  edit->setToolTip(RangeText(*v));
  // The edit is the context object, so the connection ends with the edit.
  QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] { SayRange(edit); });
}

std::optional<int> FieldNumber(const QLineEdit* edit) {
  const TNumberValidator* range = RangeOf(edit);
  int v = 0;
  if (range && CheckFieldNumber(edit->text().toStdString(), range->Min, range->Max, &v) == TFieldNumber::Ok)
    return v;
  return std::nullopt;
}

bool FieldCanEnd(QLineEdit* edit) {
  // An empty field may end; a number short of the range may not.
  if (edit->text().isEmpty() || FieldNumber(edit)) return true;
  SayRange(edit);
  return false;
}

void SayRange(QLineEdit* edit) {
  if (const TNumberValidator* range = RangeOf(edit))
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), RangeText(*range), edit);
}

void EndPauseEdit(QLineEdit* edit, TVisScrollBar* bar, TVisLabel* label) {
  if (!edit->isVisible()) return;
  edit->hide();
  label->show();
  // The bar holds the value negated: typing 5 sets position -5.
  if (const std::optional<int> v = FieldNumber(edit)) bar->SetPosition(-*v);
}

}  // namespace boardsui
