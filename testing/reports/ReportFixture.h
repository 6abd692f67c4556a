#pragma once
// Test kit of the attendance reports: day rows with the values the reports
// show (lunch punches, lunch and overtime minutes, lateness), on top of the
// attendance fixture.
#include <optional>

#include "testing/attendance/AttendanceFixture.h"

namespace velora::testing {

struct ReportDaySpec : DayRowSpec {
  using DayRowSpec::DayRowSpec;
  std::optional<QTime> registroEntradaComida, registroSalidaComida;
  int minutosDeComida = 0;
};

// Writes the day row and then its lunch punches (status "S" when given) and
// lunch minutes.
void reportDay(AttendanceFixture& f, const ReportDaySpec& d);

// A type of the incidence catalogue with its short text and colours.
void incidenceType(AttendanceFixture& f, int clave, int tipo, const QString& corta, int red = 255, int green = 255,
                   int blue = 255, int fontRed = 0, int fontGreen = 0, int fontBlue = 0);

}  // namespace velora::testing
