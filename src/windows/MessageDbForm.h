// The message database window: edits the program-wide message database and
// chooses, by its check boxes, the message lines of a route or the project.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class TMessageDB;
class TMessageElement;

class TMessageDbForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMessageDbForm(QWidget* parent = nullptr);

  // Shows the database with the messages of lines checked; on "Ок" lines
  // become the checked messages' lines (true). Any other close reloads
  // "messages.db", dropping every change made here, and leaves lines alone.
  bool Execute(std::vector<std::string>& lines);

  QListWidget* CheckListBox;
  QLineEdit* Edit;
  QPushButton* btnAdd;
  QPushButton* btnDel;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Fill(const std::vector<TMessageElement*>& chosen);
  void AddMessage();
  void DeleteMessage();
  void CurrentChanged(int row);
  void EditChanged(const QString& text);
  void ClearSelection();
  std::string FileName() const;

  TMessageDB& db_;
  int curIndex_ = -1;
  TMessageElement* cur_ = nullptr;
};

// Opens the window on a copy of lines and writes the result back only on "Ок".
bool EditMessageLines(QWidget* parent, std::vector<std::string>& lines);
