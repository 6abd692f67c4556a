#include "platform/grid/RecordColorDelegate.h"

#include <QPainter>

#include "platform/grid/Grid.h"

namespace velora::grid {

RecordColorDelegate::RecordColorDelegate(const Grid& grid, Colors colors, QObject* parent)
    : QStyledItemDelegate(parent), grid_(grid), colors_(std::move(colors)) {}

void RecordColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int record = grid_.sourceRow(index.row());
  if (record < 0 || !colors_) return QStyledItemDelegate::paint(painter, option, index);
  QStyleOptionViewItem opt = option;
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
