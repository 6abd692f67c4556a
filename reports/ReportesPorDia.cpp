/*
 * Builds the four per-day report windows on one shared base. Small helpers append runs of columns
 * to a ColumnasGrid, and one function per report strings them together in its own order. The base
 * constructor takes the finished list, works out which punch fields depend on which status fields,
 * and registers the print layout. Each window's constructor then publishes itself in its global
 * pointer and calls Abre last, so that whatever the statement depends on, such as the kind list of
 * the incomplete-days window, already exists. Rows pass through CompletaFila, which blanks the
 * punches that were not made.
 */
#include "reports/ReportesPorDia.h"

#include <QComboBox>
#include <QLabel>

#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"
#include "reports/ColumnasReporte.h"
#include "reports/ReportUnits.h"

// Each constructor stores its own window here, so a second instance replaces the first. A QPointer
// turns null by itself when its window is destroyed, so test it before use.
QPointer<TfraReportePuntualidad> fraReportePuntualidad;
QPointer<TfraReporteTiempoExtra> fraReporteTiempoExtra;
QPointer<TfraReporteTiempoLaborado> fraReporteTiempoLaborado;
QPointer<TfraReporteDiasIncompletos> fraReporteDiasIncompletos;

namespace velora::reports {
namespace {

// The columns every per-day grid has, in the pieces the four arrange
// differently.
void fechas(ColumnasGrid& c) {
  // Both columns read the same field, Fecha: one as a date, the other as the day, which starts
  // hidden.
  c.fecha("Calendario", "Fecha");
  c.dia("Día", "Fecha").visible = false;
}
void entradaSalida(ColumnasGrid& c) {
  c.checada("Entrada", "RegistroEntrada");
  c.checada("Salida", "RegistroSalida");
}
void comida(ColumnasGrid& c) {
  c.checada("Comida Inicio", "RegistroEntradaComida");
  c.checada("Comida Fin", "RegistroSalidaComida");
}
void retardo(ColumnasGrid& c) {
  c.duracion("Retardo", "Retardo");
  c.duracion("Tolerancia", "Tolerancia");
}
void incidenciasCortas(ColumnasGrid& c) {
  // These show the short descriptions; the incidence columns added by cola come on top of them.
  c.texto("Incidencia A", "DescripcionIncidenciaCortaA", 80);
  c.texto("Incidencia B", "DescripcionIncidenciaCortaB", 80);
  c.texto("Incidencia C", "DescripcionIncidenciaCortaC", 80);
}
void cola(ColumnasGrid& c) {
  c.planeados();
  c.incidencias();
  c.estados();
  c.tiposIncidencia();
  c.entero("Núm. Asistencia", "NumAsistencia").visible = false;
}
void empleado(ColumnasGrid& c, bool agrupa) {
  // The reference points at the column just added. Finish with it before adding another column,
  // since growing the list may move its elements.
  grid::GridColumn& e = c.texto("Empleado ", "Empleado", 200);
  e.visible = false;
  // Group level 0 makes the employee the outermost grouping. Without it the column is merely
  // hidden and the rows start ungrouped.
  if (agrupa) e.groupIndex = 0;
}
// A group total of whole minutes under a duration column.
void totalBajo(grid::GridColumn& columna, const char* campo) {
  // The total does not add up the field the column shows. It sums campo, a field of whole minutes,
  // and formats only the result: in the worked-time grid, rows of 480 and 450 in MinutosTrabajados
  // give 930, which TextoDuracion turns into the text under "Tiempo Trabajado".
  columna.groupSum = true;
  columna.sumField = QLatin1String(campo);
  columna.sumText = [](const QVariant& v) { return TextoDuracion(v); };
}
void minutosExtra(ColumnasGrid& c) {
  // The plain minute fields that the two overtime totals add up, shown as numbers.
  c.entero("Minutos Extra", "MinutosExtra");
  c.entero("Minutos Extra Autorizados", "MinutosExtraAutorizados");
}

std::vector<grid::GridColumn> columnasPuntualidad() {
  ColumnasGrid c;
  fechas(c);
  c.entero("Clave Empleado", "ClaveEmpleado");
  c.texto("Nombre", "Nombre", 200);
  c.texto("Status Puntualidad", "StatusPuntualidad", 90);
  // Entry and exit are added one by one here, not through entradaSalida, because the delay columns
  // stand between them.
  c.checada("Entrada", "RegistroEntrada");
  retardo(c);
  c.checada("Salida", "RegistroSalida");
  c.duracion("Tiempo Trabajado", "MinutosTrabajados");
  incidenciasCortas(c);
  comida(c);
  c.duracion("Tiempo de Comida", "MinutosDeComida");
  c.entero("Clave Horario", "ClaveHorario");
  c.horario();
  cola(c);
  // The list is a member of a local object, so a plain return would copy it; std::move hands it
  // over instead.
  return std::move(c.columnas);
}

std::vector<grid::GridColumn> columnasTiempoExtra() {
  ColumnasGrid c;
  fechas(c);
  // The rows are grouped by this column, and the key and name columns that follow start hidden.
  empleado(c, true);
  c.entero("Clave Empleado", "ClaveEmpleado").visible = false;
  c.texto("Nombre", "Nombre", 200).visible = false;
  entradaSalida(c);
  totalBajo(c.duracion("Tiempo Extra", "TiempoExtra"), "MinutosExtra");
  totalBajo(c.duracion("Tiempo Extra Autorizado", "TiempoExtraAutorizado"), "MinutosExtraAutorizados");
  c.duracion("Tiempo Trabajado", "MinutosTrabajados");
  c.hora("Horario Entrada", "Entrada");
  c.hora("Horario Salida", "Salida");
  retardo(c);
  incidenciasCortas(c);
  comida(c);
  c.duracion("Tiempo de Comida", "MinutosDeComida");
  c.entero("Clave Horario", "ClaveHorario");
  c.hora("Horario Entrada Comida", "EntradaComida");
  c.hora("Horario Salida Comida", "SalidaComida");
  cola(c);
  minutosExtra(c);
  return std::move(c.columnas);
}

std::vector<grid::GridColumn> columnasTiempoLaborado() {
  ColumnasGrid c;
  fechas(c);
  c.entero("Clave Empleado", "ClaveEmpleado").visible = false;
  c.texto("Nombre", "Nombre", 200).visible = false;
  empleado(c, true);
  entradaSalida(c);
  // The shown field and the summed field differ in both totals: TiempoTrabajado with
  // MinutosTrabajados, TiempoEntreChecadas with MinutosEntreChecadas. The summed ones also close
  // the grid as plain numbers.
  totalBajo(c.duracion("Tiempo Trabajado", "TiempoTrabajado"), "MinutosTrabajados");
  totalBajo(c.duracion("Tiempo Entre Checadas", "TiempoEntreChecadas"), "MinutosEntreChecadas");
  retardo(c);
  c.duracion("Tiempo Extra", "TiempoExtra");
  c.duracion("Tiempo Extra Autorizado", "TiempoExtraAutorizado");
  incidenciasCortas(c);
  comida(c);
  c.duracion("Tiempo de Comida", "MinutosDeComida");
  c.entero("Clave Horario", "ClaveHorario");
  c.horario();
  cola(c);
  c.entero("Minutos Entre Checadas", "MinutosEntreChecadas");
  c.entero("Minutos Trabajados", "MinutosTrabajados");
  return std::move(c.columnas);
}

std::vector<grid::GridColumn> columnasDiasIncompletos() {
  ColumnasGrid c;
  fechas(c);
  c.entero("Clave Empleado", "ClaveEmpleado");
  c.texto("Nombre", "Nombre", 200);
  // Passing false leaves the grid flat, so the key and name stay visible on each row, unlike in
  // the two grids grouped by employee.
  empleado(c, false);
  entradaSalida(c);
  comida(c);
  retardo(c);
  c.horario();
  incidenciasCortas(c);
  c.duracion("Tiempo Trabajado", "MinutosTrabajados");
  // Totals once the user groups the view.
  totalBajo(c.duracion("Tiempo Extra", "TiempoExtra"), "MinutosExtra");
  totalBajo(c.duracion("Tiempo Extra Autorizado", "TiempoExtraAutorizado"), "MinutosExtraAutorizados");
  c.duracion("Tiempo de Comida", "MinutosDeComida");
  c.entero("Clave Horario", "ClaveHorario");
  cola(c);
  minutosExtra(c);
  return std::move(c.columnas);
}

}  // namespace

// Runs before the derived window's own constructor body, so nothing here may depend on that
// window's controls. A virtual call made at this point would also reach this class's
// TipoIncompleto and get -1.
TfraReportePorDia::TfraReportePorDia(PorDia reporte, DatosVentana datos, int clave, const QString& layout,
                                     std::vector<grid::GridColumn> columnas, QWidget* parent)
    : TfraReporte(std::move(datos), parent), reporte_(reporte) {
  // The positions found below are only right while rows carry their values in this same order,
  // which is why one list serves both PonCampos and the lookups.
  const QStringList campos = Campos(ColumnasPorDia(reporte));
  PonCampos(campos);
  // Each suffix gives a pair of positions: "EntradaComida" pairs RegistroEntradaComida with
  // StatusEntradaComida. A name that is not in the list gives -1.
  for (const char* p : {"Entrada", "Salida", "EntradaComida", "SalidaComida"})
    checadas_.emplace_back(int(campos.indexOf(QStringLiteral("Registro") + QLatin1String(p))),
                           int(campos.indexOf(QStringLiteral("Status") + QLatin1String(p))));
  gcAsistencia->setColumns(std::move(columnas));
  frxReport = AgregaReporte({}, clave, layout);
}

// Called from the final constructors and not from the base one, because only there does the
// virtual TipoIncompleto reach the window's own version.
void TfraReportePorDia::Abre() {
  FormCreate();
  NombraMenu(*PopupMenuImprimir, {{"mnuImprimir", "mnuDisenarReporte", "mnuReporteOriginal", "mnuArchivo"}});
}

// Asks for the kind each time the statement is built, so the choice standing at that moment
// counts. Windows without a list pass -1.
QString TfraReportePorDia::Cabeza() const { return CabezaPorDia(reporte_, TipoIncompleto()); }
QString TfraReportePorDia::Orden() const { return OrdenPorDia(); }

void TfraReportePorDia::CompletaFila(QVariantList& fila) {
  // A punch whose slot was not punched shows nothing.
  for (const auto& [registro, status] : checadas_)
    if (fila.value(status).toString().trimmed() == QLatin1String("N")) fila[registro] = QVariant();
}

}  // namespace velora::reports

using velora::reports::DatosVentana;
using velora::reports::PorDia;

// The column list is built while the base's arguments are evaluated, before any part of the window
// exists, so the column functions can use nothing but their own data.
TfraReportePuntualidad::TfraReportePuntualidad(QWidget* parent)
    : TfraReportePorDia(PorDia::Puntualidad,
                        {"fraReportePuntualidad", QStringLiteral("Reporte de Puntualidad"),
                         QStringLiteral("ReportePuntualidad"), QStringLiteral("Velora Reporte de Puntualidad"),
                         QStringLiteral("Reporte Puntualidad")},
                        -7, QStringLiteral(":/reports/ReportePuntualidad.vrl"), velora::reports::columnasPuntualidad(),
                        parent) {
  fraReportePuntualidad = this;
  Abre();
}

// Same steps as the punctuality window; the employee grouping and group totals come entirely from
// the column list passed here.
TfraReporteTiempoExtra::TfraReporteTiempoExtra(QWidget* parent)
    : TfraReportePorDia(PorDia::TiempoExtra,
                        {"fraReporteTiempoExtra", QStringLiteral("Reporte de Tiempo Extra"),
                         QStringLiteral("ReporteTiempoExtra"), QStringLiteral("Velora Reporte de Tiempo Extra"),
                         QStringLiteral("Reporte de Tiempo Extra")},
                        -8, QStringLiteral(":/reports/ReporteTiempoExtra.vrl"), velora::reports::columnasTiempoExtra(),
                        parent) {
  fraReporteTiempoExtra = this;
  Abre();
}

// Adds no controls of its own either, so Abre can follow as soon as the global pointer is set.
TfraReporteTiempoLaborado::TfraReporteTiempoLaborado(QWidget* parent)
    : TfraReportePorDia(PorDia::TiempoLaborado,
                        {"fraReporteTiempoLaborado", QStringLiteral("Reporte de Tiempo Laborado"),
                         QStringLiteral("ReporteTiempoLaborado"), QStringLiteral("Velora Reporte de Tiempo Laborado"),
                         QStringLiteral("Consultar Registros")},
                        -14, QStringLiteral(":/reports/ReporteTiempoLaborado.vrl"),
                        velora::reports::columnasTiempoLaborado(), parent) {
  fraReporteTiempoLaborado = this;
  Abre();
}

TfraReporteDiasIncompletos::TfraReporteDiasIncompletos(QWidget* parent)
    : TfraReportePorDia(PorDia::DiasIncompletos,
                        {"fraReporteDiasIncompletos", QString::fromUtf8("Días Incompletos"),
                         QStringLiteral("ReporteDiasIncompletos"), QString::fromUtf8("Velora Reporte de Dás Incompletos"),
                         QString::fromUtf8("Reporte de Dás Incompletos")},
                        -29, QStringLiteral(":/reports/ReporteDiasIncompletos.vrl"),
                        velora::reports::columnasDiasIncompletos(), parent) {
  fraReporteDiasIncompletos = this;
  // The list must exist before Abre, because TipoIncompleto reads cbTipo without a null check.
  cbTipo = new QComboBox(this);
  cbTipo->setObjectName(QStringLiteral("cbTipo"));
  // The position is the value handed to CabezaPorDia: 0 for the entry, 1 for the exit, 2 for the
  // start of the meal, 3 for its end. Reordering or inserting items changes which days a choice
  // selects.
  cbTipo->addItems({QStringLiteral("Falta Entrada"), QStringLiteral("Falta Salida"),
                    QStringLiteral("Falta Inicio de Comida"), QStringLiteral("Falta Final de Comida")});
  // Opens on "Falta Salida"; a filled combo box would otherwise stand at its first item. Set
  // before Abre so that the first read already uses it.
  cbTipo->setCurrentIndex(1);
  auto* etiqueta = new QLabel(QStringLiteral("Tipo:  "), this);
  etiqueta->setBuddy(cbTipo);
  barra->addWidget(etiqueta);
  barra->addWidget(cbTipo);
  Abre();
}

// Returns 0 to 3 for the four items; Qt gives -1 when nothing is selected, the same value the base
// uses for no kind.
int TfraReporteDiasIncompletos::TipoIncompleto() const { return cbTipo->currentIndex(); }
