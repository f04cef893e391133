/*
 * Edits a working copy of a video playlist in a list box whose rows stay aligned with the copy's
 * items by index. The add buttons pick files through ChooseFiles below the video or image folder,
 * turn each accepted file into a list line and insert it where the list places it. Delete, move
 * and load change the copy and then rebuild the rows with Refill, keeping the selection where
 * possible. Saving and loading use text list files in the working folder. EditVideoPlayList runs a
 * fresh window for one edit.
 */
#include "windows/EditVideoPlayList.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/FileSys.h"
#include "model/VideoListRules.h"
#include "model/uSetup.h"
#include "windows/CustomOpenFile.h"
#include "windows/KmlExportAction.h"

namespace {

const char* const kListFilter = "*.pls|*.pls";

// The text list files are chosen in, starting in the working folder.
TFileDialogParams ListFileParams(const QString& caption) {
  TFileDialogParams params;
  params.Caption = caption;
  // The dialog opens in the working folder, given as a native path.
  params.Dir = QString::fromStdString(fsys::NativePath(Setup->WorkDir).string());
  params.Filter = kListFilter;
  params.DefaultExt = "pls";
  return params;
}

}  // namespace

TfrmEditVideoPlayList::TfrmEditVideoPlayList(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QTr("Список видеофайлов"));
  setMinimumSize(425, 390);
  Chooser = new TCustomOpenFile(this);
  Chooser->SetRootDir(Setup->VideoDir);
  ChooseFiles = [this](QWidget*, const std::string& root) {
    // The chooser is re-rooted only when the root differs, so repeated adds from the same folder
    // skip SetRootDir.
    if (Chooser->GetRootPath() != root) Chooser->SetRootDir(root);
    std::vector<std::string> files;
    if (!Chooser->Execute(true)) return files;
    const TFileSelection& chosen = Chooser->Selection();
    // Only the first FileCount paths are taken, and never more than the vector holds; with
    // FileCount 2 and five stored paths, two files are returned.
    const auto count = std::min<std::size_t>(chosen.FileCount, chosen.Files.size());
    files.assign(chosen.Files.begin(), chosen.Files.begin() + count);
    return files;
  };
  lbPlaylist = new QListWidget(this);
  lbPlaylist->setObjectName("lbPlaylist");
  lbPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // A focused button does not become the default, so Enter does not press whichever button last
    // had the focus.
    b->setAutoDefault(false);
    return b;
  };
  btnAddVideo = button("btnAddVideo", QTr("&Добавить видео"));
  btnAddSlide = button("btnAddSlide", QTr("Добавить &слайд"));
  btnDel = button("btnDel", QTr("&Удалить"));
  btnMoveUp = button("btnMoveUp", QTr("Переместить в&верх"));
  btnMoveDown = button("btnMoveDown", QTr("Переместить в&низ"));
  btnPlay = button("btnPlay", QTr("&Проиграть"));
  btnSave = button("btnSave", QTr("Сохранить &как..."));
  btnLoad = button("btnLoad", QTr("Отк&рыть..."));
  btnOk = button("btnOk", QTr("&Ок"));
  btnCancel = button("btnCancel", QTr("О&тмена"));

  auto* layout = new QGridLayout(this);
  layout->addWidget(lbPlaylist, 0, 0);
  auto* side = new QVBoxLayout;
  for (QPushButton* b :
       {btnAddVideo, btnAddSlide, btnDel, btnMoveUp, btnMoveDown, btnPlay, btnSave, btnLoad})
    side->addWidget(b);
  side->addStretch();
  side->addWidget(btnOk);
  side->addWidget(btnCancel);
  layout->addLayout(side, 0, 1);

  connect(btnAddVideo, &QPushButton::clicked, this, [this] { Add(false); });
  connect(btnAddSlide, &QPushButton::clicked, this, [this] { Add(true); });
  connect(btnDel, &QPushButton::clicked, this, &TfrmEditVideoPlayList::Delete);
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { Move(+1); });
  connect(btnPlay, &QPushButton::clicked, this, &TfrmEditVideoPlayList::Play);
  connect(btnSave, &QPushButton::clicked, this, &TfrmEditVideoPlayList::SaveAs);
  connect(btnLoad, &QPushButton::clicked, this, &TfrmEditVideoPlayList::Load);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmEditVideoPlayList::Execute(TVideoPlayList& list, bool isStop) {
  // Each run starts from the given list, so edits from a cancelled run do not carry over.
  list_ = list;
  stopList_ = isStop;
  Refill();
  return RunModal(*this, [&] { list = list_; });
}

void TfrmEditVideoPlayList::Refill(const std::vector<int>& selected) {
  lbPlaylist->clear();
  for (int i = 0; i < list_.Count(); ++i)
    lbPlaylist->addItem(ToQString(fsys::ExtractFileName(list_.GetItem(i)->FileName)));
  for (int i : selected)
    if (QListWidgetItem* item = lbPlaylist->item(i)) item->setSelected(true);
  // NoUpdate moves the current row without clearing the selection set just above.
  if (!selected.empty()) lbPlaylist->setCurrentRow(selected.front(), QItemSelectionModel::NoUpdate);
}

std::vector<int> TfrmEditVideoPlayList::SelectedLines() const {
  std::vector<int> lines;
  for (const QModelIndex& index : lbPlaylist->selectionModel()->selectedIndexes())
    lines.push_back(index.row());
  // Sorted ascending, because selectedIndexes gives no order and both Delete and Move rely on one.
  std::sort(lines.begin(), lines.end());
  return lines;
}

void TfrmEditVideoPlayList::Add(bool slide) {
  if (!ChooseFiles) return;
  const std::string root = slide ? Setup->ImagesDir : Setup->VideoDir;
  for (const std::string& file : ChooseFiles(this, root)) {
    // Files that do not exist are skipped silently. A refused file is reported, and the remaining
    // files are still added.
    if (!fsys::FileExists(file)) continue;
    if (const std::string refusal = VideoNameRefusal(file, root); !refusal.empty()) {
      Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), ToQString(refusal), TMsgButtons::Ok);
      continue;
    }
    const int at = list_.Add(VideoLineForFile(file, root, stopList_));
    // The list chooses the position of the new item, which may not be the end, so the row is
    // inserted at the same index to keep rows and items aligned.
    lbPlaylist->insertItem(at, ToQString(fsys::ExtractFileName(list_.GetItem(at)->FileName)));
  }
}

void TfrmEditVideoPlayList::Delete() {
  const std::vector<int> lines = SelectedLines();
  // Removing from the highest index down keeps the lower indexes valid: with rows 1 and 3
  // selected, 3 is removed first, then 1.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) list_.Remove(*it);
  Refill();
}

void TfrmEditVideoPlayList::Move(int delta) {
  std::vector<int> lines = SelectedLines();
  // MoveVideoBlock updates lines to the moved positions, so the moved rows stay selected; nothing
  // is rebuilt when the block cannot move.
  if (MoveVideoBlock(list_, lines, delta)) Refill(lines);
}

void TfrmEditVideoPlayList::Play() {
  const TVideoPlaylistItem* item = list_.GetItem(lbPlaylist->currentRow());
  // With no current row, or no item returned for it, nothing is played.
  if (!item) return;
  // The stored name is resolved against the video or image folder before the file is opened with
  // the desktop.
  const std::string path = VideoItemPath(item->FileName, Setup->VideoDir, Setup->ImagesDir);
  if (fsys::FileExists(path))
    OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(fsys::NativePath(path).string())));
}

void TfrmEditVideoPlayList::SaveAs() {
  const QString chosen = Dialogs().SaveFile(this, ListFileParams(QTr("Сохранить как...")));
  if (chosen.isEmpty()) return;
  std::string error;
  // The native path the dialog returns is converted to the program's path form before writing.
  if (!SaveVideoListFile(fsys::ProgramPath(chosen.toStdString()), list_, &error))
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), ToQString(error), TMsgButtons::Ok);
}

void TfrmEditVideoPlayList::Load() {
  const QStringList chosen = Dialogs().OpenFiles(this, ListFileParams(QTr("Открыть...")), false);
  if (chosen.isEmpty()) return;
  std::string error;
  // Only the first chosen file is read. The rows are rebuilt whether or not loading succeeded.
  if (!LoadVideoListFile(fsys::ProgramPath(chosen.front().toStdString()), list_, &error))
    Dialogs().Message(this, TMsgKind::Error, QTr("Ошибка"), ToQString(error), TMsgButtons::Ok);
  Refill();
}

bool EditVideoPlayList(QWidget* parent, TVideoPlayList& list, bool isStop) {
  // A new window, and with it a new chooser, is built for each call and destroyed when the call
  // returns.
  TfrmEditVideoPlayList form(parent);
  return form.Execute(list, isStop);
}
