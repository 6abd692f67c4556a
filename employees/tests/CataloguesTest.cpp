// The catalogue windows of departments, positions, branches and cost
// centres, on their own database through the local server.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QAction>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "employees/CentrosDeCosto.h"
#include "employees/Departamentos.h"
#include "employees/EmpleadosDatos.h"
#include "employees/PickLists.h"
#include "employees/Puestos.h"
#include "employees/Registro.h"
#include "employees/Sucursales.h"
#include "platform/ColorPanel.h"
#include "platform/DialogRegistry.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DropDown.h"
#include "testing/LoginScript.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::employees::CatalogueWindow;
using velora::testing::EmployeesWorld;
using velora::ui::Icon;

// What a test knows of each member, written out here and not taken from
// the windows' own tables.
struct CatalogueCase {
  // Serves as the trace label of a failure and, in the first test, picks the one window whose
  // title is not simply its table name.
  const char* name;
  // Holds a factory and not a window, because the table of cases outlives the single tests while a
  // window must be built against the database state the running test has just prepared.
  std::function<std::unique_ptr<CatalogueWindow>()> create;
  // These names are pasted into SQL text by the helpers, so they must be plain identifiers that
  // the database accepts without quoting.
  QString table, key, description;
  // Exact texts as the user reads them. The last one, deleted, is expected in the status panel,
  // and deleteCaption is the caption of the box shown when a delete fails; the other failure boxes
  // are expected under "Velora".
  QString noKey, insertFailed, updateFailed, deleteNoKey, deleteGone, deleteFailed, deleteCaption, deleted;
  // Each of these is two log fields already joined by a bar. A test puts the time stamp before
  // them and mostly "|Error: |" after them; openLog is the exception and ends its line.
  QString readLog, openLog, maxLog, insertLog, updateLog, deleteLog;
  QString exportTitle;
  // Captions of the visible columns in display order. Hidden columns, such as the colours of a
  // department, do not belong here.
  QStringList captions;
};

// Gives back a callable that builds a new W at each call. Nothing is constructed here, so filling
// the table of cases creates no widget. The returned pointer converts to one of the base class,
// which is how one loop can drive four window types.
template <class W>
std::function<std::unique_ptr<CatalogueWindow>()> make() {
  // The lambda yields unique_ptr<W>; the conversion to the base pointer happens in the return of
  // std::function, so W must derive publicly from CatalogueWindow.
  return [] { return std::make_unique<W>(); };
}

// Built once on the first call and shared by the tests as read-only data. The entries are filled
// by position, so a field added to or moved in CatalogueCase must be changed in the same place in
// each entry; most fields are strings, and two swapped ones would still compile.
const std::vector<CatalogueCase>& catalogueCases() {
  static const std::vector<CatalogueCase> all{
      {"Departamentos", make<TfraDepartamentos>(), "Departamentos", "ClaveDepartamento", "DescripcionDepartamento",
       "Para registrar un nuevo Departamento oprima el botón Nuevo",
       "Error al añadir el departamento, consulte la bitácora", "Error al modificar el departamento, consulte la bitácora",
       "Seleccione el departamento que desea suprimir", "El departamento ya ha sido suprimido o no existe",
       "Error al suprimir el departamento, consulte la bitácora", "Velora", "¡Se suprimió el departamento de la DB!",
       "Velora|Error al leer la tabla de Departamentos", "Velora|Error al abrir la tabla de Departamentos",
       "Departamentos|Error al leer la tabla Departamentos", "Departamentos|Error al actualizar el Departamento en la DB",
       "Departamentos|Error al modificar el departamento en la DB", "Departamentos|Error al suprimir el departamento",
       "Velora Departamentos",
       {"Clave", "Descripción", "Descripción Corta", "Cuenta Contable", "Clave Padre", "Jefe o Responsable"}},
      {"Puestos", make<TfraPuestos>(), "Puestos", "ClavePuesto", "DescripcionPuesto",
       "Para registrar un nuevo Puesto oprima el botón Nuevo", "Error al añadir el puesto, consulte la bitácora",
       "Error al modificar el puesto, consulte la bitácora", "Seleccione el puesto que desea suprimir",
       "El puesto ya ha sido suprimido o no existe", "Error al suprimir el puesto, consulte la bitácora",
       "Velora Server", "¡Se suprimió el puesto de la DB!", "Velora|Error al leer la tabla de Puestos",
       "Velora|Error al abrir la tabla de Puestos", "Puestos|Error al leer la tabla Puestos",
       "Puestos|Error al actualizar el Puesto en la DB", "Puestos|Error al modificar el puesto en la DB",
       "Puestos|Error al suprimir el puesto", "Velora Puestos",
       {"Clave Puesto", "Descripción", "Descripción Corta", "Salario Diario"}},
      {"Sucursales", make<TfraSucursales>(), "Sucursales", "ClaveSucursal", "DescripcionSucursal",
       "Para registrar un nuevo Sucursal oprima el botón Nuevo", "Error al añadir el sucursal, consulte la bitácora",
       "Error al modificar el sucursal, consulte la bitácora", "Seleccione el sucursal que desea suprimir",
       "El sucursal ya ha sido suprimido o no existe", "Error al suprimir el sucursal, consulte la bitácora", "Velora",
       "¡Se suprimió el sucursal de la DB!", "Velora|Error al leer la tabla de Sucursales",
       "Velora|Error al abrir la tabla de Sucursales", "Sucursales|Error al leer la tabla Sucursales",
       "Sucursales|Error al actualizar la Sucursal en la DB", "Sucursales|Error al modificar la Sucursal en la DB",
       "Sucursales|Error al suprimir la Sucursal", "Velora Sucursales",
       {"Clave Sucursal", "Descripción", "Descripción Corta"}},
      {"CentrosDeCosto", make<TfraCentrosDeCosto>(), "CentrosDeCosto", "ClaveCentroDeCosto", "DescripcionCentroDeCosto",
       "Para registrar un nuevo Centro de Costo oprima el botón Nuevo",
       "Error al añadir el Centro de Costo, consulte la bitácora",
       "Error al modificar el Centro de Costo, consulte la bitácora",
       "Seleccione el Centro de Costo que desea suprimir", "El Centro de Costo ya ha sido suprimido o no existe",
       "Error al suprimir el Centro de Costo, consulte la bitácora", "Velora",
       "¡Se suprimió el Centro de Costo de la DB!", "Velora|Error al leer la tabla de Centros de Costo",
       "Velora|Error al abrir la tabla de Centros de Costo", "Centros de Costo|Error al leer la tabla CentrosDeCosto",
       "Centros de Costo|Error al actualizar el Centro de Costo en la DB",
       "Centros de Costo|Error al modificar el Centro de Costo en la DB",
       "Centros de Costo|Error al suprimir el Centro de Costo", "Velora Centros de Costo",
       {"Clave Centro De Costo", "Descripción", "Descripción Corta", "Cuenta Contable"}},
  };
  return all;
}

// One fixture object serves one test, but the loop inside a test runs its cases on the same
// database, log and message list. The cases stay apart because each has its own table; messages
// and log lines must be cleared between them wherever a test counts them.
class Catalogues : public ::testing::Test {
 protected:
  // Writes straight to the table, so a window that is already open does not learn of the row. The
  // values are pasted in, hence a description may not hold a single quote. It is substituted last,
  // so a percent sign in it is not taken for a placeholder.
  void insert(const CatalogueCase& s, int key, const QString& description) {
    w.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, '%5')").arg(s.table, s.key, s.description).arg(key).arg(description));
  }
  // The caller relies on an invalid variant when no row has the key, which is how the delete test
  // tells a removed row from one with an empty description.
  QVariant stored(const CatalogueCase& s, int key) {
    return w.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(s.description, s.table, s.key).arg(key));
  }
  int count(const CatalogueCase& s) { return w.value("SELECT COUNT(*) FROM " + s.table).toInt(); }
  // The description the grid shows for a key; empty when it has no such record.
  static QString shown(const CatalogueWindow& win, int key) {
    // Walks the grid's model and not the sorted view, with the key in column 0 and the description
    // in column 1, an order shared by the four windows.
    const auto& m = win.cxGrid->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, 0).toInt() == key) return m.value(r, 1).toString();
    return {};
  }
  static int focusedKey(const CatalogueWindow& win) {
    // Returns -1 when no record has the focus. As -1 can also be a stored key, the test that
    // imports such a row checks the key label instead of calling this.
    const int r = win.cxGrid->focusedRecord();
    return r < 0 ? -1 : win.cxGrid->model().value(r, 0).toInt();
  }
  // Tests compare the exact number of log lines, so the file is removed once a case has checked
  // its own, and the next case counts from zero.
  void clearLog() { QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt"); }
  // The one message shown since the last call: text, caption and icon.
  void expectMessage(const QString& text, const QString& caption, Icon icon) {
    // A failed ASSERT leaves this helper but not the calling test. The list then stays uncleared,
    // so a later call in the same test will count the old messages too.
    ASSERT_EQ(w.script.messages.size(), 1u) << w.script.texts().join(" / ").toStdString();
    EXPECT_EQ(w.script.messages[0].text, text);
    EXPECT_EQ(w.script.messages[0].caption, caption);
    EXPECT_EQ(w.script.messages[0].icon, icon);
    w.script.messages.clear();
  }

  // (public: the tables of actions reach it)
 public:
  // A lambda written in a test body has the access rights of that derived test class, which may
  // not reach a protected member through a plain Catalogues reference. The write actions below do
  // exactly that.
  EmployeesWorld w;
};

TEST_F(Catalogues, AnEmptyTableProposesOneAndSavesTheFirstRow) {
  for (const CatalogueCase& s : catalogueCases()) {
    SCOPED_TRACE(s.name);
    auto win = s.create();
    // The QString on the right makes this a comparison of text; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(win->windowTitle(), s.name == QString("CentrosDeCosto") ? "Centros de Costo" : s.table);
    EXPECT_EQ(win->cxGrid->model().count(), 0);
    EXPECT_EQ(win->edClave->value(), 0);
    QStringList captions;
    // shownColumns() gives indexes into columns(), so the captions come out in the order the user
    // sees and hidden columns drop out.
    for (int c : win->cxGrid->shownColumns()) captions << win->cxGrid->columns()[size_t(c)].caption;
    EXPECT_EQ(captions, s.captions);

    QTest::mouseClick(win->btnNuevo, Qt::LeftButton);
    EXPECT_EQ(win->edClave->value(), 1);
    // An empty key label marks a row that is not stored yet. Saving then goes by the key edit;
    // with a filled label it goes by the label, as the next test shows.
    EXPECT_EQ(win->lblClave->text(), "");
    EXPECT_EQ(w.status(), "Editando nuevo registro");

    // A blank description is refused; Guardar first empties the status.
    win->edDescripcion->setText("   ");
    QTest::mouseClick(win->btnGuardar, Qt::LeftButton);
    expectMessage("Falta la descripción", "Velora", Icon::Information);
    EXPECT_EQ(w.status(), "");
    // The refusal comes before any write, so the table is still empty and the same window can go
    // on to save under the proposed key 1.
    EXPECT_EQ(count(s), 0);

    win->edDescripcion->setText(" Primero ");
    win->edDescripcionCorta->setText("P1");
    QTest::mouseClick(win->btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(w.script.messages.empty());
    EXPECT_EQ(stored(s, 1).toString(), " Primero ");  // as typed, not trimmed
    EXPECT_EQ(win->cxGrid->model().count(), 1);
    EXPECT_EQ(focusedKey(*win), 1);
    EXPECT_EQ(win->lblClave->text(), "1");
    EXPECT_EQ(w.status(), "Se actualizarón los datos");
  }
  // Checked after the loop, so it covers the four cases at once: neither the refused blank
  // description nor a successful save writes to the log.
  EXPECT_TRUE(w.logLines().isEmpty());
}

TEST_F(Catalogues, TheKeyLabelWinsAndNuevoOverAnExistingKeyOverwritesIt) {
  for (const CatalogueCase& s : catalogueCases()) {
    SCOPED_TRACE(s.name);
    insert(s, 1, "Uno");
    insert(s, 2, "Dos");
    auto win = s.create();
    ASSERT_EQ(focusedKey(*win), 1);
    EXPECT_EQ(win->lblClave->text(), "1");
    EXPECT_EQ(win->edDescripcion->text(), "Uno");
    // This row is the probe for reloads. The grid holds 2 records while the table holds 3, so a
    // later count of 2 means the grid was changed in place and a count of 4 means it was read
    // again.
    insert(s, 3, "Tres");  // behind the window's back

    // A loaded row whose key edit was changed by hand saves under its label.
    win->edClave->setValue(2);
    win->edDescripcion->setText("Uno bis");
    QTest::mouseClick(win->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(stored(s, 1).toString(), "Uno bis");
    EXPECT_EQ(stored(s, 2).toString(), "Dos");
    // Changed in place: no reload brought row 3 in.
    EXPECT_EQ(shown(*win, 1), "Uno bis");
    EXPECT_EQ(win->cxGrid->model().count(), 2);

    // After "Nuevo", the key of an existing row overwrites that row, and the
    // grid changes that row, not the focused one.
    QTest::mouseClick(win->btnNuevo, Qt::LeftButton);
    // The grid knows keys 1 and 2 only, yet 4 is proposed: the next key is worked out from the
    // table, where row 3 already stands, and not from the loaded records.
    EXPECT_EQ(win->edClave->value(), 4);
    win->edClave->setValue(2);
    win->edDescripcion->setText("Dos bis");
    QTest::mouseClick(win->btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(w.script.messages.empty());
    EXPECT_EQ(stored(s, 2).toString(), "Dos bis");
    // Still 3 rows, so typing an existing key after "Nuevo" led to an update and not to an insert
    // or a duplicate key error.
    EXPECT_EQ(count(s), 3);
    EXPECT_EQ(shown(*win, 1), "Uno bis");
    EXPECT_EQ(shown(*win, 2), "Dos bis");
    // The focus was on key 1 when "Nuevo" was pressed; it follows the saved key and not the record
    // that was focused before.
    EXPECT_EQ(focusedKey(*win), 2);
    EXPECT_EQ(win->lblClave->text(), "2");

    // An insert reloads the grid: row 3 appears, the new row is focused.
    QTest::mouseClick(win->btnNuevo, Qt::LeftButton);
    win->edDescripcion->setText("Cuatro");
    QTest::mouseClick(win->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(win->cxGrid->model().count(), 4);
    EXPECT_EQ(shown(*win, 3), "Tres");
    EXPECT_EQ(focusedKey(*win), 4);
    EXPECT_EQ(win->edDescripcion->text(), "Cuatro");
  }
}

TEST_F(Catalogues, NoRowIsAddedUnderAKeyBelowOneButOneStoredThereStillChanges) {
  for (const CatalogueCase& s : catalogueCases()) {
    SCOPED_TRACE(s.name);
    // A key below one can only come from outside the window. Loaded, it has a filled label, so the
    // save is a change and the lower limit for new keys does not apply.
    insert(s, -1, "Importado");
    auto win = s.create();
    ASSERT_EQ(win->lblClave->text(), "-1");
    win->edDescripcion->setText("Importado bis");
    QTest::mouseClick(win->btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(w.script.messages.empty());
    EXPECT_EQ(stored(s, -1).toString(), "Importado bis");

    // A failed proposal stands as -1 and "Guardar" refuses it.
    velora::testing::DropTable(w.db(), s.table);
    QTest::mouseClick(win->btnNuevo, Qt::LeftButton);
    EXPECT_EQ(win->edClave->value(), -1);
    // The failed proposal is reported in the log alone: one line, and no message box, since
    // expectMessage below finds just the refusal of "Guardar".
    const QStringList lines = w.logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|" + s.maxLog + "|Error: |")) << lines[0].toStdString();
    win->edDescripcion->setText("Nuevo");
    QTest::mouseClick(win->btnGuardar, Qt::LeftButton);
    expectMessage(s.noKey, "Velora", Icon::Information);
    clearLog();
  }
}

TEST_F(Catalogues, SuprimirChecksTheKeyAsksAndRemovesTheRow) {
  for (const CatalogueCase& s : catalogueCases()) {
    SCOPED_TRACE(s.name);
    insert(s, 1, "Uno");
    insert(s, 2, "Dos");
    insert(s, 3, "Tres");
    auto win = s.create();

    // Both places a key can come from are emptied, the label and the edit, since either would give
    // the delete something to look for.
    win->lblClave->clear();
    win->edClave->setValue(0);
    QTest::mouseClick(win->btnSuprimir, Qt::LeftButton);
    expectMessage(s.deleteNoKey, "Velora", Icon::Information);
    // With the label empty the edit counts. Key 9 passes the first check but is not stored, and
    // this is told before any question: exactly one message is expected and no answer was
    // prepared.
    win->edClave->setValue(9);
    QTest::mouseClick(win->btnSuprimir, Qt::LeftButton);
    expectMessage(s.deleteGone, "Velora", Icon::Information);

    ASSERT_TRUE(win->BuscaReg(2));
    EXPECT_EQ(win->lblClave->text(), "2");
    // The answer has to be in place before the click, because the question opens and is answered
    // inside the click handler.
    w.script.answer(QMessageBox::No);
    QTest::mouseClick(win->btnSuprimir, Qt::LeftButton);
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0].text, "¿Desea suprimir este registro de la DB?");
    EXPECT_EQ(w.script.messages[0].caption, "Velora");
    EXPECT_EQ(w.script.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // "No" is the default button, so an Enter pressed without reading does not delete the row.
    EXPECT_EQ(w.script.messages[0].defaultButton, QMessageBox::No);
    w.script.messages.clear();
    EXPECT_EQ(count(s), 3);

    w.script.answer(QMessageBox::Yes);
    QTest::mouseClick(win->btnSuprimir, Qt::LeftButton);
    // Drops the question, and with it anything else the delete may have shown; success is judged
    // by the table, the grid and the status panel.
    w.script.messages.clear();
    EXPECT_FALSE(stored(s, 2).isValid());
    EXPECT_EQ(count(s), 2);
    EXPECT_EQ(win->cxGrid->model().count(), 2);
    EXPECT_EQ(shown(*win, 2), "");
    EXPECT_EQ(w.status(), s.deleted);
    // The panel shows the record that took the focus.
    EXPECT_EQ(win->lblClave->text(), QString::number(focusedKey(*win)));
    // Which neighbour takes the focus is left open on purpose. What must hold is that the panel
    // and the focused record agree, or the next save would go to another row than the one
    // highlighted.
    EXPECT_EQ(win->edDescripcion->text(), shown(*win, focusedKey(*win)));
  }
}

TEST_F(Catalogues, FailedWritesRollBackShowTheirErrorAndLogTheirLine) {
  // Each entry drives the window through one kind of write. The actions call the click methods
  // directly and get the fixture as an argument, because the delete has to prepare its answer
  // first.
  const struct {
    const char* write;
    std::function<void(Catalogues&, const CatalogueCase&, CatalogueWindow&)> act;
  } writes[] = {
      {"insert",
       [](Catalogues&, const CatalogueCase&, CatalogueWindow& win) {
         // Empties the key label, which turns the following save into an insert. The update action
         // leaves this step out and so changes row 1, which the new window has loaded.
         win.btnNuevoClick();
         win.edDescripcion->setText("Nueva");
         win.btnGuardarClick();
       }},
      {"update",
       [](Catalogues&, const CatalogueCase&, CatalogueWindow& win) {
         win.edDescripcion->setText("Cambiada");
         win.btnGuardarClick();
       }},
      {"delete",
       [](Catalogues& t, const CatalogueCase&, CatalogueWindow& win) {
         t.w.script.answer(QMessageBox::Yes);
         win.btnSuprimirClick();
       }},
  };
  for (const CatalogueCase& s : catalogueCases()) {
    for (const auto& write : writes) {
      SCOPED_TRACE(std::string(s.name) + " " + write.write);
      // The three writes of one case share a table, so each round starts again from the single row
      // "Uno", whatever the round before it did.
      w.exec("DELETE FROM " + s.table);
      insert(s, 1, "Uno");
      auto win = s.create();
      // Armed after the test's own DELETE and INSERT, which would otherwise use up the failure.
      // Building the window in between is harmless to it, as that only reads.
      w.env.failNextWrite(s.table);
      w.script.messages.clear();
      // A marker that no window writes. It lets the check at the end tell a status that was
      // emptied from one that was left untouched.
      w.main->setStatusPanelText(0, "antes");
      write.act(*this, s, *win);
      const std::string which = write.write;
      const QString text = which == "insert" ? s.insertFailed : which == "update" ? s.updateFailed : s.deleteFailed;
      const QString caption = which == "delete" ? s.deleteCaption : "Velora";
      const QString line = which == "insert" ? s.insertLog : which == "update" ? s.updateLog : s.deleteLog;
      ASSERT_FALSE(w.script.messages.empty());
      // The error is looked for at the end of the list because a delete first records its
      // question; for the other two writes the last message is simply the error.
      EXPECT_EQ(w.script.messages.back().text, text);
      EXPECT_EQ(w.script.messages.back().caption, caption);
      EXPECT_EQ(w.script.messages.back().icon, Icon::Error);
      const QStringList lines = w.logLines();
      ASSERT_EQ(lines.size(), 1);
      EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|" + line + "|Error: |")) << lines[0].toStdString();
      // The text of the forced failure shows that the line carries the database's own reason and
      // that the write failed for this cause and not for some other one.
      EXPECT_TRUE(lines[0].contains("Escritura forzada a fallar por la prueba")) << lines[0].toStdString();
      // Nothing changed, and the panel keeps what was typed.
      EXPECT_EQ(count(s), 1);
      EXPECT_EQ(stored(s, 1).toString(), "Uno");
      if (which != "delete") {
        EXPECT_EQ(win->edDescripcion->text(), which == "insert" ? "Nueva" : "Cambiada");
      }
      EXPECT_EQ(win->cxGrid->model().count(), 1);
      // "Guardar" empties the status first; a failed delete leaves it.
      EXPECT_EQ(w.status(), which == "delete" ? "antes" : "");
      clearLog();
    }
  }
}

TEST_F(Catalogues, CreationWithoutConnectionOrTableLeavesAnEmptyGrid) {
  for (const CatalogueCase& s : catalogueCases()) {
    SCOPED_TRACE(s.name);
    {
      // The database path is a global that the window reads while it is created. It is swapped for
      // that moment only and put back at once, since the windows created afterwards need the real
      // one.
      const QString database = BaseDeDatos;
      BaseDeDatos = w.env.programFolder() + "DB/NoExiste.fdb";
      auto win = s.create();
      BaseDeDatos = database;
      EXPECT_EQ(win->cxGrid->model().count(), 0);
      ASSERT_EQ(w.script.messages.size(), 1u);
      EXPECT_TRUE(w.script.messages[0].text.startsWith("Error al conectarse a la DB: "));
      w.script.messages.clear();
      // A failed connection is told to the user in a box and must not also be logged as a table
      // that could not be opened.
      EXPECT_TRUE(w.logLines().filter(s.openLog).isEmpty());
      clearLog();
    }
    {
      // The opposite case: the connection works but the table is gone. Now nothing is shown and
      // the log gets two lines, first the read error with its reason, then the plain line about
      // opening.
      velora::testing::DropTable(w.db(), s.table);
      auto win = s.create();
      EXPECT_EQ(win->cxGrid->model().count(), 0);
      EXPECT_TRUE(w.script.messages.empty());
      const QStringList lines = w.logLines();
      ASSERT_EQ(lines.size(), 2);
      EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|" + s.readLog + "|Error: |")) << lines[0].toStdString();
      EXPECT_EQ(lines[1], EmployeesWorld::stamp() + "|" + s.openLog);
      clearLog();
    }
  }
}

TEST_F(Catalogues, EachExportButtonExportsTheGridUnderItsTitle) {
  for (const CatalogueCase& s : catalogueCases()) {
    SCOPED_TRACE(s.name);
    auto win = s.create();
    // Built inside the loop because it holds the button pointers of this very window, which is
    // destroyed at the end of the round.
    const struct {
      QToolButton* button;
      const char* hint;
      const char* suffix;
    } buttons[] = {{win->btnExcel, "Exporta Excel", "xls"},
                   {win->btnXML, "Exporta XLM", "xml"},
                   {win->btnTXT, "Exporta TXT", "txt"},
                   {win->btnHTML, "Exporta HTML", "html"}};
    for (const auto& b : buttons) {
      SCOPED_TRACE(b.hint);
      // Emptied for each button, so that the one dialog found after the click is known to come
      // from that button.
      w.script.fileDialogs.clear();
      EXPECT_EQ(b.button->toolTip(), b.hint);
      QTest::mouseClick(b.button, Qt::LeftButton);  // the script cancels the dialog
      ASSERT_EQ(w.script.fileDialogs.size(), 1u);
      EXPECT_EQ(w.script.fileDialogs[0].title, s.exportTitle);
      EXPECT_EQ(w.script.fileDialogs[0].defaultSuffix, b.suffix);
    }
  }
}

TEST_F(Catalogues, TheRibbonOpensEachWindowOnlyWithItsOption) {
  // Has to run before any action is triggered, since it makes the employee windows known to the
  // ribbon.
  RegistraVentanasEmpleados();
  w.main->show();
  const struct {
    int option;
    const char* path;
    const char* className;
    // The window comes back as a plain QWidget found by class name; the cast checks its real type.
    // A null pointer gives false, so a window that did not open fails the same check.
    std::function<bool(QWidget*)> isIt;
    const char* caption;
  } windows[] = {
      {33, "Catálogos > Departamentos", "TfraDepartamentos", [](QWidget* x) { return bool(dynamic_cast<TfraDepartamentos*>(x)); }, "Departamentos"},
      {35, "Catálogos > Puestos", "TfraPuestos", [](QWidget* x) { return bool(dynamic_cast<TfraPuestos*>(x)); }, "Puestos"},
      {36, "Catálogos > Sucursales", "TfraSucursales", [](QWidget* x) { return bool(dynamic_cast<TfraSucursales*>(x)); }, "Sucursales"},
      {37, "Catálogos > Centros de Costo", "TfraCentrosDeCosto", [](QWidget* x) { return bool(dynamic_cast<TfraCentrosDeCosto*>(x)); }, "Centros de Costo"},
  };
  // Runs the four options against the four commands, 16 pairs in all: 4 must open their window and
  // 12 must be refused. With option 35 granted, for example, Puestos opens while Departamentos
  // gives the message.
  for (const auto& allowed : windows) {
    SCOPED_TRACE(allowed.option);
    // Replaces the global permissions with a set holding this one option, so nothing granted in an
    // earlier round carries over.
    PermisosUsuario = velora::testing::FakeLogin::only({allowed.option});
    for (const auto& asked : windows) {
      SCOPED_TRACE(asked.className);
      // Follows the same chain as the ribbon: the path leads to the command, the command names its
      // handler, and the handler name finds the action to trigger.
      const velora::launcher::Command* command = velora::launcher::commandByPath(QString::fromUtf8(asked.path));
      ASSERT_NE(command, nullptr);
      EXPECT_EQ(command->option, asked.option);
      w.script.messages.clear();
      w.main->accion(QString::fromLatin1(command->handler))->trigger();
      QWidget* open = w.main->ventana(asked.className);
      if (asked.option == allowed.option) {
        ASSERT_TRUE(asked.isIt(open));
        EXPECT_EQ(open->windowTitle(), asked.caption);
        EXPECT_TRUE(w.script.messages.empty());
      } else {
        EXPECT_EQ(open, nullptr);
        EXPECT_EQ(w.script.texts(), QStringList({"Usted no tiene acceso a esta opción"}));
      }
    }
    w.main->mdiArea->closeAllSubWindows();
    // Closed windows are deleted through posted events, which are not handled while the test body
    // is running. Sending them here makes sure the next round does not find the old window and
    // take it for one that was opened without permission.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.main->ventana(allowed.className), nullptr);
  }
}

// ---- Positions, branches and cost centres ----------------------------------

TEST_F(Catalogues, TheUsersSortAndFilterDecideWhatTheKeySearchFinds) {
  for (const CatalogueCase& s : catalogueCases()) {
    if (s.table == "Departamentos") continue;
    SCOPED_TRACE(s.name);
    insert(s, 1, "Caja");
    insert(s, 2, "Almacén");
    insert(s, 3, "Bodega");
    auto win = s.create();
    QHeaderView* header = win->cxGrid->tableView()->horizontalHeader();
    // The signal is sent directly, standing in for a click on the header. The records were loaded
    // as Caja, Almacén, Bodega; sorted, Almacén comes first, so view row 0 maps to source row 1.
    emit header->sectionClicked(1);  // by description: Almacén, Bodega, Caja
    EXPECT_EQ(win->cxGrid->sourceRow(0), 1);
    // Enter in the key edit focuses the typed key's row, wherever it stands,
    // and loads it.
    win->edClave->setText("3");
    QTest::keyClick(win->edClave, Qt::Key_Return);
    EXPECT_EQ(focusedKey(*win), 3);
    // Key 3 is source row 2 but view row 1 in the sorted order. The search must translate between
    // the two, or it would highlight Caja.
    EXPECT_EQ(win->cxGrid->tableView()->currentIndex().row(), 1);
    EXPECT_EQ(win->edDescripcion->text(), "Bodega");
    // An unknown key leaves the focus where it was.
    win->edClave->setText("8");
    QTest::keyClick(win->edClave, Qt::Key_Return);
    EXPECT_EQ(focusedKey(*win), 3);
    // A record a filter hides is not found.
    win->cxGrid->setFilter(1, "Caja");
    EXPECT_FALSE(win->BuscaReg(2));
    EXPECT_EQ(focusedKey(*win), 1);
    // An insert rebuilds the columns: sort and filter start again.
    win->btnNuevoClick();
    win->edDescripcion->setText("Dársena");
    win->btnGuardarClick();
    // Four visible records show that the filter is gone, as "Dársena" and two others would not
    // pass it; a sort column of -1 means that no column is sorted.
    EXPECT_EQ(win->cxGrid->shownRecordCount(), 4);
    EXPECT_EQ(win->cxGrid->sortColumn(), -1);
  }
}

TEST_F(Catalogues, TheDailySalaryKeepsItsCents) {
  TfraPuestos win;
  win.btnNuevoClick();
  win.edDescripcion->setText("Cajero");
  win.edSalarioDiario->setValue(123.45);
  win.btnGuardarClick();
  // Cast to text in the database, so the stored decimal is compared digit by digit and does not
  // pass through a double on the way.
  EXPECT_EQ(w.value("SELECT CAST(SalarioDiario AS VARCHAR(30)) FROM Puestos WHERE ClavePuesto = 1").toString(),
            "123.4500");
  EXPECT_DOUBLE_EQ(win.cxGrid->model().value(0, 3).toDouble(), 123.45);
  EXPECT_DOUBLE_EQ(win.edSalarioDiario->value(), 123.45);
  // Two decimals, digit groups separated by blanks, in the edit and the grid.
  win.edSalarioDiario->setValue(1234567.891);
  EXPECT_EQ(win.edSalarioDiario->text(), "1 234 567.89");
  win.btnGuardarClick();
  EXPECT_EQ(win.cxGrid->cellText(0, 3), "1 234 567.89");
  EXPECT_EQ(w.value("SELECT CAST(SalarioDiario AS VARCHAR(30)) FROM Puestos WHERE ClavePuesto = 1").toString(),
            "1234567.8900");
  // Edge cases of the format: zero keeps its decimals, the minus sign stands directly before the
  // first digit, and 999.999 rounds up to 1 000.00 and so gains a group. The first pair is spelled
  // out to fix the element type for the others.
  for (const auto& [value, text] : {std::pair{0.0, "0.00"}, {-1500.5, "-1 500.50"}, {999.999, "1 000.00"}}) {
    win.edSalarioDiario->setValue(value);
    EXPECT_EQ(win.edSalarioDiario->text(), QString(text)) << value;
  }
  // "Nuevo" clears the salary; loading a row brings its own.
  win.btnNuevoClick();
  EXPECT_EQ(win.edSalarioDiario->value(), 0);
}

TEST_F(Catalogues, ARowThatEmployeesReferToCanBeDeleted) {
  // The employee record adds these columns; a test database may not have them yet.
  for (const char* column : {"ClavePuesto", "ClaveSucursal", "ClaveCentroDeCosto", "ClaveDepartamento"}) {
    // Firebird keeps unquoted names in upper case in its system tables, so both names are compared
    // that way. The check comes first because adding a column that exists would be an error.
    if (w.value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'EMPLEADOS' AND "
                               "RDB$FIELD_NAME = '%1'").arg(QString(column).toUpper())).toInt() == 0)
      w.exec(QStringLiteral("ALTER TABLE Empleados ADD %1 INTEGER DEFAULT 0 NOT NULL").arg(column));
  }
  // One employee who refers to key 1 in the four catalogues, so each delete below meets a row that
  // is in use.
  w.exec("INSERT INTO Empleados (ClaveEmpleado, Nombre, ClavePuesto, ClaveSucursal, ClaveCentroDeCosto, "
         "ClaveDepartamento) VALUES (10, 'Ana', 1, 1, 1, 1)");
  for (const CatalogueCase& s : catalogueCases()) {
    SCOPED_TRACE(s.name);
    insert(s, 1, "Usado");
    auto win = s.create();
    w.script.answer(QMessageBox::Yes);
    win->btnSuprimirClick();
    EXPECT_EQ(count(s), 0);
    EXPECT_EQ(w.status(), s.deleted);
  }
  // The delete does not touch the employee: the reference to position 1 stays although that
  // position no longer exists.
  EXPECT_EQ(w.value("SELECT " + QString("ClavePuesto") + " FROM Empleados WHERE ClaveEmpleado = 10").toInt(), 1);
}

// ---- Departments -------------------------------------------------------------

TEST_F(Catalogues, ChangesToARowThatIsGoneFailAndSayWhich) {
  namespace e = velora::employees;
  QSqlDatabase db = w.db();
  const e::TablaCatalogo& puestos = TfraPuestos::Tabla();
  clearLog();
  // The values follow the order of the table's columns after the key: description, short
  // description, daily salary.
  EXPECT_FALSE(e::ModificaFila(db, puestos, 99, {"Cajero", "CAJ", 10.0}));
  EXPECT_FALSE(e::SuprimeFila(db, puestos, 99));
  EXPECT_FALSE(e::UpdateEmpleado(db, 99, {}));
  EXPECT_FALSE(e::DeleteEmpleado(db, 99));
  bool gone = false;
  // The last argument tells a row that is gone apart from other failures, for which the return
  // value alone would look the same. The caller also supplies the start of the log line.
  EXPECT_FALSE(e::ActualizaColumnaEmpleado(db, "Salario", 99, 10.0, "|Prueba|Error: |", &gone));
  EXPECT_TRUE(gone);
  const QStringList lines = w.logLines();
  ASSERT_EQ(lines.size(), 5);
  // Lines are matched by position, so the order of the five calls above matters: the first two
  // concern the catalogue table, the other three the employees.
  for (int i : {0, 1}) EXPECT_TRUE(lines[i].endsWith("|Error: |No existe el registro 99 de la tabla Puestos")) << i;
  for (int i : {2, 3, 4}) EXPECT_TRUE(lines[i].endsWith("No existe el empleado 99")) << i;
}

class Departments : public Catalogues {
 protected:
  // Three departments that differ on purpose. The first is at the top with an existing head and no
  // colours; the second has a parent, colours and a head, 77, whom no employee matches; the third
  // has a parent but neither head nor colours.
  void SetUp() override {
    w.exec("INSERT INTO Empleados (ClaveEmpleado, Nombre, ApellidoPaterno, ApellidoMaterno) "
           "VALUES (5, 'Ana', 'López', 'Pérez')");
    w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento, DescripcionDepartamentoCorta, "
           "CuentaContable, ClavePadre, Titular, Jerarquia) VALUES (1, 'Dirección', 'DIR', '100-1', 0, 5, 2)");
    w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento, DescripcionDepartamentoCorta, "
           "ClavePadre, Titular, Jerarquia, Red, Green, Blue, FontRed, FontGreen, FontBlue) "
           "VALUES (2, 'Ventas', 'VTA', 1, 77, 0, 0, 128, 0, 255, 255, 0)");
    w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento, DescripcionDepartamentoCorta, "
           "ClavePadre, Jerarquia) VALUES (3, 'Compras', 'COM', 1, 1)");
  }
  // The order of the columns is relied on by position: 0 parent, 1 head, 2 hierarchy, then three
  // bytes of background and three of font. Hence mid(3) gives the six colour values. An empty list
  // means the row does not exist.
  QVariantList row(int key) {
    const auto r = w.rows(QStringLiteral("SELECT ClavePadre, Titular, Jerarquia, Red, Green, Blue, FontRed, FontGreen, "
                                         "FontBlue FROM Departamentos WHERE ClaveDepartamento = %1").arg(key));
    return r.isEmpty() ? QVariantList() : r.first();
  }
};

TEST_F(Departments, APanelShowsHeadParentHierarchyAndColours) {
  TfraDepartamentos win;
  // The key column is the shared centred label; the colour columns are there, hidden.
  EXPECT_EQ(win.cxGrid->columnAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // Six of the twelve are the visible captions listed for this window in the table of cases; the
  // other six are hidden.
  EXPECT_EQ(win.cxGrid->columns().size(), 12u);
  EXPECT_TRUE(win.cxGrid->tableView()->isColumnHidden(win.cxGrid->columnIndex("FontBlue")));
  // Row 1: the top department, headed by Ana, on white with black text.
  EXPECT_EQ(win.lblClave->text(), "1");
  EXPECT_EQ(win.edCuentaContable->text(), "100-1");
  EXPECT_EQ(win.lblTitular->text(), "5");
  EXPECT_EQ(win.lblNombreTitular->text(), "  Ana López Pérez");
  EXPECT_EQ(win.lblClavePadre->text(), "");
  EXPECT_EQ(win.cbJerarquia->currentIndex(), 2);
  // The parent part is hidden for hierarchy 2 and shown for 0. isHidden() is used because this
  // window is never shown, and isVisible() would then be false in both cases.
  EXPECT_TRUE(win.pnlPadre->isHidden());
  EXPECT_EQ(win.pnlColor->color(), QColor(Qt::white));
  EXPECT_EQ(win.pnlColor->fontColor(), QColor(Qt::black));
  // Row 2: below Dirección, its head 77 no longer exists.
  win.cxGrid->setFocusedRecord(1);
  EXPECT_EQ(win.lblClavePadre->text(), "1");
  EXPECT_EQ(win.lblDescripcionPadre->text(), " Dirección");
  // The edit keeps the number as stored while the label fills only when the employee is found.
  // Saving goes by the label, which is why head 77 becomes 0 in the write below.
  EXPECT_EQ(win.edTitular->value(), 77);
  EXPECT_EQ(win.lblTitular->text(), "");
  EXPECT_EQ(win.lblNombreTitular->text(), "");
  EXPECT_EQ(win.cbJerarquia->currentIndex(), 0);
  EXPECT_FALSE(win.pnlPadre->isHidden());
  EXPECT_EQ(win.pnlColor->color(), QColor(0, 128, 0));
  EXPECT_EQ(win.pnlColor->fontColor(), QColor(255, 255, 0));
  // ... and is saved without a head unless one is chosen again.
  win.btnGuardarClick();
  EXPECT_EQ(row(2).value(1).toInt(), 0);
  EXPECT_EQ(row(2).value(0).toInt(), 1);
  win.edTitular->setText("5");
  // Enter starts the lookup that fills the label and the name. Setting the text alone would leave
  // the label empty and save 0 once more.
  QTest::keyClick(win.edTitular, Qt::Key_Return);
  EXPECT_EQ(win.lblNombreTitular->text(), "  Ana López Pérez");
  win.btnGuardarClick();
  EXPECT_EQ(row(2).value(1).toInt(), 5);
  EXPECT_EQ(win.cxGrid->model().value(1, "Titular").toInt(), 5);
}

TEST_F(Departments, OpenedFromTheRibbonThePanelShowsTheFirstRowsColours) {
  w.exec("UPDATE Departamentos SET Red = 0, Green = 51, Blue = 102, FontRed = 255, FontGreen = 255, FontBlue = 0 "
         "WHERE ClaveDepartamento = 1");
  RegistraVentanasEmpleados();
  w.main->show();
  w.main->accion("btnDepartamentosClick")->trigger();
  auto* win = dynamic_cast<TfraDepartamentos*>(w.main->ventana("TfraDepartamentos"));
  ASSERT_NE(win, nullptr);
  // Lets the pending layout, style and paint events run, so that the picture taken next shows the
  // finished panel.
  QCoreApplication::processEvents();
  // What shows, not only what the panel holds: the window went into a tab
  // under the skin after its colours were set.
  const QImage shown = win->pnlColor->grab().toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, 4), QColor(0, 51, 102));
  EXPECT_EQ(win->pnlColor->color(), QColor(0, 51, 102));
  EXPECT_EQ(win->pnlColor->fontColor(), QColor(255, 255, 0));
}

TEST_F(Departments, AHierarchyLevelTheListLacksIsKeptBySaving) {
  w.exec("UPDATE Departamentos SET Jerarquia = 7 WHERE ClaveDepartamento = 3");
  TfraDepartamentos win;
  win.cxGrid->setFocusedRecord(2);  // Compras
  // Level 7 has no entry in the list, so nothing is selected. The save must not take this -1 for a
  // choice; it writes back the level that was loaded.
  EXPECT_EQ(win.cbJerarquia->currentIndex(), -1);
  win.btnGuardarClick();
  EXPECT_EQ(row(3).value(2).toInt(), 7);
  // A level chosen from the list is stored.
  win.cbJerarquia->setCurrentIndex(1);
  win.btnGuardarClick();
  EXPECT_EQ(row(3).value(2).toInt(), 1);
}

TEST_F(Departments, TheHiddenParentIsKeptAndAnUnknownOneSavesZero) {
  TfraDepartamentos win;
  win.cxGrid->setFocusedRecord(2);  // Compras, below Dirección
  win.cbJerarquia->setCurrentIndex(2);
  EXPECT_TRUE(win.pnlPadre->isHidden());
  EXPECT_EQ(win.lblClavePadre->text(), "1");
  win.btnGuardarClick();
  // Hiding the parent part does not clear it: parent 1 is written together with the new hierarchy
  // 2, and the head stays 0.
  EXPECT_EQ(row(3).mid(0, 3), (QVariantList{1, 0, 2}));

  win.cbJerarquia->setCurrentIndex(0);
  EXPECT_FALSE(win.pnlPadre->isHidden());
  win.edClavePadre->setText("99");
  QTest::keyClick(win.edClavePadre, Qt::Key_Return);
  // The failed lookup empties the label but leaves the typed 99 in the edit. As the label decides,
  // 0 is stored and no reference to an unknown department is made.
  EXPECT_EQ(win.lblClavePadre->text(), "");
  EXPECT_EQ(win.lblDescripcionPadre->text(), "");
  EXPECT_EQ(win.edClavePadre->value(), 99);
  win.btnGuardarClick();
  EXPECT_EQ(row(3).value(0).toInt(), 0);
  EXPECT_EQ(win.cxGrid->model().value(2, "ClavePadre").toInt(), 0);
}

TEST_F(Departments, AColourPickIsStoredByItsBytesAndPaintsOnlyTheShortDescription) {
  TfraDepartamentos win;
  // The window needs a real size and has to be shown, because the cell rectangles and the grabbed
  // picture used below depend on its layout.
  win.resize(900, 500);
  win.show();
  win.cxGrid->setFocusedRecord(2);  // Compras
  // 0x00336699 as the stored 24-bit number: red 0x99, green 0x66, blue 0x33.
  velora::testing::AnswerColorDialog(w.modal, QColor(0x99, 0x66, 0x33), QColor(0x10, 0x20, 0x30));
  QTest::mouseClick(win.pnlColor, Qt::LeftButton);
  ASSERT_EQ(w.modal.shown.size(), 1u);
  EXPECT_EQ(w.modal.shown[0].className, "TfrmSelectColor");
  // The pick is stored at once, without "Guardar", and each byte goes to its own column in the
  // order red, green, blue.
  EXPECT_EQ(row(3).mid(3), (QVariantList{0x99, 0x66, 0x33, 0x10, 0x20, 0x30}));
  // Reloaded on the same record, whose colours read back.
  EXPECT_EQ(win.cxGrid->focusedRecord(), 2);
  EXPECT_EQ(win.pnlColor->color(), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(win.pnlColor->fontColor(), QColor(0x10, 0x20, 0x30));

  win.cxGrid->setFocusedRecord(0);  // the focus off the painted row
  QTableView* view = win.cxGrid->tableView();
  const QImage image = view->viewport()->grab().toImage();
  // Reads one pixel just inside the left edge of a cell at half its height, to meet the background
  // and not the text. The cell rectangle is in viewport coordinates and so is the picture, which
  // holds while one picture pixel is one screen unit.
  const auto pixel = [&](int viewRow, int column) {
    const QRect cell = view->visualRect(view->model()->index(viewRow, column));
    return image.pixelColor(cell.left() + 1, cell.center().y());
  };
  const int corta = win.cxGrid->columnIndex("DescripcionDepartamentoCorta");
  EXPECT_EQ(pixel(2, corta), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(pixel(1, corta), QColor(0, 128, 0));  // Ventas' own
  EXPECT_EQ(pixel(0, corta), QColor(Qt::white));
  // The columns on either side must keep their normal background, also in the row of Ventas, whose
  // colours come from the fixture.
  for (int column : {win.cxGrid->columnIndex("DescripcionDepartamento"), win.cxGrid->columnIndex("CuentaContable")}) {
    EXPECT_NE(pixel(2, column), QColor(0x99, 0x66, 0x33));
    EXPECT_NE(pixel(1, column), QColor(0, 128, 0));
  }
}

TEST_F(Departments, TheColourPanelWaitsForASavedRowAndACancelStillWrites) {
  TfraDepartamentos win;
  win.btnNuevoClick();
  QTest::mouseClick(win.pnlColor, Qt::LeftButton);
  // After "Nuevo" there is no stored row that could take the colours, so the click does not even
  // open the dialog.
  EXPECT_TRUE(w.modal.shown.empty());

  win.cxGrid->setFocusedRecord(1);  // Ventas
  // Makes the table differ from the panel, which still holds red 0. Without this difference a
  // write of unchanged colours could not be told from no write.
  w.exec("UPDATE Departamentos SET Red = 1 WHERE ClaveDepartamento = 2");  // behind the window's back
  velora::testing::CancelColorDialog(w.modal);
  win.pnlColorClick();
  ASSERT_EQ(w.modal.shown.size(), 1u);
  // The panel's unchanged colours were written over the change.
  EXPECT_EQ(row(2).mid(3), (QVariantList{0, 128, 0, 255, 255, 0}));
  EXPECT_EQ(win.cxGrid->focusedRecord(), 1);

  // A failed colour write is only logged; the grid is reloaded all the same.
  w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (4, 'Nuevo')");
  // Armed after the extra row is inserted, so the failure hits the colour write. That fourth row
  // also serves as the sign of a reload, since the grid had loaded three.
  w.env.failNextWrite("Departamentos");
  velora::testing::AnswerColorDialog(w.modal, Qt::blue, Qt::white);
  win.pnlColorClick();
  EXPECT_TRUE(w.script.messages.empty());
  const QStringList lines = w.logLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() +
                                  "|Catálogo de Departamentos|Error al modificar el Color en la DB|Error: |"));
  EXPECT_EQ(win.cxGrid->model().count(), 4);
  // The panel is back to the stored green and does not keep the blue that was picked but never
  // saved.
  EXPECT_EQ(win.pnlColor->color(), QColor(0, 128, 0));
}

TEST_F(Departments, ANewDepartmentKeepsTheHierarchyAndColoursLastShown) {
  TfraDepartamentos win;
  win.cxGrid->setFocusedRecord(1);  // Ventas: green on yellow, "Dependiente"
  win.btnNuevoClick();
  EXPECT_EQ(win.edClave->value(), 4);
  EXPECT_EQ(win.edCuentaContable->text(), "");
  EXPECT_EQ(win.edClavePadre->value(), 0);
  EXPECT_EQ(win.lblClavePadre->text(), "");
  EXPECT_EQ(win.lblTitular->text(), "");
  // The edit still shows the previous head, but the empty label means that none is chosen; the
  // saved row therefore has head 0.
  EXPECT_EQ(win.edTitular->value(), 77);
  win.edDescripcion->setText("Nuevo");
  win.btnGuardarClick();
  // Parent and head are 0, while hierarchy 0 and the six colour values are those of Ventas, which
  // was on the panel when "Nuevo" was pressed.
  EXPECT_EQ(row(4), (QVariantList{0, 0, 0, 0, 128, 0, 255, 255, 0}));
}

TEST_F(Departments, ReadsBehindThePanelReportTheirErrorsAndLeaveTheLabels) {
  TfraDepartamentos win;
  // Dropped after the window has loaded its first row, so the labels hold valid data that a failed
  // read could spoil.
  velora::testing::DropTable(w.db(), "Empleados");
  // Called directly, the lookup passes its error on to the caller and logs nothing: the single
  // line counted further down comes from the key press.
  EXPECT_THROW(win.TraeEmpleado(5), std::runtime_error);
  EXPECT_EQ(win.lblNombreTitular->text(), "  Ana López Pérez");
  // From a key press it stops at the slot: the general error display shows
  // it and the log has its line; nothing unwinds through Qt.
  win.edTitular->setText("5");
  QTest::keyClick(win.edTitular, Qt::Key_Return);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].icon, Icon::Error);
  EXPECT_TRUE(w.script.messages[0].text.contains("EMPLEADOS")) << w.script.messages[0].text.toStdString();
  EXPECT_EQ(win.lblTitular->text(), "5");
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|" + win.windowTitle() + "|Error|Error: |"))
      << w.logLines()[0].toStdString();
  // Sends the signal without the key event around it, to show that the slot itself holds the
  // exception back. The log was not cleared, so this adds a second line.
  EXPECT_NO_THROW(emit win.edTitular->returnPressed());
  EXPECT_EQ(w.logLines().size(), 2);
}

TEST_F(Departments, TheHeadAndParentButtonsOpenTheirLookups) {
  velora::employees::RegistraListasDeSeleccion();
  TfraDepartamentos win;
  win.show();
  // The employee finder and pick list are not built yet.
  velora::ui::unregisterHandOffDialog("TfrmFiltrarPorEmpleado");
  velora::ui::unregisterHandOffDialog("TfrmSeleccionarEmpleados");
  QTest::mouseClick(win.btnFiltrarEmpleado, Qt::LeftButton);
  QTest::mouseClick(win.btnSeleccionarEmpleado, Qt::LeftButton);
  EXPECT_EQ(w.script.texts(), QStringList({"En desarrollo", "En desarrollo"}));
  EXPECT_EQ(win.btnFiltrarEmpleado->toolTip(), "Filtrar por Empleado");
  EXPECT_EQ(win.btnSeleccionarEmpleado->toolTip(), "Seleccionar Empleado");
  EXPECT_EQ(win.btnSeleccionarPadre->toolTip(), "Seleccionar el Departamento Padre");

  // Once registered, they get the window's name and itself through ptr_Frame.
  QList<velora::ui::HandOffRequest> requests;
  for (const char* name : {"TfrmFiltrarPorEmpleado", "TfrmSeleccionarEmpleados"})
    velora::ui::registerHandOffDialog(name, [&](const velora::ui::HandOffRequest& r) {
      requests << r;
      // Plays the part of a finder in which the user picks employee 5: it hands the key back
      // through the opener's interface, before the dialog call returns.
      if (auto* opener = dynamic_cast<velora::employees::EmployeeOpener*>(r.opener.data())) opener->TraeEmpleado(5);
      return int(QDialog::Accepted);
    });
  win.cxGrid->setFocusedRecord(2);
  win.btnFiltrarEmpleadoClick();
  win.btnSeleccionarEmpleadoClick();
  // The registered functions refer to the local list of requests, so they have to be taken out
  // before that list goes out of scope.
  velora::ui::unregisterHandOffDialog("TfrmFiltrarPorEmpleado");
  velora::ui::unregisterHandOffDialog("TfrmSeleccionarEmpleados");
  ASSERT_EQ(requests.size(), 2);
  for (const auto& r : requests) {
    EXPECT_EQ(r.opcion, "Departamentos");
    EXPECT_EQ(r.via, velora::ui::Via::Frame);
    EXPECT_EQ(r.opener.data(), &win);
  }
  // The finder gets no widget to open below, whereas the pick list is given its own button as the
  // anchor.
  EXPECT_EQ(requests[0].below.data(), nullptr);
  EXPECT_EQ(requests[1].below.data(), win.btnSeleccionarEmpleado);
  EXPECT_EQ(win.lblNombreTitular->text(), "  Ana López Pérez");

  // The parent: the department pick list below its button.
  w.modal.onShow([&](QDialog& d) {
    auto& list = static_cast<TfrmSeleccionarDepartamentos&>(d);
    EXPECT_EQ(list.Opcion, "DepartamentoPadre");
    EXPECT_EQ(list.ptr_Form.data(), &win);
    // Below its button, moved left no more than the screen asks.
    const QRect anchor(win.btnSeleccionarPadre->mapToGlobal(QPoint(0, 0)), win.btnSeleccionarPadre->size());
    const QRect screen = win.screen()->availableGeometry();
    // bottom() of a QRect is its last row inside, so one more is the first row below. A button at
    // 100 with height 25 ends at 124 and the list starts at 125.
    EXPECT_EQ(d.y(), anchor.bottom() + 1);
    EXPECT_LE(d.x(), anchor.left() + 1);
    // Either the list stands at its normal place, one pixel right of the button's left edge, or it
    // was moved left and then must reach to within 8 pixels of the screen's right side.
    EXPECT_TRUE(d.x() == anchor.left() + 1 || d.x() + d.width() >= screen.right() - 8) << d.x();
    EXPECT_LE(d.x() + d.width(), screen.right() + 1);
    list.cxGrid->setFocusedRecord(1);  // Ventas
    list.cxGridDblClick();
    return d.result();
  });
  QTest::mouseClick(win.btnSeleccionarPadre, Qt::LeftButton);
  EXPECT_EQ(win.lblClavePadre->text(), "2");
  EXPECT_EQ(win.lblDescripcionPadre->text(), " Ventas");
  // The global pointer has to be empty once the list is closed, so no later code can find a dialog
  // that is gone.
  EXPECT_TRUE(frmSeleccionarDepartamentos.isNull());
}

}  // namespace
