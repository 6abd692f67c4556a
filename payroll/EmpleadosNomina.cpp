/*
 * Reads a prepared query into a grid and builds the employee tab that uses it. On the tab, the
 * filter buttons hand the shared filter to a dialog and then reload, while the refresh button
 * reloads with the filter as it stands. A reload needs an open main connection, turns the filter
 * into conditions, binds its values and passes the query to the reader. Rows are collected in full
 * before the grid is touched, so a failed read leaves the earlier list on screen.
 */
#include "payroll/EmpleadosNomina.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/ScheduleData.h"
#include "attendance/FiltrosDeVentana.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "payroll/DatosNOI.h"
#include "platform/Bitacora.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"

namespace velora::payroll {

// The caller prepares and binds q; this function executes it. *error is written on failure only,
// and error must not be null.
bool LeeEnGrid(QSqlQuery& q, velora::grid::Grid& grid, QString* error, Lectura lectura) {
  const bool columnasDelResultado = lectura == Lectura::TablaNOI;
  // Rows are visited once, from first to last, so the driver need not keep them for going back; it
  // has to be set before exec().
  q.setForwardOnly(true);
  if (!q.exec()) {
    *error = q.lastError().text();
    return false;
  }
  // The record describes the columns even when there are no rows, so an empty result still sets up
  // the grid's fields.
  const QSqlRecord r = q.record();
  QStringList campos;
  std::vector<bool> fechas;
  for (int i = 0; i < r.count(); ++i) {
    campos << r.fieldName(i);
    fechas.push_back(r.field(i).metaType().id() == QMetaType::QDateTime);
  }
  std::vector<velora::grid::GridModel::Row> filas;
  while (q.next()) {
    QVariantList fila;
    fila.reserve(r.count());
    for (int i = 0; i < r.count(); ++i) {
      QVariant v = q.value(i);
      // Time stamps as stored (wall clock), whatever the machine's zone.
      if (fechas[size_t(i)] && !v.isNull()) v = velora::attendance::FechaHoraDe(v);
      // A fixed-length text arrives padded (by up to four blanks a
      // character through a UTF8 attachment); its value ends before them.
      if (columnasDelResultado && v.typeId() == QMetaType::QString) {
        QString t = v.toString();
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == QLatin1Char(' ')) --n;
        t.truncate(n);
        v = t;
      }
      fila << v;
    }
    filas.push_back({std::move(fila), {}, {}});
  }
  // next() returns false both at the end and on a read error, so the error has to be checked here
  // or a partial list would pass for a complete one.
  if (q.lastError().isValid()) {
    *error = q.lastError().text();
    return false;
  }
  // Case is ignored because a database may report unquoted names in capitals, CLAVEEMPLEADO for
  // ClaveEmpleado. Order counts, since the cells of a row are stored by position.
  const QStringList& actuales = grid.model().fields();
  bool iguales = actuales.size() == campos.size();
  for (qsizetype i = 0; iguales && i < campos.size(); ++i)
    iguales = actuales.at(i).compare(campos.at(i), Qt::CaseInsensitive) == 0;
  if (columnasDelResultado) {
    // One plain column per field, captioned with its name.
    grid.model().setFields(campos);
    std::vector<velora::grid::GridColumn> columnas;
    for (const QString& c : campos) {
      velora::grid::GridColumn col;
      col.field = col.caption = c;
      columnas.push_back(std::move(col));
    }
    grid.setColumns(std::move(columnas));
  } else if (!iguales) {
    // The window's columns find their fields again by name.
    grid.model().setFields(campos);
    // Passes a copy of the grid's present columns, so captions and widths are kept while the
    // fields are looked up anew.
    grid.setColumns(std::vector<velora::grid::GridColumn>(grid.columns()));
  }
  // Rows go in after the fields, because their cells follow the order of campos.
  grid.model().setRows(std::move(filas));
  return true;
}

// Reads no data: the grid has columns but no rows until OpenDataEmpleados() runs. opcion_ goes to
// the filter dialogs and contexto_ to the error log.
TabEmpleadosNomina::TabEmpleadosNomina(QString opcion, QString contexto, QWidget* parent)
    : QWidget(parent), opcion_(std::move(opcion)), contexto_(std::move(contexto)) {
  setObjectName(QStringLiteral("tsEmpleados"));
  using velora::employees::Boton;
  btnFiltrarUbicacion =
      Boton(this, "btnFiltrarUbicacion", QString::fromUtf8("Filtrar por ubicación"), QStyle::SP_FileDialogListView);
  btnRefresh = Boton(this, "btnRefresh", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  btnFiltrarPorEmpleado =
      Boton(this, "btnFiltrarPorEmpleado", QStringLiteral("Filtrar por Empleado"), QStyle::SP_FileDialogContentsView);
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnFiltrarUbicacion);
  barra->addCommand(btnRefresh);
  barra->addCommand(btnFiltrarPorEmpleado);

  gcEmpleados = new velora::grid::Grid(this);
  gcEmpleados->setObjectName(QStringLiteral("gcEmpleados"));
  PonColumnasEmpleados(*gcEmpleados);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(gcEmpleados, 1);

  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, &TabEmpleadosNomina::btnFiltrarUbicacionClick);
  connect(btnRefresh, &QToolButton::clicked, this, &TabEmpleadosNomina::btnRefreshClick);
  connect(btnFiltrarPorEmpleado, &QToolButton::clicked, this, &TabEmpleadosNomina::btnFiltrarPorEmpleadoClick);
}

// The first text of a pair must be a result name of ConsultaEmpleados(), and the second is the
// caption. A field of the query that is missing here, such as Entidad, is read but gets no column.
void TabEmpleadosNomina::PonColumnasEmpleados(velora::grid::Grid& grid) {
  static const char* const columnas[][2] = {
      {"ClaveEmpleado", "Clave Empleado"},
      {"RFC", "RFC "},
      {"CURP", "CURP "},
      {"SeguroSocial", "Seguro Social"},
      {"Referencia", "Referencia "},
      {"Nombre", "Nombre "},
      {"ApellidoPaterno", "Apellido Paterno"},
      {"ApellidoMaterno", "Apellido Materno"},
      {"Sexo", "Sexo "},
      {"Status", "Status "},
      {"TipoNomina", "Tipo Nómina"},
      {"TipoContrato", "Tipo Contrato"},
      {"TipoRelacion", "Tipo Relación"},
      {"ClaveDepartamento", "Clave Departamento"},
      {"DescripcionDepartamento", "Descripción Departamento"},
      {"ClavePuesto", "Clave Puesto"},
      {"DescripcionPuesto", "Descripción Puesto"},
      {"ClaveCentroDeCosto", "Clave Centro de Costo"},
      {"DescripcionCentroDeCosto", "Descripción Centro de Costo"},
      {"ClaveSucursal", "Clave Sucursal"},
      {"DescripcionSucursal", "Descripción Sucursal"},
      {"ClavePlan", "Clave Plan"},
      {"DescripcionPlan", "Descripción Plan"},
      {"Salario", "Salario "},
      {"TelefonoCasa", "Teléfono Casa"},
      {"TelefonoCelular", "Teléfono Celular"},
      {"EMail", "eMail"},
  };
  std::vector<velora::grid::GridColumn> cols;
  for (const auto& c : columnas) {
    velora::grid::GridColumn col;
    col.field = QString::fromLatin1(c[0]);
    // The captions hold accented letters in UTF-8, while the field names are plain ASCII.
    col.caption = QString::fromUtf8(c[1]);
    col.width = 110;
    cols.push_back(std::move(col));
  }
  grid.setColumns(std::move(cols));
}

// Expects the main connection to be open, which the button handlers ensure through ConnectDB(). On
// failure it logs the database's message and returns false.
bool TabEmpleadosNomina::OpenDataEmpleados() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on both ways out, the failed one included.
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  QSqlQuery q(ConexionPrincipal());
  QString error;
  bool ok = q.prepare(ConsultaEmpleados(filtro.Condiciones(QStringLiteral("E."))));
  if (ok) {
    // Binding follows prepare(), and the conditions come from the same filter, so the values match
    // the markers in the statement.
    filtro.Asigna(q);
    ok = LeeEnGrid(q, *gcEmpleados, &error);
  } else {
    error = q.lastError().text();
  }
  if (!ok) {
    RegistraError(contexto_, QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  gcEmpleados->fitColumnsToContents();
  return true;
}

void TabEmpleadosNomina::btnFiltrarUbicacionClick() {
  // The dialog's outcome is not tested, so the list is read again even if the filter did not
  // change.
  velora::attendance::AbreFiltroDeEmpleados(this, opcion_, filtro);
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

void TabEmpleadosNomina::btnFiltrarPorEmpleadoClick() {
  velora::attendance::AbreBuscadorDeEmpleado(this, opcion_, filtro);
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

void TabEmpleadosNomina::btnRefreshClick() {
  // Without a main window or a connection nothing is read, and the grid keeps its present rows.
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

}  // namespace velora::payroll
