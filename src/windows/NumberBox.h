// The windows' whole-number field: a spin box of one range that says its
// range in its tool tip and answers, at the field, whatever typing it cannot
// take (a tip with the range, the field's number staying what it was)
// instead of dropping or changing it silently. Enter takes the typed number
// and stays in the field: a number's Enter never presses a window's default
// button.
#pragma once

#include <QSpinBox>

#include "model/NumberRange.h"

class QAbstractSpinBox;

class TNumberBox : public QSpinBox {
  Q_OBJECT
 public:
  TNumberBox(TNumberRange range, QWidget* parent = nullptr);

  TNumberRange Range() const { return range_; }
  // Shows a stored value as it is, even outside the range, until the user
  // picks another: opening and closing with OK changes nothing by itself.
  void ShowStored(int value);
  // What the field said at its last refusal ("" when it has said nothing).
  const QString& LastRefusal() const { return refusal_; }

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refuse() const;
  void ShowRefusal();

  TNumberRange range_;
  mutable QString refusal_;
};

// Enter in a typed field that is not a number box (a date) takes what was
// typed and stays there, as a number box's Enter does.
void KeepEnterInField(QAbstractSpinBox* field);
