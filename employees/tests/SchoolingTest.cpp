// Schooling and work history: the rows that count as filled are stored
// under their row number, reloaded closed up, and a save is all or nothing.
#include <QApplication>
#include <QCalendarWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "employees/Escolaridad.h"
#include "employees/HistoriaLaboral.h"
#include "employees/PickLists.h"
#include "employees/tests/PersonnelFixture.h"
#include "platform/DialogRegistry.h"
#include "platform/widgets/DateEdit.h"

namespace {

using velora::employees::GridExpediente;
using velora::testing::PersonnelTest;

// Gives each test employee 7 and helpers that fill grid cells, read back what was stored and empty
// a row. The tests type into one window, save, and then look at the tables or at a second window
// loaded from them.
class Schooling : public PersonnelTest {
 protected:
  void SetUp() override {
    PersonnelTest::SetUp();
    velora::testing::InsertEmployee(w.db(), 7, "Ana");
  }
  // Writes by field name straight into the model, without opening a cell editor. A failed ASSERT
  // leaves only this helper, not the calling test, though the failure is still recorded. The map
  // is walked in key order, not in the order the caller wrote the values.
  static void set(GridExpediente* g, int row, const QVariantMap& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      ASSERT_TRUE(g->model().setValue(row, g->model().fieldIndex(it.key()), it.value())) << it.key().toStdString();
  }
  // "ID:value" of each stored row.
  QStringList stored(const QString& table, const QString& column) {
    // The column goes into the SQL as text, so callers can pass an expression that joins several
    // fields with ||. If one of those fields were NULL the whole value would be, and the entry
    // would read "4:" with nothing after it.
    QStringList out;
    for (const QVariantList& r :
         w.rows(QString("SELECT ID, %1 FROM %2 WHERE ClaveEmpleado = 7 ORDER BY ID").arg(column, table)))
      out << r[0].toString() + ":" + r[1].toString();
    return out;
  }
  static void suprime(GridExpediente* g, int row) {
    // What a right click on the row does: focus it, then the menu's item.
    g->setFocusedRecord(row);
    // With exactly one item in the menu, index 0 can be no other. Triggering it passes no row,
    // which is why the row is focused first.
    ASSERT_EQ(g->rowMenu()->actions().size(), 1);
    g->rowMenu()->actions().at(0)->trigger();
  }
};

TEST_F(Schooling, FilledRowsKeepTheirNumberAndReloadClosedUp) {
  TfrmEscolaridad win;
  win.TraeEmpleado(7);
  // A double click on the background goes back to "Escolaridad".
  win.pcExpediente->setCurrentWidget(win.tsIdiomasSoftware);
  QTest::mouseDClick(win.tsIdiomasSoftware, Qt::LeftButton);
  EXPECT_EQ(win.pcExpediente->currentWidget(), win.tsEscolaridad);
  for (GridExpediente* g : {win.cxGridEstudios, win.cxGridHabilidades, win.cxGridIdiomas, win.cxGridSoftware})
    EXPECT_EQ(g->model().count(), 20);
  set(win.cxGridHabilidades, 2, {{"Descripcion", "Soldadura"}, {"Dominio", "Excelente"}});
  set(win.cxGridHabilidades, 6, {{"Descripcion", " Torno "}});
  set(win.cxGridHabilidades, 9, {{"Descripcion", "   "}, {"Dominio", "Poco"}});
  set(win.cxGridEstudios, 0, {{"TipoEscolaridad", "Primaria"}});            // no institution
  set(win.cxGridEstudios, 1, {{"Institucion", "UNAM"}});                    // no level
  set(win.cxGridEstudios, 3, {{"TipoEscolaridad", "Bachillerato"}, {"Institucion", "CCH Sur"}});
  set(win.cxGridIdiomas, 0, {{"Idioma", "Náhuatl"}, {"PorCienHablado", 60.5}});  // typed, no key
  set(win.cxGridIdiomas, 4, {{"ClaveIdioma", 4}});                               // a key without a name
  set(win.cxGridSoftware, 19, {{"Software", "Excel"}, {"PorCienDominio", 90}});
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  // Grid rows count from 0 and stored IDs from 1, so rows 2 and 6 become 3 and 7. Row 9 has only
  // blanks as its description and is left out despite its level, while " Torno " keeps its blanks:
  // they matter for deciding whether a row is filled, not for what is stored.
  EXPECT_EQ(stored("Habilidades", "Descripcion"), (QStringList{"3:Soldadura", "7: Torno "})) << "texts as typed";
  EXPECT_EQ(stored("Habilidades", "Dominio"), (QStringList{"3:Excelente", "7:"}));
  // A study needs both its level and its institution: rows 0 and 1 have one each and are dropped,
  // row 3 is stored as 4.
  EXPECT_EQ(stored("Escolaridad", "Institucion"), QStringList{"4:CCH Sur"});
  EXPECT_EQ(stored("Escolaridad", "FechaINI || '-' || FechaFIN || '-' || PorCienConcluido"),
            QStringList{"4:0-0-0.0000"}) << "empty years and percentage as 0";
  // For a language either the name or the key is enough. Row 0 gets key 0 beside its typed name;
  // row 4 has key 4 and an empty name, hence the two dashes together in "4--0.0000".
  EXPECT_EQ(stored("IdiomaEmpleado", "ClaveIdioma || '-' || Idioma || '-' || PorCienHablado"),
            (QStringList{"1:0-Náhuatl-60.5000", "5:4--0.0000"}));
  // The last of the 20 rows, index 19, is stored too.
  EXPECT_EQ(stored("SoftwareEmpleado", "Software"), QStringList{"20:Excel"});

  // A second window shows what the tables hold and not what the first one still has in its grids.
  TfrmEscolaridad again;
  again.TraeEmpleado(7);
  EXPECT_EQ(again.cxGridHabilidades->texto(0, "Descripcion"), "Soldadura");
  EXPECT_EQ(again.cxGridHabilidades->texto(1, "Descripcion"), " Torno ");
  EXPECT_EQ(again.cxGridHabilidades->texto(2, "Descripcion"), "");
  // The ID in the grid follows the new position: the skill stored as 7 is now in row 1 and carries
  // 2.
  EXPECT_EQ(again.cxGridHabilidades->valor(1, "ID").toInt(), 2);
  EXPECT_EQ(again.cxGridSoftware->texto(0, "Software"), "Excel");
  EXPECT_EQ(again.cxGridIdiomas->texto(1, "SelectIdioma"), "?");
  // Saving without an edit stores the closed-up numbers. The old IDs 3 and 7 are gone afterwards,
  // so a save replaces the employee's rows and does not add to them.
  again.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  EXPECT_EQ(stored("Habilidades", "Descripcion"), (QStringList{"1:Soldadura", "2: Torno "}));
  EXPECT_EQ(stored("SoftwareEmpleado", "Software"), QStringList{"1:Excel"});
}

TEST_F(Schooling, SuprimirEmptiesARowAndAnEmptyWindowDeletesEverything) {
  velora::testing::InsertPersonnelFile(w.db(), 7);
  TfrmEscolaridad win;
  win.TraeEmpleado(7);
  ASSERT_EQ(win.cxGridEstudios->texto(0, "Institucion"), "UNAM");
  // "Suprimir" on the study puts this year in both years and stores nothing.
  suprime(win.cxGridEstudios, 0);
  EXPECT_EQ(win.cxGridEstudios->texto(0, "TipoEscolaridad"), "");
  // The test clock stands at 20 May 2024. The two years alone do not make the row count as filled,
  // because level and institution are now empty.
  EXPECT_EQ(win.cxGridEstudios->valor(0, "FechaINI").toInt(), 2024);
  EXPECT_EQ(win.cxGridEstudios->valor(0, "FechaFIN").toInt(), 2024);
  EXPECT_EQ(win.cxGridEstudios->valor(0, "PorCienConcluido").toInt(), 0);
  suprime(win.cxGridHabilidades, 0);
  suprime(win.cxGridIdiomas, 0);
  EXPECT_EQ(win.cxGridIdiomas->texto(0, "SelectIdioma"), "?");
  EXPECT_EQ(win.cxGridIdiomas->valor(0, "ClaveIdioma").toInt(), 0);
  suprime(win.cxGridSoftware, 0);
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  // Nothing is left to insert, so the save must still remove the rows that were stored before.
  for (const char* t : {"Escolaridad", "Habilidades", "IdiomaEmpleado", "SoftwareEmpleado"})
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(t)), 0) << t;
  EXPECT_EQ(count("SELECT COUNT(*) FROM HistoriaLaboral"), 1) << "another section";
}

TEST_F(Schooling, AFailedSaveKeepsAllFourListsAsTheyWere) {
  velora::testing::InsertPersonnelFile(w.db(), 7);
  TfrmEscolaridad win;
  win.TraeEmpleado(7);
  set(win.cxGridEstudios, 1, {{"TipoEscolaridad", "Posgrado"}, {"Institucion", "IPN"}});
  set(win.cxGridHabilidades, 1, {{"Descripcion", "Pintura"}});
  // Empties the log so that the single line expected below can only come from this save.
  clearLog();
  // The failure hits one table while the edits are in two others. If the four lists were not saved
  // as one unit, "2:IPN" or "2:Pintura" could remain stored.
  w.env.failNextWrite("SoftwareEmpleado");
  win.btnGuardarClick();
  expectMessage("Error al actualizar los datos", "Velora", velora::ui::Icon::Error);
  ASSERT_EQ(w.logLines().size(), 1);
  // Only the fixed start of the line is compared; the error text after it is left open.
  EXPECT_TRUE(w.logLines()[0].startsWith(w.stamp() + "|Escolaridad|Error al modificar al Empleado en la DB|Error: |"));
  EXPECT_EQ(stored("Escolaridad", "Institucion"), QStringList{"1:UNAM"});
  EXPECT_EQ(stored("Habilidades", "Descripcion"), QStringList{"1:Soldadura"});
  EXPECT_EQ(stored("IdiomaEmpleado", "Idioma"), QStringList{"1:Alemán"});
  EXPECT_EQ(stored("SoftwareEmpleado", "Software"), QStringList{"1:Excel"});
  EXPECT_EQ(win.cxGridEstudios->texto(1, "Institucion"), "IPN") << "the input stays";
}

TEST_F(Schooling, ThePickedLanguageReplacesTheFocusedRow) {
  TfrmEscolaridad win;
  win.TraeEmpleado(7);
  set(win.cxGridIdiomas, 3, {{"ClaveIdioma", 1}, {"Idioma", "Inglés"}, {"PorCienEscrito", 50}});
  set(win.cxGridIdiomas, 4, {{"ClaveIdioma", 1}, {"Idioma", "Inglés"}});
  // The row's "Sel." button focuses it and opens the language list.
  QString abierta;
  // Takes the place of the real list: it notes what the window asked for and returns Rejected, so
  // nothing is picked here. The choice is handed over separately below.
  velora::ui::registerHandOffDialog("TfrmSeleccionarIdiomas", [&](const velora::ui::HandOffRequest& r) {
    abierta = r.opcion;
    EXPECT_EQ(r.via, velora::ui::Via::Form);
    EXPECT_EQ(r.opener.data(), &win);
    return int(QDialog::Rejected);
  });
  // Emits what a press on the button in row 3 would, without needing the window on screen.
  emit win.cxGridIdiomas->editorButtonClicked(3, win.cxGridIdiomas->columnIndex("SelectIdioma"));
  EXPECT_EQ(abierta, "Escolaridad");
  EXPECT_EQ(win.cxGridIdiomas->focusedRecord(), 3);
  // Built by hand with the same option and form that the request above carried, so the pick finds
  // its way back to this window.
  velora::ui::HandOffDialog list;
  list.Opcion = "Escolaridad";
  list.ptr_Form = &win;
  // The same language twice is allowed.
  EXPECT_TRUE(velora::ui::handOff(list, TfrmSeleccionarIdiomas::Definicion().dispatch,
                                  velora::employees::PickChoice{1, {"Clave", "Idioma"}, {1, "Inglés"}}));
  // The first pick, 1, was the language the row already had; this one must replace it with 4.
  EXPECT_TRUE(velora::ui::handOff(list, TfrmSeleccionarIdiomas::Definicion().dispatch,
                                  velora::employees::PickChoice{4, {"Clave", "Idioma"}, {4, "Alemán"}}));
  EXPECT_EQ(win.cxGridIdiomas->valor(3, "ClaveIdioma").toInt(), 4);
  EXPECT_EQ(win.cxGridIdiomas->texto(3, "Idioma"), "Alemán");
  EXPECT_EQ(win.cxGridIdiomas->valor(3, "PorCienEscrito").toInt(), 50) << "the rest of the row stays";
  // Row 4 held the same language as row 3 but was not focused, so it keeps key 1.
  EXPECT_EQ(win.cxGridIdiomas->valor(4, "ClaveIdioma").toInt(), 1);
}

TEST_F(Schooling, WorkHistoryStoresEmployersWithEmptyDatesAndNoSalaries) {
  TfrmHistoriaLaboral win;
  win.TraeEmpleado(7);
  ASSERT_EQ(win.cxGrid->model().count(), 40);
  set(win.cxGrid, 0, {{"Empresa", "Acme"}});
  set(win.cxGrid, 1, {{"Empresa", "Beta"}, {"SueldoINI", 1500.25}, {"Ingreso", QDateTime(QDate(2020, 2, 3), QTime(0, 0))}});
  set(win.cxGrid, 39, {{"Empresa", "Zeta"}});
  set(win.cxGrid, 5, {{"Puesto", "Chofer"}, {"SueldoFIN", 99}, {"Salida", QDateTime(QDate(2021, 1, 1), QTime(0, 0))}});
  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  // Only the employer decides. Row 5 has a post, a salary and a date but no employer, so it is
  // dropped, and row 39 is stored as 40.
  EXPECT_EQ(stored("HistoriaLaboral", "Empresa"), (QStringList{"1:Acme", "2:Beta", "40:Zeta"}));
  // An empty date is stored as 1899-12-30 and an empty salary as 0, not as NULL, which would blank
  // the whole joined text.
  EXPECT_EQ(stored("HistoriaLaboral", "CAST(Ingreso AS DATE) || ' ' || SueldoINI || ' ' || SueldoFIN"),
            (QStringList{"1:1899-12-30 0.0000 0.0000", "2:2020-02-03 1500.2500 0.0000", "40:1899-12-30 0.0000 0.0000"}));

  TfrmHistoriaLaboral again;
  again.TraeEmpleado(7);
  // Stored as 40, shown in row 2 with ID 3: the gaps close on loading.
  EXPECT_EQ(again.cxGrid->texto(2, "Empresa"), "Zeta");
  EXPECT_EQ(again.cxGrid->valor(2, "ID").toInt(), 3);
  // An empty date shows empty in the grid.
  EXPECT_EQ(again.cxGrid->cellText(0, again.cxGrid->columnIndex("Ingreso")), "");
  EXPECT_EQ(again.cxGrid->cellText(1, again.cxGrid->columnIndex("Ingreso")), "03/02/2020");
  EXPECT_EQ(again.cxGrid->cellText(1, again.cxGrid->columnIndex("SueldoINI")), "$1,500.25");
  // "Suprimir": today's date in both, and the row is no longer stored.
  suprime(again.cxGrid, 0);
  // The value keeps the clock's time, 10:00, while the cell shows the date alone.
  EXPECT_EQ(again.cxGrid->valor(0, "Ingreso").toDateTime(), QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
  EXPECT_EQ(again.cxGrid->cellText(0, again.cxGrid->columnIndex("Salida")), "20/05/2024");
  clearLog();
  // Fails one write only, so the same window can save again further down.
  w.env.failNextWrite("HistoriaLaboral");
  again.btnGuardarClick();
  expectMessage("Error al actualizar los datos");
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(w.stamp() + "|Historia Laboral|Error al modificar al Empleado en la DB|"));
  // Still three rows, Acme among them: its removal was undone together with the rest.
  EXPECT_EQ(count("SELECT COUNT(*) FROM HistoriaLaboral"), 3);
  again.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  // The second save works from the input that stayed in the grid. The emptied row 0 is skipped but
  // not closed up, so Beta and Zeta keep 2 and 3 until the next load.
  EXPECT_EQ(stored("HistoriaLaboral", "Empresa"), (QStringList{"2:Beta", "3:Zeta"}));
}

// A date typed into a cell lands however the cell was reached: a click then
// the digits, Tab then the date with its slashes, F2 then the calendar, which
// opens on today for an empty cell (not in 1899).
TEST_F(Schooling, DatesTypedIntoTheWorkHistoryLandAndAreStored) {
  TfrmHistoriaLaboral win;
  win.resize(1000, 600);
  win.show();
  // Key presses and editor focus depend on an active window, so it is shown and activated before
  // any typing.
  QApplication::setActiveWindow(&win);
  win.TraeEmpleado(7);
  QTableView* view = win.cxGrid->tableView();
  const auto cell = [&](int row, const char* field) {
    // The centre is in viewport coordinates, which is why the clicks below go to the viewport and
    // not to the view.
    return view->visualRect(view->model()->index(row, win.cxGrid->columnIndex(field))).center();
  };
  // The cell's editor open now (one that closed hides until it goes).
  const auto editor = [view]() -> velora::ui::DateEdit* {
    // Lets pending events run first, so that an editor just opened or closed is in its final
    // state. The result is null when no cell is being edited, and it must be asked for again after
    // each move, since the next cell has its own editor.
    QApplication::processEvents();
    for (auto* d : view->viewport()->findChildren<velora::ui::DateEdit*>())
      if (d->isVisible()) return d;
    return nullptr;
  };
  set(win.cxGrid, 0, {{"Empresa", "Acme"}});
  set(win.cxGrid, 1, {{"Empresa", "Beta"}});
  // A click, then the digits: the first one opens the cell.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(0, "Ingreso"));
  // Sent to the view because no editor exists yet. This digit must not be lost: with the rest it
  // makes 01022015, read day first as 1 February 2015.
  QTest::keyClicks(view, "0");
  ASSERT_NE(editor(), nullptr);
  QTest::keyClicks(editor(), "1022015");
  // Tab goes on to "Salida", ready for its date.
  QTest::keyClick(editor(), Qt::Key_Tab);
  EXPECT_EQ(win.cxGrid->valor(0, "Ingreso").toDate(), QDate(2015, 2, 1));
  ASSERT_NE(editor(), nullptr);
  // With slashes the day and month need no leading zero: 1/3/2016 is 1 March.
  QTest::keyClicks(editor(), "1/3/2016");
  QTest::keyClick(editor(), Qt::Key_Return);
  QApplication::processEvents();  // Enter commits once the editor had the key
  EXPECT_EQ(win.cxGrid->valor(0, "Salida").toDate(), QDate(2016, 3, 1));

  // F2 on an empty cell: its calendar opens on today, and picks.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell(1, "Ingreso"));
  // F2 opens the editor without typing anything into it, so the field is still empty when the
  // calendar comes up.
  QTest::keyClick(view, Qt::Key_F2);
  velora::ui::DateEdit* d = editor();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->text().isEmpty());
  d->showCalendar();
  // Today by the test clock; the stored form of an empty date, 1899-12-30, must not show through
  // here.
  EXPECT_EQ(d->calendar()->selectedDate(), QDate(2024, 5, 20));
  // Stands for a click on 6 May; Return then commits it to the cell.
  emit d->calendar()->clicked(QDate(2024, 5, 6));
  QTest::keyClick(d, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(win.cxGrid->valor(1, "Ingreso").toDate(), QDate(2024, 5, 6));
  // Checked before the save, which brings a message of its own.
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join(" / ").toStdString();

  win.btnGuardarClick();
  expectMessage("El registro ha sido Actualizado");
  // Beta never got a leaving date, so its second date is the stored empty one.
  EXPECT_EQ(stored("HistoriaLaboral", "CAST(Ingreso AS DATE) || ' ' || CAST(Salida AS DATE)"),
            (QStringList{"1:2015-02-01 2016-03-01", "2:2024-05-06 1899-12-30"}));
}

}  // namespace
