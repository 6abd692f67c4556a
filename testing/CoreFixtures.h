#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "testing/TestEnv.h"

namespace velora::testing {

// A database as older versions of the database creator left it: without
// Reportes, ChecadasRep and GrupoCalendario and without the columns added
// since (DeteccionAutomatica, PagoPorHora and the three open-lunch columns
// of Horarios), with Fechas starting at `earliest`.
void MakeOldDatabase(QSqlDatabase db, QDate earliest = QDate(2017, 1, 1));

// Deletes the Fechas rows before `earliest`; no date empties the table.
void SetEarliestFecha(QSqlDatabase db, std::optional<QDate> earliest);

// A server user without administrator rights, made for one test and dropped
// with it. It is granted all rights on the given tables, as the system's
// user administration grants them.
class ServerUser {
 public:
  explicit ServerUser(TestEnv& env, const QStringList& grantedTables = {});
  ~ServerUser();
  ServerUser(const ServerUser&) = delete;
  ServerUser& operator=(const ServerUser&) = delete;

  const QString& name() const { return name_; }
  const QString& password() const { return password_; }

 private:
  TestEnv& env_;
  QString name_;
  QString password_;
};

struct EmpresaRow {
  int id;
  QString empresa, server, db, userName, password;
};
// Writes a company list with these rows to the path (the program folder's
// Empresas.db by default).
void MakeEmpresasDb(const std::vector<EmpresaRow>& rows = {}, QString path = {});

// The text of the application log in the environment's program folder.
QString LogText(const TestEnv& env);

// Velora.ini text whose [Firebird] section reaches the environment's
// database through the server; more lines may follow.
QString FirebirdIni(const TestEnv& env, const QString& more = {});

}  // namespace velora::testing
