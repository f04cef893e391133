/*
 * Edits two playlists side by side, one for each direction, in two playlist frames. Execute loads
 * both frames from the caller's lists. The callback passed to RunModal copies both frame lists
 * back to the caller's lists together.
 */
#include "windows/ExtSoundForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DialogService.h"
#include "windows/PlayListEditor.h"

TfrmExtSound::TfrmExtSound(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Внешние динамики"));
  fPlayListEditor0 = new TfPlayListEditor(this);
  fPlayListEditor0->SetCaption(tr("Прямое направление:"));
  fPlayListEditor1 = new TfPlayListEditor(this);
  fPlayListEditor1->SetCaption(tr("Обратное направление:"));
  btnOk = new QPushButton(tr("&Сохранить и выйти"), this);
  btnCancel = new QPushButton(tr("&Выйти без сохранения"), this);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* frames = new QHBoxLayout;
  frames->addWidget(fPlayListEditor0);
  frames->addWidget(fPlayListEditor1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(frames, 1);
  layout->addLayout(buttons);
  resize(640, 360);
}

bool TfrmExtSound::Execute(TPlayList& forward, TPlayList& backward) {
  fPlayListEditor0->SetList(forward);
  fPlayListEditor1->SetList(backward);
  // Both directions are written by the same callback, so the caller's two lists are either both
  // replaced or both left unchanged.
  return RunModal(*this, [&] {
    forward = fPlayListEditor0->GetList();
    backward = fPlayListEditor1->GetList();
  });
}
