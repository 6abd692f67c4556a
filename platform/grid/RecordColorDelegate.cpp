/*
 * Paints a cell's background and text from a colour pair looked up by source row, and leaves rows
 * without a record, or a delegate without a lookup, to the standard painting.
 */
#include "platform/grid/RecordColorDelegate.h"

#include <QPainter>

#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"

namespace velora::grid {

RecordColorDelegate::RecordColorDelegate(const Grid& grid, Colors colors, QObject* parent)
    : QStyledItemDelegate(parent), grid_(grid), colors_(std::move(colors)) {}

RecordColorDelegate* RecordColorDelegate::fromByteColumns(const Grid& grid, QObject* parent) {
  return new RecordColorDelegate(
      grid,
      [&grid](int record) {
        const GridModel& m = grid.model();
        const auto color = [&](const char* r, const char* g, const char* b) {
          // The mask keeps each part within 0-255, as QColor needs: 300 becomes 44.
          return QColor(m.value(record, QString::fromLatin1(r)).toInt() & 0xFF,
                        m.value(record, QString::fromLatin1(g)).toInt() & 0xFF,
                        m.value(record, QString::fromLatin1(b)).toInt() & 0xFF);
        };
        return std::pair{color("Red", "Green", "Blue"), color("FontRed", "FontGreen", "FontBlue")};
      },
      parent);
}

void RecordColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int record = grid_.sourceRow(index.row());
  if (record < 0 || !colors_) return QStyledItemDelegate::paint(painter, option, index);
  QStyleOptionViewItem opt = option;
  // Fills in the cell's formatted text and font, which are drawn below.
  initStyleOption(&opt, index);
  const auto [background, text] = colors_(record);
  painter->save();
  painter->fillRect(opt.rect, background);
  painter->setPen(text);
  painter->setFont(opt.font);
  painter->drawText(opt.rect.adjusted(3, 0, -3, 0), int(Qt::AlignLeft | Qt::AlignVCenter), opt.text);
  painter->restore();
}

}  // namespace velora::grid
