// The employee mass-update tool: the list, its ticks, the ten apply buttons
// and the filters that fill the list.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "core/MainVelora.h"
#include "employees/FiltrarEmpleados.h"
#include "employees/FiltrarPorEmpleado.h"
#include "employees/HerramientasEmpleados.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::EmployeesWorld;
using velora::testing::InsertEmployee;
using velora::ui::Icon;

// Every text the status bar's first panel shows while the event loop runs
// (the apply loop lets it run after each progress text).
class StatusTexts {
 public:
  explicit StatusTexts(EmployeesWorld& w) : w_(w) {
    // A zero interval makes the timer fire on each pass of the event loop, so a text is sampled
    // when the apply loop lets events run.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { take(); });
    timer_.start();
  }
  QStringList texts() {
    // Takes one more sample, because the closing text can be set after the last pass of the event
    // loop and the timer would not have seen it.
    take();
    return texts_;
  }
  // Set it before the click that starts the work. It is called from inside the event loop, while
  // the apply loop is still on the stack.
  std::function<void()> whileRunning;  // runs once, the first time a text shows

 private:
  void take() {
    const QString s = w_.status();
    // Empty texts and repeats of the last one are skipped, so a text that stays through many timer
    // ticks is recorded once. The same text coming back after a different one would be recorded
    // again.
    if (s.isEmpty() || (!texts_.isEmpty() && texts_.last() == s)) return;
    texts_ << s;
    // The callback is emptied before it is called. It may run events itself and so re-enter
    // take(), which must not start it a second time.
    if (whileRunning) std::exchange(whileRunning, nullptr)();
  }
  EmployeesWorld& w_;
  QTimer timer_;
  QStringList texts_;
};

class MassUpdate : public ::testing::Test {
 protected:
  // Fills the catalogues and ten employees with keys 1 to 10 and shows the window, since the tests
  // send real mouse clicks to it. The list stays empty until a test calls OpenDataEmpleados or
  // applies a filter.
  void SetUp() override {
    velora::testing::InsertCatalogues(w.db());
    // Names sort the other way round from keys.
    const char* names[] = {"Zoe", "Yair", "Ximena", "Wendy", "Víctor", "Ulises", "Tania", "Saúl", "Rocío", "Quique"};
    // Key 1 gets names[0], "Zoe", and key 10 gets names[9], "Quique", so sorting by name reverses
    // the order of the keys.
    for (int key = 1; key <= 10; ++key) InsertEmployee(w.db(), key, QString::fromUtf8(names[key - 1]), "Prueba");
    win = std::make_unique<TfrmHerramientasEmpleados>();
    win->resize(1400, 800);
    win->show();
  }

  // The employees whose column holds the value.
  QList<int> with(const QString& column, const QVariant& value) {
    // Compares as variants first and then as text, because the database may return another type
    // than the test passes. The keys come out in ascending order, so results can be compared with
    // a plain list.
    QList<int> out;
    for (const QVariantList& r : w.rows("SELECT ClaveEmpleado, " + column + " FROM Empleados ORDER BY ClaveEmpleado"))
      if (r[1] == value || r[1].toString() == value.toString()) out << r[0].toInt();
    return out;
  }
  // Walks the model and not the view, so the order is the one the list was read in, whatever
  // sorting the grid shows.
  QList<int> listed() const {
    QList<int> out;
    const auto& m = win->cxGrid->model();
    for (int r = 0; r < m.count(); ++r) out << m.value(r, "ClaveEmpleado").toInt();
    return out;
  }
  // A click on the "Sel" cell of a row as the grid shows it.
  void clickTick(int viewRow) {
    QTableView* view = win->cxGrid->tableView();
    const QModelIndex index = view->model()->index(viewRow, win->cxGrid->columnIndex("Sel"));
    // The row must be visible first: visualRect gives a position in the viewport, and a click
    // outside it would miss the cell.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  }
  // Finds the view row of each key through sourceRow, so it works in a sorted grid too. A click
  // toggles, so passing a key that is already ticked takes its tick off. A key that is not listed
  // is skipped silently.
  void tickKeys(const QList<int>& keys) {
    for (int key : keys)
      for (int r = 0; r < win->cxGrid->viewRowCount(); ++r)
        if (win->cxGrid->model().value(win->cxGrid->sourceRow(r), "ClaveEmpleado").toInt() == key) clickTick(r);
  }
  // Compares all messages since the last clearing and then clears them, so the next call sees just
  // the new ones. An empty list asserts that nothing was said.
  void expectMessages(const QStringList& texts) {
    EXPECT_EQ(w.script.texts(), texts);
    w.script.messages.clear();
  }

  // Declared before win so that it is destroyed after it: the window goes away while the database
  // and the scripted dialogs still exist.
  EmployeesWorld w;
  std::unique_ptr<TfrmHerramientasEmpleados> win;
};

TEST_F(MassUpdate, OnlyTheTickedEmployeesChangeWithTheirPlaceInTheList) {
  EXPECT_EQ(win->windowTitle(), "Herramientas Empleados");
  EXPECT_EQ(win->cxGrid->model().count(), 0);
  ASSERT_TRUE(win->OpenDataEmpleados());
  EXPECT_EQ(listed(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(win->cxGrid->recordCounterText(), "1 de 10");
  // With the list in key order, these are rows 1, 4 and 8 counted from zero, the numbers the
  // progress texts show below.
  tickKeys({2, 5, 9});
  for (int key : {2, 5, 9}) EXPECT_TRUE(win->Marcado(key));
  EXPECT_FALSE(win->Marcado(1));
  win->TraeDepartamento(5);
  EXPECT_EQ(win->Departamento.lblDescripcion->text(), "  Departamento Cinco");

  // Must exist before the click, because the progress texts come and go while the click is being
  // handled.
  StatusTexts status(w);
  QTest::mouseClick(win->btnAsignarDepartamento, Qt::LeftButton);
  // The number is the zero-based row, not a count of ticked employees: key 2 is row 1, key 5 is
  // row 4 and key 9 is row 8. Unticked rows show no progress.
  EXPECT_EQ(status.texts(), QStringList({"Aplicando Departamento al registro: 1 de 10",
                                         "Aplicando Departamento al registro: 4 de 10",
                                         "Aplicando Departamento al registro: 8 de 10", "Fin del Proceso"}));
  EXPECT_EQ(with("ClaveDepartamento", 5), QList<int>({2, 5, 9}));
  EXPECT_TRUE(w.script.messages.empty());
  // The list is not read again.
  EXPECT_EQ(win->cxGrid->model().value(1, "ClaveDepartamento").toInt(), 0);
  // Clicking a tick again takes it off.
  tickKeys({5});
  EXPECT_FALSE(win->Marcado(5));
}

TEST_F(MassUpdate, TicksFollowTheEmployeeWhateverTheGridsOrder) {
  ASSERT_TRUE(win->OpenDataEmpleados());
  // Sorting moves the rows in the view while the model keeps its order. View row 0 is now model
  // row 9 (key 10) and view row 1 is model row 8 (key 9).
  win->cxGrid->sortBy(win->cxGrid->columnIndex("Nombre"));
  // Quique (10) and Rocío (9) come first now.
  clickTick(0);
  clickTick(1);
  EXPECT_TRUE(win->Marcado(10));
  EXPECT_TRUE(win->Marcado(9));
  win->edSalario->setValue(321.5);
  StatusTexts status(w);
  QTest::mouseClick(win->btnAsignarSalario, Qt::LeftButton);
  // Had the ticks been stored by view position, employees 1 and 2 would have received the salary
  // instead.
  EXPECT_EQ(with("Salario", 321.5), QList<int>({9, 10}));
  // The progress counts in the list's own order.
  EXPECT_EQ(status.texts(), QStringList({"Aplicando Salario al registro: 8 de 10",
                                         "Aplicando Salario al registro: 9 de 10", "Fin del Proceso"}));
}

TEST_F(MassUpdate, NoListOrNoValueChangesNothing) {
  const std::pair<QToolButton*, const char*> catalogues[] = {
      {win->btnAsignarDepartamento, "Seleccione un Departamento"}, {win->btnAsignarPuesto, "Seleccione un Puesto"},
      {win->btnAsignarSucursal, "Seleccione una Sucursal"},        {win->btnAsignarCentroDeCosto, "Seleccione un Centro de Costo"},
      {win->btnAsignarPlan, "Seleccione un Plan"}};
  // No catalogue key has been chosen yet. The missing key is reported even though there is no list
  // either, so that check comes before the one for the list.
  for (const auto& [button, message] : catalogues) {
    QTest::mouseClick(button, Qt::LeftButton);
    expectMessages({QString::fromUtf8(message)});
  }
  // No list yet: the others do nothing at all.
  win->chkPagoPorHora->setChecked(true);
  // With a position chosen, the button gets past the missing-key message, and what stops it is the
  // empty list.
  win->TraePuesto(2);
  for (QToolButton* b : {win->btnAsignarPuesto, win->btnAsignarTipoContrato, win->btnAsignarTipoRelacion,
                         win->btnAsignarTipoNomina, win->btnAsignarSalario, win->btnAsignarPagoPorHora})
    QTest::mouseClick(b, Qt::LeftButton);
  // Having no list is silent: neither a message nor a progress text.
  expectMessages({});
  EXPECT_EQ(w.status(), "");

  // A key typed but not confirmed is not applied; the last one found is.
  ASSERT_TRUE(win->OpenDataEmpleados());
  // A ticked row is needed here, so that the missing key is the one thing that can stop the
  // button.
  tickKeys({3});
  // setText changes the field without confirming it, so no lookup runs and the assigned key stays
  // empty.
  win->Departamento.edClave->setText("5");
  QTest::mouseClick(win->btnAsignarDepartamento, Qt::LeftButton);
  expectMessages({"Seleccione un Departamento"});
  win->TraeDepartamento(2);
  win->Departamento.edClave->setText("5");
  QTest::mouseClick(win->btnAsignarDepartamento, Qt::LeftButton);
  // The field shows 5, but the key applied is 2, the last one a lookup found.
  EXPECT_EQ(with("ClaveDepartamento", 2), QList<int>({3}));
  // A failed lookup empties the assigned key.
  win->Departamento.edClave->setText("8");
  // Return confirms the field and runs the lookup. Department 8 is not in the catalogue, so the
  // earlier key 2 is dropped too and cannot be applied by mistake.
  QTest::keyClick(win->Departamento.edClave, Qt::Key_Return);
  expectMessages({"La clave de departamento 8 no ha sido registrada"});
  EXPECT_EQ(win->Departamento.lblClave->text(), "");
  QTest::mouseClick(win->btnAsignarDepartamento, Qt::LeftButton);
  expectMessages({"Seleccione un Departamento"});
  // Zero is refused with its own message, different from the one for a key that is not registered.
  win->TraeCentroDeCosto(0);
  expectMessages({"La clave no puede ser cero"});
  win->TraeCentroDeCosto(8);
  expectMessages({"La clave de centro de costo 8 no ha sido registrada"});
  // The ticked checkbox and the chosen position from the start of the test never reached the
  // table.
  EXPECT_EQ(w.rows("SELECT COUNT(*) FROM Empleados WHERE PagoPorHora <> 0 OR ClavePuesto <> 0"),
            QList<QVariantList>({{0}}));
}

// Runs nine of the ten apply buttons over the same ticked employee; the department button has its
// own test above. The tick survives from one run to the next, so it is set once.
TEST_F(MassUpdate, EachButtonSetsItsOwnColumn) {
  ASSERT_TRUE(win->OpenDataEmpleados());
  tickKeys({4});
  const struct {
    // A pointer to member, so the table can name a button without a window; it is resolved against
    // win inside the loop.
    QToolButton* TfrmHerramientasEmpleados::*button;
    std::function<void(TfrmHerramientasEmpleados&)> choose;
    const char* column;
    QVariant value;
    const char* progress;
  } cases[] = {
      {&TfrmHerramientasEmpleados::btnAsignarPuesto, [](auto& t) { t.TraePuesto(5); }, "ClavePuesto", 5,
       "Aplicando Puesto al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarSucursal, [](auto& t) { t.TraeSucursal(2); }, "ClaveSucursal", 2,
       "Aplicando Sucursal al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarCentroDeCosto, [](auto& t) { t.TraeCentroDeCosto(5); },
       "ClaveCentroDeCosto", 5, "Aplicando Centro de Costo al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarPlan, [](auto& t) { t.TraePlan(2); }, "ClavePlan", 2,
       "Aplicando Plan al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarTipoContrato, [](auto& t) { t.cbTipoContrato->setCurrentIndex(3); },
       "TipoContrato", 3, "Aplicando Tipo Contrato al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarTipoRelacion, [](auto& t) { t.cbTipoRelacion->setCurrentIndex(2); },
       "TipoRelacion", 2, "Aplicando Tipo Relación al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarTipoNomina, [](auto& t) { t.cbTipoNomina->setCurrentIndex(4); },
       "TipoNomina", 4, "Aplicando Tipo Nómina al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarSalario, [](auto& t) { t.edSalario->setValue(0); }, "Salario", 0,
       "Aplicando Salario al registro: 3 de 10"},
      {&TfrmHerramientasEmpleados::btnAsignarPagoPorHora, [](auto& t) { t.chkPagoPorHora->setChecked(true); },
       "PagoPorHora", 1, "Aplicando Pago por Hora al registro: 3 de 10"},
  };
  // Gives all ten a salary other than 0. The salary case applies 0, and without this a row that
  // already held 0 would pass for a changed one.
  w.exec("UPDATE Empleados SET Salario = 99");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    c.choose(*win);
    // A new recorder for each case, so the texts of one run do not mix with those of the next.
    StatusTexts status(w);
    QTest::mouseClick((*win).*c.button, Qt::LeftButton);
    // Employee 4 is row 3 counted from zero, so each case reports "3 de 10" once and then the end
    // text.
    EXPECT_EQ(status.texts(), QStringList({QString::fromUtf8(c.progress), "Fin del Proceso"}));
    // Finding exactly employee 4 shows both that the value went into this column and that the nine
    // unticked rows were left alone.
    EXPECT_EQ(with(c.column, c.value), QList<int>({4})) << "only employee 4";
  }
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("/").toStdString();
  EXPECT_TRUE(w.logLines().isEmpty());
}

TEST_F(MassUpdate, AFailedRowIsLoggedTheOthersStillChangeAndTheUserIsTold) {
  ASSERT_TRUE(win->OpenDataEmpleados());
  tickKeys({2, 6, 7});
  win->TraeDepartamento(5);
  // Fails a single write to the table. The rows are applied in list order, so it hits employee 2,
  // and 6 and 7 go through.
  w.env.failNextWrite("Empleados");
  QTest::mouseClick(win->btnAsignarDepartamento, Qt::LeftButton);
  EXPECT_EQ(with("ClaveDepartamento", 5), QList<int>({6, 7}));
  // A failed row does not cut the run short: it reaches the same end text as a run without errors.
  EXPECT_EQ(w.status(), "Fin del Proceso");
  // Stops the test here when the count is wrong, since the next lines read element 0.
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_EQ(w.script.messages[0].text, "Error al actualizar 1 registro(s), consulte la bitácora");
  EXPECT_EQ(w.script.messages[0].icon, Icon::Error);
  // One failed row gives one log line, while the user gets a single message with the total.
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|Herramientas Update Departamento|Error: |"))
      << w.logLines()[0].toStdString();

  w.script.messages.clear();
  // The ticks are still set, so a second run with another column fails on its first row again and
  // logs under that column's name.
  w.env.failNextWrite("Empleados");
  win->edSalario->setValue(10);
  QTest::mouseClick(win->btnAsignarSalario, Qt::LeftButton);
  // The log still holds the line of the first run, so the last line is the one to check.
  EXPECT_TRUE(w.logLines().last().startsWith(EmployeesWorld::stamp() + "|Herramientas Update Salario|Error: |"));
}

TEST_F(MassUpdate, AnEmployeeDeletedSinceTheListWasReadIsNamedAndCounted) {
  ASSERT_TRUE(win->OpenDataEmpleados());
  tickKeys({2, 6, 7});
  // The rows go after the list was read, so the grid still shows and ticks employees that the
  // table no longer has.
  w.exec("DELETE FROM Empleados WHERE ClaveEmpleado IN (2, 7)");
  win->edSalario->setValue(321);
  QTest::mouseClick(win->btnAsignarSalario, Qt::LeftButton);
  // The missing employee 2 comes first in the list and does not keep 6 from being updated.
  EXPECT_EQ(with("Salario", 321), QList<int>({6}));
  ASSERT_EQ(w.script.messages.size(), 1u);
  // An update that finds no row counts as an error here, although the database itself reports
  // none. The names must come from the list, because the table has lost them: 2 is Yair and 7 is
  // Tania.
  EXPECT_EQ(w.script.messages[0].text,
            "Error al actualizar 2 registro(s), consulte la bitácora\r\rYa no existen: 2 Yair Prueba, 7 Tania Prueba");
  EXPECT_EQ(w.logLines(), QStringList({EmployeesWorld::stamp() + "|Herramientas Update Salario|Error: |No existe el empleado 2",
                                       EmployeesWorld::stamp() + "|Herramientas Update Salario|Error: |No existe el empleado 7"}));
}

TEST_F(MassUpdate, TheListShowsItsTextsAndColumns) {
  // The codes are stored before the list is read, because the grid shows them as texts. Employee 1
  // becomes row 0 and employee 2 row 1.
  w.exec("UPDATE Empleados SET TipoRelacion = 3, TipoContrato = 1, TipoNomina = 7, Sexo = 'M', Status = 1 "
         "WHERE ClaveEmpleado = 1");
  w.exec("UPDATE Empleados SET TipoRelacion = 1, TipoContrato = 5, Sexo = '', ClaveDepartamento = 2, ClavePlan = 5 "
         "WHERE ClaveEmpleado = 2");
  ASSERT_TRUE(win->OpenDataEmpleados());
  QStringList captions;
  // shownColumns gives positions in columns(), so this collects the captions of the visible
  // columns in that order.
  for (int c : win->cxGrid->shownColumns()) captions << win->cxGrid->columns()[size_t(c)].caption;
  EXPECT_EQ(captions,
            QStringList({"Sel", "Clave Empleado", "Nombre", "Apellido Paterno", "Apellido Materno", "Tipo Nómina",
                         "Tipo Contrato", "Tipo Relación", "Salario", "Clave Departamento", "Descripción Departamento",
                         "Clave Puesto", "Descripción Puesto", "Clave Sucursal", "Descripción Sucursal",
                         "Clave Centro de Costo", "Descripción Centro de Costo", "Clave Plan", "Descripción Plan",
                         "RFC", "CURP", "Seguro Social", "Referencia", "Sexo", "Status", "Teléfono Casa",
                         "Teléfono Celular", "eMail"}));
  EXPECT_EQ(win->cxGrid->columns()[0].width, 60);
  const auto& m = win->cxGrid->model();
  const auto text = [&m](int row, const char* field) { return m.value(row, field).toString(); };
  // "Otro" stands for code 3 here but for code 5 in the contract type below, so the two columns
  // need separate text tables.
  EXPECT_EQ(text(0, "TipoRelacion"), "Otro");
  EXPECT_EQ(text(0, "TipoContrato"), "Temporal o Eventual");
  EXPECT_EQ(text(0, "TipoNomina"), "Especial");
  EXPECT_EQ(text(0, "Sexo"), "Masculino");
  EXPECT_EQ(text(0, "Status"), "Baja Temporal");
  EXPECT_EQ(text(1, "TipoRelacion"), "Confianza");
  EXPECT_EQ(text(1, "TipoContrato"), "Otro");
  // An empty Sexo reads as "Femenino"; the column has no text for a value that was not entered.
  EXPECT_EQ(text(1, "Sexo"), "Femenino");
  // Employee 2 was given no Status or TipoNomina above, so this and the next line check the texts
  // for the values the inserted row has by default.
  EXPECT_EQ(text(1, "Status"), "Alta");
  EXPECT_EQ(text(1, "TipoNomina"), "Semanal");
  // The descriptions belong to the catalogue keys set above: department 2 and plan 5.
  EXPECT_EQ(text(1, "DescripcionDepartamento"), "Departamento Dos");
  EXPECT_EQ(text(1, "DescripcionPlan"), "Plan Cinco");
}

TEST_F(MassUpdate, TheSelBoxTicksTheRowsShownAndAListUnticksThem) {
  ASSERT_TRUE(win->OpenDataEmpleados());
  win->cxGrid->setUserSortAndFilter(true);
  // Leaves Zoe, key 1, as the one visible row, so the box may tick her and nobody else.
  win->cxGrid->setFilter(win->cxGrid->columnIndex("Nombre"), "Zoe");
  QTest::mouseClick(win->chkSel, Qt::LeftButton);
  EXPECT_TRUE(win->Marcado(1));
  EXPECT_FALSE(win->Marcado(2));
  win->cxGrid->clearFilters();
  // The box is still checked from the filtered click. The first click therefore unticks the rows,
  // and the second ticks all ten now that no filter hides any.
  QTest::mouseClick(win->chkSel, Qt::LeftButton);  // off
  QTest::mouseClick(win->chkSel, Qt::LeftButton);  // on: all ten
  for (int key = 1; key <= 10; ++key) EXPECT_TRUE(win->Marcado(key)) << key;
  // Reading the list again drops the ticks, and the box is cleared with them so that it does not
  // claim rows are ticked.
  QTest::mouseClick(win->btnRefrescar, Qt::LeftButton);
  EXPECT_FALSE(win->chkSel->isChecked());
  for (int key = 1; key <= 10; ++key) EXPECT_FALSE(win->Marcado(key)) << key;
}

TEST_F(MassUpdate, TheFiltersFillTheList) {
  w.exec("UPDATE Empleados SET ClaveDepartamento = 5 WHERE ClaveEmpleado IN (3, 4, 8)");
  // "Filtrar por ubicación": pre-filled from the fields, the department
  // chosen; the single employee dropped.
  win->filtro.fClaveEmpleado = 6;
  // The range 2 to 8 and the name are meant to appear in the dialog. The single key 6 set above
  // has to be dropped when the dialog is used.
  win->filtro.fClaveEmpleadoINI = 2;
  win->filtro.fClaveEmpleadoFIN = 8;
  win->filtro.fNombre = "prueba";
  // Installed before the click, because the dialog is modal and the click does not return until it
  // is closed.
  w.modal.onShow([](QDialog& d) {
    auto* f = qobject_cast<TfrmFiltrarEmpleados*>(&d);
    // Any other dialog is rejected, so opening the wrong window fails the checks after the click
    // and does not leave the test waiting.
    if (!f) return int(QDialog::Rejected);
    EXPECT_EQ(f->Opcion, "HerramientasEmpleados");
    EXPECT_EQ(f->edClaveINI->value(), 2);
    EXPECT_EQ(f->edClaveFIN->value(), 8);
    EXPECT_EQ(f->edNombre->text(), "prueba");
    f->TraeDepartamento(5);
    // Narrows the range to 2 to 4 inside the dialog, which shows that the edited value is used and
    // not the pre-filled one.
    f->edClaveFIN->setValue(4);
    f->btnAplicarFiltroClick();
    return d.result();
  });
  QTest::mouseClick(win->btnFiltrarUbicacion, Qt::LeftButton);
  EXPECT_EQ(win->filtro.fClaveEmpleado, 0);
  EXPECT_EQ(win->filtro.fClaveDepartamento, 5);
  // Department 5 has 3, 4 and 8. The range 2 to 4 removes 8, and employee 2 is in the range but
  // not in the department.
  EXPECT_EQ(listed(), QList<int>({3, 4}));

  // "Filtrar por Empleado": that employee alone; name and catalogues emptied
  // first, the range kept.
  w.modal.onShow([](QDialog& d) {
    auto* f = qobject_cast<TfrmFiltrarPorEmpleado*>(&d);
    if (!f) return int(QDialog::Rejected);
    f->TraeEmpleado(TfrmFiltrarPorEmpleado::PorClave, "9");
    f->btnAplicarFiltroClick();
    return d.result();
  });
  QTest::mouseClick(win->btnFiltrarEmpleado, Qt::LeftButton);
  // Employee 9 lies outside the kept range 2 to 4 and is listed all the same, so a single key
  // overrides the range.
  EXPECT_EQ(listed(), QList<int>({9}));
  EXPECT_EQ(win->filtro.fClaveDepartamento, 0);
  EXPECT_EQ(win->filtro.fNombre, "");
  EXPECT_EQ(win->filtro.fClaveEmpleadoFIN, 4);

  // Closed without a choice: the emptied filters list the range again.
  w.modal.onShow([](QDialog&) { return int(QDialog::Rejected); });
  // Clears the single employee by hand. With 9 still set, the list would show that employee again
  // and not the range.
  win->filtro.fClaveEmpleado = 0;
  QTest::mouseClick(win->btnFiltrarEmpleado, Qt::LeftButton);
  // Employee 2 is back although not in department 5, so the department filter is gone. The list is
  // read again even when the dialog is rejected.
  EXPECT_EQ(listed(), QList<int>({2, 3, 4}));
}

TEST_F(MassUpdate, AFailedListIsLoggedAndLeavesNothingToApply) {
  ASSERT_TRUE(win->OpenDataEmpleados());
  tickKeys({1});
  // The list shows branch descriptions, so reading it fails without this table, while the
  // employees themselves remain.
  velora::testing::DropTable(w.db(), "Sucursales");
  EXPECT_FALSE(win->OpenDataEmpleados());
  // A failed read is reported through the return value and the log, without a message to the user.
  EXPECT_TRUE(w.script.messages.empty());
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|Herramientas Empleados|Error al leer la tabla|Error: |"));
  // The earlier rows are removed as well, and the tick on employee 1 has nothing left to act on.
  EXPECT_EQ(win->cxGrid->model().count(), 0);
  win->chkPagoPorHora->setChecked(true);
  QTest::mouseClick(win->btnAsignarPagoPorHora, Qt::LeftButton);
  EXPECT_EQ(w.status(), "");
  // The employees table still exists, so an empty result means that the button wrote nothing.
  EXPECT_TRUE(with("PagoPorHora", 1).isEmpty());
}

TEST_F(MassUpdate, TheWindowStaysAndTheListHoldsWhileApplying) {
  ASSERT_TRUE(win->OpenDataEmpleados());
  tickKeys({1, 10});
  win->cbTipoNomina->setCurrentIndex(2);
  StatusTexts status(w);
  // Starts as true so that the check below also fails if the callback never runs.
  bool closed = true;
  // Runs from the timer while the apply loop is letting events through, so these clicks arrive in
  // the middle of the update, at the first progress text.
  status.whileRunning = [&] {
    EXPECT_TRUE(win->Aplicando());
    // close() returns false when the window refuses to close, which it must do while its rows are
    // still being applied.
    closed = win->close();
    QTest::mouseClick(win->chkSel, Qt::LeftButton);  // the ticks cannot change now
    QTest::mouseClick(win->btnRefrescar, Qt::LeftButton);
    QTest::mouseClick(win->btnAsignarTipoNomina, Qt::LeftButton);  // a second start
  };
  // The whole run happens inside this click, so the flag is back to false and the texts are
  // complete when it returns.
  QTest::mouseClick(win->btnAsignarTipoNomina, Qt::LeftButton);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(win->Aplicando());
  // Each progress text appears once, so the second start did not run. Row 9 is still reached after
  // the refresh click, which would have dropped its tick had it been obeyed.
  EXPECT_EQ(status.texts(), QStringList({"Aplicando Tipo Nómina al registro: 0 de 10",
                                         "Aplicando Tipo Nómina al registro: 9 de 10", "Fin del Proceso"}));
  EXPECT_EQ(with("TipoNomina", 2), QList<int>({1, 10}));
  EXPECT_TRUE(win->isVisible());
  // The "Sel" box still says what the rows hold.
  EXPECT_FALSE(win->chkSel->isChecked());
  EXPECT_FALSE(win->Marcado(2));
}

}  // namespace
