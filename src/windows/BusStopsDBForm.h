// The stop database window: the database's first-language names, filtered by
// a typed text, with adding, editing, deleting and importing stops. In select
// mode it also picks the stop a route editor adds to a passage.
#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <functional>
#include <string>
#include <vector>

#include "model/BusStopDescription.h"

class QLineEdit;
class QPushButton;
class TBusStopsDB;

// The list of the window: the database entries that pass the filter, in
// database order. The view never walks the database itself. Without a
// database it lists nothing.
class TStopListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TStopListModel(const TBusStopsDB* db, QObject* parent = nullptr);

  // Lists nothing until the next Refill from the given database.
  void SetDatabase(const TBusStopsDB* db);

  // Takes the entries passing filterKey (StopFilterKey's form) anew.
  void Refill(const std::string& filterKey);
  // Row of the first entry named exactly name; -1.
  int RowOf(const std::string& name) const;
  // The entry of a row; null outside the list.
  TBusStopDescriptionPtr Description(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const TBusStopsDB* db_;
  std::vector<int> listed_;
};

// A list that does not make its first row current when it gets the focus:
// "no stop current" must survive until the user picks one.
class TStopListView : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;

 protected:
  void focusInEvent(QFocusEvent* e) override;
};

// The stop editor as this window calls it.
struct TStopEditorCalls {
  // A new description (not in the database yet), or null when cancelled.
  std::function<TBusStopDescriptionPtr(QWidget*)> NewStop;
  // Edits a database entry; the entry holding the edits afterwards, or null
  // when cancelled.
  std::function<TBusStopDescriptionPtr(QWidget*, const TBusStopDescriptionPtr&)> EditStop;
};

class TfrmBusStopsDB : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBusStopsDB(TBusStopsDB& db, QWidget* parent = nullptr);

  // The database the window shows from now on (none: the list is emptied and
  // the window must not be opened until one is given). The filter stays.
  void SetDatabase(TBusStopsDB* db);

  // Select mode. A given description's name is selected when listed. True,
  // with the current entry in d, when closed with OK on a current entry.
  bool SelectStop(TBusStopDescriptionPtr& d);
  // Browse mode.
  void ShowDatabase();
  // Refills the list under the filter and makes the first entry named name current.
  void FillList(const std::string& name);

  // The stop editor dialog unless replaced; without calls, adding and
  // editing are not offered.
  void SetStopEditor(TStopEditorCalls calls);

  TStopListModel* Model;
  TStopListView* ListBox;
  QLineEdit* edFilter;
  QPushButton* Button1;
  QPushButton* btnAdd;
  QPushButton* btnEdit;
  QPushButton* btnDel;
  QPushButton* btnImport;
  QPushButton* btnDelAst;
  QPushButton* btnSelect;
  QPushButton* btnClose;
  QPushButton* btnImportGoogle;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int Run();
  void FilterChanged(const QString& text);
  void AddStop();
  void EditStop();
  void DeleteStops();
  void ImportFolder();
  void DeleteAsterisk();
  void ImportFromClipboard();
  // Closes with OK on the current stop; without one the user is told.
  void ChooseCurrent();
  // Asks whether taking the "*" off may merge stops into the ones named.
  bool MergeAllowed(const std::vector<std::string>& names);
  int CurrentRow() const;
  std::vector<int> SelectedRows() const;
  void MakeCurrent(int row);
  std::string CurrentName() const;

  TBusStopsDB* db_;
  TStopEditorCalls editor_;
  std::string pending_;  // selected the next time the window opens
  std::string filter_;
};

// The program's one stop database window, made at its first opening and kept
// (with its filter) until the application ends; each opening shows the given
// database over the given window.
bool SelectStop(QWidget* parent, TBusStopsDB& db, TBusStopDescriptionPtr& d);
void ShowDatabase(QWidget* parent, TBusStopsDB& db);
// The kept window; null before its first opening.
TfrmBusStopsDB* StopDatabaseWindow();
