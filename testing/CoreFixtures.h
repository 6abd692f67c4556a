#pragma once
#include <QColor>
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

// A login for a server user that the code under test creates: the stem and
// a suffix unique to the run ("juan_3FA2C1"), so parallel runs never share a
// user. Server users outlive the test's database: the one of this name is
// dropped when the object goes, whoever created it.
class ServerLogin {
 public:
  ServerLogin(TestEnv& env, const QString& stem);
  ~ServerLogin();
  ServerLogin(const ServerLogin&) = delete;
  ServerLogin& operator=(const ServerLogin&) = delete;

  const QString& name() const { return name_; }
  // The name as the server keeps it (upper case).
  QString serverName() const { return name_.toUpper(); }
  // The server has a user of this name.
  bool exists();

 private:
  TestEnv& env_;
  QString name_;
};

// A server user without administrator rights, made for one test and dropped
// with it. It is granted all rights on the given tables, as the system's
// user administration grants them.
class ServerUser {
 public:
  explicit ServerUser(TestEnv& env, const QStringList& grantedTables = {});

  const QString& name() const { return login_.name(); }
  const QString& password() const { return password_; }

 private:
  ServerLogin login_;
  QString password_;
};

// From now on, every commit that holds a right of the user on the table
// fails: what grants the user rights on it fails, and the rights stay as
// they were.
void FailGrantsTo(QSqlDatabase db, const QString& user, const QString& table);

// Departments and the employees who head them, written straight into the
// tables, for the windows that read the organisation:
//   DepartmentBuilder(db).head(10, "Ana", "López", "Ruiz")
//                        .add(1, "Dirección", DepartmentBuilder::Top, 0, 10, Qt::red);
class DepartmentBuilder {
 public:
  enum Jerarquia { Dependent = 0, Direct = 1, Top = 2 };
  explicit DepartmentBuilder(QSqlDatabase db) : db_(std::move(db)) {}
  DepartmentBuilder& add(int key, const QString& name, Jerarquia jerarquia, int parent = 0, int head = 0,
                         const QColor& color = Qt::white);
  DepartmentBuilder& head(int key, const QString& nombre, const QString& apellidoPaterno,
                          const QString& apellidoMaterno);

 private:
  QSqlDatabase db_;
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
