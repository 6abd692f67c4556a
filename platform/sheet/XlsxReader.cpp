// The first worksheet of an .xlsx workbook: a zip of XML parts found through
// their relationships (package -> workbook -> sheets, shared strings, styles).
#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include "platform/sheet/CellText.h"
#include "platform/sheet/Workbook.h"

namespace velora::sheet {
namespace {

// Reads the first worksheet of an .xlsx package into cell texts. The way to the sheet goes from
// part to part: the package's relationships name the workbook, the workbook lists its sheets by
// relationship id, and the workbook's own relationships turn ids into part names. Shared strings
// and date styles are loaded into a Context before the sheet is parsed, because its cells refer to
// both by index. Parts are unzipped one at a time into a single buffer, so each is parsed before
// the next is read. Damage in a part that is needed makes the whole result nothing, not a partial
// sheet.
constexpr auto kChunk = qint64(1) << 16;

// Missing is kept apart from Unreadable because some parts are optional: the caller may go on
// without a missing one, but gives up on a damaged one.
enum class Part { Read, Missing, Unreadable };

// The zip has one current file, which read() moves, so parts are read one after the other. The
// device has to outlive the package.
class Package {
 public:
  explicit Package(QIODevice& device) : zip_(&device) {}
  bool open() { return zip_.open(QuaZip::mdUnzip); }

  // A part's bytes: missing parts and damaged or oversized ones told apart.
  Part read(const QString& name, QByteArray* out) {
    // On Unreadable the output may hold the first bytes of the part; it is meant to be used after
    // Read alone.
    out->clear();
    if (name.isEmpty()) return Part::Missing;
    // Part names are compared without case, as the packaging rules say.
    if (!zip_.setCurrentFile(name, QuaZip::csInsensitive)) return zip_.getZipError() == UNZ_OK ? Part::Missing : Part::Unreadable;
    QuaZipFileInfo64 info;
    // Refuses by the stated size first, before anything is inflated.
    if (!zip_.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(kMaxPartSize)) return Part::Unreadable;
    QuaZipFile file(&zip_);
    if (!file.open(QIODevice::ReadOnly)) return Part::Unreadable;
    // The stated size may lie: the bytes actually inflated are counted too.
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
      const qint64 got = file.read(buffer.data(), kChunk);
      if (got < 0) return Part::Unreadable;
      if (got == 0) break;
      // Tested before the append, so the output does not grow past the limit.
      if (out->size() + got > kMaxPartSize) return Part::Unreadable;
      out->append(buffer.constData(), got);
    }
    file.close();  // checks the CRC
    // Asked after the close, since a checksum error shows up there, when the bytes have already
    // been read without complaint.
    return file.getZipError() == UNZ_OK ? Part::Read : Part::Unreadable;
  }

 private:
  QuaZip zip_;
};

// "xl/worksheets/../x.xml" -> "xl/x.xml"; a target starting with "/" is
// from the package root, any other from the folder of its source part.
QString resolve(const QString& sourceFolder, const QString& target) {
  // With the folder "Libro/", the target "hojas/../HOJAS/datos.xml" gives "Libro/HOJAS/datos.xml",
  // while "/Libro/Libro.xml" ignores the folder.
  const QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : sourceFolder + target;
  QStringList parts;
  for (const QString& p : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (p == QLatin1String(".")) continue;
    if (p == QLatin1String("..")) {
      // A ".." at the root has nothing to take away and is dropped, so the result stays inside the
      // package.
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << p;
  }
  return parts.join(QLatin1Char('/'));
}

// Keeps the slash at the end, so that resolve() can put a target right behind it; a part at the
// root gives an empty folder.
QString folderOf(const QString& part) {
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : part.left(slash + 1);
}

// "Libro/Libro.xml" has its relationships in "Libro/_rels/Libro.xml.rels".
QString relationshipsOf(const QString& part) {
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return folderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
  QString id, type, target;
};

// Just the last step of the type is compared, which accepts the transitional and the strict
// namespaces alike. The slash keeps a longer word with the same ending from matching.
bool typeIs(const QString& type, const char* kind) {
  return type.endsWith(QLatin1Char('/') + QLatin1String(kind));
}

// Walks every element of a document; f gets the reader at each start.
template <class F>
bool walk(const QByteArray& xml, F&& f) {
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    if (r.readNext() == QXmlStreamReader::StartElement) f(r);
  }
  // Malformed XML is known only here, after f has seen the elements before the error, so on false
  // the caller has to throw away what f gathered.
  return !r.hasError();
}

std::optional<std::vector<Relationship>> relationships(const QByteArray& xml, const QString& sourceFolder) {
  std::vector<Relationship> out;
  const bool ok = walk(xml, [&](QXmlStreamReader& r) {
    if (r.name() != QLatin1String("Relationship")) return;
    const auto a = r.attributes();
    // An external target is an address outside the package, not a part name, so it is left out.
    if (a.value(QLatin1String("TargetMode")) != QLatin1String("External"))
      out.push_back({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                     resolve(sourceFolder, a.value(QLatin1String("Target")).toString())});
  });
  if (!ok) return std::nullopt;
  return out;
}

// "_x000D_" and the like stand for characters XML cannot hold.
QString unescape(const QString& text) {
  if (!text.contains(QLatin1String("_x"))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The form is seven characters: "_x", four hexadecimal digits and "_". "_x000D_" becomes a
    // carriage return; i moves on by 6 and the loop adds the seventh. When the digits do not
    // parse, the underscore is copied as ordinary text.
    if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x') &&
        text.at(i + 6) == QLatin1Char('_')) {
      bool ok = false;
      const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
      if (ok) {
        out += QChar(code);
        i += 6;
        continue;
      }
    }
    out += text.at(i);
  }
  return out;
}

// The text of a string item (<si> or <is>): its <t>, or its runs' <t>s;
// phonetic runs are not part of the text. The reader ends on the item's end.
QString stringItem(QXmlStreamReader& r) {
  QString text;
  // The reader has to stand on the item's start. The name is kept so that the same loop ends on
  // </si> or </is>.
  const QString element = r.name().toString();
  while (!r.atEnd()) {
    const auto token = r.readNext();
    if (token == QXmlStreamReader::EndElement && r.name() == element) break;
    if (token != QXmlStreamReader::StartElement) continue;
    // Skipped whole, or the <t> inside it would be added to the text.
    if (r.name() == QLatin1String("rPh")) r.skipCurrentElement();
    else if (r.name() == QLatin1String("t")) text += r.readElementText(QXmlStreamReader::IncludeChildElements);
  }
  return unescape(text);
}

std::optional<QStringList> sharedStrings(const QByteArray& xml) {
  QStringList out;
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    // An item without text still adds an empty string: cells refer to strings by position, so none
    // may be dropped.
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("si")) out << stringItem(r);
  }
  if (r.hasError()) return std::nullopt;
  return out;
}

// For each cell format (<cellXfs>), whether it shows numbers as dates.
std::optional<std::vector<bool>> dateStyles(const QByteArray& xml) {
  QHash<int, QString> codes;
  std::vector<int> formats;
  QXmlStreamReader r(xml);
  bool inCellXfs = false;
  while (!r.atEnd()) {
    const auto token = r.readNext();
    // Other lists in the styles part hold <xf> elements too; a cell's style index counts those in
    // <cellXfs> alone.
    if (token == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs")) inCellXfs = false;
    if (token != QXmlStreamReader::StartElement) continue;
    const auto a = r.attributes();
    if (r.name() == QLatin1String("numFmt")) {
      codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
    } else if (r.name() == QLatin1String("cellXfs")) {
      inCellXfs = true;
    } else if (inCellXfs && r.name() == QLatin1String("xf")) {
      formats.push_back(a.value(QLatin1String("numFmtId")).toInt());
    }
  }
  if (r.hasError()) return std::nullopt;
  std::vector<bool> out;
  out.reserve(formats.size());
  // Left until the whole part has been read, so it does not matter where the codes stand. An id
  // without a code of its own is judged with an empty one.
  for (int id : formats) out.push_back(isDateFormat(id, codes.value(id)));
  return out;
}

// "BC12" -> column 54, row 11; false for anything else.
bool cellReference(QStringView ref, int* row, int* column) {
  qsizetype i = 0;
  qint64 c = 0;
  while (i < ref.size() && i < 4 && ref[i].isLetter() && ref[i].unicode() < 128) {
    // Letters count from 1, with no zero: "BC" is 2 * 26 + 3 = 55, so column 54. After four
    // letters the rest has to be a number, so a fifth one fails.
    c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  bool ok = false;
  const qint64 r = ref.mid(i).toLongLong(&ok);
  if (!ok || r < 1 || r > (1 << 24)) return false;
  *row = int(r - 1);
  *column = int(c - 1);
  return true;
}

// What the cells refer to in other parts: strings by the value of a t="s" cell, dateStyle by a
// cell's s attribute.
struct Context {
  QStringList strings;
  std::vector<bool> dateStyle;
  bool system1904 = false;
};

std::optional<std::vector<Cell>> worksheet(const QByteArray& xml, const Context& k, Bounds bounds) {
  std::vector<Cell> cells;
  QXmlStreamReader r(xml);
  int row = -1, column = -1;
  bool failed = false;
  while (!r.atEnd() && !failed) {
    if (r.readNext() != QXmlStreamReader::StartElement) continue;
    if (r.name() == QLatin1String("row")) {
      bool ok = false;
      const int n = r.attributes().value(QLatin1String("r")).toInt(&ok);
      // A row without a usable number follows the one before it; starting from -1, the first
      // becomes row 0.
      row = ok && n >= 1 ? n - 1 : row + 1;
      column = -1;
      continue;
    }
    if (r.name() != QLatin1String("c")) continue;
    const auto a = r.attributes();
    int cr = 0, cc = 0;
    // A cell's own reference wins over the counted place, and counting goes on from it: a cell
    // without one after F2 is G2.
    if (cellReference(a.value(QLatin1String("r")), &cr, &cc)) {
      row = cr;
      column = cc;
    } else {
      row = std::max(row, 0);
      ++column;
    }
    const QString type = a.value(QLatin1String("t")).toString();
    const int style = a.value(QLatin1String("s")).toInt();
    QString value, inlineText;
    bool hasValue = false, hasInline = false;
    // The cell is read to its end even when it lies outside the bounds, so the outer loop goes on
    // at the next element after it.
    while (!r.atEnd()) {
      const auto token = r.readNext();
      if (token == QXmlStreamReader::EndElement && r.name() == QLatin1String("c")) break;
      if (token != QXmlStreamReader::StartElement) continue;
      if (r.name() == QLatin1String("v")) {
        value = r.readElementText();
        hasValue = true;
      } else if (r.name() == QLatin1String("is")) {
        inlineText = stringItem(r);
        hasInline = true;
      } else {
        // Passes over a formula and the like, so that just <v> and <is> count.
        r.skipCurrentElement();
      }
    }
    if (row >= bounds.rows || column >= bounds.columns) continue;
    QString text;
    if (type == QLatin1String("s")) {
      if (!hasValue) continue;
      bool ok = false;
      const int index = value.trimmed().toInt(&ok);
      // An index without a string means a damaged workbook: the whole sheet fails. Cells outside
      // the bounds have been left out before this test.
      if (!ok || index < 0 || index >= k.strings.size()) {
        failed = true;
        break;
      }
      text = k.strings.at(index);
    } else if (type == QLatin1String("inlineStr")) {
      if (!hasInline) continue;
      text = inlineText;
    } else if (type == QLatin1String("str")) {
      if (!hasValue) continue;
      text = unescape(value);
    } else if (type == QLatin1String("b")) {
      if (!hasValue) continue;
      const QString v = value.trimmed();
      text = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("1")
                 : QStringLiteral("0");
    } else if (type == QLatin1String("e")) {
      continue;  // an error shows no value
    } else if (type == QLatin1String("d")) {
      if (!hasValue) continue;
      const QDate date = QDate::fromString(value.trimmed().left(10), Qt::ISODate);
      text = date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : value;
    } else {
      // Numbers have no type or "n"; an unknown type ends here too. A value that does not parse as
      // a number is shown as it stands.
      if (!hasValue) continue;
      bool ok = false;
      const double number = value.trimmed().toDouble(&ok);
      const bool isDate = style >= 0 && std::size_t(style) < k.dateStyle.size() && k.dateStyle[std::size_t(style)];
      text = !ok ? value : isDate ? serialDateText(number, k.system1904) : numberText(number);
    }
    cells.push_back({row, column, text});
  }
  // A document that breaks off sets the reader's error as well, so the cells read before the break
  // are not returned.
  if (failed || r.hasError()) return std::nullopt;
  return cells;
}

}  // namespace

std::optional<std::vector<Cell>> readXlsx(QIODevice& device, Bounds bounds) {
  Package package(device);
  if (!package.open()) return std::nullopt;
  QByteArray xml;
  // The package's relationships name the workbook part.
  QString workbook = QStringLiteral("xl/workbook.xml");
  switch (package.read(QStringLiteral("_rels/.rels"), &xml)) {
    case Part::Unreadable: return std::nullopt;
    // Without package relationships the usual name, set above, is tried.
    case Part::Missing: break;
    case Part::Read: {
      const auto rels = relationships(xml, QString());
      if (!rels) return std::nullopt;
      for (const Relationship& rel : *rels)
        if (typeIs(rel.type, "officeDocument")) workbook = rel.target;
    }
  }
  if (package.read(workbook, &xml) != Part::Read) return std::nullopt;
  Context k;
  QStringList sheetIds;
  const bool workbookOk = walk(xml, [&](QXmlStreamReader& r) {
    if (r.name() == QLatin1String("workbookPr")) {
      const auto v = r.attributes().value(QLatin1String("date1904"));
      k.system1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    } else if (r.name() == QLatin1String("sheet")) {
      // The relationship id is the "id" attribute in the relationships
      // namespace, whatever its prefix.
      for (const QXmlStreamAttribute& a : r.attributes())
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty()) sheetIds << a.value().toString();
    }
  });
  if (!workbookOk) return std::nullopt;

  std::vector<Relationship> rels;
  if (const Part p = package.read(relationshipsOf(workbook), &xml); p == Part::Unreadable) {
    return std::nullopt;
  } else if (p == Part::Read) {
    auto read = relationships(xml, folderOf(workbook));
    if (!read) return std::nullopt;
    rels = std::move(*read);
  }
  QString sheet, strings, styles;
  for (const Relationship& rel : rels) {
    if (typeIs(rel.type, "sharedStrings")) strings = rel.target;
    else if (typeIs(rel.type, "styles")) styles = rel.target;
  }
  // The first sheet in the workbook's order that is a worksheet (not a chart).
  for (const QString& id : sheetIds) {
    // The order of sheetIds decides, not that of the relationships. An id of another type, such as
    // a chart sheet, leaves sheet empty and the next one is tried.
    for (const Relationship& rel : rels)
      if (rel.id == id && typeIs(rel.type, "worksheet")) sheet = rel.target;
    if (!sheet.isEmpty()) break;
  }
  // A workbook without a worksheet is readable and has no cells, which is not the same as nothing.
  if (sheet.isEmpty()) return std::vector<Cell>{};

  // Shared strings and styles may be missing; present, they must be read.
  const auto readOptional = [&](const QString& part, auto parse, auto* into) {
    // True means go on: either the part was parsed or there is none and the Context keeps its
    // empty list. With no shared strings, a t="s" cell inside the bounds then fails the sheet.
    if (part.isEmpty()) return true;
    const Part p = package.read(part, &xml);
    if (p == Part::Missing) return true;
    if (p == Part::Unreadable) return false;
    auto read = parse(xml);
    if (read) *into = std::move(*read);
    return read.has_value();
  };
  if (!readOptional(strings, sharedStrings, &k.strings) || !readOptional(styles, dateStyles, &k.dateStyle))
    return std::nullopt;
  if (package.read(sheet, &xml) != Part::Read) return std::nullopt;
  return worksheet(xml, k, bounds);
}

}  // namespace velora::sheet
