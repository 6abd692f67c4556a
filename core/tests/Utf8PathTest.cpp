// A database in a folder whose name has letters beyond ASCII and a space,
// with the process in the "C" locale (this test runs under LC_ALL=C): the
// creator makes it and the login opens it through the server.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

#include "core/MainVelora.h"
#include "core/Password.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::DbAccess;
using velora::testing::TestEnv;

TEST(Utf8Path, TheCreatorAndTheLoginTakeANonAsciiPathInTheCLocale) {
  ASSERT_EQ(qgetenv("LC_ALL"), QByteArray("C"));
  TestEnv env{DbAccess::Server};
  velora::testing::DialogScript script;
  const QString folder = env.programFolder() + QStringLiteral("Nómina año 2026");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile::setPermissions(folder, QFile::permissions(env.programFolder()));
  const QString database = folder + QStringLiteral("/Compañía uno.fdb");

  QString output;
  ASSERT_EQ(velora::testing::runVeloraDbfb({database, "--server", "127.0.0.1", "--password", TestEnv::password()},
                                           &output),
            0)
      << output.toStdString();
  ASSERT_TRUE(QFile::exists(database));

  auto main = std::make_unique<TfrmMainVelora>();
  TfrmPassword d;
  script.messages.clear();  // the missing company list, said on opening
  d.edtServidor->setText("127.0.0.1");
  d.edtDB->setText(database);
  d.edtPassword->setText(TestEnv::password());
  d.btnAceptarClick();
  EXPECT_TRUE(d.ConexionValida);
  for (const auto& m : script.messages) ADD_FAILURE() << m.text.toStdString();
}

}  // namespace
