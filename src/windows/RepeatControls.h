// The controls the schedule and the sound messages windows share: how many
// stops are skipped before the sounds repeat and the stop event they play at.
#pragma once

class QRadioButton;
class QVBoxLayout;
class QWidget;
class TNumberBox;

struct TRepeatControls {
  TNumberBox* seSkip = nullptr;  // 0..10
  QRadioButton* rbStart = nullptr;
  QRadioButton* rbStop = nullptr;
};

// Adds the skip count between its two labels and the event choice under its
// caption to the layout; departure towards the stop is checked.
TRepeatControls AddRepeatControls(QWidget* parent, QVBoxLayout* layout);
