/*
 * Draws a board text as a row of glyph cells. SetText stores the text and schedules a repaint, and
 * paintEvent paints the image Render makes at the widget's size. Render splits the text with
 * BoardGlyphs and scales each Glyph image into a 12 x 16 cell, left to right, stopping at the
 * right edge. Glyph has the script service plot one character of font 2 dot by dot into an image 8
 * rows high.
 */
#include "windows/NamePreview.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "boards/ScriptService.h"
#include "model/BoardText.h"

TNamePreview::TNamePreview(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(kCellHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TNamePreview::SetText(const std::string& text) {
  text_ = text;
  update();
}

// Fifty cells wide, which is 600 pixels.
QSize TNamePreview::sizeHint() const { return {50 * kCellWidth, kCellHeight}; }

QImage TNamePreview::Glyph(char code, bool alternate, QRgb fore, QRgb back) {
  const TScriptService& service = ScriptService();
  // The service draws a glyph byte by byte: byte k is column k, bit r row r.
  const int columns = std::max(1, service.FontsLib.GetWidth(kFontCode) *
                                      service.FontsLib.GetHeight(kFontCode) / 8);
  QImage image(columns, 8, QImage::Format_RGB32);
  image.fill(back);
  service.DrawFontChar(
      [&image](int x, int y, std::uint32_t colour) {
        // Points outside the computed image are dropped rather than written.
        if (image.rect().contains(x, y)) image.setPixel(x, y, colour);
      },
      0, 0, kFontCode, static_cast<std::uint8_t>(code), alternate ? 1 : 0, fore, back);
  return image;
}

QImage TNamePreview::Render() const {
  // expandedTo keeps the image valid when the widget has zero size.
  QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Window));
  QPainter painter(&image);
  const QRgb back = palette().color(QPalette::Button).rgb();
  int x = 0;
  for (const TBoardGlyph& g : BoardGlyphs(text_)) {
    // Glyphs past the right edge are not drawn.
    if (x >= image.width()) break;
    painter.drawImage(QRect(x, 0, kCellWidth, kCellHeight),
                      Glyph(g.Code, g.Alternate, qRgb(0, 0, 0), back));
    x += kCellWidth;
  }
  return image;
}

void TNamePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Render());
}
