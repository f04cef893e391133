#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>

#include "controls/AltGlyphEdit.h"
#include "controls/KeyTable.h"

namespace {

// Text with '*' for the bullet 0x95 (U+2022) and '|' for the caret.
QString Shown(const TAltGlyphEdit& edit) {
  QString t = edit.text();
  t.replace(QChar(0x2022), QLatin1Char('*'));
  t.insert(edit.cursorPosition(), QLatin1Char('|'));
  return t;
}

void Put(TAltGlyphEdit& edit, QString text) {
  const int caret = static_cast<int>(text.indexOf(QLatin1Char('|')));
  text.remove(caret, 1);
  text.replace(QLatin1Char('*'), QChar(0x2022));
  edit.setText(text);
  edit.setCursorPosition(caret);
}

// Qt Test types only Latin keys; a key of another layout is sent as an event.
void Click(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
  if (key < 0x80 || key >= Qt::Key_Escape) return QTest::keyClick(w, key, mods);
  const QString text(QChar(static_cast<char16_t>(key)));
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

// A window with the edit and a button whose mnemonic is Alt+1.
class AltGlyphEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
  }

  QWidget window;
  TAltGlyphEdit* edit = new TAltGlyphEdit;
  QPushButton* button = new QPushButton("&1 Кнопка");
};

}  // namespace

TEST_F(AltGlyphEditTest, KeysKeepPairsWhole) {
  struct {
    const char* before;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* after;
  } cases[] = {
      {"ab|", Qt::Key_1, Qt::AltModifier, "ab*1|"},
      {"|x", Qt::Key_A, Qt::AltModifier, "*A|x"},
      {"|", Qt::Key(0x0424), Qt::AltModifier, "*A|"},  // "Ф": the key of A
      {"|", Qt::Key_Exclam, Qt::AltModifier | Qt::ShiftModifier, "*1|"},
      {"|", Qt::Key_BracketLeft, Qt::AltModifier, "*[|"},
      {"a|*1b", Qt::Key_Delete, Qt::NoModifier, "a|b"},
      {"a|bc", Qt::Key_Delete, Qt::NoModifier, "a|c"},
      {"a*1|b", Qt::Key_Backspace, Qt::NoModifier, "a|b"},
      {"ab|c", Qt::Key_Backspace, Qt::NoModifier, "a|c"},
      {"a*1|", Qt::Key_Left, Qt::NoModifier, "a|*1"},
      {"a|*1", Qt::Key_Right, Qt::NoModifier, "a*1|"},
      {"a*1|", Qt::Key_Home, Qt::NoModifier, "|a*1"},
      {"a|*1", Qt::Key_X, Qt::NoModifier, "ax|*1"},
  };
  QSignalSpy clicked(button, &QPushButton::clicked);
  for (const auto& c : cases) {
    Put(*edit, c.before);
    Click(edit, c.key, c.mods);
    EXPECT_EQ(Shown(*edit), QString(c.after)) << c.before << " key " << c.key;
  }
  EXPECT_EQ(clicked.count(), 0);  // Alt+1 went to the edit, not to the mnemonic
}

TEST_F(AltGlyphEditTest, CaretNeverRestsInsideAPair) {
  Put(*edit, "a*1b*2|");
  edit->setCursorPosition(2);  // as a click between the bullet and its character
  EXPECT_EQ(edit->cursorPosition(), 1);
  edit->setCursorPosition(0);
  edit->setCursorPosition(2);
  EXPECT_EQ(edit->cursorPosition(), 3);
  // Extending a selection steps over pairs too, and deleting it takes them whole.
  edit->setCursorPosition(0);
  QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(edit->selectedText(), QString("a") + QChar(0x2022) + "1");
  edit->setSelection(3, 2);  // "b" and the bullet of "*2"
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(Shown(*edit), QString("a*1|"));
}

TEST_F(AltGlyphEditTest, UndoAndLimit) {
  Put(*edit, "ab|");
  QTest::keyClick(edit, Qt::Key_1, Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), QString("ab"));
  // A pair that does not fit is not entered half.
  edit->setMaxLength(3);
  Put(*edit, "ab|");
  QTest::keyClick(edit, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(Shown(*edit), QString("ab|"));
  EXPECT_EQ(edit->Text1251(), std::string("ab"));
  Put(*edit, "|");
  QTest::keyClick(edit, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(edit->Text1251(), std::string("\x95" "1"));
}

TEST(KeyTable, PhysicalKeysGiveUsCharacters) {
  // xkb keycodes (evdev + 8) of a US keyboard.
  struct {
    unsigned keycode;
    char c;
  } codes[] = {{10, '1'}, {19, '0'}, {38, 'A'}, {24, 'Q'}, {58, 'M'}, {47, ';'}, {21, '='},
               {59, ','}, {20, '-'}, {60, '.'}, {61, '/'}, {49, '`'}, {34, '['}, {51, '\\'},
               {35, ']'}, {48, '\''}, {65, ' '}, {9, 0},    {87, 0},   {0, 0}};
  for (const auto& k : codes) EXPECT_EQ(keys::UsCharOfKeycode(k.keycode), k.c) << k.keycode;

  struct {
    int key;
    char c;
  } qtKeys[] = {{Qt::Key_5, '5'},          {Qt::Key_Z, 'Z'},         {Qt::Key_Colon, ';'},
                {Qt::Key_Question, '/'},   {Qt::Key_Bar, '\\'},      {Qt::Key_QuoteDbl, '\''},
                {Qt::Key_AsciiTilde, '`'}, {0x0419, 'Q'},            {0x0401, '`'},
                {0x0416, ';'},             {0x042E, '.'},            {Qt::Key_Escape, 0},
                {Qt::Key_F1, 0},           {Qt::Key_Space, ' '},     {0x00C4, 0}};
  for (const auto& k : qtKeys) EXPECT_EQ(keys::UsCharOfQtKey(k.key), k.c) << k.key;

  QKeyEvent keypad(QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier, "1");
  EXPECT_EQ(keys::UsCharOf(keypad), 0);
}
