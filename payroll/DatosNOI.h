#pragma once
#include <QString>
#include <QStringList>

// The statements and name rules of the payroll product's exchange window:
// which tables of the product's database hold what, how a listed table name
// enters a statement, the calculation query, the main-database lists and the
// statements of the four imports.
namespace velora::payroll {

// The product's tables by name prefix, in listing order.
struct TablasNOI {
  QStringList Faltas;         // "FT"
  QStringList Empleados;      // "TB", without "LIBRES" in any case nor a capital "C"
  QStringList Departamentos;  // "DEPTOS"
  QStringList Puestos;        // "PUESTOS"
};
TablasNOI ClasificaTablas(const QStringList& nombres);

// True for a server text that names this machine: blank, "localhost" or a
// loopback address. Only then can the database file be looked for here.
bool ServidorLocal(const QString& servidor);

// A listed table name as a quoted identifier (an inner double quote
// doubled), and the read of the whole table.
QString IdentificadorCitado(const QString& nombre);
QString LeeTablaNOI(const QString& nombre);

// What the calculations of both payroll products read per employee and
// calendar day: the tables (calendar crossed with the employees, the plan's
// shift, the day's attendance rows and their shifts, the incidence applied
// in slot A as IA and the catalogue row of the day's incidence as CIA, from
// "From" to before the condition) and the day's incidence: the one its row
// carries (the lateness sanction), else the one applied in slot A.
QString TablasDelDia();
QString IncidenciaDelDia();

// The calculation query of the absences or of the overtime, with the
// employee filter's conditions (filled by EmployeeFilter::Condiciones("E.")).
QString ConsultaFaltas(const QString& condiciones);
QString ConsultaHorasExtra(const QString& condiciones);

// The employee list: every employee (condiciones empty, no order), or those
// of the filter by key.
QString ConsultaEmpleados(const QString& condiciones = {});
QString ConsultaCatalogoIncidencias();
QString ConsultaDepartamentos();
QString ConsultaPuestos();

// The import statements and the columns each import reads.
namespace noi {
extern const char* const ExisteClaveIncidencia;
extern const char* const ExisteClaveDepartamento;
extern const char* const ExisteClavePuesto;
extern const char* const ExisteClaveEmpleado;
extern const char* const ExisteID;
extern const char* const ActualizaIncidencia;
extern const char* const InsertaIncidencia;
extern const char* const ActualizaDepartamento;
extern const char* const InsertaDepartamento;
extern const char* const ActualizaPuesto;
extern const char* const InsertaPuesto;
extern const char* const ActualizaUsuario;
extern const char* const InsertaUsuario;
extern const char* const ActualizaEmpleado;
extern const char* const InsertaEmpleado;
}  // namespace noi

const QStringList& ColumnasFaltasNOI();
const QStringList& ColumnasDepartamentosNOI();
const QStringList& ColumnasPuestosNOI();
const QStringList& ColumnasEmpleadosNOI();
// The columns of `requeridas` missing from `columnas` (compared upper-cased).
QStringList ColumnasFaltantes(const QStringList& columnas, const QStringList& requeridas);

// The terminal user's display name: the first 30 characters of the name and
// the first 20 of each surname, each trimmed, joined by single blanks.
QString NombreUsuarioNOI(const QString& nombre, const QString& paterno, const QString& materno);

}  // namespace velora::payroll
