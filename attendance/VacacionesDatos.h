#pragma once
// The data side of the vacation rules, their assignment, the vacation window
// and the vacation lists, without widgets. Writes run in one transaction,
// rolled back unless committed; a failure writes the routine's log line and
// answers false (-1 for the key proposal). The statements of the lists are
// given as text for the windows, which bind their own values.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "attendance/ReglasVacaciones.h"
#include "employees/CatalogoDatos.h"
#include "platform/ReglaIncidencia.h"

namespace velora::attendance {

// Vacation key of the incidence catalogue, always in slot "A".
inline constexpr int kClaveVacaciones = 200;

struct DatosRegla {
  int ClaveRegla = 0;
  QString DescripcionRegla;
  std::vector<FilaRegla> filas;
};

// The largest rule key plus one (1 for none); -1 after logging a failure.
int MaxRegla(QSqlDatabase db);
// Whether a header of that key exists; false also after logging a failure.
bool ExisteRegla(QSqlDatabase db, int clave);
// The header (Fecha now) and the rows, whole, in one transaction; an update
// replaces every row of the key and fails when the header is gone.
bool InsertRegla(QSqlDatabase db, const DatosRegla& regla);
bool UpdateRegla(QSqlDatabase db, const DatosRegla& regla);
// The header and its rows; fails when the header is gone.
bool DeleteRegla(QSqlDatabase db, int clave);
// A rule with its rows in Antiguedad order (a header without rows gives one
// row of year 0 and 0 days); nothing when there is no header. False after
// logging a read failure.
bool LeeRegla(QSqlDatabase db, int clave, std::optional<DatosRegla>* out);
// The key and description of a header, for the assigning window; false
// after logging a read failure.
bool LeeDescripcionRegla(QSqlDatabase db, int clave, std::optional<QString>* out);

// Gives the rule to one employee (0 takes it away); fails when the employee
// is gone.
bool AsignaRegla(QSqlDatabase db, int empleado, int regla);

// The entitlement: whether one more vacation day may be charged to that year
// of service of the employee: his rule grants days for it and fewer rows
// (of any date) are charged to it. Runs on the connection, so inside the
// caller's transaction. A read failure is logged and refuses (Tipo "Error").
TRegla ReglaVacacional(QSqlDatabase db, int empleado, int antiguedad);

// The employee's balance by year of service of his rule: ClaveRegla,
// DescripcionRegla, Antiguedad, Dias, Asignados (rows charged to the year),
// Disfrutados (those dated today or earlier, by the server's date),
// PorDisfrutar (Dias - Disfrutados). An employee without a rule gives one row
// of empty values but for the two counts, 0.
QString SentenciaSaldoVacaciones();

// The vacation days between :Desde (00:00 of the first date) and :Hasta
// (00:00 of the day after the last), with the employee and his catalogues.
QString SentenciaVacaciones();

// Every vacation day grouped by employee: ClaveEmpleado, Nombre,
// FechaIncidencia, EjercicioVacaciones; after today only, for one employee
// (:ClaveEmpleado) when asked.
QString SentenciaReporteVacaciones(bool soloPorDisfrutar, bool porEmpleado);

// The balance summary per employee with a rule and per year of service the
// rule defines: ClaveEmpleado, Nombre, ClaveRegla, Antiguedad, Dias,
// Disfrutados, PorDisfrutar, Acumulado, Saldo (the counts and sums as 64-bit
// numbers); for one employee when `empleado` > 0. The vacation rows are read
// once, grouped by employee and year, and walked beside the rule's years.
// False with the error's text.
bool LeeResumenVacaciones(QSqlDatabase db, int empleado, employees::Filas* out, QString* error);
// The same rows by the single statement the first version ran (it joins
// every vacation row of an employee to every year of his rule and counts
// again per row): kept to compare.
QString SentenciaResumenVacacionesOriginal(bool porEmpleado);

// One employee's vacation days (FechaIncidencia) after today, or up to today.
QString SentenciaVacacionesPorEmpleado(bool porDisfrutar);

}  // namespace velora::attendance
