/*
 * Runs the route editor dialog: a grid of the route's two passages beside the current stop's
 * panels (stop points, three event playlists, board script, message lines), with a strip of board
 * previews below. Windows the program may lack are reached through a TRouteEditorCalls table, and
 * an action whose entry is empty is disabled. The current stop lives in curPassage_ and curStop_;
 * an edit goes to the route, then ShowCurrentStop refreshes the panels, and updating_ keeps that
 * refill from firing the panels' own change handlers. The route belongs to doc_ and the grid model
 * only points at it, so each route replacement is followed by RefreshGrid.
 */
#include "windows/RouteEditor.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "boards/PreviewLayout.h"
#include "boards/ScriptService.h"
#include "boards/ui/VisStringWidget.h"
#include "controls/ActionGuard.h"
#include "controls/DialogService.h"
#include "controls/LongWork.h"
#include "controls/QORProgressor.h"
#include "controls/QtString.h"
#include "controls/ScreenFit.h"
#include "controls/Translation.h"
#include "model/BusStop.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "model/RouteGeneration.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "windows/BusNameForm.h"
#include "windows/BusNumForm.h"
#include "windows/BusStopsDBForm.h"
#include "windows/EditVideoPlayList.h"
#include "windows/ExtSoundForm.h"
#include "windows/KmlExportAction.h"
#include "windows/MessageDbForm.h"
#include "windows/PlayListEditor.h"
#include "windows/RouteGridModel.h"
#include "windows/TemplateConfig.h"

namespace {

// Generation and preview compiling call back far more often than this. Only calls at least this
// many milliseconds apart repaint, so a long run paints about 20 times a second.
constexpr int kProgressRepaintMs = 50;
// The previews' panel: the buttons' column on the left, a margin on the
// right, and the height that shows both buttons.
constexpr int kPreviewsLeft = 40, kPreviewsRight = 10, kPreviewsMinHeight = 84;
// What a window manager's frame adds to the window's height and width, at most.
constexpr int kFrameAllowance = 32, kFrameSidesAllowance = 16;
// The grid's columns as made: the stop's number, the forward and the backward passage.
constexpr int kNumberColumn = 32, kForwardColumn = 280, kBackwardColumn = 305;
// The least a passage's column is cut to.
constexpr int kLeastPassageColumn = 60;

// Long work in the window thread (generation, the previews' compile): about
// every kProgressRepaintMs the window handles its paint and window-system
// events, so it never looks hung. What the user types or clicks meanwhile
// is dropped, and a request to close the window is
// refused while the work runs.
class TWindowThreadWork : public QObject {
 public:
  // The filter sits on the given window only, so only that window's close request is refused. The
  // clock starts here, so the first Due comes 50 ms after construction.
  explicit TWindowThreadWork(QWidget* window) : window_(window) {
    window_->installEventFilter(this);
    clock_.start();
  }
  // Removing the filter when the object goes out of scope lets the window close again; each long
  // run makes one on the stack around itself.
  ~TWindowThreadWork() override { window_->removeEventFilter(this); }
  TWindowThreadWork(const TWindowThreadWork&) = delete;
  TWindowThreadWork& operator=(const TWindowThreadWork&) = delete;

  // True once 50 ms have passed since construction or the last Paint; callers test it before Paint
  // so events are handled at that rate at most.
  bool Due() const { return clock_.elapsed() >= kProgressRepaintMs; }
  // The clock restarts after the events are handled, so the next interval counts from the end of
  // this pause, not its start.
  void Paint() {
    TakeEventsDroppingInput();
    clock_.restart();
  }

 protected:
  // Returning true after ignore swallows the close event; every other event, and every event of
  // another object, passes on untouched.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != window_ || e->type() != QEvent::Close) return false;
    e->ignore();
    return true;
  }

 private:
  QWidget* window_;
  QElapsedTimer clock_;
};

// An empty program path gives an empty QString rather than the native form of an empty path, so a
// file dialog gets no folder or file from it.
QString NativeName(const std::string& programPath) {
  return programPath.empty() ? QString()
                             : QString::fromStdString(fsys::NativePath(programPath).string());
}

// Turns a native file name chosen in a dialog back into the program's own path form, which the
// document loads and saves.
std::string ProgramName(const QString& native) {
  return fsys::ProgramPath(fsys::stdfs::path(native.toStdString()));
}

// A tool bar picture for an action without a standard icon: a short sign.
QIcon SignIcon(const QString& sign) {
  // A 24 by 24 transparent pixmap, matching the tool bar's icon size; the sign is drawn bold, 15
  // pixels high, in dark blue, centred.
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(15);
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 128));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, sign);
  return QIcon(pixmap);
}

}  // namespace

// Fills every entry with the program's own windows; another host may pass a table with entries
// left empty, which disables their actions. Stop choosing and the database window need the global
// BusStopsDB: without it SelectStop returns false and ShowStopDatabase does nothing.
TRouteEditorCalls DefaultRouteEditorCalls() {
  TRouteEditorCalls calls;
  calls.SelectStop = [](QWidget* parent, TBusStopDescriptionPtr& chosen) {
    return BusStopsDB && SelectStop(parent, *BusStopsDB, chosen);
  };
  calls.EditRouteParams = EditRouteParams;
  calls.EditVideoList = EditVideoPlayList;
  calls.EditMessageLines = EditMessageLines;
  calls.EditTemplates = [](QWidget* parent) { EditTemplateConfig(parent); };
  calls.ShowStopDatabase = [](QWidget* parent) {
    if (BusStopsDB) ShowDatabase(parent, *BusStopsDB);
  };
  calls.EditStop = [](QWidget* parent, const TBusStopDescriptionPtr& description) {
    // The form lives on the stack for one edit; a null result is taken by BusStopEdit as nothing
    // to apply.
    TfrmBusName form(parent);
    return form.EditStop(description);
  };
  calls.EditExtSounds = [](QWidget* parent, TPlayList& forward, TPlayList& backward) {
    TfrmExtSound form(parent);
    return form.Execute(forward, backward);
  };
  calls.ExportKml = [](QWidget* parent, const TRoute* route) { ExportKml(parent, route); };
  return calls;
}

// The order matters: CreateMenus fills the menu bar and tool bar that CreateControls makes, and
// ConnectActions collects the actions CreateActions made.
TfrmMain::TfrmMain(QWidget* parent, TRouteEditorCalls calls)
    : QDialog(parent), calls_(std::move(calls)) {
  setObjectName("frmMain");
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  CreateControls();
  CreateActions();
  CreateMenus();
  ConnectActions();
  // Opened as large as the screen it appears on leaves room for, frame included.
  const QScreen* shown = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Without any screen a 1366 by 720 work area is assumed. Example: an available area of 1366 by
  // 728 gives min(1180, 1350) = 1180 wide and min(720, 696) = 696 high.
  const QRect avail = shown ? shown->availableGeometry() : QRect(0, 0, 1366, 720);
  resize(std::min(1180, avail.width() - kFrameSidesAllowance), std::min(720, avail.height() - kFrameAllowance));
  // With no route yet, RefreshGrid hides the grid and ShowCurrentStop empties and disables the
  // stop's panels, so the window opens blank until a route is made or loaded.
  RefreshGrid();
  ShowCurrentStop();
}

// The model is a child object deleted by the QObject base destructor, which runs after this
// class's members, the document among them, are destroyed.
TfrmMain::~TfrmMain() {
  // The grid's model must not outlive the route it shows.
  GridModel->SetRoute(nullptr);
}

// ---------------------------------------------------------------- controls

void TfrmMain::CreateControls() {
  // Zero margins and a spacing of 2 let the bars and splitters reach the dialog's edges; the
  // splitter is added with stretch 1, so only it grows.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  MainMenu = new QMenuBar(this);
  layout->setMenuBar(MainMenu);
  ToolBar = new QToolBar(this);
  ToolBar->setIconSize(QSize(24, 24));
  layout->addWidget(ToolBar);

  // The grid and the stop's panels above, the previews below; the split
  // moves, so a tall set of boards may take room from the grid.
  PreviewSplitter = new QSplitter(Qt::Vertical, this);
  PreviewSplitter->setObjectName("PreviewSplitter");
  // Neither part can be dragged down to nothing, so the grid and the previews both stay reachable.
  PreviewSplitter->setChildrenCollapsible(false);
  layout->addWidget(PreviewSplitter, 1);
  auto* splitter = new QSplitter(Qt::Horizontal, PreviewSplitter);

  // Column 0 holds the stop numbers, columns 1 and 2 the forward and backward passages;
  // GridMousePress and the SelectStop calls take column minus one as the passage.
  GridModel = new TRouteGridModel(this);
  sg = new QTableView(splitter);
  sg->setObjectName("sg");
  sg->setModel(GridModel);
  sg->setItemDelegate(new TRouteGridDelegate(sg));
  sg->setShowGrid(false);
  sg->setSelectionMode(QAbstractItemView::SingleSelection);
  sg->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Cells are never edited in place: clicks and key releases are caught by the event filters
  // installed below to select and drag stops.
  sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sg->setTabKeyNavigation(false);
  sg->verticalHeader()->hide();
  sg->verticalHeader()->setDefaultSectionSize(20);
  sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  sg->horizontalHeader()->setHighlightSections(false);
  // The fixed row's texts stand at the cell's top left, as the stops' do.
  sg->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
  sg->setColumnWidth(0, kNumberColumn);
  sg->setColumnWidth(1, kForwardColumn);
  sg->setColumnWidth(2, kBackwardColumn);
  // Widths set by FitGridColumns raise this signal too; fittingColumns_ tells them apart, so only
  // the user's drag of a header edge stops the automatic fitting.
  connect(sg->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    if (!fittingColumns_) columnsSizedByUser_ = true;
  });
  // Both filters are needed: key releases reach the view itself, while mouse events and resizes
  // arrive at its viewport.
  sg->installEventFilter(this);
  sg->viewport()->installEventFilter(this);
  splitter->addWidget(sg);

  auto* side = new QWidget(splitter);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(4, 0, 4, 0);
  lblBusStopName = new QLabel(side);
  lblBusStopName->setObjectName("lblBusStopName");
  QFont nameFont = lblBusStopName->font();
  nameFont.setBold(true);
  nameFont.setPointSizeF(nameFont.pointSizeF() * 1.2);
  lblBusStopName->setFont(nameFont);
  sideLayout->addWidget(lblBusStopName);
  lbPoints = new QListWidget(side);
  lbPoints->setObjectName("lbPoints");
  // Capped at 140 pixels so a stop with many points still leaves room for the playlists.
  lbPoints->setMaximumHeight(140);
  sideLayout->addWidget(lbPoints);

  PageControl = new QTabWidget(side);
  PageControl->setObjectName("PageControl");
  const char* const tabs[] = {QT_TR_NOOP("Отправка к остановке"),
                              QT_TR_NOOP("Приближение к остановке"), QT_TR_NOOP("Остановка")};
  // Frame index k edits event k of the current stop, the same index the tabs, FrameChanged and
  // GetBusStopEvent use; the tab shown also picks the event the previews play.
  for (int event = 0; event < 3; ++event) {
    auto* frame = new TfPlayListEditor(PageControl);
    frame->setObjectName(QStringLiteral("fPlayListEditor%1").arg(event + 1));
    frame->AllowCurrent = true;
    frame->AllowNext = true;
    // OnChange fires only on the user's edits, so the SetList calls in ShowCurrentStop do not
    // write the lists back into the route.
    frame->SetOnChange([this, event] { GuardAction(this, [&] { FrameChanged(event); }); });
    PlayListFrames[event] = frame;
    PageControl->addTab(frame, QTr(tabs[event]));
  }
  sideLayout->addWidget(PageControl, 1);

  auto* scriptGroup = new QGroupBox(QTr("Сценарий табло"), side);
  auto* scriptLayout = new QHBoxLayout(scriptGroup);
  btnEditScript = new QPushButton(QTr("&Редактировать"), scriptGroup);
  btnClearScript = new QPushButton(QTr("О&чистить"), scriptGroup);
  scriptLayout->addWidget(btnEditScript);
  scriptLayout->addWidget(btnClearScript);
  scriptLayout->addStretch();
  sideLayout->addWidget(scriptGroup);

  auto* messageGroup = new QGroupBox(QTr("Сообщения салонного табло"), side);
  auto* messageLayout = new QVBoxLayout(messageGroup);
  // Edit L holds message line L of the stop. textEdited, unlike textChanged, is not raised by
  // setText, so filling the edits in code writes nothing back.
  for (int L = 0; L < 3; ++L) {
    MessageEdits[L] = new QLineEdit(messageGroup);
    MessageEdits[L]->setObjectName(QStringLiteral("selTextEdit%1").arg(L));
    messageLayout->addWidget(MessageEdits[L]);
    connect(MessageEdits[L], &QLineEdit::textEdited, this,
            [this, L](const QString& text) { GuardAction(this, [&] { MessageEdited(L, text); }); });
  }
  sideLayout->addWidget(messageGroup);
  // The stop's panels scroll when the window is lower than they are, so the
  // window fits a small screen (or one at 125 %).
  splitter->addWidget(ScrollingPanel(side, splitter));
  // The grid takes any extra width; the stop's panels start at 540 pixels beside a 640-pixel grid.
  splitter->setStretchFactor(0, 1);
  splitter->setSizes({640, 540});

  // The previews' panel scrolls when its rows of boards are taller (or a
  // board wider) than the window leaves them, so the window fits a small
  // screen; the play and stop buttons stay in the panel's visible corner.
  PreviewArea = new QScrollArea(PreviewSplitter);
  PreviewArea->setObjectName("PreviewArea");
  PreviewArea->setFrameShape(QFrame::NoFrame);
  PreviewArea->setWidgetResizable(true);
  PreviewArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  PanelPreview = new QWidget;
  PanelPreview->setObjectName("PanelPreview");
  // Until PlacePreviews sets the boards' height, the panel is as high as kPreviewsMinHeight; the
  // buttons below sit at y 2 and 38, each 32 pixels square.
  PanelPreview->setFixedHeight(84);
  btnPlay = new QPushButton(QStringLiteral("\u25B6"), PanelPreview);
  btnStop = new QPushButton(QStringLiteral("\u25A0"), PanelPreview);
  btnPlay->setGeometry(4, 2, 32, 32);
  btnStop->setGeometry(4, 38, 32, 32);
  PreviewArea->setWidget(PanelPreview);
  PreviewSplitter->addWidget(splitter);
  PreviewSplitter->addWidget(PreviewArea);
  PreviewSplitter->setStretchFactor(0, 1);
  PreviewSplitter->setStretchFactor(1, 0);
  // One drag of the split hands the sizes to the user for the rest of the dialog's life:
  // SplitForPreviews stops adjusting them.
  connect(PreviewSplitter, &QSplitter::splitterMoved, this, [this] { previewsSplitByUser_ = true; });
  PanelPreview->installEventFilter(this);
  PreviewSplitter->installEventFilter(this);
  // The buttons are children of the scrolled panel, so every scroll moves them back to the visible
  // corner.
  for (QScrollBar* bar : {PreviewArea->horizontalScrollBar(), PreviewArea->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { PlacePreviewButtons(); });

  StatusBar = new QStatusBar(this);
  layout->addWidget(StatusBar);

  // Hidden here; GenerateAllScripts centres it over the grid while scripts are generated.
  Progressor = new TQORProgressor(this);
  Progressor->setObjectName("Progressor");
  Progressor->SetColor(0xFF0000);
  Progressor->SetBGColor(0xFFFFFF);
  Progressor->resize(360, 44);
  Progressor->hide();

  refresher_ = new TPreviewRefresher(this);
  // Timer2 is the refresher's own timer, so starting and stopping it is how PlayPreviews and
  // StopPreviews drive the watched previews' refresh.
  Timer2 = &refresher_->Timer();
  CreatePreviews();

  // Enter in the grid or a message edit must not press a button of the dialog.
  for (QPushButton* button : {btnEditScript, btnClearScript, btnPlay, btnStop}) button->setAutoDefault(false);
  connect(btnPlay, &QPushButton::clicked, this, [this] { GuardAction(this, [this] { PlayPreviews(); }); });
  connect(btnStop, &QPushButton::clicked, this, [this] { StopPreviews(); });
  connect(btnEditScript, &QPushButton::clicked, this, [this] { GuardAction(this, [this] { EditScript(); }); });
  connect(btnClearScript, &QPushButton::clicked, this, [this] { GuardAction(this, [this] { ClearScript(); }); });
  // updating_ is set while ShowCurrentStop clears and refills the list, so those row changes do
  // not count as the user choosing a point.
  connect(lbPoints, &QListWidget::currentRowChanged, this, [this](int line) {
    if (!updating_) GuardAction(this, [&] { PointClicked(line); });
  });
}

// The caption is a translation key. The status tip is the translated text without its mnemonic
// ampersand, so "&Новый маршрут" gives "Новый маршрут"; a trigger runs the member function through
// GuardAction.
QAction* TfrmMain::MakeAction(const char* caption, void (TfrmMain::*handler)()) {
  auto* action = new QAction(QTr(caption), this);
  action->setStatusTip(QString(action->text()).remove('&'));
  connect(action, &QAction::triggered, this, [this, handler] { GuardAction(this, [&] { (this->*handler)(); }); });
  return action;
}

void TfrmMain::CreateActions() {
  actFileNew = MakeAction(QT_TR_NOOP("&Новый маршрут"), &TfrmMain::FileNew);
  actFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  actFileNew->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  actFileOpen = MakeAction(QT_TR_NOOP("&Открыть маршрут"), &TfrmMain::FileOpen);
  actFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  actFileOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  actFileSave = MakeAction(QT_TR_NOOP("&Сохранить маршрут"), &TfrmMain::FileSave);
  actFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  actFileSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  actFileSaveAs = MakeAction(QT_TR_NOOP("Сохранить маршрут &как..."), &TfrmMain::FileSaveAs);
  // close() on a dialog ends in reject(); when reject() returns without closing, because the save
  // question was cancelled, Qt ignores the close, so the window stays.
  actFileExit = new QAction(QTr("&Закрыть"), this);
  actFileExit->setStatusTip(QString(actFileExit->text()).remove('&'));
  connect(actFileExit, &QAction::triggered, this, &QWidget::close);

  actBusStopAdd = MakeAction(QT_TR_NOOP("&Добавить остановку"), &TfrmMain::BusStopAdd);
  actBusStopAdd->setIcon(SignIcon(QStringLiteral("+")));
  actBusStopDel = MakeAction(QT_TR_NOOP("&Удалить остановку"), &TfrmMain::BusStopDel);
  actBusStopDel->setIcon(SignIcon(QStringLiteral("\u2212")));
  actBusStopReplace = MakeAction(QT_TR_NOOP("&Заменить остановку"), &TfrmMain::BusStopReplace);
  actBusStopReplace->setIcon(SignIcon(QStringLiteral("\u21C4")));
  actBusStopEdit = MakeAction(QT_TR_NOOP("&Редактировать остановку (в БД)"), &TfrmMain::BusStopEdit);
  actBusStopEdit->setIcon(SignIcon(QStringLiteral("\u270E")));
  actBusStopFormScripts = MakeAction(QT_TR_NOOP("&Сгенерировать сценарии табло остановки"),
                                     &TfrmMain::BusStopFormScripts);
  actBusStopFormScripts->setIcon(SignIcon(QStringLiteral("S")));
  actBusStopApplySoundTemplates = MakeAction(QT_TR_NOOP("&Применить звуковые шаблоны к остановке"),
                                             &TfrmMain::BusStopApplySoundTemplates);
  actBusStopApplySoundTemplates->setIcon(SignIcon(QStringLiteral("\u266A")));
  actBusStopVideo = MakeAction(QT_TR_NOOP("Редактировать список &видеороликов"), &TfrmMain::BusStopVideo);
  // No handler: its checked state is read in GridMousePress, where it stops a press from starting
  // a drag.
  miFixStops = new QAction(QTr("За&фиксировать порядок остановок"), this);
  miFixStops->setStatusTip(QString(miFixStops->text()).remove('&'));
  miFixStops->setCheckable(true);

  actBusBack = MakeAction(QT_TR_NOOP("&Построить обратный маршрут"), &TfrmMain::BusBack);
  actBusBack->setIcon(SignIcon(QStringLiteral("\u21BA")));
  actBusFormScripts = MakeAction(QT_TR_NOOP("&Сгенерировать сценарии табло"), &TfrmMain::BusFormScripts);
  actBusFormScripts->setIcon(SignIcon(QStringLiteral("S*")));
  actSetupAddTemplate = MakeAction(QT_TR_NOOP("&Дополнительный сценарий"), &TfrmMain::SetupAddTemplate);
  actApplySoundTemplates = MakeAction(QT_TR_NOOP("Применить &звуковые шаблоны"), &TfrmMain::ApplySoundTemplates);
  actApplySoundTemplates->setIcon(SignIcon(QStringLiteral("\u266B")));
  actSwapPassages = MakeAction(QT_TR_NOOP("Поменять местами прямое и обратное &направление"),
                               &TfrmMain::SwapPassages);
  actGetBSPoints = MakeAction(QT_TR_NOOP("&Определить остановочные пункты"), &TfrmMain::GetBSPoints);
  actGoogleEarth = MakeAction(QT_TR_NOOP("Открыть маршрут в &Google Earth"), &TfrmMain::GoogleEarth);
  actSetupRoute = MakeAction(QT_TR_NOOP("Параметры &маршрута"), &TfrmMain::SetupRoute);
  actMessages = MakeAction(QT_TR_NOOP("&Текстовые сообщения"), &TfrmMain::EditMessages);
  actRouteVideo = MakeAction(QT_TR_NOOP("&Редактировать список видеороликов"), &TfrmMain::RouteVideo);
  actExtFiles = MakeAction(QT_TR_NOOP("&Внешние динамики"), &TfrmMain::ExtFiles);

  actSetupTemplate = MakeAction(QT_TR_NOOP("&Настройка шаблонов"), &TfrmMain::SetupTemplate);
  actBSDB = MakeAction(QT_TR_NOOP("&База данных остановок"), &TfrmMain::BSDB);
  actSetupFlipScript = MakeAction(QT_TR_NOOP("&Специальный сценарий"), &TfrmMain::SetupFlipScript);
  actSetupStopScript = MakeAction(QT_TR_NOOP("Сценарий С&ТОП"), &TfrmMain::SetupStopScript);

  // Items of parts of the installation that are not used are not shown.
  actBusStopVideo->setVisible(UseVideo);
  actSetupAddTemplate->setVisible(UseAddScript);
  actMessages->setVisible(UseDisplay);
  actRouteVideo->setVisible(UseVideo);
  actExtFiles->setVisible(UseExtSound);
  actSetupFlipScript->setVisible(UseFlipScript);
  actSetupStopScript->setVisible(UseStopScript);

  // An action whose window the program does not have stays disabled.
  actFileNew->setEnabled(bool(calls_.EditRouteParams));
  actBusFormScripts->setEnabled(bool(calls_.EditRouteParams));
  actSetupRoute->setEnabled(bool(calls_.EditRouteParams));
  actBusStopAdd->setEnabled(bool(calls_.SelectStop));
  actBusStopReplace->setEnabled(bool(calls_.SelectStop));
  actBusStopEdit->setEnabled(bool(calls_.EditStop));
  actBusStopVideo->setEnabled(bool(calls_.EditVideoList));
  actRouteVideo->setEnabled(bool(calls_.EditVideoList));
  actMessages->setEnabled(bool(calls_.EditMessageLines));
  actExtFiles->setEnabled(bool(calls_.EditExtSounds));
  actSetupTemplate->setEnabled(bool(calls_.EditTemplates));
  actBSDB->setEnabled(bool(calls_.ShowStopDatabase));
  actGoogleEarth->setEnabled(bool(calls_.ExportKml));
  // The three script items need the script service's editor; the stop's Edit button is enabled by
  // the same test in ShowCurrentStop.
  const bool scriptEditor = bool(ScriptService().RunEditor);
  actSetupAddTemplate->setEnabled(scriptEditor);
  actSetupFlipScript->setEnabled(scriptEditor);
  actSetupStopScript->setEnabled(scriptEditor);
}

void TfrmMain::CreateMenus() {
  QMenu* file = MainMenu->addMenu(QTr("&Файл"));
  file->addActions({actFileNew, actFileOpen, actFileSave, actFileSaveAs});
  file->addSeparator();
  file->addAction(actFileExit);
  QMenu* stops = MainMenu->addMenu(QTr("&Остановки"));
  stops->addActions({actBusStopAdd, actBusStopDel, actBusStopReplace, actBusStopEdit});
  stops->addSeparator();
  stops->addActions({actBusStopFormScripts, actBusStopApplySoundTemplates, actBusStopVideo});
  stops->addSeparator();
  stops->addAction(miFixStops);
  QMenu* route = MainMenu->addMenu(QTr("&Маршрут"));
  route->addActions({actBusBack, actBusFormScripts, actSetupAddTemplate, actApplySoundTemplates,
                     actSwapPassages, actGetBSPoints, actGoogleEarth});
  route->addSeparator();
  route->addActions({actSetupRoute, actMessages, actRouteVideo, actExtFiles});
  QMenu* settings = MainMenu->addMenu(QTr("&Настройки"));
  settings->addActions({actSetupTemplate, actBSDB, actSetupFlipScript, actSetupStopScript});

  // The tool bar repeats the most used menu items; the others are reached through the menus only.
  ToolBar->addActions({actFileNew, actFileOpen, actFileSave});
  ToolBar->addSeparator();
  ToolBar->addActions({actBusStopAdd, actBusStopDel, actBusStopReplace, actBusStopEdit});
  ToolBar->addSeparator();
  ToolBar->addActions({actBusStopFormScripts, actBusStopApplySoundTemplates});
  ToolBar->addSeparator();
  ToolBar->addActions({actBusBack, actBusFormScripts, actApplySoundTemplates});
}

void TfrmMain::ConnectActions() {
  // Shortcuts work wherever the focus is in the window.
  for (QAction* a : findChildren<QAction*>()) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
}

bool TfrmMain::event(QEvent* e) {
  // A dialog has no main window bar to take status tips, so the actions' hover tips are shown in
  // its own status bar and the event is consumed.
  if (e->type() == QEvent::StatusTip) {
    StatusBar->showMessage(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QDialog::event(e);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
  // Resizes of the preview panel, the splitter and the grid's viewport re-run their layout code;
  // every event also passes on through QDialog::eventFilter.
  if (watched == PanelPreview && e->type() == QEvent::Resize) {
    PlacePreviews();
  } else if (watched == PreviewSplitter && e->type() == QEvent::Resize) {
    SplitForPreviews();
  } else if (watched == sg->viewport() && e->type() == QEvent::Resize) {
    FitGridColumns();
  } else if (watched == sg && e->type() == QEvent::KeyRelease) {
    GuardAction(this, [this] { GridRelease(); });
  } else if (watched == sg->viewport() && dynamic_cast<QMouseEvent*>(e)) {
    const auto* mouse = static_cast<QMouseEvent*>(e);
    const QPoint pos = mouse->position().toPoint();
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) GuardAction(this, [&] { GridMousePress(pos); });
        break;
      case QEvent::MouseMove:
        if (dragging_) {
          GuardAction(this, [&] { GridMouseMove(pos); });
          return true;  // the view does not move its own selection meanwhile
        }
        break;
      case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) GuardAction(this, [this] { GridRelease(); });
        break;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------- grid

int TfrmMain::GridRow() const {
  // The row is 1-based and 1 when there is no current cell; GridCol is 0-based and 1, the forward
  // passage, by default. Callers get a stop from them as GridCol() - 1 and GridRow() - 1.
  const QModelIndex current = sg->currentIndex();
  return current.isValid() ? current.row() + 1 : 1;
}

int TfrmMain::GridCol() const {
  const QModelIndex current = sg->currentIndex();
  return current.isValid() ? current.column() : 1;
}

// Takes a 1-based row and a 0-based column, both clamped: on a 10-row grid, row 15 and column 4
// select row 10, column 2. An empty grid is left untouched.
void TfrmMain::SetGridCell(int row, int column) {
  const int rows = GridModel->rowCount();
  if (rows == 0) return;
  const QModelIndex index =
      GridModel->index(std::clamp(row - 1, 0, rows - 1), std::clamp(column, 0, 2));
  sg->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  sg->scrollTo(index);
}

std::optional<TGridStop> TfrmMain::GridStop() const {
  // Empty without a route; RouteGridStop may itself return empty for a cell, which callers treat
  // as nowhere to act.
  if (!Route()) return std::nullopt;
  return RouteGridStop(GridRow(), GridCol());
}

void TfrmMain::RepaintGrid() { GridModel->Repaint(); }

void TfrmMain::RefreshGrid() {
  dragging_ = false;  // the rows under a drag are not the same any more
  // The cell is read before the model gets the route, so a refresh keeps the selection at the same
  // row and column, clamped if the grid shrank.
  const int row = GridRow(), column = GridCol();
  GridModel->SetRoute(Route());
  sg->setVisible(Route() != nullptr);
  if (Route()) SetGridCell(row, column);
  UpdateCaption();
}

void TfrmMain::SelectStop(int P, int I) {
  // The stop is cleared first, so indices out of range on either side leave no current stop rather
  // than a stale one.
  curPassage_ = -1;
  curStop_ = -1;
  if (TRoute* route = Route(); route && P >= 0 && I >= 0 && P < route->PassageCount() &&
                               I < route->GetBusStopCount(P)) {
    curPassage_ = P;
    curStop_ = I;
  }
  // Without a stop the panels are emptied too: left showing the previous
  // stop, its playlists and messages would look editable but belong to none.
  ShowCurrentStop();
}

void TfrmMain::FillMessageEdits() {
  // updating_ is held while the texts are set; without a current stop the edits are emptied and
  // disabled.
  const bool has = HasCurrentStop();
  updating_ = true;
  for (int L = 0; L < 3; ++L) {
    MessageEdits[L]->setEnabled(has);
    const QString text = has ? ToQString(Route()->GetBusStopMessage(curPassage_, curStop_, L)) : QString();
    // Set only when it differs, so the caret stays where the user types.
    if (MessageEdits[L]->text() != text) MessageEdits[L]->setText(text);
  }
  updating_ = false;
}

void TfrmMain::ShowCurrentStop() {
  UpdateCaption();
  TRoute* route = Route();
  // curPassage_ and curStop_ may name a stop that a delete or a new route removed; such a pair is
  // cleared before anything reads it.
  if (!route || !route->GetBusStop(curPassage_, curStop_)) {
    curPassage_ = -1;
    curStop_ = -1;
  }
  const bool has = HasCurrentStop();
  updating_ = true;
  lbPoints->clear();
  if (has) {
    const TBusStopDescription* d = route->GetBusStopDescription(curPassage_, curStop_);
    lblBusStopName->setText(d ? ToQString(d->GetName(0)) : QString());
    const TStopPointLines points = StopPointLines(*route, curPassage_, curStop_);
    for (const std::string& line : points.Lines) lbPoints->addItem(ToQString(line));
    // The row is set under updating_, so PointClicked is not called back for the point already
    // chosen.
    lbPoints->setCurrentRow(points.Selected);
    for (int event = 0; event < 3; ++event)
      if (const TPlayList* list = route->GetBusStopEvent(curPassage_, curStop_, event))
        PlayListFrames[event]->SetList(*list);
  } else {
    lblBusStopName->clear();
    for (TfPlayListEditor* frame : PlayListFrames) frame->SetList(TPlayList());
  }
  updating_ = false;
  // Everything that edits the stop is disabled without one; FillMessageEdits then handles the
  // message edits and leaves updating_ false.
  PageControl->setEnabled(has);
  btnEditScript->setEnabled(has && bool(ScriptService().RunEditor));
  btnClearScript->setEnabled(has);
  FillMessageEdits();
}

void TfrmMain::UpdateCaption() {
  // The document's caption text is appended to the fixed title; it is called after most edits so
  // the title follows the document's state.
  setWindowTitle(QTr("Редактор маршрута") + ToQString(doc_.Caption("")));
}

// ---------------------------------------------------------------- mouse and keys

void TfrmMain::GridMousePress(const QPoint& pos) {
  // A press in column 0 (numbers) or outside the cells starts nothing. A press on an empty passage
  // cell clears the current stop, and no drag begins.
  const QModelIndex index = sg->indexAt(pos);
  if (!Route() || !index.isValid() || index.column() < 1) return;
  SelectStop(index.column() - 1, index.row());
  if (!HasCurrentStop()) return;
  dragStop_ = curStop_;
  dragPassage_ = curPassage_;
  // A drag starts only when the stop order is not fixed; dragStop_ then follows the stop as it
  // moves.
  dragging_ = !miFixStops->isChecked();
}

// Returns a 1-based row: above the viewport it is row 1, below the last row it is the last one, so
// dragging past an edge moves the stop to that end.
int TfrmMain::DragTargetRow(const QPoint& pos) const {
  const int row = sg->rowAt(pos.y());
  if (row >= 0) return row + 1;
  return pos.y() < 0 ? 1 : GridModel->GridRowCount();
}

void TfrmMain::GridMouseMove(const QPoint& pos) {
  TRoute* route = Route();
  if (!route) {
    dragging_ = false;
    return;
  }
  // MoveBusStop takes a 0-based target and returns the stop's new index, or a negative number when
  // it cannot move, which ends the drag. Example: dragging the stop at index 2 onto row 6 asks for
  // index 5.
  const int moved = route->MoveBusStop(dragPassage_, dragStop_, DragTargetRow(pos) - 1);
  if (moved < 0) {
    dragging_ = false;
    return;
  }
  // The grid is repainted only when the stop actually moved; the current cell follows it either
  // way.
  if (moved != dragStop_) RepaintGrid();
  dragStop_ = moved;
  SetGridCell(moved + 1, dragPassage_ + 1);
}

// Ends any drag and makes the stop under the current cell the current one, so both drops and
// keyboard moves update the panels.
void TfrmMain::GridRelease() {
  dragging_ = false;
  if (const auto at = GridStop()) SelectStop(at->P, at->I);
  else SelectStop(-1, -1);
  RepaintGrid();
}

// ---------------------------------------------------------------- route and file

bool TfrmMain::NewRoute() {
  // Without a parameters window no route can be described, so none is made. doc_.New() replaces
  // the route, and the model is pointed at the new one before the window shows it.
  if (!calls_.EditRouteParams) return false;
  curPassage_ = curStop_ = -1;
  doc_.New();
  GridModel->SetRoute(Route());
  // A cancelled parameters window leaves the new route in place; the grid and panels are still
  // refreshed to show it.
  if (!calls_.EditRouteParams(this, *Route())) {
    RefreshGrid();
    ShowCurrentStop();
    return false;
  }
  RefreshGrid();
  SelectStop(GridCol() - 1, GridRow() - 1);
  return true;
}

bool TfrmMain::LoadRoute(const std::string& fileName) {
  // A file that cannot be read leaves the route on screen as it was.
  if (!doc_.Load(fileName, BusStopsDB.get())) return false;
  // The old indices mean nothing in the loaded route, so they are cleared before the grid refresh,
  // and the stop under the kept cell is selected.
  curPassage_ = curStop_ = -1;
  RefreshGrid();
  SelectStop(GridCol() - 1, GridRow() - 1);
  return true;
}

bool TfrmMain::SaveRoute() {
  if (!Route()) return false;
  // A route never saved has no file name and goes through the Save As dialog.
  if (FileName().empty()) return SaveRouteAs();
  const bool saved = doc_.Save();
  UpdateCaption();
  return saved;
}

// The open and save dialogs start at the route's file, or in the working folder.
TFileDialogParams TfrmMain::RouteFileParams() const {
  TFileDialogParams params;
  // The folder is the route file's folder, else Setup's WorkDir, else empty when there is no
  // Setup.
  params.Dir = NativeName(FileName().empty() ? (Setup ? Setup->WorkDir : std::string())
                                             : fsys::ExtractFileDir(FileName()));
  params.FileName = NativeName(FileName());
  params.Filter = QTr("Файлы маршрутов (*.bus)|*.bus");
  params.DefaultExt = QStringLiteral("bus");
  return params;
}

bool TfrmMain::SaveRouteAs() {
  if (!Route()) return false;
  const QString chosen = Dialogs().SaveFile(this, RouteFileParams());
  // An empty answer means the dialog was cancelled: nothing is saved, and the false result lets
  // ConfirmSave stop its caller.
  if (chosen.isEmpty()) return false;
  const bool saved = doc_.SaveAs(ProgramName(chosen));
  UpdateCaption();
  return saved;
}

bool TfrmMain::ConfirmSave() {
  // No question for a missing or unmodified route. Yes goes on only if saving succeeded, No goes
  // on without saving, and Cancel or closing the box stops.
  if (!Route() || !Route()->Modified) return true;
  switch (Dialogs().Message(this, TMsgKind::Warning, QTr("Предупреждение"),
                            QTr("Сохранить изменения перед продолжением?"),
                            TMsgButtons::YesNoCancel)) {
    case TMsgResult::Yes: return SaveRoute();
    case TMsgResult::No: return true;
    default: return false;
  }
}

void TfrmMain::reject() {
  // Esc and the close button both end here; a cancelled question keeps the dialog open, and the
  // previews are stopped before it closes.
  if (!ConfirmSave()) return;
  StopPreviews();
  QDialog::reject();
}

bool TfrmMain::NewRouteModal(std::string& fileName) {
  if (!NewRoute()) return false;
  Dialogs().Exec(*this);
  // Read after the modal run, so it is the file the user saved the new route to, or empty if it
  // was never saved.
  fileName = FileName();
  return true;
}

bool TfrmMain::EditRouteFile(const std::string& fileName) {
  // A file that fails to load returns false without showing the window.
  if (!LoadRoute(fileName)) return false;
  Dialogs().Exec(*this);
  return true;
}

void TfrmMain::FileNew() {
  if (!ConfirmSave()) return;
  NewRoute();
}

void TfrmMain::FileOpen() {
  if (!ConfirmSave()) return;
  const QStringList chosen = Dialogs().OpenFiles(this, RouteFileParams(), false);
  // A cancelled dialog gives an empty list and nothing is loaded; of several files only the first
  // is opened.
  if (!chosen.isEmpty()) LoadRoute(ProgramName(chosen.front()));
}

void TfrmMain::FileSave() { SaveRoute(); }
void TfrmMain::FileSaveAs() { SaveRouteAs(); }

// ---------------------------------------------------------------- stop actions

void TfrmMain::BusStopAdd() { PutChosenStop(false); }
void TfrmMain::BusStopReplace() { PutChosenStop(true); }

// Works on the grid's current cell, not curStop_: an add on an empty cell after a passage's last
// stop still has a place to insert.
void TfrmMain::PutChosenStop(bool replace) {
  TRoute* route = Route();
  const auto at = GridStop();
  if (!route || !at || !calls_.SelectStop) return;
  const TBusStop* selected = route->GetBusStop(at->P, at->I);
  // A full passage takes no stop more, without a word; a replace adds none.
  if (replace ? !selected : route->GetBusStopCount(at->P) >= kMaxPassageStops) return;
  // The chooser opens on the selected stop's description, if any; a cancel or an empty choice
  // changes nothing.
  TBusStopDescriptionPtr chosen = selected ? selected->Description() : nullptr;
  if (!calls_.SelectStop(this, chosen) || !chosen) return;
  // n is the new stop's index, or empty on failure. Example: adding at index 3 and getting n = 3
  // selects row 5, which is index 4, the stop that was selected before.
  const auto n = replace ? ReplaceRouteStop(*route, at->P, at->I, chosen)
                         : AddRouteStop(*route, at->P, at->I, chosen);
  if (!n) return;
  RefreshGrid();
  // After an add the stop that was selected is one row lower: it stays
  // selected, so adding again inserts before it, in order.
  SetGridCell(*n + 2, at->P + 1);
  SelectStop(at->P, GridRow() - 1);
}

void TfrmMain::BusStopDel() {
  TRoute* route = Route();
  const auto at = GridStop();
  if (!route || !at || !route->GetBusStop(at->P, at->I)) return;
  route->DeleteBusStop(at->P, at->I);
  RefreshGrid();
  // When the kept row is now past the passage's last stop, it moves up one. Example: with 5 stops,
  // deleting index 4 leaves row 5 empty, so row 4 is chosen.
  if (GridRow() - 1 >= route->GetBusStopCount(at->P) && GridRow() > 1)
    SetGridCell(GridRow() - 1, GridCol());
  SelectStop(at->P, GridRow() - 1);
  RepaintGrid();
}

void TfrmMain::BusStopEdit() {
  TRoute* route = Route();
  if (!route || !HasCurrentStop() || !calls_.EditStop) return;
  const TBusStopDescriptionPtr old = route->GetBusStop(curPassage_, curStop_)->Description();
  // Only a stop with a database description can be edited; one without it is left alone.
  if (!old) return;
  const TBusStopDescriptionPtr now = calls_.EditStop(this, old);
  if (!now) return;
  // The entry may have been merged into another one: every stop holding it
  // takes that one.
  route->ReplaceDescription(old.get(), now);
  // The edit changed the stop database, so that is saved at once, apart from the route file.
  if (BusStopsDB) BusStopsDB->Save();
  RepaintGrid();
  ShowCurrentStop();
}

void TfrmMain::BusStopVideo() {
  TRoute* route = Route();
  if (!route || !HasCurrentStop() || !calls_.EditVideoList) return;
  TVideoPlayList& list = route->GetBusStop(curPassage_, curStop_)->VideoPlayList();
  // The list is edited in place; only a true result marks the route modified.
  if (calls_.EditVideoList(this, list, true)) route->Modified = true;
  UpdateCaption();
}

void TfrmMain::PointClicked(int line) {
  if (!Route() || !HasCurrentStop() || line < 0) return;
  // The chosen point is stored in the route, then the panels and the grid are redrawn to show it.
  Route()->SelectBusStopPoint(curPassage_, curStop_, line);
  ShowCurrentStop();
  RepaintGrid();
}

void TfrmMain::FrameChanged(int event) {
  if (!Route() || !HasCurrentStop()) return;
  // The frame's whole list replaces the stop's list for that event.
  Route()->AssignBusStopEvent(curPassage_, curStop_, PlayListFrames[event]->GetList(), event);
  UpdateCaption();
}

void TfrmMain::MessageEdited(int language, const QString& text) {
  if (updating_ || !Route() || !HasCurrentStop()) return;
  // Each keystroke is stored at once; the refresh that follows leaves this edit's text alone
  // because it already matches.
  Route()->SetBusStopMessage(curPassage_, curStop_, language, FromQString(text));
  ShowCurrentStop();
}

void TfrmMain::EditScriptText(std::string& text, bool additional) {
  std::string result;
  // The service edits the text and leaves its answer in result, which then replaces the text.
  ScriptService().EditScript(text, additional, result);
  text = std::move(result);
}

void TfrmMain::EditScript() {
  TRoute* route = Route();
  if (!route || !HasCurrentStop()) return;
  // The stop's script goes through the editor and is written back to the stop, then the panels are
  // refreshed.
  std::string script = route->GetBusStopScript(curPassage_, curStop_);
  EditScriptText(script, false);
  route->SetBusStopScript(curPassage_, curStop_, script);
  ShowCurrentStop();
}

void TfrmMain::ClearScript() {
  if (!Route() || !HasCurrentStop()) return;
  Route()->SetBusStopScript(curPassage_, curStop_, "");
  ShowCurrentStop();
}

// ---------------------------------------------------------------- route actions

void TfrmMain::BusBack() {
  TRoute* route = Route();
  if (!route) return;
  // Only a backward passage that already has stops asks first; any answer but Yes leaves the route
  // as it is.
  if (route->GetBusStopCount(1) > 0 &&
      Dialogs().Message(this, TMsgKind::Confirm, QTr("Подтверждение"),
                        QTr("Обратный маршрут уже содержит остановки. Вы хотите удалить "
                            "остановки и сформировать маршрут повторно?"),
                        TMsgButtons::YesNo) != TMsgResult::Yes)
    return;
  BuildBackRoute(*route);
  RefreshGrid();
  SelectStop(GridCol() - 1, GridRow() - 1);
}

void TfrmMain::SwapPassages() {
  TRoute* route = Route();
  if (!route) return;
  route->SwapPassages();
  // The file keeps the passages in order: swapped, it has to be saved again.
  route->Modified = true;
  RefreshGrid();
  // The cell stays where it was, so the current stop becomes the one at the same place in the
  // other passage's order.
  SelectStop(GridCol() - 1, GridRow() - 1);
}

void TfrmMain::SetupRoute() {
  if (!Route() || !calls_.EditRouteParams) return;
  // The result is not checked: the caption is refreshed either way.
  calls_.EditRouteParams(this, *Route());
  UpdateCaption();
}

void TfrmMain::EditMessages() {
  TRoute* route = Route();
  if (!route || !calls_.EditMessageLines) return;
  // Edited on a copy; the route takes the lines only when the window returns true.
  std::vector<std::string> lines = route->GetMessages();
  if (calls_.EditMessageLines(this, lines)) route->SetMessages(lines);
  UpdateCaption();
}

void TfrmMain::RouteVideo() {
  TRoute* route = Route();
  if (!route || !calls_.EditVideoList) return;
  if (calls_.EditVideoList(this, route->VideoPlayList(), false)) route->Modified = true;
  UpdateCaption();
}

void TfrmMain::ExtFiles() {
  TRoute* route = Route();
  if (!route || !calls_.EditExtSounds) return;
  // The window edits copies of both passages' external sounds; their texts before and after decide
  // whether they are written back.
  TPlayList forward = route->GetPassage(0).GetExtSounds();
  TPlayList backward = route->GetPassage(1).GetExtSounds();
  const auto before = std::make_pair(forward.ToTexts(), backward.ToTexts());
  if (!calls_.EditExtSounds(this, forward, backward)) return;
  // Taking the lists marks the route modified: only when they changed.
  if (std::make_pair(forward.ToTexts(), backward.ToTexts()) != before) {
    route->GetExtSounds(0) = forward;
    route->GetExtSounds(1) = backward;
  }
  UpdateCaption();
}

void TfrmMain::SetupAddTemplate() {
  TRoute* route = Route();
  if (!route) return;
  // The route file does not keep the additional script, so the route is
  // not marked modified for it.
  EditScriptText(route->AdditionalScript, true);
}

void TfrmMain::SetupFlipScript() {
  // Edits the script files named in Setup, not the route; nothing happens without Setup.
  if (Setup) ScriptService().EditScriptFile(Setup->FlipScriptFile);
}

void TfrmMain::SetupStopScript() {
  if (Setup) ScriptService().EditScriptFile(Setup->StopScriptFile);
}

void TfrmMain::SetupTemplate() {
  if (calls_.EditTemplates) calls_.EditTemplates(this);
}

void TfrmMain::BSDB() {
  if (!calls_.ShowStopDatabase) return;
  calls_.ShowStopDatabase(this);
  // The database window may edit descriptions the route's stops hold, so the grid and panels are
  // redrawn after it.
  RepaintGrid();
  ShowCurrentStop();
}

void TfrmMain::GoogleEarth() {
  if (calls_.ExportKml) calls_.ExportKml(this, Route());
}

// ---------------------------------------------------------------- generation

void TfrmMain::UseScriptService(IRouteScriptService* service, const TRouteScriptSettings& settings) {
  // The given service and settings replace the program's own for every later generation and
  // preview; the service is only pointed at, not owned.
  scriptService_ = service;
  scriptSettings_ = settings;
}

IRouteScriptService& TfrmMain::ScriptsService() {
  if (scriptService_) return *scriptService_;
  // Made afresh for each run: it takes the options as they are now.
  programService_ = std::make_unique<TScriptServiceRouteScripts>(TScriptServiceRouteScripts::Current());
  return *programService_;
}

TRouteScriptSettings TfrmMain::ScriptsSettings() const {
  // Given settings first, then those derived from Setup, else default-constructed settings.
  if (scriptSettings_) return *scriptSettings_;
  return Setup ? TRouteScriptSettings::Current(*Setup) : TRouteScriptSettings{};
}

void TfrmMain::ApplySoundTemplates() {
  TRoute* route = Route();
  if (!route || !Setup) return;
  // The templates replace all of the route's playlists, so the user confirms first.
  if (Dialogs().Message(this, TMsgKind::Confirm, QTr("Подтверждение"),
                        QTr("Все текущие плейлисты будут очищены! Продолжить?"),
                        TMsgButtons::YesNo) != TMsgResult::Yes)
    return;
  std::vector<std::string> missing;
  // missing collects the template files not found, and the report shows them after the whole route
  // is done.
  ApplySoundTemplatesAll(*route, Setup->SoundTemplates, Setup->WorkDir, missing);
  ShowMissingFilesReport(missing);
  ShowCurrentStop();
}

void TfrmMain::BusStopApplySoundTemplates() {
  TRoute* route = Route();
  if (!route || !Setup || !HasCurrentStop()) return;
  std::vector<std::string> missing;
  // The same for the current stop alone, without a confirmation.
  route->ApplySoundTemplatesAt(curPassage_, curStop_, Setup->SoundTemplates, Setup->WorkDir, missing);
  ShowMissingFilesReport(missing);
  ShowCurrentStop();
}

void TfrmMain::BusFormScripts() {
  TRoute* route = Route();
  if (!route || !calls_.EditRouteParams) return;
  // After a Yes the route's parameters window must also return true, else nothing is generated;
  // the panels are refreshed either way.
  if (Dialogs().Message(this, TMsgKind::Confirm, QTr("Подтверждение"),
                        QTr("Вы хотите сгенерировать сценарии электронных табло? ВНИМАНИЕ! Все "
                            "существующие сценарии будут заменены!"),
                        TMsgButtons::YesNo) == TMsgResult::Yes &&
      calls_.EditRouteParams(this, *route))
    GenerateAllScripts();
  ShowCurrentStop();
}

void TfrmMain::BusStopFormScripts() {
  TRoute* route = Route();
  if (!route || !HasCurrentStop()) return;
  if (Dialogs().Message(this, TMsgKind::Warning, QTr("Подтверждение"),
                        QTr("Повторная генерация сценария приведет к потере уже существующего "
                            "сценария. Вы действительно хотите продолжить операцию?"),
                        TMsgButtons::YesNo) == TMsgResult::No)
    return;
  // The report is set up before the place, so fonts missing while this stop's scripts compile are
  // named with this stop, and told only if generation returned true.
  TMissingFontsReport missingFonts(ScriptService().MissingFonts);
  ScriptService().MissingFonts.SetPlace(StopPlace(*route, curPassage_, curStop_));
  if (GenerateStopScript(*route, curPassage_, curStop_, ScriptsService(), ScriptsSettings()))
    missingFonts.Tell();
  ShowCurrentStop();
}

bool TfrmMain::GenerateAllScripts() {
  TRoute* route = Route();
  if (!route) return false;
  // The bar counts stops over the whole route and sits centred over the grid, above the other
  // widgets.
  TProgressScope shown(Progressor);
  const QRect grid(sg->mapTo(this, QPoint(0, 0)), sg->size());
  Progressor->move(grid.center() - Progressor->rect().center());
  Progressor->raise();
  Progressor->SetMin(0);
  Progressor->SetMax(route->GetTotalBusStopCount());
  Progressor->SetCaption(QTr("Формирование сценариев"));
  Progressor->SetValue(0);
  Progressor->repaint();
  // The bar and the window are painted at most every 50 ms and at the end:
  // painting after every stop would cost more than a stop's scripts.
  TWindowThreadWork work(this);
  // A font the scripts name and the font set lacks is told once for the
  // route, with the stops whose scripts name it.
  TMissingFontsReport missingFonts(ScriptService().MissingFonts);
  const bool generated = ::GenerateAllScripts(
      *route, ScriptsService(), ScriptsSettings(), [&](int done, int total) {
        // The done count names the stop being worked on for the font report; the bar and window
        // are updated only at the end (done equals total) or when Due.
        ScriptService().MissingFonts.SetPlace(StopPlaceInRoute(*route, done));
        if (done < total && !work.Due()) return;
        Progressor->SetValue(done);
        work.Paint();
      });
  // Fonts are told only after a successful run.
  if (generated) missingFonts.Tell();
  ShowCurrentStop();
  return generated;
}

void TfrmMain::GetBSPoints() {
  if (!Route()) return;
  // Chooses the stop point of every stop in the route, then redraws the panels and the grid.
  ChooseAllStopPoints(*Route());
  ShowCurrentStop();
  RepaintGrid();
}

// ---------------------------------------------------------------- previews

void TfrmMain::CreatePreviews() {
  // One TVisString per board the settings give; PreviewBoard holds, at the same index, the board
  // each preview shows, which PlayPreviews uses to pick its program.
  for (const TPreviewBoard& board : PreviewBoards(TabloLength, TabloHeight, TabloSofitWidth)) {
    auto* preview = new TVisString(PanelPreview);
    preview->SetFontsLib(&ScriptService().FontsLib);
    preview->SetLargeDisplay(false);
    preview->SetSymbWidth(board.Columns);
    preview->SetSymbHeight(board.Rows);
    Previews.push_back(preview);
    PreviewBoard.push_back(board.Board);
    refresher_->Watch(preview);
  }
  Timer2->stop();  // until Play
  // With no boards the preview area is hidden, and SplitForPreviews then leaves the split alone.
  PreviewArea->setVisible(!Previews.empty());
  // As wide as the widest board needs, so that it is reached by scrolling.
  int widest = 0;
  for (const TVisString* preview : Previews) widest = std::max(widest, preview->width());
  // Example: a widest board of 600 pixels makes the panel at least 650 wide, 40 for the buttons'
  // column and 10 at the right.
  PanelPreview->setMinimumWidth(kPreviewsLeft + widest + kPreviewsRight);
  PlacePreviews();
}

void TfrmMain::PlacePreviews() {
  std::vector<TPreviewSize> sizes;
  for (const TVisString* preview : Previews) sizes.push_back({preview->width(), preview->height()});
  // The layout returns a position for each board, in the same order as sizes, and the height the
  // panel needs.
  const TPreviewLayout places = LayoutPreviews(sizes, PanelPreview->width());
  for (std::size_t k = 0; k < Previews.size(); ++k)
    Previews[k]->move(places.Places[k].X, places.Places[k].Y);
  PanelPreview->setFixedHeight(places.PanelHeight);
  // The area is no taller than the panel, and no shorter than the buttons
  // need; between the two the window's height decides.
  const bool scrollsAcross = PanelPreview->minimumWidth() > PreviewArea->width();
  const int across = scrollsAcross ? PreviewArea->horizontalScrollBar()->sizeHint().height() : 0;
  PreviewArea->setMaximumHeight(places.PanelHeight + across);
  PreviewArea->setMinimumHeight(std::min(places.PanelHeight, kPreviewsMinHeight) + across);
  SplitForPreviews();
  PlacePreviewButtons();
}

// Until the user moves the split, the previews get the room they need as
// far as the grid and the stop's panels can give it: those keep the height
// that shows a stop's panels whole (its play list and their buttons), and
// on a low window the previews scroll instead, down to their buttons' height.
void TfrmMain::SplitForPreviews() {
  if (previewsSplitByUser_ || PreviewArea->isHidden()) return;
  // total is the height the two parts share. Example: total 450, the stops wanting 400, the area
  // allowed 84 to 200: top = min(max(400, 250), 366) = 366, so the previews get their least 84 and
  // scroll.
  const int total = PreviewSplitter->height() - PreviewSplitter->handleWidth();
  const QWidget* stops = PreviewSplitter->widget(0);
  const int wanted = std::max(stops->minimumSizeHint().height(), stops->sizeHint().height());
  const int top = std::min(std::max(wanted, total - PreviewArea->maximumHeight()),
                           total - PreviewArea->minimumHeight());
  // Nothing is set before the splitter has a height, or when the limits leave no room for one of
  // the parts.
  if (total <= 0 || top <= 0 || top >= total) return;
  const QList<int> sizes{top, total - top};
  // Sizes are set only when they differ, so repeated resize events cost nothing.
  if (PreviewSplitter->sizes() != sizes) PreviewSplitter->setSizes(sizes);
}

// The passages' columns share the grid's width when it is narrower than they
// were made, so moving between the passages never scrolls the names out of
// sight. Once the user sizes a column, the widths are the user's.
void TfrmMain::FitGridColumns() {
  if (columnsSizedByUser_) return;
  // room is the viewport's width after the number column. Example: a 400-pixel viewport leaves
  // 368; forward = 368 × 280 / 585 = 176 and backward = 368 − 176 = 192, while a 1000-pixel
  // viewport keeps 280 and 305.
  const int room = sg->viewport()->width() - sg->columnWidth(0);
  const int made = kForwardColumn + kBackwardColumn;
  const int forward = std::max(kLeastPassageColumn, std::min(kForwardColumn, room * kForwardColumn / made));
  const int backward = std::max(kLeastPassageColumn, std::min(kBackwardColumn, room - forward));
  // The flag marks these widths as the program's, so the sectionResized handler does not take them
  // for the user's.
  fittingColumns_ = true;
  sg->setColumnWidth(1, forward);
  sg->setColumnWidth(2, backward);
  fittingColumns_ = false;
}

void TfrmMain::PlacePreviewButtons() {
  // The scroll bars' values are the panel's offset in the area, so adding them keeps the buttons
  // in the same place on screen; raise keeps them over boards laid under them.
  const QPoint corner(PreviewArea->horizontalScrollBar()->value(), PreviewArea->verticalScrollBar()->value());
  btnPlay->move(corner + QPoint(4, 2));
  btnStop->move(corner + QPoint(4, 38));
  btnPlay->raise();
  btnStop->raise();
}

void TfrmMain::PlayPreviews() {
  TRoute* route = Route();
  // Plays the event of the tab shown, for the current stop.
  if (!route || !HasCurrentStop()) return;
  IRouteScriptService& service = ScriptsService();
  // A font the scripts name and the font set lacks is told once for the
  // play, with the stops that name it.
  TMissingFontsReport missingFonts(ScriptService().MissingFonts);
  ScriptService().MissingFonts.SetPlace(
      [route, P = curPassage_, count = curStop_ + 1](const std::string& script) {
        return StopOfScript(*route, P, count, script);
      });
  TWindowThreadWork work(this);
  const TPreviewPrograms programs =
      PreviewPrograms(*route, curPassage_, curStop_, PageControl->currentIndex(), service, [&] {
        if (work.Due()) work.Paint();
      });
  missingFonts.Tell();
  // The programs name fonts by their place in the used-font list that the
  // compiling left in the script service.
  const TScriptService& fonts = ScriptService();
  const std::string fontMap(fonts.UsedFonts.begin(), fonts.UsedFonts.end());
  for (std::size_t k = 0; k < Previews.size(); ++k) {
    const std::string& program = programs[PreviewBoard[k]];
    // A board with no program for this stop keeps what it showed and is not restarted.
    if (program.empty()) continue;
    TVisString* preview = Previews[k];
    // Each preview is stopped before it gets the font map and its program, then started and
    // painted at once rather than on the next tick.
    preview->Stop();
    preview->SetFontMap(fontMap);
    preview->SetProg(program);
    preview->Start();
    preview->RepaintNow();
  }
  // The shared timer drives every preview until StopPreviews stops it.
  Timer2->start();
}

void TfrmMain::StopPreviews() {
  // Used by the Stop button and by reject() before the window closes.
  for (TVisString* preview : Previews) preview->Stop();
  Timer2->stop();
}

// ---------------------------------------------------------------- entries

bool NewRouteModal(QWidget* parent, std::string& fileName) {
  // The form lives on the stack for the modal run; only the file name comes back to the caller.
  TfrmMain form(parent);
  return form.NewRouteModal(fileName);
}

bool EditRouteFile(QWidget* parent, const std::string& fileName) {
  // Returns false without showing the window when the file cannot be loaded.
  TfrmMain form(parent);
  return form.EditRouteFile(fileName);
}
