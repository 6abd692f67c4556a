// The schema upgrade after a login, each case on its own database through
// the local server.
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

#include "core/Esquema.h"
#include "core/MainVelora.h"
#include "core/Password.h"
#include "testing/CoreFixtures.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

namespace {

using velora::testing::DbAccess;
using velora::testing::endStatusOf;
using velora::testing::TestEnv;

// Tables passed to ServerUser for a login other than SYSDBA. They let that login get as far as the
// first missing column of PlanAsistenciaMaestro; the punch key test appends three more tables to
// reach its own step.
const QStringList kGranted{"UsuariosSistema", "Empresa", "Fechas", "Empleados", "Horarios", "PlanAsistenciaMaestro"};

// Drives the real login dialog against a real main window, then inspects the outcome from the side
// through env.database(): catalogue tables, row counts, message boxes, the log and the ini. A test
// first bends the database into the wanted state, then calls login(), then looks.
class UpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // PuertoDB lives outside the fixture, so a value set by an earlier test would carry over into
    // this one.
    PuertoDB = 0;
    // The ini and the companies' database are in place before the main window is constructed.
    env.writeIni(velora::testing::FirebirdIni(env));
    velora::testing::MakeEmpresasDb();
    main = std::make_unique<TfrmMainVelora>();
  }
  void TearDown() override {
    // The dialog goes before the main window, the reverse of the order they were made in.
    dialog.reset();
    main.reset();
  }

  // One login as the dialog does it; the status when it ended the program.
  std::optional<int> login(const QString& user = TestEnv::user(), const QString& password = TestEnv::password()) {
    env.closeConnections();  // no metadata of the fixture's connection stays in use
    // Each login gets a new dialog. The previous one is destroyed by this assignment, so dialog->
    // in a test refers to the latest login.
    dialog = std::make_unique<TfrmPassword>();
    dialog->edtUsuario->setText(user);
    dialog->edtPassword->setText(password);
    return endStatusOf([this] { dialog->btnAceptarClick(); });
  }

  // A failed statement is recorded with its SQL and the server's reason, but the test runs on,
  // since a function that returns a value cannot use ASSERT. The query then yields no row, which
  // count() turns into -1.
  QSqlQuery query(const QString& sql) {
    QSqlQuery q(env.database());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
  }
  void exec(const QString& sql) { query(sql); }
  // Gives the first value of the first row, so it also serves for reading a single field. No row
  // gives -1, which cannot be mistaken for a count of 0.
  int count(const QString& sql) {
    QSqlQuery q = query(sql);
    return q.next() ? q.value(0).toInt() : -1;
  }
  bool hasTable(const QString& table) {
    // The catalogue holds unquoted names in upper case, hence toUpper(). The name is pasted into
    // the SQL, so pass plain table names only.
    return count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + table.toUpper() + "'") == 1;
  }
  // Type, null flag and default of a column, "" when missing.
  QString column(const QString& table, const QString& field) {
    // A column's type sits in its domain (RDB$FIELDS), its null flag and usually its default in
    // RDB$RELATION_FIELDS; the column's own default wins over the domain's. The default source is
    // a text blob, so it is cast to be trimmed and compared.
    QSqlQuery q = query(
        "SELECT f.RDB$FIELD_TYPE, COALESCE(rf.RDB$NULL_FLAG, 0), "
        "TRIM(CAST(COALESCE(rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE) AS VARCHAR(100))) "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "WHERE rf.RDB$RELATION_NAME = '" + table.toUpper() + "' AND rf.RDB$FIELD_NAME = '" + field.toUpper() + "'");
    if (!q.next()) return {};
    // A NOT NULL smallint with default 0 reads "7 1 DEFAULT 0". Without a default the third part
    // is empty and the blank before it stays: "7 1 ".
    return QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toString().toUpper());
  }
  // Every user column of the database, so that a second pass can be seen
  // to change nothing.
  QStringList schema() {
    // Position and domain name are part of each row, so a column dropped and added again shows up
    // even if its type is the same. The order by text makes two snapshots comparable as lists.
    // Defaults are not included.
    QSqlQuery q = query(
        "SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) || ' ' || rf.RDB$FIELD_POSITION || ' ' || "
        "TRIM(rf.RDB$FIELD_SOURCE) || ' ' || COALESCE(rf.RDB$NULL_FLAG, 0) "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    QStringList rows;
    while (q.next()) rows << q.value(0).toString();
    return rows;
  }
  QString log() const { return velora::testing::LogText(env); }
  // An ini that cannot be opened reads as empty bytes.
  QByteArray iniBytes() const {
    QFile f(env.programFolder() + "Velora.ini");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Declared first so that it is destroyed last, after the dialog, the window and the script.
  TestEnv env{DbAccess::Server};
  velora::testing::DialogScript script;
  std::unique_ptr<TfrmMainVelora> main;
  std::unique_ptr<TfrmPassword> dialog;
};

// Field type codes of the server's catalogue.
constexpr int kSmallint = 7, kInteger = 8, kDate = 12, kTimestamp = 35, kVarchar = 37, kBlob = 261;

TEST_F(UpgradeTest, AnOldDatabaseIsBroughtUpToDateOnceAsSysdba) {
  velora::testing::MakeOldDatabase(env.database(), QDate(2016, 1, 1));
  // Shows that the database really starts out old; otherwise the checks after the login would
  // prove nothing.
  ASSERT_FALSE(hasTable("Reportes"));
  // No end status means the login carried on. All that follows depends on it, hence ASSERT.
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_TRUE(script.messages.empty()) << script.texts().join(" / ").toStdString();
  EXPECT_TRUE(dialog->ConexionValida);

  for (const char* table : {"Reportes", "ChecadasRep", "ReprocesoPendiente", "GrupoCalendario"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(hasTable(table));
    // The catalogue keeps one row per privilege, so select, insert, update, delete and references
    // make five for PUBLIC.
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'PUBLIC' AND "
                                   "RDB$RELATION_NAME = '%1'")
                        .arg(QString(table).toUpper())),
              5);
  }
  // Goes from the constraint to the index behind it and lists that index's fields in key order, so
  // a key of two columns compares as CLAVEPLAN, ID and not the other way round. A table without a
  // primary key gives an empty list.
  const auto primaryKey = [this](const QString& table) {
    QSqlQuery q = query(
        "SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c "
        "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
        "WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.RDB$RELATION_NAME = '" + table.toUpper() +
        "' ORDER BY s.RDB$FIELD_POSITION");
    QStringList fields;
    while (q.next()) fields << q.value(0).toString();
    return fields;
  };
  EXPECT_EQ(primaryKey("ChecadasRep"), QStringList({"NUMCHECADA"}));
  EXPECT_EQ(primaryKey("ReprocesoPendiente"), QStringList({"CLAVEEMPLEADO"}));
  EXPECT_EQ(primaryKey("GrupoCalendario"), QStringList({"CLAVEPLAN", "ID"}));
  EXPECT_TRUE(primaryKey("Reportes").isEmpty());

  const struct {
    const char *table, *field;
    QString expected;
  } columns[] = {
      {"Reportes", "ClaveReporte", QString("%1 1 ").arg(kSmallint)},
      {"Reportes", "Reporte", QString("%1 0 ").arg(kBlob)},
      {"ChecadasRep", "Status", QString("%1 1 DEFAULT 0").arg(kInteger)},
      {"ChecadasRep", "Fecha", QString("%1 0 DEFAULT CURRENT_TIMESTAMP").arg(kTimestamp)},
      {"ChecadasRep", "IP", QString("%1 1 DEFAULT ''").arg(kVarchar)},
      {"GrupoCalendario", "Fecha", QString("%1 1 DEFAULT 'NOW'").arg(kDate)},
      {"PlanAsistenciaMaestro", "DeteccionAutomatica", QString("%1 1 DEFAULT 0").arg(kInteger)},
      {"Empleados", "PagoPorHora", QString("%1 1 DEFAULT 0").arg(kSmallint)},
      {"Horarios", "HorarioDeComidaAbierto", QString("%1 1 DEFAULT 0").arg(kSmallint)},
      {"Horarios", "HorarioDeComidaAbiertoHora", QString("%1 1 DEFAULT 1").arg(kSmallint)},
      {"Horarios", "HorarioDeComidaAbiertoMinutos", QString("%1 1 DEFAULT 0").arg(kSmallint)},
  };
  // column() returns the default in upper case, so the expected texts are in upper case too.
  for (const auto& c : columns) EXPECT_EQ(column(c.table, c.field), c.expected) << c.table << "." << c.field;
  // Only three columns of ChecadasRep are compared above; the total catches a missing or extra one
  // among the rest.
  EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CHECADASREP'"), 17);

  const QStringList after = schema();
  // A new main window, so that the second pass starts without anything the first one remembered.
  main.reset();
  main = std::make_unique<TfrmMainVelora>();
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_EQ(schema(), after);
  // The list was not cleared in between, so this covers both logins.
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(UpgradeTest, AFreshDatabaseNeedsNoChange) {
  const QStringList before = schema();
  const int dates = count("SELECT COUNT(*) FROM Fechas");
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_EQ(schema(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Fechas"), dates);
  // Checks the new database itself, not the login: its calendar must reach about ten years ahead
  // of today.
  EXPECT_GT(count("SELECT COUNT(*) FROM Fechas WHERE Fecha > CURRENT_DATE + 3650"), 0) << "Fechas ends too soon";
  EXPECT_TRUE(script.messages.empty());
  EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

TEST_F(UpgradeTest, ADatabaseWithoutPersonnelFileIsRefused) {
  velora::testing::MakeOldDatabase(env.database());
  exec("DROP TABLE DatosPersonales");
  // Taken before the login, to show below that a refused login leaves the ini byte for byte as it
  // was.
  const QByteArray ini = iniBytes();
  EXPECT_EQ(login(), 1);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, QString("La base de datos es incompatible con esta versión de Velora, use "
                                             "VeloraDBFB para generar una DB válida."));
  EXPECT_EQ(script.messages[0].caption, QString("Velora"));
  EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Information);
  // The upgrade runs in steps and keeps what it has done: these two tables are made before the
  // personnel check ends the program, GrupoCalendario would come after it.
  EXPECT_TRUE(hasTable("Reportes"));
  EXPECT_TRUE(hasTable("ChecadasRep"));
  EXPECT_FALSE(hasTable("GrupoCalendario"));
  EXPECT_EQ(iniBytes(), ini);
}

TEST_F(UpgradeTest, EachMissingColumnIsAddedOnItsOwn) {
  // A database where an earlier pass added GrupoCalendario and only the
  // first open-lunch column.
  exec("ALTER TABLE PlanAsistenciaMaestro DROP DeteccionAutomatica");
  // HorarioDeComidaAbierto stays. An upgrade that took this first column as proof of all three
  // would leave the other two out.
  exec("ALTER TABLE Horarios DROP HorarioDeComidaAbiertoHora, DROP HorarioDeComidaAbiertoMinutos");
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(column("PlanAsistenciaMaestro", "DeteccionAutomatica"), QString("%1 1 DEFAULT 0").arg(kInteger));
  EXPECT_EQ(column("Horarios", "HorarioDeComidaAbiertoHora"), QString("%1 1 DEFAULT 1").arg(kSmallint));
  EXPECT_EQ(column("Horarios", "HorarioDeComidaAbiertoMinutos"), QString("%1 1 DEFAULT 0").arg(kSmallint));
}

TEST_F(UpgradeTest, AUserWhoMayNotChangeTablesIsToldToLogInAsSysdba) {
  velora::testing::MakeOldDatabase(env.database());
  velora::testing::ServerUser user(env, kGranted);
  EXPECT_EQ(login(user.name(), user.password()), 1);
  ASSERT_FALSE(script.messages.empty());
  // The last box is the one that ends the program; others may come before it.
  const auto& box = script.messages.back();
  EXPECT_TRUE(box.text.startsWith(
      "Error: Ingrese como SYSDBA.\n\r\n\rTabla: PlanAsistenciaMaestro  Campo: DeteccionAutomatica\n\r\n\r"))
      << box.text.toStdString();
  EXPECT_GT(box.text.size(), 90);  // the server's own reason follows
  EXPECT_EQ(box.caption, QString("Velora 3"));
  EXPECT_EQ(box.icon, velora::ui::Icon::Error);
  // An empty text means the column is still missing: the failed change left nothing behind.
  EXPECT_EQ(column("PlanAsistenciaMaestro", "DeteccionAutomatica"), QString());
}

// Punches as a database made before the unique punch key may hold them.
class PunchKeyUpgrade : public UpgradeTest {
 protected:
  void SetUp() override {
    UpgradeTest::SetUp();
    // The unique index has to go first, or the server would refuse the second of the two punches
    // below.
    exec("DROP INDEX IX_Checadas_Fecha");
    // Two punches of employee 7 at the same second that differ only in TipoChecada. The generator
    // rises, so type 0 gets the lower NumChecada and counts as the first stored.
    for (int tipo : {0, 3})
      exec(QStringLiteral("INSERT INTO Checadas (NumChecada, ID, Fecha, TipoChecada) VALUES (GEN_ID(NumChecada, 1), 7, "
                          "'2024-03-04 08:00:05', %1)")
               .arg(tipo));
  }
  bool hasPunchKey() {
    // A plain index of the same name does not count; it must be unique.
    return count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CHECADAS_FECHA' AND RDB$UNIQUE_FLAG = 1") == 1;
  }
};

TEST_F(PunchKeyUpgrade, AnOlderDatabaseGetsTheUniquePunchKeyWithItsDuplicatesLogged) {
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_TRUE(script.messages.empty()) << script.texts().join(" / ").toStdString();
  EXPECT_TRUE(hasPunchKey());
  EXPECT_EQ(count("SELECT COUNT(*) FROM Checadas WHERE ID = 7"), 1);
  // count() reads the field of the one row left here: 0 is the first punch, 3 would be the second.
  EXPECT_EQ(count("SELECT TipoChecada FROM Checadas WHERE ID = 7"), 0) << "the first stored stays";
  // Exactly one removal is logged. The text stops before the NumChecada value because that comes
  // from the generator.
  EXPECT_EQ(log().count("|Actualiza DB|Checada duplicada eliminada|Empleado: 7 Fecha: 2024/03/04 08:00:05.000 "
                        "NumChecada: "),
            1)
      << log().toStdString();
  EXPECT_TRUE(log().contains("TipoChecada: 3"));
  // A second login finds nothing to do.
  const QString first = log();
  // Closes the connection so that the next login has to connect again and goes through the checks
  // once more.
  main->UniConnection.close();
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_EQ(log(), first);
}

TEST_F(PunchKeyUpgrade, AUserWhoMayNotChangeTablesIsToldAndNothingIsChanged) {
  QStringList tablas = kGranted;
  // Rights on the punch tables let this user get as far as the key itself, where only the right to
  // change the table is lacking.
  tablas << "Checadas" << "Asistencia" << "TipoChecada";
  velora::testing::ServerUser user(env, tablas);
  // Unlike a missing column, a missing punch key does not end the program: the user is told and
  // the login goes on.
  ASSERT_EQ(login(user.name(), user.password()), std::nullopt);
  ASSERT_EQ(script.messages.size(), 1u) << script.texts().join(" / ").toStdString();
  EXPECT_TRUE(script.messages[0].text.startsWith(
      QString::fromUtf8("No se pudo agregar la llave única de la tabla Checadas; la base de datos queda como estaba. "
                        "Ingrese como SYSDBA.")));
  EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Error);
  EXPECT_FALSE(hasPunchKey());
  // Both punches are still there. Removing the duplicate without getting the key would lose data
  // for nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Checadas WHERE ID = 7"), 2);
  EXPECT_TRUE(log().contains("|Actualiza DB|Error al agregar la llave única de Checadas|Error: |")) << log().toStdString();
  EXPECT_FALSE(log().contains("duplicada eliminada"));
}

TEST_F(UpgradeTest, PunchStatesAreNamedInNewDatabasesAndInEmptiedTablesOnly) {
  QStringList seeded;
  // Builds "code name" texts in the order of TiposDeChecada(), which must be ascending to match
  // the ORDER BY in names().
  for (const auto& [code, name] : esquema::TiposDeChecada()) seeded << QString::number(code) + ' ' + name;
  const auto names = [this] {
    QStringList out;
    QSqlQuery q = query("SELECT TipoChecada, DescripcionTipoChecada FROM TipoChecada ORDER BY 1");
    while (q.next()) out << q.value(0).toString() + ' ' + q.value(1).toString();
    return out;
  };
  EXPECT_EQ(names(), seeded);
  exec("DELETE FROM TipoChecada");
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_EQ(names(), seeded);
  // Names the function-key window wrote are kept.
  exec("DELETE FROM TipoChecada WHERE TipoChecada > 0");
  // One row is left, code 0 with a changed name. The table is not empty, so the login must neither
  // rename it nor bring back the other codes.
  exec("UPDATE TipoChecada SET DescripcionTipoChecada = 'F1 Llegada'");
  main->UniConnection.close();
  ASSERT_EQ(login(), std::nullopt);
  EXPECT_EQ(names(), QStringList("0 F1 Llegada"));
}

TEST_F(UpgradeTest, FechasIsBackFilledFromTheStartOf2016) {
  // Only a table that starts after 2016 is filled. 2016 is a leap year, so a start on 2017-01-01
  // adds 366 days; a start within 2016 adds none, even though January to June are missing, and an
  // empty table stays empty.
  const struct {
    const char* name;
    std::optional<QDate> earliest;
    int added;
  } cases[] = {
      {"earliest 2017-01-01", QDate(2017, 1, 1), 366},
      {"earliest 2016-07-01", QDate(2016, 7, 1), 0},
      {"empty table", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velora::testing::SetEarliestFecha(env.database(), c.earliest);
    const int before = count("SELECT COUNT(*) FROM Fechas");
    main->UniConnection.close();
    ASSERT_EQ(login(), std::nullopt);
    // Compares the difference, so the size of the calendar does not matter.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Fechas") - before, c.added);
    if (c.added > 0) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM Fechas WHERE Fecha BETWEEN '2016-01-01' AND '2016-12-31'"), 366);
      // The fill stops the day before the earliest date already stored, so that date is not
      // entered twice.
      EXPECT_EQ(count("SELECT COUNT(*) FROM Fechas WHERE Fecha = '2017-01-01'"), 1);
    }
  }
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(UpgradeTest, AFailedBackFillInsertsNothingAndTheLoginGoesOn) {
  velora::testing::SetEarliestFecha(env.database(), QDate(2017, 1, 1));
  env.failNextWrite("Fechas");
  ASSERT_EQ(login(), std::nullopt);
  // No day of 2016 remains, so a fill that breaks off leaves no part of itself.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Fechas WHERE Fecha < '2017-01-01'"), 0);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_TRUE(script.messages[0].text.startsWith("Error al actualizar fechas: ")) << script.messages[0].text.toStdString();
  EXPECT_EQ(script.messages[0].caption, QString("VeloraDB"));
  EXPECT_TRUE(log().contains("|Velora|Error al insertar las fechas|Error: |")) << log().toStdString();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // The login still writes the ini at its end, after the failed fill.
  EXPECT_TRUE(iniBytes().contains("GP=1"));
}

TEST_F(UpgradeTest, AnUnreadableFechasReachesTheGeneralErrorDisplay) {
  exec("DROP TABLE Fechas");
  // Lets go of the connection that dropped the table, as login() would have done; this test does
  // not use login() because the handler must not be called directly.
  env.closeConnections();
  const QByteArray ini = iniBytes();
  dialog = std::make_unique<TfrmPassword>();
  dialog->edtPassword->setText(TestEnv::password());
  // As a click would: the handler runs from the event loop.
  QMetaObject::invokeMethod(dialog.get(), "btnAceptarClick", Qt::QueuedConnection);
  // Delivers the queued call, so an error leaving the handler passes through Qt's event dispatch
  // instead of reaching the test.
  QCoreApplication::processEvents();
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].icon, velora::ui::Icon::Error);
  EXPECT_TRUE(script.messages[0].text.contains("FECHAS")) << script.messages[0].text.toStdString();
  // The error stops the login halfway: the dialog is not accepted and the ini is not written.
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(iniBytes(), ini);
}

}  // namespace
