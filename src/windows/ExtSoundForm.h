// The extra sounds of a route: the playlists of the external speakers for
// the forward and the backward passage, edited in two playlist frames.
#pragma once

#include <QDialog>

#include "model/PlayList.h"

class TfPlayListEditor;
class QPushButton;

class TfrmExtSound : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExtSound(QWidget* parent = nullptr);

  // Shows the two playlists; on OK (True) they take the frames' lists.
  bool Execute(TPlayList& forward, TPlayList& backward);

  TfPlayListEditor* fPlayListEditor0 = nullptr;
  TfPlayListEditor* fPlayListEditor1 = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
