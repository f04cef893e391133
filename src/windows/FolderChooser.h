// The folder chooser of the folder settings and the stop database import:
// folders only, modal over the whole application.
#pragma once

#include <QString>
#include <string>

// directory (program path) is the folder to preselect and, on True, the
// chosen one; a preselection that does not exist is emptied first, and
// directory stays as it is then on cancel. root is the folder the chooser
// starts from when nothing is preselected. The program's callers never ask
// for an edit box or files, so editBox and includeFiles are ignored.
bool SelectDirectory(const QString& caption, const QString& root, std::string& directory,
                     bool editBox = false, bool includeFiles = false,
                     bool newFolderButton = false);
