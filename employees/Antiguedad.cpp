#include "employees/Antiguedad.h"

#include <cstdlib>

namespace velora::employees {
namespace {

constexpr qint64 kDia = 86'400'000;      // ms
constexpr qint64 kAnio = 31'557'600'000;  // 365.25 days
constexpr qint64 kMes = 2'629'800'000;    // 30.4375 days

// The wall-clock time without its minutes, on a clock without daylight
// saving, so every difference is one of calendar times.
QDateTime alaHora(const QDateTime& t) {
  return QDateTime(t.date(), QTime(t.time().hour(), 0), Qt::UTC);
}

qint64 distancia(const QDateTime& a, const QDateTime& b) { return std::llabs(a.msecsTo(b)); }

QString parte(qint64 n, const char* singular, const char* plural) {
  if (n <= 0) return {};
  return QString::number(n) + QString::fromUtf8(n == 1 ? singular : plural);
}

}  // namespace

Antiguedad CalculaDiferencia(const QDateTime& fecha, const QDateTime& ahora) {
  Antiguedad r;
  const QDateTime t = alaHora(ahora);
  const QDateTime d = alaHora(fecha);
  if (d > t) {
    r.futura = true;
    return r;
  }
  const qint64 total = distancia(d, t);
  r.mesesTotales = total / kMes;
  r.diasTotales = total / kDia;
  r.anios = int(total / kAnio);
  qint64 meses = r.mesesTotales;
  QDateTime a = d;
  if (r.anios > 0) {
    QDate aniversario = d.date();
    if (aniversario.month() == 2 && aniversario.day() == 29) aniversario = QDate(aniversario.year(), 2, 28);
    aniversario = QDate(d.date().year() + r.anios, aniversario.month(), aniversario.day());
    a = QDateTime(aniversario, d.time(), Qt::UTC);
    meses = distancia(t, a) / kMes;
  }
  qint64 dias = distancia(t, a) / kDia;
  if (meses > 0) {
    // Months of 30.4375 days may outrun calendar months (1 July to 31 August
    // is 61 days, two such months, but 1 September is past): count only the
    // calendar months that fit.
    while (meses > 0 && a.addMonths(int(meses)) > t) --meses;
    a = a.addMonths(int(meses));
    dias = distancia(t, a) / kDia;
  }
  r.meses = int(meses);
  r.dias = int(dias);
  return r;
}

QString TextoAntiguedad(const Antiguedad& a) {
  const QString partes = parte(a.anios, " año ", " años ") + parte(a.meses, " mes ", " meses ") +
                         parte(a.dias, " día ", " días ");
  return QStringLiteral("  ") + partes + QStringLiteral("  (Meses: %1  Días: %2)").arg(a.mesesTotales).arg(a.diasTotales);
}

}  // namespace velora::employees
