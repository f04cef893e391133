/*
 * A dialog for the settings' templates: one sound playlist for each of the four stop events, one
 * template for each board of non-zero length, and the language count and pause. Execute reloads
 * Setup and Fill copies it into the editors and into templates_, a working copy of
 * Setup->Templates that the board frames point into. On OK, Store writes everything back and saves
 * the file; on any other close, Setup is loaded again, so edits made in memory are dropped. Outer
 * boards use TfTabloTempl, whose radios and checks map to a TTabloChoice; inner boards use
 * TfInnerTabloTempl, whose buttons open the language text editor for one event.
 */
#include "windows/TemplateConfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdint>
#include <memory>
#include <string>

#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"
#include "model/TabloOptions.h"
#include "windows/LanguagesTemplates.h"
#include "windows/NumberBox.h"
#include "windows/PlayListEditor.h"
#include "windows/TabloColors.h"

namespace {

// The stop events, as the sound template tabs name them.
const char* const kEventCaptions[] = {QT_TR_NOOP("Отправка к остановке"),
                                      QT_TR_NOOP("Приближение к остановке"),
                                      QT_TR_NOOP("Остановка"), QT_TR_NOOP("Конечная остановка")};
// The same as the inner board's buttons, each with its Alt letter.
const char* const kEventButtons[] = {QT_TR_NOOP("От&правка к остановке"),
                                     QT_TR_NOOP("При&ближение к остановке"),
                                     QT_TR_NOOP("Ост&ановка"), QT_TR_NOOP("&Конечная остановка")};

// A group of two choices, item 0 and item 1.
QGroupBox* TwoChoices(QWidget* parent, const char* name, const QString& caption,
                      const QString& item0, const QString& item1, QButtonGroup*& group) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(name);
  // The group is owned by the box, and each button's id equals its item index, so checkedId gives
  // 0 or 1 directly as the TTabloChoice items hold them.
  group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < 2; ++i) {
    auto* rb = new QRadioButton(i == 0 ? item0 : item1, box);
    group->addButton(rb, i);
    layout->addWidget(rb);
  }
  return box;
}

}  // namespace

// ---------------------------------------------------------------- outer board

TfTabloTempl::TfTabloTempl(QWidget* parent) : QWidget(parent) {
  kinds_ = new QButtonGroup(this);
  auto radio = [this](const char* name, const QString& text, TTabloKind kind) {
    auto* rb = new QRadioButton(text, this);
    rb->setObjectName(name);
    // The button id is the TTabloKind value, so Choice can turn checkedId straight back into a
    // kind.
    kinds_->addButton(rb, int(kind));
    return rb;
  };
  rbStartAndEnd = radio("rbStartAndEnd", QTr("Выводить начальную &и конечную остановки"),
                        TTabloKind::StartAndEnd);
  rbEndOnly = radio("rbEndOnly", QTr("Выводить &конечную остановку"), TTabloKind::EndOnly);
  rbNumberOnly =
      radio("rbNumberOnly", QTr("Выводить только &номер маршрута"), TTabloKind::NumberOnly);
  rbList = radio("rbList", QTr("Выводить &список остановок"), TTabloKind::List);
  rbStartAndEndHS = radio("rbStartAndEndHS", QTr("Выводить начальную и конечную (&бегущая строка)"),
                          TTabloKind::StartAndEndRunning);
  rgEndStop = TwoChoices(this, "rgEndStop", QTr("Конечная остановка"),
                         QTr("Выводить конечную остановку в &первой строке"),
                         QTr("Выводить список остановок в &две строки"), endStop_);
  rgScrolling = TwoChoices(this, "rgScrolling", QTr("Список остановок"),
                           QTr("Выводить список бе&гущей строкой"),
                           QTr("Выводить список скро&ллингом"), scrolling_);
  rgType =
      TwoChoices(this, "rgType", QTr("Тип списка остановок"),
                 QTr("Выводить &все остановки маршрута"), QTr("Выводить клю&чевые остановки"), type_);
  cbTime = new QCheckBox(QTr("Выводить вре&мя и дату"), this);
  cbTime->setObjectName("cbTime");
  cbNumber = new QCheckBox(QTr("Выводить номер ма&ршрута"), this);
  cbNumber->setObjectName("cbNumber");
  Button1 = new QPushButton(QTr("Настройка &цветов"), this);
  Button1->setObjectName("Button1");

  auto* layout = new QGridLayout(this);
  int row = 0;
  // The rows are laid out in a different order from the one the buttons were made in; the ids, not
  // the positions, carry the kinds.
  for (QWidget* w : {static_cast<QWidget*>(rbNumberOnly), static_cast<QWidget*>(rbEndOnly),
                     static_cast<QWidget*>(rbStartAndEnd), static_cast<QWidget*>(rbStartAndEndHS),
                     static_cast<QWidget*>(rbList)})
    layout->addWidget(w, row++, 0, 1, 2);
  layout->addWidget(rgScrolling, row, 0);
  layout->addWidget(rgType, row++, 1);
  layout->addWidget(rgEndStop, row++, 0, 1, 2);
  layout->addWidget(cbTime, row++, 0, 1, 2);
  layout->addWidget(cbNumber, row++, 0, 1, 2);
  layout->addWidget(Button1, row, 1, Qt::AlignRight);
  layout->setRowStretch(row, 1);

  // button(id) gives null for an id with no button, so a choice must name one of the five kinds
  // and items 0 or 1. The default choice gives every group a checked button before any template is
  // attached.
  SetChoice({});
  // idClicked fires on user clicks, not on setChecked, so SetChoice does not run KindChosen.
  connect(kinds_, &QButtonGroup::idClicked, this, &TfTabloTempl::KindChosen);
  // Of the groups, only the kind and the scrolling choice can change which controls are enabled,
  // so only they are connected.
  connect(scrolling_, &QButtonGroup::idClicked, this, &TfTabloTempl::UpdateControls);
  connect(Button1, &QPushButton::clicked, this, &TfTabloTempl::EditColors);
}

void TfTabloTempl::Attach(int board, TScriptTemplate& t) {
  board_ = board;
  // The frame keeps a pointer into the dialog's templates_; Fill attaches every frame again on
  // each visit.
  template_ = &t;
  SetChoice(ChoiceFromTemplate(t));
}

void TfTabloTempl::SetChoice(const TTabloChoice& c) {
  kinds_->button(int(c.Kind))->setChecked(true);
  endStop_->button(c.EndStopItem)->setChecked(true);
  scrolling_->button(c.ScrollingItem)->setChecked(true);
  type_->button(c.TypeItem)->setChecked(true);
  cbTime->setChecked(c.Time);
  cbNumber->setChecked(c.Number);
  UpdateControls();
}

TTabloChoice TfTabloTempl::Choice() const {
  TTabloChoice c;
  c.Kind = TTabloKind(kinds_->checkedId());
  c.EndStopItem = endStop_->checkedId();
  c.ScrollingItem = scrolling_->checkedId();
  c.TypeItem = type_->checkedId();
  c.Time = cbTime->isChecked();
  c.Number = cbNumber->isChecked();
  return c;
}

void TfTabloTempl::KindChosen(int kind) {
  TTabloChoice c = Choice();
  // ChooseKind may change the route number check for the new kind; only that check is copied back,
  // and the other controls keep what the user set.
  ChooseKind(c, TTabloKind(kind));
  cbNumber->setChecked(c.Number);
  UpdateControls();
}

void TfTabloTempl::UpdateControls() {
  const TTabloEnables e = ChoiceEnables(Choice());
  rgScrolling->setEnabled(e.Scrolling);
  rgType->setEnabled(e.Type);
  cbTime->setEnabled(e.Time);
  rgEndStop->setEnabled(e.EndStop);
}

void TfTabloTempl::EditColors() {
  // Before Attach there is no template to colour, so the button does nothing.
  if (!template_) return;
  TTabloColors colors(this);
  // The colours go into the working copy that Store later writes, and TTabloColors also puts them
  // into the settings and saves at once.
  colors.Execute(board_, *template_);
}

// ---------------------------------------------------------------- inner board

TfInnerTabloTempl::TfInnerTabloTempl(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  // Each button captures its own event index, 0 to kTemplateEvents-1, and edits that event's texts
  // in the attached template.
  for (int tag = 0; tag < kTemplateEvents; ++tag) {
    Buttons[tag] = new QPushButton(QTr(kEventButtons[tag]), this);
    layout->addWidget(Buttons[tag]);
    connect(Buttons[tag], &QPushButton::clicked, this, [this, tag] {
      if (!template_) return;
      TfrmLanguagesTemplates texts(this);
      texts.Execute(*template_, tag);
    });
  }
  layout->addStretch();
}

// ---------------------------------------------------------------- the dialog

TfrmTemplateConfig::TfrmTemplateConfig(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QTr("Настройка шаблонов"));
  setMinimumWidth(680);  // the four sound tabs side by side
  BusStopSettings = new QTabWidget(this);
  BusStopSettings->setObjectName("BusStopSettings");
  // One playlist editor per stop event; tab i shows the caption of event i.
  for (int i = 0; i < TSoundTemplatesForEvents::kCount; ++i) {
    auto* frame = fPlayListEditors[i] = new TfPlayListEditor(BusStopSettings);
    frame->setObjectName(QString("fPlayListEditor%1").arg(i + 1));
    frame->AllowCurrent = true;
    frame->AllowNext = i == 2;  // "at the stop" also names the next stop
    BusStopSettings->addTab(frame, QTr(kEventCaptions[i]));
  }
  TabloTemplates = new QTabWidget(this);
  TabloTemplates->setObjectName("TabloTemplates");
  for (int b = 0; b < kBoardCount; ++b) {
    // Boards of length 0 get no tab and no frame; Fill and Store test the frame pointers before
    // using them.
    if (TabloLength[b] == 0) continue;
    QWidget* frame;
    // Each shown board gets exactly one frame, inner or outer, according to TabloIsInner.
    if (TabloIsInner[b])
      frame = InnerFrames[b] = new TfInnerTabloTempl(TabloTemplates);
    else
      frame = OuterFrames[b] = new TfTabloTempl(TabloTemplates);
    TabloTemplates->addTab(frame, ToQString(TabloName[b]));
  }
  seMaxLangs = new TNumberBox(kMaxLangsRange, this);
  seMaxLangs->setObjectName("seMaxLangs");
  sePause = new TNumberBox(kLangPauseRange, this);
  sePause->setObjectName("sePause");
  Button1 = new QPushButton(QTr("&Ок"), this);
  Button2 = new QPushButton(QTr("О&тмена"), this);

  // The templates scroll when the screen is lower than they are; the numbers
  // and the buttons stay in sight.
  auto* templates = new QWidget;
  auto* templatesLayout = new QVBoxLayout(templates);
  templatesLayout->setContentsMargins(0, 0, 0, 0);
  templatesLayout->addWidget(BusStopSettings);
  templatesLayout->addWidget(TabloTemplates);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ScrollingPanel(templates, this));
  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel(QTr("Число языков:"), this));
  options->addWidget(seMaxLangs);
  options->addWidget(new QLabel(QTr("Пауза (сек):"), this));
  options->addWidget(sePause);
  options->addStretch();
  options->addWidget(Button1);
  options->addWidget(Button2);
  layout->addLayout(options);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTemplateConfig::setVisible(bool visible) {
  // OpenWithin runs only when the dialog goes from hidden to shown, not on every call.
  if (visible && !isVisible()) OpenWithin(*this);
  QDialog::setVisible(visible);
}

void TfrmTemplateConfig::Fill() {
  for (int i = 0; i < TSoundTemplatesForEvents::kCount; ++i)
    fPlayListEditors[i]->SetList(Setup->SoundTemplates.GetPlayList(i));
  // The frames are attached to this copy's elements, so what they change reaches Setup only
  // through Store.
  templates_ = Setup->Templates;
  for (int b = 0; b < kBoardCount; ++b) {
    if (OuterFrames[b]) OuterFrames[b]->Attach(b, templates_[b]);
    if (InnerFrames[b]) InnerFrames[b]->Attach(templates_[b]);
  }
  // A stored value outside the range (an older file's 0) is shown as it is:
  // opening and OK change nothing the user did not.
  sePause->ShowStored(Setup->LangPause);
  seMaxLangs->ShowStored(Setup->MaxLangs);
}

void TfrmTemplateConfig::Store() {
  for (int i = 0; i < TSoundTemplatesForEvents::kCount; ++i)
    Setup->SoundTemplates.GetPlayList(i).Assign(fPlayListEditors[i]->GetList());
  for (int b = 0; b < kBoardCount; ++b)
    ChoiceToTemplate(OuterFrames[b] ? OuterFrames[b]->Choice() : TTabloChoice{}, TabloLength[b],
                     TabloIsInner[b], templates_[b]);
  // The whole array is replaced once every board's template has been rebuilt from its choice.
  Setup->Templates = templates_;
  Setup->LangPause = std::uint8_t(sePause->value());
  Setup->MaxLangs = std::uint8_t(seMaxLangs->value());
  Setup->Save(true);
}

bool TfrmTemplateConfig::Execute() {
  // Loading first makes the dialog start from the file, not from whatever the settings hold in
  // memory.
  Setup->Load();
  Fill();
  // RunModal gives true on OK, after Store has written and saved the settings.
  if (RunModal(*this, [this] { Store(); })) return true;
  // Every close but OK: what this visit changed, the language texts and
  // colours included, must not reach a compile or a later save.
  Setup->Load();
  return false;
}

bool EditTemplateConfig(QWidget* parent) {
  TfrmTemplateConfig form(parent);
  return form.Execute();
}
