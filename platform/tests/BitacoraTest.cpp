/*
 * Calls the logging functions and compares the bytes they leave on disk with the exact text
 * expected. Each test holds its own environment object and takes the log folder from it. The cases
 * go from a plain append, through a deleted folder and a blocked main file, to the point where
 * neither file can be written, and end with the layout of a line under a fixed clock.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/Bitacora.h"
#include "testing/DialogScript.h"
#include "platform/ProgramFolder.h"
#include "testing/TestEnv.h"

namespace {

// A file that can't be opened reads as empty. The callers all compare with non-empty text, so a
// missing file still fails the test.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class BitacoraTest : public ::testing::Test {
 protected:
  velora::testing::TestEnv env;
  QString folder() const { return env.programFolder() + "Bitacora/"; }
};

TEST_F(BitacoraTest, AppendsLinesEndedByCrLf) {
  Bitacora("uno");
  Bitacora(QStringLiteral("dos con acentos: Día"));
  EXPECT_EQ(readAll(folder() + "Bitacora.txt"), QStringLiteral("uno\r\ndos con acentos: Día\r\n").toUtf8());
  // The .log file is the fallback, so it must not appear while the main file takes the lines.
  EXPECT_FALSE(QFile::exists(folder() + "Bitacora.log"));
}

TEST_F(BitacoraTest, RecreatesTheFolderWhenDeleted) {
  Bitacora("antes");
  ASSERT_TRUE(QDir(folder()).removeRecursively());
  Bitacora("despues");
  // Only the second line is there: the file is new, and the folder is made again on a later call,
  // not just on the first.
  EXPECT_EQ(readAll(folder() + "Bitacora.txt"), QByteArray("despues\r\n"));
}

TEST_F(BitacoraTest, FallsBackWhenTheMainFileCannotBeWritten) {
  // A folder named Bitacora.txt cannot be opened for appending.
  ASSERT_TRUE(QDir().mkpath(folder() + "Bitacora.txt"));
  // A folder in the way blocks the file even for root, which a read-only file would not.
  Bitacora("linea");
  EXPECT_EQ(readAll(folder() + "Bitacora.log"), QByteArray("linea\r\n"));
}

TEST_F(BitacoraTest, LosesTheLineQuietlyWhenBothFilesFail) {
  ASSERT_TRUE(QDir().mkpath(folder() + "Bitacora.txt"));
  ASSERT_TRUE(QDir().mkpath(folder() + "Bitacora.log"));
  EXPECT_NO_THROW(Bitacora("perdida"));
  // Nothing was written in place of the two files, nor beside them.
  EXPECT_TRUE(QFileInfo(folder() + "Bitacora.txt").isDir());
  EXPECT_TRUE(QFileInfo(folder() + "Bitacora.log").isDir());
  EXPECT_TRUE(QDir(folder() + "Bitacora.txt").isEmpty());
  EXPECT_TRUE(QDir(folder() + "Bitacora.log").isEmpty());
  // QDir sorts by name unless told otherwise, so .log comes before .txt.
  EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"Bitacora.log", "Bitacora.txt"}));

  // The program folder itself is a file: the log folder cannot exist, and
  // the file is left as it was.
  velora::setProgramFolder(env.programFolder() + "archivo");
  QFile f(env.programFolder() + "archivo");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("contenido");
  f.close();
  EXPECT_NO_THROW(Bitacora("perdida"));
  EXPECT_TRUE(QFileInfo(env.programFolder() + "archivo").isFile());
  EXPECT_EQ(readAll(env.programFolder() + "archivo"), QByteArray("contenido"));
}

TEST_F(BitacoraTest, BuildsTheStandardLine) {
  // The pinned clock makes the stamp exact and shows the zero padding: 9:05:03 on 7 March gives
  // 2026/03/07 09:05:03.
  velora::testing::FixedNow now(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)));
  EXPECT_EQ(LineaBitacora("Velora", "Fin de Velora"), QString("2026/03/07 09:05:03|Velora|Fin de Velora"));
  EXPECT_EQ(LineaBitacoraError("Empresa", "Error al actualizar", "sin conexión"),
            QStringLiteral("2026/03/07 09:05:03|Empresa|Error al actualizar|Error: |sin conexión"));
  // Writes the same five-field layout that LineaBitacoraError returns, closed by CR LF.
  RegistraError("Velora", "Error al conectarse a la DB", "rechazado");
  EXPECT_EQ(readAll(folder() + "Bitacora.txt"),
            QByteArray("2026/03/07 09:05:03|Velora|Error al conectarse a la DB|Error: |rechazado\r\n"));
}

}  // namespace
