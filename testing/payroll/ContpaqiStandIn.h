#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// A stand-in for the second payroll product's SQL Server database: an
// SQLite file reached through ODBC ("DRIVER=SQLite3;Database=<file>"),
// holding its four tables with the columns the imports read: NOM10001
// (employees), NOM10003 (departments), NOM10006 (positions) and NOM10022
// (incidence types), without rows.
namespace velora::testing {

class ContpaqiStandIn {
 public:
  explicit ContpaqiStandIn(const QString& path);
  ~ContpaqiStandIn();
  ContpaqiStandIn(const ContpaqiStandIn&) = delete;
  ContpaqiStandIn& operator=(const ContpaqiStandIn&) = delete;

  // The ODBC string the window connects with.
  QString odbc() const;
  // Runs a statement with positional values; a failure fails the test.
  void exec(const QString& sql, const QVariantList& values = {});
  // A row of NOM10001: the given columns (by name) over a complete employee
  // with that key.
  void employee(int id, const QVariantMap& columns = {});

 private:
  QString path_;
  QString connection_;
};

}  // namespace velora::testing
