// The "Terminales" window against a simulated terminal and a real database:
// the details of the focused terminal, description and photo, the key
// change in terminal and table (and its recovery when the table refuses),
// and the read-out.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "terminals/Terminales.h"
#include "terminals/TerminalSession.h"
#include "testing/employees/EmployeesFixture.h"

namespace sim = velora::simterminal;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;

namespace {

// Works the Terminales window through its buttons, menu entries and edits, then compares the
// screen with the table row, the simulator's state and the recorded calls. The fixture starts the
// simulator and points the loopback address at it; a test adds its stations before open(), because
// the window loads its list as it is built. A key change goes to the terminal first, using the old
// key to connect, and then to the table. If the table refuses, a further write puts the old key
// back, and the later tests break this chain at each link.
QByteArray jpeg(QColor color) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

struct TerminalesWorld : ::testing::Test {
  velora::testing::EmployeesWorld world;
  std::unique_ptr<sim::Terminal> terminal;
  RecordingFactory sdk;
  QTemporaryDir files;

  void SetUp() override {
    sim::Options o;
    o.profile = sim::Profile::tft();
    // Differs from the 'TFT' that addStation stores as the model, so the tests can tell a detail
    // taken from the table from a read-out taken from the terminal.
    o.profile.productCode = "TFT-RECEPCION";
    terminal = std::make_unique<sim::Terminal>(o);
    CTarkoEM::setEndpoint("127.0.0.1", velora::terminals::kPuertoTerminal, "127.0.0.1", terminal->port());
  }
  // The endpoints are static, so they would otherwise reach into the next test.
  void TearDown() override { CTarkoEM::clearEndpoints(); }

  void addStation(int estacion, const QString& ip, const QString& password, const QByteArray& foto = {}) {
    QSqlQuery q(world.db());
    ASSERT_TRUE(q.prepare("INSERT INTO Terminales (Estacion, Descripcion, IP, Modelo, Serial, Password, FotoTerminal) "
                          "VALUES (?, ?, ?, 'TFT', ?, ?, ?)"));
    q.addBindValue(estacion);
    q.addBindValue(QString("Terminal %1").arg(estacion));
    q.addBindValue(ip);
    q.addBindValue(QString("SER%1").arg(estacion));
    q.addBindValue(password);
    // Without a photo the column gets a typed NULL rather than empty bytes.
    q.addBindValue(foto.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(foto));
    ASSERT_TRUE(q.exec());
  }
  QVariant stored(const char* column, int estacion) {
    return world.value(QString("SELECT %1 FROM Terminales WHERE Estacion = %2").arg(column).arg(estacion));
  }
  // Changes the simulator directly, so nothing of it shows in the recorded calls.
  void setTerminalKey(uint32_t key) {
    terminal->withState([key](sim::TerminalState& s) { return s.key = key; });
  }
  uint32_t terminalKey() { return terminal->withState([](sim::TerminalState& s) { return s.key; }); }
  bool terminalEnabled() { return terminal->withState([](sim::TerminalState& s) { return s.enabled; }); }

  std::unique_ptr<TfraTerminales> open() { return std::make_unique<TfraTerminales>(world.main.get()); }

  // Types the key and saves it; the status bar's last text.
  QString changeKey(TfraTerminales& w, const QString& key) {
    w.edPassword->setText(key);
    // click() returns only when the slot is done, so the whole key change is over when the status
    // is read.
    w.btnGuardarPassword->click();
    return world.status();
  }
};

TEST_F(TerminalesWorld, FocusFillsTheDetailsAndThePhoto) {
  addStation(1, "127.0.0.1", "", jpeg(Qt::red));
  addStation(2, "10.0.0.2", "");
  auto w = open();
  EXPECT_EQ("Terminales", w->windowTitle());
  ASSERT_EQ(2, w->cxGrid->model().count());
  // The first record has the focus as soon as the window opens; the test does not set it.
  EXPECT_EQ("1", w->lblEstacion->text());
  EXPECT_EQ("127.0.0.1", w->lblIP->text());
  EXPECT_EQ("Terminal 1", w->edDescripcion->text());
  EXPECT_EQ("TFT", w->lblModelo->text());
  EXPECT_FALSE(w->imgFoto->image().isNull());
  EXPECT_EQ("0", w->edPassword->text()) << "the key is never read into the window";
  w->cxGrid->setFocusedRecord(1);
  EXPECT_EQ("2", w->lblEstacion->text());
  EXPECT_EQ("10.0.0.2", w->lblIP->text());
  // Station 2 has no photo, so the picture of station 1 has to be cleared and not just left
  // standing.
  EXPECT_TRUE(w->imgFoto->image().isNull());
  // Moving through the list reads only the table; no terminal is contacted.
  EXPECT_TRUE(sdk.trace().isEmpty());
}

TEST_F(TerminalesWorld, DescriptionAndPhotoAreStored) {
  addStation(1, "127.0.0.1", "");
  auto w = open();
  w->edDescripcion->setText("Recepción");
  w->btnGuardarDescripcion->click();
  EXPECT_EQ("Recepción", stored("Descripcion", 1).toString());
  // The grid row carries the new text although the test has not called RefreshData.
  EXPECT_EQ("Recepción", w->cxGrid->model().value(0, "Descripcion").toString());

  // The photo: the file's bytes as read, shown and stored.
  const QByteArray foto = jpeg(Qt::blue);
  const QString archivo = files.filePath("foto.jpg");
  QFile f(archivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(foto);
  f.close();
  // Queues the answer of the file dialog that the menu entry opens.
  world.script.chooseFile(archivo);
  w->mnuAbrir->trigger();
  // The stored bytes equal the file's, so the picture is not encoded again on its way to the
  // table.
  EXPECT_EQ(foto, stored("FotoTerminal", 1).toByteArray());
  EXPECT_FALSE(w->imgFoto->image().isNull());

  // Not a picture: a message, nothing stored.
  const QString texto = files.filePath("nota.jpg");
  QFile t(texto);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  // The name ends in .jpg but the content is text, so the refusal rests on the content. The photo
  // stored before has to survive it.
  t.write("no es una imagen");
  t.close();
  world.script.chooseFile(texto);
  w->mnuAbrir->trigger();
  EXPECT_EQ(QStringList{"No se pudo leer la imagen nota.jpg"}, world.script.texts());
  EXPECT_EQ(foto, stored("FotoTerminal", 1).toByteArray());

  // Cleared: NULL, and an empty page when the station is focused again.
  w->mnuBorrarFoto->trigger();
  EXPECT_TRUE(stored("FotoTerminal", 1).isNull());
  w->RefreshData();
  EXPECT_TRUE(w->imgFoto->image().isNull());
}

TEST_F(TerminalesWorld, AnEmptyListRefusesEveryAction) {
  auto w = open();
  w->btnGuardarDescripcion->click();
  changeKey(*w, "1234");
  w->btnLeerInformacion->click();
  // The first text comes from the description, the second from the key, whose "1234" would be
  // valid. The read-out adds no message and writes to the memo instead.
  EXPECT_EQ((QStringList{"El ID es inválido", "Error en el número de estación"}), world.script.texts());
  EXPECT_EQ("La IP no es válida", w->mmInfo->toPlainText());
  EXPECT_TRUE(sdk.trace().isEmpty());
}

TEST_F(TerminalesWorld, KeyChangeUsesTheOldKeyAndLeavesBothOnTheNewOne) {
  addStation(1, "127.0.0.1", "1234");
  setTerminalKey(1234);
  auto w = open();
  // The typed text is turned into a number first: " 0042 " becomes 42, and both the table and the
  // terminal hold 42, with no blanks or leading zeros.
  EXPECT_EQ("DB y Terminal actualizadas", changeKey(*w, " 0042 "));
  EXPECT_EQ("42", stored("Password", 1).toString());
  EXPECT_EQ(42u, terminalKey());
  EXPECT_TRUE(terminalEnabled());
  const QStringList trace = sdk.trace();
  ASSERT_GE(trace.size(), 4);
  // The terminal still holds 1234 when the session connects, so the stored key is needed here and
  // not the new one.
  EXPECT_EQ("SetCommPassword(1234)", trace.front());
  EXPECT_TRUE(trace.contains("SetDeviceCommPwd(1,42)"));
  EXPECT_EQ((QStringList{"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 3));
  // No key reaches the log.
  for (const QString& l : world.logLines()) EXPECT_FALSE(l.contains("42")) << l.toStdString();

  // The next read-out connects with it.
  sdk.clearTrace();
  w->btnLeerInformacion->click();
  EXPECT_EQ("SetCommPassword(42)", sdk.trace().value(0));
  EXPECT_TRUE(w->mmInfo->toPlainText().startsWith("Dirección IP: . . . . . . . . . . . . . . . 127.0.0.1\n"
                                                  "Modelo: . . . . . . . . . . . . . . . . . . TFT-RECEPCION"))
      << w->mmInfo->toPlainText().toStdString();
  EXPECT_EQ("Operación concluida", world.status());
}

TEST_F(TerminalesWorld, KeysThatAreNoNumberAreRefusedBeforeAnythingIsWritten) {
  addStation(1, "127.0.0.1", "1234");
  auto w = open();
  // ClaveComoNumero gives 0 for all five, just as for a real "0", so the number alone cannot
  // decide; the window has to refuse the text.
  for (const char* key : {"abc", "", "-1", "99999999999", "12a"}) {
    SCOPED_TRACE(key);
    world.script.messages.clear();
    changeKey(*w, key);
    EXPECT_EQ(QStringList{"La clave debe ser un número entero"}, world.script.texts());
    EXPECT_EQ(velora::ui::Icon::Information, world.script.messages.front().icon);
    EXPECT_EQ("Velora", world.script.messages.front().caption);
  }
  EXPECT_TRUE(sdk.trace().isEmpty());
  EXPECT_EQ("1234", stored("Password", 1).toString());
}

TEST_F(TerminalesWorld, ARefusedOrFailedTerminalWriteLeavesTheTableAsItWas) {
  addStation(1, "127.0.0.1", "1234");
  // Table and terminal disagree here, so the connect is refused and the new key is never sent.
  setTerminalKey(999);
  auto w = open();
  EXPECT_EQ("Terminal protegida con código o clave de acceso. Código de Error = -6", changeKey(*w, "55"));
  EXPECT_EQ("1234", stored("Password", 1).toString());
  EXPECT_EQ(999u, terminalKey());

  setTerminalKey(1234);
  // The number picks which call to this method fails, counted from the start of the test. The
  // refused attempt above never got as far as this call, so this is the first and the one below
  // the second.
  sdk.fail("SetDeviceCommPwd", 1, FailureKind::False);
  EXPECT_EQ("Error al actualizar el código o clave de acceso", changeKey(*w, "55"));
  EXPECT_EQ("1234", stored("Password", 1).toString());
  EXPECT_TRUE(terminalEnabled());

  // A throw while the key is written: logged, the terminal left usable.
  sdk.fail("SetDeviceCommPwd", 2, FailureKind::Throw);
  EXPECT_EQ("Error al actualizar el código o clave de acceso", changeKey(*w, "55"));
  EXPECT_EQ("1234", stored("Password", 1).toString());
  EXPECT_TRUE(terminalEnabled());
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), sdk.trace().mid(sdk.trace().size() - 2));
  // These failures are reported in the status bar only; no message box appears.
  EXPECT_TRUE(world.script.texts().isEmpty());
}

TEST_F(TerminalesWorld, WhenTheTableRefusesTheKeyTheTerminalGoesBackToTheOldOne) {
  addStation(1, "127.0.0.1", "1234");
  setTerminalKey(1234);
  auto w = open();
  // The terminal takes 77, this makes the table's update fail, and a second SetDeviceCommPwd
  // brings back 1234.
  world.env.failNextWrite("Terminales");
  changeKey(*w, "77");
  EXPECT_EQ(1234u, terminalKey());
  EXPECT_EQ("1234", stored("Password", 1).toString());
  EXPECT_TRUE(world.script.texts().isEmpty());
  EXPECT_TRUE(sdk.trace().contains("SetDeviceCommPwd(1,1234)"));
  bool logged = false;
  for (const QString& l : world.logLines()) logged |= l.contains("|Terminales|Error al actualizar el password|Error: |");
  EXPECT_TRUE(logged);

  // When putting it back fails too, the user is told who holds which key.
  world.env.failNextWrite("Terminales");
  // The first change used calls 1 and 2 (77, then back to 1234). This one sends 77 as call 3, so
  // call 4 is the attempt to put 1234 back.
  sdk.fail("SetDeviceCommPwd", 4, FailureKind::False);
  changeKey(*w, "77");
  // Terminal and table now hold different keys and the program cannot mend it, hence an error
  // message on top of the log.
  EXPECT_EQ(77u, terminalKey());
  EXPECT_EQ("1234", stored("Password", 1).toString());
  ASSERT_EQ(1u, world.script.messages.size());
  EXPECT_EQ("La terminal 1 conserva la clave nueva y la base de datos la anterior, consulte la bitácora",
            world.script.messages[0].text);
  EXPECT_EQ(velora::ui::Icon::Error, world.script.messages[0].icon);
}

TEST_F(TerminalesWorld, AKeyTheTerminalTookCountsEvenWhenALaterStepFails) {
  addStation(1, "127.0.0.1", "1234");
  setTerminalKey(1234);
  auto w = open();
  // Gives the number of the next call to a method: the calls already in the trace plus one. With
  // no RefreshData so far that is 1. The bracket in the filter keeps longer method names from
  // being counted.
  const auto siguiente = [&](const char* metodo) { return int(sdk.trace().filter(QString(metodo) + "(").size()) + 1; };

  // The key is in the terminal, then the session breaks: the table follows it.
  sdk.fail("RefreshData", siguiente("RefreshData"), FailureKind::Throw);
  // What decides is whether the terminal took the key, not how the session ended. Going by the
  // error alone would leave 1234 in the table and 42 in the terminal.
  EXPECT_EQ("DB y Terminal actualizadas", changeKey(*w, "42"));
  EXPECT_EQ(42u, terminalKey());
  EXPECT_EQ("42", stored("Password", 1).toString());
  EXPECT_TRUE(terminalEnabled());

  // The same, and the table refuses the key: the terminal is put back.
  world.env.failNextWrite("Terminales");
  sdk.fail("RefreshData", siguiente("RefreshData"), FailureKind::Throw);
  // The old key is 42 by now, so that is what the terminal gets back, and the status says which
  // side kept what.
  EXPECT_EQ("No se pudo guardar la clave en la base de datos; la terminal conserva la anterior", changeKey(*w, "77"));
  EXPECT_EQ(42u, terminalKey());
  EXPECT_EQ("42", stored("Password", 1).toString());
  EXPECT_TRUE(world.script.texts().isEmpty());
}

TEST_F(TerminalesWorld, AReadOutThatThrowsShowsTheErrorAndLeavesTheTerminalUsable) {
  addStation(1, "127.0.0.1", "0");
  auto w = open();
  // Two status reads succeed before the third throws, so the failure comes in the middle of the
  // read-out.
  sdk.fail("GetDeviceStatus", 3, FailureKind::Throw);
  bool closedDuring = true;
  // Tries to close the window while the error message is up. It is refused, so the session still
  // counts as running at that moment. The flag starts as true to show that this was really called.
  world.script.onMessage = [&](const velora::ui::MessageRequest&) { closedDuring = w->close(); };
  w->btnLeerInformacion->click();
  // A stored "0" is still set before connecting.
  EXPECT_EQ("SetCommPassword(0)", sdk.trace().value(0));
  ASSERT_EQ(1u, world.script.messages.size());
  EXPECT_EQ("Error al leer los datos de la terminal: 127.0.0.1|\r\rfalla provocada en GetDeviceStatus",
            world.script.messages[0].text);
  EXPECT_FALSE(closedDuring) << "the window stays while its session runs";
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), sdk.trace().mid(sdk.trace().size() - 2));
  EXPECT_TRUE(terminalEnabled());
  EXPECT_TRUE(w->btnLeerInformacion->isEnabled());
  // The closing status is the same as after a good read-out; only the message tells of the error.
  EXPECT_EQ("Operación concluida", world.status());

  // Nobody listening: one memo line with the code.
  terminal.reset();
  w->btnLeerInformacion->click();
  EXPECT_TRUE(w->mmInfo->toPlainText().startsWith("No se pudo establecer la conexión con la terminal Código de Error = "))
      << w->mmInfo->toPlainText().toStdString();
}

}  // namespace
