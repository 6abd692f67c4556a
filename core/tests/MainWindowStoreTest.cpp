// The main window's user layouts: read and written in Reportes over its own
// connection.
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/MainVelora.h"
#include "testing/DialogScript.h"
#include "testing/MachineStore.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::DbAccess;
using velora::testing::TestEnv;

// ConnectDB() takes no arguments, so server, port, database and login go into the globals before
// the window is created.
TEST(MainWindowStore, LayoutsGoThroughTheMainConnection) {
  TestEnv env{DbAccess::Server};
  velora::testing::TempMachineStore store;
  velora::testing::DialogScript script;
  ServidorDB = env.server();
  PuertoDB = env.port();
  BaseDeDatos = env.databasePath();
  LoginUsuario = TestEnv::user();
  PasswordUsuario = TestEnv::password();
  auto main = std::make_unique<TfrmMainVelora>();
  ASSERT_TRUE(main->ConnectDB());
  velora::report::TemplateStore& layouts = *main;

  QTemporaryDir dir;
  const QString file = dir.path() + "/diseno.vrl";
  {
    // The inner block closes the file, which flushes the bytes to disk before ActualizaReporte()
    // is given its path.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<layout>propio</layout>");
  }
  ASSERT_TRUE(layouts.ActualizaReporte(-21, file));
  // Reads the row back through the test's own connection instead of the window's. A missing row
  // gives "(sin fila)", so it can't be mistaken for a row with an empty layout.
  const auto stored = [&] {
    QSqlQuery q(env.database());
    q.prepare("Select Reporte From Reportes Where ClaveReporte = :k");
    q.bindValue(":k", -21);
    EXPECT_TRUE(q.exec());
    return q.next() ? q.value(0).toByteArray() : QByteArray("(sin fila)");
  };
  EXPECT_EQ(stored(), "<layout>propio</layout>");

  bool ok = false;
  const QString copy = layouts.TraeReporte(-21, &ok);
  ASSERT_TRUE(ok);
  QFile f(copy);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "<layout>propio</layout>");

  ASSERT_TRUE(layouts.ActualizaReporte(-21, ""));  // back to the built-in layout
  // An empty path deletes the row instead of storing an empty layout, and TraeReporte() then
  // answers with an empty file name.
  EXPECT_EQ(stored(), "(sin fila)");
  EXPECT_EQ(layouts.TraeReporte(-21), "");
  EXPECT_TRUE(script.messages.empty());
  main.reset();
}

}  // namespace
