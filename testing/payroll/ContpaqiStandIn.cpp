/*
 * Creates an SQLite database through Qt's ODBC driver, gives it empty payroll tables and lets
 * tests add rows. The object keeps the connection's name rather than a handle and looks the
 * connection up in Qt's registry when it needs it. The constructor opens it and creates the tables
 * through exec; employee builds an INSERT and sends it the same way, so a refused statement fails
 * the test and shows its SQL.
 */
#include "testing/payroll/ContpaqiStandIn.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace velora::testing {

ContpaqiStandIn::ContpaqiStandIn(const QString& path)
    : path_(path), connection_(QStringLiteral("contpaqi_standin_%1").arg(quintptr(this), 0, 16)) {
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connection_);
  db.setDatabaseName(odbc());
  EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  // Plain CREATE TABLE fails on a file that already holds these tables, so the path has to name a
  // new or empty database.
  exec(QStringLiteral(
      "CREATE TABLE NOM10001 (IdEmpleado INTEGER PRIMARY KEY, CodigoEmpleado VARCHAR(30), IdDepartamento INTEGER, "
      "IdPuesto INTEGER, RFC VARCHAR(20), CURPI VARCHAR(20), NumeroSeguroSocial VARCHAR(20), FechaAlta DATETIME, "
      "FechaNacimiento DATETIME, Nombre VARCHAR(60), ApellidoPaterno VARCHAR(60), ApellidoMaterno VARCHAR(60), "
      "Sexo CHAR(1), Direccion VARCHAR(100), CodigoPostal VARCHAR(10), Telefono VARCHAR(30))"));
  exec(QStringLiteral(
      "CREATE TABLE NOM10003 (IDDepartamento INTEGER PRIMARY KEY, Descripcion VARCHAR(60), CuentaCW VARCHAR(30))"));
  exec(QStringLiteral("CREATE TABLE NOM10006 (IDPuesto INTEGER PRIMARY KEY, Descripcion VARCHAR(60))"));
  exec(QStringLiteral(
      "CREATE TABLE NOM10022 (IdTipoIncidencia INTEGER PRIMARY KEY, Descripcion VARCHAR(60), Mnemonico VARCHAR(10), "
      "TipoIncidencia CHAR(1), DerechoSueldo BIT)"));
}

ContpaqiStandIn::~ContpaqiStandIn() {
  {
    // The inner scope destroys this handle before removeDatabase runs; Qt warns that a connection
    // is still in use when a handle to it is alive.
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(connection_);
}

QString ContpaqiStandIn::odbc() const { return QStringLiteral("DRIVER=SQLite3;Database=") + path_; }

void ContpaqiStandIn::exec(const QString& sql, const QVariantList& values) {
  QSqlQuery q(QSqlDatabase::database(connection_, false));
  // A failed prepare skips binding and execution, so the error reported below is still the one
  // from prepare.
  bool ok = q.prepare(sql);
  for (int i = 0; ok && i < values.size(); ++i) q.bindValue(i, values.at(i));
  if (ok) ok = q.exec();
  EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

void ContpaqiStandIn::employee(int id, const QVariantMap& columns) {
  QVariantMap c{{QStringLiteral("IdEmpleado"), id},
                {QStringLiteral("CodigoEmpleado"), QStringLiteral("E%1").arg(id)},
                {QStringLiteral("IdDepartamento"), 1},
                {QStringLiteral("IdPuesto"), 1},
                {QStringLiteral("RFC"), QStringLiteral("RFC%1").arg(id)},
                {QStringLiteral("CURPI"), QStringLiteral("CURP%1").arg(id)},
                {QStringLiteral("NumeroSeguroSocial"), QStringLiteral("NSS%1").arg(id)},
                {QStringLiteral("FechaAlta"), QDateTime(QDate(2020, 1, 15), QTime(8, 30))},
                {QStringLiteral("FechaNacimiento"), QDateTime(QDate(1990, 6, 1), QTime(0, 0))},
                {QStringLiteral("Nombre"), QStringLiteral("Nombre%1").arg(id)},
                {QStringLiteral("ApellidoPaterno"), QStringLiteral("Paterno")},
                {QStringLiteral("ApellidoMaterno"), QStringLiteral("Materno")},
                {QStringLiteral("Sexo"), QStringLiteral("F")},
                {QStringLiteral("Direccion"), QStringLiteral("Calle %1").arg(id)},
                {QStringLiteral("CodigoPostal"), QStringLiteral("06600")},
                {QStringLiteral("Telefono"), QStringLiteral("555-%1").arg(id)}};
  // Keys are compared case-sensitively: "rfc" would be added beside "RFC" and name the column
  // twice. With id 7 and RFC given as "X", the row has code E7, name Nombre7 and RFC X.
  for (auto it = columns.begin(); it != columns.end(); ++it) c[it.key()] = it.value();
  QStringList nombres, marcas;
  QVariantList valores;
  // Names, marks and values grow in one loop, so the nth mark receives the nth column's value.
  for (auto it = c.begin(); it != c.end(); ++it) {
    nombres << it.key();
    marcas << QStringLiteral("?");
    valores << it.value();
  }
  exec(QStringLiteral("INSERT INTO NOM10001 (%1) VALUES (%2)").arg(nombres.join(','), marcas.join(',')), valores);
}

}  // namespace velora::testing
