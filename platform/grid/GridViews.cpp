/*
 * Draws a grid's records as multi-line bands, as flowing cards and as a carousel. The views keep
 * no record data: counts, source rows, texts and pictures come from RecordSource callbacks during
 * layout and painting. The two list views leave each item to a delegate, which takes the source
 * row from the index; the carousel has no model and works from a position. Geometry is shared, so
 * it has to change in one place: cellRects serves both the band records and their header, and
 * CardView's cardSize and paintCard also serve the carousel.
 */
#include "platform/grid/GridViews.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

namespace velora::grid {
namespace {

// Relies on the model answering Qt::UserRole with the source row, as RecordListModel does; an
// index without that data turns into record 0.
int recordOf(const QModelIndex& index) { return index.data(Qt::UserRole).toInt(); }

// The widest row sets the band's width, and a cell width below 1 counts as 1. Rows of 80+80 and
// 50+50+50 give 160; a band without cells gives 0.
int bandWidth(const GridBand& band) {
  int w = 0;
  for (const auto& row : band.rows) {
    int sum = 0;
    for (const BandCell& c : row) sum += std::max(c.width, 1);
    w = std::max(w, sum);
  }
  return w;
}

void drawCell(QPainter& p, const QRect& r, const QString& text, const QColor& ink, const QColor& line,
              bool bold = false) {
  // A one-pixel outline extends one pixel past its rectangle at the right and bottom, so the
  // rectangle is shrunk to keep the line inside the cell.
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(ink);
  QFont f = p.font();
  // Set on each call, false included, so that a bold caption does not leave the next cell bold.
  // Pen, brush and font stay changed on the painter afterwards.
  f.setBold(bold);
  p.setFont(f);
  const QRect inner = r.adjusted(3, 0, -3, 0);
  p.drawText(inner, int(Qt::AlignVCenter | Qt::AlignLeft),
             p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
}

}  // namespace

// ---------------------------------------------------------------------------

RecordListModel::RecordListModel(RecordSource source, QObject* parent)
    : QAbstractListModel(parent), source_(std::move(source)) {}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : source_.count(); }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  // The count is read live and may already be lower than when the view last laid out its rows, so
  // an index past the end yields an empty value.
  if (!index.isValid() || index.row() >= source_.count()) return {};
  if (role == Qt::UserRole) return source_.record(index.row());
  return {};
}

// The rows live behind callbacks, so the model cannot tell which of them moved; a full reset makes
// the attached views ask again, at the cost of their selection and current index.
void RecordListModel::reload() {
  beginResetModel();
  endResetModel();
}

// ---------------------------------------------------------------------------
// Banded view.

class BandedDelegate : public QStyledItemDelegate {
 public:
  explicit BandedDelegate(BandedView& view) : QStyledItemDelegate(&view), view_(view) {}

  // Depends only on the bands and the font, never on the record, which the view's uniform item
  // sizes require: Qt measures one item and uses that size for the rest.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(view_.totalWidth(), view_.lineCount() * view_.lineHeight());
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    p->save();
    p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    const QColor ink = selected ? pal.highlightedText().color() : pal.text().color();
    const int record = recordOf(index);
    // The rectangles are relative to a record at the origin, hence the shift to the item's own
    // corner.
    for (const auto& [cell, r] : view_.cellRects(false))
      drawCell(*p, r.translated(option.rect.topLeft()), view_.source_.text(record, cell->field), ink,
               pal.mid().color());
    p->restore();
  }

 private:
  BandedView& view_;
};

class BandedHeader : public QWidget {
 public:
  explicit BandedHeader(BandedView& view) : QWidget(&view), view_(view) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const QColor ink = palette().buttonText().color();
    // The header is a child of the view, not of the scrolled viewport, so it has to follow the
    // horizontal scroll itself to keep captions above their cells.
    p.translate(-view_.horizontalOffset(), 0);
    int x = 0;
    const int h = view_.lineHeight();
    for (const GridBand& band : view_.bands_) {
      const int w = bandWidth(band);
      drawCell(p, QRect(x, 0, w, h), band.caption, ink, palette().mid().color(), true);
      x += w;
    }
    // With true the rectangles start one line down, below the band captions just drawn.
    for (const auto& [cell, r] : view_.cellRects(true)) drawCell(p, r, cell->caption, ink, palette().mid().color());
  }

 private:
  BandedView& view_;
};

BandedView::BandedView(RecordSource source, QWidget* parent) : QListView(parent), source_(std::move(source)) {
  setObjectName(QStringLiteral("tvBandas"));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // setItemDelegate does not take ownership; the delegate is freed because its constructor makes
  // the view its parent.
  setItemDelegate(new BandedDelegate(*this));
  header_ = new BandedHeader(*this);
}

void BandedView::setBands(std::vector<GridBand> bands) {
  bands_ = std::move(bands);
  // Reserves one line for the band captions plus the lines of column captions. resizeEvent places
  // the header with the same formula, so the two must change together.
  setViewportMargins(0, (1 + lineCount()) * lineHeight(), 0, 0);
  reset();
}

// Never below 1, so records and header keep a height even without bands.
int BandedView::lineCount() const {
  size_t lines = 1;
  for (const GridBand& b : bands_) lines = std::max(lines, b.rows.size());
  return int(lines);
}

int BandedView::lineHeight() const { return fontMetrics().height() + 6; }

int BandedView::totalWidth() const {
  int w = 0;
  for (const GridBand& b : bands_) w += bandWidth(b);
  return w;
}

// Stretches each row to its band's width in proportion to the cell widths. In a band 160 wide, a
// row of 50+50+50 gets 50*160/150 = 53, 53 and, for the last cell, 160-106 = 54, so rows end
// flush. The returned pointers refer into bands_ and are invalid once setBands replaces it.
std::vector<std::pair<const BandCell*, QRect>> BandedView::cellRects(bool header) const {
  std::vector<std::pair<const BandCell*, QRect>> out;
  const int h = lineHeight();
  const int top = header ? h : 0;
  int x = 0;
  for (const GridBand& band : bands_) {
    const int w = bandWidth(band);
    for (size_t r = 0; r < band.rows.size(); ++r) {
      const auto& row = band.rows[r];
      int sum = 0;
      for (const BandCell& c : row) sum += std::max(c.width, 1);
      int cx = x;
      for (size_t i = 0; i < row.size(); ++i) {
        // The last cell takes what rounding left of the band's width.
        const int cw = i + 1 == row.size() ? x + w - cx : std::max(row[i].width, 1) * w / std::max(sum, 1);
        out.emplace_back(&row[i], QRect(cx, top + int(r) * h, cw, h));
        cx += cw;
      }
    }
    x += w;
  }
  return out;
}

// Also runs on a model reset, through the base class's virtual, so the header is repainted along
// with the records.
void BandedView::reset() {
  QListView::reset();
  header_->update();
}

void BandedView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  const QRect vp = viewport()->geometry();
  // The viewport begins below the reserved margin, so going up by the margin's height puts the
  // header exactly over it, as wide as the visible records.
  header_->setGeometry(vp.x(), vp.y() - (1 + lineCount()) * lineHeight(), vp.width(), (1 + lineCount()) * lineHeight());
}

void BandedView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  // Scrolling moves only the viewport's contents; the header must be repainted to pick up the new
  // horizontal offset.
  header_->update();
}

// ---------------------------------------------------------------------------
// Cards.

class CardDelegate : public QStyledItemDelegate {
 public:
  explicit CardDelegate(CardView& view) : QStyledItemDelegate(&view), view_(view) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return view_.cardSize(); }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    view_.paintCard(*p, option.rect, recordOf(index), option.state & QStyle::State_Selected);
  }

 private:
  CardView& view_;
};

CardView::CardView(RecordSource source, QWidget* parent) : QListView(parent), source_(std::move(source)) {
  setObjectName(QStringLiteral("lvTarjetas"));
  setViewMode(QListView::ListMode);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSpacing(6);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new CardDelegate(*this));
  setMode(CardMode::Columns);
}

void CardView::setFields(std::vector<CardField> fields, QSize picture) {
  fields_ = std::move(fields);
  picture_ = picture;
  reset();
}

// Must add up to what paintCard uses: 6 pixels above and below, two lines plus 4 for the Top
// fields, the picture plus 6, and one line per Line field. With a line of 20, a 252x147 picture,
// some Top fields and two Line fields it is 268 wide and 12+44+153+40 = 249 high.
QSize CardView::cardSize() const {
  const int line = fontMetrics().height() + 4;
  int lines = 0;
  bool top = false, picture = false;
  for (const CardField& f : fields_) {
    if (f.kind == CardField::Kind::Line) ++lines;
    top = top || f.kind == CardField::Kind::Top;
    picture = picture || f.kind == CardField::Kind::Picture;
  }
  return QSize(picture_.width() + 16, 12 + (top ? 2 * line + 4 : 0) + (picture ? picture_.height() + 6 : 0) + lines * line);
}

void CardView::setMode(CardMode mode) {
  // Any mode other than Rows flows top to bottom, Carousel included.
  setFlow(mode == CardMode::Rows ? QListView::LeftToRight : QListView::TopToBottom);
  setWrapping(true);
  scheduleDelayedItemsLayout();
}

// Uses this view's own palette and font, not the painter's, so a card looks the same when the
// carousel draws it through a scaled painter. Top fields are collected first and drawn at the top
// wherever they stand in the list; Picture and Line fields follow in list order, with y moving
// down past each.
void CardView::paintCard(QPainter& p, const QRect& rect, int record, bool focused) const {
  const QPalette& pal = palette();
  const int line = fontMetrics().height() + 4;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(focused ? pal.highlight().color() : pal.mid().color(), focused ? 2 : 1));
  p.setBrush(pal.base());
  p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 4, 4);
  p.setFont(font());
  QFont bold = font();
  bold.setBold(true);
  int y = rect.y() + 6;
  const int x = rect.x() + 8;
  const int width = rect.width() - 16;
  std::vector<const CardField*> tops;
  for (const CardField& f : fields_)
    if (f.kind == CardField::Kind::Top) tops.push_back(&f);
  if (!tops.empty()) {
    // Safe from division by zero only inside the check for an empty list; the pixels left by the
    // integer division stay blank at the right.
    const int w = width / int(tops.size());
    for (size_t i = 0; i < tops.size(); ++i) {
      const QRect cell(x + int(i) * w, y, w, line);
      p.setPen(pal.text().color());
      p.setFont(bold);
      p.drawText(cell, Qt::AlignCenter, tops[i]->caption);
      p.setFont(font());
      p.drawText(cell.translated(0, line), Qt::AlignCenter,
                 p.fontMetrics().elidedText(source_.text(record, tops[i]->field), Qt::ElideRight, w - 4));
    }
    y += 2 * line + 4;
  }
  for (const CardField& f : fields_) {
    if (f.kind == CardField::Kind::Picture) {
      const QRect box(x + (width - picture_.width()) / 2, y, picture_.width(), picture_.height());
      p.setPen(pal.mid().color());
      p.setBrush(pal.window());
      p.drawRect(box);
      // The picture callback is optional, and calling an empty std::function would throw. The box
      // is drawn and its height used up either way, so cards keep the same layout.
      const QImage image = source_.picture ? source_.picture(record) : QImage();
      if (!image.isNull()) {
        // Stretched proportionally into the box.
        const QSize size = image.size().scaled(box.size(), Qt::KeepAspectRatio);
        // Centres the scaled picture: 400x300 in a 252x147 box becomes 196x147, with 28 pixels
        // free at each side.
        p.drawImage(QRect(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                          size.width(), size.height()),
                    image);
      }
      y += picture_.height() + 6;
    } else if (f.kind == CardField::Kind::Line) {
      p.setPen(pal.text().color());
      p.setFont(bold);
      const QString caption = f.caption + QStringLiteral(": ");
      // Measured while the bold font is set; the value starts right after the caption and is
      // elided to the width that remains.
      const int cw = p.fontMetrics().horizontalAdvance(caption);
      p.drawText(QRect(x, y, cw, line), Qt::AlignVCenter | Qt::AlignLeft, caption);
      p.setFont(font());
      p.drawText(QRect(x + cw, y, width - cw, line), Qt::AlignVCenter | Qt::AlignLeft,
                 p.fontMetrics().elidedText(source_.text(record, f.field), Qt::ElideRight, width - cw));
      y += line;
    }
  }
  p.restore();
}

// ---------------------------------------------------------------------------
// Carousel.

CarouselView::CarouselView(const CardView& cards, RecordSource source, QWidget* parent)
    : QWidget(parent), cards_(cards), source_(std::move(source)) {
  setObjectName(QStringLiteral("wCarrusel"));
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
}

// Out-of-range positions are clamped, so callers may pass position_ - 1 or count - 1 unchecked.
// Zero records are handled apart, as std::clamp needs its upper bound not below the lower. An
// unchanged position repaints without a signal, so a listener that passes the position back does
// not loop.
void CarouselView::setPosition(int position) {
  const int count = source_.count();
  position = count == 0 ? 0 : std::clamp(position, 0, count - 1);
  if (position == position_) return update();
  position_ = position;
  update();
  emit positionChanged(position_);
}

std::vector<int> CarouselView::shownRecords() const {
  std::vector<int> out;
  const int count = source_.count();
  for (int off : {0, -1, 1, -2, 2})
    if (position_ + off >= 0 && position_ + off < count) out.push_back(source_.record(position_ + off));
  return out;
}

void CarouselView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const int count = source_.count();
  if (count == 0) return;
  const QSize card = cards_.cardSize();
  const QPointF centre = QRectF(rect()).center();
  // Far neighbours first, so nearer cards cover them.
  for (int off : {-2, 2, -1, 1, 0}) {
    const int at = position_ + off;
    if (at < 0 || at >= count) continue;
    // With cards 268 wide, the near neighbour's centre lies 0.78*268 = 209 pixels off and its half
    // width is 96, so it starts at 113 and slips under the middle card, which ends at 134.
    const double scale = off == 0 ? 1.0 : (std::abs(off) == 1 ? 0.72 : 0.5);
    const double shift = off == 0 ? 0 : (std::abs(off) == 1 ? 0.78 : 1.3) * card.width() * (off < 0 ? -1 : 1);
    p.save();
    p.translate(centre.x() + shift - card.width() * scale / 2, centre.y() - card.height() * scale / 2);
    p.scale(scale, scale);
    cards_.paintCard(p, QRect(QPoint(0, 0), card), source_.record(at), off == 0 && hasFocus());
    p.restore();
  }
}

void CarouselView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Up: setPosition(position_ - 1); break;
    case Qt::Key_Right: case Qt::Key_Down: setPosition(position_ + 1); break;
    case Qt::Key_Home: setPosition(0); break;
    case Qt::Key_End: setPosition(source_.count() - 1); break;
    // Returns before accept, so other keys can still reach the parent widget.
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void CarouselView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  // One card per event, whatever the size of the delta; the horizontal delta counts only when the
  // vertical one is zero.
  if (delta != 0) setPosition(position_ + (delta < 0 ? 1 : -1));
  event->accept();
}

void CarouselView::mousePressEvent(QMouseEvent* event) {
  // A click beside the middle card brings the neighbour on that side.
  setFocus();
  // In a widget 800 wide with cards 268 wide, x from 266 to 534 is the middle card and changes
  // nothing; a click at 200 gives -200, below -134, and goes one back, even on the far neighbour.
  const double half = cards_.cardSize().width() / 2.0;
  const double x = event->position().x() - width() / 2.0;
  if (x < -half) setPosition(position_ - 1);
  else if (x > half) setPosition(position_ + 1);
}

}  // namespace velora::grid
