// The board colour dialog: the three colour words of a board's template
// (route number, first and last stop, stop list), each picked as a text and a
// back colour of the board palette and shown on a sample route sign.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QWidget>
#include <functional>

#include "model/TemplateRules.h"

class QLabel;
class QPushButton;

// A sample route sign: the number and a text in the chosen colours, with or
// without side lamps.
class TColorsPreview : public QWidget {
  Q_OBJECT
 public:
  enum TSofitKind { skNone = 0, skLeft = 1, skBoth = 2 };
  explicit TColorsPreview(QWidget* parent = nullptr);

  QColor TextColor() const { return text_; }
  void SetTextColor(const QColor& c) { Set(text_, c); }
  QColor LeftColor() const { return left_; }
  void SetLeftColor(const QColor& c) { Set(left_, c); }
  QColor RightColor() const { return right_; }
  void SetRightColor(const QColor& c) { Set(right_, c); }
  QColor NumberBackColor() const { return numberBack_; }
  void SetNumberBackColor(const QColor& c) { Set(numberBack_, c); }
  QColor TextBackColor() const { return textBack_; }
  void SetTextBackColor(const QColor& c) { Set(textBack_, c); }
  QColor NumberColor() const { return number_; }
  void SetNumberColor(const QColor& c) { Set(number_, c); }
  QString Number() const { return numberText_; }
  void SetNumber(const QString& s) { Set(numberText_, s); }
  QString Text() const { return textText_; }
  void SetText(const QString& s) { Set(textText_, s); }
  double SofitProportion() const { return proportion_; }
  void SetSofitProportion(double p) { Set(proportion_, p); }
  int SofitKind() const { return kind_; }
  void SetSofitKind(int k) { Set(kind_, k); }

  QSize sizeHint() const override { return {320, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  template <class T>
  void Set(T& field, const T& value) {
    field = value;
    update();
  }

  QColor text_{255, 255, 0}, left_{255, 0, 0}, right_{0, 128, 0};
  QColor numberBack_{Qt::black}, textBack_{Qt::black}, number_{Qt::white};
  QString numberText_, textText_;
  double proportion_ = 1.0;
  int kind_ = skBoth;
};

// A clickable colour shape.
class TColorShape : public QFrame {
  Q_OBJECT
 public:
  explicit TColorShape(QWidget* parent = nullptr);
  void SetBrush(const QColor& c);
 signals:
  void Released(QPoint globalPos);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// One colour word: its text and back colour, their shapes and a sample.
class TfTextColor : public QWidget {
  Q_OBJECT
 public:
  explicit TfTextColor(const QString& caption, QWidget* parent = nullptr);

  int TextColor() const { return pair_.Text; }
  int BackColor() const { return pair_.Back; }
  bool BackColorAllowed() const { return backAllowed_; }
  void SetTextColor(int i);
  void SetBackColor(int i);
  void SetBackColorAllowed(bool b);

  // The colour-pair picker at a screen point: the word text x 256 + back
  // picked from the given one. Replaceable, so it can be answered without a screen.
  std::function<int(QWidget*, int word, QPoint at)> PickColors;

  TColorShape* sTextColor;
  TColorShape* sBackColor;
  TColorsPreview* preview;

 private:
  void Pick(QPoint at);

  TColorPair pair_{0, 0};
  bool backAllowed_ = true;
};

class TTabloColors : public QDialog {
  Q_OBJECT
 public:
  explicit TTabloColors(QWidget* parent = nullptr);

  // Edits the colour words of board's template t. On OK they go into t and
  // into the settings' template of the board, and "Setup.cfg" is saved at
  // once: leaving the template dialog without saving keeps them.
  bool Execute(int board, TScriptTemplate& t);

  TfTextColor* NumberColor;
  TfTextColor* StopColor;
  TfTextColor* ListColor;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

// A palette index as a screen colour.
QColor PaletteColor(int index);
