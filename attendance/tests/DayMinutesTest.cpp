#include <gtest/gtest.h>

#include "attendance/DayMinutes.h"

namespace {

QDateTime t(int h, int m, int s = 0) { return FechaSinZona(QDate(2024, 3, 4), QTime(h, m, s)); }

TEST(DayMinutes, WorkedMinutesFollowTheTwoOvertimeFlags) {
  // Planned 08:00-16:00 (480 minutes).
  struct Case {
    int antes, despues;
    QDateTime re, rx;
    int worked;
  } cases[] = {
      {1, 1, t(7, 50), t(16, 20), 510},  // early and late: punch to punch
      {1, 1, t(7, 50), t(15, 0), 430},   // early, leaves early: still punch to punch
      {1, 1, t(8, 5), t(16, 30), 510},   // late entry: from the planned entry
      {1, 1, t(8, 5), t(15, 50), 480},   // late and early: the planned day
      {1, 0, t(7, 50), t(16, 20), 490},  // only before: early entry to planned exit
      {1, 0, t(8, 5), t(16, 20), 480},
      {0, 1, t(7, 50), t(16, 20), 500},  // only after: planned entry to exit punch
      {0, 1, t(7, 50), t(15, 50), 480},
      {0, 0, t(7, 50), t(16, 20), 480},
  };
  for (const Case& c : cases) {
    AjustesTiempoExtra a;
    a.TiempoExtraAntes = c.antes;
    a.TiempoExtraDespues = c.despues;
    a.RedondeoTiempoExtra = 2;
    const MinutosJornada m = CalculaMinutosJornada(a, 480, t(8, 0), t(16, 0), c.re, c.rx);
    EXPECT_EQ(m.MinutosTrabajados, c.worked) << c.antes << c.despues << ' ' << c.re.toString().toStdString();
    EXPECT_EQ(m.Retardo, c.re > t(8, 0) ? 5 : 0);
  }
}

TEST(DayMinutes, OvertimeIsAuthorisedAndRounded) {
  AjustesTiempoExtra a{1, 1, 0, 1, 0};
  // 10 minutes early, 20 late: 30 minutes, cut to whole hours.
  MinutosJornada m = CalculaMinutosJornada(a, 480, t(8, 0), t(16, 0), t(7, 50), t(16, 20));
  EXPECT_EQ(m.MinutosTrabajados, 510);
  EXPECT_EQ(m.TiempoExtra, 0);
  EXPECT_EQ(m.TiempoExtraAutorizado, 0);

  a.RedondeoTiempoExtra = 2;
  m = CalculaMinutosJornada(a, 480, t(8, 0), t(16, 0), t(7, 50), t(16, 20));
  EXPECT_EQ(m.TiempoExtra, 30);
  EXPECT_EQ(m.TiempoExtraAutorizado, 30);

  // Not automatic and short: negative overtime, nothing authorised.
  a.TiempoExtraAutomatico = 0;
  m = CalculaMinutosJornada(a, 480, t(8, 0), t(16, 0), t(7, 50), t(15, 0));
  EXPECT_EQ(m.TiempoExtra, -50);
  EXPECT_EQ(m.TiempoExtraAutorizado, 0);

  // Lunch minutes only with both lunch punches.
  m = CalculaMinutosJornada(a, 480, t(8, 0), t(16, 0), t(8, 0), t(16, 0), t(12, 0), t(12, 45, 50));
  EXPECT_EQ(m.MinutosDeComida, 45);

  struct Round {
    int minutes, mode, expected;
  } rounds[] = {{75, 1, 60}, {29, 1, 0}, {30, 1, 30}, {75, 0, 60}, {59, 0, 0}, {75, 2, 75}, {-5, 0, -5}};
  for (const Round& r : rounds) EXPECT_EQ(RedondeaTiempoExtra(r.minutes, r.mode), r.expected) << r.minutes << '/' << r.mode;
}

TEST(DayMinutes, WindowsIncludeTheirEdgesAndMinutesTruncate) {
  EXPECT_TRUE(EnVentana(60, 60, t(7, 0), t(8, 0)));
  EXPECT_TRUE(EnVentana(60, 60, t(9, 0), t(8, 0)));
  EXPECT_FALSE(EnVentana(60, 60, t(6, 59, 59), t(8, 0)));
  EXPECT_FALSE(EnVentana(60, 60, t(9, 0, 1), t(8, 0)));
  EXPECT_EQ(MinutosEntre(t(8, 0), t(16, 0, 45)), 480);
  EXPECT_EQ(MinutosEntre(t(8, 0, 30), t(8, 0)), 0);
  EXPECT_EQ(MinutosEntre(t(9, 0), t(8, 0)), -60);
}

}  // namespace
