#pragma once
// The time card's day: an employee's plan rows of one date crossed with his
// day rows of that date, and the rows the card and its print layouts show.
// The read has no guard of its own: a database error throws
// std::runtime_error with its text (the window's slot shows it).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <optional>
#include <vector>

namespace velora::attendance {

// A plan row of the date with its shift.
struct FilaPlanDia {
  int ClaveHorario = -1;  // -1: the plan row names no shift the catalogue has
  QString DescripcionHorario;
  int Tipo = -1;
  int Tolerancia = 0;
  QTime Entrada, Salida, EntradaComida, SalidaComida;
  int MinutosParaComida = 0;
  int EntradaAntes = 0, EntradaDespues = 0, SalidaAntes = 0, SalidaDespues = 0;
  int EntradaComidaAntes = 0, EntradaComidaDespues = 0, SalidaComidaAntes = 0, SalidaComidaDespues = 0;
};

// A day row of the date with its shift's description.
struct FilaAsistenciaDia {
  int NumAsistencia = 0;
  int ClaveHorario = 0;
  QString DescripcionHorario;
  int Tipo = 0;
  int Tolerancia = 0;
  int MinutosParaComida = 0;
  QDateTime Entrada, Salida, EntradaComida, SalidaComida;
  QDateTime RegistroEntrada, RegistroSalida, RegistroEntradaComida, RegistroSalidaComida;
  QString StatusEntrada = QStringLiteral("N"), StatusSalida = QStringLiteral("N");
  QString StatusEntradaComida = QStringLiteral("N"), StatusSalidaComida = QStringLiteral("N");
  int MinutosTrabajados = 0, TiempoExtra = 0, TiempoExtraAutorizado = 0;
};

// One line of the card: a plan row and the day row paired with it (if any).
struct LineaTarjeta {
  QDate Fecha;
  std::optional<FilaPlanDia> plan;
  std::optional<FilaAsistenciaDia> asistencia;
};

// Each day row goes with the plan row of its shift, else with the first plan
// row; a plan row no day row took stands alone. Without plan rows there is
// no line (the day has no plan), whatever day rows exist.
std::vector<LineaTarjeta> EmparejaDia(const QDate& fecha, const std::vector<FilaPlanDia>& plan,
                                      const std::vector<FilaAsistenciaDia>& asistencia);

// The employee the card shows.
struct EmpleadoTarjeta {
  int ClaveEmpleado = 0;
  QString Nombre;  // first name and surnames joined by blanks
  QString Referencia, RFC, CURP;
  int ClaveDepartamento = 0, ClavePuesto = 0, ClavePlan = 0;
  QString DescripcionDepartamento, DescripcionPuesto, DescripcionPlan;
  int TiempoExtraAntes = 0, TiempoExtraDespues = 0;
};
std::optional<EmpleadoTarjeta> LeeEmpleadoTarjeta(QSqlDatabase db, int clave);

// The lines of the employee's date.
std::vector<LineaTarjeta> LeeDiaTarjeta(QSqlDatabase db, int clave, int plan, const QDate& fecha);

// The key of the employee's slot-"A" incidence of the date, 0 when none.
int LeeIncidenciaA(QSqlDatabase db, int clave, const QDate& fecha);

// The fields of a printed line, named as the layouts read them, in order.
QStringList CamposTarjeta();
// One printed line's values in the order of CamposTarjeta(): planned times
// as date-times of the date where the slot is not filled, the registered
// punch where it is; minutes as times of day.
QVariantList ValoresTarjeta(const EmpleadoTarjeta& e, const LineaTarjeta& l, const QByteArray& foto);

}  // namespace velora::attendance
