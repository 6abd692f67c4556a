#include "attendance/ReviewStatus.h"

namespace velora::attendance {
namespace {

// Shift types of the day.
enum TipoDia : int { HorarioNormal = 0, HorarioAbierto = 1, HorarioControlDeAsistencia = 2, HorarioDescanso = 3 };

// Incidence types of the catalogue.
enum TipoIncidencia : int { JustificaDia = 0, JustificaEntrada = 1, JustificaSalida = 2, Falta = 3, Sancion = 4 };

QString status(const LineaRevision& l) {
  const bool entrada = l.SE == QLatin1String("S");
  const bool salida = l.SA == QLatin1String("S");
  const bool ambas = entrada && salida;
  const bool incompleto = !ambas;
  const auto hay = [&](int tipo) { return l.IATipo == tipo || l.IBTipo == tipo || l.ICTipo == tipo; };
  const int t = l.tipoDia;

  if (l.Fecha > l.Hoy) return QStringLiteral("?");
  if (!l.conPlan) return QStringLiteral("Sin Plan");
  if (ambas && t == HorarioDescanso) return QStringLiteral("Descanso Trabajado");
  if (incompleto && l.festivo) return QStringLiteral("Festivo");
  if (ambas && l.festivo) return QStringLiteral("Festivo Trabajado");
  if ((entrada || salida) && t == HorarioControlDeAsistencia && l.registros == 1) return QStringLiteral("Asistencia");
  if (hay(Falta)) return QStringLiteral("Falta");
  if (hay(Sancion)) return QStringLiteral("Sanción");
  if (hay(JustificaDia) && incompleto) return QStringLiteral("Falta Justificada");
  if (hay(JustificaEntrada) && hay(JustificaSalida) && !entrada && !salida) return QStringLiteral("Falta Justificada");
  if (hay(JustificaEntrada) && !entrada && salida) return QStringLiteral("Entrada Justificada");
  if (hay(JustificaSalida) && entrada && !salida) return QStringLiteral("Salida Justificada");
  if (incompleto && (t == HorarioNormal || t == HorarioControlDeAsistencia) && l.Fecha < l.Hoy)
    return QStringLiteral("Falta");
  if (ambas && t >= HorarioNormal && t <= HorarioControlDeAsistencia) return QStringLiteral("Asistencia");
  if (incompleto && t == HorarioDescanso) return QStringLiteral("Descanso");
  return {};
}

QString tipo(const LineaRevision& l) {
  if (l.ClaveIncidenciaA == 200) return QStringLiteral("Vacaciones");
  if (l.festivo) return QStringLiteral("Festivo");
  switch (l.tipoDia) {
    case HorarioNormal: return QStringLiteral("Normal");
    case HorarioAbierto: return QStringLiteral("Abierto");
    case HorarioControlDeAsistencia: return QStringLiteral("Control de Asistencia");
    case HorarioDescanso: return QStringLiteral("Descanso");
    default: return QStringLiteral("Sin Plan");
  }
}

}  // namespace

EstadoLinea EstadoDeLinea(const LineaRevision& linea) { return {status(linea), tipo(linea)}; }

}  // namespace velora::attendance
