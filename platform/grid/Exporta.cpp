/*
 * Exports a grid to an Excel, HTML, XML or tab-separated text file. The four global functions at
 * the end ask for a file name, and exportGrid does the writing: the grid pushes its header, rows
 * and footers into an ExportSink, which gives them the form of the chosen format. HTML, XML and
 * text pass through the buffer of a TextOut, while Excel goes through a Workbook. All of them
 * write into a QSaveFile, so the chosen name receives the new content only after a complete
 * export. Failures are thrown as ExportError.
 */
#include "platform/grid/Exporta.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"
#include "platform/xls/Workbook.h"

namespace velora::grid {
namespace {

// Markup text: & < > " ' escaped; for XML also the characters XML 1.0 cannot
// hold (control characters but tab and line ends) become U+FFFD.
bool needsEscape(QChar c, bool xml) {
  // Has to cover each character that appendEscaped replaces, because a text without a hit is
  // copied unchanged.
  const char16_t u = c.unicode();
  if (u == '&' || u == '<' || u == '>' || u == '"' || u == '\'') return true;
  return xml && ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF);
}

void appendEscaped(QString& out, QStringView text, bool xml) {
  // Most texts need nothing: append them whole.
  if (std::none_of(text.begin(), text.end(), [xml](QChar c) { return needsEscape(c, xml); })) {
    out += text;
    return;
  }
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '\'': out += QLatin1String("&#39;"); break;
      default: {
        // The same test as in needsEscape; the two must change together.
        const ushort u = c.unicode();
        if (xml && ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF))
          out += QChar(0xFFFD);
        else
          out += c;
      }
    }
  }
}

// UTF-8 text to a device through a buffer of its own.
class TextOut {
 public:
  explicit TextOut(QIODevice& device) : device_(device) { buffer_.reserve(kChunk + 1024); }
  TextOut& operator<<(QStringView text) {
    buffer_.append(text);
    // Checked after a whole piece has been added, so a surrogate pair inside a text is not split
    // between two conversions to UTF-8.
    if (buffer_.size() >= kChunk) flush();
    return *this;
  }
  TextOut& operator<<(QLatin1StringView text) {
    buffer_.append(text);
    if (buffer_.size() >= kChunk) flush();
    return *this;
  }
  TextOut& operator<<(QChar c) {
    // Single characters and escaped text do not check the size; the next string written sends them
    // on.
    buffer_.append(c);
    return *this;
  }
  // Markup text, escaped.
  TextOut& escaped(QStringView text, bool xml) {
    appendEscaped(buffer_, text, xml);
    return *this;
  }
  // Lets TextSink build cells in place. A string has to be written through << afterwards for the
  // size check to happen.
  QString& buffer() { return buffer_; }
  // Must be called once more at the end by the owner, as no destructor does it and the tail would
  // be lost.
  void flush() {
    if (buffer_.isEmpty()) return;
    const QByteArray bytes = buffer_.toUtf8();
    // A failed or short write is only noted; later writes go on, and exportGrid asks failed() once
    // at the end.
    if (device_.write(bytes) != bytes.size()) failed_ = true;
    buffer_.clear();
  }
  bool failed() const { return failed_; }

 private:
  // 32,768 UTF-16 units; the bytes written can be more, since a unit may need up to three in
  // UTF-8.
  static constexpr qsizetype kChunk = 1 << 15;
  QIODevice& device_;
  QString buffer_;
  bool failed_ = false;
};

const char* alignStyle(Qt::Alignment a) {
  if (a & Qt::AlignRight) return " style=\"text-align:right\"";
  if (a & Qt::AlignHCenter) return " style=\"text-align:center\"";
  // Left needs no style, being the default for HTML cells.
  return "";
}

class HtmlSink : public ExportSink {
 public:
  HtmlSink(TextOut& out, const Grid& grid, const QString& title) : out_(out) {
    // The opening tag of each shown column is made once instead of for every cell. Rows use it by
    // position, so a row may not hold more cells than there are shown columns.
    for (int c : grid.shownColumns()) cellOpen_ << QStringLiteral("<td%1>").arg(QLatin1String(alignStyle(grid.columnAlignment(c))));
    out_ << QLatin1String("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>");
    out_.escaped(title, false) << QLatin1String(
        "</title>\r\n<style>\r\ntable{border-collapse:collapse;font-family:sans-serif;font-size:10pt}\r\n"
        "th,td{border:1px solid #a0a0a0;padding:2px 6px;white-space:pre-wrap}\r\nth{background:#d8d8d8}\r\n"
        "tr.grupo td{font-weight:bold;background:#e4e4e4}\r\ntr.pie-grupo td,tr.pie td{background:#f2f2f2}\r\n"
        "</style>\r\n</head>\r\n<body>\r\n<table>\r\n");
  }
  // Opens the table body that finish closes, so the header has to come before any row.
  void header(const QStringList& captions) override {
    out_ << QLatin1String("<thead><tr>");
    for (const QString& c : captions) (out_ << QLatin1String("<th>")).escaped(c, false) << QLatin1String("</th>");
    out_ << QLatin1String("</tr></thead>\r\n<tbody>\r\n");
  }
  void groupRow(int level, const QString& text) override {
    // The span covers all columns and is at least 1 even when none is shown. The indent grows by
    // 16 pixels a level: level 2 gets 6 + 32 = 38.
    out_ << QStringLiteral("<tr class=\"grupo\"><td colspan=\"%1\" style=\"padding-left:%2px\">")
                .arg(std::max<qsizetype>(1, cellOpen_.size()))
                .arg(6 + 16 * level);
    out_.escaped(text, false) << QLatin1String("</td></tr>\r\n");
  }
  void dataRow(const QStringList& cells) override { row(QLatin1String("<tr>"), cells); }
  void groupFooter(int, const QStringList& cells) override { row(QLatin1String("<tr class=\"pie-grupo\">"), cells); }
  void footer(const QStringList& cells) override { row(QLatin1String("<tr class=\"pie\">"), cells); }
  // To be called once, after the grid has delivered its last row.
  void finish() { out_ << QLatin1String("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n"); }

 private:
  void row(QLatin1StringView open, const QStringList& cells) {
    out_ << open;
    for (qsizetype i = 0; i < cells.size(); ++i)
      (out_ << QStringView(cellOpen_[i])).escaped(cells[i], false) << QLatin1String("</td>");
    out_ << QLatin1String("</tr>\r\n");
  }
  TextOut& out_;
  QStringList cellOpen_;
};

class XmlSink : public ExportSink {
 public:
  XmlSink(TextOut& out, const QString& title) : out_(out) {
    out_ << QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<exportacion titulo=\"");
    out_.escaped(title, true) << QLatin1String("\">\r\n");
  }
  void header(const QStringList& captions) override { row(QLatin1String("encabezado"), captions); }
  // Leaves the element open so that rows and inner groups nest inside it. The document is well
  // formed only if each group row is matched by a groupEnd.
  void groupRow(int, const QString& text) override {
    out_ << QLatin1String("<grupo texto=\"");
    out_.escaped(text, true) << QLatin1String("\">\r\n");
  }
  void groupEnd(int) override { out_ << QLatin1String("</grupo>\r\n"); }
  void dataRow(const QStringList& cells) override { row(QLatin1String("fila"), cells); }
  void groupFooter(int, const QStringList& cells) override { row(QLatin1String("pieGrupo"), cells); }
  void footer(const QStringList& cells) override { row(QLatin1String("pie"), cells); }
  void finish() { out_ << QLatin1String("</exportacion>\r\n"); }

 private:
  void row(QLatin1StringView name, const QStringList& cells) {
    out_ << QLatin1Char('<') << name << QLatin1Char('>');
    // Empty cells are written too, so a cell's position in the row always tells its column.
    for (const QString& c : cells) (out_ << QLatin1String("<celda>")).escaped(c, true) << QLatin1String("</celda>");
    out_ << QLatin1String("</") << name << QLatin1String(">\r\n");
  }
  TextOut& out_;
};

// Tab-separated lines; a tab or line end inside a cell would break the
// layout, so it becomes a space.
class TextSink : public ExportSink {
 public:
  explicit TextSink(TextOut& out) : out_(out) {}
  void header(const QStringList& captions) override { line(captions); }
  // A group line has a single field, whatever the number of columns.
  void groupRow(int, const QString& text) override { line(QStringList{text}); }
  void dataRow(const QStringList& cells) override { line(cells); }
  void groupFooter(int, const QStringList& cells) override { line(cells); }
  void footer(const QStringList& cells) override { line(cells); }

 private:
  void line(const QStringList& cells) {
    QString& b = out_.buffer();
    for (qsizetype i = 0; i < cells.size(); ++i) {
      // Tabs stand between cells, also around empty ones, so the columns stay in line.
      if (i) b += QLatin1Char('\t');
      const QString& cell = cells[i];
      const auto breaks = [](QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
      if (std::none_of(cell.begin(), cell.end(), breaks)) {
        b += cell;
        continue;
      }
      // Each character is replaced separately, so a "\r\n" inside a cell becomes two spaces.
      for (QChar c : cell) b += breaks(c) ? QChar(' ') : c;
    }
    // Going through << also sends the buffer on when it is full, which the direct appends above do
    // not.
    out_ << QLatin1String("\r\n");
  }
  TextOut& out_;
};

// One sheet holds 65,536 rows: after 65,535 rows under the header the export
// goes on in a new sheet that repeats the header.
class ExcelSink : public ExportSink {
 public:
  static constexpr qint64 kRowsPerSheet = xls::Workbook::kMaxRows - 1;

  ExcelSink(xls::Workbook& book, std::vector<int> widths) : book_(book), widths_(std::move(widths)) {}
  void header(const QStringList& captions) override {
    // Kept for the sheets that follow the first.
    captions_ = captions;
    startSheet();
  }
  void groupRow(int, const QString& text) override {
    next();
    book_.writeText(row_, 0, text);
  }
  void dataRow(const QStringList& cells) override { line(cells); }
  void groupFooter(int, const QStringList& cells) override { line(cells); }
  void footer(const QStringList& cells) override { line(cells); }

 private:
  void startSheet() {
    book_.beginSheet();
    // Widths belong to a sheet, so they are set again for each one.
    for (size_t c = 0; c < widths_.size(); ++c) book_.setColumnWidth(int(c), widths_[c]);
    for (qsizetype c = 0; c < captions_.size(); ++c) book_.writeText(0, int(c), captions_[c]);
    // Row 0 is the header; next() moves to row 1 before the first line is written.
    row_ = 0;
  }
  void next() {
    // Tested before counting on: once row 65,535 is filled, the next line starts a new sheet and
    // lands on its row 1. Header must have been called before, as it begins the first sheet.
    if (row_ == kRowsPerSheet) startSheet();
    ++row_;
  }
  void line(const QStringList& cells) {
    next();
    // Empty cells are left out of the sheet; the column number is passed along, so the others keep
    // their place.
    for (qsizetype c = 0; c < cells.size(); ++c)
      if (!cells[c].isEmpty()) book_.writeText(row_, int(c), cells[c]);
  }
  xls::Workbook& book_;
  std::vector<int> widths_;
  QStringList captions_;
  int row_ = 0;
};

QString failure(const QString& path, const QString& why) {
  // Both texts are filled in by one call, so a "%2" within the path is not taken for a place to
  // fill.
  return QStringLiteral("No se pudo escribir el archivo %1: %2").arg(QDir::toNativeSeparators(path), why);
}

struct FormatInfo {
  const char* suffix;
  const char* filter;  // as the dialog shows it: description | pattern
};
const FormatInfo& info(ExportFormat format) {
  // Indexed by the enum's value, so the entries must stay in the order of ExportFormat.
  static const FormatInfo infos[] = {
      {"xls", "Excel | *.xls"}, {"html", " | *.html"}, {"xml", " | *.xml"}, {"txt", " | *.txt"}};
  return infos[int(format)];
}

// "Excel | *.xls" as the file dialog's filter text, "Excel (*.xls)".
QString dialogFilter(const char* filter) {
  const QString text = QString::fromLatin1(filter);
  const QString description = text.section(QLatin1Char('|'), 0, 0).trimmed();
  const QString pattern = text.section(QLatin1Char('|'), 1).trimmed();
  // " | *.html" has no description and gives just "*.html".
  return description.isEmpty() ? pattern : QStringLiteral("%1 (%2)").arg(description, pattern);
}

// Tied to a scope so that the normal cursor returns even when the export throws.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The window's title as a file name: what no file name may hold goes.
QString proposedName(const QString& title) {
  QString name = title;
  name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral(" "));
  // Closes the gaps left by the replacements: "Ventas: 01/02" becomes "Ventas 01 02". A title made
  // only of such characters ends up empty.
  return name.simplified();
}

void exportWithDialog(const Grid& grid, const QString& title, ExportFormat format) {
  const QString folder = programPath(QStringLiteral("Exportaciones"));
  // Made beforehand so that the dialog has a folder to open in.
  QDir().mkpath(folder);
  const FormatInfo& f = info(format);
  ui::FileDialogRequest request;
  request.kind = ui::FileDialogRequest::Kind::Save;
  request.title = title;
  request.folder = folder;
  // The window's name is proposed; the clerk may type another.
  const QString name = proposedName(title);
  // Without a usable title the proposal is "*" with the suffix, such as "*.xls".
  request.fileName = (name.isEmpty() ? QStringLiteral("*") : name) + QLatin1Char('.') + QLatin1String(f.suffix);
  request.filter = dialogFilter(f.filter);
  request.defaultSuffix = QLatin1String(f.suffix);
  QString chosen = ui::fileDialog(request);
  if (format == ExportFormat::Excel && chosen.isEmpty()) return;  // cancelled
  // For the formats other than Excel, an empty answer from the dialog also leads to this message.
  if (chosen.trimmed().isEmpty()) {
    ui::showMessage(QStringLiteral("Seleccione un Nombre de Archivo"));
    return;
  }
  // A bare name goes into the export folder instead of the process's current directory.
  if (QFileInfo(chosen).isRelative()) chosen = QDir(folder).filePath(chosen);
  {
    WaitCursor wait;
    // An ExportError is not caught here: it goes on to the caller, and the file is not opened.
    exportGrid(grid, format, chosen, title);
  }
  // The file stays even when no program opens it.
  ui::openWithShell(chosen);
}

}  // namespace

void exportGrid(const Grid& grid, ExportFormat format, const QString& path, const QString& title) {
  const std::vector<int> shown = grid.shownColumns();
  // Checked before the file is opened, so a grid that is too wide leaves nothing behind.
  if (format == ExportFormat::Excel && int(shown.size()) > xls::Workbook::kMaxColumns)
    throw ExportError(failure(path, QStringLiteral("la hoja de cálculo admite hasta 256 columnas")));
  // Writes to a temporary file; a file already under this name stays as it was until commit.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw ExportError(failure(path, file.errorString()));
  bool written = false;
  if (format == ExportFormat::Excel) {
    // One line is the header, which does not count toward the rows of a sheet.
    const qint64 rows = grid.exportLineCount() - 1;
    // The workbook wants its sheet names up front, so the count is worked out first and has to
    // agree with how ExcelSink splits the rows. Rounded up, 65,535 rows need one sheet and 65,536
    // need two; a grid without rows still gets one.
    const qint64 sheets = std::max<qint64>(1, (rows + ExcelSink::kRowsPerSheet - 1) / ExcelSink::kRowsPerSheet);
    QStringList names;
    for (qint64 s = 1; s <= sheets; ++s) names << QStringLiteral("Hoja%1").arg(s);
    std::vector<int> widths;
    for (int c : shown) widths.push_back(grid.columns()[size_t(c)].width);
    xls::Workbook book(file, names);
    ExcelSink sink(book, std::move(widths));
    grid.exportTo(sink);
    written = book.finish();
  } else {
    TextOut out(file);
    if (format == ExportFormat::Html) {
      HtmlSink sink(out, grid, title);
      grid.exportTo(sink);
      // Adds the closing tags, so it belongs after exportTo and before the final flush.
      sink.finish();
    } else if (format == ExportFormat::Xml) {
      XmlSink sink(out, title);
      grid.exportTo(sink);
      sink.finish();
    } else {
      TextSink sink(out);
      grid.exportTo(sink);
    }
    // Sends what is left in the buffer; failed() is complete only after this.
    out.flush();
    written = !out.failed();
  }
  // Without commit the temporary file goes away and the name stays free.
  if (!written || !file.commit()) throw ExportError(failure(path, file.errorString()));
}

}  // namespace velora::grid

// This and the three functions below differ in the format alone. Each returns quietly when no file
// was chosen and lets an ExportError through to its caller.
void ExportaExcel(const velora::grid::Grid& grid, const QString& titulo) {
  velora::grid::exportWithDialog(grid, titulo, velora::grid::ExportFormat::Excel);
}
void ExportaHTML(const velora::grid::Grid& grid, const QString& titulo) {
  velora::grid::exportWithDialog(grid, titulo, velora::grid::ExportFormat::Html);
}
void ExportaXML(const velora::grid::Grid& grid, const QString& titulo) {
  velora::grid::exportWithDialog(grid, titulo, velora::grid::ExportFormat::Xml);
}
void ExportaTXT(const velora::grid::Grid& grid, const QString& titulo) {
  velora::grid::exportWithDialog(grid, titulo, velora::grid::ExportFormat::Text);
}
