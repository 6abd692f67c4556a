#pragma once
// The data side of the shift catalogue, the shift calendars and the
// attendance plans, without widgets: the reads and the guarded writes their
// windows and pick lists run on the main connection. Writes run in one
// transaction each, rolled back unless committed, and a failure writes the
// window's log line and answers false (-1 for a key proposal); none shows a
// message: the window decides what the user sees.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "attendance/PunchRecords.h"
#include "attendance/ScheduleRules.h"
#include "employees/CatalogoDatos.h"

namespace velora::attendance {

// A value for a TIMESTAMP parameter from a wall-clock date-time.
QVariant ValorFechaHora(const QDateTime& naive);
// A TIMESTAMP as read, as a wall-clock date-time (invalid for NULL).
QDateTime FechaHoraDe(const QVariant& value);

// ---------------------------------------------------------------------------
// Shifts (Horarios).

// One row of Horarios with the columns the windows read and write.
struct FilaHorario {
  int ClaveHorario = 0;
  QString DescripcionHorario;
  int Tipo = 0;
  QDateTime Fecha, Entrada, Salida, EntradaComida, SalidaComida;
  int EntradaAntes = 0, EntradaDespues = 0, SalidaAntes = 0, SalidaDespues = 0;
  int EntradaComidaAntes = 0, EntradaComidaDespues = 0, SalidaComidaAntes = 0, SalidaComidaDespues = 0;
  int Tolerancia = 0, ToleranciaSalida = 0;
  int HorarioDeComidaAbierto = 0, HorarioDeComidaAbiertoHora = 1, HorarioDeComidaAbiertoMinutos = 0;
  int MinutosPorTrabajar = 0, MinutosParaComida = 0;
  int SalidaAutomatica = 0;
  int EstanciaMinima = 0;  // a missing value reads as 0
  int Registros = 1;
};

// The shift catalogue as its window keeps it: grid statement, key and the
// other columns in the order of the insert, and the log lines.
const employees::TablaCatalogo& TablaHorarios();
// The values of TablaHorarios().columnas from a row.
QVariantList ValoresHorario(const FilaHorario& fila);

// The shift of the key, or nothing. No guard of its own: a database error
// throws std::runtime_error with its text.
std::optional<FilaHorario> LeeHorario(QSqlDatabase db, int clave);

// The shift as the punch engine's record (ID 1, the type as its text, no
// calendar), and a record of it as a plan or a calendar lays it.
void LlenaTHorario(const FilaHorario& fila, THorario& horario);
PlanShift TurnoDeTHorario(const THorario& horario);
PlanShift TurnoDeHorario(const FilaHorario& fila);

// ---------------------------------------------------------------------------
// Calendars (CalendarioMaestro, CalendarioDetalle).

// The key proposal and the count, with the calendar window's log lines.
const employees::TablaCatalogo& TablaCalendarios();

// A calendar with its day rows and their shifts (a row whose shift is gone
// has type -1 and empty texts), in day order: by Semana then Dia, or, for
// the plan, by Semana × 10 + Dia. False with the error text when the read
// fails; a calendar without a master row gives no rows.
struct Calendario {
  int ClaveCalendario = 0;
  QString DescripcionCalendario;
  std::vector<PlanShift> dias;
};
enum class OrdenCalendario { SemanaDia, SemanaPorDiezMasDia };
bool LeeCalendario(QSqlDatabase db, int clave, OrdenCalendario orden, std::optional<Calendario>* out, QString* error);

// Writes master and days in one transaction (Semana 1, Fecha now): a new
// calendar, or one whose days replace the stored ones.
bool InsertCalendario(QSqlDatabase db, int clave, const QString& descripcion, const std::vector<CalendarDay>& dias);
bool UpdateCalendario(QSqlDatabase db, int clave, const QString& descripcion, const std::vector<CalendarDay>& dias);
bool DeleteCalendario(QSqlDatabase db, int clave);

// ---------------------------------------------------------------------------
// Attendance plans (PlanAsistenciaMaestro, PlanAsistenciaDetalle,
// GrupoCalendario).

const employees::TablaCatalogo& TablaPlanes();

// A plan as stored: the master and one row per planned shift (the four
// times on the row's date with the plan's next-day rule), in any order.
struct Plan {
  int ClavePlan = 0;
  QString DescripcionPlan;
  int DeteccionAutomatica = 0;
  std::vector<PlanRow> filas;
};
// False with the error text when the read fails; nothing when no master has
// the key.
bool BuscaPlan(QSqlDatabase db, int clave, std::optional<Plan>* out, QString* error);
// The plan's calendar group, by ID: key and description of each slot.
bool LeeGrupoCalendario(QSqlDatabase db, int clave, std::vector<std::pair<int, QString>>* out, QString* error);

// Writes the plan in one transaction: the master, the rows (ID, the date of
// Entrada, shift and calendar) in table order and, with detection, the 20
// slots of the group (an update keeps the group rows when detection is off).
struct PlanAGuardar {
  int ClavePlan = 0;
  QString DescripcionPlan;
  bool deteccion = false;
  const std::vector<PlanRow>* filas = nullptr;
  std::vector<int> grupo;  // the slots' calendar keys, 0 for an empty one
};
bool InsertPlan(QSqlDatabase db, const PlanAGuardar& plan);
bool UpdatePlan(QSqlDatabase db, const PlanAGuardar& plan);
bool DeletePlan(QSqlDatabase db, int clave);

}  // namespace velora::attendance
