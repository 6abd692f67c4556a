#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <utility>
#include <vector>

#include "reports/CalculoEstadisticas.h"

namespace velora::reports::estadisticas {

// What a run binds: the year, today (days before it count), and the scope's
// parameter and key (no parameter: the whole company).
struct Parametros {
  int anio = 0;
  QDate hoy;
  QString alcance;  // ParametroAlcance
  int clave = 0;
};

// Runs a statement of the statistics and gives its rows (period number,
// value; a null sum as 0). A database error throws std::runtime_error with
// the error's text.
std::vector<std::pair<int, double>> LeeFilas(QSqlDatabase db, const Sentencia& sentencia, const Parametros& p);

}  // namespace velora::reports::estadisticas
