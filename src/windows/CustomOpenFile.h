// The general file chooser: a folder tree below one root folder, the chosen
// folder's sub-folders and files under a mask and a piece of the name, one
// or several files picked. The caller sets the root, runs Execute and reads
// the selection (keeping the paths that name existing files).
#pragma once

#include "windows/FileChooserBase.h"

class QPushButton;

class TCustomOpenFile : public TFileChooserBase {
  Q_OBJECT
 public:
  explicit TCustomOpenFile(QWidget* parent = nullptr);

  // Runs the chooser modally; True on OK. Cancel empties the chosen file.
  bool Execute(bool multiSelect);

  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
