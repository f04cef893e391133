/*
 * Implements the main window. It mirrors the session's project in a tree, edits the project
 * through its menus and toolbar, applies the board templates, and compiles into a chosen folder.
 * Each tree node holds a raw pointer into the project in an item data role: a group pointer on
 * top-level nodes and an item pointer on route nodes. Open, new and delete therefore rebuild the
 * tree from the project, while additions and reloads place single nodes. Template application and
 * the compile run in the window thread: two bars are laid over the tree, repaints are throttled by
 * PaintDue, and busy_ defers any close request until AnswerCloseRequest runs after the work.
 * fillingTree_ keeps node texts set by code from reaching the rename handler.
 */
#include "windows/MainProj.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boards/MissingFonts.h"
#include "boards/RouteScripts.h"
#include "boards/ScriptService.h"
#include "compiler/Compiler.h"
#include "compiler/SmartDir.h"
#include "controls/ActionGuard.h"
#include "controls/DialogService.h"
#include "controls/LongWork.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/BusStopsDB.h"
#include "model/Calendar.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/TabloOptions.h"
#include "model/WorkDirChange.h"
#include "model/uSetup.h"
#include "windows/FolderChooser.h"
#include "windows/WindowCalls.h"

#ifndef RE_VERSION
// Without a version from the build, MainWindowTitle shows the bare title.
#define RE_VERSION ""
#endif

namespace {

// Only group nodes carry the group pointer. A route node reaches its group through its parent, as
// NodeGroup does.
constexpr int kNodeGroupRole = Qt::UserRole;
// Only route nodes carry this role, so NodeItem gives nullptr for a group node.
constexpr int kNodeItemRole = Qt::UserRole + 1;
// The bars' size in pixels and the least time between two throttled paints of a long action.
constexpr int kBarWidth = 250;
constexpr int kBarHeight = 36;
constexpr qint64 kBarPaintMs = 50;

// Turns a program-form path into the form the file dialogs show. An empty path stays empty, so the
// dialog gets no preset folder or name.
QString NativeOf(const std::string& programPath) {
  if (programPath.empty()) return {};
  return QString::fromStdString(fsys::NativePath(programPath).string());
}

// The reverse of NativeOf. The empty string of a cancelled dialog stays empty rather than becoming
// a path.
std::string ProgramOf(const QString& native) {
  if (native.isEmpty()) return {};
  return fsys::ProgramPath(fsys::stdfs::path(native.toStdString()));
}

// Falls back to the current directory while no settings are loaded, so the dialogs still get a
// start folder.
std::string WorkDir() { return Setup ? Setup->WorkDir : fsys::CurrentDir(); }

// The route files of a project, group after group, as the project lists them.
std::vector<std::string> ProjectRouteFiles(const TProject& project) {
  std::vector<std::string> files;
  for (int g = 0; g < project.GroupCount(); ++g)
    for (int i = 0; i < project.GetGroup(g)->ItemCount(); ++i)
      files.push_back(project.GetGroup(g)->GetItem(i)->FileName);
  return files;
}

// The tree's pictures, drawn here: a folder for a group, a bus for a route.
QIcon GroupIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(0x80, 0x60, 0x00));
  p.setBrush(QColor(0xF0, 0xC8, 0x40));
  p.drawRect(1, 3, 6, 2);
  p.drawRect(1, 5, 13, 9);
  return QIcon(pixmap);
}

QIcon RouteIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x20, 0x40, 0x80));
  p.setBrush(QColor(0x40, 0x80, 0xE0));
  p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3.5, 4.5, 3, 3));
  p.drawRect(QRectF(8.5, 4.5, 4, 3));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawEllipse(QRectF(3, 10.5, 3.5, 3.5));
  p.drawEllipse(QRectF(10, 10.5, 3.5, 3.5));
  return QIcon(pixmap);
}

// The compile's picture, apart from the save's floppy disk: a memory card
// of the device with an arrow into it.
QIcon CompileIcon() {
  QIcon icon;
  // One pixmap per size, all drawn from the same 16-unit design through the scale below. The icon
  // can then pick a sharp picture for toolbars of 16, 24 or 32 pixels.
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    QPainterPath card;
    card.moveTo(3.5, 6.5);
    card.lineTo(5.5, 4.5);
    card.lineTo(14.5, 4.5);
    card.lineTo(14.5, 15.5);
    card.lineTo(3.5, 15.5);
    card.closeSubpath();
    p.setPen(QPen(QColor(0x30, 0x30, 0x40), 1));
    p.setBrush(QColor(0x50, 0x58, 0x70));
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xC0, 0x40));  // the contacts
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(6 + 2 * i, 5.5, 1, 2.5));
    p.setBrush(QColor(0x20, 0xA0, 0x30));  // the arrow into the card
    QPainterPath arrow;
    arrow.moveTo(7.5, 0.5);
    arrow.lineTo(11.5, 0.5);
    arrow.lineTo(11.5, 8);
    arrow.lineTo(14, 8);
    arrow.lineTo(9.5, 13.5);
    arrow.lineTo(5, 8);
    arrow.lineTo(7.5, 8);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 0.8));
    p.drawPath(arrow);
    // Painting is ended before the pixmap goes into the icon; otherwise the painter would still be
    // active on it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// For the length of a long action in the window thread: a wait cursor, the
// window marked busy (a close request then waits for the end), and whatever
// the user typed or clicked since the last paint dropped at the end.
class TBlockingRun {
 public:
  // Keeps a reference to the window's flag, so the window must outlive the object. The flag is set
  // before the cursor changes.
  explicit TBlockingRun(bool& busy) : busy_(busy) {
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // The order matters. Pending events are taken while busy_ is still true, so a close request
  // arriving among them is still deferred rather than asked about mid-teardown. Only then are the
  // cursor restored and the flag cleared.
  ~TBlockingRun() {
    TakeEventsDroppingInput();
    QApplication::restoreOverrideCursor();
    busy_ = false;
  }
  // A copy would restore the cursor and clear the flag a second time.
  TBlockingRun(const TBlockingRun&) = delete;
  TBlockingRun& operator=(const TBlockingRun&) = delete;

 private:
  bool& busy_;
};

}  // namespace

void ShowBarProgress(TQORProgressor* bar, const QString& caption, int maximum, int value) {
  // Both comparisons are made before the setters change the bar, because afterwards nothing would
  // differ.
  const bool captionChanged = bar->Caption() != caption;
  const bool valueChanged = bar->Value() != value || bar->Max() != maximum;
  bar->SetCaption(caption);
  bar->SetMax(maximum);
  // A new value paints the bar at once, with the new caption already set.
  bar->SetValue(value);
  // SetValue paints only when something numeric changed. A caption change alone is painted here:
  // for example, caption "A" to "B" with value 3 kept repaints, while value 3 to 4 is already
  // painted by SetValue.
  if (captionChanged && !valueChanged) bar->repaint();
}

QString MainWindowTitle() {
  const QString title = QTr("Редактор маршрутов");
  const QString version = QStringLiteral(RE_VERSION);
  // A non-empty version selects the other translated text, with the version appended.
  return version.isEmpty() ? title : QTr("Редактор маршрутов v") + version;
}

// The bars are children of the central widget but stay out of its layout, so PlaceBars can
// position them over the tree by hand.
TfrmMainProj::TfrmMainProj(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMainProj");
  resize(480, 560);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new QTreeWidget(central);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  TreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TreeView->setEditTriggers(QAbstractItemView::EditKeyPressed);
  TreeView->setSortingEnabled(true);
  TreeView->sortByColumn(0, Qt::AscendingOrder);
  layout->addWidget(TreeView);
  setCentralWidget(central);
  // itemChanged also fires when code sets a node's text or icon. fillingTree_ screens those out,
  // so only a user's rename reaches GroupNodeEdited.
  connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
    if (!fillingTree_) GroupNodeEdited(node);
  });
  // A selection change rechecks which plugged-in windows exist, keeping the actions' enabled state
  // current.
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

  // Blue on white, as the bar comes. A bar paints all of itself, so a
  // repaint during a compile need not paint the tree beneath it first.
  for (TQORProgressor** bar : {&prTotal, &prBus}) {
    *bar = new TQORProgressor(central);
    (*bar)->setAttribute(Qt::WA_OpaquePaintEvent);
    (*bar)->hide();
  }
  prTotal->setObjectName("prTotal");
  prBus->setObjectName("prBus");

  // The actions must exist before the menus and toolbar that use them, and ToolBar2 exists only
  // after CreateMenus, which the width below needs.
  CreateActions();
  CreateMenus();
  // Creates the status bar, which the window otherwise lacks.
  statusBar();
  // However small the window is made, every tool button and menu title shows.
  setMinimumWidth(std::max(ToolBar2->sizeHint().width(), menuBar()->sizeHint().width()));

  // By default, a detached copy of the same executable with no arguments, started in the current
  // directory.
  StartNewInstance = [] {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {},
                                   QDir::currentPath());
  };

  // The options show what this installation has.
  miCalendar->setVisible(UseCalendar);
  miSetupVideoDir->setVisible(UseVideo);
  miSetupImagesDir->setVisible(UseVideo);
  miMessages->setVisible(UseDisplay);
  actSoundMessages->setVisible(Device == kDevice03 || Device == kDevice03Texts ||
                               Device == kDevice03StopLists);
  // A fresh project and its tree come first, so UpdateActions sees the final tree.
  NewProject();
  setWindowTitle(MainWindowTitle());
  UpdateActions();
}

// Empties the tree while the project its nodes point into still exists. The base class deletes the
// child widgets only after session_ has been destroyed.
TfrmMainProj::~TfrmMainProj() { TreeView->clear(); }

void TfrmMainProj::CreateActions() {
  QStyle* st = style();
  // Every action is owned by the window. A member handler runs through GuardAction. A null handler
  // leaves the wiring to the caller, for handlers that return a value or need a check first.
  auto make = [this](QAction*& action, const char* name, const QString& text,
                     void (TfrmMainProj::*handler)(), const QIcon& icon = {}) {
    action = new QAction(icon, text, this);
    action->setObjectName(name);
    if (handler)
      connect(action, &QAction::triggered, this,
              [this, handler] { GuardAction(this, [this, handler] { (this->*handler)(); }); });
  };
  // New asks about unsaved changes first and does nothing if the user gives up.
  make(actFileNew, "actFileNew", tr("&Новый проект"), nullptr,
       st->standardIcon(QStyle::SP_FileIcon));
  connect(actFileNew, &QAction::triggered, this, [this] {
    GuardAction(this, [this] {
      if (ConfirmSave()) NewProject();
    });
  });
  make(actFileOpen, "actFileOpen", tr("&Открыть проект"), &TfrmMainProj::OpenProject,
       st->standardIcon(QStyle::SP_DialogOpenButton));
  // SaveProject returns bool, so it does not fit the handler type and is connected separately; the
  // same holds for Save As.
  make(actFileSave, "actFileSave", tr("&Сохранить проект"), nullptr,
       st->standardIcon(QStyle::SP_DialogSaveButton));
  connect(actFileSave, &QAction::triggered, this,
          [this] { GuardAction(this, [this] { SaveProject(); }); });
  make(actFileSaveAs, "actFileSaveAs", tr("Сохранить проект &как..."), nullptr);
  connect(actFileSaveAs, &QAction::triggered, this,
          [this] { GuardAction(this, [this] { SaveProjectAs(); }); });
  make(actCompile, "actCompile", tr("&Подготовить файлы для записи"),
       &TfrmMainProj::actCompileExecute, CompileIcon());
  make(actFileExit, "actFileExit", tr("&Выход"), nullptr);
  // Exit goes through close(), so closeEvent's deferral during long work and its save question
  // still apply.
  connect(actFileExit, &QAction::triggered, this, &QWidget::close);
  actFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  actFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  actFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

  make(actPrjNewBus, "actPrjNewBus", tr("&Новый маршрут"), &TfrmMainProj::actPrjNewBusExecute,
       st->standardIcon(QStyle::SP_FileDialogNewFolder));
  make(actPrjAddBus, "actPrjAddBus", tr("&Добавить маршрут"), &TfrmMainProj::actPrjAddBusExecute,
       st->standardIcon(QStyle::SP_FileDialogStart));
  make(actPrjAddNewGroup, "actPrjAddNewGroup", tr("Добавить &группу"), nullptr,
       st->standardIcon(QStyle::SP_DirIcon));
  connect(actPrjAddNewGroup, &QAction::triggered, this, [this] {
    // The new group gets the translated default name, and edit is true, so its name editor opens
    // at once.
    GuardAction(this, [this] { AddGroupNode(FromQString(tr("Группа")), true); });
  });
  make(actPrjDelBus, "actPrjDelBus", tr("&Удалить"), &TfrmMainProj::actPrjDelBusExecute,
       st->standardIcon(QStyle::SP_TrashIcon));
  make(actPrjEditBus, "actPrjEditBus", tr("&Редактировать маршрут"),
       &TfrmMainProj::actPrjEditBusExecute, st->standardIcon(QStyle::SP_FileDialogDetailedView));
  make(actMessges, "actMessges", tr("&Текстовые сообщения"), &TfrmMainProj::actMessgesExecute);
  make(actScriptsExecute, "actScriptsExecute", tr("&Применить шаблоны табло"),
       &TfrmMainProj::actScriptsExecuteExecute);

  make(actSetupWorkDir, "actSetupWorkDir", tr("Выбрать &рабочую папку"),
       &TfrmMainProj::actSetupWorkDirExecute);
  make(actBSDB, "actBSDB", tr("&База данных остановок"), nullptr);
  // The plugged window is looked up when the action fires, not now, so one plugged in after
  // start-up still opens.
  OpenPluggedWindow(actBSDB, &TWindowCalls::ShowStopDatabase);
  make(actSetupCalendar, "actSetupCalendar", tr("&Настройка расписания"), nullptr);
  OpenPluggedWindow(actSetupCalendar, &TWindowCalls::ExecuteCalendar);
  make(actSetupVideoDir, "actSetupVideoDir", tr("Выбрать папку с &видеофайлами"),
       &TfrmMainProj::actSetupVideoDirExecute);
  make(actSetupImagesDir, "actSetupImagesDir", tr("Выбрать папку со &слайдами"),
       &TfrmMainProj::actSetupImagesDirExecute);
  make(actSoundMessages, "actSoundMessages", tr("&Звуковые сообщения"), nullptr);
  OpenPluggedWindow(actSoundMessages, &TWindowCalls::ExecuteSoundMessages);
}

// call points to a std::function member of TWindowCalls. Each trigger reads it anew from
// WindowCalls(), and an empty function makes the trigger do nothing.
void TfrmMainProj::OpenPluggedWindow(QAction* action,
                                     std::function<void(QWidget*)> TWindowCalls::*call) {
  connect(action, &QAction::triggered, this, [this, call] {
    GuardAction(this, [this, call] {
      if (WindowCalls().*call) (WindowCalls().*call)(this);
    });
  });
}

void TfrmMainProj::CreateMenus() {
  // Alt and the underlined letter open a menu; the letter is not shown
  // otherwise.
  miFile = menuBar()->addMenu(tr("&Файл"));
  miFile->addActions({actFileNew, actFileOpen, actFileSave, actFileSaveAs});
  miFile->addSeparator();
  miFile->addAction(actCompile);
  miFile->addSeparator();
  miFile->addAction(actFileExit);

  miProject = menuBar()->addMenu(tr("&Проект"));
  miProject->addActions({actPrjNewBus, actPrjAddBus, actPrjAddNewGroup, actPrjDelBus,
                         actPrjEditBus});
  miProject->addSeparator();
  // A separate entry with the action's text forwards to actMessges. The constructor can then hide
  // this entry by option, and UpdateActions mirrors the action's enabled state onto it.
  miMessages = miProject->addAction(actMessges->text());
  connect(miMessages, &QAction::triggered, actMessges, &QAction::trigger);
  miProject->addAction(actScriptsExecute);

  miSetup = menuBar()->addMenu(tr("&Настройки"));
  miSetup->addActions({actSetupWorkDir, actBSDB});
  // Calendar, video and image folder entries follow the same pattern, so the options can hide
  // them.
  miCalendar = miSetup->addAction(actSetupCalendar->text());
  connect(miCalendar, &QAction::triggered, actSetupCalendar, &QAction::trigger);
  miSetupVideoDir = miSetup->addAction(actSetupVideoDir->text());
  connect(miSetupVideoDir, &QAction::triggered, actSetupVideoDir, &QAction::trigger);
  miSetupImagesDir = miSetup->addAction(actSetupImagesDir->text());
  connect(miSetupImagesDir, &QAction::triggered, actSetupImagesDir, &QAction::trigger);
  miSetup->addAction(actSoundMessages);

  ToolBar2 = addToolBar(tr("Панель инструментов"));
  ToolBar2->setObjectName("ToolBar2");
  ToolBar2->setMovable(false);
  // The bar is always there: no context menu offers to hide it.
  ToolBar2->toggleViewAction()->setVisible(false);
  // Icons only, which keeps the toolbar narrow enough for the minimum width set in the
  // constructor.
  ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar2->addActions({actFileNew, actFileOpen, actFileSave});
  ToolBar2->addSeparator();
  ToolBar2->addAction(actCompile);
  ToolBar2->addSeparator();
  ToolBar2->addActions({actPrjAddNewGroup, actPrjNewBus, actPrjAddBus, actPrjDelBus,
                        actPrjEditBus});
}

// Each action is enabled exactly when its plugged-in call is set. The forwarding entries copy
// their action's state because they are separate QActions.
void TfrmMainProj::UpdateActions() {
  const TWindowCalls& calls = WindowCalls();
  actPrjNewBus->setEnabled(bool(calls.NewRouteModal));
  actPrjEditBus->setEnabled(bool(calls.EditRouteFile));
  actBSDB->setEnabled(bool(calls.ShowStopDatabase));
  actMessges->setEnabled(bool(calls.EditMessageLines));
  miMessages->setEnabled(actMessges->isEnabled());
  actSetupCalendar->setEnabled(bool(calls.ExecuteCalendar));
  miCalendar->setEnabled(actSetupCalendar->isEnabled());
  actSoundMessages->setEnabled(bool(calls.ExecuteSoundMessages));
}

// A route node's group comes from its parent, a group node's from itself. The pointer is stored as
// an integer, so a node without the role yields 0, which becomes nullptr.
TProjectGroup* TfrmMainProj::NodeGroup(const QTreeWidgetItem* node) {
  if (!node) return nullptr;
  const QTreeWidgetItem* groupNode = node->parent() ? node->parent() : node;
  return reinterpret_cast<TProjectGroup*>(groupNode->data(0, kNodeGroupRole).value<quintptr>());
}

TProjectItem* TfrmMainProj::NodeItem(const QTreeWidgetItem* node) {
  if (!node) return nullptr;
  return reinterpret_cast<TProjectItem*>(node->data(0, kNodeItemRole).value<quintptr>());
}

// The previous fillingTree_ value is saved and restored rather than cleared. Inside RebuildTree
// the flag then stays set until the whole tree is built.
QTreeWidgetItem* TfrmMainProj::MakeGroupNode(TProjectGroup* group) {
  const bool filling = fillingTree_;
  fillingTree_ = true;
  auto* node = new QTreeWidgetItem;
  // A name read from a file is shown whole; only names typed or added are cut.
  node->setText(0, ToQString(group->Name()));
  node->setIcon(0, GroupIcon());
  // The node stores a raw pointer, so the group must live in the project as long as the node does.
  // RebuildTree and the destructor clear the nodes first.
  node->setData(0, kNodeGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
  // Only group nodes are editable. Route captions come from their files.
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  TreeView->addTopLevelItem(node);
  fillingTree_ = filling;
  return node;
}

// index is the item's position in its group. An index past the last child appends: with two
// children, index 5 becomes the third child.
QTreeWidgetItem* TfrmMainProj::MakeRouteNode(QTreeWidgetItem* groupNode, TProjectItem* item,
                                             int index) {
  const bool filling = fillingTree_;
  fillingTree_ = true;
  auto* node = new QTreeWidgetItem;
  node->setText(0, ToQString(item->Caption));
  node->setIcon(0, RouteIcon());
  node->setData(0, kNodeItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
  // Route nodes are never editable, so the edit key does nothing on them.
  node->setFlags(node->flags() & ~Qt::ItemIsEditable);
  if (index < groupNode->childCount())
    groupNode->insertChild(index, node);
  else
    groupNode->addChild(node);
  fillingTree_ = filling;
  return node;
}

// clear() deletes every node, so no pointer held by an old node is used again. The flag covers the
// whole rebuild.
void TfrmMainProj::RebuildTree() {
  fillingTree_ = true;
  TreeView->clear();
  TProject& project = Project();
  for (int g = 0; g < project.GroupCount(); ++g) {
    TProjectGroup* group = project.GetGroup(g);
    QTreeWidgetItem* groupNode = MakeGroupNode(group);
    for (int i = 0; i < group->ItemCount(); ++i) MakeRouteNode(groupNode, group->GetItem(i), i);
    groupNode->setExpanded(true);
  }
  fillingTree_ = false;
  // The first group becomes current whenever one exists, so adding a route has a target group
  // right away.
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  UpdateActions();
}

void TfrmMainProj::NewProject() {
  session_.New();
  RebuildTree();
}

bool TfrmMainProj::ConfirmSave() {
  // An unmodified project needs no question, and the pending action goes ahead.
  if (!Project().Modified) return true;
  switch (Dialogs().Message(
      this, TMsgKind::Warning, tr("Предупреждение"),
      tr("Изменения не сохранены! Вы хотите сохранить изменения перед продолжением?"),
      TMsgButtons::YesNoCancel)) {
    // Yes gives the save's result, so a cancelled Save As also stops the pending action. No
    // continues without saving. Cancel, or closing the message, stops it.
    case TMsgResult::Yes:
      return SaveProject();
    case TMsgResult::No:
      return true;
    default:
      return false;
  }
}

bool TfrmMainProj::SaveProject() {
  // A project without a file name is saved through the Save As dialog instead.
  if (FileName().empty()) return SaveProjectAs();
  return session_.Save(WorkDir());
}

bool TfrmMainProj::SaveProjectAs() {
  TFileDialogParams params;
  params.Filter = tr("Файлы проектов (*.prj)|*.prj");
  params.DefaultExt = QStringLiteral("prj");
  // The dialog opens in the project's own folder, or in the work folder for a project not yet
  // saved.
  params.Dir = NativeOf(FileName().empty() ? WorkDir() : fsys::ExtractFileDir(FileName()));
  params.FileName = NativeOf(FileName());
  const QString chosen = Dialogs().SaveFile(this, params);
  // A cancelled dialog returns false, so a ConfirmSave waiting on it stops too.
  if (chosen.isEmpty()) return false;
  return session_.SaveAs(ProgramOf(chosen), WorkDir());
}

void TfrmMainProj::OpenProject() {
  if (!ConfirmSave()) return;
  TFileDialogParams params;
  params.Filter = tr("Файлы проектов (*.prj)|*.prj");
  params.Dir = NativeOf(WorkDir());
  // Single selection; only the first name is used.
  const QStringList chosen = Dialogs().OpenFiles(this, params, false);
  if (chosen.isEmpty()) return;
  // The tree is rebuilt only when Open reports success.
  if (session_.Open(ProgramOf(chosen.front()), WorkDir())) RebuildTree();
}

// The name is cut to the group-name limit before the group is made. The new node replaces the
// selection as the current item.
QTreeWidgetItem* TfrmMainProj::AddGroupNode(const std::string& name, bool edit) {
  QTreeWidgetItem* node = MakeGroupNode(Project().AddGroup(CutGroupName(name)));
  TreeView->clearSelection();
  TreeView->setCurrentItem(node);
  if (edit) TreeView->editItem(node, 0);
  return node;
}

void TfrmMainProj::GroupNodeEdited(QTreeWidgetItem* node) {
  // Route nodes are ignored; only a group carries a name the user edits.
  if (node->parent()) return;
  TProjectGroup* group = NodeGroup(node);
  if (!group) return;
  // The typed name is cut and written back, so a name that is too long shows as it was stored. The
  // flag keeps that setText from re-entering this handler.
  group->SetName(CutGroupName(FromQString(node->text(0))));
  fillingTree_ = true;
  node->setText(0, ToQString(group->Name()));
  fillingTree_ = false;
}

void TfrmMainProj::AddRouteNode(QTreeWidgetItem* node, const std::string& fileName) {
  // The target group is the current route's parent, the current group itself, or the first group
  // when nothing is current.
  QTreeWidgetItem* groupNode = node ? (node->parent() ? node->parent() : node)
                                    : TreeView->topLevelItem(0);
  // With an empty tree, groupNode is null, NodeGroup gives nullptr, and nothing is added.
  if (!NodeGroup(groupNode)) return;
  // A file that is no route stays out; the route reader has said why.
  if (std::unique_ptr<TProjectItem> item = TProjectItem::FromFile(fileName))
    InsertRouteNode(groupNode, std::move(item));
}

void TfrmMainProj::InsertRouteNode(QTreeWidgetItem* groupNode, std::unique_ptr<TProjectItem> item) {
  // The raw pointer is taken before the move, since item is empty afterwards.
  TProjectItem* raw = item.get();
  const int index = NodeGroup(groupNode)->AddItem(std::move(item));
  // A negative index means the group did not take the item, so no node is made.
  if (index < 0) return;
  QTreeWidgetItem* routeNode = MakeRouteNode(groupNode, raw, index);
  groupNode->setExpanded(true);
  TreeView->clearSelection();
  TreeView->setCurrentItem(routeNode);
}

void TfrmMainProj::ReloadRouteNode(QTreeWidgetItem* node) {
  // Only route nodes carry an item; a group node or null does nothing.
  TProjectItem* item = NodeItem(node);
  if (!item) return;
  // A route that can no longer be read keeps its node as it was rather than
  // leave the project.
  std::unique_ptr<TProjectItem> fresh = TProjectItem::FromFile(item->FileName);
  if (!fresh) return;
  QTreeWidgetItem* groupNode = node->parent();
  TProjectGroup* group = NodeGroup(groupNode);
  // Taken before the move hands fresh to the group.
  TProjectItem* renewed = fresh.get();
  int index = -1;
  // The old item is found by identity. If it is not in the group, index stays -1 and nothing
  // changes.
  for (int i = 0; i < group->ItemCount(); ++i)
    if (group->GetItem(i) == item) {
      index = group->RenewItem(i, std::move(fresh));
      break;
    }
  // The same number and name: the node and the project stay as they were,
  // and the project is not marked changed for having been looked at.
  if (index < 0) return;
  // The node follows the route's new number and name to its place.
  delete node;
  QTreeWidgetItem* routeNode = MakeRouteNode(groupNode, renewed, index);
  TreeView->clearSelection();
  TreeView->setCurrentItem(routeNode);
}

// Several files may be chosen. After the first is added, the current item is its new route node,
// whose parent is the same group, so every file lands in one group.
void TfrmMainProj::actPrjAddBusExecute() {
  TFileDialogParams params;
  params.Filter = tr("Файлы маршрутов (*.bus)|*.bus");
  params.Dir = NativeOf(WorkDir());
  const QStringList chosen = Dialogs().OpenFiles(this, params, true);
  for (const QString& file : chosen) AddRouteNode(TreeView->currentItem(), ProgramOf(file));
}

// An empty name means the new-route window was left without a route.
void TfrmMainProj::actPrjNewBusExecute() {
  if (!WindowCalls().NewRouteModal) return;
  const std::string fileName = WindowCalls().NewRouteModal(this);
  if (!fileName.empty()) AddRouteNode(TreeView->currentItem(), fileName);
}

// Works only on a route node with an edit window plugged in. The route is reread from its file
// afterwards, so a changed number or name moves its node.
void TfrmMainProj::actPrjEditBusExecute() {
  QTreeWidgetItem* node = TreeView->currentItem();
  TProjectItem* item = NodeItem(node);
  if (!item || !WindowCalls().EditRouteFile) return;
  WindowCalls().EditRouteFile(this, item->FileName);
  ReloadRouteNode(node);
}

void TfrmMainProj::actPrjDelBusExecute() {
  const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
  if (selected.isEmpty()) return;
  std::vector<TProjectNode> nodes;
  nodes.reserve(selected.size());
  // A null item marks a selected group node. Both groups and routes are handed to the project in
  // one list.
  for (const QTreeWidgetItem* node : selected) nodes.push_back({NodeGroup(node), NodeItem(node)});
  if (HasGroupNode(nodes) &&
      Dialogs().Message(this, TMsgKind::Info, tr("Подтверждение"),
                        tr("Вы действительно хотите удалить группу?"),
                        TMsgButtons::YesNo) != TMsgResult::Yes)
    return;
  // The tree follows the project: the nodes the core removed go with it.
  const TDeleteResult result = DeleteProjectNodes(Project(), nodes);
  // The whole tree is rebuilt rather than single nodes removed, so nodes never point at deleted
  // groups or items.
  RebuildTree();
  if (result.DefaultGroupAdded && TreeView->topLevelItemCount() > 0)
    TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

// The lines are copied out and written back only when the window reports it accepted the edit, so
// a cancelled edit leaves the project unchanged.
void TfrmMainProj::actMessgesExecute() {
  if (!WindowCalls().EditMessageLines) return;
  std::vector<std::string> lines = Project().GetLines();
  if (WindowCalls().EditMessageLines(this, lines)) Project().SetLines(lines);
}

// The bars are centred over the tree, at most 250 pixels wide, the first ending at the tree's
// middle. For a 480 by 400 tree at y 30: width 250, left 115, top 30 + 200 - 36 = 194, and prBus
// at 229, overlapping the first by one pixel.
void TfrmMainProj::PlaceBars(bool both) {
  const QRect tree = TreeView->geometry();
  const int width = std::min(tree.width(), kBarWidth);
  const int left = tree.left() + (tree.width() - width) / 2;
  const int top = tree.top() + tree.height() / 2 - kBarHeight;
  prTotal->setGeometry(left, top, width, kBarHeight);
  // raise() keeps the bar above the tree it overlaps.
  prTotal->raise();
  if (both) {
    prBus->setGeometry(left, top + kBarHeight - 1, width, kBarHeight);
    prBus->raise();
  }
}

// The question comes before GuardAction and the busy state, so the user is never asked while the
// window is marked busy.
void TfrmMainProj::actScriptsExecuteExecute() {
  if (Dialogs().Message(
          this, TMsgKind::Confirm, tr("Подтверждение"),
          tr("Вы уверены, что хотите сгенерировать скрипты табло для всех маршрутов проекта?"),
          TMsgButtons::YesNo) != TMsgResult::Yes)
    return;
  GuardAction(this, [this] {
    // A font the scripts name and the font set lacks is told once, after the
    // run, with the routes whose scripts name it: not once for every stop.
    TMissingFontsReport missingFonts(ScriptService().MissingFonts);
    {
      PlaceBars(false);
      // Zero maximum and value until the first route's callback sets the real count.
      ShowBarProgress(prTotal, tr("Применение шаблонов"), 0, 0);
      TProgressScope shown(prTotal);
      TBlockingRun blocking(busy_);
      StartBusyPaint();
      TScriptServiceRouteScripts service = TScriptServiceRouteScripts::Current();
      // Called before each route, in the project's order.
      const std::vector<std::string> files = ProjectRouteFiles(Project());
      // The callback runs once per route in project order, so call n names file n. The bound check
      // keeps an extra call from reading past the list.
      std::size_t next = 0;
      RegenerateProjectRoutes(
          Project(), BusStopsDB.get(), service, TRouteScriptSettings::Current(*Setup),
          [&](int index, int count) {
            if (next < files.size())
              ScriptService().MissingFonts.SetPlace(errtext::ShownPath(files[next++]));
            ShowBarProgress(prTotal, tr("Применение шаблонов"), count, index);
            // false: intermediate steps are throttled to one paint per 50 ms.
            if (PaintDue(false)) PaintWhileBusy();
          });
    }
    missingFonts.Tell();
  });
  // A close asked for during the run is handled only now, with busy cleared.
  AnswerCloseRequest();
}

void TfrmMainProj::StartBusyPaint() {
  // Whatever the closed chooser or question covered is painted again now,
  // and at the first step of the work, when the window system has told.
  PaintWhileBusy();
  // Invalidating the clock makes the first PaintDue return true whatever the time, so the first
  // step is painted.
  paintClock_.invalidate();
}

// For example, 20 ms after the last paint with last false gives false; at 50 ms it gives true and
// restarts the clock. last true always paints, so the final state shows.
bool TfrmMainProj::PaintDue(bool last) {
  // Not more often than the eye follows, so that painting costs the work
  // next to nothing.
  if (paintClock_.isValid() && paintClock_.elapsed() < kBarPaintMs && !last) return false;
  paintClock_.start();
  return true;
}

void TfrmMainProj::PaintWhileBusy() {
  // The work runs in this thread: the window paints itself whole and takes
  // the window system's events; a close request waits for the end.
  TakeEventsDroppingInput();
}

void TfrmMainProj::AnswerCloseRequest() {
  // The flag is cleared before close(), so closeEvent, now seeing busy_ false, asks about saving
  // once. If the user cancels, the window stays and the request is not repeated.
  if (!closeRequested_) return;
  closeRequested_ = false;
  close();
}

// The chooser starts at the caller's folder. The caller's string changes only on success, which
// needs an existing, non-empty folder, stored without a trailing backslash.
bool TfrmMainProj::ChooseFolder(const QString& caption, std::string& folder) {
  std::string chosen = folder;
  if (!SelectDirectory(caption, QString(), chosen, false, false, true)) return false;
  if (chosen.empty() || !fsys::DirectoryExists(chosen)) return false;
  folder = fsys::ExcludeTrailingBackslash(chosen);
  return true;
}

void TfrmMainProj::actCompileExecute() {
  // The chooser starts at the last output folder.
  std::string folder = Setup->OutDir;
  if (!ChooseFolder(tr("Выберите папку для сохранения маршрута.\nВНИМАНИЕ! Рекомендуется "
                       "использовать пустую папку!"),
                    folder))
    return;
  // A folder the compile would refuse is refused now, before the question
  // about its contents, and the output folder stays the one it was.
  const std::string refusal =
      OutputFolderRefusal(*Setup, folder, Setup->WorkDir, fsys::CurrentDir());
  if (!refusal.empty()) {
    Dialogs().Message(this, TMsgKind::Error, tr("Ошибка"), ToQString(refusal), TMsgButtons::Ok);
    return;
  }
  // An empty question means the compile goes ahead without asking.
  const std::string question = CompileFolderQuestion(folder, CountFolderContents(folder));
  if (!question.empty() &&
      Dialogs().Message(this, TMsgKind::Confirm, tr("Подтверждение"), ToQString(question),
                        TMsgButtons::YesNo) != TMsgResult::Yes)
    return;
  CompileProject(folder);
}

void TfrmMainProj::CompileProject(const std::string& outDir) {
  TCompileOutcome outcome;
  // The summary appears only when GuardAction reports success and no files were missing; the
  // compiler has already shown the missing files itself.
  if (GuardAction(this, [&] { RunCompile(outDir, outcome); }) && !outcome.MissingFiles)
    Dialogs().Message(this, TMsgKind::Info, tr("Информация"),
                      ToQString(CompileDoneText(outcome.Routes, outcome.Files, outcome.Written,
                                                FromQString(NativeOf(outDir)))),
                      TMsgButtons::Ok);
  // A close requested during the compile is asked about after the summary.
  AnswerCloseRequest();
}

void TfrmMainProj::RunCompile(const std::string& outDir, TCompileOutcome& outcome) {
  // Both bars are placed and reset before the progress scopes and the blocking run start.
  PlaceBars(true);
  ShowBarProgress(prTotal, QString(), 0, 0);
  ShowBarProgress(prBus, QString(), 0, 0);
  TProgressScope totalShown(prTotal);
  TProgressScope busShown(prBus);
  TBlockingRun blocking(busy_);
  StartBusyPaint();
  // The chosen folder is stored in the settings before the compiler is built with it.
  Setup->SetOutDir(outDir);
  TCompiler compiler(Setup->WorkDir, &Project(), outDir);
  prTotal->SetMax(compiler.TotalRoutes());
  compiler.OnProgress = [this](TCompiler& c) { CompileProgress(c); };
  // Declared outside the branch because the compiler keeps only a pointer to it, and it must live
  // until Compile returns.
  TCalendar fileCalendar;
  if (UseCalendar) {
    // A plugged-in calendar wins; otherwise the calendar file in the work folder is loaded.
    if (WindowCalls().GetCalendar) {
      compiler.Calendar = WindowCalls().GetCalendar();
    } else {
      fileCalendar.LoadFromFile(Setup->GetFullPath(".\\Calendar.xml"), Setup->WorkDir);
      compiler.Calendar = &fileCalendar;
    }
  }
  compiler.Compile(Device);
  // The counts are read after Compile, so Files and Written describe the finished run.
  outcome.Routes = compiler.TotalRoutes();
  outcome.Files = compiler.MediumFiles();
  outcome.Written = compiler.FilesMade();
  outcome.MissingFiles = !compiler.MissingFiles().empty();
}

void TfrmMainProj::CompileProgress(TCompiler& compiler) {
  // The last step is when all routes are done and the current route's position has reached its
  // maximum: 3 of 3 routes at 10 of 10 is last, which forces the final paint past the throttle.
  const bool last = compiler.RoutesDone() >= compiler.TotalRoutes() &&
                    compiler.Position() >= compiler.Maximum();
  if (!PaintDue(last)) return;
  ShowBarProgress(prTotal,
                  tr("Обработано маршрутов: %1/%2")
                      .arg(compiler.RoutesDone())
                      .arg(compiler.TotalRoutes()),
                  compiler.TotalRoutes(), compiler.RoutesDone());
  ShowBarProgress(prBus, ToQString(compiler.Caption()), compiler.Maximum(), compiler.Position());
  PaintWhileBusy();
  // Called only after a paint that was actually made, so a counter sees throttled repaints, not
  // steps.
  if (OnBarsPainted) OnBarsPainted();
}

void TfrmMainProj::actSetupVideoDirExecute() {
  std::string folder = Setup->VideoDir;
  if (!ChooseFolder(tr("Выберите папку, содержащую видеоматериалы."), folder)) return;
  // The folder is stored only after a valid choice, and the settings are saved at once.
  Setup->VideoDir = folder;
  Setup->Save(true);
}

void TfrmMainProj::actSetupImagesDirExecute() {
  std::string folder = Setup->ImagesDir;
  if (!ChooseFolder(tr("Выберите папку, содержащую слайды."), folder)) return;
  Setup->ImagesDir = folder;
  Setup->Save(true);
}

void TfrmMainProj::actSetupWorkDirExecute() {
  // The work folder change may restart the program, so unsaved changes are dealt with first.
  if (!ConfirmSave()) return;
  std::string folder = Setup->WorkDir;
  if (!ChooseFolder(tr("Выберите папку для сохранения БД остановок, файлов проекта и маршрутов. "
                       "\nВ этой же папке и ее подпапках рекомендуется хранить звуковые файлы"),
                    folder))
    return;
  // Restarting closes this window. NotSaved needs no message here. NotStarted reports that the
  // folder was left unchanged.
  switch (ChangeWorkDir(*Setup, folder, StartNewInstance)) {
    case TWorkDirChange::Restarting:
      // The user answered the save question already.
      closeConfirmed_ = true;
      close();
      break;
    case TWorkDirChange::NotSaved:
      break;  // the settings' writer has told the user
    case TWorkDirChange::NotStarted:
      Dialogs().Message(this, TMsgKind::Error, tr("Ошибка"),
                        tr("Не удалось запустить программу заново; рабочая папка не изменена."),
                        TMsgButtons::Ok);
      break;
  }
}

void TfrmMainProj::closeEvent(QCloseEvent* event) {
  // busy_ set means a long action is running in this thread. The close is ignored and remembered,
  // and AnswerCloseRequest repeats it afterwards.
  if (busy_) {
    // The question would come in the middle of the work: it comes after it.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  // After a confirmed folder change, the window closes without the save question.
  if (closeConfirmed_ || ConfirmSave())
    event->accept();
  else
    event->ignore();
}
