// The sound file chooser of every playlist editor: the working folder's tree,
// its sound files and ".pls" lists under an extension and a piece of the
// name, playback on click, a speech button, and, when the caller allows them,
// the current or next stop's name sound instead of a file. One chooser lives
// for the whole run and keeps its tree, filters and last choice.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "windows/FileChooserBase.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

class TOpenSoundFile : public TFileChooserBase {
  Q_OBJECT
 public:
  explicit TOpenSoundFile(QWidget* parent = nullptr);

  // Runs the chooser modally; True on OK. The stop-name choices are offered
  // as allowed; several files only with multiSelect. The player is stopped
  // afterwards; Cancel empties FileName.
  bool Execute(bool allowCurrent, bool allowNext, bool multiSelect);
  // The file the chooser starts from (program path), as a caller knows it;
  // its line is highlighted when the list shows it ("" highlights nothing).
  void SetFileName(const std::string& fileName);

  const std::string& FileName() const { return Selection().FileName; }
  // The chosen names: FileCount of Files are taken.
  int FileCount() const { return Selection().FileCount; }
  const std::vector<std::string>& Files() const { return Selection().Files; }

  // rb[0] is "Файл с диска", rb[1]..rb[6] the stop-name choices rb2..rb7.
  std::array<QRadioButton*, 7> rb{};
  QGroupBox* ChoicePanel = nullptr;
  QPushButton* btnGenerate = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  std::vector<std::string> Masks() const override;
  bool FilesOnly() const override { return true; }
  void SelectionTaken(bool chosen) override;

 private:
  void ChoiceClicked();
  // The ticked stop-name choice (0..5), -1 for the file.
  int TickedChoice() const;
  // The ticked stop name is what callers take.
  void TakeChoice(int choice);
  void Generate();
};

// The program's chooser, made on first use over the working folder.
TOpenSoundFile& OpenSoundFile();
