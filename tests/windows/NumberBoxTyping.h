// What a number field answers to typing: the text typed over its whole text,
// then Tab; the number it keeps and what it says (at the field, in a tooltip)
// are checked, and its tooltip names its range.
#pragma once

#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <string>

#include "controls/QtString.h"
#include "model/NumberRange.h"
#include "windows/NumberBox.h"

inline void ExpectTypingAnswered(TNumberBox& field, const char* typed, int value, const char* told) {
  EXPECT_EQ(field.toolTip(), ToQString(NumberRangeText(field.Range())));
  field.setFocus();
  field.selectAll();
  QTest::keyClicks(&field, typed);
  // Refused typing is answered at once; an unfinished number when the field
  // is left, once the next field has the focus.
  const QString atTyping = QToolTip::isVisible() ? QToolTip::text() : QString();
  QTest::keyClick(&field, Qt::Key_Tab);
  EXPECT_EQ(field.value(), value);
  EXPECT_EQ(field.LastRefusal(), QString::fromUtf8(told));
  if (*told) {
    if (atTyping.isEmpty()) {
      EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000));
      EXPECT_EQ(QToolTip::text(), QString::fromUtf8(told));
    } else {
      EXPECT_EQ(atTyping, QString::fromUtf8(told));
    }
  }
  QToolTip::hideText();
}
