// The company record window, on its own database through the local server.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "core/Empresa.h"
#include "core/Launcher.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "core/RegistroNucleo.h"
#include "employees/PickLists.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::EmployeesWorld;
using velora::ui::Icon;

// The order matters: row() selects the columns in this order, and both stored() and the expected
// rows find a value by its position here.
const QStringList kColumnas{"RFC",     "CURP",      "RazonSocial", "Solicitante", "Telefono1", "eMail",
                            "Calle",   "NumeroExterior", "NumeroInterior", "Colonia", "CP", "Localidad",
                            "Municipio", "Entidad", "Ciudad", "ClaveEstado"};

class Empresa : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives each column of kColumnas a known value. It is an UPDATE, so the test database must
    // already hold row 1.
    w.exec("UPDATE Empresa SET RFC = 'AAA010101AAA', CURP = 'CURP800101HDFXXX01', RazonSocial = 'Aceros del Norte', "
           "Solicitante = 'Marta Gil', Telefono1 = '555-0101', eMail = 'contacto@aceros.mx', Calle = 'Reforma', "
           "NumeroExterior = '12', NumeroInterior = 'B', Colonia = 'Centro', CP = '06000', Localidad = 'Centro', "
           "Municipio = 'Cuauhtémoc', Entidad = 'CDMX', Ciudad = 'México', ClaveEstado = 14 WHERE ID = 1");
  }
  // An empty list means that row 1 does not exist.
  QVariantList row() {
    const auto rows = w.rows("SELECT " + kColumnas.join(", ") + " FROM Empresa WHERE ID = 1");
    return rows.isEmpty() ? QVariantList() : rows.first();
  }
  // A missing row or a name that is not in kColumnas gives an invalid QVariant, which toInt()
  // turns into 0. A check for 0 therefore needs a column name spelt exactly as in the list.
  QVariant stored(const QString& column) { return row().value(int(kColumnas.indexOf(column))); }

  EmployeesWorld w;
};

TEST_F(Empresa, ShowsTheRecordAndSavesWhatWasEditedKeepingTheRest) {
  TfrmEmpresa win;
  EXPECT_EQ(win.windowTitle(), QString("Empresa"));
  EXPECT_EQ(win.edRazonSocial->text(), QString("Aceros del Norte"));
  EXPECT_EQ(win.edSolicitante->text(), QString("Marta Gil"));
  EXPECT_EQ(win.edTelefono1->text(), QString("555-0101"));
  EXPECT_EQ(win.edEMail->text(), QString("contacto@aceros.mx"));
  for (QLineEdit* e : {win.edRazonSocial, win.edSolicitante, win.edTelefono1, win.edEMail}) EXPECT_TRUE(e->isReadOnly());
  EXPECT_FALSE(win.edRFC->isReadOnly());
  EXPECT_EQ(win.campo("Municipio")->text(), QString("Cuauhtémoc"));
  // The window turns the stored key 14 into a name, and shows the key itself both in a label and
  // in the edit box.
  EXPECT_EQ(win.lblEstado->text(), QString("Jalisco (JC)"));
  EXPECT_EQ(win.lblClaveEstado->text(), QString("14"));
  EXPECT_EQ(win.edClaveEstado->value(), 14);
  // The mask is needed because the alignment value can also hold vertical flags.
  EXPECT_EQ(win.edClaveEstado->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_TRUE(win.pnlMensaje->text().isEmpty());

  const QVariantList before = row();
  const QString rfc = RFCEmpresa, razon = RazonSocialEmpresa;
  win.edRFC->setText("BBB020202BBB");
  win.campo("Calle")->clear();
  win.campo("Colonia")->setText("Juárez");
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  EXPECT_TRUE(w.script.messages.empty());

  // Starts from the row as it was and replaces the three edited columns, so the comparison also
  // covers the thirteen that must not change.
  QVariantList expected = before;
  expected[kColumnas.indexOf("RFC")] = "BBB020202BBB";
  expected[kColumnas.indexOf("Calle")] = "";
  expected[kColumnas.indexOf("Colonia")] = "Juárez";
  EXPECT_EQ(row(), expected);  // CURP and the read-only columns as they were
  // The login's copy of the company changes at the next login only.
  EXPECT_EQ(RFCEmpresa, rfc);
  EXPECT_EQ(RazonSocialEmpresa, razon);
}

TEST_F(Empresa, EnterInTheStateKeyShowsTheStateOrSaysWhyNot) {
  TfrmEmpresa win;
  win.show();
  // The cases build on each other in one window. "9" finds a state, "0" is refused and leaves its
  // name and key in place, and "99" clears the name but keeps the key 9.
  const struct {
    const char* typed;
    QString message, label, key;
    Icon icon;
  } cases[] = {
      {"9", "", "Ciudad de México (DF)", "9", Icon::None},
      {"0", "La clave no puede ser cero", "Ciudad de México (DF)", "9", Icon::Information},
      {"99", "La clave del Estado 99 no ha sido registrada", "", "9", Icon::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    w.script.messages.clear();
    win.edClaveEstado->setText(c.typed);
    win.edClaveEstado->setFocus();
    // Return in the box is what starts the search for the key. The focus has to remain there
    // afterwards, so that another key can be typed.
    QTest::keyClick(win.edClaveEstado, Qt::Key_Return);
    EXPECT_EQ(w.script.texts(), c.message.isEmpty() ? QStringList() : QStringList(c.message));
    if (!c.message.isEmpty()) {
      EXPECT_EQ(w.script.messages[0].icon, c.icon);
    }
    if (c.icon == Icon::Information) {
      EXPECT_EQ(w.script.messages[0].caption, QString("Velora"));
    }
    EXPECT_EQ(win.lblEstado->text(), c.label);
    EXPECT_EQ(win.lblClaveEstado->text(), c.key);
    EXPECT_EQ(win.focusWidget(), win.edClaveEstado);
  }
  // An unknown key stores the last state found.
  win.btnGuardarClick();
  EXPECT_EQ(stored("ClaveEstado").toInt(), 9);
}

TEST_F(Empresa, AStateKeyOfZeroOrNoneStoresZero) {
  w.exec("UPDATE Empresa SET ClaveEstado = 0 WHERE ID = 1");
  TfrmEmpresa win;
  EXPECT_EQ(win.lblEstado->text(), QString());  // no state, no name
  EXPECT_EQ(win.lblClaveEstado->text(), QString("0"));
  // Empties the label that the save takes its key from. An empty text has to be stored as 0 and
  // must not stop the save.
  win.lblClaveEstado->clear();
  win.btnGuardarClick();
  EXPECT_EQ(win.pnlMensaje->text(), QString("Se actualizarón los datos"));
  EXPECT_EQ(stored("ClaveEstado").toInt(), 0);
}

TEST_F(Empresa, ATextItsColumnRefusesIsNamedByItsField) {
  TfrmEmpresa win;
  QLineEdit* calle = win.campo("Calle");
  calle->setMaxLength(1000);  // a box that takes more than its column
  calle->setText(QString(120, 'c'));
  win.btnGuardarClick();
  ASSERT_EQ(w.script.messages.size(), 1u);
  // The reason is added to the general message with the field's name, its limit and the actual
  // length, so the user knows which box to shorten.
  EXPECT_EQ(w.script.messages[0].text, QString("Error al actualizar la empresa, consulte la bitácora\n\nCausa: el "
                                               "campo \"Calle\" admite hasta 100 caracteres y tiene 120"));
  EXPECT_EQ(stored("Calle").toString(), QString("Reforma"));
  // The text stays in its box after the refusal, so it can be corrected rather than typed again.
  EXPECT_EQ(calle->text(), QString(120, 'c'));
}

TEST_F(Empresa, WithoutRowOneNothingIsSavedAndTheFailureIsReported) {
  // Both cases end with the same message but different log lines: the window never read a record
  // in the first, while in the second the record disappeared between reading and saving.
  const struct {
    const char* name;
    bool deleteBeforeOpening;
    QString logged;
  } cases[] = {
      {"no row when opening", true, "No se han leído los datos de la empresa"},
      {"row gone before saving", false, "No existe el registro 1 de la tabla Empresa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.script.messages.clear();
    if (c.deleteBeforeOpening) w.exec("DELETE FROM Empresa");
    // Built inside the loop, so each case reads the table as it stands at that moment.
    TfrmEmpresa win;
    if (c.deleteBeforeOpening) {
      EXPECT_TRUE(win.edRazonSocial->text().isEmpty());
    }
    // In the first case there is nothing left to delete; in the second this takes the row away
    // behind the open window.
    w.exec("DELETE FROM Empresa");
    win.edRFC->setText("CCC030303CCC");
    win.btnGuardarClick();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0].text,
              QString("No se guardó nada: la base de datos no tiene el registro de la empresa"));
    EXPECT_EQ(w.script.messages[0].caption, QString("Velora"));
    EXPECT_EQ(w.script.messages[0].icon, Icon::Warning);
    EXPECT_TRUE(win.pnlMensaje->text().isEmpty());
    EXPECT_TRUE(w.logLines().contains(EmployeesWorld::stamp() +
                                      "|Empresa|Error al actualizar datos de la empresa|Error: |" + c.logged))
        << w.logLines().join("\n").toStdString();
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Empresa").toInt(), 0);  // never inserted
    // Puts row 1 back, because the second case needs a record to read when its window opens.
    w.exec("INSERT INTO Empresa (ID, RazonSocial) VALUES (1, 'Aceros del Norte')");
  }
}

TEST_F(Empresa, AFailedSaveRollsBackAndLogs) {
  TfrmEmpresa win;
  const QVariantList before = row();
  win.edRFC->setText("DDD040404DDD");
  // Set after the window has loaded and just before saving, so that the write to Empresa is the
  // step that fails.
  w.env.failNextWrite("Empresa");
  win.btnGuardarClick();
  // A database failure shows the general message without a cause; the details go to the log line
  // checked below.
  EXPECT_EQ(w.script.texts(), QStringList("Error al actualizar la empresa, consulte la bitácora"));
  EXPECT_EQ(row(), before);
  const QStringList log = w.logLines();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.last().startsWith(EmployeesWorld::stamp() + "|Empresa|Error al actualizar datos de la empresa|Error: |"))
      << log.last().toStdString();
  // The text of the forced error, which proves that the log names the real cause.
  EXPECT_TRUE(log.last().contains("Escritura forzada a fallar")) << log.last().toStdString();
}

TEST_F(Empresa, AConnectionFailureLeavesTheBoxesEmptyAndOverwritesNothing) {
  const QString database = BaseDeDatos;
  // Set before the window is built, because the constructor is what connects and reads the record.
  BaseDeDatos = w.env.programFolder() + "DB/NoExiste.fdb";
  TfrmEmpresa win;
  // The constructor reports the failure and still finishes, leaving a usable window with empty
  // boxes.
  ASSERT_EQ(w.script.messages.size(), 1u);
  EXPECT_TRUE(w.script.messages[0].text.startsWith("Error al conectarse a la DB: "));
  EXPECT_TRUE(win.edRazonSocial->text().isEmpty());
  EXPECT_TRUE(win.edRFC->text().isEmpty());
  // The connection is back, the boxes are still empty: saving them would
  // wipe the record.
  BaseDeDatos = database;
  const QVariantList before = row();
  w.script.messages.clear();
  win.btnGuardarClick();
  // The window has to remember that its record was not read, since a working connection alone
  // would let the empty boxes be saved.
  EXPECT_EQ(w.script.texts(), QStringList("Error al actualizar la empresa, consulte la bitácora"));
  EXPECT_EQ(row(), before);
}

TEST_F(Empresa, TheStatePickerOpensCentredAndHandsBackTheKey) {
  velora::employees::RegistraListasDeSeleccion();
  TfrmEmpresa win;
  // The main window is shown at a known place so that its frame has a real centre to compare with
  // the picker's.
  w.main->show();
  w.main->move(0, 0);
  QPoint centreOfPicker;
  w.modal.onShow([&](QDialog& d) {
    auto& list = static_cast<velora::employees::PickList&>(d);
    EXPECT_EQ(list.Opcion, QString("Empresa"));
    // The picker is told which window opened it, and Opcion says on whose behalf; this is how the
    // key finds its way back.
    EXPECT_EQ(list.ptr_Form.data(), &win);
    centreOfPicker = d.frameGeometry().center();
    // Looks for key 5 in the first column instead of assuming a row number, so the order of the
    // list does not matter.
    for (int r = 0; r < list.cxGrid->model().count(); ++r)
      if (list.cxGrid->model().value(r, 0).toInt() == 5) list.cxGrid->setFocusedRecord(r);
    // Calls the handler of a double click on the focused row, which accepts the dialog and hands
    // the state over.
    list.cxGridDblClick();
    return d.result();
  });
  win.btnSeleccionarEstado->click();
  ASSERT_EQ(w.modal.shown.size(), 1u);
  EXPECT_EQ(w.modal.shown[0].className, QString("TfrmSeleccionarEstados"));
  // Over the main window, wherever it stands (the list's layout may still
  // round its size by a pixel or two).
  EXPECT_LE((centreOfPicker - w.main->frameGeometry().center()).manhattanLength(), 6);
  EXPECT_EQ(win.lblEstado->text(), QString("Coahuila (CL)"));
  EXPECT_EQ(win.lblClaveEstado->text(), QString("5"));
  win.btnGuardarClick();
  EXPECT_EQ(stored("ClaveEstado").toInt(), 5);
}

TEST_F(Empresa, OptionFiftyFourOpensOneTab) {
  // The windows must be registered before the command is run, so that the main window can create
  // the one it names.
  RegistraVentanasNucleo();
  const velora::launcher::Command* c = velora::launcher::commandByHandler("btnEmpresaClick");
  ASSERT_NE(c, nullptr);
  w.main->Ejecuta(*c);
  // The second run has to bring back the open tab, which is why one window is expected below and
  // not two.
  w.main->Ejecuta(*c);
  EXPECT_EQ(w.main->ventanasAbiertas(), 1);
  ASSERT_FALSE(frmEmpresa.isNull());
  EXPECT_EQ(w.main->ventana("TfrmEmpresa"), frmEmpresa.data());
  EXPECT_EQ(frmEmpresa->edRazonSocial->text(), QString("Aceros del Norte"));
  frmEmpresa->close();
  // The closed window is deleted later by a posted event. No event loop runs here, so the event is
  // delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frmEmpresa.isNull());
}

}  // namespace
