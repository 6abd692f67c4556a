#pragma once
// The employee list of the attendance tools that work on ticked employees
// (reprocessing, the rule assignment, the vacation block): every employee
// the filter fields let through, by key, with his catalogues, plan, rule and
// the coded columns as texts.
#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "employees/CatalogoDatos.h"
#include "employees/FiltroEmpleado.h"
#include "platform/grid/Grid.h"

namespace velora::attendance {

// Reads the list into `out`; false with the error's text.
bool LeeListaEmpleados(QSqlDatabase db, const employees::EmployeeFilter& filtro, employees::Filas* out,
                       QString* error);

// The grid's columns after the tick ("Sel"), in the order the windows show
// them: key, full name ("Nombre "), rule, payroll, contract, relation,
// salary, catalogues, plan, identifiers, sex, status, phones and e-mail.
std::vector<grid::GridColumn> ColumnasListaEmpleados();

// A grid's tick column and the list's rows behind it, ticks cleared.
void LlenaListaEmpleados(grid::Grid& grid, employees::Filas&& filas, const QStringList& delante);

// Ticks every row the grid shows (in one repaint).
void MarcaTodos(grid::Grid& grid, bool marcado);
// The keys of the ticked rows in the list's own order (by key, whatever the
// grid's sorting).
std::vector<int> Marcados(const grid::Grid& grid);

}  // namespace velora::attendance
