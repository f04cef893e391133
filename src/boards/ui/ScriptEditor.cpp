/*
 * Runs the script editor window TfrmTabMain, a frameless fixed-size dialog in which a tree of
 * script nodes (TStrTree over the service's root) drives a panel of controls for the selected
 * node: text editor, effect, speed, alignment, row range, pause or repeat count, a fonts palette
 * and a running preview. Selecting a node fills the controls while updating_ is set, so their
 * change handlers do not write back. User edits then go through the handlers into the node and
 * mark the service modified. Nearly every action first ends any open pause edit through
 * ApplyPendingPause. The window installs itself as the service's RunEditor hook and closes through
 * FormClose, which asks about unsaved changes.
 */
#include "boards/ui/ScriptEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/ScriptService.h"
#include "boards/ui/ColorPickers.h"
#include "boards/ui/EffectSpeeds.h"
#include "boards/ui/FontManager.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/ScrollingDialogs.h"
#include "boards/ui/StrTree.h"
#include "boards/ui/UiSeams.h"
#include "boards/ui/VisEdit.h"
#include "boards/ui/VisStringWidget.h"
#include "controls/ControlPaint.h"
#include "controls/DialogService.h"
#include "controls/ModalWindows.h"
#include "controls/QORButton.h"
#include "controls/QORLabel.h"
#include "controls/QtString.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"
#include "controls/VisBorders.h"
#include "controls/VisBtn.h"
#include "controls/VisCombo.h"
#include "controls/VisSkin.h"
#include "model/FileSys.h"

namespace {

constexpr TColor kYellow = 0x00FFFF, kOlive = 0x008080;
// Height in pixels of one font row in the palette; painting, click mapping and the range of
// sbFonts all divide by it.
constexpr int kPaletteRow = 16;
// The window as laid out. Its caption (above kBodyOrigin) and its row of
// main buttons (from kFooterTop down) stay in sight; on a smaller screen the
// part between them, its body, scrolls.
constexpr QSize kDesign(1000, 690);
constexpr int kBorder = 2;
// Controls are placed in design coordinates and shifted by this origin into the body, which begins
// 36 pixels down, under the caption.
constexpr QPoint kBodyOrigin(kBorder, 36);
constexpr int kFooterTop = 640;
// Controls whose design top is at or below kFooterTop are shifted by this origin into the footer
// widget instead.
constexpr QPoint kFooterOrigin(kBorder, kFooterTop);

QString PrgFilter() { return QTr("Программы бегущей строки (*.prg)") + QStringLiteral("|*.prg"); }

// The entry's index is the speed value that vcSpeedSelect writes and stTreeSelect shows, index 0
// being the first caption; each entry carries the same leading "1" as the alignment and row lists.
QStringList SpeedItems() {
  QStringList l;
  for (const char* s : {"Очень медленно", "Медленно", "Нормально", "Быстро", "Очень быстро"})
    l.append(QStringLiteral("1") + QTr(s));
  return l;
}

}  // namespace

// The fonts palette: one library font a 16-pixel row from the scroll
// position; a click selects that font in the text editor.
class TFontsPalette : public QWidget {
 public:
  TFontsPalette(TfrmTabMain* form, QWidget* parent) : QWidget(parent), form_(form) {
    // paintEvent fills its whole rect itself, so Qt is told it need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  std::function<void(int font)> OnChoose;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const TFontsLib& lib = form_->Service().FontsLib;
    // Row r shows font first + r. Only the low six bits of the editor's font code are compared
    // with the font index, so those decide the highlighted row.
    const int first = form_->sbFonts->Position();
    const int current = form_->veText->Model().CurFont() & 63;
    // Stops at the first row below the widget or past the last font; the 160-pixel palette shows
    // at most 10 rows.
    for (int r = 0; r * kPaletteRow < height() && first + r < lib.Count(); ++r) {
      const int i = first + r;
      const QRect row(0, r * kPaletteRow, width(), kPaletteRow);
      if (i == current) p.fillRect(row, QColor(0x38, 0x00, 0x98));
      p.setPen(QColor(0, 255, 0));
      // Each row reads as the index padded to two digits, then the font's name, e.g. font 7 shows
      // as "07" followed by its name.
      p.drawText(row.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                 QStringLiteral("%1 %2").arg(i, 2, 10, QLatin1Char('0')).arg(ToQString(lib.Fonts().GetItem(i).Name())));
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Maps the click's y to a row: y 37 with scroll position 2 gives 2 + 37 / 16 = 4. Indices
    // outside the library are ignored, and nothing happens while OnChoose is unset.
    const int i = form_->sbFonts->Position() + e->position().toPoint().y() / kPaletteRow;
    if (OnChoose && i >= 0 && i < form_->Service().FontsLib.Count()) OnChoose(i);
  }

 private:
  TfrmTabMain* form_;
};

// The font manager and the three sub-dialogs are created once, with this window as their parent,
// and are reused by every click that opens them.
TfrmTabMain::TfrmTabMain(TScriptService& service, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      svc_(service),
      fontManager_(std::make_unique<TMainForm>(this)),
      config_(std::make_unique<TfrmConfig>(this)),
      scrolling_(std::make_unique<TfrmScrolling>(this)),
      blockParams_(std::make_unique<TfrmBlockParams>(this)) {
  setFixedSize(kDesign);
  auto* frame = new TCustomVisBorders(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  frame->SetBackColor(0);
  frame->SetColorBorder1(kYellow);
  frame->SetColorBorder2(kOlive);
  frame->SetCanCarry(ccBordersOnly);
  // The controls are placed in the coordinates of the whole window's design;
  // body and footer are the parts of it they lie in.
  auto* body = new TCustomVisBorders;
  body->SetNoBorders(true);
  body->SetBackColor(0);
  body->SetCanCarry(ccNo);
  // The body is the design's width less both borders, 1000 - 4 = 996, and the height between
  // caption and footer, 640 - 36 = 604; ScrollingBody wraps it so only this part scrolls.
  body->resize(kDesign.width() - 2 * kBorder, kFooterTop - kBodyOrigin.y());
  body_ = ScrollingBody(frame, body);
  body_->setObjectName("body");
  // The viewport's filter hands its wheel events to wheelEvent (see eventFilter).
  body_->viewport()->installEventFilter(this);
  auto* footer = new QWidget(frame);
  // The footer takes the rest of the design's height: 690 - 2 - 640 = 48.
  footer->setFixedHeight(kDesign.height() - kBorder - kFooterTop);
  auto* parts = new QVBoxLayout(frame);
  parts->setContentsMargins(0, 0, 0, 0);
  parts->setSpacing(0);
  // The spacing of 36 - 2 = 34 leaves room for the caption titles, which are children of the frame
  // placed above the body, outside this layout.
  parts->addSpacing(kBodyOrigin.y() - kBorder);
  parts->addWidget(body_, 1);
  parts->addWidget(footer);
  // Turns a design rect into body coordinates: the tree's (12, 40) becomes (10, 4).
  auto inBody = [](const QRect& r) { return r.translated(-kBodyOrigin); };

  auto title = [&](const QRect& r, TColor shadow) {
    auto* l = NewCarryingTitle(frame, r, kYellow, shadow);
    l->setText(QTr("Редактор сценариев светодиодных маршрутных указателей КАВРО"));
    return l;
  };
  // Both titles share one rect; lblTab, without a shadow, is raised above the olive-shadowed one
  // and emptied, so the shadowed caption is what shows.
  QORLabel1 = title(QRect(12, 8, 976, 24), kOlive);
  lblTab = title(QRect(12, 8, 976, 24), clNoEffect);
  lblTab->setText(QString());
  lblTab->raise();

  auto button = [&](const char* caption, const QRect& r, const char* name) {
    // A button with its design top at or below kFooterTop goes into the footer: btnOpen at y 646
    // lands at y 6 there. All others go into the body.
    if (r.top() >= kFooterTop) return NewSkinButton(footer, QTr(caption), r.translated(-kFooterOrigin), name);
    return NewSkinButton(body, QTr(caption), inBody(r), name);
  };
  auto label = [&](const QString& text, const QRect& r) {
    auto* l = new TVisLabel(body);
    l->setGeometry(inBody(r));
    l->setText(text);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ToQColor(kYellow));
    l->setPalette(pal);
    l->SetTextStyle(tsNone);
    return l;
  };
  auto combo = [&](const QRect& r, const char* name) {
    auto* c = new TVisCombo(body);
    c->setGeometry(inBody(r));
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };

  // The tree and its buttons.
  stTree = new TStrTree(body);
  stTree->setObjectName("stTree");
  stTree->setGeometry(inBody(QRect(12, 40, 430, 470)));
  // The tree shows the service's root and draws with its font library; both stay owned by the
  // service.
  stTree->Attach(&svc_.Root());
  stTree->SetFontsLib(&svc_.FontsLib);
  sbTree = new TVisScrollBar(body);
  sbTree->setGeometry(inBody(QRect(444, 40, 16, 470)));
  // The tree scrolls through sbTree. Both are filtered, so a wheel over the bar turns the tree and
  // a drag that ends in the tree is checked for a move (see eventFilter).
  stTree->SetVerticalScrollBar(sbTree);
  sbTree->installEventFilter(this);
  stTree->installEventFilter(this);
  btnAddStr = button("&Добавить текст", QRect(12, 516, 220, 26), "btnAddStr");
  btnAddBlock = button("Добавить &блок", QRect(240, 516, 220, 26), "btnAddBlock");
  btnDel = button("Удал&ить выделенный элемент", QRect(12, 546, 220, 26), "btnDel");
  btnBlockParams = button("&Параметры блока", QRect(240, 546, 220, 26), "btnBlockParams");
  btnCopyEl = button("Копировать эле&мент", QRect(12, 576, 220, 26), "btnCopyEl");
  btnPasteEl = button("Вставить &элемент", QRect(240, 576, 220, 26), "btnPasteEl");
  btnScroll = button("Добавить/изменить скро&ллинг", QRect(12, 606, 448, 26), "btnScroll");
  btnOpen = button("&Открыть программу", QRect(12, 646, 150, 28), "btnOpen");
  btnSave = button("Со&хранить программу", QRect(168, 646, 150, 28), "btnSave");
  btnSettings = button("&Настройки", QRect(324, 646, 136, 28), "btnSettings");

  // The node's controls.
  lblText = label(QTr("Текст: "), QRect(476, 40, 60, 18));
  veText = new TVisEdit(body);
  veText->setObjectName("veText");
  veText->setGeometry(inBody(QRect(476, 60, 510, 40)));
  veText->SetFontsLib(&svc_.FontsLib);
  btnCopy = button("Копи&ровать (Ctrl-Ins)", QRect(476, 106, 170, 24), "btnCopy");
  btnPaste = button("Вст&авить (Shift-Ins)", QRect(652, 106, 170, 24), "btnPaste");
  btnSpace = button("<|>", QRect(828, 106, 40, 24), "btnSpace");
  btnSpace->setToolTip(QTr("Раздвинуть"));
  CharColorPreview1 = new TCharColorPreview(body);
  CharColorPreview1->setGeometry(inBody(QRect(876, 106, 110, 24)));

  lblEff_ = label(QTr("Э&ффект"), QRect(476, 140, 200, 18));
  vcEff = combo(QRect(476, 160, 238, 20), "vcEff");
  vcEff->SetDropDownCount(14);
  lblSpeed_ = label(QTr("С&корость"), QRect(722, 140, 138, 18));
  vcSpeed = combo(QRect(722, 160, 138, 20), "vcSpeed");
  vcSpeed->SetItems(SpeedItems());
  lblAlign_ = label(QTr("В&ыравнивание"), QRect(866, 140, 120, 18));
  vcAlign = combo(QRect(866, 160, 120, 20), "vcAlign");
  vcAlign->SetItems({QStringLiteral("1") + QTr("Слева"), QStringLiteral("1") + QTr("По центру"),
                     QStringLiteral("1") + QTr("Справа")});
  // The lists are reached by their captions' Alt letters too.
  lblEff_->setBuddy(vcEff);
  lblSpeed_->setBuddy(vcSpeed);
  lblAlign_->setBuddy(vcAlign);
  vcStr1 = combo(QRect(476, 200, 120, 20), "vcStr1");
  vcStr2 = combo(QRect(606, 200, 120, 20), "vcStr2");

  lblPause = label(QTr("Время отображения"), QRect(736, 188, 250, 18));
  sbPause = new TVisScrollBar(body);
  // On the Tab chain: the pause is set from the keyboard too.
  sbPause->setFocusPolicy(Qt::StrongFocus);
  sbPause->setObjectName("sbPause");
  sbPause->setGeometry(inBody(QRect(736, 208, 16, 50)));
  // The pause bars run negative and their values are the negated positions: position -12 shows 12
  // seconds, so this bar covers 0 to 255.
  sbPause->SetMin(-255);
  sbPause->SetMax(0);
  lblNum = label(QStringLiteral("0"), QRect(756, 220, 40, 22));
  lblNum->setObjectName("lblNum");
  lblNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sbPause2 = new TVisScrollBar(body);
  sbPause2->setFocusPolicy(Qt::StrongFocus);
  sbPause2->setObjectName("sbPause2");
  sbPause2->setGeometry(inBody(QRect(840, 208, 16, 50)));
  // The second bar covers hundredths, 0 to 99, in the same negated way.
  sbPause2->SetMin(-99);
  sbPause2->SetMax(0);
  lblNum2 = label(QStringLiteral("00"), QRect(802, 220, 34, 22));
  lblNum2->setObjectName("lblNum2");
  // Each number label gets a hidden line edit laid exactly over it, limited to 0..max. A
  // double-click on the label swaps the edit in, and losing focus or Enter ends it (see
  // eventFilter and PauseEditExit).
  auto numberEdit = [&](TVisLabel* at, const char* name, int max) {
    auto* e = new QLineEdit(body);
    e->setObjectName(QString::fromLatin1(name));
    boardsui::SetNumberRange(e, 0, max);
    e->setGeometry(at->geometry());
    e->hide();
    e->installEventFilter(this);
    return e;
  };
  edtPause = numberEdit(lblNum, "edtPause", 255);
  edtPause2 = numberEdit(lblNum2, "edtPause2", 99);
  // The labels are filtered only to catch the double-click that opens their edit.
  lblNum->installEventFilter(this);
  lblNum2->installEventFilter(this);

  // The fonts palette.
  imgFonts = new TFontsPalette(this, body);
  imgFonts->setGeometry(inBody(QRect(476, 270, 240, 160)));
  sbFonts = new TVisScrollBar(body);
  sbFonts->setGeometry(inBody(QRect(718, 270, 16, 160)));
  // The two buttons set the model's font line to 0 or 128 and are enabled only while the font
  // parameters code is non-zero (see veTextFontParamsChange).
  btn1 = button("П&ервая строка", QRect(744, 270, 140, 24), "btn1");
  btn2 = button("Втора&я строка", QRect(744, 300, 140, 24), "btn2");
  QorBtn4 = new TQorBtn(body);
  QorBtn4->setObjectName("QorBtn4");
  QorBtn4->setGeometry(inBody(QRect(744, 340, 140, 28)));
  QorBtn4->SetCaption(QTr("Редактор &шрифта"));

  // The preview.
  VisString = new TVisString(body);
  VisString->setObjectName("VisString");
  VisString->move(QPoint(476, 444) - kBodyOrigin);
  VisString->SetFontsLib(&svc_.FontsLib);
  btnStart = button("&Старт", QRect(476, 646, 100, 28), "btnStart");
  btnStop = button("С&топ", QRect(582, 646, 100, 28), "btnStop");
  btnMin = button("Сверн&уть", QRect(756, 646, 110, 28), "btnMin");
  btnClose = button("&Выход", QRect(876, 646, 110, 28), "btnClose");
  // Timer2 watches the preview; FormClose stops its timer together with the preview.
  Timer2 = new TPreviewRefresher(this);
  Timer2->Watch(VisString);

  // These entries stand only until a node is shown: for an item, stTreeSelect clears vcEff and
  // loads the node's own effect list.
  for (int i = 0; i < kEffectCount; ++i) vcEff->Items().append(ToQString(EffectListItem(i)));

  connect(stTree, &TStrTree::OnSelect, this, &TfrmTabMain::stTreeSelect);
  connect(btnAddStr, &TVisBtn::OnClick, this, &TfrmTabMain::btnAddStrClick);
  connect(btnAddBlock, &TVisBtn::OnClick, this, &TfrmTabMain::btnAddBlockClick);
  connect(btnDel, &TVisBtn::OnClick, this, &TfrmTabMain::btnDelClick);
  connect(btnCopyEl, &TVisBtn::OnClick, this, &TfrmTabMain::btnCopyElClick);
  connect(btnPasteEl, &TVisBtn::OnClick, this, &TfrmTabMain::btnPasteElClick);
  connect(btnBlockParams, &TVisBtn::OnClick, this, &TfrmTabMain::btnBlockParamsClick);
  connect(btnScroll, &TVisBtn::OnClick, this, &TfrmTabMain::btnScrollClick);
  connect(btnOpen, &TVisBtn::OnClick, this, &TfrmTabMain::btnOpenClick);
  connect(btnSave, &TVisBtn::OnClick, this, [this] { btnSaveClick(); });
  connect(btnSettings, &TVisBtn::OnClick, this, &TfrmTabMain::btnSettingsClick);
  // Modal: minimised alone it would leave the windows under it on screen but
  // locked, with nothing to bring it back by.
  connect(btnMin, &TVisBtn::OnClick, this, [this] { MinimiseWithOwners(*this); });
  connect(btnClose, &TVisBtn::OnClick, this, &TfrmTabMain::btnCloseClick);
  connect(btnStart, &TVisBtn::OnClick, this, &TfrmTabMain::btnStartClick);
  connect(btnStop, &TVisBtn::OnClick, this, &TfrmTabMain::btnStopClick);
  connect(btnCopy, &TVisBtn::OnClick, this, [this] { veText->CopyToClipboard(); });
  connect(btnPaste, &TVisBtn::OnClick, this, [this] { veText->PasteFromClipboard(); });
  connect(btnSpace, &TVisBtn::OnClick, this, [this] { veText->InsertAtCaret(svc_.NewItemText); });
  connect(btn1, &TVisBtn::OnClick, this, [this] { veText->Model().SetFontLine(0); });
  connect(btn2, &TVisBtn::OnClick, this, [this] { veText->Model().SetFontLine(128); });
  connect(QorBtn4, &TQorBtn::OnClick, this, &TfrmTabMain::QorBtn4Click);
  connect(vcEff, &TVisCombo::OnSelect, this, &TfrmTabMain::vcEffSelect);
  connect(vcSpeed, &TVisCombo::OnSelect, this, &TfrmTabMain::vcSpeedSelect);
  connect(vcAlign, &TVisCombo::OnSelect, this, &TfrmTabMain::vcAlignSelect);
  connect(vcStr1, &TVisCombo::OnSelect, this, [this] { vcStrSelect(true); });
  connect(vcStr2, &TVisCombo::OnSelect, this, [this] { vcStrSelect(false); });
  connect(sbPause, &TVisScrollBar::OnChange, this, &TfrmTabMain::sbPauseChange);
  connect(sbPause2, &TVisScrollBar::OnChange, this, &TfrmTabMain::sbPauseChange);
  // Moving the fonts bar only repaints the palette, which reads the bar's position while it draws.
  connect(sbFonts, &TVisScrollBar::OnChange, imgFonts, qOverload<>(&QWidget::update));
  connect(veText, &TVisEdit::Changed, this, &TfrmTabMain::veTextChange);
  connect(veText, &TVisEdit::StateChanged, this,
          [this] { CharColorPreview1->SetSelectedColors(veText->Model().CurColors()); });
  connect(veText, &TVisEdit::CurFontChanged, this, &TfrmTabMain::veTextCurFontChange);
  connect(veText, &TVisEdit::FontParamsChanged, this, &TfrmTabMain::veTextFontParamsChange);
  // A palette click sets the current font of the editor's model; indices the palette lets through
  // are always within the library.
  imgFonts->OnChoose = [this](int font) {
    // A font taller than the item's rows cannot be drawn in it.
    if (svc_.FontsLib.GetHeight(static_cast<std::uint16_t>(font)) > 8 * veText->YSize()) return;
    veText->Model().SetCurFont(static_cast<std::uint8_t>(font));
  };

  // The service opens the editor through this hook; the destructor clears it again, so the service
  // is left with no call into a destroyed window.
  svc_.RunEditor = [this] { return RunEditor(); };
}

TfrmTabMain::~TfrmTabMain() {
  // The preview is stopped before the window and its widgets go away.
  VisString->Stop();
  svc_.RunEditor = nullptr;
}

// May be null when nothing in the tree is selected; handlers check it before use.
TStrNode* TfrmTabMain::Current() const { return stTree->Selected(); }

void TfrmTabMain::SetModified() { svc_.SetModified(true); }

// Null is ignored. Otherwise the node is selected and the controls are refilled at once through
// stTreeSelect.
void TfrmTabMain::Select(TStrNode* node) {
  if (!node) return;
  stTree->SetSelected(node);
  stTreeSelect();
}

// Each run clears SaveConfirmed and selects the first top-level node, or the root when it has
// none. The result is true only when the dialog ends with mr::Ok, which FormClose gives when
// DecideClose says Ok.
bool TfrmTabMain::RunEditor() {
  SaveConfirmed = false;
  Select(svc_.Root().Count() > 0 ? svc_.Root().GetChild(0) : &svc_.Root());
  // Made once over the main window, it is opened over other windows too.
  KeepAboveOpener(*this);
  return Dialogs().Exec(*this) == mr::Ok;
}

void TfrmTabMain::setVisible(bool visible) {
  // Fitted to the screen only on the step from hidden to shown, so calling this on a window
  // already visible keeps its place and size.
  if (visible && !isVisible()) FitOnScreen(*this, kDesign);
  QDialog::setVisible(visible);
}

void TfrmTabMain::showEvent(QShowEvent* e) {
  // The fonts bar's range is the count less the rows that fit: 40 fonts in a 160-pixel palette
  // give a maximum of 40 - 10 = 30, and 0 when all fit. It is worked out again on every show.
  sbFonts->SetMax(std::max(0, svc_.FontsLib.Count() - imgFonts->height() / kPaletteRow));
  stTreeSelect();  // FormActivate
  QDialog::showEvent(e);
}

// ---------------------------------------------------------------- showing

void TfrmTabMain::stTreeSelect() {
  // Any open pause edit is ended and the preview stopped before the controls change to the
  // selected node.
  ApplyPendingPause();
  VisString->Stop();
  TStrNode* n = Current();
  if (!n) return;
  // updating_ stays set while the controls are filled, so their change handlers return without
  // writing to the node; a null selection returns before it is set.
  updating_ = true;
  const TNodeView v = DescribeNode(*n);
  ApplyNodeGeometry(svc_, n);
  // Sizes are kept at least 1: a node with 0 rows still gives a one-row preview.
  VisString->SetSymbWidth(std::max(1, v.Geometry.Units));
  VisString->SetSymbHeight(std::max(1, v.Geometry.Rows));
  veText->SetYSize(v.EditorRows);
  veText->SetText(v.Text);
  // Columns / 8 with a floor of 1: 96 columns give 12, and 5 give 1.
  veText->SetSymbWidth(std::max(1, v.Geometry.Columns / 8));
  veText->SetFixed(v.Kind == TNodeKind::Item && v.WidthLimit);
  // The background colour is the item's own only on a board that has them;
  // elsewhere the editor shows none and offers none.
  backColors_ = v.Kind == TNodeKind::Item && v.ShowBackColor;
  veText->Model().SetDefaultBackColor(backColors_ ? v.BackColor : 0);
  veText->SetBackColorChoice(backColors_);
  CharColorPreview1->SetSelectedColors(veText->Model().CurColors());

  QStringList rows;
  // The lists hold at least the geometry's rows and reach LastRow: 2 rows with LastRow 3 give
  // entries 1 to 4.
  const int rowCount = std::max({v.Geometry.Rows, v.LastRow + 1, 1});
  for (int i = 1; i <= rowCount; ++i) rows.append(QStringLiteral("1") + QTr("Строка ") + QString::number(i));
  vcStr1->Clear();
  vcStr1->SetItems(rows);
  vcStr2->Clear();
  vcStr2->SetItems(rows);

  const bool item = v.Kind == TNodeKind::Item;
  const bool block = v.Kind == TNodeKind::Block;
  // Effect, speed, alignment, row and font-line controls show only for items, and pause controls
  // for items and blocks; any other node keeps just the text editor.
  for (QWidget* w : std::initializer_list<QWidget*>{vcEff, lblEff_, vcSpeed, lblSpeed_, vcAlign,
                                                   lblAlign_, vcStr1, vcStr2, btn1, btn2})
    w->setVisible(item);
  for (QWidget* w : std::initializer_list<QWidget*>{lblPause, sbPause, sbPause2, lblNum, lblNum2})
    w->setVisible(item || block);
  veText->setVisible(true);
  lblText->setVisible(true);
  lblText->setText(block ? QTr("Блок: ") : QTr("Текст: "));
  // For a block the pause bars hold its repeat count and hundredths, under the repeat caption.
  if (block) {
    lblPause->setText(QTr("Число повторений блока"));
    sbPause->SetPosition(-v.Repeats);
    sbPause2->SetPosition(-std::min(v.Hundredths, 99));
  }
  if (item) {
    vcEff->Clear();
    QStringList effects;
    for (const std::string& e : v.EffectItems) effects.append(ToQString(e));
    vcEff->SetItems(effects);
    // A code missing from the table is kept as it is: no entry is chosen.
    if (v.EffectIndex >= 0) vcEff->SetItemIndex(v.EffectIndex);
    sbPause->SetPosition(-v.Seconds);
    sbPause2->SetPosition(-std::min(v.Hundredths, 99));
    // Out-of-range speed and alignment values are clamped only for display; the node keeps its own
    // value.
    vcSpeed->SetItemIndex(std::clamp(v.Speed, 0, kSpeedCount - 1));
    vcStr1->SetItemIndex(v.FirstRow);
    vcStr2->SetItemIndex(v.LastRow);
    vcAlign->SetItemIndex(std::clamp<int>(v.Align, 0, 2));
    // Runs after the blanket visibility above, so for an item the effect's own rules decide what
    // stays shown.
    ShowItemControls(v.Effect);
    // Sets btn1 and btn2 from the code the model holds after the new text was loaded.
    veTextFontParamsChange(veText->Model().FontParamsCode());
  }
  ShowPauseLabels();
  imgFonts->update();
  updating_ = false;
}

void TfrmTabMain::ShowItemControls(std::int32_t effect) {
  // Visibility and captions come from ItemControlsFor, for the effect and the service's available
  // columns. This also runs after an effect change in vcEffSelect.
  const TItemControls c = ItemControlsFor(effect, svc_.AvailCols);
  veText->setVisible(c.Text);
  lblText->setVisible(c.Text);
  lblText->setText(c.TextLabel ? QTr("Текст: ") : QString());
  // The editor is at most 510 pixels wide, its design width; a TextWidth of 0 or less also means
  // the full 510.
  veText->resize(c.TextWidth > 0 ? std::min(c.TextWidth, 510) : 510, veText->height());
  for (QWidget* w : std::initializer_list<QWidget*>{lblPause, sbPause, sbPause2, lblNum, lblNum2})
    w->setVisible(c.DisplayTime);
  lblPause->setText(c.DisplayTimeTitle ? QTr("Время отображения") : QTr("Пауза"));
  vcStr1->setVisible(c.Rows);
  vcStr2->setVisible(c.Rows);
  vcSpeed->setVisible(c.Speed);
  lblSpeed_->setVisible(c.Speed);
  vcAlign->setVisible(c.Align);
  lblAlign_->setVisible(c.Align);
}

void TfrmTabMain::ShowPauseLabels() {
  // The labels show the negated positions, seconds and hundredths.
  boardsui::ShowPause(lblNum, lblNum2, -sbPause->Position(), -sbPause2->Position());
}

// ---------------------------------------------------------------- tree

void TfrmTabMain::btnAddStrClick() {
  ApplyPendingPause();
  // A null result adds nothing. The new item gets the last font chosen by hand; it is set after
  // Select, because Select refills the editor from the node.
  if (TStrNode* n = EditorAddTextItem(svc_, Current())) {
    Select(n);
    veText->Model().SetCurFont(svc_.LastFont);
  }
}

void TfrmTabMain::btnAddBlockClick() {
  ApplyPendingPause();
  if (TStrNode* n = EditorAddBlock(svc_, Current())) Select(n);
}

void TfrmTabMain::btnDelClick() {
  ApplyPendingPause();
  VisString->Stop();
  // EditorDelete returns the node to select next; a null result leaves the selection as it is,
  // since Select ignores null.
  Select(EditorDelete(svc_, Current()));
}

// The node's text goes to the clipboard twice: as bytes under the node format with a trailing NUL,
// and as plain text.
std::unique_ptr<QMimeData> TfrmTabMain::NodeMime(const TStrNode& node) const {
  auto mime = std::make_unique<QMimeData>();
  std::string text = node.ToText();
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  bytes.append('\0');
  mime->setData(QString::fromLatin1(kStrNodeClipboardFormat), bytes);
  mime->setText(ToQString(text));
  return mime;
}

void TfrmTabMain::btnCopyElClick() {
  // release hands the QMimeData to the clipboard, which takes ownership of it.
  if (TStrNode* n = Current()) QApplication::clipboard()->setMimeData(NodeMime(*n).release());
}

void TfrmTabMain::btnPasteElClick() {
  ApplyPendingPause();
  TStrNode* n = Current();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  const QString format = QString::fromLatin1(kStrNodeClipboardFormat);
  if (!n || !mime || !mime->hasFormat(format)) return;
  QByteArray bytes = mime->data(format);
  // The payload is cut at its first NUL, so the NUL that NodeMime appends, and anything after it,
  // is not passed to Paste.
  const qsizetype end = bytes.indexOf('\0');
  if (end >= 0) bytes.truncate(end);
  // Only a paste that reports success marks the script modified; the controls are refilled either
  // way.
  if (n->Paste(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), true))
    SetModified();
  stTreeSelect();
}

void TfrmTabMain::btnBlockParamsClick() {
  ApplyPendingPause();
  // The block dialog edits the node itself; the controls are refilled afterwards whether or not
  // anything changed.
  RunBlockParams(*blockParams_, svc_, Current());
  stTreeSelect();
}

void TfrmTabMain::btnScrollClick() {
  ApplyPendingPause();
  // The scroll dialog gets the editor's current font; a null result leaves nothing to select.
  if (TStrNode* n = RunScrolling(*scrolling_, svc_, Current(), veText->Model().CurFont()))
    Select(n);
}

// ---------------------------------------------------------------- files

void TfrmTabMain::btnOpenClick() {
  ApplyPendingPause();
  // ConfirmDiscard gets the modified and save-confirmed flags, the save question and btnSaveClick
  // as its save step; opening goes on only when it returns true.
  const bool goOn = ConfirmDiscard(svc_.Modified, SaveConfirmed,
                                   [this] { return AskSaveChanges(this); },
                                   [this] { return btnSaveClick(); });
  if (!goOn) return;
  TFileDialogParams params;
  params.Filter = PrgFilter();
  params.DefaultExt = QStringLiteral("prg");
  const QStringList files = Dialogs().OpenFiles(this, params, false);
  if (files.isEmpty()) return;
  VisString->Stop();
  // The modified flag is cleared only when loading succeeds; the first node is selected either
  // way.
  if (svc_.LoadScripts(fsys::ProgramPath(files.front().toStdString()), "", true))
    svc_.SetModified(false);
  Select(svc_.Root().Count() > 0 ? svc_.Root().GetChild(0) : &svc_.Root());
}

// Returns false when the file dialog is cancelled or writing fails, and that bool is what
// ConfirmDiscard's save step receives.
bool TfrmTabMain::btnSaveClick() {
  ApplyPendingPause();
  TFileDialogParams params;
  params.Filter = PrgFilter();
  params.DefaultExt = QStringLiteral("prg");
  const QString file = Dialogs().SaveFile(this, params);
  if (file.isEmpty()) return false;
  std::string xml;
  if (!svc_.SaveScripts(fsys::ProgramPath(file.toStdString()), xml)) return false;
  // A file written is no loading: the edits are still the script's, to be
  // taken or dropped when the editor closes.
  SaveConfirmed = true;
  return true;
}

void TfrmTabMain::btnSettingsClick() { config_->ShowModalForm(); }

// ---------------------------------------------------------------- closing

void TfrmTabMain::btnCloseClick() {
  ApplyPendingPause();
  // When repairing changed any script, the user is warned and the window stays open with its
  // controls refreshed; a later click closes once RepairAllScripts reports no repairs.
  if (svc_.RepairAllScripts()) {
    SetModified();
    Dialogs().Message(this, TMsgKind::Warning, QTr("Предупреждение"),
                      QTr("Были исправлены некоторые ошибки в сценариях. Рекомендуется "
                          "перепроверить перед сохранением"),
                      TMsgButtons::Ok);
    stTreeSelect();
    return;
  }
  FormClose();
}

bool TfrmTabMain::FormClose() {
  ApplyPendingPause();
  // Whether the preview was playing is taken before stopping it, so that staying open can restart
  // it.
  const bool playing = VisString->Playing();
  VisString->Stop();
  Timer2->Timer().stop();
  const TCloseDecision d = DecideClose(svc_.Modified, [this] { return AskSaveChanges(this); });
  if (!d.Close) {
    // Staying open: the preview that closing stopped plays again.
    if (playing) VisString->Start();
    return false;
  }
  // done ends the Exec in RunEditor with Ok or Cancel; returning true lets closeEvent accept the
  // close.
  done(d.Ok ? mr::Ok : mr::Cancel);
  return true;
}

void TfrmTabMain::closeEvent(QCloseEvent* e) {
  // A hidden window closes without asking; otherwise the close is ignored whenever FormClose keeps
  // the window open.
  if (!isVisible() || FormClose())
    e->accept();
  else
    e->ignore();
}

// Escape and any other reject go through the same close path instead of ending the dialog
// directly.
void TfrmTabMain::reject() { FormClose(); }

void TfrmTabMain::wheelEvent(QWheelEvent* e) {
  // Cut to a small screen, the window scrolls to what it hides; whole, the
  // wheel turns the tree wherever it is over the window.
  if (QScrollBar* body = body_->verticalScrollBar(); body->maximum() > 0) {
    QApplication::sendEvent(body, e);
  } else if (TVisScrollBar* bar = stTree->VerticalScrollBar()) {
    // One wheel notch of 120 moves the tree by 120 / 15 = 8 positions; turning the wheel up lowers
    // the position.
    bar->SetPosition(bar->Position() - e->angleDelta().y() / 15);
  }
  e->accept();
}

// ---------------------------------------------------------------- node fields

void TfrmTabMain::vcEffSelect() {
  // Ignored while stTreeSelect fills the list.
  if (updating_) return;
  ApplyPendingPause();
  TStrNode* n = Current();
  // ChooseEffect may rewrite the node's text. The editor is refilled only when the two differ,
  // with updating_ set so veTextChange does not write the text back.
  if (!n || !ChooseEffect(svc_, *n, vcEff->ItemIndex())) return;
  // The editor's width limit follows the newly chosen effect.
  veText->SetFixed(EffectWidthLimit(n->Value));
  if (n->Text() != veText->Text()) {
    updating_ = true;
    veText->SetText(n->Text());
    updating_ = false;
  }
  ShowItemControls(n->Value);
}

void TfrmTabMain::vcSpeedSelect() {
  if (updating_ || !Current()) return;
  ApplyPendingPause();
  ChooseSpeed(svc_, *Current(), vcSpeed->ItemIndex());
}

void TfrmTabMain::vcAlignSelect() {
  if (updating_ || !Current()) return;
  ApplyPendingPause();
  ChooseAlign(svc_, *Current(), vcAlign->ItemIndex());
}

void TfrmTabMain::vcStrSelect(bool firstChosen) {
  if (updating_ || !Current()) return;
  ApplyPendingPause();
  // ChooseRows works out the pair from both indices and from which list changed. The corrected
  // indices are shown under updating_ so setting them does not re-enter this handler.
  const TRowsChoice r = ChooseRows(vcStr1->ItemIndex(), vcStr2->ItemIndex(), firstChosen);
  updating_ = true;
  vcStr1->SetItemIndex(r.First);
  vcStr2->SetItemIndex(r.Last);
  updating_ = false;
  ApplyRows(svc_, *Current(), r);
  // For a node of Type 1 the editor's row count follows the chosen range.
  if (Current()->Type == 1) veText->SetYSize(r.Count());
}

void TfrmTabMain::sbPauseChange() {
  // The labels update even while filling; only the writes to the node are skipped under updating_.
  // Either bar writes both values.
  ShowPauseLabels();
  if (updating_ || !Current()) return;
  SetPauseSeconds(svc_, *Current(), -sbPause->Position());
  SetPauseHundredths(svc_, *Current(), -sbPause2->Position());
}

void TfrmTabMain::veTextChange() {
  CharColorPreview1->SetSelectedColors(veText->Model().CurColors());
  if (updating_) return;
  TStrNode* n = Current();
  if (!n) return;
  if (n->Text() != veText->Text()) {
    updating_ = true;  // the node's notification must not refill the editor
    n->SetText(veText->Text());
    updating_ = false;
    SetModified();
  }
  // On a board with background colours the editor's default back colour belongs to the item and is
  // copied back whenever the two differ.
  if (n->Type == 1 && backColors_ && n->BackColor != veText->Model().DefaultBackColor()) {
    n->BackColor = veText->Model().DefaultBackColor();
    SetModified();
  }
}

void TfrmTabMain::veTextCurFontChange() {
  // Showing a node is no choice of a font for the next new item.
  if (!updating_) svc_.LastFont = veText->Model().CurFont();
  imgFonts->update();
}

void TfrmTabMain::veTextFontParamsChange(int code) {
  // A code of 0 disables both font-line buttons.
  btn1->setEnabled(code != 0);
  btn2->setEnabled(code != 0);
}

void TfrmTabMain::QorBtn4Click() {
  ApplyPendingPause();
  // Only fonts in the library can be edited. The edited file is reloaded into the same index, and
  // every view that draws with fonts is repainted, even after a failed reload, which is reported.
  const int index = veText->Model().CurFont() & 63;
  if (index >= svc_.FontsLib.Count()) return;
  const std::string file = svc_.FontsLib.Fonts().GetItem(index).FileName();
  if (!fontManager_->EditFont(file)) return;
  std::string error;
  if (!svc_.FontsLib.ReloadFont(index, &error))
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), ToQString(error), TMsgButtons::Ok);
  veText->update();
  stTree->update();
  imgFonts->update();
}

// ---------------------------------------------------------------- preview

void TfrmTabMain::btnStartClick() {
  ApplyPendingPause();
  // PreviewProgram decides the step: Nothing returns silently, NotABoard reports and returns, and
  // WriteFailed still starts the preview before reporting its error.
  const TPreviewProgram p = PreviewProgram(svc_, Current(), fsys::CurrentDir());
  if (p.Step == TPreviewStep::Nothing) return;
  if (p.Step == TPreviewStep::NotABoard) {
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), QTr("Выберите табло для просмотра"),
                      TMsgButtons::Ok);
    return;
  }
  VisString->SetProg(p.Program);
  VisString->SetFontMap(p.FontMap);
  VisString->Start();
  if (p.Step == TPreviewStep::WriteFailed)
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), ToQString(p.Error), TMsgButtons::Ok);
}

void TfrmTabMain::btnStopClick() { VisString->Stop(); }

// ---------------------------------------------------------------- pause edits

void TfrmTabMain::PauseEditExit(bool seconds) {
  // Each value has its own edit, bar and label, handed to EndPauseEdit as a set.
  if (seconds)
    boardsui::EndPauseEdit(edtPause, sbPause, lblNum);
  else
    boardsui::EndPauseEdit(edtPause2, sbPause2, lblNum2);
}

void TfrmTabMain::ApplyPendingPause() {
  // Ends both pause edits through EndPauseEdit before any action that reads or changes nodes.
  PauseEditExit(true);
  PauseEditExit(false);
}

bool TfrmTabMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    // The tree's own bar turns the tree; elsewhere the body's handlers leave
    // it to the window.
    if (watched == sbTree) return QApplication::sendEvent(stTree, event);
    if (watched == body_->viewport()) {
      wheelEvent(static_cast<QWheelEvent*>(event));
      return true;
    }
  }
  // A double-click on a number label hides it and opens its edit, focused, with the label's text;
  // the event still goes on to the base filter.
  if (event->type() == QEvent::MouseButtonDblClick && (watched == lblNum || watched == lblNum2)) {
    const bool seconds = watched == lblNum;
    TVisLabel* l = seconds ? lblNum : lblNum2;
    QLineEdit* e = seconds ? edtPause : edtPause2;
    l->hide();
    e->setText(l->text());
    e->show();
    e->setFocus();
  }
  if (watched == edtPause || watched == edtPause2) {
    const bool seconds = watched == edtPause;
    // Losing focus ends the edit. Enter ends it only when FieldCanEnd accepts the text, and is
    // consumed either way, so it goes no further to the dialog.
    if (event->type() == QEvent::FocusOut) PauseEditExit(seconds);
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (boardsui::FieldCanEnd(seconds ? edtPause : edtPause2)) PauseEditExit(seconds);
        return true;
      }
    }
  }
  // A drag's outcome is only known after the tree has handled the release, so the check is
  // deferred with a zero-delay timer that compares the node's parent and index before and after.
  if (watched == stTree && event->type() == QEvent::MouseButtonRelease && stTree->Dragging()) {
    // A node dropped elsewhere is a change of the script too.
    TStrNode* moved = stTree->Selected();
    TStrNode* parent = moved ? moved->Parent() : nullptr;
    const int index = parent ? parent->IndexOf(moved) : -1;
    QTimer::singleShot(0, this, [this, moved, parent, index] {
      // A missing node, a new parent or a new index marks the script modified.
      if (!moved || moved->Parent() != parent || (parent && parent->IndexOf(moved) != index))
        SetModified();
    });
  }
  // Every event goes on to the base filter except the wheel events and Enter keys consumed above.
  return QDialog::eventFilter(watched, event);
}
