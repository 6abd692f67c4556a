// The key lookup against the Terminales table of a real database.

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

#include "testing/TestEnv.h"
#include "terminals/TerminalesDatos.h"

using namespace velora::terminals;

namespace {

// Looks up stored keys as text and as number in a test database, first with good and odd values,
// then over a closed connection. Both lookups take the connection, the station and a context name
// that ends up in the log; the text version also reports through ok whether the read itself
// worked.
void addStation(QSqlDatabase db, int estacion, const QString& password) {
  QSqlQuery q(db);
  ASSERT_TRUE(q.prepare("INSERT INTO Terminales (Estacion, Descripcion, IP, Password) VALUES (?, 'x', '127.0.0.1', ?)"));
  q.addBindValue(estacion);
  q.addBindValue(password);
  ASSERT_TRUE(q.exec());
}

TEST(KeyLookup, StoredTextTrimmedAndConverted) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  addStation(db, 1, "1234");
  addStation(db, 2, " 77 ");
  addStation(db, 3, "abc");
  addStation(db, 4, "");
  const struct {
    int estacion;
    const char* texto;
    int clave;
  } cases[] = {{1, "1234", 1234}, {2, "77", 77}, {3, "abc", 0}, {4, "", 0}, {99, "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.estacion);
    bool ok = false;
    EXPECT_EQ(c.texto, TraePasswordTexto(db, c.estacion, "Prueba", &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.clave, TraePassword(db, c.estacion, "Prueba"));
  }
  // No log file at all means that none of these lookups, not even "abc" or the missing station,
  // counted as a failure.
  EXPECT_FALSE(QFile::exists(env.programFolder() + "Bitacora/Bitacora.txt"));
}

TEST(KeyLookup, DatabaseErrorGivesNoKeyAndOneLogLine) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  addStation(db, 1, "1234");
  db.close();
  bool ok = true;
  EXPECT_EQ("", TraePasswordTexto(db, 1, "Terminales", &ok));
  EXPECT_FALSE(ok);
  QFile f(env.programFolder() + "Bitacora/Bitacora.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(f.readAll());
  EXPECT_EQ(1, log.count("\r\n"));
  EXPECT_TRUE(log.contains("|Terminales|Error al leer la tabla|Error: |")) << log.toStdString();
  // The stored key must not show up in the log.
  EXPECT_FALSE(log.contains("1234"));
}

}  // namespace
