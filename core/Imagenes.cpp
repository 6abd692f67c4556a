/*
 * Turns picture indexes into pixmaps and icons, taking each from the icon theme or painting a
 * substitute. ImageList::pictures and ImageList::modules walk a table of Picture rows and store
 * each result in the slot its row names. Every theme lookup goes through IconoDe, which first
 * makes sure the program's theme is set. Since pixmaps are created, the GUI application object
 * must exist before a list is built.
 */
#include "core/Imagenes.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Each picture is an icon of the freedesktop theme the program carries in
// its resources (the build copies the icons named here from the installed
// theme), so it looks the same on any desktop. Should one be missing, a
// rounded tile in its group's colour with a short mark stands in.
struct Picture {
  // The slot of the list that the row fills, so the order of rows in a table does not matter. It
  // must be below the list's size, as the builders do not check it.
  int index;
  const char* icon;        // the freedesktop name of its icon
  const char16_t* mark;    // the tile drawn when the icon is missing
  QRgb colour;
};

// Written as 0xRRGGBB with no alpha byte; QColor built from a QRgb ignores alpha, so the tiles
// come out opaque.
constexpr QRgb kAzul = 0x2F6FB5, kVerde = 0x3C8D4F, kRojo = 0xB8433A, kGris = 0x5D6B7A, kNaranja = 0xC7792B,
               kMorado = 0x7A4FA3, kTeal = 0x2B8C8C, kCafe = 0x8A6440;

const Picture kPictures[] = {
    {imagenes::Nuevo, "document-new", u"+", kVerde},
    {imagenes::Guardar, "document-save", u"G", kAzul},
    {imagenes::Eliminar, "edit-delete", u"\u2715", kRojo},
    {imagenes::Cancelar, "dialog-cancel", u"\u21B6", kGris},
    {imagenes::Editar, "document-edit", u"E", kAzul},
    {imagenes::Buscar, "edit-find", u"?", kTeal},
    {imagenes::Filtro, "view-filter", u"F", kTeal},
    {imagenes::Actualizar, "view-refresh", u"\u21BB", kVerde},
    {imagenes::Imprimir, "document-print", u"P", kGris},
    {imagenes::Excel, "x-office-spreadsheet", u"XL", kVerde},
    {imagenes::Html, "text-html", u"<>", kNaranja},
    {imagenes::Xml, "text-xml", u"{}", kNaranja},
    {imagenes::Texto, "text-plain", u"TX", kGris},
    {imagenes::Cerrar, "window-close", u"\u2715", kGris},
    {imagenes::Aceptar, "dialog-ok", u"\u2713", kVerde},
    {imagenes::Anterior, "go-previous", u"\u25C0", kAzul},
    {imagenes::Siguiente, "go-next", u"\u25B6", kAzul},
    {imagenes::Primero, "go-first", u"|\u25C0", kAzul},
    {imagenes::Ultimo, "go-last", u"\u25B6|", kAzul},
    {imagenes::Empleado, "user-identity", u"Em", kAzul},
    {imagenes::Reloj, "clock", u"\u25F7", kTeal},
    {imagenes::Calendario, "view-calendar", u"Ca", kNaranja},
    {imagenes::Terminal, "computer", u"Te", kGris},
    {imagenes::MostrarMenu, "arrow-down", u"\u25BC", kGris},
    {imagenes::OcultarMenu, "arrow-up", u"\u25B2", kGris},
    {imagenes::Skins, "preferences-desktop-theme", u"Sk", kMorado},
    {imagenes::Usuario, "system-switch-user", u"Us", kAzul},
    {imagenes::Pestanas, "tab-new", u"Pe", kGris},
    {imagenes::Reportes, "office-report", u"Rp", kCafe},
    {imagenes::Herramientas, "tools", u"He", kGris},
    {imagenes::Incidencias, "view-calendar-tasks", u"In", kRojo},
    {imagenes::RegistroManual, "document-edit-sign", u"RM", kTeal},
    {imagenes::Periodos, "view-calendar-month", u"Pd", kNaranja},
    {imagenes::ControlAsistencia, "view-calendar-time-spent", u"CA", kTeal},
    {imagenes::Horarios, "view-time-schedule", u"Ho", kTeal},
    {imagenes::Vacaciones, "view-calendar-holiday", u"Va", kVerde},
    {imagenes::Festivos, "view-calendar-special-occasion", u"Fe", kNaranja},
    {imagenes::PlanAsistencia, "view-calendar-agenda", u"PA", kNaranja},
    {imagenes::Departamentos, "view-list-tree", u"De", kMorado},
    {imagenes::Puestos, "user-properties", u"Pu", kMorado},
    {imagenes::Sucursales, "map-globe", u"Su", kMorado},
    {imagenes::CentrosDeCosto, "view-bank", u"CC", kMorado},
    {imagenes::Organigrama, "resource-group", u"Or", kMorado},
    {imagenes::LecturaRegistros, "network-connect", u"LR", kGris},
    {imagenes::ZonasHorarias, "preferences-system-time", u"ZH", kGris},
    {imagenes::Grupos, "group", u"Gr", kGris},
    {imagenes::Noi, "document-export", u"N", kCafe},
    {imagenes::INominas, "view-financial-list", u"iN", kCafe},
    {imagenes::Importar, "document-import", u"Im", kCafe},
    {imagenes::Empresa, "x-office-address-book", u"Ep", kAzul},
    {imagenes::UsuariosSistema, "system-users", u"US", kRojo},
    {imagenes::Estadisticas, "office-chart-bar", u"Es", kVerde},
    {imagenes::Resumenes, "office-chart-pie", u"Rs", kCafe},
    {imagenes::Reproceso, "media-playlist-repeat", u"\u21BB", kRojo},
    {imagenes::DatosPersonales, "view-pim-contacts", u"DP", kAzul},
    {imagenes::Equipo, "hwinfo", u"Eq", kGris},
    {imagenes::FichaMedica, "documentinfo", u"FM", kRojo},
    {imagenes::Escolaridad, "applications-education", u"Ec", kVerde},
    {imagenes::HistoriaLaboral, "view-history", u"HL", kCafe},
    {imagenes::TarjetaAsistencia, "view-calendar-week", u"TA", kTeal},
    {imagenes::AplicarIncidencias, "view-task-add", u"AI", kRojo},
    {imagenes::Ayuda, "help-contents", u"?", kAzul},
};
// Compares only the number of rows with the number of indexes. A repeated index would still
// compile and leave another slot with an empty pixmap.
static_assert(std::size(kPictures) == imagenes::Cantidad, "one picture per index");

QPixmap tile(int size, const QString& mark, const QColor& colour) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Inset by half a pixel so the one-pixel outline falls on whole pixels: for size 16 the
  // rectangle runs from 0.5 to 15.5.
  const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, colour.lighter(135));
  fill.setColorAt(1, colour);
  QPainterPath path;
  path.addRoundedRect(r, size / 5.0, size / 5.0);
  p.fillPath(path, fill);
  p.setPen(QPen(colour.darker(130), 1));
  p.drawPath(path);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // A longer mark gets a smaller font so that it fits, with a floor of 7 pixels. At size 16 one
  // character gives int(9.6) = 9, and two give int(6.72) = 6, raised to 7; at size 32 they give 19
  // and 13.
  font.setPixelSize(std::max(7, int(size * (mark.size() > 1 ? 0.42 : 0.6))));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, mark);
  return pixmap;
}

}  // namespace

QIcon IconoOjo() {
  // Drawn: the platform style has no such picture.
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::darkGray, 1.5));
  // Both ellipses are centred on (10, 10), the middle of the 20-pixel pixmap: the outline is 16 by
  // 8 and the filled pupil 5 by 5.
  p.drawEllipse(QRectF(2, 6, 16, 8));
  p.setBrush(Qt::darkGray);
  p.drawEllipse(QRectF(7.5, 7.5, 5, 5));
  return QIcon(pixmap);
}

// The range is tested on the signed index before the cast, because -1 turned into size_t would
// become a huge position.
QPixmap ImageList::pixmap(int index) const {
  return index >= 0 && index < count() ? pictures_[size_t(index)] : QPixmap();
}

QIcon ImageList::icon(int index) const {
  const QPixmap p = pixmap(index);
  return p.isNull() ? QIcon() : QIcon(p);
}

// Setting the theme first means that even the first icon asked for comes from the program's own
// set. A name that no theme has gives an icon without pixmaps, which picture() below relies on.
QIcon IconoDe(const char* nombre) {
  UsaIconosDelPrograma();
  return QIcon::fromTheme(QString::fromLatin1(nombre));
}

void UsaIconosDelPrograma() {
  // The initialiser of a local static runs once, so later calls neither prepend the path again nor
  // reset the theme name.
  static const bool hecho = [] {
    // The program's own theme first; names it lacks fall back to the
    // desktop's themes.
    QStringList rutas = QIcon::themeSearchPaths();
    rutas.prepend(QStringLiteral(":/icons"));
    QIcon::setThemeSearchPaths(rutas);
    QIcon::setThemeName(QStringLiteral("velora"));
    return true;
  }();
  Q_UNUSED(hecho)
}

// Searches the main table only. Module indexes are a separate range: 0 gives "document-new" here,
// not the icon of the first module.
QString NombreDeIcono(int index) {
  for (const Picture& picture : kPictures)
    if (picture.index == index) return QString::fromLatin1(picture.icon);
  return {};
}

namespace {
// Chooses between theme icon and tile. QIcon may return a pixmap smaller than asked for, whereas a
// tile has exactly the given size.
QPixmap picture(const char* icon, int size, const QString& mark, const QColor& colour) {
  const QPixmap p = IconoDe(icon).pixmap(size, size);
  return p.isNull() ? tile(size, mark, colour) : p;
}
}  // namespace

// The slots start as empty pixmaps and are filled by index, so the same index shows the same
// picture at whatever size is asked for.
ImageList ImageList::pictures(int size) {
  std::vector<QPixmap> out(imagenes::Cantidad);
  for (const Picture& p : kPictures)
    out[size_t(p.index)] = picture(p.icon, size, QString::fromUtf16(p.mark), QColor(p.colour));
  return ImageList(size, std::move(out));
}

// These rows are outside the static_assert above: a new Modulo also needs a row here, or its slot
// stays empty. The 72 given to picture() and to the constructor must agree.
ImageList ImageList::modules() {
  std::vector<QPixmap> out(imagenes::CantidadModulos);
  const Picture modulos[] = {{imagenes::ModuloControlAsistencia, "chronometer", u"CA", kTeal},
                             {imagenes::ModuloRecursosHumanos, "system-users", u"RH", kAzul}};
  for (const Picture& p : modulos)
    out[size_t(p.index)] = picture(p.icon, 72, QString::fromUtf16(p.mark), QColor(p.colour));
  return ImageList(72, std::move(out));
}
