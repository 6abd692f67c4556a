// The table of collected operation logs in a new database: the columns in
// the order the window shows them, what a row gets when only its key is
// given, what the table refuses, and the two look-up indexes.

#include <gtest/gtest.h>

#include <QMap>
#include <QSqlQuery>

#include "testing/TestEnv.h"

namespace {

QStringList lista(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
  QStringList l;
  while (q.next()) l << q.value(0).toString().trimmed();
  return l;
}

bool ejecuta(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  return q.exec(sql);
}

}  // namespace

TEST(OpLogsTable, ColumnsInOrderWithDefaultsAndBothIndexes) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  EXPECT_EQ((QStringList{"NUMLOG", "ID_ADMIN", "FECHA", "ESTACION", "SERIAL", "MODELO", "IP", "ID_USER", "OPERACION",
                         "PARAMS1", "PARAMS2", "PARAMS3", "PARAMS4"}),
            lista(db, "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'LOGS' "
                      "ORDER BY RDB$FIELD_POSITION"));

  // Every index on the table as "column,column": the key's, the one that
  // finds the largest key, and the two look-ups.
  QSqlQuery indices(db);
  ASSERT_TRUE(indices.exec("SELECT i.RDB$INDEX_NAME, s.RDB$FIELD_NAME FROM RDB$INDICES i "
                           "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                           "WHERE i.RDB$RELATION_NAME = 'LOGS' ORDER BY 1, s.RDB$FIELD_POSITION"));
  QMap<QString, QStringList> columnas;
  while (indices.next()) columnas[indices.value(0).toString()] << indices.value(1).toString().trimmed();
  QStringList encontrados;
  for (const QStringList& c : columnas) encontrados << c.join(',');
  encontrados.sort();
  EXPECT_EQ((QStringList{"ESTACION,FECHA", "NUMLOG", "NUMLOG", "SERIAL,FECHA"}), encontrados);

  ASSERT_TRUE(ejecuta(db, "INSERT INTO Logs (NumLog) VALUES (1)"));
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT ID_Admin, Fecha, Estacion, Serial, Modelo, IP, ID_User, Operacion, Params1, Params2, "
                     "Params3, Params4 FROM Logs") &&
              q.next());
  EXPECT_TRUE(q.value(1).toDateTime().isValid());
  for (int i : {0, 2, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(QVariant(0), QVariant(q.value(i).toInt())) << i;
  for (int i : {3, 4, 5}) EXPECT_EQ("", q.value(i).toString()) << i;

  const struct {
    const char* sql;
    bool acepta;
  } casos[] = {
      {"INSERT INTO Logs (NumLog) VALUES (1)", false},
      {"INSERT INTO Logs (NumLog, Fecha) VALUES (2, NULL)", false},
      {"INSERT INTO Logs (NumLog, Serial) VALUES (3, NULL)", false},
      {"INSERT INTO Logs (NumLog, Params4) VALUES (4, NULL)", false},
      {"INSERT INTO Logs (NumLog, Serial) VALUES (5, RPAD('', 61, 'x'))", false},
      {"INSERT INTO Logs (NumLog, Serial, Modelo, IP) VALUES (6, RPAD('', 60, 'x'), RPAD('', 80, 'x'), "
       "RPAD('', 200, 'x'))",
       true},
  };
  for (const auto& c : casos) EXPECT_EQ(c.acepta, ejecuta(db, c.sql)) << c.sql;
}
