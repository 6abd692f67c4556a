/*
 * Draws one page of a prepared report through a QPainter. paintPage scales the painter to the
 * device, so the helpers work in reference units, converted from the layout's millimetres. It
 * walks the page's items in order, lets paintItem choose the drawing by object kind, and adds the
 * text frames when a band's items end. Pictures and barcodes are found through the item's resource
 * index, and one that is out of range draws nothing.
 */
#include "platform/report/Painter.h"

#include "platform/report/TextMetrics.h"

namespace velora::report {

namespace {

using text::kUnitsPerMm;

QRectF units(const QRectF& mm) {
  return QRectF(mm.left() * kUnitsPerMm, mm.top() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

// An invalid colour falls back to black and a negative width to 0, which Qt draws as a one-pixel
// line at any scale. The flat cap ends a line exactly at its end points.
QPen penOf(const QColor& color, double widthMm) {
  QPen pen(color.isValid() ? color : QColor(Qt::black));
  pen.setWidthF(std::max(0.0, widthMm) * kUnitsPerMm);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

void paintText(QPainter& p, const PreparedReport& r, const PlacedItem& item, const QRectF& box,
               const PaintOptions& options) {
  const ReportObject& o = *item.object;
  if (o.background.isValid()) p.fillRect(box, o.background);
  // Lies over the background and under the text. A match anywhere in the text marks the whole box.
  if (!options.highlight.isEmpty() && item.text.contains(options.highlight, Qt::CaseInsensitive))
    p.fillRect(box, QColor(255, 230, 0, 160));
  text::draw(p, o, r.fontOf(&o), item.text, box);
}

// A text's frame lines. They go after every background of the band, so a
// neighbour's background never covers a line two cells share.
void paintFrame(QPainter& p, const ReportObject& o, const QRectF& box) {
  if (o.kind != ObjectKind::Text || !(o.frameLeft || o.frameTop || o.frameRight || o.frameBottom)) return;
  p.save();
  p.setPen(penOf(o.frameColor, o.frameWidth));
  // Each line is centred on the box edge, so a 0.2 mm frame reaches 0.1 mm to either side and
  // neighbouring cells draw a shared edge in the same place.
  if (o.frameLeft) p.drawLine(box.topLeft(), box.bottomLeft());
  if (o.frameTop) p.drawLine(box.topLeft(), box.topRight());
  if (o.frameRight) p.drawLine(box.topRight(), box.bottomRight());
  if (o.frameBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
  p.restore();
}

void paintPicture(QPainter& p, const PreparedReport& r, const PlacedItem& item, const QRectF& box) {
  if (item.resource < 0 || item.resource >= int(r.images.size())) return;
  const QImage& image = r.images[size_t(item.resource)];
  if (image.isNull()) return;
  const QString& mode = item.object->mode;
  // The plain box serves the stretch mode; the other two replace it below.
  QRectF target = box;
  if (mode == QLatin1String("fit")) {
    // An image of 400 by 200 pixels in a box of 100 by 100 becomes 100 by 50, with 25 left free
    // above and below. Small images are enlarged as well.
    QSizeF s = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    target = QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
  } else if (mode == QLatin1String("center")) {
    // Natural size: the picture's own resolution, 96 dpi when it has none.
    const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
    // Pixels over dpi gives inches. At 11811 dots per metre the dpi is about 300, so 300 pixels
    // come out one inch wide.
    const QSizeF s(image.width() / dpi * text::kReferenceDpi, image.height() / dpi * text::kReferenceDpi);
    target = QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
  }
  p.save();
  // Cuts off a centred picture larger than its box, while keeping any clip already set.
  p.setClipRect(box, Qt::IntersectClip);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image);
  p.restore();
}

void paintBarcode(QPainter& p, const PreparedReport& r, const PlacedItem& item, const QRectF& box) {
  if (item.resource < 0 || item.resource >= int(r.barcodes.size())) return;
  const BarcodeShape& shape = r.barcodes[size_t(item.resource)];
  // Also guards the division by the module count below.
  if (shape.modules <= 0) return;
  const ReportObject& o = *item.object;
  QRectF bars = box;
  if (o.showText) {
    const double textHeight = text::measureHeight(o, r.fontOf(&o), shape.text, o.width) * kUnitsPerMm;
    // The caption is drawn only if it leaves some height for the bars; otherwise they take the
    // whole box.
    if (textHeight < box.height()) {
      bars.setBottom(box.bottom() - textHeight);
      // Changed on a copy, because the prepared report is shared and must keep its own alignment.
      ReportObject centred = o;
      centred.hAlign = QStringLiteral("center");
      centred.wordWrap = false;
      text::draw(p, centred, r.fontOf(&o), shape.text, QRectF(box.left(), bars.bottom(), box.width(), textHeight));
    }
  }
  // Bars are measured in modules. With 100 modules across 200 units the scale is 2, so a bar at 10
  // with width 3 starts at 20 and is 6 wide.
  const double scale = bars.width() / shape.modules;
  const QColor color = o.color.isValid() ? o.color : QColor(Qt::black);
  for (const QRectF& b : shape.bars)
    p.fillRect(QRectF(bars.left() + b.left() * scale, bars.top(), b.width() * scale, bars.height()), color);
}

void paintItem(QPainter& p, const PreparedReport& r, const PlacedItem& item, const PaintOptions& options) {
  const ReportObject& o = *item.object;
  const QRectF box = units(item.rect);
  switch (o.kind) {
    case ObjectKind::Text: paintText(p, r, item, box, options); break;
    case ObjectKind::Picture: paintPicture(p, r, item, box); break;
    case ObjectKind::Barcode: paintBarcode(p, r, item, box); break;
    case ObjectKind::Line:
      p.setPen(penOf(o.color, o.lineWidth));
      p.drawLine(box.topLeft(), box.bottomRight());
      break;
    case ObjectKind::Shape: {
      p.save();
      p.setRenderHint(QPainter::Antialiasing, true);
      // A width of 0 needs NoPen, since a zero-width pen would still draw a thin outline.
      p.setPen(o.lineWidth > 0 ? penOf(o.color, o.lineWidth) : QPen(Qt::NoPen));
      p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
      // Moves the outline inwards by half its width, so its outer edge meets the box instead of
      // passing it.
      const double half = o.lineWidth * kUnitsPerMm / 2;
      const QRectF inner = box.adjusted(half, half, -half, -half);
      if (o.shape == QLatin1String("ellipse")) p.drawEllipse(inner);
      else if (o.shape == QLatin1String("rounded"))
        p.drawRoundedRect(inner, o.radius * kUnitsPerMm, o.radius * kUnitsPerMm);
      else p.drawRect(inner);
      p.restore();
      break;
    }
  }
}

}  // namespace

void paintPage(QPainter& p, const PreparedReport& r, int page, const PaintOptions& options) {
  if (page < 0 || page >= r.pageCount()) return;
  p.save();
  const QPaintDevice* device = p.device();
  // Multiplies into the transform the caller has set, so a zoom or offset stays in force. A device
  // with twice the reference dpi gets a scale of 2.
  const double sx = device ? device->logicalDpiX() / text::kReferenceDpi : 1;
  const double sy = device ? device->logicalDpiY() / text::kReferenceDpi : 1;
  p.scale(sx, sy);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const std::vector<PlacedItem>& items = r.pages[size_t(page)].items;
  size_t first = 0;  // the current band's first item
  for (size_t i = 0; i < items.size(); ++i) {
    // Relies on a band's items standing next to each other. For bands 0, 0, 1 the frames of items
    // 0 and 1 are drawn after item 1, and first then moves to 2.
    if (i > 0 && items[i].band != items[i - 1].band) first = i;
    if (items[i].object) paintItem(p, r, items[i], options);
    // After the band's last item, its frames.
    if (i + 1 == items.size() || items[i + 1].band != items[i].band)
      for (size_t j = first; j <= i; ++j)
        if (items[j].object) paintFrame(p, *items[j].object, units(items[j].rect));
  }
  p.restore();
}

}  // namespace velora::report
