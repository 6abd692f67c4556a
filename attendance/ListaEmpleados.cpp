/*
 * Reads the employees that match a filter, with codes turned into words, and shows them in a grid
 * whose rows can be ticked. LeeListaEmpleados fills a Filas from the database, LlenaListaEmpleados
 * moves it into the grid model behind the caller's own leading columns, and MarcaTodos and
 * Marcados set and collect the ticks. The parts are tied by field names: the SELECT's names and
 * aliases must agree with ColumnasListaEmpleados, and ticking works only when the caller put "Sel"
 * among the leading fields.
 */
#include "attendance/ListaEmpleados.h"

#include <QSignalBlocker>
#include <QSqlQuery>

#include "platform/grid/EditRepository.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"

namespace velora::attendance {
namespace {
// Field name of the tick column, which isn't read from the database but added in
// LlenaListaEmpleados.
const QString kSel = QStringLiteral("Sel");
}

// The filter's conditions come straight after "Where", so Condiciones has to yield a complete
// condition even for a filter that restricts nothing. The "E." prefix is needed because key
// columns such as ClaveDepartamento exist in the joined tables too. Outer joins keep an employee
// whose department, post or plan has no catalogue row; its description is then null. On failure
// the text goes to *error and the result is false.
bool LeeListaEmpleados(QSqlDatabase db, const employees::EmployeeFilter& filtro, employees::Filas* out,
                       QString* error) {
  QSqlQuery q(db);
  // Has to be set before the query runs. The rows are read once from first to last, so the driver
  // needn't keep them for moving back.
  q.setForwardOnly(true);
  // A Case of text literals comes back as CHAR, blank-padded to its longest
  // text: trimmed, so the grid and its exports get the bare words.
  const QString sql =
      QStringLiteral(
          "Select E.ClaveEmpleado, E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno as NombreCompleto, "
          "E.Nombre, E.ApellidoPaterno, E.ApellidoMaterno, E.ClaveRegla, RM.DescripcionRegla, "
          "Trim(Case E.TipoNomina When 0 Then 'Semanal' When 1 Then 'Quincenal' When 2 Then 'Mensual' When 3 Then "
          "'Catorcenal' Else 'Especial' End) as TipoNominaTexto, "
          "Trim(Case E.TipoContrato When 0 Then 'Base o Permanente' When 1 Then 'Temporal o Eventual' When 2 Then "
          "'Honorarios' Else 'Otro' End) as TipoContratoTexto, "
          "Trim(Case E.TipoRelacion When 0 Then 'Sindicalizado' When 1 Then 'Confianza' Else 'Externo' End) as "
          "TipoRelacionTexto, E.Salario, E.ClaveDepartamento, D.DescripcionDepartamento, E.ClavePuesto, "
          "P.DescripcionPuesto, E.ClaveSucursal, S.DescripcionSucursal, E.ClaveCentroDeCosto, "
          "C.DescripcionCentroDeCosto, E.ClavePlan, PA.DescripcionPlan, E.RFC, E.CURP, E.SeguroSocial, E.Referencia, "
          "Trim(Case When E.Sexo = 'M' Then 'Masculino' Else 'Femenino' End) as SexoTexto, "
          "Trim(Case E.Status When 0 Then 'Alta' When 1 Then 'Baja Temporal' When 2 Then 'Baja' End) as StatusTexto, "
          "E.TelefonoCasa, E.TelefonoCelular, E.EMail, E.FechaDeContratacion "
          "From Empleados E Left Outer Join Departamentos D On (D.ClaveDepartamento = E.ClaveDepartamento) "
          "Left Outer Join Puestos P On (P.ClavePuesto = E.ClavePuesto) "
          "Left Outer Join CentrosDeCosto C On (C.ClaveCentroDeCosto = E.ClaveCentroDeCosto) "
          "Left Outer Join Sucursales S On (S.ClaveSucursal = E.ClaveSucursal) "
          "Left Outer Join ReglaVacacionalMaestro RM On (RM.ClaveRegla = E.ClaveRegla) "
          "Left Outer Join PlanAsistenciaMaestro PA On (PA.ClavePlan = E.ClavePlan) Where ") +
      filtro.Condiciones(QStringLiteral("E.")) + QStringLiteral(" Order By E.ClaveEmpleado");
  if (!q.prepare(sql)) {
    *error = employees::TextoError(q);
    return false;
  }
  // Values are bound after prepare, since Qt ties them to the prepared statement, and they come
  // from the same filtro that wrote the conditions.
  filtro.Asigna(q);
  if (!q.exec()) {
    *error = employees::TextoError(q);
    return false;
  }
  return employees::LeeFilas(q, out, error);
}

// Pairs each caption with the field it shows. The separate name parts and FechaDeContratacion are
// read by the query but get no column here.
std::vector<grid::GridColumn> ColumnasListaEmpleados() {
  const char* const c[][2] = {{"Clave Empleado", "ClaveEmpleado"},
                              {"Nombre ", "NombreCompleto"},
                              {"Clave Regla", "ClaveRegla"},
                              {"Descripción Regla Vacacional", "DescripcionRegla"},
                              {"Tipo Nómina", "TipoNominaTexto"},
                              {"Tipo Contrato", "TipoContratoTexto"},
                              {"Tipo Relación", "TipoRelacionTexto"},
                              {"Salario ", "Salario"},
                              {"Clave Departamento", "ClaveDepartamento"},
                              {"Descripción Departamento", "DescripcionDepartamento"},
                              {"Clave Puesto", "ClavePuesto"},
                              {"Descripción Puesto", "DescripcionPuesto"},
                              {"Clave Sucursal", "ClaveSucursal"},
                              {"Descripción Sucursal", "DescripcionSucursal"},
                              {"Clave Centro de Costo", "ClaveCentroDeCosto"},
                              {"Descripción Centro de Costo", "DescripcionCentroDeCosto"},
                              {"Clave Plan", "ClavePlan"},
                              {"Descripción Plan", "DescripcionPlan"},
                              {"RFC ", "RFC"},
                              {"CURP ", "CURP"},
                              {"Seguro Social", "SeguroSocial"},
                              {"Referencia ", "Referencia"},
                              {"Sexo ", "SexoTexto"},
                              {"Status ", "StatusTexto"},
                              {"Teléfono Casa", "TelefonoCasa"},
                              {"Teléfono Celular", "TelefonoCelular"},
                              {"eMail", "EMail"}};
  std::vector<grid::GridColumn> out;
  // Captions carry accents and need UTF-8 decoding; the field names are plain ASCII, for which
  // Latin-1 gives the same text.
  for (const auto& col : c) out.push_back({QString::fromUtf8(col[0]), QString::fromLatin1(col[1]), true, 90});
  return out;
}

// Each row is built as the leading values followed by the read ones, in the order of the field
// list set below. With delante holding just "Sel", position 0 is an unticked false and
// ClaveEmpleado moves to position 1. Other leading fields start as empty text.
void LlenaListaEmpleados(grid::Grid& grid, employees::Filas&& filas, const QStringList& delante) {
  std::vector<grid::GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  for (QVariantList& f : filas.filas) {
    QVariantList valores;
    for (const QString& d : delante) valores << (d == kSel ? QVariant(false) : QVariant(QString()));
    // Appends the row's values one by one, not as a single nested list, so positions stay in step
    // with the fields.
    valores << f;
    rows.push_back({std::move(valores), {}, {}});
  }
  grid.model().setFields(delante + filas.campos);
  grid.model().setRows(std::move(rows));
  // Widths follow what was read: a name is never cut at the column's edge.
  grid.fitColumnsToContents();
}

// Walks the rows of the view, so a model row that the view doesn't show keeps its tick as it was.
// Without a "Sel" field nothing happens.
void MarcaTodos(grid::Grid& grid, bool marcado) {
  grid::GridModel& m = grid.model();
  const int sel = m.fieldIndex(kSel);
  if (sel < 0) return;
  {
    // Keeps the model from signalling once per row; the block ends before refresh, which redraws
    // the grid a single time.
    const QSignalBlocker quieto(&m);
    for (int v = 0; v < grid.viewRowCount(); ++v)
      if (const int r = grid.sourceRow(v); r >= 0) m.setValue(r, sel, marcado);
  }
  grid.refresh();
}

// Walks the model and not the view, so a ticked row counts even when the view doesn't show it, and
// the keys come in model order. If either field is missing the loop never starts and the list is
// empty.
std::vector<int> Marcados(const grid::Grid& grid) {
  const grid::GridModel& m = grid.model();
  const int sel = m.fieldIndex(kSel), clave = m.fieldIndex(QStringLiteral("ClaveEmpleado"));
  std::vector<int> out;
  for (int r = 0; sel >= 0 && clave >= 0 && r < m.count(); ++r)
    if (grid::EditorItem::checked(m.value(r, sel))) out.push_back(m.value(r, clave).toInt());
  return out;
}

}  // namespace velora::attendance
