// The pick lists: what each one lists, what it hands to which opener, and
// the opener's routine around them.
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "core/MainVelora.h"
#include "employees/PickLists.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/employees/FakeOpener.h"

namespace {

using velora::employees::PickList;
using velora::testing::EmployeesWorld;
using velora::testing::FakeOpener;
using velora::ui::Via;

using Factory = std::function<std::unique_ptr<PickList>()>;
// Gives a function that builds a new list at each call. The tests need fresh lists, because a list
// reads its table when it is constructed and keeps its result after closing.
template <class D>
Factory make() {
  return [] { return std::make_unique<D>(); };
}

// What the tests expect of one list. The caption is the window's title and also the name under
// which its log lines are filed. The captions serve twice, as the model's field names and as the
// column headings.
struct Member {
  const char* className;
  Factory create;
  QString caption;
  QStringList captions;
  QString table;  // for counting its rows
};

const std::vector<Member>& members() {
  // Built at the first call and kept for all tests. It holds factories and no windows, so nothing
  // touches the database or the screen until a test calls create.
  static const std::vector<Member> all{
      {"TfrmSeleccionarSucursales", make<TfrmSeleccionarSucursales>(), "Seleccionar Sucursales",
       {"Clave", "Descripción"}, "Sucursales"},
      {"TfrmSeleccionarCentrosDeCosto", make<TfrmSeleccionarCentrosDeCosto>(), "Seleccionar Centros de Costo",
       {"Clave", "Descripción"}, "CentrosDeCosto"},
      {"TfrmSeleccionarEstados", make<TfrmSeleccionarEstados>(), "Seleccionar Estados", {"Clave", "Estado", "EA"},
       "Estados"},
      {"TfrmSeleccionarPaises", make<TfrmSeleccionarPaises>(), "Seleccionar Paises", {"Clave", "Continente", "Pais"},
       "Paises"},
      {"TfrmSeleccionarNacionalidades", make<TfrmSeleccionarNacionalidades>(), "Seleccionar Nacionalidades",
       {"Clave", "Nacionalidad", "NA"}, "Nacionalidades"},
      {"TfrmSeleccionarIdiomas", make<TfrmSeleccionarIdiomas>(), "Seleccionar Idiomas", {"Clave", "Idioma"}, "Idiomas"},
      // The name column has no alias, so it shows the column's own name.
      {"TfrmSeleccionarReligiones", make<TfrmSeleccionarReligiones>(), "Seleccionar Religiones", {"Clave", "RELIGION"},
       "Religiones"},
      {"TfrmSeleccionarDeportes", make<TfrmSeleccionarDeportes>(), "Seleccionar Deportes", {"Clave", "Deporte"},
       "Deportes"},
      {"TfrmSeleccionarPasatiempos", make<TfrmSeleccionarPasatiempos>(), "Seleccionar Pasatiempos",
       {"Clave", "Pasatiempo"}, "Pasatiempos"},
      {"TfrmSeleccionarPuestos", make<TfrmSeleccionarPuestos>(), "Seleccionar Puestos", {"Clave", "Descripción"},
       "Puestos"},
      {"TfrmSeleccionarDepartamentos", make<TfrmSeleccionarDepartamentos>(), "Seleccionar Departamentos",
       {"Clave", "Descripción"}, "Departamentos"},
  };
  return all;
}

const Member& member(const char* className) {
  // The names are compared by content, since two equal literals need not share an address. A
  // misspelt name throws, which fails the test at once with that name in the message.
  for (const Member& m : members())
    if (QLatin1String(m.className) == QLatin1String(className)) return m;
  throw std::logic_error(className);
}

// A name as a reader sorts it: without accents and case.
QString folded(const QString& name) {
  // Form D splits an accented letter into the letter and its mark, and the marks are then dropped.
  // Búlgara becomes bulgara and sorts before burkinesa, as l comes before r. In the same way ñ
  // counts as n.
  QString out;
  for (QChar c : name.normalized(QString::NormalizationForm_D))
    if (c.category() != QChar::Mark_NonSpacing) out += c.toLower();
  return out;
}

class PickLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // The organisation catalogues come empty; two rows each, so a pick has
    // a choice. The lookups come filled.
    for (const char* sql : {
             "INSERT INTO Sucursales (ClaveSucursal, DescripcionSucursal) VALUES (7, 'Centro')",
             "INSERT INTO Sucursales (ClaveSucursal, DescripcionSucursal) VALUES (2, 'Norte')",
             "INSERT INTO CentrosDeCosto (ClaveCentroDeCosto, DescripcionCentroDeCosto) VALUES (7, 'Ventas')",
             "INSERT INTO CentrosDeCosto (ClaveCentroDeCosto, DescripcionCentroDeCosto) VALUES (2, 'Planta')",
             "INSERT INTO Puestos (ClavePuesto, DescripcionPuesto) VALUES (7, 'Cajero')",
             "INSERT INTO Puestos (ClavePuesto, DescripcionPuesto) VALUES (2, 'Gerente')",
             "INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (7, 'Compras')",
             "INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (2, 'Dirección')",
         })
      w.exec(QString::fromUtf8(sql));
  }

  // The record of the grid whose "Clave" is the key, focused; false when
  // the list has none.
  static bool focusKey(PickList& list, int key) {
    // Goes by the key and not by the row number, so the tests do not depend on how a list is
    // sorted. Reading the focus back makes the helper false as well when the grid did not take the
    // row.
    const auto& model = list.cxGrid->model();
    for (int r = 0; r < model.count(); ++r)
      if (model.value(r, "Clave").toInt() == key) {
        list.cxGrid->setFocusedRecord(r);
        return list.cxGrid->focusedRecord() == r;
      }
    return false;
  }

  // The keys in the order in which the grid shows them, which is what the checks for sorting need.
  static QList<int> keys(const PickList& list) {
    QList<int> out;
    for (int r = 0; r < list.cxGrid->model().count(); ++r) out << list.cxGrid->model().value(r, "Clave").toInt();
    return out;
  }

  // Picks out the lines about an opener that could not be called, so other entries in the log do
  // not disturb the comparison.
  QStringList missingOpenerLines() const {
    return w.logLines().filter("Opcion sin referencia");
  }

  EmployeesWorld w;
};

TEST_F(PickLists, EachListShowsItsTableUnderItsCaptionsInItsOrder) {
  for (const Member& m : members()) {
    SCOPED_TRACE(m.className);
    auto list = m.create();
    EXPECT_EQ(list->windowTitle(), m.caption);
    EXPECT_EQ(list->cxGrid->model().fields(), m.captions);
    QStringList shown;
    for (const auto& c : list->cxGrid->columns()) shown << c.caption;
    EXPECT_EQ(shown, m.captions);
    // The expected number comes straight from the table, so a join in the list's query that lost
    // or doubled rows would show.
    const int count = w.value("SELECT COUNT(*) FROM " + m.table).toInt();
    ASSERT_GT(count, 0);
    EXPECT_EQ(list->cxGrid->model().count(), count);
    // The counter starts at 1 because a list opens with its first row focused.
    EXPECT_EQ(list->cxGrid->recordCounterText(), QStringLiteral("1 de %1").arg(count));
    // Read-only, with the move buttons.
    EXPECT_FALSE(list->cxGrid->model().flags(list->cxGrid->model().index(0, 0)) & Qt::ItemIsEditable);
    // The list is never shown here, so isVisible would be false for any button. isVisibleTo asks
    // whether the button would show together with the list.
    EXPECT_TRUE(list->cxGrid->moveButton(velora::grid::Grid::Move::Next)->isVisibleTo(list.get()));

    const QList<int> k = keys(*list);
    if (m.table == "Nacionalidades" || m.table == "Religiones") {
      // By name, not by key, as a reader orders names (accents do not
      // send "Búlgara" after "Burkinesa").
      QStringList names;
      for (int r = 0; r < list->cxGrid->model().count(); ++r) names << folded(list->cxGrid->model().value(r, 1).toString());
      EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
      // The keys must be out of order here, or a list sorted by key could pass as sorted by name.
      EXPECT_FALSE(std::is_sorted(k.begin(), k.end()));
    } else if (m.table != "Paises") {
      EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
    }
  }
  EXPECT_TRUE(w.script.messages.empty());
  EXPECT_TRUE(w.logLines().isEmpty());
}

// Every served name of every list, each on its own: the operation called,
// through which slot, with the "Clave" of the focused row.
TEST_F(PickLists, EveryServedNameCallsExactlyItsOperationThroughItsSlot) {
  // Expedientes is reached through the frame slot and the other openers through the form slot. The
  // calls are compared in full and in order: for sports and hobbies the question about a repeated
  // entry has to come before the row is touched. The languages for Escolaridad go straight to the
  // row list.
  const struct {
    const char* list;
    const char* opcion;
    Via via;
    int key;
    QStringList calls;
  } cases[] = {
      {"TfrmSeleccionarSucursales", "Expedientes", Via::Frame, 7, {"TraeSucursal(7)"}},
      {"TfrmSeleccionarSucursales", "HerramientasEmpleados", Via::Form, 7, {"TraeSucursal(7)"}},
      {"TfrmSeleccionarSucursales", "FiltrarEmpleados", Via::Form, 2, {"TraeSucursal(2)"}},
      {"TfrmSeleccionarSucursales", "Estadisticas", Via::Form, 7, {"TraeSucursal(7)"}},
      {"TfrmSeleccionarCentrosDeCosto", "Expedientes", Via::Frame, 7, {"TraeCentroDeCosto(7)"}},
      {"TfrmSeleccionarCentrosDeCosto", "HerramientasEmpleados", Via::Form, 2, {"TraeCentroDeCosto(2)"}},
      {"TfrmSeleccionarCentrosDeCosto", "FiltrarEmpleados", Via::Form, 7, {"TraeCentroDeCosto(7)"}},
      {"TfrmSeleccionarEstados", "Expedientes", Via::Frame, 9, {"TraeEstado(9)"}},
      {"TfrmSeleccionarEstados", "Empresa", Via::Form, 14, {"TraeEstado(14)"}},
      {"TfrmSeleccionarEstados", "DatosPersonales", Via::Form, 9, {"TraeEstado(9)"}},
      {"TfrmSeleccionarPaises", "DatosPersonales", Via::Form, 303, {"TraePais(303)"}},
      {"TfrmSeleccionarNacionalidades", "DatosPersonalesNacionalidad1", Via::Form, 223, {"TraeNacionalidad1(223)"}},
      {"TfrmSeleccionarNacionalidades", "DatosPersonalesNacionalidad2", Via::Form, 223, {"TraeNacionalidad2(223)"}},
      {"TfrmSeleccionarIdiomas", "DatosPersonales", Via::Form, 2, {"TraeIdioma(2)"}},
      {"TfrmSeleccionarIdiomas", "DatosPersonalesLenguaMaterna", Via::Form, 2, {"TraeIdiomaLenguaMaterna(2)"}},
      {"TfrmSeleccionarIdiomas", "Escolaridad", Via::Form, 3, {"cdsIdiomas"}},
      {"TfrmSeleccionarReligiones", "DatosPersonales", Via::Form, 6, {"TraeReligion(6)"}},
      {"TfrmSeleccionarDeportes", "DatosPersonales", Via::Form, 3, {"SeRepiteDeporte(3)", "cdsDeportes"}},
      {"TfrmSeleccionarPasatiempos", "DatosPersonales", Via::Form, 2, {"SeRepitePasatiempo(2)", "cdsPasatiempos"}},
      {"TfrmSeleccionarPuestos", "Expedientes", Via::Frame, 7, {"TraePuesto(7)"}},
      {"TfrmSeleccionarPuestos", "HerramientasEmpleados", Via::Form, 7, {"TraePuesto(7)"}},
      {"TfrmSeleccionarPuestos", "FiltrarEmpleados", Via::Form, 2, {"TraePuesto(2)"}},
      {"TfrmSeleccionarPuestos", "Estadisticas", Via::Form, 7, {"TraePuesto(7)"}},
      {"TfrmSeleccionarDepartamentos", "Expedientes", Via::Frame, 7, {"TraeDepartamento(7)"}},
      {"TfrmSeleccionarDepartamentos", "HerramientasEmpleados", Via::Form, 2, {"TraeDepartamento(2)"}},
      {"TfrmSeleccionarDepartamentos", "FiltrarEmpleados", Via::Form, 7, {"TraeDepartamento(7)"}},
      {"TfrmSeleccionarDepartamentos", "Estadisticas", Via::Form, 7, {"TraeDepartamento(7)"}},
      {"TfrmSeleccionarDepartamentos", "DepartamentoPadre", Via::Form, 2, {"TraeDepartamentoPadre(2)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.opcion);
    const Member& m = member(c.list);
    {
      // Served through its slot.
      FakeOpener opener;
      auto list = m.create();
      // The name and the opener have to be set before the double click, which looks both up to
      // choose the operation.
      list->Opcion = c.opcion;
      list->setOpener(c.via, &opener);
      ASSERT_TRUE(focusKey(*list, c.key));
      list->cxGridDblClick();
      EXPECT_EQ(opener.calls, c.calls);
      EXPECT_EQ(list->result(), QDialog::Accepted);
    }
    {
      // The opener only in the other slot: no call, a log line, closed.
      FakeOpener opener;
      auto list = m.create();
      list->Opcion = c.opcion;
      // The same opener, able to do the operation, sits in the wrong slot. This shows that the
      // list does not try the other slot when its own is empty.
      list->setOpener(c.via == Via::Frame ? Via::Form : Via::Frame, &opener);
      ASSERT_TRUE(focusKey(*list, c.key));
      list->cxGridDblClick();
      EXPECT_TRUE(opener.calls.isEmpty());
      EXPECT_EQ(list->result(), QDialog::Accepted);
      // Asking for value(0) gives an empty text when nothing was logged, so the comparison fails
      // without a crash.
      EXPECT_EQ(missingOpenerLines().value(0),
                EmployeesWorld::stamp() + "|" + m.caption + "|Opcion sin referencia: " + c.opcion);
    }
    // The log is removed after each case, since the check above looks at the first matching line
    // and would otherwise find the one from the case before.
    QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
  }
}

TEST_F(PickLists, AnUnservedNameOrAnOpenerLackingTheOperationChangesNothing) {
  for (const Member& m : members()) {
    SCOPED_TRACE(m.className);
    {
      // A name the list does not serve: closed, no call, no log line.
      FakeOpener opener;
      auto list = m.create();
      list->Opcion = "Organigrama";
      // Both slots are filled, so the unknown name is the one reason left for calling nothing.
      list->ptr_Frame = &opener;
      list->ptr_Form = &opener;
      list->cxGridDblClick();
      EXPECT_TRUE(opener.calls.isEmpty());
      EXPECT_EQ(list->result(), QDialog::Accepted);
    }
    {
      // A served name whose slot holds a window without the operation.
      QWidget plain;
      const auto& row = m.create()->definition().dispatch.front();
      auto list = m.create();
      list->Opcion = row.opcion;
      // The slot is filled this time, but a plain widget has none of the operations. The list
      // treats that like an empty slot: it writes the log line and closes.
      list->setOpener(row.via, &plain);
      list->cxGridDblClick();
      EXPECT_EQ(list->result(), QDialog::Accepted);
      EXPECT_EQ(missingOpenerLines().value(0),
                EmployeesWorld::stamp() + "|" + m.caption + "|Opcion sin referencia: " + row.opcion);
    }
    QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
  }
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(PickLists, ADoubleClickOnTheGridHandsTheFocusedRowOver) {
  FakeOpener opener;
  TfrmSeleccionarEstados list;
  list.Opcion = "Empresa";
  list.ptr_Form = &opener;
  // The list has to be on screen, or the cell's rectangle used for the clicks below would not be
  // laid out.
  list.show();
  QTableView* view = list.cxGrid->tableView();
  const QModelIndex third = view->model()->index(2, 1);
  // The first click moves the focus to the third row and the double click hands it over. The
  // states are listed by key starting at 1, so the third row is key 3.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(third).center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(third).center());
  EXPECT_EQ(opener.calls, QStringList({"TraeEstado(3)"}));
  EXPECT_EQ(list.result(), QDialog::Accepted);
}

TEST_F(PickLists, SportsAndHobbiesRefuseWhatTheListHoldsAndFillTheCurrentRow) {
  const struct {
    const char* list;
    int held;  // already in the opener's list
    const char* refusal;
    int chosen;
    // Returns a reference to the opener's own list, so the test sees what the pick list changed.
    // The lambdas below name their return type because they would otherwise return a copy.
    std::function<velora::testing::FakeRowList&(FakeOpener&)> rows;
    QVariantMap filled;  // the current row afterwards
  } cases[] = {
      {"TfrmSeleccionarDeportes", 5, "Este Deporte ya esta incluido", 3,
       [](FakeOpener& o) -> velora::testing::FakeRowList& { return o.deportes; },
       {{"ClaveDeporte", 3}, {"Deporte", "Básquetbol"}}},
      {"TfrmSeleccionarPasatiempos", 1, "Este Pasatiempo ya esta incluido", 2,
       [](FakeOpener& o) -> velora::testing::FakeRowList& { return o.pasatiempos; },
       {{"ClavePasatiempo", 2}, {"Pasatiempo", "Música"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // The recorded messages outlast a round, so they are cleared to leave just this round's
    // refusal for the comparison.
    w.script.messages.clear();
    FakeOpener opener;
    velora::testing::FakeRowList& rows = c.rows(opener);
    // A copy taken before the first double click, against which both the refusal and the later
    // pick are compared.
    const auto before = rows.rows;
    auto list = member(c.list).create();
    list->Opcion = "DatosPersonales";
    list->ptr_Form = &opener;
    list->show();
    ASSERT_TRUE(focusKey(*list, c.held));
    list->cxGridDblClick();
    EXPECT_EQ(w.script.texts(), QStringList({c.refusal}));
    EXPECT_EQ(rows.rows, before);
    EXPECT_EQ(rows.posts, 0);
    // A refusal leaves the list open for another choice. Rejected is also the result of a dialog
    // that has not been closed yet, so the visibility is checked along with it.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->result(), QDialog::Rejected);
    // Another one goes into the current row, key and name, and closes.
    ASSERT_TRUE(focusKey(*list, c.chosen));
    // The same list goes on after the refusal, so this also shows that a refused pick does not
    // block the next one.
    list->cxGridDblClick();
    ASSERT_EQ(rows.rows.size(), before.size());
    // The pick overwrites the opener's current row and adds none: the number of rows stays the
    // same and the other rows keep their contents.
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(rows.rows[i], int(i) == rows.current ? c.filled : before[i]) << i;
    EXPECT_EQ(list->result(), QDialog::Accepted);

    // Any other opener name closes at once, asking nothing.
    FakeOpener other;
    auto again = member(c.list).create();
    // Neither list serves this name, so the question about a repeated entry must not be asked
    // either.
    again->Opcion = "Escolaridad";
    again->ptr_Form = &other;
    again->cxGridDblClick();
    EXPECT_TRUE(other.calls.isEmpty());
    EXPECT_EQ(again->result(), QDialog::Accepted);
  }
}

TEST_F(PickLists, ALanguageFromTheSchoolingFileReplacesTheCurrentRow) {
  FakeOpener opener;
  TfrmSeleccionarIdiomas list;
  list.Opcion = "Escolaridad";
  list.ptr_Form = &opener;
  ASSERT_TRUE(focusKey(list, 3));
  list.cxGridDblClick();
  // There are still two rows: the current one, the second, takes the new language and the first
  // stays. The change is posted once, and no question about repeated languages is asked.
  ASSERT_EQ(opener.idiomas.rows.size(), 2u);
  EXPECT_EQ(opener.idiomas.rows[0], (QVariantMap{{"ClaveIdioma", 1}, {"Idioma", "Inglés"}}));
  EXPECT_EQ(opener.idiomas.rows[1], (QVariantMap{{"ClaveIdioma", 3}, {"Idioma", "Francés"}}));
  EXPECT_EQ(opener.idiomas.posts, 1);
}

TEST_F(PickLists, TheCountryFilterAppliesOnRefreshOnly) {
  // A country whose continent has no row still shows under "Todos".
  w.exec("INSERT INTO Paises (ClavePais, ClaveContinente, Pais) VALUES (999, 42, 'Atlántida')");
  // The list reads the table in its constructor, so the extra country has to be inserted before
  // this line.
  TfrmSeleccionarPaises list;
  EXPECT_EQ(list.lblContinentes->text(), "Continentes: ");
  QStringList items;
  for (int i = 0; i < list.cbContinentes->count(); ++i) items << list.cbContinentes->itemText(i);
  EXPECT_EQ(items, QStringList({"Todos", "UNIÓN EUROPEA", "RESTO DE EUROPA", "AFRICA", "AMERICA DEL NORTE",
                                "CENTRO AMERICA Y CARIBE", "SUDAMERICA", "ASIA", "OCEANÍA"}));
  EXPECT_EQ(list.cbContinentes->currentText(), "Todos");
  const int all = w.value("SELECT COUNT(*) FROM Paises").toInt();
  ASSERT_EQ(list.cxGrid->model().count(), all);
  ASSERT_TRUE(focusKey(list, 999));
  // The country's continent key 42 matches no continent. The country must not drop out of the list
  // for that, it just shows an empty name.
  EXPECT_EQ(list.cxGrid->model().value(list.cxGrid->focusedRecord(), "Continente").toString(), "");
  // By continent key, then by name: Mexico comes after Canada and the
  // United States, Belgium (103) before Bulgaria (104).
  const QList<int> k = keys(list);
  EXPECT_LT(k.indexOf(301), k.indexOf(303));
  EXPECT_LT(k.indexOf(302), k.indexOf(303));
  EXPECT_LT(k.indexOf(103), k.indexOf(104));
  // The order uses the continent's key, and 42 comes after the others, so the added country closes
  // the list although its name begins with A.
  EXPECT_EQ(k.last(), 999);

  list.cbContinentes->setCurrentText("ASIA");
  // Choosing a continent reads nothing yet. The rows change when the button is pressed.
  EXPECT_EQ(list.cxGrid->model().count(), all);  // not yet
  QTest::mouseClick(list.btnRefrescar, Qt::LeftButton);
  const int asia = w.value("SELECT COUNT(*) FROM Paises WHERE ClaveContinente = 7").toInt();
  // Without any country in Asia the loop below would check nothing and still pass.
  ASSERT_GT(asia, 0);
  EXPECT_EQ(list.cxGrid->model().count(), asia);
  for (int r = 0; r < list.cxGrid->model().count(); ++r)
    EXPECT_EQ(list.cxGrid->model().value(r, "Continente").toString(), "ASIA");
  list.cbContinentes->setCurrentIndex(0);
  list.btnRefrescarClick();
  EXPECT_EQ(list.cxGrid->model().count(), all);
}

TEST_F(PickLists, AMissingTableLogsBothLinesAndLeavesAnEmptyListThatIgnoresDoubleClicks) {
  // The table has to go before the list is built, since the constructor is what reads it.
  velora::testing::DropTable(w.db(), "Paises");
  FakeOpener opener;
  TfrmSeleccionarPaises list;
  list.Opcion = "DatosPersonales";
  list.ptr_Form = &opener;
  const QStringList lines = w.logLines();
  // One failure gives two lines: first the failed read with the database's error, then the failed
  // opening, which carries no error text.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + "|Seleccionar Paises|Error al leer la tabla Paises|Error: |"))
      << lines[0].toStdString();
  // The error's wording belongs to the database, so the test asks just that something follows the
  // prefix.
  EXPECT_GT(lines[0].size(), (EmployeesWorld::stamp() + "|Seleccionar Paises|Error al leer la tabla Paises|Error: |").size());
  EXPECT_EQ(lines[1], EmployeesWorld::stamp() + "|Seleccionar Paises|Error al abrir la tabla de Paises");
  EXPECT_EQ(list.cxGrid->model().count(), 0);
  EXPECT_EQ(list.cxGrid->recordCounterText(), "0 de 0");
  list.show();
  // With no rows there is no focused record to hand over, so the list neither calls the opener nor
  // closes.
  QTest::mouseDClick(list.cxGrid->tableView()->viewport(), Qt::LeftButton);
  EXPECT_TRUE(opener.calls.isEmpty());
  EXPECT_TRUE(list.isVisible());
  EXPECT_EQ(list.result(), QDialog::Rejected);
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(PickLists, WithoutAConnectionTheListOpensEmpty) {
  // The path points to a database that does not exist, and it is set before the list is built
  // because the constructor already tries to connect.
  BaseDeDatos = w.env.programFolder() + "DB/NoExiste.fdb";
  TfrmSeleccionarSucursales list;
  EXPECT_EQ(list.cxGrid->model().count(), 0);
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_TRUE(w.script.messages[0].text.startsWith("Error al conectarse a la DB: "));
  // The connection's own line only: nothing was read.
  EXPECT_TRUE(w.logLines().filter("Seleccionar Sucursales").isEmpty());
  // The handler is called directly, so it is the missing row and not the mouse that stops it. The
  // list stays unaccepted.
  list.cxGridDblClick();
  EXPECT_EQ(list.result(), QDialog::Rejected);
}

// The opener's routine: the single global reference while the list is
// shown, the place below a button or the list's own, and the list freed and
// the reference cleared afterwards, also when showing it fails.
TEST_F(PickLists, TheOpenerRoutinePlacesShowsAndFreesTheList) {
  FakeOpener opener;
  QPushButton button("...", &opener);
  // The list should open one pixel in from the button's left edge and right below it. Within the
  // opener that is 40 + 1 = 41 across and 30 + 20 = 50 down.
  button.setGeometry(40, 30, 24, 20);
  opener.resize(300, 200);
  opener.move(100, 120);
  // Shown first, so that the button's position on the screen is settled when the list is placed
  // below it.
  opener.show();
  // A QPointer turns null when its object is destroyed, which is how the test sees afterwards that
  // the list was freed.
  QPointer<QDialog> shown;
  QPoint at;
  // Runs in place of the modal loop, and what it returns becomes the dialog's result. The position
  // is copied here because the list no longer exists once the routine returns.
  w.modal.onShow([&](QDialog& d) {
    shown = &d;
    at = d.pos();
    EXPECT_EQ(frmSeleccionarDepartamentos.data(), &d);
    auto& list = static_cast<TfrmSeleccionarDepartamentos&>(d);
    EXPECT_EQ(list.Opcion, "DepartamentoPadre");
    EXPECT_EQ(list.ptr_Form.data(), &opener);
    // The routine fills just the slot that was asked for, so the frame slot must stay empty.
    EXPECT_EQ(list.ptr_Frame.data(), nullptr);
    EXPECT_TRUE(focusKey(list, 7));
    list.cxGridDblClick();
    return d.result();
  });
  const int result = velora::ui::openHandOff(frmSeleccionarDepartamentos, {"DepartamentoPadre", Via::Form, &opener, &button});
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(at, button.mapToGlobal(QPoint(1, button.height())));
  EXPECT_EQ(opener.calls, QStringList({"TraeDepartamentoPadre(7)"}));
  EXPECT_TRUE(shown.isNull());
  EXPECT_TRUE(frmSeleccionarDepartamentos.isNull());

  // Showing it throws: still freed and cleared, the error reaches the caller.
  w.modal.onShow([&](QDialog& d) -> int {
    shown = &d;
    throw std::runtime_error("falla al mostrar");
  });
  // No button is passed here. The cleanup must not depend on reaching the end of the routine, or
  // the global reference would keep pointing to a list nobody closes.
  EXPECT_THROW(velora::ui::openHandOff(frmSeleccionarPuestos, {"Estadisticas", Via::Form, &opener}), std::runtime_error);
  EXPECT_TRUE(shown.isNull());
  EXPECT_TRUE(frmSeleccionarPuestos.isNull());
}

TEST_F(PickLists, SixListsCentreOnTheScreenUnlessPlacedBelowAButton) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const Member& m : members()) {
    SCOPED_TRACE(m.className);
    auto list = m.create();
    const bool centred = list->definition().centred;
    const bool expected = QStringList({"Paises", "Nacionalidades", "Idiomas", "Religiones", "Deportes", "Pasatiempos"})
                              .contains(m.table);
    EXPECT_EQ(centred, expected);
    if (centred) {
      // Two pixels of tolerance, because the centre of a rectangle with an even side is rounded.
      EXPECT_LE((list->frameGeometry().center() - screen.center()).manhattanLength(), 2);
    }
  }
}

TEST_F(PickLists, TheRegistryOpensListsByClassNameAndUnbuiltOnesSayInDevelopment) {
  // The registration comes first, since opening by class name finds just the lists registered
  // before.
  velora::employees::RegistraListasDeSeleccion();
  FakeOpener opener;
  for (const Member& m : members()) {
    SCOPED_TRACE(m.className);
    EXPECT_TRUE(velora::ui::isHandOffDialogRegistered(m.className));
  }
  w.modal.onShow([&](QDialog& d) {
    // The cast goes to the common base, because a list opened by its name is known to the caller
    // only as a dialog.
    auto& list = static_cast<PickList&>(d);
    EXPECT_TRUE(focusKey(list, 14));
    list.cxGridDblClick();
    return d.result();
  });
  EXPECT_EQ(velora::ui::openHandOffDialog("TfrmSeleccionarEstados", {"Empresa", Via::Form, &opener}),
            QDialog::Accepted);
  ASSERT_EQ(w.modal.shown.size(), 1u);
  EXPECT_EQ(w.modal.shown[0].className, "TfrmSeleccionarEstados");
  EXPECT_EQ(opener.calls, QStringList({"TraeEstado(14)"}));

  // An unregistered name gives -1, which is neither Accepted nor Rejected, so a caller can tell it
  // from a cancelled list. The user gets a message, and no dialog is shown: the count below stays
  // at one.
  EXPECT_EQ(velora::ui::openHandOffDialog("TfrmSeleccionarNadaTodavia", {"Empresa", Via::Form, &opener}), -1);
  EXPECT_EQ(w.script.texts(), QStringList({"En desarrollo"}));
  EXPECT_EQ(w.modal.shown.size(), 1u);
}

}  // namespace
