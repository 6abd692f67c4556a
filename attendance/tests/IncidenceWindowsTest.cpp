// The incidence catalogue and the window that applies incidences, on a real
// database through the local server. Runs in a zone whose clocks jump at
// midnight, so a day's 00:00 must not move with them.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <tuple>

#include "attendance/AplicarIncidencias.h"
#include "attendance/DatosNomina.h"
#include "attendance/ListaEmpleados.h"
#include "attendance/CatalogoIncidencias.h"
#include "attendance/ReglasIncidencia.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/Sesion.h"
#include "core/UsuariosSistemaDatos.h"
#include "platform/Clock.h"
#include "platform/ColorPanel.h"
#include "platform/Formato.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/DateEdit.h"
#include "testing/CoreFixtures.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;
using velora::testing::IncidenceTypeSpec;
using velora::ui::Icon;

// The window under test is a local of each test and is destroyed before the fixture's world, which
// it relies on for its database and its scripted boxes.
class IncidenceCatalogue : public ::testing::Test {
 protected:
  // Looks at the latest box only, so call it right after the action it belongs to. The assertion
  // guards back() on an empty list; when it fails it leaves this helper, not the calling test.
  void expectMessage(const QString& text, Icon icon) {
    ASSERT_FALSE(w.script.messages.empty());
    EXPECT_EQ(w.script.messages.back().text, text);
    EXPECT_EQ(w.script.messages.back().caption, "Velora");
    EXPECT_EQ(w.script.messages.back().icon, icon);
  }
  // One single-value row per key in ascending order, so a test can compare the whole catalogue
  // with a literal such as {{100}, {200}}.
  QList<QVariantList> keys() { return w.rows("SELECT ClaveIncidencia FROM CatalogoIncidencias ORDER BY 1"); }
  EmployeesWorld w;
};

// The proposal is one above the highest stored key: 201 after the seeded 200, and 1 in an empty
// table. The inner block closes the first window before the table is emptied beneath it.
TEST_F(IncidenceCatalogue, NewProposesTheNextKeyAndTheReservedKeysAreRefused) {
  {
    TfraCatalogoIncidencias win;
    QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
    EXPECT_EQ(win.edClave->value(), 201);  // after the seeded 100 and 200
    EXPECT_EQ(w.status(), "Editando nuevo registro");
    // 100 and 200 typed over the proposal, and 200 shown: neither saved nor deleted.
    for (int clave : {100, 200}) {
      // Typing the key over the proposal leaves the window in its new-record state, so the refusal
      // must look at the key itself and not only at how the record was opened.
      win.edClave->setValue(clave);
      win.edDescripcion->setText("Mía");
      QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
      expectMessage("Esta incidencia es de uso interno y no puede ser modificada", Icon::Information);
      QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
      expectMessage("Esta incidencia es de uso interno y no puede ser suprimida", Icon::Information);
    }
    // Now the reserved type is loaded as a stored record, the other road to Guardar.
    win.BuscaReg(200);
    EXPECT_EQ(win.lblClave->text(), "200");
    QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
    expectMessage("Esta incidencia es de uso interno y no puede ser modificada", Icon::Information);
    EXPECT_EQ(w.value("SELECT DescripcionIncidencia FROM CatalogoIncidencias WHERE ClaveIncidencia = 200").toString(),
              win.edDescripcion->text());
    // A key below 1 is never a new type.
    QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
    // Nuevo has just been pressed, yet the answer is the one that asks for it: the key decides
    // whether this counts as a new type.
    win.edClave->setValue(-1);
    win.edDescripcion->setText("Negativa");
    QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
    expectMessage("Para registrar una nueva Incidencia oprima el botón Nuevo", Icon::Information);
  }
  // After all the refused saves and deletes the table holds just the two seeded keys.
  EXPECT_EQ(keys(), (QList<QVariantList>{{100}, {200}}));
  w.exec("DELETE FROM CatalogoIncidencias");
  // A second window is opened because the proposal has to come from the table as it is now, empty.
  TfraCatalogoIncidencias vacio;
  QTest::mouseClick(vacio.btnNuevo, Qt::LeftButton);
  EXPECT_EQ(vacio.edClave->value(), 1);
}

// Guardar decides between insert and update by whether the key is already stored, not by whether
// Nuevo was pressed. The second half relies on that.
TEST_F(IncidenceCatalogue, ASaveStoresEveryFieldAndATypedExistingKeyUpdates) {
  TfraCatalogoIncidencias win;
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  win.edDescripcion->setText("Permiso");
  win.edDescripcionCorta->setText("PER");
  win.cbTipo->setCurrentIndex(3);
  win.chkConGoceDeSueldo->setChecked(true);
  win.seMaxAnual->setValue(5);
  win.seMaxSemanal->setValue(2);
  win.seMaxConsecutivos->setValue(3);
  // The list has one item per weekday. With the seven boxes cleared, the sum of the seven day
  // columns read below must be 0.
  for (int i = 0; i < 7; ++i) win.clbDias->item(i)->setCheckState(Qt::Unchecked);
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(w.status(), "Se actualizarón los datos");
  // The monthly limit was never set in the window and must be stored as 0. The other numbers are 5
  // a year, 2 a week and 3 in a row.
  EXPECT_EQ(w.rows("SELECT DescripcionIncidencia, DescripcionIncidenciaCorta, Tipo, ConGoceDeSueldo, MaxAnual, "
                   "MaxMensual, MaxSemanal, MaxConsecutivos, AplicaLunes + AplicaMartes + AplicaMiercoles + "
                   "AplicaJueves + AplicaViernes + AplicaSabado + AplicaDomingo FROM CatalogoIncidencias "
                   "WHERE ClaveIncidencia = 201"),
            (QList<QVariantList>{{"Permiso", "PER", 3, 1, 5, 0, 2, 3, 0}}));
  // No weekday left: the limit check refuses it on any date.
  velora::testing::DialogScript script;
  // 4 March 2024 is a Monday, so adding 0 to 6 days asks once about each weekday.
  for (int d = 0; d < 7; ++d)
    EXPECT_EQ(velora::attendance::ReglasIncidencia(w.db())
                  .ReglasValidas(FechaSinZona(QDate(2024, 3, 4).addDays(d), {}), 201, 1)
                  .Tipo,
              "Permitidos");

  // The proposal typed over with a stored key changes that type.
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  // Without this the save would go to a freshly proposed key. The list of keys, still three long,
  // shows that no fourth type was added.
  win.edClave->setValue(201);
  win.edDescripcion->setText("Permiso con goce");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(keys(), (QList<QVariantList>{{100}, {200}, {201}}));
  EXPECT_EQ(w.value("SELECT DescripcionIncidencia FROM CatalogoIncidencias WHERE ClaveIncidencia = 201").toString(),
            "Permiso con goce");
  // Row 2 is the third key, 201. The test never refreshes the grid itself, so the save has to have
  // done it.
  EXPECT_EQ(win.cxGrid->model().value(2, 1).toString(), "Permiso con goce");
}

// For a stored type the colour is written as soon as the dialog closes. A new type has no row to
// write to yet, so its colour waits in the window until Guardar inserts it.
TEST_F(IncidenceCatalogue, AStoredTypeTakesAColourAtOnceANewOneOnlyWithGuardar) {
  AttendanceFixture(w.db()).incidenceType({10, 0, "Falta", "F"});
  TfraCatalogoIncidencias win;
  ASSERT_TRUE(win.BuscaReg(10));
  // The answer is prepared before the click, because a modal dialog holds the click until it is
  // closed. The first colour is the background and the second the font.
  velora::testing::AnswerColorDialog(w.modal, QColor(0x99, 0x66, 0x33), QColor(0x10, 0x20, 0x30));
  QTest::mouseClick(win.pnlColor, Qt::LeftButton);
  EXPECT_EQ(w.rows("SELECT Red, Green, Blue, FontRed, FontGreen, FontBlue FROM CatalogoIncidencias "
                   "WHERE ClaveIncidencia = 10"),
            (QList<QVariantList>{{0x99, 0x66, 0x33, 0x10, 0x20, 0x30}}));
  // Writing the colour must leave the grid on the type that was being edited.
  EXPECT_EQ(win.cxGrid->model().value(win.cxGrid->focusedRecord(), 0).toInt(), 10);

  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  win.edDescripcion->setText("Nueva");
  velora::testing::AnswerColorDialog(w.modal, Qt::blue, Qt::white);
  QTest::mouseClick(win.pnlColor, Qt::LeftButton);
  // A row here would mean that choosing a colour had saved a half-typed record.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM CatalogoIncidencias WHERE ClaveIncidencia = 201").toInt(), 0);
  EXPECT_EQ(win.edDescripcion->text(), "Nueva");  // the new entry is still being edited
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  // Blue background gives 0, 0, 255 and the white font 255 in red, so the waiting colours arrived
  // with the insert.
  EXPECT_EQ(w.rows("SELECT Red, Green, Blue, FontRed FROM CatalogoIncidencias WHERE ClaveIncidencia = 201"),
            (QList<QVariantList>{{0, 0, 255, 255}}));
}

TEST_F(IncidenceCatalogue, FailedWritesShowTheirBoxAndLogTheirLine) {
  AttendanceFixture(w.db()).incidenceType({10, 0, "Falta", "F"});
  TfraCatalogoIncidencias win;
  // The act holds the complete user action, so the loop can arm the failure first and then run any
  // case the same way.
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* box;
    const char* line;
  };
  // The delete case needs type 10, since the reserved keys are refused before any write. Its
  // confirmation is answered Yes in advance, otherwise the click would not reach the database.
  const std::vector<Case> cases = {
      {"insert",
       [&] {
         QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
         win.edDescripcion->setText("Otra");
         QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
       },
       "Error al añadir en el Catálogo de Incidencias, consulte la bitácora",
       "|Catálogo de Incidencias|Error al añadir en el Catálogo de Incidencias|Error: |"},
      {"delete",
       [&] {
         win.BuscaReg(10);
         win.RefreshData();
         w.script.answer(QMessageBox::Yes);
         QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
       },
       "Error al suprimir del Catálogo de Incidencias, consulte la bitácora",
       "|Catálogo de Incidencias|Error al suprimir del Catálogo de Incidencias|Error: |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log first means that the single line expected below can only come from this
    // case.
    QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
    // Armed just before the action, so that the write which fails is the one made by the window.
    w.env.failNextWrite("CatalogoIncidencias");
    c.act();
    expectMessage(QString::fromUtf8(c.box), Icon::Error);
    const QStringList lines = w.logLines();
    ASSERT_EQ(lines.size(), 1);
    // Compared by its beginning only; what follows "Error: |" is left open.
    EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() + QString::fromUtf8(c.line))) << lines[0].toStdString();
    // The failed insert left no new key and the failed delete left 10 in place.
    EXPECT_EQ(keys(), (QList<QVariantList>{{10}, {100}, {200}}));
  }
  // A type stored with its key and description alone may fall on any day.
  w.exec("INSERT INTO CatalogoIncidencias (ClaveIncidencia, DescripcionIncidencia) VALUES (11, 'Mínima')");
  // The insert names no weekday column, so the sum of 7 comes from what the table fills in by
  // itself.
  EXPECT_EQ(w.value("SELECT AplicaLunes + AplicaMartes + AplicaMiercoles + AplicaJueves + AplicaViernes + "
                    "AplicaSabado + AplicaDomingo FROM CatalogoIncidencias WHERE ClaveIncidencia = 11")
                .toInt(),
            7);
}

// ---------------------------------------------------------------------------
// Applying incidences.

class ApplyIncidences : public ::testing::Test {
 protected:
  // Three employees and two types with different roles: type 10 allows two days a week and is used
  // to provoke refusals, type 11 sets no limit and is used where each day should be written.
  void SetUp() override {
    AttendanceFixture f(w.db());
    f.plan(1).employee({1, 1}).employee({2, 1}).employee({3, 1});
    IncidenceTypeSpec semanal;
    semanal.clave = 10, semanal.corta = "PS", semanal.maxSemanal = 2;
    f.incidenceType(semanal);
    f.incidenceType({11, 3, "Falta", "F"});
  }
  // The window with an incidence and an employee chosen, and a date range.
  void prepara(TfraAplicarIncidencias& win, int clave, int empleado, QDate desde, QDate hasta, bool periodo = true) {
    // The incidence goes in before the employee. That works for employees who exist; an unknown
    // one clears the incidence again, as MissingInputStopsBeforeAnyWrite shows.
    win.TraeIncidencia(clave);
    win.TraeEmpleado(empleado);
    win.cbModo->setCurrentIndex(periodo ? 1 : 0);
    win.dtFechaINI->setDate(desde);
    win.dtFechaFIN->setDate(hasta);
  }
  // One entry per line, so contains and count on the result compare whole lines and not fragments.
  QStringList resultados(TfraAplicarIncidencias& win) {
    return win.mmResultados->toPlainText().split('\n');
  }
  EmployeesWorld w;
};

// The range runs from Monday the 4th to Friday the 8th with two days a week allowed. The first two
// are written, and the 6th, 7th and 8th are refused one by one, which gives the three texts
// counted below. A refusal does not end the run.
TEST_F(ApplyIncidences, ARangeWritesEachDayItsLimitsAllowAndReportsTheRest) {
  TfraAplicarIncidencias win;
  prepara(win, 10, 1, QDate(2024, 3, 4), QDate(2024, 3, 8));
  // The second entry of the list is slot B, which the stored rows must show.
  win.cbIncidencia->setCurrentIndex(1);
  win.pnlDatosNomina->edPorCienFalta->setText("33.3333");
  win.pnlDatosNomina->chkPagaEmpresa->setChecked(true);
  win.mmObservaciones->setPlainText("Permiso");
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  const auto rows = velora::testing::readIncidencias(w.db(), 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FechaIncidencia, FechaSinZona(QDate(2024, 3, 4), {}));
  EXPECT_EQ(rows[1].FechaIncidencia, FechaSinZona(QDate(2024, 3, 5), {}));
  EXPECT_EQ(rows[0].Incidencia, "B");
  EXPECT_EQ(rows[0].PorCienFalta, "33.3333");
  EXPECT_EQ(rows[0].PagaEmpresa, "1.0000");
  EXPECT_EQ(rows[0].Observaciones, "Permiso");
  EXPECT_EQ(rows[0].LoginAplico, LoginUsuario);
  const QStringList r = resultados(win);
  EXPECT_TRUE(r.contains("Restultados del proceso:"));
  // The line is matched to the second, so the clock must not move between the run and this check.
  EXPECT_TRUE(r.contains("Fecha y Hora: " + velora::FormatDateTime("dd/mm/yyyy hh:nn:ss", velora::now())));
  EXPECT_TRUE(r.contains("Se añadió Incidencia : 10 al Empleado: 1 con Fecha: 04/mar/2024"));
  EXPECT_TRUE(r.contains("Error al añadir la Incidencia, regla no válida. Clave Incidencia: 10 al Empleado: 1 con "
                         "Fecha: 06/mar/2024"));
  EXPECT_EQ(r.count("¡La regla semanal no permite aplicar esta incidencia!"), 3);
  EXPECT_EQ(win.pcPaginas->currentWidget(), win.tsResultados);
  EXPECT_EQ(w.status(), "Proceso concluido");
  EXPECT_TRUE(win.btnAplicar->isEnabled());
  // The employee's own grid is reloaded by the run and shows the two days that were written.
  ASSERT_EQ(win.cxGridIncidenciasEmpleado->model().count(), 2);
  EXPECT_EQ(win.cxGridIncidenciasEmpleado->cellText(0, win.cxGridIncidenciasEmpleado->columnIndex("TipoTexto")),
            "Justifica Día");
}

// The in-memory count has to include the days the run itself has just written and leave out the
// row its slot replaces. The same run is made twice, once with the database check and once with
// the window's own, and both the report and the rows must match.
TEST_F(ApplyIncidences, ARunCountsItsLimitsOnceAndDecidesAsTheDatabaseDoesDayByDay) {
  AttendanceFixture f(w.db());
  IncidenceTypeSpec tipo;
  tipo.clave = 12, tipo.corta = "PL";
  tipo.maxMensual = 7, tipo.maxQuincenal = 5, tipo.maxSemanal = 3, tipo.maxConsecutivos = 3;
  tipo.aplica[6] = 0;  // not on Sundays
  f.incidenceType(tipo);
  // Stored rows in and around the windows: other slots, a row the run's slot
  // replaces, another type in that slot, a time other than midnight, the
  // month before.
  const auto siembra = [&] {
    // Emptied first because both runs must start from identical rows; the second would otherwise
    // meet those the first one wrote.
    w.exec("DELETE FROM Incidencias");
    f.incidence(1, at(QDate(2024, 2, 29), 0, 0), "A", 12)
        .incidence(1, at(QDate(2024, 3, 1), 0, 0), "B", 12)
        .incidence(1, at(QDate(2024, 3, 5), 0, 0), "A", 12)
        .incidence(1, at(QDate(2024, 3, 6), 0, 0), "A", 11)
        .incidence(1, at(QDate(2024, 3, 14), 0, 0), "C", 12)
        .incidence(3, at(QDate(2024, 3, 4), 10, 30), "C", 12)
        .incidence(3, at(QDate(2024, 3, 18), 0, 0), "A", 12);
  };
  // What one run leaves behind. Tuples are used for the rows because they compare field by field
  // without further code.
  struct Corrida {
    QStringList lineas;
    std::vector<std::tuple<int, QDateTime, QString, int>> filas;
  };
  // A null check leaves the window with the one it uses by itself; any other replaces it before
  // the run begins.
  const auto corre = [&](velora::attendance::LimitCheck* check) {
    siembra();
    TfraAplicarIncidencias win;
    if (check) win.setLimitCheck(check);
    // From Saturday the 2nd to Sunday the 24th: part of both fortnights, several weeks and four
    // Sundays, so each limit has a chance to refuse.
    prepara(win, 12, 1, QDate(2024, 3, 2), QDate(2024, 3, 24));
    win.pcPaginas->setCurrentWidget(win.tsPorBloque);
    QTest::mouseClick(win.btnRefrescarEmpleados, Qt::LeftButton);
    auto& m = win.cxGridEmpleados->model();
    // Rows 0 and 2 of the list are employees 1 and 3, the two with seeded rows. Taking two also
    // shows that counts of the first do not carry over to the second.
    for (int r : {0, 2}) m.setValue(r, m.fieldIndex("Sel"), true);
    QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
    Corrida c;
    // Drops the line with the time of the run, which says nothing about the decisions and could
    // differ between the two.
    c.lineas = resultados(win).filter(QRegularExpression("^(?!Fecha y Hora: )"));
    for (const auto& r : velora::testing::readAllIncidencias(w.db()))
      c.filas.emplace_back(r.ClaveEmpleado, r.FechaIncidencia, r.Incidencia, r.ClaveIncidencia);
    return c;
  };
  // The check the window asked before, on its own connection (where the
  // writer's transaction has emptied the slot).
  velora::attendance::ReglasIncidencia diaPorDia(ConexionPrincipal());
  // The database check serves as the reference, so this run comes first and supplies the expected
  // values.
  const Corrida antes = corre(&diaPorDia);
  const Corrida ahora = corre(nullptr);
  EXPECT_EQ(ahora.lineas, antes.lineas);
  EXPECT_EQ(ahora.filas, antes.filas);
  // The run met every kind of refusal and still wrote days.
  for (const char* regla : {"mensual", "quincenal", "semanal", "consecutivos", "domingo"})
    EXPECT_TRUE(ahora.lineas.join('\n').contains(regla)) << regla;
  // Guards against an agreement that means nothing, such as both runs refusing each day.
  EXPECT_GT(ahora.lineas.filter("Se añadió Incidencia").size(), 4);
}

// A text chosen from a list can come back filled with blanks up to the longest entry. The codes
// are set so that each result is a short one, where such filling would show.
TEST_F(ApplyIncidences, TheListsCodedTextsComeBackWithoutTrailingBlanks) {
  // Texts shorter than the longest of their list: "Alta", "Externo", "Femenino", "Semanal", "Otro".
  w.exec("UPDATE Empleados SET Status = 0, TipoRelacion = 7, Sexo = 'F', TipoNomina = 0, TipoContrato = 9");
  // Compares the text with its trimmed form, so an empty text passes too. The callers have to make
  // sure that there is something to look at.
  const auto sinBlancos = [](const QVariant& v) { return v.toString() == v.toString().trimmed(); };
  // This window's block grid.
  TfraAplicarIncidencias win;
  win.pcPaginas->setCurrentWidget(win.tsPorBloque);
  QTest::mouseClick(win.btnRefrescarEmpleados, Qt::LeftButton);
  const auto& m = win.cxGridEmpleados->model();
  ASSERT_EQ(m.count(), 3);
  // Compared exactly, so even one trailing blank would fail.
  EXPECT_EQ(m.value(0, "StatusTexto").toString(), "Alta");
  EXPECT_EQ(m.value(0, "TipoRelacionTexto").toString(), "Externo");
  // The employee list of the vacation block, the rule assignment and
  // reprocessing.
  velora::employees::Filas lista;
  QString error;
  ASSERT_TRUE(velora::attendance::LeeListaEmpleados(w.db(), {}, &lista, &error)) << error.toStdString();
  ASSERT_EQ(lista.filas.size(), 3u);
  // Case is ignored because the server may report column names in capitals. The -1 is written as
  // qsizetype since both returns of the lambda need the same type.
  const auto columna = [&](const QString& campo) {
    for (qsizetype i = 0; i < lista.campos.size(); ++i)
      if (lista.campos[i].compare(campo, Qt::CaseInsensitive) == 0) return i;
    return qsizetype(-1);
  };
  for (const QString campo : {"TipoNominaTexto", "TipoContratoTexto", "TipoRelacionTexto", "SexoTexto", "StatusTexto"}) {
    const qsizetype i = columna(campo);
    // A missing column has to stop the test here, as an empty value would pass the check for
    // blanks.
    ASSERT_GE(i, 0) << campo.toStdString();
    EXPECT_TRUE(sinBlancos(lista.filas[0].value(i))) << campo.toStdString() << ": '"
                                                     << lista.filas[0].value(i).toString().toStdString() << "'";
  }
  EXPECT_EQ(lista.filas[0].value(columna("SexoTexto")).toString(), "Femenino");
}

// The cut happens in the memo and not at the database. A remark too long for its column would
// otherwise make the write of each day fail, after the user had typed it in full.
TEST_F(ApplyIncidences, ARemarkLongerThanItsColumnIsCutAsTypedAndEveryDayIsWritten) {
  TfraAplicarIncidencias win;
  prepara(win, 11, 1, QDate(2024, 3, 4), QDate(2024, 3, 6));
  win.mmObservaciones->setPlainText(QString(1200, QLatin1Char('x')));
  EXPECT_EQ(win.mmObservaciones->toPlainText().size(), 1000);
  // Typing into a full memo adds nothing.
  win.mmObservaciones->moveCursor(QTextCursor::End);
  QTest::keyClicks(win.mmObservaciones, "yz");
  // The two letters typed at the end are neither added nor put in place of earlier ones.
  EXPECT_EQ(win.mmObservaciones->toPlainText(), QString(1000, QLatin1Char('x')));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  const auto rows = velora::testing::readIncidencias(w.db(), 1);
  // On failure the window's own report is printed, since it names the day and the reason.
  ASSERT_EQ(rows.size(), 3u) << resultados(win).join('\n').toStdString();
  for (const auto& r : rows) EXPECT_EQ(r.Observaciones, QString(1000, QLatin1Char('x')));
}

TEST_F(ApplyIncidences, ByDayAppliesTheStartDayOnlyAndAcrossAClockChangeEveryRowIsAtMidnight) {
  TfraAplicarIncidencias win;
  // By day, the end date of the 12th is ignored and just the 8th is written.
  prepara(win, 11, 1, QDate(2024, 9, 8), QDate(2024, 9, 12), false);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  ASSERT_EQ(velora::testing::readIncidencias(w.db(), 1).size(), 1u);
  // Nothing was refused, and the page stays where it was. The range test above, which had
  // refusals, ends on the results page instead.
  EXPECT_EQ(win.pcPaginas->currentWidget(), win.tsPorEmpleado);
  // Days on which the clocks jump at midnight, forwards and back.
  prepara(win, 11, 2, QDate(2024, 9, 6), QDate(2024, 9, 9));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  prepara(win, 11, 2, QDate(2024, 4, 6), QDate(2024, 4, 8));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  QList<QDate> dias;
  // The days applied in April come first although they were applied last, because the rows are
  // read back in date order. Four days in September and three in April make seven, so no day is
  // skipped or written twice around a jump.
  for (const auto& r : velora::testing::readIncidencias(w.db(), 2)) {
    EXPECT_EQ(r.FechaIncidencia.time(), QTime(0, 0)) << r.FechaIncidencia.toString().toStdString();
    dias << r.FechaIncidencia.date();
  }
  EXPECT_EQ(dias, (QList<QDate>{{2024, 4, 6}, {2024, 4, 7}, {2024, 4, 8}, {2024, 9, 6}, {2024, 9, 7}, {2024, 9, 8},
                                {2024, 9, 9}}));
  // The range list of the first day holds what was applied at its midnight.
  ASSERT_TRUE(win.OpenDataIncidencias(QDate(2024, 9, 8), QDate(2024, 9, 8)));
  // One row is from employee 1 by day and the other from employee 2 in the range. A midnight
  // shifted by the clock change would fall outside the list.
  EXPECT_EQ(win.cxGridIncidencias->model().count(), 2);
}

// The inputs are checked in a fixed order, incidence first and then employee, and the first one
// missing ends the run with its message. The count at the end covers each attempt made here.
TEST_F(ApplyIncidences, MissingInputStopsBeforeAnyWrite) {
  TfraAplicarIncidencias win;
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(w.script.messages.back().text, "Seleccione una incidencia");
  win.TraeIncidencia(11);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(w.script.messages.back().text, "Seleccione un Empleado");
  // Key 200 typed is ignored; an unknown employee clears the incidence.
  win.edClaveIncidencia->setValue(200);
  // The lookup runs on Return. Key 200 is passed over in silence, so the label keeps the type
  // chosen before, padded with blanks.
  QTest::keyClick(win.edClaveIncidencia, Qt::Key_Return);
  EXPECT_EQ(win.lblClaveIncidencia->text(), "  11");
  win.TraeEmpleado(99);
  EXPECT_EQ(w.script.messages.back().text, "La clave de Empleado 99 no ha sido registrada");
  EXPECT_EQ(win.lblClaveIncidencia->text(), "");
  win.TraeIncidencia(98);
  EXPECT_EQ(w.script.messages.back().text, "La clave de la Incidencia 98 no ha sido registrada");
  // A block run with nothing ticked.
  win.TraeIncidencia(11);
  win.pcPaginas->setCurrentWidget(win.tsPorBloque);
  QTest::mouseClick(win.btnRefrescarEmpleados, Qt::LeftButton);
  // The three employees are listed but none is ticked, and that is told in the status line instead
  // of a box.
  EXPECT_EQ(win.cxGridEmpleados->model().count(), 3);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(w.status(), "Proceso concluido. No hay empleados seleccionados");
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Incidencias").toInt(), 0);
}

TEST_F(ApplyIncidences, ABlockRunMarksEachTickedEmployeeAndRemovalSaysWhatWasNotThere) {
  TfraAplicarIncidencias win;
  prepara(win, 11, 1, QDate(2024, 3, 4), QDate(2024, 3, 5));
  win.pcPaginas->setCurrentWidget(win.tsPorBloque);
  QTest::mouseClick(win.btnRefrescarEmpleados, Qt::LeftButton);
  // Kept as a reference, so the marks that each run sets in the grid can be read through it.
  auto& m = win.cxGridEmpleados->model();
  m.setValue(0, m.fieldIndex("Sel"), true);
  m.setValue(2, m.fieldIndex("Sel"), true);
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  EXPECT_EQ(m.value(0, "Status").toString(), "Ok");
  EXPECT_EQ(m.value(1, "Status").toString(), "");
  EXPECT_EQ(m.value(2, "Status").toString(), "Ok");
  // Two ticked employees times two days make four rows, and employee 2 has none.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Incidencias WHERE ClaveEmpleado IN (1, 3)").toInt(), 4);
  EXPECT_EQ(win.cxGridIncidencias->model().count(), 4);
  EXPECT_EQ(win.pcPaginas->currentWidget(), win.tsPorBloque);

  // Removal by another key finds nothing: said so, and the status stays.
  m.setValue(0, m.fieldIndex("Status"), QString("antes"));
  win.TraeIncidencia(10);
  // The slots hold type 11 while 10 is asked for, so nothing is deleted. The text planted in the
  // status shows that the run neither sets nor clears it in that case.
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_TRUE(resultados(win).contains("No existe la Incidencia : 10 al Empleado: 1 con Fecha: 04/mar/2024"));
  EXPECT_EQ(m.value(0, "Status").toString(), "antes");
  win.TraeIncidencia(11);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_TRUE(resultados(win).contains("Se suprimió la Incidencia : 11 al Empleado: 3 con Fecha: 05/mar/2024"));
  // The four rows written above are gone, each removed by its own key.
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Incidencias").toInt(), 0);
}

// A check that fails to read counts as a refusal for its day but does not stop the run, and the
// slot keeps its content.
TEST_F(ApplyIncidences, ACheckThatCannotReadWritesNothingAndGivesTheButtonBack) {
  TfraAplicarIncidencias win;
  velora::testing::RecordingLimitCheck check;
  // Each call gets this error verdict, so no day can pass.
  check.otherwise = velora::attendance::ReglaDeError();
  win.setLimitCheck(&check);
  AttendanceFixture(w.db()).incidence(1, FechaSinZona(QDate(2024, 3, 4), {}), "A", 10);
  prepara(win, 11, 1, QDate(2024, 3, 4), QDate(2024, 3, 5));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  // One call for each of the two days: the error on the 4th did not keep the 5th from being asked.
  ASSERT_EQ(check.calls.size(), 2u);
  EXPECT_EQ(check.calls[1].fecha, FechaSinZona(QDate(2024, 3, 5), {}));
  EXPECT_EQ(check.calls[1].clave, 11);
  EXPECT_EQ(check.calls[1].empleado, 1);
  // The slot kept what it held.
  const auto rows = velora::testing::readIncidencias(w.db(), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ClaveIncidencia, 10);
  // Both days report the failed query, and neither is passed off as a broken rule.
  EXPECT_EQ(resultados(win).count("Error en la consulta de la tabla de incidencias"), 2);
  EXPECT_TRUE(win.btnAplicar->isEnabled());
}

// Runs the whole path with the rights of an ordinary user, so a right missing from the grants
// shows up as a failed write.
TEST_F(ApplyIncidences, AClerkWhoIsNotTheAdministratorAppliesAnIncidence) {
  velora::testing::ServerUser clerk(w.env);
  // The grants are made with the login parameters in force before the change, since the clerk
  // cannot grant rights to himself.
  ASSERT_TRUE(velora::usuarios::OtorgaDerechos(ParametrosDelLogin(), clerk.name()));
  // Name and password have to be in place before ConnectDB, and the window is created after it, so
  // that the run works on the clerk's connection.
  LoginUsuario = clerk.name();
  PasswordUsuario = clerk.password();
  ASSERT_TRUE(w.main->ConnectDB());
  TfraAplicarIncidencias win;
  prepara(win, 11, 1, QDate(2024, 3, 4), QDate(2024, 3, 4));
  QTest::mouseClick(win.btnAplicar, Qt::LeftButton);
  const auto rows = velora::testing::readIncidencias(w.db(), 1);
  ASSERT_EQ(rows.size(), 1u) << w.logLines().join('\n').toStdString();
  // Case is ignored because the server may keep user names in capitals.
  EXPECT_EQ(rows[0].LoginAplico.toUpper(), clerk.name().toUpper());
}

}  // namespace
