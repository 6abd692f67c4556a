// Every window that edits a record asks before typing not saved is lost:
// closed (its tab's button, Escape, the program's end) or made to load
// another record, it asks "¿Desea guardar los cambios?"; Sí saves, No drops
// the changes, Cancelar stays. Tried over the editing windows of the
// program, each with one field a clerk changes.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "attendance/Calendarios.h"
#include "attendance/Horarios.h"
#include "attendance/PlanAsistencia.h"
#include "attendance/ReglasVacacionales.h"
#include "attendance/TarjetaDeAsistencia.h"
#include "core/Empresa.h"
#include "core/MainVelora.h"
#include "core/UsuariosSistema.h"
#include "employees/DatosPersonales.h"
#include "employees/Expedientes.h"
#include "employees/HistoriaLaboral.h"
#include "employees/Puestos.h"
#include "employees/Registro.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/UnsavedChanges.h"
#include "terminals/Terminales.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeeBuilder.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

const QDate kLunes(2024, 5, 20);  // the world's today

// One editing window: how it opens with a record loaded, the change a clerk
// makes, the stored value that change is about, and how another record is
// loaded over it. A window whose save needs more than the change (a new
// system user needs a login and a password) cannot save it.
struct Ventana {
  const char* nombre;
  // Gives a window the caller owns: a test either lets close() destroy it or deletes it itself.
  std::function<QWidget*()> abre;
  std::function<void(QWidget*)> cambia;
  QString consulta;  // the stored value
  QString cambiado;  // what the change stores
  std::function<void(QWidget*)> otra;  // loads another record; null: none
  // False leaves out the answer Sí for this window; Cancelar and No are still tried.
  bool guarda = true;
};

// Runs the editing windows through the same checks over one seeded database. SetUp must store a
// first and a second record for each window that can change records, because the table from
// ventanas() names them by key or by grid position.
class UnsavedChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.main->ConnectDB());
    AttendanceFixture::standard(f, kLunes);
    velora::testing::InsertEmployee(w.db(), 2, "Berta");
    velora::testing::InsertCatalogues(w.db());
    velora::testing::InsertRule(w.db(), 3, "Otra regla", {{1, 6}});
    f.calendar(1, {{1, 1}, {2, 1}}).calendar(2, {{1, 1}});
    f.planDays(2, kLunes, kLunes, 1);  // plan 2 comes with the catalogues
    // Gives employee 1 a stored day with 120 minutes of overtime; the attendance card's edit then
    // authorises 1:00 of it, stored as 60.
    velora::testing::DayRowSpec dia(1, kLunes);
    dia.tiempoExtra = 120;
    f.dayRow(dia);
    f.exec("INSERT INTO Terminales (Estacion, Descripcion, IP) VALUES (1, 'Entrada', '127.0.0.1')");
    f.exec("INSERT INTO Terminales (Estacion, Descripcion, IP) VALUES (2, 'Salida', '127.0.0.2')");
  }

  // A NULL comes out as empty text, which is why the last test compares an unset Referencia with
  // "".
  QString stored(const QString& sql) { return w.value(sql).toString(); }
  // The questions asked since the last call.
  int preguntas() {
    // Counts over the whole message list and does not clear it, so the number grows until a test
    // empties the list: the last test reads 1 after Escape and 2 after the program's close.
    int n = 0;
    for (const auto& m : w.script.messages) n += m.text == velora::ui::UnsavedChanges::question() ? 1 : 0;
    return n;
  }

  // The table that the first two tests walk. Each call builds it anew, and nothing is opened until
  // a test calls abre, so one entry can be opened several times with a fresh window each time.
  std::vector<Ventana> ventanas() {
    // Makes an edit that finds a line edit by its object name and sets its text. The lambda keeps
    // the two pointers, not copies, so the arguments have to outlive the table, as string literals
    // do.
    const auto texto = [](const char* nombre, const char* valor) {
      return [nombre, valor](QWidget* v) {
        auto* e = v->findChild<QLineEdit*>(QString::fromLatin1(nombre));
        // A failed ASSERT leaves just this lambda; the calling test goes on without the edit.
        ASSERT_NE(e, nullptr) << nombre;
        e->setText(QString::fromUtf8(valor));
      };
    };
    return {
        {"Empleados",
         [] {
           auto* v = new TfrmExpedientes;
           v->TraeEmpleado(1);
           return v;
         },
         texto("edReferencia", "REF-9"), "SELECT Referencia FROM Empleados WHERE ClaveEmpleado = 1", "REF-9",
         [](QWidget* v) { static_cast<TfrmExpedientes*>(v)->TraeEmpleado(2); }},
        {"Datos Personales",
         [] {
           auto* v = new TfrmDatosPersonales;
           v->TraeEmpleado(1);
           return v;
         },
         texto("edMunicipioNacimiento", "Tlalpan"),
         "SELECT MunicipioNacimiento FROM DatosPersonales WHERE ClaveEmpleado = 1", "Tlalpan",
         [](QWidget* v) { static_cast<TfrmDatosPersonales*>(v)->TraeEmpleado(2); }},
        {"Historia Laboral",
         [] {
           auto* v = new TfrmHistoriaLaboral;
           v->TraeEmpleado(1);
           return v;
         },
         [](QWidget* v) {
           // The history is edited in a grid, so the change goes to the model: record 0, with the
           // column looked up by field name. The query expects that record to be stored with ID =
           // 1.
           velora::grid::GridModel& m = static_cast<TfrmHistoriaLaboral*>(v)->cxGrid->model();
           m.setValue(0, m.fieldIndex("Empresa"), "Acme");
         },
         "SELECT Empresa FROM HistoriaLaboral WHERE ClaveEmpleado = 1 AND ID = 1", "Acme",
         [](QWidget* v) { static_cast<TfrmHistoriaLaboral*>(v)->TraeEmpleado(2); }},
        {"Puestos", [] { return new TfraPuestos; }, texto("edDescripcion", "Chofer"),
         "SELECT DescripcionPuesto FROM Puestos WHERE ClavePuesto = 2", "Chofer",
         [](QWidget* v) { static_cast<TfraPuestos*>(v)->cxGrid->setFocusedRecord(1); }},
        {"Horarios", [] { return new TfraHorarios; }, texto("edDescripcion", "Matutino"),
         "SELECT DescripcionHorario FROM Horarios WHERE ClaveHorario = 1", "Matutino",
         [](QWidget* v) { static_cast<TfraHorarios*>(v)->cxGrid->setFocusedRecord(1); }},
        {"Calendarios",
         [] {
           auto* v = new TfraCalendarios;
           v->TraeCalendario(1);
           return v;
         },
         texto("edDescripcion", "Semana corta"),
         "SELECT DescripcionCalendario FROM CalendarioMaestro WHERE ClaveCalendario = 1", "Semana corta",
         [](QWidget* v) { static_cast<TfraCalendarios*>(v)->TraeCalendario(2); }},
        {"Plan de Asistencia",
         [] {
           auto* v = new TfraPlanAsistencia;
           v->TraePlan(1);
           return v;
         },
         texto("edDescripcion", "Plan oficina"), "SELECT DescripcionPlan FROM PlanAsistenciaMaestro WHERE ClavePlan = 1",
         "Plan oficina", [](QWidget* v) { static_cast<TfraPlanAsistencia*>(v)->TraePlan(2); }},
        {"Reglas de Vacaciones",
         [] {
           auto* v = new TfrmReglasVacacionales;
           v->TraeRegla(2);
           return v;
         },
         texto("edDescripcion", "Ley 2023"), "SELECT DescripcionRegla FROM ReglaVacacionalMaestro WHERE ClaveRegla = 2",
         "Ley 2023", [](QWidget* v) { static_cast<TfrmReglasVacacionales*>(v)->TraeRegla(3); }},
        {"Empresa", [] { return new TfrmEmpresa; }, texto("edRFC", "AAA010101AAA"),
         "SELECT RFC FROM Empresa WHERE ID = 1", "AAA010101AAA", nullptr},
        {"Usuarios del Sistema",
         [] {
           auto* v = new TfrmUsuariosSistema;
           // A new user has no stored row to compare with, so the query counts rows named Carla: 0
           // before, and still 0 after Cancelar and No.
           v->btnNuevoClick();
           return v;
         },
         texto("edNombre", "Carla"), "SELECT COUNT(*) FROM UsuariosSistema WHERE Nombre = 'Carla'", "1", nullptr,
         false},
        {"Terminales", [] { return new TfraTerminales; }, texto("edDescripcion", "Comedor"),
         "SELECT Descripcion FROM Terminales WHERE Estacion = 1", "Comedor",
         [](QWidget* v) { static_cast<TfraTerminales*>(v)->cxGrid->setFocusedRecord(1); }},
        {"Tarjeta de Asistencia",
         [] {
           auto* v = new TfrmTarjetaDeAsistencia;
           // The other record for this card is another day and not another employee: otra moves
           // dtFecha to the day after kLunes.
           v->TraeEmpleado(1);
           return v;
         },
         [](QWidget* v) { static_cast<TfrmTarjetaDeAsistencia*>(v)->teTiempoExtraAutorizado->setTime(QTime(1, 0)); },
         "SELECT TiempoExtraAutorizado FROM Asistencia WHERE ClaveEmpleado = 1", "60",
         [](QWidget* v) { static_cast<TfrmTarjetaDeAsistencia*>(v)->dtFecha->setDate(kLunes.addDays(1)); }},
    };
  }

  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

// Closing: untouched, no question; changed, Cancelar stays with the typing,
// No drops it, Sí stores it.
TEST_F(UnsavedChanges, ClosingAWindowWithChangesAsksFirst) {
  for (const Ventana& v : ventanas()) {
    SCOPED_TRACE(v.nombre);
    // Read before any change; it stays valid for Cancelar and No because Sí, the one answer that
    // stores something, comes last in the loop below.
    const QString antes = stored(v.consulta);
    // Were both values equal, dropping and saving could not be told apart.
    ASSERT_NE(antes, v.cambiado);
    {
      // The QPointer turns null when the window is destroyed, which is how the test sees that
      // closing also deletes it.
      QPointer<QWidget> win = v.abre();
      w.script.messages.clear();
      EXPECT_TRUE(win->close());
      EXPECT_EQ(preguntas(), 0) << "untouched";
      // The deletion is only posted by close(), and no event loop runs here to deliver it, so it
      // is sent at once.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(win.isNull());
    }
    for (const QMessageBox::StandardButton respuesta : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes}) {
      if (respuesta == QMessageBox::Yes && !v.guarda) continue;
      QPointer<QWidget> win = v.abre();
      v.cambia(win);
      w.script.messages.clear();
      w.script.answer(respuesta);
      const bool cerrada = win->close();
      ASSERT_FALSE(w.script.messages.empty());
      const auto& pregunta = w.script.messages.front();
      EXPECT_EQ(pregunta.text, "¿Desea guardar los cambios?");
      EXPECT_EQ(pregunta.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      EXPECT_EQ(pregunta.caption, "Velora");
      EXPECT_EQ(cerrada, respuesta != QMessageBox::Cancel) << respuesta;
      EXPECT_EQ(stored(v.consulta), respuesta == QMessageBox::Yes ? v.cambiado : antes) << respuesta;
      if (cerrada) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(win.isNull());
      } else {
        // Still asks: the typing is kept.
        w.script.answer(QMessageBox::Cancel);
        EXPECT_FALSE(win->close());
        // The window refused to close, so it has to be destroyed by hand; deleting sends no close
        // event and hence asks nothing.
        delete win;
      }
    }
  }
}

// Loading another record over changes asks the same; Cancelar keeps the
// record shown with its typing, No loads the other one.
TEST_F(UnsavedChanges, LoadingAnotherRecordOverChangesAsksFirst) {
  for (const Ventana& v : ventanas()) {
    if (!v.otra) continue;
    SCOPED_TRACE(v.nombre);
    // Nothing closes the window in this test, so the pointer destroys it at the end of each pass,
    // or earlier when an ASSERT leaves the test.
    std::unique_ptr<QWidget> win(v.abre());
    v.cambia(win.get());
    auto* cambios = win->findChild<velora::ui::UnsavedChanges*>();
    ASSERT_NE(cambios, nullptr);
    ASSERT_TRUE(cambios->isModified());
    w.script.messages.clear();
    w.script.answer(QMessageBox::Cancel);
    v.otra(win.get());
    // Exactly one: a load refused with Cancelar must not bring up the question a second time while
    // the window stays on its record.
    EXPECT_EQ(preguntas(), 1);
    EXPECT_TRUE(cambios->isModified()) << "Cancelar keeps the typing";
    w.script.messages.clear();
    w.script.answer(QMessageBox::No);
    v.otra(win.get());
    EXPECT_EQ(preguntas(), 1);
    // Values written by the loading itself must not count as typing, or the window would ask again
    // with nothing changed.
    EXPECT_FALSE(cambios->isModified()) << "the other record, as stored";
  }
}

// In the program: Escape on a tab and the close of the whole program ask as
// well; Cancelar keeps both.
TEST_F(UnsavedChanges, EscapeOnTheTabAndTheProgramsEndAsk) {
  RegistraVentanasEmpleados();
  w.main->show();
  QAction* registro = w.main->accion(QStringLiteral("btnRegistroEmpleadosClick"));
  ASSERT_NE(registro, nullptr);
  registro->trigger();
  auto* win = qobject_cast<TfrmExpedientes*>(w.main->ventana(QStringLiteral("TfrmExpedientes")));
  ASSERT_NE(win, nullptr);
  win->TraeEmpleado(1);
  win->edReferencia->setText("REF-9");
  w.script.messages.clear();
  w.script.answer(QMessageBox::Cancel);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent to the field and not to the window: a key that the field ignores travels up through its
  // parents, as when a clerk presses Escape while typing.
  QApplication::sendEvent(win->edReferencia, &escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(preguntas(), 1);
  EXPECT_EQ(w.main->ventanasAbiertas(), 1);
  w.script.answer(QMessageBox::Cancel);
  EXPECT_FALSE(w.main->close());
  EXPECT_EQ(preguntas(), 2);
  EXPECT_EQ(w.main->ventanasAbiertas(), 1);
  w.script.answer(QMessageBox::No);
  QApplication::sendEvent(win->edReferencia, &escape);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  // Handling events can post further deletions, so these are delivered once more afterwards.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w.main->ventanasAbiertas(), 0);
  // The typed REF-9 was dropped by No, so Referencia is as empty as when the test began.
  EXPECT_EQ(stored("SELECT Referencia FROM Empleados WHERE ClaveEmpleado = 1"), "");
}

}  // namespace
