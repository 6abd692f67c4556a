// The station editor and its picker: new, load, read from a simulated
// terminal, the save checks, insert against update, delete.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <QPushButton>
#include <QToolButton>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>

#include "DevmgrKit.h"
#include "SimTerminal.h"
#include "devmgr/Estaciones.h"
#include "devmgr/SeleccionarEstacionesTarko.h"
#include "outside/tarkoemkeeper/CTarkoEM.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "testing/DialogScript.h"
#include "testing/ModalScript.h"

namespace sim = velora::simterminal;
using velora::testing::DevmgrWorld;
using velora::testing::DialogScript;
using velora::testing::logLines;
using velora::testing::ModalScript;

namespace {

// The editor open over the world's main window.
struct Editor {
  // The editor is shown at once, so whatever it reads on opening comes from the table as it stands
  // here. Rows must be added, or the table dropped, before this is built.
  explicit Editor(DevmgrWorld& w) : editor(w.window.get()) { editor.show(); }
  ~Editor() { editor.hide(); }
  // Leaves the station number and the model alone. An omitted password empties that box.
  void fill(const QString& descripcion, const QString& ip, const QString& serial, const QString& password = {}) {
    editor.edDescripcion->setText(descripcion);
    editor.edIP->setText(ip);
    editor.edSerial->setText(serial);
    editor.edPassword->setText(password);
  }
  TfrmEstaciones editor;
};

}  // namespace

// Station 3 is the only row, so the proposed number is 3 + 1 = 4, while lblEstacion stays empty
// because no row has been loaded yet.
TEST(Editor, OpensOnTheNextFreeNumberAndLoadsByEnter) {
  DevmgrWorld w;
  DialogScript dialogs;
  w.addStation(3, "Caja", "127.0.0.3", "S3", "12", "M3");
  Editor e(w);
  EXPECT_EQ("4", e.editor.edEstacion->text());
  EXPECT_EQ("", e.editor.lblEstacion->text());

  struct Case {
    int numero;
    QString message;
    QString descripcion;
  };
  // Station 3 comes last because the checks after the loop read the row that it loads.
  for (const Case& c : {Case{0, "Seleccione una Estación", ""}, Case{9, "La Estación 9 no ha sido registrada", ""},
                        Case{3, "", "Caja"}}) {
    dialogs.messages.clear();
    // A marker text that shows whether the box was touched: the unknown station 9 must clear it,
    // and station 3 must replace it with "Caja".
    e.editor.edDescripcion->setText("queda?");
    e.editor.edEstacion->setValue(c.numero);
    emit e.editor.edEstacion->returnPressed();
    EXPECT_EQ(c.message.isEmpty() ? QStringList{} : QStringList{c.message}, dialogs.texts()) << c.numero;
    if (c.numero != 0) {
      EXPECT_EQ(c.descripcion, e.editor.edDescripcion->text()) << c.numero;
    }
  }
  EXPECT_EQ("3", e.editor.lblEstacion->text());
  EXPECT_EQ("127.0.0.3", e.editor.edIP->text());
  EXPECT_EQ("M3", e.editor.edModelo->text());
  EXPECT_EQ("S3", e.editor.edSerial->text());
  EXPECT_EQ("12", e.editor.edPassword->text());
  EXPECT_EQ(QLineEdit::Password, e.editor.edPassword->echoMode());
  e.editor.chkMostrar->setChecked(true);
  EXPECT_EQ(QLineEdit::Normal, e.editor.edPassword->echoMode());
}

// The first part proves the order of the checks, and the second proves that the same button
// inserts a new station and updates an existing one.
TEST(Editor, GuardarChecksInOrderThenInsertsOrUpdates) {
  DevmgrWorld w;
  DialogScript dialogs;
  Editor e(w);
  struct Case {
    int estacion;
    const char* descripcion;
    const char* ip;
    const char* serial;
    QString text;
    QString caption;
  };
  const QString nuevo = "Para registrar una nueva estación oprima el botón Nuevo";
  // Each case passes the checks before its own and fails the next, so exactly one message may
  // appear. The first has every box empty yet hears only about the station. A single space counts
  // as missing.
  for (const Case& c : {Case{0, "", "", "", nuevo, "Estaciones"}, Case{-1, "D", "h", "S", nuevo, "Estaciones"},
                        Case{1, " ", "", "", "Falta la descripción", "Estaciones"},
                        Case{1, "D", " ", "", "Falta la IP", "Velora"},
                        Case{1, "D", "h", " ", "Oprima el botón \"Leer datos de la Terminal\"", "Estaciones"}}) {
    dialogs.messages.clear();
    // Emptied so that each case starts with no station shown as loaded.
    e.editor.lblEstacion->clear();
    e.editor.edEstacion->setValue(c.estacion);
    e.fill(c.descripcion, c.ip, c.serial);
    e.editor.btnGuardar->click();
    ASSERT_EQ(1u, dialogs.messages.size()) << c.text.toStdString();
    EXPECT_EQ(c.text, dialogs.messages[0].text);
    EXPECT_EQ(c.caption, dialogs.messages[0].caption);
  }
  EXPECT_EQ(0, w.count());

  dialogs.messages.clear();
  e.editor.btnNuevo->click();
  EXPECT_EQ("Editando nuevo registro", e.editor.pnlStatus->text());
  // The spaces around the description are deliberate: the row must hold them unchanged, even
  // though a description of spaces alone is refused above.
  e.fill(" Recepción ", "127.0.0.9", "S9", "5");
  e.editor.btnGuardar->click();
  EXPECT_EQ("Se actualizarón los datos", e.editor.pnlStatus->text());
  EXPECT_EQ(1, w.count("Estacion = 1 AND Descripcion = ' Recepción ' AND Serial = 'S9' AND Password = '5'"));
  // The number is now in the table, so this save must change the row and not add one. The count
  // stays at 1.
  e.editor.edDescripcion->setText("Entrada");
  e.editor.btnGuardar->click();
  EXPECT_EQ(1, w.count());
  EXPECT_EQ(1, w.count("Estacion = 1 AND Descripcion = 'Entrada'"));
  EXPECT_TRUE(dialogs.messages.empty());

  // With the next write on the table made to fail, the user gets a general message, the log gets
  // the detail, and the row keeps "Entrada".
  w.env.failNextWrite("Terminales");
  e.editor.edDescripcion->setText("Otra");
  e.editor.btnGuardar->click();
  EXPECT_EQ(QStringList{"Error al modificar la estación, consulte la bitácora"}, dialogs.texts());
  EXPECT_TRUE(logLines().last().contains("|Estaciones|Error al modificar la Estación en la DB|Error: |"));
  EXPECT_EQ(1, w.count("Descripcion = 'Entrada'"));
}

TEST(Editor, SuprimirAsksAndRefusesWhatIsNotThere) {
  DevmgrWorld w;
  DialogScript dialogs;
  w.addStation(2, "Dos", "h2", "S2");
  Editor e(w);
  // Neither 0 nor the unknown 7 may reach the confirmation question, so these two messages are the
  // complete list.
  e.editor.edEstacion->setValue(0);
  e.editor.btnSuprimir->click();
  e.editor.edEstacion->setValue(7);
  e.editor.btnSuprimir->click();
  EXPECT_EQ((QStringList{"Seleccione la estación que desea suprimir", "La estación ya ha sido suprimida o no existe"}),
            dialogs.texts());

  e.editor.TraeEstacion(2);
  dialogs.messages.clear();
  // The reply is set before the click because the question is answered while the click is still
  // running.
  dialogs.answer(QMessageBox::No);
  e.editor.btnSuprimir->click();
  ASSERT_EQ(1u, dialogs.messages.size());
  EXPECT_EQ("¿Desea suprimir este registro de la DB?", dialogs.messages[0].text);
  EXPECT_EQ(QMessageBox::No, dialogs.messages[0].defaultButton);
  EXPECT_EQ(1, w.count());

  dialogs.messages.clear();
  // Even after a Yes, a failed delete must leave the row in place and show the error instead of
  // the success message.
  w.env.failNextWrite("Terminales");
  dialogs.answer(QMessageBox::Yes);
  e.editor.btnSuprimir->click();
  EXPECT_EQ((QStringList{"¿Desea suprimir este registro de la DB?", "Error al suprimir la estación, consulte la bitácora"}),
            dialogs.texts());
  EXPECT_TRUE(logLines().last().contains("|Estaciones|Error al suprimir una estación|Error: |"));
  EXPECT_EQ(1, w.count());

  dialogs.messages.clear();
  dialogs.answer(QMessageBox::Yes);
  e.editor.btnSuprimir->click();
  EXPECT_EQ((QStringList{"¿Desea suprimir este registro de la DB?", "¡Se suprimió la Terminal de la DB!"}),
            dialogs.texts());
  EXPECT_EQ(0, w.count());
  // With the table empty again, the editor goes back to proposing number 1 with its boxes cleared.
  EXPECT_EQ("1", e.editor.edEstacion->text());
  EXPECT_EQ("", e.editor.lblEstacion->text());
  EXPECT_EQ("", e.editor.edSerial->text());
}

// The existence test answers Fallo here. Taking it for No would turn the save into an insert, and
// the delete into "does not exist".
TEST(Editor, AFailedExistenceTestWritesNothing) {
  DevmgrWorld w;
  DialogScript dialogs;
  Editor e(w);
  e.fill("D", "h", "S");
  e.editor.edEstacion->setValue(4);
  QSqlDatabase db = w.db();
  // Copies of a QSqlDatabase share one connection, so closing this one closes it for every holder.
  // The editor is opened first, while its reads still work.
  db.close();
  e.editor.btnGuardar->click();
  // A Yes stands ready, yet the expected texts hold no question: the failure must stop the delete
  // before it asks.
  dialogs.answer(QMessageBox::Yes);
  e.editor.btnSuprimir->click();
  EXPECT_EQ((QStringList{"Error al modificar la estación, consulte la bitácora",
                         "Error al suprimir la estación, consulte la bitácora"}),
            dialogs.texts());
  // This wording is the one ExisteEstacion logs, which shows that it was the existence test that
  // failed and not a later write.
  EXPECT_TRUE(logLines().last().contains("|Estaciones|Error al leer la tabla VSTerminales|Error: |"));
}

TEST(Editor, ANewNumberThatCouldNotBeReadIsNotSaved) {
  DevmgrWorld w;
  DialogScript dialogs;
  // A table that cannot be read: the next number is -1.
  ASSERT_TRUE(QSqlQuery(w.db()).exec("DROP TABLE Terminales"));
  // Built after the table is dropped, because the next number is read on opening.
  Editor e(w);
  EXPECT_EQ("-1", e.editor.edEstacion->text());
  EXPECT_TRUE(logLines().last().contains("|Estaciones|Error al leer la tabla Terminales|Error: |"));
  // All other boxes are valid, so only the -1 can cause the refusal.
  e.fill("D", "h", "S");
  e.editor.btnGuardar->click();
  EXPECT_EQ(QStringList{"Para registrar una nueva estación oprima el botón Nuevo"}, dialogs.texts());
}

TEST(Editor, ReadsModelAndSerialFromTheTerminal) {
  DevmgrWorld w;
  DialogScript dialogs;
  sim::Options o;
  o.profile.serialNumber = "SER-5";
  o.profile.productCode = "MOD-5";
  o.profile.key = 77;
  auto terminal = std::make_unique<sim::Terminal>(o);
  // Sends connections for the usual port 4370 to the port the simulator really listens on.
  CTarkoEM::setEndpoint("127.0.0.1", 4370, "127.0.0.1", terminal->port());
  Editor e(w);

  e.editor.btnLeer->click();
  EXPECT_EQ(QStringList{"Falta la IP"}, dialogs.texts());

  struct Case {
    const char* key;
    QString status;
  };
  // The terminal's key is 77. An empty key and one that is not a number must end in the same
  // "protected" status, and only the right one reads the data.
  for (const Case& c : {Case{"", "Terminal protegida por password de seguridad"},
                        Case{"abc", "Terminal protegida por password de seguridad"},
                        Case{"77", "Se leyó Modelo y Serial de la Terminal"}}) {
    e.fill("", "127.0.0.1", "", c.key);
    e.editor.btnLeer->click();
    EXPECT_EQ(c.status, e.editor.pnlStatus->text()) << c.key;
  }
  EXPECT_EQ("SER-5", e.editor.edSerial->text());
  EXPECT_EQ("MOD-5", e.editor.edModelo->text());
  // Reading must not leave the terminal disabled for the people who use it.
  EXPECT_TRUE(terminal->withState([](sim::TerminalState& s) { return s.enabled; }));

  // The port is noted before the simulator goes away, so that the next connection is aimed at a
  // port where it no longer listens.
  uint16_t closed = terminal->port();
  terminal.reset();
  CTarkoEM::setEndpoint("127.0.0.1", 4370, "127.0.0.1", closed);
  e.fill("", "127.0.0.1", "queda", "77");
  e.editor.btnLeer->click();
  EXPECT_EQ("No se pudo establecer la conexión con la terminal Código de Error = -3 (no se pudo abrir la conexión: no "
            "hay una terminal en esa dirección o no acepta conexiones en el puerto 4370)",
            e.editor.pnlStatus->text());
  EXPECT_LE(e.editor.minimumSizeHint().width(), 1024) << "the long cause wraps on a 1024-pixel screen";
  // A failed read keeps the serial that was already in the box.
  EXPECT_EQ("queda", e.editor.edSerial->text());
  // Removes the redirection so that it does not carry over into what follows.
  CTarkoEM::clearEndpoints();

  // The terminal is reached through the probe's guard, as the scan reaches it.
  e.fill("", "192.168.1.1", "queda", "77");
  // The guard itself records a test failure for an outside address. This macro expects that one
  // failure, with the address in its text, and keeps it from failing the test.
  EXPECT_NONFATAL_FAILURE(e.editor.btnLeer->click(), "192.168.1.1");
  EXPECT_EQ("Dirección no permitida: 192.168.1.1", e.editor.pnlStatus->text());
}

// One key has nine characters and the other is empty, yet both must show the same six asterisks,
// so the mask does not give away the length or whether a key is set.
TEST(Picker, MasksTheKeyAndHandsTheStationToTheEditor) {
  DevmgrWorld w;
  DialogScript dialogs;
  w.addStation(1, "Uno", "h1", "S1", "123456789");
  w.addStation(4, "Cuatro", "h4", "S4", "");
  Editor e(w);
  ModalScript modal;
  QStringList masks;
  modal.onShow([&](QDialog& d) {
    auto& picker = dynamic_cast<TfrmSeleccionarEstacionesTarko&>(d);
    const int col = picker.cxGrid->columnIndex("Password");
    for (int i = 0; i < picker.cxGrid->model().count(); ++i) masks << picker.cxGrid->cellText(i, col);
    // Records count from 0, so 1 is the second row, station 4.
    picker.cxGrid->setFocusedRecord(1);
    picker.cxGridDblClick();
    return picker.result();
  });
  e.editor.btnSeleccionar->click();
  EXPECT_EQ((QStringList{"******", "******"}), masks);
  EXPECT_EQ("4", e.editor.lblEstacion->text());
  EXPECT_EQ("Cuatro", e.editor.edDescripcion->text());

  // An empty list: a double click hands nothing over and stays open.
  QSqlQuery(w.db()).exec("DELETE FROM Terminales");
  // Starts as false, so the test also fails if the picker never opens.
  bool stayed = false;
  modal.onShow([&](QDialog& d) {
    auto& picker = dynamic_cast<TfrmSeleccionarEstacionesTarko&>(d);
    picker.cxGridDblClick();
    stayed = picker.isVisible() && picker.result() != QDialog::Accepted;
    return picker.result();
  });
  e.editor.btnSeleccionar->click();
  EXPECT_TRUE(stayed);
  // The station loaded by the first pick stays, since the second handed nothing over.
  EXPECT_EQ("4", e.editor.lblEstacion->text());
  EXPECT_TRUE(dialogs.messages.empty());
}
