/*
 * Works out the two texts of a review line from its values alone. EstadoDeLinea is the way in:
 * status condenses the line into a Hechos and walks kReglas until a rule holds, while tipo decides
 * on its own from the incidence key, the holiday flag and the shift type. Neither result feeds the
 * other, so a line without a plan row can read "Sin Plan" as status and still "Normal" as type.
 * The order of kReglas is the logic: moving a rule changes which status wins.
 */
#include "attendance/ReviewStatus.h"

#include <iterator>
#include <vector>

namespace velora::attendance {
namespace {

// Shift types of the day.
enum TipoDia : int { HorarioNormal = 0, HorarioAbierto = 1, HorarioControlDeAsistencia = 2, HorarioDescanso = 3 };

// Incidence types of the catalogue.
enum TipoIncidencia : int {
  JustificaDia = 0,
  JustificaEntrada = 1,
  JustificaSalida = 2,
  Falta = 3,
  Sancion = 4,
  Vacaciones = 5
};

// What the status rules read of a line, worked out once.
struct Hechos {
  // A reference, so a Hechos must not outlive the line it was made from.
  const LineaRevision& l;
  bool entrada, salida, ambas, incompleto;
  int t;
  // An empty slot holds -1, which matches none of the incidence types.
  bool hay(int tipo) const { return l.IATipo == tipo || l.IBTipo == tipo || l.ICTipo == tipo; }
};

struct Regla {
  bool (*cumple)(const Hechos&);
  const char* texto;  // UTF-8
};

// The status rules in the order they are tried: the first that holds gives
// the line's status.
const Regla kReglas[] = {
    {[](const Hechos& h) { return h.l.Fecha > h.l.Hoy; }, "?"},
    {[](const Hechos& h) { return !h.l.conPlan; }, "Sin Plan"},
    {[](const Hechos& h) { return h.ambas && h.t == HorarioDescanso; }, "Descanso Trabajado"},
    {[](const Hechos& h) { return h.incompleto && h.l.festivo; }, "Festivo"},
    {[](const Hechos& h) { return h.ambas && h.l.festivo; }, "Festivo Trabajado"},
    {[](const Hechos& h) {
       // Has to come before the missing-punch rules: a past day of type 2 with registros 1, SE "S"
       // and SA "N" is "Asistencia" here, but would end as "Falta" further down.
       return (h.entrada || h.salida) && h.t == HorarioControlDeAsistencia && h.l.registros == 1;
     },
     "Asistencia"},
    {[](const Hechos& h) { return h.hay(Falta); }, "Falta"},
    {[](const Hechos& h) { return h.hay(Sancion); }, "Sanción"},
    {[](const Hechos& h) { return h.hay(JustificaDia) && h.incompleto; }, "Falta Justificada"},
    {[](const Hechos& h) { return h.hay(JustificaEntrada) && h.hay(JustificaSalida) && !h.entrada && !h.salida; },
     "Falta Justificada"},
    {[](const Hechos& h) { return h.hay(JustificaEntrada) && !h.entrada && h.salida; }, "Entrada Justificada"},
    {[](const Hechos& h) { return h.hay(JustificaSalida) && h.entrada && !h.salida; }, "Salida Justificada"},
    // A vacation day without its punches is no absence.
    {[](const Hechos& h) { return h.hay(Vacaciones) && h.incompleto; }, "Vacaciones"},
    {[](const Hechos& h) {
       // Strictly before today: a shift still running today with only its entry falls through to
       // an empty status.
       return h.incompleto && (h.t == HorarioNormal || h.t == HorarioControlDeAsistencia) && h.l.Fecha < h.l.Hoy;
     },
     "Falta"},
    {[](const Hechos& h) { return h.ambas && h.t >= HorarioNormal && h.t <= HorarioControlDeAsistencia; },
     "Asistencia"},
    {[](const Hechos& h) { return h.incompleto && h.t == HorarioDescanso; }, "Descanso"},
};

QString status(const LineaRevision& l) {
  // The texts are made once: a list of months of lines shares them.
  static const std::vector<QString> textos = [] {
    // Same order and length as kReglas, because the loop below uses one index for both.
    std::vector<QString> t;
    for (const Regla& r : kReglas) t.push_back(QString::fromUtf8(r.texto));
    return t;
  }();
  // Anything but exactly "S", an empty text included, counts as no punch.
  const bool entrada = l.SE == QLatin1String("S");
  const bool salida = l.SA == QLatin1String("S");
  const Hechos h{l, entrada, salida, entrada && salida, !(entrada && salida), l.tipoDia};
  for (size_t i = 0; i < std::size(kReglas); ++i)
    if (kReglas[i].cumple(h)) return textos[i];
  return {};
}

QString tipo(const LineaRevision& l) {
  // Looks at slot A only and wins over a holiday, whereas status searches all three slots by
  // incidence type.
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
