// The stop editor: one stop description of the stop database, its names and
// name sounds in three languages, its key-stop flag and its eight GPS points
// with comment, zone radii and azimuth. The dialog edits a working copy of
// its own; OK hands the result to the stop database, so renaming keeps the
// database sorted and unique and a merge leaves the route's stops sharing
// the database entry.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "model/BusStopDescription.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class TAltGlyphEdit;
class TNamePreview;
class TNumberBox;

// The 35 x 35 compass of a point's azimuth: a click sets the direction, a
// right click clears it.
class TAzimuthCompass : public QWidget {
  Q_OBJECT
 public:
  explicit TAzimuthCompass(QWidget* parent = nullptr);
  void SetAzimuth(int azimuth);
  int Azimuth() const { return azimuth_; }

 signals:
  void AzimuthPicked(int azimuth);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int azimuth_ = 0;
};

class TfrmBusName : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBusName(QWidget* parent = nullptr);
  ~TfrmBusName() override;

  // A new stop: on OK the description made (id 65535, for the caller to add
  // to the database); null on Cancel.
  TBusStopDescriptionPtr NewStop();
  // Edits a stop's description. On OK the stop database takes the edits and
  // the result is the description the route's stops share from now on (desc
  // itself, or the entry it merged into); null on Cancel, desc unchanged.
  TBusStopDescriptionPtr EditStop(const TBusStopDescriptionPtr& desc);

  // The working copy (for tests).
  const TBusStopDescription& Work() const { return *work_; }
  int CurLang() const { return curLang_; }
  int CurPoint() const { return curPoint_; }

  QTabBar* TabSet = nullptr;
  TAltGlyphEdit* Name1 = nullptr;
  TNamePreview* Image1 = nullptr;
  QLineEdit* FileName1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QCheckBox* cbKey = nullptr;
  QTabBar* TabSetCoord = nullptr;
  QLineEdit* edCoord = nullptr;
  QLabel* lblY = nullptr;
  QLabel* lblX = nullptr;
  QLineEdit* edText = nullptr;
  TNumberBox* seZoneSize = nullptr;
  TNumberBox* seExtraZoneSize = nullptr;
  TNumberBox* seAzimuth = nullptr;
  TAzimuthCompass* imgAthimuth = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* btnSwap = nullptr;
  QPushButton* btnImport = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool Run(const std::string& startName, bool editMode);
  void ShowLanguage();
  void ShowPoint(bool withEdits);
  void ChooseSound();
  void PlaySound();
  void GenerateSound();
  void PastePlacemark();
  void ImportKml();
  void Swap();
  void Ok();

  std::unique_ptr<TBusStopDescription> work_;
  bool editMode_ = false;
  std::string startName_;
  int curLang_ = 0;
  int curPoint_ = 0;
  bool filling_ = false;  // the controls are being filled from work_
};
