/*
 * Keeps the company list in a SQLite table: locates and opens its file, reads the rows, and
 * inserts, updates or deletes single ones. A caller opens a named connection with
 * AbreListaEmpresas and passes its database to the reading and writing calls. The three writes go
 * through escribe, which runs one prepared statement in its own transaction. Failure comes back as
 * false, an empty optional or -1, with a text in the error argument unless that is null.
 */
#include "core/ListaEmpresas.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantMap>

#include "platform/Transaccion.h"
#include "platform/ProgramFolder.h"

namespace {

QString textoError(const QSqlError& error) { return error.text().trimmed(); }

bool falla(const QSqlError& e, QString* error) {
  if (error) *error = textoError(e);
  return false;
}
bool falla(const QSqlQuery& q, QString* error) { return falla(q.lastError(), error); }

// One statement with its named values in a transaction of its own. A
// change to one company by its ID needs that row (another window may have
// deleted it).
enum class Fila { PuedeFaltar, Necesaria };
// Only the path that reaches commit keeps the change; every earlier return leaves the transaction
// uncommitted. The keys of valores carry no colon: "ID" is bound to the placeholder :ID.
bool escribe(QSqlDatabase db, const QString& sql, const QVariantMap& valores, QString* error,
             Fila fila = Fila::PuedeFaltar) {
  ScopedTransaction transaccion(db);
  if (!transaccion.started()) return falla(db.lastError(), error);
  QSqlQuery q(db);
  if (!q.prepare(sql)) return falla(q, error);
  for (auto it = valores.cbegin(); it != valores.cend(); ++it) q.bindValue(':' + it.key(), it.value());
  if (!q.exec()) return falla(q, error);
  // An UPDATE or DELETE that matches no row still executes without error, so the row count is what
  // reveals a missing company.
  if (fila == Fila::Necesaria && q.numRowsAffected() < 1) {
    if (error) *error = QStringLiteral("No existe la empresa %1 en la lista").arg(valores.value(QStringLiteral("ID")).toInt());
    return false;
  }
  if (!transaccion.commit()) return falla(db.lastError(), error);
  return true;
}

}  // namespace

QString EsquemaEmpresas() {
  return QStringLiteral(
      "CREATE TABLE Empresas ("
      " ID INTEGER NOT NULL PRIMARY KEY,"
      " Empresa TEXT NOT NULL DEFAULT '',"
      " Server TEXT NOT NULL DEFAULT '',"
      " DB TEXT NOT NULL DEFAULT '',"
      " UserName TEXT NOT NULL DEFAULT '',"
      " Password TEXT NOT NULL DEFAULT '')");
}

QString RutaEmpresasDb() { return velora::programPath(QStringLiteral("Empresas.db")); }

bool ListaEmpresasInstalada() {
  return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")) && QFileInfo(RutaEmpresasDb()).isFile();
}

// A connection already registered under the name is fetched without opening it (the false
// argument) and closed first, since a new database name takes effect only at the next open.
bool AbreListaEmpresas(const QString& conexion, QString* error) {
  QSqlDatabase db = QSqlDatabase::contains(conexion) ? QSqlDatabase::database(conexion, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexion);
  if (db.isOpen()) db.close();
  db.setDatabaseName(RutaEmpresasDb());
  // Never create the file: an installation that lacks it has no list.
  if (!QFileInfo(RutaEmpresasDb()).isFile()) {
    if (error) *error = QStringLiteral("No existe ") + RutaEmpresasDb();
    return false;
  }
  if (db.open()) return true;
  if (error) *error = textoError(db.lastError());
  return false;
}

std::optional<std::vector<EmpresaLista>> LeeEmpresas(QSqlDatabase db, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("Select ID, Empresa, Server, DB, UserName, Password From Empresas Order By ID"))) {
    falla(q, error);
    return std::nullopt;
  }
  std::vector<EmpresaLista> filas;
  // The value indexes and the field order of EmpresaLista both follow the column order of the
  // Select; change all three together.
  while (q.next())
    filas.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString()});
  return filas;
}

int MaxIDEmpresas(QSqlDatabase db, QString* error) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  // COALESCE turns the NULL that Max gives for an empty table into 0, which leaves -1 free to mean
  // failure.
  if (!q.exec(QStringLiteral("Select COALESCE(Max(ID),0) as MaxID From Empresas")) || !q.next()) {
    falla(q, error);
    return -1;
  }
  return q.value(0).toInt();
}

bool InsertaEmpresa(QSqlDatabase db, const EmpresaLista& e, QString* error) {
  return escribe(db,
                 QStringLiteral("Insert Into Empresas (ID, Empresa, Server, DB, UserName, Password) "
                                "Values (:ID, :Empresa, :Server, :DB, :UserName, :Password)"),
                 {{"ID", e.id}, {"Empresa", e.empresa}, {"Server", e.server}, {"DB", e.db},
                  {"UserName", e.userName}, {"Password", e.password}},
                 error);
}

bool ActualizaEmpresa(QSqlDatabase db, const EmpresaLista& e, bool conservaPassword, QString* error) {
  QVariantMap valores{{"ID", e.id}, {"Empresa", e.empresa}, {"Server", e.server}, {"DB", e.db}, {"UserName", e.userName}};
  // The placeholder :Password and its value must come and go together, so this test matches the
  // one that builds the statement below.
  if (!conservaPassword) valores.insert(QStringLiteral("Password"), e.password);
  return escribe(db,
                 QStringLiteral("Update Empresas Set Empresa = :Empresa, Server = :Server, DB = :DB, "
                                "UserName = :UserName%1 Where ID = :ID")
                     .arg(conservaPassword ? QString() : QStringLiteral(", Password = :Password")),
                 valores, error, Fila::Necesaria);
}

bool SuprimeEmpresa(QSqlDatabase db, int id, QString* error) {
  return escribe(db, QStringLiteral("Delete From Empresas Where ID = :ID"), {{"ID", id}}, error, Fila::Necesaria);
}

QString NombreEmpresa(const QString& rutaDb) {
  QString nombre = rutaDb.trimmed();
  // The later of the two separators ends the folder. With neither, both searches give -1 and
  // mid(0) keeps the whole text.
  nombre = nombre.mid(qMax(nombre.lastIndexOf('/'), nombre.lastIndexOf('\\')) + 1);
  const int punto = nombre.lastIndexOf('.');
  // A dot at position 0 does not start an extension: ".fdb" stays whole, while "planta.norte.fdb"
  // loses only its last part and gives "planta.norte".
  return punto > 0 ? nombre.left(punto) : nombre;
}
