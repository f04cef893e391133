// The Alt mnemonics of a window: no two of its buttons and labels share one.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>
#include <map>

inline void ExpectUniqueMnemonics(const QWidget& window) {
  std::map<QString, QString> seen;  // key -> the text that has it
  auto check = [&](const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty()) return;
    const auto [at, fresh] = seen.emplace(key.toString(), text);
    EXPECT_TRUE(fresh) << text.toStdString() << " and " << at->second.toStdString();
  };
  for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) check(b->text());
  for (const QLabel* l : window.findChildren<QLabel*>()) check(l->text());
}
