// The pictures of the skinned controls (bitmap buttons, scroll bars, the
// combo's button): one look for the whole program, drawn here rather than
// loaded, in the colours of the framed panels (black face, yellow and olive
// frame).
#pragma once

#include <QImage>
#include <QString>
#include <array>

class QFont;

enum class TSkinArrow { Up, Down, Left, Right };

// The four state pictures of a bitmap button with a caption: unselected,
// selected (hover or focus), pressed, selected while latched. An "&" of the
// caption underlines the letter after it.
std::array<QImage, 4> SkinButtonImages(QSize size, const QString& caption, const QFont& font);

// An end button of a scroll bar or the combo's button: released, or pressed.
QImage SkinArrowButton(QSize size, TSkinArrow arrow, bool pressed, bool selected = false);
// The track of a scroll bar: one pixel long across `thickness`.
QImage SkinTrack(int thickness, bool horizontal);
// The carrier (thumb) of a scroll bar.
QImage SkinCarrier(int thickness, int length, bool horizontal);
