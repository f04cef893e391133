// A board text as the board shows it, for the stop editor's name and the
// route parameters dialog's end-stop names: each glyph of board font 2
// stretched into a 12 x 16 cell, cells side by side from the left, the pair
// 0x95 and a character drawn as that character's alternate glyph.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

class TNamePreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCellWidth = 12;
  static constexpr int kCellHeight = 16;
  static constexpr int kFontCode = 2;

  explicit TNamePreview(QWidget* parent = nullptr);

  // Board text, code page 1251.
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }

  // The picture of the text at the widget's size: the window's colour, then
  // the cells (set dots black on the button-face colour).
  QImage Render() const;
  // One glyph of board font 2 at its own size, one pixel a dot.
  static QImage Glyph(char code, bool alternate, QRgb fore, QRgb back);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
};
