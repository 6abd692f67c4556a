#pragma once
// The collection of terminals' operation logs (the administrators' actions
// on a terminal: power on, menu entries, enrolments, deletions, settings)
// into the table Logs: the data side of the "Bitácora" window, without
// widgets.
//
// Every record the table lacks is stored in a transaction of its own while
// the terminal is read, so a run that stops half way keeps what it stored
// and the next run adds the rest. A record counts as stored when a row has
// the same administrator, time, terminal serial, operation, user and
// parameters; two different actions of one administrator in one second are
// both kept.
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>

class QObject;

namespace velora::terminals {

// What LeeAttLogs answers for one terminal.
enum CodigoLogs {
  kLogsOk = 0,
  kLogsSinConexion = 3,
  kLogsSinRegistros = 4,
  kLogsProtegida = 6,
  kLogsError = -1,
  // Read to the end, but some records could not be stored (or tested):
  // the row tells how many.
  kLogsNoGuardados = 7,
};

// The row text of an outcome with its counters.
QString TextoLogs(int codigo, int leidos, int nuevos, int noGuardados);

// The readable name of an operation code; empty for code 2 and for any
// code the terminals do not define.
QString TraeDescripionOperacion(int Operacion);

// One operation record as it is stored. Texts longer than their columns
// are cut by RegistroDeLog, so the duplicate test and the insert see the
// same values.
struct RegistroLog {
  int IDAdmin = 0;
  QDateTime Fecha;
  int Estacion = 0;
  QString Serial, Modelo, IP;
  int IDUser = 0;
  int Operacion = 0;
  std::array<int, 4> Params{};
};

// The date a record is stored under when the terminal's date is no date
// (day 31 of a 30-day month, hour 25, ...).
inline const QDateTime kFechaInvalida{QDate(1900, 1, 1), QTime(0, 0), Qt::UTC};

// The columns' widths of Serial, Modelo and IP.
inline constexpr int kAnchoSerial = 60;
inline constexpr int kAnchoModelo = 80;
inline constexpr int kAnchoIP = 200;

RegistroLog RegistroDeLog(int IDAdmin, const QDateTime& Fecha, int Estacion, const QString& Serial,
                          const QString& Modelo, const QString& IP, int Operacion, const std::array<int, 4>& Params);

// The stored log as the window lists it ("Select * From Logs Order By
// Estacion, Fecha"): the fields in the table's order and one list of values
// per row. False and the driver's text on an error.
bool LeeLogs(QSqlDatabase db, QStringList* campos, QList<QVariantList>* filas, QString* error);

// The table's routines on one connection. Each failure writes its log line
// "<time>|Logs|<what failed>|Error: |<error>".
class TablaLogs {
 public:
  explicit TablaLogs(QSqlDatabase db);

  // Whether the record is stored. A failed read gives false with `fallo`
  // set (the caller must not take it for "not stored").
  bool ExisteLog(const RegistroLog& r, bool* fallo = nullptr);
  // The next key: the largest stored NumLog + 1 (1 for an empty table);
  // -1 on an error.
  int MaxNumLog();
  // Stores the record under MaxNumLog() in a transaction of its own: the
  // NumLog used, or -1 when nothing was stored.
  int InsertLog(const RegistroLog& r);

 private:
  QSqlDatabase db_;
};

// Reads operation logs from terminals into Logs.
class LecturaLogs {
 public:
  // Works on `db` (the main connection); progress goes to `estado`; the
  // terminal objects are created with `dueno` as owner.
  LecturaLogs(QSqlDatabase db, std::function<void(const QString&)> estado, QObject* dueno = nullptr);
  ~LecturaLogs();

  TablaLogs& tabla() { return tabla_; }

  // One terminal: its outcome code, the records read, those stored new and
  // those that could not be stored.
  int LeeAttLogs(const QString& IP, int Estacion, int& RegNuevos, int& RegLeidos, int& NoGuardados);

  bool ocupada() const { return ocupada_; }

 private:
  QSqlDatabase db_;
  std::function<void(const QString&)> estado_;
  QObject* dueno_;
  TablaLogs tabla_;
  bool ocupada_ = false;
};

}  // namespace velora::terminals
