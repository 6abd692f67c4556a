#pragma once
// Vacation entitlement arithmetic: completed years of service and the rows
// of a rule being edited (days per year of service). Plain calculation.
#include <QDateTime>
#include <vector>

namespace velora::attendance {

// Completed years of service at `ahora` for a hiring at `contratacion`:
// both lose their minutes, seconds and milliseconds (the hour stays), and
// the span counts in whole years of 365.25 days; 0 for a hiring still to come.
int CalculaAntiguedad(const QDateTime& contratacion, const QDateTime& ahora);

// One row of a rule in the editor: `Dias` of vacation for the `Year`-th
// completed year of service.
struct FilaRegla {
  int Year = 0;
  int Dias = 0;
  bool operator==(const FilaRegla&) const = default;
};

// Days a new row proposes, and the years a new rule starts with.
inline constexpr int kDiasPorOmision = 7;
inline constexpr int kYearsPorOmision = 40;

// Resizes the rows to `numYears`: rows are appended after the largest year
// (one year each, `kDiasPorOmision` days), or the last rows dropped; 0 or
// less leaves none. The rows stay in Year order.
void AjustaYear(std::vector<FilaRegla>& filas, int numYears);

}  // namespace velora::attendance
