/*
 * Measures and draws report text with one shared line layout, so that a height computed beforehand
 * matches what is painted later. Text is laid out against a fixed reference device in internal
 * units; callers of the measuring functions pass and receive millimetres, while draw() takes its
 * box in units. The same padding is applied in both.
 */
#include "platform/report/TextMetrics.h"

#include <QImage>
#include <QTextLayout>

namespace velora::report::text {

namespace {

// Only the resolution of this image matters, so one pixel is enough. Being static, it is built
// once and outlives every layout that points to it.
const QPaintDevice* referenceDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    // Dots per inch become dots per metre: 254 dpi would give 254 / 0.0254 = 10000.
    const int dpm = qRound(kReferenceDpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
  }();
  return &device;
}

Qt::Alignment horizontal(const ReportObject& o) {
  if (o.hAlign == QLatin1String("center")) return Qt::AlignHCenter;
  if (o.hAlign == QLatin1String("right")) return Qt::AlignRight;
  if (o.hAlign == QLatin1String("justify")) return Qt::AlignJustify;
  return Qt::AlignLeft;
}

// QTextLayout breaks lines at the line separator, not at a newline. "a\r\nb" becomes two lines,
// while a lone carriage return simply disappears.
QString prepared(QString s) {
  s.remove(QChar('\r'));
  s.replace(QChar('\n'), QChar::LineSeparator);
  return s;
}

// Lays the text out in lines of the box's width; returns its height in units.
double layOut(QTextLayout& layout, const ReportObject& o, double widthUnits) {
  QTextOption option;
  option.setAlignment(horizontal(o));
  option.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  double y = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // A box narrower than its padding would give a negative width, so it is held at zero.
    line.setLineWidth(std::max(0.0, widthUnits));
    // Lines get no position by themselves; without this they would all be drawn on top of each
    // other.
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return y;
}

}  // namespace

QFont fontFor(const ReportObject& o) {
  QFont font(o.fontFamily.isEmpty() ? kDefaultFont : o.fontFamily);
  // A size of zero or less falls back to 10 points.
  font.setPointSizeF(o.fontSize > 0 ? o.fontSize : 10);
  font.setBold(o.bold);
  font.setItalic(o.italic);
  font.setUnderline(o.underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferOutline);
  return font;
}

double measureHeight(const ReportObject& o, const QFont& font, const QString& text, double widthMm) {
  if (text.isEmpty()) return 0;
  QTextLayout layout(prepared(text), font, referenceDevice());
  // The padding comes off the width before wrapping, as in draw(), so both break the text at the
  // same places; the height gets its padding back below.
  const double h = layOut(layout, o, (widthMm - 2 * kPaddingX) * kUnitsPerMm);
  return h / kUnitsPerMm + 2 * kPaddingY;
}

double measureWidth(const QFont& font, const QString& text) {
  if (text.isEmpty()) return 0;
  QTextLayout layout(prepared(text), font, referenceDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  double widest = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(1e9);  // one line, however long
    // The natural width is that of the text itself, not the huge line width set above. With
    // several lines the longest one counts.
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  return widest / kUnitsPerMm + 2 * kPaddingX;
}

void draw(QPainter& p, const ReportObject& o, const QFont& font, const QString& text, const QRectF& box) {
  if (text.isEmpty()) return;
  const double padX = kPaddingX * kUnitsPerMm, padY = kPaddingY * kUnitsPerMm;
  QTextLayout layout(prepared(text), font, referenceDevice());
  const double h = layOut(layout, o, box.width() - 2 * padX);
  double top = box.top() + padY;
  // For a box 100 high with padding 5 and text 60, 30 is free: centred text starts 20 below the
  // top edge, bottom text 35. Text too tall for the box stays at the top and is clipped below.
  const double free = box.height() - 2 * padY - h;
  if (free > 0 && o.vAlign == QLatin1String("center")) top += free / 2;
  else if (free > 0 && o.vAlign == QLatin1String("bottom")) top += free;
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  p.setPen(o.color.isValid() ? o.color : QColor(Qt::black));
  layout.draw(&p, QPointF(box.left() + padX, top));
  p.restore();
}

}  // namespace velora::report::text
