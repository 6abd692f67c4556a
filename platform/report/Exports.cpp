/*
 * Turns a prepared report into PDF, JPEG, HTML, CSV, plain text or XML. The entry point,
 * exportReport, hands JPEG to a writer that manages one file per sheet and opens a single
 * QSaveFile for the other formats. The CSV, text, HTML and XML builders return the complete
 * content as bytes, which are then written and committed in one go, while PDF is painted straight
 * into the open file. PDF and JPEG draw through paintPage, HTML and XML walk the placed items
 * themselves, and CSV and text see only the text items, grouped into lines. Item rectangles are in
 * millimetres on the page.
 */
#include "platform/report/Exports.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/report/Painter.h"
#include "platform/report/TextMetrics.h"

namespace velora::report {

namespace {

constexpr int kJpegDpi = 150;

QString mm(double v) {
  QString s = QString::number(v, 'f', 2);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
  return s;
}

// A short write counts as a failure, just like a failed commit. QSaveFile replaces the target only
// in commit(), so until then an existing file keeps its content.
bool commit(QSaveFile& file, const QByteArray& data, QString* error) {
  if (file.write(data) != data.size() || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

bool openSave(QSaveFile& file, QString* error) {
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  return true;
}

// Text items of a page grouped into lines by their top edge, each line left
// to right: what the CSV and text exports write.
std::vector<std::vector<const PlacedItem*>> linesOf(const PreparedPage& page) {
  // The result holds pointers into page.items, so the page must outlive it and stay unchanged.
  std::vector<const PlacedItem*> items;
  for (const auto& i : page.items)
    if (i.object && i.object->kind == ObjectKind::Text && !i.text.isEmpty()) items.push_back(&i);
  // The sort is stable, so items with the same top edge keep their order on the page.
  std::stable_sort(items.begin(), items.end(),
                   [](const PlacedItem* a, const PlacedItem* b) { return a->rect.top() < b->rect.top(); });
  std::vector<std::vector<const PlacedItem*>> lines;
  double top = -1e9;
  for (const PlacedItem* i : items) {
    // The distance is taken from the first item of the line, not from the previous one, so small
    // steps can't chain into one long line. With tops 10, 10.8 and 11.5 the second joins the first
    // (0.8) and the third opens a new line (1.5).
    if (lines.empty() || i->rect.top() - top > 1.0) {
      lines.emplace_back();
      top = i->rect.top();
    }
    lines.back().push_back(i);
  }
  for (auto& l : lines)
    std::stable_sort(l.begin(), l.end(), [](const PlacedItem* a, const PlacedItem* b) { return a->rect.left() < b->rect.left(); });
  return lines;
}

// The pair \r\n goes first, otherwise one line break of that kind would leave two spaces.
QString oneLine(QString s) {
  s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\n', ' ').replace('\r', ' ');
  return s;
}

// Each line becomes one record. A field's place is its rank from the left, not its position in
// millimetres, and nothing marks the change of page.
QByteArray csv(const PreparedReport& r) {
  QString out;
  for (const auto& page : r.pages) {
    for (const auto& line : linesOf(page)) {
      QStringList fields;
      for (const PlacedItem* i : line) {
        QString f = i->text;
        // A field with a comma, quote or line break is quoted and its inner quotes doubled: a "b",
        // c is written as "a ""b"", c". Line breaks stay inside the quotes.
        if (f.contains(',') || f.contains('"') || f.contains('\n') || f.contains('\r'))
          f = '"' + f.replace('"', QLatin1String("\"\"")) + '"';
        fields << f;
      }
      out += fields.join(',') + QLatin1String("\r\n");
    }
  }
  // The three leading bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise
  // the encoding.
  return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

// Imitates the page with spaces, one character for every 2 mm, and puts a form feed between pages
// but not after the last.
QByteArray plainText(const PreparedReport& r) {
  constexpr double kColumnMm = 2.0;  // one character column
  QString out;
  for (size_t p = 0; p < r.pages.size(); ++p) {
    if (p > 0) out += '\f';
    for (const auto& line : linesOf(r.pages[p])) {
      QString row;
      for (const PlacedItem* i : line) {
        // An item at 40 mm belongs at column 20. A shorter row is padded up to it; a row that
        // already has 23 characters gets one space instead, so neighbouring texts never run
        // together and the later one shifts right.
        const int column = int(std::lround(i->rect.left() / kColumnMm));
        if (row.size() < column) row += QString(column - row.size(), ' ');
        else if (!row.isEmpty()) row += ' ';
        row += oneLine(i->text);
      }
      out += row + QLatin1String("\r\n");
    }
  }
  return out.toUtf8();
}

// Gives #rrggbb; any transparency of the colour is dropped.
QString cssColor(const QColor& c) { return c.name(QColor::HexRgb); }

// The name ends up in single quotes inside a double-quoted style attribute. Keeping just letters,
// digits, spaces, underscores and hyphens stops it from ending either of them.
QString safeFamily(QString family) {
  family.remove(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N} _-]")));
  return family;
}

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Each declaration ends in a semicolon, so callers can append more directly. An object without a
// valid colour gets black text.
QString fontCss(const ReportObject& o) {
  QString css = QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt;color:%3;")
                    .arg(safeFamily(o.fontFamily), mm(o.fontSize), cssColor(o.color.isValid() ? o.color : Qt::black));
  if (o.bold) css += QLatin1String("font-weight:bold;");
  if (o.italic) css += QLatin1String("font-style:italic;");
  if (o.underline) css += QLatin1String("text-decoration:underline;");
  return css;
}

// Every page is a div of its real size. Texts and pictures become absolutely positioned boxes
// inside it, while lines, shapes and bars collect in one SVG that is added after them and
// therefore paints on top.
QByteArray html(const PreparedReport& r) {
  QString out;
  out += QLatin1String("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + r.title.toHtmlEscaped() +
         QLatin1String(
             "</title>\n<style>body{background:#888;margin:0}.page{position:relative;overflow:hidden;background:#fff;"
             "margin:8mm auto}.i{position:absolute;overflow:hidden;box-sizing:border-box;white-space:pre-wrap;"
             "margin:0}svg{position:absolute;left:0;top:0}</style></head><body>\n");
  // Holds the base64 form of each report image, filled on first use, so a logo repeated on 50
  // pages is encoded once, though its data is still written into each page.
  std::vector<QString> imageData(r.images.size());
  for (size_t p = 0; p < r.pages.size(); ++p) {
    const PreparedPage& page = r.pages[p];
    out += QStringLiteral("<div class=\"page\" style=\"width:%1mm;height:%2mm\">\n").arg(mm(page.size.width()), mm(page.size.height()));
    QString svg;
    for (const PlacedItem& item : page.items) {
      const ReportObject& o = *item.object;
      const QRectF& b = item.rect;
      const QString box = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
                              .arg(mm(b.left()), mm(b.top()), mm(b.width()), mm(b.height()));
      switch (o.kind) {
        case ObjectKind::Text: {
          // The class i uses border-box sizing, so this padding and the frame below lie within the
          // placed width and height instead of enlarging the box.
          QString style = box + fontCss(o) + QStringLiteral("padding:%1mm %2mm;").arg(mm(text::kPaddingY), mm(text::kPaddingX));
          style += QStringLiteral("text-align:%1;").arg(o.hAlign);
          // The inline style overrides the pre-wrap of the class: line breaks in the text still
          // count, but long lines no longer wrap.
          if (!o.wordWrap) style += QLatin1String("white-space:pre;");
          if (o.background.isValid()) style += QLatin1String("background:") + cssColor(o.background) + ';';
          const QString border = QStringLiteral("%1mm solid %2").arg(mm(o.frameWidth), cssColor(o.frameColor));
          if (o.frameLeft) style += QLatin1String("border-left:") + border + ';';
          if (o.frameTop) style += QLatin1String("border-top:") + border + ';';
          if (o.frameRight) style += QLatin1String("border-right:") + border + ';';
          if (o.frameBottom) style += QLatin1String("border-bottom:") + border + ';';
          // Both values go into a single arg() call, which substitutes them together, so a %1 or
          // %2 in the report's own text is printed as it is. Chained calls would replace it.
          out += QStringLiteral("<div class=\"i\" style=\"%1\">%2</div>\n").arg(style, item.text.toHtmlEscaped());
          break;
        }
        case ObjectKind::Picture: {
          // A picture whose index doesn't point to an image of the report writes nothing.
          if (item.resource < 0 || size_t(item.resource) >= r.images.size()) break;
          QString& data = imageData[size_t(item.resource)];
          if (data.isEmpty()) data = QString::fromLatin1(pngOf(r.images[size_t(item.resource)]).toBase64());
          // stretch fills the box and may distort, center keeps the natural size, and any other
          // mode fits the whole picture in with its proportions kept.
          const QString fit = o.mode == QLatin1String("stretch") ? QStringLiteral("fill")
                              : o.mode == QLatin1String("center") ? QStringLiteral("none")
                                                                  : QStringLiteral("contain");
          out += QStringLiteral("<img class=\"i\" alt=\"\" style=\"%1object-fit:%2\" src=\"data:image/png;base64,%3\">\n")
                     .arg(box, fit, data);
          break;
        }
        case ObjectKind::Line:
          // A line runs from the top left to the bottom right corner of its rectangle, so zero
          // height gives a horizontal one.
          svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>")
                     .arg(mm(b.left()), mm(b.top()), mm(b.right()), mm(b.bottom()), cssColor(o.color), mm(o.lineWidth));
          break;
        case ObjectKind::Shape: {
          const QString paint = QStringLiteral("stroke=\"%1\" stroke-width=\"%2\" fill=\"%3\"")
                                    .arg(cssColor(o.color), mm(o.lineWidth),
                                         o.fill.isValid() ? cssColor(o.fill) : QStringLiteral("none"));
          // Whatever is not an ellipse is drawn as a rectangle, with a corner radius only for
          // rounded. Giving rx alone is enough, since SVG uses it for ry as well.
          if (o.shape == QLatin1String("ellipse"))
            svg += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" %5/>")
                       .arg(mm(b.center().x()), mm(b.center().y()), mm(b.width() / 2), mm(b.height() / 2), paint);
          else
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>")
                       .arg(mm(b.left()), mm(b.top()), mm(b.width()), mm(b.height()),
                            mm(o.shape == QLatin1String("rounded") ? o.radius : 0), paint);
          break;
        }
        case ObjectKind::Barcode: {
          if (item.resource < 0 || size_t(item.resource) >= r.barcodes.size()) break;
          const BarcodeShape& s = r.barcodes[size_t(item.resource)];
          // Bars are measured in modules and scaled to the box: 100 modules in 50 mm make 0.5 mm
          // each, so a bar at module 10, 3 wide, starts 5 mm from the left and is 1.5 mm wide.
          const double scale = b.width() / s.modules;
          // With text shown, the bars take the upper three quarters and the text the rest: 15 mm
          // and 5 mm of a 20 mm box.
          const double barHeight = o.showText ? b.height() * 0.75 : b.height();
          for (const QRectF& bar : s.bars)
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>")
                       .arg(mm(b.left() + bar.left() * scale), mm(b.top()), mm(bar.width() * scale), mm(barHeight),
                            cssColor(o.color));
          if (o.showText)
            out += QStringLiteral("<div class=\"i\" style=\"left:%1mm;top:%2mm;width:%3mm;height:%4mm;%5text-align:center\">%6</div>\n")
                       .arg(mm(b.left()), mm(b.top() + barHeight), mm(b.width()), mm(b.height() - barHeight), fontCss(o),
                            s.text.toHtmlEscaped());
          break;
        }
      }
    }
    // The viewBox repeats the page size, so one SVG unit equals one millimetre and the coordinates
    // above need no conversion.
    if (!svg.isEmpty())
      out += QStringLiteral("<svg width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\">%3</svg>\n")
                 .arg(mm(page.size.width()), mm(page.size.height()), svg);
    out += QLatin1String("</div>\n");
  }
  out += QLatin1String("</body></html>\n");
  return out.toUtf8();
}

// Writes one element per placed item, in page order and named after its kind. QXmlStreamWriter
// escapes attributes and text itself, so values are passed unescaped.
QByteArray xml(const PreparedReport& r) {
  QByteArray bytes;
  QXmlStreamWriter w(&bytes);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("preparedReport"));
  w.writeAttribute(QStringLiteral("title"), r.title);
  w.writeAttribute(QStringLiteral("pages"), QString::number(r.pageCount()));
  for (size_t p = 0; p < r.pages.size(); ++p) {
    const PreparedPage& page = r.pages[p];
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("number"), QString::number(p + 1));
    w.writeAttribute(QStringLiteral("width"), mm(page.size.width()));
    w.writeAttribute(QStringLiteral("height"), mm(page.size.height()));
    for (const PlacedItem& item : page.items) {
      const ReportObject& o = *item.object;
      w.writeStartElement(objectKindName(o.kind));
      if (!o.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), o.name);
      w.writeAttribute(QStringLiteral("x"), mm(item.rect.left()));
      w.writeAttribute(QStringLiteral("y"), mm(item.rect.top()));
      w.writeAttribute(QStringLiteral("width"), mm(item.rect.width()));
      w.writeAttribute(QStringLiteral("height"), mm(item.rect.height()));
      if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
        w.writeAttribute(QStringLiteral("size"), mm(o.fontSize));
        if (o.bold) w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
        if (o.italic) w.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
      }
      if (o.color.isValid()) w.writeAttribute(QStringLiteral("color"), cssColor(o.color));
      // A picture with a valid image index carries its PNG as base64 text. Everything else,
      // barcodes included, carries its text if there is one.
      if (o.kind == ObjectKind::Picture && item.resource >= 0 && size_t(item.resource) < r.images.size())
        w.writeCharacters(QString::fromLatin1(pngOf(r.images[size_t(item.resource)]).toBase64()));
      else if (!item.text.isEmpty())
        w.writeCharacters(item.text);
      w.writeEndElement();
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return bytes;
}

// The file of sheet p (from 0): the path itself, then name_2.jpg, ...
QString jpegName(const QString& path, int p) {
  // Sheet 1 of /out/a.b.jpg becomes /out/a.b_2.jpg, as completeBaseName() cuts only the last
  // suffix. A path without a suffix is kept for the first sheet, and later ones get jpg.
  if (p == 0) return path;
  const QFileInfo info(path);
  const QString suffix = info.suffix().isEmpty() ? QStringLiteral("jpg") : info.suffix();
  return QStringLiteral("%1/%2_%3.%4").arg(info.path(), info.completeBaseName()).arg(p + 1).arg(suffix);
}

// Every sheet is written under a temporary name first; only when all are
// written do they take their names, so a failure leaves an earlier export of
// the same name as it was. Sheets an earlier, longer export left beyond the
// last one go once the new export is in place.
bool writeJpegs(const PreparedReport& r, const QString& path, QString* error, QStringList* written) {
  std::vector<std::unique_ptr<QTemporaryFile>> temporaries;
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;  // the temporary files go with their objects
  };
  for (int p = 0; p < r.pageCount(); ++p) {
    const QString name = jpegName(path, p);
    const QSizeF size = r.pages[size_t(p)].size;
    // An A4 sheet of 210 x 297 mm gives 1240 x 1754 pixels. The minimum of 1 keeps a tiny page
    // from producing a null image.
    QImage image(qMax(1, qRound(size.width() / 25.4 * kJpegDpi)), qMax(1, qRound(size.height() / 25.4 * kJpegDpi)),
                 QImage::Format_RGB32);
    // Stores the resolution, 5906 dots per metre, so the JPEG keeps the sheet's physical size.
    image.setDotsPerMeterX(qRound(kJpegDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kJpegDpi / 0.0254));
    // A new QImage has undefined content, so the paper must be filled before painting.
    image.fill(Qt::white);
    {
      // The inner block ends the painter before the image is saved.
      QPainter painter(&image);
      paintPage(painter, r, p);
    }
    // The temporary file lies beside its target, which keeps the later rename within one file
    // system.
    auto file = std::make_unique<QTemporaryFile>(name + QStringLiteral(".XXXXXX"));
    if (!file->open()) return fail(QStringLiteral("%1: %2").arg(name, file->errorString()));
    if (!image.save(file.get(), "JPG", 90) || !file->flush())
      return fail(QStringLiteral("no se pudo escribir la imagen %1").arg(name));
    temporaries.push_back(std::move(file));
  }
  QStringList done;
  for (int p = 0; p < int(temporaries.size()); ++p) {
    const QString name = jpegName(path, p);
    QTemporaryFile& file = *temporaries[size_t(p)];
    file.close();
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(name).constData()) != 0)
      return fail(QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    // The sheet now lives under its final name, so the object must no longer clean up the
    // temporary one.
    file.setAutoRemove(false);
    done << name;
  }
  // Starts just past the last sheet and stops at the first gap: after 3 sheets it tries _4, then
  // _5. The test p > 0 keeps an empty report from removing the path itself.
  for (int p = r.pageCount(); p > 0 && QFile::exists(jpegName(path, p)); ++p) QFile::remove(jpegName(path, p));
  if (written) *written = done;
  return true;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. PDF must stay first, as exportFilter falls back to the first entry.
const std::vector<ExportFilter>& exportFilters() {
  static const std::vector<ExportFilter> filters = {
      {ExportFormat::Pdf, QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("Archivo PDF (*.pdf)")},
      {ExportFormat::Jpeg, QStringLiteral("Imagen JPEG"), QStringLiteral("jpg"), QStringLiteral("Imagen JPEG (*.jpg)")},
      {ExportFormat::Html, QStringLiteral("HTML"), QStringLiteral("html"), QStringLiteral("Página HTML (*.html)")},
      {ExportFormat::Csv, QStringLiteral("CSV"), QStringLiteral("csv"), QStringLiteral("Archivo CSV (*.csv)")},
      {ExportFormat::Text, QStringLiteral("Texto"), QStringLiteral("txt"), QStringLiteral("Archivo de texto (*.txt)")},
      {ExportFormat::Xml, QStringLiteral("XML"), QStringLiteral("xml"), QStringLiteral("Archivo XML (*.xml)")},
  };
  return filters;
}

const ExportFilter& exportFilter(ExportFormat format) {
  for (const auto& f : exportFilters())
    if (f.format == format) return f;
  return exportFilters().front();
}

// Leaves the device open and uncommitted; that is up to the caller.
bool writePdf(const PreparedReport& r, QIODevice* device, QString* error) {
  QPdfWriter writer(device);
  writer.setCreator(QStringLiteral("Velora"));
  writer.setTitle(r.title);
  writer.setResolution(int(text::kReferenceDpi));
  // The first page is created by begin(), so its layout has to be set before. An empty report
  // keeps the writer's default.
  if (r.pageCount() > 0) writer.setPageLayout(pageLayoutOf(r.pages.front()));
  QPainter painter;
  if (!painter.begin(&writer)) {
    if (error) *error = QStringLiteral("no se pudo iniciar el documento PDF");
    return false;
  }
  for (int p = 0; p < r.pageCount(); ++p) {
    if (p > 0) {
      // A layout applies from the next new page, so it is set before newPage().
      writer.setPageLayout(pageLayoutOf(r.pages[size_t(p)]));
      writer.newPage();
    }
    paintPage(painter, r, p);
  }
  // Ending the painter completes the PDF on the device, which must happen before the caller
  // commits.
  painter.end();
  return true;
}

bool exportReport(const PreparedReport& r, ExportFormat format, const QString& path, QString* error,
                  QStringList* written) {
  // Cleared first, so after a failure the list is empty; after success it names the files of this
  // export.
  if (written) written->clear();
  if (format == ExportFormat::Jpeg) return writeJpegs(r, path, error, written);
  QSaveFile file(path);
  if (!openSave(file, error)) return false;
  bool ok = true;
  switch (format) {
    case ExportFormat::Pdf:
      // The commit runs only if painting succeeded. A message from writePdf has priority, and the
      // file's own error is used when the string is still empty.
      ok = writePdf(r, &file, error) && file.commit();
      if (!ok && error && error->isEmpty()) *error = file.errorString();
      break;
    case ExportFormat::Html: ok = commit(file, html(r), error); break;
    case ExportFormat::Csv: ok = commit(file, csv(r), error); break;
    case ExportFormat::Text: ok = commit(file, plainText(r), error); break;
    case ExportFormat::Xml: ok = commit(file, xml(r), error); break;
    case ExportFormat::Jpeg: break;
  }
  if (!ok) {
    // Discards the unfinished data, so a file already at this path stays as it was.
    file.cancelWriting();
    return false;
  }
  if (written) *written = {path};
  return true;
}

}  // namespace velora::report
