#include "boards/ui/UiSeams.h"

#include "controls/Translation.h"
#include "model/Encoding.h"

namespace boardsui {

QString TrCore(const std::string& cp1251) { return QTr(enc::ToUtf8(cp1251).c_str()); }

}  // namespace boardsui
