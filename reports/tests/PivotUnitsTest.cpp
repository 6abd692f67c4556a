// The attendance pivot's builder on plain day rows: each kind of day's text
// and counts, sums over a day's rows, columns by date and rows it refuses.
#include <gtest/gtest.h>

#include "reports/PivoteAsistencia.h"
#include "testing/QtPrinters.h"

namespace {

using velora::reports::CreaColumnas;
using velora::reports::FilaPivote;
using velora::reports::Pivote;

// Feeds hand-made day rows to CreaColumnas and compares the lines it returns, with no window or
// database involved. fila builds a row by its distance in days from kInicio, so the same number is
// also the index of its column in Dias. L and SEP compose the expected cell texts. CreaColumnas
// takes the rows, the first day, the number of days and today, and returns one line per employee
// plus an error text that stays empty on success.
const QDate kInicio(2024, 3, 10);  // a Sunday
// Column 3 of a range from kInicio: rows built with day 1 are past, those with 4 or 5 still to
// come.
const QDate kHoy(2024, 3, 13);

// A day row of employee 1 on kInicio + dia, punched where a time is given.
FilaPivote fila(int dia, const char* tipo, QTime entrada = {}, QTime salida = {}, int clave = 1) {
  FilaPivote f;
  f.Fecha = kInicio.addDays(dia);
  f.ClaveEmpleado = clave;
  f.Nombre = QStringLiteral("Empleado %1").arg(clave);
  f.Tipo = QString::fromUtf8(tipo);
  f.RegistroEntrada = entrada;
  f.RegistroSalida = salida;
  // A time left out is a default QTime, which is invalid, so the status becomes "N" and agrees
  // with the missing punch.
  f.StatusEntrada = entrada.isValid() ? "S" : "N";
  f.StatusSalida = salida.isValid() ? "S" : "N";
  return f;
}

// An empty first time still takes five characters, which keeps the second time in the same place.
const QString L(const char* a, const char* b) { return QString(" %1     %2").arg(QString(a).leftJustified(5), b); }
// Line feed first, then carriage return: the reverse of the usual pair, so the two must not be
// swapped.
const QString SEP = QStringLiteral("\n\r");

TEST(PivotBuilder, EachKindOfDayShowsItsTextAndCounts) {
  const QTime e(8, 1), s(17, 2);
  FilaPivote lunch = fila(1, "Normal", e, s);
  // Only the start of lunch is set; the missing end must show as 00:00 in the cell's second pair.
  lunch.RegistroEntradaComida = QTime(13, 0);
  FilaPivote faltaConChecadas = fila(1, "Normal", e, s);
  // An incidence with IATipo 3 outranks the punches: the day counts as an absence and not as
  // worked, though both times are still shown.
  faltaConChecadas.ClaveIncidenciaA = 13, faltaConChecadas.IATipo = 3;
  faltaConChecadas.DescripcionIncidenciaCortaA = "F";
  FilaPivote futura = fila(5, "Normal");
  futura.Status = "?";
  FilaPivote pasada = fila(1, "Normal");
  pasada.Status = "Falta";
  FilaPivote faltaManana = fila(4, "Normal");
  // The same incidence counts as an absence even on a day to come, where a bare "?" status counts
  // nothing.
  faltaManana.Status = "?", faltaManana.ClaveIncidenciaA = 13, faltaManana.IATipo = 3;
  faltaManana.DescripcionIncidenciaCortaA = "F";
  FilaPivote justificada = fila(1, "Normal", {}, s);
  justificada.ClaveIncidenciaA = 11, justificada.IATipo = 1, justificada.DescripcionIncidenciaCortaA = "JE";
  FilaPivote vacaciones = fila(1, "Vacaciones");
  vacaciones.ClaveIncidenciaA = 200, vacaciones.IATipo = 5, vacaciones.DescripcionIncidenciaCortaA = "VAC";
  FilaPivote tarde = fila(1, "Normal", e, s);
  // The limit itself is still tolerated: 11 minutes against 10 count as one lateness, 10 against
  // 10 as none.
  tarde.Retardo = 11, tarde.Tolerancia = 10;
  FilaPivote enTolerancia = fila(1, "Normal", e, s);
  enTolerancia.Retardo = 10, enTolerancia.Tolerancia = 10;
  FilaPivote abiertoTarde = fila(1, "Abierto", e, s);
  // Thirty minutes late on an "Abierto" day must leave Retardos at 0, because that kind of day
  // does not count lateness.
  abiertoTarde.Retardo = 30;

  const struct {
    const char* caso;
    FilaPivote fila;
    QString celda;
    int laborados, faltas, retardos;
  } casos[] = {
      {"worked Normal day, lunch half punched", lunch, L("08:01", "17:02") + SEP + L("13:00", "00:00"), 1, 0, 0},
      {"absence incidence on a punched day", faltaConChecadas, "F" + SEP + L("08:01", "17:02"), 0, 1, 0},
      {"future Normal day without punches", futura, "?", 0, 0, 0},
      {"past Normal day without punches", pasada, "Falta", 0, 1, 0},
      {"absence incidence tomorrow", faltaManana, "F", 0, 1, 0},
      {"missing entry, justified", justificada, "JE" + SEP + " 00:00     17:02", 0, 0, 0},
      {"vacation day counts nothing", vacaciones, "VAC", 0, 0, 0},
      {"late beyond tolerance", tarde, L("08:01", "17:02") + SEP + L("00:00", "00:00"), 1, 0, 1},
      {"late within tolerance", enTolerancia, L("08:01", "17:02") + SEP + L("00:00", "00:00"), 1, 0, 0},
      {"grouped days count no lateness", abiertoTarde, "Abierto" + SEP + L("08:01", "17:02"), 1, 0, 0},
      {"worked rest day", fila(1, "Descanso", e, s), "Desc. Trab." + SEP + L("08:01", "17:02"), 1, 0, 0},
      {"rest day", fila(1, "Descanso"), "Descanso", 0, 0, 0},
      {"open day with the entry alone", fila(1, "Abierto", e), "Abierto" + SEP + L("08:01", "00:00"), 0, 0, 0},
      {"open day with the exit alone", fila(1, "Abierto", {}, s), "Abierto" + SEP + L("00:00", "17:02"), 0, 0, 0},
      {"attendance control with the exit alone", fila(1, "Control de Asistencia", {}, s),
       "Ctrl. de Asist." + SEP + L("00:00", "17:02"), 1, 0, 0},
      {"attendance control with both", fila(1, "Control de Asistencia", e, s),
       "Ctrl. de Asist." + SEP + L("08:01", "17:02"), 1, 0, 0},
      {"attendance control without punches", fila(1, "Control de Asistencia"), "Falta", 0, 1, 0},
      {"attendance control still to come", fila(5, "Control de Asistencia"), "Ctrl. de Asist.", 0, 0, 0},
      {"worked holiday", fila(1, "Festivo", e, s), "Festivo" + SEP + L("08:01", "17:02"), 1, 0, 0},
      {"day without plan", fila(1, "Sin Plan"), "Sin Plan", 0, 0, 0},
  };
  // Each row is built into a pivot of its own, so the three counts can come from that row alone.
  for (const auto& c : casos) {
    const Pivote p = CreaColumnas({c.fila}, kInicio, 7, kHoy);
    // Stops here when there is no line, since the next statement takes a reference to the first
    // one.
    ASSERT_EQ(p.renglones.size(), 1u) << c.caso;
    const auto& r = p.renglones[0];
    EXPECT_EQ(r.Dias[kInicio.daysTo(c.fila.Fecha)], c.celda) << c.caso;
    EXPECT_EQ(r.Laborados, c.laborados) << c.caso;
    EXPECT_EQ(r.Faltas, c.faltas) << c.caso;
    EXPECT_EQ(r.Retardos, c.retardos) << c.caso;
  }
  // The cell's bytes: blank, time padded to five, five blanks, time; LF CR.
  const Pivote p = CreaColumnas({fila(1, "Abierto", QTime(7, 5), QTime(9, 0))}, kInicio, 7, kHoy);
  // Compares with literal bytes instead of L and SEP, so an error shared by the helpers and the
  // builder cannot go unseen.
  EXPECT_EQ(p.renglones[0].Dias[1].toLatin1(), QByteArray("Abierto\n\r 07:05     09:00"));
}

TEST(PivotBuilder, ANormalDaySumsItsFirstRowAGroupedDayAllOfThem) {
  const QTime e(8, 0), s(17, 0);
  FilaPivote normal1 = fila(0, "Normal", e, s), normal2 = fila(0, "Normal", QTime(22, 0), QTime(23, 0));
  normal1.MinutosTrabajados = 480, normal1.TiempoExtraAutorizado = 30;
  // The second row of a Normal day must leave no trace: its 60 minutes, its 60 extra and its
  // lateness of 99 would each change a total below.
  normal2.MinutosTrabajados = 60, normal2.TiempoExtraAutorizado = 60, normal2.Retardo = 99;
  // The first row has the entry alone and the second both times, which shows whether the cell and
  // the counts come from the first row while the minutes come from both.
  FilaPivote abierto1 = fila(1, "Abierto", e), abierto2 = fila(1, "Abierto", QTime(12, 0), QTime(15, 0));
  abierto1.MinutosTrabajados = 100, abierto1.TiempoExtraAutorizado = 5;
  abierto2.MinutosTrabajados = 180, abierto2.TiempoExtraAutorizado = 10;
  const Pivote p = CreaColumnas({normal1, normal2, abierto1, abierto2}, kInicio, 2, kHoy);
  ASSERT_TRUE(p.error.isEmpty());
  ASSERT_EQ(p.renglones.size(), 1u);
  const auto& r = p.renglones[0];
  EXPECT_EQ(r.Dias,
            QStringList({L("08:00", "17:00") + SEP + L("00:00", "00:00"), "Abierto" + SEP + L("08:00", "00:00")}));
  // 760 minutes in all, hence 12:40 below; the Normal day gives 480 and the open day 100 + 180.
  EXPECT_EQ(r.MinutosLaborados, 480 + 100 + 180);
  EXPECT_EQ(r.MinutosExtra, 30 + 5 + 10);
  EXPECT_EQ(r.Retardos, 0);
  // The one worked day is the Normal one. The open day's first row lacks its exit, and the
  // complete second row does not make up for it.
  EXPECT_EQ(r.Laborados, 1);
  EXPECT_EQ(r.TiempoLaborado(), "12:40");
  EXPECT_EQ(r.TiempoExtra(), "00:45");

  const struct {
    int minutos;
    const char* texto;
  } totales[] = {{0, "00:00"}, {125, "02:05"}, {6000, "100:00"}, {-30, "-00:30"}};
  // Hours run past 24 without wrapping, so 6000 minutes read 100:00, and a negative total carries
  // its sign before the padded hours.
  for (const auto& t : totales) EXPECT_EQ(velora::reports::TotalPivote(t.minutos), t.texto) << t.minutos;
}

TEST(PivotBuilder, DaysLandInTheirDatesColumnsOneLinePerEmployee) {
  // Employee 1 has no row on the second day; employee 2 only on the third.
  const Pivote p = CreaColumnas({fila(0, "Descanso"), fila(2, "Descanso"), fila(2, "Abierto", {}, {}, 2)}, kInicio, 3,
                                kHoy);
  ASSERT_TRUE(p.error.isEmpty());
  ASSERT_EQ(p.renglones.size(), 2u);
  // A day without a row keeps an empty cell, so the days after it do not move to the left.
  EXPECT_EQ(p.renglones[0].Dias, QStringList({"Descanso", "", "Descanso"}));
  EXPECT_EQ(p.renglones[0].Nombre, "Empleado 1");
  EXPECT_EQ(p.renglones[1].Dias, QStringList({"", "", "Abierto"}));
  EXPECT_EQ(p.renglones[1].ClaveEmpleado, 2);
  // Lines come from the rows, not from the range: without rows there are none, even for three
  // days.
  EXPECT_TRUE(CreaColumnas({}, kInicio, 3, kHoy).renglones.empty());
}

TEST(PivotBuilder, ARowItCannotPlaceStopsItKeepingTheLinesBefore) {
  // The range has three days, so columns 0 to 2 are valid and day 3 is the first one past it.
  const struct {
    const char* caso;
    std::vector<FilaPivote> filas;
    size_t lineas;  // the employees finished before the row
  } casos[] = {
      {"a date after the range",
       {fila(0, "Descanso"), fila(0, "Descanso", {}, {}, 2), fila(3, "Descanso", {}, {}, 2)},
       1},
      {"a date before the range", {fila(0, "Descanso"), fila(-1, "Descanso", {}, {}, 2)}, 1},
      {"dates out of order", {fila(0, "Descanso"), fila(1, "Descanso", {}, {}, 2), fila(0, "Descanso", {}, {}, 2)}, 1},
      {"an employee again", {fila(0, "Descanso"), fila(0, "Descanso", {}, {}, 2), fila(1, "Descanso")}, 2},
  };
  for (const auto& c : casos) {
    const Pivote p = CreaColumnas(c.filas, kInicio, 3, kHoy);
    EXPECT_FALSE(p.error.isEmpty()) << c.caso;
    // The employee being read when the bad row arrives is dropped whole, even if an earlier row of
    // his was good. In the last case employee 2 is already finished when employee 1 returns, so
    // two lines remain.
    ASSERT_EQ(p.renglones.size(), c.lineas) << c.caso;
    EXPECT_EQ(p.renglones[0].Dias[0], "Descanso") << c.caso;
  }
}

}  // namespace
