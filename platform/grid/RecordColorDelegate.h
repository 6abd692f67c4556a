#pragma once
#include <QColor>
#include <QStyledItemDelegate>
#include <functional>
#include <utility>

namespace velora::grid {

class Grid;

// Paints the cells of a column in colours of each record's own: a
// background and a text colour the window gives per record (a department's
// or an incidence type's colours). Painted by hand, so neither the selection
// nor a skin's style sheet covers them. Group rows and footers as usual.
class RecordColorDelegate : public QStyledItemDelegate {
 public:
  // background, text
  using Colors = std::function<std::pair<QColor, QColor>(int record)>;
  RecordColorDelegate(const Grid& grid, Colors colors, QObject* parent);
  // Colours kept in six byte columns of the grid's model, Red, Green, Blue
  // and FontRed, FontGreen, FontBlue (0-255 each), as the catalogues store a
  // department's or an incidence type's colours.
  static RecordColorDelegate* fromByteColumns(const Grid& grid, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const Grid& grid_;
  Colors colors_;
};

}  // namespace velora::grid
