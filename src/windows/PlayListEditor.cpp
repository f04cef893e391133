/*
 * A playlist editing frame. items_ runs parallel to ListBox, row i showing items_[i], and every
 * edit updates both and calls Changed to notify OnChange. Adding and replacing go through the
 * shared OpenSoundFile chooser. Playback chains through the one global Player: PlayLine plays a
 * row and sets OnComplete to PlayNext, which moves to the next row until the last, then calls
 * OnEnd. gChainOwner records which frame's chain holds OnComplete, so a frame being destroyed
 * detaches it. ConnectPlayerToWindowThread sends the player's wake-ups to the application's event
 * loop.
 */
#include "windows/PlayListEditor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "media/PlaySound.h"
#include "model/FileSys.h"
#include "model/PlsFile.h"
#include "windows/OpenSoundFile.h"
#include "windows/WorkFolder.h"

void ConnectPlayerToWindowThread() {
  static TSimplePlayer* connected = nullptr;
  // The static remembers the player already hooked, so each Player instance is connected once,
  // however many frames are made.
  if (!Player || connected == Player) return;
  connected = Player;
  Player->SetWakeUp([] {
    // The queued call runs ProcessEvents inside qApp's event loop, and Player is checked again
    // because it may be gone by the time the call runs.
    QMetaObject::invokeMethod(
        qApp, [] { if (Player) Player->ProcessEvents(); }, Qt::QueuedConnection);
  });
}

namespace {

// The frame whose chain the player's OnComplete drives now.
TfPlayListEditor* gChainOwner = nullptr;

QToolButton* ToolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& hint,
                        const char* name) {
  auto* b = new QToolButton(parent);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolTip(hint);
  b->setObjectName(name);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TfPlayListEditor::TfPlayListEditor(QWidget* parent) : QWidget(parent) {
  Label = new QLabel(tr("Список воспроизведения:"), this);
  ListBox = new QListWidget(this);
  ListBox->setObjectName("ListBox");
  ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  btnAdd = ToolButton(this, QStyle::SP_FileDialogNewFolder, tr("Добавить"), "btnAdd");
  btnDel = ToolButton(this, QStyle::SP_TrashIcon, tr("Удалить"), "btnDel");
  btnUp = ToolButton(this, QStyle::SP_ArrowUp, tr("Вверх"), "btnUp");
  btnDown = ToolButton(this, QStyle::SP_ArrowDown, tr("Вниз"), "btnDown");
  btnPlay = ToolButton(this, QStyle::SP_MediaPlay, tr("Проиграть"), "btnPlay");
  btnStop = ToolButton(this, QStyle::SP_MediaStop, tr("Стоп"), "btnStop");
  btnSave = ToolButton(this, QStyle::SP_DialogSaveButton, tr("Сохранить список воспроизведения"),
                       "btnSave");
  // Replaces the style icon with the theme's icon, falling back to the style's file icon.
  btnAdd->setIcon(QIcon::fromTheme("list-add", style()->standardIcon(QStyle::SP_FileIcon)));
  connect(btnAdd, &QToolButton::clicked, this, &TfPlayListEditor::actAdd);
  connect(btnDel, &QToolButton::clicked, this, &TfPlayListEditor::actDel);
  connect(btnUp, &QToolButton::clicked, this, &TfPlayListEditor::actUp);
  connect(btnDown, &QToolButton::clicked, this, &TfPlayListEditor::actDown);
  connect(btnPlay, &QToolButton::clicked, this, &TfPlayListEditor::actPlay);
  connect(btnStop, &QToolButton::clicked, this, &TfPlayListEditor::actStop);
  connect(btnSave, &QToolButton::clicked, this, &TfPlayListEditor::actSavePlaylist);
  connect(ListBox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { ReplaceLine(ListBox->row(item)); });

  auto* tools = new QHBoxLayout;
  tools->setSpacing(0);
  for (QToolButton* b : {btnAdd, btnDel, btnUp, btnDown, btnPlay, btnStop, btnSave})
    tools->addWidget(b);
  tools->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Label);
  layout->addLayout(tools);
  layout->addWidget(ListBox, 1);
  ConnectPlayerToWindowThread();
}

TfPlayListEditor::~TfPlayListEditor() {
  // Only the frame that owns the chain clears OnComplete; otherwise the player would call PlayNext
  // on a destroyed frame.
  if (gChainOwner != this) return;
  gChainOwner = nullptr;
  if (Player) Player->OnComplete = nullptr;
}

void TfPlayListEditor::SetCaption(const QString& caption) { Label->setText(caption); }

void TfPlayListEditor::SetList(const TPlayList& list) {
  // Copies the list's item handles, then rebuilds every row from them.
  items_ = list.Items();
  Fill();
}

TPlayList TfPlayListEditor::GetList() const {
  TPlayList list;
  for (const auto& item : items_) list.AddItem(item);
  return list;
}

void TfPlayListEditor::Fill() {
  ListBox->clear();
  for (const auto& item : items_) ListBox->addItem(ToQString(item->GetText()));
}

void TfPlayListEditor::Changed() {
  if (OnChange) OnChange();
}

// Keeps items_ and the rows in step; it does not call Changed, which callers do once.
void TfPlayListEditor::Append(const TPlaylistItemPtr& item) {
  items_.push_back(item);
  ListBox->addItem(ToQString(item->GetText()));
}

void TfPlayListEditor::AddFile(const std::string& name) {
  std::vector<TPlaylistItemPtr> added;
  // AddChosenName may yield zero or more items for one name, and each is appended.
  AddChosenName(name, WorkFolder(), added);
  for (const auto& item : added) Append(item);
}

void TfPlayListEditor::actAdd() {
  TOpenSoundFile& chooser = OpenSoundFile();
  // OK without a new choice adds nothing, not the last run's choice.
  chooser.SetFileName("");
  if (!chooser.Execute(AllowCurrent, AllowNext, true)) return;
  // Takes at most as many names as Files holds, even if FileCount says more.
  const int count = std::min<int>(chooser.FileCount(), chooser.Files().size());
  for (int i = 0; i < count; ++i) AddFile(chooser.Files()[i]);
  Changed();
}

void TfPlayListEditor::actDel() {
  if (ListBox->count() == 0) return;
  // With no selection, Delete removes the first row.
  if (ListBox->selectedItems().isEmpty()) ListBox->item(0)->setSelected(true);
  // Going from the bottom keeps the lower indices valid while erasing: with rows 1 and 3 selected,
  // row 3 goes first, then row 1.
  for (int row = ListBox->count() - 1; row >= 0; --row) {
    if (!ListBox->item(row)->isSelected()) continue;
    delete ListBox->takeItem(row);
    items_.erase(items_.begin() + row);
  }
  Changed();
}

void TfPlayListEditor::actUp() {
  const int row = ListBox->currentRow();
  if (row < 1) return;
  // For example, row 2 swaps items 2 and 1, its line is reinserted at 1, and that line stays
  // current.
  std::swap(items_[row], items_[row - 1]);
  ListBox->insertItem(row - 1, ListBox->takeItem(row));
  ListBox->setCurrentRow(row - 1);
  Changed();
}

void TfPlayListEditor::actDown() {
  const int row = ListBox->currentRow();
  // The last row and no current row cannot move down.
  if (row < 0 || row >= ListBox->count() - 1) return;
  std::swap(items_[row], items_[row + 1]);
  ListBox->insertItem(row + 1, ListBox->takeItem(row));
  ListBox->setCurrentRow(row + 1);
  Changed();
}

void TfPlayListEditor::ReplaceLine(int row) {
  if (row < 0 || row >= ListBox->count()) return;
  TOpenSoundFile& chooser = OpenSoundFile();
  chooser.SetFileName("");
  if (!chooser.Execute(AllowCurrent, AllowNext, false)) return;
  if (chooser.FileCount() < 1 || chooser.Files().empty() || chooser.Files()[0].empty()) return;
  const std::string& name = chooser.Files()[0];
  // Stop-name tokens are stored as they are, and files are made relative to the working folder.
  TPlaylistItemPtr item = IsStopNameChoice(name)
                              ? TPlaylistItem::Create(name)
                              : TPlaylistItem::CreateFile(RelativeToWorkFolder(name));
  items_[row] = item;
  ListBox->item(row)->setText(ToQString(item->GetText()));
  Changed();
}

void TfPlayListEditor::PlayLine(int row) {
  ListBox->setCurrentRow(row);
  Player->Stop();
  // The item's file is resolved against the working folder, and items with no file give an empty
  // path.
  const std::string file = AbsoluteInWorkFolder(items_[row]->GetFileName());
  // An item without a file to play ends the chain here, quietly: no end of
  // playback would ever come for it.
  if (file.empty() || !fsys::FileExists(file)) {
    if (gChainOwner == this) gChainOwner = nullptr;
    return;
  }
  gChainOwner = this;
  // The callback captures this, which is why the destructor and gChainOwner exist.
  Player->OnComplete = [this](TSimplePlayer*) { PlayNext(); };
  Player->Play(file);
}

void TfPlayListEditor::actPlay() {
  if (!Player || items_.empty()) return;
  PlayLine(0);
}

void TfPlayListEditor::PlayNext() {
  // The chain follows the list's current row, so if the user moves the current row during
  // playback, the next item played is the one after that row.
  const int row = ListBox->currentRow();
  if (row < 0 || row >= ListBox->count() - 1) {
    Player->OnComplete = nullptr;
    gChainOwner = nullptr;
    if (OnEnd) OnEnd();
    return;
  }
  PlayLine(row + 1);
}

void TfPlayListEditor::actStop() {
  if (gChainOwner == this) gChainOwner = nullptr;
  // Player may be null when no player exists.
  if (Player) Player->Stop();
}

void TfPlayListEditor::actSavePlaylist() {
  TFileDialogParams params;
  params.Caption = tr("Сохранить список воспроизведения");
  params.Dir = QString::fromStdString(fsys::NativePath(WorkFolder()).string());
  params.Filter = tr("Списки воспроизведения (*.pls)|*.pls");
  params.DefaultExt = "pls";
  const QString chosen = Dialogs().SaveFile(this, params);
  if (chosen.isEmpty()) return;
  // The save dialog has asked before naming an existing file.
  const std::string path = fsys::ProgramPath(chosen.toStdString());
  std::string error;
  if (!SavePlsFile(path, items_, &error))
    Dialogs().Message(this, TMsgKind::Error, tr("Ошибка"), ToQString(error), TMsgButtons::Ok);
}
