#pragma once
// Reprocessing: an employee's attendance over a date range rebuilt from his
// stored punches. No widgets: the window hands in the engine's context and
// gets progress through callbacks.
//
// Per employee the punches of the range are written to a backup file, then
// one transaction copies them into ChecadasRep (the journal), deletes the
// day rows of the range, reopens the slots of the remaining rows those
// punches filled, deletes the punches and leaves a pending marker
// (ReprocesoPendiente). The replay then feeds every journal row back
// through the punch engine; the marker goes only when every journal row of
// the range has its punch in Checadas again. A run that stops anywhere in
// between (a lost connection, a crash, a failed write) leaves the marker,
// and the next run completes it before anything else, so no punch is ever
// held by the journal alone.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

#include "attendance/PunchEngine.h"

namespace velora::attendance {

// An inclusive range of punch moments.
struct RangoReproceso {
  QDateTime ini, fin;
  bool operator==(const RangoReproceso&) const = default;
};

// The range a user's two dates give: from 00:00:01.001 of the first (a
// punch at the first second of the day stays outside, which keeps a shift
// that ends at midnight whole) to 23:59:59.999 of the last.
RangoReproceso RangoDeFechas(const QDate& del, const QDate& al);

// A marker of a reprocessing that has not been completed.
struct ReprocesoPendiente {
  int ClaveEmpleado = 0;
  RangoReproceso rango;
};

// The steps of one employee, for the progress callback and for tests that
// stop a run after one of them.
enum class PasoReproceso {
  Archivo,    // the backup file is written
  Respaldo,   // the journal transaction is committed
  Reproceso,  // the replay has run (before the marker is checked)
};

// The text of one journal row as the backup file keeps it: the 17 columns
// in table order, TAB-separated; integers in decimal, texts as stored, time
// stamps "dd/MM/yyyy HH:mm:ss" (the date alone at exactly midnight), an
// empty field for a null.
QString LineaRespaldo(const QVariantList& columnas);

class Reproceso {
 public:
  // The engine's context (its connection is the one every step uses) and
  // the engine the replay hands punches to.
  explicit Reproceso(TContextoChecada& contexto, PunchEngine& engine = standardPunchEngine());

  // Called after each step of an employee; answering false stops the run on
  // the spot, as if the program had ended there (tests).
  std::function<bool(PasoReproceso paso, int clave)> trasPaso;
  // Progress of the replay, every 100 ms or so: punch i (1-based) of n.
  std::function<void(int clave, int i, int n, const QDateTime& checada)> avanceChecada;
  // The batches of the replay.
  RegistroEnLotes::Opciones lotes;
  // Called after each punch of a replay is handled; answering false stops
  // the run on the spot, as if the program had ended there: the batch in
  // hand is lost, the marker stays (tests).
  std::function<bool(int clave, int hechas)> trasChecada;

  // The markers left by runs that did not complete; false after logging a
  // read failure.
  bool Pendientes(std::vector<ReprocesoPendiente>* out);

  // Completes one marker: in one transaction the marker range's punches the
  // journal lacks are added to it, the slots those punches filled are
  // reopened and the punches deleted; then the replay. True when the marker
  // is gone.
  bool CompletaPendiente(const ReprocesoPendiente& pendiente);
  // Completes every marker, as a run does first; `fallidos` gets the
  // employees whose marker stays (the run skips them). False when the markers
  // cannot be read.
  bool CompletaPendientes(std::vector<int>* fallidos);

  enum class Resultado { Reprocesado, SinChecadas, Fallo, Detenido };
  // One employee over the range of the user's dates. SinChecadas: no punch
  // in the range, nothing changed. Fallo: a step failed (logged); what was
  // committed stays behind the marker. Detenido: trasPaso stopped the run.
  Resultado Empleado(int clave, const RangoReproceso& tecleado);

  // The punch range of an employee: the typed range, widened to the
  // registered punches of the day rows the typed range deletes (an overnight
  // row of the day before, whose exit lies in the range, keeps its entry).
  bool RangoEmpleado(int clave, const RangoReproceso& tecleado, RangoReproceso* out);

  // The steps, each logging its own failure.
  // The backup file in Reprocesos/ of the program folder; SinChecadas when
  // the range holds no punch (no file is made).
  Resultado GuardaArchivo(int clave, const RangoReproceso& rango, QString* archivo = nullptr);
  // The journal transaction (copy, day rows, reopened slots, punches, marker).
  bool UpdateReproceso(int clave, const RangoReproceso& tecleado, const RangoReproceso& rango);
  // Replays the journal rows of the range, then removes the marker when every
  // one has its punch again.
  bool ReprocesaPeriodo(int clave, const RangoReproceso& rango);

 private:
  bool paso(PasoReproceso p, int clave) {
    detenido_ = trasPaso && !trasPaso(p, clave);
    return !detenido_;
  }
  // Journal rows of the range without their punch in Checadas; -1 on error.
  int faltantes(int clave, const RangoReproceso& rango, QString* error);

  TContextoChecada& contexto_;
  PunchEngine& engine_;
  bool detenido_ = false;
};

}  // namespace velora::attendance
