/*
 * Fills the shared report frame with the incidence report: the constructor sets the fields, the
 * grid columns, one layout and the window's names, and the overrides supply the statement's head,
 * its order and its parameters. Rows end up in the frame's grid, and the cell painting reads its
 * colours back from the same row of that grid's model. The field list and the statement's head
 * come from separate functions, so a change to one has to be matched in the other.
 */
#include "reports/ReporteIncidencias.h"

#include <QSqlQuery>

#include "attendance/DayMinutes.h"
#include "attendance/ScheduleData.h"
#include "employees/Departamentos.h"
#include "platform/grid/Grid.h"
#include "platform/grid/RecordColorDelegate.h"
#include "reports/ColumnasReporte.h"
#include "reports/Consultas.h"

QPointer<TfraReporteIncidencias> fraReporteIncidencias;

namespace {

namespace rep = velora::reports;

std::vector<velora::grid::GridColumn> columnas() {
  rep::ColumnasGrid c;
  c.entero("Clave Empleado", "ClaveEmpleado");
  c.texto("Nombre ", "Nombre", 200);
  c.agrega("Fecha ", "FechaIncidencia", "cxEditRepositoryDate", 85);
  c.entero("Clave Incidencia", "ClaveIncidencia");
  c.texto("Desc. Corta", "DescripcionIncidenciaCorta", 80);
  c.texto("Descripción Incidencia", "DescripcionIncidencia", 160);
  c.texto("Incidencia ", "Incidencia", 60);
  c.texto("Tipo ", "Tipo", 80);
  c.memo("Observaciones ", "Observaciones").width = 200;
  c.organizacion();
  c.texto("Clave Plan", "ClavePlan", 70);
  c.texto("Descripción Plan", "DescripcionPlan", 150);
  // These six fields travel in the row only so that ColoresDeFila can read them by these names;
  // hidden, they do not clutter the table.
  for (const char* k : {"Red", "Green", "Blue", "FontRed", "FontGreen", "FontBlue"})
    c.agrega(k, k, "cxEditRepositoryLabel", 50).visible = false;
  return std::move(c.columnas);
}

}  // namespace

TfraReporteIncidencias::TfraReporteIncidencias(QWidget* parent)
    : TfraReporte({"fraReporteIncidencias", QStringLiteral("Reporte de Incidencias"),
                   QStringLiteral("ReporteIncidencias"), QStringLiteral("Velora Reporte de Incidencias"),
                   QStringLiteral("Reporte de Incidencias")},
                  parent) {
  fraReporteIncidencias = this;
  // This is a second name for the frame's own grid, not a new one; it has to be set before the
  // calls below that go through it.
  gcIncidencias = gcAsistencia;
  gcIncidencias->setObjectName(QStringLiteral("gcIncidencias"));
  PonCampos(rep::Campos(rep::ColumnasIncidencias()));
  gcIncidencias->setColumns(columnas());
  gcIncidencias->model().setEditable(QStringLiteral("Observaciones"), true);
  // The short description in the incidence type's colours.
  gcIncidencias->setFieldDelegate(
      QStringLiteral("DescripcionIncidenciaCorta"),
      new velora::grid::RecordColorDelegate(
          *gcIncidencias, [this](int record) { return ColoresDeFila(record); }, this));
  frxReport = AgregaReporte({}, -13, QStringLiteral(":/reports/ReporteIncidencias.vrl"));
  FormCreate();
  rep::NombraMenu(*PopupMenuImprimir, {{"mnuImprimir", "mnuDisenarReporte", "mnuReporteOriginal", "mnuArchivo"}});
}

// A missing colour value becomes 0 through toInt, so a line without catalogue colours still yields
// two colours built from zeros.
std::pair<QColor, QColor> TfraReporteIncidencias::ColoresDeFila(int record) const {
  const velora::grid::GridModel& m = gcIncidencias->model();
  const auto color = [&](const char* r, const char* g, const char* b) {
    return TfraDepartamentos::ColorDeBytes(m.value(record, QLatin1String(r)).toInt(),
                                           m.value(record, QLatin1String(g)).toInt(),
                                           m.value(record, QLatin1String(b)).toInt());
  };
  return {color("Red", "Green", "Blue"), color("FontRed", "FontGreen", "FontBlue")};
}

QString TfraReporteIncidencias::Cabeza() const { return rep::CabezaIncidencias(); }
QString TfraReporteIncidencias::Orden() const { return rep::OrdenIncidencias(); }

void TfraReporteIncidencias::AsignaParametros(QSqlQuery& query, const QDate& FechaINI, const QDate& FechaFIN) const {
  // Every time of day of the range's dates.
  query.bindValue(QStringLiteral(":FechaINI"), velora::attendance::ValorFechaHora(FechaSinZona(FechaINI)));
  // The upper bound is built from the day after FechaFIN: a range of 1 to 15 March binds 16 March,
  // so an incidence of 15 March at 18:30 still lies before it.
  query.bindValue(QStringLiteral(":FechaSiguiente"),
                  velora::attendance::ValorFechaHora(FechaSinZona(FechaFIN.addDays(1))));
  filtro.Asigna(query);
}
