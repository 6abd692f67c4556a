#pragma once
// The one writer of users' incidences: every window that applies an
// incidence to an employee-day (the incidence window, the single-day dialog,
// the time card, the vacation window) goes through IncidenceSlotWriter, so
// each keeps at most one row per employee, day and slot "A", "B" or "C".
// No widgets.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

#include "platform/ReglaIncidencia.h"

namespace velora::attendance {

// A fixed-point number with four decimals, as the percentage columns keep
// it: held in ten-thousandths, read from and written as text, never through
// a binary fraction.
class Fijo4 {
 public:
  constexpr Fijo4() = default;
  static constexpr Fijo4 deDiezmilesimos(qint64 v) {
    Fijo4 f;
    f.valor_ = v;
    return f;
  }
  static constexpr Fijo4 entero(int v) { return deDiezmilesimos(qint64(v) * 10000); }
  // "12", "-3.5", "0.1234", " 7. " (blanks around, "." or "," as the point,
  // at most four decimals, at most 8 integer digits); nothing otherwise. An
  // empty text is 0.
  static std::optional<Fijo4> deTexto(const QString& texto);
  // "12.5000"
  QString texto() const;
  qint64 diezmilesimos() const { return valor_; }
  bool operator==(const Fijo4&) const = default;

 private:
  qint64 valor_ = 0;
};

// The lengths of the text columns a user's window fills.
inline constexpr int kLargoObservaciones = 1000;
inline constexpr int kLargoLogin = 60;

// The columns of a row besides employee, day, slot and key.
struct ValoresIncidencia {
  int Tipo = 0;  // 0 on every row a user's window writes
  QString LoginAplico;
  Fijo4 PorCienFalta, PagaEmpresa, PorCienEmpresa, PorCienIMSS;
  QString CertificadoIMSS, Observaciones;
  // A vacation day: the service year it is charged to (the 15th column).
  std::optional<int> EjercicioVacaciones;
};

// What the writer runs for the day between clearing the slot and inserting:
// the limit check, or the vacation entitlement. It sees the slot's old row
// already gone.
using VerificaDia = std::function<TRegla(const QDateTime& dia)>;

struct ResultadoEscritura {
  enum Estado { Escrita, Rechazada, Error };
  Estado estado = Error;
  TRegla regla;   // the check's verdict (valid when written)
  QString error;  // the database's text on Error
  bool escrita() const { return estado == Escrita; }
};

class IncidenceSlotWriter {
 public:
  // `contexto` names the writer in its log lines ("Aplicar Incidencias").
  explicit IncidenceSlotWriter(QSqlDatabase db, QString contexto = QStringLiteral("Aplicar Incidencias"));
  // A window with a log text of its own: every failure is logged under
  // `contexto` and `textoError`.
  IncidenceSlotWriter(QSqlDatabase db, QString contexto, QString textoError);

  // In one transaction: deletes the slot's row of that employee and day
  // (whatever incidence it holds), runs `check` (when given), and on a valid
  // verdict inserts the new row at 00:00 of the day, keyed by the generator
  // NumIncidencia, written now, and commits. A refusal or a failure rolls
  // back, so the slot keeps what it held; a failure is logged
  // ("|Error al actualizar las Incidencias en la DB|Error: |").
  ResultadoEscritura apply(int empleado, const QDate& dia, const QString& slot, int clave,
                           const ValoresIncidencia& valores, const VerificaDia& check = {});

  // Deletes the rows of that employee, day, slot and key in one transaction;
  // the number deleted, or -1 after logging the failure
  // ("|Error al actualizar Incidencias en la DB|Error: |").
  int remove(int empleado, const QDate& dia, const QString& slot, int clave);
  // Empties the slot of that employee and day whatever incidence it holds;
  // otherwise as remove. An empty slot deletes nothing and is no error.
  int removeSlot(int empleado, const QDate& dia, const QString& slot);

 private:
  int borra(int empleado, const QDate& dia, const QString& slot, std::optional<int> clave);

  QSqlDatabase db_;
  QString contexto_;
  std::optional<QString> textoError_;
};

}  // namespace velora::attendance
