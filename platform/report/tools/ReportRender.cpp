// report-render: a layout, CSV data and variables to PDF (or another export)
// without the programs, for checking layouts by hand and in tests.
//   report-render LAYOUT.vrl [--data NAME=FILE.csv]... [--var NAME=VALUE]...
//                 --out FILE [--format pdf|jpg|html|csv|txt|xml]
// A CSV file's first line names the columns; a value reads as an integer,
// a decimal number, a date-time (yyyy-MM-dd[ HH:mm[:ss]]), bytes (a Base64
// data URL, "data:image/png;base64,...", for a picture field) or text, and
// an empty value as null.
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "platform/report/Exports.h"
#include "platform/report/LayoutIO.h"
#include "platform/report/Renderer.h"

using namespace velora::report;

namespace {

// Returns 2 so that main can end with "return usage()": a wrong command line exits with 2, while a
// file that cannot be read, prepared or exported exits with 1.
int usage() {
  std::fprintf(stderr,
               "uso: report-render DISENO.vrl [--data NOMBRE=ARCHIVO.csv]... [--var NOMBRE=VALOR]...\n"
               "                    --out ARCHIVO [--format pdf|jpg|html|csv|txt|xml]\n");
  return 2;
}

// Fields of one CSV record (RFC 4180); false at the end of the text.
bool readRecord(const QString& text, int& pos, QStringList* fields) {
  fields->clear();
  // A final line break adds no record: after "a,b\n" the position is already at the end, so the
  // next call stops here.
  if (pos >= text.size()) return false;
  QString field;
  bool quoted = false;
  while (pos < text.size()) {
    const QChar c = text.at(pos);
    if (quoted) {
      if (c == '"') {
        // Inside quotes a doubled quote stands for one and does not close the field: "x ""y"" z"
        // reads as x "y" z. Commas and line breaks in quotes are appended below as data.
        if (pos + 1 < text.size() && text.at(pos + 1) == '"') {
          field += '"';
          pos += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      ++pos;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      *fields << field;
      field.clear();
    } else if (c == '\r' || c == '\n') {
      // CR LF counts as one break, otherwise the LF would start an extra empty record; a CR or LF
      // alone ends the record too.
      if (c == '\r' && pos + 1 < text.size() && text.at(pos + 1) == '\n') ++pos;
      ++pos;
      break;
    } else {
      field += c;
    }
    ++pos;
  }
  *fields << field;
  return true;
}

Value typed(const QString& s) {
  if (s.isEmpty()) return {};
  // A picture or other bytes: a data URL ("data:image/png;base64,...").
  static const QRegularExpression dataUrl(QStringLiteral("^data:[^,;]*;base64,"));
  if (const auto m = dataUrl.match(s); m.hasMatch()) {
    // Decoding gives up on invalid Base64, and the value then falls through the later tests and
    // stays text.
    const auto bytes = QByteArray::fromBase64Encoding(s.mid(m.capturedLength()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (bytes) return Value(*bytes);
  }
  // Eighteen digits fit a 64-bit integer, whose maximum has nineteen; a longer run of digits stays
  // text. "007" becomes 7.
  static const QRegularExpression integer(QStringLiteral("^-?\\d{1,18}$"));
  static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
  if (integer.match(s).hasMatch()) return Value(s.toLongLong());
  if (decimal.match(s).hasMatch()) return Value(s.toDouble());
  for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
    // The whole string has to fit the format. "2024-05-01" fits only the last one and gets
    // midnight as its time; "2024-02-30" names no day and stays text.
    const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
    if (dt.isValid()) return Value(dt);
  }
  return Value(s);
}

std::unique_ptr<MemoryDataSet> readCsv(const QString& name, const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return nullptr;
  }
  QString text = QString::fromUtf8(file.readAll());
  // A byte order mark left in place would become part of the first column's name.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  int pos = 0;
  QStringList fields;
  if (!readRecord(text, pos, &fields)) {
    *error = QStringLiteral("archivo vacío");
    return nullptr;
  }
  auto set = std::make_unique<MemoryDataSet>(name, fields);
  while (readRecord(text, pos, &fields)) {
    // A blank line reads as one empty field and is skipped, so in a one-column file an empty value
    // adds no row.
    if (fields.size() == 1 && fields.front().isEmpty()) continue;
    std::vector<Value> row;
    for (const QString& f : fields) row.push_back(typed(f));
    set->addRow(std::move(row));
  }
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object, which picks its platform plugin when constructed. Offscreen
  // needs no display; a value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString layoutPath, out, format = QStringLiteral("pdf");
  // Owns the CSV data sets until main returns, since sets below holds only raw pointers.
  std::vector<std::unique_ptr<DataSet>> owned;
  auto variables = std::make_unique<UserDataSet>();
  for (int i = 0; i < args.size(); ++i) {
    const QString a = args.at(i);
    // Moves i on to the option's value. With no argument left it returns false, so the option
    // fails its own branch and reaches usage() at the end of the chain.
    auto next = [&](QString* v) {
      if (i + 1 >= args.size()) return false;
      *v = args.at(++i);
      return true;
    };
    QString v;
    if (a == QLatin1String("--data") && next(&v)) {
      const int eq = v.indexOf('=');
      // Refuses a missing "=" (-1) and an empty name (0). Only the first "=" splits, so the value
      // may hold more of them.
      if (eq <= 0) return usage();
      QString error;
      auto set = readCsv(v.left(eq), v.mid(eq + 1), &error);
      if (!set) {
        std::fprintf(stderr, "report-render: %s: %s\n", qPrintable(v.mid(eq + 1)), qPrintable(error));
        return 1;
      }
      owned.push_back(std::move(set));
    } else if (a == QLatin1String("--var") && next(&v)) {
      const int eq = v.indexOf('=');
      if (eq <= 0) return usage();
      // Stored as text, without typed(): N=5 here is "5", while a 5 in a CSV file is an integer.
      variables->setValue(v.left(eq), Value(v.mid(eq + 1)));
    } else if (a == QLatin1String("--out") && next(&v)) {
      out = v;
    } else if (a == QLatin1String("--format") && next(&v)) {
      format = v.toLower();
    } else if (!a.startsWith(QLatin1String("--")) && layoutPath.isEmpty()) {
      layoutPath = a;
    } else {
      return usage();
    }
  }
  if (layoutPath.isEmpty() || out.isEmpty()) return usage();
  ExportFormat fmt = ExportFormat::Pdf;
  bool known = false;
  for (const auto& f : exportFilters())
    if (f.suffix == format || (format == QLatin1String("jpeg") && f.format == ExportFormat::Jpeg) ||
        (format == QLatin1String("text") && f.format == ExportFormat::Text)) {
      fmt = f.format;
      known = true;
    }
  if (!known) return usage();

  QString error;
  const auto layout = readLayoutFile(layoutPath, &error);
  if (!layout) {
    std::fprintf(stderr, "report-render: %s: %s\n", qPrintable(layoutPath), qPrintable(error));
    return 1;
  }
  std::vector<DataSet*> sets;
  for (auto& d : owned) sets.push_back(d.get());
  sets.push_back(variables.get());
  const auto prepared = prepareReport(*layout, sets, {}, &error);
  if (!prepared) {
    std::fprintf(stderr, "report-render: %s: %s\n", qPrintable(layoutPath), qPrintable(error));
    return 1;
  }
  if (!exportReport(*prepared, fmt, out, &error)) {
    std::fprintf(stderr, "report-render: %s: %s\n", qPrintable(out), qPrintable(error));
    return 1;
  }
  // Only the page count goes to standard output and errors go to standard error, so a script can
  // read the number directly.
  std::printf("%d\n", prepared->pageCount());
  return 0;
}
