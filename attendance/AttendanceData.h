#pragma once
// The data side of the manual punches, the day adjustment, the daily review,
// the single-day incidence dialog and the punch list, without widgets: the
// reads and the guarded writes those windows run on the main connection.
// A read copies its rows (the windows show them from models of their own);
// a write runs in one transaction, rolled back unless committed. A failure
// answers false with the error's text; the window writes its own log line
// and decides what the user sees. Dates of a day are matched as a range
// (from 00:00 of the day to 00:00 of the next), never by casting a column.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "employees/CatalogoDatos.h"
#include "employees/FiltroEmpleado.h"

namespace velora::attendance {

// ---------------------------------------------------------------------------
// Punch lists.

// An employee's punches from `desde` up to, not including, `hasta`, ordered
// by Fecha: Fecha, DescripcionTipoChecada (the name of the punch's code, empty
// when the lookup has none), NumChecada, ID and Status ("Activo" for a punch
// whose Status is 0, else "Inactivo").
bool LeeChecadasEmpleado(QSqlDatabase db, int clave, const QDateTime& desde, const QDateTime& hasta,
                         employees::Filas* out, QString* error);
// Every punch of a date, ordered by Fecha: Nombre (the employee's full name),
// Fecha, DescripcionTipoChecada, NumChecada, ID.
bool LeeChecadasDelDia(QSqlDatabase db, const QDate& dia, employees::Filas* out, QString* error);

// ---------------------------------------------------------------------------
// Manual punches.

// The employee's plan and shift on a date, with the day row when there is
// one: what the manual-punch window's day panel shows. Times of day of the
// plan's shift, the day row's planned and registered date-times.
struct DiaPlaneado {
  QString DescripcionHorario;  // the day row's shift's, else the plan's
  int Tolerancia = 0;
  int PlanClaveHorario = -1;
  int AsistenciaClaveHorario = -1;
  QString DescripcionPlan;
  int ClavePlan = -1;
  int Tipo = -1;
  QDate Fecha;  // the plan row's date
  QTime PlanEntrada, PlanSalida, PlanEntradaComida, PlanSalidaComida;
  QDateTime Entrada, Salida, EntradaComida, SalidaComida;
  bool conAsistencia = false;
  QDateTime RegistroEntrada, RegistroSalida, RegistroEntradaComida, RegistroSalidaComida;
  QString HorasTrabajadas;   // "hh:mm", empty without a day row
  QString HorasPorTrabajar;  // "hh:mm", empty without a shift
  QString StatusEntrada, StatusSalida, StatusEntradaComida, StatusSalidaComida;  // "N" when missing
};
// The first row of the date (a day with several day rows has several);
// nothing when the plan has no row that date.
bool LeeDiaPlaneado(QSqlDatabase db, int clave, const QDate& dia, std::optional<DiaPlaneado>* out, QString* error);

// The employees of the manual punches' list, by key: ClaveEmpleado, Nombre,
// ApellidoPaterno, ApellidoMaterno, ClavePlan, DescripcionPlan and the keys
// and descriptions of department, position, branch and cost centre (each
// description defaulted to its "Sin ..." text).
bool LeeEmpleadosRegistro(QSqlDatabase db, const employees::EmployeeFilter& filtro, employees::Filas* out,
                          QString* error);

// ---------------------------------------------------------------------------
// Day adjustment.

// Deletes the employee's day rows of the date.
bool SuprimeAsistenciaDelDia(QSqlDatabase db, int clave, const QDate& dia, QString* error);
// Takes a punch out of the slot it fills: its code back to 0 and the status
// of every slot of the employee's day rows that holds its moment back to
// "N". The punch must exist.
bool DesaplicaChecada(QSqlDatabase db, int clave, const QDateTime& fecha, QString* error);
// Switches one punch on (0) or off (1); the punch must exist.
bool ActualizaStatusChecada(QSqlDatabase db, int numChecada, int status, QString* error);

// A stored punch as the day adjustment files it again.
struct ChecadaGuardada {
  int ID = 0;
  int TipoChecada = 0;
  int Status = 0;
  QDateTime Fecha;
};
// The employee's punches from `desde` to `hasta`, both included, by Fecha.
bool LeeChecadasARegistrar(QSqlDatabase db, int clave, const QDateTime& desde, const QDateTime& hasta,
                           std::vector<ChecadaGuardada>* out, QString* error);

// ---------------------------------------------------------------------------
// Daily review.

struct PeriodoEncontrado {
  int NumPeriodo = 0;
  QDate FechaINI, FechaFIN;
};
// The pay period of the type whose first and last dates hold the date
// (dates compared, not time stamps); the earliest when several do.
bool LeePeriodoDelDia(QSqlDatabase db, int tipoPeriodo, const QDate& dia, std::optional<PeriodoEncontrado>* out,
                      QString* error);

// One line per employee and date of the range (both included) that the
// filter lets through, with every value the review shows or works its status
// out from, under the names of its columns (Fecha, ClaveEmpleado, Nombre,
// the four punches shown only when filled, the minutes, SE/SA/SEC/SSC, the
// three incidences with their types IATipo..ICTipo, the shift, the plan and
// the catalogues), and ConPlan, TipoDia, Registros and Festivo for the
// status. A day with two day rows gives two lines; a day row pairs with the
// plan row of its shift, or with every plan row of the date when its shift
// is on none of them. Ordered by employee, date and the plan's entry.
// Each line goes to `linea` as it is read: its values in the order of
// CamposRevision (time stamps as stored, wall clock), with room reserved for
// `extra` more. False with the error's text (lines may have gone already).
bool LeeRevision(QSqlDatabase db, const QDate& desde, const QDate& hasta, const employees::EmployeeFilter& filtro,
                 const std::function<void(QVariantList&&)>& linea, int extra, QString* error);
// The statement LeeRevision runs: :Desde and :Hasta (dates), then the
// filter's values.
QString SentenciaRevision(const employees::EmployeeFilter& filtro);
// The names of LeeRevision's columns, in their order.
const QStringList& CamposRevision();

// Stores the authorised overtime of a day row; the row must exist.
bool ActualizaTiempoExtraAutorizado(QSqlDatabase db, int numAsistencia, int minutos, QString* error);

// ---------------------------------------------------------------------------
// Incidences.

// One type of the incidence catalogue.
struct TipoIncidencia {
  int ClaveIncidencia = 0;
  QString DescripcionIncidencia, DescripcionIncidenciaCorta;
  int Tipo = 0;
  int ConGoceDeSueldo = 0;
  int MaxAnual = 0, MaxMensual = 0, MaxQuincenal = 0, MaxSemanal = 0, MaxConsecutivos = 0;
  int Aplica[7] = {1, 1, 1, 1, 1, 1, 1};  // Monday ... Sunday
  int Red = 255, Green = 255, Blue = 255;
  int FontRed = 0, FontGreen = 0, FontBlue = 0;
};
enum class BuscaIncidencia { PorClave = 0, PorDescripcion = 1, PorDescripcionCorta = 2 };
// The type found by its key, its description or its short description.
// No guard of its own: a database error throws std::runtime_error.
std::optional<TipoIncidencia> LeeTipoIncidencia(QSqlDatabase db, BuscaIncidencia por, int clave, const QString& texto);
// The catalogue's keys, descriptions and short descriptions, each list in its
// own order, without the vacation day (200). Throws like LeeTipoIncidencia.
struct ListasIncidencias {
  QStringList claves, descripciones, cortas;
};
ListasIncidencias LeeListasIncidencias(QSqlDatabase db);

}  // namespace velora::attendance
