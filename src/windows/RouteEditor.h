// The route editor window `TfrmMain`: one route at a time, its two passages
// side by side in the grid `sg`, the current stop's points, playlists,
// board script and cabin-board messages, the route-wide operations and the
// board previews. The project window opens it modally (NewRouteModal,
// EditRouteFile); everything it changes goes through the route model and
// the core's route editing and generation functions.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boards/RouteScripts.h"
#include "controls/DialogService.h"
#include "model/BusStopDescription.h"
#include "model/RouteEditing.h"
#include "model/RouteGrid.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class TPlayList;
class TQORProgressor;
class TPreviewRefresher;
class TRouteGridModel;
class TfPlayListEditor;
class TVisString;
class TVideoPlayList;

// The windows the route editor opens, each one call taking what it edits.
// An empty call leaves the action that opens it disabled.
struct TRouteEditorCalls {
  // The stop database in selection mode; chosen comes in as the entry to
  // preselect (may be null) and goes out as the one chosen. True on OK.
  std::function<bool(QWidget*, TBusStopDescriptionPtr& chosen)> SelectStop;
  // The route parameters dialog; true on OK.
  std::function<bool(QWidget*, TRoute&)> EditRouteParams;
  // The stop editor on a stop's description: the description the route's
  // stops share from now on (it, or the entry it was merged into); null on
  // Cancel.
  std::function<TBusStopDescriptionPtr(QWidget*, const TBusStopDescriptionPtr&)> EditStop;
  // The video playlist dialog, for a stop (true) or the route; true on OK.
  std::function<bool(QWidget*, TVideoPlayList&, bool stop)> EditVideoList;
  // The message database window on the route's message lines; true on OK.
  std::function<bool(QWidget*, std::vector<std::string>&)> EditMessageLines;
  // The extra sounds dialog on the two passages' lists; true on OK.
  std::function<bool(QWidget*, TPlayList& forward, TPlayList& backward)> EditExtSounds;
  // The board template settings.
  std::function<void(QWidget*)> EditTemplates;
  // The stop database window in browse mode.
  std::function<void(QWidget*)> ShowStopDatabase;
  // The route's stops and zones opened in the map application.
  std::function<void(QWidget*, const TRoute*)> ExportKml;
};
// The program's windows, as far as they are built.
TRouteEditorCalls DefaultRouteEditorCalls();

class TfrmMain : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr, TRouteEditorCalls calls = DefaultRouteEditorCalls());
  ~TfrmMain() override;

  // ---- what the project window calls ----
  // A new route through the parameters dialog, then the window modally;
  // fileName is where the route was saved ("" when never saved). False when
  // the parameters dialog was cancelled (the window was not shown).
  bool NewRouteModal(std::string& fileName);
  // Loads the route file and shows the window modally. False, without the
  // window, when the file cannot be read as a route (the user was told).
  bool EditRouteFile(const std::string& fileName);

  // ---- the route and its file ----
  TRoute* Route() const { return doc_.Route(); }
  const std::string& FileName() const { return doc_.FileName(); }
  int CurPassage() const { return curPassage_; }
  int CurStop() const { return curStop_; }

  bool NewRoute();
  bool LoadRoute(const std::string& fileName);
  bool SaveRoute();
  bool SaveRouteAs();
  bool ConfirmSave();
  void UpdateCaption();
  void RefreshGrid();
  void SelectStop(int P, int I);
  void ShowCurrentStop();

  // The grid's current cell as the grid counts (row 0 is the fixed row).
  int GridRow() const;
  int GridCol() const;
  void SetGridCell(int row, int column);

  // Generates every stop's board scripts with the progress bar up.
  bool GenerateAllScripts();
  // Tests and benchmarks generate with a service and settings of their own
  // instead of the program's script service and settings.
  void UseScriptService(IRouteScriptService* service, const TRouteScriptSettings& settings);

  // ---- controls, by the names the rest of the program knows ----
  QMenuBar* MainMenu = nullptr;
  QToolBar* ToolBar = nullptr;
  QTableView* sg = nullptr;
  TRouteGridModel* GridModel = nullptr;
  QListWidget* lbPoints = nullptr;
  QLabel* lblBusStopName = nullptr;
  QTabWidget* PageControl = nullptr;
  // The playlists of the events 0, 1 and 2 on the three pages.
  std::array<TfPlayListEditor*, 3> PlayListFrames{};
  QPushButton* btnEditScript = nullptr;
  QPushButton* btnClearScript = nullptr;
  std::array<QLineEdit*, 3> MessageEdits{};
  // The previews' panel, scrolled in PreviewArea below the grid.
  QSplitter* PreviewSplitter = nullptr;
  QScrollArea* PreviewArea = nullptr;
  QWidget* PanelPreview = nullptr;
  QPushButton* btnPlay = nullptr;
  QPushButton* btnStop = nullptr;
  TQORProgressor* Progressor = nullptr;
  QStatusBar* StatusBar = nullptr;
  // The repaint timer of the previews (1 ms), running while they play.
  QTimer* Timer2 = nullptr;
  // One per board with a length, in board order; PreviewBoard[k] is the
  // board of Previews[k].
  std::vector<TVisString*> Previews;
  std::vector<int> PreviewBoard;

  QAction* actFileNew = nullptr;
  QAction* actFileOpen = nullptr;
  QAction* actFileSave = nullptr;
  QAction* actFileSaveAs = nullptr;
  QAction* actFileExit = nullptr;
  QAction* actBusStopAdd = nullptr;
  QAction* actBusStopDel = nullptr;
  QAction* actBusStopReplace = nullptr;
  QAction* actBusStopEdit = nullptr;
  QAction* actBusStopFormScripts = nullptr;
  QAction* actBusStopApplySoundTemplates = nullptr;
  QAction* actBusStopVideo = nullptr;
  QAction* miFixStops = nullptr;
  QAction* actBusBack = nullptr;
  QAction* actBusFormScripts = nullptr;
  QAction* actSetupAddTemplate = nullptr;
  QAction* actApplySoundTemplates = nullptr;
  QAction* actSwapPassages = nullptr;
  QAction* actGetBSPoints = nullptr;
  QAction* actGoogleEarth = nullptr;
  QAction* actSetupRoute = nullptr;
  QAction* actMessages = nullptr;
  QAction* actRouteVideo = nullptr;
  QAction* actExtFiles = nullptr;
  QAction* actSetupTemplate = nullptr;
  QAction* actBSDB = nullptr;
  QAction* actSetupFlipScript = nullptr;
  QAction* actSetupStopScript = nullptr;

 public slots:
  void reject() override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateControls();
  void CreateActions();
  void CreateMenus();
  void ConnectActions();
  QAction* MakeAction(const char* caption, void (TfrmMain::*handler)());

  std::optional<TGridStop> GridStop() const;
  bool HasCurrentStop() const { return curPassage_ >= 0 && curStop_ >= 0; }
  void FillMessageEdits();
  void RepaintGrid();
  IRouteScriptService& ScriptsService();
  TRouteScriptSettings ScriptsSettings() const;
  void EditScriptText(std::string& text, bool additional);
  void PutChosenStop(bool replace);
  TFileDialogParams RouteFileParams() const;

  // grid mouse and keys
  void GridMousePress(const QPoint& pos);
  void GridMouseMove(const QPoint& pos);
  void GridRelease();
  int DragTargetRow(const QPoint& pos) const;

  // actions
  void FileNew();
  void FileOpen();
  void FileSave();
  void FileSaveAs();
  void BusStopAdd();
  void BusStopReplace();
  void BusStopDel();
  void BusStopEdit();
  void BusStopVideo();
  void BusStopFormScripts();
  void BusStopApplySoundTemplates();
  void BusBack();
  void BusFormScripts();
  void SetupAddTemplate();
  void ApplySoundTemplates();
  void SwapPassages();
  void GetBSPoints();
  void GoogleEarth();
  void SetupRoute();
  void EditMessages();
  void RouteVideo();
  void ExtFiles();
  void SetupTemplate();
  void BSDB();
  void SetupFlipScript();
  void SetupStopScript();
  void EditScript();
  void ClearScript();
  void PointClicked(int line);
  void FrameChanged(int event);
  void CreatePreviews();
  void PlacePreviews();
  void PlacePreviewButtons();
  void SplitForPreviews();
  void FitGridColumns();
  void PlayPreviews();
  void StopPreviews();
  void MessageEdited(int language, const QString& text);

  TRouteEditorCalls calls_;
  TRouteDocument doc_;
  int curPassage_ = -1;
  int curStop_ = -1;
  int dragStop_ = -1;
  int dragPassage_ = -1;
  bool dragging_ = false;
  bool updating_ = false;
  IRouteScriptService* scriptService_ = nullptr;
  std::optional<TRouteScriptSettings> scriptSettings_;
  std::unique_ptr<IRouteScriptService> programService_;
  TPreviewRefresher* refresher_ = nullptr;
  bool previewsSplitByUser_ = false;
  bool columnsSizedByUser_ = false;
  bool fittingColumns_ = false;
};

// The entries of the project window.
bool NewRouteModal(QWidget* parent, std::string& fileName);
bool EditRouteFile(QWidget* parent, const std::string& fileName);
