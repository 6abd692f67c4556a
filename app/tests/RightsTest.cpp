// The rights a system user gets, tried as that user through the local
// server: the program's whole database as the rights table grants it, and
// what a user the window no longer knows is left with.
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/Modulos.h"
#include "attendance/PunchEngine.h"
#include "core/Derechos.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/UsuariosSistema.h"
#include "employees/Expedientes.h"
#include "employees/Puestos.h"
#include "platform/IntegerEdit.h"
#include "testing/CoreFixtures.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::EmployeesWorld;
using velora::testing::ServerLogin;
namespace derechos = velora::derechos;

const QDate kLunes(2024, 3, 4);

class ClerkRights : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraModulos();
    ASSERT_TRUE(w.main->ConnectDB());
  }
  void TearDown() override {
    // The administrator again, so the world's teardown drops the clerk.
    LoginUsuario = velora::testing::TestEnv::user();
    PasswordUsuario = velora::testing::TestEnv::password();
  }

  // Makes the clerk in "Usuarios del Sistema", with the given options.
  void makeClerk(bool everyOption) {
    TfrmUsuariosSistema win;
    win.btnNuevoClick();
    win.edLogin->setText(clerk.name());
    win.edNombre->setText("Carla");
    win.edPassword->setText("secreta");
    win.edConfirmar->setText("secreta");
    win.InitOpciones(everyOption);
    win.btnGuardarClick();
    ASSERT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos")) << w.script.texts().join("\n").toStdString();
  }
  // Logs in at the login dialog and connects the main window as that user.
  bool logIn(const QString& login, const QString& password) {
    return w.logIn(login, password) && w.main->ConnectDB();
  }
  // A connection of his own, as that user.
  QSqlDatabase connectAs(const QString& login, const QString& password) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "derechos-" + login);
    db.setHostName(w.env.server());
    db.setPort(w.env.port());
    db.setDatabaseName(w.env.databasePath());
    db.setUserName(login);
    db.setPassword(password);
    db.setConnectOptions("ISC_DPB_LC_CTYPE=UTF8");
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
  }
  QSqlDatabase clerkDb() { return w.main->UniConnection; }

  EmployeesWorld w;
  ServerLogin clerk{w.env, "capturista"};
};

TEST_F(ClerkRights, EveryObjectOfANewDatabaseIsInTheRightsTable) {
  const struct {
    derechos::Objeto objeto;
    const char* sql;
  } kinds[] = {
      {derechos::Objeto::Tabla, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
      {derechos::Objeto::Generador,
       "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
      {derechos::Objeto::Procedimiento,
       "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
  };
  for (const auto& k : kinds) {
    for (const QVariantList& row : w.rows(k.sql)) {
      const QString name = row.value(0).toString();
      bool listed = false;
      for (const derechos::Derecho& d : derechos::TablaDeDerechos())
        listed = listed || (d.objeto == k.objeto && d.nombre.compare(name, Qt::CaseInsensitive) == 0);
      EXPECT_TRUE(listed) << name.toStdString() << " has no row in the rights table (core/Derechos.h)";
    }
  }
}

TEST_F(ClerkRights, AClerkWithEveryOptionSavesAnEmployeeACatalogueRowAndAPunch) {
  velora::testing::AttendanceFixture f(w.db());
  velora::testing::AttendanceFixture::standard(f, kLunes);
  makeClerk(true);
  ASSERT_TRUE(logIn(clerk.name(), "secreta"));
  ASSERT_EQ(LoginUsuario.toUpper(), clerk.serverName());

  {
    TfrmExpedientes win;
    win.edClaveEmpleado->setText("7");
    QTest::keyClick(win.edClaveEmpleado, Qt::Key_Return);
    win.edNombre->setText("Luis");
    win.edApellidoPaterno->setText("Ríos");
    win.dtFechaDeNacimiento->setDate(QDate(1990, 2, 1));
    w.script.messages.clear();
    QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
    EXPECT_EQ(w.script.texts(), QStringList("El registro ha sido Añadido"));
  }
  EXPECT_EQ(w.value("SELECT UserNameAlta FROM Empleados WHERE ClaveEmpleado = 7").toString().toUpper(),
            clerk.serverName());

  {
    TfraPuestos win;
    win.btnNuevoClick();
    win.edDescripcion->setText("Cajero");
    w.script.messages.clear();
    win.btnGuardarClick();
    EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("\n").toStdString();
  }
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Puestos WHERE DescripcionPuesto = 'Cajero'").toInt(), 1);

  // The punch draws NumChecada and NumAsistencia from their generators.
  TContextoChecada contexto;
  contexto.Conexion = clerkDb();
  EXPECT_TRUE(RegistraChecada(contexto, 1, TRecordTerminal::RegistroManual(), OrigenOtro,
                              QDateTime(kLunes, QTime(8, 0))));
  EXPECT_EQ(velora::testing::readChecadas(w.db(), 1).size(), 1u);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Asistencia WHERE ClaveEmpleado = 1").toInt(), 1);
  // So does a pay period.
  QSqlQuery q(clerkDb());
  EXPECT_TRUE(q.exec("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES "
                     "(GEN_ID(ID_Periodo, 1), CURRENT_DATE, CURRENT_DATE, 0, 1)"))
      << q.lastError().text().toStdString();
  // He reads his own rights and cannot widen them.
  EXPECT_TRUE(q.exec("SELECT Accesos FROM UsuariosSistema"));
  EXPECT_FALSE(q.exec("UPDATE UsuariosSistema SET Accesos = ''"));
}

TEST_F(ClerkRights, ADeletedUsersRightsDoNotPassToANewAccountOfHisName) {
  makeClerk(true);
  {
    TfrmUsuariosSistema win;
    win.TraeUsuario(clerk.name());
    w.script.answer(QMessageBox::Yes);
    win.btnSuprimirClick();
    ASSERT_EQ(w.script.texts().last(), QString("Usuario suprimido"));
  }
  EXPECT_FALSE(clerk.exists());
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '" + clerk.serverName() + "'").toInt(), 0);

  // An account of the same name made outside the program: the menu offers
  // him nothing and the database refuses him.
  w.exec("CREATE USER " + clerk.name() + " PASSWORD 'otra'");
  LoginUsuario = clerk.name();
  w.main->TraeUsuario(clerk.name());
  w.script.messages.clear();
  EXPECT_FALSE(w.main->TraeAcceso(1));
  {
    QSqlQuery q(connectAs(clerk.name(), "otra"));
    EXPECT_FALSE(q.exec("SELECT COUNT(*) FROM Empleados"));
    EXPECT_FALSE(q.exec("INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (GEN_ID(NumChecada, 1), 1, "
                        "CURRENT_TIMESTAMP)"));
  }
  QSqlDatabase::database("derechos-" + clerk.name(), false).close();
  QSqlDatabase::removeDatabase("derechos-" + clerk.name());
}

}  // namespace
