// The script editor's scrolling text dialog (TfrmScrolling) and block
// parameter dialog (TfrmBlockParams), each made once and filled before it
// shows; and the two editor steps that run them over the core.
#pragma once

#include <string>

#include "boards/ScriptEditing.h"
#include "boards/ui/SavePrompt.h"

class QLineEdit;
class QPlainTextEdit;
class TFontsLib;
class TScriptService;
class TVisCombo;
class TVisScrollBar;

class TfrmScrolling : public TFramedDialog {
  Q_OBJECT
 public:
  explicit TfrmScrolling(QWidget* parent = nullptr);

  // Fills the font list (too tall fonts dimmed), the lines, the kind and
  // the width of the board's usable columns.
  void Fill(const TScrollingSetup& setup, const TFontsLib& fonts);
  // The memo's text as the core takes it (code page 1251, lines by LF).
  std::string Lines() const;
  void vcFontsSelect();

  int Columns = 128;
  const TFontsLib* FontsLib = nullptr;
  TVisCombo* vcFonts;
  TVisCombo* vcSpeed;
  TVisCombo* vcType;
  TVisLabel* lblType;
  TCustomVisBorders* brd;
  QPlainTextEdit* Memo;
  TVisBtn* YesBtn;
  TVisBtn* CancelBtn;
};

class TfrmBlockParams : public TFramedDialog {
  Q_OBJECT
 public:
  explicit TfrmBlockParams(QWidget* parent = nullptr);

  void Fill(const TBlockParams& params);
  // Speed and pause as the dialog shows them.
  void Read(TBlockParams& params) const;

  void sbPauseChange();
  void lblNumDblClick();
  void lblNum2DblClick();
  void edtPauseExit();
  void edtPause2Exit();

  TVisCombo* vcSpeed;
  TVisScrollBar* sbPause;
  TVisScrollBar* sbPause2;
  TVisLabel* lblNum;
  TVisLabel* lblNum2;
  QLineEdit* edtPause;
  QLineEdit* edtPause2;
  TVisBtn* YesBtn;
  TVisBtn* CancelBtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool built_ = false;
};

// "Параметры блока" on the current node: nothing on the root or an event;
// on OK the items directly in the block take the dialog's speed and pause.
void RunBlockParams(TfrmBlockParams& dialog, TScriptService& svc, TStrNode* current);
// "Добавить/изменить скроллинг" on the current node; returns the node to
// select afterwards (nullptr: nothing happened).
TStrNode* RunScrolling(TfrmScrolling& dialog, TScriptService& svc, TStrNode* current,
                       int currentFont);
