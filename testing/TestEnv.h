#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "testing/QtPrinters.h"

namespace velora::testing {

enum class DbAccess {
  Embedded,  // the engine inside the test process (the default)
  Server,    // the local Firebird server on 127.0.0.1, for logins and server users
};

// One test's world: its own program folder (programFolder() points there
// while the object lives) and its own copy of a database made by
// VeloraDBFB. Ask for it in one line:
//   velora::testing::TestEnv env;                      // embedded
//   velora::testing::TestEnv env{DbAccess::Server};    // through the server
class TestEnv {
 public:
  explicit TestEnv(DbAccess access = DbAccess::Embedded);
  ~TestEnv();
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  QString programFolder() const;  // with a trailing "/"
  QString databasePath() const;
  DbAccess access() const { return access_; }
  QString server() const;  // "" embedded, "127.0.0.1" through the server
  int port() const;        // 3050, or 0 embedded
  static QString user();
  static QString password();

  // An open QIBASE connection to the test's database, UTF8 as its character
  // set; the same name gives the same connection.
  QSqlDatabase database(const QString& name = QStringLiteral("prueba"));
  // Closes and forgets every connection this environment opened.
  void closeConnections();

  // The next insert, update or delete on the table fails with a database
  // error; later writes succeed again.
  void failNextWrite(const QString& table);

  // Writes Velora.ini in the program folder.
  void writeIni(const QString& content) const;

 private:
  DbAccess access_;
  QTemporaryDir dir_;
  QString previousFolder_;
  QStringList connections_;
};

// Path of the template database for this build (made on first use).
QString templateDatabase();

// Runs the database creator VeloraDBFB of this build with args and returns
// its exit code; -1 when it crashed or did not finish within two minutes (it
// is then killed). output, when given, gets what it printed.
int runVeloraDbfb(const QStringList& args, QString* output = nullptr);

// Stops the database engine's threads before the test program exits, so the
// leak checker's exit scan does not race them. The test mains call it.
void shutdownDatabaseEngine();

}  // namespace velora::testing
