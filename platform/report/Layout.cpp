/*
 * Describes the editable attributes of a report layout in tables and checks values against them. A
 * table row joins an attribute name with its type, its limits and a getter and setter that work on
 * text. The set functions pick the table for their target, find the row by name, run checkProperty
 * and only then store the value. The same rows are handed out as lists, so a caller can see what a
 * kind of band or object accepts. Separate checks cover pictures and the order of the bands on a
 * page.
 */
#include "platform/report/Layout.h"

#include <QBuffer>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "platform/report/Expression.h"

namespace velora::report {

namespace {

// Writes at most three decimals and drops trailing zeros: 12.500 becomes 12.5 and 10.000 becomes
// 10. The loop stops once the point is gone, so the zero of 10 survives.
QString num(double v) {
  QString s = QString::number(v, 'f', 3);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
  return s;
}
// Text that is not a number silently turns into 0, so a value has to pass checkProperty first, as
// it does in setBy.
double toNum(const QString& s) { return QLocale::c().toDouble(s.trimmed()); }
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
QString colorText(const QColor& c) { return c.isValid() ? c.name(QColor::HexRgb).toUpper() : QString(); }
// Empty text stands for no colour and gives an invalid QColor, which colorText writes back as
// empty text.
QColor toColor(const QString& s) { return s.trimmed().isEmpty() ? QColor() : QColor(s.trimmed()); }

// A name's position must equal the value of its BandKind, because the conversions below cast
// between index and enum. A new kind also needs room in the singles array of checkBandOrder.
const QStringList kBandNames = {QStringLiteral("title"),      QStringLiteral("pageHeader"),  QStringLiteral("dataHeader"),
                                QStringLiteral("data"),       QStringLiteral("dataFooter"),  QStringLiteral("groupHeader"),
                                QStringLiteral("groupFooter"), QStringLiteral("summary"),    QStringLiteral("pageFooter")};
const QStringList kObjectNames = {QStringLiteral("text"), QStringLiteral("picture"), QStringLiteral("line"),
                                  QStringLiteral("shape"), QStringLiteral("barcode")};

// Each of these macros expands to two initialisers, the getter and the setter of a property; a row
// may add its minimum and maximum after them.
#define FIELD_TEXT(T, member) \
  [](const T& o) { return o.member; }, [](T& o, const QString& v) { o.member = v; }
#define FIELD_NUM(T, member) \
  [](const T& o) { return num(o.member); }, [](T& o, const QString& v) { o.member = toNum(v); }
#define FIELD_BOOL(T, member) \
  [](const T& o) { return boolText(o.member); }, [](T& o, const QString& v) { o.member = v.trimmed() == QLatin1String("true"); }
#define FIELD_COLOR(T, member) \
  [](const T& o) { return colorText(o.member); }, [](T& o, const QString& v) { o.member = toColor(v); }

using OP = Property<ReportObject>;
using BP = Property<Band>;

// Holds the attributes of all object kinds in one list, from which objectAttributeNames selects.
// The list is static because objectProperties hands out pointers into it. Rows without limits take
// the defaults of Property.
const std::vector<OP>& allObjectProperties() {
  static const std::vector<OP> props = {
      {QStringLiteral("name"), PropType::Name, {}, FIELD_TEXT(ReportObject, name)},
      {QStringLiteral("x"), PropType::Length, {}, FIELD_NUM(ReportObject, x)},
      {QStringLiteral("y"), PropType::Length, {}, FIELD_NUM(ReportObject, y)},
      {QStringLiteral("width"), PropType::Length, {}, FIELD_NUM(ReportObject, width)},
      {QStringLiteral("height"), PropType::Length, {}, FIELD_NUM(ReportObject, height)},
      {QStringLiteral("visible"), PropType::Expression, {}, FIELD_TEXT(ReportObject, visible)},
      {QStringLiteral("text"), PropType::Template, {}, FIELD_TEXT(ReportObject, text)},
      {QStringLiteral("font"), PropType::Text, {}, FIELD_TEXT(ReportObject, fontFamily)},
      {QStringLiteral("size"), PropType::Number, {}, FIELD_NUM(ReportObject, fontSize), 1, 200},
      {QStringLiteral("bold"), PropType::Bool, {}, FIELD_BOOL(ReportObject, bold)},
      {QStringLiteral("italic"), PropType::Bool, {}, FIELD_BOOL(ReportObject, italic)},
      {QStringLiteral("underline"), PropType::Bool, {}, FIELD_BOOL(ReportObject, underline)},
      {QStringLiteral("color"), PropType::Color, {}, FIELD_COLOR(ReportObject, color)},
      {QStringLiteral("background"), PropType::Color, {}, FIELD_COLOR(ReportObject, background)},
      {QStringLiteral("frameLeft"), PropType::Bool, {}, FIELD_BOOL(ReportObject, frameLeft)},
      {QStringLiteral("frameTop"), PropType::Bool, {}, FIELD_BOOL(ReportObject, frameTop)},
      {QStringLiteral("frameRight"), PropType::Bool, {}, FIELD_BOOL(ReportObject, frameRight)},
      {QStringLiteral("frameBottom"), PropType::Bool, {}, FIELD_BOOL(ReportObject, frameBottom)},
      {QStringLiteral("frameWidth"), PropType::Length, {}, FIELD_NUM(ReportObject, frameWidth), 0, 20},
      {QStringLiteral("frameColor"), PropType::Color, {}, FIELD_COLOR(ReportObject, frameColor)},
      {QStringLiteral("hAlign"), PropType::Enum,
       {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"), QStringLiteral("justify")},
       FIELD_TEXT(ReportObject, hAlign)},
      {QStringLiteral("vAlign"), PropType::Enum,
       {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")}, FIELD_TEXT(ReportObject, vAlign)},
      {QStringLiteral("wordWrap"), PropType::Bool, {}, FIELD_BOOL(ReportObject, wordWrap)},
      {QStringLiteral("canGrow"), PropType::Bool, {}, FIELD_BOOL(ReportObject, canGrow)},
      {QStringLiteral("dateFormat"), PropType::Format, {}, FIELD_TEXT(ReportObject, dateFormat)},
      {QStringLiteral("numberFormat"), PropType::Format, {}, FIELD_TEXT(ReportObject, numberFormat)},
      {QStringLiteral("field"), PropType::Expression, {}, FIELD_TEXT(ReportObject, field)},
      {QStringLiteral("mode"), PropType::Enum,
       {QStringLiteral("stretch"), QStringLiteral("fit"), QStringLiteral("center")}, FIELD_TEXT(ReportObject, mode)},
      {QStringLiteral("transparentColor"), PropType::Color, {}, FIELD_COLOR(ReportObject, transparentColor)},
      {QStringLiteral("lineWidth"), PropType::Length, {}, FIELD_NUM(ReportObject, lineWidth), 0, 20},
      {QStringLiteral("shape"), PropType::Enum,
       {QStringLiteral("rectangle"), QStringLiteral("rounded"), QStringLiteral("ellipse")},
       FIELD_TEXT(ReportObject, shape)},
      {QStringLiteral("radius"), PropType::Length, {}, FIELD_NUM(ReportObject, radius), 0, 100},
      {QStringLiteral("fill"), PropType::Color, {}, FIELD_COLOR(ReportObject, fill)},
      {QStringLiteral("data"), PropType::Expression, {}, FIELD_TEXT(ReportObject, data)},
      {QStringLiteral("showText"), PropType::Bool, {}, FIELD_BOOL(ReportObject, showText)},
  };
  return props;
}

// Which attributes each kind of object has.
QStringList objectAttributeNames(ObjectKind kind) {
  // Names must match the rows of allObjectProperties; objectProperties silently drops one without
  // a row. The order here is the order in which the properties are returned.
  QStringList common = {"name", "x", "y", "width", "height", "visible"};
  const QStringList font = {"font", "size", "bold", "italic", "underline", "color"};
  switch (kind) {
    case ObjectKind::Text:
      return common + font +
             QStringList{"background", "frameLeft", "frameTop", "frameRight", "frameBottom", "frameWidth",
                         "frameColor", "hAlign", "vAlign", "wordWrap", "canGrow", "dateFormat", "numberFormat",
                         "text"};
    case ObjectKind::Picture: return common + QStringList{"field", "mode", "transparentColor"};
    case ObjectKind::Line: return common + QStringList{"color", "lineWidth"};
    case ObjectKind::Shape: return common + QStringList{"shape", "color", "fill", "lineWidth", "radius"};
    case ObjectKind::Barcode: return common + font + QStringList{"data", "showText"};
  }
  return common;
}

const std::vector<BP>& allBandProperties() {
  static const std::vector<BP> props = {
      {QStringLiteral("name"), PropType::Name, {}, FIELD_TEXT(Band, name)},
      {QStringLiteral("height"), PropType::Length, {}, FIELD_NUM(Band, height)},
      {QStringLiteral("visible"), PropType::Expression, {}, FIELD_TEXT(Band, visible)},
      {QStringLiteral("canGrow"), PropType::Bool, {}, FIELD_BOOL(Band, canGrow)},
      {QStringLiteral("dataSet"), PropType::Name, {}, FIELD_TEXT(Band, dataSet)},
      {QStringLiteral("condition"), PropType::Expression, {}, FIELD_TEXT(Band, condition)},
      {QStringLiteral("startNewPage"), PropType::Bool, {}, FIELD_BOOL(Band, startNewPage)},
  };
  return props;
}

template <class T>
const Property<T>* findProperty(const std::vector<const Property<T>*>& list, const QString& name) {
  for (const auto* p : list)
    if (p->name == name) return p;
  return nullptr;
}

}  // namespace

// The stored width and height do not change with the orientation; landscape swaps them here, so
// Letter, 215.9 by 279.4, becomes 279.4 by 215.9.
QSizeF Page::size() const {
  const QSizeF s(paperWidth, paperHeight);
  return orientation == QLatin1String("landscape") ? s.transposed() : s;
}

// A name other than Letter or A4, such as Custom, leaves the current size as it is.
void Page::setPaper(const QString& p) {
  paper = p;
  if (p == QLatin1String("Letter")) {
    paperWidth = 215.9;
    paperHeight = 279.4;
  } else if (p == QLatin1String("A4")) {
    paperWidth = 210;
    paperHeight = 297;
  }
}

int Layout::objectCount() const {
  int n = 0;
  for (const auto& p : pages)
    for (const auto& b : p.bands) n += int(b.objects.size());
  return n;
}

QString bandKindName(BandKind k) { return kBandNames.at(int(k)); }
bool bandKindFromName(const QString& name, BandKind* out) {
  const int i = kBandNames.indexOf(name);
  if (i < 0) return false;
  *out = BandKind(i);
  return true;
}
QString objectKindName(ObjectKind k) { return kObjectNames.at(int(k)); }
bool objectKindFromName(const QString& name, ObjectKind* out) {
  const int i = kObjectNames.indexOf(name);
  if (i < 0) return false;
  *out = ObjectKind(i);
  return true;
}

// Checks a text against the rules of one property without storing anything. The message starts
// with the property name, and error may be null.
template <class T>
bool checkProperty(const Property<T>& p, const QString& text, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("%1: %2").arg(p.name, why);
    return false;
  };
  switch (p.type) {
    case PropType::Text:
    case PropType::Format:
      if (text.size() > kMaxExpressionLength) return fail(QStringLiteral("texto demasiado largo"));
      return true;
    case PropType::Name: {
      // A letter or underscore, then up to 63 letters, digits or underscores. The expression
      // parser reads the same characters as an identifier, so a data set name of this form works
      // in a formula. Empty text passes.
      static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]{0,63}$"));
      if (!text.isEmpty() && !re.match(text).hasMatch()) return fail(QStringLiteral("nombre no válido '%1'").arg(text));
      return true;
    }
    case PropType::Length:
    case PropType::Number: {
      bool ok = false;
      const double v = QLocale::c().toDouble(text.trimmed(), &ok);
      // The conversion accepts words such as inf and nan. A NaN would slip through the range test
      // below, because both of its comparisons are false.
      if (!ok || !std::isfinite(v)) return fail(QStringLiteral("número no válido '%1'").arg(text));
      // Both limits are allowed values: a range of 1 to 200 takes 200 and refuses 200.5.
      if (v < p.minimum || v > p.maximum)
        return fail(QStringLiteral("%1 fuera del intervalo %2 a %3").arg(text, num(p.minimum), num(p.maximum)));
      return true;
    }
    case PropType::Bool:
      if (text != QLatin1String("true") && text != QLatin1String("false"))
        return fail(QStringLiteral("se espera true o false, no '%1'").arg(text));
      return true;
    case PropType::Color: {
      // Stricter than QColor, which would also take names such as red. Empty text passes and means
      // no colour.
      static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
      if (!text.isEmpty() && !re.match(text).hasMatch())
        return fail(QStringLiteral("color no válido '%1' (se espera #RRGGBB)").arg(text));
      return true;
    }
    case PropType::Enum:
      if (!p.choices.contains(text))
        return fail(QStringLiteral("valor no válido '%1' (%2)").arg(text, p.choices.join(QStringLiteral(", "))));
      return true;
    case PropType::Expression: {
      QString why;
      if (!checkExpression(text, &why)) return fail(why);
      return true;
    }
    case PropType::Template: {
      QString why;
      if (!checkTemplate(text, &why)) return fail(why);
      return true;
    }
  }
  return true;
}

// The template's body is in this .cpp, so other files can link only against the types listed here;
// a new property owner needs its own line.
template bool checkProperty<Layout>(const Property<Layout>&, const QString&, QString*);
template bool checkProperty<Page>(const Property<Page>&, const QString&, QString*);
template bool checkProperty<Band>(const Property<Band>&, const QString&, QString*);
template bool checkProperty<ReportObject>(const Property<ReportObject>&, const QString&, QString*);

const std::vector<Property<Layout>>& reportProperties() {
  static const std::vector<Property<Layout>> props = {
      {QStringLiteral("title"), PropType::Text, {}, FIELD_TEXT(Layout, title)},
  };
  return props;
}

// Paper is stored through setPaper, which for Letter and A4 overwrites both sizes. When several
// attributes are applied in a row, paper therefore has to come before width and height, as it does
// in this list.
const std::vector<Property<Page>>& pageProperties() {
  static const std::vector<Property<Page>> props = {
      {QStringLiteral("name"), PropType::Name, {}, FIELD_TEXT(Page, name)},
      {QStringLiteral("paper"), PropType::Enum,
       {QStringLiteral("Letter"), QStringLiteral("A4"), QStringLiteral("Custom")},
       [](const Page& p) { return p.paper; }, [](Page& p, const QString& v) { p.setPaper(v); }},
      {QStringLiteral("width"), PropType::Length, {}, FIELD_NUM(Page, paperWidth), 1, kMaxMillimetres},
      {QStringLiteral("height"), PropType::Length, {}, FIELD_NUM(Page, paperHeight), 1, kMaxMillimetres},
      {QStringLiteral("orientation"), PropType::Enum, {QStringLiteral("portrait"), QStringLiteral("landscape")},
       FIELD_TEXT(Page, orientation)},
      {QStringLiteral("marginLeft"), PropType::Length, {}, FIELD_NUM(Page, marginLeft)},
      {QStringLiteral("marginTop"), PropType::Length, {}, FIELD_NUM(Page, marginTop)},
      {QStringLiteral("marginRight"), PropType::Length, {}, FIELD_NUM(Page, marginRight)},
      {QStringLiteral("marginBottom"), PropType::Length, {}, FIELD_NUM(Page, marginBottom)},
      {QStringLiteral("visible"), PropType::Expression, {}, FIELD_TEXT(Page, visible)},
  };
  return props;
}

// The result follows the order of allBandProperties, not that of names, and its pointers stay
// valid because that list is static.
std::vector<const Property<Band>*> bandProperties(BandKind kind) {
  QStringList names = {"name", "height", "visible", "canGrow"};
  if (kind == BandKind::Data) names << "dataSet";
  if (kind == BandKind::GroupHeader) names << "condition" << "startNewPage";
  std::vector<const Property<Band>*> out;
  for (const auto& p : allBandProperties())
    if (names.contains(p.name)) out.push_back(&p);
  return out;
}

// The outer loop runs over the names, so the result follows objectAttributeNames rather than the
// table; for a text object, text comes last.
std::vector<const Property<ReportObject>*> objectProperties(ObjectKind kind) {
  const QStringList names = objectAttributeNames(kind);
  std::vector<const Property<ReportObject>*> out;
  for (const QString& n : names)
    for (const auto& p : allObjectProperties())
      if (p.name == n) out.push_back(&p);
  return out;
}

namespace {
// A refused value leaves the target untouched, since the check comes before the setter. The list
// may hold properties, as for reports and pages, or pointers to them, as for bands and objects.
template <class T, class List>
bool setBy(const List& list, T& target, const QString& name, const QString& value, QString* error) {
  for (const auto& entry : list) {
    const auto& p = [&]() -> const Property<T>& {
      if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>) return *entry;
      else return entry;
    }();
    if (p.name != name) continue;
    if (!checkProperty(p, value, error)) return false;
    p.set(target, value);
    return true;
  }
  // Also the answer for an attribute that exists but belongs to another kind, such as dataSet on a
  // title band.
  if (error) *error = QStringLiteral("atributo desconocido '%1'").arg(name);
  return false;
}
}  // namespace

bool setReportProperty(Layout& l, const QString& name, const QString& value, QString* error) {
  return setBy<Layout>(reportProperties(), l, name, value, error);
}
bool setPageProperty(Page& p, const QString& name, const QString& value, QString* error) {
  return setBy<Page>(pageProperties(), p, name, value, error);
}
// The kind selects the accepted attributes, so b.kind must be set before the first call; the same
// goes for o.kind in setObjectProperty.
bool setBandProperty(Band& b, const QString& name, const QString& value, QString* error) {
  return setBy<Band>(bandProperties(b.kind), b, name, value, error);
}
bool setObjectProperty(ReportObject& o, const QString& name, const QString& value, QString* error) {
  return setBy<ReportObject>(objectProperties(o.kind), o, name, value, error);
}

// Judges a picture by its size in bytes and its header, without decoding the pixels.
bool checkImage(const QByteArray& bytes, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.size() > kMaxImageBytes) return fail(QStringLiteral("imagen de más de 4 MB"));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg") return fail(QStringLiteral("la imagen no es PNG ni JPEG"));
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return fail(QStringLiteral("imagen sin tamaño"));
  // Multiplied in 64 bits: 50000 by 50000 is 2500000000, which does not fit an int. The byte limit
  // alone is not enough, because a small compressed file can unpack to a huge picture.
  if (qint64(size.width()) * size.height() > kMaxImagePixels)
    return fail(QStringLiteral("imagen de más de 20 megapíxeles"));
  return true;
}

// Walks the bands once, in page order. A list is an optional data header, group headers if any, a
// data band, then group footers and an optional data footer; dataHeader, groupHeader, data,
// groupFooter, dataFooter passes. A page without bands passes too.
bool checkBandOrder(const Page& page, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  int singles[9] = {};
  // Pending leaders (data header, group headers) must reach a data band;
  // trailers (group footers, data footer) must follow one.
  bool pendingLeader = false;
  bool afterData = false;
  // Set by dataFooter, which ends the list: no footer is accepted after it until the next data
  // band.
  bool footerClosed = false;
  // openGroups counts the group headers of the current list, footers the group footers seen since
  // its data band.
  int openGroups = 0, footers = 0;
  for (const Band& b : page.bands) {
    switch (b.kind) {
      case BandKind::Title:
      case BandKind::PageHeader:
      case BandKind::PageFooter:
      case BandKind::Summary:
        if (++singles[int(b.kind)] > 1) return fail(QStringLiteral("más de una banda '%1'").arg(bandKindName(b.kind)));
        if (pendingLeader) return fail(QStringLiteral("la banda '%1' interrumpe una lista").arg(bandKindName(b.kind)));
        afterData = false;
        break;
      case BandKind::DataHeader:
        if (pendingLeader) return fail(QStringLiteral("'dataHeader' debe ir antes de los grupos de su lista"));
        pendingLeader = true;
        afterData = false;
        openGroups = 0;
        break;
      case BandKind::GroupHeader:
        // With no leader pending, this header opens a new list, and the groups of the previous one
        // no longer count.
        if (!pendingLeader) openGroups = 0;
        pendingLeader = true;
        afterData = false;
        ++openGroups;
        break;
      case BandKind::Data:
        if (b.dataSet.isEmpty()) return fail(QStringLiteral("banda 'data' sin dataSet"));
        // A data band without leaders has no groups. In groupHeader, data, data, groupFooter the
        // second data resets the count to 0, so the footer is refused.
        if (!pendingLeader) openGroups = 0;
        pendingLeader = false;
        afterData = true;
        footerClosed = false;
        footers = 0;
        break;
      case BandKind::GroupFooter:
        if (!afterData || footerClosed) return fail(QStringLiteral("'groupFooter' sin banda 'data' antes"));
        // Fewer footers than headers are accepted: after two group headers there may be none, one
        // or two footers, and a third fails.
        if (++footers > openGroups) return fail(QStringLiteral("más 'groupFooter' que 'groupHeader'"));
        break;
      case BandKind::DataFooter:
        if (!afterData || footerClosed) return fail(QStringLiteral("'dataFooter' sin banda 'data' antes"));
        footerClosed = true;
        break;
    }
  }
  // Catches headers at the end of the page, where no later band would reveal the missing data
  // band.
  if (pendingLeader) return fail(QStringLiteral("encabezado de lista sin banda 'data'"));
  return true;
}

}  // namespace velora::report
