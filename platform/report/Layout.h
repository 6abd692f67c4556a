#pragma once
#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A report layout: pages of bands of objects, every size in millimetres.
// The file format (.vrl) and every attribute are described in LAYOUT.md; the
// property tables below are the one list of attributes, used by the loader,
// the writer and the designer's property table alike.
namespace velora::report {

inline constexpr double kMaxMillimetres = 2000;
inline constexpr int kMaxObjects = 10000;
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
inline constexpr qint64 kMaxImageBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxImagePixels = 20 * 1000 * 1000;
inline const QString kDefaultFont = QStringLiteral("DejaVu Sans");

enum class BandKind { Title, PageHeader, DataHeader, Data, DataFooter, GroupHeader, GroupFooter, Summary, PageFooter };
enum class ObjectKind { Text, Picture, Line, Shape, Barcode };

struct ReportObject {
  ObjectKind kind = ObjectKind::Text;
  QString name;
  double x = 0, y = 0, width = 30, height = 5;
  QString visible;  // expression; empty prints always

  // text
  QString text;  // with [expression] segments
  QString fontFamily = kDefaultFont;
  double fontSize = 10;  // points
  bool bold = false, italic = false, underline = false;
  QColor color = Qt::black;  // text, line and shape outline colour
  QColor background;         // invalid: none
  bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
  double frameWidth = 0.2;
  QColor frameColor = Qt::black;
  QString hAlign = QStringLiteral("left");  // left, center, right, justify
  QString vAlign = QStringLiteral("top");   // top, center, bottom
  bool wordWrap = true;
  bool canGrow = false;
  QString dateFormat, numberFormat;

  // picture
  QByteArray image;  // embedded PNG or JPEG
  QString field;     // expression giving the picture's bytes
  QString mode = QStringLiteral("fit");  // stretch, fit, center
  QColor transparentColor;               // invalid: none

  // line and shape
  double lineWidth = 0.2;
  QString shape = QStringLiteral("rectangle");  // rectangle, rounded, ellipse
  double radius = 2;
  QColor fill;  // invalid: none

  // barcode (Code 128)
  QString data;  // expression
  bool showText = true;
};

struct Band {
  BandKind kind = BandKind::Data;
  QString name;
  double height = 10;
  QString visible;
  bool canGrow = false;
  QString dataSet;    // data bands
  QString condition;  // group headers: expression whose change starts a group
  bool startNewPage = false;
  std::vector<ReportObject> objects;
};

struct Page {
  QString name;
  QString paper = QStringLiteral("Letter");  // Letter, A4, Custom
  double paperWidth = 215.9, paperHeight = 279.4;
  QString orientation = QStringLiteral("portrait");
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  QString visible;  // expression; empty prints always, false leaves the page out
  std::vector<Band> bands;

  QSizeF size() const;  // after orientation
  void setPaper(const QString& paper);
};

struct Layout {
  int version = 1;
  QString title;
  std::vector<Page> pages;
  int objectCount() const;
};

QString bandKindName(BandKind k);
bool bandKindFromName(const QString& name, BandKind* out);
QString objectKindName(ObjectKind k);
bool objectKindFromName(const QString& name, ObjectKind* out);

// One attribute of an element: its text form, checked on the way in.
enum class PropType { Text, Name, Length, Number, Bool, Color, Enum, Expression, Template, Format };

template <class T>
struct Property {
  QString name;
  PropType type;
  QStringList choices;  // Enum
  std::function<QString(const T&)> get;
  std::function<void(T&, const QString&)> set;  // the text passed check()
  double minimum = 0, maximum = kMaxMillimetres;  // Length and Number
};

// Whether a text is acceptable for the property; *error says why not.
template <class T>
bool checkProperty(const Property<T>& p, const QString& text, QString* error);

const std::vector<Property<Layout>>& reportProperties();
const std::vector<Property<Page>>& pageProperties();
std::vector<const Property<Band>*> bandProperties(BandKind kind);
std::vector<const Property<ReportObject>*> objectProperties(ObjectKind kind);

// Sets a property by name after checking it; false and *error otherwise.
bool setReportProperty(Layout& l, const QString& name, const QString& value, QString* error);
bool setPageProperty(Page& p, const QString& name, const QString& value, QString* error);
bool setBandProperty(Band& b, const QString& name, const QString& value, QString* error);
bool setObjectProperty(ReportObject& o, const QString& name, const QString& value, QString* error);

// Whether an image's bytes are a PNG or JPEG within the size limits.
bool checkImage(const QByteArray& bytes, QString* error);

// Checks how the bands of a page are arranged: at most one title, page
// header, page footer and summary; data headers and group headers lead to a
// data band, group and data footers follow one.
bool checkBandOrder(const Page& page, QString* error);

}  // namespace velora::report
