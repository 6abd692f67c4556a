#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

// The attendance pivot by day without database or widgets: the day rows of
// a range (one per employee, date and shift, ordered by employee, date and
// shift) become one line per employee with a short text per day and five
// totals.
namespace velora::reports {

// What the pivot reads of a day row.
struct FilaPivote {
  QDate Fecha;
  int ClaveEmpleado = 0;
  QString Nombre;
  QString Status;  // the day's verdict; empty when none applies
  QString Tipo;    // "Normal", "Vacaciones", "Abierto", "Control de Asistencia", "Descanso", "Festivo", "Sin Plan"
  // Punched times; invalid when the slot was not punched.
  QTime RegistroEntrada, RegistroSalida, RegistroEntradaComida, RegistroSalidaComida;
  int IATipo = -1;  // type of the incidence in slot A; -1 none
  int MinutosTrabajados = 0, TiempoExtraAutorizado = 0, Retardo = 0, Tolerancia = 0;
  QString StatusEntrada = QStringLiteral("N"), StatusSalida = QStringLiteral("N");
  int ClaveIncidenciaA = 0;  // 0 none
  QString DescripcionIncidenciaCortaA;
};

// One employee's line.
struct RenglonPivote {
  int ClaveEmpleado = 0;
  QString Nombre;
  QStringList Dias;  // one text per day of the range; empty for a day without rows
  int Retardos = 0, Laborados = 0, Faltas = 0;
  int MinutosExtra = 0, MinutosLaborados = 0;  // authorised overtime, worked time
  QString TiempoExtra() const;
  QString TiempoLaborado() const;
};

struct Pivote {
  std::vector<RenglonPivote> renglones;
  // Not empty when a row could not be placed (no date, a date outside the
  // range, rows out of order); the lines of the employees before it stay.
  QString error;
};

// The line break inside a day's text: a line feed, then a carriage return.
inline constexpr const char* kSepPivote = "\n\r";

// The text of a sum of minutes: "00:00", "02:05", "100:00", "-00:30".
QString TotalPivote(int minutos);

// Builds the lines of the rows for the `dias` days from `inicio` on. Each
// row lands in its date's column; a date without rows leaves its cell
// empty. A day of kind "Normal" or "Vacaciones" shows and sums its first row
// alone; any other kind sums all its rows and shows the first. A missing
// punch counts as an absence only on a day before `hoy`; an absence
// incidence counts on any day.
Pivote CreaColumnas(const std::vector<FilaPivote>& filas, const QDate& inicio, int dias, const QDate& hoy);

}  // namespace velora::reports
