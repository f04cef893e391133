// The board widgets' few ties to the window groundwork: the one conversion
// of core texts (code page 1251) to QString and back, the translation of
// interface texts, the scroll bar the widgets place beside themselves, and
// the US-layout character of a physical key.
#pragma once

#include <QScrollBar>
#include <QString>
#include <string>

class QKeyEvent;

namespace boardsui {

QString ToQ(const std::string& cp1251);
std::string FromQ(const QString& text);
// An interface text given as its Russian UTF-8 message id, translated.
QString Tr(const char* russianUtf8);
// A core text (code page 1251), translated.
QString TrCore(const std::string& cp1251);

// The scroll bar of the glyph picker and of the script tree.
using TScrollBar = QScrollBar;

// The character a letter, digit or punctuation key gives on the US layout
// whatever layout is active (the upper-case letter for a letter key); 0 for
// every other key.
char UsLayoutChar(const QKeyEvent& event);

}  // namespace boardsui
