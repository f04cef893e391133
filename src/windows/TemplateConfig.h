// The stop template settings dialog: the sound template playlists of the stop
// events, one board template per board and the board language options, from
// which a stop's playlists and board scripts are generated.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
#include <vector>

#include "model/TemplateRules.h"
#include "model/uSetup.h"
#include "windows/NumberBox.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TfPlayListEditor;

// An outer board's template: its kind and options, and its colours.
class TfTabloTempl : public QWidget {
  Q_OBJECT
 public:
  explicit TfTabloTempl(QWidget* parent = nullptr);

  // The frame edits t (its colours at once, the kind and options through
  // Choice) for board number board.
  void Attach(int board, TScriptTemplate& t);
  void SetChoice(const TTabloChoice& c);
  TTabloChoice Choice() const;

  QRadioButton* rbStartAndEnd;
  QRadioButton* rbEndOnly;
  QRadioButton* rbNumberOnly;
  QRadioButton* rbList;
  QRadioButton* rbStartAndEndHS;
  QGroupBox* rgEndStop;
  QGroupBox* rgScrolling;
  QGroupBox* rgType;
  QCheckBox* cbTime;
  QCheckBox* cbNumber;
  QPushButton* Button1;

 private:
  void KindChosen(int kind);
  void UpdateControls();
  void EditColors();

  QButtonGroup* kinds_;
  QButtonGroup* endStop_;
  QButtonGroup* scrolling_;
  QButtonGroup* type_;
  int board_ = -1;
  TScriptTemplate* template_ = nullptr;
};

// An inner board's template: the language texts of the four stop events.
class TfInnerTabloTempl : public QWidget {
  Q_OBJECT
 public:
  explicit TfInnerTabloTempl(QWidget* parent = nullptr);
  void Attach(TScriptTemplate& t) { template_ = &t; }

  std::array<QPushButton*, kTemplateEvents> Buttons{};

 private:
  TScriptTemplate* template_ = nullptr;
};

class TfrmTemplateConfig : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTemplateConfig(QWidget* parent = nullptr);
  // Shown, the window takes the size the screen it opens on leaves it.
  void setVisible(bool visible) override;

  // Starts from the stored settings; OK stores and saves them with
  // "Setup.cfg", any other close reads them again from their files.
  bool Execute();

  QTabWidget* BusStopSettings;
  // The sound templates: departure, approach, at the stop, final stop.
  std::array<TfPlayListEditor*, TSoundTemplatesForEvents::kCount> fPlayListEditors{};
  QTabWidget* TabloTemplates;
  TNumberBox* seMaxLangs;
  TNumberBox* sePause;
  QPushButton* Button1;
  QPushButton* Button2;
  // Per board: its outer or inner frame (null for a board without a tab).
  std::array<TfTabloTempl*, kBoardCount> OuterFrames{};
  std::array<TfInnerTabloTempl*, kBoardCount> InnerFrames{};

 private:
  void Fill();
  void Store();

  std::array<TScriptTemplate, kBoardCount> templates_{};
};

bool EditTemplateConfig(QWidget* parent);
