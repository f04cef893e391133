// The route parameters dialog: a route's number and name, the first and last
// stop names of its passages in three languages, its side-lamp colours and
// the speaking-city text.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAltGlyphEdit;
class TNamePreview;
class TRoute;

class TfrmBusNum : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBusNum(QWidget* parent = nullptr);

  // Fills the controls from the route, runs modally and writes them back
  // only on OK.
  bool Execute(TRoute& route);

  QLineEdit* edBusNum;
  QLineEdit* edName;
  TAltGlyphEdit* Edit1;  // language 1: start, end
  TAltGlyphEdit* Edit2;
  TAltGlyphEdit* Edit3;  // language 2
  TAltGlyphEdit* Edit4;
  TAltGlyphEdit* Edit5;  // language 3
  TAltGlyphEdit* Edit6;
  TNamePreview* Image1;
  QLabel* ColorCodeLabel;
  QComboBox* ColorBoxL;
  QComboBox* ColorBoxR;
  QLabel* lblSpCity;
  QLineEdit* edSpCity;
  QPushButton* btnOk;
  QPushButton* Button1;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void ShowFocused();
  void NumberChanged(const QString& number);
  void NameEdited();
  int NameLimit() const;
  void Fill(const TRoute& route);
  void Store(TRoute& route) const;

  TAltGlyphEdit* focusedEdit_ = nullptr;  // the end-stop name the preview shows
};

bool EditRouteParams(QWidget* parent, TRoute& route);
