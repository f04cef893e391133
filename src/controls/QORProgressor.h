// The progress bar: a caption line over a bar filled in proportion to Value
// within Min..Max, with the percentage centred over it in two colours that
// change exactly at the bar's right edge. The work it reports runs in the
// window thread, so a new Value is painted at once.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "controls/QORColorConversions.h"

// (value - min) / (max - min) without 32-bit overflow; 1 when max = min.
double ProgressFraction(int min, int value, int max);
// Pixels of the filled bar in a control `width` wide, rounded half to even.
int ProgressBarWidth(int width, double fraction);
// The percentage as "%4.1f%%" with "." whatever the locale.
std::string ProgressText(double fraction);

class TQORProgressor : public QWidget {
  Q_OBJECT
 public:
  explicit TQORProgressor(QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Value() const { return value_; }
  int Max() const { return max_; }
  void SetMin(int v);
  // Kept within Min..Max and painted at once when the picture changes.
  void SetValue(int v);
  void SetMax(int v);

  // Frame, bar and outer text; background and inner text.
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  TColor BGColor() const { return bgColor_; }
  void SetBGColor(TColor c) { bgColor_ = c; }

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void ClampValue();
  double Fraction() const { return ProgressFraction(min_, value_, max_); }

  int min_ = 0, value_ = 0, max_ = 100;
  TColor color_ = 0xFF0000;
  TColor bgColor_ = 0xFFFFFF;
  QString caption_;
  // What the last paint showed: a Value that changes neither is not painted.
  int paintedBar_ = -1;
  std::string paintedText_;
};
