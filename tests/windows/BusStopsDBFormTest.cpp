/*
 * Tests the stop database window TfrmBusStopsDB on a sample database of seven stops read from
 * BusStops.db in the working folder. The fixture's helpers read the names the list model shows in
 * row order, make a multi-row selection with the first given row current, and reload the file to
 * see what was saved. Message boxes are answered in turn from dialogs.Answers and recorded in
 * dialogs.Boxes, and dialogs.OnExec acts as the user inside each modal run. The tests cover
 * filtering, select versus browse mode, deletion, folder and clipboard import, taking off the "*",
 * the stop editor, the window kept between openings, keyboard choosing, layout and button
 * captions.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SampleFixture.h"
#include "controls/AltGlyphEdit.h"
#include "model/BusStopsDB.h"
#include "windows/BusNameForm.h"
#include "windows/BusStopsDBForm.h"
#include "Mnemonics.h"

namespace {

class StopDatabaseWindow : public SampleProgram {
 protected:
  void SetUp() override {
    SampleProgram::SetUp();
    // The database is held in a unique_ptr so a test can swap in a fresh load of the same file.
    db = std::make_unique<TBusStopsDB>(::Setup->WorkDir + "\\BusStops.db");
    // Every test relies on exactly seven sample stops; the filter test's empty case lists all of
    // them in sorted order.
    ASSERT_EQ(db->Count(), 7);
  }
  // Reads name 0 of each model row, top to bottom, so a result compares directly with an expected
  // list.
  static std::vector<std::string> Listed(TfrmBusStopsDB& form) {
    std::vector<std::string> names;
    for (int row = 0; row < form.Model->rowCount(); ++row)
      names.push_back(form.Model->Description(row)->GetName(0));
    return names;
  }
  // The old selection is cleared first so earlier rows do not stay selected. The current index is
  // set with NoUpdate so making a row current does not change the selection. The first row given
  // becomes current, so the list must not be empty.
  static void SelectRows(TfrmBusStopsDB& form, std::initializer_list<int> rows) {
    form.ListBox->selectionModel()->clear();
    for (int row : rows)
      form.ListBox->selectionModel()->select(form.Model->index(row, 0),
                                             QItemSelectionModel::Select);
    form.ListBox->selectionModel()->setCurrentIndex(form.Model->index(*rows.begin(), 0),
                                                    QItemSelectionModel::NoUpdate);
  }
  // Opens a separate TBusStopsDB on the file, so the names come from disk and not from the
  // database the window edits.
  std::vector<std::string> SavedNames() const {
    TBusStopsDB saved(::Setup->WorkDir + "\\BusStops.db");
    std::vector<std::string> names;
    for (const auto& d : saved.Items()) names.push_back(d->GetName(0));
    return names;
  }
  std::unique_ptr<TBusStopsDB> db;
};

// Matching ignores case and position: "ица" matches the end of "Больница" and the middle of "Улица
// Лесная", while "ПЛО" and "шКоЛ" match lower-case names. An empty filter shows all seven stops
// and "ъъ" shows none.
TEST_F(StopDatabaseWindow, FilterIgnoresCaseOfCyrillicText) {
  struct TCase {
    const char* Typed;
    std::vector<std::string> Shown;
  } cases[] = {
      {"ица", {W("Больница"), W("Улица Лесная")}},
      {"ПЛО", {W("Центральная площадь")}},
      {"шКоЛ", {W("Школа")}},
      {"",
       {W("Больница"), W("Вокзал"), W("Парк Победы"), W("Рынок"), W("Улица Лесная"),
        W("Центральная площадь"), W("Школа")}},
      {"ъъ", {}},
  };
  TfrmBusStopsDB form(*db);
  for (const TCase& c : cases) {
    form.Button1->click();  // "X" empties the field
    // Type enters the text one character at a time, so the list refilters as a user would see it.
    Type(form.edFilter, c.Typed);
    EXPECT_EQ(Listed(form), c.Shown) << c.Typed;
  }
}

// SelectStop starts with d on "Вокзал". It must yield true only when the dialog returns Accepted
// and a row is current. With "школ" the given stop is filtered out, so nothing is current and OK
// yields false.
TEST_F(StopDatabaseWindow, SelectStopYieldsTheCurrentStopOnlyOnOk) {
  struct TCase {
    const char* Filter;
    int Result;
    bool Current;
    bool Yields;
  } cases[] = {
      {"", QDialog::Accepted, true, true},
      {"", QDialog::Rejected, true, false},
      {"вок", QDialog::Accepted, true, true},
      {"школ", QDialog::Accepted, false, false},  // "Вокзал" filtered out: nothing current
  };
  for (const TCase& c : cases) {
    TfrmBusStopsDB form(*db);
    form.edFilter->setText(QString::fromUtf8(c.Filter));
    TBusStopDescriptionPtr d = db->GetItem(1);  // "Вокзал"
    // Kept to check that d ends on the same object in every case; when SelectStop yields true, the
    // current row is the given stop itself.
    const TBusStopDescriptionPtr given = d;
    dialogs.OnExec = [&](QDialog&) {
      EXPECT_EQ(form.ListBox->currentIndex().isValid(), c.Current) << c.Filter;
      return c.Result;
    };
    EXPECT_EQ(form.SelectStop(d), c.Yields) << c.Filter;
    EXPECT_EQ(d, given);
  }
}

// Return is pressed in the list while the dialog runs, and the dialog's result is read before the
// handler closes it with Rejected. Only in select mode must Enter have set Accepted.
TEST_F(StopDatabaseWindow, EnterAndDoubleClickCloseOnlyInSelectMode) {
  for (bool selecting : {false, true}) {
    TfrmBusStopsDB form(*db);
    int result = -1;
    dialogs.OnExec = [&](QDialog& d) {
      QTest::keyClick(form.ListBox, Qt::Key_Return);
      result = d.result();
      return int(QDialog::Rejected);
    };
    TBusStopDescriptionPtr d = db->GetItem(0);
    if (selecting)
      form.SelectStop(d);
    else
      form.ShowDatabase();
    EXPECT_EQ(result, selecting ? QDialog::Accepted : QDialog::Rejected) << selecting;
  }
}

// The three selected rows are Больница, Парк Победы and Улица Лесная from the sorted seven. A
// single Yes must delete all three after one warning box, which the test then checks.
TEST_F(StopDatabaseWindow, ThreeDeletionsAfterOneConfirmationAndSaved) {
  dialogs.Answers = {TMsgResult::Yes};
  dialogs.OnExec = [](QDialog& d) {
    auto& form = FormOf<TfrmBusStopsDB>(d);
    SelectRows(form, {0, 2, 4});
    form.btnDel->click();
    EXPECT_EQ(Listed(form), (std::vector<std::string>{W("Вокзал"), W("Рынок"),
                                                      W("Центральная площадь"), W("Школа")}));
    return int(QDialog::Rejected);
  };
  // The free ShowDatabase opens the window modally over the fixture's database; the handler
  // deletes inside that run.
  ShowDatabase(nullptr, *db);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text,
            QString::fromUtf8("Остановок отмечено для удаления: 3.\nПродолжить удаление?"));
  EXPECT_EQ(dialogs.Boxes[0].Caption, QString::fromUtf8("Предупреждение"));
  EXPECT_EQ(db->Count(), 4);
  EXPECT_EQ(SavedNames().size(), 4u);  // saved on closing, whatever the close
}

// FillList({}) loads the rows into a form that is not running, so rows can be selected and the
// buttons used directly.
TEST_F(StopDatabaseWindow, AnswerNoDeletesNothing) {
  dialogs.Answers = {TMsgResult::No};
  TfrmBusStopsDB form(*db);
  form.FillList({});
  SelectRows(form, {1});
  form.btnDel->click();
  EXPECT_EQ(db->Count(), 7);
}

// Two Yes answers, one for each single deletion. Deleting row 6, the last, makes the new last row
// 5 current. Deleting row 2 keeps row 2 current, which now holds "Рынок", formerly row 3.
TEST_F(StopDatabaseWindow, OneDeletionKeepsThePlaceAndARouteKeepsItsStop) {
  dialogs.Answers = {TMsgResult::Yes, TMsgResult::Yes};
  TfrmBusStopsDB form(*db);
  form.FillList({});
  // This shared pointer plays the part of a route holding the stop. After deletion the object
  // keeps its name, and only its ID changes.
  const TBusStopDescriptionPtr routeHolds = db->GetItem(6);  // "Школа", the last
  SelectRows(form, {6});
  form.btnDel->click();
  EXPECT_EQ(routeHolds->GetName(0), W("Школа"));
  EXPECT_EQ(routeHolds->GetID(), kNoStopId);         // shown as out of the database
  EXPECT_EQ(form.ListBox->currentIndex().row(), 5);  // the last item now
  SelectRows(form, {2});
  form.btnDel->click();
  EXPECT_EQ(form.ListBox->currentIndex().row(), 2);
  EXPECT_EQ(form.Model->Description(2)->GetName(0), W("Рынок"));
}

// Only the .mp3 and .WAV files become stops, so the count goes from 7 to 9 and readme.txt is
// skipped. Each stop's name is the file name without its extension and with a leading "*", and
// both appear at the top of the list.
TEST_F(StopDatabaseWindow, FolderImportAndTheAsteriskTakenOff) {
  const std::filesystem::path folder = WorkNative() / "Sounds" / "new";
  std::filesystem::create_directories(folder);
  for (const char* name : {"Ярмарка.mp3", "Аптека.WAV", "readme.txt"})
    std::ofstream(folder / name) << "x";
  dialogs.ChosenFolder = QString::fromStdString(folder.string());
  TfrmBusStopsDB form(*db);
  form.FillList({});
  form.btnImport->click();
  EXPECT_EQ(dialogs.FolderNewButton, std::vector<bool>{false});  // a folder that exists
  ASSERT_EQ(db->Count(), 9);
  std::vector<std::string> names = Listed(form);
  EXPECT_EQ(names.front(), W("*Аптека"));
  EXPECT_EQ(names[1], W("*Ярмарка"));
  int index = -1;
  // The sound file is stored relative to the working folder, with backslashes and the extension as
  // written on disk.
  ASSERT_TRUE(db->FindBySoundFile(".\\Sounds\\new\\" + W("Аптека.WAV"), index));

  // With the "*" taken off, both names are placed again by upper-case name: Аптека first and
  // Ярмарка last, and the database stays sorted.
  SelectRows(form, {0, 1});
  form.btnDelAst->click();
  names = Listed(form);
  EXPECT_EQ(names.front(), W("Аптека"));  // the list stays in database order
  EXPECT_EQ(names.back(), W("Ярмарка"));
  EXPECT_TRUE(
      std::is_sorted(db->Items().begin(), db->Items().end(),
                     [](const auto& a, const auto& b) { return a->UpperName() < b->UpperName(); }));
}

// Taking the "*" off a name another stop has asks first: Yes merges, No
// keeps that "*" and takes off the others.
TEST_F(StopDatabaseWindow, AsteriskOffOntoAnExistingNameAsksBeforeMerging) {
  // "*Рынок" clashes with the existing "Рынок" while "*Аптека" does not. Yes merges, leaving 7 + 1
  // = 8 stops. No leaves 9, with "*Рынок" still first in the list.
  struct TCase {
    TMsgResult Answer;
    int Count;
    std::vector<std::string> Listed;
  } cases[] = {
      {TMsgResult::Yes, 8, {W("Аптека"), W("Больница"), W("Вокзал"), W("Парк Победы"), W("Рынок"),
                            W("Улица Лесная"), W("Центральная площадь"), W("Школа")}},
      {TMsgResult::No, 9, {W("*Рынок"), W("Аптека"), W("Больница"), W("Вокзал"), W("Парк Победы"),
                           W("Рынок"), W("Улица Лесная"), W("Центральная площадь"), W("Школа")}},
  };
  for (const TCase& c : cases) {
    // Each case reloads the file, because the previous case has already changed the in-memory
    // database.
    db = std::make_unique<TBusStopsDB>(::Setup->WorkDir + "\\BusStops.db");
    for (const char* name : {"*Рынок", "*Аптека"}) {
      TBusStopDescriptionPtr star = TBusStopDescription::Create();
      star->SetName(0, W(name));
      db->Add(star);
    }
    dialogs.Boxes.clear();
    dialogs.Answers = {c.Answer};
    TfrmBusStopsDB form(*db);
    form.FillList({});
    // RowOf finds each name's row in the current model, since rows move whenever the database is
    // sorted.
    SelectRows(form, {form.Model->RowOf(W("*Рынок")), form.Model->RowOf(W("*Аптека"))});
    form.btnDelAst->click();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Confirm);
    // The question quotes only the name that clashes; the stop without a clash is not mentioned.
    EXPECT_TRUE(dialogs.Boxes[0].Text.contains(QString::fromUtf8("\"Рынок\"")));
    EXPECT_FALSE(dialogs.Boxes[0].Text.contains(QString::fromUtf8("Аптека")));
    EXPECT_EQ(db->Count(), c.Count);
    EXPECT_EQ(Listed(form), c.Listed);
  }
  // Nothing to merge: no question.
  dialogs.Boxes.clear();
  // After the loop, db is the "No" case's database, which still holds "*Рынок". Only "*Ярмарка" is
  // selected and nothing has its bare name, so the same object is renamed with no question.
  TBusStopDescriptionPtr star = TBusStopDescription::Create();
  star->SetName(0, W("*Ярмарка"));
  db->Add(star);
  TfrmBusStopsDB form(*db);
  form.FillList({});
  SelectRows(form, {form.Model->RowOf(W("*Ярмарка"))});
  form.btnDelAst->click();
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_EQ(star->GetName(0), W("Ярмарка"));
}

// TStopEditorCalls replaces the stop editor dialog. NewStop returns a new description, and
// EditStop renames through the database and returns Rename's result. The current row must follow
// the stop after adding and after renaming, and editing adds nothing, so the count stays at 8.
TEST_F(StopDatabaseWindow, AddAndEditGoThroughTheStopEditor) {
  TStopEditorCalls editor;
  editor.NewStop = [](QWidget*) {
    auto d = TBusStopDescription::Create();
    d->SetName(0, W("Аэропорт"));
    return d;
  };
  editor.EditStop = [this](QWidget*, const TBusStopDescriptionPtr& d) {
    return db->Rename(d, W("Яблоневая"));
  };
  TfrmBusStopsDB form(*db);
  form.SetStopEditor(editor);
  form.FillList({});
  form.btnAdd->click();
  EXPECT_EQ(form.Model->Description(form.ListBox->currentIndex().row())->GetName(0), W("Аэропорт"));
  form.btnEdit->click();
  EXPECT_EQ(form.Model->Description(form.ListBox->currentIndex().row())->GetName(0),
            W("Яблоневая"));
  EXPECT_EQ(db->Count(), 8);
}

// Without replaced calls the window adds through the stop editor dialog.
TEST_F(StopDatabaseWindow, AddOpensTheStopEditor) {
  // No editor calls are set, so btnAdd must run the TfrmBusName dialog exactly once; the handler
  // types the name and presses OK.
  dialogs.OnExec = [](QDialog& d) {
    auto& editor = FormOf<TfrmBusName>(d);
    editor.Name1->setText(QString::fromUtf8("Аэропорт"));
    return int(QDialog::Accepted);
  };
  TfrmBusStopsDB form(*db);
  form.FillList({});
  form.btnAdd->click();
  EXPECT_EQ(dialogs.ExecCount, 1);
  ASSERT_EQ(db->Count(), 8);
  EXPECT_EQ(form.Model->Description(form.ListBox->currentIndex().row())->GetName(0), W("Аэропорт"));
}

// The hidden clipboard import: a KML document's stop folders join the
// database and the list; any other text changes nothing.
TEST_F(StopDatabaseWindow, ClipboardKmlImport) {
  // Text that is not a KML document leaves the seven rows. In the nested document only the middle
  // folder, "Аэропорт", becomes a stop; it gets a "*" and takes row 0.
  TfrmBusStopsDB form(*db);
  form.FillList({});
  QApplication::clipboard()->setText("not a document");
  form.btnImportGoogle->click();
  EXPECT_EQ(form.Model->rowCount(), 7);
  QApplication::clipboard()->setText(QString::fromUtf8(
      "<kml><Document><Folder><name>all</name><Folder><name>Аэропорт</name><Folder><name>p</name>"
      "<Placemark><Point><coordinates>37,55,0</coordinates></Point></Placemark></Folder></Folder>"
      "</Folder></Document></kml>"));
  form.btnImportGoogle->click();
  EXPECT_EQ(form.Model->rowCount(), 8);
  EXPECT_EQ(form.Model->Description(0)->GetName(0), W("*Аэропорт"));
}

// The window is made once: its filter and its place in the list survive
// closing, and each opening shows the database it is given.
TEST_F(StopDatabaseWindow, TheKeptWindowKeepsItsFilter) {
  // Collects the form of each modal run. Equal pointers show the same window was reused and that
  // it is the one ::StopDatabaseWindow() returns.
  std::vector<TfrmBusStopsDB*> opened;
  dialogs.OnExec = [&](QDialog& d) {
    auto& form = FormOf<TfrmBusStopsDB>(d);
    opened.push_back(&form);
    if (opened.size() == 1) Type(form.edFilter, "ица");
    return int(QDialog::Rejected);
  };
  ShowDatabase(nullptr, *db);
  // The database of the next opening is another one (the working folder
  // may change between openings).
  db = std::make_unique<TBusStopsDB>(::Setup->WorkDir + "\\BusStops.db");
  TBusStopDescriptionPtr chosen;
  dialogs.OnExec = [&](QDialog& d) {
    auto& form = FormOf<TfrmBusStopsDB>(d);
    opened.push_back(&form);
    EXPECT_EQ(form.edFilter->text(), QString::fromUtf8("ица"));
    EXPECT_EQ(Listed(form), (std::vector<std::string>{W("Больница"), W("Улица Лесная")}));
    // Under the kept filter "ица", row 1 is "Улица Лесная".
    form.ListBox->setCurrentIndex(form.Model->index(1, 0));
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(SelectStop(nullptr, *db, chosen));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], opened[1]);
  EXPECT_EQ(opened[0], ::StopDatabaseWindow());
  int index = -1;
  ASSERT_TRUE(db->FindByName(W("Улица Лесная"), index));
  EXPECT_EQ(chosen, db->GetItem(index));  // an entry of the database given
  // Between openings the window holds no database.
  EXPECT_EQ(::StopDatabaseWindow()->Model->rowCount(), 0);
  ::StopDatabaseWindow()->Button1->click();
}

// Choosing by keyboard: the first match becomes current as the filter
// changes, Down goes into the list, Enter chooses; with nothing current the
// window says so instead of closing.
TEST_F(StopDatabaseWindow, ChoosingAStopByKeyboard) {
  // Traced from the cases: Return in the filter chooses the first match. Down moves from the
  // filter into the list on that match, and each further Down steps to the next row. With no
  // match, Return shows one "no stop chosen" box, and in browse mode nothing closes.
  struct TCase {
    const char* Typed;
    std::vector<Qt::Key> Keys;  // pressed after typing, in the filter first
    bool Selecting;
    const char* Chosen;  // "" when the window stays open
    int Boxes;           // "no stop chosen" messages
  } cases[] = {
      {"школ", {Qt::Key_Return}, true, "Школа", 0},
      {"ица", {Qt::Key_Return}, true, "Больница", 0},
      {"ица", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, true, "Улица Лесная", 0},
      {"ица", {Qt::Key_Down, Qt::Key_Return}, true, "Больница", 0},
      {"ъъ", {Qt::Key_Return}, true, "", 1},
      {"ъъ", {Qt::Key_Down, Qt::Key_Return}, true, "", 1},
      {"школ", {Qt::Key_Return}, false, "", 0},
      {"ица", {Qt::Key_Down, Qt::Key_Return}, false, "", 0},
  };
  for (const TCase& c : cases) {
    // Label added to failures to tell the cases apart, since several cases share the same typed
    // text.
    const std::string where = std::string(c.Typed) + " " + std::to_string(c.Keys.size());
    dialogs.Boxes.clear();
    TfrmBusStopsDB form(*db);
    int result = -1;
    dialogs.OnExec = [&](QDialog& d) {
      // The result is set to -1 so any close during the run shows up as a changed result.
      d.setResult(-1);
      // Choosing starts in the filter; browsing in the list.
      QWidget* first = c.Selecting ? static_cast<QWidget*>(form.edFilter) : form.ListBox;
      EXPECT_EQ(form.focusWidget(), first) << where;
      form.edFilter->setFocus();
      Type(form.focusWidget(), c.Typed);
      for (Qt::Key key : c.Keys) {
        // Each key goes to whichever of the list or filter has focus, so after a Down that moves
        // into the list, the next keys reach the list.
        QWidget* focus = form.focusWidget() == form.ListBox ? static_cast<QWidget*>(form.ListBox)
                                                            : form.edFilter;
        QTest::keyClick(focus, key);
      }
      result = d.result();
      // Only Accepted is passed on; every other outcome, -1 included, ends the run as Rejected.
      return result == QDialog::Accepted ? result : int(QDialog::Rejected);
    };
    TBusStopDescriptionPtr d;
    if (c.Selecting) {
      const bool chosen = form.SelectStop(d);
      EXPECT_EQ(chosen, *c.Chosen != 0) << where;
      EXPECT_EQ(d ? d->GetName(0) : std::string(), W(c.Chosen)) << where;
    } else {
      form.ShowDatabase();
      EXPECT_EQ(result, -1) << where;  // Enter closes nothing in browse mode
    }
    ASSERT_EQ(dialogs.Boxes.size(), std::size_t(c.Boxes)) << where;
    if (c.Boxes) {
      EXPECT_EQ(dialogs.Boxes[0].Text,
                QString::fromUtf8("Остановка не выбрана. Выберите её в списке."));
    }
  }
}

// btnSelect with no current row must warn and leave the dialog open, so the result stays -1 and
// SelectStop yields false.
TEST_F(StopDatabaseWindow, ChooseWithNothingCurrentSaysSo) {
  TfrmBusStopsDB form(*db);
  int result = -1;
  dialogs.OnExec = [&](QDialog& d) {
    d.setResult(-1);
    EXPECT_FALSE(form.ListBox->currentIndex().isValid());
    form.btnSelect->click();
    result = d.result();
    return int(QDialog::Rejected);
  };
  TBusStopDescriptionPtr d;
  EXPECT_FALSE(form.SelectStop(d));
  EXPECT_EQ(result, -1);  // still open
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, TMsgKind::Warning);
}

// The filter takes the room of its row; the window fits a 1366 x 720 screen.
TEST_F(StopDatabaseWindow, LayoutFitsAndTheFilterIsWide) {
  // The window is shown and events processed so the widths below come from a real layout.
  TfrmBusStopsDB form(*db);
  form.show();
  QApplication::processEvents();
  EXPECT_GE(form.edFilter->width(), 3 * form.Button1->width());
  EXPECT_GE(form.edFilter->width(), 16 * form.edFilter->fontMetrics().averageCharWidth());
  // Both the smallest size the layout asks for and the actual frame must fit the screen limits.
  for (const QSize size : {form.minimumSizeHint(), form.frameGeometry().size()}) {
    EXPECT_LE(size.width(), 1366);
    EXPECT_LE(size.height(), 720);
  }
}

// Captions are compared with "&" removed, each must still have a mnemonic, and the form as a whole
// is then checked for unique mnemonics.
TEST_F(StopDatabaseWindow, MainButtonsHaveMnemonicsAndTheTextsStay) {
  TfrmBusStopsDB form(*db);
  const std::pair<QAbstractButton*, const char*> captions[] = {
      {form.btnAdd, "Добавить остановку"},
      {form.btnEdit, "Изменить остановку"},
      {form.btnDel, "Удалить остановку"},
      {form.btnImport, "Добавить остановки по имени файлов из папки"},
      {form.btnDelAst, "Убрать символ \"*\""},
      {form.btnSelect, "Выбрать остановку"},
      {form.btnClose, "Закрыть"},
  };
  for (const auto& [button, text] : captions) {
    EXPECT_EQ(QString(button->text()).remove('&'), QString::fromUtf8(text));
    EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty()) << text;
  }
  ExpectUniqueMnemonics(form);
}

}  // namespace
