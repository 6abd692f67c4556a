#pragma once
#include <QDateTime>
#include <QString>

// Seniority and age as the employee record shows them beside the hiring and
// birth dates: whole years, months and days between a date and now, and the
// totals in months and days. Plain calculation, no widgets.
namespace velora::employees {

struct Antiguedad {
  bool futura = false;  // the date lies after now: there is nothing to count
  int anios = 0;
  int meses = 0;
  int dias = 0;
  qint64 mesesTotales = 0;  // the whole span in months of 30.4375 days
  qint64 diasTotales = 0;   // ... and in whole days
};

// Both moments lose their minutes, seconds and milliseconds (the hour stays).
// A year is 365.25 days and a month 30.4375 days; the years are counted so,
// then the anniversary A is put in the date's month and day of the year
// reached (29 February always on 28 February), the months from A are counted
// the same way and added as calendar months (a day past a month's end taken
// as its last day; never so many that they pass now), and the days are what
// remains, in whole days.
Antiguedad CalculaDiferencia(const QDateTime& fecha, const QDateTime& ahora);

// The label: two blanks, the parts ("4 años 2 meses 15 días ", each part
// only when not 0, singular for 1), two blanks and "(Meses: m  Días: d)".
QString TextoAntiguedad(const Antiguedad& a);

}  // namespace velora::employees
