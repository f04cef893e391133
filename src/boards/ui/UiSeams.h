// The translation of a core text (a node caption, code page 1251) for the
// board widgets.
#pragma once

#include <QString>
#include <string>

namespace boardsui {

// A core text (code page 1251) through the interface's translation.
QString TrCore(const std::string& cp1251);

}  // namespace boardsui
