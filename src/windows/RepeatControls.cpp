/*
 * Builds the shared repeat controls into the caller's vertical layout: a row with the skip-count
 * box between two labels, then a caption and two radio buttons for the playing event. All widgets
 * are parented to the given widget, and the returned struct only points at them.
 */
#include "windows/RepeatControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/Translation.h"
#include "windows/NumberBox.h"

TRepeatControls AddRepeatControls(QWidget* parent, QVBoxLayout* layout) {
  TRepeatControls c;
  auto* skip = new QHBoxLayout;
  c.seSkip = new TNumberBox(kRepeatSkipRange, parent);
  c.seSkip->setObjectName("seSkip");
  skip->addWidget(new QLabel(QTr("Пропускать "), parent));
  skip->addWidget(c.seSkip);
  skip->addWidget(new QLabel(QTr("остановок перед повтором"), parent));
  skip->addStretch();
  layout->addLayout(skip);
  layout->addWidget(new QLabel(QTr("Проигрывать на событии:"), parent));
  c.rbStart = new QRadioButton(QTr("От&правка к остановке"), parent);
  c.rbStop = new QRadioButton(QTr("&Остановка"), parent);
  c.rbStart->setChecked(true);
  layout->addWidget(c.rbStart);
  layout->addWidget(c.rbStop);
  return c;
}
