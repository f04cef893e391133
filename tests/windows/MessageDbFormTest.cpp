#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "SampleFixture.h"
#include "model/MessageDB.h"
#include "windows/MessageDbForm.h"

namespace {

const std::string kGuidA = "{11111111-2222-3333-4444-555555555555}";
const std::string kGuidB = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

class MessageWindow : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    TMessageDB& db = TMessageDB::GetDefault();
    db.Add(TMessageElement::CreateWith(W("Не курить"), kGuidA));
    db.Add(TMessageElement::CreateWith(W("Пристегнитесь"), kGuidB));
    ASSERT_TRUE(db.SaveToFile(MessagesFile()));
  }
  static QListWidget& List(QDialog& d) { return *FormOf<TMessageDbForm>(d).CheckListBox; }
  // A mouse click on a message's line, in a form on the screen.
  static void ClickRow(TMessageDbForm& form, int row) {
    form.show();
    QListWidget& list = *form.CheckListBox;
    const QRect r = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(r.right() - 5, r.center().y()));
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int i = 0; i < TMessageDB::GetDefault().Count(); ++i)
      out.push_back(TMessageDB::GetDefault().Items(i)->Text);
    return out;
  }
};

TEST_F(MessageWindow, LinesInCheckTheirMessagesAndOkGivesTheCheckedLines) {
  std::vector<std::string> lines{kGuidB + W(" Пристегнитесь")};
  dialogs.OnExec = [](QDialog& d) {
    QListWidget& list = List(d);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
    list.item(0)->setCheckState(Qt::Checked);
    list.item(1)->setCheckState(Qt::Unchecked);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditMessageLines(nullptr, lines));
  EXPECT_EQ(lines, std::vector<std::string>{kGuidA + W(" Не курить")});
}

TEST_F(MessageWindow, OkWithNothingCheckedGivesNoLines) {
  std::vector<std::string> lines{kGuidA + W(" Не курить")};
  dialogs.OnExec = [](QDialog& d) {
    List(d).item(0)->setCheckState(Qt::Unchecked);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditMessageLines(nullptr, lines));
  EXPECT_TRUE(lines.empty());
}

// A line with an unknown GUID joins the database; Cancel (or Escape, or the
// title bar: every close but "Ок") reloads the file and the caller's lines stay.
TEST_F(MessageWindow, UnknownGuidThenCancelLeavesDatabaseAndLines) {
  const std::string unknown = "{12345678-0000-0000-0000-000000000000} " + W("Новое");
  std::vector<std::string> lines{unknown};
  dialogs.OnExec = [](QDialog& d) {
    EXPECT_EQ(List(d).count(), 3);
    EXPECT_EQ(List(d).item(2)->checkState(), Qt::Checked);
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(EditMessageLines(nullptr, lines));
  EXPECT_EQ(lines, std::vector<std::string>{unknown});
  EXPECT_EQ(Texts(), (std::vector<std::string>{W("Не курить"), W("Пристегнитесь")}));
}

// The compile shows a line without a valid GUID as it is; the window neither
// stops on it nor drops it.
TEST_F(MessageWindow, LineWithoutGuidBecomesACheckedMessage) {
  std::vector<std::string> lines{W("просто текст")};
  dialogs.OnExec = [](QDialog&) { return int(QDialog::Accepted); };
  ASSERT_TRUE(EditMessageLines(nullptr, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(39), W("просто текст"));
  EXPECT_EQ(Texts().back(), W("просто текст"));
}

TEST_F(MessageWindow, AddEditDeleteAndTheirWayToTheFile) {
  std::vector<std::string> lines;
  dialogs.OnExec = [](QDialog& d) {
    auto& form = FormOf<TMessageDbForm>(d);
    form.btnDel->click();  // nothing current: nothing happens
    EXPECT_EQ(form.CheckListBox->count(), 2);
    form.btnAdd->click();
    EXPECT_TRUE(form.Edit->isEnabled());
    Type(form.Edit, "Выход");
    EXPECT_EQ(form.CheckListBox->item(2)->text(), QString::fromUtf8("Выход"));
    // Renamed at once in the database, saved only with "Ок".
    EXPECT_EQ(TMessageDB::GetDefault().Items(2)->Text, W("Выход"));
    ClickRow(form, 0);
    EXPECT_EQ(form.Edit->text(), QString::fromUtf8("Не курить"));
    form.btnDel->click();
    EXPECT_FALSE(form.Edit->isEnabled());
    ClickRow(form, 0);
    QTest::mouseClick(form.CheckListBox->viewport(), Qt::LeftButton, {}, QPoint(5, 300));
    EXPECT_FALSE(form.Edit->isEnabled());  // a click on no message clears the selection
    form.CheckListBox->item(1)->setCheckState(Qt::Checked);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(EditMessageLines(nullptr, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(39), W("Выход"));
  TMessageDB::GetDefault().LoadFromFile(MessagesFile());
  EXPECT_EQ(Texts(), (std::vector<std::string>{W("Пристегнитесь"), W("Выход")}));
}

TEST_F(MessageWindow, CancelDropsAddsAndRenames) {
  std::vector<std::string> lines;
  dialogs.OnExec = [](QDialog& d) {
    auto& form = FormOf<TMessageDbForm>(d);
    form.btnAdd->click();
    QTest::keyClicks(form.Edit, "x");
    ClickRow(form, 0);
    QTest::keyClicks(form.Edit, "y");
    return int(QDialog::Rejected);
  };
  EXPECT_FALSE(EditMessageLines(nullptr, lines));
  EXPECT_EQ(Texts(), (std::vector<std::string>{W("Не курить"), W("Пристегнитесь")}));
}

// Whatever moves the current line (the mouse, the arrow keys, Home, End)
// moves the message that "Удалить" and the text box act on with it.
TEST_F(MessageWindow, KeyboardSelectionIsWhatDeleteAndTypingActOn) {
  struct TCase {
    const char* Name;
    std::vector<Qt::Key> Keys;  // pressed in the list after a click on the first line
    bool Delete;                // "Удалить", else typing "!" into the text box
    std::vector<const char*> Texts;
  } cases[] = {
      {"down, delete", {Qt::Key_Down}, true, {"Не курить"}},
      {"down, type", {Qt::Key_Down}, false, {"Не курить", "Пристегнитесь!"}},
      {"end, up, delete", {Qt::Key_End, Qt::Key_Up}, true, {"Пристегнитесь"}},
      {"end, type", {Qt::Key_End}, false, {"Не курить", "Пристегнитесь!"}},
      {"down, home, delete", {Qt::Key_Down, Qt::Key_Home}, true, {"Пристегнитесь"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> lines;
    dialogs.OnExec = [&](QDialog& d) {
      auto& form = FormOf<TMessageDbForm>(d);
      ClickRow(form, 0);
      for (Qt::Key key : c.Keys) QTest::keyClick(form.CheckListBox, key);
      const int current = form.CheckListBox->currentRow();
      EXPECT_EQ(form.Edit->text(), ToQString(TMessageDB::GetDefault().Items(current)->Text));
      if (c.Delete) {
        form.btnDel->click();
        EXPECT_FALSE(form.Edit->isEnabled());
        EXPECT_EQ(form.CheckListBox->count(), 1);
      } else {
        form.Edit->end(false);
        QTest::keyClicks(form.Edit, "!");
        EXPECT_EQ(form.CheckListBox->item(current)->text(), form.Edit->text());
      }
      return int(QDialog::Accepted);
    };
    ASSERT_TRUE(EditMessageLines(nullptr, lines));
    TMessageDB::GetDefault().LoadFromFile(MessagesFile());
    std::vector<std::string> expected;
    for (const char* t : c.Texts) expected.push_back(W(t));
    EXPECT_EQ(Texts(), expected);
    // The next case starts from the two messages again.
    TMessageDB& db = TMessageDB::GetDefault();
    db.Clear();
    db.Add(TMessageElement::CreateWith(W("Не курить"), kGuidA));
    db.Add(TMessageElement::CreateWith(W("Пристегнитесь"), kGuidB));
    ASSERT_TRUE(db.SaveToFile(MessagesFile()));
  }
}

}  // namespace
