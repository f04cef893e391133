/*
 * The editor keeps no text of its own: every edit goes to the TMarkedText model, and the model's
 * callbacks repaint and re-emit as signals. After each edit, KeepCaretVisible adjusts
 * firstVisible_, or in a fixed view pulls the caret back. Picture renders the text at scale 2
 * inside a 2-pixel margin into a 16-bit image, then adds the caret and the frame. InsertSymbol
 * makes a new picker each time; it reports through Chosen to InsertGlyph, and closes only through
 * Finish.
 */
#include "boards/ui/VisEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "boards/Colors.h"
#include "boards/MarkupRender.h"
#include "boards/MyFont.h"
#include "boards/ui/ColorPickers.h"
#include "controls/KeyTable.h"
#include "controls/QtString.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"



namespace {

// The "Вставить данные" items: caption and field number.
struct TDataItem {
  const char* Caption;
  int Field;
};
// BuildMenu inserts "/T" plus the field number in two digits, so field 6 gives "/T06" and field 64
// gives "/T64".
constexpr TDataItem kDataItems[] = {
    {QT_TR_NOOP("ЧЧ (&Часы)"), 0},          {QT_TR_NOOP("ММ (&Минуты)"), 1},
    {QT_TR_NOOP("СС (&Секунды)"), 2},       {QT_TR_NOOP("ДД (&День)"), 3},
    {QT_TR_NOOP("мм (М&есяц)"), 4},         {QT_TR_NOOP("ГГ (&Год)"), 5},
    {QT_TR_NOOP("ДЕНЬ &НЕДЕЛИ"), 64},       {QT_TR_NOOP("+Т1 (Температура &1)"), 6},
    {QT_TR_NOOP("+Т2 (Температура &2)"), 9}, {QT_TR_NOOP("ВВ (&Влажность)"), 7},
};

// Bytes up to the first zero: clipboard data from outside may hold one.
std::string UpToZero(const QByteArray& bytes) {
  const std::string s(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // With no zero, find returns npos and substr keeps the whole string; "ab\0cd" yields "ab".
  return s.substr(0, s.find('\0'));
}

}  // namespace

TVisEdit::TVisEdit(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  scrollTimer_.setInterval(100);
  connect(&scrollTimer_, &QTimer::timeout, this, &TVisEdit::ScrollStep);
  // Model callbacks repaint first, then pass the event on as the matching signal.
  model_.OnChange = [this] {
    update();
    emit Changed();
  };
  model_.OnStateChange = [this] {
    update();
    emit StateChanged();
  };
  model_.OnCurFontChange = [this] { emit CurFontChanged(); };
  model_.OnFontListChange = [this] { emit FontListChanged(); };
  model_.OnFontParamsChange = [this](int code) {
    UpdateLineMenu();
    emit FontParamsChanged(code);
  };
  // The default dialogs open at the given global point; tests may replace both functions.
  PickColorWord = [this](std::uint16_t word, QPoint at) {
    TColorSelector2Form form(this);
    return form.Execute(word, at.x(), at.y());
  };
  PickBackColor = [this](std::uint8_t index, QPoint at) { return SelectColorDialog(this, index, false, at.x(), at.y()); };
  BuildMenu();
  // The resize goes through resizeEvent, which makes the width even and sets the height from
  // YSize.
  resize(86, 12);
}

TVisEdit::~TVisEdit() {
  // picker_ is a QPointer and the picker deletes itself on close, so only a still-open picker is
  // deleted here.
  if (picker_) delete picker_.data();
}

void TVisEdit::SetFontsLib(const TFontsLib* lib) {
  model_.FontsLib = lib;
  RebuildFontMenu();
  update();
}

void TVisEdit::SetText(const std::string& s) {
  model_.SetText(s);
  firstVisible_ = 0;
  model_.MoveCaret(0, false);
  update();
}

void TVisEdit::SetYSize(int n) {
  if (n <= 0 || n == model_.YSize()) return;
  model_.SetYSize(n);
  // A resize to the same size sends no event, so resizeEvent is called directly to apply the new
  // line count to the height.
  resize(size());
  resizeEvent(nullptr);
}

void TVisEdit::SetSymbWidth(int n) {
  symbWidth_ = std::max(n, 1);
  SyncWidthLimit();
  update();
}

void TVisEdit::SetFixed(bool fixed) {
  fixed_ = fixed;
  SyncWidthLimit();
  if (fixed) {
    firstVisible_ = 0;
    KeepCaretVisible();
  }
  update();
}

// Width even, the characters that fit, the height of the lines.
void TVisEdit::resizeEvent(QResizeEvent*) {
  // The resize below would re-enter this handler; sizing_ stops that.
  if (sizing_) return;
  sizing_ = true;
  // Each character is 8 dots at scale 2, i.e. 16 pixels, after a 4-pixel margin: width 135 becomes
  // 134, giving (134-4)/16 = 8 characters; with YSize 2 the height is 36.
  const int w = width() & ~1;
  symbWidth_ = std::max((w - 4) / 16, 1);
  SyncWidthLimit();
  resize(w, model_.YSize() * 16 + 4);
  sizing_ = false;
  RebuildFontMenu();
  update();
}

// ---------------------------------------------------------------- drawing

QImage TVisEdit::Picture() const {
  QImage img(width(), height(), QImage::Format_RGB16);
  // The stride is bytesPerLine halved, because each RGB16 pixel is one 16-bit word.
  TDotCanvas canvas{reinterpret_cast<std::uint16_t*>(img.bits()), img.width(), img.height(),
                    static_cast<int>(img.bytesPerLine() / 2)};
  canvas.Fill(0, 0, canvas.Width, canvas.Height,
              static_cast<std::uint16_t>(GetPalette().GetColor(model_.DefaultBackColor())));
  TMarkupRender r;
  r.Fonts = model_.FontsLib;
  r.Clock = model_.Clock;
  r.X = 2;
  r.Y = 2;
  r.Scale = 2;
  r.FirstItem = firstVisible_;
  r.Lines = model_.YSize();
  r.Right = canvas.Width - 2;
  if (model_.HasSelection()) {
    r.SelFrom = std::min(model_.SelStart(), model_.SelEnd());
    r.SelTo = std::max(model_.SelStart(), model_.SelEnd());
  }
  if (model_.FontsLib) r.Draw(model_.Text(), canvas);
  if (hasFocus()) {
    // Caret positions are measured from the first visible item's column and doubled for scale 2.
    const int origin = model_.ItemX(firstVisible_);
    int x = 2 + (model_.ItemX(model_.Caret()) - origin) * 2;
    // In insert mode the caret is a 2-pixel bar; in overwrite mode it covers the item under the
    // caret.
    int w = model_.InsertMode ? 2 : (model_.ItemX(model_.Caret() + 1) - model_.ItemX(model_.Caret())) * 2;
    // Behind the last item of a fixed text that fills the view: a bar at its
    // right edge.
    if (x >= canvas.Width - 2) {
      x = canvas.Width - 4;
      w = 2;
    }
    const int h = model_.YSize() * 16;
    for (int yy = 2; yy < 2 + h && yy < canvas.Height; ++yy)
      for (int xx = std::max(x, 0); xx < x + w && xx < canvas.Width; ++xx)
        canvas.Set(xx, yy, canvas.At(xx, yy) | 0x001F);
  }
  // The copy shares the pixel pointer, so the frame lands in the same image.
  TDotCanvas whole = canvas;
  DrawBoardFrame(whole);
  return img;
}

void TVisEdit::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, Picture()); }

// ---------------------------------------------------------------- edits

void TVisEdit::AfterEdit() {
  KeepCaretVisible();
  update();
}

void TVisEdit::KeepCaretVisible() {
  const int caret = model_.Caret();
  if (fixed_) {
    // The caret's item ends within the view; behind the last item the caret
    // may also stand where that item ends, so that what is typed there is
    // refused rather than landing on the last item.
    const auto fits = [this](int c) {
      // For example, with VisibleDots 64 and the caret on the last item ending at 64, it fits;
      // past that, the caret steps back one item.
      return model_.ItemX(c + 1) <= VisibleDots() ||
             (c == model_.ItemCount() && model_.ItemX(c) <= VisibleDots());
    };
    // A fixed view never scrolls.
    firstVisible_ = 0;
    int c = caret;
    while (c > 0 && !fits(c)) --c;
    if (c != caret) model_.MoveCaret(c, false);
    return;
  }
  // The clamp matters because the text may have shrunk since the last scroll.
  firstVisible_ = std::clamp(firstVisible_, 0, model_.ItemCount());
  if (caret < firstVisible_) firstVisible_ = caret;
  const int end = model_.ItemX(caret + 1);
  while (firstVisible_ < caret && end - model_.ItemX(firstVisible_) > VisibleDots()) ++firstVisible_;
}

void TVisEdit::AfterInsert(bool inserted) {
  // A refused insertion changes nothing but still runs AfterEdit.
  if (!inserted) QApplication::beep();
  AfterEdit();
}

void TVisEdit::InsertText(const std::string& s, bool isPlain, bool fromClipboard) {
  AfterInsert(model_.InsertText(s, isPlain, fromClipboard));
}

void TVisEdit::InsertAtCaret(const std::string& markup) {
  // Moving the caret to itself without extending drops the selection, so the insertion replaces
  // nothing.
  if (model_.HasSelection()) model_.MoveCaret(model_.Caret(), false);
  // Taken as the clipboard's text is: in front of the item at the caret.
  InsertText(markup, false, true);
}

void TVisEdit::SetBackColorChoice(bool on) { backColor_->setEnabled(on); }

void TVisEdit::CopyToClipboard() {
  if (!model_.HasSelection()) return;
  const std::string markup = model_.SelectionMarkup();
  auto* data = new QMimeData;
  // A zero terminator is appended; UpToZero strips it again on paste.
  data->setData(kStrTextMime, QByteArray(markup.data(), static_cast<qsizetype>(markup.size())) + '\0');
  // The plain twin holds what was selected, not the whole text.
  data->setText(ToQString(TextToPlain(markup, false, model_.Clock)));
  QApplication::clipboard()->setMimeData(data);
}

void TVisEdit::PasteFromClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return;
  // Our own format wins over plain text, and only plain text is inserted with isPlain set.
  if (data->hasFormat(kStrTextMime))
    InsertText(UpToZero(data->data(kStrTextMime)), false, true);
  else if (data->hasText())
    InsertText(UpToZero(QByteArray::fromStdString(FromQString(data->text()))), true, true);
}

// ---------------------------------------------------------------- keys

void TVisEdit::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  switch (e->key()) {
    case Qt::Key_Insert:
      // Ctrl+Insert copies, Shift+Insert pastes, and Insert alone toggles between insert and
      // overwrite.
      if (ctrl)
        CopyToClipboard();
      else if (shift)
        PasteFromClipboard();
      else
        model_.InsertMode = !model_.InsertMode;
      update();
      return;
    case Qt::Key_Delete: model_.DeleteItems(); AfterEdit(); return;
    case Qt::Key_Backspace: model_.DeleteBack(); AfterEdit(); return;
    case Qt::Key_Left: model_.MoveCaret(model_.Caret() - 1, shift); AfterEdit(); return;
    case Qt::Key_Right: model_.MoveCaret(model_.Caret() + 1, shift); AfterEdit(); return;
    case Qt::Key_Home: model_.MoveCaret(0, shift); AfterEdit(); return;
    case Qt::Key_End: model_.MoveCaret(model_.ItemCount(), shift); AfterEdit(); return;
    // These keys are taken and do nothing, so they do not reach the parent.
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Up: case Qt::Key_Down: return;
    default: break;
  }
  if (ctrl) {
    // The alternate glyph of the key, whatever the layout (so Ctrl+C is no copy).
    const char c = keys::UsCharOf(*e);
    // A zero or a space inserts nothing, and Ctrl combinations never fall through to typing.
    if (c != 0 && c != ' ') AfterInsert(model_.InsertAlternate(c));
    return;
  }
  const std::string typed = FromQString(e->text());
  std::string printable;
  for (char c : typed) {
    const auto b = static_cast<unsigned char>(c);
    // Control characters (below 32, and 127) are dropped. If nothing printable remains, the base
    // handler ignores the key so it can travel on.
    if (b >= 32 && b != 127) printable += c;
  }
  if (printable.empty()) {
    QWidget::keyPressEvent(e);
    return;
  }
  InsertText(printable, true, false);
}

// ---------------------------------------------------------------- mouse

int TVisEdit::ItemAtPixel(int x) const {
  // This is the drawing mapping reversed: x 12 with the view at column 0 gives dot column (12-2)/2
  // = 5.
  return model_.ItemAtColumn((x - 2) / 2 + model_.ItemX(firstVisible_));
}

void TVisEdit::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() != Qt::LeftButton) return;
  const int x = e->position().toPoint().x();
  // Clicks in the left margin are clamped to the first column.
  model_.MoveCaret(ItemAtPixel(std::max(x, 2)), false);
  dragging_ = true;
  dragX_ = x;
  update();
}

void TVisEdit::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  dragX_ = e->position().toPoint().x();
  // Outside the widget horizontally, the timer scrolls every 100 ms instead of mapping the point.
  if (dragX_ < 0 || dragX_ >= width()) {
    if (!scrollTimer_.isActive()) scrollTimer_.start();
    return;
  }
  scrollTimer_.stop();
  model_.MoveCaret(ItemAtPixel(std::max(dragX_, 2)), true);
  update();
}

void TVisEdit::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  scrollTimer_.stop();
}

// Past an edge while dragging: the view moves one item, the selection follows.
void TVisEdit::ScrollStep() {
  if (!dragging_ || fixed_) return;
  if (dragX_ < 0 && firstVisible_ > 0) {
    --firstVisible_;
    model_.MoveCaret(firstVisible_, true);
  } else if (dragX_ >= width() && firstVisible_ < model_.ItemCount()) {
    ++firstVisible_;
    // width()-3 is the last pixel inside the right margin; the caret goes just behind the item
    // there.
    model_.MoveCaret(ItemAtPixel(width() - 3) + 1, true);
  }
  update();
}

// ---------------------------------------------------------------- menu

void TVisEdit::BuildMenu() {
  // The menu is a child of the control and goes with it.
  menu_ = new QMenu(this);
  fontMenu_ = menu_->addMenu(QTr("&Шрифт"));
  fontMenu_->setObjectName("Font");
  lineMenu_ = menu_->addMenu(QTr("&Настройки шрифта"));
  lineMenu_->setObjectName("FontParams");
  firstLine_ = lineMenu_->addAction(QTr("Вывод в &первую строку"));
  secondLine_ = lineMenu_->addAction(QTr("Вывод во &вторую строку"));
  firstLine_->setObjectName("FirstLine");
  secondLine_->setObjectName("SecondLine");
  firstLine_->setCheckable(true);
  secondLine_->setCheckable(true);
  connect(firstLine_, &QAction::triggered, this, [this] {
    model_.SetFontLine(0);
    UpdateLineMenu();
    emit FontParamsChanged(1);
  });
  connect(secondLine_, &QAction::triggered, this, [this] {
    model_.SetFontLine(128);
    UpdateLineMenu();
    emit FontParamsChanged(3);
  });
  QAction* textColor = menu_->addAction(QTr("&Цвет текста"));
  textColor->setObjectName("TextColor");
  connect(textColor, &QAction::triggered, this, [this] {
    model_.SetCurColors(PickColorWord(model_.CurColors(), menuAt_));
    update();
  });
  backColor_ = menu_->addAction(QTr("Цвет &фона"));
  backColor_->setObjectName("BackColor");
  connect(backColor_, &QAction::triggered, this, [this] {
    model_.SetDefaultBackColor(PickBackColor(model_.DefaultBackColor(), menuAt_));
    update();
  });
  QAction* symbol = menu_->addAction(QTr("&Вставить символ"));
  symbol->setObjectName("InsertSymbol");
  connect(symbol, &QAction::triggered, this, &TVisEdit::InsertSymbol);
  QMenu* data = menu_->addMenu(QTr("Вставить &данные"));
  data->setObjectName("InsertData");
  for (const auto& item : kDataItems) {
    QAction* a = data->addAction(QTr(item.Caption));
    const int field = item.Field;
    // The field is captured by value, one per action.
    connect(a, &QAction::triggered, this, [this, field] { InsertText("/T" + IntToStrLeadingZeros(field, 2), false, false); });
  }
  UpdateLineMenu();
}

void TVisEdit::RebuildFontMenu() {
  if (!fontMenu_) return;
  // Clearing removes the old font actions along with their connections.
  fontMenu_->clear();
  if (!model_.FontsLib) return;
  for (int i = 0; i < model_.FontsLib->Count(); ++i) {
    // A font's name is shown as it is: an "&" in it marks no letter.
    QAction* a = fontMenu_->addAction(
        ToQString(model_.FontsLib->Fonts().GetItem(i).Name()).replace('&', QStringLiteral("&&")));
    connect(a, &QAction::triggered, this, [this, i] {
      model_.SetCurFont(static_cast<std::uint8_t>(i));
      AfterEdit();
    });
  }
}

void TVisEdit::UpdateLineMenu() {
  lineMenu_->setEnabled(model_.LineMenuEnabled());
  // Bit 0x80 of the current font marks the second line, as set by SetFontLine(128).
  const bool second = model_.CurFont() & 0x80;
  firstLine_->setChecked(model_.LineMenuEnabled() && !second);
  secondLine_->setChecked(model_.LineMenuEnabled() && second);
}

void TVisEdit::contextMenuEvent(QContextMenuEvent* e) {
  // The point is kept so the colour dialogs open where the menu was called.
  menuAt_ = e->globalPos();
  UpdateLineMenu();
  menu_->popup(e->globalPos());
}

// ---------------------------------------------------------------- glyph picker

void TVisEdit::InsertSymbol() {
  // Only one picker exists at a time.
  if (picker_) delete picker_.data();
  if (!model_.FontsLib) return;
  // The low six bits of the current font are its index in the library.
  const TMyFont& font = model_.FontsLib->GetFont(model_.CurFont() & 63);
  picker_ = new TfrmCharSelect(font, this);
  connect(picker_, &TfrmCharSelect::Chosen, this, &TVisEdit::InsertGlyph);
  const QRect editor(mapToGlobal(QPoint(0, 0)), size());
  // The picker is centred under the editor and kept within the free area of the editor's screen.
  picker_->move(TfrmCharSelect::Placement(picker_->size(), editor, AvailableAreaAt(editor.center())));
  picker_->show();
  picker_->activateWindow();
}

void TVisEdit::InsertGlyph(int index) {
  if (index < 0 || !model_.FontsLib) return;
  const TMyChar* glyph = model_.FontsLib->GetFont(model_.CurFont() & 63).Glyph(index);
  if (!glyph) return;
  const TGlyphInsert in = GlyphInsertText(*glyph, index);
  InsertText(in.Text, in.Plain, false);
}

// ---------------------------------------------------------------- TfrmCharSelect

TfrmCharSelect::TfrmCharSelect(const TMyFont& font, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      font_(font),
      geometry_(TGlyphPickerGeometry::For(font)) {
  // Closing deletes the picker, which clears the editor's QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(geometry_.WindowWidth, geometry_.WindowHeight);
  // The panel is the picture; the window itself takes the mouse.
  panel_ = new TVisBorders(this);
  panel_->setGeometry(rect());
  panel_->SetBackColor(0);
  // The mouse passes through the panel to the window, which maps points with GlyphAt.
  panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(panel_, &TCustomVisBorders::OnShow, this, [this] {
    QPainter p(panel_);
    p.drawImage(2, 2, Buffer());
  });
  sbVert_ = new TVisScrollBar(this);
  sbVert_->setGeometry(width() - 18, 2, 16, height() - 4);
  sbVert_->SetMin(0);
  sbVert_->SetMax(geometry_.ScrollMax);
  sbVert_->setVisible(geometry_.ScrollBar);
  // Scrolling repaints the panel from a fresh Buffer.
  connect(sbVert_, &TVisScrollBar::OnChange, panel_, qOverload<>(&QWidget::update));
}

QPoint TfrmCharSelect::Placement(QSize size, const QRect& editor, const QRect& screen) {
  // With an editor at left 100 and width 172 and a picker 100 wide, x = 100 + 36 = 136, one pixel
  // below the editor; KeepInside then fits this to the screen.
  return KeepInside(size, QPoint(editor.left() + (editor.width() - size.width()) / 2, editor.bottom() + 1), screen);
}

// The 2-pixel border is removed before the geometry maps the point.
int TfrmCharSelect::GlyphAt(QPoint p) const { return geometry_.GlyphAt(p.x() - 2, p.y() - 2, sbVert_->Position()); }

QImage TfrmCharSelect::Buffer() const {
  // The buffer excludes the border and, when shown, the 16-pixel scroll bar.
  QImage buffer(width() - 4 - (geometry_.ScrollBar ? 16 : 0), height() - 4, QImage::Format_RGB16);
  buffer.fill(Qt::black);
  TDotCanvas canvas{reinterpret_cast<std::uint16_t*>(buffer.bits()), buffer.width(), buffer.height(),
                    static_cast<int>(buffer.bytesPerLine() / 2)};
  constexpr std::uint16_t kLime = 0x07E0, kHover = 0xFFF0;  // $80FFFF as RGB565
  const int scroll = sbVert_->Position(), zoom = geometry_.Zoom;
  const int first = scroll * geometry_.PerRow;
  // One row beyond the visible ones is drawn for a partly shown row.
  const int last = std::min(geometry_.Count, first + (geometry_.VisibleRows + 1) * geometry_.PerRow);
  const int perColumn = geometry_.GlyphHeight / 8;
  for (int i = first; i < last; ++i) {
    const int x0 = geometry_.CellX(i), y0 = geometry_.CellY(i, scroll);
    if (i == hovered_) canvas.Fill(x0, y0, geometry_.CellWidth(), geometry_.CellHeight(), kHover);
    const TMyChar* g = font_.Glyph(i);
    for (int c = 0; g && c < geometry_.GlyphWidth; ++c)
      for (int r = 0; r < geometry_.GlyphHeight; ++r) {
        // Glyph bits run column by column, GlyphHeight/8 bytes per column, with row r in bit r%8
        // of byte r/8; for a 16-high glyph, column 3 row 10 is byte 7, bit 2.
        const std::size_t k = static_cast<std::size_t>(c) * perColumn + r / 8;
        if (k < g->Bits.size() && (g->Bits[k] >> (r % 8) & 1)) canvas.Fill(x0 + c * zoom, y0 + r * zoom, zoom, zoom, kLime);
      }
  }
  return buffer;
}

void TfrmCharSelect::mouseMoveEvent(QMouseEvent* e) {
  const int h = GlyphAt(e->position().toPoint());
  if (h != hovered_) {
    hovered_ = h;
    panel_->update();
  }
}

void TfrmCharSelect::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  Finish(GlyphAt(e->position().toPoint()));
}

void TfrmCharSelect::FocusLost() {
  // Once Finish has run, a later loss of focus does nothing.
  if (!canClose_) Finish(-1);
}

void TfrmCharSelect::changeEvent(QEvent* e) {
  // Deactivation while visible counts as losing focus.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) FocusLost();
  QWidget::changeEvent(e);
}

void TfrmCharSelect::focusOutEvent(QFocusEvent*) {
  if (isVisible() && !isActiveWindow()) FocusLost();
}

void TfrmCharSelect::Finish(int index) {
  // Only the first Finish sets the index and closes.
  if (canClose_) return;
  index_ = index;
  canClose_ = true;
  close();
}

void TfrmCharSelect::closeEvent(QCloseEvent* e) {
  // Closes not started by Finish are refused.
  if (!canClose_) {
    e->ignore();
    return;
  }
  // Chosen is sent only here, from the close that Finish allowed.
  emit Chosen(index_);
  e->accept();
}
