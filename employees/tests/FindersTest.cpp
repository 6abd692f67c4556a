// The employee finder, the employee pick list, the employee filter dialog,
// what each hands to which opener, and the filter fields' conditions.
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Departamentos.h"
#include "employees/FiltrarEmpleados.h"
#include "employees/FiltrarPorEmpleado.h"
#include "employees/FiltroEmpleado.h"
#include "employees/PickLists.h"
#include "employees/Registro.h"
#include "employees/SeleccionarEmpleados.h"
#include "platform/DialogRegistry.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/employees/FakeOpener.h"

namespace {

using velora::employees::EmployeeFilter;
using velora::testing::EmployeesWorld;
using velora::testing::FakeOpener;
using velora::testing::InsertEmployee;
using velora::ui::Icon;
using velora::ui::Via;

// ---------------------------------------------------------------------------
// The filter fields' conditions.

EmployeeFilter filter(std::function<void(EmployeeFilter&)> set) {
  // Starts from a default-built filter, so a table row names only the fields it cares about and
  // every other field keeps its default.
  EmployeeFilter f;
  set(f);
  return f;
}

// A filter with every field but the single employee.
EmployeeFilter everyField(int ini, int fin, const QString& name, int plan, int department, int position, int branch,
                          int costCentre) {
  // The single employee and the name mode keep their defaults. Capturing the parameters by
  // reference is sound because filter() runs the lambda before it returns.
  return filter([&](EmployeeFilter& f) {
    f.fClaveEmpleadoINI = ini;
    f.fClaveEmpleadoFIN = fin;
    f.fNombre = name;
    f.fClavePlan = plan;
    f.fClaveDepartamento = department;
    f.fClavePuesto = position;
    f.fClaveSucursal = branch;
    f.fClaveCentroDeCosto = costCentre;
  });
}

// Compares the text alone, so no database is needed. The order of the conditions matters here: the
// expected strings are compared whole.
TEST(EmployeeFilterText, ConditionsInTheirOrderWithTheCallersAlias) {
  // Even an empty filter yields the name condition, so a statement built from it has a :Nombre
  // parameter to bind in every case except that of the single employee.
  const QString name =
      "(lower(E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno) Collate UNICODE_CI_AI) Like :Nombre";
  const struct {
    const char* what;
    EmployeeFilter f;
    QString alias, conditions;
  } cases[] = {
      {"nothing", {}, "E.", name},
      {"one employee wins", filter([](EmployeeFilter& f) {
         // A positive key drops everything else: the name and the department set below leave no
         // trace in the expected text.
         f.fClaveEmpleado = 5;
         f.fNombre = "x";
         f.fClaveDepartamento = 2;
       }),
       "E.", "E.ClaveEmpleado = :ClaveEmpleado"},
      {"no upper end, no range", filter([](EmployeeFilter& f) { f.fClaveEmpleadoINI = 3; }), "E.", name},
      {"everything", filter([](EmployeeFilter& f) {
         // A negative key does not count as a single employee, so the other conditions appear. The
         // fields are set here in a different order from the expected text, which shows that the
         // order comes from Condiciones and not from the caller.
         f.fClaveEmpleado = -2;
         // The lower end stays at its default. An upper end alone is enough to bring in the range,
         // whereas the row above, with a lower end alone, gets none.
         f.fClaveEmpleadoFIN = 9;
         f.fClaveCentroDeCosto = 1;
         f.fClaveSucursal = 1;
         f.fClavePuesto = 1;
         f.fClaveDepartamento = 1;
         f.fClavePlan = 1;
       }),
       "E.",
       name + " and E.ClaveEmpleado Between :ClaveEmpleadoINI and :ClaveEmpleadoFIN and E.ClavePlan = :ClavePlan and "
              "E.ClaveDepartamento = :ClaveDepartamento and E.ClavePuesto = :ClavePuesto and "
              "E.ClaveSucursal = :ClaveSucursal and E.ClaveCentroDeCosto = :ClaveCentroDeCosto"},
      {"no alias", filter([](EmployeeFilter& f) { f.fClavePlan = 4; }), "",
       "(lower(Nombre || ' ' || ApellidoPaterno || ' ' || ApellidoMaterno) Collate UNICODE_CI_AI) Like :Nombre and "
       "ClavePlan = :ClavePlan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.f.Condiciones(c.alias), c.conditions);
  }
  // Takes the "everything" row by its position, so a row inserted before it would change what is
  // tested here. It is a copy because the table is const.
  EmployeeFilter f = cases[3].f;
  f.fNombre = "  Ana  ";
  // Clears the name and the five catalogue keys but leaves the key range alone.
  f.AntesDelBuscador();
  EXPECT_EQ(f.fNombre, "");
  // Each of the five was 1 in the copied row, so the sum goes from 5 to 0 only if they are all
  // cleared, given that none turns negative.
  EXPECT_EQ(f.fClavePlan + f.fClaveDepartamento + f.fClavePuesto + f.fClaveSucursal + f.fClaveCentroDeCosto, 0);
  EXPECT_EQ(f.fClaveEmpleadoFIN, 9);  // the range stays
}

class Finders : public ::testing::Test {
 protected:
  // These five employees are shared by the tests below, which count on exact keys, names and
  // codes. A new row or a changed value alters many expected lists at once.
  void SetUp() override {
    // The catalogues supply the descriptions expected later, such as "Departamento Dos" for key 2.
    // Key 8 is used below as one that is not there.
    velora::testing::InsertCatalogues(w.db());
    // Juana's key is lower than Ana's: her full name contains Ana's.
    InsertEmployee(w.db(), 1, "Juana", "López", "Pérez",
                   {{"ClaveDepartamento", 2}, {"ClavePlan", 5}, {"RFC", "LOPJ800101AA1"}, {"CURP", "CURPJ"},
                    {"Referencia", "R-1"}});
    InsertEmployee(w.db(), 2, "Ana", "López", "Pérez",
                   {{"ClaveDepartamento", 5}, {"ClavePuesto", 2}, {"RFC", "LOPA850505BB2"}, {"CURP", "CURPA"},
                    {"Referencia", "R-2"}});
    // The RFC of blanks is deliberate: the finder's code list has to leave it out. The accented
    // first letter serves the search and sorting cases.
    InsertEmployee(w.db(), 3, "Íñigo", "Peña", "Ruiz", {{"ClaveSucursal", 5}, {"ClaveCentroDeCosto", 2}, {"RFC", "   "}});
    // With no second surname the joined full name ends in a blank, which is why the finder's list
    // is expected to show "José Ángel Núñez " with one.
    InsertEmployee(w.db(), 4, "José Ángel", "Núñez", "", {{"ClavePlan", 2}, {"CURP", "CURPN"}});
    InsertEmployee(w.db(), 5, "Beto", "Díaz", "Álvarez", {{"ClaveCentroDeCosto", 5}, {"ClavePuesto", 5}});
  }

  // The keys a filter lets through, as a statement starting "Where 1=1 and" sees them.
  QList<int> keys(const EmployeeFilter& f) {
    QSqlQuery q(w.db());
    // The alias handed to Condiciones has to match the one in the FROM clause, final dot included.
    // Ordering by key lets the results be compared as plain lists.
    EXPECT_TRUE(q.prepare("SELECT E.ClaveEmpleado FROM Empleados E WHERE 1=1 and " + f.Condiciones("E.") +
                          " ORDER BY E.ClaveEmpleado"))
        << q.lastError().text().toStdString();
    // Binding comes after prepare, which is what makes the placeholders known to the query, and
    // before exec, which needs their values.
    f.Asigna(q);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QList<int> out;
    while (q.next()) out << q.value(0).toInt();
    return out;
  }
  // Compares the whole list, so it demands exactly one message since the last clearing. It then
  // empties the list, so that later checks for silence or for the next message start from nothing.
  void expectMessage(const QString& text) {
    EXPECT_EQ(w.script.texts(), QStringList{text});
    w.script.messages.clear();
  }

  // As a member of the base fixture it is destroyed after the members of derived fixtures, so the
  // dialogs they own go away while the database is still there.
  EmployeesWorld w;
};

// Runs the conditions against the rows from SetUp, which covers what the text comparison cannot:
// the bound values, the collation and the trimming.
TEST_F(Finders, TheFilterFieldsSelectOnTheServer) {
  const struct {
    const char* what;
    EmployeeFilter f;
    QList<int> keys;
  } cases[] = {
      {"all", {}, {1, 2, 3, 4, 5}},
      {"one employee, whatever else", filter([](EmployeeFilter& f) {
         // Name and department point at other people, Beto (5) and Ana (2), so a result of 4 alone
         // proves that the key overrides both.
         f.fClaveEmpleado = 4;
         f.fNombre = "Beto";
         f.fClaveDepartamento = 5;
       }),
       {4}},
      {"employee 0 is no filter", filter([](EmployeeFilter& f) { f.fClaveDepartamento = 5; }), {2}},
      {"range", filter([](EmployeeFilter& f) {
         // Both ends are included: 2 to 4 gives 2, 3 and 4.
         f.fClaveEmpleadoINI = 2;
         f.fClaveEmpleadoFIN = 4;
       }),
       {2, 3, 4}},
      {"no upper end", filter([](EmployeeFilter& f) { f.fClaveEmpleadoINI = 4; }), {1, 2, 3, 4, 5}},
      {"plan", filter([](EmployeeFilter& f) { f.fClavePlan = 5; }), {1}},
      {"position", filter([](EmployeeFilter& f) { f.fClavePuesto = 5; }), {5}},
      {"branch", filter([](EmployeeFilter& f) { f.fClaveSucursal = 5; }), {3}},
      {"cost centre", filter([](EmployeeFilter& f) { f.fClaveCentroDeCosto = 2; }), {3}},
      {"name trimmed, any case", filter([](EmployeeFilter& f) { f.fNombre = "  ANA lópez "; }), {1, 2}},
      {"Ñ", filter([](EmployeeFilter& f) { f.fNombre = "PEÑA"; }), {3}},
      {"Í and Ñ", filter([](EmployeeFilter& f) { f.fNombre = "íñigo"; }), {3}},
      {"Á", filter([](EmployeeFilter& f) { f.fNombre = "ÁNGEL NÚÑEZ"; }), {4}},
      {"without accents", filter([](EmployeeFilter& f) { f.fNombre = "jose angel nunez"; }), {4}},
      {"accents the name lacks", filter([](EmployeeFilter& f) { f.fNombre = "béto"; }), {5}},
      {"name and catalogue", filter([](EmployeeFilter& f) {
         // "lópez" alone matches 1 and 2; department 2 belongs to Juana, so the two conditions
         // together leave only 1.
         f.fNombre = "lópez";
         f.fClaveDepartamento = 2;
       }),
       {1}},
      // The manual punches' list: the start of the full name, as typed.
      {"prefix", filter([](EmployeeFilter& f) {
         // "Ana" also occurs inside "Juana", but not at the start, so employee 1 drops out. The
         // blank typed in front does not prevent the match.
         f.modoNombre = EmployeeFilter::Nombre::Prefijo;
         f.fNombre = " Ana ";
       }),
       {2}},
      {"prefix is not anywhere", filter([](EmployeeFilter& f) {
         // A surname shared by employees 1 and 2 starts neither full name, so the result is empty.
         f.modoNombre = EmployeeFilter::Nombre::Prefijo;
         f.fNombre = "López";
       }),
       {}},
      {"empty prefix", filter([](EmployeeFilter& f) { f.modoNombre = EmployeeFilter::Nombre::Prefijo; }),
       {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keys(c.f), c.keys);
  }
}

// ---------------------------------------------------------------------------
// What each dialog hands to which opener.

struct Served {
  const char* opcion;
  // The slot in which the dialog looks for its opener under this name. An opener in the other slot
  // gets nothing.
  Via via;
  QStringList calls;  // besides: the filter's fClaveEmpleado set (finder) or the eight fields (filter)
  // True when the opener's single employee is expected to change. The filter dialog's test does
  // not look at it, since each of its names receives the fields.
  bool filters = false;
};

// For openers that only receive filter values: no method of theirs is expected to be called.
Served keeps(const char* opcion, Via via) { return {opcion, via, {}, true}; }
// For openers that load the employee at once. Key 7 is the one Dispatch::SetUp inserts, and the
// calls in more must follow TraeEmpleado in the order given.
Served loads(const char* opcion, Via via, QStringList more = {}) {
  return {opcion, via, QStringList{"TraeEmpleado(7)"} + more, false};
}

const std::vector<Served>& finderNames() {
  static const std::vector<Served> all{
      keeps("ControlAsistencia", Via::Frame),
      keeps("ReporteAsistencia", Via::Frame),
      keeps("ReporteEmpleados", Via::Frame),
      keeps("ReporteEmpleadosAbreviado", Via::Frame),
      keeps("ReportePuntualidad", Via::Frame),
      keeps("ReporteTiempoExtra", Via::Frame),
      keeps("ReporteTiempoLaborado", Via::Frame),
      keeps("ReporteDiasIncompletos", Via::Frame),
      keeps("ReporteAsistenciaDelDia", Via::Frame),
      keeps("ReporteIncidencias", Via::Frame),
      keeps("NOI", Via::Frame),
      keeps("iNominas", Via::Frame),
      keeps("ReporteAsistenciaPorColumna", Via::Form),
      keeps("ResumenTiempoExtra", Via::Form),
      keeps("ResumenTiempoLaborado", Via::Form),
      keeps("ResumenPuntualidad", Via::Form),
      keeps("ResumenIncidencias", Via::Form),
      keeps("HerramientasEmpleados", Via::Form),
      keeps("AsignarReglasDeVacaciones", Via::Form),
      keeps("Reproceso", Via::Form),
      keeps("ReporteVacaciones", Via::Form),
      keeps("ResumenVacaciones", Via::Form),
      loads("Expedientes", Via::Frame),
      loads("DatosPersonales", Via::Frame),
      loads("FichaMedica", Via::Frame),
      loads("Escolaridad", Via::Frame),
      loads("HistoriaLaboral", Via::Frame),
      loads("ReporteExpedientePorEmpleado", Via::Frame),
      loads("Departamentos", Via::Frame),
      loads("AplicarIncidencias", Via::Frame, {"OpenDataIncidenciasPorEmpleado(7)"}),
      loads("RegistroManual", Via::Frame),
      loads("Vacaciones", Via::Form, {"OpenDataVacacionesPorEmpleado(7)"}),
      loads("TarjetaDeAsistencia", Via::Form),
      // Then fClaveEmpleado := the key its own label shows.
      {"Estadisticas", Via::Form, {"TraeEmpleado(7)"}, true},
  };
  return all;
}

// The same name may need another slot than in the finder: DatosPersonales is a frame there and a
// form here. TarjetaDeAsistencia also expects two further calls after the employee is loaded.
const std::vector<Served>& pickListNames() {
  static const std::vector<Served> all{
      loads("DatosPersonales", Via::Form),
      loads("FichaMedica", Via::Form),
      loads("Escolaridad", Via::Form),
      loads("HistoriaLaboral", Via::Form),
      loads("ReporteExpedientePorEmpleado", Via::Form),
      loads("Expedientes", Via::Frame),
      loads("RegistroManual", Via::Frame),
      loads("Departamentos", Via::Frame),
      loads("AplicarIncidencias", Via::Frame, {"OpenDataIncidenciasPorEmpleado(7)"}),
      loads("Vacaciones", Via::Form, {"OpenDataVacacionesPorEmpleado(7)"}),
      loads("TarjetaDeAsistencia", Via::Form, {"TraePlan()", "OpenDataChecadas()"}),
      {"Estadisticas", Via::Form, {"TraeEmpleado(7)"}, true},
  };
  return all;
}

// Every name here receives filter fields and no call, even those such as RegistroManual and
// Vacaciones that load an employee from the other two dialogs. AplicarIncidencias changes from the
// frame slot to the form slot. The lambda fills the list once, on first use.
const std::vector<Served>& filterNames() {
  static const std::vector<Served> all = [] {
    std::vector<Served> out;
    for (const char* o : {"ControlAsistencia", "RegistroManual", "ReporteEmpleados", "ReporteEmpleadosAbreviado",
                          "ReporteAsistencia", "ReportePuntualidad", "ReporteTiempoExtra", "ReporteTiempoLaborado",
                          "ReporteDiasIncompletos", "ReporteAsistenciaDelDia", "ReporteIncidencias", "NOI", "iNominas"})
      out.push_back(keeps(o, Via::Frame));
    for (const char* o : {"ReporteAsistenciaPorColumna", "ResumenTiempoExtra", "ResumenTiempoLaborado",
                          "ResumenPuntualidad", "ResumenIncidencias", "HerramientasEmpleados", "Reproceso",
                          "AplicarIncidencias", "AsignarReglasDeVacaciones", "Vacaciones"})
      out.push_back(keeps(o, Via::Form));
    return out;
  }();
  return all;
}

// Drives one dialog through a whole table of opener names. A test creates the dialog, makes it
// hold an employee or a filter, and passes check() a way to accept it and the filter expected
// afterwards.
class Dispatch : public Finders {
 protected:
  void SetUp() override {
    Finders::SetUp();
    InsertEmployee(w.db(), 7, "Siete");
  }
  // Runs the dialog's acceptance for an opener name with the fake in one
  // slot; the dialog's own acceptance code hands over.
  using Accept = std::function<void(velora::ui::HandOffDialog&, FakeOpener&, const char* opcion, Via slot)>;
  // Tries each name twice, with the opener in the right slot and then in the wrong one, and
  // finally a name that is not served. The dialog is reused throughout, so accepting must not use
  // up its state.
  void check(const std::vector<Served>& names, size_t expected, const Accept& accept,
             const std::function<EmployeeFilter(const Served&)>& filterAfter) {
    // Catches a name added to or lost from a table. A failing ASSERT leaves only this function,
    // not the test that called it, so calls to check() belong at the end of a test.
    ASSERT_EQ(names.size(), expected);
    for (const Served& s : names) {
      SCOPED_TRACE(s.opcion);
      {
        FakeOpener fake;
        // A shown key different from 7 tells apart an opener's own key from the one the dialog
        // hands over, which matters for Estadisticas.
        fake.mostrada = 77;
        accept(*dialog, fake, s.opcion, s.via);
        EXPECT_EQ(fake.calls, s.calls);
        EXPECT_EQ(fake.filtro, filterAfter(s));
      }
      // The other slot only: nothing, and the log says which name lacked it.
      FakeOpener fake;
      // A fresh fake in the wrong slot must stay untouched: no calls, and the filter it started
      // with.
      accept(*dialog, fake, s.opcion, s.via == Via::Frame ? Via::Form : Via::Frame);
      EXPECT_TRUE(fake.calls.isEmpty());
      EXPECT_EQ(fake.filtro, FakeOpener::filtroInicial());
    }
    // A name the dialog does not serve: nothing.
    FakeOpener fake;
    accept(*dialog, fake, "Organigrama", Via::Form);
    accept(*dialog, fake, "Organigrama", Via::Frame);
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_EQ(fake.filtro, FakeOpener::filtroInicial());
    // One line per name, all from the wrong-slot attempts. The successful attempts and the
    // unserved name in both slots must therefore have logged nothing.
    EXPECT_EQ(w.logLines().size(), names.size());
    for (const QString& l : w.logLines()) EXPECT_TRUE(l.contains("|Opcion sin referencia: ")) << l.toStdString();
  }
  // Both slots are emptied first, because the dialog still holds what the previous name set up and
  // an opener left in the other slot would spoil the check.
  static void put(velora::ui::HandOffDialog& d, FakeOpener& fake, const char* opcion, Via slot) {
    d.Opcion = opcion;
    d.ptr_Frame = nullptr;
    d.ptr_Form = nullptr;
    d.setOpener(slot, &fake);
  }
  // Owns the dialog through its common base. The tests keep a raw pointer of the concrete type
  // beside it for access to the widgets.
  std::unique_ptr<velora::ui::HandOffDialog> dialog;
};

TEST_F(Dispatch, TheFinderServes34Names) {
  auto* finder = new TfrmFiltrarPorEmpleado;
  dialog.reset(finder);
  // Stands in for a search. The key is taken from this label, written as the finder writes it,
  // with two blanks in front.
  finder->lblClaveEmpleado->setText("  7");
  check(finderNames(), 34,
        [finder](velora::ui::HandOffDialog& d, FakeOpener& fake, const char* opcion, Via slot) {
          put(d, fake, opcion, slot);
          finder->btnAplicarFiltroClick();
        },
        [](const Served& s) {
          EmployeeFilter f = FakeOpener::filtroInicial();
          // The comparison goes through QLatin1String because opcion is a const char*, and a plain
          // == would compare addresses. Estadisticas ends with 77, the fake's shown key; the
          // others that keep a filter get 7.
          if (s.filters) f.fClaveEmpleado = QLatin1String(s.opcion) == QLatin1String("Estadisticas") ? 77 : 7;
          return f;
        });
}

TEST_F(Dispatch, ThePickListServes12Names) {
  auto* list = new TfrmSeleccionarEmpleados;
  dialog.reset(list);
  list->edNombre->setText("Siete");
  // The list needs a search and a focused row before it can hand anything over. "Siete" matches
  // one employee, so row 0 is key 7.
  ASSERT_TRUE(list->OpenData());
  ASSERT_EQ(list->cxGrid->model().count(), 1);
  list->cxGrid->setFocusedRecord(0);
  check(pickListNames(), 12,
        [list](velora::ui::HandOffDialog& d, FakeOpener& fake, const char* opcion, Via slot) {
          put(d, fake, opcion, slot);
          list->cxGridDblClick();
        },
        [](const Served& s) {
          EmployeeFilter f = FakeOpener::filtroInicial();
          // Unlike the finder, the list gives Estadisticas the chosen key, 7, and not the 77 the
          // opener shows.
          if (s.filters) f.fClaveEmpleado = 7;
          return f;
        });
}

TEST_F(Dispatch, TheFilterServes23NamesAndNeverTheSingleEmployee) {
  auto* dlg = new TfrmFiltrarEmpleados;
  dialog.reset(dlg);
  // The catalogue keys are ones that exist, so prefilling can find them. The blanks around the
  // name check that it is handed over as typed.
  const EmployeeFilter chosen = everyField(1, 4, " ana ", 5, 2, 5, 2, 5);
  dlg->Prellena(chosen);
  check(filterNames(), 23,
        [dlg](velora::ui::HandOffDialog& d, FakeOpener& fake, const char* opcion, Via slot) {
          put(d, fake, opcion, slot);
          dlg->btnAplicarFiltroClick();
        },
        [&chosen](const Served&) {
          EmployeeFilter f = chosen;
          // The dialog has no single employee to offer, so that field must keep the value the
          // opener began with.
          f.fClaveEmpleado = FakeOpener::filtroInicial().fClaveEmpleado;
          return f;
        });
}

// ---------------------------------------------------------------------------
// The finder.

class Finder : public Finders {
 protected:
  void SetUp() override {
    Finders::SetUp();
    finder = std::make_unique<TfrmFiltrarPorEmpleado>();
    // The lists are filled on showing, so tests that read them or choose from them depend on this
    // call.
    finder->show();
  }
  static QStringList items(const QComboBox* box) {
    // Holds only for boxes backed by a QStringListModel; with another model the static_cast would
    // be undefined behaviour.
    return static_cast<QStringListModel*>(box->model())->stringList();
  }
  // Setting the text does not start a search by itself; the Return key does.
  void type(QComboBox* box, const QString& text) {
    box->setEditText(text);
    QTest::keyClick(box, Qt::Key_Return);
  }
  std::unique_ptr<TfrmFiltrarPorEmpleado> finder;
};

TEST_F(Finder, ItsListsComeFilledOnceItShows) {
  EXPECT_EQ(finder->windowTitle(), "Buscar Empleado");
  EXPECT_EQ(items(finder->cbClave), QStringList({"1", "2", "3", "4", "5"}));
  // "Íñigo" comes after "Juana", so accented initials sort behind the plain letters here and not
  // beside the I.
  EXPECT_EQ(items(finder->cbNombre), QStringList({"Ana López Pérez", "Beto Díaz Álvarez", "José Ángel Núñez ",
                                                  "Juana López Pérez", "Íñigo Peña Ruiz"}));
  // Blank codes are not offered.
  EXPECT_EQ(finder->xClavesTipo, 1);
  // Sorted by the code itself: Ana's RFC precedes Juana's although her key is higher.
  EXPECT_EQ(items(finder->cbClaves), QStringList({"LOPA850505BB2", "LOPJ800101AA1"}));
  QTest::mouseClick(finder->btnCURP, Qt::LeftButton);
  EXPECT_EQ(finder->xClavesTipo, 2);
  EXPECT_EQ(items(finder->cbClaves), QStringList({"CURPA", "CURPJ", "CURPN"}));
  QTest::mouseClick(finder->btnRef, Qt::LeftButton);
  EXPECT_EQ(items(finder->cbClaves), QStringList({"R-1", "R-2"}));
  EXPECT_EQ(finder->lblClaves->text(), "Referencia:");
  for (const QString& l : {finder->lblClaveEmpleado->text(), finder->lblNombre->text()}) EXPECT_EQ(l, "");
}

TEST_F(Finder, EachKindFindsOrSaysItIsNotThere) {
  // Members are named by pointer so that one loop can drive any box. A null kind means the box
  // does not depend on the RFC, CURP or reference buttons.
  const struct {
    const char* what;
    QComboBox* TfrmFiltrarPorEmpleado::*box;
    QToolButton* TfrmFiltrarPorEmpleado::*kind;
    const char* text;
    int found;  // 0: not found
    const char* message;
  } cases[] = {
      {"key", &TfrmFiltrarPorEmpleado::cbClave, nullptr, "2", 2, nullptr},
      {"key not there", &TfrmFiltrarPorEmpleado::cbClave, nullptr, "9", 0,
       "La clave de Empleado 9 no ha sido registrada"},
      {"key not a number", &TfrmFiltrarPorEmpleado::cbClave, nullptr, "x", 0,
       "La clave de Empleado 0 no ha sido registrada"},
      {"RFC", &TfrmFiltrarPorEmpleado::cbClaves, &TfrmFiltrarPorEmpleado::btnRFC, " LOPJ800101AA1 ", 1, nullptr},
      {"RFC not there", &TfrmFiltrarPorEmpleado::cbClaves, &TfrmFiltrarPorEmpleado::btnRFC, "XXX", 0,
       "El RFC XXX no ha sido registrado"},
      {"CURP", &TfrmFiltrarPorEmpleado::cbClaves, &TfrmFiltrarPorEmpleado::btnCURP, "CURPN", 4, nullptr},
      {"CURP not there", &TfrmFiltrarPorEmpleado::cbClaves, &TfrmFiltrarPorEmpleado::btnCURP, "CURPX", 0,
       "El CURP CURPX no ha sido registrado"},
      {"reference", &TfrmFiltrarPorEmpleado::cbClaves, &TfrmFiltrarPorEmpleado::btnRef, "R-2", 2, nullptr},
      {"reference not there", &TfrmFiltrarPorEmpleado::cbClaves, &TfrmFiltrarPorEmpleado::btnRef, "R-9", 0,
       "La Referencia R-9 no ha sido registrada"},
      {"name part", &TfrmFiltrarPorEmpleado::cbNombre, nullptr, "ÑIGO", 3, nullptr},
      {"name without accents", &TfrmFiltrarPorEmpleado::cbNombre, nullptr, "Jose Angel", 4, nullptr},
      {"name not there", &TfrmFiltrarPorEmpleado::cbNombre, nullptr, " Zoe ", 0,
       "El Nombre Zoe no ha sido registrado"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without an employee on display beforehand, the empty labels expected after a failed search
    // would prove nothing.
    finder->TraeEmpleado(TfrmFiltrarPorEmpleado::PorClave, "5");  // someone shown before
    if (c.kind) QTest::mouseClick((*finder).*c.kind, Qt::LeftButton);
    type((*finder).*c.box, QString::fromUtf8(c.text));
    if (!c.found) {
      expectMessage(QString::fromUtf8(c.message));
      EXPECT_EQ(finder->lblClaveEmpleado->text(), "");
      EXPECT_EQ(finder->lblNombre->text(), "");
      continue;
    }
    EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("/").toStdString();
    EXPECT_EQ(finder->lblClaveEmpleado->text(), "  " + QString::number(c.found));
    // The key box follows the employee found, whichever box the search started from.
    EXPECT_EQ(finder->cbClave->currentText(), QString::number(c.found));
  }
  finder->TraeEmpleado(TfrmFiltrarPorEmpleado::PorClave, "1");
  EXPECT_EQ(finder->lblNombre->text(), "  Juana López Pérez");
  EXPECT_EQ(finder->lblRFC->text(), "  LOPJ800101AA1");
  EXPECT_EQ(finder->lblCURP->text(), "  CURPJ");
  EXPECT_EQ(finder->lblReferencia->text(), "  R-1");
  EXPECT_EQ(finder->lblDepartamento->text(), "  2 Departamento Dos");
  EXPECT_EQ(finder->lblPlan->text(), "  5 Plan Cinco");
  EXPECT_EQ(finder->cbNombre->currentText(), "Juana López Pérez");
  // The third box shows the code of its current kind (references, last).
  EXPECT_EQ(finder->cbClaves->currentText(), "R-1");
}

TEST_F(Finder, AFullNameBeatsANameThatContainsIt) {
  // Juana (1) contains "Ana López Pérez"; Ana (2) is it.
  type(finder->cbNombre, "  ana lópez PÉREZ ");
  EXPECT_EQ(finder->lblClaveEmpleado->text(), "  2");
  // Part of both: the lower key.
  type(finder->cbNombre, "lópez");
  EXPECT_EQ(finder->lblClaveEmpleado->text(), "  1");
  // Chosen from the list.
  finder->cbNombre->setCurrentIndex(finder->cbNombre->findText("Ana López Pérez"));
  // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
  // the test emits it.
  emit finder->cbNombre->activated(finder->cbNombre->currentIndex());
  EXPECT_EQ(finder->lblClaveEmpleado->text(), "  2");
}

TEST_F(Finder, ANotFoundMessageLeavesTheThirdBoxOnItsKind) {
  QTest::mouseClick(finder->btnCURP, Qt::LeftButton);
  type(finder->cbClaves, "CURPX");
  expectMessage("El CURP CURPX no ha sido registrado");
  // The focus coming back to the dialog refills nothing.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(finder.get(), &activate);
  finder->hide();
  finder->show();
  // Kind 2 is CURP. Filling the lists again as on the first showing would bring back kind 1 and
  // the RFC codes.
  EXPECT_EQ(finder->xClavesTipo, 2);
  EXPECT_EQ(items(finder->cbClaves), QStringList({"CURPA", "CURPJ", "CURPN"}));
}

// With nothing found the key label is empty and is read as 0. Both ways of handing over are
// covered: the call and the filter field.
TEST_F(Finder, ApplyingBeforeAFindHandsZero) {
  FakeOpener loads, keeps;
  finder->Opcion = "Expedientes";
  finder->ptr_Frame = &loads;
  finder->btnAplicarFiltroClick();
  EXPECT_EQ(loads.calls, QStringList{"TraeEmpleado(0)"});
  auto other = std::make_unique<TfrmFiltrarPorEmpleado>();
  other->Opcion = "ReporteAsistencia";
  other->ptr_Frame = &keeps;
  other->btnAplicarFiltroClick();
  EXPECT_EQ(keeps.filtro.fClaveEmpleado, 0);
}

TEST_F(Finder, ThePhotoOfTheEmployeeFound) {
  velora::testing::InsertTerminalUser(w.db(), 2, 2, velora::testing::JpegBytes(Qt::red),
                                      velora::testing::JpegBytes(Qt::green));
  velora::testing::InsertTerminalUser(w.db(), 3, 1, velora::testing::GarbageBytes());
  finder->TraeEmpleado(TfrmFiltrarPorEmpleado::PorClave, "2");
  // JPEG is lossy, so the colour is compared with a tolerance.
  EXPECT_TRUE(velora::testing::NearColour(velora::testing::CentreColour(finder->jpgImage), Qt::green));
  finder->TraeEmpleado(TfrmFiltrarPorEmpleado::PorClave, "3");
  // Employee 3's bytes are no readable picture. The image must become null, or Ana's photo would
  // remain beside another person's data.
  EXPECT_TRUE(finder->jpgImage.isNull());
  EXPECT_EQ(finder->imgFoto->pixmap().toImage(), velora::employees::FotoFondo().toImage());
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|Enroll|Formato de foto no soportado. Use JPG|ID: 3|Error"));
}

// ---------------------------------------------------------------------------
// The employee pick list.

TEST_F(Finders, ThePickListSearchesTheNameAsTyped) {
  TfrmSeleccionarEmpleados list;
  EXPECT_EQ(list.windowTitle(), "Seleccionar Empleados");
  EXPECT_EQ(list.cxGrid->model().count(), 0);
  QStringList captions;
  for (int c : list.cxGrid->shownColumns()) captions << list.cxGrid->columns()[size_t(c)].caption;
  EXPECT_EQ(captions, QStringList({"Clave Empleado", "Referencia ", "Nombre ", "Clave Puesto", "Descripción Puesto",
                                   "Clave Departamento", "Descripción Departamento"}));
  const auto listed = [&list] {
    QList<int> out;
    for (int r = 0; r < list.cxGrid->model().count(); ++r) out << list.cxGrid->model().value(r, "ClaveEmpleado").toInt();
    return out;
  };
  QTest::keyClick(list.edNombre, Qt::Key_Return);  // empty: everyone
  EXPECT_EQ(listed(), QList<int>({1, 2, 3, 4, 5}));
  // Row 1, counted from 0, is Ana, whose position is 2.
  EXPECT_EQ(list.cxGrid->model().value(1, "DescripcionPuesto").toString(), "Puesto Dos");
  list.edNombre->setText("ópez p");
  QTest::mouseClick(list.btnBuscar, Qt::LeftButton);
  EXPECT_EQ(listed(), QList<int>({1, 2}));
  // No full name has a blank after "Pérez", so nothing matches. The filter fields, by contrast,
  // trim the name before searching.
  list.edNombre->setText("pérez ");  // not trimmed
  QTest::keyClick(list.edNombre, Qt::Key_Return);
  EXPECT_TRUE(listed().isEmpty());
  // A double click on no row hands nothing over.
  FakeOpener fake;
  list.Opcion = "Expedientes";
  list.ptr_Frame = &fake;
  list.cxGridDblClick();
  EXPECT_TRUE(fake.calls.isEmpty());
  list.edNombre->setText("jose angel");  // accents and case aside
  QTest::keyClick(list.edNombre, Qt::Key_Return);
  EXPECT_EQ(listed(), QList<int>({4}));

  // The list shows position descriptions, so removing their table makes the query fail. OpenData
  // must report that by returning false and writing one log line.
  velora::testing::DropTable(w.db(), "Puestos");
  EXPECT_FALSE(list.OpenData());
  ASSERT_EQ(w.logLines().size(), 1);
  EXPECT_TRUE(w.logLines()[0].startsWith(EmployeesWorld::stamp() + "|Seleccionar Empleados|Error al leer la tabla "
                                                                    "Empleados|Error: |"));
}

// ---------------------------------------------------------------------------
// The employee filter dialog.

TEST_F(Finders, TheFilterCountsOnlyCataloguesItFound) {
  TfrmFiltrarEmpleados dlg;
  EXPECT_EQ(dlg.windowTitle(), "Filtrar Empleados por...");
  dlg.edClaveINI->setText("2");
  dlg.edClaveFIN->setText("9");
  dlg.edNombre->setText(" Ana ");
  dlg.Departamento.edClave->setText("5");  // typed, no Enter
  // Filtro returns the state at the moment of the call, so it is called again below after each
  // change.
  EmployeeFilter f = dlg.Filtro();
  EXPECT_EQ(f.fClaveEmpleadoINI, 2);
  EXPECT_EQ(f.fClaveEmpleadoFIN, 9);
  EXPECT_EQ(f.fNombre, " Ana ");  // as typed
  EXPECT_EQ(f.fClaveDepartamento, 0);
  QTest::keyClick(dlg.Departamento.edClave, Qt::Key_Return);
  EXPECT_EQ(dlg.Filtro().fClaveDepartamento, 5);
  EXPECT_EQ(dlg.Departamento.lblDescripcion->text(), "Departamento Cinco");

  // Not found: both labels empty, the typed key stays; 0 empties quietly.
  dlg.CentroDeCosto.edClave->setText("8");
  QTest::keyClick(dlg.CentroDeCosto.edClave, Qt::Key_Return);
  expectMessage("La clave de centro de costo 8 no ha sido registrada");
  // The typed key and the key that counts are separate: the box keeps 8 while the filter gives 0.
  EXPECT_EQ(dlg.CentroDeCosto.edClave->value(), 8);
  EXPECT_EQ(dlg.Filtro().fClaveCentroDeCosto, 0);
  EXPECT_FALSE(dlg.TraePlan(8));
  expectMessage("La clave del Plan de Asistencia 8 no ha sido registrada");
  EXPECT_TRUE(dlg.TraePlan(5));
  // Key 0 means no department: it removes the 5 found earlier and is not reported as missing.
  dlg.TraeDepartamento(0);
  EXPECT_TRUE(w.script.messages.empty());
  EXPECT_EQ(dlg.Filtro().fClaveDepartamento, 0);
  EXPECT_EQ(dlg.Departamento.lblDescripcion->text(), "");

  // A pick from the list applies.
  w.modal.onShow([](QDialog& d) {
    auto* list = qobject_cast<TfrmSeleccionarPuestos*>(&d);
    if (!list) return int(QDialog::Rejected);
    EXPECT_EQ(list->Opcion, "FiltrarEmpleados");
    EXPECT_NE(qobject_cast<TfrmFiltrarEmpleados*>(list->ptr_Form.data()), nullptr);
    list->cxGrid->setFocusedRecord(1);
    list->cxGridDblClick();
    return d.result();
  });
  QTest::mouseClick(dlg.Puesto.btnSeleccionar, Qt::LeftButton);
  EXPECT_EQ(dlg.Filtro().fClavePuesto, 5);
  // Plans come with the attendance rules.
  QTest::mouseClick(dlg.Plan.btnSeleccionar, Qt::LeftButton);
  expectMessage("En desarrollo");
}

TEST_F(Finders, TheFilterPrefillsFromTheOpenersFields) {
  // The upper end, 30, lies beyond the last employee and still raises no message: the range is not
  // checked against existing keys.
  const EmployeeFilter f = everyField(3, 30, "López ", 2, 5, 2, 5, 2);
  TfrmFiltrarEmpleados dlg;
  dlg.Prellena(f);
  EXPECT_TRUE(w.script.messages.empty());
  // The whole filter must survive the round trip through the widgets, including the blank after
  // the name.
  EXPECT_EQ(dlg.Filtro(), f);
  EXPECT_EQ(dlg.Sucursal.lblDescripcion->text(), "Sucursal Cinco");
  // An empty filter leaves an empty dialog, without a message.
  TfrmFiltrarEmpleados empty;
  empty.Prellena({});
  EXPECT_TRUE(w.script.messages.empty());
  EXPECT_EQ(empty.Filtro(), EmployeeFilter());
}

// ---------------------------------------------------------------------------
// Registration.

TEST_F(Finders, TheDialogsAreReachedByNameAndTheDepartmentHeadButtonsOpenThem) {
  RegistraVentanasEmpleados();
  for (const char* name : {"TfrmFiltrarPorEmpleado", "TfrmSeleccionarEmpleados", "TfrmFiltrarEmpleados"})
    EXPECT_TRUE(velora::ui::isHandOffDialogRegistered(name)) << name;
  // The department's head chosen in the finder and in the pick list.
  InsertEmployee(w.db(), 9, "Nueve");
  w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (1, 'Uno')");
  TfraDepartamentos departments;
  // One handler serves both dialogs and tells them apart by type. In each, the employee has to be
  // found or focused before accepting; the finder would otherwise hand over 0 and the list
  // nothing.
  w.modal.onShow([](QDialog& d) {
    if (auto* finder = qobject_cast<TfrmFiltrarPorEmpleado*>(&d)) {
      finder->TraeEmpleado(TfrmFiltrarPorEmpleado::PorClave, "2");
      finder->btnAplicarFiltroClick();
    } else if (auto* list = qobject_cast<TfrmSeleccionarEmpleados*>(&d)) {
      list->edNombre->setText("Nueve");
      list->OpenData();
      list->cxGrid->setFocusedRecord(0);
      list->cxGridDblClick();
    }
    return d.result();
  });
  QTest::mouseClick(departments.btnFiltrarEmpleado, Qt::LeftButton);
  EXPECT_EQ(departments.lblTitular->text(), "2");
  QTest::mouseClick(departments.btnSeleccionarEmpleado, Qt::LeftButton);
  EXPECT_EQ(departments.lblTitular->text(), "9");
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("/").toStdString();
}

}  // namespace
