// The statistics' period layouts and the table filled from a run's rows.
#include <gtest/gtest.h>

#include "reports/CalculoEstadisticas.h"

namespace {

namespace est = velora::reports::estadisticas;
using est::Medida;
using est::Periodo;

// The row count includes the total. Weeks go up to 54, which makes 55 rows.
TEST(StatisticsUnits, EachLayoutHasItsRowsLabelsAndCaption) {
  const struct {
    Periodo p;
    int filas;
    const char* primera;
    const char* ultima;  // before "Total"
    const char* caption;
  } casos[] = {{Periodo::Mensual, 13, "Ene", "Dic", "Mes"},
               {Periodo::Quincenal, 25, "1a de Ene", "2a de Dic", "Quincena"},
               {Periodo::Semanal, 55, "1", "54", "Semana"}};
  for (const auto& c : casos) {
    const est::Tabla t(c.p, Medida::Faltas);
    ASSERT_EQ(int(t.filas().size()), c.filas);
    EXPECT_EQ(t.filas().front().Periodo, QString::fromUtf8(c.primera));
    // Indexes start at 0 and the last row is the total, so the last period is at filas - 2: for
    // months 13 - 2 = 11, "Dic".
    EXPECT_EQ(t.filas()[size_t(c.filas - 2)].Periodo, QString::fromUtf8(c.ultima));
    EXPECT_EQ(t.filas().back().Periodo, "Total");
    EXPECT_EQ(est::CaptionPeriodo(c.p), QString::fromUtf8(c.caption));
    // The total has no bar.
    EXPECT_EQ(int(t.Barras().size()), c.filas - 1);
  }
  // Index 3 is the fourth fortnight, the second half of February.
  EXPECT_EQ(est::Etiquetas(Periodo::Quincenal)[3], "2a de Feb");
  EXPECT_EQ(est::ItemsMedida().size(), 5);
  EXPECT_EQ(est::ItemsMedida()[3], "Tiempo acumulado en Retados");
  EXPECT_EQ(est::SufijoPeriodo(Periodo::Quincenal), " (Quincenal) ");
}

// The input pairs carry the period number from 1, as a statement's rows do, while esperadas uses
// the row index from 0: {3, 3} in valores is expected in row 2.
struct Caso {
  const char* nombre;
  Medida medida;
  std::vector<std::pair<int, double>> valores;
  std::vector<std::pair<int, int>> incidencias;
  std::vector<std::pair<int, est::Fila>> esperadas;  // row index -> row (Periodo ignored)
};

// The share is the value over the total times 100. Counts 1 and 3 make 4, so 25 and 75; 90 and 30
// minutes become 1.5 and 0.5 hours of 2, so 75 and 25. With a total of 0, minute measures put 100
// in the total row and counts put 0.
TEST(StatisticsUnits, TheTableTakesCountsAsTheyAreMinutesAsHoursAndTheShareOfTheYear) {
  const Caso casos[] = {
      {"an empty year of a count", Medida::Faltas, {}, {}, {{0, {"", 0, 0, 0}}, {12, {"", 0, 0, 0}}}},
      {"an empty year of minutes", Medida::HorasDeLabor, {}, {}, {{0, {"", 0, 0, 0}}, {12, {"", 0, 100, 0}}}},
      {"counts and incidences",
       Medida::Retardos,
       {{1, 1}, {3, 3}},
       {{3, 2}, {12, 5}},
       {{0, {"", 1, 25, 0}}, {2, {"", 3, 75, 2}}, {11, {"", 0, 0, 5}}, {12, {"", 4, 100, 7}}}},
      {"90 minutes in a month", Medida::TiempoExtra, {{2, 90}, {4, 30}}, {},
       {{1, {"", 1.5, 75, 0}}, {3, {"", 0.5, 25, 0}}, {12, {"", 2, 100, 0}}}},
      // Worked minutes less lunch may be negative: a positive month within a
      // total of 0 keeps no share rather than dividing by zero.
      {"a total of 0 with a positive month", Medida::HorasDeLabor, {{1, 60}, {2, -60}}, {},
       {{0, {"", 1, 0, 0}}, {1, {"", -1, 0, 0}}, {12, {"", 0, 100, 0}}}},
      {"a period outside the layout counts in the total alone", Medida::Faltas, {{13, 2}, {1, 2}}, {},
       {{0, {"", 2, 50, 0}}, {12, {"", 4, 100, 0}}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    est::Tabla t(Periodo::Mensual, c.medida);
    // The order of a run: values, incidences, then Cierra. It must come last, since the minute
    // measures have no total before it.
    t.PonValores(c.valores);
    t.PonIncidencias(c.incidencias);
    t.Cierra();
    for (const auto& [i, e] : c.esperadas) {
      const est::Fila& f = t.filas()[size_t(i)];
      EXPECT_DOUBLE_EQ(f.Valor, e.Valor) << i;
      EXPECT_DOUBLE_EQ(f.PorCien, e.PorCien) << i;
      EXPECT_EQ(f.Incidencias, e.Incidencias) << i;
    }
  }
}

// Stopping before PonIncidencias and Cierra leaves the table as a run does whose second statement
// fails. The 120 minutes are already 2 hours in row 5, while the total is still 0.
TEST(StatisticsUnits, AFailedRunKeepsWhatItWroteBeforeTheTotal) {
  est::Tabla t(Periodo::Mensual, Medida::Retardos);
  t.PonValores({{6, 4}});
  // Count measures put the total in at once; minute measures only at the end.
  EXPECT_DOUBLE_EQ(t.filas()[5].Valor, 4);
  EXPECT_DOUBLE_EQ(t.filas()[12].Valor, 4);
  est::Tabla m(Periodo::Mensual, Medida::TiempoExtra);
  m.PonValores({{6, 120}});
  EXPECT_DOUBLE_EQ(m.filas()[5].Valor, 2);
  EXPECT_DOUBLE_EQ(m.filas()[12].Valor, 0);
  EXPECT_DOUBLE_EQ(m.filas()[12].PorCien, 0);
}

// The range takes Inicio in and leaves Fin out. The last argument of SentenciaMedida adds the
// filter by employee; without it and without a scope the statement does not touch Empleados at
// all.
TEST(StatisticsUnits, StatementsBindTheYearAsARangeAndTheScopeByItsPage) {
  using est::Alcance;
  const est::Sentencia faltas = est::SentenciaMedida(Medida::Faltas, Periodo::Quincenal, Alcance::General, true);
  EXPECT_TRUE(faltas.fechaComoDia);
  EXPECT_TRUE(faltas.sql.contains("PD.Fecha >= :Inicio And PD.Fecha < :Fin"));
  EXPECT_TRUE(faltas.sql.contains("PD.Fecha < :Hoy"));
  EXPECT_TRUE(faltas.sql.contains("E.ClaveEmpleado = :ClaveEmpleado"));
  EXPECT_TRUE(faltas.sql.endsWith("Group By 1 Order By 1"));
  const est::Sentencia horas = est::SentenciaMedida(Medida::HorasDeLabor, Periodo::Mensual, Alcance::General, false);
  EXPECT_FALSE(horas.fechaComoDia);
  EXPECT_FALSE(horas.sql.contains("Empleados"));
  EXPECT_FALSE(horas.sql.contains(":Clave"));
  const est::Sentencia retardo = est::SentenciaMedida(Medida::TiempoEnRetardos, Periodo::Mensual, Alcance::PorPuesto, false);
  EXPECT_TRUE(retardo.sql.contains("E.ClavePuesto = :ClavePuesto"));
  // Lateness must not depend on the exit, so that a day with the exit unpunched still counts.
  EXPECT_FALSE(retardo.sql.contains("StatusSalida"));
  // The last argument swaps the range for a comparison of the extracted year, so :Anio is bound in
  // place of :Inicio. :Hoy is absent because incidences later in the year count too, and 200 is
  // the vacation type.
  const est::Sentencia literal = est::SentenciaIncidencias(Periodo::Semanal, Alcance::PorSucursal, false, true);
  EXPECT_TRUE(literal.sql.contains("EXTRACT(YEAR FROM I.FechaIncidencia) = :Anio"));
  EXPECT_FALSE(literal.sql.contains(":Inicio"));
  EXPECT_FALSE(literal.sql.contains(":Hoy"));
  EXPECT_TRUE(literal.sql.contains("<> 200"));
  EXPECT_EQ(est::ParametroAlcance(Alcance::General, false), "");
  EXPECT_EQ(est::ParametroAlcance(Alcance::PorDepartamento, false), "ClaveDepartamento");
}

}  // namespace
