/*
 * Computes shift times, checks shifts and calendars before they are stored, and edits a plan's
 * rows in memory, without database or widgets. Clock times become date-times through OnDay, with
 * EndsNextDay deciding whether an end falls on the following date. The plan functions find a date
 * range by binary search, so the table must already be in entry order; rows read in another order
 * go through OrdenaPorEntrada first. Added rows carry a provisional ID until Numera renumbers the
 * table.
 */
#include "attendance/ScheduleRules.h"

#include <algorithm>
#include <set>

#include "attendance/DayMinutes.h"

namespace velora::attendance {

// The two rules differ only for equal times: 08:00 to 08:00 is a full day under WhenNotLater and
// has no length under the other. 22:00 to 06:00 ends the next day under both.
bool EndsNextDay(const QTime& start, const QTime& end, NextDay rule) {
  return rule == NextDay::WhenNotLater ? end <= start : end < start;
}

QDateTime OnDay(const QDate& day, const QTime& time, bool nextDay) {
  // The time is rebuilt from hour, minute and second, which drops milliseconds.
  return FechaSinZona(nextDay ? day.addDays(1) : day, QTime(time.hour(), time.minute(), time.second()));
}

DayTimes TimesOnDay(const QDate& day, const QTime& entrada, const QTime& salida, const QTime& entradaComida,
                    const QTime& salidaComida) {
  // A lunch time before the entry's time (not merely its hour) is the next day's.
  const auto despues = [&](const QTime& t) { return t < entrada; };
  // Both lunch times are compared with the entry, not with each other. With entry 22:00, lunch
  // 02:00 to 03:00 and exit 06:00, all but the entry fall on the next date.
  return {OnDay(day, entrada), OnDay(day, salida, EndsNextDay(entrada, salida, NextDay::WhenNotLater)),
          OnDay(day, entradaComida, despues(entradaComida)), OnDay(day, salidaComida, despues(salidaComida))};
}

QString ShiftTypeText(int tipo) {
  switch (tipo) {
    case 0: return QStringLiteral("Normal");
    case 1: return QStringLiteral("Abierto");
    case 2: return QStringLiteral("Control de Asistencia");
    case 3: return QStringLiteral("Descanso");
    default: return {};
  }
}

// The match is exact, including case. Empty text gives -1, since types 0 to 3 all have a name.
int ShiftTypeOf(const QString& texto) {
  for (int t = 0; t <= 3; ++t)
    if (texto == ShiftTypeText(t)) return t;
  return -1;
}

QTime AddMinutes(const QTime& time, int minutes) {
  const QTime t(time.hour(), time.minute());
  // QTime wraps at midnight, in both directions: 23:50 plus 20 is 00:10, and 00:10 minus 20 is
  // 23:50. The remainder drops whole days, so 1450 minutes add 10.
  return t.addSecs(qint64(minutes % 1440) * 60);
}

StoredShiftTimes ShiftTimesToStore(int tipo, const QTime& entrada, const QTime& salida, const QTime& entradaComida,
                                   const QTime& salidaComida, const QDate& hoy) {
  const bool normal = tipo == 0;
  // Types other than 0 store midnight for all four times. As the exit rule treats equal times as a
  // full day, their Salida lands on tomorrow's 00:00, while both lunch times stay on today; the
  // minute counts keep their defaults.
  const QTime midnight(0, 0);
  // Whole minutes: the editor shows hours and minutes only.
  const auto minute = [&](const QTime& t) { return normal ? QTime(t.hour(), t.minute()) : midnight; };
  const QTime e = minute(entrada), s = minute(salida), ec = minute(entradaComida), sc = minute(salidaComida);
  StoredShiftTimes out;
  out.Entrada = OnDay(hoy, e);
  out.Salida = OnDay(hoy, s, EndsNextDay(e, s, NextDay::WhenNotLater));
  out.EntradaComida = OnDay(hoy, ec);
  // Equal lunch times mean no lunch here, hence a different rule from the exit's, which would make
  // them a 24-hour lunch.
  out.SalidaComida = OnDay(hoy, sc, EndsNextDay(ec, sc, NextDay::WhenEarlier));
  if (normal) {
    // Counted from the dated values, so a night shift from 22:00 to 06:00 spans 480 minutes.
    out.MinutosPorTrabajar = MinutosEntre(out.Entrada, out.Salida);
    out.MinutosParaComida = MinutosEntre(out.EntradaComida, out.SalidaComida);
  }
  return out;
}

// The rules run in order and the first one broken is reported; types other than 0 have no limits
// to check.
std::optional<Refusal> CheckShift(int tipo, const ShiftLimits& l) {
  if (tipo != 0) return std::nullopt;
  // Limits must stay below the shift's length, tolerances may equal it. For 8 h 30 min, 510
  // minutes, a limit of 510 is refused and 509 passes, while a tolerance of 510 passes and 511 is
  // refused.
  const int turno = l.horasTurno * 60 + l.minutosTurno;
  if (turno == 0) return Refusal{QStringLiteral("Error: El número de horas y minutos no puede ser cero"), true};
  if (l.entradaDespues >= turno) return Refusal{QStringLiteral("Error: Ajuste el límite al Entrar"), true};
  if (l.salidaAntes >= turno) return Refusal{QStringLiteral("Ajuste el límite antes de Salir"), true};
  if (l.tolerancia > turno)
    return Refusal{QStringLiteral("La tolerancia antes de Entrar es excesiva, le sugerimos ajustarla"), false};
  if (l.toleranciaSalida > turno)
    return Refusal{QStringLiteral("La tolerancia después de Salir es excesiva, le sugerimos ajustarla"), false};
  const int comida = l.horasComida * 60 + l.minutosComida;
  // Without this test a shift with no lunch would be refused, as a limit of 0 already reaches a
  // length of 0.
  if (comida > 0) {
    if (l.entradaComidaDespues >= comida)
      return Refusal{QStringLiteral("Error: Ajuste el límite al Entrar de la Comida"), true};
    if (l.salidaComidaAntes >= comida)
      return Refusal{QStringLiteral("Ajuste el límite antes de Salir de la Comida"), true};
  }
  return std::nullopt;
}

std::optional<Refusal> CheckCalendar(const std::vector<CalendarDay>& rows) {
  if (rows.empty())
    return Refusal{QStringLiteral("¡ No se ha definido el Horario para el día 0 !"), false};
  std::set<int> present;
  // Both follow row order, so the rows must come sorted by day. With last below first, the loop
  // further down does not run when no row takes part.
  int first = 0, last = -1;  // the day numbers of the first and last rows that take part
  for (const CalendarDay& r : rows) {
    // Tested before the range filter, so a row outside the checked days also needs a shift.
    if (r.ClaveHorario == 0)
      return Refusal{QStringLiteral("¡ No se ha definido el Horario para el día %1 !").arg(r.Dia), false};
    if (r.Dia < kFirstCheckedDay || r.Dia > kLastCheckedDay) continue;
    if (present.empty()) first = r.Dia;
    last = r.Dia;
    present.insert(r.Dia);
  }
  // Days 1, 2, 4 are refused for day 3. Counting starts at the first row's day, so 3, 4, 5 passes;
  // repeated days count once.
  for (int d = first; d <= last; ++d)
    if (!present.count(d))
      return Refusal{QStringLiteral("¡ Los días deben ser consecutivos !, falta el día %1").arg(d), false};
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Plans.

namespace {

// Fields not assigned here, such as ID, Year and Mes, survive, which lets AplicaHorario rewrite a
// row in place. An exit equal to the entry stays on the same date, unlike in TimesOnDay.
PlanRow withShift(PlanRow row, const QDate& fecha, const PlanShift& s, const QString& tipo) {
  row.Tipo = tipo;
  row.Entrada = OnDay(fecha, s.Entrada);
  row.Salida = OnDay(fecha, s.Salida, EndsNextDay(s.Entrada, s.Salida, NextDay::WhenEarlier));
  row.EntradaComida = OnDay(fecha, s.EntradaComida);
  row.SalidaComida = OnDay(fecha, s.SalidaComida, EndsNextDay(s.EntradaComida, s.SalidaComida, NextDay::WhenEarlier));
  row.Tolerancia = s.Tolerancia;
  row.ClaveHorario = s.ClaveHorario;
  row.DescripcionHorario = s.DescripcionHorario;
  row.ClaveCalendario = s.ClaveCalendario;
  row.DescripcionCalendario = s.DescripcionCalendario;
  row.EntradaAntes = s.EntradaAntes;
  row.EntradaDespues = s.EntradaDespues;
  row.SalidaAntes = s.SalidaAntes;
  row.SalidaDespues = s.SalidaDespues;
  return row;
}

using Rows = std::vector<PlanRow>;

// The rows of the range: [begin, end) of a table kept by entry date.
std::pair<Rows::iterator, Rows::iterator> rowsOf(Rows& rows, const DateRange& range) {
  const auto begin = std::lower_bound(rows.begin(), rows.end(), range.first,
                                      [](const PlanRow& r, const QDate& d) { return r.fecha() < d; });
  const auto end = std::upper_bound(begin, rows.end(), range.last,
                                    [](const QDate& d, const PlanRow& r) { return d < r.fecha(); });
  return {begin, end};
}

// A weekday outside 1-7 matches any date; Qt counts from 1 for Monday to 7 for Sunday.
bool weekdayMatches(const QDate& d, int weekday) { return weekday < 1 || weekday > 7 || d.dayOfWeek() == weekday; }

}  // namespace

PlanRow PlanRowOn(const QDate& fecha, const PlanShift& shift, const QString& tipo) {
  PlanRow row = withShift(PlanRow{}, fecha, shift, tipo);
  // Provisional; Numera assigns the final number.
  row.ID = 1;
  row.Year = fecha.year();
  row.Mes = fecha.month();
  return row;
}

DateRange PlanRange(bool generar, const QDate& desde, int dias, const QDate& de, const QDate& a) {
  // The first day counts: 14 days from 1 March end on 14 March.
  if (generar) return {desde, desde.isValid() ? desde.addDays(dias - 1) : QDate()};
  return {de, a};
}

bool RangeUnset(const DateRange& range) { return !range.first.isValid() || range.first.year() < 1900; }

void AplicaHorario(Rows& rows, const DateRange& range, int weekday, const PlanShift& shift) {
  if (range.empty()) return;
  const QString tipo = ShiftTypeText(shift.Tipo);
  auto [begin, end] = rowsOf(rows, range);
  // The range rebuilt in date order: the rows of skipped dates as they were,
  // the others rewritten or added.
  Rows middle;
  // Upper bound: each old row once, plus at most one new row per date.
  middle.reserve(size_t(end - begin) + size_t(range.first.daysTo(range.last) + 1));
  auto it = begin;
  for (QDate d = range.first; d <= range.last; d = d.addDays(1)) {
    while (it != end && it->fecha() < d) middle.push_back(std::move(*it++));
    if (!weekdayMatches(d, weekday)) continue;
    bool had = false;
    // A date with several rows keeps them all, each with the same new shift.
    for (; it != end && it->fecha() == d; ++it) {
      middle.push_back(withShift(std::move(*it), d, shift, tipo));
      had = true;
    }
    if (!had) middle.push_back(PlanRowOn(d, shift, tipo));
  }
  while (it != end) middle.push_back(std::move(*it++));
  // Erasing invalidates begin and end, so the insertion uses the iterator erase returns.
  const auto at = rows.erase(begin, end);
  rows.insert(at, std::make_move_iterator(middle.begin()), std::make_move_iterator(middle.end()));
}

void SuprimeRango(Rows& rows, const DateRange& range) {
  if (range.empty()) return;
  const auto [begin, end] = rowsOf(rows, range);
  rows.erase(begin, end);
}

// A weekday outside 1-7 clears the whole range, like SuprimeRango.
void Remueve(Rows& rows, const DateRange& range, int weekday) {
  if (range.empty()) return;
  const auto [begin, end] = rowsOf(rows, range);
  const auto kept = std::remove_if(begin, end, [weekday](const PlanRow& r) { return weekdayMatches(r.fecha(), weekday); });
  rows.erase(kept, end);
}

int CalendarStartRow(const std::vector<PlanShift>& calendar, int dia) {
  for (size_t i = 0; i < calendar.size(); ++i)
    if (calendar[i].Dia == dia) return int(i);
  // AplicaCalendario does nothing for this value.
  return -1;
}

// Adds rows without removing those already in the range, so a range being replaced has to be
// cleared first to keep the table in date order.
void AplicaCalendario(Rows& rows, const DateRange& range, const std::vector<PlanShift>& calendar, int start) {
  if (range.empty() || start < 0 || size_t(start) >= calendar.size()) return;
  const size_t n = calendar.size();
  // With a single day number the day never changes between rows, so the date would not advance and
  // the loop would not end; the return to row 0 advances it instead.
  const bool oneDay = std::all_of(calendar.begin(), calendar.end(),
                                  [&](const PlanShift& s) { return s.Dia == calendar.front().Dia; });
  Rows added;
  added.reserve(size_t(range.first.daysTo(range.last) + 1) * std::max<size_t>(1, n / 7 + 1));
  QString tipo;  // a type outside 0-3 shows the type of the row before
  size_t current = size_t(start);
  for (QDate d = range.first; d <= range.last;) {
    const PlanShift& s = calendar[current];
    if (const QString t = ShiftTypeText(s.Tipo); !t.isEmpty()) tipo = t;
    added.push_back(PlanRowOn(d, s, tipo));
    const size_t next = (current + 1) % n;
    // Neighbouring rows with the same Dia share a date. Days 1, 1, 2 from row 0 give two rows on
    // the first date, one on the second, and two again on the third.
    if (calendar[next].Dia != s.Dia || (oneDay && next == 0)) d = d.addDays(1);
    current = next;
  }
  // Rows of one date in the order of their entry, like the whole table.
  OrdenaPorEntrada(added);
  const auto at = std::lower_bound(rows.begin(), rows.end(), range.first,
                                   [](const PlanRow& r, const QDate& d) { return r.fecha() < d; });
  rows.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

// Follows table order, so sort before numbering.
void Numera(Rows& rows) {
  int id = 0;
  for (PlanRow& r : rows) r.ID = ++id;
}

void OrdenaPorEntrada(Rows& rows) {
  // Stable, so rows with the same entry keep their relative order.
  std::stable_sort(rows.begin(), rows.end(), [](const PlanRow& a, const PlanRow& b) { return a.Entrada < b.Entrada; });
}

// Both ends of a period are inclusive and the first match wins. A date in none of them selects the
// last period; an empty list gives -1.
int FocusedPeriod(const std::vector<std::pair<QDate, QDate>>& periods, const QDate& fecha) {
  for (size_t i = 0; i < periods.size(); ++i)
    if (periods[i].first <= fecha && fecha <= periods[i].second) return int(i);
  return periods.empty() ? -1 : int(periods.size()) - 1;
}

}  // namespace velora::attendance
