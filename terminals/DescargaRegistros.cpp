/*
 * Downloads a terminal's attendance log, stores its punches through the punch engine and keeps the
 * bookkeeping rows of the run. `LeeAttLogs` is the main path: it picks a process number, runs one
 * terminal session that inserts the Procesos row and collects the records in memory, and after
 * that session has `registra` hand them over in batches. The Procesos row gets its final status
 * from how far the run came. The database helpers log a failed step and answer -1, 0 or false
 * instead of throwing. The free functions at the end walk the log, count records not yet stored
 * and word the outcome.
 */
#include "terminals/DescargaRegistros.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

#include "CTarkoEM.h"
#include "attendance/DbStep.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "terminals/Procesos.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"

namespace velora::terminals {

namespace att = velora::attendance;

namespace {

const QString kContexto = QStringLiteral("Lectura de Registros Manual");
constexpr int kMaquina = 1;
constexpr int kTipoDescarga = 2;
// GetDeviceStatus: the number of attendance records.
constexpr int kEstadoRegistros = 6;

// One line per event: the server's texts carry line breaks.
QString enUnaLinea(QString texto) {
  // The pair has to go first: replacing "\n" alone would turn "a\r\nb" into "a\r b" and leave a
  // carriage return in the log line.
  texto.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return texto;
}

void anota(const QString& mensaje, const QString& error) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QLatin1Char('|') + mensaje + enUnaLinea(error));
}

// A user number given as text: a trimmed whole number, else none.
bool usuarioNumerico(const QString& texto, int& numero) {
  // `toInt` also refuses numbers beyond the int range and leaves 0 in `numero` on failure. So " 12
  // " gives 12, while "A7" and "99999999999" give false.
  bool ok = false;
  numero = texto.trimmed().toInt(&ok);
  return ok;
}

// Where an exception of the session happened: what the terminal's process
// row then says.
enum class Fase { Bookkeeping, Lectura, Registro };

}  // namespace

DescargaRegistros::DescargaRegistros(QSqlDatabase db, PunchEngine& engine, MessageSink* mensajes,
                                     StatusSink* estado, QObject* dueno)
    : engine_(engine), dueno_(dueno) {
  ctx_.Conexion = std::move(db);
  ctx_.Mensajes = mensajes;
  ctx_.Estado = estado;
}

DescargaRegistros::~DescargaRegistros() = default;

// Gives the number after the highest one found in either table: with 7 in ProgramaDia and 9 in
// Procesos the answer is 10. When both are empty, MAX yields NULL, which reads as 0, and the first
// number is 1. Nothing is reserved; the number is taken only when a row is inserted with it. On a
// failed read the answer is -1.
int DescargaRegistros::MaxIDProgramaDia() {
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    // A run that did not end (cancelled, stopped) has no ProgramaDia row but
    // its terminals' processes, and its punches, carry its number: that
    // number is never taken again.
    const int n = paso.scalar(QStringLiteral("SELECT MAX(N) FROM (SELECT MAX(ID_ProgramaDia) AS N FROM ProgramaDia "
                                             "UNION ALL SELECT MAX(ID_ProgramaDia) FROM Procesos)"))
                      .toInt() +
                  1;
    paso.commit();
    return n;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al leer la tabla ProgramaDia|Error: |"), e.text);
    return -1;
  }
}

// Same rule as above, on Procesos alone: an empty table gives 1 and a failed read -1. `LeeAttLogs`
// relies on valid numbers starting at 1 when it tests for failure.
int DescargaRegistros::MaxIDProceso() {
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    const int n = paso.scalar(QStringLiteral("SELECT MAX(ID_Proceso) FROM Procesos")).toInt() + 1;
    paso.commit();
    return n;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al leer la tabla VSProgramas|Error: |"), e.text);
    return -1;
  }
}

// The row starts with Status 0. As with the other writers here, an error goes to the log through
// the last lambda, and the caller learns of it from the result.
bool DescargaRegistros::InsertProgramaDia(int IDPrograma, int IDProgramaDia, const QDateTime& Fecha,
                                          int TipoProceso) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        paso.change(QStringLiteral("INSERT INTO ProgramaDia (ID_ProgramaDia, ID_Programa, TipoProceso, Status, Fecha) "
                                   "VALUES (:IDProgramaDia, :IDPrograma, :TipoProceso, 0, :Fecha)"),
                    {{":IDProgramaDia", IDProgramaDia},
                     {":IDPrograma", IDPrograma},
                     {":TipoProceso", TipoProceso},
                     {":Fecha", Fecha}});
      },
      [](const QString& e) { anota(QString::fromUtf8("Error al actualizar el Programa Día|Error: |"), e); });
}

bool DescargaRegistros::InsertProgramaTerminal(int IDPrograma, int Estacion, int TipoProceso, int Dia,
                                               const QDateTime& Hora) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        paso.change(QStringLiteral("INSERT INTO ProgramaTerminal (ID_Programa, Estacion, TipoProceso, Dia, Hora) "
                                   "VALUES (:IDPrograma, :Estacion, :TipoProceso, :Dia, :Hora)"),
                    {{":IDPrograma", IDPrograma},
                     {":Estacion", Estacion},
                     {":TipoProceso", TipoProceso},
                     {":Dia", Dia},
                     {":Hora", Hora}});
      },
      [](const QString& e) { anota(QStringLiteral("Error al actualizar el Programa|Error: |"), e); });
}

// Inserts the row that `UpdateProceso` later closes, so it has to come first. `LeeAttLogs` calls
// it from two places: inside the session once the terminal is identified, or afterwards with empty
// model and serial when the terminal was not reached.
bool DescargaRegistros::InsertProceso(int IDPrograma, int IDProgramaDia, int IDProceso, int Estacion,
                                      const QString& IP, const QString& Modelo, const QString& Serial,
                                      int TipoProceso, int TipoEjecucion) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        InsertaFilaProceso(paso, TablaProcesos::Procesos,
                           {IDProceso, IDPrograma, IDProgramaDia, TipoProceso, TipoEjecucion, Estacion, IP, Modelo,
                            Serial});
      },
      [](const QString& e) { anota(QStringLiteral("Error al actualizar el Programa|Error: |"), e); });
}

// Sets the status and stamps the end time together, so FechaFIN is filled for failed processes
// too, not just finished ones. A process left at 0 by `LeeAttLogs` is one for which this was not
// called.
bool DescargaRegistros::UpdateProceso(int IDProceso, int Status) {
  return att::writeStep(
      ctx_.Conexion, ctx_.sentencias(),
      [&](att::DbStep& paso) {
        // An update that finds no row is no update.
        if (paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Procesos WHERE ID_Proceso = :IDProceso"),
                        {{":IDProceso", IDProceso}}, 0)
                .toInt() == 0)
          throw att::DbError{QStringLiteral("No existe el proceso ") + QString::number(IDProceso)};
        paso.change(QStringLiteral("UPDATE Procesos SET Status = :Status, FechaFIN = CURRENT_TIMESTAMP WHERE "
                                   "ID_Proceso = :IDProceso"),
                    {{":Status", Status}, {":IDProceso", IDProceso}});
      },
      [](const QString& e) { anota(QStringLiteral("Error al actualizar el Programa|Error: |"), e); });
}

// False has two meanings: the punch is not stored, or the query failed. Only `fallo` tells them
// apart, and a caller that ignores it could take a failed query for a new punch.
bool DescargaRegistros::existeChecada(int ID, const QDateTime& Fecha, bool* fallo) {
  if (fallo) *fallo = false;
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    const int n = paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Checadas WHERE ID = :ID AND Fecha = :Fecha"),
                              {{":ID", ID}, {":Fecha", Fecha}}, 0)
                      .toInt();
    paso.commit();
    return n > 0;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al consultar la tabla Checadas|Error: "), e.text);
    if (fallo) *fallo = true;
    return false;
  }
}

// Counts what the database really holds for this process. A failed query gives 0, which
// `LeeAttLogs` then sees as fewer punches than were handed over and reports as errors.
int DescargaRegistros::Nuevos(int IDProceso) {
  try {
    att::DbStep paso(ctx_.Conexion, ctx_.sentencias());
    const int n = paso.scalar(QStringLiteral("SELECT COUNT(*) FROM Checadas WHERE ID_Proceso = :IDProceso"),
                              {{":IDProceso", IDProceso}}, 0)
                      .toInt();
    paso.commit();
    return n;
  } catch (const att::DbError& e) {
    anota(QStringLiteral("Error al leer la tabla VSProgramas|Error: |"), e.text);
    return 0;
  }
}

// Runs the whole download of one terminal and answers with a kLectura code. The three output
// values and `detalle_` are reset first, so an early return does not show figures from the
// terminal before. `IDProgramaDia` is used as given and has to be obtained by the caller.
int DescargaRegistros::LeeAttLogs(const QString& IP, int Estacion, int IDProgramaDia, int& RegLeidos,
                                  int& RegNuevos, bool& conErrores) {
  RegLeidos = 0;
  RegNuevos = 0;
  conErrores = false;
  detalle_ = {};
  // Clears the busy flag on every way out, exceptions included. The method has many returns, and
  // one that left the flag set would make the object look busy for good.
  struct Ocupada {
    bool& b;
    explicit Ocupada(bool& x) : b(x) { b = true; }
    ~Ocupada() { b = false; }
  } ocupada(ocupada_);

  std::vector<RegistroTerminal> lista;
  // The key and the process number come first; a process number that
  // cannot be read ends the terminal before it is contacted, so no punch
  // ever carries a missing or foreign process.
  const int clave = TraePassword(ctx_.Conexion, Estacion, kContexto);
  const int IDProceso = MaxIDProceso();
  if (IDProceso < 1) {
    detalle_.motivo = QString::fromUtf8("no se pudo leer la tabla Procesos, consulte la bitácora");
    return kLecturaError;
  }

  EstiloSesion estilo;
  estilo.contexto = kContexto;
  estilo.deshabilita = Deshabilita::TrasIdentidad;
  estilo.refresca = Refresca::Nunca;
  estilo.sinModelo = false;
  Sesion sesion(estilo, dueno_, [this](const QString& t) { ctx_.estado(t); });
  // Decides what an error does to the process row. If reading the device status throws after the
  // insert, the phase is still Bookkeeping and the row is set to 2; if fetching the log throws,
  // the phase is Lectura and the row stays at 0.
  Fase fase = Fase::Bookkeeping;
  bool tft = false;
  int total = 0;
  bool procesoInsertado = false;
  ResumenLectura resumen;

  // Prepares what `obra` needs: the process row, the kind of terminal and the record count. A
  // failed ProgramaTerminal insert is only logged, but without the Procesos row the download
  // stops, because punches would carry a process number that has no row.
  const auto lecturas = [&](CTarkoEM& sdk, const Identidad& id) {
    const QDateTime ahora = velora::now();
    InsertProgramaTerminal(0, Estacion, kTipoDescarga, ahora.date().dayOfWeek(), ahora);
    if (!InsertProceso(0, IDProgramaDia, IDProceso, Estacion, IP, id.modelo, id.serie, kTipoDescarga, 0))
      throw std::runtime_error("No se pudo registrar el proceso de la terminal");
    procesoInsertado = true;
    tft = sdk.IsTFTMachine(kMaquina);
    // `total` only serves the progress text; the log is read until the terminal has no more
    // records, whatever this number says.
    sdk.GetDeviceStatus(kMaquina, kEstadoRegistros, total);
  };
  const auto obra = [&](CTarkoEM& sdk, const Identidad&) -> Trabajo {
    // Set before anything in this step can throw, so that a failure here is counted as a failed
    // fetch.
    fase = Fase::Lectura;
    // `this->` is needed: the local variable `fase` hides the member callback of the same name.
    if (this->fase) this->fase(FaseLectura::Lectura);
    LecturaAsistencia como;
    como.todos = todos;
    como.desde = desde;
    como.hasta = hasta;
    como.estado = [this](const QString& t) { ctx_.estado(t); };
    como.cancelar = cancelar;
    // The false tells the session that nothing was written to the terminal.
    return {LeeRegistrosAsistencia(sdk, Estacion, IP, tft, total, como, lista, RegLeidos, &resumen), false};
  };

  // `lista`, `RegLeidos` and `resumen` are filled by reference while this runs, so after an error
  // they may hold a partial log. The code below uses `lista` only once the result is Ok and the
  // reading was not cancelled.
  const Resultado resultado = sesion.ejecuta(Estacion, IP, clave, obra, lecturas);
  detalle_.omitidos = resumen.omitidos;
  // For a terminal that was not reached the process row does not exist yet, so it is inserted here
  // and closed at once: status 4 when the password was refused, 2 when there was no connection.
  switch (resultado) {
    case Resultado::Protegida:
    case Resultado::SinConexion:
      // The terminal was not reached: its process says so, with nothing read.
      if (InsertProceso(0, IDProgramaDia, IDProceso, Estacion, IP, {}, {}, kTipoDescarga, 0))
        UpdateProceso(IDProceso, resultado == Resultado::Protegida ? 4 : 2);
      return resultado == Resultado::Protegida ? kLecturaProtegida : kLecturaSinConexion;
    case Resultado::SinRegistros: return kLecturaSinRegistros;
    case Resultado::Error:
      // A failed fetch keeps the process at 0; anything else after the
      // connection marks it 2.
      if (procesoInsertado && fase != Fase::Lectura) UpdateProceso(IDProceso, 2);
      detalle_.motivo = sesion.error();
      return kLecturaError;
    case Resultado::Ok: break;
  }
  // Cancelled while the log was walked: nothing registered; the process
  // stays unfinished (0).
  if (resumen.cancelada) return kLecturaCancelada;

  // From here on the work runs from the list in memory. `sesion` must still be alive, as its
  // identity supplies the model and serial number stored with the punches.
  fase = Fase::Registro;
  if (this->fase) this->fase(FaseLectura::Registro);
  const Registro r =
      registra(lista, IP, Estacion, IDProgramaDia, IDProceso, sesion.identidad().modelo, sesion.identidad().serie);
  // A stopped registration leaves the process at 0 and gives no reason in `detalle_`, so the text
  // shown is a plain "Error".
  if (r.detenida) return kLecturaError;
  conErrores = r.conErrores;
  RegNuevos = Nuevos(IDProceso);
  // Compares what was handed over with what was stored: with 10 punches handed over and 8 found
  // under this process, the run is flagged. The process is still closed with status 1 below; the
  // flag is what tells the user.
  if (RegNuevos < r.entregados) conErrores = true;
  // A cancelled registration keeps what it committed; the process stays
  // unfinished, and a rerun stores the rest.
  if (r.cancelada) return kLecturaCancelada;
  UpdateProceso(IDProceso, 1);
  return kLecturaOk;
}

// Feeds the records to the batch registration and reports how it ended. `cancelada` comes from the
// user's cancel callback, `detenida` from the stop conditions in `trasChecada`, and the caller
// treats them differently.
DescargaRegistros::Registro DescargaRegistros::registra(const std::vector<RegistroTerminal>& lista,
                                                         const QString& IP, int Estacion, int IDProgramaDia,
                                                         int IDProceso, const QString& Modelo,
                                                         const QString& Serial) {
  Registro salida;
  // A limit of 0 means stopping before the first punch. It needs its own test because the check in
  // `trasChecada` runs only after a punch has been handled.
  if (detenerTras == 0) {
    salida.detenida = true;
    return salida;
  }
  // One origin record serves the whole list: these fields are the same for all its punches, and
  // the loop below rewrites the verification mode and work code before each one is added.
  TRecordTerminal origen;
  origen.Serial = Serial;
  origen.Modelo = Modelo;
  origen.IP = IP;
  origen.Estacion = Estacion;
  origen.ID_Programa = 0;
  origen.ID_ProgramaDia = IDProgramaDia;
  origen.ID_Proceso = IDProceso;
  const QString de = QStringLiteral(" de ") + QString::number(lista.size());

  RegistroEnLotes registro(ctx_, engine_, lotes);
  // Punch by punch (a batch that failed) the download's own test decides:
  // a punch whose test failed is left for the next run.
  registro.existe = [this](int id, const QDateTime& fecha, bool* fallo) { return existeChecada(id, fecha, fallo); };
  registro.destino = [&salida](const ChecadaPorRegistrar&, DestinoChecada d) {
    // NoRegistrada counts as handed over on purpose: such a punch is missing from the later count,
    // and that difference makes the caller report errors. SinPrueba is not counted, so it raises
    // the flag directly.
    if (d == DestinoChecada::Registrada || d == DestinoChecada::NoRegistrada) ++salida.entregados;
    if (d == DestinoChecada::SinPrueba) salida.conErrores = true;
  };
  registro.avance = [&](int hechas) {
    // `hechas` counts finished punches, so the one in progress is one higher. The limit keeps the
    // last call at "10 de 10" instead of "11 de 10".
    ctx_.estado(QStringLiteral("Procesando registro ") + QString::number(std::min<size_t>(hechas + 1, lista.size())) +
                de);
    QCoreApplication::processEvents();
  };
  registro.cancelar = cancelar;
  registro.trasChecada = [this](int hechas) {
    if (trasChecada && !trasChecada(hechas)) return false;
    // A negative limit means none. With 3, the answer is true after punches 1 and 2 and false
    // after the third.
    return detenerTras < 0 || hechas < detenerTras;
  };
  for (const RegistroTerminal& r : lista) {
    origen.Verificacion = r.VerifyMode;
    origen.WorkCode = r.WorkCode;
    if (!registro.agrega({r.ID, r.Fecha, origen, OrigenTerminal})) break;
  }
  // Also runs after a `break`, so that the registration is ended in every case before its
  // cancelled and stopped states are read.
  registro.termina();
  salida.cancelada = registro.cancelado();
  salida.detenida = registro.detenido();
  return salida;
}

// Words the terminal's error codes for the user. `conCodigo` prints the number next to the text,
// so a code that falls to the default can still be identified.
QString SignificadoCodigo(int codigo) {
  switch (codigo) {
    case -1: return QString::fromUtf8("no hay conexión abierta con la terminal");
    case -2: return QString::fromUtf8("la terminal no respondió o se perdió la conexión");
    case -3: return QString::fromUtf8("la terminal rechazó los datos");
    case -4: return QString::fromUtf8("no hubo memoria para la lectura o falló el enlace");
    case -5: return QString::fromUtf8("falló el enlace con la terminal");
    case -6: return QString::fromUtf8("la terminal rechazó la clave de comunicación");
    case -100: return QString::fromUtf8("la terminal no admite esta función");
    case -101: return QString::fromUtf8("no hubo memoria suficiente");
    case 4: return QString::fromUtf8("argumento o archivo no válido");
    default: return QString::fromUtf8("código sin descripción");
  }
}

namespace {
// Builds the message carried by the exceptions below. For code -5 the step is followed by ",
// Código de Error: -5 (falló el enlace con la terminal)".
QString conCodigo(const char* paso, int codigo) {
  return QString::fromUtf8(paso) + QStringLiteral(", Código de Error: ") + QString::number(codigo) +
         QStringLiteral(" (") + SignificadoCodigo(codigo) + QLatin1Char(')');
}
}  // namespace

// Walks the terminal's log and appends the wanted records to `lista`. Neither `lista` nor
// `RegLeidos` is reset here, so the caller must pass them empty and at 0. Failures of the link are
// thrown as runtime_error, and a cancelled walk returns Ok with `cancelada` set, which a caller
// must test before it treats the list as complete.
Resultado LeeRegistrosAsistencia(CTarkoEM& sdk, int Estacion, const QString& IP, bool tft, int total,
                                 const LecturaAsistencia& como, std::vector<RegistroTerminal>& lista,
                                 int& RegLeidos, ResumenLectura* resumen) {
  ResumenLectura propio;
  // `resumen` may be null; the counts then go to a local object, so the code below needs no null
  // checks.
  ResumenLectura& visto = resumen ? *resumen : propio;
  visto = {};
  const QString sitio = QString::number(Estacion) + QLatin1Char('|') + IP;
  // Has to be called right after the call that failed, before another request to the terminal can
  // change the last error.
  const auto codigoDeFallo = [&sdk] {
    int codigo = 0;
    sdk.GetLastError(codigo);
    return codigo;
  };
  if (!sdk.ReadGeneralLogData(kMaquina)) {
    const int codigo = codigoDeFallo();
    // A refusal without an error code means that the log is empty, which is a normal outcome and
    // not a failure.
    if (codigo == 0) return Resultado::SinRegistros;
    throw std::runtime_error(conCodigo("No se pudo leer el registro de asistencia", codigo).toStdString());
  }
  // The status text and the window's events every 100 ms, not per record: a
  // large log is walked in a moment.
  Intervalo intervalo;
  // Answers true when the user cancelled. The callback is asked only when the interval has run
  // out, so a few more records may be read after the click.
  const auto avanza = [&] {
    if (!intervalo.vencido()) return false;
    if (como.estado)
      como.estado(QStringLiteral("Leyendo de ") + IP + QStringLiteral(" registro ") + QString::number(RegLeidos) +
                  QStringLiteral(" de ") + QString::number(total));
    QCoreApplication::processEvents();
    return como.cancelar && como.cancelar();
  };
  while (true) {
    if (avanza()) {
      visto.cancelada = true;
      return Resultado::Ok;
    }
    // A fresh record on each turn, so no value of the previous punch can remain in a field the
    // terminal does not fill.
    RegistroTerminal r;
    int anio = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
    QString usuarioTexto;
    bool numerico = true;
    if (tft) {
      if (!sdk.VKR_GetGeneralLogData(kMaquina, usuarioTexto, r.VerifyMode, r.InOutMode, anio, mes, dia, hora, minuto,
                                     segundo, r.WorkCode))
        break;
      // A user that is no number does not end the turn yet: the date checks come first, so that
      // such a record outside the requested range is neither logged nor counted as omitted.
      numerico = usuarioNumerico(usuarioTexto, r.ID);
    } else {
      int maquinaTerminal = 0, maquinaRegistro = 0;
      if (!sdk.GetGeneralLogData(kMaquina, maquinaTerminal, r.ID, maquinaRegistro, r.VerifyMode, r.InOutMode, anio,
                                 mes, dia, hora, minuto))
        break;
      // These terminals give no seconds: the punch is kept at second 0,
      // as every earlier download stored it.
      segundo = 0;
      r.WorkCode = 0;
    }
    // Counts each record the terminal delivers, skipped ones included. Of five records, one dated
    // 30 February, one for user "A7", one outside the range, one with ID 0 and one good,
    // `RegLeidos` becomes 5, `omitidos` 2 and the list grows by 1.
    ++RegLeidos;
    // Marked as UTC so that the clock time is kept as the terminal gave it: in local time, an hour
    // skipped by daylight saving would not exist.
    r.Fecha = QDateTime(QDate(anio, mes, dia), QTime(hora, minuto, segundo), Qt::UTC);
    if (!QDate::isValid(anio, mes, dia) || !QTime::isValid(hora, minuto, segundo)) {
      ++visto.omitidos;
      Bitacora(MarcaDeTiempo() + QLatin1Char('|') + como.contexto + QLatin1Char('|') + sitio +
               QStringLiteral("|Error: ") +
               QString::fromUtf8("Fecha no válida: %1-%2-%3 %4:%5:%6")
                   .arg(anio, 4, 10, QLatin1Char('0'))
                   .arg(mes, 2, 10, QLatin1Char('0'))
                   .arg(dia, 2, 10, QLatin1Char('0'))
                   .arg(hora, 2, 10, QLatin1Char('0'))
                   .arg(minuto, 2, 10, QLatin1Char('0'))
                   .arg(segundo, 2, 10, QLatin1Char('0')));
      continue;
    }
    // Both limits are included. QDateTime compares instants, so `desde` and `hasta` must also
    // carry the clock time marked as UTC, or the range shifts by the zone's offset.
    if (!como.todos && (r.Fecha < como.desde || r.Fecha > como.hasta)) continue;
    if (!numerico) {
      ++visto.omitidos;
      Bitacora(MarcaDeTiempo() + QLatin1Char('|') + como.contexto + QLatin1Char('|') + sitio +
               QString::fromUtf8("|Usuario no numérico: ") + usuarioTexto);
      continue;
    }
    // IDs of 0 or less are dropped without a log entry and do not count as omitted.
    if (r.ID < 1) continue;
    lista.push_back(r);
  }
  // The timed updates usually stop short of the last record, so the final count is shown once
  // more.
  if (como.estado)
    como.estado(QStringLiteral("Leyendo de ") + IP + QStringLiteral(" registro ") + QString::number(RegLeidos) +
                QStringLiteral(" de ") + QString::number(total));
  // The record call also answers false when the link failed: only "no
  // more data" is the log's end.
  if (const int codigo = codigoDeFallo(); codigo != 0)
    throw std::runtime_error(conCodigo("Se interrumpió la lectura del registro de asistencia", codigo).toStdString());
  return Resultado::Ok;
}

// Counts the records of `lista` that Checadas does not hold yet. An empty list gives 0 without a
// query, and a failed query gives -1, which callers must not take for a count.
int RegistrosSinDescargar(QSqlDatabase db, const std::vector<RegistroTerminal>& lista, const QString& contexto) {
  if (lista.empty()) return 0;
  // One read of the stored punches of the records' days (a day more on
  // each side), compared here: a query per record would make a large log
  // take hours.
  QDateTime primera = lista.front().Fecha, ultima = primera;
  // The list need not be in date order, so both ends are searched for.
  for (const RegistroTerminal& r : lista) {
    primera = std::min(primera, r.Fecha);
    ultima = std::max(ultima, r.Fecha);
  }
  // Employee and second, from the date and time as written, whatever zone
  // the value carries.
  const auto clave = [](int id, const QDateTime& f) {
    // Seconds since the start of the Julian day count; the division drops milliseconds, so a punch
    // stored with a fraction still matches. For 08:30:15.400 the second part is 28800 + 1800 + 15
    // = 30615.
    return std::pair<int, qint64>(id, f.date().toJulianDay() * 86400 + f.time().msecsSinceStartOfDay() / 1000);
  };
  // The records' keys not found yet; the stored rows stream past them, so
  // memory follows the log, not the table.
  QSet<std::pair<int, qint64>> pendientes;
  pendientes.reserve(int(lista.size()));
  for (const RegistroTerminal& r : lista) pendientes.insert(clave(r.ID, r.Fecha));
  QSqlQuery q(db);
  // Rows are read once and in order, so the driver need not keep those already passed.
  q.setForwardOnly(true);
  // The chain stops at the first failure, so nothing is executed when the prepare failed. For
  // records from 5 to 7 March the range runs from 4 March 00:00 up to, but not including, 9 March
  // 00:00.
  const bool ok =
      q.prepare(QStringLiteral("SELECT ID, Fecha FROM Checadas WHERE Fecha >= :Desde AND Fecha < :Hasta")) &&
      (q.bindValue(QStringLiteral(":Desde"), QDateTime(primera.date().addDays(-1), QTime(0, 0), Qt::UTC)),
       q.bindValue(QStringLiteral(":Hasta"), QDateTime(ultima.date().addDays(2), QTime(0, 0), Qt::UTC)), q.exec());
  if (ok)
    while (!pendientes.isEmpty() && q.next()) pendientes.remove(clave(q.value(0).toInt(), q.value(1).toDateTime()));
  // `next()` answers false both at the end and on a read error, so the error is checked after the
  // loop too. Otherwise a read broken off halfway would make stored punches look missing.
  if (!ok || q.lastError().isValid()) {
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + contexto +
             QStringLiteral("|Error al consultar la tabla Checadas|Error: ") + enUnaLinea(q.lastError().text()));
    return -1;
  }
  // Every record counts, a record the terminal holds twice included.
  int faltan = 0;
  // The set holds each key once, so the list is walked again: a record that appears twice and is
  // not stored adds 2.
  for (const RegistroTerminal& r : lista)
    if (pendientes.contains(clave(r.ID, r.Fecha))) ++faltan;
  return faltan;
}

// Words the outcome of `LeeAttLogs` for the user. The counts appear only for finished and
// cancelled downloads. With 120 read, 118 new, 2 omitted and no errors, the text is "OK. Leidos:
// 120 Nuevos: 118 Omitidos: 2 (consulte la bitácora)"; with errors the longer hint replaces the
// last part.
QString TextoLectura(int codigo, int leidos, int nuevos, bool conErrores, const DetalleLectura& detalle) {
  const QString cuentas = QStringLiteral("Leidos: ") + QString::number(leidos) + QStringLiteral(" Nuevos: ") +
                          QString::number(nuevos) +
                          (detalle.omitidos > 0 ? QString::fromUtf8(" Omitidos: %1").arg(detalle.omitidos)
                                                : QString()) +
                          (conErrores || detalle.omitidos > 0
                               ? QString::fromUtf8(conErrores ? " (hubo errores, consulte la bitácora)"
                                                              : " (consulte la bitácora)")
                               : QString());
  switch (codigo) {
    case kLecturaOk: return QStringLiteral("OK. ") + cuentas;
    case kLecturaCancelada: return QStringLiteral("Cancelado por el usuario. ") + cuentas;
    case kLecturaSinConexion: return QString::fromUtf8("Sin conexión");
    case kLecturaSinRegistros: return QStringLiteral("No hay registros por leer");
    case kLecturaProtegida: return QStringLiteral("Terminal Protegida por password");
    default:
      // An error without a reason, such as a stopped registration, shows just the word, with no
      // colon left hanging.
      return detalle.motivo.isEmpty() ? QStringLiteral("Error") : QStringLiteral("Error: ") + detalle.motivo;
  }
}

}  // namespace velora::terminals
