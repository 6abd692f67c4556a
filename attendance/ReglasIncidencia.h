#pragma once
// The incidence-limit check: whether an incidence type of the catalogue may
// be applied to an employee on a date, by the type's limits per calendar
// year, month, fortnight (days 1-15, 16-end), Monday-to-Sunday week and run
// of consecutive days, and by its allowed weekdays. No widgets of its own:
// its few messages go through the message-box seam.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "platform/ReglaIncidencia.h"

namespace velora::attendance {

// What the callers that write incidences ask before each day; tests give
// them a recording fake.
class LimitCheck {
 public:
  virtual ~LimitCheck() = default;
  virtual TRegla ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) = 0;
};

// The verdict the check gives when it cannot read the tables: nothing may be
// written for that day.
TRegla ReglaDeError();

// A half-open range of date-times [desde, hasta).
struct Ventana {
  QDateTime desde, hasta;
};
// The windows of the counting rules for a day; each starts at 00:00 of its
// first day and ends at 00:00 of the day after its last.
Ventana VentanaAnual(const QDate& dia);
Ventana VentanaMensual(const QDate& dia);
Ventana VentanaQuincenal(const QDate& dia);
Ventana VentanaSemanal(const QDate& dia);
Ventana VentanaConsecutiva(const QDate& dia, int dias);  // the `dias` days before `dia`

// The check on a connection. Every query is its own, prepared per call, so
// it runs inside a transaction the caller holds on that connection (and then
// sees what that transaction wrote or deleted).
class ReglasIncidencia : public LimitCheck {
 public:
  explicit ReglasIncidencia(QSqlDatabase db);

  // The six rules in order; the first that refuses decides. An incidence or
  // employee key of 0 is refused as "Anual" without a message; a key the
  // catalogue lacks shows "La clave de incidencia N no ha sido registrada"
  // once and is refused as "Anual". A database error is logged and gives
  // ReglaDeError(), without a message.
  TRegla ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) override;

  // Each rule alone; true allows. These read the catalogue themselves and
  // throw std::runtime_error on a database error.
  bool ReglaAnual(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado);
  bool ReglaMensual(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado);
  bool ReglaQuincenal(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado);
  bool ReglaSemanal(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado);
  bool ReglaConsecutivos(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado);
  bool ReglaDiasPermitidos(const QDateTime& AFecha, int AClaveIncidencia);

  // The columns of the type that the rules read.
  struct Limites {
    int MaxAnual = 0, MaxMensual = 0, MaxQuincenal = 0, MaxSemanal = 0, MaxConsecutivos = 0;
    int Aplica[7] = {1, 1, 1, 1, 1, 1, 1};  // Monday first
  };

 private:
  enum class Regla { Anual, Mensual, Quincenal, Semanal, Consecutivos };
  // The type's limits; nothing (after the message box) when the catalogue
  // lacks the key.
  std::optional<Limites> leeLimites(int clave);
  bool cuenta(Regla regla, const Limites& limites, const QDate& dia, int clave, int empleado);
  bool regla(Regla regla, const QDateTime& AFecha, int clave, int empleado);

  QSqlDatabase db_;
};

// The check for one run of the incidence window: one type into one slot over
// a range of days, employee after employee. It reads the type's catalogue
// row once for the run and, per employee, his rows of that type over every
// window the range's days look at once, then counts in memory, told by the
// run what it wrote. Verdicts, messages and log lines are those of
// ReglasIncidencia asked day by day inside the slot writer's transaction
// (which has deleted the slot's row of the day before asking).
class LimitesDeCorrida : public LimitCheck {
 public:
  // Reads the catalogue row; a failure is kept and answered on every day.
  LimitesDeCorrida(QSqlDatabase db, int clave, QString slot, const QDate& desde, const QDate& hasta);

  // Reads what the days of one employee need; to be called before his days,
  // outside any transaction (a day's transaction has already deleted that
  // day's slot). False when the read failed: his days are then asked of the
  // database one by one, which logs and refuses as the day-by-day check does.
  bool Empleado(int empleado);
  // A day of the run's range for a prepared employee and the run's type: in
  // memory; anything else through ReglasIncidencia.
  TRegla ReglasValidas(const QDateTime& AFecha, int AClaveIncidencia, int AClaveEmpleado) override;
  // The run wrote its type into the slot of that employee's day, replacing
  // whatever the slot held.
  void Escrita(int empleado, const QDate& dia);

 private:
  struct Fila {
    qint64 momento;  // wall-clock milliseconds
    QString slot;
  };
  qint64 cuenta(const std::vector<Fila>& filas, const Ventana& v, const QDate& dia) const;

  ReglasIncidencia porDia_;
  QSqlDatabase db_;
  int clave_;
  QString slot_;
  QDate desde_, hasta_;
  enum class Catalogo { Leido, NoExiste, Error } catalogo_ = Catalogo::Error;
  ReglasIncidencia::Limites limites_;
  QString error_;
  std::map<int, std::vector<Fila>> filas_;  // by employee, in time order
};

}  // namespace velora::attendance
