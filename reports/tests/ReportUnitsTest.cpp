// Durations and worked time as the attendance reports show them.
#include <gtest/gtest.h>

#include "reports/ReportUnits.h"

namespace {

using velora::reports::HorasTrabajadas;
using velora::reports::TextoDuracion;

// The split is by 60 and never wraps at a day: 1510 is 25 * 60 + 10, hence "25:10". The sign
// precedes the whole text, and an invalid value and a null int alike give an empty text, not
// "00:00".
TEST(ReportUnits, DurationsAreSignedHoursAndMinutesWithoutADayLimit) {
  const struct {
    QVariant minutos;
    const char* texto;
  } casos[] = {{0, "00:00"},       {125, "02:05"},     {-30, "-00:30"}, {1440, "24:00"},
               {1510, "25:10"},    {6000, "100:00"},   {QVariant(), ""}, {QVariant(QMetaType::fromType<int>()), ""}};
  for (const auto& c : casos) EXPECT_EQ(TextoDuracion(c.minutos), QString::fromLatin1(c.texto)) << c.texto;
}

// A null int must stay null, so that no row is told apart from zero minutes worked.
TEST(ReportUnits, WorkedTimeIsNullWithoutADayRow) {
  EXPECT_EQ(HorasTrabajadas(125).toString(), "02:05");
  EXPECT_EQ(HorasTrabajadas(605).toString(), "10:05");
  EXPECT_EQ(HorasTrabajadas(6000).toString(), "100:00");
  EXPECT_TRUE(HorasTrabajadas(QVariant(QMetaType::fromType<int>())).isNull());
}

}  // namespace
