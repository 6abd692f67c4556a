// The function-key window against a simulated terminal and a real database:
// choosing the station, writing the eight legends (and their names in
// TipoChecada), reading them back, and what a refusing or failing terminal
// leaves behind.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "RecordingTarkoEM.h"
#include "SimTerminal.h"
#include "core/MainVelora.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "terminals/ConfiguraTeclas.h"
#include "terminals/SeleccionarEstaciones.h"
#include "testing/QtPrinters.h"
#include "testing/terminals/TerminalsWorld.h"

using velora::testing::EmployeesWorld;
using velora::testing::FailureKind;
using velora::testing::RecordingFactory;
using velora::testing::TerminalsWorld;

namespace {

class FunctionKeysWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w.addTerminal({3, QStringLiteral("Recepción"), {}, {}, {}, {}});
    // A new database names the punch states; these tests follow what the
    // window alone writes.
    w.exec("DELETE FROM TipoChecada");
  }
  // Code -> name of TipoChecada.
  QMap<int, QString> names() {
    QMap<int, QString> m;
    for (const QVariantList& r : w.rows("SELECT TipoChecada, DescripcionTipoChecada FROM TipoChecada"))
      m.insert(r.value(0).toInt(), r.value(1).toString());
    return m;
  }
  static void type(TfrmTeclasDeFuncion& win, const QStringList& legends) {
    for (size_t i = 0; i < 8; ++i) win.edF[i]->setText(legends.value(int(i)));
  }
  static QStringList shown(const TfrmTeclasDeFuncion& win) {
    QStringList t;
    for (size_t i = 0; i < 8; ++i) t << win.edF[i]->text();
    return t;
  }
  bool enabled() { return w.terminal(3).withState([](velora::simterminal::TerminalState& s) { return s.enabled; }); }
  QStringList legends(const QString& prefix) {
    QStringList l;
    for (int n = 1; n <= 8; ++n) l << prefix + QString::number(n);
    return l;
  }
  TerminalsWorld w;
  RecordingFactory sdk;
};

}  // namespace

TEST_F(FunctionKeysWindow, WrittenLegendsBecomeTheNamesOfCodesZeroToSevenAndReadBack) {
  ASSERT_TRUE(names().isEmpty());
  TfrmTeclasDeFuncion win(w.main.get());
  EXPECT_EQ("Configurar las teclas de función de la terminal", win.windowTitle());
  EXPECT_EQ(QStringList(8, ""), shown(win));
  win.edEstacion->setValue(3);
  QTest::keyClick(win.edEstacion, Qt::Key_Return);
  EXPECT_EQ("3", win.lblEstacion->text());
  EXPECT_EQ("Recepción", win.lblDescripcion->text());
  EXPECT_EQ("127.0.0.13", win.lblIP->text());

  QStringList l = legends("Tecla ");
  l[7] = QString(18, u'x');
  type(win, l);
  win.edF[0]->setText(QString(19, u'y'));
  EXPECT_EQ(18, win.edF[0]->text().size());
  l[0] = QString(18, u'y');
  win.btnEscribeDatosTerminal->click();
  EXPECT_EQ("Proceso concluido", win.pnlStatus->text());
  const QStringList trace = sdk.trace();
  EXPECT_TRUE(trace.contains("VKR_SetShortkey(2,1,1,Tecla 2,0,00:00;00:00;00:00;00:00;00:00;00:00;00:00;)"))
      << trace.join("\n").toStdString();
  EXPECT_FALSE(trace.contains("RefreshData(1)"));
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 2));
  QMap<int, QString> expected;
  for (int c = 0; c < 8; ++c) expected.insert(c, l[c]);
  EXPECT_EQ(expected, names());
  EXPECT_TRUE(w.script.messages.empty());

  // Read back into emptied edits; the table stays as it was. The terminal
  // keeps the first 16 characters of a legend.
  type(win, {});
  win.btnLeeDatosTerminal->click();
  EXPECT_EQ("Proceso concluido", win.pnlStatus->text());
  QStringList leidas = l;
  leidas[0].truncate(16);
  leidas[7].truncate(16);
  EXPECT_EQ(leidas, shown(win));
  EXPECT_EQ(expected, names());
  EXPECT_TRUE(enabled());

  // A new window shows the stored names.
  TfrmTeclasDeFuncion otra(w.main.get());
  EXPECT_EQ(l, shown(otra));
}

TEST_F(FunctionKeysWindow, OnlyKeysTheTerminalTookAreRenamed) {
  w.exec("INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (2, 'Comida')");
  w.exec("INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (9, 'Otra')");
  TfrmTeclasDeFuncion win(w.main.get());
  EXPECT_EQ("Comida", win.edF[2]->text());
  win.TraeEstacion(3);
  type(win, legends("A"));
  sdk.fail("VKR_SetShortkey", 3, FailureKind::Code, -2);
  win.btnEscribeDatosTerminal->click();
  EXPECT_EQ("Proceso concluido con errores, teclas no escritas: F3", win.pnlStatus->text());
  QMap<int, QString> n = names();
  EXPECT_EQ("Comida", n.value(2));
  EXPECT_EQ("A4", n.value(3));
  EXPECT_EQ("Otra", n.value(9));
  EXPECT_EQ(9, n.size());
  EXPECT_TRUE(w.logLines().contains(EmployeesWorld::stamp() +
                                    "|Teclas de Función|Error al escribir la tecla F3|3|127.0.0.13|Código de Error: -2"))
      << w.logLines().join("\n").toStdString();

  // A terminal that raises at F3: one message, F1 and F2 renamed only, the
  // terminal enabled and disconnected.
  type(win, legends("B"));
  sdk.fail("VKR_SetShortkey", 11, FailureKind::Throw);
  win.btnEscribeDatosTerminal->click();
  EXPECT_EQ(QStringList{"Error: Verifique que la terminal soporte teclas de función"}, w.script.texts());
  n = names();
  EXPECT_EQ("B1", n.value(0));
  EXPECT_EQ("B2", n.value(1));
  EXPECT_EQ("Comida", n.value(2));
  EXPECT_EQ("A4", n.value(3));
  EXPECT_TRUE(enabled());
  const QStringList trace = sdk.trace();
  EXPECT_EQ((QStringList{"EnableDevice(1,true)", "Disconnect()"}), trace.mid(trace.size() - 2));
  EXPECT_EQ("Proceso concluido con errores, teclas no escritas: F3, F4, F5, F6, F7, F8", win.pnlStatus->text());
}

TEST_F(FunctionKeysWindow, TheStationMustBeChosenAndReachable) {
  TfrmTeclasDeFuncion win(w.main.get());
  win.btnEscribeDatosTerminal->click();
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ("Falta la IP", w.script.messages[0].text);
  EXPECT_EQ("Teclas de Función", w.script.messages[0].caption);
  w.script.messages.clear();
  EXPECT_EQ(0, sdk.objects());

  win.edEstacion->setValue(0);
  QTest::keyClick(win.edEstacion, Qt::Key_Return);
  ASSERT_EQ(1u, w.script.messages.size());
  EXPECT_EQ("Seleccione una Estación", w.script.messages[0].text);
  EXPECT_EQ("Velora", w.script.messages[0].caption);
  w.script.messages.clear();

  // The picker hands the chosen station over.
  w.modal.onShow([](QDialog& d) {
    auto& lista = dynamic_cast<TfrmSeleccionarEstaciones&>(d);
    lista.cxGrid->setFocusedRecord(0);
    lista.cxGridDblClick();
    return lista.result();
  });
  win.btnSeleccionaEstaciones->click();
  EXPECT_EQ("3", win.lblEstacion->text());
  EXPECT_EQ(3, win.edEstacion->value());

  win.edEstacion->setValue(7);
  QTest::keyClick(win.edEstacion, Qt::Key_Return);
  EXPECT_EQ(QStringList{"La Estación 7 no ha sido registrada"}, w.script.texts());
  for (QLabel* l : {win.lblEstacion, win.lblDescripcion, win.lblIP, win.lblModelo, win.lblSerial})
    EXPECT_EQ("", l->text());

  // A terminal that does not answer: its status, and no name written.
  win.TraeEstacion(3);
  w.stopTerminal(3);
  type(win, legends("C"));
  win.btnEscribeDatosTerminal->click();
  EXPECT_TRUE(win.pnlStatus->text().startsWith("No se pudo establecer la conexión con la terminal Código de Error = "))
      << win.pnlStatus->text().toStdString();
  EXPECT_TRUE(names().isEmpty());
}

TEST(FunctionKeysWindowAlone, WithoutTheDatabaseItSaysSoAndCloses) {
  velora::testing::TestEnv env;
  velora::testing::DialogScript script;
  TfrmTeclasDeFuncion win;
  EXPECT_FALSE(win.conectada());
  EXPECT_EQ(QStringList{"Esta opción no puede ejecutarse. Revise la bitácora"}, script.texts());
  win.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(win.isVisible());
  EXPECT_EQ(QDialog::Rejected, win.result());
}
