/*
 * Copies the operation records held in a terminal into the table Logs and reads that table back
 * for display. LeeAttLogs drives a run: it hands Sesion two callbacks, one that asks how many
 * records there are and one that walks them. Each record becomes a RegistroLog, is looked up with
 * ExisteLog and, if absent, stored by InsertLog under a key from MaxNumLog. The three counters
 * filled on the way decide the final code, which TextoLogs turns into the row text.
 */
#include "terminals/LogsDatos.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

#include "CTarkoEM.h"
#include "platform/Bitacora.h"
#include "platform/Transaccion.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"

namespace velora::terminals {

namespace {

constexpr int kMaquina = 1;
constexpr int kEstadoOperaciones = 5;  // GetDeviceStatus item: operation records held
const QString kContexto = QStringLiteral("Logs");
const QString kErrorLectura = QStringLiteral("Error al leer la tabla");

// The position in this table is the operation code, so the blank entry must stay: it keeps "Alarm"
// at 3. A name inserted in the middle would shift the codes of those after it.
const char* const kDescripciones[] = {
    "Power on",
    "Power off",
    "",
    "Alarm",
    "Enter menu",
    "Change setting",
    "Register a fingerprint",
    "Register a password",
    "Register an ID card",
    "Delete a user",
    "Delete a fingerprint",
    "Delete a password",
    "Delete an ID card",
    "Clear data",
    "Create an MF card",
    "Register an MF card",
    "Register an MF card",
    "Unregister an MF card",
    "Clear MF card data",
    "Move registration data from the device to the MF card",
    "Copy data from the MF card to the device",
    "Setting time",
    "Restore factory setting",
    "Delete all attendance records from the device",
    "Clear administrator privileges",
    "Modify access control group settings",
    "Modify access control settings of a user",
    "Modify access control time slot",
    "Modify open door combination",
    "Open door operation",
    "Enroll a new user",
    "Change fingerprint attribute",
    "Threatened alarm",
    "Verification failure",
    "Anti-pass back",
};

void registraError(const QString& mensaje, const QSqlError& error) {
  RegistraError(kContexto, mensaje, error.text().trimmed());
}

}  // namespace

QString TextoLogs(int codigo, int leidos, int nuevos, int noGuardados) {
  switch (codigo) {
    case kLogsOk:
      return QStringLiteral("OK. Leidos: ") + QString::number(leidos) + QStringLiteral(" Nuevos: ") +
             QString::number(nuevos);
    // The records already stored are not shown but follow from the counters: with 12 read, 9 new
    // and 1 not stored, 2 were already in the table.
    case kLogsNoGuardados:
      return QStringLiteral("Error. Leidos: ") + QString::number(leidos) + QStringLiteral(" Nuevos: ") +
             QString::number(nuevos) + QStringLiteral(" No guardados: ") + QString::number(noGuardados);
    case kLogsSinConexion: return QStringLiteral("Sin conexión");
    case kLogsSinRegistros: return QStringLiteral("No hay registros por leer");
    case kLogsProtegida: return QStringLiteral("Terminal Protegida por password");
    default: return QStringLiteral("Error");
  }
}

QString TraeDescripionOperacion(int Operacion) {
  // Taken from the table itself, so a name appended there is accepted here without another change.
  // With the present 35 entries the valid codes are 0 to 34.
  constexpr int n = int(sizeof kDescripciones / sizeof kDescripciones[0]);
  if (Operacion < 0 || Operacion >= n) return {};
  return QString::fromLatin1(kDescripciones[Operacion]);
}

RegistroLog RegistroDeLog(int IDAdmin, const QDateTime& Fecha, int Estacion, const QString& Serial,
                          const QString& Modelo, const QString& IP, int Operacion, const std::array<int, 4>& Params) {
  RegistroLog r;
  r.IDAdmin = IDAdmin;
  r.Fecha = Fecha;
  r.Estacion = Estacion;
  r.Serial = Serial.left(kAnchoSerial);
  r.Modelo = Modelo.left(kAnchoModelo);
  r.IP = IP.left(kAnchoIP);
  // The first parameter is stored twice, as the user and as Params1.
  r.IDUser = Params[0];
  r.Operacion = Operacion;
  r.Params = Params;
  return r;
}

// Rows are gathered in local lists and handed over at the very end, so after a failure the
// caller's lists are as they were. `campos` and `filas` must not be null; `error` may be.
bool LeeLogs(QSqlDatabase db, QStringList* campos, QList<QVariantList>* filas, QString* error) {
  QSqlQuery q(db);
  // The rows are walked once from first to last, which spares the driver from caching the whole
  // log.
  q.setForwardOnly(true);
  QStringList nombres;
  QList<QVariantList> leidas;
  if (q.exec(QStringLiteral("Select * From Logs Order By Estacion, Fecha"))) {
    const QSqlRecord registro = q.record();
    for (int i = 0; i < registro.count(); ++i) nombres << registro.fieldName(i);
    while (q.next()) {
      QVariantList fila;
      fila.reserve(registro.count());
      for (int i = 0; i < registro.count(); ++i) fila << q.value(i);
      leidas << fila;
    }
  }
  // next() answers false both after the last row and on a failed fetch, so the error has to be
  // looked at after the loop. The same test catches a Select that did not run.
  if (q.lastError().isValid()) {
    if (error) *error = q.lastError().text().trimmed();
    return false;
  }
  *campos = nombres;
  *filas = leidas;
  return true;
}

// QSqlDatabase is a handle: the copies held here and in LecturaLogs work on one and the same
// connection.
TablaLogs::TablaLogs(QSqlDatabase db) : db_(std::move(db)) {}

// Estacion, Modelo and IP are left out of the comparison, so a terminal that was renumbered or
// given another address does not have its old records stored a second time.
bool TablaLogs::ExisteLog(const RegistroLog& r, bool* fallo) {
  if (fallo) *fallo = false;
  // Each read is prepared anew: a statement kept between calls keeps the
  // driver's transaction, and would not see the rows stored since.
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  bool ok = q.prepare(QStringLiteral(
        "Select Count(*) As Existe From Logs Where ID_Admin = :IDAdmin and Fecha = :Fecha and Serial = :Serial "
        "and Operacion = :Operacion and ID_User = :IDUser and Params1 = :Params1 and Params2 = :Params2 "
        "and Params3 = :Params3 and Params4 = :Params4"));
  if (ok) {
    q.bindValue(QStringLiteral(":IDAdmin"), r.IDAdmin);
    q.bindValue(QStringLiteral(":Fecha"), r.Fecha);
    q.bindValue(QStringLiteral(":Serial"), r.Serial);
    q.bindValue(QStringLiteral(":Operacion"), r.Operacion);
    q.bindValue(QStringLiteral(":IDUser"), r.IDUser);
    // The parameters are numbered from 1 in the SQL and from 0 in the array: i = 0 binds :Params1
    // to Params[0].
    for (int i = 0; i < 4; ++i) q.bindValue(QStringLiteral(":Params%1").arg(i + 1), r.Params[size_t(i)]);
    // Count(*) yields one row even when nothing matches, so a missing row here is a failure and
    // not the answer "not stored".
    ok = q.exec() && q.next();
  }
  if (!ok) {
    registraError(kErrorLectura, q.lastError());
    if (fallo) *fallo = true;
    return false;
  }
  return q.value(0).toInt() > 0;
}

int TablaLogs::MaxNumLog() {
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  // Max over an empty table is NULL; Coalesce makes it 0, and the first key becomes 1.
  if (!q.exec(QStringLiteral("Select Coalesce(Max(NumLog),0) as MaxNumLog From Logs"))) {
    registraError(kErrorLectura, q.lastError());
    return -1;
  }
  if (!q.next()) {
    if (q.lastError().isValid()) registraError(kErrorLectura, q.lastError());
    return -1;
  }
  bool ok = false;
  // Read in 64 bits so the limit can be tested before narrowing. A largest key of 2147483646 still
  // gives 2147483647, the last one that fits an int.
  const qlonglong maximo = q.value(0).toLongLong(&ok);
  // A table full up to the largest key cannot take another row.
  if (!ok || maximo < 0 || maximo >= 2147483647LL) return -1;
  return int(maximo) + 1;
}

// The key is looked up before the transaction opens, so MaxNumLog's own query is already gone when
// the insert begins. No usable key means nothing is attempted.
int TablaLogs::InsertLog(const RegistroLog& r) {
  const int NumLog = MaxNumLog();
  if (NumLog <= 0) return -1;
  ScopedTransaction transaccion(db_);
  // A statement prepared under one transaction cannot run under the next:
  // the insert is prepared anew inside each.
  QSqlQuery q(db_);
  // A transaction that did not start skips both prepare and exec and ends in the common error
  // branch below.
  bool ok = transaccion.started();
  if (ok)
    ok = q.prepare(QStringLiteral(
        "Insert Into Logs (NumLog, ID_Admin, Fecha, Estacion, Serial, Modelo, IP, ID_User, Operacion, Params1, "
        "Params2, Params3, Params4) Values  (:NumLog, :IDAdmin, :Fecha, :Estacion, :Serial, :Modelo, :IP, :IDUser, "
        ":Operacion, :Params1, :Params2, :Params3, :Params4) "));
  if (ok) {
    q.bindValue(QStringLiteral(":NumLog"), NumLog);
    q.bindValue(QStringLiteral(":IDAdmin"), r.IDAdmin);
    q.bindValue(QStringLiteral(":Fecha"), r.Fecha);
    q.bindValue(QStringLiteral(":Estacion"), r.Estacion);
    q.bindValue(QStringLiteral(":Serial"), r.Serial);
    q.bindValue(QStringLiteral(":Modelo"), r.Modelo);
    q.bindValue(QStringLiteral(":IP"), r.IP);
    q.bindValue(QStringLiteral(":IDUser"), r.IDUser);
    q.bindValue(QStringLiteral(":Operacion"), r.Operacion);
    for (int i = 0; i < 4; ++i) q.bindValue(QStringLiteral(":Params%1").arg(i + 1), r.Params[size_t(i)]);
    ok = q.exec() && q.numRowsAffected() == 1;
  }
  // Taken before the commit, because a failed commit is reported by the connection and not by this
  // statement.
  QSqlError error = q.lastError();
  if (ok && !transaccion.commit()) {
    ok = false;
    error = db_.lastError();
  }
  if (!ok) {
    // The statement has no error of its own when the transaction did not start or the row count
    // was not 1; the connection's error is then the one to log.
    if (!error.isValid()) error = db_.lastError();
    registraError(QStringLiteral("Error al actualizar el Programa"), error);
    return -1;
  }
  return NumLog;
}

LecturaLogs::LecturaLogs(QSqlDatabase db, std::function<void(const QString&)> estado, QObject* dueno)
    : db_(db), estado_(std::move(estado)), dueno_(dueno), tabla_(db) {}

LecturaLogs::~LecturaLogs() = default;

// Each record fetched ends in one of three ways: already stored (counted in RegLeidos alone), new,
// or not stored. A record that fails does not stop the run.
int LecturaLogs::LeeAttLogs(const QString& IP, int Estacion, int& RegNuevos, int& RegLeidos, int& NoGuardados) {
  RegNuevos = 0;
  RegLeidos = 0;
  NoGuardados = 0;
  // Clears the flag in its destructor, so ocupada() turns false again on every way out, an
  // exception included.
  struct Ocupada {
    bool& b;
    explicit Ocupada(bool& x) : b(x) { b = true; }
    ~Ocupada() { b = false; }
  } ocupada(ocupada_);
  const auto muestra = [this](const QString& t) {
    // Calling an empty std::function throws, so a caller without a progress display may pass none.
    if (estado_) estado_(t);
  };

  EstiloSesion estilo;
  estilo.contexto = kContexto;
  estilo.deshabilita = Deshabilita::TrasIdentidad;
  estilo.refresca = Refresca::Nunca;
  estilo.sinModelo = true;
  Sesion sesion(estilo, dueno_, muestra);
  int total = 0;

  const auto lecturas = [&](CTarkoEM& sdk, const Identidad&) {
    // The total serves the progress text alone. The loop ends when the terminal has no more
    // records, so a wrong or zero total does not change what is read.
    sdk.GetDeviceStatus(kMaquina, kEstadoOperaciones, total);
  };
  const auto obra = [&](CTarkoEM& sdk, const Identidad& id) -> Trabajo {
    // Asked straight after the SDK call that answered false, with no other SDK call in between
    // that could replace the code.
    const auto ultimoCodigo = [&sdk] {
      int codigo = 0;
      sdk.GetLastError(codigo);
      return codigo;
    };
    // The same false means two things: with code 0 the terminal has nothing to read, with another
    // code the reading failed.
    if (!sdk.ReadSuperLogData(kMaquina))
      return {ultimoCodigo() == 0 ? Resultado::SinRegistros : Resultado::Error, false};
    while (true) {
      int maquina = 0, admin = 0, operacion = 0;
      int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
      int anio = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
      // The fourth parameter comes before the first.
      if (!sdk.GetSuperLogData2(kMaquina, maquina, admin, p4, p1, p2, operacion, p3, anio, mes, dia, hora, minuto,
                                segundo))
        break;
      ++RegLeidos;
      muestra(QStringLiteral("Leyendo de ") + IP + QStringLiteral(" registro ") + QString::number(RegLeidos) +
              QStringLiteral(" de ") + QString::number(total));
      // Lets the progress text be painted during a long reading. Other window events run here too,
      // which is when ocupada() is of use to the rest of the program.
      QCoreApplication::processEvents();
      // A date the terminal garbled is stored as kFechaInvalida: the
      // administrator's action is kept, logged once, and the next run finds
      // it stored instead of failing on it again.
      const bool fechaValida = QDate::isValid(anio, mes, dia) && QTime::isValid(hora, minuto, segundo);
      // UTC has no daylight saving gaps, so each valid clock reading of the terminal is kept digit
      // for digit, without a shift or a missing hour.
      const QDateTime fecha =
          fechaValida ? QDateTime(QDate(anio, mes, dia), QTime(hora, minuto, segundo), Qt::UTC) : kFechaInvalida;
      const RegistroLog r =
          RegistroDeLog(admin, fecha, Estacion, id.serie, id.modelo, IP, operacion, {p1, p2, p3, p4});
      bool fallo = false;
      if (tabla_.ExisteLog(r, &fallo)) continue;
      // A failed lookup must count as not stored: inserting after it could duplicate a row that is
      // already there.
      if (fallo || tabla_.InsertLog(r) <= 0) {
        ++NoGuardados;
        continue;
      }
      ++RegNuevos;
      // Written after the insert succeeded, and the sole place where the terminal's original
      // numbers survive, since the row holds kFechaInvalida.
      if (!fechaValida)
        RegistraEvento(kContexto, QStringLiteral("Registro con fecha inválida guardado con fecha %1|%2|%3|Fecha: "
                                                 "%4-%5-%6 %7:%8:%9|Operacion: %10")
                                      .arg(kFechaInvalida.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
                                      .arg(Estacion)
                                      .arg(IP)
                                      .arg(anio)
                                      .arg(mes)
                                      .arg(dia)
                                      .arg(hora)
                                      .arg(minuto)
                                      .arg(segundo)
                                      .arg(operacion));
    }
    // The record call also answers false when the link failed: only "no
    // more data" is the log's end. What was stored stays; the next run
    // brings the rest.
    if (const int codigo = ultimoCodigo(); codigo != 0)
      throw std::runtime_error(
          ("Se interrumpió la lectura de la bitácora, Código de Error: " + QString::number(codigo)).toStdString());
    // Ok means the log was read to its end, even with records that could not be stored;
    // NoGuardados tells the two apart below.
    return {Resultado::Ok, false};
  };

  const int clave = TraePassword(db_, Estacion, kContexto);
  // Both callbacks hold references to locals and to the caller's counters, so they may not be kept
  // beyond this call.
  switch (sesion.ejecuta(Estacion, IP, clave, obra, lecturas)) {
    case Resultado::Ok: return NoGuardados > 0 ? kLogsNoGuardados : kLogsOk;
    case Resultado::Protegida: return kLogsProtegida;
    case Resultado::SinConexion: return kLogsSinConexion;
    case Resultado::SinRegistros: return kLogsSinRegistros;
    case Resultado::Error: break;
  }
  return kLogsError;
}

}  // namespace velora::terminals
