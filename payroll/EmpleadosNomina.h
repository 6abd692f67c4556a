#pragma once
#include <QString>
#include <QWidget>

#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QSqlQuery;
class QToolButton;

namespace velora::grid {
class Grid;
}

namespace velora::payroll {

// The "Empleados" tab of the payroll exchange windows: the filter dialog
// (hint "Filtrar por ubicación"), refresh and the employee finder (hint
// "Filtrar por Empleado") above a read-only list of the employees the filter
// keeps. It owns the window's employee filter fields, which the window's
// calculations use too. `opcion` is the name the lookup dialogs know the
// window by ("NOI"), `contexto` the log's context of a failed read
// ("Empleados NOI").
class TabEmpleadosNomina : public QWidget, public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  TabEmpleadosNomina(QString opcion, QString contexto, QWidget* parent = nullptr);

  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }

  QToolButton* btnFiltrarUbicacion;
  QToolButton* btnRefresh;
  QToolButton* btnFiltrarPorEmpleado;
  velora::grid::Grid* gcEmpleados;

  // Reads the employees the filter keeps, by key, into the grid; false (and
  // a log line) when the read failed.
  bool OpenDataEmpleados();

  void btnFiltrarUbicacionClick();
  void btnFiltrarPorEmpleadoClick();
  void btnRefreshClick();

  // The 27 columns the employee grids show, over the fields of
  // ConsultaEmpleados; shared with the window's list of main-database
  // employees.
  static void PonColumnasEmpleados(velora::grid::Grid& grid);

 private:
  QString opcion_;
  QString contexto_;
};

// How LeeEnGrid reads: into the window's own columns, or as a table of the
// payroll product, whose grid gets one column per field and whose texts lose
// the blanks that pad fixed-length columns.
enum class Lectura { Columnas, TablaNOI };

// Runs a prepared statement and reads its rows into a grid's model, the
// statement's columns as the model's fields. False with the database's text
// when it failed (the grid then keeps what it had).
bool LeeEnGrid(QSqlQuery& query, velora::grid::Grid& grid, QString* error, Lectura lectura = Lectura::Columnas);

}  // namespace velora::payroll
