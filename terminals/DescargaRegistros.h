#pragma once
// The download of one terminal's attendance log into the punch engine, and
// the bookkeeping of a run (ProgramaDia, ProgramaTerminal, Procesos): the
// data side of "Lectura de Registros", without widgets.
//
// A terminal's whole log is read and disconnected first; then every listed
// punch of the range that Checadas lacks (same employee, same second) goes
// through the engine under the terminal's process, in batches of many
// punches (RegistroEnLotes). The run's ProgramaDia and Procesos rows are
// committed before any punch refers to them. A link lost while the log is
// read registers nothing of that terminal, and a stop or a crash loses at
// most the batch in hand, so the next run brings every punch once.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "attendance/PunchEngine.h"
#include "terminals/TerminalSession.h"

class CTarkoEM;
class QObject;

namespace velora::terminals {

// What LeeAttLogs answers for one terminal.
enum CodigoLectura {
  kLecturaOk = 0,
  kLecturaSinConexion = 3,
  kLecturaSinRegistros = 4,
  kLecturaProtegida = 6,
  kLecturaCancelada = 7,  // "Cancelar" during the terminal's work
  kLecturaError = -1,
};

// What a terminal's work is doing, for the row that shows it.
enum class FaseLectura { Lectura, Registro };

// What the last LeeAttLogs saw beside its counts.
struct DetalleLectura {
  int omitidos = 0;  // records dropped with a log line (no valid date, a user that is no number)
  QString motivo;    // why the terminal's work failed, in words; empty when it did not
};

// One record of a terminal's log, as kept until the terminal is done.
struct RegistroTerminal {
  int ID = 0;
  int VerifyMode = 0;
  int InOutMode = 0;  // read, never handed on: the engine decides the slot
  QDateTime Fecha;
  int WorkCode = 0;
};

class DescargaRegistros {
 public:
  // Works on `db` (the main connection); the engine's messages and status go
  // to the sinks; the terminal objects are created with `dueno` as owner.
  DescargaRegistros(QSqlDatabase db, PunchEngine& engine, MessageSink* mensajes, StatusSink* estado,
                    QObject* dueno = nullptr);
  ~DescargaRegistros();

  // The range of the run: every record when `todos`, else those from
  // `desde` to `hasta`, both included.
  bool todos = false;
  QDateTime desde, hasta;

  // The run's routines (each logs its own failure).
  int MaxIDProgramaDia();  // -1 on failure
  int MaxIDProceso();      // -1 on failure
  bool InsertProgramaDia(int IDPrograma, int IDProgramaDia, const QDateTime& Fecha, int TipoProceso);
  bool InsertProgramaTerminal(int IDPrograma, int Estacion, int TipoProceso, int Dia, const QDateTime& Hora);
  bool InsertProceso(int IDPrograma, int IDProgramaDia, int IDProceso, int Estacion, const QString& IP,
                     const QString& Modelo, const QString& Serial, int TipoProceso, int TipoEjecucion);
  bool UpdateProceso(int IDProceso, int Status);
  // A punch of the employee at exactly that second; false with `fallo` set
  // when the read failed.
  bool existeChecada(int ID, const QDateTime& Fecha, bool* fallo = nullptr);
  int Nuevos(int IDProceso);  // 0 on failure

  // One terminal: its outcome code; the records read and the punches the
  // engine stored under its process. `conErrores` tells that some punch was
  // not stored (a failed existence test or registration).
  int LeeAttLogs(const QString& IP, int Estacion, int IDProgramaDia, int& RegLeidos, int& RegNuevos,
                 bool& conErrores);

  // What the last LeeAttLogs saw beside its counts.
  const DetalleLectura& detalle() const { return detalle_; }

  // True while a terminal is being read or registered.
  bool ocupada() const { return ocupada_; }

  // Asked while a terminal's log is walked (every 100 ms, after the window's
  // events ran) and before each of its punches is registered: true cancels. A
  // cancelled walk registers nothing; a cancelled registration keeps what
  // its batches committed, and the terminal's outcome is kLecturaCancelada.
  std::function<bool()> cancelar;
  // The phase of a terminal's work, as it begins.
  std::function<void(FaseLectura)> fase;
  // The batches of the registration.
  RegistroEnLotes::Opciones lotes;

  // Tests: registration stops after so many punches of a terminal, as if
  // the program ended there (the batch in hand is lost, nothing else of that
  // terminal is written).
  int detenerTras = -1;
  // Tests: called after each punch handled, with their count; answering
  // false stops as detenerTras does.
  std::function<bool(int hechas)> trasChecada;

 private:
  struct Registro {
    int entregados = 0;
    bool conErrores = false, cancelada = false, detenida = false;
  };
  Registro registra(const std::vector<RegistroTerminal>& lista, const QString& IP, int Estacion, int IDProgramaDia,
                    int IDProceso, const QString& Modelo, const QString& Serial);

  PunchEngine& engine_;
  TContextoChecada ctx_;
  QObject* dueno_;
  DetalleLectura detalle_;
  bool ocupada_ = false;
};

// How a terminal's attendance log is read: the range kept, the context of
// the log lines of dropped records, and the progress shown.
struct LecturaAsistencia {
  QString contexto = QStringLiteral("Lectura de Registros Manual");
  bool todos = true;
  QDateTime desde, hasta;
  std::function<void(const QString&)> estado;
  // Asked about every 100 ms, after the window's events ran: true stops the
  // walk (the list then holds what was read so far).
  std::function<bool()> cancelar;
};

// What a walk of the log saw beside the records it kept.
struct ResumenLectura {
  int omitidos = 0;  // records dropped with a log line
  bool cancelada = false;
};

// Reads the whole attendance log of a connected (and disabled) terminal,
// record by record, appending what the download keeps to `lista`: records
// of the range with a valid date and time and a user number of 1 or more
// (a text that is no number is dropped). Seconds are 0 on terminals that
// give none. SinRegistros when the terminal holds no records; throws
// std::runtime_error when the fetch or the reading fails, its text naming
// the step, the terminal's code and what that code means. The status text
// and the window's events follow every 100 ms.
Resultado LeeRegistrosAsistencia(CTarkoEM& sdk, int Estacion, const QString& IP, bool tft, int total,
                                 const LecturaAsistencia& como, std::vector<RegistroTerminal>& lista,
                                 int& RegLeidos, ResumenLectura* resumen = nullptr);

// A terminal's error code in words, for the user.
QString SignificadoCodigo(int codigo);

// How many of the records Checadas does not hold (same employee, same
// second, as the download tests them), reading the stored punches once; -1
// after a log line when they cannot be read.
int RegistrosSinDescargar(QSqlDatabase db, const std::vector<RegistroTerminal>& lista, const QString& contexto);

// The texts of the terminal grid's "Status" column for an outcome, with
// the records skipped and the reason of a failure when there are.
QString TextoLectura(int codigo, int leidos, int nuevos, bool conErrores, const DetalleLectura& detalle = {});

}  // namespace velora::terminals
