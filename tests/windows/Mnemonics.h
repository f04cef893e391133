// The Alt letters of a window's buttons and of its menus' items: each has
// one, and none is shared among what is on the screen together.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/QORButton.h"
#include "controls/QtString.h"
#include "controls/VisBtn.h"
#include "model/Encoding.h"
#include "model/Mnemonics.h"

namespace mnemonics_detail {

// The page of each stacked widget (a tab's pages) a control lies on: controls
// on different pages of one are never on the screen together.
using TPages = std::map<const QWidget*, const QWidget*>;

inline TPages PagesOf(const QWidget* w, const QWidget& window) {
  TPages pages;
  for (; w && w != &window; w = w->parentWidget())
    if (auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget())) pages[stack] = w;
  return pages;
}

// Whether a control on pages is shown when the stacked widgets show the
// pages of shown.
inline bool ShownWith(const TPages& pages, const TPages& shown) {
  for (const auto& [stack, page] : pages) {
    const auto it = shown.find(stack);
    if (it == shown.end() || it->second != page) return false;
  }
  return true;
}

// Every choice of one page for each stacked widget that holds controls.
inline std::vector<TPages> Screens(const std::vector<TPages>& of) {
  std::map<const QWidget*, std::set<const QWidget*>> stacks;
  for (const TPages& pages : of)
    for (const auto& [stack, page] : pages) stacks[stack].insert(page);
  std::vector<TPages> screens{{}};
  for (const auto& [stack, pages] : stacks) {
    std::vector<TPages> more;
    for (const TPages& screen : screens)
      for (const QWidget* page : pages) {
        TPages next = screen;
        next[stack] = page;
        more.push_back(next);
      }
    screens = std::move(more);
  }
  return screens;
}

inline std::vector<std::string> Faults(const std::vector<std::string>& required,
                                       const std::vector<std::string>& others) {
  std::vector<std::string> shown;
  for (const std::string& f : MnemonicFaults(required, others)) shown.push_back(enc::ToUtf8(f));
  return shown;
}

}  // namespace mnemonics_detail

// A button needs a letter when its text has one to mark (not "▶", nor a
// close cross "X").
inline bool NeedsMnemonic(const QString& text) {
  if (text.trimmed().size() < 2) return false;
  for (QChar c : text)
    if (c.isLetter()) return true;
  return false;
}

// The faults of the window's own controls: a button without a letter, and a
// letter that two buttons, labels or menu titles shown together share.
inline std::vector<std::string> WindowMnemonicFaults(const QWidget& window, bool everyButton = true) {
  using namespace mnemonics_detail;
  struct TText {
    std::string Text;
    TPages Pages;
    bool Required;
  };
  std::vector<TText> texts;
  auto button = [&](const QWidget* b, const QString& text) {
    if (b->window() != &window || text.isEmpty()) return;
    texts.push_back({FromQString(text), PagesOf(b, window), everyButton && NeedsMnemonic(text)});
  };
  for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    // A bar's picture button shows no text.
    if (qobject_cast<const QToolButton*>(b) && QKeySequence::mnemonic(b->text()).isEmpty()) continue;
    button(b, b->text());
  }
  // The painted buttons.
  for (const TVisBtn* b : window.findChildren<TVisBtn*>()) button(b, b->Text());
  for (const TQorBtn* b : window.findChildren<TQorBtn*>()) button(b, b->Caption());
  for (const QLabel* l : window.findChildren<QLabel*>())
    if (l->window() == &window) texts.push_back({FromQString(l->text()), PagesOf(l, window), false});
  for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
    for (const QAction* a : bar->actions()) texts.push_back({FromQString(a->text()), {}, false});
  // Checked for each screen the window's tabs can show.
  std::vector<TPages> where;
  for (const TText& t : texts) where.push_back(t.Pages);
  std::set<std::string> faults;
  for (const TPages& screen : Screens(where)) {
    std::vector<std::string> required, others;
    for (const TText& t : texts)
      if (ShownWith(t.Pages, screen)) (t.Required ? required : others).push_back(t.Text);
    for (const std::string& f : Faults(required, others)) faults.insert(f);
  }
  return {faults.begin(), faults.end()};
}

// The faults of a menu's items and of its submenus', each menu on its own.
// A submenu of data (font names) is not checked: its items are the user's.
inline std::vector<std::string> MenuMnemonicFaults(const QMenu& menu, const QMenu* data = nullptr) {
  std::vector<std::string> items, faults;
  for (const QAction* a : menu.actions()) {
    if (a->isSeparator() || a->text().isEmpty()) continue;
    items.push_back(FromQString(a->text()));
    if (a->menu() && a->menu() != data)
      for (const std::string& f : MenuMnemonicFaults(*a->menu(), data)) faults.push_back(f);
  }
  for (const std::string& f : mnemonics_detail::Faults(items, {})) faults.push_back(f);
  return faults;
}

inline void ExpectUniqueMnemonics(const QWidget& window) {
  for (const std::string& f : WindowMnemonicFaults(window, false)) ADD_FAILURE() << f;
}
