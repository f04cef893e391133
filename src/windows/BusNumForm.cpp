/*
 * Builds and runs the route parameters dialog. Execute fills the controls from a route, runs the
 * dialog through RunModal and writes the controls back with Store only when it is accepted. The
 * six glyph edits hold each language's start and end stop names in pairs, and the one that last
 * had focus feeds the name preview. The preview is refreshed on focus, on that edit's text
 * changes, on window activation and on number edits. The name's length limit follows the number's
 * length, and the lamp and speaking-city controls are used only when UseSofits and UseSpCity
 * enable them.
 */
#include "windows/BusNumForm.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "controls/AltGlyphEdit.h"
#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/Route.h"
#include "model/TabloOptions.h"
#include "windows/NamePreview.h"

namespace {

// One lamp choice: a caption marked for translation and its swatch colour; the item's position in
// kLampColors is the colour byte stored in the route.
struct TLampColor {
  const char* Text;
  QColor Color;  // invalid: no lamp
};
// Entry 0 has an invalid colour, so LampBox paints its swatch transparent.
const std::array<TLampColor, 6> kLampColors{{{"---", QColor()},
                                             {QT_TR_NOOP("Синий"), QColor(0, 0, 255)},
                                             {QT_TR_NOOP("Желтый"), QColor(255, 255, 0)},
                                             {QT_TR_NOOP("Красный"), QColor(255, 0, 0)},
                                             {QT_TR_NOOP("Зеленый"), QColor(0, 128, 0)},
                                             {QT_TR_NOOP("Белый"), QColor(255, 255, 255)}}};

// Each item gets a 12 x 12 swatch icon, its translated caption and its index (0 to 5) as item
// data, which Store writes back as the lamp byte.
QComboBox* LampBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  for (std::size_t i = 0; i < kLampColors.size(); ++i) {
    QPixmap swatch(12, 12);
    swatch.fill(kLampColors[i].Color.isValid() ? kLampColors[i].Color : QColor(Qt::transparent));
    box->addItem(QIcon(swatch), QTr(kLampColors[i].Text), int(i));
  }
  return box;
}

// A colour byte that no item names is shown as its number and kept as it is
// unless the user picks another: the route keeps what its file said.
void SelectLamp(QComboBox* box, int value) {
  // For example, a stored byte 9 matches none of the data 0 to 5, so an item "9" with data 9 is
  // appended and selected, and Store writes 9 back unless another item is picked.
  int at = box->findData(value);
  if (at < 0) {
    box->addItem(QString::number(value), value);
    at = box->count() - 1;
  }
  box->setCurrentIndex(at);
}

}  // namespace

TfrmBusNum::TfrmBusNum(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QTr("Параметры маршрута"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  edBusNum = new QLineEdit(this);
  edBusNum->setObjectName("edBusNum");
  edBusNum->setMaxLength(kRouteNumberLength);
  edName = new QLineEdit(this);
  edName->setObjectName("edName");
  // Pointers to the fields let the loop set the public members; even positions are starts and odd
  // positions are ends, two per language.
  std::array<TAltGlyphEdit**, 6> edits{&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
  for (std::size_t i = 0; i < edits.size(); ++i) {
    TAltGlyphEdit* edit = *edits[i] = new TAltGlyphEdit(this);
    edit->setObjectName(QString("Edit%1").arg(i + 1));
    // The dialog's eventFilter sees these edits' FocusIn events and moves the preview to the edit
    // that gained focus.
    edit->installEventFilter(this);
    // Only the focused edit's changes repaint the preview; changes to the other five are ignored.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
      if (edit == focusedEdit_) ShowFocused();
    });
  }
  // Edit1 drives the preview until another edit receives focus.
  focusedEdit_ = Edit1;
  Image1 = new TNamePreview(this);
  Image1->setObjectName("Image1");
  ColorCodeLabel = new QLabel(QTr("Софиты:"), this);
  ColorBoxL = LampBox(this, "ColorBoxL");
  ColorBoxR = LampBox(this, "ColorBoxR");
  lblSpCity = new QLabel(QTr("Говорящий город:"), this);
  edSpCity = new QLineEdit(this);
  edSpCity->setObjectName("edSpCity");
  edSpCity->setMaxLength(kRouteNameLength);
  btnOk = new QPushButton(QTr("&Ок"), this);
  Button1 = new QPushButton(QTr("О&тмена"), this);
  // As the default button, OK is pressed by Enter in the line edits.
  btnOk->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QTr("Номер маршрута:"), this), 0, 0);
  grid->addWidget(edBusNum, 0, 1);
  grid->addWidget(new QLabel(QTr("Название маршрута:"), this), 1, 0);
  grid->addWidget(edName, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QTr("Начальная"), this), 2, 1);
  grid->addWidget(new QLabel(QTr("Конечная"), this), 2, 2);
  const char* languages[] = {QT_TR_NOOP("Язык 1"), QT_TR_NOOP("Язык 2"), QT_TR_NOOP("Язык 3")};
  for (int L = 0; L < 3; ++L) {
    grid->addWidget(new QLabel(QTr(languages[L]), this), 3 + L, 0);
    grid->addWidget(*edits[2 * L], 3 + L, 1);
    grid->addWidget(*edits[2 * L + 1], 3 + L, 2);
  }
  grid->addWidget(Image1, 6, 1, 1, 2);
  grid->addWidget(ColorCodeLabel, 7, 0);
  grid->addWidget(ColorBoxL, 7, 1);
  grid->addWidget(ColorBoxR, 7, 2);
  grid->addWidget(lblSpCity, 8, 0);
  grid->addWidget(edSpCity, 8, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(Button1);
  grid->addLayout(buttons, 9, 0, 1, 3);
  grid->setColumnMinimumWidth(1, 160);
  grid->setColumnMinimumWidth(2, 160);

  // Hidden lamp boxes are also skipped by Fill and Store, so the route's colours stay as they
  // were.
  const bool sofits = UseSofits > 0;
  for (QWidget* w : std::initializer_list<QWidget*>{ColorCodeLabel, ColorBoxL, ColorBoxR})
    w->setVisible(sofits);
  lblSpCity->setVisible(UseSpCity);
  edSpCity->setVisible(UseSpCity);

  connect(edBusNum, &QLineEdit::textChanged, this, &TfrmBusNum::NumberChanged);
  // textEdited fires only on user edits, so setText calls made by Fill and NumberChanged do not
  // run NameEdited; Fill calls it explicitly.
  connect(edName, &QLineEdit::textEdited, this, &TfrmBusNum::NameEdited);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

// The preview receives the focused edit's Text1251 string.
void TfrmBusNum::ShowFocused() { Image1->SetText(focusedEdit_->Text1251()); }

// The base filter is still consulted, so the focus event reaches the edit as usual.
bool TfrmBusNum::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn)
    if (auto* edit = qobject_cast<TAltGlyphEdit*>(watched)) {
      focusedEdit_ = edit;
      ShowFocused();
    }
  return QDialog::eventFilter(watched, e);
}

void TfrmBusNum::changeEvent(QEvent* e) {
  // Re-shows the preview whenever the dialog becomes the active window.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) ShowFocused();
  QDialog::changeEvent(e);
}

// The limit depends only on how many characters the route number has.
int TfrmBusNum::NameLimit() const { return RouteNameLimit(int(edBusNum->text().size())); }

// The limit holds for what is typed and for a new number; a longer stored
// name is shown whole and only ever shortened by typing.
void TfrmBusNum::NumberChanged(const QString&) {
  ShowFocused();
  const int limit = NameLimit();
  // For example, with a limit of 20 a 25-character name is cut to its first 20 characters before
  // the cap is set.
  if (edName->text().size() > limit) edName->setText(edName->text().left(limit));
  edName->setMaxLength(limit);
}

void TfrmBusNum::NameEdited() {
  // For example, with a limit of 20 and a stored 25-character name the cap becomes 25; each
  // deletion lowers it until it reaches 20.
  edName->setMaxLength(std::max(NameLimit(), int(edName->text().size())));
}

void TfrmBusNum::Fill(const TRoute& route) {
  edBusNum->setText(ToQString(route.GetNumber()));
  // Setting edBusNum already ran NumberChanged, which capped the old text at the number's limit;
  // raising the cap first lets setText show a longer stored name whole.
  edName->setMaxLength(kRouteNameLength);
  edName->setText(ToQString(route.GetName()));
  NameEdited();
  const std::array<TAltGlyphEdit*, 6> edits{Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
  for (int L = 0; L < 3; ++L) {
    // The first index of GetEndStopName is the passage and the second is start (0) or end (1);
    // only passage 0 is shown.
    edits[2 * L]->setText(ToQString(route.GetEndStopName(0, 0, L)));
    edits[2 * L + 1]->setText(ToQString(route.GetEndStopName(0, 1, L)));
  }
  edSpCity->setText(ToQString(route.SpCity));
  ShowFocused();
  if (UseSofits > 0) {
    SelectLamp(ColorBoxL, route.GetColor(0));
    SelectLamp(ColorBoxR, route.GetColor(1));
  }
}

void TfrmBusNum::Store(TRoute& route) const {
  route.SetNumber(FromQString(edBusNum->text()));
  route.SetName(FromQString(edName->text()));
  const std::array<TAltGlyphEdit*, 6> edits{Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
  for (int L = 0; L < 3; ++L) {
    const std::string start = edits[2 * L]->Text1251();
    const std::string end = edits[2 * L + 1]->Text1251();
    // Passage 1 is not edited separately: it is always written as the mirror of passage 0.
    route.SetEndStopName(0, 0, L, start);
    route.SetEndStopName(0, 1, L, end);
    // The way back starts where the way out ends.
    route.SetEndStopName(1, 0, L, end);
    route.SetEndStopName(1, 1, L, start);
  }
  if (UseSofits > 0) {
    // The item data is either an index from 0 to 5 or a byte that SelectLamp kept, so the cast
    // loses nothing.
    route.SetColor(0, std::uint8_t(ColorBoxL->currentData().toInt()));
    route.SetColor(1, std::uint8_t(ColorBoxR->currentData().toInt()));
  }
  route.SpCity = FromQString(edSpCity->text());
}

bool TfrmBusNum::Execute(TRoute& route) {
  Fill(route);
  // Store is handed to RunModal as the acceptance action, and the returned bool comes from
  // RunModal.
  return RunModal(*this, [&] { Store(route); });
}

// Uses a stack dialog for each call, so nothing carries over between calls.
bool EditRouteParams(QWidget* parent, TRoute& route) {
  TfrmBusNum form(parent);
  return form.Execute(route);
}
