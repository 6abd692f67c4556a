/*
 * Both routines leave the arithmetic to MinutosAHoras and differ in how they return a missing
 * value: an empty text or a null variant.
 */
#include "reports/ReportUnits.h"

#include "platform/Textos.h"

namespace velora::reports {

QString TextoDuracion(const QVariant& minutos) {
  if (minutos.isNull() || !minutos.isValid()) return {};
  return MinutosAHoras(minutos.toLongLong());
}

QVariant HorasTrabajadas(const QVariant& minutosTrabajados) {
  if (minutosTrabajados.isNull() || !minutosTrabajados.isValid()) return {};
  return MinutosAHoras(minutosTrabajados.toLongLong());
}

}  // namespace velora::reports
