/*
 * Turns the XML text of a report layout into a Layout and back. Reading is a single forward pass:
 * readLayout caps the size and hands the bytes to a Reader, whose methods descend from report to
 * page, band and object, each using up its element through the end tag and filling the struct its
 * caller has just made. The property tables supply the attribute names and the checks on their
 * values, while "version" and a band's "type" are handled by hand on both sides. The writer walks
 * the same tree and drops attributes whose text equals that of a default-constructed struct.
 */
#include "platform/report/LayoutIO.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace velora::report {

namespace {

// Good for one document only: the stream, the object count and the recorded error position are not
// reset.
class Reader {
 public:
  explicit Reader(const QByteArray& xml) : xml_(xml) {}

  std::optional<Layout> read(QString* error) {
    Layout layout;
    bool rootSeen = false;
    // readReport uses up the whole root element, so this loop itself sees only what stands before
    // and after it. It runs on to the end of the input, so content after the root is still
    // checked.
    while (!xml_.atEnd()) {
      const auto token = xml_.readNext();
      // A DTD stands ahead of the root element, so a file that declares its own entities is
      // refused before any of its content is read.
      if (token == QXmlStreamReader::DTD) return fail(error, QStringLiteral("el archivo trae una DTD"));
      if (token == QXmlStreamReader::EntityReference)
        return fail(error, QStringLiteral("referencia a entidad no permitida"));
      if (token == QXmlStreamReader::StartElement) {
        if (rootSeen) return fail(error, QStringLiteral("más de un elemento raíz"));
        rootSeen = true;
        if (xml_.name() != QLatin1String("report"))
          return fail(error, QStringLiteral("no es un diseño de reporte (elemento raíz '%1')").arg(xml_.name()));
        if (!readReport(layout)) return fail(error, message_);
      }
    }
    if (xml_.hasError()) return fail(error, xml_.errorString());
    if (!rootSeen) return fail(error, QStringLiteral("el archivo no contiene un diseño de reporte"));
    if (layout.pages.empty()) return fail(error, QStringLiteral("el diseño no tiene páginas"));
    return layout;
  }

 private:
  std::optional<Layout> fail(QString* error, const QString& why) {
    // Lines count from 1, so a line_ of 0 means no position was recorded and the stream's current
    // one is used.
    if (error) *error = QStringLiteral("línea %1, columna %2: %3").arg(line_ ? line_ : xml_.lineNumber()).arg(line_ ? column_ : xml_.columnNumber()).arg(why);
    return std::nullopt;
  }

  // Records the position now, before the reader moves on, and returns false so a caller can refuse
  // and return in one statement.
  bool failHere(const QString& why) {
    line_ = xml_.lineNumber();
    column_ = xml_.columnNumber();
    message_ = why;
    return false;
  }

  // Hands each attribute to the setter in file order. A name outside the allowed list stops the
  // reading before its setter runs.
  template <class Setter>
  bool readAttributes(const QStringList& allowed, Setter set) {
    for (const QXmlStreamAttribute& a : xml_.attributes()) {
      const QString name = a.name().toString();
      if (!allowed.contains(name))
        return failHere(QStringLiteral("atributo desconocido '%1' en '%2'").arg(name, xml_.name()));
      QString why;
      if (!set(name, a.value().toString(), &why)) return failHere(why);
    }
    return true;
  }

  // Skips comments and blank text; anything else inside a leaf is refused.
  bool readText(QString* text) {
    QString out;
    while (!xml_.atEnd()) {
      const auto t = xml_.readNext();
      // One text can arrive in several pieces, for instance around a comment, so the pieces are
      // joined.
      if (t == QXmlStreamReader::Characters) out += xml_.text();
      else if (t == QXmlStreamReader::EndElement) break;
      else if (t == QXmlStreamReader::Comment) continue;
      else if (t == QXmlStreamReader::StartElement)
        return failHere(QStringLiteral("elemento inesperado '%1'").arg(xml_.name()));
      else if (t == QXmlStreamReader::EntityReference) return failHere(QStringLiteral("referencia a entidad no permitida"));
      // Counted in characters. An image at its 4 MB limit takes about 5.6 million in Base64 and so
      // fits.
      if (out.size() > 8 * 1024 * 1024) return failHere(QStringLiteral("texto demasiado largo"));
    }
    *text = out;
    return !xml_.hasError();
  }

  // Iterates the child elements of the current one.
  template <class Fn>
  bool children(Fn fn) {
    // The callback must read its child through the end tag. If it stopped early, the child's end
    // tag would be taken for the parent's and the remaining siblings would be misplaced.
    while (!xml_.atEnd()) {
      const auto t = xml_.readNext();
      if (t == QXmlStreamReader::EndElement) return true;
      if (t == QXmlStreamReader::EntityReference) return failHere(QStringLiteral("referencia a entidad no permitida"));
      if (t == QXmlStreamReader::Characters && !xml_.isWhitespace())
        return failHere(QStringLiteral("texto inesperado dentro de '%1'").arg(xml_.name()));
      if (t == QXmlStreamReader::StartElement && !fn()) return false;
    }
    return !xml_.hasError();
  }

  bool readReport(Layout& layout) {
    bool versionSeen = false;
    auto set = [&](const QString& name, const QString& value, QString* why) {
      if (name == QLatin1String("version")) {
        versionSeen = true;
        if (value.trimmed() != QLatin1String("1")) {
          *why = QStringLiteral("versión de diseño no admitida '%1'").arg(value);
          return false;
        }
        return true;
      }
      return setReportProperty(layout, name, value, why);
    };
    if (!readAttributes({"version", "title"}, set)) return false;
    if (!versionSeen) return failHere(QStringLiteral("falta el atributo 'version'"));
    return children([&] {
      if (xml_.name() != QLatin1String("page"))
        return failHere(QStringLiteral("elemento desconocido '%1' en 'report'").arg(xml_.name()));
      // The reference passed on stays valid because the vector grows again only after readPage has
      // returned. Bands and objects are appended the same way.
      layout.pages.emplace_back();
      return readPage(layout.pages.back());
    });
  }

  bool readPage(Page& page) {
    QStringList names;
    for (const auto& p : pageProperties()) names << p.name;
    // "paper" first, so a size given beside it is not overwritten.
    const QString paper = xml_.attributes().value(QLatin1String("paper")).toString();
    if (!paper.isEmpty()) {
      QString why;
      if (!setPageProperty(page, QStringLiteral("paper"), paper, &why)) return failHere(why);
    }
    if (!readAttributes(names, [&](const QString& n, const QString& v, QString* why) {
          return n == QLatin1String("paper") || setPageProperty(page, n, v, why);
        }))
      return false;
    // Checked only once all attributes are in, since paper, orientation and margins can come in
    // any order. On a page 215.9 mm wide, side margins of 108 and 108 add up to 216 and are
    // refused.
    const QSizeF size = page.size();
    if (page.marginLeft + page.marginRight >= size.width() || page.marginTop + page.marginBottom >= size.height())
      return failHere(QStringLiteral("los márgenes no dejan espacio en la página"));
    // The band order can be judged only after the last band, when the reader stands at the page's
    // end tag. The position is kept here so that the error points to the page's start, which is
    // also why failHere is not used for it.
    const int line = int(xml_.lineNumber()), column = int(xml_.columnNumber());
    if (!children([&] {
          if (xml_.name() != QLatin1String("band"))
            return failHere(QStringLiteral("elemento desconocido '%1' en 'page'").arg(xml_.name()));
          page.bands.emplace_back();
          return readBand(page.bands.back());
        }))
      return false;
    QString why;
    if (!checkBandOrder(page, &why)) {
      line_ = line;
      column_ = column;
      message_ = why;
      return false;
    }
    return true;
  }

  bool readBand(Band& band) {
    // The type is looked up ahead of the other attributes, wherever it stands, because it decides
    // which of them the band may have.
    const QString type = xml_.attributes().value(QLatin1String("type")).toString();
    if (!bandKindFromName(type, &band.kind)) return failHere(QStringLiteral("tipo de banda desconocido '%1'").arg(type));
    QStringList names = {"type"};
    for (const auto* p : bandProperties(band.kind)) names << p->name;
    if (!readAttributes(names, [&](const QString& n, const QString& v, QString* why) {
          return n == QLatin1String("type") || setBandProperty(band, n, v, why);
        }))
      return false;
    return children([&] {
      ObjectKind kind;
      if (!objectKindFromName(xml_.name().toString(), &kind))
        return failHere(QStringLiteral("elemento desconocido '%1' en 'band'").arg(xml_.name()));
      // Counts over the whole layout, not per band: object 10000 is accepted and the next one
      // refused.
      if (++objects_ > kMaxObjects) return failHere(QStringLiteral("el diseño pasa de %1 objetos").arg(kMaxObjects));
      band.objects.emplace_back();
      // Must be set before readObject, which picks the attribute table by kind.
      band.objects.back().kind = kind;
      return readObject(band.objects.back());
    });
  }

  bool readObject(ReportObject& o) {
    QStringList names;
    // A text object's text is the element's content, so a "text" attribute is refused as unknown.
    for (const auto* p : objectProperties(o.kind))
      if (p->name != QLatin1String("text")) names << p->name;
    if (!readAttributes(names, [&](const QString& n, const QString& v, QString* why) {
          return setObjectProperty(o, n, v, why);
        }))
      return false;
    QString content;
    if (!readText(&content)) return false;
    if (o.kind == ObjectKind::Text) {
      QString why;
      // Passed on untrimmed, so leading and trailing blanks reach the property as they stand in
      // the file.
      if (!setObjectProperty(o, QStringLiteral("text"), content, &why)) return failHere(why);
    } else if (o.kind == ObjectKind::Picture) {
      const QByteArray base64 = content.trimmed().toLatin1();
      if (!base64.isEmpty()) {
        // Tested on the encoded length, before memory is spent on decoding. Base64 takes 4
        // characters for 3 bytes, so 4194304 bytes need 5592408 with padding, just under the limit
        // of 5592409.
        if (base64.size() > kMaxImageBytes * 4 / 3 + 4) return failHere(QStringLiteral("imagen de más de 4 MB"));
        // The strict option also rejects blanks and line breaks inside the data; only those at the
        // ends were trimmed above.
        auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return failHere(QStringLiteral("imagen con Base64 no válido"));
        QString why;
        if (!checkImage(*decoded, &why)) return failHere(why);
        o.image = *decoded;
      }
    } else if (!content.trimmed().isEmpty()) {
      return failHere(QStringLiteral("texto inesperado en '%1'").arg(objectKindName(o.kind)));
    }
    return true;
  }

  QXmlStreamReader xml_;
  int objects_ = 0;
  qint64 line_ = 0, column_ = 0;
  QString message_;
};

// Compares text forms rather than values, so a value that prints like the default is left out. The
// lambda evens out the two kinds of list: tables of properties, and selections of pointers into
// them.
template <class T, class List>
void writeProps(QXmlStreamWriter& w, const T& value, const List& props, const QStringList& skip = {}) {
  const T defaults{};
  for (const auto& entry : props) {
    const auto& p = [&]() -> const Property<T>& {
      if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>) return *entry;
      else return entry;
    }();
    if (skip.contains(p.name)) continue;
    const QString text = p.get(value);
    if (text != p.get(defaults)) w.writeAttribute(p.name, text);
  }
}

}  // namespace

std::optional<Layout> readLayout(const QByteArray& xml, QString* error) {
  if (xml.size() > kMaxFileBytes) {
    if (error) *error = QStringLiteral("el archivo pasa de 16 MB");
    return std::nullopt;
  }
  Reader reader(xml);
  return reader.read(error);
}

std::optional<Layout> readLayoutFile(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("no se puede leer %1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  // Refuses a large file before loading it.
  if (file.size() > kMaxFileBytes) {
    if (error) *error = QStringLiteral("el archivo pasa de 16 MB");
    return std::nullopt;
  }
  // Asks for one byte above the limit, so a file that grew after the size check fails in
  // readLayout instead of being cut off silently.
  return readLayout(file.read(kMaxFileBytes + 1), error);
}

QByteArray writeLayout(const Layout& layout) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("report"));
  // Written even though it never varies, because the reader refuses a report without it.
  w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
  writeProps(w, layout, reportProperties());
  for (const Page& page : layout.pages) {
    w.writeStartElement(QStringLiteral("page"));
    // Width and height only for a custom paper (once); the named ones imply them.
    writeProps(w, page, pageProperties(), {"width", "height"});
    if (page.paper == QLatin1String("Custom")) {
      // A custom size is always written, even when it equals the default.
      w.writeAttribute(QStringLiteral("width"), pageProperties()[2].get(page));
      // The property is picked by position, not by name: in the page table index 2 must stay the
      // width and index 3 the height.
      w.writeAttribute(QStringLiteral("height"), pageProperties()[3].get(page));
    }
    for (const Band& band : page.bands) {
      w.writeStartElement(QStringLiteral("band"));
      // Always written, even for the default kind, since the reader needs it to choose the band's
      // attributes.
      w.writeAttribute(QStringLiteral("type"), bandKindName(band.kind));
      writeProps(w, band, bandProperties(band.kind));
      for (const ReportObject& o : band.objects) {
        w.writeStartElement(objectKindName(o.kind));
        writeProps(w, o, objectProperties(o.kind), {"text"});
        if (o.kind == ObjectKind::Text && !o.text.isEmpty()) w.writeCharacters(o.text);
        // toBase64 gives one unbroken run of characters, as the reader's strict decoding requires.
        if (o.kind == ObjectKind::Picture && !o.image.isEmpty()) w.writeCharacters(QString::fromLatin1(o.image.toBase64()));
        w.writeEndElement();
      }
      w.writeEndElement();
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

bool writeLayoutFile(const Layout& layout, const QString& path, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  // The result is not tested here because QSaveFile remembers a failed write and commit() then
  // returns false, leaving an existing file at the path untouched.
  file.write(writeLayout(layout));
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace velora::report
