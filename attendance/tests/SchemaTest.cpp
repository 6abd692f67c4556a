/*
 * Checks the database that TestEnv supplies against what the attendance code expects of it. Two
 * helpers read column names and indexes from Firebird's system tables, and the first test compares
 * them with fixed lists and also checks the seeded incidence types. The second test inserts an
 * attendance row with few columns and reads it back through readAsistencia, to pin down what the
 * omitted ones yield. Each test opens its own environment, so neither depends on the other's rows.
 */
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "testing/TestEnv.h"
#include "testing/attendance/AttendanceFixture.h"

namespace {

using velora::testing::TestEnv;

// Names must be given in upper case, as Firebird stores unquoted identifiers, and TRIM removes the
// padding of the system columns. An unknown table yields an empty list, not an error.
QStringList columnsOf(QSqlDatabase db, const QString& table) {
  QSqlQuery q(db);
  q.prepare("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :t ORDER BY "
            "RDB$FIELD_POSITION");
  q.bindValue(":t", table);
  // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
  EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
  QStringList out;
  while (q.next()) out << q.value(0).toString();
  return out;
}

// Every index of the database as "TABLE(COL1,COL2)".
QStringList indexes(QSqlDatabase db) {
  QSqlQuery q(db);
  // The join gives one row per indexed column, and sorting by field position keeps the columns in
  // key order, which matters for a compound index.
  EXPECT_TRUE(q.exec("SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME) FROM "
                     "RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE "
                     "I.RDB$SYSTEM_FLAG = 0 ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
  // Grouped by index name and not by table, because a table can have several: ASISTENCIA has one
  // on FECHA and one on ENTRADA.
  QMap<QString, QStringList> columns;
  QMap<QString, QString> tables;
  while (q.next()) {
    tables[q.value(1).toString()] = q.value(0).toString();
    columns[q.value(1).toString()] << q.value(2).toString();
  }
  QStringList out;
  for (auto it = columns.cbegin(); it != columns.cend(); ++it)
    out << tables[it.key()] + '(' + it.value().join(',') + ')';
  return out;
}

TEST(AttendanceSchema, PunchTablesKeepTheirColumnOrderAndIndexes) {
  TestEnv env;
  QSqlDatabase db = env.database();
  const QStringList checadas{"NUMCHECADA", "ID",          "STATUS",     "FECHA",   "TIPOCHECADA", "VERIFICACION",
                             "WORKCODE",   "ID_PROGRAMA", "ID_PROGRAMADIA", "ID_PROCESO", "ENVIOS", "FECHAENVIO",
                             "TIPOENVIO",  "ESTACION",    "SERIAL",     "MODELO",  "IP"};
  EXPECT_EQ(columnsOf(db, "CHECADAS"), checadas);
  EXPECT_EQ(columnsOf(db, "CHECADASREP"), checadas);

  const QStringList all = indexes(db);
  for (const char* expected :
       {"CHECADAS(ID,FECHA)", "ASISTENCIA(CLAVEEMPLEADO,FECHA)", "ASISTENCIA(CLAVEEMPLEADO,ENTRADA)",
        "PLANASISTENCIADETALLE(CLAVEPLAN,FECHA)", "CALENDARIODETALLE(CLAVECALENDARIO,DIA)", "FESTIVOS(FECHA)",
        "INCIDENCIAS(CLAVEEMPLEADO,FECHAINCIDENCIA)", "PERIODOS(TIPOPERIODO,FECHAINI)"})
    EXPECT_TRUE(all.contains(expected)) << expected << " not in " << all.join(' ').toStdString();

  // What the schema upgrade looks for is already there.
  EXPECT_TRUE(columnsOf(db, "EMPLEADOS").contains("PAGOPORHORA"));
  EXPECT_TRUE(columnsOf(db, "PLANASISTENCIAMAESTRO").contains("DETECCIONAUTOMATICA"));
  for (const char* c : {"HORARIODECOMIDAABIERTO", "HORARIODECOMIDAABIERTOHORA", "HORARIODECOMIDAABIERTOMINUTOS"})
    EXPECT_TRUE(columnsOf(db, "HORARIOS").contains(c)) << c;
  // Compared whole, unlike the checks above, so an added or moved column fails here too.
  EXPECT_EQ(columnsOf(db, "GRUPOCALENDARIO"), QStringList({"ID", "CLAVEPLAN", "CLAVECALENDARIO", "FECHA"}));

  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("SELECT ClaveIncidencia, Tipo FROM CatalogoIncidencias ORDER BY ClaveIncidencia"));
  QList<QPair<int, int>> seeded;
  while (q.next()) seeded << qMakePair(q.value(0).toInt(), q.value(1).toInt());
  EXPECT_EQ(seeded, (QList<QPair<int, int>>{{100, 4}, {200, 5}}));
}

TEST(AttendanceSchema, ShortAttendanceInsertReadsOpenSlotsAndZeros) {
  TestEnv env;
  QSqlDatabase db = env.database();
  const QDateTime entrada(QDate(2024, 3, 10), QTime(2, 30, 15));  // wall clock kept to the second
  QSqlQuery q(db);
  // Names eight columns and leaves the rest to the database. The three date placeholders are
  // separate names bound to one value.
  ASSERT_TRUE(q.prepare("INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado, Fecha, Tipo, ClaveHorario, Entrada, "
                        "RegistroEntrada, StatusEntrada) VALUES (GEN_ID(NumAsistencia, 1), 1, :F, 1, 3, :F2, :F3, "
                        "'S')"));
  q.bindValue(":F", entrada);
  q.bindValue(":F2", entrada);
  q.bindValue(":F3", entrada);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  const auto rows = velora::testing::readAsistencia(db, 1);
  ASSERT_EQ(rows.size(), 1u);
  const auto& r = rows[0];
  EXPECT_EQ(r.StatusEntrada, "S");
  for (const QString& s : {r.StatusSalida, r.StatusEntradaComida, r.StatusSalidaComida}) EXPECT_EQ(s, "N");
  for (int v : {r.ClavePlan, r.Retardo, r.MinutosTrabajados, r.MinutosDeComida, r.TiempoExtra,
                r.TiempoExtraAutorizado, r.Modificado, r.ClaveIncidencia_1, r.ClaveIncidencia_2, r.Tolerancia})
    EXPECT_EQ(v, 0);
  // The exit was left out of the insert and must read as an invalid date, not as midnight.
  EXPECT_FALSE(r.Salida.isValid());
  EXPECT_EQ(r.RegistroEntrada.time(), QTime(2, 30, 15));
}

}  // namespace
