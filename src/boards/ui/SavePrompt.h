// The script editor's question "Сохранить изменения?" (TSaveForm), made
// fresh for every question, and the borderless framed dialog all the small
// board dialogs are built on.
#pragma once

#include <QDialog>

#include "boards/ScriptEditing.h"

class TCustomVisBorders;
class TVisBtn;
class TVisLabel;

// Modal results of the board dialogs (a dialog ends with done(result)).
namespace mr {
constexpr int Ok = QDialog::Accepted;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace mr

// A dialog without a system frame: a framed panel over the whole window
// that drags it, centred on its parent's window (or the screen) when shown.
class TFramedDialog : public QDialog {
  Q_OBJECT
 public:
  TFramedDialog(QWidget* parent, QSize size, bool centreOnScreen = false);

  TCustomVisBorders* Frame() const { return frame_; }
  // A skinned button with a translated caption that ends the dialog with
  // modalResult (0: it ends nothing).
  TVisBtn* AddButton(const char* caption, const QRect& rect, int modalResult,
                     const char* name = nullptr);
  // A label in the panel's colours; with shadow the text is drawn twice,
  // offset by 2 pixels.
  TVisLabel* AddLabel(const QString& text, const QRect& rect, bool shadow = false);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TCustomVisBorders* frame_;
  bool centreOnScreen_;
};

class TSaveForm : public TFramedDialog {
  Q_OBJECT
 public:
  explicit TSaveForm(QWidget* parent = nullptr);
  TVisBtn* YesBtn;
  TVisBtn* NoBtn;
  TVisBtn* CancelBtn;
};

// Asks through a fresh TSaveForm, run by the dialog service.
TSaveAnswer AskSaveChanges(QWidget* parent);
