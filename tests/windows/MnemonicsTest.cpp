// Every menu item and every button of every window and dialog of the program,
// made as the program makes it on the sample program folder, has an Alt
// letter of its own within its menu or window.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <string>
#include <vector>

#include "EveryWindow.h"
#include "Mnemonics.h"
#include "boards/ui/VisEdit.h"

namespace {

// The faults of a window and of the menus of its menu bar and its popups.
std::vector<std::string> FaultsOf(QWidget& window) {
  std::vector<std::string> faults = WindowMnemonicFaults(window);
  for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
    for (const QAction* title : bar->actions())
      if (title->menu())
        for (const std::string& f : MenuMnemonicFaults(*title->menu()))
          faults.push_back(title->text().toStdString() + ": " + f);
  for (const TVisEdit* edit : window.findChildren<TVisEdit*>())
    if (edit->PopupMenu())
      for (const std::string& f :
           MenuMnemonicFaults(*edit->PopupMenu(), edit->PopupMenu()->findChild<QMenu*>("Font")))
        faults.push_back("popup: " + f);
  return faults;
}

class Mnemonics : public TEveryWindowTest {};

TEST_P(Mnemonics, EveryItemAndButtonHasALetterOfItsOwn) {
  const TWindowRow& row = GetParam();
  std::vector<std::string> faults{"not opened"};
  row.Open(*this, [&faults](QWidget& window) { faults = FaultsOf(window); });
  for (const std::string& f : faults) ADD_FAILURE() << row.Name << ": " << f;
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, Mnemonics, ::testing::ValuesIn(EveryWindowRows()), WindowRowTestName);

}  // namespace
