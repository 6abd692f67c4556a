/*
 * Reads and writes the Terminales table over one connection. The reads prepare, bind and run
 * through ejecuta, and the writes go through escribe, which wraps the same helper in a
 * transaction. A failed statement leaves its text in error_ and adds a log line tagged with
 * contexto_, so callers get only a false, -1, Fallo or nullopt and ask ultimoError for the cause.
 * That text stays until the next failure replaces it, so it means something only right after a
 * failed call.
 */
#include "devmgr/TerminalesSql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/Bitacora.h"
#include "platform/Transaccion.h"

namespace velora::devmgr {

namespace {

QString textoError(const QSqlQuery& q) { return q.lastError().text().trimmed(); }

// Values are bound by position although the statements use named placeholders, so the list must
// follow the order in which the names appear in the text. The placeholder names themselves play no
// part in the match.
bool ejecuta(QSqlQuery& q, const QString& sentencia, const QVariantList& parametros) {
  if (!q.prepare(sentencia)) return false;
  for (int i = 0; i < parametros.size(); ++i) q.bindValue(i, parametros[i]);
  return q.exec();
}

}  // namespace

TerminalesSql::TerminalesSql(QSqlDatabase db, QString contexto) : db_(std::move(db)), contexto_(std::move(contexto)) {}

// Builds the line as time|context|text. Callers put their own bars inside the text, so a reader of
// the log sees further fields after the context.
void TerminalesSql::registra(const QString& texto) const {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + contexto_ + QLatin1Char('|') + texto);
}

int TerminalesSql::MaxEstacion() const {
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (ejecuta(q, QStringLiteral("Select COALESCE(Max(Estacion),0) as Estacion From Terminales"), {})) {
    if (!q.next()) return -1;
    // One more than the highest number, so gaps are not filled: stations 1, 2 and 5 give 6.
    // COALESCE turns the NULL of an empty table into 0, which gives 1.
    return q.value(0).toInt() + 1;
  }
  error_ = textoError(q);
  registra(QStringLiteral("Error al leer la tabla Terminales|Error: |") + error_);
  return -1;
}

// Count(*) yields a row even when nothing matches, so a missing row after a good query is treated
// as a failure and not as No.
Existe TerminalesSql::ExisteSerial(const QString& serial) const {
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (ejecuta(q, QStringLiteral("Select Count(*) as Existe From Terminales Where Serial = :Serial "), {serial}) &&
      q.next())
    return q.value(0).toInt() > 0 ? Existe::Si : Existe::No;
  error_ = textoError(q);
  registra(QStringLiteral("Error al leer la tabla Terminales|Error: |") + error_);
  return Existe::Fallo;
}

// Runs one write in its own transaction and commits only if it changed something. The caller
// supplies the start of the log line, and the cause is appended to it.
bool TerminalesSql::escribe(const QString& sentencia, const QVariantList& parametros, const QString& textoFallo) const {
  ScopedTransaction t(db_);
  QSqlQuery q(db_);
  // If the transaction did not start, the statement is never prepared and q carries no error of
  // its own.
  bool ok = t.started() && ejecuta(q, sentencia, parametros);
  if (ok) {
    // A statement that touched no row did not do what was asked.
    ok = q.numRowsAffected() != 0;
    // Only an exact 0 is refused here. Qt gives -1 when the driver cannot tell the count, and that
    // goes on to the commit.
    if (!ok) {
      error_ = QStringLiteral("Ningún registro afectado");
    } else if (!t.commit()) {
      ok = false;
      error_ = db_.lastError().text().trimmed();
    }
  } else {
    // Takes the statement's error when there is one, otherwise the connection's, which covers a
    // transaction that could not begin.
    error_ = q.lastError().isValid() ? textoError(q) : db_.lastError().text().trimmed();
  }
  if (!ok) registra(textoFallo + error_);
  return ok;
}

bool TerminalesSql::InsertEstacion(const QString& ip, const QString& modelo, const QString& password,
                                   const QString& serial) const {
  const int estacion = MaxEstacion();
  // A failed read gives -1, and stopping here keeps that from being stored as a station number.
  if (estacion < 1) return false;
  return escribe(QStringLiteral("Insert Into Terminales (Estacion, Descripcion, IP, Modelo, Serial, Password) "
                                "Values (:Estacion, :Descripcion, :IP, :Modelo, :Serial, :Password)"),
                 {estacion, QStringLiteral("Estación ") + QString::number(estacion), ip, modelo, serial, password},
                 QStringLiteral("Error al actualizar la Estación en la DB|Error: "));
}

bool TerminalesSql::UpdateEstacion(const QString& serial, const QString& ip, const QString& password,
                                   const QString& modelo) const {
  // The row is found by its serial. The list follows the statement, with the serial last, and not
  // the order of the method's parameters.
  return escribe(
      QStringLiteral("Update Terminales Set IP = :IP, Modelo = :Modelo, Password = :PasswordFB Where Serial = :Serial"),
      {ip, modelo, password, serial}, QStringLiteral("Error al modificar la Estación en la DB|Error: |"));
}

bool TerminalesSql::DeleteEstacion(int estacion) const {
  return escribe(QStringLiteral("Delete From Terminales Where Estacion = :Estacion"), {estacion},
                 QStringLiteral("Error al suprimir la Estación en la DB|Error: |"));
}

Existe TerminalesSql::ExisteEstacion(int estacion) const {
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (ejecuta(q, QStringLiteral("Select Count(*) as Existe From Terminales Where Estacion = :Estacion "), {estacion}) &&
      q.next())
    return q.value(0).toInt() > 0 ? Existe::Si : Existe::No;
  error_ = textoError(q);
  registra(QStringLiteral("Error al leer la tabla VSTerminales|Error: |") + error_);
  return Existe::Fallo;
}

// The flag is cleared first, so after a nullopt the caller can tell "no such row" (false) from a
// failed query (true). Passing null gives up that distinction.
std::optional<Estacion> TerminalesSql::LeeEstacion(int estacion, bool* error) const {
  if (error) *error = false;
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (!ejecuta(q, QStringLiteral("Select * From Terminales Where Estacion = :Estacion"), {estacion})) {
    error_ = textoError(q);
    registra(QStringLiteral("Error al leer la tabla Terminales|Error: |") + error_);
    if (error) *error = true;
    return std::nullopt;
  }
  if (!q.next()) return std::nullopt;
  const QSqlRecord r = q.record();
  // Select * fixes no column order, so each value is looked up by its column name in the record.
  auto texto = [&](const char* campo) { return q.value(r.indexOf(QLatin1String(campo))).toString(); };
  Estacion e;
  e.estacion = q.value(r.indexOf(QStringLiteral("Estacion"))).toInt();
  e.descripcion = texto("Descripcion");
  e.ip = texto("IP");
  e.modelo = texto("Modelo");
  e.serial = texto("Serial");
  e.password = texto("Password");
  return e;
}

// Unlike InsertEstacion, it takes the number and the description from the caller, so a number
// already in use has to be ruled out beforehand, for instance with ExisteEstacion.
bool TerminalesSql::InsertaEstacion(const Estacion& e) const {
  return escribe(QStringLiteral("Insert Into Terminales (Estacion, Descripcion, IP, Modelo, Serial, Password) "
                                "Values (:Estacion, :Descripcion, :IP, :Modelo, :Serial, :Password)"),
                 {e.estacion, e.descripcion, e.ip, e.modelo, e.serial, e.password},
                 QStringLiteral("Error al actualizar la Estación en la DB|Error: |"));
}

// The station number is the key and cannot be changed here. It is bound last because it appears
// last in the statement.
bool TerminalesSql::ActualizaEstacion(const Estacion& e) const {
  return escribe(QStringLiteral("Update Terminales Set Descripcion = :Descripcion, IP = :IP, Modelo = :Modelo, "
                                "Serial = :Serial, Password = :Password Where Estacion = :Estacion"),
                 {e.descripcion, e.ip, e.modelo, e.serial, e.password, e.estacion},
                 QStringLiteral("Error al modificar la Estación en la DB|Error: |"));
}

bool TerminalesSql::SuprimeEstacion(int estacion) const {
  return escribe(QStringLiteral("Delete From Terminales Where Estacion = :Estacion"), {estacion},
                 QStringLiteral("Error al suprimir una estación|Error: |"));
}

std::optional<TerminalesSql::Lista> TerminalesSql::ListaTerminales(bool conPassword) const {
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  // The columns here and the names in lista.campos must keep the same order and number, because
  // the rows below are read by position.
  const QString sentencia =
      QStringLiteral("Select Estacion as \"Estación\", Descripcion as \"Descripción\", IP as \"IP\", "
                     "Modelo as \"Modelo\", Serial as \"Serial\"") +
      (conPassword ? QStringLiteral(", Password as \"Password\"") : QString()) +
      QStringLiteral(" From Terminales Order By Estacion");
  if (!ejecuta(q, sentencia, {})) {
    error_ = textoError(q);
    registra(QStringLiteral("Error al leer la tabla|Error: |") + error_);
    return std::nullopt;
  }
  // The names as the statement gives them (the driver would not read the
  // accented aliases back as written).
  Lista lista;
  lista.campos = QStringList{QStringLiteral("Estación"), QStringLiteral("Descripción"), QStringLiteral("IP"),
                             QStringLiteral("Modelo"), QStringLiteral("Serial")};
  // Must follow the same condition as the statement: five names without the password, six with it.
  if (conPassword) lista.campos << QStringLiteral("Password");
  while (q.next()) {
    QVariantList fila;
    for (int i = 0; i < lista.campos.size(); ++i) fila << q.value(i);
    lista.filas.push_back(std::move(fila));
  }
  return lista;
}

}  // namespace velora::devmgr
