#pragma once
// The punch classification engine: stores each punch in Checadas and files
// it into the employee's day row of Asistencia by the windows of the day's
// shift, recomputing lateness, worked, lunch and overtime minutes.
//
// Free routines without state. Each write runs in one transaction on the
// context's connection, rolled back on failure; failures are written to the
// application log and the context's message list, never thrown.
#include <QDateTime>
#include <QElapsedTimer>
#include <deque>
#include <functional>

#include "attendance/DayMinutes.h"
#include "attendance/PunchRecords.h"

// Stores and classifies one punch of employee `clave`. True when the punch is
// stored in Checadas when it returns (new or already there); false for key 0,
// a failed read or a failed write. Seconds are kept, milliseconds dropped.
bool RegistraChecada(TContextoChecada& contexto, int clave, const TRecordTerminal& origen, int origenNumero,
                     const QDateTime& checada);

// True when Checadas holds a punch of the employee at that moment, to the
// second. False, with the log and message lines, when the read fails.
bool ExisteChecada(TContextoChecada& contexto, int clave, const QDateTime& fecha);

// Creates the day row from the detected shift when the employee's plan
// detects shifts and the employee has no row that day. False when a read or
// the insert failed.
bool DetectaHorario(TContextoChecada& contexto, int clave, const QDateTime& checada);

// The 22-column day row of a detected shift.
bool InsertaAsistenciaInicial(TContextoChecada& contexto, int clave, const THorario& horario,
                              const QDateTime& checada);

// The 22-column day row, with the given slot (0-4) filled at `fecha`.
bool InsertaAsistencia(TContextoChecada& contexto, int clave, const THorario& horario, int slot,
                       const TRecordTerminal& origen, const QDateTime& fecha);

// Stores the punch with its slot code and, when the row exists
// (numAsistencia above 0), fills the slot and recomputes the day's minutes.
bool GuardaChecada(TContextoChecada& contexto, int clave, int slot, int origenNumero, const THorario& horario,
                   int numAsistencia, const TRecordTerminal& origen, const AjustesRetardos& retardos,
                   const AjustesTiempoExtra& tiempoExtra, const QDateTime& entradaProgramada,
                   const QDateTime& checada);

// Moves the planned lunch of a row.
bool ActualizaComidaAbierta(TContextoChecada& contexto, int numAsistencia, const QDateTime& inicioComida,
                            const QDateTime& finComida);

// Files the entry (modo 1) or exit (modo 3) of a day without windows.
// tipoFestivo is -1 when the day is no holiday.
bool RegistraHorarioAbierto(TContextoChecada& contexto, int clave, int numAsistencia, int origenNumero,
                            const QDateTime& registroEntrada, int tipoHorario, int tipoFestivo,
                            const AjustesTiempoExtra& tiempoExtra, const TRecordTerminal& origen, int modo,
                            const QDateTime& checada);

// Stores the punch as the entry of a new 8-column row of a day without windows.
bool InsertaAsistenciaAbierta(TContextoChecada& contexto, int clave, int slot, int tipoHorario,
                              const TRecordTerminal& origen, int claveHorario, const QDateTime& checada);

// Stores the punch with slot code 0.
bool GuardaChecadaNoValida(TContextoChecada& contexto, int clave, const TRecordTerminal& origen, int origenNumero,
                           const QDateTime& checada);

// The 9-column day row of a shift without windows, planned times at 00:00 of
// the day (day adjustment).
bool InsertaAsistenciaSinHorario(TContextoChecada& contexto, int clave, int claveHorario,
                                 const TRecordTerminal& origen, int tipoHorario, const QDateTime& fecha);

// Sets Modificado = 1 on the employee's rows whose Fecha is exactly `fecha`.
bool MarcaDiaModificado(TContextoChecada& contexto, int clave, const QDateTime& fecha);

// Date and time as messages and log lines show them: the locale's short formats.
QString TextoFecha(const QDateTime& fecha);

// The plan rows of a run that registers many punches (RegistroEnLotes opens
// one for its whole run): while it lives, each employee-day's plan rows (the
// employee's settings, the plan's shifts, the holidays) are read once for
// all of that day's punches; the day rows are read afresh for each punch.
// Changes to plans, shifts, holidays or the employees' settings made by
// others meanwhile are seen by the next run.
class LoteChecadas {
 public:
  explicit LoteChecadas(TContextoChecada& contexto);
  ~LoteChecadas();
  LoteChecadas(const LoteChecadas&) = delete;
  LoteChecadas& operator=(const LoteChecadas&) = delete;

 private:
  TContextoChecada& contexto_;
  std::shared_ptr<velora::attendance::PlanCache> anterior_;
};

// The engine as its callers see it, so that a caller's tests can put a
// recording fake in its place.
class PunchEngine {
 public:
  virtual ~PunchEngine() = default;
  virtual bool registraChecada(TContextoChecada& contexto, int clave, const TRecordTerminal& origen,
                               int origenNumero, const QDateTime& checada) = 0;
  virtual bool existeChecada(TContextoChecada& contexto, int clave, const QDateTime& fecha) = 0;
};

// The engine of the routines above.
PunchEngine& standardPunchEngine();

// For long loops that repaint and let events run by time, not per item:
// true at most once every `ms` milliseconds (the first call included).
class Intervalo {
 public:
  explicit Intervalo(qint64 ms = 100) : ms_(ms) { reloj_.start(); }
  bool vencido() {
    const qint64 t = reloj_.elapsed();
    if (ultimo_ >= 0 && t - ultimo_ < ms_) return false;
    ultimo_ = t;
    return true;
  }

 private:
  QElapsedTimer reloj_;
  qint64 ms_;
  qint64 ultimo_ = -1;
};

// One punch handed to a bulk registration.
struct ChecadaPorRegistrar {
  int clave = 0;
  QDateTime fecha;
  TRecordTerminal origen;
  int origenNumero = OrigenOtro;
};

// What a bulk registration did with a punch.
enum class DestinoChecada {
  Registrada,    // handed to the engine, which stored it
  NoRegistrada,  // handed to the engine, which did not store it (and said why)
  Existente,     // Checadas held it already: same employee, same second
  SinPrueba,     // whether it is stored could not be read: not handed on
};

// Registers many punches in their order, each one unless Checadas holds it
// already, leaving the same rows, messages and log lines as a loop of
// ExisteChecada and RegistraChecada, but in transactions of many punches.
// A batch reads the stored punches of its employees and moments once and
// keeps them in a set it updates as punches are stored; its registrations,
// their lateness sanctions and their messages are committed, or said, with
// it. A batch whose statement fails (a bad punch, a row another user holds
// past the lock wait, a commit refused) is rolled back whole and run again
// punch by punch, as single registrations with their retries, so one bad
// punch fails alone with its own lines. A batch holds at most `tamano`
// punches and closes once it has run `milisegundos`, so the rows it locks
// are released soon. Another engine than the standard one (a test's fake)
// gets the punches one by one.
//
//   RegistroEnLotes lotes(contexto, engine);
//   lotes.avance = [&](int hechas) { muestra(hechas); processEvents(); };
//   lotes.cancelar = [&] { return bCancelar; };
//   for (...) if (!lotes.agrega({clave, fecha, origen, OrigenArchivo})) break;
//   lotes.termina();
class RegistroEnLotes {
 public:
  struct Opciones {
    int tamano = 250;
    int milisegundos = 1000;
    bool lotes = true;  // false: each punch on its own, as single registrations
  };
  explicit RegistroEnLotes(TContextoChecada& contexto, PunchEngine& engine = standardPunchEngine());
  RegistroEnLotes(TContextoChecada& contexto, PunchEngine& engine, Opciones opciones);
  // What is still queued is dropped, as after a stop.
  ~RegistroEnLotes();
  RegistroEnLotes(const RegistroEnLotes&) = delete;
  RegistroEnLotes& operator=(const RegistroEnLotes&) = delete;

  // The caller's own test of one punch, for punches run on their own; it
  // sets `fallo` when the read failed. Empty: the engine's existeChecada
  // (whose failed read registers the punch anyway).
  std::function<bool(int clave, const QDateTime& fecha, bool* fallo)> existe;
  // Each punch's outcome, in the punches' order, once it is committed.
  std::function<void(const ChecadaPorRegistrar& checada, DestinoChecada destino)> destino;
  // Called at most every 100 ms while punches are handled, with how many
  // were handled: where the caller repaints and lets events run.
  std::function<void(int hechas)> avance;
  // Asked before each punch: true cancels. The batch in hand is committed
  // with what it did, and no further punch is handled.
  std::function<bool()> cancelar;
  // Tests: called after each punch is handled (before its batch commits);
  // answering false ends the run on the spot as if the program had ended
  // there: the batch in hand is rolled back and no further punch handled.
  std::function<bool(int hechas)> trasChecada;

  // Queues a punch; a full batch runs. False once the run was cancelled or
  // stopped (the punch is then not queued).
  bool agrega(ChecadaPorRegistrar checada);
  // Runs what is queued. False when the run was cancelled or stopped.
  bool termina();

  bool cancelado() const { return cancelado_; }
  bool detenido() const { return detenido_; }
  // Punches handled so far (committed or in the batch in hand).
  int hechas() const { return hechas_; }

 private:
  bool activo() const { return !cancelado_ && !detenido_; }
  bool pideCancelar();
  void corre(bool todo);
  // Runs the queue's first punches in one transaction; how many it handled
  // (committed), or -1 when the batch failed and must run punch by punch.
  int enLote();
  void unaPorUna(size_t cuantas);

  TContextoChecada& contexto_;
  PunchEngine& engine_;
  Opciones opciones_;
  LoteChecadas planes_;
  std::deque<ChecadaPorRegistrar> cola_;
  Intervalo intervalo_;
  int hechas_ = 0;
  bool cancelado_ = false, detenido_ = false;
};
