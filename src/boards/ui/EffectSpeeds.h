// The effect speed settings dialog (TfrmConfig): the frame delay of each
// display effect, written to our settings file (INI, under the user's
// configuration folder) on OK. Made once; edits after a Cancel stay for a
// later OK.
#pragma once

#include <QString>

#include "boards/EffectDelays.h"
#include "boards/ui/SavePrompt.h"

class QLineEdit;
class TVisCombo;

class TfrmConfig : public TFramedDialog {
  Q_OBJECT
 public:
  explicit TfrmConfig(QWidget* parent = nullptr);

  // Shows the delay of the selected effect, then runs the dialog modally
  // (through the dialog service); the modal result.
  int ShowModalForm();
  // The settings file the delays go to.
  static QString SettingsFile();

  TEffectDelays Delays;
  TVisCombo* vcEff;
  QLineEdit* edtPause;
  TVisBtn* btnOk;
  TVisBtn* btnCancel;

  void vcEffSelect();
  void PauseExit();
  void btnOkClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool editing_ = false;  // the edit was entered since it showed a value
};
