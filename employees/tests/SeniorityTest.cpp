// Seniority and age beside the employee's hiring and birth dates.
#include <QLabel>
#include <gtest/gtest.h>

#include "employees/Antiguedad.h"
#include "employees/Expedientes.h"
#include "platform/Clock.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::employees::CalculaDiferencia;
using velora::employees::TextoAntiguedad;

QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

TEST(Seniority, LabelsFromDateAndNow) {
  const struct {
    QDateTime date, now;
    const char* label;
  } cases[] = {
      {at(2020, 3, 10), at(2024, 5, 25, 9, 30), "  4 años 2 meses 15 días   (Meses: 50  Días: 1537)"},
      {at(2024, 5, 20), at(2024, 5, 20, 9, 30), "    (Meses: 0  Días: 0)"},
      {at(2022, 3, 10), at(2023, 4, 11, 9, 30), "  1 año 1 mes 1 día   (Meses: 13  Días: 397)"},
      // The anniversary of 29 February is 28 February, whatever the year.
      {at(2020, 2, 29), at(2023, 3, 1, 9, 30), "  3 años 1 día   (Meses: 36  Días: 1096)"},
      {at(2020, 1, 29), at(2023, 1, 29, 9, 30), "  3 años   (Meses: 36  Días: 1096)"},
      // A year is 365.25 days and the hour of now counts.
      {at(2023, 1, 1), at(2024, 1, 1, 5, 30), "  11 meses 31 días   (Meses: 11  Días: 365)"},
      {at(2023, 1, 1), at(2024, 1, 1, 6, 30), "  1 año   (Meses: 12  Días: 365)"},
      // Two months of 30.4375 days but only one calendar month fits.
      {at(2023, 7, 1), at(2023, 8, 31, 0, 30), "  1 mes 30 días   (Meses: 2  Días: 61)"},
      // Minutes of the date are cut as well as those of now.
      {at(2023, 7, 1, 23, 59), at(2023, 7, 2, 23, 1), "  1 día   (Meses: 0  Días: 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " / " + c.now.toString(Qt::ISODate).toStdString());
    const auto a = CalculaDiferencia(c.date, c.now);
    EXPECT_FALSE(a.futura);
    EXPECT_EQ(TextoAntiguedad(a), QString::fromUtf8(c.label));
  }
}

TEST(Seniority, ALaterDateOrHourIsFuture) {
  EXPECT_TRUE(CalculaDiferencia(at(2024, 5, 21), at(2024, 5, 20, 23, 59)).futura);
  // The same hour counts as now.
  EXPECT_FALSE(CalculaDiferencia(at(2024, 5, 20, 9, 40), at(2024, 5, 20, 9, 10)).futura);
}

class SeniorityWindow : public ::testing::Test {
 protected:
  velora::testing::EmployeesWorld w;
};

TEST_F(SeniorityWindow, AFutureDateGoesBackToTodayAndSaysSo) {
  TfrmExpedientes win;
  const QDate today = velora::now().date();
  win.dtFechaDeContratacion->setDate(today.addDays(1));
  EXPECT_EQ(win.dtFechaDeContratacion->date(), today);
  EXPECT_EQ(win.lblAntiguedad->text(), QString("Sin antigüedad"));
  win.dtFechaDeNacimiento->setDate(today.addYears(3));
  EXPECT_EQ(win.dtFechaDeNacimiento->date(), today);
  EXPECT_EQ(win.lblEdad->text(), QString("?"));

  // A real date: the same texts as above, age and seniority alike.
  win.dtFechaDeNacimiento->setDate(today.addYears(-30));
  EXPECT_TRUE(win.lblEdad->text().startsWith("  30 años "));
  win.dtFechaDeContratacion->setDate(today.addDays(-2));
  EXPECT_EQ(win.lblAntiguedad->text(), QString("  2 días   (Meses: 0  Días: 2)"));
}

}  // namespace
