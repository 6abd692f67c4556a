/*
 * Holds the arithmetic behind vacation rules: years of service from a hiring date, and growing or
 * cutting a rule's rows.
 */
#include "attendance/ReglasVacaciones.h"

#include <algorithm>

#include "employees/Antiguedad.h"

namespace velora::attendance {

int CalculaAntiguedad(const QDateTime& contratacion, const QDateTime& ahora) {
  if (!contratacion.isValid()) return 0;
  const employees::Antiguedad a = employees::CalculaDiferencia(contratacion, ahora);
  return a.futura ? 0 : a.anios;
}

void AjustaYear(std::vector<FilaRegla>& filas, int numYears) {
  const size_t n = size_t(std::max(numYears, 0));
  if (filas.size() > n) {
    filas.resize(n);
    return;
  }
  std::stable_sort(filas.begin(), filas.end(), [](const FilaRegla& a, const FilaRegla& b) { return a.Year < b.Year; });
  // With years 1 to 3 and numYears 5, ultimo starts at 3 and the loop adds years 4 and 5.
  int ultimo = filas.empty() ? 0 : filas.back().Year;
  while (filas.size() < n) filas.push_back({++ultimo, kDiasPorOmision});
}

}  // namespace velora::attendance
