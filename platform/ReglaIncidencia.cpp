/*
 * Holds one replaceable check function and forwards each question to it; until one is installed,
 * or after an empty one is set, the answer is a refusal.
 */
#include "platform/ReglaIncidencia.h"

namespace velora {
namespace {

ReglasValidasFn& instalada() {
  static ReglasValidasFn check;
  return check;
}

}  // namespace

void setReglasValidas(ReglasValidasFn check) { instalada() = std::move(check); }

TRegla ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) {
  if (instalada()) return instalada()(AFecha, AClaveIncidencia, AClaveEmpleado);
  return {false, QStringLiteral("Error"), QStringLiteral("Error en la consulta de la tabla de incidencias")};
}

}  // namespace velora
