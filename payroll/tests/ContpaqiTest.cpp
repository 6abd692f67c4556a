// The second payroll product's window: its modes and options, the movement
// calculation and file on a test database, and the connection and imports
// through ODBC on an SQLite stand-in of the product's database.
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QCheckBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "employees/FiltroEmpleado.h"
#include "payroll/ContPAQi.h"
#include "payroll/DatosContPAQi.h"
#include "payroll/EmpleadosNomina.h"
#include "payroll/Registro.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/payroll/ContpaqiStandIn.h"

namespace velora::testing {
namespace {

// Holds a test world with its database and at most one window opened by abre. TearDown deletes the
// window ahead of the members, so it goes before the database it works on. w is a QPointer and
// turns null when the window deletes itself, which makes the later delete a no-op.
class ContpaqiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(world.main->ConnectDB()); }
  void TearDown() override { delete w.data(); }

  TfrmContPAQiNominas* abre() {
    delete w.data();
    w = new TfrmContPAQiNominas;
    return w;
  }
  QStringList rows(const QString& sql) {
    QStringList out;
    for (const QVariantList& row : world.rows(sql)) {
      QStringList cells;
      // Dates are cut to the minute and a NULL becomes an empty cell, so a department without its
      // last two columns reads 6|Ventas||.
      for (const QVariant& v : row) cells << (v.typeId() == QMetaType::QDateTime
                                                  ? v.toDateTime().toString("yyyy-MM-dd HH:mm")
                                                  : v.toString());
      out << cells.join('|');
    }
    return out;
  }
  // The movement grid as "key day code value description".
  QStringList movimientos() {
    // Read from the grid's model in its own order, so the row order is checked too. Blanks around
    // a code are kept; the trim only takes the space left by an empty description.
    QStringList out;
    const grid::GridModel& m = w->gcIncidencias->model();
    for (int i = 0; i < m.count(); ++i)
      out << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(m.value(i, "ClaveEmpleado").toString(), m.value(i, "Fecha").toDate().toString("dd"),
                      m.value(i, "ClaveIncidencia").toString())
                 .arg(m.value(i, "Valor").toDouble(), 0, 'f', 2)
                 .arg(m.value(i, "Incidencia").toString())
                 .trimmed();
    return out;
  }

  EmployeesWorld world;
  QPointer<TfrmContPAQiNominas> w;
};

// Follows the ribbon's path: the window class is registered by name, the command is found by its
// handler, and Ejecuta creates the window, which is then looked up by that same name.
TEST_F(ContpaqiTest, OpensFromTheRibbonInExportMode) {
  RegistraVentanasNomina();
  const launcher::Command* command = launcher::commandByHandler("btniNominasClick");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->option, 52);
  world.main->Ejecuta(*command);
  w = qobject_cast<TfrmContPAQiNominas*>(world.main->ventana("TfrmContPAQiNominas"));
  ASSERT_NE(w, nullptr);
  world.main->Ejecuta(*command);  // one instance
  EXPECT_EQ(world.main->ventanasAbiertas(), 1);
  EXPECT_EQ(w->windowTitle(), "iNóminas");

  QTabWidget* p = w->PageControl;
  // In page order: the first two belong to the export mode and the other five to the import mode.
  const QStringList tabs{"Empleados",          "Exportar Incidencias",   "Base de Datos",  "Importar Empleados",
                         "Importar Departamentos", "Importar Puestos", "Incidencias"};
  // Pages are hidden, not removed, so their indexes hold in both modes and the import pages start
  // at 2.
  const auto visibles = [p] {
    QStringList out;
    for (int i = 0; i < p->count(); ++i)
      if (p->isTabVisible(i)) out << p->tabText(i);
    return out;
  };
  ASSERT_EQ(p->count(), 7);
  EXPECT_EQ(visibles(), tabs.mid(0, 2));
  EXPECT_EQ(p->currentIndex(), 0);
  // isHidden tells whether the widget itself was hidden, whatever the state of its parents;
  // isVisible would be false for any child of a window not shown.
  EXPECT_TRUE(w->lblDBConexion->isHidden());
  EXPECT_EQ(w->lblDBConexion->text(), "Sin conexión");
  EXPECT_TRUE(w->lblArchivo->text().isEmpty());
  EXPECT_EQ(w->tsEmpleados->gcEmpleados->model().count(), 0);  // nothing read at creation

  // The options' defaults.
  EXPECT_EQ(w->dtFechaINI->date(), QDate(2024, 5, 20));
  EXPECT_EQ(w->dtFechaFIN->date(), QDate(2024, 5, 20));
  EXPECT_EQ(w->cbTipoDeNomina->currentText(), "Semanal");
  EXPECT_EQ(w->edPeriodo->value(), 1);
  EXPECT_TRUE(w->cbReferencia->isChecked());
  // The five exports, each with the box that holds its code, are written as a sign for the tick
  // plus the code, so one comparison covers both. Days worked are off but already have a code.
  const std::pair<QCheckBox*, QLineEdit*> codigos[] = {{w->cbExportarFaltasPorAusentismo, w->edAusentismo},
                                                       {w->cbExportarRetardos, w->edRetardos},
                                                       {w->cbExportarDiasTrabajados, w->edDiasTrabajados},
                                                       {w->cbExportarHorasExtrasDobles, w->edClaveTiempoExtraDoble},
                                                       {w->cbExportarHorasExtrasTriples, w->edClaveTiempoExtraTriple}};
  QStringList valores;
  for (const auto& [caja, codigo] : codigos) valores << QString(caja->isChecked() ? "+" : "-") + codigo->text();
  EXPECT_EQ(valores, QStringList({"+FINJ", "+RET", "-TRAB", "+HE1", "+HE2"}));
  EXPECT_EQ(w->edHorasExtras->value(), 9);
  EXPECT_TRUE(w->rbParteFraccionaria->isChecked());
  // With fractions off the values are hours.minutes: 25 minutes late come out as 0.25 and not as
  // 0.4167.
  EXPECT_FALSE(w->cbFraccionesDecimales->isChecked());
  EXPECT_FALSE(w->cbExportarIncidenciasVarias->isChecked());
  EXPECT_EQ(w->edTablaEmpleados->text(), "NOM10001");
  EXPECT_EQ(w->edTablaIncidencias->text(), "NOM10022");
  QStringList captions;
  for (const grid::GridColumn& c : w->gcIncidencias->columns()) captions << c.caption;
  EXPECT_EQ(captions, QStringList({"Clave Empleado", "Nombre ", "Fecha ", "Clave Incidencia", "Incidencia ", "Valor ",
                                   "Referencia "}));
  EXPECT_FALSE(w->gcIncidencias->userSort());

  // Triple overtime goes with double.
  w->cbExportarHorasExtrasDobles->setChecked(false);
  EXPECT_FALSE(w->cbExportarHorasExtrasTriples->isChecked());
  w->cbExportarHorasExtrasTriples->setChecked(true);
  EXPECT_TRUE(w->cbExportarHorasExtrasDobles->isChecked());

  w->cbExportaImporta->setCurrentIndex(1);
  EXPECT_EQ(visibles(), tabs.mid(2));
  // The current page was one that has just been hidden, so the window has to move to the first
  // page of the new mode.
  EXPECT_EQ(p->currentIndex(), 2);
  EXPECT_FALSE(w->lblDBConexion->isHidden());
  w->cbExportaImporta->setCurrentIndex(0);
  EXPECT_EQ(visibles(), tabs.mid(0, 2));
  EXPECT_TRUE(w->lblDBConexion->isHidden());
}

// ---- Calculation and file ---------------------------------------------------------

class ContpaqiCalculoTest : public ContpaqiTest {
 protected:
  // Employees 1 and 2 on plan 1 (a Normal shift every day of May 2024),
  // employee 3 on leave; the week of Monday 13 May, today the 20th.
  void SetUp() override {
    ContpaqiTest::SetUp();
    AttendanceFixture f(world.db());
    // The plan covers the whole month, so a planned day without an attendance row can be told as
    // an absence.
    f.shift({}).plan(1).planDays(1, {2024, 5, 1}, {2024, 5, 31}, 1);
    f.employee({.clave = 1, .nombre = "Ana", .apellidoPaterno = "Peña", .apellidoMaterno = "Ruiz"});
    f.employee({.clave = 2, .nombre = "Luis", .apellidoPaterno = "Mora", .apellidoMaterno = "Sol"});
    f.employee({.clave = 3, .nombre = "Eva", .apellidoPaterno = "Baja", .apellidoMaterno = "X"});
    // Status 2 takes employee 3 out of the calculation, which is why a filter on that key finds
    // nothing.
    world.exec("Update Empleados Set Status = 2 Where ClaveEmpleado = 3");
    world.exec("Update Empleados Set Referencia = 'A1' Where ClaveEmpleado = 1");
    world.exec("Update Empleados Set Referencia = 'L2' Where ClaveEmpleado = 2");
    f.incidenceType({.clave = 20, .tipo = 3, .descripcion = "Retardo", .corta = "RET"});
    // Employee 2 worked the whole week; employee 1 every day but
    // Wednesday, late on Tuesday, with authorised overtime on Monday.
    for (int d = 13; d <= 19; ++d) {
      const QDate fecha(2024, 5, d);
      DayRowSpec dos(2, fecha);
      dos.registroEntrada = QTime(8, 0);
      dos.registroSalida = QTime(17, 0);
      f.dayRow(dos);
      // Leaving out the row, rather than writing one without punches, is what makes Wednesday an
      // absence.
      if (d == 15) continue;
      DayRowSpec uno(1, fecha);
      uno.registroEntrada = QTime(8, 0);
      uno.registroSalida = QTime(17, 0);
      // 600 minutes are 10 hours: 9 double and 1 triple. The 25 minutes late on Tuesday become
      // 0.25.
      uno.tiempoExtraAutorizado = d == 13 ? 600 : 0;
      uno.retardo = d == 14 ? 25 : 0;
      f.dayRow(uno);
    }
    abre();
    w->dtFechaINI->setDate({2024, 5, 13});
    w->dtFechaFIN->setDate({2024, 5, 19});
  }
  QString archivo(const QString& nombre) { return world.env.programFolder() + nombre; }
};

// Runs the calculation from its button four times on one window. Range, options and filter stay in
// force from one click to the next, so each step builds on the one before.
TEST_F(ContpaqiCalculoTest, MovementsOfTheRange) {
  w->btnCalcularIncidencias->click();
  // Incidence 20's short text is "RET": lateness rows take its description;
  // the other codes have none in the catalogue.
  EXPECT_EQ(movimientos(), QStringList({"1 13 HE2 1.00", "1 13 HE1 9.00", "1 14 RET 0.25 Retardo", "1 15 FINJ 1.00"}));
  const grid::GridModel& m = w->gcIncidencias->model();
  EXPECT_EQ(m.value(0, "Nombre").toString(), "Ana Peña Ruiz");
  EXPECT_EQ(m.value(0, "Referencia").toString(), "A1");
  EXPECT_EQ(w->gcIncidencias->cellText(0, 2), "13/05/2024");
  EXPECT_EQ(w->gcIncidencias->focusedRecord(), 0);

  // The range ends with its last day: Wednesday's absence is not part of
  // 13-14.
  w->dtFechaFIN->setDate({2024, 5, 14});
  w->cbExportarDiasTrabajados->setChecked(true);
  // The code reaches the grid with its blanks, and with no catalogue entry of that name the row
  // loses its description.
  w->edRetardos->setText(" XR ");
  w->btnCalcularIncidencias->click();
  EXPECT_EQ(movimientos(), QStringList({"1 13 HE2 1.00", "1 13 HE1 9.00", "1 13 TRAB 1.00", "1 14 TRAB 1.00",
                                        "1 14  XR  0.25", "2 13 TRAB 1.00", "2 14 TRAB 1.00"}));
  // The filter of the employee tab holds here too.
  w->tsEmpleados->filtro.fClaveEmpleado = 2;
  w->btnCalcularIncidencias->click();
  EXPECT_EQ(movimientos(), QStringList({"2 13 TRAB 1.00", "2 14 TRAB 1.00"}));

  // Nothing to process: its message, an empty grid.
  w->tsEmpleados->filtro.fClaveEmpleado = 3;
  w->btnCalcularIncidencias->click();
  // The one message of the test: the three earlier calculations raised none.
  EXPECT_EQ(world.script.texts(), QStringList({"¡No hay registros que procesar!"}));
  EXPECT_EQ(w->gcIncidencias->model().count(), 0);
}

// Runs the day query itself, with no window, to check the status it gives each day.
TEST_F(ContpaqiCalculoTest, DayStatusAgainstToday) {
  // Employee 1 from Friday 17 to Tuesday 21 (today is Monday 20):
  // missed, complete, without exit, today without entry, tomorrow;
  // employee 2 punched in today, and rested on Friday.
  world.exec("Delete From Asistencia");
  AttendanceFixture f(world.db());
  ShiftSpec descanso;
  descanso.clave = descanso.tipo = 3;
  f.shift(descanso);
  DayRowSpec sabado(1, {2024, 5, 18});
  sabado.registroEntrada = QTime(8, 0);
  sabado.registroSalida = QTime(17, 0);
  // An entry with no exit: on a past day this is a missing exit punch, while the same kind of row
  // on the 20th reads as still working.
  DayRowSpec domingo(1, {2024, 5, 19});
  domingo.registroEntrada = QTime(8, 0);
  DayRowSpec hoy(2, {2024, 5, 20});
  hoy.registroEntrada = QTime(8, 0);
  f.dayRow(sabado).dayRow(domingo).dayRow(hoy).dayRow(DayRowSpec(2, {2024, 5, 17}, 3, 3));
  QSqlQuery q(ConexionPrincipal());
  employees::EmployeeFilter filtro;
  // The filter's conditions are part of the SQL text and its values are bound by Asigna, so the
  // prepare comes first and both calls use the same filtro.
  ASSERT_TRUE(q.prepare(payroll::contpaqi::ConsultaDias(filtro.Condiciones("E."))));
  q.bindValue(":FechaINI", QDateTime(QDate(2024, 5, 17), QTime(0, 0)));
  q.bindValue(":FechaFIN", QDateTime(QDate(2024, 5, 21), QTime(23, 59)));
  // Today is a parameter of the query, which lets the test place it in the middle of the range.
  q.bindValue(":Hoy", QDate(2024, 5, 20));
  filtro.Asigna(q);
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  QStringList estados;
  while (q.next())
    estados << QStringLiteral("%1@%2 %3").arg(q.value("ClaveEmpleado").toInt()).arg(q.value("Fecha").toDate().day())
                   .arg(q.value("StatusAsistencia").toString());
  // Latest employee and day first, the order CalculaMovimientos is fed in. Days with no attendance
  // row still appear: Falta in the past, Aun no ha checado today and Próximo after it. The rest
  // day reads as a question mark, not as an absence.
  EXPECT_EQ(estados, QStringList({"2@21 Próximo", "2@20 Laborando", "2@19 Falta", "2@18 Falta", "2@17 ?",
                                  "1@21 Próximo", "1@20 Aun no ha checado", "1@19 No ha checado su salida",
                                  "1@18 Asistencia", "1@17 Falta"}));
}

TEST_F(ContpaqiCalculoTest, MovementFile) {
  // Nothing calculated yet.
  w->btnGeneraIncidcenias->click();
  EXPECT_EQ(world.script.texts(), QStringList({"Calcule primero las incidencias para preparar la exportación"}));
  EXPECT_TRUE(world.script.fileDialogs.empty());

  w->btnCalcularIncidencias->click();
  // The third type is Quincenal. With period 12 it fills the start of the D lines, and the period
  // also names the suggested file.
  w->cbTipoDeNomina->setCurrentIndex(2);
  w->edPeriodo->setValue(12);
  // The scripted answer has to be queued before the click, since the dialog is answered from
  // inside it.
  world.script.chooseFile(archivo("MovimientoDYH_12.txt"));
  w->btnGeneraIncidcenias->click();
  ASSERT_EQ(world.script.fileDialogs.size(), 1u);
  EXPECT_EQ(world.script.fileDialogs[0].fileName, "MovimientoDYH_12.txt");
  EXPECT_EQ(world.script.fileDialogs[0].defaultSuffix, "txt");
  EXPECT_EQ(world.script.fileDialogs[0].filter, "(*.txt)");
  EXPECT_EQ(world.script.texts().last(), "Se generó el Archivo de datos:\n\r" + archivo("MovimientoDYH_12.txt"));
  EXPECT_EQ(w->lblArchivo->text(), archivo("MovimientoDYH_12.txt"));
  QFile f(archivo("MovimientoDYH_12.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lineas = QString::fromLatin1(f.readAll()).split("\r\n");
  // One E line, four D lines for employee 1's movements and the empty piece after the last line
  // end. Employee 2 has no movements and gets no E line.
  ASSERT_EQ(lineas.size(), 6);
  EXPECT_EQ(lineas[0], "E       A1" + QString(93, ' '));
  EXPECT_EQ(lineas[1].left(28), "D Quincenal               12");
  EXPECT_EQ(lineas[1].mid(49, 49), "HE2" + QString(31, ' ') + "           1.00");
  EXPECT_EQ(lineas[4].mid(49, 65), "FINJ" + QString(30, ' ') + "           1.00 15/05/2024,00:0");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lineas[i].size(), 147);
  EXPECT_EQ(lineas[5], "");

  // A folder that is not there: the general error display, no success box,
  // the label as it was.
  const size_t mensajes = world.script.messages.size();
  world.script.chooseFile(archivo("no/hay.txt"));
  w->btnGeneraIncidcenias->click();
  ASSERT_EQ(world.script.messages.size(), mensajes + 1);
  EXPECT_TRUE(world.script.texts().last().startsWith("No se pudo crear el archivo")) << world.script.texts().last().toStdString();
  EXPECT_EQ(w->lblArchivo->text(), archivo("MovimientoDYH_12.txt"));

  // A blank name and a cancelled dialog write nothing.
  world.script.chooseFile("   ");
  w->btnGeneraIncidcenias->click();
  // An empty answer stands for the cancelled dialog, and it gets the same message as a blank name.
  world.script.chooseFile("");
  w->btnGeneraIncidcenias->click();
  // Skips the messages up to and including the one for the missing folder: the mensajes earlier
  // ones plus that one.
  EXPECT_EQ(world.script.texts().mid(int(mensajes) + 1),
            QStringList({"Seleccione un Nombre de Archivo", "Seleccione un Nombre de Archivo"}));

  // A key that does not fit seven columns: refused before the dialog.
  world.exec("Update Empleados Set Referencia = 'ABCDEFGH' Where ClaveEmpleado = 1");
  // The rows keep the Referencia read when they were calculated, so the change needs a new
  // calculation to reach them.
  w->btnCalcularIncidencias->click();
  const size_t dialogos = world.script.fileDialogs.size();
  w->btnGeneraIncidcenias->click();
  EXPECT_EQ(world.script.texts().last(), "La clave ABCDEFGH excede 7 caracteres; no se generó el archivo");
  EXPECT_EQ(world.script.fileDialogs.size(), dialogos);
}

// ---- Connection and imports ------------------------------------------------------------

class ContpaqiImportTest : public ContpaqiTest {
 protected:
  void SetUp() override {
    ContpaqiTest::SetUp();
    abre();
    w->cbExportaImporta->setCurrentIndex(1);
  }
  void conecta() {
    w->edConnectionString->setText(contpaqi.odbc());
    w->Conectar();
    ASSERT_EQ(w->lblDBConexion->text(), "Conectado") << world.script.texts().join("; ").toStdString();
  }
  ContpaqiStandIn contpaqi{world.env.programFolder() + "ctNomina.db"};
};

// Takes one window through the editor, a provider string typed in and an ODBC string, so the
// messages counted add up along the test.
TEST_F(ContpaqiImportTest, ConnectionStrings) {
  w->btnConectar->click();
  EXPECT_EQ(world.script.texts(), QStringList({"¡Genere una Cadena de Conexión!"}));

  // The editor's string: the box shows it with the password masked, the
  // connection uses the kept password.
  world.modal.onShow([](QDialog& d) {
    d.findChild<QLineEdit*>("edServidor")->setText("127.0.0.1,1");
    d.findChild<QLineEdit*>("edBaseDeDatos")->setText("ctNomina");
    d.findChild<QLineEdit*>("edUsuario")->setText("sa");
    // The semicolon forces quoting in the string, and the text secreta is what the later checks
    // look for in the message and the log.
    d.findChild<QLineEdit*>("edPassword")->setText("secreta;1");
    return int(QDialog::Accepted);
  });
  w->btnGenerarConexion->click();
  EXPECT_EQ(w->sConnectionString, "Provider=SQLNCLI.1;Persist Security Info=False;User ID=sa;Password=\"secreta;1\";"
                                  "Initial Catalog=ctNomina;Data Source=127.0.0.1,1");
  EXPECT_EQ(w->edConnectionString->text(), "Provider=SQLNCLI.1;Persist Security Info=False;User ID=sa;"
                                           "Password=********;Initial Catalog=ctNomina;Data Source=127.0.0.1,1");
  // The editor opens on the kept values.
  QString previo;
  world.modal.onShow([&previo](QDialog& d) {
    // Reads what the editor was opened with and then rejects it, which must leave the box as it
    // was.
    previo = d.findChild<QLineEdit*>("edPassword")->text() + "@" + d.findChild<QLineEdit*>("edServidor")->text();
    return int(QDialog::Rejected);
  });
  w->btnGenerarConexion->click();
  EXPECT_EQ(previo, "secreta;1@127.0.0.1,1");
  EXPECT_EQ(w->edConnectionString->text().count("********"), 1);

  // Through FreeTDS to a port of this machine nothing listens on: the
  // driver's own text, never the password.
  w->btnConectar->click();
  ASSERT_EQ(world.script.messages.size(), 2u);
  const QString fallo = world.script.messages[1].text;
  EXPECT_TRUE(fallo.startsWith("¡ Error al conectarse !\r\r")) << fallo.toStdString();
  EXPECT_TRUE(fallo.contains("FreeTDS")) << fallo.toStdString();  // the driver registered by that name answered
  EXPECT_FALSE(fallo.contains("secreta"));
  EXPECT_EQ(w->lblDBConexion->text(), "Sin conexión");

  // Windows' integrated security cannot be used from here.
  w->edConnectionString->setText("Provider=SQLNCLI.1;Integrated Security=SSPI;Data Source=srv");
  w->btnConectar->click();
  EXPECT_TRUE(world.script.texts().last().startsWith("¡ Error al conectarse !\r\rLa seguridad integrada"));
  // The password must stay out of the log as well as out of the message.
  for (const QString& l : world.logLines()) EXPECT_FALSE(l.contains("secreta")) << l.toStdString();

  // An ODBC string as typed.
  conecta();
  QStringList tablas;
  for (int i = 0; i < w->cbTablas->count(); ++i) tablas << w->cbTablas->itemText(i);
  EXPECT_EQ(tablas, QStringList({"NOM10001", "NOM10003", "NOM10006", "NOM10022"}));
}

// The table name typed is trimmed and then taken as a single identifier, so blanks, quotes and
// semicolons inside it are part of the name and not SQL.
TEST_F(ContpaqiImportTest, OpeningTables) {
  w->sbSeleccionaEmpleadosClick();
  conecta();
  w->edTablaEmpleados->setText("  ");
  w->sbSeleccionaEmpleadosClick();
  EXPECT_EQ(world.script.texts(), QStringList({"No se ha establecido una conexión", "Seleccione una tabla válida"}));

  // A name is one table, whatever it holds.
  contpaqi.exec("CREATE TABLE \"NOM 10001\" (IdEmpleado INTEGER, Nombre VARCHAR(10))");
  contpaqi.exec("INSERT INTO \"NOM 10001\" VALUES (7, 'Siete')");
  w->edTablaEmpleados->setText(" NOM 10001 ");
  w->sbSeleccionaEmpleadosClick();
  ASSERT_EQ(w->tsImportarEmpleados.origen->model().count(), 1);
  EXPECT_EQ(w->tsImportarEmpleados.origen->model().value(0, "Nombre").toString(), "Siete");
  EXPECT_EQ(w->tsImportarEmpleados.etiqueta->text(), "NOM 10001");
  for (const char* nombre : {"NOM10001; DROP TABLE NOM10003", "\"NOM10001\" union select 1, 2", "NoHay"}) {
    w->edTablaDepartamentos->setText(nombre);
    w->tsImportarDepartamentos.abre->click();
    // The error quotes the name it looked for, so the first two mention NOM10001; NoHay cannot,
    // hence the exception.
    EXPECT_TRUE(world.script.texts().last().contains("NOM10001") || QString(nombre) == "NoHay")
        << world.script.texts().last().toStdString();
  }
  // Two from the start of the test and one for each of the three names.
  EXPECT_EQ(world.script.messages.size(), 5u);  // each failed as an unknown table
  EXPECT_EQ(w->tsImportarDepartamentos.origen->model().count(), 0);
  w->edTablaDepartamentos->setText("NOM10003");
  w->tsImportarDepartamentos.abre->click();
  EXPECT_EQ(world.script.messages.size(), 5u);  // still there
}

// An existing employee is updated and a missing one inserted; the two differ in what null dates
// and columns the import does not fill end up holding.
TEST_F(ContpaqiImportTest, EmployeesInsertedAndUpdated) {
  // Employee 1 exists with a plan, a status, an address and an e-mail.
  AttendanceFixture f(world.db());
  f.plan(4).employee({.clave = 1, .plan = 4, .nombre = "Viejo"});
  world.exec("Update Empleados Set Status = 1, Colonia = 'Centro', Municipio = 'M', Localidad = 'L', "
             "EMail = 'a@b.mx', FechaAlta = '2001-02-03 04:05:00', FechaDeContratacion = '2001-02-03 04:05:00', "
             "FechaDeNacimiento = '1970-01-01 00:00:00' Where ClaveEmpleado = 1");
  // Nombre is cut at 30 characters and ApellidoPaterno at 20, so neither of the long names stops
  // the import.
  const QString largo = "Maximiliano Alejandro del Carmen S";  // 34 characters
  contpaqi.employee(1, {{"CodigoEmpleado", "0001"}, {"FechaAlta", QVariant()}, {"FechaNacimiento", QVariant()},
                        {"Nombre", largo}});
  // A null FechaAlta on a new employee becomes the current time, 2024-05-20 10:00; on employee 1
  // it leaves the stored date alone.
  contpaqi.employee(2, {{"FechaAlta", QVariant()}, {"Nombre", largo + "xyz"},
                        {"ApellidoPaterno", "Paterno muy largo para veinte"}});
  conecta();
  // The import works on the source rows already opened, so before that step it has none.
  w->sbImportaEmpleadosClick();  // not opened yet: nothing
  EXPECT_EQ(world.value("Select Count(*) From Empleados").toInt(), 1);
  w->sbSeleccionaEmpleadosClick();
  w->sbImportaEmpleadosClick();
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("; ").toStdString();
  EXPECT_TRUE(w->tsImportarEmpleados.progreso->isHidden());
  // Employee 1 keeps plan 4, status 1, the address parts and the e-mail, while employee 2 starts
  // with 0 or empty in them. One source telephone fills both telephone columns.
  EXPECT_EQ(rows("Select ClaveEmpleado, Referencia, Nombre, ApellidoPaterno, ClavePlan, Status, Colonia, Municipio, "
                 "Localidad, EMail, FechaAlta, FechaDeContratacion, FechaDeNacimiento, RFC, CURP, SeguroSocial, Sexo, "
                 "Calle, CP, TelefonoCasa, TelefonoTrabajo, ClaveDepartamento, ClavePuesto From Empleados Order By 1"),
            QStringList({"1|0001|" + largo.left(30) + "|Paterno|4|1|Centro|M|L|a@b.mx|2001-02-03 04:05|"
                         "2001-02-03 04:05|1970-01-01 00:00|RFC1|CURP1|NSS1|F|Calle 1|06600|555-1|555-1|1|1",
                         "2|E2|" + largo.left(30) + "|Paterno muy largo pa|0|0|||||2024-05-20 10:00|2024-05-20 10:00|"
                         "1990-06-01 00:00|RFC2|CURP2|NSS2|F|Calle 2|06600|555-2|555-2|1|1"}));
  // The main database's view shows the result.
  EXPECT_EQ(w->tsImportarEmpleados.destino->model().count(), 2);
  EXPECT_EQ(world.value("Select Count(*) From UsuariosTerminal Where ID = 2").toInt(), 0);
}

TEST_F(ContpaqiImportTest, CataloguesInsertedAndUpdated) {
  // Department 5 is there already with a short description the import does not fill, so V must
  // survive the update while the long text is replaced.
  world.exec("Insert Into Departamentos (ClaveDepartamento, DescripcionDepartamento, DescripcionDepartamentoCorta) "
             "Values (5, 'Viejo', 'V')");
  contpaqi.exec("INSERT INTO NOM10003 VALUES (5, 'Almacén', '1101'), (6, 'Ventas', NULL)");
  contpaqi.exec("INSERT INTO NOM10006 VALUES (3, 'Chofer')");
  // The fourth column is D or H: D sets AfectarDia and H sets EntrarTarde. The fifth, when 1, sets
  // both Sancion and ConGoceDeSueldo; 0 and NULL leave them at 0.
  contpaqi.exec("INSERT INTO NOM10022 VALUES (1, 'Castigo', 'CAST', 'D', 1), (2, 'Falta', 'FINJ', 'D', 0), "
                "(3, 'Permiso', 'PER', 'H', NULL)");
  conecta();
  w->sbSeleccionaDepartamentosNOIClick();
  w->sbImportaDepartamentosClick();
  w->sbSeleccionaPuestosNomiPAQClick();
  w->sbImportaPuestosClick();
  w->sbSeleccionaIncidenciasNomiPAQClick();
  w->sbImportaIncidenciasClick();
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("; ").toStdString();
  EXPECT_EQ(rows("Select ClaveDepartamento, DescripcionDepartamento, DescripcionDepartamentoCorta, CuentaContable "
                 "From Departamentos Order By 1"),
            QStringList({"5|Almacén|V|1101", "6|Ventas||"}));
  EXPECT_EQ(rows("Select ClavePuesto, DescripcionPuesto From Puestos Order By 1"), QStringList({"3|Chofer"}));
  EXPECT_EQ(rows("Select ClaveIncidencia, DescripcionIncidencia, DescripcionIncidenciaCorta, Sancion, AfectarDia, "
                 "ConGoceDeSueldo, EntrarTarde, SalirTemprano, Fecha From CatalogoIncidencias Where ClaveIncidencia < 100 "
                 "Order By 1"),
            QStringList({"1|Castigo|CAST|1|1|1|0|0|2024-05-20 10:00", "2|Falta|FINJ|0|1|0|0|0|2024-05-20 10:00",
                         "3|Permiso|PER|0|0|0|1|0|2024-05-20 10:00"}));
  for (auto* t : {&w->tsImportarDepartamentos, &w->tsImportarPuestos, &w->tsImportarIncidencias})
    EXPECT_GE(t->destino->model().count(), 1);
}

// Rows are written one by one and what is already written stays: employee 1 remains, employee 2
// fails and employee 3 is not added.
TEST_F(ContpaqiImportTest, AFailingRowStopsTheImport) {
  // Row 2's RFC does not fit the main database's column.
  contpaqi.employee(1);
  // Unlike the names, which are cut to fit, an RFC of 40 characters is not shortened, and the row
  // fails.
  contpaqi.employee(2, {{"RFC", QString(40, 'X')}});
  contpaqi.employee(3);
  conecta();
  w->sbSeleccionaEmpleadosClick();
  const int antes = w->tsImportarEmpleados.destino->model().count();
  w->sbImportaEmpleadosClick();
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_TRUE(world.script.messages[0].text.startsWith("Error al actualizar los datos.\r\r"))
      << world.script.messages[0].text.toStdString();
  EXPECT_EQ(rows("Select ClaveEmpleado From Empleados Order By 1"), QStringList({"1"}));
  // The bar stays on the row reached; the view is not reloaded.
  EXPECT_FALSE(w->tsImportarEmpleados.progreso->isHidden());
  EXPECT_EQ(w->tsImportarEmpleados.progreso->value(), 2);
  EXPECT_EQ(w->tsImportarEmpleados.progreso->maximum(), 3);
  EXPECT_EQ(w->tsImportarEmpleados.destino->model().count(), antes);
  EXPECT_TRUE(w->btnConectar->isEnabled());
}

// Closes the window from inside its own import, so the import has to notice it and stop, and the
// window may be destroyed only after that call has come back.
TEST_F(ContpaqiImportTest, ClosingDuringAnImportStopsAfterTheRowInHand) {
  for (int id : {1, 2, 3}) contpaqi.employee(id);
  conecta();
  w->sbSeleccionaEmpleadosClick();
  QStringList habilitados;
  // The bar moves to a row before that row is written: at value 2 just employee 1 is in the table,
  // and closing here keeps it so.
  QObject::connect(w->tsImportarEmpleados.progreso, &QProgressBar::valueChanged, w, [&](int fila) {
    if (fila != 2) return;
    // The window's commands wait for the import.
    for (QWidget* c : std::initializer_list<QWidget*>{w->btnConectar, w->cbExportaImporta, w->edTablaEmpleados,
                                                      w->tsImportarPuestos.abre, w->tsImportarPuestos.importa,
                                                      w->btnGenerarConexion, w->edConnectionString})
      if (c->isEnabled()) habilitados << c->objectName();
    w->close();
  });
  w->sbImportaEmpleadosClick();
  EXPECT_TRUE(habilitados.isEmpty()) << habilitados.join(", ").toStdString();
  EXPECT_EQ(rows("Select ClaveEmpleado From Empleados Order By 1"), QStringList({"1"}));
  QCoreApplication::processEvents();
  // The window goes by a deferred delete, which processEvents does not deliver outside a running
  // event loop, so it is sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

// Runs against a real server when the variable gives an ODBC string and is skipped otherwise, so
// an ordinary run needs no server.
TEST(ContpaqiLiveServer, ConnectsAndListsTables) {
  const QByteArray cadena = qgetenv("VELORA_TEST_CONTPAQI_ODBC");
  if (cadena.isEmpty()) GTEST_SKIP() << "VELORA_TEST_CONTPAQI_ODBC holds no ODBC string";
  // A plain TEST has no fixture, so it builds its own world; the window is declared after it and
  // is therefore destroyed first.
  EmployeesWorld world;
  ASSERT_TRUE(world.main->ConnectDB());
  TfrmContPAQiNominas w;
  w.edConnectionString->setText(QString::fromUtf8(cadena));
  w.Conectar();
  EXPECT_EQ(w.lblDBConexion->text(), "Conectado") << world.script.texts().join("; ").toStdString();
  EXPECT_GT(w.cbTablas->count(), 0);
}

}  // namespace
}  // namespace velora::testing
