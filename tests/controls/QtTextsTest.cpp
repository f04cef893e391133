// Qt's own texts (the choosers, button boxes and date pickers Qt draws) speak
// the program's language: Russian unless "locale\lang.txt" chooses another
// language the program has a catalogue of. The C locale of the process does
// not matter. The catalogues are found where the program finds them.
#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <gtest/gtest.h>

#include "controls/DialogService.h"
#include "controls/Translation.h"
#include "support/TestSupport.h"

namespace {

bool HasLatinLetters(QString text) {
  // A shortcut after a tab and a filter's masks are no words.
  text = text.section(u'\t', 0, 0);
  text.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
  return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// Every caption, label and tool tip of a dialog's widgets that is not Russian.
QStringList NotRussian(const QWidget* dialog) {
  QStringList out;
  auto check = [&](const QString& text) {
    if (HasLatinLetters(text)) out << text;
  };
  check(dialog->windowTitle());
  for (const QWidget* w : dialog->findChildren<QWidget*>()) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) check(b->text());
    if (auto* l = qobject_cast<const QLabel*>(w)) check(l->text());
    check(w->toolTip());
  }
  return out;
}

// Another window than the one expected must not wait for a user.
void CloseWhatIsShown() {
  if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
}

class QtTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(lang::QtCatalogueFolder() + "/qtbase_ru.qm"))
      GTEST_SKIP() << "Qt's Russian catalogue is not installed in "
                   << lang::QtCatalogueFolder().toStdString()
                   << " (Debian package qt6-translations-l10n, scripts/install-deps.sh)";
    Catalogue("en", "Language: en\\n");
    Catalogue("de", "");  // no language named: the code of lang.txt counts
  }
  void TearDown() override { lang::UseLanguage(""); }

  void Catalogue(const std::string& code, const std::string& header) {
    const std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n" +
                           header + "\"\n\nmsgid \"Отмена\"\nmsgstr \"-\"\n";
    dir.Write(code + ".po", po);
    const auto folder = dir.Native() / "locale" / code / "LC_MESSAGES";
    std::filesystem::create_directories(folder);
    const std::string command = "msgfmt -o '" + (folder / "route_editor.mo").string() + "' '" +
                                (dir.Native() / (code + ".po")).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Starts as the program does, with lang.txt holding code (none: no file).
  void Start(const char* code) {
    if (code) dir.Write("locale\\lang.txt", code);
    else std::filesystem::remove(dir.Native() / "locale" / "lang.txt");
    lang::StartTranslation(dir.Path());
  }

  TTempDir dir;
};

}  // namespace

TEST_F(QtTextsTest, ButtonBoxesAndMonthsFollowTheLanguage) {
  struct {
    const char* langTxt;  // nullptr: no file
    const char* ok;
    const char* cancel;
    const char* january;  // the calendar's month button
    const char* open;     // the file chooser's button
  } cases[] = {
      {nullptr, "Ок", "Отмена", "январь", "&Открыть"},
      {"", "Ок", "Отмена", "январь", "&Открыть"},
      {"xx", "Ок", "Отмена", "январь", "&Открыть"},  // no catalogue of it
      {"en", "OK", "Cancel", "January", "&Open"},
      {"de\n", "OK", "Abbrechen", "Januar", "&Öffnen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.langTxt ? c.langTxt : "(no lang.txt)");
    Start(c.langTxt);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString(c.ok));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString(c.cancel));

    QDateEdit picker(QDate(2024, 1, 15));
    picker.setCalendarPopup(true);
    auto* month = picker.calendarWidget()->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QString(c.january));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QString(c.open));
  }
}

TEST_F(QtTextsTest, FileChoosersOfTheProgramAreRussian) {
  Start(nullptr);
  dir.Write("route.prg", "x");
  const QString folder = QString::fromStdString(dir.Native().string());
  TQtDialogService service;
  struct {
    const char* name;
    std::function<void()> open;
  } choosers[] = {
      {"open", [&] { service.OpenFiles(nullptr, {"Открыть", folder, {}, "Программы (*.prg)|*.prg", "prg"}, false); }},
      {"save", [&] { service.SaveFile(nullptr, {"Сохранить", folder, {}, "Программы (*.prg)|*.prg", "prg"}); }},
      {"folder", [&] { service.ChooseFolder(nullptr, "Папка", folder, false); }},
  };
  for (const auto& c : choosers) {
    SCOPED_TRACE(c.name);
    QStringList english{"(not shown)"};
    QTimer::singleShot(0, [&] {
      // The folder chooser is Qt's chooser inside a dialog of our own.
      auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      auto* chooser = qobject_cast<QFileDialog*>(shown);
      if (!chooser && shown) chooser = shown->findChild<QFileDialog*>();
      if (!chooser) return CloseWhatIsShown();
      english = NotRussian(shown);
      shown->reject();
    });
    c.open();
    EXPECT_TRUE(english.isEmpty()) << english.join(" | ").toStdString();
  }
  // The type column of the choosers' lists.
  EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(folder)), QString("Папка"));
}

TEST_F(QtTextsTest, OverwriteQuestionIsRussian) {
  Start(nullptr);
  dir.Write("route.prg", "x");
  const QString folder = QString::fromStdString(dir.Native().string());
  QString question;
  QStringList buttons;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return CloseWhatIsShown();
    QTimer::singleShot(0, [&, dialog] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        question = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->reject();
      }
      dialog->reject();
    });
    dialog->selectFile("route.prg");
    QMetaObject::invokeMethod(dialog, "accept");  // the user pressed "Сохранить"
  });
  TQtDialogService().SaveFile(nullptr, {"Сохранить", folder, {}, "Программы (*.prg)|*.prg", "prg"});
  EXPECT_TRUE(question.contains(QString::fromUtf8("уже существует"))) << question.toStdString();
  EXPECT_FALSE(HasLatinLetters(question.remove("route.prg")))
      << question.toStdString();
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"&Да", "&Нет"}));
}

namespace {

// The line of a chooser's list that shows name, once the chooser has read it.
QModelIndex ListLine(QTreeView& list, const QString& name) {
  QModelIndex found;
  (void)QTest::qWaitFor(
      [&] {
        const QAbstractItemModel* model = list.model();
        for (int r = 0; r < model->rowCount(list.rootIndex()); ++r) {
          const QModelIndex line = model->index(r, 0, list.rootIndex());
          if (line.data().toString() == name) found = line;
        }
        return found.isValid();
      },
      5000);
  return found;
}

}  // namespace

// Under the C locale Qt writes a listed file's size and date in English
// ("1.95 KiB", "13 Dec 2026 09:10:38") into columns sized for English
// samples, cutting the type ("Тек...ент"): the choosers write them in the
// interface language, and every column shows its text whole.
TEST_F(QtTextsTest, ChoosersListSizesAndDatesInTheLanguageUncut) {
  Start(nullptr);
  dir.Write("route.prg", std::string(2000, 'x'));  // kilobytes
  std::filesystem::create_directories(dir.Native() / "Out");
  const QString folder = QString::fromStdString(dir.Native().string());
  TQtDialogService service;
  struct {
    const char* name;
    const char* line;  // the line looked at
    std::function<void()> open;
  } choosers[] = {
      {"open", "route.prg", [&] { service.OpenFiles(nullptr, {"Открыть", folder, {}, "Программы (*.prg)|*.prg", "prg"}, false); }},
      {"save", "route.prg", [&] { service.SaveFile(nullptr, {"Сохранить", folder, {}, "Программы (*.prg)|*.prg", "prg"}); }},
      {"folder", "Out", [&] { service.ChooseFolder(nullptr, "Папка", folder, false); }},
  };
  for (const auto& c : choosers) {
    SCOPED_TRACE(c.name);
    QStringList texts;
    QStringList cut;
    bool scrolls = true;
    QTimer::singleShot(0, [&] {
      auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      auto* list = shown ? shown->findChild<QTreeView*>("treeView") : nullptr;
      if (!list) return CloseWhatIsShown();
      const QModelIndex line = ListLine(*list, QString::fromUtf8(c.line));
      if (line.isValid()) {
        QCoreApplication::processEvents();  // the columns follow what was read
        for (int column = 1; column <= 3; ++column) {
          const QString text = line.siblingAtColumn(column).data().toString();
          texts << text;
          if (list->fontMetrics().horizontalAdvance(text) > list->header()->sectionSize(column))
            cut << text;
        }
        scrolls = list->horizontalScrollBar()->maximum() > 0;
      }
      shown->reject();
    });
    c.open();
    ASSERT_EQ(texts.size(), 3) << "the line was not listed";
    for (const QString& text : texts) EXPECT_FALSE(HasLatinLetters(text)) << text.toStdString();
    EXPECT_FALSE(texts[2].isEmpty());  // the date
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
    EXPECT_FALSE(scrolls);
  }
}
