/*
 * Computes the fill fraction, bar width and percentage text of a progress control and paints them
 * as a caption line above a framed bar. The percentage is drawn twice under two clip rectangles,
 * in the background colour over the filled part and in the foreground colour beyond it. SetValue
 * clamps the value and compares the new bar width and text with what the last paint recorded in
 * paintedBar_ and paintedText_. It repaints at once only when either differs, while SetMin, SetMax
 * and SetCaption just schedule an update.
 */
#include "controls/QORProgressor.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "controls/ControlPaint.h"

double ProgressFraction(int min, int value, int max) {
  // Equal bounds would divide by zero, so the bar then shows as full.
  if (max == min) return 1.0;
  // Converting to double before subtracting keeps max - min from overflowing int, e.g. min =
  // -2147483648 and max = 2147483647.
  return (static_cast<double>(value) - min) / (static_cast<double>(max) - min);
}

// The bar spans width - 1 pixels at most; e.g. width 202 and fraction 0.5 give 100.5, which rounds
// to 100.
int ProgressBarWidth(int width, double fraction) {
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int>(std::nearbyint((width - 1) * fraction));
}

std::string ProgressText(double fraction) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, fraction * 100, std::chars_format::fixed, 1);
  std::string text = ec == std::errc() ? std::string(buf, end) : std::string("?");
  // Pads to four characters as %4.1f would, e.g. 0.05 gives "5.0", then " 5.0".
  if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  return text + "%";
}

TQORProgressor::TQORProgressor(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(202, 30);
}

void TQORProgressor::ClampValue() { value_ = std::max(std::min(value_, max_), min_); }

void TQORProgressor::SetValue(int v) {
  if (v == value_) return;
  value_ = v;
  ClampValue();
  // Only a value that moves the bar by a pixel or the text by a tenth of a percent is painted, and
  // repaint() paints before returning rather than queueing.
  if (ProgressBarWidth(width(), Fraction()) == paintedBar_ && ProgressText(Fraction()) == paintedText_) return;
  repaint();
}

void TQORProgressor::SetMax(int v) {
  max_ = v;
  // Keeps min_ <= max_ so ClampValue has a non-empty range.
  if (min_ > v) min_ = v;
  ClampValue();
  update();
}

void TQORProgressor::SetMin(int v) {
  min_ = v;
  if (v > max_) max_ = v;
  ClampValue();
  update();
}

void TQORProgressor::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TQORProgressor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  const QColor fg = ToQColor(color_), bg = ToQColor(bgColor_);
  p.setPen(fg);
  p.setBrush(bg);
  p.drawRect(0, 0, w - 1, h - 1);

  p.setFont(font());
  const QFontMetrics fm(font());
  const int th = fm.height();
  const int twc = fm.horizontalAdvance(caption_);
  p.save();
  p.setClipRect(QRect(QPoint(1, 1), QPoint(w - 2, th)));
  p.drawText((w - twc) / 2 + 1, 1 + fm.ascent(), caption_);
  p.restore();

  const double f = Fraction();
  const int barW = ProgressBarWidth(w, f);
  p.drawRect(0, th + 1, w - 1, h - th - 2);
  if (barW > 1) p.fillRect(QRect(QPoint(1, th + 1), QPoint(barW - 1, h - 1)), fg);

  QFont percentFont = font();
  percentFont.setPixelSize(std::max(1, h - th - 3));
  p.setFont(percentFont);
  const QFontMetrics pm(percentFont);
  const std::string text = ProgressText(f);
  const QString s = QString::fromStdString(text);
  const int x = (w - pm.horizontalAdvance(s)) / 2 + 1;
  const int y = th + 2 + pm.ascent();
  // The two clips meet between barW - 1 and barW, so the text changes colour exactly at the bar's
  // edge.
  p.setClipRect(QRect(QPoint(1, th + 2), QPoint(barW - 1, h - 2)));
  p.setPen(bg);
  p.drawText(x, y, s);
  p.setClipRect(QRect(QPoint(barW, th + 2), QPoint(w - 2, h - 2)));
  p.setPen(fg);
  p.drawText(x, y, s);

  // SetValue compares against these to skip paints that would look the same.
  paintedBar_ = barW;
  paintedText_ = text;
}
