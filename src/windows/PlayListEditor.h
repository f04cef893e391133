// The playlist frame of the route editor and of the template, schedule,
// message and extra sound dialogs: a list of playlist items with add,
// delete, move, play through the program's player, stop, and save as a
// ".pls" file. OnChange fires after the user's changes only; an owner that
// fills the frame in code (SetList) is not told.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/PlayList.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class TfPlayListEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TfPlayListEditor(QWidget* parent = nullptr);
  ~TfPlayListEditor() override;

  void SetList(const TPlayList& list);
  TPlayList GetList() const;
  const std::vector<TPlaylistItemPtr>& Items() const { return items_; }
  void SetCaption(const QString& caption);

  void SetOnChange(std::function<void()> handler) { OnChange = std::move(handler); }
  std::function<void()> OnChange;
  std::function<void()> OnEnd;  // the playback chain reached the last line
  bool AllowCurrent = false;
  bool AllowNext = false;

  // The user's actions; each ends by firing OnChange.
  void actAdd();
  // Appends what a name chosen in the sound chooser stands for (".pls"
  // lists expanded); no OnChange of its own.
  void AddFile(const std::string& name);
  void actDel();
  void actUp();
  void actDown();
  void actPlay();
  void actStop();
  void actSavePlaylist();
  // The chooser replaces the line's item.
  void ReplaceLine(int row);

  QLabel* Label = nullptr;
  QListWidget* ListBox = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnDel = nullptr;
  QToolButton* btnUp = nullptr;
  QToolButton* btnDown = nullptr;
  QToolButton* btnPlay = nullptr;
  QToolButton* btnStop = nullptr;
  QToolButton* btnSave = nullptr;

 private:
  void Fill();
  void Changed();
  void PlayNext();
  void PlayLine(int row);
  void Append(const TPlaylistItemPtr& item);

  std::vector<TPlaylistItemPtr> items_;
};

// Lets the player's end-of-playback events reach the window thread: the
// player's wake-up schedules its ProcessEvents there. Safe to call again.
void ConnectPlayerToWindowThread();
