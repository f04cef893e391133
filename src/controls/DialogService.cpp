/*
 * Carries out the dialog service with Qt's message boxes and file and folder choosers, and holds
 * the program-wide service pointer. Message and the choosers build their dialog on the stack,
 * parent it to the caller's widget or else the opener window, and run it through ExecOverOpener so
 * it stays tied to the window it was opened from. They then turn the result into the service's
 * plain answers. Dialogs() hands out the replacing service when one is set and Qt's otherwise, and
 * RunModal builds on it.
 */
#include "controls/DialogService.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "controls/FolderDialog.h"
#include "controls/ModalWindows.h"
#include "controls/Translation.h"

namespace {

TQtDialogService gQtService;
// Null while Qt's service is in use; Dialogs() checks it on each call.
IDialogService* gService = nullptr;

QMessageBox::Icon IconOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Info: return QMessageBox::Information;
    case TMsgKind::Warning: return QMessageBox::Warning;
    case TMsgKind::Error: return QMessageBox::Critical;
    case TMsgKind::Confirm: return QMessageBox::Question;
  }
  // Reached only for a kind outside the four listed.
  return QMessageBox::NoIcon;
}

// With no parent given, the opener window (top modal, else active, else last active) parents the
// dialog, and that may also be null.
QWidget* ParentOr(QWidget* parent) { return parent ? parent : OpenerWindow(); }

// Runs a window modally over the window it is opened from, which the window
// system is told (a window made once without a parent has no other owner):
// minimised, it takes that window down with it, and closed, it gives it back
// the focus.
int ExecOverOpener(QDialog& dialog) {
  KeepAboveOpener(dialog);
  return dialog.exec();
}

}  // namespace

TMsgResult TQtDialogService::Message(QWidget* parent, TMsgKind kind, const QString& caption,
                                     const QString& text, TMsgButtons buttons) {
  QMessageBox box(IconOf(kind), caption, text, QMessageBox::NoButton, ParentOr(parent));
  struct TButton {
    QMessageBox::StandardButton Standard;
    const char* Text;
    TMsgResult Result;
  };
  // Built once; QT_TR_NOOP only marks the text for the translation catalogue, and QTr translates
  // it when the buttons are added.
  static const TButton kOk{QMessageBox::Ok, QT_TR_NOOP("&Ок"), TMsgResult::Ok};
  static const TButton kYes{QMessageBox::Yes, QT_TR_NOOP("&Да"), TMsgResult::Yes};
  static const TButton kNo{QMessageBox::No, QT_TR_NOOP("&Нет"), TMsgResult::No};
  static const TButton kCancel{QMessageBox::Cancel, QT_TR_NOOP("О&тмена"), TMsgResult::Cancel};
  std::vector<TButton> shown;
  switch (buttons) {
    case TMsgButtons::Ok: shown = {kOk}; break;
    case TMsgButtons::OkCancel: shown = {kOk, kCancel}; break;
    case TMsgButtons::YesNo: shown = {kYes, kNo}; break;
    case TMsgButtons::YesNoCancel: shown = {kYes, kNo, kCancel}; break;
  }
  for (const TButton& b : shown) box.addButton(b.Standard)->setText(QTr(b.Text));
  // The first button shown, Ok or Yes, is the default one.
  box.setDefaultButton(shown.front().Standard);
  // For a box of standard buttons, exec returns the StandardButton pressed, which the loop below
  // matches.
  const int answer = ExecOverOpener(box);
  for (const TButton& b : shown)
    if (answer == b.Standard) return b.Result;
  // An answer that matches none of the shown buttons maps to the one that changes nothing.
  return buttons == TMsgButtons::YesNo ? TMsgResult::No
         : buttons == TMsgButtons::Ok  ? TMsgResult::Ok
                                       : TMsgResult::Cancel;
}

QStringList TQtDialogService::OpenFiles(QWidget* parent, const TFileDialogParams& params,
                                        bool several) {
  QFileDialog dialog(ParentOr(parent), params.Caption, params.Dir, ToQtFilter(params.Filter));
  ShowChooserInInterfaceLanguage(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!params.FileName.isEmpty()) dialog.selectFile(params.FileName);
  if (!params.DefaultExt.isEmpty()) dialog.setDefaultSuffix(params.DefaultExt);
  // An empty list on cancel; with several false the list holds at most one path.
  return ExecOverOpener(dialog) == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString TQtDialogService::SaveFile(QWidget* parent, const TFileDialogParams& params) {
  QFileDialog dialog(ParentOr(parent), params.Caption, params.Dir, ToQtFilter(params.Filter));
  ShowChooserInInterfaceLanguage(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!params.FileName.isEmpty()) dialog.selectFile(params.FileName);
  if (!params.DefaultExt.isEmpty()) dialog.setDefaultSuffix(params.DefaultExt);
  // value(0) yields an empty string also when the accepted list is empty.
  return ExecOverOpener(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString TQtDialogService::ChooseFolder(QWidget* parent, const QString& caption,
                                       const QString& dir, bool newFolderButton) {
  TFolderDialog dialog(ParentOr(parent), caption, dir, newFolderButton);
  dialog.setWindowModality(Qt::ApplicationModal);
  return ExecOverOpener(dialog) == QDialog::Accepted ? dialog.Folder() : QString();
}

int TQtDialogService::Exec(QDialog& dialog) { return ExecOverOpener(dialog); }

IDialogService& Dialogs() { return gService ? *gService : gQtService; }

// Returning the previous service lets a test put it back when it ends.
IDialogService* SetDialogService(IDialogService* service) {
  IDialogService* previous = gService;
  gService = service;
  return previous;
}

bool RunModal(QDialog& dialog, const std::function<void()>& copyBack) {
  // Goes through Dialogs(), so a replacing service decides whether copyBack runs.
  if (Dialogs().Exec(dialog) != QDialog::Accepted) return false;
  copyBack();
  return true;
}

QString ToQtFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList out;
  // Description and masks come in pairs, and a trailing description without masks is dropped; for
  // example "Text|*.a;*.b" splits into two parts and gives "Text (*.a *.b)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i].trimmed();
    // Empty masks from doubled or trailing ';' are skipped.
    const QString masks = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
    // Qt reads the masks from the parentheses at the end of the text.
    const QString bracketed = QLatin1Char('(') + masks + QLatin1Char(')');
    // A description that already ends with its bracketed masks is left as it is, so they are not
    // written twice.
    if (!text.endsWith(bracketed)) text += QLatin1Char(' ') + bracketed;
    out << text;
  }
  return out.join(QStringLiteral(";;"));
}
