#pragma once
// The engine's arithmetic on minutes: pure functions, no database.
#include <QDateTime>

#include "attendance/PunchRecords.h"

// Whole minutes from `desde` to `hasta`, truncated toward zero (negative
// when `hasta` is earlier).
int MinutosEntre(const QDateTime& desde, const QDateTime& hasta);

// True when programada - antes <= checada <= programada + despues.
bool EnVentana(int antes, int despues, const QDateTime& checada, const QDateTime& programada);

// Overtime cut down to whole hours (redondeo 0) or half hours (1); 2 or
// more leaves it as it is; values not above 0 are never rounded.
int RedondeaTiempoExtra(int minutos, int redondeo);

struct MinutosJornada {
  int MinutosTrabajados = 0;
  int TiempoExtra = 0;
  int TiempoExtraAutorizado = 0;
  int Retardo = 0;
  int MinutosDeComida = 0;
};

// The minutes of a Normal day whose entry and exit are filled: E and X the
// planned entry and exit, RE and RX the entry and exit punches. The lunch
// minutes count only when both lunch punches are given (valid).
MinutosJornada CalculaMinutosJornada(const AjustesTiempoExtra& ajustes, int minutosPorTrabajar,
                                     const QDateTime& entrada, const QDateTime& salida,
                                     const QDateTime& registroEntrada, const QDateTime& registroSalida,
                                     const QDateTime& inicioComida = {}, const QDateTime& finComida = {});

// Worked minutes of a holiday or rest day for an employee allowed overtime
// on any day: all of it is overtime, authorised and rounded.
MinutosJornada MinutosDiaDescanso(const AjustesTiempoExtra& ajustes, const QDateTime& registroEntrada,
                                  const QDateTime& registroSalida);

// A date-time as the engine works with it: wall-clock date and time, no
// zone, whole seconds.
QDateTime FechaSinZona(const QDateTime& valor);
QDateTime FechaSinZona(const QDate& fecha, const QTime& hora = QTime(0, 0));
