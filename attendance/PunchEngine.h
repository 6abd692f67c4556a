#pragma once
// The punch classification engine: stores each punch in Checadas and files
// it into the employee's day row of Asistencia by the windows of the day's
// shift, recomputing lateness, worked, lunch and overtime minutes.
//
// Free routines without state. Each write runs in one transaction on the
// context's connection, rolled back on failure; failures are written to the
// application log and the context's message list, never thrown.
#include <QDateTime>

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

// A run that registers many punches (the download, the imports,
// reprocessing) opens a batch on its context: while the batch lives, each
// employee-day's plan rows (the employee's settings, the plan's shifts, the
// holidays) are read once for all of that day's punches; the day rows are
// read afresh for each punch. Changes to plans, shifts, holidays or the
// employees' settings made by others meanwhile are seen by the next batch.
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
