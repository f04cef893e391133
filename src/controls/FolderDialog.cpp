#include "controls/FolderDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/CountText.h"

namespace {

// The columns of Qt's file list.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;
// Within a screen of 1366 pixels, with the frame.
constexpr int kWidestWindow = 1300;
constexpr int kWidestName = 480;

// The file list's sizes and dates written by the default locale, which is
// the interface language's, instead of the process's.
class TInterfaceLanguageColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files ||
        (index.column() != kSizeColumn && index.column() != kDateColumn))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDateColumn)
      return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    if (files->isDir(source)) return QString();
    // Below a kilobyte, the bytes with the noun in the form their count asks
    // for ("74 байта", "290 байт"), which Qt's catalogue does not know.
    const qint64 size = files->size(source);
    if (size < 1024) return ToQString(BytesText(size));
    // Kilobytes of 1024 bytes, as the language writes them ("кБ"; Qt has no
    // Russian for "KiB").
    return QLocale().formattedDataSize(size, 2, QLocale::DataSizeTraditionalFormat);
  }
};

// The columns as wide as what they show (Qt sizes them for English samples),
// and the window as wide as its list then needs.
void FitColumns(QFileDialog& chooser, QTreeView& list) {
  QHeaderView* header = list.header();
  for (int c : {kSizeColumn, kTypeColumn, kDateColumn})
    list.resizeColumnToContents(c);
  // Long names too, up to a share of the widest window.
  const int names = header->sectionSize(kNameColumn);
  list.resizeColumnToContents(kNameColumn);
  header->resizeSection(kNameColumn,
                        std::max(names, std::min(header->sectionSize(kNameColumn), kWidestName)));
  int columns = 0;
  for (int c = 0; c < header->count(); ++c) columns += header->sectionSize(c);
  // Grown by what the list lacks, as far as a small screen lets it.
  QWidget* window = chooser.window();
  const int missing = columns - list.viewport()->width();
  if (missing > 0 && window->isVisible())
    window->resize(std::min(window->width() + missing, kWidestWindow), window->height());
}

}  // namespace

void ShowChooserInInterfaceLanguage(QFileDialog& chooser) {
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  const QString shown = chooser.directory().absolutePath();
  auto* columns = new TInterfaceLanguageColumns(&chooser);
  chooser.setProxyModel(columns);
  chooser.setDirectory(shown);
  auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* files = qobject_cast<QFileSystemModel*>(columns->sourceModel());
  if (!list || !files) return;
  // Each folder's lines come in after it is opened; the first ones once the
  // chooser shows.
  QObject::connect(files, &QFileSystemModel::directoryLoaded, list,
                   [&chooser, list] { FitColumns(chooser, *list); });
  QTimer::singleShot(0, list, [&chooser, list] { FitColumns(chooser, *list); });
}

TFolderDialog::TFolderDialog(QWidget* parent, const QString& caption, const QString& dir,
                             bool newFolderButton)
    : QDialog(parent) {
  setWindowTitle(QTr("Выбор папки"));
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel(caption, this);
  caption_->setObjectName("caption");
  caption_->setTextFormat(Qt::PlainText);
  caption_->setWordWrap(true);
  layout->addWidget(caption_);

  // Qt's own chooser, as only it can stand inside another window and leave
  // out the new-folder button (which a read-only chooser does not offer).
  chooser_ = new QFileDialog(this, QString(), dir);
  chooser_->setWindowFlags(Qt::Widget);
  chooser_->setOption(QFileDialog::DontUseNativeDialog);
  chooser_->setFileMode(QFileDialog::Directory);
  chooser_->setOption(QFileDialog::ShowDirsOnly);
  chooser_->setOption(QFileDialog::ReadOnly, !newFolderButton);
  if (auto* button = chooser_->findChild<QWidget*>("newFolderButton"))
    button->setVisible(newFolderButton);
  layout->addWidget(chooser_, 1);
  // The chooser's own buttons (and Escape) end this dialog.
  connect(chooser_, &QDialog::finished, this, &QDialog::done);
  resize(720, 480);
  ShowChooserInInterfaceLanguage(*chooser_);
}

QString TFolderDialog::Folder() const { return chooser_->selectedFiles().value(0); }
