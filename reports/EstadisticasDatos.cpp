/*
 * Runs one statistics statement on the given connection and collects its rows as pairs of period
 * number and value. The placeholders present in the SQL text decide what gets bound, so one reader
 * serves statements by date range and by year alike.
 */
#include "reports/EstadisticasDatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

#include "attendance/DayMinutes.h"
#include "attendance/ScheduleData.h"
#include "employees/CatalogoDatos.h"

namespace velora::reports::estadisticas {

std::vector<std::pair<int, double>> LeeFilas(QSqlDatabase db, const Sentencia& sentencia, const Parametros& p) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // A DATE column compares with dates, a TIMESTAMP one with time stamps, so
  // the server keeps its index on the column.
  const auto fecha = [&](const QDate& d) -> QVariant {
    return sentencia.fechaComoDia ? QVariant(d) : velora::attendance::ValorFechaHora(FechaSinZona(d));
  };
  bool ok = q.prepare(sentencia.sql);
  if (ok) {
    if (sentencia.sql.contains(QLatin1String(":Inicio"))) {
      // For 2024 the pair is 2024-01-01 and 2025-01-01, the first day after the year.
      q.bindValue(QStringLiteral(":Inicio"), fecha(QDate(p.anio, 1, 1)));
      q.bindValue(QStringLiteral(":Fin"), fecha(QDate(p.anio + 1, 1, 1)));
    } else {
      q.bindValue(QStringLiteral(":Anio"), p.anio);
    }
    if (sentencia.sql.contains(QLatin1String(":Hoy"))) q.bindValue(QStringLiteral(":Hoy"), fecha(p.hoy));
    if (!p.alcance.isEmpty()) q.bindValue(QLatin1Char(':') + p.alcance, p.clave);
    ok = q.exec();
  }
  std::vector<std::pair<int, double>> filas;
  while (ok && q.next()) filas.emplace_back(q.value(0).toInt(), q.value(1).isNull() ? 0.0 : q.value(1).toDouble());
  // q.next() also returns false when a fetch fails, so the error is looked at again here;
  // otherwise a partial read would pass for a complete one.
  if (!ok || q.lastError().isValid()) throw std::runtime_error(velora::employees::TextoError(q).toStdString());
  return filas;
}

}  // namespace velora::reports::estadisticas
