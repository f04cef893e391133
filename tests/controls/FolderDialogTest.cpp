// The dialog service's folder chooser: the caller's instruction shown whole
// inside it, the new-folder button only on request, a folder chosen and a
// cancel as the user gives them, its size on a 1366x720 screen, and the
// file sizes of the choosers' lists.
#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "controls/DialogService.h"
#include "controls/FolderDialog.h"
#include "support/TestSupport.h"

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The instructions of the program's folder choosers.
const char* const kCaptions[] = {
    "Выберите папку для сохранения маршрута.\nВНИМАНИЕ! Рекомендуется использовать пустую папку!",
    "Выберите папку для сохранения БД остановок, файлов проекта и маршрутов. \nВ этой же папке и ее "
    "подпапках рекомендуется хранить звуковые файлы",
    "Выберите папку, содержащую слайды.",
};

// The chooser that the service shows, once it is up.
TFolderDialog* ShownChooser() {
  return qobject_cast<TFolderDialog*>(QApplication::activeModalWidget());
}

}  // namespace

TEST(FolderDialog, ShowsTheInstructionWholeInsideAndFitsTheScreen) {
  TTempDir tmp;
  for (const char* caption : kCaptions)
    for (bool newFolder : {false, true}) {
      SCOPED_TRACE(caption);
      TFolderDialog dialog(nullptr, Q(caption), QString::fromStdString(tmp.Native().string()),
                           newFolder);
      dialog.show();
      EXPECT_EQ(dialog.Caption()->text(), Q(caption));  // line breaks kept
      EXPECT_TRUE(dialog.Caption()->isVisible());
      EXPECT_TRUE(dialog.Caption()->wordWrap());
      EXPECT_EQ(dialog.windowTitle(), Q("Выбор папки"));
      auto* button = dialog.Chooser()->findChild<QWidget*>("newFolderButton");
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->isVisible(), newFolder);
      // The whole instruction has room: its lines are not cut.
      const QRect needed = dialog.Caption()->fontMetrics().boundingRect(
          QRect(0, 0, dialog.Caption()->width(), 10000), Qt::TextWordWrap, Q(caption));
      EXPECT_LE(needed.height(), dialog.Caption()->height());
      for (const QSize size : {dialog.size(), dialog.minimumSizeHint(), dialog.minimumSize()}) {
        EXPECT_LE(size.width(), 1366);
        EXPECT_LE(size.height(), 720);
      }
    }
}

TEST(FolderDialog, TheServiceReturnsTheFolderTypedOrNothingOnEscape) {
  TTempDir tmp;
  std::filesystem::create_directories(tmp.Native() / "Out");
  const QString start = QString::fromStdString(tmp.Native().string());
  const QString chosen = QString::fromStdString((tmp.Native() / "Out").string());
  TQtDialogService service;
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "a folder typed");
    QString shownCaption;
    QTimer::singleShot(0, [&] {
      TFolderDialog* dialog = ShownChooser();
      ASSERT_NE(dialog, nullptr);
      shownCaption = dialog->Caption()->text();
      auto* name = dialog->Chooser()->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      if (escape) {
        QTest::keyClick(name, Qt::Key_Escape);
        return;
      }
      name->setFocus();
      QTest::keyClicks(name, "Out");
      QTest::keyClick(name, Qt::Key_Return);
    });
    const QString result = service.ChooseFolder(nullptr, Q(kCaptions[0]), start, true);
    EXPECT_EQ(shownCaption, Q(kCaptions[0]));
    EXPECT_EQ(result, escape ? QString() : chosen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the chooser is gone
  }
}

// The choosers' list writes a size below a kilobyte with the noun in the form
// its count asks for.
TEST(FolderDialog, TheFileListWritesBytesInTheirRussianForm) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  TTempDir tmp;
  const struct {
    int bytes;
    const char* shown;
  } cases[] = {{1, "1 байт"},    {2, "2 байта"},   {5, "5 байт"},     {11, "11 байт"},
               {21, "21 байт"}, {22, "22 байта"}, {74, "74 байта"}, {290, "290 байт"}};
  for (const auto& c : cases) tmp.Write("f" + std::to_string(c.bytes), std::string(c.bytes, 'x'));
  QFileDialog chooser(nullptr, QString(), QString::fromStdString(tmp.Native().string()));
  ShowChooserInInterfaceLanguage(chooser);
  auto* files = qobject_cast<QFileSystemModel*>(chooser.proxyModel()->sourceModel());
  ASSERT_NE(files, nullptr);
  chooser.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const QString path = QString::fromStdString((tmp.Native() / ("f" + std::to_string(c.bytes))).string());
    // The list fills in after the chooser shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->size(files->index(path)) == c.bytes; }, 5000));
    const QModelIndex size = chooser.proxyModel()->mapFromSource(files->index(path, 1));
    EXPECT_EQ(size.data().toString(), Q(c.shown));
  }
  QLocale::setDefault(before);
}
