// The single-day incidence dialog (one slot of one employee-day) and the
// punch list of one employee.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "attendance/AplicaIncidencia.h"
#include "attendance/AttendanceData.h"
#include "attendance/DatosNomina.h"
#include "attendance/ChecadasPorEmpleado.h"
#include "attendance/Openers.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "platform/ColorPanel.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

namespace att = velora::attendance;
using velora::testing::at;
using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

// The review data puts incidences 11, 12 and 13 in slots A, B and C of employee 1's Wednesday. The
// tests start from those three and use Monday for a day apart.
const QDate kLunes(2024, 5, 20);
const QDate kMiercoles = kLunes.addDays(2);

// The review's line as the dialog writes it.
class Linea : public QWidget, public att::IncidenceLineOpener {
 public:
  void PonIncidenciaEnLinea(const QString& s, int clave, const QString& corta, const QString& descripcion) override {
    // The last two texts go in with a single arg call, so a percent sign in one of them is not
    // taken for a place marker. A cleared slot gives empty texts and leaves the two separating
    // blanks.
    escrito << QStringLiteral("%1 %2 %3 %4").arg(s).arg(clave).arg(corta, descripcion);
  }
  QStringList escrito;
};

class IncidenceDialog : public ::testing::Test {
 protected:
  void SetUp() override { AttendanceFixture::review(f, kLunes); }
  // A dialog on employee 1's Wednesday, slot `slot`, opened by the line.
  std::unique_ptr<TfrmAplicaIncidencia> dialogo(const QString& slot) {
    auto d = std::make_unique<TfrmAplicaIncidencia>();
    // The opener's name decides what the buttons do: with this one the dialog writes the incidence
    // and reports to the line, while another name merely closes it.
    d->Opcion = "ControlAsistencia";
    d->ptr_Frame = &linea;
    d->ClaveEmpleado = 1;
    d->Incidencia = slot;
    d->Fecha = at(kMiercoles, 0, 0);
    // Fills the key and description lists that the tests search, after the dialog has been told
    // its employee, slot and day.
    d->LlenaListas();
    return d;
  }
  // Employee 1's incidences of Wednesday: slot and key.
  QStringList ocupados() {
    QStringList out;
    for (const auto& i : velora::testing::readIncidencias(w.db(), 1))
      if (i.FechaIncidencia.date() == kMiercoles) out << QStringLiteral("%1 %2").arg(i.Incidencia).arg(i.ClaveIncidencia);
    return out;
  }

  EmployeesWorld w;
  AttendanceFixture f{w.db()};
  Linea linea;
};

TEST_F(IncidenceDialog, TheSlotsIncidenceIsShownAndAnotherReplacesIt) {
  // The catalogue row is changed before the dialog is made, so that its lists and labels are read
  // from the new values.
  f.exec("UPDATE CatalogoIncidencias SET Red = 255, Green = 0, Blue = 0, FontRed = 255, FontGreen = 255, FontBlue = 255, "
         "ConGoceDeSueldo = 1, MaxMensual = 2, AplicaDomingo = 0 WHERE ClaveIncidencia = 10");
  auto d = dialogo("A");
  EXPECT_EQ(d->windowTitle(), "Aplicar Incidencia");
  // The last argument selects the lookup: 0 by key, 1 by description, 2 by short description. Here
  // "JE" leads to key 11 and the key passed is not used.
  d->TraeIncidencia(0, "JE", 2);
  EXPECT_EQ(d->lblClave->text(), "11");
  EXPECT_EQ(d->lblTipo->text(), "Justifica Entrada");
  EXPECT_EQ(d->cbClave->currentText(), "11");
  // The user picks "JD" from the short descriptions.
  d->cbDescripcionCorta->setCurrentIndex(d->cbDescripcionCorta->findText("JD"));
  // Setting the index from code does not emit activated, which Qt sends only for a choice made by
  // the user, so the test emits it itself.
  emit d->cbDescripcionCorta->activated(d->cbDescripcionCorta->currentIndex());
  EXPECT_EQ(d->ClaveIncidencia, 10);
  EXPECT_EQ(d->cbDescripcion->currentText(), "Incidencia 10");
  EXPECT_EQ(d->lblConSueldo->text(), "Si");
  EXPECT_EQ(d->lblMaxMensual->text(), "2");
  EXPECT_EQ(d->pnlDescripcionCorta->color(), QColor(Qt::red));
  EXPECT_EQ(d->pnlDescripcionCorta->fontColor(), QColor(Qt::white));
  d->pnlDatosNomina->edPorCienFalta->setText("12.3456");
  d->pnlDatosNomina->chkPagaEmpresa->setChecked(true);
  d->pnlDatosNomina->edCertificadoIMSS->setText("CERT-1");
  d->mmObservaciones->setPlainText("Cita médica");
  d->btnAplicar->click();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  // Key 10 takes the place of 11 in slot A, and the other two slots of the day are untouched.
  EXPECT_EQ(ocupados(), (QStringList{"A 10", "B 12", "C 13"}));
  EXPECT_EQ(linea.escrito, QStringList{"A 10 JD Incidencia 10"});
  // The amounts are cast to text so that their four decimals can be compared exactly; the ticked
  // box is stored as 1.0000.
  const auto fila = w.rows(QStringLiteral("SELECT CAST(PorCienFalta AS VARCHAR(20)), CAST(PagaEmpresa AS VARCHAR(20)), "
                                          "CertificadoIMSS, Observaciones, LoginAplico, Tipo, FechaIncidencia FROM "
                                          "Incidencias WHERE ClaveIncidencia = 10"));
  ASSERT_EQ(fila.size(), 1);
  EXPECT_EQ(fila[0][0].toString(), "12.3456");
  EXPECT_EQ(fila[0][1].toString(), "1.0000");
  EXPECT_EQ(fila[0][2].toString(), "CERT-1");
  EXPECT_EQ(fila[0][3].toString(), QString::fromUtf8("Cita médica"));
  EXPECT_EQ(fila[0][4].toString(), LoginUsuario);
  EXPECT_EQ(fila[0][5].toInt(), 0);
  EXPECT_EQ(fila[0][6].toDateTime(), QDateTime(kMiercoles, QTime(0, 0)));
  EXPECT_TRUE(w.script.messages.empty());
}

TEST_F(IncidenceDialog, RemovalClearsTheSlotAndNothingShownRemovesNothing) {
  auto d = dialogo("B");
  // The slot does hold incidence 12, but it was never loaded into the dialog. Removal goes by what
  // is shown, so all three rows remain and the line hears nothing.
  d->btnSuprimir->click();  // nothing shown
  EXPECT_EQ(ocupados().size(), 3);
  EXPECT_TRUE(linea.escrito.isEmpty());
  d = dialogo("B");
  d->TraeIncidencia(12, {}, 0);
  d->btnSuprimir->click();
  EXPECT_EQ(ocupados(), (QStringList{"A 11", "C 13"}));
  // The line is told key 0 with both texts empty, which is how it learns that the slot is now
  // free.
  EXPECT_EQ(linea.escrito, QStringList{"B 0  "});
  // Another opener's name only closes.
  d = dialogo("C");
  d->Opcion = "TarjetaDeAsistencia";
  d->TraeIncidencia(13, {}, 0);
  d->btnSuprimir->click();
  // Incidence 13 was loaded, yet it stays: the count is still the two rows left after the removal
  // from slot B.
  EXPECT_EQ(ocupados().size(), 2);
}

TEST_F(IncidenceDialog, AnIncidenceNotInTheCatalogueIsSaidAndClearsWhatWasShown) {
  auto d = dialogo("A");
  // A known incidence is loaded first, so that the empty label and the key 0 checked at the end
  // prove the failed lookups cleared it.
  d->TraeIncidencia(11, {}, 0);
  d->TraeIncidencia(77, {}, 0);
  d->TraeIncidencia(0, "Ninguna", 1);
  d->TraeIncidencia(0, "ZZ", 2);
  EXPECT_EQ(w.script.texts(), (QStringList{"La clave de la Incidencia 77 no ha sido registrada",
                                           "El Incidencia Ninguna no ha sido registrada",
                                           "La Clave Corta de la Incidencia ZZ no ha sido registrada"}));
  EXPECT_EQ(d->lblClave->text(), "");
  EXPECT_EQ(d->ClaveIncidencia, 0);
  // A key typed and entered in the key list is looked up.
  w.script.messages.clear();
  d->cbClave->setEditText("13");
  // Changing the edit text alone is not an entry; the lookup waits for the Enter key, which is
  // emitted here.
  emit d->cbClave->lineEdit()->returnPressed();
  EXPECT_EQ(d->lblDescripcion->text(), "Incidencia 13");
}

TEST_F(IncidenceDialog, VacationDaysAreNeitherListedNorAppliedButMayBeRemoved) {
  auto d = dialogo("A");
  EXPECT_EQ(d->cbClave->findText("200"), -1);
  EXPECT_EQ(d->cbDescripcionCorta->findText("VAC"), -1);
  // Key 100 being present shows that the list was filled, so the two searches above failed because
  // vacations are left out.
  EXPECT_NE(d->cbClave->findText("100"), -1);
  // Typing the key still finds and shows vacations even though the list omits them. The refusal
  // comes later, when the button applies it.
  d->cbClave->setEditText("200");
  emit d->cbClave->lineEdit()->returnPressed();
  EXPECT_EQ(d->lblDescripcion->text(), "Vacaciones");
  d->btnAplicar->click();
  EXPECT_EQ(w.script.texts(), QStringList{"Registre las Vacaciones en Calendarios => Vacaciones"});
  EXPECT_EQ(ocupados(), (QStringList{"A 11", "B 12", "C 13"}));
  EXPECT_NE(d->result(), QDialog::Accepted);
  // The vacation is written straight to the table, on Monday, since the dialog will not apply one.
  // The dialog still shows key 200 for slot A, so moving its date is enough for the removal to
  // find the row.
  f.incidence(1, at(kLunes, 0, 0), "A", 200);
  d->Fecha = at(kLunes, 0, 0);
  d->btnSuprimir->click();
  EXPECT_EQ(w.value("SELECT COUNT(*) FROM Incidencias WHERE ClaveIncidencia = 200").toInt(), 0);
}

TEST_F(IncidenceDialog, AFailedWriteLeavesTheLineAndTheSlotAsTheyWere) {
  auto d = dialogo("A");
  d->TraeIncidencia(10, {}, 0);
  w.env.failNextWrite("Incidencias");
  d->btnAplicar->click();
  EXPECT_EQ(w.script.texts(), QStringList{QString::fromUtf8("Error al aplicar la incidencia, consulte la bitácora")});
  // The line is told only after the write has succeeded; otherwise it would show an incidence that
  // the table does not hold.
  EXPECT_TRUE(linea.escrito.isEmpty());
  EXPECT_EQ(ocupados(), (QStringList{"A 11", "B 12", "C 13"}));
  // The failure covers one write only, so it is armed again for the removal.
  w.env.failNextWrite("Incidencias");
  d->btnSuprimir->click();
  EXPECT_EQ(w.script.texts().last(), QString::fromUtf8("Error al suprimir la incidencia, consulte la bitácora"));
  EXPECT_TRUE(linea.escrito.isEmpty());
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 2);
  for (const QString& l : log)
    EXPECT_TRUE(l.startsWith(EmployeesWorld::stamp() + "|Incidencias|Error al actualizar el Horario en la DB|Error: |"));
}

// ---------------------------------------------------------------------------
// The punch list.

TEST_F(IncidenceDialog, ThePunchListShowsTheRangeAndKeepsItsDatesInOrder) {
  // One punch at 08:00 on each of three days. Only Monday's has Status 1, which the list shows as
  // "Inactivo".
  for (const QDateTime& p : {at(kLunes, 8, 0), at(kLunes.addDays(1), 8, 0), at(kLunes.addDays(2), 8, 0)})
    f.exec("INSERT INTO Checadas (NumChecada, ID, Fecha, Status) VALUES (GEN_ID(NumChecada, 1), 1, ?, ?)",
           {QDateTime(p.date(), p.time()), p.date() == kLunes ? 1 : 0});
  TfrmChecadasPorEmpleado lista;
  EXPECT_EQ(lista.windowTitle(), "Registros");
  lista.Prepara(1, "  Ana", kLunes, kLunes.addDays(1));
  lista.show();
  // A reference to the list's own model, so the later counts follow each new reading without
  // fetching it again.
  const auto& m = lista.cxGrid->model();
  ASSERT_EQ(m.count(), 2);
  EXPECT_EQ(m.value(0, "Status").toString(), "Inactivo");
  EXPECT_EQ(m.value(1, "Status").toString(), "Activo");
  EXPECT_EQ(lista.cxGrid->cellText(0, 1), QString::fromUtf8("lun "));
  // The first date after the last moves the last.
  lista.dtDel->setDate(kLunes.addDays(2));
  // The start moves to Wednesday, past the end on Tuesday, so the end is pulled along. The range
  // becomes Wednesday alone, with its single punch.
  EXPECT_EQ(lista.dtAl->date(), kLunes.addDays(2));
  EXPECT_EQ(m.count(), 1);
  // A key label that is no number lists nothing.
  lista.lblClaveEmpleado->setText("x");
  // An unusable key is not treated as an error: the call reports success with an empty list, and
  // the two log lines expected below come only from the failed read.
  EXPECT_TRUE(lista.OpenData());
  EXPECT_EQ(m.count(), 0);
  // A failed read: the list's line, then the opener's.
  lista.lblClaveEmpleado->setText("1");
  // Dropping this table makes the list's query fail; the change of the last date that follows is
  // what triggers the new reading.
  velora::testing::DropTable(w.db(), "TipoChecada");
  lista.dtAl->setDate(kLunes.addDays(3));
  EXPECT_EQ(m.count(), 0);
  const QStringList log = w.logLines();
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[0].startsWith(EmployeesWorld::stamp() + "|Checadas por Empleado|Error al leer la tabla Checadas|Error: |"));
  EXPECT_EQ(log[1], EmployeesWorld::stamp() + "|Checadas Por Empleado|Error al abrir la tabla de Checadas");
}

}  // namespace
