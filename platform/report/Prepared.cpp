/*
 * Holds the queries on a prepared report: the paper of a sheet, its texts in order, and the sheets
 * holding a search text. Page numbers here are 0-based indexes into pages. Fonts are made on first
 * request and kept per design object, so const calls still write to that cache.
 */
#include "platform/report/Prepared.h"

#include <algorithm>

#include "platform/report/TextMetrics.h"

namespace velora::report {

QPageLayout pageLayoutOf(const PreparedPage& page) {
  // The page size is given in portrait and turned by the orientation: a 297 x 210 sheet goes in as
  // 210 x 297 plus Landscape.
  const bool landscape = page.size.width() > page.size.height();
  const QSizeF portrait = landscape ? page.size.transposed() : page.size;
  return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                     QPageLayout::Millimeter);
}

QStringList PreparedReport::pageTexts(int page) const {
  QStringList out;
  if (page < 0 || page >= pageCount()) return out;
  std::vector<const PlacedItem*> items;
  for (const auto& item : pages[size_t(page)].items)
    if (!item.text.isEmpty() && item.object && item.object->kind == ObjectKind::Text) items.push_back(&item);
  std::stable_sort(items.begin(), items.end(), [](const PlacedItem* a, const PlacedItem* b) {
    if (qAbs(a->rect.top() - b->rect.top()) > 0.5) return a->rect.top() < b->rect.top();
    return a->rect.left() < b->rect.left();
  });
  for (const auto* i : items) out << i->text;
  return out;
}

std::vector<int> PreparedReport::findText(const QString& text) const {
  std::vector<int> found;
  if (text.isEmpty()) return found;
  for (int p = 0; p < pageCount(); ++p)
    for (const auto& item : pages[size_t(p)].items)
      if (item.text.contains(text, Qt::CaseInsensitive)) {
        found.push_back(p);
        // One hit is enough, so a page appears once and the result stays ascending.
        break;
      }
  return found;
}

const QFont& PreparedReport::fontOf(const ReportObject* o) const {
  auto it = fonts_.find(o);
  if (it == fonts_.end()) it = fonts_.insert(o, text::fontFor(*o));
  return *it;
}

}  // namespace velora::report
