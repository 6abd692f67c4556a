// The employee master record: its table, the window's life cycle of a
// record, the lookups, the photo and the hand-over to the enrolment windows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/EmpleadosDatos.h"
#include "employees/Expedientes.h"
#include "employees/PickLists.h"
#include "employees/Registro.h"
#include "platform/DialogRegistry.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/UnsavedChanges.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/employees/FakeOpener.h"

namespace {

using velora::testing::EmployeesWorld;
using velora::testing::InsertEmployee;
using velora::ui::Icon;

// Drives the employee record window through its widgets against a test database and compares three
// outcomes: what the widgets show, what the rows hold, and which messages and log lines appeared.
// The shared member w supplies the database, the scripted replies to message boxes, the collected
// messages, the clock and the forced write failures. A reply or a forced failure has to be
// arranged before the click or load that meets it. Messages pile up until a helper or the test
// clears them, so one left unread fails the next check. Schema tests come first, then saving,
// deleting, lookups, the photo, enrolment and the pickers.
class EmployeeRecord : public ::testing::Test {
 protected:
  // The lookups in the tests below find departments, positions, branches, cost centres and plans
  // under key 5, and rule 2. Keys 8 and, for states, 80 must stay unused in these catalogues,
  // because the tests take them as unknown.
  void SetUp() override { velora::testing::InsertCatalogues(w.db()); }

  void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  // Setting the text does not confirm the entry; the Return key does. A test that needs a key
  // merely to stand in the box uses setValue instead.
  void enter(QLineEdit* e, int value) {
    e->setText(QString::number(value));
    QTest::keyClick(e, Qt::Key_Return);
  }
  // The one message shown since the last call.
  void expectMessage(const QString& text, const QString& caption = "Velora", Icon icon = Icon::Information) {
    // ASSERT_EQ leaves this helper but not the calling test, and then the list is not cleared.
    // After a wrong count the following expectMessage calls therefore fail too, so the first
    // failure is the one to read.
    ASSERT_EQ(w.script.messages.size(), 1u) << w.script.texts().join(" / ").toStdString();
    EXPECT_EQ(w.script.messages[0].text, text);
    EXPECT_EQ(w.script.messages[0].caption, caption);
    EXPECT_EQ(w.script.messages[0].icon, icon);
    w.script.messages.clear();
  }
  // Clears the list even after a failure, so an unexpected message is reported once and does not
  // disturb later checks.
  void expectNoMessage() {
    EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join(" / ").toStdString();
    w.script.messages.clear();
  }
  int count(const QString& sql) { return w.value(sql).toInt(); }
  // The column name is pasted into the SQL text because an identifier cannot be a bound parameter.
  QVariant column(int key, const QString& name) {
    return w.value(QString("SELECT %1 FROM Empleados WHERE ClaveEmpleado = %2").arg(name).arg(key));
  }
  // Removing a file that does not exist merely returns false, so this also works before anything
  // has been logged. Tests that count lines per round call it at the start of the round.
  void clearLog() { QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt"); }

  // The windows are local variables of the test bodies, so they are destroyed before this member
  // and the database it holds.
  EmployeesWorld w;
};

// ---------------------------------------------------------------------------
// The table.

TEST_F(EmployeeRecord, TheTablesHoldTheirColumnsInOrderWithDefaults) {
  // Reads one row per column of the table from Firebird's system tables: name, type, scale,
  // precision, text length, NOT NULL and whether a default exists, at positions 0 to 6 of each
  // row. TRIM removes the blanks that pad system names, and COALESCE turns the nulls of non-text
  // or nullable columns into 0. Sorting by position allows a comparison index by index.
  const QList<QVariantList> fields = w.rows(
      "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SCALE, f.RDB$FIELD_PRECISION, "
      "COALESCE(f.RDB$CHARACTER_LENGTH, 0), COALESCE(rf.RDB$NULL_FLAG, 0), "
      "CASE WHEN rf.RDB$DEFAULT_SOURCE IS NULL THEN 0 ELSE 1 END "
      "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
      "WHERE rf.RDB$RELATION_NAME = 'EMPLEADOS' ORDER BY rf.RDB$FIELD_POSITION");
  const QStringList& columns = velora::employees::ColumnasEmpleado();
  // Both sizes are asserted, not just expected, because the loop below indexes both lists from 0
  // to 56.
  ASSERT_EQ(columns.size(), 57);
  ASSERT_EQ(fields.size(), 57);
  const QStringList names{"Nombre", "ApellidoPaterno", "ApellidoMaterno"};
  const QStringList codes{"Referencia", "RFC", "CURP", "SeguroSocial", "NumeroExterior", "NumeroInterior", "CP",
                          "TelefonoCasa", "TelefonoTrabajo", "TelefonoCelular", "TelefonoOtro"};
  for (int i = 0; i < 57; ++i) {
    const QString name = columns[i];
    SCOPED_TRACE(name.toStdString());
    const QVariantList& f = fields[i];
    EXPECT_EQ(f[0].toString(), name.toUpper());
    EXPECT_EQ(f[5].toInt(), 1) << "NOT NULL";
    EXPECT_EQ(f[6].toInt(), 1) << "a default";
    const int type = f[1].toInt();
    // The name decides before the type does: a column that starts with "Fecha" must be a
    // timestamp, and Salario and PagoPorHora have their own branches. Whatever is neither one of
    // these nor text has to be an INTEGER, so a new column of another type needs its own branch
    // here.
    if (name.startsWith("Fecha")) {
      EXPECT_EQ(type, 35) << "TIMESTAMP";
    } else if (name == "Salario") {
      EXPECT_EQ(type, 16);
      // Scale -4 with precision 18 is Firebird's form of NUMERIC(18,4), so a salary keeps four
      // decimals in the table.
      EXPECT_EQ(f[2].toInt(), -4);
      EXPECT_EQ(f[3].toInt(), 18);
    } else if (name == "PagoPorHora") {
      EXPECT_EQ(type, 7) << "SMALLINT, as the upgrade adds it";
    } else if (type == 37) {
      // Text columns fall into four lengths: Sexo 1, the three name columns 60, those listed in
      // codes 30, the rest 100. For example ApellidoPaterno must give 60, CURP 30 and Calle 100.
      const int length = name == "Sexo" ? 1 : names.contains(name) ? 60 : codes.contains(name) ? 30 : 100;
      EXPECT_EQ(f[4].toInt(), length);
    } else {
      EXPECT_EQ(type, 8) << "INTEGER";
    }
  }
  // A partial insert, as the imports make, takes every default.
  w.exec("INSERT INTO Empleados (ClaveEmpleado) VALUES (1)");
  // Since the loop found each column NOT NULL, this one-column insert works only because the
  // others have defaults.
  EXPECT_EQ(column(1, "Salario").toDouble(), 0.0);
  EXPECT_EQ(column(1, "Sexo").toString(), "");
  EXPECT_TRUE(column(1, "FechaAlta").toDateTime().isValid());

  // The terminal user: FotoActiva 1 by default, the photos may be null.
  w.exec("INSERT INTO UsuariosTerminal (ID) VALUES (1)");
  EXPECT_EQ(w.value("SELECT FotoActiva FROM UsuariosTerminal WHERE ID = 1").toInt(), 1);
  EXPECT_TRUE(w.value("SELECT Foto1 FROM UsuariosTerminal WHERE ID = 1").isNull());
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM ReglaVacacionalDetalle").toInt(), 2);
}

// Deleting an employee searches five tables by the employee's key; without a suitable index each
// search would read the whole table.
TEST_F(EmployeeRecord, EveryTableADeleteVisitsHasAnIndexLeadingWithTheEmployee) {
  // Firebird stores unquoted identifiers in capitals, so the names are written that way here.
  // Checadas and UsuariosTerminal hold the employee's key in a column called ID.
  const std::pair<const char*, const char*> tables[] = {
      {"EMPLEADOS", "CLAVEEMPLEADO"}, {"ASISTENCIA", "CLAVEEMPLEADO"}, {"CHECADAS", "ID"},
      {"INCIDENCIAS", "CLAVEEMPLEADO"}, {"USUARIOSTERMINAL", "ID"}};
  for (const auto& [table, column] : tables) {
    SCOPED_TRACE(table);
    // Segment position 0 is the first column of an index. An index over several columns counts as
    // long as the employee comes first, since a search by employee alone cannot make use of a
    // later segment. More than one such index is accepted.
    EXPECT_GE(count(QString("SELECT COUNT(*) FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = "
                            "i.RDB$INDEX_NAME WHERE i.RDB$RELATION_NAME = '%1' AND s.RDB$FIELD_POSITION = 0 AND "
                            "TRIM(s.RDB$FIELD_NAME) = '%2'")
                        .arg(table, column)),
              1);
  }
}

// ---------------------------------------------------------------------------
// Life cycle.

TEST_F(EmployeeRecord, AFreshWindowStartsWithTheFormsValuesAndChangesNothing) {
  // This row gives the refused save and delete at the end something they could wrongly change.
  InsertEmployee(w.db(), 3, "Ana");
  TfrmExpedientes win;
  EXPECT_EQ(win.windowTitle(), "Empleados");
  EXPECT_EQ(win.pcExpediente->currentIndex(), 0);
  QStringList tabs;
  for (int i = 0; i < win.pcExpediente->count(); ++i) tabs << win.pcExpediente->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Generales I", "Generales II", "Ubicación", "Dirección", "Contacto",
                               "Control de Asistencia"}));
  // With bNuevo false and lblClaveEmpleado empty the window has neither a new nor a loaded record.
  // That is the state in which the save and the delete below ask the user to select one.
  EXPECT_FALSE(win.bNuevo);
  EXPECT_EQ(win.lblClaveEmpleado->text(), "");
  const std::pair<QComboBox*, const char*> lists[] = {
      {win.cbSexo, "Femenino"},       {win.cbStatus, "Alta"},          {win.cbTipoContrato, "Base"},
      {win.cbTipoRelacion, "Sindicalizado"}, {win.cbTipoNomina, "Semanal"}, {win.cbRedondeo, "Horas"},
      {win.cbPeriodoRetardos, "Semanal"}};
  for (const auto& [box, text] : lists) EXPECT_EQ(box->currentText(), QString::fromUtf8(text)) << box->objectName().toStdString();
  EXPECT_FALSE(win.chkTiempoExtraAntes->isChecked());
  EXPECT_TRUE(win.chkTiempoExtraDespues->isChecked());
  EXPECT_TRUE(win.chkTiempoExtraEnCualquierDia->isChecked());
  EXPECT_TRUE(win.chkTiempoExtraAutomatico->isChecked());
  EXPECT_FALSE(win.chkControlDeRetardos->isChecked());

  win.edNombre->setText("Otro");
  // setValue puts 3 in the key box without confirming it, so Ana is not loaded. The save must
  // refuse although a stored key stands in the box: the number there does not select a record.
  win.edClaveEmpleado->setValue(3);
  click(win.btnGuardar);
  expectMessage("Seleccione el Registro que desea Modificar");
  click(win.btnSuprimir);
  expectMessage("Seleccione el Registro que desea Suprimir");
  EXPECT_EQ(column(3, "Nombre").toString(), "Ana");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Empleados"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM UsuariosTerminal"), 0);
}

// Confirming a key that no employee has turns the window to a new record under that key. The first
// save inserts the employee and the terminal user; the second must take the update path and leave
// a single terminal user.
TEST_F(EmployeeRecord, AnUnusedKeyGivesANewRecordThatSavesUnderIt) {
  TfrmExpedientes win;
  enter(win.edClaveEmpleado, 7);
  expectMessage("La clave de Empleado 7 no ha sido registrada", "Velora", Icon::None);
  EXPECT_TRUE(win.bNuevo);
  EXPECT_EQ(win.edClaveEmpleado->value(), 7);
  EXPECT_EQ(win.lblClaveEmpleado->text(), "");

  win.edNombre->setText("Luis");
  win.edApellidoPaterno->setText("Ríos");
  win.edApellidoMaterno->setText("Peña");
  win.dtFechaDeNacimiento->setDate(QDate(1990, 5, 1));
  // Confirming the department with Return runs its lookup and assigns key 5, which the terminal
  // user's row must repeat further down.
  enter(win.Departamento.edClave, 5);
  click(win.btnGuardar);
  expectMessage("El registro ha sido Añadido");
  EXPECT_FALSE(win.bNuevo);
  EXPECT_EQ(win.lblClaveEmpleado->text(), "7");
  EXPECT_EQ(column(7, "Nombre").toString(), "Luis");
  EXPECT_EQ(column(7, "UserNameAlta").toString(), LoginUsuario);
  // Its terminal user, once.
  EXPECT_EQ(w.rows("SELECT Nombre, Password, RFID, ClaveRol, ClaveDepartamento, FotoActiva FROM UsuariosTerminal "
                   "WHERE ID = 7"),
            QList<QVariantList>({{"Luis Ríos Peña", "", "", 0, 5, 1}}));
  // bNuevo became false with the first save, so the same button now reports a change instead of an
  // addition.
  click(win.btnGuardar);
  expectMessage("El registro ha sido Modificado");
  EXPECT_EQ(count("SELECT COUNT(*) FROM UsuariosTerminal"), 1);
  EXPECT_TRUE(w.logLines().isEmpty()) << w.logLines().join("\n").toStdString();
}

// A new employee's birth date is empty until typed: never today's without a
// word. The column takes no empty date, so the save asks; No saves nothing
// and leaves the clerk in the box, Sí stores today's date.
TEST_F(EmployeeRecord, ANewEmployeesBirthDateStaysEmptyUntilTyped) {
  TfrmExpedientes win;
  win.resize(900, 600);
  win.show();
  // The test later asks whether the date box has the focus, and Qt gives focus only within an
  // active window, so the window is shown and activated first.
  QApplication::setActiveWindow(&win);
  click(win.btnNuevo);
  EXPECT_TRUE(win.dtFechaDeNacimiento->date().isNull());
  EXPECT_TRUE(win.dtFechaDeNacimiento->text().isEmpty());
  EXPECT_EQ(win.lblEdad->text(), "");
  EXPECT_EQ(win.dtFechaDeContratacion->date(), QDate(2024, 5, 20));  // the hiring date is today
  win.edNombre->setText("Luis");
  // The reply has to be waiting before the click, because the question is asked and answered while
  // the click is being handled.
  w.script.answer(QMessageBox::No);
  click(win.btnGuardar);
  expectMessage("Falta la fecha de nacimiento del empleado. ¿Desea guardarlo con la fecha de hoy como fecha de "
                "nacimiento?",
                "Velora", Icon::Question);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Empleados"), 0);
  EXPECT_TRUE(win.dtFechaDeNacimiento->hasFocus());
  // Typed after a click, it lands; the age follows.
  QTest::keyClicks(win.dtFechaDeNacimiento, "16032001");
  click(win.btnGuardar);
  expectMessage("El registro ha sido Añadido");
  EXPECT_EQ(column(1, "FechaDeNacimiento").toDate(), QDate(2001, 3, 16));
  // The world's clock stands at 20 May 2024. Born on 16 March 2001, the employee has already had
  // this year's birthday, so the age is 2024 - 2001 = 23.
  EXPECT_TRUE(win.lblEdad->text().contains("23 años")) << win.lblEdad->text().toStdString();

  click(win.btnNuevo);
  win.edNombre->setText("Ana");
  w.script.answer(QMessageBox::Yes);
  click(win.btnGuardar);
  // The question and the confirmation arrive within the same click. expectMessage insists on a
  // single message, so the list is read directly here.
  ASSERT_EQ(w.script.messages.size(), 2u);
  EXPECT_EQ(w.script.messages[1].text, "El registro ha sido Añadido");
  w.script.messages.clear();
  EXPECT_EQ(column(2, "FechaDeNacimiento").toDate(), QDate(2024, 5, 20));
}

// The proposed key is one above the highest stored: with Ana under 4 the window offers 5. A
// refused save must leave the record new and both tables as they were.
TEST_F(EmployeeRecord, NuevoProposesTheNextKeyAndRefusedSavesWriteNothing) {
  InsertEmployee(w.db(), 4, "Ana");
  TfrmExpedientes win;
  click(win.btnNuevo);
  EXPECT_EQ(win.edClaveEmpleado->value(), 5);
  EXPECT_TRUE(win.bNuevo);

  // Each case is wrong in one respect. Key 5 is free, so the first two fail on the name alone, and
  // blanks count as no name; the cases with "Beto" fail on the key. Key 4 must be refused, not
  // written over Ana.
  const struct {
    int key;
    const char* name;
    const char* message;
  } refused[] = {
      {5, "", "Falta el nombre del empleado"},
      {5, "   ", "Falta el nombre del empleado"},
      {4, "Beto", "La clave 4 ya esta asignada a otro empleado"},
      {0, "Beto", "La clave del empleado debe ser mayor que cero"},
      {-1, "Beto", "La clave del empleado debe ser mayor que cero"},
  };
  // The cases share one window. That works because a refusal leaves bNuevo true, so the next case
  // starts from the same unsaved record.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.message);
    win.edClaveEmpleado->setValue(r.key);
    win.edNombre->setText(r.name);
    click(win.btnGuardar);
    expectMessage(QString::fromUtf8(r.message));
    EXPECT_TRUE(win.bNuevo);
  }
  EXPECT_EQ(w.rows("SELECT ClaveEmpleado, Nombre FROM Empleados"), QList<QVariantList>({{4, "Ana"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM UsuariosTerminal"), 0);

  // A failed proposal reads -1, which is refused. (The name typed is dropped.)
  velora::testing::DropTable(w.db(), "Empleados");
  // "Beto" is still unsaved from the last case, so the window asks before it starts another
  // record. No lets it go on without saving.
  w.script.answer(QMessageBox::No);
  click(win.btnNuevo);
  EXPECT_EQ(win.edClaveEmpleado->value(), -1);
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|Empleados|Error al leer la tabla Empleados|Error: |"));
}

// The window still holds a loaded record whose row has gone. The save must not bring it back by
// inserting it, and the delete must report the missing row instead of claiming success.
TEST_F(EmployeeRecord, ARowDeletedElsewhereIsNotWrittenAgain) {
  InsertEmployee(w.db(), 4, "Ana");
  TfrmExpedientes win;
  win.TraeEmpleado(4);
  w.exec("DELETE FROM Empleados");
  win.edNombre->setText("Ana María");
  click(win.btnGuardar);
  expectMessage("El registro del Empleado ha sido suprimido por otro medio");
  click(win.btnSuprimir);
  expectMessage("El registro del Empleado ha sido suprimido por otro medio");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Empleados"), 0);
}

// Every editor of the window and what it stores.
struct Field {
  const char* column;
  // The type of this value chooses the comparison: a double is compared as a double, the stored
  // date and time as QDateTime, and the rest as text. As text, an int 1 matches whichever integer
  // type the database returns.
  QVariant stored;
  // Works on the window it is given, so one list of fields can fill one window and be checked
  // against another.
  std::function<void(TfrmExpedientes&)> set;
  std::function<QVariant(const TfrmExpedientes&)> shown;
};

QVariant text(const QLineEdit* e) { return e->text(); }

// Builds the list from helpers that take pointers to members of the window, so no window needs to
// exist yet. The lambdas capture by value because they outlive this function's local variables. A
// new column with an editor needs an entry here, or the coverage count in the next test fails.
std::vector<Field> fields() {
  const auto line = [](const char* column, const char* value, QLineEdit* TfrmExpedientes::*edit) {
    return Field{column, QString::fromUtf8(value), [=](TfrmExpedientes& w) { (w.*edit)->setText(QString::fromUtf8(value)); },
                 [=](const TfrmExpedientes& w) { return text(w.*edit); }};
  };
  // These columns store the position in the list, counted from 0. box("Status", 2, ...) picks the
  // third item and expects 2 in the table.
  const auto box = [](const char* column, int index, QComboBox* TfrmExpedientes::*combo) {
    return Field{column, index, [=](TfrmExpedientes& w) { (w.*combo)->setCurrentIndex(index); },
                 [=](const TfrmExpedientes& w) { return (w.*combo)->currentIndex(); }};
  };
  const auto check = [](const char* column, bool on, QCheckBox* TfrmExpedientes::*c) {
    return Field{column, on ? 1 : 0, [=](TfrmExpedientes& w) { (w.*c)->setChecked(on); },
                 [=](const TfrmExpedientes& w) { return (w.*c)->isChecked() ? 1 : 0; }};
  };
  // Assigns the key through the window's own lookup method, not by writing to the key box, because
  // clave() reports the assigned key. The key must exist in the catalogues, or a message appears
  // and nothing is assigned.
  const auto lookup = [](const char* column, int key, velora::employees::LineaCatalogo TfrmExpedientes::*l,
                         void (TfrmExpedientes::*trae)(int)) {
    return Field{column, key, [=](TfrmExpedientes& w) { (w.*trae)(key); },
                 [=](const TfrmExpedientes& w) { return (w.*l).clave(); }};
  };
  using T = TfrmExpedientes;
  // The check boxes are set to the opposite of the state in which a fresh window starts them:
  // TiempoExtraAntes goes on and TiempoExtraDespues goes off. A flag the save left out would
  // otherwise match by luck.
  return {
      line("Referencia", "R-17", &T::edReferencia),
      box("Status", 2, &T::cbStatus),
      box("TipoNomina", 3, &T::cbTipoNomina),
      box("TipoContrato", 1, &T::cbTipoContrato),
      box("TipoRelacion", 3, &T::cbTipoRelacion),
      {"FechaDeContratacion", QDateTime(QDate(2019, 6, 3), QTime(0, 0)),
       [](T& w) { w.dtFechaDeContratacion->setDate(QDate(2019, 6, 3)); },
       [](const T& w) { return QDateTime(w.dtFechaDeContratacion->date(), QTime(0, 0)); }},
      {"FechaDeNacimiento", QDateTime(QDate(1990, 2, 28), QTime(0, 0)),
       [](T& w) { w.dtFechaDeNacimiento->setDate(QDate(1990, 2, 28)); },
       [](const T& w) { return QDateTime(w.dtFechaDeNacimiento->date(), QTime(0, 0)); }},
      lookup("ClaveDepartamento", 5, &T::Departamento, &T::TraeDepartamento),
      lookup("ClavePuesto", 2, &T::Puesto, &T::TraePuesto),
      lookup("ClaveCentroDeCosto", 5, &T::CentroDeCosto, &T::TraeCentroDeCosto),
      lookup("ClaveSucursal", 2, &T::Sucursal, &T::TraeSucursal),
      {"ClavePlan", 5, [](T& w) { w.TraePlan(5); }, [](const T& w) { return w.Plan.clave(); }},
      lookup("ClaveRegla", 2, &T::Regla, &T::TraeRegla),
      check("TiempoExtraAntes", true, &T::chkTiempoExtraAntes),
      check("TiempoExtraDespues", false, &T::chkTiempoExtraDespues),
      check("TiempoExtraEnCualquierDia", false, &T::chkTiempoExtraEnCualquierDia),
      check("TiempoExtraAutomatico", false, &T::chkTiempoExtraAutomatico),
      box("RedondeoTiempoExtra", 2, &T::cbRedondeo),
      check("ControlDeRetardos", true, &T::chkControlDeRetardos),
      {"NumeroDeRetardos", 3, [](T& w) { w.edNumeroDeRetardos->setValue(3); },
       [](const T& w) { return w.edNumeroDeRetardos->value(); }},
      box("PeriodoRetardos", 1, &T::cbPeriodoRetardos),
      line("RFC", "ROPL900228AB1", &T::edRFC),
      line("CURP", "ROPL900228HDFSXX09", &T::edCURP),
      line("SeguroSocial", "12345678901", &T::edSeguroSocial),
      {"Salario", 12345.67, [](T& w) { w.edSalario->setValue(12345.67); },
       [](const T& w) { return w.edSalario->value(); }},
      check("PagoPorHora", true, &T::chkPagoPorHora),
      line("Nombre", "Luis Ángel", &T::edNombre),
      line("ApellidoPaterno", "Ríos", &T::edApellidoPaterno),
      line("ApellidoMaterno", "Peña", &T::edApellidoMaterno),
      {"Sexo", "M", [](T& w) { w.cbSexo->setCurrentIndex(1); }, [](const T& w) { return w.cbSexo->currentIndex() == 1 ? "M" : "F"; }},
      line("Calle", "Av. Juárez", &T::edCalle),
      line("NumeroExterior", "12", &T::edNumeroExterior),
      line("NumeroInterior", "B", &T::edNumeroInterior),
      line("Colonia", "Centro", &T::edColonia),
      line("CP", "06000", &T::edCP),
      line("Localidad", "Cuauhtémoc", &T::edLocalidad),
      line("Municipio", "Cuauhtémoc", &T::edMunicipio),
      line("Entidad", "CDMX", &T::edEntidad),
      line("Ciudad", "México", &T::edCiudad),
      lookup("ClaveEstado", 9, &T::Estado, &T::TraeEstado),
      line("TelefonoCasa", "55 1234 5678", &T::edTelefonoCasa),
      line("TelefonoTrabajo", "55 8765 4321", &T::edTelefonoTrabajo),
      line("TelefonoCelular", "55 0000 1111", &T::edTelefonoCelular),
      line("TelefonoOtro", "55 2222 3333", &T::edTelefonoOtro),
      line("EMail", "luis@ejemplo.mx", &T::edEMail),
      line("Facebook", "luis.rios", &T::edFacebook),
      line("Twitter", "@luisrios", &T::edTwitter),
      line("GooglePlus", "+LuisRios", &T::edGooglePlus),
      line("LinkedIn", "in/luisrios", &T::edLinkedIn),
      line("Skype", "luis.rios.skype", &T::edSkype),
  };
}

TEST_F(EmployeeRecord, EveryColumnIsStoredAndShownAgain) {
  const std::vector<Field> all = fields();
  {
    // The first window lives only inside this block. What the second one shows later must
    // therefore have come from the database, not from widgets that were still filled.
    TfrmExpedientes win;
    click(win.btnNuevo);
    for (const Field& f : all) f.set(win);
    // Checked before the save, so that an unknown key among the lookups shows up here and is not
    // mixed with the save's own message.
    expectNoMessage();
    click(win.btnGuardar);
    expectMessage("El registro ha sido Añadido");
  }
  const QStringList& columns = velora::employees::ColumnasEmpleado();
  // These seven columns have no entry in fields(): the key, the creation and change stamps, and
  // the two work dates. Together with the 50 entries they make the 57 columns.
  std::set<QString> covered{"ClaveEmpleado", "FechaAlta", "UserNameAlta", "FechaUltimaModificacion",
                            "UserNameUltimaModificacion", "FechaDeInicioDeLabores", "FechaDeFinDeLabores"};
  for (const Field& f : all) {
    SCOPED_TRACE(f.column);
    covered.insert(f.column);
    const QVariant stored = column(1, f.column);
    if (f.stored.typeId() == QMetaType::Double) {
      EXPECT_DOUBLE_EQ(stored.toDouble(), f.stored.toDouble());
    } else if (f.stored.typeId() == QMetaType::QDateTime) {
      EXPECT_EQ(stored.toDateTime(), f.stored.toDateTime());
    } else {
      EXPECT_EQ(stored.toString(), f.stored.toString());
    }
  }
  // A set counts a repeated name once, so neither a duplicate entry nor a column without an editor
  // can slip through this comparison.
  EXPECT_EQ(covered.size(), size_t(columns.size()));

  TfrmExpedientes win;
  win.TraeEmpleado(1);
  expectNoMessage();
  for (const Field& f : all) {
    SCOPED_TRACE(f.column);
    const QVariant shown = f.shown(win);
    if (f.stored.typeId() == QMetaType::Double) {
      EXPECT_DOUBLE_EQ(shown.toDouble(), f.stored.toDouble());
    } else {
      EXPECT_EQ(shown.toString(), f.stored.toString());
    }
  }
  // The key is padded on the left to three characters: 1 becomes "  1". The department's
  // description below starts with a blank while the plan's does not, and both are expected exactly
  // so.
  EXPECT_EQ(win.lblClaveYNombre->text(), "  1 | Luis Ángel Ríos Peña");
  EXPECT_EQ(win.Departamento.lblDescripcion->text(), " Departamento Cinco");
  EXPECT_EQ(win.Plan.lblDescripcion->text(), "Plan Cinco");
  EXPECT_EQ(win.Regla.lblDescripcion->text(), "Regla Dos");
  EXPECT_EQ(win.Estado.lblDescripcion->text(), w.value("SELECT Estado || ' (' || EstadoAbreviado || ')' FROM Estados "
                                                      "WHERE ClaveEstado = 9").toString());
}

// Five of the flags are on for exactly 1, so 2 and -1 show as off, while PagoPorHora is on for 2
// as well. Changing one rule to match the other would alter how stored rows are read.
TEST_F(EmployeeRecord, FlagsShowOnlyForOneAndTheTwoSexCodingsStand) {
  InsertEmployee(w.db(), 1, "Ana", "", "",
                 {{"TiempoExtraAntes", 2}, {"TiempoExtraDespues", 1}, {"TiempoExtraEnCualquierDia", -1},
                  {"TiempoExtraAutomatico", 0}, {"ControlDeRetardos", 2}, {"PagoPorHora", 2}, {"Sexo", ""}});
  TfrmExpedientes win;
  win.TraeEmpleado(1);
  EXPECT_FALSE(win.chkTiempoExtraAntes->isChecked());
  EXPECT_TRUE(win.chkTiempoExtraDespues->isChecked());
  EXPECT_FALSE(win.chkTiempoExtraEnCualquierDia->isChecked());
  EXPECT_FALSE(win.chkTiempoExtraAutomatico->isChecked());
  EXPECT_FALSE(win.chkControlDeRetardos->isChecked());
  EXPECT_TRUE(win.chkPagoPorHora->isChecked());  // any value but 0
  EXPECT_EQ(win.cbSexo->currentText(), "Masculino");  // anything but "F"
  // The state line joins name and abbreviation as "name (abbreviation)". With both empty, the
  // blank and the brackets remain.
  EXPECT_EQ(win.Estado.lblDescripcion->text(), " ()");
}

TEST_F(EmployeeRecord, AListPositionWithoutAnItemSurvivesASave) {
  // Imports may store codes the record's lists have no item for.
  InsertEmployee(w.db(), 1, "Ana", "", "",
                 {{"Status", 5}, {"TipoNomina", 7}, {"TipoContrato", 9}, {"TipoRelacion", 4},
                  {"RedondeoTiempoExtra", 3}, {"PeriodoRetardos", -2}});
  // None of these codes can be shown by its box. If the save simply wrote the current list
  // position, an edit to the telephone would replace all six; the stored code has to be kept until
  // the user picks an item.
  TfrmExpedientes win;
  win.TraeEmpleado(1);
  win.edTelefonoCasa->setText("555");
  click(win.btnGuardar);
  expectMessage("El registro ha sido Modificado");
  const char* const sql = "SELECT Status, TipoNomina, TipoContrato, TipoRelacion, RedondeoTiempoExtra, PeriodoRetardos "
                          "FROM Empleados WHERE ClaveEmpleado = 1";
  EXPECT_EQ(w.rows(sql), QList<QVariantList>({{5, 7, 9, 4, 3, -2}}));
  // An item the user picks is stored as usual.
  win.cbStatus->setCurrentIndex(1);
  win.cbPeriodoRetardos->setCurrentIndex(0);
  click(win.btnGuardar);
  // Just the two boxes that were changed differ from the first result: Status goes from 5 to 1 and
  // PeriodoRetardos from -2 to 0. The other four still hold codes without an item.
  EXPECT_EQ(w.rows(sql), QList<QVariantList>({{1, 7, 9, 4, 3, 0}}));
}

// Starting a new record after a loaded one must empty the seven lookups and the contact and
// address data, or the next employee would be saved with someone else's. List positions and flags
// are carried over, as the saved row shows.
TEST_F(EmployeeRecord, NuevoAfterALoadCarriesNoReferenceOrContactOver) {
  InsertEmployee(w.db(), 1, "Ana", "", "",
                 {{"ClaveDepartamento", 5}, {"ClavePuesto", 5}, {"ClaveSucursal", 5}, {"ClaveCentroDeCosto", 5},
                  {"ClavePlan", 5}, {"ClaveRegla", 2}, {"ClaveEstado", 9}, {"EMail", "ana@x.mx"},
                  {"TelefonoCasa", "555"}, {"Calle", "Reforma"}, {"TipoContrato", 2}, {"PagoPorHora", 1}});
  InsertEmployee(w.db(), 2, "Beto");
  TfrmExpedientes win;
  win.TraeEmpleado(1);
  EXPECT_EQ(win.Departamento.clave(), 5);
  click(win.btnNuevo);
  // Keys 1 and 2 are taken, so 3 is proposed; the query below reads the new row under that key.
  EXPECT_EQ(win.edClaveEmpleado->value(), 3);
  for (const velora::employees::LineaCatalogo* l :
       {&win.Departamento, &win.Puesto, &win.Sucursal, &win.CentroDeCosto, &win.Estado, &win.Plan, &win.Regla}) {
    EXPECT_EQ(l->lblClave->text(), "");
    EXPECT_EQ(l->lblDescripcion->text(), "");
    EXPECT_EQ(l->edClave->value(), 0);
  }
  win.edNombre->setText("Carla");
  // Without a birth date the save would stop to ask, and no reply is waiting in this test.
  win.dtFechaDeNacimiento->setDate(QDate(1990, 5, 1));
  click(win.btnGuardar);
  EXPECT_EQ(w.rows("SELECT ClaveDepartamento, ClavePuesto, ClaveSucursal, ClaveCentroDeCosto, ClavePlan, ClaveRegla, "
                   "ClaveEstado, EMail, TelefonoCasa, Calle, TipoContrato, PagoPorHora FROM Empleados "
                   "WHERE ClaveEmpleado = 3"),
            QList<QVariantList>({{0, 0, 0, 0, 0, 0, 0, "", "", "", 2, 1}}));  // the lists and flags stay

  // An employee without a department, loaded after one with department 5.
  win.TraeEmpleado(1);
  // Beto has no department. If the load skipped a zero key without clearing the line, Ana's
  // department 5 would remain and be saved for Beto.
  win.TraeEmpleado(2);
  EXPECT_EQ(win.Departamento.lblClave->text(), "");
  EXPECT_EQ(win.Departamento.edClave->value(), 0);
}

TEST_F(EmployeeRecord, ASaveKeepsTheCreationAndMovesTheWorkDates) {
  InsertEmployee(w.db(), 1, "Ana");
  // The time at which the world's clock starts. Both work dates of the first save must equal it.
  const QDateTime first(QDate(2024, 5, 20), QTime(10, 0));
  TfrmExpedientes win;
  click(win.btnNuevo);
  win.edClaveEmpleado->setValue(2);
  win.edNombre->setText("Beto");
  win.dtFechaDeNacimiento->setDate(QDate(1990, 5, 1));
  click(win.btnGuardar);
  // Read back after the insert and compared with itself after the update, so the test needs no
  // assumption about the exact creation time.
  const QVariant alta = column(2, "FechaAlta");
  EXPECT_EQ(column(2, "FechaDeInicioDeLabores").toDateTime(), first);
  EXPECT_EQ(column(2, "FechaDeFinDeLabores").toDateTime(), first);

  // LoginUsuario is a global that outlives this test. It is put back right after the save, and the
  // old value also serves as the expected creator below.
  const QString login = LoginUsuario;
  LoginUsuario = "OTRO";
  // Three days on, the clock reads 23 May 2024 at 10:00. The second save must move both work dates
  // there, while the creation date and its user stay.
  w.now.set(first.addDays(3));
  win.edNombre->setText("Beto Luis");
  click(win.btnGuardar);
  LoginUsuario = login;
  EXPECT_EQ(column(2, "FechaAlta"), alta);
  EXPECT_EQ(column(2, "UserNameAlta").toString(), login);
  EXPECT_EQ(column(2, "UserNameUltimaModificacion").toString(), "OTRO");
  EXPECT_GE(column(2, "FechaUltimaModificacion").toDateTime(), alta.toDateTime());
  EXPECT_EQ(column(2, "FechaDeInicioDeLabores").toDateTime(), first.addDays(3));
  EXPECT_EQ(column(2, "FechaDeFinDeLabores").toDateTime(), first.addDays(3));
}

// Each cause of failure is tried on a new record and then on the stored one. In both cases the
// window must keep its mode and the typed text, so the user can correct the entry and save again.
TEST_F(EmployeeRecord, AFailedWriteKeepsTheInputAndSaysSo) {
  InsertEmployee(w.db(), 1, "Ana");
  TfrmExpedientes win;
  // The boxes take no more than their columns hold...
  EXPECT_EQ(win.edApellidoPaterno->maxLength(), 60);
  EXPECT_EQ(win.edEMail->maxLength(), 100);
  // ... so a text too long only gets through a box that lost its limit; the
  // message then names the field.
  const struct {
    const char* what;
    // Called after the record is ready and right before the save. Run any earlier, starting or
    // loading a record would refill the box and undo the long text.
    std::function<void()> spoil;
    QString message;
  } failures[] = {
      {"trigger", [this] { w.env.failNextWrite("Empleados"); }, "Error al actualizar los datos"},
      {"over-long name",
       [&win] {
         // Raising the limit lets 61 characters in, one more than the column's 60. Both numbers
         // appear in the expected message.
         win.edApellidoPaterno->setMaxLength(100);
         win.edApellidoPaterno->setText(QString(61, 'x'));
       },
       "Error al actualizar los datos: el campo \"A. Paterno\" admite hasta 60 caracteres y tiene 61"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    clearLog();
    // A new record, then the stored one.
    for (bool nuevo : {true, false}) {
      // The record the failure left unsaved is dropped when asked.
      if (win.cambios->isModified()) w.script.answer(QMessageBox::No);
      if (nuevo) {
        click(win.btnNuevo);
        win.edNombre->setText("Beto");
        win.dtFechaDeNacimiento->setDate(QDate(1990, 5, 1));
      } else {
        win.TraeEmpleado(1);
      }
      // Dropping the previous unsaved record may have left a question in the list. It is removed
      // here so that expectMessage sees the save's message alone.
      w.script.messages.clear();
      f.spoil();
      click(win.btnGuardar);
      expectMessage(f.message, "Velora", Icon::Error);
      EXPECT_EQ(win.bNuevo, nuevo);
      EXPECT_EQ(win.edNombre->text(), nuevo ? "Beto" : "Ana");
    }
    const QStringList lines = w.logLines();
    // The log was cleared for this cause, so the two lines are one for the new record and one for
    // the stored one.
    ASSERT_EQ(lines.size(), 2);
    for (const QString& l : lines)
      EXPECT_TRUE(l.startsWith(EmployeesWorld::stamp() + "|Empleados|Error al modificar al Empleado en la DB|Error: |"))
          << l.toStdString();
    win.edApellidoPaterno->clear();
  }
  // Neither "Beto" nor the long surname may have reached the table; Ana's row is as it was
  // inserted.
  EXPECT_EQ(w.rows("SELECT ClaveEmpleado, Nombre, ApellidoPaterno FROM Empleados"), QList<QVariantList>({{1, "Ana", ""}}));
}

// The employee's row and the terminal user's row succeed or fail separately. When only the second
// fails, the user still sees a successful save, the log records the failure, and the next save
// tries the insert again.
TEST_F(EmployeeRecord, AFailedTerminalUserIsLoggedAndMadeByTheNextSave) {
  InsertEmployee(w.db(), 1, "Ana");
  InsertEmployee(w.db(), 2, "Beto");
  // The helper names this terminal user "Usuario", not "Beto". That difference later shows whether
  // a save overwrote an existing row.
  velora::testing::InsertTerminalUser(w.db(), 2, 1);
  TfrmExpedientes win;
  win.TraeEmpleado(1);
  w.env.failNextWrite("UsuariosTerminal");
  click(win.btnGuardar);
  expectMessage("El registro ha sido Modificado");
  EXPECT_EQ(w.logLines(),
            QStringList{EmployeesWorld::stamp() + "|Empleados|Error al inicializar al empleado en la tabla de UsuariosTerminal"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM UsuariosTerminal WHERE ID = 1"), 0);
  // Nothing was edited in between: pressing save again is enough to create the missing terminal
  // user.
  click(win.btnGuardar);
  EXPECT_EQ(count("SELECT COUNT(*) FROM UsuariosTerminal WHERE ID = 1"), 1);
  // One who has a row keeps it as it is.
  win.TraeEmpleado(2);
  click(win.btnGuardar);
  EXPECT_EQ(w.value("SELECT Nombre FROM UsuariosTerminal WHERE ID = 2").toString(), "Usuario");

  // A failed check is logged and the insert tried all the same.
  w.script.messages.clear();
  clearLog();
  velora::testing::DropTable(w.db(), "UsuariosTerminal");
  click(win.btnGuardar);
  expectMessage("El registro ha sido Modificado");
  const QStringList lines = w.logLines();
  // With the table gone, the check for an existing row fails and so does the insert that follows.
  // Each writes its own line, and the employee's save still counts as done.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|Enroll|Error al leer la tabla UsuariosTerminal|Error: |"));
  EXPECT_EQ(lines[1], EmployeesWorld::stamp() + "|Empleados|Error al inicializar al empleado en la tabla de UsuariosTerminal");
}

// The box rounds to two decimals while the column keeps four. Writing back the box's value on each
// save would turn 1234.5678 into 1234.57 although nobody touched the salary.
TEST_F(EmployeeRecord, AnUntouchedSalaryKeepsItsStoredDecimals) {
  InsertEmployee(w.db(), 1, "Ana", "", "", {{"Salario", 1234.5678}});
  TfrmExpedientes win;
  win.TraeEmpleado(1);
  EXPECT_DOUBLE_EQ(win.edSalario->value(), 1234.57);
  // A different field is changed, so the save has something to write while the salary stays
  // untouched. Once the salary itself is edited, the box's value is stored.
  win.edCalle->setText("Reforma");
  click(win.btnGuardar);
  EXPECT_DOUBLE_EQ(column(1, "Salario").toDouble(), 1234.5678);
  win.edSalario->setValue(1500.25);
  click(win.btnGuardar);
  EXPECT_DOUBLE_EQ(column(1, "Salario").toDouble(), 1500.25);
}

// ---------------------------------------------------------------------------
// Delete.

class EmployeeDelete : public EmployeeRecord {
 protected:
  // The base version must be called explicitly, since this one replaces it and the catalogues
  // would be missing. Employees 5 and 6 each get one row in five tables; 6 is never deleted and
  // shows that a delete stays with its own employee.
  void SetUp() override {
    EmployeeRecord::SetUp();
    for (int key : {5, 6}) {
      InsertEmployee(w.db(), key, "Empleado");
      // Both %1 places are filled by the single argument, so employee 5 owns row number 5 and the
      // two employees' row numbers cannot collide.
      w.exec(QString("INSERT INTO Asistencia (NumAsistencia, ClaveEmpleado) VALUES (%1, %1)").arg(key));
      w.exec(QString("INSERT INTO Checadas (NumChecada, ID) VALUES (%1, %1)").arg(key));
      w.exec(QString("INSERT INTO Incidencias (NumIncidencia, ClaveEmpleado) VALUES (%1, %1)").arg(key));
      velora::testing::InsertTerminalUser(w.db(), key, 1);
    }
  }
  // Counts come back in the order Empleados, Asistencia, Checadas, Incidencias, UsuariosTerminal.
  // A failed comparison can be read by position: {1, 1, 0, 1, 1} would mean that Checadas lost its
  // row.
  QList<int> rowsOf(int key) {
    QList<int> n;
    for (const char* sql : {"SELECT COUNT(*) FROM Empleados WHERE ClaveEmpleado = %1",
                            "SELECT COUNT(*) FROM Asistencia WHERE ClaveEmpleado = %1",
                            "SELECT COUNT(*) FROM Checadas WHERE ID = %1",
                            "SELECT COUNT(*) FROM Incidencias WHERE ClaveEmpleado = %1",
                            "SELECT COUNT(*) FROM UsuariosTerminal WHERE ID = %1"})
      n << count(QString(sql).arg(key));
    return n;
  }
};

TEST_F(EmployeeDelete, AsksFirstThenClearsTheFiveTablesTogether) {
  TfrmExpedientes win;
  win.TraeEmpleado(5);
  w.script.answer(QMessageBox::No);
  click(win.btnSuprimir);
  ASSERT_EQ(w.script.messages.size(), 1u);
  // A reference into the message list, so it is no longer valid once the list is cleared below.
  // Checks that use q belong before that point.
  const auto& q = w.script.messages[0];
  EXPECT_EQ(q.text, QString("Esta opción borrará historial del Empleado:\r\n\r\n"
                            "Registro de Asistencia, Checadas, Incidencias, Registro Biométrico, etc.\r\n\r\n"
                            "Si desea conservar el historial, solo cambie\r\n\r\n"
                            "el estatus a baja o baja temporal.\r\n\r\n"
                            "¿Esta seguro de suprimir este registro?"));
  EXPECT_EQ(q.caption, "Velora ¡Advertencia!");
  EXPECT_EQ(q.icon, Icon::Warning);
  EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
  // No is the default button, so pressing Enter by reflex keeps the employee and the history.
  EXPECT_EQ(q.defaultButton, QMessageBox::No);
  w.script.messages.clear();
  EXPECT_EQ(rowsOf(5), QList<int>({1, 1, 1, 1, 1}));

  w.script.answer(QMessageBox::Yes);
  click(win.btnSuprimir);
  ASSERT_EQ(w.script.messages.size(), 2u);
  EXPECT_EQ(w.script.messages[1].text, "El registro ha sido Suprimido");
  w.script.messages.clear();
  EXPECT_EQ(rowsOf(5), QList<int>({0, 0, 0, 0, 0}));
  EXPECT_EQ(rowsOf(6), QList<int>({1, 1, 1, 1, 1}));
  // A delete leaves the window ready for a new record, not on the one that is gone; a save at this
  // point could not update a missing row.
  EXPECT_TRUE(win.bNuevo);
  EXPECT_EQ(win.lblClaveEmpleado->text(), "");
  EXPECT_EQ(win.edNombre->text(), "");
}

// A delete that fails partway must be rolled back as a whole. The failure is placed in three
// different tables in turn, and each time all five counts must still be 1.
TEST_F(EmployeeDelete, AFailureInAnyTableLeavesEveryRow) {
  TfrmExpedientes win;
  win.TraeEmpleado(5);
  for (const char* table : {"UsuariosTerminal", "Checadas", "Empleados"}) {
    SCOPED_TRACE(table);
    clearLog();
    w.env.failNextWrite(table);
    // Each round asks for confirmation again, so each needs its own reply. The list then holds the
    // question first and the error second.
    w.script.answer(QMessageBox::Yes);
    click(win.btnSuprimir);
    ASSERT_EQ(w.script.messages.size(), 2u);
    EXPECT_EQ(w.script.messages[1].text, "Error al actualizar los datos");
    EXPECT_EQ(w.script.messages[1].icon, Icon::Error);
    w.script.messages.clear();
    EXPECT_EQ(rowsOf(5), QList<int>({1, 1, 1, 1, 1}));
    ASSERT_EQ(w.logLines().size(), 1);
    EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() +
                                           "|Empleados|Error suprimir al Empleado en la DB|Error: |"));
    // The record stays loaded after a failed delete, which is also what lets the next round press
    // the same button without loading it again.
    EXPECT_FALSE(win.bNuevo);
  }
}

TEST_F(EmployeeDelete, TablesAddedToTheListGoInTheSameTransaction) {
  w.exec("INSERT INTO DatosPersonales (ClaveEmpleado) VALUES (5)");
  // Adds a statement to the list that the delete runs. It takes the employee through the parameter
  // :ClaveEmpleado, so an added statement must use that name.
  velora::employees::AgregaBorradoDeEmpleado("Delete From DatosPersonales Where ClaveEmpleado=:ClaveEmpleado");
  TfrmExpedientes win;
  win.TraeEmpleado(5);
  // The failure sits in the added table alone, yet the five regular tables must keep their rows.
  // That shows the added statement shares their transaction.
  w.env.failNextWrite("DatosPersonales");
  w.script.answer(QMessageBox::Yes);
  click(win.btnSuprimir);
  EXPECT_EQ(rowsOf(5), QList<int>({1, 1, 1, 1, 1}));
  w.script.messages.clear();
  w.script.answer(QMessageBox::Yes);
  click(win.btnSuprimir);
  EXPECT_EQ(rowsOf(5), QList<int>({0, 0, 0, 0, 0}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM DatosPersonales"), 0);
}

// ---------------------------------------------------------------------------
// Lookups.

TEST_F(EmployeeRecord, LookupsZeroFoundAndUnknown) {
  using L = velora::employees::LineaCatalogo TfrmExpedientes::*;
  const struct {
    const char* name;
    L line;
    void (*trae)(TfrmExpedientes&, int);
    int found;
    QString description;
    QString unknown;
    // Says whether an unknown key also empties the assigned key. That is true just for the plan;
    // the other lines keep the last key found and lose only its description.
    bool clearsOnUnknown;
  } lookups[] = {
      {"department", &TfrmExpedientes::Departamento, [](TfrmExpedientes& w, int k) { w.TraeDepartamento(k); }, 5,
       " Departamento Cinco", "La clave de departamento 8 no ha sido registrada", false},
      {"position", &TfrmExpedientes::Puesto, [](TfrmExpedientes& w, int k) { w.TraePuesto(k); }, 5, " Puesto Cinco",
       "La clave de puesto 8 no ha sido registrada", false},
      {"branch", &TfrmExpedientes::Sucursal, [](TfrmExpedientes& w, int k) { w.TraeSucursal(k); }, 5,
       " Sucursal Cinco", "La clave de sucursal 8 no ha sido registrada", false},
      {"cost centre", &TfrmExpedientes::CentroDeCosto, [](TfrmExpedientes& w, int k) { w.TraeCentroDeCosto(k); }, 5,
       " Centro Cinco", "La clave del centro de costo 8 no ha sido registrada", false},
      {"state", &TfrmExpedientes::Estado, [](TfrmExpedientes& w, int k) { w.TraeEstado(k); }, 1,
       "", "La clave del Estado 80 no ha sido registrada", false},
      {"plan", &TfrmExpedientes::Plan, [](TfrmExpedientes& w, int k) { w.TraePlan(k); }, 5, "Plan Cinco",
       "La clave del Plan de Asistencia 8 no ha sido registrada", true},
  };
  // The state's text is read from the catalogue instead of being spelled out. An empty description
  // in the table above marks the case that uses it.
  const QString estado1 =
      w.value("SELECT Estado || ' (' || EstadoAbreviado || ')' FROM Estados WHERE ClaveEstado = 1").toString();
  for (const auto& l : lookups) {
    SCOPED_TRACE(l.name);
    TfrmExpedientes win;
    const auto& line = win.*l.line;
    // A lookup asked directly for key 0 complains and assigns nothing.
    l.trae(win, 0);
    expectMessage("La clave no puede ser cero");
    EXPECT_EQ(line.lblClave->text(), "");

    l.trae(win, l.found);
    expectNoMessage();
    EXPECT_EQ(line.lblClave->text(), QString::number(l.found));
    EXPECT_EQ(line.edClave->value(), l.found);
    EXPECT_EQ(line.lblDescripcion->text(), l.description.isEmpty() ? estado1 : l.description);

    // Typed by hand and confirmed with Enter.
    enter(line.edClave, l.unknown.contains(" 80 ") ? 80 : 8);
    expectMessage(l.unknown, "Velora", Icon::None);
    EXPECT_EQ(line.lblDescripcion->text(), "");
    // For the department the label still reads 5 after the unknown 8, whereas for the plan it is
    // empty. What counts as assigned is the label, not the number typed in the box.
    EXPECT_EQ(line.lblClave->text(), l.clearsOnUnknown ? "" : QString::number(l.found));
  }
}

// The rule lookup differs from the others: 0 gets the same message as an unknown key, and the rule
// found before stays complete with its description. A failed read is logged without a message or
// an exception.
TEST_F(EmployeeRecord, TheRuleLookupSaysSoForAnyKeyItLacksAndLogsAFailure) {
  TfrmExpedientes win;
  win.TraeRegla(2);
  EXPECT_EQ(win.Regla.lblClave->text(), "2");
  EXPECT_EQ(win.Regla.lblDescripcion->text(), "Regla Dos");
  for (int key : {0, 7}) {
    win.TraeRegla(key);
    expectMessage("La Regla de Vacaciones no ha sido registrada");
    EXPECT_EQ(win.Regla.lblClave->text(), "2");
    EXPECT_EQ(win.Regla.lblDescripcion->text(), "Regla Dos");
  }
  velora::testing::DropTable(w.db(), "ReglaVacacionalDetalle");
  win.TraeRegla(2);
  expectNoMessage();
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(
      EmployeesWorld::stamp() + "|Reglas de Vacaciones|Error al leer las Reglas de Vacaciones|Error: |"));
}

// When a load fails at one of its lookups, the previous employee must remain whole. A mixture of
// Beto's key and Ana's data could otherwise be saved.
TEST_F(EmployeeRecord, AFailedReadIsShownLoggedAndLeavesThePanel) {
  InsertEmployee(w.db(), 1, "Ana", "", "", {{"ClaveDepartamento", 5}});
  InsertEmployee(w.db(), 2, "Beto", "", "", {{"ClaveDepartamento", 2}});
  TfrmExpedientes win;
  win.TraeEmpleado(1);
  velora::testing::DropTable(w.db(), "Departamentos");
  // Through the key edit: the program's general error display shows it.
  enter(win.edClaveEmpleado, 2);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].icon, Icon::Error);
  EXPECT_TRUE(w.script.messages[0].text.contains("DEPARTAMENTOS", Qt::CaseInsensitive))
      << w.script.messages[0].text.toStdString();
  w.script.messages.clear();
  EXPECT_EQ(win.edNombre->text(), "Ana");
  EXPECT_EQ(win.lblClaveEmpleado->text(), "1");
  EXPECT_EQ(win.Departamento.lblDescripcion->text(), " Departamento Cinco");
  // Called directly, the lookup lets the database error out to its caller. Through the key box the
  // error ended in the slot, which showed and logged it, so this second failure adds no line to
  // the log.
  EXPECT_THROW(win.TraeDepartamento(5), std::runtime_error);
  // One line, written where the key press's slot stopped the error.
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|" + win.windowTitle() + "|Error|Error: |"));
}

// Loading looks up the stored keys in turn, the department before the plan. A stored key of 0,
// like the branch here, is passed over quietly; otherwise the message about zero would appear in
// the list as well.
TEST_F(EmployeeRecord, ALoadRunsTheLookupsOfTheStoredKeys) {
  InsertEmployee(w.db(), 1, "Ana", "", "", {{"ClaveDepartamento", 8}, {"ClavePlan", 8}, {"ClavePuesto", 2}});
  TfrmExpedientes win;
  win.TraeEmpleado(1);
  // Unknown keys say so; their key edits show them, nothing is assigned.
  EXPECT_EQ(w.script.texts(), QStringList({"La clave de departamento 8 no ha sido registrada",
                                           "La clave del Plan de Asistencia 8 no ha sido registrada"}));
  EXPECT_EQ(win.Departamento.edClave->value(), 8);
  EXPECT_EQ(win.Departamento.lblClave->text(), "");
  EXPECT_EQ(win.Plan.lblClave->text(), "");
  EXPECT_EQ(win.Puesto.lblClave->text(), "2");
  EXPECT_EQ(win.Sucursal.lblClave->text(), "");
}

// ---------------------------------------------------------------------------
// Photo.

TEST_F(EmployeeRecord, ThePhotoIsTheActiveOneOrTheBackground) {
  const QByteArray red = velora::testing::JpegBytes(Qt::red), green = velora::testing::JpegBytes(Qt::green),
                   blue = velora::testing::JpegBytes(Qt::blue);
  const struct {
    const char* what;
    int id;
    QColor shown;  // invalid: the background
  } cases[] = {
      {"active 1", 1, Qt::red}, {"active 2", 2, Qt::green}, {"active 3", 3, Qt::blue}, {"active 7", 4, Qt::red},
      {"active 3 is null", 5, QColor()}, {"no row", 6, QColor()}, {"no JPEG", 7, QColor()},
  };
  velora::testing::InsertTerminalUser(w.db(), 1, 1, red, green, blue);
  velora::testing::InsertTerminalUser(w.db(), 2, 2, red, green, blue);
  velora::testing::InsertTerminalUser(w.db(), 3, 3, red, green, blue);
  velora::testing::InsertTerminalUser(w.db(), 4, 7, red, green, blue);
  // User 5 points to photo 3 but has just two, employee 6 gets no terminal user at all, and user 7
  // points to bytes that are not a JPEG. These are the three ways to end at the background.
  velora::testing::InsertTerminalUser(w.db(), 5, 3, red, green);
  velora::testing::InsertTerminalUser(w.db(), 7, 2, red, velora::testing::GarbageBytes());
  for (int id = 1; id <= 7; ++id) InsertEmployee(w.db(), id, "Empleado");
  TfrmExpedientes win;
  const QImage background = velora::employees::FotoFondo().toImage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading employee 1 first puts a photo on display, so a case that expects the background also
    // proves that the old picture is removed.
    win.TraeEmpleado(1);  // a photo shown before
    win.TraeEmpleado(c.id);
    if (c.shown.isValid()) {
      // JPEG compression shifts colours slightly, so the centre is compared for nearness and not
      // for equality.
      EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(win.jpgImage), c.shown));
      EXPECT_NE(win.imgFoto->pixmap().toImage(), background);
    } else {
      EXPECT_TRUE(win.jpgImage.isNull());
      EXPECT_EQ(win.imgFoto->pixmap().toImage(), background);
    }
  }
  const QStringList lines = w.logLines();
  // Of the three cases without a picture, only the unreadable one is logged; an empty photo and a
  // missing row are ordinary states.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|Enroll|Formato de foto no soportado. Use JPG|ID: 7|Error"))
      << lines[0].toStdString();
  // Nuevo puts the background back.
  win.TraeEmpleado(1);
  click(win.btnNuevo);
  EXPECT_EQ(win.imgFoto->pixmap().toImage(), background);
}

// ---------------------------------------------------------------------------
// Enrolment.

TEST_F(EmployeeRecord, EnrolmentNeedsAStoredEmployeeAndTheTerminalOption) {
  InsertEmployee(w.db(), 4, "Ana", "López", "Pérez", {{"ClaveDepartamento", 5}});
  velora::testing::InsertTerminalUser(w.db(), 4, 1, velora::testing::JpegBytes(Qt::red),
                                      velora::testing::JpegBytes(Qt::blue));
  // Takes the place of the enrolment windows and records what each one is handed, so the test can
  // compare the data afterwards.
  velora::testing::FakeEnrolment fake;
  // The window changes the active photo while it is shown.
  fake.duranteMuestra = [this] { w.exec("UPDATE UsuariosTerminal SET FotoActiva = 2 WHERE ID = 4"); };
  TfrmExpedientes win;
  for (QToolButton* b : {win.btnEnrol, win.btnEnrolUSB}) {
    click(b);
    expectMessage("Seleccione un Empleado", "Velora", Icon::None);
  }
  // A new record has no stored employee to enrol, so it is refused in the same way as an empty
  // window, even with a name typed.
  click(win.btnNuevo);
  win.edNombre->setText("Nueva");
  click(win.btnEnrol);
  expectMessage("Seleccione un Empleado", "Velora", Icon::None);
  EXPECT_TRUE(fake.mostradas.empty());

  w.script.answer(QMessageBox::No);  // "Nueva" is dropped
  win.TraeEmpleado(4);
  w.script.messages.clear();
  // The photo must be red now for the blue one at the end to prove that it was read again.
  ASSERT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(win.jpgImage), Qt::red));
  win.edApellidoMaterno->setText("Pérez Gil");  // as the edits stand
  // The stored row still says department 5 and surname "Pérez". The enrolment window must receive
  // 2 and "Pérez Gil", so the data come from the record on screen, saved or not.
  win.TraeDepartamento(2);                       // the assigned department
  click(win.btnEnrol);
  click(win.btnEnrolUSB);
  expectNoMessage();
  ASSERT_EQ(fake.mostradas.size(), 2u);
  for (const auto& m : fake.mostradas) {
    SCOPED_TRACE(m.ventana.toStdString());
    EXPECT_EQ(m.datos.Caption, "Enrolando a Ana López Pérez Gil");
    EXPECT_EQ(m.datos.Nombre, "Ana López Pérez Gil");
    EXPECT_EQ(m.datos.lblID, "4");
    EXPECT_EQ(m.datos.ClaveDepartamento, 2);
  }
  EXPECT_EQ(fake.mostradas[0].ventana, "TfrmEnroll");
  EXPECT_EQ(fake.mostradas[0].datos.lblNombre, "");
  EXPECT_EQ(fake.mostradas[1].ventana, "TfrmEnrollUSB");
  // The two windows get the same data except for lblNombre, which is filled for the USB window and
  // left empty for the other.
  EXPECT_EQ(fake.mostradas[1].datos.lblNombre, "Ana López Pérez Gil");
  // The photo was read again afterwards.
  EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(win.jpgImage), Qt::blue));

  // Without option 43 nothing opens.
  PermisosUsuario[42] = '0';
  click(win.btnEnrol);
  expectMessage("Usted no tiene acceso a esta opción", "Velora 3");
  EXPECT_EQ(fake.mostradas.size(), 2u);
}

TEST_F(EmployeeRecord, UnbuiltEnrolmentWindowsSayInDevelopmentAndThePhotoStays) {
  InsertEmployee(w.db(), 4, "Ana");
  velora::testing::InsertTerminalUser(w.db(), 4, 1, velora::testing::JpegBytes(Qt::red));
  TfrmExpedientes win;
  win.TraeEmpleado(4);
  // Removing the photo after it was loaded reveals a needless second read: the picture would
  // vanish if the window read it again without an enrolment having been opened.
  w.exec("UPDATE UsuariosTerminal SET Foto1 = NULL");
  click(win.btnEnrolUSB);
  expectMessage("En desarrollo", "Velora", Icon::None);
  EXPECT_FALSE(win.jpgImage.isNull());
}

// ---------------------------------------------------------------------------
// Pickers and the launcher.

TEST_F(EmployeeRecord, PickersHandTheirChoiceBackToTheRecord) {
  InsertEmployee(w.db(), 4, "Ana");
  RegistraVentanasEmpleados();
  TfrmExpedientes win;
  // The department pick list: double click on key 5.
  w.modal.onShow([](QDialog& d) {
    auto* list = qobject_cast<TfrmSeleccionarDepartamentos*>(&d);
    if (!list) return int(QDialog::Rejected);
    EXPECT_EQ(list->Opcion, "Expedientes");
    // The pick list holds a pointer back to the open record, and that is how the chosen key
    // reaches it.
    EXPECT_EQ(list->ptr_Frame.data(), frmExpedientes.data());
    const auto& m = list->cxGrid->model();
    // Searches for key 5 instead of assuming its row, so the order of the list does not matter.
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, "Clave").toInt() == 5) list->cxGrid->setFocusedRecord(r);
    list->cxGridDblClick();
    return d.result();
  });
  click(win.Departamento.btnSeleccionar);
  EXPECT_EQ(win.Departamento.lblClave->text(), "5");
  // The plan and rule pick lists come with the attendance rules.
  click(win.Plan.btnSeleccionar);
  click(win.Regla.btnSeleccionar);
  EXPECT_EQ(w.script.texts(), QStringList({"En desarrollo", "En desarrollo"}));
}

// Opens the record, then the tool, then the record again. The second request must bring back the
// window already open, so the count ends at 2 and not 3.
TEST_F(EmployeeRecord, TheRibbonOpensTheRecordOnceAndTheToolBesideIt) {
  RegistraVentanasEmpleados();
  w.main->Ejecuta(*velora::launcher::commandByHandler("btnRegistroEmpleadosClick"));
  w.main->Ejecuta(*velora::launcher::commandByHandler("btnHerramientasClick"));
  w.main->Ejecuta(*velora::launcher::commandByHandler("btnRegistroEmpleadosClick"));
  EXPECT_NE(qobject_cast<TfrmExpedientes*>(w.main->ventana("TfrmExpedientes")), nullptr);
  EXPECT_NE(w.main->ventana("TfrmHerramientasEmpleados"), nullptr);
  EXPECT_EQ(w.main->ventanasAbiertas(), 2);
  // The global pointer that the pickers use has to refer to the window the main window opened.
  EXPECT_EQ(frmExpedientes.data(), w.main->ventana("TfrmExpedientes"));
}

}  // namespace
