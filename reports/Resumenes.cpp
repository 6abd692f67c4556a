/*
 * Builds the four summary windows, whose grids all start with the employee's key and name. A
 * shared base, TfrmResumen, takes the kind of summary and its columns, adapts the inherited report
 * frame, and notes which fields arrive in minutes so that CompletaFila can turn them into hours.
 * Two windows add a check box whose state goes into the statement through Opcion. Each constructor
 * therefore sets its global pointer, creates its box if it has one, and calls Abre last.
 */
#include "reports/Resumenes.h"

#include <QCheckBox>
#include <QSqlQuery>
#include <QToolButton>

#include "attendance/DayMinutes.h"
#include "attendance/ScheduleData.h"
#include "platform/Textos.h"
#include "platform/widgets/TopBar.h"
#include "reports/ColumnasReporte.h"

// Set by each constructor to the newest window and cleared by QPointer when that window is
// destroyed.
QPointer<TfrmResumenTiempoLaborado> frmResumenTiempoLaborado;
QPointer<TfrmResumenPuntualidad> frmResumenPuntualidad;
QPointer<TfrmResumenTiempoExtra> frmResumenTiempoExtra;
QPointer<TfrmResumenIncidencias> frmResumenIncidencias;

namespace velora::reports {
namespace {

// The employee's key and name lead every grid; the name column has no
// caption of its own and so shows its field's name. The other columns are
// centred labels.
ColumnasGrid empleado() {
  // Returns a fresh builder by value, so each grid appends to its own list.
  ColumnasGrid c;
  c.entero("Clave Empleado", "ClaveEmpleado", 80);
  c.texto("Nombre", "Nombre", 260);
  return c;
}
void etiqueta(ColumnasGrid& c, const char* caption, const char* campo, int ancho = 110) {
  // The editor is chosen by its repository name. A column that gives no width gets 110.
  c.agrega(caption, campo, "cxEditRepositoryLabel", ancho);
}

std::vector<grid::GridColumn> columnasTiempoLaborado() {
  ColumnasGrid c = empleado();
  // The caption speaks of hours while the field is named for minutes: CompletaFila converts the
  // value in the row for the fields that CamposEnMinutos lists.
  etiqueta(c, "Total de Horas Laboradas", "MinutosTrabajados");
  etiqueta(c, "% de Horas Laboradas", "PorCienMinutosTrabajados");
  return std::move(c.columnas);
}

std::vector<grid::GridColumn> columnasPuntualidad() {
  ColumnasGrid c = empleado();
  etiqueta(c, "Número de Retardos", "Retardos");
  // The percentage columns are separate fields of the select; nothing is worked out in the grid.
  etiqueta(c, "Total de horas de retardo", "Horas");
  etiqueta(c, "% de horas de retardo", "PorCienHoras");
  return std::move(c.columnas);
}

std::vector<grid::GridColumn> columnasTiempoExtra() {
  ColumnasGrid c = empleado();
  etiqueta(c, "Total de horas de Extra", "TiempoExtraAutorizado");
  etiqueta(c, "% de Horas Extra", "PorCienTiempoExtraAutorizado");
  return std::move(c.columnas);
}

std::vector<grid::GridColumn> columnasIncidencias() {
  ColumnasGrid c = empleado();
  // The first three set their own widths of 80, 90 and 200; the count keeps the default 110.
  etiqueta(c, "Clave Incidencia", "ClaveIncidencia", 80);
  etiqueta(c, "Desc. Corta", "DescripcionIncidenciaCorta", 90);
  etiqueta(c, "Descripción Incidencia", "DescripcionIncidencia", 200);
  etiqueta(c, "Número de Incidencias", "NumIncidencias");
  return std::move(c.columnas);
}

}  // namespace

TfrmResumen::TfrmResumen(Resumen resumen, DatosVentana datos, int clave, const QString& layout,
                         std::vector<grid::GridColumn> columnas, QWidget* parent)
    : TfraReporte(std::move(datos), parent), resumen_(resumen) {
  // These settings of the inherited frame have to be in place before Abre runs FormCreate.
  conGuardaDePeriodo = false;
  viaDialogos = velora::ui::Via::Form;
  // Takes the field names with a fixed false, since the window's check box is not created until
  // this constructor has ended. The names and their order must therefore hold whichever way the
  // box is set.
  const QStringList campos = Campos(ColumnasResumen(resumen, false));
  PonCampos(campos);
  // Keeps positions, not names, so rows must follow the order of campos. A name that is not found
  // is stored as -1 and skipped later.
  for (const QString& m : CamposEnMinutos(resumen)) minutos_.push_back(int(campos.indexOf(m)));
  gcAsistencia->setColumns(std::move(columnas));
  // No click handler: the menu drops from the arrow alone.
  cxButton1 = btnImprimir;
  // cxButton1 and btnImprimir are one and the same button; after this, a search by object name
  // finds it only as "cxButton1".
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  cxButton1->setToolTip(QStringLiteral("Exporta HTML"));
  disconnect(cxButton1, &QToolButton::clicked, this, &TfraReporte::btnImprimirClick);
  frxReport = AgregaReporte({}, clave, layout);
}

// The box belongs to the window and starts unchecked, so the first read runs with the option off.
// Call this before Abre.
QCheckBox* TfrmResumen::AgregaOpcion(const char* nombre, const QString& texto) {
  auto* caja = new QCheckBox(texto, this);
  caja->setObjectName(QLatin1String(nombre));
  caja->setLayoutDirection(Qt::RightToLeft);  // the text before the box
  barra->addWidget(caja);
  return caja;
}

// Must come after AgregaOpcion in the windows that have a box: building the statement calls
// Opcion, which reads the box through its pointer.
void TfrmResumen::Abre() {
  FormCreate();
  NombraMenu(*PopupMenuImprimir, {{"mnuImprimir", "mnuDisenarReporte", "mnuReporteOriginal", "mnuArchivo"}});
}

// The option is read anew each time the statement is built, so a changed box counts from the next
// one on.
QString TfrmResumen::Cabeza() const { return CabezaResumen(resumen_, Opcion()); }
QString TfrmResumen::Orden() const { return OrdenResumen(resumen_); }

void TfrmResumen::AsignaParametros(QSqlQuery& query, const QDate& FechaINI, const QDate& FechaFIN) const {
  // The incidence summary keeps the inherited binding and leaves here, so neither :FechaSiguiente
  // nor the filter is bound a second time below.
  if (resumen_ == Resumen::Incidencias) {
    TfraReporte::AsignaParametros(query, FechaINI, FechaFIN);
    return;
  }
  // Every planned entry of the range's days, midnight of the first included.
  query.bindValue(QStringLiteral(":FechaINI"), velora::attendance::ValorFechaHora(FechaSinZona(FechaINI)));
  // The upper bound is the midnight after the last day, so that times during that day fall before
  // it: for a range ending on 31 March it is 1 April at 00:00, and an entry at 22:30 on the 31st
  // lies below it.
  query.bindValue(QStringLiteral(":FechaSiguiente"),
                  velora::attendance::ValorFechaHora(FechaSinZona(FechaFIN.addDays(1))));
  filtro.Asigna(query);
}

void TfrmResumen::CompletaFila(QVariantList& fila) {
  // Replaces the minutes in place, so it must run just once per row; a second pass would treat
  // hours as minutes. A null stays null and is not turned into zero hours.
  for (int i : minutos_)
    if (i >= 0 && i < fila.size() && !fila[i].isNull()) fila[i] = MinutosAHoras(fila[i].toLongLong());
}

}  // namespace velora::reports

using velora::reports::DatosVentana;
using velora::reports::Resumen;

TfrmResumenTiempoLaborado::TfrmResumenTiempoLaborado(QWidget* parent)
    : TfrmResumen(Resumen::TiempoLaborado,
                  {"frmResumenTiempoLaborado", QStringLiteral("Resumen de Tiempo Laborado"),
                   QStringLiteral("ResumenTiempoLaborado"), QStringLiteral("Velora Reporte de Tiempo Laborado"),
                   QStringLiteral("Consultar Registros")},
                  -15, QStringLiteral(":/reports/ResumenTiempoLaborado.vrl"),
                  velora::reports::columnasTiempoLaborado(), parent) {
  frmResumenTiempoLaborado = this;
  // Has to precede Abre, because Opcion below reads this pointer unchecked.
  cbDescontarRetardos = AgregaOpcion("cbDescontarRetardos", QStringLiteral("DescontarRetardos: "));
  Abre();
}

bool TfrmResumenTiempoLaborado::Opcion() const { return cbDescontarRetardos->isChecked(); }

TfrmResumenPuntualidad::TfrmResumenPuntualidad(QWidget* parent)
    : TfrmResumen(Resumen::Puntualidad,
                  {"frmResumenPuntualidad", QStringLiteral("Resumen de Puntualidad"),
                   QStringLiteral("ResumenPuntualidad"), QStringLiteral("Velora Resumen de Puntualidad"),
                   QStringLiteral("Reporte Puntualidad")},
                  -10, QStringLiteral(":/reports/ResumenPuntualidad.vrl"), velora::reports::columnasPuntualidad(),
                  parent) {
  frmResumenPuntualidad = this;
  // Same order as in the worked-time window: the box first, then the first read that depends on
  // it.
  cbSinTolerancia = AgregaOpcion("cbSinTolerancia", QStringLiteral("Sin Tolerancia: "));
  Abre();
}

bool TfrmResumenPuntualidad::Opcion() const { return cbSinTolerancia->isChecked(); }

TfrmResumenTiempoExtra::TfrmResumenTiempoExtra(QWidget* parent)
    : TfrmResumen(Resumen::TiempoExtra,
                  {"frmResumenTiempoExtra", QStringLiteral("Resumen de Tiempo Extra"),
                   QStringLiteral("ResumenTiempoExtra"), QStringLiteral("Velora Reporte de Tiempo Extra"),
                   QStringLiteral("Reporte de Tiempo Extra")},
                  -11, QStringLiteral(":/reports/ResumenTiempoExtra.vrl"), velora::reports::columnasTiempoExtra(),
                  parent) {
  // No check box here, and Opcion is not redefined, so the base's answer goes into the statement.
  frmResumenTiempoExtra = this;
  Abre();
}

TfrmResumenIncidencias::TfrmResumenIncidencias(QWidget* parent)
    : TfrmResumen(Resumen::Incidencias,
                  {"frmResumenIncidencias", QStringLiteral("Resumen de Incidencias"),
                   QStringLiteral("ResumenIncidencias"), QStringLiteral("Velora Reporte de Incidencias"),
                   QStringLiteral("Reporte de Incidencias")},
                  -12, QStringLiteral(":/reports/ResumenIncidencias.vrl"), velora::reports::columnasIncidencias(),
                  parent) {
  frmResumenIncidencias = this;
  // A second name for the inherited grid, not a second grid. The object name changes with it, and
  // before Abre, so a search for "gcAsistencia" no longer finds it.
  gcIncidencias = gcAsistencia;
  gcIncidencias->setObjectName(QStringLiteral("gcIncidencias"));
  Abre();
}
