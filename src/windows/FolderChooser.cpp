/*
 * Runs a modal folder-only chooser over the active window and converts between program paths and
 * native paths at its edges.
 */
#include "windows/FolderChooser.h"

#include <QApplication>

#include <filesystem>

#include "controls/DialogService.h"
#include "model/FileSys.h"

bool SelectDirectory(const QString& caption, const QString& root, std::string& directory,
                     bool, bool, bool newFolderButton) {
  if (!fsys::DirectoryExists(directory)) directory.clear();
  const QString start = directory.empty()
                            ? root
                            : QString::fromStdString(fsys::NativePath(directory).string());
  const QString chosen =
      Dialogs().ChooseFolder(QApplication::activeWindow(), caption, start, newFolderButton);
  // An empty answer counts as cancel and leaves directory untouched; otherwise the native path is
  // converted back into a program path.
  if (chosen.isEmpty()) return false;
  directory = fsys::ProgramPath(chosen.toStdString());
  return true;
}
