// The translation of a core text (a node caption, code page 1251) for the
// board widgets, the pause pair (seconds and hundredths) they share, and
// their fields of whole numbers.
#pragma once

#include <QString>
#include <optional>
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
// Makes edit a field of whole numbers min..max: it takes digits only and
// no number past max, and answers a key it refuses, at the field, with its
// range, which its tooltip shows as well.
void SetNumberRange(QLineEdit* edit, int min, int max);
// The field's number when its text is one within its range.
std::optional<int> FieldNumber(const QLineEdit* edit);
// Whether the field holds a number, or nothing, but no number short of its
// range; the range is said at the field when it does not.
bool FieldCanEnd(QLineEdit* edit);
// Says the field's range at the field.
void SayRange(QLineEdit* edit);

// Ends the typing of a number over a pause label: the edit is hidden, the
// label shown again, and a number typed moves the bar (whose position is
// the value negated); an empty edit leaves the bar as it was.
void EndPauseEdit(QLineEdit* edit, TVisScrollBar* bar, TVisLabel* label);

}  // namespace boardsui
