// The translation of a core text (a node caption, code page 1251) for the
// board widgets, and the pause pair (seconds and hundredths) they share.
#pragma once

#include <QString>
#include <string>

class QLineEdit;
class TVisLabel;
class TVisScrollBar;

namespace boardsui {

// A core text (code page 1251) through the interface's translation.
QString TrCore(const std::string& cp1251);

// A pause shown as its two numbers: the seconds as they are, the
// hundredths with two digits.
void ShowPause(TVisLabel* seconds, TVisLabel* hundredths, int secondsValue, int hundredthsValue);
// Ends the typing of a number over a pause label: the edit is hidden, the
// label shown again, and a number typed moves the bar (whose position is
// the value negated); anything else leaves the bar as it was.
void EndPauseEdit(QLineEdit* edit, TVisScrollBar* bar, TVisLabel* label);

}  // namespace boardsui
