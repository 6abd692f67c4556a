#pragma once
#include <QString>

// The statements of the second payroll product's window: the day query of
// the movement calculation, the description look-up, the main-database
// views of the import tabs, and the existence tests and writes of the four
// imports.
namespace velora::payroll::contpaqi {

// One row per active employee and calendar day of the range (and per
// attendance row of the day), latest employee and day first, with the
// employee filter's conditions (EmployeeFilter::Condiciones("E.")). Binds
// :FechaINI, :FechaFIN (dates of the range) and :Hoy (today).
QString ConsultaDias(const QString& condiciones);

extern const char* const TraeIncidencia;

// The whole tables the import tabs show.
extern const char* const VistaEmpleados;
extern const char* const VistaDepartamentos;
extern const char* const VistaPuestos;
extern const char* const VistaIncidencias;

extern const char* const ExisteEmpleado;
extern const char* const ExisteDepartamento;
extern const char* const ExistePuesto;
extern const char* const ExisteIncidencia;
extern const char* const ActualizaEmpleado;
extern const char* const InsertaEmpleado;
extern const char* const ActualizaDepartamento;
extern const char* const InsertaDepartamento;
extern const char* const ActualizaPuesto;
extern const char* const InsertaPuesto;
extern const char* const ActualizaIncidencia;
extern const char* const InsertaIncidencia;

}  // namespace velora::payroll::contpaqi
