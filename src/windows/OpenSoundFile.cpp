/*
 * A sound chooser built on TFileChooserBase. It adds seven exclusive radio buttons: rb[0] picks a
 * disk file, rb[1..6] the current or next stop name in three languages. It also adds a speech
 * synthesis button. Choices land in the base's Selection(). A file fills FileName and Files from
 * the list, while a ticked stop name replaces Files with its single ":C"-style token and sets the
 * label. SetFileName, SelectionTaken and ChoiceClicked each reapply a ticked stop name, so callers
 * read it rather than the highlighted file. OpenSoundFile keeps one instance for the whole run.
 */
#include "windows/OpenSoundFile.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "media/PlaySound.h"
#include "model/FileSys.h"
#include "windows/TtsForm.h"
#include "windows/WorkFolder.h"

namespace {

// The captions and labels are only marked for translation here; they are translated where they are
// used.
struct TChoice {
  const char* Caption;
  const char* Name;   // what the playlist gets
  const char* Label;  // what the selection label says
};
// Entry i belongs to rb[i + 1]. Even entries are current-stop choices and odd ones next-stop
// choices, which Execute relies on to hide them by allowCurrent and allowNext.
const TChoice kChoices[] = {
    {QT_TRANSLATE_NOOP("TOpenSoundFile", "Те&кущая остановка"), ":C",
     QT_TRANSLATE_NOOP("TOpenSoundFile", " Текущая остановка")},
    {QT_TRANSLATE_NOOP("TOpenSoundFile", "&Следующая остановка"), ":N",
     QT_TRANSLATE_NOOP("TOpenSoundFile", " Следующая остановка")},
    {QT_TRANSLATE_NOOP("TOpenSoundFile", "Текущая &2-й язык"), ":C2",
     QT_TRANSLATE_NOOP("TOpenSoundFile", " Текущая остановка")},
    {QT_TRANSLATE_NOOP("TOpenSoundFile", "Следующая 2-й я&зык"), ":N2",
     QT_TRANSLATE_NOOP("TOpenSoundFile", " Следующая остановка")},
    {QT_TRANSLATE_NOOP("TOpenSoundFile", "Текущая &3-й язык"), ":C3",
     QT_TRANSLATE_NOOP("TOpenSoundFile", " Текущая остановка")},
    {QT_TRANSLATE_NOOP("TOpenSoundFile", "Следующая 3-й &язык"), ":N3",
     QT_TRANSLATE_NOOP("TOpenSoundFile", " Следующая остановка")},
};

void StopPlayer() {
  if (Player) Player->Stop();
}

}  // namespace

TOpenSoundFile::TOpenSoundFile(QWidget* parent) : TFileChooserBase(parent) {
  setWindowTitle(tr("Выберите звуковое сообщение"));
  resize(782, 470);
  cbExtFilter->addItems({"*.mp3", "*.wav"});
  cbExtFilter->setCurrentIndex(0);

  QWidget* splitter = TreeAndList();

  rb[0] = new QRadioButton(tr("&Файл с диска"), this);
  rb[0]->setChecked(true);
  ChoicePanel = new QGroupBox(this);
  auto* grid = new QGridLayout(ChoicePanel);
  // Current-stop choices go in column 0 and next-stop choices in column 1. For example, i = 3
  // gives row 1, column 1, the next stop in the second language, named rb5.
  for (int i = 0; i < 6; ++i) {
    rb[i + 1] = new QRadioButton(QCoreApplication::translate("TOpenSoundFile", kChoices[i].Caption),
                                 ChoicePanel);
    rb[i + 1]->setObjectName(QString("rb%1").arg(i + 2));
    grid->addWidget(rb[i + 1], i / 2, i % 2);
  }
  rb[0]->setObjectName("rb1");
  // rb1 lies outside the panel: one group makes the seven exclusive.
  auto* group = new QButtonGroup(this);
  for (QRadioButton* b : rb) group->addButton(b);
  // clicked fires only for user clicks, not when setChecked is called from code.
  for (QRadioButton* b : rb) connect(b, &QRadioButton::clicked, this, &TOpenSoundFile::ChoiceClicked);

  btnGenerate = new QPushButton(tr("Синтез &речи"), this);
  btnGenerate->setObjectName("btnGenerate");
  connect(btnGenerate, &QPushButton::clicked, this, &TOpenSoundFile::Generate);
  MakeOkCancel(btnOk, btnCancel);

  auto* choices = new QVBoxLayout;
  choices->addWidget(rb[0]);
  choices->addWidget(ChoicePanel);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnGenerate);
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(choices, 1);
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addWidget(lblSel);
  layout->addLayout(bottom);
  lblSel->setText(tr(" Выбран файл: "));
}

std::vector<std::string> TOpenSoundFile::Masks() const {
  // The chosen extension is listed together with playlists.
  return {FromQString(cbExtFilter->currentText()), "*.pls"};
}

bool TOpenSoundFile::Execute(bool allowCurrent, bool allowNext, bool multiSelect) {
  for (int i = 0; i < 6; ++i) rb[i + 1]->setVisible(i % 2 == 0 ? allowCurrent : allowNext);
  ChoicePanel->setVisible(allowCurrent || allowNext);
  // A stop-name choice this caller does not offer is not left chosen.
  const bool choiceHidden = std::any_of(rb.begin() + 1, rb.end(), [&](QRadioButton* b) {
    return b->isChecked() && !b->isVisibleTo(this);
  });
  if (!ChoicePanel->isVisibleTo(this) || choiceHidden) {
    rb[0]->setChecked(true);
    RefreshSelectionLabel();
  }
  SetMultiSelect(multiSelect);
  ResetFilters();
  const bool ok = Dialogs().Exec(*this) == QDialog::Accepted;
  // Ends any playback started by clicking files while the dialog was open.
  StopPlayer();
  if (!ok) Selection().FileName.clear();
  return ok;
}

void TOpenSoundFile::SetFileName(const std::string& fileName) {
  Selection().FileName = fileName;
  Selection().Files = {fileName};
  // An empty name gives FileCount 0, so OK without a new pick yields no files.
  Selection().FileCount = fileName.empty() ? 0 : 1;
  HighlightFile(fileName);
  RefreshSelectionLabel();
  // A ticked stop name overrides the file just set.
  if (const int choice = TickedChoice(); choice >= 0) TakeChoice(choice);
}

int TOpenSoundFile::TickedChoice() const {
  for (int i = 0; i < 6; ++i)
    if (rb[i + 1] && rb[i + 1]->isChecked()) return i;  // null while the window is made
  return -1;
}

// Only Files, FileCount and the label change; FileName keeps the last file.
void TOpenSoundFile::TakeChoice(int choice) {
  Selection().FileCount = 1;
  Selection().Files = {kChoices[choice].Name};
  lblSel->setText(QCoreApplication::translate("TOpenSoundFile", kChoices[choice].Label));
}

void TOpenSoundFile::SelectionTaken(bool chosen) {
  // A file picked in the list switches back to rb[0] and plays that file at once.
  if (chosen) {
    rb[0]->setChecked(true);
    if (Player) Player->Play(FileName());
  } else if (const int choice = TickedChoice(); choice >= 0) {
    TakeChoice(choice);  // a ticked stop name stays the choice
  }
}

void TOpenSoundFile::ChoiceClicked() {
  StopPlayer();
  if (const int choice = TickedChoice(); choice >= 0)
    TakeChoice(choice);
  else
    TakeSelection(false);  // back to the files the list highlights
}

void TOpenSoundFile::Generate() {
  TDir* dir = ShownFolder();
  // Synthesis needs a shown folder to write into.
  if (!dir) return;
  std::string result;
  if (!TTTSForm::Run(this, "", fsys::ExtractFileName(FileName()),
                     fsys::IncludeTrailingBackslash(dir->FullName), result) ||
      result.empty())
    return;
  // rb[0] is ticked before SetFileName, so TickedChoice returns -1 and the new file is not
  // overridden by a stop name.
  rb[0]->setChecked(true);
  ShowFolder();  // the new file's line, to be highlighted
  SetFileName(result);
}

TOpenSoundFile& OpenSoundFile() {
  // The QPointer goes null if the chooser is deleted, so the next call makes a new one.
  static QPointer<TOpenSoundFile> chooser;
  if (!chooser) {
    chooser = new TOpenSoundFile;
    chooser->SetRootDir(WorkFolder());
    // Widgets go before the application does.
    qAddPostRoutine([] { delete chooser.data(); });
  }
  return *chooser;
}
