#pragma once
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The yearly statistics without widgets: the period layouts, the statements
// of the five measures and of the incidence count, and the table the
// window's grid and chart show, filled from the rows those statements return.
namespace velora::reports::estadisticas {

// cbPeriodo's items.
enum class Periodo { Mensual = 0, Quincenal = 1, Semanal = 2 };
// cbTipoIncidencia's items.
enum class Medida { Faltas = 0, Retardos = 1, HorasDeLabor = 2, TiempoEnRetardos = 3, TiempoExtra = 4 };
// The page the figures cover.
enum class Alcance { General = 0, PorDepartamento = 1, PorPuesto = 2, PorSucursal = 3 };

// Items of the two lists, in order.
QStringList ItemsMedida();
QStringList ItemsPeriodo();

// 12, 24 or 54 period rows (the table has one more: "Total").
int NumeroDePeriodos(Periodo p);
// The rows' labels, "Total" last.
QStringList Etiquetas(Periodo p);
// The caption of the grid's Periodo column: "Mes", "Quincena", "Semana".
QString CaptionPeriodo(Periodo p);
// The chart's title: the measure's line, then the period's line.
QString TituloMedida(Medida m);   // "Faltas "
QString SufijoPeriodo(Periodo p);  // " (Mensual) "
// Absences and late arrivals are counts; the other three are minutes.
bool EsConteo(Medida m);

// A statement and how its date parameters are bound. Parameters: :Inicio
// and :Fin (the first day of the year and of the next: the counted date d
// lies in [Inicio, Fin)), :Hoy (the measures count days before it; the
// incidence count does not use it) and the scope's key, :ClaveEmpleado,
// :ClaveDepartamento, :ClavePuesto or :ClaveSucursal (see ParametroAlcance).
// `literal` puts "EXTRACT(YEAR FROM d) = :Anio" in place of the range (what
// the benchmark compares against); :Inicio and :Fin are then absent.
struct Sentencia {
  QString sql;
  bool fechaComoDia = false;  // d is a DATE column: bind dates; else time stamps
};
// conEmpleado: the General page with an employee loaded.
Sentencia SentenciaMedida(Medida m, Periodo p, Alcance a, bool conEmpleado, bool literal = false);
Sentencia SentenciaIncidencias(Periodo p, Alcance a, bool conEmpleado, bool literal = false);
// The scope's parameter name without the colon; empty for the whole company.
QString ParametroAlcance(Alcance a, bool conEmpleado);

// One row of the window's table.
struct Fila {
  QString Periodo;
  double Valor = 0;
  double PorCien = 0;
  int Incidencias = 0;
  bool operator==(const Fila&) const = default;
};

// The table of a run, filled step by step so that a run that fails half
// way keeps what was written.
class Tabla {
 public:
  // The layout's rows, every figure 0.
  Tabla(Periodo p, Medida m);

  // The measure's rows (period number, count or minutes): each period row
  // gets its value (minutes as hours), then the percentages of the year's
  // total. A total of minutes of 0 leaves every percentage 0 (a month may
  // still hold a positive value: worked minutes less lunch can be negative).
  void PonValores(const std::vector<std::pair<int, double>>& filas);
  // The incidence count's rows (period number, count).
  void PonIncidencias(const std::vector<std::pair<int, int>>& filas);
  // The "Total" row.
  void Cierra();

  const std::vector<Fila>& filas() const { return filas_; }
  // The bars: Valor of each period row.
  std::vector<double> Barras() const;

 private:
  Periodo periodo_;
  Medida medida_;
  std::vector<Fila> filas_;
  double total_ = 0;  // count or minutes
  int totalIncidencias_ = 0;
};

}  // namespace velora::reports::estadisticas
