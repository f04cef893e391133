// A label set up for reading its pixels: a 20-pixel font without
// antialiasing, black text on white.
#pragma once

#include <QLabel>

inline void MakePlainLabel(QLabel& label, const QString& text, QSize size) {
  QFont f = label.font();
  f.setPixelSize(20);
  f.setStyleStrategy(QFont::NoAntialias);
  label.setFont(f);
  label.setText(text);
  label.resize(size);
  label.setAutoFillBackground(true);
  QPalette pal = label.palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  label.setPalette(pal);
}
