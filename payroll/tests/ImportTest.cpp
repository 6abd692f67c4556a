// The spreadsheet import window: its sheets, the row loop, departments,
// positions and employees, and what the user sees when something fails.
#include <QAbstractButton>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <map>

#include "ImportFixture.h"
#include "core/MainVelora.h"
#include "platform/LockWait.h"
#include "payroll/Registro.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeeBuilder.h"

namespace velora::testing {
namespace {

using ui::Sheet;

// Only the named cells of a row present (sheet numbering: 2 is the first
// data row), the others absent.
void put(Sheet* s, int row, const std::map<char, QString>& cells) {
  // Sheet row and column letter become zero-based grid positions: row 2 is grid row 1, under the
  // headings in grid row 0, and 'R' is column 17. The arithmetic holds for single capital letters,
  // which is enough for the sheet's columns A to U.
  for (const auto& [column, text] : cells) s->setCellText(row - 1, column - 'A', text);
}

TEST_F(ImportTest, OpensFromTheRibbonWithItsSheetsReady) {
  // The fixture's window goes first, so that the window checked below is the one the ribbon
  // command creates. Deleting it also sets the QPointer to null.
  delete w.data();
  RegistraVentanasNomina();
  const launcher::Command* command = launcher::commandByHandler("btnImportarClick");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->option, 53);
  world.main->Ejecuta(*command);
  auto* opened = qobject_cast<TfrmImportar*>(world.main->ventana("TfrmImportar"));
  ASSERT_NE(opened, nullptr);
  world.main->Ejecuta(*command);  // one instance
  EXPECT_EQ(world.main->ventanasAbiertas(), 1);
  // The fixture takes over the opened window: the checks below use it through w, and TearDown
  // deletes it.
  w = opened;

  EXPECT_EQ(w->windowTitle(), "Importar Datos");
  EXPECT_EQ(w->pnlTop->text(), "Los datos se deben introducir a partir de la celda 2A");
  ASSERT_EQ(w->PageControl->count(), 3);
  EXPECT_EQ(w->PageControl->tabText(0), "Empleados");
  EXPECT_EQ(w->PageControl->tabText(1), "Departamentos");
  EXPECT_EQ(w->PageControl->tabText(2), "Puestos");
  EXPECT_EQ(w->PageControl->currentIndex(), 0);
  EXPECT_TRUE(w->lblStatus->text().isEmpty());
  for (QGroupBox* g : {w->rgEmpleados, w->rgDepartamentos, w->rgPuestos}) EXPECT_EQ(g->title(), "No Repetir");
  for (QRadioButton* r : {w->rbEmpleadosClave, w->rbDepartamentosClave, w->rbPuestosClave}) {
    EXPECT_TRUE(r->isChecked());
    EXPECT_EQ(r->text(), "Clave Alfanumérica");
  }
  EXPECT_EQ(w->rbPuestosDescripcion->text(), "Descripción");

  QStringList headers;
  for (int c = 0; c < 21; ++c) headers << w->sgEmpleados->cellText(0, c);
  EXPECT_EQ(headers, QStringList({"ClaveEmpleado", "RFC", "CURP", "Nombre", "ApellidoPaterno", "ApellidoMaterno",
                                  "ClaveDepartamento", "ClavePuesto", "ClavePlan", "Calle", "Colonia", "Municipio",
                                  "TelefonoCasa", "EMail", "FechaDeContratacion", "FechaDeNacimiento", "Sexo",
                                  "Salario", "SeguroSocial", "Relación", "Referencia"}));
  // Columns 0 to 20 are A to U. An absent cell at 21 shows that the headings end there, which the
  // loop above could not tell.
  EXPECT_FALSE(w->sgEmpleados->hasCell(0, 21));
  EXPECT_EQ(w->sgDepartamentos->cellText(0, 1), "Descripción Departamento");
  EXPECT_EQ(w->sgPuestos->cellText(0, 1), "Descripción Puesto");
  EXPECT_EQ(w->sgPuestos->cellText(0, 2), "Clave Alfanumérica");
  // Each header column fits its text.
  const QFontMetrics m(w->sgEmpleados->font());
  EXPECT_GE(w->sgEmpleados->columnWidth(14), m.horizontalAdvance("FechaDeContratacion"));
  // Column 16 holds the short heading "Sexo". Staying narrower than the long date heading proves
  // that widths are set column by column and not to one common maximum.
  EXPECT_LT(w->sgEmpleados->columnWidth(16), m.horizontalAdvance("FechaDeContratacion"));
}

// The label text "antes" is a marker: the loop writes its progress there as soon as it handles a
// row, so finding the marker intact proves that no row was handled. An empty table alone would not
// tell a stopped loop from a skipped row.
TEST_F(ImportTest, TheRowLoopStopsAtTheFirstRowWithoutKeyOrNameCell) {
  // Nothing at all, or a first row that lacks its name cell: nothing happens.
  w->lblStatus->setText("antes");
  w->btnImportaDepartamentos->click();
  // The key and the third column are present but B, the name cell, is absent, so the loop ends
  // before this row instead of skipping it.
  put(w->sgDepartamentos, 2, {{'A', "1"}, {'C', "VTS"}});
  w->btnImportaDepartamentos->click();
  EXPECT_EQ(w->lblStatus->text(), "antes");
  EXPECT_TRUE(rows("Select ClaveDepartamento From Departamentos").isEmpty());

  // An empty but present key cell does not stop it; a row with only a
  // description does.
  w->sgDepartamentos->pasteText(1, 0, "1\tVentas\tVTS\n\tCompras\tCMP\n3\tAlmacén\t\n\tSin clave\n");
  // The paste fills grid rows 1 to 4, and a leading tab leaves a present but empty cell in column
  // A. Removing that cell from the fourth row makes it absent, which is what ends the loop; the
  // second row keeps its empty cell and is imported under key 2.
  w->sgDepartamentos->removeCell(4, 0);
  // Another window may connect again meanwhile: the window's query follows.
  ASSERT_TRUE(world.main->ConnectDB());
  w->btnImportaDepartamentos->click();
  EXPECT_EQ(w->lblStatus->text(), "3/3");
  EXPECT_EQ(rows("Select ClaveDepartamento, DescripcionDepartamento From Departamentos Order By 1"),
            QStringList({"1|Ventas", "2|Compras", "3|Almacén"}));
}

// Departments and positions follow the same rules on their own tables.
struct Catalogue {
  // These four names are put into the SQL text itself, because table and column names cannot be
  // bound as parameters. They must match the database exactly.
  const char* table;
  const char* key;
  const char* description;
  const char* shortDescription;
  // Pointers to members, since this table exists before any test has made its window. A test
  // resolves them against its own window with w.data()->*c.sheet.
  Sheet* TfrmImportar::*sheet;
  QToolButton* TfrmImportar::*import;
  // When checked, an existing record is looked up by its full description; the button checked by
  // default looks it up by the short one.
  QRadioButton* TfrmImportar::*byDescription;
};
const Catalogue kCatalogues[] = {
    {"Departamentos", "ClaveDepartamento", "DescripcionDepartamento", "DescripcionDepartamentoCorta",
     &TfrmImportar::sgDepartamentos, &TfrmImportar::btnImportaDepartamentos, &TfrmImportar::rbDepartamentosDescripcion},
    {"Puestos", "ClavePuesto", "DescripcionPuesto", "DescripcionPuestoCorta", &TfrmImportar::sgPuestos,
     &TfrmImportar::btnImportaPuestos, &TfrmImportar::rbPuestosDescripcion},
};

// Sorting by the first column, the key, makes the result comparable with a fixed list whatever
// order the rows were written in.
QString listing(const Catalogue& c) {
  return QStringLiteral("Select %1, %2, %3 From %4 Order By 1").arg(c.key, c.description, c.shortDescription, c.table);
}

TEST_F(ImportTest, CataloguesByKeyAndByShortDescription) {
  for (const Catalogue& c : kCatalogues) {
    SCOPED_TRACE(c.table);
    world.exec(QStringLiteral("Delete From %1").arg(c.table));
    world.exec(QStringLiteral("Insert Into %1 (%2, %3, %4) Values (7, 'Viejo', 'VJ')").arg(c.table, c.key, c.description,
                                                                                          c.shortDescription));
    // Key 3 goes in after key 7 on purpose. The first new row is expected under 8, so the next key
    // has to follow the largest one in the table and not the last one inserted.
    world.exec(QStringLiteral("Insert Into %1 (%2, %3, %4) Values (3, 'Compras', 'CMP')")
                   .arg(c.table, c.key, c.description, c.shortDescription));
    Sheet* s = w.data()->*c.sheet;
    s->clearCells();
    s->pasteText(1, 0,
                 "7\tNuevo Siete\tN7\n"      // key 7 exists: replaced
                 "x7\tVentas\tVTS\n"         // letters: no key; new under 8
                 "\tVentas Dos\tVTS\n"       // the same short description: 8 again
                 "\tSin corta\t \n"          // no short description: skipped
                 "12\tD'Angelo\tDA\n"        // key 12 is new; the apostrophe kept
                 "\t  \tX\n"                 // no description: skipped
                 "\tOtro\tOT\n");            // the next key after 12
    (w.data()->*c.import)->click();
    EXPECT_EQ(rows(listing(c)), QStringList({"3|Compras|CMP", "7|Nuevo Siete|N7", "8|Ventas Dos|VTS",
                                             "12|D'Angelo|DA", "13|Otro|OT"}));
    // A written row gets its final key in column A, even over unusable text: "x7" becomes 8. The
    // two skipped rows keep their empty cells, so a blank in column A tells the user which rows
    // did not land.
    EXPECT_EQ(columnA(s, 2, 8), QStringList({"7", "8", "8", "", "12", "", "13"}));
    EXPECT_TRUE(world.script.messages.empty());
  }
  // A position keeps the daily salary the import does not write.
  world.exec("Update Puestos Set SalarioDiario = 150.5 Where ClavePuesto = 7");
  // The sheet now carries the keys from the first run, so this second import finds record 7 by key
  // and updates it. Replacing the record by a delete and an insert would lose the 150.5.
  w->btnImportaPuestos->click();
  EXPECT_EQ(world.value("Select SalarioDiario From Puestos Where ClavePuesto = 7").toDouble(), 150.5);
}

TEST_F(ImportTest, CataloguesByDescriptionStartingFromAnEmptyTable) {
  for (const Catalogue& c : kCatalogues) {
    SCOPED_TRACE(c.table);
    world.exec(QStringLiteral("Delete From %1").arg(c.table));
    (w.data()->*c.byDescription)->setChecked(true);
    Sheet* s = w.data()->*c.sheet;
    // The second row shares the description but not the short one, so it updates record 1 and
    // leaves OTRA there. The third row has no short description and is still imported, because in
    // this mode that column does not decide whether a row is skipped. With the table empty, the
    // first key is 1.
    s->pasteText(1, 0, "\tCompras\tCMP\n\tCompras\tOTRA\n\tNueva\t\n");
    (w.data()->*c.import)->click();
    EXPECT_EQ(rows(listing(c)), QStringList({"1|Compras|OTRA", "2|Nueva|"}));
    EXPECT_EQ(columnA(s, 2, 4), QStringList({"1", "1", "2"}));
  }
}

TEST_F(ImportTest, GenerarClavesWritesOneToAHundredAgain) {
  Sheet* s = w->sgDepartamentos;
  // One cell inside the generated range and one beyond it: row 4 must be overwritten with its
  // number, while row 150 must keep its text.
  s->setCellText(4, 0, "x");
  s->setCellText(150, 0, "keep");
  for (int twice = 0; twice < 2; ++twice) {
    w->btnGenerarClavesDepartamentos->click();
    for (int n = 1; n <= 100; ++n) ASSERT_EQ(s->cellText(n, 0), QString::number(n));
    EXPECT_FALSE(s->hasCell(101, 0));
    EXPECT_EQ(s->cellText(150, 0), "keep");
    // Spoils a generated key before the second pass, which therefore has to write over cells that
    // already have text and not just fill the empty ones.
    s->setCellText(4, 0, "otra");
  }
  EXPECT_EQ(s->cellText(0, 0), "Clave Numérica");
  w->btnGenerarClavesEmpleados->click();
  EXPECT_EQ(w->sgEmpleados->cellText(100, 0), "100");
  EXPECT_EQ(w->sgEmpleados->cellText(0, 0), "ClaveEmpleado");
}

TEST_F(ImportTest, AFailedWriteShowsItsStatementAndTheNextRowLands) {
  // The forced failure is used up by the first write to the table, the insert of Ventas, so the
  // insert of Compras goes through.
  world.env.failNextWrite("Departamentos");
  QStringList disabled;
  // The handler runs while the error box is up, in the middle of the import. That is the test's
  // chance to look at the controls, because click() returns when the run is over and they are
  // enabled again.
  world.script.onMessage = [&](const ui::MessageRequest&) {
    // Mid-run nothing that would change the sheets or start another run works.
    for (QWidget* c : std::initializer_list<QWidget*>{
             w->btnImportaEmpleados, w->btnGenerarClavesEmpleados, w->rgEmpleados, w->sgEmpleados,
             w->btnImportaDepartamentos, w->btnGenerarClavesDepartamentos, w->rgDepartamentos, w->sgDepartamentos,
             w->btnImportaPuestos, w->btnGenerarClavesPuestos, w->rgPuestos, w->sgPuestos})
      if (!c->isEnabled()) disabled << c->objectName();
  };
  w->sgDepartamentos->pasteText(1, 0, "\tVentas\tVTS\n\tCompras\tCMP\n");
  w->btnImportaDepartamentos->click();
  ASSERT_EQ(world.script.messages.size(), 1u);
  const ui::MessageRequest& box = world.script.messages[0];
  EXPECT_TRUE(box.text.startsWith("Error al actualizar los datos \r\r")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains("Escritura forzada a fallar por la prueba")) << box.text.toStdString();
  // The box ends with the statement as it was prepared, placeholders included, so the row's values
  // do not appear in that part.
  EXPECT_TRUE(box.text.endsWith("\r\rInsert Into Departamentos (ClaveDepartamento, DescripcionDepartamento, "
                                "DescripcionDepartamentoCorta) Values (:ClaveDepartamento, :DescripcionDepartamento, "
                                ":DescripcionDepartamentoCorta)"))
      << box.text.toStdString();
  EXPECT_EQ(box.icon, ui::Icon::Error);
  // Four controls on each of the three tabs: a run on one tab locks the other two as well.
  EXPECT_EQ(disabled.size(), 12) << disabled.join(",").toStdString();
  // The failed row keeps its empty key; the next one got the first key.
  EXPECT_EQ(columnA(w->sgDepartamentos, 2, 3), QStringList({"", "1"}));
  // The failed insert left the table empty, so the next key was worked out as 1 again and Compras
  // took it. A failed row uses up no key.
  EXPECT_EQ(rows("Select ClaveDepartamento, DescripcionDepartamento From Departamentos"), QStringList{"1|Compras"});
  EXPECT_TRUE(w->btnImportaDepartamentos->isEnabled() && w->sgDepartamentos->isEnabled());
  EXPECT_TRUE(world.logLines().join("\n").contains("|Importar|Error al actualizar los datos|Error: |"));
}

TEST_F(ImportTest, AnUpdateThatFindsNoRowIsAFailedWrite) {
  // Another user deleted the record between the look-up and the update.
  const QString sql = velora::payroll::ActualizaCatalogo(velora::payroll::kDepartamentos);
  // Calls the write directly, with key 99 in a table that has no such record. To the database an
  // Update that matches no row is a success, so ActualizaDato has to notice it and report it with
  // a reason of its own.
  EXPECT_FALSE(w->ActualizaDato(sql, {{":ClaveDepartamento", 99},
                                      {":DescripcionDepartamento", "Ventas"},
                                      {":DescripcionDepartamentoCorta", "VTS"}}));
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_EQ(world.script.messages[0].text, "Error al actualizar los datos \r\rEl registro ya no existe\r\r" + sql);
}

TEST_F(ImportTest, ClosingMidRunStopsAfterTheCurrentRow) {
  world.env.failNextWrite("Puestos");
  // The box for the first row's forced failure is the moment the window gets closed. The second
  // row would be written without trouble, so finding no position in the table proves that the loop
  // stopped because of the close.
  world.script.onMessage = [&](const ui::MessageRequest&) { w->close(); };
  w->sgPuestos->pasteText(1, 0, "\tVentas\tVTS\n\tCompras\tCMP\n");
  w->btnImportaPuestos->click();
  EXPECT_TRUE(rows("Select ClavePuesto From Puestos").isEmpty());
  // The label can still be read, so closing did not destroy the window under the running loop; its
  // deletion waits until the import has returned.
  EXPECT_EQ(w->lblStatus->text(), "1/1");
  QCoreApplication::processEvents();
  // Outside an event loop processEvents() leaves deferred deletions pending, so they are sent
  // explicitly. The QPointer then turns null, and the delete in TearDown does nothing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST_F(ImportTest, ALostConnectionEndsTheImportInTheGeneralErrorDisplay) {
  world.exec("Insert Into Departamentos (ClaveDepartamento, DescripcionDepartamento) Values (9, 'Nueve')");
  // The second row's description is too long for its column; while its box
  // shows, the connection goes.
  w->sgDepartamentos->pasteText(1, 0, "\tVentas\tVTS\n\t" + QString(150, 'x') + "\tFL\n\tCompras\tCMP\n\tAlmacén\tALM\n");
  world.script.onMessage = [&](const ui::MessageRequest& m) {
    // The handler also runs for the second box, so it checks the text and closes the connection
    // just for the failed write.
    if (m.text.startsWith("Error al actualizar")) world.main->UniConnection.close();
  };
  w->btnImportaDepartamentos->click();
  // One box for the row whose write failed and one for the lost connection. The fourth row adds no
  // third box, because an error in the look-up ends the whole import, unlike a failed write, which
  // costs its own row.
  ASSERT_EQ(world.script.messages.size(), 2u);
  EXPECT_EQ(world.script.messages[1].caption, "Velora");
  EXPECT_EQ(world.script.messages[1].icon, ui::Icon::Error);
  EXPECT_FALSE(world.script.messages[1].text.isEmpty());
  EXPECT_EQ(w->lblStatus->text(), "3/3");  // the row whose look-up failed
  EXPECT_EQ(rows("Select ClaveDepartamento, DescripcionDepartamento From Departamentos Order By 1"),
            QStringList({"9|Nueve", "10|Ventas"}));
  EXPECT_EQ(columnA(w->sgDepartamentos, 2, 5), QStringList({"10", "", "", ""}));
  EXPECT_TRUE(w->btnImportaDepartamentos->isEnabled());
}

// ---- Employees ---------------------------------------------------------------

const char* const kEmployeeColumns =
    "ClaveEmpleado, Status, RFC, CURP, Nombre, ApellidoPaterno, ApellidoMaterno, ClaveDepartamento, ClavePuesto, "
    "ClavePlan, Calle, Colonia, Municipio, TelefonoCasa, EMail, FechaDeContratacion, FechaDeNacimiento, Sexo, "
    "Salario, SeguroSocial, TipoRelacion, Referencia";

TEST_F(ImportTest, EmployeesByKey) {
  // Status, overtime fields and branch have no column in the sheet and must survive the update.
  // Calle and RFC do have one: the street must be cleared by its blank cell and the RFC replaced.
  InsertEmployee(world.db(), 25, "Viejo", "Apellido", "Otro",
                 {{"Status", 2}, {"TiempoExtraAntes", 1}, {"RedondeoTiempoExtra", 1}, {"Calle", "Vieja"},
                  {"RFC", "VIEJO"}, {"ClaveSucursal", 4}});
  Sheet* s = w->sgEmpleados;
  s->pasteText(1, 0,
               "25\tPEGJ800101AB1\tPEGJ800101HDFXXX01\tJosé\tPeña\tGómez\t1\t2\t3\t\tCentro\tPuebla\t2221234567\t"
               "j@x.mx\t05/03/1990\t02/01/1985\tF\t$1,250.50\t12345678901\t1\tRef 1\n"
               "26\tNUEVO\t\tNueva\t\t\tx\t\t\t\t\t\t\t\t\t\tM\t\t\t2\t\n");
  put(s, 4, {{'A', "30"}, {'D', "Solo"}});  // only the key and the name
  // Dates are read day first, so 05/03/1990 is stored as 5 March, and $1,250.50 loses its sign and
  // comma to become 1250.5. In the second row the department "x" is no number and becomes 0, and
  // its blank dates become noon on 1 January 1960.
  w->btnImportaEmpleados->click();
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("\n").toStdString();
  const QString sql = QStringLiteral("Select %1 From Empleados Order By ClaveEmpleado").arg(kEmployeeColumns);
  EXPECT_EQ(rows(sql),
            QStringList({
                // The twenty columns replaced, a blank cell clearing its text; the status kept.
                "25|2|PEGJ800101AB1|PEGJ800101HDFXXX01|José|Peña|Gómez|1|2|3||Centro|Puebla|2221234567|j@x.mx|"
                "1990-03-05T00:00:00.000|1985-01-02T00:00:00.000|F|1250.5|12345678901|1|Ref 1",
                "26|0|NUEVO||Nueva|||0|0|0||||||1960-01-01T12:00:00.000|1960-01-01T12:00:00.000|M|0||2|",
                "30|0|||Solo|||0|0|0||||||1960-01-01T12:00:00.000|1960-01-01T12:00:00.000|M|0||0|",
            }));
  EXPECT_EQ(rows("Select TiempoExtraAntes, RedondeoTiempoExtra, ClaveSucursal From Empleados Where ClaveEmpleado = 25"),
            QStringList{"1|1|4"});
  EXPECT_EQ(columnA(s, 2, 4), QStringList({"25", "26", "30"}));  // keys from the sheet stay as they were
  EXPECT_EQ(world.value("Select Count(*) From UsuariosTerminal").toInt(), 0);  // only employees are written
}

TEST_F(ImportTest, EmployeesWithoutKeyByRFCOrCURP) {
  InsertEmployee(world.db(), 25, "Existente", {}, {}, {{"RFC", "RFC25"}, {"CURP", "CURP25"}});
  Sheet* s = w->sgEmpleados;
  s->pasteText(1, 0,
               "\tNUEVO1\t\tAna\n"
               "0\tNUEVO1\t\tAna Dos\n"    // the same RFC: the same new key
               "\t \tCURP25\tSin RFC\n"     // blank RFC: skipped
               "\tRFC25\t\tCambiado\n");    // found by RFC
  w->btnImportaEmpleados->click();
  // A key of 0 counts as none, so the second row is looked up by RFC and finds the employee the
  // first row has just created. The third row is skipped although its CURP belongs to employee 25,
  // because the CURP does not stand in for a blank RFC.
  EXPECT_EQ(columnA(s, 2, 5), QStringList({"26", "26", "", "25"}));
  EXPECT_EQ(rows("Select ClaveEmpleado, Nombre, RFC From Empleados Order By 1"),
            QStringList({"25|Cambiado|RFC25", "26|Ana Dos|NUEVO1"}));

  // By CURP: the RFC no longer counts, a blank CURP skips the row. (The
  // blank C cell above cleared employee 25's CURP.)
  world.exec("Update Empleados Set CURP = 'CURP25' Where ClaveEmpleado = 25");
  w->rbEmpleadosDescripcion->setChecked(true);
  // Four rows were pasted before and three follow. Without clearing, the old fourth row, now with
  // key 25 in column A, would be imported again and rename that employee back to Cambiado.
  s->clearCells();
  s->pasteText(1, 0, "\tRFC25\tNUEVACURP\tPor CURP\n\tNUEVO1\tCURP25\tOtra vez\n\tRFC25\t\tSin CURP\n");
  w->btnImportaEmpleados->click();
  EXPECT_EQ(columnA(s, 2, 4), QStringList({"27", "25", ""}));
  // Employee 27 has the RFC that 25 had, and 25 now has the one 26 still holds: in this mode a
  // repeated RFC neither finds a record nor stops a write.
  EXPECT_EQ(rows("Select ClaveEmpleado, Nombre, RFC, CURP From Empleados Order By 1"),
            QStringList({"25|Otra vez|NUEVO1|CURP25", "26|Ana Dos|NUEVO1|", "27|Por CURP|RFC25|NUEVACURP"}));
}

TEST_F(ImportTest, EmployeeDatesSexAndSalary) {
  struct Row {
    std::map<char, QString> cells;  // besides the key and the name
    const char* hired;
    const char* sex;
    const char* salary;
  };
  // A missing or blank date gives noon on 1 January 1960, while one with letters for digits gives
  // midnight on 1 January 1910. Text starting with f in either case, after any blanks, gives F;
  // the other texts here, and a blank, give M. Parentheses make an amount negative, and text that
  // is no amount gives 0.
  const Row cases[] = {
      {{{'O', "05/03/1990"}, {'Q', "F"}, {'R', "$1,250.50"}}, "1990-03-05T00:00:00.000", "F", "1250.5"},
      {{{'Q', "f"}, {'R', "(100)"}}, "1960-01-01T12:00:00.000", "F", "-100"},                      // missing date
      {{{'O', "  "}, {'Q', "Femenino"}, {'R', "abc"}}, "1960-01-01T12:00:00.000", "F", "0"},         // blank date
      {{{'O', "ab/cd/efgh"}, {'Q', "M"}, {'R', "  "}}, "1910-01-01T00:00:00.000", "M", "0"},
      {{{'O', "29/02/2000"}, {'Q', "m"}}, "2000-02-29T00:00:00.000", "M", "0"},
      {{{'Q', "x"}}, "1960-01-01T12:00:00.000", "M", "0"},
      {{{'Q', ""}}, "1960-01-01T12:00:00.000", "M", "0"},
      {{{'Q', " f "}}, "1960-01-01T12:00:00.000", "F", "0"},
  };
  QStringList expected;
  int row = 2;
  for (const Row& c : cases) {
    std::map<char, QString> cells = c.cells;
    // The sheet row doubles as the key, so sorting by key returns the employees in the order in
    // which the expected lines are built.
    cells['A'] = QString::number(row);
    cells['D'] = QStringLiteral("Empleado");
    put(w->sgEmpleados, row, cells);
    expected << QStringLiteral("%1|%2|%3|%4").arg(row).arg(c.hired, c.sex, c.salary);
    ++row;
  }
  w->btnImportaEmpleados->click();
  EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("\n").toStdString();
  EXPECT_EQ(rows("Select ClaveEmpleado, FechaDeContratacion, Sexo, Salario From Empleados Order By 1"), expected);
}

TEST_F(ImportTest, AnImpossibleDateStopsTheImportAtItsRow) {
  struct Case {
    char column;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {'O', "31/02/2000", "Fecha inválida en la fila 3, columna O: 31/02/2000"},
      {'P', "5/3/1990", "Fecha inválida en la fila 3, columna P: 5/3/1990"},  // a year of 990
      {'O', "13/13/2000", "Fecha inválida en la fila 3, columna O: 13/13/2000"},
      {'P', "05/03/90", "Fecha inválida en la fila 3, columna P: 05/03/90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    world.exec("Delete From Empleados");
    // The script keeps collecting messages, so without this the count of one below would fail from
    // the second case on.
    world.script.messages.clear();
    w->sgEmpleados->clearCells();
    put(w->sgEmpleados, 2, {{'A', "1"}, {'D', "Uno"}});
    // The bad date is in sheet row 3, the second data row. That is why the message says fila 3
    // while the progress label says 2/2.
    put(w->sgEmpleados, 3, {{'A', "2"}, {'D', "Dos"}, {c.column, c.text}});
    put(w->sgEmpleados, 4, {{'A', "3"}, {'D', "Tres"}});
    w->btnImportaEmpleados->click();
    ASSERT_EQ(world.script.messages.size(), 1u);
    EXPECT_EQ(world.script.messages[0].text, c.message);
    EXPECT_EQ(world.script.messages[0].icon, ui::Icon::Error);
    // The employee before the bad row stays written, as the import does not undo earlier rows, and
    // the one after it is never reached.
    EXPECT_EQ(rows("Select ClaveEmpleado From Empleados"), QStringList{"1"});
    EXPECT_EQ(w->lblStatus->text(), "2/2");
    EXPECT_TRUE(w->btnImportaEmpleados->isEnabled());
  }
}

TEST_F(ImportTest, AFailedEmployeeWriteKeepsColumnAEmpty) {
  world.env.failNextWrite("Empleados");
  w->sgEmpleados->pasteText(1, 0, "\tRFC1\t\tUno\n\tRFC2\t\tDos\n");
  w->btnImportaEmpleados->click();
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_TRUE(world.script.messages[0].text.endsWith("\r\r" + velora::payroll::InsertaEmpleadoNuevo()));
  EXPECT_EQ(columnA(w->sgEmpleados, 2, 3), QStringList({"", "1"}));
  EXPECT_EQ(rows("Select ClaveEmpleado, RFC From Empleados"), QStringList{"1|RFC2"});
}

TEST_F(ImportTest, ANumberItsColumnCannotHoldFailsItsRowAlone) {
  // Each bad row fails with the import's box naming the value and the
  // column; nothing of it is written, and column A keeps what it had.
  struct Case {
    std::map<char, QString> cells;  // besides the name
    const char* value;
    const char* column;
  };
  // The first value comes back as ...568 because a double of this size holds just even whole
  // numbers, and the message shows the number as converted. The key and relation columns take
  // 32-bit integers, so 12345678901 is too large and -3000000000 is below the minimum of
  // -2147483648.
  const Case bad[] = {
      {{{'A', "3"}, {'R', "12345678901234567"}}, "12345678901234568", "Salario"},  // an account number
      {{{'A', "4"}, {'R', "$-1,000,000,000,000,000.00"}}, "-1000000000000000", "Salario"},
      {{{'A', "12345678901"}}, "12345678901", "ClaveEmpleado"},
      {{{'A', "5"}, {'G', "99999999999"}}, "99999999999", "ClaveDepartamento"},
      {{{'A', ""}, {'B', "RFC6"}, {'T', "-3000000000"}}, "-3000000000", "TipoRelacion"},
  };
  int row = 2;
  // This row must pass: 2147483647 is the largest 32-bit integer, and its salary has as many whole
  // digits as the key refused further down. The limit thus depends on the column and not on the
  // length of the number.
  put(w->sgEmpleados, row++, {{'A', "1"}, {'D', "Cabe"}, {'R', "12345678901.25"}, {'G', "2147483647"}});
  for (const Case& c : bad) {
    std::map<char, QString> cells = c.cells;
    cells['D'] = QStringLiteral("No cabe");
    put(w->sgEmpleados, row++, cells);
  }
  put(w->sgEmpleados, row++, {{'A', "2"}, {'D', "Después"}});
  w->btnImportaEmpleados->click();

  ASSERT_EQ(world.script.messages.size(), std::size(bad)) << world.script.texts().join("\n").toStdString();
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i].column);
    const QString text = world.script.messages[i].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error al actualizar los datos \r\rEl valor %1 está fuera del rango "
                                               "que admite el campo %2 de la tabla Empleados\r\r")
                                    .arg(bad[i].value, bad[i].column)))
        << text.toStdString();
  }
  EXPECT_EQ(rows("Select ClaveEmpleado, Nombre, Salario, ClaveDepartamento From Empleados Order By 1"),
            QStringList({"1|Cabe|12345678901.25|2147483647", "2|Después|0|0"}));
  // The refused rows keep the keys typed in the sheet, and the one without a key stays blank
  // although its RFC had made it a candidate for a new one.
  EXPECT_EQ(columnA(w->sgEmpleados, 2, 8), QStringList({"1", "3", "4", "12345678901", "5", "", "2"}));
  EXPECT_EQ(w->lblStatus->text(), "7/7");

  // A department key too large for its column is refused the same way.
  world.script.messages.clear();
  w->sgDepartamentos->pasteText(1, 0, "99999999999\tVentas\tVTS\n3\tCompras\tCMP\n");
  w->btnImportaDepartamentos->click();
  ASSERT_EQ(world.script.messages.size(), 1u);
  EXPECT_TRUE(world.script.messages[0].text.contains("El valor 99999999999 está fuera del rango que admite el "
                                                     "campo ClaveDepartamento de la tabla Departamentos"));
  EXPECT_EQ(rows("Select ClaveDepartamento, DescripcionDepartamento From Departamentos"), QStringList{"3|Compras"});
}

TEST_F(ImportTest, ARowAnotherUserHoldsFailsWithinTheWaitAndTheRestLands) {
  world.exec("Insert Into Departamentos (ClaveDepartamento, DescripcionDepartamento) Values (7, 'Siete')");
  QSqlDatabase other = world.env.database("otro-usuario");
  ASSERT_TRUE(other.transaction());
  QSqlQuery hold(other);
  // The update is left uncommitted, so the second connection holds the lock on record 7 until the
  // rollback below. The column it changes is not one the import writes; the lock is on the row.
  ASSERT_TRUE(hold.exec("Update Departamentos Set CuentaContable = '1' Where ClaveDepartamento = 7"));

  w->sgDepartamentos->pasteText(1, 0, "7\tVentas\tVTS\n\tCompras\tCMP\n");
  QElapsedTimer timer;
  timer.start();
  w->btnImportaDepartamentos->click();
  // The five seconds on top of the lock wait leave room for the rest of the run. An import that
  // waited for the other user to finish would never return, as the rollback comes after it in this
  // same thread.
  EXPECT_LT(timer.elapsed(), (kEsperaBloqueoSegundos + 5) * 1000);
  ASSERT_EQ(world.script.messages.size(), 1u);
  const QString text = world.script.messages[0].text;
  EXPECT_TRUE(text.startsWith("Error al actualizar los datos \r\r")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\n\n" + heldRowMessage())) << text.toStdString();
  EXPECT_EQ(columnA(w->sgDepartamentos, 2, 3), QStringList({"7", "8"}));
  // The lock is released before the listing reads the table. Record 7 still says Siete because the
  // import's update failed, not because it was delayed.
  ASSERT_TRUE(other.rollback());
  EXPECT_EQ(rows("Select ClaveDepartamento, DescripcionDepartamento From Departamentos Order By 1"),
            QStringList({"7|Siete", "8|Compras"}));
}

}  // namespace
}  // namespace velora::testing
