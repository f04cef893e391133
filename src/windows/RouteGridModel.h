// The route editor's grid `sg` over a route: the two passages side by side
// with a row-number column. Model row m is grid row m + 1 (the grid's fixed
// row is the horizontal header); the roles carry the drawing rules of the
// core's grid cells, so they are tested without painting.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

class TRoute;

class TRouteGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TRole {
    BrushRole = Qt::UserRole + 1,  // quint32, BGR: the cell's brush
    SelectedBrushRole,             // quint32, BGR: the brush of the cell when selected
    TextColourRole,                // quint32, BGR
  };

  explicit TRouteGridModel(QObject* parent = nullptr);

  // The route shown (null: none; the grid is then hidden). Rows follow the
  // route's passages after Refresh.
  void SetRoute(const TRoute* route);
  const TRoute* Route() const { return route_; }
  // After stops were added, deleted or moved: the rows are counted again.
  void Refresh();
  // After stops changed in place (names, points): every cell is drawn again.
  void Repaint();

  // The grid's rows, the fixed one included (RouteGridRowCount); 0 without a route.
  int GridRowCount() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const TRoute* route_ = nullptr;
};

// Paints a grid cell as the route editor draws it: the brush, the grid's
// lines in $C0C0C0 on the cell's right and bottom (two pixels wide all round
// the focused cell), the text 2 pixels in, clipped to the cell.
class TRouteGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};
