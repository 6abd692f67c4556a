#include "core/Imagenes.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Each picture is a rounded tile in its group's colour with a short mark:
// cheap to draw at any size and easy to tell apart.
struct Picture {
  int index;
  const char16_t* mark;
  QRgb colour;
};

constexpr QRgb kAzul = 0x2F6FB5, kVerde = 0x3C8D4F, kRojo = 0xB8433A, kGris = 0x5D6B7A, kNaranja = 0xC7792B,
               kMorado = 0x7A4FA3, kTeal = 0x2B8C8C, kCafe = 0x8A6440;

const Picture kPictures[] = {
    {imagenes::Nuevo, u"+", kVerde},
    {imagenes::Guardar, u"G", kAzul},
    {imagenes::Eliminar, u"\u2715", kRojo},
    {imagenes::Cancelar, u"\u21B6", kGris},
    {imagenes::Editar, u"E", kAzul},
    {imagenes::Buscar, u"?", kTeal},
    {imagenes::Filtro, u"F", kTeal},
    {imagenes::Actualizar, u"\u21BB", kVerde},
    {imagenes::Imprimir, u"P", kGris},
    {imagenes::Excel, u"XL", kVerde},
    {imagenes::Html, u"<>", kNaranja},
    {imagenes::Xml, u"{}", kNaranja},
    {imagenes::Texto, u"TX", kGris},
    {imagenes::Cerrar, u"\u2715", kGris},
    {imagenes::Aceptar, u"\u2713", kVerde},
    {imagenes::Anterior, u"\u25C0", kAzul},
    {imagenes::Siguiente, u"\u25B6", kAzul},
    {imagenes::Primero, u"|\u25C0", kAzul},
    {imagenes::Ultimo, u"\u25B6|", kAzul},
    {imagenes::Empleado, u"Em", kAzul},
    {imagenes::Reloj, u"\u25F7", kTeal},
    {imagenes::Calendario, u"Ca", kNaranja},
    {imagenes::Terminal, u"Te", kGris},
    {imagenes::MostrarMenu, u"\u25BC", kGris},
    {imagenes::OcultarMenu, u"\u25B2", kGris},
    {imagenes::Skins, u"Sk", kMorado},
    {imagenes::Usuario, u"Us", kAzul},
    {imagenes::Pestanas, u"Pe", kGris},
    {imagenes::Reportes, u"Rp", kCafe},
    {imagenes::Herramientas, u"He", kGris},
    {imagenes::Incidencias, u"In", kRojo},
    {imagenes::RegistroManual, u"RM", kTeal},
    {imagenes::Periodos, u"Pd", kNaranja},
    {imagenes::ControlAsistencia, u"CA", kTeal},
    {imagenes::Horarios, u"Ho", kTeal},
    {imagenes::Vacaciones, u"Va", kVerde},
    {imagenes::Festivos, u"Fe", kNaranja},
    {imagenes::PlanAsistencia, u"PA", kNaranja},
    {imagenes::Departamentos, u"De", kMorado},
    {imagenes::Puestos, u"Pu", kMorado},
    {imagenes::Sucursales, u"Su", kMorado},
    {imagenes::CentrosDeCosto, u"CC", kMorado},
    {imagenes::Organigrama, u"Or", kMorado},
    {imagenes::LecturaRegistros, u"LR", kGris},
    {imagenes::ZonasHorarias, u"ZH", kGris},
    {imagenes::Grupos, u"Gr", kGris},
    {imagenes::Noi, u"N", kCafe},
    {imagenes::INominas, u"iN", kCafe},
    {imagenes::Importar, u"Im", kCafe},
    {imagenes::Empresa, u"Ep", kAzul},
    {imagenes::UsuariosSistema, u"US", kRojo},
    {imagenes::Estadisticas, u"Es", kVerde},
    {imagenes::Resumenes, u"Rs", kCafe},
    {imagenes::Reproceso, u"\u21BB", kRojo},
    {imagenes::DatosPersonales, u"DP", kAzul},
    {imagenes::Equipo, u"Eq", kGris},
    {imagenes::FichaMedica, u"FM", kRojo},
    {imagenes::Escolaridad, u"Ec", kVerde},
    {imagenes::HistoriaLaboral, u"HL", kCafe},
    {imagenes::TarjetaAsistencia, u"TA", kTeal},
    {imagenes::AplicarIncidencias, u"AI", kRojo},
    {imagenes::Ayuda, u"?", kAzul},
};
static_assert(std::size(kPictures) == imagenes::Cantidad, "one picture per index");

QPixmap tile(int size, const QString& mark, const QColor& colour) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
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
  p.drawEllipse(QRectF(2, 6, 16, 8));
  p.setBrush(Qt::darkGray);
  p.drawEllipse(QRectF(7.5, 7.5, 5, 5));
  return QIcon(pixmap);
}

QPixmap ImageList::pixmap(int index) const {
  return index >= 0 && index < count() ? pictures_[size_t(index)] : QPixmap();
}

QIcon ImageList::icon(int index) const {
  const QPixmap p = pixmap(index);
  return p.isNull() ? QIcon() : QIcon(p);
}

ImageList ImageList::pictures(int size) {
  std::vector<QPixmap> out(imagenes::Cantidad);
  for (const Picture& picture : kPictures)
    out[size_t(picture.index)] = tile(size, QString::fromUtf16(picture.mark), QColor(picture.colour));
  return ImageList(size, std::move(out));
}

ImageList ImageList::modules() {
  std::vector<QPixmap> out(imagenes::CantidadModulos);
  out[imagenes::ModuloControlAsistencia] = tile(72, QStringLiteral("CA"), QColor(kTeal));
  out[imagenes::ModuloRecursosHumanos] = tile(72, QStringLiteral("RH"), QColor(kAzul));
  return ImageList(72, std::move(out));
}
