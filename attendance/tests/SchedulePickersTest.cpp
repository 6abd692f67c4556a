// The plan, calendar, shift, incidence and vacation-rule pick lists and the
// incidence finder: what each lists and what it hands to which opener.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "attendance/FiltrarPorIncidencia.h"
#include "attendance/Registro.h"
#include "attendance/SchedulePickLists.h"
#include "employees/Expedientes.h"
#include "employees/Registro.h"
#include "platform/ColorPanel.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/FakeOpener.h"

namespace {

using velora::employees::PickList;
using velora::testing::EmployeesWorld;
using velora::testing::FakeOpener;
using velora::ui::Via;

using Factory = std::function<std::unique_ptr<PickList>()>;
// Wraps the construction of a D in a closure, so a table can name a list type and a loop can build
// a fresh, unused window for each run.
template <class D>
Factory make() {
  return [] { return std::make_unique<D>(); };
}

struct Member {
  const char* className;
  Factory create;
  QString caption;
  // Looked up in the grid model by this text. For incidences it is the field name
  // "ClaveIncidencia", while the header on screen reads "Clave Incidencia", so the two must not be
  // swapped.
  QString key;  // the key column
};

// Built on the first call and kept until the program ends, which is why member() may hand out
// references into it.
const std::vector<Member>& members() {
  static const std::vector<Member> all{
      {"TfrmSeleccionarPlanes", make<TfrmSeleccionarPlanes>(), "Seleccionar Planes", "Clave Plan"},
      {"TfrmSeleccionarCalendarios", make<TfrmSeleccionarCalendarios>(), "Seleccionar Calendarios", "Clave Calendario"},
      {"TfrmSeleccionarHorarios", make<TfrmSeleccionarHorarios>(), "Seleccionar Horarios", "Clave Horario"},
      {"TfrmSeleccionarIncidencias", make<TfrmSeleccionarIncidencias>(), "Seleccionar Incidencias", "ClaveIncidencia"},
      {"TfrmSeleccionarReglas", make<TfrmSeleccionarReglas>(), "Seleccionar Reglas de Vacaciones", "Clave Regla"},
  };
  return all;
}

// A class name that is not in the table throws, so a typing error in a case fails the test instead
// of quietly trying another list.
const Member& member(const char* className) {
  for (const Member& m : members())
    if (QLatin1String(m.className) == QLatin1String(className)) return m;
  throw std::logic_error(className);
}

// Gives each test a fresh database with two plans, two calendars, two shifts, four incidence types
// and one vacation rule. The keys are chosen so that 2 exists as a plan, a calendar and a rule.
class SchedulePickers : public ::testing::Test {
 protected:
  void SetUp() override {
    velora::testing::AttendanceFixture f(w.db());
    f.shift({});  // 1: Normal 08:00-17:00
    velora::testing::ShiftSpec raro;
    raro.clave = 9;
    // Lies outside the types 0-3 that have a text, so the shift list has to show an empty cell for
    // it.
    raro.tipo = 9;
    f.shift(raro);
    f.plan(1).plan(2);
    f.calendar(2, {{1, 1}}).calendar(4, {{1, 1}});
    // The database comes with the lateness sanction (100) and the vacation
    // day (200).
    f.incidenceType(1, 0).incidenceType(5, 5);
    // An update, because the row already exists. Type 5 is shared with incidence 5, which the list
    // does show, so the absence of 200 from the lists cannot come from its type.
    f.exec("UPDATE CatalogoIncidencias SET Tipo = 5, ConGoceDeSueldo = 1 WHERE ClaveIncidencia = 200");
    // Components beyond a byte: each is taken modulo 256.
    f.exec("UPDATE CatalogoIncidencias SET DescripcionIncidenciaCorta = 'INC', Red = 300, Green = 20, Blue = 30, "
           "FontRed = 255, FontGreen = 255, FontBlue = 256 WHERE ClaveIncidencia = 1");
    f.exec("INSERT INTO ReglaVacacionalMaestro (ClaveRegla, DescripcionRegla) VALUES (2, 'Ley')");
  }

  // Walks the model for the row whose key matches and focuses it. It returns false when the key is
  // absent and also when the grid did not take the focus, so callers assert on it before they
  // pick.
  static bool focusKey(PickList& list, const QString& column, int key) {
    const auto& model = list.cxGrid->model();
    for (int r = 0; r < model.count(); ++r)
      if (model.value(r, column).toInt() == key) {
        list.cxGrid->setFocusedRecord(r);
        return list.cxGrid->focusedRecord() == r;
      }
    return false;
  }
  // Returns the keys in grid order, so comparing with a list checks the order of the rows as well
  // as their presence.
  static QList<int> keys(const PickList& list, const QString& column) {
    QList<int> out;
    for (int r = 0; r < list.cxGrid->model().count(); ++r) out << list.cxGrid->model().value(r, column).toInt();
    return out;
  }

  // Belongs to the fixture, so it exists before the windows a test body opens and outlives them.
  EmployeesWorld w;
};

// Each case runs twice: with the opener in the slot the name is served through, where the exact
// calls must follow, and with it in the other slot, where the pick must call nothing, log one line
// and still close.
TEST_F(SchedulePickers, EveryServedNameCallsExactlyItsOperationThroughItsSlot) {
  const struct {
    const char* list;
    const char* opcion;
    Via via;
    int key;
    // Expected calls in order. "PlanAsistenciaCalendario" asks for a repeat before it touches the
    // data set, and "TarjetaDeAsistencia" stores the incidence before showing it.
    QStringList calls;
  } cases[] = {
      {"TfrmSeleccionarPlanes", "PlanAsistencia", Via::Frame, 2, {"TraePlan(2)"}},
      {"TfrmSeleccionarPlanes", "Expedientes", Via::Frame, 1, {"TraePlan(1)"}},
      {"TfrmSeleccionarPlanes", "HerramientasEmpleados", Via::Form, 2, {"TraePlan(2)"}},
      {"TfrmSeleccionarPlanes", "FiltrarEmpleados", Via::Form, 2, {"TraePlan(2)"}},
      {"TfrmSeleccionarCalendarios", "Calendarios", Via::Frame, 2, {"TraeCalendario(2)"}},
      {"TfrmSeleccionarCalendarios", "PlanAsistencia", Via::Frame, 4, {"TraeCalendario(4)"}},
      {"TfrmSeleccionarCalendarios", "PlanAsistenciaCalendario", Via::Frame, 2, {"SeRepite(2)", "cdsCalendarios"}},
      {"TfrmSeleccionarHorarios", "Calendarios", Via::Frame, 1, {"TraeHorarioSelect(1)"}},
      {"TfrmSeleccionarHorarios", "CalendariosSelect", Via::Frame, 9, {"TraeHorarioSelect(9)"}},
      {"TfrmSeleccionarHorarios", "PlanAsistencia", Via::Frame, 1, {"TraeHorario(1,THorario)"}},
      {"TfrmSeleccionarHorarios", "AjusteDia", Via::Form, 1, {"TraeHorario(1)"}},
      {"TfrmSeleccionarIncidencias", "AplicarIncidencias", Via::Frame, 5, {"TraeIncidencia(5)"}},
      {"TfrmSeleccionarIncidencias", "TarjetaDeAsistencia", Via::Frame, 1, {"GuardarIncidencia(1,A)", "TraeIncidencia(1)"}},
      {"TfrmSeleccionarReglas", "ReglasVacacionales", Via::Form, 2, {"TraeRegla(2)"}},
      {"TfrmSeleccionarReglas", "Expedientes", Via::Form, 2, {"TraeRegla(2)"}},
      {"TfrmSeleccionarReglas", "AsignarReglasDeVacaciones", Via::Form, 2, {"TraeRegla(2)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.opcion);
    const Member& m = member(c.list);
    for (const bool suSlot : {true, false}) {
      FakeOpener opener;
      auto list = m.create();
      EXPECT_EQ(list->windowTitle(), m.caption);
      list->Opcion = c.opcion;
      // The comparison picks the right slot when suSlot is true and the opposite one otherwise.
      // For a Form case with suSlot false, false == false holds and the opener goes into Frame,
      // where this name does not look.
      list->setOpener(suSlot == (c.via == Via::Frame) ? Via::Frame : Via::Form, &opener);
      ASSERT_TRUE(focusKey(*list, m.key, c.key));
      list->cxGridDblClick();
      EXPECT_EQ(list->result(), QDialog::Accepted);
      if (suSlot) {
        EXPECT_EQ(opener.calls, c.calls);
      } else {
        EXPECT_TRUE(opener.calls.isEmpty());
        // value(0) gives an empty string when no such line was logged, so a missing entry fails
        // the comparison instead of reading past the end.
        EXPECT_EQ(w.logLines().filter("Opcion sin referencia").value(0),
                  EmployeesWorld::stamp() + "|" + m.caption + "|Opcion sin referencia: " + c.opcion);
        // Without removing the log, the next wrong-slot run would find this line first and compare
        // its own name with it.
        QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
      }
    }
  }
  // A name none of them serves: no call, closed.
  for (const Member& m : members()) {
    FakeOpener opener;
    auto list = m.create();
    list->Opcion = "Organigrama";
    // Both slots are filled, so the absence of calls must come from the unknown name and not from
    // an empty slot.
    list->ptr_Frame = list->ptr_Form = &opener;
    list->cxGridDblClick();
    EXPECT_TRUE(opener.calls.isEmpty()) << m.className;
    EXPECT_EQ(list->result(), QDialog::Accepted);
  }
  EXPECT_TRUE(w.script.messages.empty());
}

// First refuses a calendar the group already holds, then fills slot 2, then slot 1. The slots are
// rows of the fake's data set counted from zero, so slot 2 is rows[1].
TEST_F(SchedulePickers, TheCalendarGroupRefusesARepeatAndItsFirstSlotIsThePlansSource) {
  FakeOpener opener;  // slot 1 holds calendar 4; the current slot is 2
  {
    TfrmSeleccionarCalendarios list;
    list.Opcion = "PlanAsistenciaCalendario";
    list.ptr_Frame = &opener;
    // Shown so that the later visibility check means something: after a refusal the list must
    // still be open for another choice.
    list.show();
    ASSERT_TRUE(focusKey(list, "Clave Calendario", 4));
    list.cxGridDblClick();
    EXPECT_EQ(w.script.texts(), QStringList({"Este Calendario ya esta incluido"}));
    EXPECT_EQ(opener.calendarios.posts, 0);
    EXPECT_TRUE(list.isVisible());
    // Rejected is also the value a dialog starts with, so this shows that the refused pick has not
    // accepted it.
    EXPECT_EQ(list.result(), QDialog::Rejected);
    // Another one fills the current slot only.
    ASSERT_TRUE(focusKey(list, "Clave Calendario", 2));
    list.cxGridDblClick();
    EXPECT_EQ(opener.calendarios.rows[1],
              (QVariantMap{{"ID", 2}, {"ClaveCalendario", 2}, {"DescripcionCalendario", "Calendario 2"}}));
    EXPECT_FALSE(opener.calls.contains("TraeCalendario(2)"));
    EXPECT_EQ(list.result(), QDialog::Accepted);
  }
  // In slot 1 it also becomes the plan's source.
  opener.calls.clear();
  // Takes calendar 2 out of slot 2 again, since it would otherwise count as a repeat, and then
  // moves the current row back to slot 1.
  opener.calendarios.rows[1]["ClaveCalendario"] = 0;
  opener.calendarios.current = 0;
  TfrmSeleccionarCalendarios list;
  list.Opcion = "PlanAsistenciaCalendario";
  list.ptr_Frame = &opener;
  ASSERT_TRUE(focusKey(list, "Clave Calendario", 2));
  list.cxGridDblClick();
  // The extra TraeCalendario(2) comes last, after the repeat check and the data set, and marks the
  // difference from filling slot 2.
  EXPECT_EQ(opener.calls, QStringList({"SeRepite(2)", "cdsCalendarios", "TraeCalendario(2)"}));
  EXPECT_EQ(opener.calendarios.rows[0].value("ClaveCalendario").toInt(), 2);
}

// Checks headers, key order and the texts shown for coded values, then reads a pixel of the
// painted grid, since the model alone would not show the colours.
TEST_F(SchedulePickers, TheShiftAndIncidenceListsShowTheirTypesAsTexts) {
  TfrmSeleccionarHorarios horarios;
  QStringList captions;
  for (const auto& c : horarios.cxGrid->columns()) captions << c.caption;
  EXPECT_EQ(captions,
            QStringList({"Clave Horario", "Descripción", "Tipo", "Entrada", "Salida", "Tolerancia", "Entrada Comida",
                         "Salida Comida", "Entrada Antes", "Entrada Después", "Salida Antes", "Salida Después",
                         "Entrada Comida Antes", "Entrada Comida Después", "Salida Comida Antes",
                         "Salida Comida Después", "Minutos por Trabajar", "Minutos para Comida ", "Salida Automática",
                         "Estancia Mínima", "Registro al día", "Fecha de Modificación"}));
  ASSERT_EQ(keys(horarios, "Clave Horario"), QList<int>({1, 9}));
  EXPECT_EQ(horarios.cxGrid->cellText(0, 2), "Normal");
  EXPECT_EQ(horarios.cxGrid->cellText(1, 2), "");  // a type outside 0-3
  EXPECT_EQ(horarios.cxGrid->cellText(0, 3), "08:00");
  EXPECT_EQ(horarios.cxGrid->cellText(0, 18), "No");

  TfrmSeleccionarIncidencias incidencias;
  EXPECT_EQ(keys(incidencias, "ClaveIncidencia"), QList<int>({1, 5, 100}));  // never 200
  captions.clear();
  for (const auto& c : incidencias.cxGrid->columns()) captions << c.caption;
  EXPECT_EQ(captions.mid(0, 6), QStringList({"Clave Incidencia", "Descripción Corta", "Descripción Incidencia", "Tipo",
                                             "¿Con Goce de Sueldo?", "Fecha Modificación"}));
  // Row 1 is incidence 5 of type 5, and row 2 is the lateness sanction 100 that the database
  // brings.
  EXPECT_EQ(incidencias.cxGrid->cellText(1, 3), "Vacaciones");
  EXPECT_EQ(incidencias.cxGrid->cellText(2, 3), "Sanción");

  // The short description in the type's colours, each component modulo 256.
  incidencias.resize(900, 300);
  incidencias.show();
  QTableView* view = incidencias.cxGrid->tableView();
  // Clearing the selection and moving the current cell to row 2 keeps the highlight off row 0,
  // whose own colour is sampled below.
  view->clearSelection();
  view->setCurrentIndex(view->model()->index(2, 0));
  const QRect cell = view->visualRect(view->model()->index(0, incidencias.cxGrid->columnIndex("DescripcionIncidenciaCorta")));
  ASSERT_TRUE(cell.isValid());
  const QImage shot = view->viewport()->grab().toImage();
  // Two pixels inside the top right corner, to sample the background and not the letters. Red 300
  // becomes 300 - 256 = 44, while 20 and 30 stay as they are.
  EXPECT_EQ(QColor(shot.pixel(cell.right() - 2, cell.top() + 2)), QColor(44, 20, 30));
  EXPECT_EQ(ColorDeIncidencia(255, 255, 256), QColor(255, 255, 0));
}

// Runs three searches on one window, by typed key, by description and by an unknown short
// description, and then applies the filter, so each step starts from what the one before left.
TEST_F(SchedulePickers, TheIncidenceFinderFindsByAnyBoxAndHandsOverItsKey) {
  FakeOpener opener;
  TfrmFiltrarPorIncidencia d;
  EXPECT_EQ(d.windowTitle(), "Filtrar por Incidencia");
  d.Opcion = "AplicarIncidencias";
  d.ptr_Frame = &opener;
  QStringList claves;
  for (int i = 0; i < d.cbClave->count(); ++i) claves << d.cbClave->itemText(i);
  EXPECT_EQ(claves, QStringList({"1", "5", "100"}));
  EXPECT_EQ(d.cbDescripcion->count(), 3);

  // A typed 200 and Enter: found all the same.
  d.show();
  d.cbClave->setEditText("200");
  QTest::keyClick(d.cbClave->lineEdit(), Qt::Key_Return);
  // A found value is shown after two leading spaces, while an empty label has none, so the
  // expected texts keep them.
  EXPECT_EQ(d.lblClave->text(), "  200");
  EXPECT_EQ(d.lblDescripcion->text(),
            "  " + w.value("SELECT DescripcionIncidencia FROM CatalogoIncidencias WHERE ClaveIncidencia = 200").toString());
  EXPECT_EQ(d.lblTipo->text(), "");  // type 5 has no text here
  EXPECT_EQ(d.lblConSueldo->text(), "  Si");
  EXPECT_TRUE(d.chkDias[0]->isChecked());

  // A search by description also brings the key box into line, which the hand-over at the end
  // relies on.
  d.TraeIncidencia(TfrmFiltrarPorIncidencia::PorDescripcion, "Incidencia 1");
  EXPECT_EQ(d.lblClave->text(), "  1");
  EXPECT_EQ(d.cbClave->currentText(), "1");
  EXPECT_EQ(d.lblTipo->text(), "  Justifica Día");
  EXPECT_EQ(d.pnlDescripcionCorta->color(), QColor(44, 20, 30));
  EXPECT_EQ(d.pnlDescripcionCorta->fontColor(), QColor(255, 255, 0));

  d.TraeIncidencia(TfrmFiltrarPorIncidencia::PorDescripcionCorta, "NADA");
  EXPECT_EQ(w.script.texts(), QStringList({"La Clave Corta de la Incidencia NADA no ha sido registrada"}));
  EXPECT_EQ(d.lblClave->text(), "");
  EXPECT_EQ(d.cbClave->currentText(), "1");  // the boxes keep theirs

  // The labels are empty after the failed search, yet key 1, still in the box, is what the opener
  // receives.
  QTest::mouseClick(d.btnAplicarFiltro, Qt::LeftButton);
  EXPECT_EQ(opener.calls, QStringList({"TraeIncidencia(1)"}));
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(SchedulePickers, TheTimeCardShowsAnIncidenceOnlyWhenItStoredIt) {
  FakeOpener opener;
  // Makes the fake refuse to store the incidence. The list must then skip TraeIncidencia but close
  // as accepted all the same.
  opener.guardaIncidencia = false;
  TfrmSeleccionarIncidencias list;
  list.Opcion = "TarjetaDeAsistencia";
  list.ptr_Frame = &opener;
  ASSERT_TRUE(focusKey(list, "ClaveIncidencia", 5));
  list.cxGridDblClick();
  EXPECT_EQ(opener.calls, QStringList({"GuardarIncidencia(5,A)"}));
  EXPECT_EQ(list.result(), QDialog::Accepted);
}

// Goes through the real window: its two buttons open the registered lists, a handler picks key 2
// in each, and the labels must show what came back.
TEST_F(SchedulePickers, TheEmployeeRecordsPlanAndRuleButtonsPick) {
  velora::testing::InsertEmployee(w.db(), 4, "Ana");
  RegistraVentanasEmpleados();
  RegistraVentanasAsistencia();
  TfrmExpedientes win;
  w.modal.onShow([](QDialog& d) {
    auto* list = qobject_cast<PickList*>(&d);
    // The cast to int gives both returns the same type, which the lambda's deduced return type
    // requires.
    if (!list) return int(QDialog::Rejected);
    const QString key = list->definition().keyCaption;
    for (int r = 0; r < list->cxGrid->model().count(); ++r)
      if (list->cxGrid->model().value(r, key).toInt() == 2) list->cxGrid->setFocusedRecord(r);
    list->cxGridDblClick();
    return d.result();
  });
  QTest::mouseClick(win.Plan.btnSeleccionar, Qt::LeftButton);
  QTest::mouseClick(win.Regla.btnSeleccionar, Qt::LeftButton);
  // Asserted before indexing, because a button that opened nothing would leave shown too short for
  // the lines below.
  ASSERT_EQ(w.modal.shown.size(), 2u);
  EXPECT_EQ(w.modal.shown[0].className, "TfrmSeleccionarPlanes");
  EXPECT_EQ(w.modal.shown[1].className, "TfrmSeleccionarReglas");
  EXPECT_EQ(win.Plan.lblClave->text(), "2");
  EXPECT_EQ(win.Regla.lblClave->text(), "2");
  EXPECT_EQ(win.Regla.lblDescripcion->text(), "Ley");
  EXPECT_TRUE(w.script.messages.empty()) << w.script.texts().join("; ").toStdString();
}

}  // namespace
