// The door-access pick lists: what each lists, which opener each name
// reaches, and what happens without rows or without a table.

#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <memory>

#include "core/MainVelora.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "terminals/SeleccionarAcceso.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

using velora::employees::PickList;
using velora::testing::EmployeesWorld;
using velora::ui::Via;

namespace {

// One widget that is both kinds of opener, so the same object fits either list and either slot.
// The recorded text names the method as well as the key, which exposes a call to the wrong one.
class Opener : public QWidget, public velora::terminals::OpenerZonaHoraria, public velora::terminals::OpenerGrupo {
 public:
  QStringList calls;
  void TraeZH(int clave) override { calls << QStringLiteral("TraeZH(%1)").arg(clave); }
  void TraeGrupo(int clave) override { calls << QStringLiteral("TraeGrupo(%1)").arg(clave); }
};

// Returns the common base, so the tests below run the same steps on both lists.
std::unique_ptr<PickList> Crea(bool zonas) {
  if (zonas) return std::make_unique<TfrmSeleccionarZonasHorarias>();
  return std::make_unique<TfrmSeleccionarGrupos>();
}

// Focuses the row by its key, so the cases need not know the order of the rows. It gives false
// when no row has the key or the grid did not take the focus.
bool Enfoca(PickList& lista, const QString& columna, int clave) {
  const auto& model = lista.cxGrid->model();
  for (int r = 0; r < model.count(); ++r)
    if (model.value(r, columna).toInt() == clave) {
      lista.cxGrid->setFocusedRecord(r);
      return lista.cxGrid->focusedRecord() == r;
    }
  return false;
}

class AccessPickers : public ::testing::Test {
 protected:
  // Keys are inserted from high to low, 9 before 4, so the order seen in the lists has to come
  // from the list itself.
  void SetUp() override {
    w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (9, 'Noche', "
           "'23572356080017300800173008001730080017300800173023572356')");
    // This zone is given no week text; its Wednesday is expected to read 00:00-23:59.
    w.exec("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH) VALUES (4, 'Oficina')");
    w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1) VALUES (5, 'Planta', 9)");
    w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2) VALUES (2, 'Oficina', 4, 9)");
  }
  EmployeesWorld w;
};

}  // namespace

// Checks the fields of both lists and, for the zones, the day columns. Zone 9 begins and ends with
// 23572356 and has 08001730 between, so Sunday and Saturday read 23:57-23:56 and Monday
// 08:00-17:30.
TEST_F(AccessPickers, ListTheirTablesWithDayColumns) {
  TfrmSeleccionarZonasHorarias zonas;
  EXPECT_EQ(QString("Seleccionar Zonas Horarias"), zonas.windowTitle());
  EXPECT_EQ(QSize(447, 202), zonas.size());
  EXPECT_EQ((QStringList{"ClaveZH", "DescripcionZH", "Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes",
                         "Sabado", "ZH"}),
            zonas.cxGrid->model().fields());
  ASSERT_EQ(2, zonas.cxGrid->model().count());
  // Row 0 is zone 4 although it was inserted second: the rows are in key order.
  EXPECT_EQ(4, zonas.cxGrid->model().value(0, "ClaveZH").toInt());
  EXPECT_EQ(QString("00:00-23:59"), zonas.cxGrid->model().value(0, "Miercoles").toString());
  EXPECT_EQ(QString("23:57-23:56"), zonas.cxGrid->model().value(1, "Domingo").toString());
  EXPECT_EQ(QString("08:00-17:30"), zonas.cxGrid->model().value(1, "Lunes").toString());
  EXPECT_EQ(QString("23:57-23:56"), zonas.cxGrid->model().value(1, "Sabado").toString());
  // The counter already stands at the first row, without any focus set by the test.
  EXPECT_EQ(QString("1 de 2"), zonas.cxGrid->recordCounterText());

  TfrmSeleccionarGrupos grupos;
  EXPECT_EQ(QString("Seleccionar Grupos"), grupos.windowTitle());
  EXPECT_EQ((QStringList{"ClaveGrupo", "DescripcionGrupo", "ClaveZH1", "ClaveZH2", "ClaveZH3"}),
            grupos.cxGrid->model().fields());
  EXPECT_EQ(2, grupos.cxGrid->model().count());
  EXPECT_TRUE(w.logLines().isEmpty());
}

// Each case runs twice: with the opener in the slot its name uses, and with it only in the other
// one. The second run shows that there is no fallback between slots.
TEST_F(AccessPickers, EachNameCallsExactlyItsOpenerThroughItsSlot) {
  // "Grupos" is the one name here that goes through the frame slot; the others use the form slot.
  const struct {
    bool zonas;
    const char* opcion;
    Via via;
    int clave;
    const char* call;
  } cases[] = {
      {true, "Enroll", Via::Form, 9, "TraeZH(9)"},   {true, "EnrollUSB", Via::Form, 4, "TraeZH(4)"},
      {true, "Grupos", Via::Frame, 9, "TraeZH(9)"},  {false, "Enroll", Via::Form, 5, "TraeGrupo(5)"},
      {false, "EnrollUSB", Via::Form, 2, "TraeGrupo(2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zonas ? "zonas " : "grupos ") + c.opcion);
    const QString columna = c.zonas ? "ClaveZH" : "ClaveGrupo";
    {
      Opener opener;
      auto lista = Crea(c.zonas);
      lista->Opcion = c.opcion;
      lista->setOpener(c.via, &opener);
      ASSERT_TRUE(Enfoca(*lista, columna, c.clave));
      // The handler is called directly, so name, opener and focused row must all be set by now.
      lista->cxGridDblClick();
      EXPECT_EQ(QStringList{c.call}, opener.calls);
      EXPECT_EQ(QDialog::Accepted, lista->result());
    }
    {
      // Only in the other slot: nothing called, the missing opener logged.
      Opener opener;
      auto lista = Crea(c.zonas);
      lista->Opcion = c.opcion;
      lista->setOpener(c.via == Via::Frame ? Via::Form : Via::Frame, &opener);
      ASSERT_TRUE(Enfoca(*lista, columna, c.clave));
      lista->cxGridDblClick();
      EXPECT_TRUE(opener.calls.isEmpty());
      // The list closes as accepted even though nobody received the key; the log is the only
      // trace.
      EXPECT_EQ(QDialog::Accepted, lista->result());
      // value(0) gives an empty text when the log has no lines, so the comparison fails instead of
      // reading past the end.
      EXPECT_EQ(EmployeesWorld::stamp() + "|" + lista->windowTitle() + "|Opcion sin referencia: " + c.opcion,
                w.logLines().value(0));
    }
    // The log is removed so that the first line read in the next case is its own.
    QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
  }
}

// Two ways to call nobody, with different endings: an unknown name with a row in focus still
// closes as accepted, while a known name without rows does not.
TEST_F(AccessPickers, UnknownNameOrNoRowsCallNobody) {
  for (bool zonas : {true, false}) {
    SCOPED_TRACE(zonas);
    Opener opener;
    auto lista = Crea(zonas);
    lista->Opcion = "Organigrama";
    // The opener fills both slots, so only the unknown name can be the reason that nothing is
    // called.
    lista->ptr_Form = &opener;
    lista->ptr_Frame = &opener;
    lista->cxGridDblClick();
    EXPECT_TRUE(opener.calls.isEmpty());
    EXPECT_EQ(QDialog::Accepted, lista->result());
  }
  w.exec("DELETE FROM ZonasHorarias");
  w.exec("DELETE FROM Grupos");
  for (bool zonas : {true, false}) {
    SCOPED_TRACE(zonas);
    Opener opener;
    auto lista = Crea(zonas);
    lista->Opcion = "Enroll";
    lista->ptr_Form = &opener;
    lista->cxGridDblClick();
    EXPECT_TRUE(opener.calls.isEmpty());
    EXPECT_NE(QDialog::Accepted, lista->result());
  }
  // Covers both halves: unlike a missing opener, an unknown name leaves no log line.
  EXPECT_TRUE(w.logLines().isEmpty());
}

// A failed load must still leave a usable, empty list. The log gets the read error first and then
// the line that names the table being opened.
TEST_F(AccessPickers, MissingTableLeavesAnEmptyListAndTwoLogLines) {
  const struct {
    bool zonas;
    const char* tabla;
    const char* contexto;
    const char* abrir;
  } cases[] = {
      {true, "ZonasHorarias", "Seleccionar Zonas Horarias", "Error al abrir la tabla de Zonas Horarias"},
      {false, "Grupos", "Seleccionar Grupos", "Error al abrir la tabla de Grupos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tabla);
    // The table goes before the list is created, because the list reads its rows while it is being
    // constructed.
    velora::testing::DropTable(w.db(), c.tabla);
    auto lista = Crea(c.zonas);
    EXPECT_EQ(0, lista->cxGrid->model().count());
    const QStringList lineas = w.logLines();
    ASSERT_EQ(2, lineas.size());
    // Only the start is compared, since the text that follows comes from the database.
    EXPECT_TRUE(lineas[0].startsWith(EmployeesWorld::stamp() + "|" + c.contexto + "|Error al leer la tabla|Error: |"))
        << lineas[0].toStdString();
    EXPECT_EQ(EmployeesWorld::stamp() + "|" + c.contexto + "|" + c.abrir, lineas[1]);
    QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
  }
}

// Only the registration is checked: the class names are the keys by which other windows ask for
// these lists.
TEST_F(AccessPickers, RegisteredByClassName) {
  velora::terminals::RegistraSeleccionAcceso();
  EXPECT_TRUE(velora::ui::isHandOffDialogRegistered("TfrmSeleccionarZonasHorarias"));
  EXPECT_TRUE(velora::ui::isHandOffDialogRegistered("TfrmSeleccionarGrupos"));
}
