/*
 * Rebuilds an employee's attendance by moving his punches from Checadas to the journal ChecadasRep
 * and replaying them through the punch engine. Empleado runs the steps in a fixed order: widen the
 * range, write a text backup, journal and delete in one transaction that also leaves a marker in
 * ReprocesoPendiente, replay in batches, and remove the marker once every journal row is found
 * again in Checadas. A run that breaks off after that transaction leaves marker and journal
 * behind, and CompletaPendientes works from them. Failures travel as FallaSql within a function
 * and leave it as a logged error and a return value.
 */
#include "attendance/ReprocesoDatos.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "attendance/DayMinutes.h"
#include "core/Ansi.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Transaccion.h"

namespace velora::attendance {
namespace {

// The columns of Checadas and ChecadasRep, in table order.
const QString kColumnas = QStringLiteral(
    "NumChecada, ID, Status, Fecha, TipoChecada, Verificacion, WorkCode, ID_Programa, ID_ProgramaDia, ID_Proceso, "
    "Envios, FechaEnvio, TipoEnvio, Estacion, Serial, Modelo, IP");
// Positions in kColumnas, used to read query results by index, so both lists must change together.
// cTotal is the number of columns, 17.
enum Columna { cNumChecada, cID, cStatus, cFecha, cTipoChecada, cVerificacion, cWorkCode, cID_Programa,
               cID_ProgramaDia, cID_Proceso, cEnvios, cFechaEnvio, cTipoEnvio, cEstacion, cSerial, cModelo, cIP,
               cTotal };

// The four slots of a day row: status column, registered punch column.
const std::pair<const char*, const char*> kSlots[] = {{"StatusEntrada", "RegistroEntrada"},
                                                      {"StatusEntradaComida", "RegistroEntradaComida"},
                                                      {"StatusSalidaComida", "RegistroSalidaComida"},
                                                      {"StatusSalida", "RegistroSalida"}};

// Thrown to leave a sequence of steps at the first failure; GuardaArchivo uses it for file errors
// as well.
struct FallaSql {
  QString texto;
};

QString textoError(const QSqlError& e) { return e.databaseText().isEmpty() ? e.text() : e.databaseText(); }

// A wall-clock moment bound as the engine binds it (no zone conversion),
// milliseconds kept.
QVariant momento(const QDateTime& v) { return QDateTime(v.date(), v.time(), Qt::UTC); }
// A time stamp read back: its wall-clock date and time.
QDateTime leeMomento(const QVariant& v) {
  // A null column gives an invalid QDateTime, which callers can test with isValid.
  if (v.isNull()) return {};
  const QDateTime d = v.toDateTime();
  // Labelled UTC like the ends of a RangoReproceso, so that comparing the two compares wall-clock
  // times.
  return QDateTime(d.date(), d.time(), Qt::UTC);
}

using Valores = std::vector<std::pair<QString, QVariant>>;

// Prepares, binds by name and runs one statement. Throwing on failure makes callers inside a
// transaction skip the remaining steps and the commit.
void ejecuta(QSqlQuery& q, const QString& sql, const Valores& valores) {
  if (!q.prepare(sql)) throw FallaSql{textoError(q.lastError())};
  for (const auto& [nombre, valor] : valores) q.bindValue(nombre, valor);
  if (!q.exec()) throw FallaSql{textoError(q.lastError())};
}

// The names have to match the placeholders :ID, :FechaINI and :FechaFIN of the statements that
// receive these values.
Valores empleadoYRango(int clave, const RangoReproceso& r) {
  return {{QStringLiteral(":ID"), clave}, {QStringLiteral(":FechaINI"), momento(r.ini)},
          {QStringLiteral(":FechaFIN"), momento(r.fin)}};
}

// Frees the slots of the employee's day rows whose registered punch lies in
// the range.
void reabreSlots(QSqlDatabase db, int clave, const RangoReproceso& r) {
  // One update per slot, because a day row may have one registered punch inside the range and
  // another outside it. Column names can't be bound as values, so they are put into the text from
  // kSlots.
  for (const auto& [status, registro] : kSlots) {
    QSqlQuery q(db);
    ejecuta(q,
            QStringLiteral("Update Asistencia Set %1 = 'N' Where ClaveEmpleado = :ID and %1 = 'S' and "
                           "(%2 Between :FechaINI and :FechaFIN)")
                .arg(QLatin1String(status), QLatin1String(registro)),
            empleadoYRango(clave, r));
  }
}

// Callers must have copied the punches to ChecadasRep before this, in the same transaction.
void borraChecadas(QSqlDatabase db, int clave, const RangoReproceso& r) {
  QSqlQuery q(db);
  ejecuta(q, QStringLiteral("Delete From Checadas Where ID = :ID and Fecha Between :FechaINI and :FechaFIN"),
          empleadoYRango(clave, r));
}

QString textoMomento(const QVariant& v) {
  if (v.isNull()) return {};
  const QDateTime d = leeMomento(v);
  const QTime t = d.time();
  // A moment at exactly midnight is written as a date alone. Otherwise the time follows without
  // milliseconds: 08:15:30.250 becomes 08:15:30, and 00:00:00.250 still prints 00:00:00.
  if (t.hour() == 0 && t.minute() == 0 && t.second() == 0 && t.msec() == 0)
    return d.date().toString(QStringLiteral("dd/MM/yyyy"));
  return d.date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

// "Rep-" + yyyyMMddhhmmzzz (no seconds), "-2", "-3" ... while a name is taken.
QString nombreArchivo(const QDateTime& ahora, int intento) {
  QString nombre = QStringLiteral("Rep-") + ahora.toString(QStringLiteral("yyyyMMddHHmmzzz"));
  if (intento > 1) nombre += QLatin1Char('-') + QString::number(intento);
  return nombre + QStringLiteral(".txt");
}

void registraLectura(const QString& error) {
  RegistraError(QStringLiteral("Reproceso Empleados"), QStringLiteral("Error al leer la tabla"), error);
}

}  // namespace

// Builds the bounds for the Between conditions, which include both ends: from the 1st to the 3rd
// runs from 00:00:01.001 on the 1st to 23:59:59.999 on the 3rd. The order of the dates isn't
// checked; reversed ones match no row, and Empleado then ends with SinChecadas.
RangoReproceso RangoDeFechas(const QDate& del, const QDate& al) {
  return {QDateTime(del, QTime(0, 0, 1, 1), Qt::UTC), QDateTime(al, QTime(23, 59, 59, 999), Qt::UTC)};
}

// Writes one punch as tab-separated text in the order of kColumnas. Null or absent values become
// empty fields, so a line has 17 fields in any case and the columns stay aligned.
QString LineaRespaldo(const QVariantList& c) {
  QStringList campos;
  for (int i = 0; i < cTotal; ++i) {
    const QVariant v = c.value(i);
    if (i == cFecha || i == cFechaEnvio) campos << textoMomento(v);
    else if (i == cSerial || i == cModelo || i == cIP) campos << v.toString();
    else campos << (v.isNull() ? QString() : QString::number(v.toLongLong()));
  }
  return campos.join(QLatin1Char('\t'));
}

Reproceso::Reproceso(TContextoChecada& contexto, PunchEngine& engine) : contexto_(contexto), engine_(engine) {}

// True with an empty list means that nothing is pending; false means that the read failed, and the
// list is empty then too.
bool Reproceso::Pendientes(std::vector<ReprocesoPendiente>* out) {
  out->clear();
  QSqlQuery q(contexto_.Conexion);
  try {
    ejecuta(q, QStringLiteral("Select ClaveEmpleado, FechaINI, FechaFIN From ReprocesoPendiente Order By ClaveEmpleado"),
            {});
    while (q.next()) out->push_back({q.value(0).toInt(), {leeMomento(q.value(1)), leeMomento(q.value(2))}});
    return true;
  } catch (const FallaSql& e) {
    registraLectura(e.texto);
    return false;
  }
}

// Widens the typed range to cover the registered punches of the day rows that will be deleted. For
// a typed day with a night shift whose exit was registered at 06:10 the next morning, fin moves to
// that 06:10. Otherwise the row would go while its exit punch was never replayed. The range can
// grow but not shrink.
bool Reproceso::RangoEmpleado(int clave, const RangoReproceso& t, RangoReproceso* out) {
  *out = t;
  try {
    QSqlQuery q(contexto_.Conexion);
    ejecuta(q,
            QStringLiteral("Select StatusEntrada, RegistroEntrada, StatusEntradaComida, RegistroEntradaComida, "
                           "StatusSalidaComida, RegistroSalidaComida, StatusSalida, RegistroSalida From Asistencia "
                           "Where ClaveEmpleado = :ID and ((Entrada Between :FechaINI and :FechaFIN) or "
                           "(Salida Between :FechaINI and :FechaFIN))"),
            empleadoYRango(clave, t));
    while (q.next()) {
      // The columns come in pairs: slot s has its status at 2 * s and its punch at 2 * s + 1, so s
      // = 1 reads columns 2 and 3.
      for (int s = 0; s < 4; ++s) {
        if (q.value(2 * s).toString().trimmed() != QLatin1String("S")) continue;
        const QDateTime r = leeMomento(q.value(2 * s + 1));
        if (!r.isValid()) continue;
        if (r < out->ini) out->ini = r;
        if (r > out->fin) out->fin = r;
      }
    }
    return true;
  } catch (const FallaSql& e) {
    registraLectura(e.texto);
    return false;
  }
}

// Writes the punches of the range to a text file before anything is deleted. Reprocesado here
// means only that the file was written; with no punches it returns SinChecadas and creates no
// file.
Reproceso::Resultado Reproceso::GuardaArchivo(int clave, const RangoReproceso& rango, QString* archivo) {
  try {
    QSqlQuery q(contexto_.Conexion);
    q.setForwardOnly(true);
    ejecuta(q,
            QStringLiteral("Select ") + kColumnas +
                QStringLiteral(" From Checadas Where ID = :ID and Fecha Between :FechaINI and :FechaFIN Order By Fecha"),
            empleadoYRango(clave, rango));
    QByteArray texto;
    int filas = 0;
    while (q.next()) {
      QVariantList c;
      for (int i = 0; i < cTotal; ++i) c << q.value(i);
      texto += TextoAAnsi(LineaRespaldo(c)) + "\r\n";
      ++filas;
    }
    // next() returns false both at the end and on an error. Without this test a partly read list
    // would pass for a full backup, and the deletion would follow.
    if (q.lastError().isValid()) throw FallaSql{textoError(q.lastError())};
    if (filas == 0) return Resultado::SinChecadas;

    const QString carpeta = velora::programPath(QStringLiteral("Reprocesos"));
    if (!QDir().mkpath(carpeta)) throw FallaSql{QStringLiteral("No se pudo crear la carpeta ") + carpeta};
    const QDateTime ahora = velora::now();
    // A taken name is never overwritten: the next free suffix is used, and
    // the name is claimed by creating the file.
    for (int intento = 1; intento < 1000; ++intento) {
      QFile f(QDir(carpeta).filePath(nombreArchivo(ahora, intento)));
      if (f.exists()) continue;
      // NewOnly refuses an existing file, so a name taken between the exists() test and this call
      // isn't overwritten. The second exists() tells that case, which tries the next suffix, from
      // a real failure such as a folder without write permission.
      if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (f.exists()) continue;
        throw FallaSql{f.fileName() + QStringLiteral(": ") + f.errorString()};
      }
      // flush pushes the buffered bytes out so that a full disk shows up here. The error text is
      // taken before close, which resets it, and an incomplete file is removed.
      const bool escrito = f.write(texto) == texto.size() && f.flush();
      const QString error = f.errorString();
      f.close();
      if (!escrito || f.error() != QFileDevice::NoError) {
        f.remove();
        throw FallaSql{f.fileName() + QStringLiteral(": ") + error};
      }
      if (archivo) *archivo = f.fileName();
      return Resultado::Reprocesado;
    }
    throw FallaSql{QStringLiteral("No hay un nombre libre para el archivo de respaldo en ") + carpeta};
  } catch (const FallaSql& e) {
    registraLectura(e.texto);
    return Resultado::Fallo;
  }
}

// Journals the punches, deletes the day rows and the punches, and leaves the marker in one
// transaction, so a marker exists only together with its journal. Day rows go by the typed range,
// punches and slots by the widened one; using the widened range for both would also delete
// neighbouring days that the user didn't ask for.
bool Reproceso::UpdateReproceso(int clave, const RangoReproceso& tecleado, const RangoReproceso& rango) {
  QSqlDatabase db = contexto_.Conexion;
  try {
    ScopedTransaction tx(db);
    if (!tx.started()) throw FallaSql{textoError(db.lastError())};
    {
      QSqlQuery q(db);
      // Journal rows of an earlier run over the same range go first, otherwise the replay would
      // read those punches twice.
      ejecuta(q, QStringLiteral("Delete From ChecadasRep Where ID = :ID and Fecha Between :FechaINI and :FechaFIN"),
              empleadoYRango(clave, rango));
      ejecuta(q,
              QStringLiteral("Insert Into ChecadasRep (") + kColumnas + QStringLiteral(") Select ") + kColumnas +
                  QStringLiteral(" From Checadas Where ID = :ID and Fecha Between :FechaINI and :FechaFIN"),
              empleadoYRango(clave, rango));
    }
    {
      // The day rows of the days typed.
      QSqlQuery q(db);
      ejecuta(q,
              QStringLiteral("Delete From Asistencia Where ClaveEmpleado = :ID and ((Entrada Between :FechaINI and "
                             ":FechaFIN) or (Salida Between :FechaINI and :FechaFIN))"),
              empleadoYRango(clave, tecleado));
    }
    // Day rows outside the typed days survive the deletion above, yet may hold a punch of the
    // widened range. Their slots are freed so that the replay can register the punch again.
    reabreSlots(db, clave, rango);
    borraChecadas(db, clave, rango);
    {
      QSqlQuery q(db);
      // The marker keeps the widened range, since that is what was journalled and what a
      // completion has to replay.
      ejecuta(q,
              QStringLiteral("Insert Into ReprocesoPendiente (ClaveEmpleado, FechaINI, FechaFIN) Values (:ID, "
                             ":FechaINI, :FechaFIN)"),
              empleadoYRango(clave, rango));
    }
    if (!tx.commit()) throw FallaSql{textoError(db.lastError())};
    return true;
  } catch (const FallaSql& e) {
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Reproceso|Error UpdateReproceso: |") + e.texto);
    return false;
  }
}

// Counts the journal rows of the range without a counterpart in Checadas; -1 means that the count
// failed. A journal row at 08:15:30.250 looks from 08:15:29.251 up to its own moment, so the
// stored 08:15:30.000 matches it.
int Reproceso::faltantes(int clave, const RangoReproceso& rango, QString* error) {
  try {
    QSqlQuery q(contexto_.Conexion);
    // A replayed punch keeps its second (the engine drops milliseconds).
    ejecuta(q,
            QStringLiteral("Select Count(*) From ChecadasRep R Where R.ID = :ID and R.Fecha Between :FechaINI and "
                           ":FechaFIN and not exists (Select 1 From Checadas C Where C.ID = R.ID and C.Fecha Between "
                           "DateAdd(-999 Millisecond To R.Fecha) and R.Fecha)"),
            empleadoYRango(clave, rango));
    return q.next() ? q.value(0).toInt() : 0;
  } catch (const FallaSql& e) {
    *error = e.texto;
    return -1;
  }
}

namespace {
// Replays the journal rows of the range; false after a failed read, or when
// `trasChecada` stopped it.
bool replay(TContextoChecada& contexto, PunchEngine& engine, const RegistroEnLotes::Opciones& lotes, int clave,
            const RangoReproceso& rango,
            const std::function<void(int, int, int, const QDateTime&)>& avance,
            const std::function<bool(int, int)>& trasChecada, bool* detenido) {
  struct Fila {
    QDateTime fecha;
    TRecordTerminal origen;
  };
  // The rows are read completely before the first punch is handed on, so the query is finished by
  // the time the engine works on the same connection. They come in order of Fecha, and the
  // progress callback takes its dates from this list.
  std::vector<Fila> filas;
  try {
    QSqlQuery q(contexto.Conexion);
    q.setForwardOnly(true);
    ejecuta(q,
            QStringLiteral("Select ") + kColumnas +
                QStringLiteral(" From ChecadasRep Where ID = :ID and Fecha Between :FechaINI and :FechaFIN Order By "
                               "Fecha"),
            empleadoYRango(clave, rango));
    while (q.next()) {
      Fila f;
      f.fecha = leeMomento(q.value(cFecha));
      // Only the origin of the punch is passed on. Status, TipoChecada and the sending columns of
      // the journal row are not handed to the engine.
      f.origen.Verificacion = q.value(cVerificacion).toInt();
      f.origen.WorkCode = q.value(cWorkCode).toInt();
      f.origen.Serial = q.value(cSerial).toString();
      f.origen.Modelo = q.value(cModelo).toString();
      f.origen.IP = q.value(cIP).toString();
      f.origen.Estacion = q.value(cEstacion).toInt();
      f.origen.ID_Programa = q.value(cID_Programa).toInt();
      f.origen.ID_ProgramaDia = q.value(cID_ProgramaDia).toInt();
      f.origen.ID_Proceso = q.value(cID_Proceso).toInt();
      filas.push_back(std::move(f));
    }
    if (q.lastError().isValid()) throw FallaSql{textoError(q.lastError())};
  } catch (const FallaSql& e) {
    registraLectura(e.texto);
    return false;
  }
  // The replay runs in batches: a stop half way is completed by the next
  // run through the marker and the journal.
  const int n = int(filas.size());
  RegistroEnLotes registro(contexto, engine, lotes);
  registro.destino = [&contexto, clave](const ChecadaPorRegistrar& c, DestinoChecada d) {
    if (d == DestinoChecada::Existente)
      contexto.mensaje(QStringLiteral("Ya existe un registro igual, Clave Empleado: ") + QString::number(clave) +
                       QStringLiteral(" Fecha: ") + TextoFecha(c.fecha));
  };
  if (avance)
    registro.avance = [&](int hechas) {
      // Shows the punch being worked on, counted from 1. With n = 3, hechas 0 gives 1 and hechas 3
      // stays at 3, which keeps the index i - 1 within the list.
      const int i = std::min(hechas + 1, n);
      avance(clave, i, n, filas[size_t(i - 1)].fecha);
    };
  if (trasChecada) registro.trasChecada = [&](int hechas) { return trasChecada(clave, hechas); };
  for (const Fila& f : filas)
    if (!registro.agrega({clave, f.fecha, f.origen, OrigenOtro})) break;
  // Called even after the loop broke off; its result, not the loop, tells whether the replay was
  // complete.
  const bool completo = registro.termina();
  *detenido = registro.detenido();
  return completo;
}
}  // namespace

// Replays the journal and removes the marker only when the replay succeeded and no journal row is
// missing from Checadas. Each earlier return leaves the marker in place, so the next run repeats
// the work.
bool Reproceso::ReprocesaPeriodo(int clave, const RangoReproceso& rango) {
  bool detenido = false;
  if (!replay(contexto_, engine_, lotes, clave, rango, avanceChecada, trasChecada, &detenido)) {
    // Remembered so that Empleado can tell a deliberate stop from a failure; both return false
    // here.
    detenido_ = detenido_ || detenido;
    return false;
  }
  if (!paso(PasoReproceso::Reproceso, clave)) return false;
  QString error;
  const int n = faltantes(clave, rango, &error);
  if (n < 0) {
    registraLectura(error);
    return false;
  }
  // A replay can end without an error and still lack punches. The shortfall is written to the log
  // and to the message list.
  if (n > 0) {
    const QString linea = QStringLiteral("|Reproceso|Reproceso incompleto|Empleado: ") + QString::number(clave);
    Bitacora(MarcaDeTiempo() + linea);
    contexto_.mensaje(linea);
    return false;
  }
  try {
    ScopedTransaction tx(contexto_.Conexion);
    if (!tx.started()) throw FallaSql{textoError(contexto_.Conexion.lastError())};
    QSqlQuery q(contexto_.Conexion);
    ejecuta(q, QStringLiteral("Delete From ReprocesoPendiente Where ClaveEmpleado = :ID"),
            {{QStringLiteral(":ID"), clave}});
    if (!tx.commit()) throw FallaSql{textoError(contexto_.Conexion.lastError())};
    return true;
  } catch (const FallaSql& e) {
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Reproceso|Error UpdateReproceso: |") + e.texto);
    return false;
  }
}

// Brings the tables back to where UpdateReproceso left them and replays the whole journal, so it
// doesn't matter how many punches the broken run had already stored. The day rows of the typed
// days aren't deleted again; freeing their slots is enough.
bool Reproceso::CompletaPendiente(const ReprocesoPendiente& p) {
  QSqlDatabase db = contexto_.Conexion;
  try {
    ScopedTransaction tx(db);
    if (!tx.started()) throw FallaSql{textoError(db.lastError())};
    {
      // Punches stored since the marker was left join the journal. A punch
      // the replay stored is its journal row's moment without milliseconds:
      // the same punch, not a new one.
      QSqlQuery q(db);
      // With a journal row at 08:15:30.250, the stored 08:15:30.000 finds it in the window up to
      // 08:15:30.999 and isn't copied. A punch at 08:20:00 with no journal row in its window is
      // new and is copied.
      ejecuta(q,
              QStringLiteral("Insert Into ChecadasRep (") + kColumnas + QStringLiteral(") Select ") + kColumnas +
                  QStringLiteral(" From Checadas C Where C.ID = :ID and C.Fecha Between :FechaINI and :FechaFIN and "
                                 "not exists (Select 1 From ChecadasRep R Where R.ID = C.ID and R.Fecha Between "
                                 "C.Fecha and DateAdd(999 Millisecond To C.Fecha))"),
              empleadoYRango(p.ClaveEmpleado, p.rango));
    }
    reabreSlots(db, p.ClaveEmpleado, p.rango);
    // Must follow the copy above, or the punches that arrived since the marker was left would be
    // deleted without a trace in the journal.
    borraChecadas(db, p.ClaveEmpleado, p.rango);
    if (!tx.commit()) throw FallaSql{textoError(db.lastError())};
  } catch (const FallaSql& e) {
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Reproceso|Error UpdateReproceso: |") + e.texto);
    return false;
  }
  // Runs after the commit because the replay registers in batches of its own; if it fails, marker
  // and journal are still there.
  return ReprocesaPeriodo(p.ClaveEmpleado, p.rango);
}

// False only when the markers can't be read. An employee that fails doesn't hold up the rest: his
// key goes to fallidos and the result is still true.
bool Reproceso::CompletaPendientes(std::vector<int>* fallidos) {
  fallidos->clear();
  std::vector<ReprocesoPendiente> pendientes;
  if (!Pendientes(&pendientes)) return false;
  for (const ReprocesoPendiente& p : pendientes)
    if (!CompletaPendiente(p)) fallidos->push_back(p.ClaveEmpleado);
  return true;
}

Reproceso::Resultado Reproceso::Empleado(int clave, const RangoReproceso& tecleado) {
  // Cleared for each employee, so that a stop in an earlier one isn't reported again.
  detenido_ = false;
  RangoReproceso rango;
  if (!RangoEmpleado(clave, tecleado, &rango)) return Resultado::Fallo;
  const Resultado archivo = GuardaArchivo(clave, rango);
  // Nothing has been changed in the database up to here, so a failed backup or an employee without
  // punches ends with his attendance as it was.
  if (archivo != Resultado::Reprocesado) return archivo;
  if (!paso(PasoReproceso::Archivo, clave)) return Resultado::Detenido;
  if (!UpdateReproceso(clave, tecleado, rango)) return Resultado::Fallo;
  if (!paso(PasoReproceso::Respaldo, clave)) return Resultado::Detenido;
  const bool ok = ReprocesaPeriodo(clave, rango);
  // Tested before ok, because a stopped replay also returns false and would otherwise be counted
  // as a failure.
  if (detenido_) return Resultado::Detenido;
  return ok ? Resultado::Reprocesado : Resultado::Fallo;
}

}  // namespace velora::attendance
