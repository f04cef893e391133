// Every window and dialog of the program, made as the program makes it on the
// sample program folder, fits a 1366 x 768 screen with a panel, at 100 % and
// at 125 %: its minimum size is within the free area of the screen (1366 x 720,
// or 1093 x 576 at 125 %) and it opens inside that area. The table runs once
// per scale, on such a screen (see tests/CMakeLists.txt). The same table
// checks the texts each window shows: Russian, with no known misspelling.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "EveryWindow.h"
#include "controls/QORButton.h"
#include "controls/VisCombo.h"

namespace {

// The free area of a 1366 x 768 screen less a 48-pixel panel, as the
// windows see it at each scale the program must be usable at.
struct TScale {
  double Factor;
  QSize Area;
};
constexpr TScale kScales[] = {{1.0, QSize(1366, 720)}, {1.25, QSize(1093, 576)}};

// The free area of the screen the table runs on; empty when it is no such
// screen at a scale of the table.
QRect ScreenArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  for (const TScale& s : kScales)
    if (std::abs(screen->devicePixelRatio() - s.Factor) < 0.01 && screen->availableGeometry().size() == s.Area)
      return screen->availableGeometry();
  return {};
}

struct TMeasured {
  QSize Minimum;
  QSize Initial;
  QRect Opened;  // the window with its frame, where it opened
  QStringList Texts;  // the words it shows: captions, labels, tips, headers, menus
};

// Every text the user reads on a shown window: its title, the captions of
// its labels, buttons (painted ones too), frames and tabs, the choices of its
// painted lists, column headers, menu items and the tips of all of them (not
// the data its lists and fields hold).
QStringList TextsOf(const QWidget& window) {
  QStringList texts{window.windowTitle()};
  const auto add = [&texts](const QString& s) {
    if (!s.isEmpty()) texts << s;
  };
  const auto addAction = [&](const QAction* a, const auto& self) -> void {
    add(a->text());
    if (a->toolTip() != QString(a->text()).remove('&')) add(a->toolTip());
    if (a->menu())
      for (const QAction* sub : a->menu()->actions()) self(sub, self);
  };
  QList<const QWidget*> widgets{&window};
  for (const QWidget* w : window.findChildren<QWidget*>()) widgets << w;
  for (const QWidget* w : widgets) {
    if (w != &window && !w->isVisibleTo(&window)) continue;
    add(w->toolTip());
    for (const QAction* a : w->actions()) addAction(a, addAction);
    if (const auto* l = qobject_cast<const QLabel*>(w)) add(l->text());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) add(b->text());
    if (const auto* q = qobject_cast<const TQorBtn*>(w)) add(q->Caption());
    if (const auto* c = qobject_cast<const TVisCombo*>(w))
      for (const QString& item : c->Items()) add(ComboItemCaption(item));
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) add(g->title());
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) add(e->placeholderText());
    if (const auto* t = qobject_cast<const QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) add(t->tabText(i)), add(t->tabToolTip(i));
    if (const auto* h = qobject_cast<const QHeaderView*>(w); h && h->model())
      for (int i = 0; i < h->count(); ++i) add(h->model()->headerData(i, h->orientation()).toString());
  }
  return texts;
}

// Lets the window lay itself out: a resize may move controls that change
// the minimum again (board previews wrap into more rows when narrower).
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QSize MinimumOf(const QWidget& window) {
  QSize minimum = window.minimumSize();
  if (window.layout()) minimum = minimum.expandedTo(window.layout()->totalMinimumSize());
  return minimum;
}

// The size the window has once shown, and the smallest size it can be given
// with every control in its place when it is as wide as the screen.
TMeasured Measure(QWidget& window) {
  window.show();
  Settle();
  TMeasured m;
  m.Initial = window.size();
  m.Opened = window.frameGeometry();
  m.Texts = TextsOf(window);
  window.resize(ScreenArea().size());
  Settle();
  m.Minimum = MinimumOf(window);
  window.hide();
  return m;
}

class WindowSizes : public TEveryWindowTest {
 protected:
  // The row's window measured while open; not opened, its sizes are invalid.
  TMeasured MeasureRow(const TWindowRow& row) {
    TMeasured m;
    row.Open(*this, [&m](QWidget& window) { m = Measure(window); });
    return m;
  }
};

TEST_P(WindowSizes, FitsTheScreen) {
  const TWindowRow& row = GetParam();
  const QRect area = ScreenArea();
  if (area.isEmpty()) GTEST_SKIP() << "needs a 1366 x 720 screen at a scale of the table";
  const TMeasured m = MeasureRow(row);
  ASSERT_TRUE(m.Initial.isValid()) << row.Name << " was not opened";
  const auto text = [](QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); };
  const std::string sizes = std::string(row.Name) + " on " + text(area.size()) + ": minimum " +
                            text(m.Minimum) + ", opens at " + text(m.Initial) + " at " +
                            std::to_string(m.Opened.x()) + "," + std::to_string(m.Opened.y()) +
                            " with its frame " + text(m.Opened.size());
  EXPECT_LE(m.Minimum.width(), area.width()) << sizes;
  EXPECT_LE(m.Minimum.height(), area.height()) << sizes;
  EXPECT_TRUE(area.contains(m.Opened)) << sizes;
}

// A new user meets no English and no misspelt Russian: a text with Latin
// letters is one of the names and key names the program shows as they are,
// and no text holds a known misspelling.
TEST_P(WindowSizes, ShowsOnlyRussianTexts) {
  const TWindowRow& row = GetParam();
  const TMeasured m = MeasureRow(row);
  ASSERT_TRUE(m.Initial.isValid()) << row.Name << " was not opened";
  // Kept in Latin letters: names of programs, formats and keys, file names
  // and masks, the version, a font's size ("8 x 8"), and the "X" that
  // empties the stop filter.
  static const QRegularExpression kNames(QStringLiteral(
      R"(Google Earth|Ctrl|Shift|Ins|GUID|KML|[\w*]+\.[a-z0-9]{1,4}\b|\bv\d+(\.\d+)*|\d+ x \d+|^X$)"));
  static const QRegularExpression kLatin(QStringLiteral("[A-Za-z]"));
  // Misspellings met in the windows' texts, and a unit written with a point.
  static const char* const kWrong[] = {"(м.)", "миллисек", "Подтвержение", "Выберете", "сохраненя", "маршут"};
  for (const QString& text : m.Texts) {
    QString rest = text;
    rest.remove(kNames);
    EXPECT_FALSE(rest.contains(kLatin)) << row.Name << ": \"" << text.toStdString() << "\"";
    for (const char* wrong : kWrong)
      EXPECT_FALSE(text.contains(QString::fromUtf8(wrong))) << row.Name << ": \"" << text.toStdString() << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowSizes, ::testing::ValuesIn(EveryWindowRows()), WindowRowTestName);

}  // namespace
