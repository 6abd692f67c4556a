/*
 * Builds the attendance window on top of TfraReporte: the constructor sets the model's fields, the
 * grid's columns and three print layouts, then runs FormCreate. On a read, AntesDeLeer resets the
 * per-run state and CompletaFila turns the raw codes of a row into its status, kind and worked
 * time. The positions looked up in the constructor tie the two together, so they must come from
 * the same field list the model got. Photos go through one cache, fotos_, shared by the row reader
 * and the printed cards.
 */
#include "reports/ReporteAsistencia.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>

#include "attendance/ReviewStatus.h"
#include "core/MainVelora.h"
#include "employees/EmpleadosDatos.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"
#include "reports/ColumnasReporte.h"
#include "reports/Consultas.h"
#include "reports/ModeloDataSet.h"
#include "reports/ReportUnits.h"

// The window last created; a QPointer turns null by itself when that window is destroyed.
QPointer<TfraReporteAsistencia> fraReporteAsistencia;

namespace {

namespace rep = velora::reports;

// The grid's columns from left to right, each a caption and the model field it shows. Two columns
// may read one field: "Día" takes Fecha again and starts hidden.
std::vector<velora::grid::GridColumn> columnas() {
  rep::ColumnasGrid c;
  c.fecha("Calendario", "Fecha");
  c.dia("Día", "Fecha").visible = false;
  c.texto("Tipo ", "Tipo", 90);
  c.texto("Status", "Status", 110);
  c.entero("Clave Empleado", "ClaveEmpleado");
  c.texto("Nombre", "Nombre", 200);
  c.hora("Entrada", "RegistroEntrada");
  c.hora("Salida", "RegistroSalida");
  // A text column, unlike the durations below, because CompletaFila has already turned the minutes
  // into hours and minutes.
  c.texto("Tiempo Trabajado", "HorasTrabajadas", 70);
  c.duracion("Retardo", "Retardo");
  c.duracion("Tolerancia", "Tolerancia");
  c.duracion("Tiempo Extra", "TiempoExtra");
  c.duracion("Tiempo Extra Autorizado", "TiempoExtraAutorizado");
  c.entero("Clave Incidencia A", "ClaveIncidenciaA");
  c.texto("Descripción Corta A", "DescripcionIncidenciaCortaA", 90);
  c.texto("Descripción A", "DescripcionIncidenciaA", 150);
  c.hora("Comida Inicio", "RegistroEntradaComida");
  c.hora("Comida Fin", "RegistroSalidaComida");
  c.duracion("Tiempo de Comida", "MinutosDeComida");
  c.entero("Clave Horario", "ClaveHorario");
  c.texto("Descripción Horario", "DescripcionHorario", 150);
  c.hora("Horario Entrada", "Entrada");
  c.hora("Horario Salida", "Salida");
  c.hora("Horario Entrada Comida", "EntradaComida");
  c.hora("Horario Salida Comida", "SalidaComida");
  c.organizacion();
  c.entero("Clave Plan", "ClavePlan");
  c.texto("Descripción Plan", "DescripcionPlan", 150);
  c.planeados();
  c.memo("Obs A", "ObservacionesA");
  c.entero("Clave Incidencia B", "ClaveIncidenciaB");
  c.texto("Descripción Corta B", "DescripcionIncidenciaCortaB", 90);
  c.texto("Descripción B", "DescripcionIncidenciaB", 150);
  c.memo("Obs B", "ObservacionesB");
  c.memo("Obs C", "ObservacionesC");
  c.entero("Clave Incidencia C", "ClaveIncidenciaC");
  c.texto("Descripción Corta C", "DescripcionIncidenciaCortaC", 90);
  c.texto("Descripción C", "DescripcionIncidenciaC", 150);
  c.estados();
  c.tiposIncidencia();
  c.entero("Núm. Asistencia", "NumAsistencia");
  // A member of a local object is not moved on return by itself; without the move the whole vector
  // would be copied.
  return std::move(c.columnas);
}

// Held as UTF-8 bytes, so it must go through fromUtf8 when shown or the accented letters break.
const char* const kAvisoFoto =
    "Incluir la foto del empleado en este reporte\n\rpodrá afectar el rendimiento del sistema y agotar la memoria."
    "\n\r\n\rSi requiere emitir el reporte con foto, eliga periodos cortos,\n\rfiltre por departamento o por rango "
    "de empleados";

}  // namespace

TfraReporteAsistencia::TfraReporteAsistencia(QWidget* parent)
    : TfraReporte({"fraReporteAsistencia", QStringLiteral("Reporte de Asistencia"), QStringLiteral("ReporteAsistencia"),
                   QStringLiteral("Velora Reporte de Asistencia"), QStringLiteral("Reporte de Asistencia")},
                  parent) {
  fraReporteAsistencia = this;
  cbIncluirFoto = new QCheckBox(QString::fromUtf8("¿Incluir Foto?  "), this);
  cbIncluirFoto->setObjectName(QStringLiteral("cbIncluirFoto"));
  barra->addWidget(cbIncluirFoto);
  connect(cbIncluirFoto, &QCheckBox::clicked, this, &TfraReporteAsistencia::cbIncluirFotoClick);

  // One list gives both the model's fields and the positions below. A name missing from it would
  // get -1, and CompletaFila writes through iStatus_, iTipo_ and iHoras_, so those three names
  // must stay in ColumnasAsistencia.
  const QStringList campos = rep::Campos(rep::ColumnasAsistencia());
  PonCampos(campos);
  const auto i = [&campos](const char* c) { return int(campos.indexOf(QLatin1String(c))); };
  iFecha_ = i("Fecha"), iClave_ = i("ClaveEmpleado"), iStatus_ = i("Status"), iTipo_ = i("Tipo");
  iHoras_ = i("HorasTrabajadas"), iMinutos_ = i("MinutosTrabajados"), iSE_ = i("StatusEntrada");
  iSS_ = i("StatusSalida"), iIA_ = i("IATipo"), iIB_ = i("IBTipo"), iIC_ = i("ICTipo");
  iClaveA_ = i("ClaveIncidenciaA"), iConPlan_ = i("ConPlan"), iFestivo_ = i("Festivo");
  iTipoDia_ = i("TipoDia"), iRegistros_ = i("Registros");
  gcAsistencia->setColumns(columnas());
  // The column filters, without sorting by a header click.
  gcAsistencia->setUserFilter(true);
  for (const char* campo : {"ObservacionesA", "ObservacionesB", "ObservacionesC"})
    gcAsistencia->model().setEditable(QLatin1String(campo), true);

  // The photo is no field of the model: it is worked out from the row's employee key, and an
  // employee's many rows share one cached picture.
  datosReporte().addComputed(QStringLiteral("Foto"), [this](int row) {
    const QVariant foto = Foto(gcAsistencia->model().value(row, iClave_).toInt());
    return foto.isNull() ? velora::report::Value() : velora::report::Value(foto.toByteArray());
  });
  frxReport = AgregaReporte(QStringLiteral("Normal"), -4, QStringLiteral(":/reports/ReporteAsistencia.vrl"));
  frxTarjetaDeAsistenciaConFoto = AgregaReporte(QStringLiteral("Tarjetas de asistencia con foto"), -5,
                                                QStringLiteral(":/reports/TarjetaAsistenciaConFoto.vrl"));
  frxTarjetaDeAsistenciaSinFoto = AgregaReporte(QStringLiteral("Tarjetas de asistencia sin foto"), -6,
                                                QStringLiteral(":/reports/TarjetaAsistenciaSinFoto.vrl"));
  FormCreate();
  // One group of four names per report, in the order the reports were added above.
  rep::NombraMenu(*PopupMenuImprimir, {{"mnuImprimirNormal", "mnuDisenarNormal", "mnuOriginalNormal", "mnuLeeReporteNormal"},
                                       {"mnuImprimirTarjetasDeAsistenciaConFoto", "mnuDisenarTarjetasDeAsistenciaConFoto",
                                        "mnuOriginalTarjetasDeAsistenciaConFoto", "mnuLeeReporteConFoto"},
                                       {"mnuImprimirTarjetasDeAsistenciaSinFoto", "mnuDisenarTarjetasDeAsistenciaSinFoto",
                                        "mnuOriginalTarjetasDeAsistenciaSinFoto", "mnuLeeReporteSinFoto"}});
}

TfraReporteAsistencia::~TfraReporteAsistencia() = default;

QString TfraReporteAsistencia::Cabeza() const { return rep::CabezaAsistencia(); }
QString TfraReporteAsistencia::Orden() const { return rep::OrdenAsistencia(); }

// Emptying the cache lets a photo changed since the last run show up. The date is taken once, so a
// read that crosses midnight still judges its rows against the same day.
void TfraReporteAsistencia::AntesDeLeer() {
  fotos_.clear();
  hoy_ = velora::now().date();
}

void TfraReporteAsistencia::CompletaFila(QVariantList& f) {
  velora::attendance::LineaRevision l;
  l.Fecha = f.value(iFecha_).toDate();
  l.Hoy = hoy_;
  l.conPlan = f.value(iConPlan_).toInt() > 0;
  // Zero already counts as a holiday and -1 does not. A null would convert to 0, so a day without
  // a holiday has to arrive as -1.
  l.festivo = f.value(iFestivo_).toInt() > -1;
  l.SE = f.value(iSE_).toString().trimmed();
  l.SA = f.value(iSS_).toString().trimmed();
  l.tipoDia = f.value(iTipoDia_).toInt();
  l.registros = f.value(iRegistros_).toInt();
  l.IATipo = f.value(iIA_).toInt();
  l.IBTipo = f.value(iIB_).toInt();
  l.ICTipo = f.value(iIC_).toInt();
  l.ClaveIncidenciaA = f.value(iClaveA_).toInt();
  const velora::attendance::EstadoLinea e = velora::attendance::EstadoDeLinea(l);
  // A day without a verdict gets a null rather than an empty text.
  f[iStatus_] = e.Status.isEmpty() ? QVariant() : QVariant(e.Status);
  f[iTipo_] = e.Tipo;
  f[iHoras_] = rep::HorasTrabajadas(f.value(iMinutos_));
  // Called for its side effect: the picture lands in the cache while the rows are read. With the
  // box off, a photo is read when the Foto field first asks for it.
  if (cbIncluirFoto->isChecked()) Foto(f.value(iClave_).toInt());
}

// A null result is cached as well, so an employee without a photo costs one lookup per run, not
// one per row. A picture that fails to encode as JPEG also stays null.
QVariant TfraReporteAsistencia::Foto(int AClaveEmpleado) {
  if (const auto it = fotos_.constFind(AClaveEmpleado); it != fotos_.constEnd()) return *it;
  QVariant foto;
  const QImage imagen = velora::employees::LeeFoto(ConexionPrincipal(), AClaveEmpleado, datos().contexto);
  if (!imagen.isNull()) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (imagen.save(&buffer, "JPEG", 90)) foto = bytes;
  }
  fotos_.insert(AClaveEmpleado, foto);
  return foto;
}

// Ticking the box warns and does nothing else: it stays ticked and the rows are not read again.
void TfraReporteAsistencia::cbIncluirFotoClick(bool checked) {
  if (checked)
    velora::ui::messageBox(QString::fromUtf8(kAvisoFoto), QStringLiteral("Velora"), velora::ui::Icon::Warning,
                           QMessageBox::Ok, QMessageBox::NoButton, this);
}
