// The program's main window: the open project as a tree of route groups and
// routes, the project's file operations, the routes' and groups' editing,
// the board templates applied to every route, the compile into a folder of
// the device's storage medium, and the "Настройки" menu (the working, video
// and image folders, the stop database, schedule and sound message windows).
// Closing it ends the program.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "controls/QORProgressor.h"
#include "model/ProjectOperations.h"

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TCompiler;
struct TWindowCalls;

// A bar's caption, maximum and value, painted at once.
void ShowBarProgress(TQORProgressor* bar, const QString& caption, int maximum, int value);

class TfrmMainProj : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmMainProj(QWidget* parent = nullptr);
  ~TfrmMainProj() override;

  TProject& Project() { return session_.Project(); }
  const std::string& FileName() const { return session_.FileName(); }

  void NewProject();
  // False: the user gave up the pending new, open, close or folder change.
  bool ConfirmSave();
  bool SaveProject();
  bool SaveProjectAs();
  void OpenProject();
  QTreeWidgetItem* AddGroupNode(const std::string& name, bool edit);
  void AddRouteNode(QTreeWidgetItem* node, const std::string& fileName);
  void ReloadRouteNode(QTreeWidgetItem* node);
  void CompileProject(const std::string& outDir);
  // The tree made afresh from the project, groups expanded.
  void RebuildTree();

  // The node's group (its parent's for a route node) and the route item
  // (nullptr for a group node).
  static TProjectGroup* NodeGroup(const QTreeWidgetItem* node);
  static TProjectItem* NodeItem(const QTreeWidgetItem* node);

  // Starts the program again in the current folder; true when it started.
  // The program's own executable unless a test replaces it.
  std::function<bool()> StartNewInstance;
  // Called after each throttled repaint of the compile's window (benchmarks
  // count them); empty otherwise.
  std::function<void()> OnBarsPainted;

  QTreeWidget* TreeView = nullptr;
  QToolBar* ToolBar2 = nullptr;
  TQORProgressor* prTotal = nullptr;
  TQORProgressor* prBus = nullptr;

  QMenu* miFile = nullptr;
  QMenu* miProject = nullptr;
  QMenu* miSetup = nullptr;
  QAction* actFileNew = nullptr;
  QAction* actFileOpen = nullptr;
  QAction* actFileSave = nullptr;
  QAction* actFileSaveAs = nullptr;
  QAction* actCompile = nullptr;
  QAction* actFileExit = nullptr;
  QAction* actPrjNewBus = nullptr;
  QAction* actPrjAddBus = nullptr;
  QAction* actPrjAddNewGroup = nullptr;
  QAction* actPrjDelBus = nullptr;
  QAction* actPrjEditBus = nullptr;
  QAction* actMessges = nullptr;
  QAction* actScriptsExecute = nullptr;
  QAction* actSetupWorkDir = nullptr;
  QAction* actBSDB = nullptr;
  QAction* actSetupCalendar = nullptr;
  QAction* actSetupVideoDir = nullptr;
  QAction* actSetupImagesDir = nullptr;
  QAction* actSoundMessages = nullptr;
  // The menu entries that the options show or hide.
  QAction* miCalendar = nullptr;
  QAction* miSetupVideoDir = nullptr;
  QAction* miSetupImagesDir = nullptr;
  QAction* miMessages = nullptr;

  // The actions' handlers.
  void actPrjAddBusExecute();
  void actPrjNewBusExecute();
  void actPrjEditBusExecute();
  void actPrjDelBusExecute();
  void actMessgesExecute();
  void actScriptsExecuteExecute();
  void actCompileExecute();
  void actSetupWorkDirExecute();
  void actSetupVideoDirExecute();
  void actSetupImagesDirExecute();

  // The plugged-in windows may have arrived since the window was made.
  void UpdateActions();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  // The action runs the window plugged in as the given call.
  void OpenPluggedWindow(QAction* action, std::function<void(QWidget*)> TWindowCalls::*call);
  QTreeWidgetItem* MakeGroupNode(TProjectGroup* group);
  QTreeWidgetItem* MakeRouteNode(QTreeWidgetItem* groupNode, TProjectItem* item, int index);
  // Adds the item to the node's group and its node at its place, selected.
  void InsertRouteNode(QTreeWidgetItem* groupNode, std::unique_ptr<TProjectItem> item);
  void GroupNodeEdited(QTreeWidgetItem* node);
  void PlaceBars(bool both);
  struct TCompileOutcome {
    int Routes = 0;
    long long Files = 0;        // in the folder's tree when the compile ended
    long long Written = 0;      // written or copied into it by the compile
    bool MissingFiles = false;  // the compiler has shown them
  };
  void RunCompile(const std::string& outDir, TCompileOutcome& outcome);
  void CompileProgress(TCompiler& compiler);
  // A long action paints the whole window as it starts, then whenever a
  // paint is due (at the bars' pace, and at the last step).
  void StartBusyPaint();
  bool PaintDue(bool last);
  void PaintWhileBusy();
  // A close asked for during a long action, asked about now.
  void AnswerCloseRequest();
  bool ChooseFolder(const QString& caption, std::string& folder);

  TProjectSession session_;
  bool closeConfirmed_ = false;  // the folder change asked already
  bool fillingTree_ = false;
  bool busy_ = false;            // a long action runs in the window thread
  bool closeRequested_ = false;  // and the user asked to close meanwhile
  QElapsedTimer paintClock_;     // since the last paint during a long action
};

// The window's caption: the title with the program's version.
QString MainWindowTitle();
