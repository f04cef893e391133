/*
 * Provides a dialog that edits one bus stop, and a small compass widget for picking a direction.
 * The dialog works on a private copy, work_. Each field's change handler writes straight into it,
 * for the language tab in curLang_ or the point tab in curPoint_. ShowLanguage and ShowPoint copy
 * the data back into the fields with filling_ set, so those setText calls do not write into work_
 * again. NewStop and EditStop both go through Run, which resets the tabs and shows the dialog
 * modally. The edited copy leaves the dialog only after Ok has passed the name check and the merge
 * question.
 */
#include "windows/BusNameForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "controls/AltGlyphEdit.h"
#include "controls/DialogService.h"
#include "controls/QtString.h"
#include "media/PlaySound.h"
#include "media/TTS.h"
#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/NumberRange.h"
#include "model/StopEditorRules.h"
#include "windows/NamePreview.h"
#include "windows/NumberBox.h"
#include "windows/OpenSoundFile.h"
#include "windows/TtsForm.h"
#include "windows/WorkFolder.h"

// ---- compass ----

TAzimuthCompass::TAzimuthCompass(QWidget* parent) : QWidget(parent) {
  // The size is fixed because paintEvent draws the circle and the line against the constant size
  // and centre.
  setFixedSize(kCompassSize, kCompassSize);
}

void TAzimuthCompass::SetAzimuth(int azimuth) {
  azimuth_ = azimuth;
  update();
}

void TAzimuthCompass::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawEllipse(0, 0, kCompassSize - 1, kCompassSize - 1);
  // When AzimuthLineEnd gives no end point, only the circle is drawn.
  if (auto end = AzimuthLineEnd(azimuth_))
    p.drawLine(kCompassCentre, kCompassCentre, end->X, end->Y);
}

void TAzimuthCompass::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // A right click picks 0. The azimuth box's label gives 0 as no direction.
    emit AzimuthPicked(0);
    return;
  }
  const QPoint at = event->position().toPoint();
  // A click for which AzimuthFromClick gives nothing is ignored.
  if (auto azimuth = AzimuthFromClick(at.x(), at.y())) emit AzimuthPicked(*azimuth);
}

// ---- stop editor ----

namespace {

TNumberBox* NumberBox(QWidget* parent, TNumberRange range, const char* name) {
  auto* s = new TNumberBox(range, parent);
  s->setObjectName(name);
  return s;
}

// A field's label; its mnemonic moves to the field.
QLabel* FieldLabel(const QString& text, QWidget* field) {
  // The label takes the field's parent so that it belongs to the same dialog as the field.
  auto* label = new QLabel(text, field->parentWidget());
  label->setBuddy(field);
  return label;
}

}  // namespace

TfrmBusName::TfrmBusName(QWidget* parent)
    : QDialog(parent), work_(std::make_unique<TBusStopDescription>()) {
  setWindowTitle(tr("Редактирование остановки"));
  TabSet = new QTabBar(this);
  for (const char* t : {QT_TR_NOOP("Язык №1"), QT_TR_NOOP("Язык №2"), QT_TR_NOOP("Язык №3")})
    TabSet->addTab(tr(t));
  Name1 = new TAltGlyphEdit(this);
  Name1->setObjectName("Name1");
  Name1->setMaxLength(50);
  Image1 = new TNamePreview(this);
  FileName1 = new QLineEdit(this);
  FileName1->setObjectName("FileName1");
  Button1 = new QPushButton(tr("&Выбрать"), this);
  Button5 = new QPushButton(tr("&Проиграть"), this);
  Button6 = new QPushButton(tr("&Генерировать"), this);
  cbKey = new QCheckBox(tr("&Ключевая остановка"), this);

  TabSetCoord = new QTabBar(this);
  for (const char* t : {QT_TR_NOOP("Пункт №1"), QT_TR_NOOP("Пункт №2"), QT_TR_NOOP("Пункт №3"),
                        QT_TR_NOOP("Пункт №4"), QT_TR_NOOP("Пункт №5"), QT_TR_NOOP("Пункт №6"),
                        QT_TR_NOOP("Пункт №7"), QT_TR_NOOP("Пункт №8")})
    TabSetCoord->addTab(tr(t));
  TabSetCoord->setUsesScrollButtons(false);  // all eight points at a glance
  edCoord = new QLineEdit(this);
  edCoord->setObjectName("edCoord");
  lblY = new QLabel(this);
  lblX = new QLabel(this);
  edText = new QLineEdit(this);
  edText->setObjectName("edText");
  seZoneSize = NumberBox(this, kStopZoneRange, "seZoneSize");
  seExtraZoneSize = NumberBox(this, kStopZoneRange, "seExtraZoneSize");
  seAzimuth = NumberBox(this, kAzimuthRange, "seAzimuth");
  imgAthimuth = new TAzimuthCompass(this);
  Button2 = new QPushButton(tr("Вставить координаты из &Google Earth"), this);
  btnSwap = new QPushButton(tr("Поменять &местами"), this);
  btnImport = new QPushButton(tr("Вставить ост&ановку из Google Earth"), this);
  Button3 = new QPushButton(tr("&Ок"), this);
  Button4 = new QPushButton(tr("О&тмена"), this);
  // Enter in a field must not end the dialog: no button is the default one,
  // and Enter presses only a button that has the focus (keyPressEvent).
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  // Layout: the language part, the point part, the buttons.
  auto* sound = new QHBoxLayout;
  sound->addWidget(FileName1, 1);
  for (QPushButton* b : {Button1, Button5, Button6}) sound->addWidget(b);
  auto* names = new QFormLayout;
  names->addRow(FieldLabel(tr("&Название:"), Name1), Name1);
  names->addRow(QString(), Image1);
  names->addRow(FieldLabel(tr("&Звуковой файл:"), FileName1), sound);
  auto* language = new QVBoxLayout;
  language->addWidget(TabSet);
  language->addLayout(names);
  language->addWidget(cbKey);

  auto* coordRow = new QHBoxLayout;
  coordRow->addWidget(FieldLabel(tr("&Широта, долгота:"), edCoord));
  coordRow->addWidget(edCoord, 1);
  coordRow->addWidget(btnSwap);
  auto* degrees = new QHBoxLayout;
  degrees->addWidget(lblY);
  degrees->addWidget(lblX);
  degrees->addStretch(1);
  auto* spins = new QFormLayout;
  spins->addRow(tr("Радиус зоны остановки (м)"), seZoneSize);
  spins->addRow(tr("Радиус зоны приближения (м)"), seExtraZoneSize);
  spins->addRow(tr("Азимут (1-360), 0 - нет"), seAzimuth);
  auto* spinsAndCompass = new QHBoxLayout;
  spinsAndCompass->addLayout(spins);
  spinsAndCompass->addWidget(imgAthimuth, 0, Qt::AlignBottom);
  spinsAndCompass->addStretch(1);
  auto* clipboard = new QHBoxLayout;
  clipboard->addWidget(Button2);
  clipboard->addWidget(btnImport);
  clipboard->addStretch(1);
  auto* point = new QVBoxLayout;
  point->addWidget(TabSetCoord);
  point->addLayout(coordRow);
  point->addLayout(degrees);
  auto* commentRow = new QHBoxLayout;
  commentRow->addWidget(FieldLabel(tr("Комм&ентарий:"), edText));
  commentRow->addWidget(edText, 1);
  point->addLayout(commentRow);
  point->addLayout(spinsAndCompass);
  point->addLayout(clipboard);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button3);
  buttons->addWidget(Button4);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(language);
  layout->addSpacing(8);
  layout->addLayout(point);
  layout->addLayout(buttons);

  // Every edit writes the working copy at once.
  connect(Name1, &QLineEdit::textChanged, this, [this] {
    // The preview follows the text even while filling. Only the write into the copy is held back.
    if (!filling_) work_->SetName(curLang_, Name1->Text1251());
    Image1->SetText(Name1->Text1251());
  });
  connect(FileName1, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!filling_) work_->SetSoundFile(curLang_, FromQString(t));
  });
  connect(cbKey, &QCheckBox::toggled, this, [this](bool on) {
    if (!filling_) work_->SetKey(on);
  });
  connect(edText, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!filling_) work_->SetPointComment(curPoint_, FromQString(t));
  });
  connect(seZoneSize, &QSpinBox::valueChanged, this, [this](int v) {
    if (!filling_) work_->SetSize(curPoint_, v);
  });
  connect(seExtraZoneSize, &QSpinBox::valueChanged, this, [this](int v) {
    if (!filling_) work_->SetExtraSize(curPoint_, v);
  });
  connect(seAzimuth, &QSpinBox::valueChanged, this, [this](int v) {
    if (!filling_) work_->SetAzimuth(curPoint_, v);
    // The compass follows the box in every case, including during filling.
    imgAthimuth->SetAzimuth(v);
  });
  // A pick on the compass goes through the spin box, so the box's one valueChanged handler both
  // stores the value and redraws.
  connect(imgAthimuth, &TAzimuthCompass::AzimuthPicked, seAzimuth, &QSpinBox::setValue);
  connect(edCoord, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (filling_) return;
    // The text is parsed into the current point. ShowPoint(false) then refreshes the degree labels
    // but leaves edCoord and the spin boxes alone, so the text being typed is not overwritten.
    ApplyCoordText(*work_, curPoint_, FromQString(t));
    ShowPoint(false);
  });
  connect(TabSet, &QTabBar::currentChanged, this, [this](int i) {
    // currentChanged gives -1 when there is no current tab. std::max keeps the index at 0.
    curLang_ = std::max(0, i);
    ShowLanguage();
  });
  connect(TabSetCoord, &QTabBar::currentChanged, this, [this](int i) {
    curPoint_ = std::max(0, i);
    ShowPoint(true);
  });
  connect(Button1, &QPushButton::clicked, this, &TfrmBusName::ChooseSound);
  connect(Button5, &QPushButton::clicked, this, &TfrmBusName::PlaySound);
  connect(Button6, &QPushButton::clicked, this, &TfrmBusName::GenerateSound);
  connect(Button2, &QPushButton::clicked, this, &TfrmBusName::PastePlacemark);
  connect(btnImport, &QPushButton::clicked, this, &TfrmBusName::ImportKml);
  connect(btnSwap, &QPushButton::clicked, this, &TfrmBusName::Swap);
  connect(Button3, &QPushButton::clicked, this, &TfrmBusName::Ok);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmBusName::~TfrmBusName() = default;

TBusStopDescriptionPtr TfrmBusName::NewStop() {
  work_ = std::make_unique<TBusStopDescription>();
  // A new stop starts out cleared. Cancel gives nullptr, and OK gives a copy, so the caller never
  // gets the dialog's own object.
  work_->Clear();
  if (!Run("", false)) return nullptr;
  return TBusStopDescription::CreateCopy(*work_);
}

TBusStopDescriptionPtr TfrmBusName::EditStop(const TBusStopDescriptionPtr& desc) {
  // A null description returns null without showing the dialog.
  if (!desc) return nullptr;
  // A copy of its own: nothing the dialog does can reach a database entry
  // before OK.
  work_ = std::make_unique<TBusStopDescription>();
  work_->Assign(desc.get());
  // The first-language name at entry becomes startName_. The merge check in Ok compares against
  // it.
  if (!Run(desc->GetName(0), true)) return nullptr;
  if (!BusStopsDB) {
    // Without a database, the caller's entry takes the edits itself and is returned.
    desc->Assign(work_.get());
    return desc;
  }
  // The caller gets whatever ApplyEdit returns, not necessarily desc.
  return BusStopsDB->ApplyEdit(desc, *work_);
}

bool TfrmBusName::Run(const std::string& startName, bool editMode) {
  editMode_ = editMode;
  startName_ = startName;
  {
    // The blocker keeps the index changes from firing the tab handlers. The single ShowLanguage
    // call below then shows tab 0 of both bars.
    const QSignalBlocker a(TabSet), b(TabSetCoord);
    TabSet->setCurrentIndex(0);
    TabSetCoord->setCurrentIndex(0);
  }
  curLang_ = 0;
  curPoint_ = 0;
  ShowLanguage();
  // The name is what a user types first, however the dialog was left last time.
  Name1->setFocus();
  return Dialogs().Exec(*this) == QDialog::Accepted;
}

void TfrmBusName::ShowLanguage() {
  // filling_ stays set while the fields are loaded, so their textChanged and toggled handlers do
  // not write the shown values back.
  filling_ = true;
  cbKey->setChecked(work_->GetKey());
  Name1->setText(ToQString(work_->GetName(curLang_)));
  FileName1->setText(ToQString(work_->GetSoundFile(curLang_)));
  filling_ = false;
  // This is called after filling_ is cleared. The preview shows the stored name even if setText
  // raised no change signal.
  Image1->SetText(work_->GetName(curLang_));
  ShowPoint(true);
}

void TfrmBusName::ShowPoint(bool withEdits) {
  // The free function builds the view of the point: comment, labels, coordinate text and sizes.
  const TPointView v = ::ShowPoint(*work_, curPoint_);
  filling_ = true;
  edText->setText(ToQString(v.Comment));
  lblX->setText(ToQString(v.Labels.Lon));
  lblY->setText(ToQString(v.Labels.Lat));
  if (!v.IsSet) {
    // An unset point shows the default radii and no direction, and keeps them.
    work_->SetExtraSize(curPoint_, 0);
    seZoneSize->ShowStored(v.Size);
    seExtraZoneSize->ShowStored(0);
    if (withEdits) {
      edCoord->clear();
      work_->SetAzimuth(curPoint_, 0);
      seAzimuth->ShowStored(0);
    }
  } else if (withEdits) {
    edCoord->setText(ToQString(v.Coord));
    // A file's value outside the range is shown as it is, and kept unless edited.
    seZoneSize->ShowStored(v.Size);
    seExtraZoneSize->ShowStored(v.ExtraSize);
    seAzimuth->ShowStored(v.Azimuth);
  }
  // When withEdits is false, the box still holds its earlier value, and the compass follows that
  // value.
  imgAthimuth->SetAzimuth(seAzimuth->value());
  filling_ = false;
}

void TfrmBusName::ChooseSound() {
  TOpenSoundFile& chooser = OpenSoundFile();
  // The stored path may be relative to the work folder. It is made absolute so the chooser starts
  // at the file.
  chooser.SetFileName(AbsoluteInWorkFolder(FromQString(FileName1->text())));
  if (chooser.Execute(false, false, false))
    FileName1->setText(ToQString(RelativeToWorkFolder(chooser.FileName())));
  else
    FileName1->clear();
}

void TfrmBusName::PlaySound() {
  // With no Player, the button does nothing.
  if (Player) Player->Play(AbsoluteInWorkFolder(FromQString(FileName1->text())));
}

void TfrmBusName::GenerateSound() {
  // The name is both the text to speak and the base of the file name. The file is proposed under
  // the work folder's "TTS\Stops\".
  const std::string name = Name1->Text1251();
  std::string result;
  // Cancel leaves the sound file as it was.
  if (TTTSForm::Run(this, name, StripFileNameChars(name) + ".mp3",
                    fsys::Join(WorkFolder(), "TTS\\Stops\\"), result) &&
      !result.empty())
    FileName1->setText(ToQString(RelativeToWorkFolder(result)));
}

void TfrmBusName::PastePlacemark() {
  const auto placemark = ParsePlacemarkText(FromQString(QApplication::clipboard()->text()));
  // Clipboard text that is not a placemark changes nothing. The setText calls below store the
  // values through the field handlers.
  if (!placemark) return;
  edText->setText(ToQString(placemark->Name));
  if (placemark->Coord) edCoord->setText(ToQString(*placemark->Coord));
}

void TfrmBusName::ImportKml() {
  const QByteArray utf8 = QApplication::clipboard()->text().toUtf8();
  // The import writes straight into the working copy at the current point. Only the Stop and Point
  // results refresh the fields.
  const TKmlClipboardResult r = ImportKmlClipboard(utf8.toStdString(), *work_, curPoint_);
  if (r == TKmlClipboardResult::Stop || r == TKmlClipboardResult::Point) ShowLanguage();
}

void TfrmBusName::Swap() {
  const double lat = work_->GetLat(curPoint_);
  const double lon = work_->GetLon(curPoint_);
  // The two values are read before either is written, so the swap does not lose one of them.
  work_->SetLat(curPoint_, lon);
  work_->SetLon(curPoint_, lat);
  // True reloads the coordinate text as well, since the swapped values must appear in edCoord.
  ShowPoint(true);
}

void TfrmBusName::Ok() {
  // Only the first language's name is required. Switching to tab 0 fires ShowLanguage, so that
  // name is on screen.
  if (!IsUsableStopName(work_->GetName(0))) {
    // The name is the field of the first language: show that one.
    TabSet->setCurrentIndex(0);
    Dialogs().Message(this, TMsgKind::Warning, tr("Предупреждение"),
                      tr("Укажите название остановки: поле \"Название\" на вкладке \"Язык №1\" "
                         "не заполнено."),
                      TMsgButtons::Ok);
    Name1->setFocus();
    return;
  }
  // Answering No leaves the dialog open rather than cancelling it.
  if (BusStopsDB && MergeQuestionNeeded(*BusStopsDB, startName_, work_->GetName(0))) {
    QString text =
        tr("Остановка с указанным именем уже существует в БД. Объединить полученную остановку с "
           "ней?");
    if (editMode_) text += "\r\n" + tr("Внимание! Редактируемая остановка будет удалена из БД!");
    if (Dialogs().Message(this, TMsgKind::Confirm, tr("Подтверждение"), text,
                          TMsgButtons::YesNo) != TMsgResult::Yes)
      return;
  }
  accept();
}

void TfrmBusName::keyPressEvent(QKeyEvent* event) {
  // The keypad modifier is masked out, so keypad Enter counts as a plain Enter.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!plain || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
    return QDialog::keyPressEvent(event);
  // A focused button is clicked. Otherwise Enter is swallowed here, so it cannot close the dialog.
  if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
  event->accept();
}

void TfrmBusName::changeEvent(QEvent* event) {
  // The base handler runs first. After that, only activation changes matter: the preview is
  // redrawn on activation, and playback stops when the dialog loses focus.
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow())
    Image1->update();
  else if (Player)
    Player->Stop();
}
