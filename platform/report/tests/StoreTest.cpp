/*
 * Exercises ReportStore against a test database: saving a layout file under a numeric key, reading
 * it back as a working file, and reporting failures. Layouts made by file() go in through
 * ActualizaReporte and come out through TraeReporte, while rows() looks at the table directly, and
 * script and log() show what the user was told and what was logged. Each test gets a fresh
 * fixture, with its own environment and folder.
 */
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/report/ReportStore.h"
#include "platform/report/WorkingFolder.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

using namespace velora::report;
using velora::testing::DialogScript;
using velora::testing::TestEnv;

class Store : public ::testing::Test {
 protected:
  // The counter gives each call a new path (f1.vrl, f2.vrl), so two layouts in one test never
  // overwrite each other. The QFile closes on return, which puts the bytes on disk before the
  // store opens the path.
  QString file(const QByteArray& content) {
    const QString path = dir.path() + QStringLiteral("/f%1.vrl").arg(++files);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
  QList<QByteArray> rows(int key) {
    QSqlQuery q(env.database());
    q.prepare("Select Reporte From Reportes Where ClaveReporte = :k");
    q.bindValue(":k", key);
    EXPECT_TRUE(q.exec());
    // A list rather than one value, so a second row under the same key would show up in the
    // comparison.
    QList<QByteArray> out;
    while (q.next()) out << q.value(0).toByteArray();
    return out;
  }
  QStringList log() {
    QFile f(env.programFolder() + "Bitacora/Bitacora.txt");
    // A log that cannot be opened counts as no entries. Skipping empty parts drops the piece after
    // the last line break.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts) : QStringList();
  }
  TestEnv env;
  QTemporaryDir dir;
  int files = 0;
  DialogScript script;
};

TEST_F(Store, KeyZeroNeitherReadsNorWrites) {
  ReportStore store(QSqlDatabase{});  // any statement on it would fail and say so
  bool ok = false;
  EXPECT_EQ(store.TraeReporte(0, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(store.ActualizaReporte(0, file("x")));
  EXPECT_TRUE(store.ActualizaReporte(0, ""));
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(Store, DesigningTwiceKeepsOneRowAndAnotherWorkstationReadsIt) {
  ReportStore a(env.database("a"));
  ASSERT_TRUE(a.ActualizaReporte(-4, file("primero")));
  ASSERT_TRUE(a.ActualizaReporte(-4, file("segundo")));
  EXPECT_EQ(rows(-4), QList<QByteArray>{"segundo"});
  ReportStore b(env.database("b"));
  bool ok = false;
  const QString path = b.TraeReporte(-4, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(QFileInfo(path).fileName(), "Temp-4.vrl");
  EXPECT_FALSE(path.startsWith(env.programFolder()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "segundo");
  // No row for the key gives an empty path and no message, and the ok argument may be left out.
  EXPECT_EQ(b.TraeReporte(-5), "");
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(Store, OriginalWithNothingStoredIsQuiet) {
  ReportStore store(env.database());
  EXPECT_TRUE(store.ActualizaReporte(-14, ""));
  EXPECT_TRUE(store.ActualizaReporte(-14, "   "));
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(Store, NullLayoutReadsAsNothingAndDropsAStaleWorkingCopy) {
  QSqlQuery q(env.database());
  ASSERT_TRUE(q.exec("Insert Into Reportes (ClaveReporte, Reporte) Values (-5, NULL)"));
  const QString stale = workingFile(-5);
  QFile f(stale);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("viejo");
  // Closed first, so the stale bytes are on disk and no handle is held when the store drops the
  // file.
  f.close();
  ReportStore store(env.database());
  bool ok = false;
  EXPECT_EQ(store.TraeReporte(-5, &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_FALSE(QFile::exists(stale));
}

TEST_F(Store, FailedWriteRollsBackKeepsTheRowAndTells) {
  ReportStore store(env.database());
  ASSERT_TRUE(store.ActualizaReporte(-4, file("bueno")));
  env.failNextWrite("Reportes");
  EXPECT_FALSE(store.ActualizaReporte(-4, file("nuevo")));
  EXPECT_EQ(rows(-4), QList<QByteArray>{"bueno"});
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].text.startsWith("Error al actualizar los datos \r\r"));
  EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Error);
  ASSERT_EQ(log().size(), 1);
  EXPECT_TRUE(log().front().contains("|Actualizar Reporte|Error: |"));
  // A file that cannot be read is a failure too, and writes nothing.
  EXPECT_FALSE(store.ActualizaReporte(-4, dir.path() + "/no-existe.vrl"));
  EXPECT_EQ(rows(-4), QList<QByteArray>{"bueno"});
}

TEST_F(Store, UnreadableTableStopsReadsAndWritesWithTheirMessages) {
  QSqlDatabase db = env.database("cerrada");
  ReportStore store(db);
  // Copies of a QSqlDatabase share one connection, so closing this one also closes it for the
  // store.
  db.close();
  EXPECT_FALSE(store.ActualizaReporte(-4, file("x")));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, "Error: ¡En el acceso a la tabla de reportes!");
  // Starts as true so that the check below proves the failed read sets it to false.
  bool ok = true;
  EXPECT_EQ(store.TraeReporte(-4, &ok), "");
  EXPECT_FALSE(ok);
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_TRUE(script.messages[1].text.startsWith("Error al leer los datos \r\r"));
  EXPECT_EQ(log().size(), 2);
  EXPECT_TRUE(rows(-4).isEmpty());
}
