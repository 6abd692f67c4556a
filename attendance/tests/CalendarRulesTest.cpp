// The holiday and pay-period rules, without a database.
#include <gtest/gtest.h>

#include "attendance/CalendarioReglas.h"

namespace {

using namespace velora::attendance;

// Matches the description exactly and gives the first holiday that has it. A null date means the
// list has none, so a missing or renamed holiday fails the equality checks, and a year without the
// event can be tested with isValid().
QDate fechaDe(const std::vector<DiaFestivo>& dias, const QString& descripcion) {
  for (const DiaFestivo& d : dias)
    if (d.descripcion == descripcion) return d.fecha;
  return {};
}

TEST(HolidayRules, TheMondayRulesStartIn2006) {
  struct Case {
    int y;
    QDate constitucion, juarez, revolucion;
  };
  // The three holidays do not move together. In 2006 only February does: the 5th is a Sunday and
  // the first Monday is the 6th, while March keeps the 21st although its third Monday is the 20th.
  // November 20, 2006 is itself the third Monday, so that year cannot tell the two rules apart;
  // 2007 does, with the 19th for both March and November.
  for (const Case& c : std::vector<Case>{
           {2005, QDate(2005, 2, 5), QDate(2005, 3, 21), QDate(2005, 11, 20)},
           {2006, QDate(2006, 2, 6), QDate(2006, 3, 21), QDate(2006, 11, 20)},
           {2007, QDate(2007, 2, 5), QDate(2007, 3, 19), QDate(2007, 11, 19)},
       }) {
    SCOPED_TRACE(c.y);
    const auto dias = FestivosOficiales(c.y);
    EXPECT_EQ(fechaDe(dias, "Día de la Constitución"), c.constitucion);
    EXPECT_EQ(fechaDe(dias, "Natalicio de Don Benito Juárez (Inicia la Primavera)"), c.juarez);
    EXPECT_EQ(fechaDe(dias, "Inicio de la Revolución Mexicana"), c.revolucion);
    EXPECT_EQ(fechaDe(dias, "Inicio de año"), QDate(c.y, 1, 1));
    EXPECT_EQ(fechaDe(dias, "Navidad"), QDate(c.y, 12, 25));
  }
}

TEST(HolidayRules, TheChangeOfTheExecutiveEverySixthYear) {
  const QString t = "Transmisión del Poder Ejecutivo Federal";
  for (int y : {1952, 2000, 2006, 2012, 2018}) EXPECT_EQ(fechaDe(FestivosOficiales(y), t), QDate(y, 12, 1)) << y;
  // The six-year step goes on from 2018 to 2024, but the day moves from December 1 to October 1.
  for (int y : {2024, 2030}) EXPECT_EQ(fechaDe(FestivosOficiales(y), t), QDate(y, 10, 1)) << y;
  for (int y : {1953, 2023, 2025}) EXPECT_FALSE(fechaDe(FestivosOficiales(y), t).isValid()) << y;
  // A year without the change of the executive, so the count also catches an entry added or lost
  // by mistake.
  EXPECT_EQ(FestivosOficiales(2025).size(), 7u);
}

TEST(HolidayRules, NthWeekdayAndTheCustomaryList) {
  EXPECT_EQ(fechaDe(FestivosNoOficiales(2024), "Día del Padre"), QDate(2024, 6, 9));
  // January 1, 2024 is a Monday, so the first Monday is the first of the month and the fifth is 1
  // + 4 * 7 = 29.
  EXPECT_EQ(EnesimoLunes(2024, 1, 1), QDate(2024, 1, 1));
  EXPECT_EQ(EnesimoLunes(2024, 1, 5), QDate(2024, 1, 29));
  // An ordinal outside 1 to 5 falls back to the first of the month, here a Thursday, not to a
  // neighbouring Monday.
  for (int n : {0, 6, -1}) EXPECT_EQ(EnesimoLunes(2024, 2, n), QDate(2024, 2, 1)) << n;
  const auto lista = FestivosNoOficiales(2015);
  ASSERT_EQ(lista.size(), 14u);
  EXPECT_EQ(lista[1].fecha, QDate(2015, 2, 2));
  EXPECT_EQ(lista[1].fecha, EnesimoLunes(2015, 2, 1));  // customary on an official day
}

// The first day counts from Monday = 0 to Sunday = 6. The length matters to the special type: the
// fourteen-day case leaves it at 5 and still expects periods of 14 days.
OpcionesPeriodo op(int dia, QDate inicio = {}, int dias = 5) {
  OpcionesPeriodo o;
  o.diaInicial = dia, o.inicio = inicio, o.dias = dias;
  return o;
}

struct PeriodCase {
  const char* name;
  int anio, tipo;
  OpcionesPeriodo opciones;
  size_t count;
  Periodo primero, ultimo;
};

TEST(PeriodRules, EachTypeCutsTheYear) {
  // A week belongs to the year in which it starts: January 1 to 5, 2025 fall in week 53 of 2024,
  // so 2025 begins on the 6th. The last period may run into the next year; with 3 days, 121
  // periods cover 363 days and the 122nd starts on December 30. Half-months carry the month's
  // number, hence 24 periods ending in number 12.
  const std::vector<PeriodCase> cases = {
      {"weekly 2024 from Monday", 2024, PeriodoSemanal, op(0), 53,
       {QDate(2024, 1, 1), QDate(2024, 1, 7), 1}, {QDate(2024, 12, 30), QDate(2025, 1, 5), 53}},
      {"weekly 2025 from Monday", 2025, PeriodoSemanal, op(0), 52,
       {QDate(2025, 1, 6), QDate(2025, 1, 12), 1}, {QDate(2025, 12, 29), QDate(2026, 1, 4), 52}},
      {"weekly 2025 from Sunday", 2025, PeriodoSemanal, op(6), 52,
       {QDate(2025, 1, 5), QDate(2025, 1, 11), 1}, {QDate(2025, 12, 28), QDate(2026, 1, 3), 52}},
      {"half-monthly 2024", 2024, PeriodoQuincenal, {}, 24,
       {QDate(2024, 1, 1), QDate(2024, 1, 15), 1}, {QDate(2024, 12, 16), QDate(2024, 12, 31), 12}},
      {"monthly 2024", 2024, PeriodoMensual, {}, 12,
       {QDate(2024, 1, 1), QDate(2024, 1, 31), 1}, {QDate(2024, 12, 1), QDate(2024, 12, 31), 12}},
      {"fourteen days 2025", 2025, PeriodoCatorcenal, op(0, QDate(2025, 1, 1)), 27,
       {QDate(2025, 1, 1), QDate(2025, 1, 14), 1}, {QDate(2025, 12, 31), QDate(2026, 1, 13), 27}},
      {"special 5 days", 2025, PeriodoEspecial, op(0, QDate(2025, 1, 1), 5), 73,
       {QDate(2025, 1, 1), QDate(2025, 1, 5), 1}, {QDate(2025, 12, 27), QDate(2025, 12, 31), 73}},
      {"special 3 days", 2025, PeriodoEspecial, op(0, QDate(2025, 1, 1), 3), 122,
       {QDate(2025, 1, 1), QDate(2025, 1, 3), 1}, {QDate(2025, 12, 30), QDate(2026, 1, 1), 122}},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = GeneraPeriodos(c.anio, c.tipo, c.opciones);
    // Stops here on a wrong count, since front() and back() below need a list that is not empty.
    ASSERT_EQ(p.size(), c.count);
    EXPECT_EQ(p.front().inicio, c.primero.inicio);
    EXPECT_EQ(p.front().fin, c.primero.fin);
    EXPECT_EQ(p.front().numero, c.primero.numero);
    EXPECT_EQ(p.back().inicio, c.ultimo.inicio);
    EXPECT_EQ(p.back().fin, c.ultimo.fin);
    EXPECT_EQ(p.back().numero, c.ultimo.numero);
    // Periods follow each other without a gap.
    for (size_t i = 1; i < p.size(); ++i) {
      EXPECT_EQ(p[i].inicio, p[i - 1].fin.addDays(1));
    }
  }
  const auto q = GeneraPeriodos(2024, PeriodoQuincenal, {});
  // Index 3 is the second half of February, which must end on the 29th in a leap year; indexes 4
  // and 5 are the two halves of March and share number 3.
  EXPECT_EQ(q[3].inicio, QDate(2024, 2, 16));
  EXPECT_EQ(q[3].fin, QDate(2024, 2, 29));
  EXPECT_EQ(q[4].numero, 3);
  EXPECT_EQ(q[5].numero, 3);
  // A length of 0 could never advance through the year, so the answer is an empty list.
  EXPECT_TRUE(GeneraPeriodos(2025, PeriodoEspecial, op(0, QDate(2025, 1, 1), 0)).empty());
}

}  // namespace
