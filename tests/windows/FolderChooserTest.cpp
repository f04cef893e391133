// The folder chooser over the dialog service: the preselection, what comes
// back on OK and on cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/FileSys.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/FolderChooser.h"

namespace {

// The preselection names a folder that does not exist. On cancel the dialog service supplies no
// folder, and the name is cleared to "" instead of being kept.
TEST(FolderChooser, AMissingPreselectionComesBackEmptyAfterCancel) {
  TFakeDialogService dialogs;
  TTempDir tmp;
  std::string dir = tmp.File("gone");
  EXPECT_FALSE(SelectDirectory("Папка", "", dir));
  EXPECT_EQ(dir, "");
}

// FolderNewButton records the new-folder flag of each call: false by default, then true from the
// sixth argument. The chosen native path is handed back in the program's own form.
TEST(FolderChooser, CancelKeepsAnExistingPreselectionAndOkTakesTheChoice) {
  TFakeDialogService dialogs;
  TTempDir tmp;
  fsys::CreateDir(tmp.File("Work"));
  std::string dir = tmp.Path();
  EXPECT_FALSE(SelectDirectory("Папка", "", dir));
  EXPECT_EQ(dir, tmp.Path());
  dialogs.ChosenFolder = QString::fromStdString((tmp.Native() / "Work").string());
  EXPECT_TRUE(SelectDirectory("Папка", "", dir, false, false, true));
  EXPECT_EQ(dir, tmp.File("Work"));
  EXPECT_EQ(dialogs.FolderNewButton, (std::vector<bool>{false, true}));
}

}  // namespace
