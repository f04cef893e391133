// The display-board script editor (TfrmTabMain): the script tree of the
// script service, the controls of the selected node, a fonts palette and an
// animated preview of the node's board. Every control writes straight into
// the selected node; the rules are the core's (ScriptEditing.h). Made once;
// it sets the service's RunEditor, so EditScript shows it modally.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "boards/ScriptEditing.h"

class QLineEdit;
class QMimeData;
class QScrollArea;
class TCharColorPreview;
class TFontsPalette;
class TMainForm;
class TPreviewRefresher;
class TQORLabel;
class TQorBtn;
class TScriptService;
class TStrTree;
class TVisBtn;
class TVisCombo;
class TVisEdit;
class TVisLabel;
class TVisScrollBar;
class TVisString;
class TfrmBlockParams;
class TfrmConfig;
class TfrmScrolling;

class TfrmTabMain : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTabMain(TScriptService& service, QWidget* parent = nullptr);
  ~TfrmTabMain() override;

  // Shows the editor modally on the service's tree; true when it closed
  // with OK (the edited tree is taken).
  bool RunEditor();
  // Closing the window (Escape, "Выход" after the repair): the save prompt.
  void reject() override;
  // Shown, the window takes the size the screen it opens on leaves it.
  void setVisible(bool visible) override;

  TScriptService& Service() { return svc_; }
  TStrNode* Current() const;
  bool SaveConfirmed = false;

  // Handlers.
  void stTreeSelect();
  void ShowItemControls(std::int32_t effect);
  void btnAddStrClick();
  void btnAddBlockClick();
  void btnDelClick();
  void btnCopyElClick();
  void btnPasteElClick();
  void btnBlockParamsClick();
  void btnScrollClick();
  void btnOpenClick();
  bool btnSaveClick();
  void btnSettingsClick();
  void btnCloseClick();
  void btnStartClick();
  void btnStopClick();
  void vcEffSelect();
  void vcSpeedSelect();
  void vcAlignSelect();
  void vcStrSelect(bool firstChosen);
  void sbPauseChange();
  void veTextChange();
  void veTextCurFontChange();
  void veTextFontParamsChange(int code);
  void QorBtn4Click();
  // Pending edits of the display time are applied before anything else.
  void ApplyPendingPause();
  // The font manager and the small dialogs (made once).
  TMainForm& FontManager() { return *fontManager_; }
  TfrmConfig& Config() { return *config_; }
  TfrmScrolling& Scrolling() { return *scrolling_; }
  TfrmBlockParams& BlockParams() { return *blockParams_; }

  TStrTree* stTree;
  TVisScrollBar* sbTree;
  TVisBtn* btnAddStr;
  TVisBtn* btnAddBlock;
  TVisBtn* btnDel;
  TVisBtn* btnCopyEl;
  TVisBtn* btnPasteEl;
  TVisBtn* btnBlockParams;
  TVisBtn* btnScroll;
  TVisBtn* btnOpen;
  TVisBtn* btnSave;
  TVisBtn* btnSettings;
  TVisBtn* btnMin;
  TVisBtn* btnClose;
  TVisEdit* veText;
  TVisLabel* lblText;
  TVisCombo* vcEff;
  TVisCombo* vcSpeed;
  TVisCombo* vcAlign;
  TVisCombo* vcStr1;
  TVisCombo* vcStr2;
  TVisLabel* lblPause;
  TVisScrollBar* sbPause;
  TVisScrollBar* sbPause2;
  TVisLabel* lblNum;
  TVisLabel* lblNum2;
  QLineEdit* edtPause;
  QLineEdit* edtPause2;
  TVisBtn* btnCopy;
  TVisBtn* btnPaste;
  TVisBtn* btnSpace;
  TCharColorPreview* CharColorPreview1;
  TFontsPalette* imgFonts;
  TVisScrollBar* sbFonts;
  TVisBtn* btn1;
  TVisBtn* btn2;
  TQorBtn* QorBtn4;
  TVisString* VisString;
  TVisBtn* btnStart;
  TVisBtn* btnStop;
  TQORLabel* lblTab;
  TQORLabel* QORLabel1;
  TPreviewRefresher* Timer2;

 protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // FormClose: false keeps the window open.
  bool FormClose();
  void SetModified();
  void Select(TStrNode* node);
  void PauseEditExit(bool seconds);
  void ShowPauseLabels();
  std::unique_ptr<QMimeData> NodeMime(const TStrNode& node) const;

  TScriptService& svc_;
  // The body scrolls when the screen is smaller than the window.
  QScrollArea* body_ = nullptr;
  bool updating_ = false;
  // The current node is a text item of a board with background colours.
  bool backColors_ = false;
  // The captions that come and go with their lists.
  TVisLabel* lblEff_ = nullptr;
  TVisLabel* lblSpeed_ = nullptr;
  TVisLabel* lblAlign_ = nullptr;
  std::unique_ptr<TMainForm> fontManager_;
  std::unique_ptr<TfrmConfig> config_;
  std::unique_ptr<TfrmScrolling> scrolling_;
  std::unique_ptr<TfrmBlockParams> blockParams_;
};
