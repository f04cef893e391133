/*
 * Presents a route as a three-column table for a Qt view, and paints its cells. The model keeps
 * the route pointer and asks RouteGridCell for each cell's text, font, colours and brushes. The
 * delegate reads these back through the custom roles to fill each cell, draw the grid lines and
 * draw the text. Model rows are shifted by one from the grid's rows, whose row 0 is the fixed
 * header row.
 */
#include "windows/RouteGridModel.h"

#include <QFont>
#include <QPainter>

#include <string>

#include "controls/ControlPaint.h"
#include "controls/QtString.h"
#include "controls/Translation.h"
#include "model/RouteGrid.h"

TRouteGridModel::TRouteGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The route is read on every data call, so the pointer must stay valid while it is set; null gives
// an empty table.
void TRouteGridModel::SetRoute(const TRoute* route) {
  beginResetModel();
  route_ = route;
  endResetModel();
}

// A full reset, so views ask for the row count again after stops are added or removed.
void TRouteGridModel::Refresh() {
  beginResetModel();
  endResetModel();
}

// Only repaints the existing cells without changing the row count; with no rows, index(-1, …)
// would be invalid.
void TRouteGridModel::Repaint() {
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TRouteGridModel::GridRowCount() const { return route_ ? RouteGridRowCount(*route_) : 0; }

int TRouteGridModel::rowCount(const QModelIndex& parent) const {
  // The grid's fixed row becomes the header, so a route with 5 grid rows gives 4 model rows.
  return parent.isValid() || !route_ ? 0 : GridRowCount() - 1;
}

int TRouteGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant TRouteGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Model row 0 is grid row 1.
  const int row = index.row() + 1;
  const TRouteGridCell cell = RouteGridCell(route_, row, index.column(), false);
  switch (role) {
    case Qt::DisplayRole: return ToQString(cell.Text);
    case Qt::FontRole: {
      // An invalid value leaves the view's own font.
      if (!cell.Bold && !cell.Italic) return {};
      QFont font;
      font.setBold(cell.Bold);
      font.setItalic(cell.Italic);
      return font;
    }
    case Qt::ForegroundRole: return ToQColor(cell.TextColour);
    case Qt::BackgroundRole: return ToQColor(cell.Brush);
    case BrushRole: return static_cast<quint32>(cell.Brush);
    // The same cell worked out a second time with the selected flag set, giving the brush for a
    // selected cell.
    case SelectedBrushRole:
      return static_cast<quint32>(RouteGridCell(route_, row, index.column(), true).Brush);
    case TextColourRole: return static_cast<quint32>(cell.TextColour);
    default: return {};
  }
}

QVariant TRouteGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 1: return QTr("Прямой");
    case 2: return QTr("Обратный");
    default: return QString();
  }
}

Qt::ItemFlags TRouteGridModel::flags(const QModelIndex& index) const {
  // Cells can be selected but not edited.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TRouteGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  const bool focused = option.state & QStyle::State_HasFocus;
  const auto brush = index.data(selected ? TRouteGridModel::SelectedBrushRole
                                         : TRouteGridModel::BrushRole)
                         .value<quint32>();
  const QRect cell = option.rect;
  painter->save();
  painter->setClipRect(cell);
  painter->fillRect(cell, ToQColor(brush));
  // The grid's lines: each cell draws the one on its right and below it
  // (its neighbours draw the others, the header the top one), all four two
  // pixels wide round the focused cell. Drawn inside the cell, so that no
  // neighbour paints over them.
  const QColor pen = ToQColor(kGridPen);
  const int w = focused ? 2 : 1;
  painter->fillRect(QRect(cell.right() - w + 1, cell.top(), w, cell.height()), pen);
  painter->fillRect(QRect(cell.left(), cell.bottom() - w + 1, cell.width(), w), pen);
  if (focused) {
    painter->fillRect(QRect(cell.left(), cell.top(), w, cell.height()), pen);
    painter->fillRect(QRect(cell.left(), cell.top(), cell.width(), w), pen);
  }

  QFont font = option.font;
  if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
  painter->setFont(font);
  painter->setPen(ToQColor(index.data(TRouteGridModel::TextColourRole).value<quint32>()));
  // Keeps the text inside the grid lines; it is drawn 2 pixels in from the cell's top-left corner.
  painter->setClipRect(cell.adjusted(w, w, -w, -w));
  painter->drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}
