// What both file choosers share: a folder tree below one root folder, read
// lazily through the core's folder model, the list of the chosen folder
// under an extension mask and a piece of the name, and the selection the
// chooser hands back. The two forms lay these controls out and add their own.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "model/FolderModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFileChooserBase : public QDialog {
  Q_OBJECT
 public:
  explicit TFileChooserBase(QWidget* parent = nullptr);
  ~TFileChooserBase() override;

  // Builds the tree afresh below the folder (program path) and shows it.
  void SetRootDir(const std::string& path);
  std::string GetRootPath() const;

  const TFileSelection& Selection() const { return selection_; }
  TFileSelection& Selection() { return selection_; }

  // The controls, for the forms' layouts and for tests.
  QTreeWidget* TreeView = nullptr;
  QTreeWidget* ListView = nullptr;  // one column, no tree lines
  QLineEdit* edFilter = nullptr;
  QComboBox* cbExtFilter = nullptr;
  QLabel* lblSel = nullptr;

  // The folder the list shows (null before SetRootDir).
  TDir* ShownFolder() const;
  // The list's lines as shown (for tests).
  const std::vector<TFolderEntry>& Entries() const { return entries_; }
  // Shows the folder the tree has selected again (the file list is read anew).
  void ShowFolder();

 protected:
  // The masks the list uses for the extension box's text.
  virtual std::vector<std::string> Masks() const;
  // The chosen paths: folders too unless only files count.
  virtual bool FilesOnly() const { return false; }
  // After the selection was taken from the list's highlight. chosen: the
  // user clicked or keyed a highlight that holds a file; otherwise the
  // highlight changed some other way (a filter, another folder, the code).
  virtual void SelectionTaken(bool chosen) { (void)chosen; }
  // Highlights the file's line when the list shows it (nothing otherwise),
  // without taking it as the user's choice.
  void HighlightFile(const std::string& path);
  // The selection from what the list highlights now.
  void TakeSelection(bool chosen);
  // The tree beside the list with its two filters below it, in a splitter.
  QWidget* TreeAndList();
  void MakeOkCancel(QPushButton*& ok, QPushButton*& cancel);
  void SetMultiSelect(bool several);
  void RefreshSelectionLabel();
  // Execute's common start: the mask from the box, the name filter emptied.
  void ResetFilters();

  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, TDir& dir);
  static bool IsBelow(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor);
  void ItemExpanded(QTreeWidgetItem* item);
  std::vector<const TFolderEntry*> Highlighted() const;
  void ListDoubleClicked(QTreeWidgetItem* item);
  QTreeWidgetItem* NodeOf(TDir* dir) const;

  std::unique_ptr<TDir> root_;
  std::vector<TFolderEntry> entries_;
  TFileSelection selection_;
  // Set while the code fills or highlights the list.
  bool filling_ = false;
};
