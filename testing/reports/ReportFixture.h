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

// A stored punch with every column the punch log shows; what is not given
// takes the column's default. `tipo` empty writes a NULL type (the table
// must allow it: see allowNullPunchType).
struct PunchSpec {
  int id = 1;
  QDateTime fecha;
  std::optional<int> tipo = 0;
  int estacion = 1, verificacion = 1, workCode = 0;
  QString serial{}, modelo{}, ip{};
  int envios = 0;
  QDateTime fechaEnvio{};
  int tipoEnvio = 0;
  int programa = 0, programaDia = 0, proceso = 0;
};
void punch(AttendanceFixture& f, const PunchSpec& p);
// Drops the NOT NULL of Checadas.TipoChecada, as in databases that never had it.
void allowNullPunchType(AttendanceFixture& f);

// The punch log's world, punches in March 2024 (wall clock):
// - employee 1 "Ana López Ruiz" (department 5 "Ventas"; terminal user with
//   role 1 "Enrolador", terminal department 5, zones 1 "Matutina",
//   2 "Vespertina", 3 "Nocturna"), employee 2 "José Peña Núñez" (terminal
//   user with the unknown role 9 and zone 4, both unnamed); employee 9 deleted;
// - terminals 1 "Entrada principal" and 2 "Almacén"; the database's punch types 0
//   "Entrada" and 1 "Salida"; download run: program 7 (kind 2), process 70
//   (kind 2, scheduled, 10/03/2024 07:00 to 07:05);
// - the punches, oldest first:
//   09/03 23:59:59 Ana, the evening before the range;
//   10/03 00:00:00 Ana, manual (station 0, serial "Registro Manual", fingerprint);
//   10/03 08:01:00 Ana on terminal 1, type 0, fingerprint, from the run (file, twice sent);
//   11/03 13:30:00 José on the unknown station 3, the unnamed type 9, face;
//   12/03 17:00:00 the deleted employee 9 on terminal 2, no type;
//   13/03 00:00:00 Ana on terminal 2, type 1, the midnight after the range.
void punchLogWorld(AttendanceFixture& f);

}  // namespace velora::testing
