// The font manager's three small dialogs: the glyph editor (TEditForm), the
// choice of a new glyph's key (TNewCharForm) and a new font's size and name
// (TSizeForm).
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "boards/FontEditing.h"
#include "boards/ui/SavePrompt.h"

class QLineEdit;
class TVisScrollBar;

// The enlarged dot grid of TEditForm: the left button paints 1, the right 0.
class TGlyphGridView : public QWidget {
  Q_OBJECT
 public:
  explicit TGlyphGridView(TGlyphGrid& grid, QWidget* parent = nullptr);
  // Lays the grid out in the view and draws every cell.
  void Redraw();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void DrawCell(int col, int row);
  TGlyphGrid& grid_;
  QImage image_;
};

class TEditForm : public TFramedDialog {
  Q_OBJECT
 public:
  explicit TEditForm(QWidget* parent = nullptr);

  // The glyph's dots, its size and the name shown in the two captions.
  void SetGlyph(const std::vector<std::uint8_t>& bits, int cols, int rows, const QString& name);
  std::vector<std::uint8_t> Bits() const;

  TGlyphGrid Grid;
  TGlyphGridView* Image;
  TVisLabel* lblName;
  TVisLabel* lblName2;
  TVisBtn* OkBtn;
  TVisBtn* CancelBtn;

 protected:
  void showEvent(QShowEvent* e) override;
};

class TNewCharForm : public TFramedDialog {
  Q_OBJECT
 public:
  explicit TNewCharForm(QWidget* parent = nullptr);

  std::uint8_t KeyChar = 0;  // the chosen character (code page 1251)
  std::uint8_t AltFlag = 0;  // 1: chosen with Alt (the alternate glyph)
  bool Chosen() const { return chosen_; }

  TVisLabel* Label1;
  TVisLabel* Label2;
  TVisBtn* OkBtn;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void Choose(std::uint8_t c, bool alt);
  bool chosen_ = false;
};

class TSizeForm : public TFramedDialog {
  Q_OBJECT
 public:
  explicit TSizeForm(QWidget* parent = nullptr);

  int FontHeight() const;
  int FontWidth() const;
  std::string Name() const;

  TVisScrollBar* HeightSB;
  TVisScrollBar* WidthSB;
  QLineEdit* FontName;
  TVisLabel* HBLbl;
  TVisLabel* HFLbl;
  TVisLabel* WBLbl;
  TVisLabel* WFLbl;
  TVisBtn* OkBtn;
  TVisBtn* CancelBtn;

 private:
  void Changed();
};
