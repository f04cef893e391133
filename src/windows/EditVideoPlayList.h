// The video playlist dialog: the video files and slides shown on the cabin
// screen for a route or one stop, added from the video or image folder,
// reordered, removed, tried out with the desktop, saved and loaded as text.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "model/VideoPlayList.h"

class QListWidget;
class TCustomOpenFile;
class QPushButton;

class TfrmEditVideoPlayList : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmEditVideoPlayList(QWidget* parent = nullptr);

  // Edits a copy of list; list takes the copy only on OK. isStop: the list
  // belongs to a stop (added files get the whole-year schedule).
  bool Execute(TVideoPlayList& list, bool isStop);

  // The file chooser of the add buttons: files picked below a root folder
  // (program paths), several allowed; empty when cancelled. The window's own
  // chooser unless replaced.
  std::function<std::vector<std::string>(QWidget*, const std::string& root)> ChooseFiles;

  const TVideoPlayList& List() const { return list_; }

  TCustomOpenFile* Chooser;
  QListWidget* lbPlaylist;
  QPushButton* btnAddVideo;
  QPushButton* btnAddSlide;
  QPushButton* btnDel;
  QPushButton* btnMoveUp;
  QPushButton* btnMoveDown;
  QPushButton* btnPlay;
  QPushButton* btnSave;
  QPushButton* btnLoad;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 private:
  void Refill(const std::vector<int>& selected = {});
  std::vector<int> SelectedLines() const;
  void Add(bool slide);
  void Delete();
  void Move(int delta);
  void Play();
  void SaveAs();
  void Load();

  TVideoPlayList list_;
  bool stopList_ = false;
};

bool EditVideoPlayList(QWidget* parent, TVideoPlayList& list, bool isStop);
