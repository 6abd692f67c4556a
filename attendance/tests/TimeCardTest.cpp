// The time card: its day (plan rows crossed with day rows), overtime, the
// slot-"A" incidence and the printed card, through the local server.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/TarjetaDatos.h"
#include "attendance/TarjetaDeAsistencia.h"
#include "core/MainVelora.h"
#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/report/Exports.h"
#include "platform/widgets/DateEdit.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"
#include "testing/report/ReportKit.h"

namespace {

using namespace velora::testing;
using velora::attendance::EmparejaDia;
using velora::attendance::FilaAsistenciaDia;
using velora::attendance::FilaPlanDia;

// Only the shift key is set and the other fields keep their defaults, so the pairing cases below
// turn on the shift alone.
FilaPlanDia planDe(int horario) {
  FilaPlanDia p;
  p.ClaveHorario = horario;
  return p;
}
// The number tells the rows apart in the expected pairs. It must not be 0, which stands there for
// a plan row without a day row.
FilaAsistenciaDia filaDe(int horario, int numero) {
  FilaAsistenciaDia a;
  a.ClaveHorario = horario;
  a.NumAsistencia = numero;
  return a;
}

// The lines follow the order of the plan, not of the day rows: rows 20 and 10 come in as shifts 2
// and 1 and leave as {1, 10}, {2, 20}. A plan row repeats for each day row of its shift. A day row
// of a shift outside the plan falls to the first plan row, so shift 9 gives {1, 90} and plan row 2
// stays without one.
TEST(TimeCardDay, EachDayRowGoesWithThePlanRowOfItsShift) {
  const QDate d(2024, 5, 20);
  const struct {
    const char* name;
    std::vector<FilaPlanDia> plan;
    std::vector<FilaAsistenciaDia> filas;
    std::vector<std::pair<int, int>> lineas;  // plan shift, day row number (0: none)
  } cases[] = {
      {"two shifts, two rows: two lines", {planDe(1), planDe(2)}, {filaDe(2, 20), filaDe(1, 10)}, {{1, 10}, {2, 20}}},
      {"a row of another shift goes with the first plan row", {planDe(1), planDe(2)}, {filaDe(9, 90)},
       {{1, 90}, {2, 0}}},
      {"a plan row alone", {planDe(1)}, {}, {{1, 0}}},
      {"two rows of one shift", {planDe(1)}, {filaDe(1, 10), filaDe(1, 11)}, {{1, 10}, {1, 11}}},
      {"no plan row: nothing, whatever rows exist", {}, {filaDe(1, 10)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int, int>> got;
    // A line always comes from a plan row, so its plan is read unchecked, while its day row may be
    // absent and is tested first.
    for (const auto& l : EmparejaDia(d, c.plan, c.filas))
      got.push_back({l.plan->ClaveHorario, l.asistencia ? l.asistencia->NumAsistencia : 0});
    EXPECT_EQ(got, c.lineas);
  }
}

// The database world is declared before the fixture that takes its connection, because members are
// built in the order of declaration and destroyed in reverse.
class TimeCard : public ::testing::Test {
 protected:
  // SetUp runs once all members are built, so it can use the Monday although that is declared
  // last.
  void SetUp() override { AttendanceFixture::standard(f, lunes); }
  // A day row of employee 1 on the date, shift 1, with its overtime minutes.
  void dia(const QDate& d, int extra, int horario = 1) {
    DayRowSpec r(1, d, horario);
    r.registroEntrada = QTime(8, 0);
    r.registroSalida = QTime(17, 0);
    // The overtime is stored as given and not worked out from the two times above, so the same
    // 08:00 to 17:00 day can carry 90, 0 or -30 minutes.
    r.tiempoExtra = extra;
    f.dayRow(r);
  }
  // This writes to Checadas and adds no Asistencia row itself, which lets a test have punches on a
  // day that has neither plan nor day row.
  void rawPunch(const QDateTime& when) {
    f.exec("INSERT INTO Checadas (NumChecada, ID, Fecha) VALUES (GEN_ID(NumChecada, 1), 1, ?)", {when});
  }
  // The range takes in the whole day whatever time Fecha holds: for the Monday, from 2024-05-20 up
  // to but not including 2024-05-21. An empty column reads as 0, just like a stored 0.
  int autorizado(const QDate& d) {
    return w.value(QString("SELECT TiempoExtraAutorizado FROM Asistencia WHERE ClaveEmpleado = 1 AND "
                           "Fecha >= '%1' AND Fecha < '%2'")
                       .arg(d.toString(Qt::ISODate), d.addDays(1).toString(Qt::ISODate)))
        .toInt();
  }

  EmployeesWorld w;
  AttendanceFixture f{w.db()};
  const QDate lunes{2024, 5, 20};  // the program's today
};

TEST_F(TimeCard, ADayWithoutPlanRowStillListsItsPunches) {
  const QDate fuera = lunes.addDays(10);
  // Five punches, from 28 May to 1 June. The outer two lie beyond the three days the card lists,
  // so they would show a range that is too wide.
  for (int d : {-2, -1, 0, 1, 2}) rawPunch(QDateTime(fuera.addDays(d), QTime(9, 0), Qt::UTC));
  TfrmTarjetaDeAsistencia win;
  win.TraeEmpleado(1);
  // Today does have a plan, so the text expected after the date changes can only come from the new
  // date.
  EXPECT_EQ(win.lblTipo->text(), "Normal");
  win.dtFecha->setDate(fuera);
  EXPECT_EQ(win.lblTipo->text(), "Sin Plan de Asistencia");
  EXPECT_TRUE(win.lblEntradaPlan->text().isEmpty());
  EXPECT_EQ(win.cxGridChecadas->model().count(), 3);  // the day before, the day, the day after
  // The test does not show the window, so isVisible would be false for any of its buttons.
  // isHidden reads the button's own state.
  EXPECT_TRUE(win.btnSiguiente->isHidden());
  // No overtime to authorise on such a day: said so, and the edit reset.
  win.teTiempoExtraAutorizado->setTime(QTime(1, 0));
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(w.script.texts().back(), QString::fromUtf8("El tiempo extra autorizado no es válido"));
  EXPECT_EQ(win.teTiempoExtraAutorizado->time(), QTime(0, 0));

  // An unknown key also clears the employee loaded before, so the card does not go on showing
  // employee 1 under a failed search.
  win.TraeEmpleado(77);
  EXPECT_EQ(w.script.texts().back(), "La clave de Empleado 77 no ha sido registrada");
  EXPECT_TRUE(win.lblClaveEmpleado->text().isEmpty());
}

TEST_F(TimeCard, TwoShiftsWithTwoRowsGiveTwoLines) {
  f.planDays(1, lunes.addDays(1), lunes.addDays(1), 2);  // the night shift too on Tuesday
  dia(lunes.addDays(1), 0, 1);
  DayRowSpec noche(1, lunes.addDays(1), 2);
  // The exit is earlier than the entry because the shift runs past midnight.
  noche.entrada = QTime(22, 0), noche.salida = QTime(6, 0);
  f.dayRow(noche);
  TfrmTarjetaDeAsistencia win;
  win.TraeEmpleado(1);
  win.dtFecha->setDate(lunes.addDays(1));
  // This stops the test on a wrong count, since the second line is read by index further down.
  ASSERT_EQ(win.lineas().size(), 2u);
  EXPECT_FALSE(win.btnSiguiente->isHidden());
  EXPECT_EQ(win.lblEntradaPlan->text(), "08:00");
  EXPECT_EQ(win.lblEntrada->text(), "08:00");
  // The card opens on the first line, shift 1, and the button moves it to the second without a new
  // load.
  QTest::mouseClick(win.btnSiguiente, Qt::LeftButton);
  EXPECT_EQ(win.lblEntradaPlan->text(), "22:00");
  EXPECT_EQ(win.lineas()[1].plan->ClaveHorario, 2);
}

// A request above the day's overtime is cut to it, not refused: 03:00 asked on a day of 90 minutes
// stores 90 and shows 01:30. A day with zero or negative overtime has nothing to authorise, so
// there the request is refused and 0 stays stored.
TEST_F(TimeCard, OvertimeIsAuthorizedUpToTheDaysOwn) {
  dia(lunes, 90);
  dia(lunes.addDays(1), 0);
  dia(lunes.addDays(2), -30);
  TfrmTarjetaDeAsistencia win;
  win.TraeEmpleado(1);
  EXPECT_EQ(win.lblTiempoExtra->text(), "01:30");
  win.teTiempoExtraAutorizado->setTime(QTime(3, 0));
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(autorizado(lunes), 90);
  EXPECT_EQ(win.teTiempoExtraAutorizado->time(), QTime(1, 30));
  // Tuesday has 0 minutes and Wednesday -30, the two sides of the limit at which nothing can be
  // authorised.
  for (int d : {1, 2}) {
    win.dtFecha->setDate(lunes.addDays(d));
    win.teTiempoExtraAutorizado->setTime(QTime(1, 0));
    QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
    EXPECT_EQ(w.script.texts().back(), "El tiempo extra autorizado no es válido");
    EXPECT_EQ(win.teTiempoExtraAutorizado->time(), QTime(0, 0));
    EXPECT_EQ(autorizado(lunes.addDays(d)), 0);
  }
  // A failed write is logged and said, and the reload shows what is stored.
  win.dtFecha->setDate(lunes);
  // Half an hour is within the 90 minutes, so only the failing write can keep it from being
  // stored.
  win.teTiempoExtraAutorizado->setTime(QTime(0, 30));
  // The failure is set up after the date change and just before the click, so that it meets the
  // save and no earlier step.
  w.env.failNextWrite("Asistencia");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(w.script.texts().back(),
            QString::fromUtf8("Error al actualizar el Tiempo Extra Autorizado, consulte la bitácora"));
  // The 90 comes from the first save of this test, and the edit goes back from 00:30 to match it.
  EXPECT_EQ(autorizado(lunes), 90);
  EXPECT_EQ(win.teTiempoExtraAutorizado->time(), QTime(1, 30));
  EXPECT_TRUE(w.logLines().join('\n').contains("|Tarjeta de Asistencia|Error actualizar el Tiempo Extra Autorizado|"));
}

TEST_F(TimeCard, ARefusedIncidenceKeepsTheOneTheDayHeld) {
  f.incidenceType({10, 0, "Permiso", "P"}).incidenceType({11, 0, "Falta", "F"});
  f.incidence(1, at(lunes, 0, 0), "A", 11);
  // Declared before the window, which is given its address, so that it is destroyed after the
  // window.
  RecordingLimitCheck check;
  check.otherwise.Valida = false;
  TfrmTarjetaDeAsistencia win;
  win.setLimitCheck(&check);
  // With no employee loaded the call ends at the missing selection and reports that, not the rule.
  EXPECT_FALSE(win.GuardarIncidencia(10, "A"));
  EXPECT_EQ(w.script.texts().back(), "Seleccione un Empleado");
  win.TraeEmpleado(1);
  // The key is padded on the left: 11 shows as two spaces and the number.
  EXPECT_EQ(win.lblClaveIncidencia->text(), "  11");
  EXPECT_FALSE(win.GuardarIncidencia(10, "A"));
  EXPECT_TRUE(w.script.texts().back().startsWith(
      "Error al añadir la Incidencia, regla no válida. Clave Incidencia: 10 al Empleado: 1 con Fecha: "));
  // The old incidence is still the only row, so a refusal must not cost the day what it held.
  EXPECT_EQ(w.rows("SELECT ClaveIncidencia FROM Incidencias WHERE ClaveEmpleado = 1"), (QList<QVariantList>{{11}}));
  check.otherwise.Valida = true;
  EXPECT_TRUE(win.GuardarIncidencia(10, "A"));
  // One row is left, so the accepted incidence took the place of 11 in the slot. The cast lets the
  // percentage compare with a plain integer whatever the column's numeric type.
  EXPECT_EQ(w.rows("SELECT ClaveIncidencia, CAST(PorCienFalta AS INTEGER) FROM Incidencias WHERE ClaveEmpleado = 1"),
            (QList<QVariantList>{{10, 100}}));
  QTest::mouseClick(win.btnSuprimirIncidencia, Qt::LeftButton);
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Incidencias").toInt(), 0);
  EXPECT_TRUE(win.lblClaveIncidencia->text().isEmpty());
}

TEST_F(TimeCard, TheCardPrintsTheDayAndUsesAStoredLayout) {
  EmployeeSpec e;
  // A long key is easy to tell apart in the text of the printed page, where a 1 could come from
  // any date or time.
  e.clave = 4321, e.nombre = "Rosa", e.apellidoPaterno = "Luna", e.apellidoMaterno = "Sol";
  f.employee(e);
  DayRowSpec r(4321, lunes, 1);
  r.registroEntrada = QTime(7, 40);
  r.registroSalida = QTime(17, 0);
  f.dayRow(r);
  report::ReportScript rs;
  TfrmTarjetaDeAsistencia win;
  EXPECT_FALSE(win.menuReportes()->imprimir(1));
  EXPECT_EQ(w.script.texts().back(), "Seleccione un Empleado");
  win.TraeEmpleado(4321);

  QTemporaryDir dir;
  QString texto;
  // This runs in place of the modal dialog at each print. It prepares the report anew every time,
  // so the second print picks up the layout stored in between.
  rs.onModal = [&](QDialog&) {
    QString error;
    auto prepared = win.reporte(false)->prepare(&error);
    EXPECT_TRUE(prepared) << error.toStdString();
    // The checks here are EXPECT, because a googletest ASSERT returns without a value and cannot
    // be used in a lambda that returns an int.
    if (prepared) {
      EXPECT_TRUE(velora::report::exportReport(*prepared, velora::report::ExportFormat::Pdf, dir.path() + "/t.pdf",
                                               &error))
          << error.toStdString();
      texto = report::pdfText(dir.path() + "/t.pdf");
    }
    return 0;
  };
  ASSERT_TRUE(win.menuReportes()->imprimir(1));
  EXPECT_TRUE(texto.contains("Tarjeta de Asistencia")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("4321"));
  EXPECT_TRUE(texto.contains("Rosa Luna Sol"));
  // An entry before the planned one without overtime before prints as planned.
  EXPECT_FALSE(texto.contains("07:40"));
  // Printing must leave no layout or temporary file behind in the program folder.
  EXPECT_TRUE(QDir(velora::programFolder()).entryList({"*.fr3", "Temp*"}).isEmpty());

  // A layout stored under -28 is the one printed.
  QFile builtin(":/reports/TarjetaDeAsistenciaSinFoto.vrl");
  ASSERT_TRUE(builtin.open(QIODevice::ReadOnly));
  QByteArray otro = builtin.readAll();
  // The changed text marks the stored layout: only a print that used it can contain these words.
  otro.replace("Velora 2.0", "Tarjeta guardada");
  QFile guardado(dir.path() + "/guardado.vrl");
  ASSERT_TRUE(guardado.open(QIODevice::WriteOnly));
  guardado.write(otro);
  // Closing writes out the buffered bytes before the file is read by name.
  guardado.close();
  ASSERT_TRUE(frmMainVelora->ActualizaReporte(-28, guardado.fileName()));
  // Cleared so that the text of the first print cannot be taken for that of the second.
  texto.clear();
  ASSERT_TRUE(win.menuReportes()->imprimir(1));
  EXPECT_TRUE(texto.contains("Tarjeta guardada")) << texto.toStdString();
}

}  // namespace
