#include "attendance/DayMinutes.h"

QDateTime FechaSinZona(const QDate& fecha, const QTime& hora) {
  const QTime sinMilisegundos(hora.hour(), hora.minute(), hora.second());
  return QDateTime(fecha, sinMilisegundos, Qt::UTC);
}

// Wall-clock arithmetic must not shift across daylight-saving changes, so the
// engine keeps every value as UTC-labelled wall-clock time.
QDateTime FechaSinZona(const QDateTime& valor) {
  if (!valor.isValid()) return {};
  return FechaSinZona(valor.date(), valor.time());
}

int MinutosEntre(const QDateTime& desde, const QDateTime& hasta) {
  return static_cast<int>(FechaSinZona(desde).secsTo(FechaSinZona(hasta)) / 60);
}

bool EnVentana(int antes, int despues, const QDateTime& checada, const QDateTime& programada) {
  const QDateTime p = FechaSinZona(programada);
  const QDateTime c = FechaSinZona(checada);
  return c >= p.addSecs(-qint64(antes) * 60) && c <= p.addSecs(qint64(despues) * 60);
}

int RedondeaTiempoExtra(int minutos, int redondeo) {
  if (minutos <= 0 || redondeo >= 2 || redondeo < 0) return minutos;
  const int unidad = redondeo == 0 ? 60 : 30;
  return minutos - minutos % unidad;
}

MinutosJornada CalculaMinutosJornada(const AjustesTiempoExtra& a, int minutosPorTrabajar, const QDateTime& e,
                                     const QDateTime& x, const QDateTime& re, const QDateTime& rx,
                                     const QDateTime& inicioComida, const QDateTime& finComida) {
  MinutosJornada m;
  const bool antes = a.TiempoExtraAntes == 1;
  const bool despues = a.TiempoExtraDespues == 1;
  // The credited span by the two overtime flags: time before the planned
  // entry counts only with the first, after the planned exit only with the
  // second; an early exit is credited as the planned exit except when both
  // flags hold and the employee came early.
  QDateTime desde = e, hasta = x;
  if (antes && despues) {
    if (re < e) {
      desde = re;
      hasta = rx;
    } else {
      hasta = rx < x ? x : rx;
    }
  } else if (antes) {
    if (re < e) desde = re;
  } else if (despues) {
    hasta = rx < x ? x : rx;
  }
  m.MinutosTrabajados = MinutosEntre(desde, hasta);

  const int extra = m.MinutosTrabajados - minutosPorTrabajar;
  if (a.TiempoExtraAutomatico == 1) {
    m.TiempoExtra = extra > 0 ? extra : 0;
    m.TiempoExtraAutorizado = m.TiempoExtra;
  } else {
    m.TiempoExtra = extra;
    m.TiempoExtraAutorizado = 0;
  }
  if (m.TiempoExtra > 0) {
    m.TiempoExtra = RedondeaTiempoExtra(m.TiempoExtra, a.RedondeoTiempoExtra);
    m.TiempoExtraAutorizado = RedondeaTiempoExtra(m.TiempoExtraAutorizado, a.RedondeoTiempoExtra);
  }
  m.Retardo = re > e ? MinutosEntre(e, re) : 0;
  if (inicioComida.isValid() && finComida.isValid()) m.MinutosDeComida = MinutosEntre(inicioComida, finComida);
  return m;
}

MinutosJornada MinutosDiaDescanso(const AjustesTiempoExtra& a, const QDateTime& re, const QDateTime& rx) {
  MinutosJornada m;
  m.MinutosTrabajados = MinutosEntre(re, rx);
  m.TiempoExtra = RedondeaTiempoExtra(m.MinutosTrabajados, a.RedondeoTiempoExtra);
  m.TiempoExtraAutorizado = m.TiempoExtra;
  return m;
}
