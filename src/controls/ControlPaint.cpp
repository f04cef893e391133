#include "controls/ControlPaint.h"

#include <QLabel>
#include <QPainter>

void DrawLabelCaption(QPainter& painter, const QLabel& label, QPoint offset, const QColor& color) {
  int flags = static_cast<int>(label.alignment()) | Qt::TextExpandTabs;
  if (label.wordWrap()) flags |= Qt::TextWordWrap;
  // A label that names a field underlines its Alt letter, as QLabel does.
  if (label.buddy()) flags |= Qt::TextShowMnemonic;
  painter.setPen(color);
  painter.drawText(label.rect().translated(QPoint(1, 1) + offset), flags, label.text());
}
