// The daily review's day status and day type, worked out from a line.
#include <gtest/gtest.h>

#include "attendance/ReviewStatus.h"
#include "testing/QtPrinters.h"

namespace {

namespace att = velora::attendance;

// Checks EstadoDeLinea, which works out a day's status and its type from the fields of one
// LineaRevision, with no database. Today is a field of the line too, so no clock is involved. The
// cases start from one plain day without punches and change what they are about; where two reasons
// meet in a line, the expected text shows which one wins.
const QDate kHoy(2024, 5, 22);

// A past Normal day of the plan, no punches, no incidences.
att::LineaRevision linea() {
  // The incidence types keep their defaults, which cannot be 0: type 0 is an incidence of its own,
  // the justified day, and the entry-only cases below tell the two apart.
  att::LineaRevision l;
  l.Fecha = kHoy.addDays(-1);
  l.Hoy = kHoy;
  l.conPlan = true;
  l.SE = l.SA = QStringLiteral("N");
  l.tipoDia = 0;
  return l;
}

template <class F>
att::LineaRevision con(F f) {
  // A fresh copy per case, so a change made by one lambda does not reach another.
  att::LineaRevision l = linea();
  f(l);
  return l;
}

void ambas(att::LineaRevision& l) { l.SE = l.SA = QStringLiteral("S"); }

TEST(ReviewStatus, TheFirstRuleThatAppliesGivesTheStatus) {
  using L = att::LineaRevision;
  // Day types: 0 Normal, 1 open shift, 2 attendance control, 3 rest day, -1 no shift. Incidence
  // types: 0 justifies the day, 1 the entry, 2 the exit; 3 is an absence, 4 a sanction, 5
  // vacation, in slot A, B or C. An absence outweighs vacation and two punches, but a holiday
  // outweighs both incidences: types 5 and 3 together give Falta, 5 with festivo gives Festivo.
  const struct {
    const char* what;
    att::LineaRevision l;
    QString status;
  } cases[] = {
      {"future date, whatever the punches", con([](L& l) { l.Fecha = kHoy.addDays(1), ambas(l), l.conPlan = false; }), "?"},
      {"no plan row", con([](L& l) { l.conPlan = false, ambas(l); }), "Sin Plan"},
      {"rest day worked", con([](L& l) { l.tipoDia = 3, ambas(l), l.festivo = true; }), "Descanso Trabajado"},
      {"holiday not worked", con([](L& l) { l.festivo = true, l.SE = "S"; }), "Festivo"},
      {"holiday worked", con([](L& l) { l.festivo = true, ambas(l); }), "Festivo Trabajado"},
      {"holiday worked beside an absence incidence", con([](L& l) { l.festivo = true, ambas(l), l.IATipo = 3; }),
       "Festivo Trabajado"},
      {"one-record attendance control, entry", con([](L& l) { l.tipoDia = 2, l.registros = 1, l.SE = "S", l.IATipo = 3; }),
       "Asistencia"},
      {"two-record attendance control, entry only: absent",
       con([](L& l) { l.tipoDia = 2, l.registros = 2, l.SE = "S"; }), "Falta"},
      {"absence incidence although both punches", con([](L& l) { ambas(l), l.ICTipo = 3; }), "Falta"},
      {"sanction", con([](L& l) { ambas(l), l.IBTipo = 4; }), QString::fromUtf8("Sanción")},
      {"day justified, entry only", con([](L& l) { l.SE = "S", l.IATipo = 0; }), "Falta Justificada"},
      {"day justified, both punches", con([](L& l) { ambas(l), l.IATipo = 0; }), "Asistencia"},
      {"entry and exit justified, no punch", con([](L& l) { l.IATipo = 1, l.IBTipo = 2; }), "Falta Justificada"},
      {"entry justified, exit punched", con([](L& l) { l.SA = "S", l.IBTipo = 1; }), "Entrada Justificada"},
      {"exit justified, entry punched", con([](L& l) { l.SE = "S", l.ICTipo = 2; }), "Salida Justificada"},
      {"exit justified, no punch: absent", con([](L& l) { l.IATipo = 2; }), "Falta"},
      {"vacation, no punch", con([](L& l) { l.IATipo = 5; }), "Vacaciones"},
      {"vacation in slot C, entry only", con([](L& l) { l.SE = "S", l.ICTipo = 5; }), "Vacaciones"},
      {"vacation on an attendance-control day", con([](L& l) { l.tipoDia = 2, l.IBTipo = 5; }), "Vacaciones"},
      {"vacation worked", con([](L& l) { ambas(l), l.IATipo = 5; }), "Asistencia"},
      {"vacation beside an absence incidence", con([](L& l) { l.IATipo = 5, l.IBTipo = 3; }), "Falta"},
      {"vacation on a holiday", con([](L& l) { l.IATipo = 5, l.festivo = true; }), "Festivo"},
      {"past Normal day, entry only", con([](L& l) { l.SE = "S"; }), "Falta"},
      {"today, entry only", con([](L& l) { l.Fecha = kHoy, l.SE = "S"; }), ""},
      {"worked", con([](L& l) { ambas(l); }), "Asistencia"},
      {"open shift worked", con([](L& l) { l.tipoDia = 1, ambas(l); }), "Asistencia"},
      {"open shift, entry only", con([](L& l) { l.tipoDia = 1, l.SE = "S"; }), ""},
      {"rest day", con([](L& l) { l.tipoDia = 3; }), "Descanso"},
      {"plan row without a shift", con([](L& l) { l.tipoDia = -1; }), ""},
  };
  // A failed EXPECT lets the loop go on, so one run shows the failing cases together, by their
  // labels.
  for (const auto& c : cases) EXPECT_EQ(att::EstadoDeLinea(c.l).Status, c.status) << c.what;
}

TEST(ReviewStatus, TheDayTypeShowsVacationsThenHolidaysThenTheShift) {
  using L = att::LineaRevision;
  // The type goes by the incidence key, 200 for vacations, where the status goes by IATipo: key 10
  // leaves the day a holiday. Day types outside 0 to 3, here -1 and 7, read Sin Plan even with
  // conPlan set.
  const struct {
    att::LineaRevision l;
    QString tipo;
  } cases[] = {
      {con([](L& l) { l.ClaveIncidenciaA = 200, l.festivo = true; }), "Vacaciones"},
      {con([](L& l) { l.ClaveIncidenciaA = 10, l.festivo = true; }), "Festivo"},
      {con([](L& l) { l.tipoDia = 0; }), "Normal"},
      {con([](L& l) { l.tipoDia = 1; }), "Abierto"},
      {con([](L& l) { l.tipoDia = 2; }), "Control de Asistencia"},
      {con([](L& l) { l.tipoDia = 3; }), "Descanso"},
      {con([](L& l) { l.tipoDia = -1; }), "Sin Plan"},
      {con([](L& l) { l.tipoDia = 7; }), "Sin Plan"},
  };
  for (const auto& c : cases) EXPECT_EQ(att::EstadoDeLinea(c.l).Tipo, c.tipo);
}

}  // namespace
