#include "boards/ui/UiSeams.h"

#include <QLineEdit>

#include "controls/Translation.h"
#include "controls/VisBtn.h"
#include "model/Encoding.h"

namespace boardsui {

QString TrCore(const std::string& cp1251) { return QTr(enc::ToUtf8(cp1251).c_str()); }

void ShowPause(TVisLabel* seconds, TVisLabel* hundredths, int secondsValue, int hundredthsValue) {
  seconds->setText(QString::number(secondsValue));
  hundredths->setText(QStringLiteral("%1").arg(hundredthsValue, 2, 10, QLatin1Char('0')));
}

void EndPauseEdit(QLineEdit* edit, TVisScrollBar* bar, TVisLabel* label) {
  if (!edit->isVisible()) return;
  edit->hide();
  label->show();
  bool ok = false;
  const int v = edit->text().toInt(&ok);
  if (ok) bar->SetPosition(-v);
}

}  // namespace boardsui
