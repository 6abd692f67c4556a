#pragma once
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The absences and the authorised overtime of the employees for a date
// range, as the payroll product imports them: plain rules over the rows of
// the calculation query, one row per employee and calendar date. Amounts are
// fixed-point numbers held as whole ten-thousandths (1.5 is 15000).
namespace velora::payroll {

using Fijo = std::int64_t;
constexpr Fijo kUnidad = 10000;

// One employee and date of the query.
struct DiaEmpleado {
  int ClaveEmpleado = 0;
  QString Referencia;
  QString Nombre;
  int TipoDia = -1;  // the day's shift type; -1 when nothing gives one
  QString StatusEntrada = QStringLiteral("N");
  QString StatusSalida = QStringLiteral("N");
  QDate Fecha;
  int ClaveIncidencia = 0;  // the day's incidence, 0 none
  std::optional<int> TipoIncidencia;  // its catalogue type
  // The day's slot-A incidence row (absences only); null columns as nothing.
  std::optional<Fijo> PorCienFalta, PagaEmpresa, PorCienEmpresa, PorCienIMSS;
  QString CertificadoIMSS;
  int TiempoExtraAutorizado = 0;  // minutes (overtime only)
};

// One absence of the absence file.
struct FilaFalta {
  QString Referencia;
  int TipoFalta = 0;
  Fijo PorCientFalta = 0;
  QString PagaEmpresa;  // "S" or "N"
  Fijo PorCienEmpresa = 0;
  QString CertificadoIMSS;
  Fijo PorCienIMSS = 0;
  QDate FechaINI, FechaFIN;
  QString Nombre;
  int ClaveIncapacidad = 0;
  bool operator==(const FilaFalta&) const = default;
};

// One employee's overtime of the overtime file: hours per weekday, Sunday
// first; a weekday no row reached is empty.
struct FilaHorasExtra {
  QString Referencia;
  QDate Semana;
  int DiasPorSemana = 0;
  int HorasPorDia = 0;
  std::array<std::optional<Fijo>, 7> Dias{};  // Domingo ... Sabado
  QString Nombre;
  bool operator==(const FilaHorasExtra&) const = default;
};

struct OpcionesFaltas {
  int Ausentismo = 2;           // code of an absence without incidence
  bool UsarReferencia = false;  // identify by Referencia instead of the key
  QDate Hoy;                    // only earlier days can be missed
};

enum class Redondeo { HorasCompletas = 0, MediasHoras = 1, ParteFraccionaria = 2 };

struct OpcionesHorasExtra {
  int DiasPorSemana = 3;
  int HorasPorDia = 3;
  bool UsarReferencia = false;
  Redondeo redondeo = Redondeo::HorasCompletas;
  QDate Semana;  // the first day of the range
};

// The absences of rows read by employee and date descending, listed by
// employee and date ascending. A past working day (shift type 0) with an
// entry or exit not punched is an absence when it has no incidence (the
// default code, 100 %) or an incidence of the absence type (its key, its
// percentage); any other incidence explains it.
std::vector<FilaFalta> CalculaFaltas(const std::vector<DiaEmpleado>& dias, const OpcionesFaltas& opciones);

// The overtime of rows read by employee and date ascending: one row per
// employee with authorised overtime, each day's minutes rounded and added to
// its weekday.
std::vector<FilaHorasExtra> CalculaHorasExtra(const std::vector<DiaEmpleado>& dias, const OpcionesHorasExtra& opciones);

// Minutes as hours by the rounding choice.
Fijo HorasDeMinutos(int minutos, Redondeo redondeo);

// A fixed-point number as a double.
double ComoDoble(Fijo valor);

}  // namespace velora::payroll
