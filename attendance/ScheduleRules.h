#pragma once
// The arithmetic behind the shift catalogue, the shift calendars and the
// attendance plans: pure functions on dates and times of day, without
// database or widgets. Date-times are wall-clock values without a zone, as
// the punch engine keeps them (attendance/DayMinutes.h), so a shift on a day
// of a daylight-saving change keeps its length.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace velora::attendance {

// ---------------------------------------------------------------------------
// Shared by shifts, calendars and plans.

// When a time of day that ends something (an exit, a lunch end) falls on the
// day after the time that starts it. Each reader keeps its own rule: the
// shift catalogue and the calendar's "Sale" column put an exit that is not
// later than its entry on the next day (equal times make a 24-hour shift);
// the plan rows only one that is earlier.
enum class NextDay { WhenNotLater, WhenEarlier };
bool EndsNextDay(const QTime& start, const QTime& end, NextDay rule);

// `time` on `day` (seconds and milliseconds dropped), one day later when
// `nextDay`.
QDateTime OnDay(const QDate& day, const QTime& time, bool nextDay = false);

// The planned times of a Normal shift worked on a day, as the manual
// punches, the day adjustment and the review place them: the entry on the
// day; the exit on the next day when it is not later than the entry (equal
// times make a 24-hour shift, never an exit at the entry); the lunch start
// and end on the next day when their time comes before the entry's time.
struct DayTimes {
  QDateTime Entrada, Salida, EntradaComida, SalidaComida;
};
DayTimes TimesOnDay(const QDate& day, const QTime& entrada, const QTime& salida, const QTime& entradaComida,
                    const QTime& salidaComida);

// The texts of the shift types 0 "Normal" to 3 "Descanso"; empty for any
// other value.
QString ShiftTypeText(int tipo);
// The type of a text of ShiftTypeText; -1 for any other text.
int ShiftTypeOf(const QString& texto);

// ---------------------------------------------------------------------------
// The shift catalogue.

// A time of day plus a number of minutes, round the clock.
QTime AddMinutes(const QTime& time, int minutes);

// The four date-times and two durations a save stores, from the shift type,
// the four times of the editor and today's date: a Normal shift (type 0)
// puts each time on today, any other type all four at today 00:00; then the
// exit moves to the next day when it is not later than the entry, the lunch
// end when it is earlier than the lunch start. The minutes are whole minutes
// between the stored times (Normal only; 0 for the other types).
struct StoredShiftTimes {
  QDateTime Entrada, Salida, EntradaComida, SalidaComida;
  int MinutosPorTrabajar = 0;
  int MinutosParaComida = 0;
};
StoredShiftTimes ShiftTimesToStore(int tipo, const QTime& entrada, const QTime& salida, const QTime& entradaComida,
                                   const QTime& salidaComida, const QDate& hoy);

// The lengths and limits a save of a Normal shift checks.
struct ShiftLimits {
  int horasTurno = 0, minutosTurno = 0;
  int entradaDespues = 0, salidaAntes = 0;
  int tolerancia = 0, toleranciaSalida = 0;
  int horasComida = 0, minutosComida = 0;
  int entradaComidaDespues = 0, salidaComidaAntes = 0;
};
// What refuses a save: its message, shown with the error icon or, when
// `error` is false, the information icon.
struct Refusal {
  QString text;
  bool error = true;
};
// The first check a shift of the type fails, in the order the window makes
// them; nothing for a shift that passes and for every type but Normal.
std::optional<Refusal> CheckShift(int tipo, const ShiftLimits& limits);

// ---------------------------------------------------------------------------
// Shift calendars.

struct CalendarDay {
  int Dia = 0;
  int ClaveHorario = 0;
};
// Day numbers the presence check takes part in; a row outside them is saved
// as it is and left out of the check (its number bounds nothing).
constexpr int kFirstCheckedDay = 1;
constexpr int kLastCheckedDay = 1000;
// The first refusal of a calendar's rows (in table order), or nothing: the
// first row without a shift, then the first day number missing between the
// first row's and the last row's. An empty calendar has no shift for day 0.
std::optional<Refusal> CheckCalendar(const std::vector<CalendarDay>& rows);

// ---------------------------------------------------------------------------
// Attendance plans.

// A shift as a plan lays it: a shift chosen directly or one row of a
// calendar (`Dia` is its day of the cycle).
struct PlanShift {
  int Tipo = -1;  // shift type; outside 0-3 for a missing shift
  QTime Entrada{0, 0}, Salida{0, 0}, EntradaComida{0, 0}, SalidaComida{0, 0};
  int Tolerancia = 0;
  int ClaveHorario = 0;
  QString DescripcionHorario;
  int ClaveCalendario = 0;
  QString DescripcionCalendario;
  int EntradaAntes = 0, EntradaDespues = 0, SalidaAntes = 0, SalidaDespues = 0;
  int Dia = 0;
};

// One planned shift of a date: the row of the plan's editing table. Its
// date is the date of `Entrada`.
struct PlanRow {
  int ID = 1;
  QString Tipo;
  QDateTime Entrada, Salida, EntradaComida, SalidaComida;
  int Tolerancia = 0;
  int ClaveHorario = 0;
  QString DescripcionHorario;
  int ClaveCalendario = 0;
  QString DescripcionCalendario;
  int EntradaAntes = 0, EntradaDespues = 0, SalidaAntes = 0, SalidaDespues = 0;
  int Year = 0, Mes = 0;
  QDate fecha() const { return Entrada.date(); }
};

// The shift on a date, its type shown as `tipo`: the four times on the date,
// the exit a day later when it is earlier than the entry, the lunch end when
// it is earlier than the lunch start.
PlanRow PlanRowOn(const QDate& fecha, const PlanShift& shift, const QString& tipo);

// The dates an add or a remove works on, both included; empty when the last
// comes before the first.
struct DateRange {
  QDate first, last;
  bool empty() const { return !first.isValid() || !last.isValid() || last < first; }
  bool contains(const QDate& d) const { return !empty() && d >= first && d <= last; }
};
// With "Generar": `dias` days from `desde`; otherwise from `de` to `a`.
DateRange PlanRange(bool generar, const QDate& desde, int dias, const QDate& de, const QDate& a);
// A range whose first date is missing or before the year 1900 ("Seleccione
// un rango de fechas").
bool RangeUnset(const DateRange& range);

// The plan's rows, kept in the order of `Entrada`. The routines below work on
// the rows of the range alone (found by date, never by a scan per date) and
// leave the order whole.

// Every date of the range (with `weekday` 1-7 only the dates of that
// weekday, Monday 1) gets the shift: rows of the date are rewritten, a date
// without rows gets one.
void AplicaHorario(std::vector<PlanRow>& rows, const DateRange& range, int weekday, const PlanShift& shift);
// Drops the rows whose date lies in the range.
void SuprimeRango(std::vector<PlanRow>& rows, const DateRange& range);
// Drops the rows whose date lies in the range and, with `weekday` 1-7, falls
// on that weekday.
void Remueve(std::vector<PlanRow>& rows, const DateRange& range, int weekday);
// The first row of the calendar (ordered by day of the cycle) whose day is
// `dia`, or -1.
int CalendarStartRow(const std::vector<PlanShift>& calendar, int dia);
// Lays the calendar over the range from its row `start` on: one row per
// calendar row and date; the date moves on when the next calendar row has
// another day number, so the rows of one day land on one date, and the
// cycle starts again as often as the range needs. A calendar whose rows all
// carry one day number moves the date on at every start of its cycle. The
// range should hold no rows (SuprimeRango first).
void AplicaCalendario(std::vector<PlanRow>& rows, const DateRange& range, const std::vector<PlanShift>& calendar,
                      int start);
// ID 1, 2, 3, ... in table order.
void Numera(std::vector<PlanRow>& rows);
// Puts rows read in any order in the order of `Entrada` (equal entries keep
// their order).
void OrdenaPorEntrada(std::vector<PlanRow>& rows);

// ---------------------------------------------------------------------------
// Pay-period picker.

// The period to focus for a date: the first whose first and last dates hold
// it (both included), else the last one; -1 when there are none.
int FocusedPeriod(const std::vector<std::pair<QDate, QDate>>& periods, const QDate& fecha);

}  // namespace velora::attendance
