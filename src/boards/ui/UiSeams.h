// The board widgets' few ties to the window groundwork that are their own:
// the translation of a core text (a node caption, code page 1251) and the
// scroll bar the widgets place beside themselves.
#pragma once

#include <QScrollBar>
#include <QString>
#include <string>

namespace boardsui {

// A core text (code page 1251) through the interface's translation.
QString TrCore(const std::string& cp1251);

// The scroll bar of the glyph picker and of the script tree.
using TScrollBar = QScrollBar;

}  // namespace boardsui
