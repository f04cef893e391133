// Small painting helpers shared by the program's own controls.
#pragma once

#include <QColor>
#include <QPoint>

#include "controls/QORColorConversions.h"

class QLabel;
class QPainter;

inline QColor ToQColor(TColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

inline TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
         static_cast<TColor>(c.blue()) << 16;
}

// Draws a label's caption in its alignment, word wrap and font, in `color`,
// with the text rectangle (the client rectangle moved by one pixel right and
// down) shifted by `offset`.
void DrawLabelCaption(QPainter& painter, const QLabel& label, QPoint offset, const QColor& color);
