// Grid captions a clerk reads at 1024x768: in the daily review, the
// attendance report, "Reproceso", a catalogue and the download of punches,
// no column caption is cut by the column's width or its filter arrow.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <gtest/gtest.h>

#include "app/Modulos.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "testing/GridFixture.h"
#include "testing/QtPrinters.h"
#include "testing/attendance/AttendanceFixture.h"
#include "testing/employees/EmployeesFixture.h"

namespace {

using velora::testing::AttendanceFixture;
using velora::testing::EmployeesWorld;

const QDate kLunes(2024, 5, 20);

class Captions : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraModulos();
    ASSERT_TRUE(w.main->ConnectDB());
    AttendanceFixture::review(f, kLunes);
    f.exec("INSERT INTO Terminales (Estacion, Descripcion, IP) VALUES (1, 'Entrada principal', '127.0.0.1')");
    w.main->showNormal();
    w.main->setGeometry(0, 0, 1024, 768);
    QApplication::processEvents();
  }

  // Every shown column of every grid of the window, caption as the header
  // draws it.
  static void expectWholeCaptions(QWidget& window, const char* which) {
    int columns = 0;
    for (velora::grid::Grid* g : window.findChildren<velora::grid::Grid*>()) {
      if (!g->isVisible()) continue;
      for (int c : g->shownColumns()) {
        ++columns;
        EXPECT_TRUE(velora::testing::captionWhole(*g, c)) << which << " " << g->objectName().toStdString();
        EXPECT_GE(g->tableView()->columnWidth(c), g->minimumColumnWidth(c)) << which;
      }
    }
    EXPECT_GT(columns, 0) << which;
  }

  EmployeesWorld w;
  AttendanceFixture f{w.db()};
};

TEST_F(Captions, NoGridCaptionIsCutAt1024Pixels) {
  for (const char* handler : {"btnControlAsistenciaClick", "mnuReporteAsistenciaClick", "btnReprocesoClick",
                              "btnPuestosClick"}) {
    QAction* action = w.main->accion(QString::fromLatin1(handler));
    ASSERT_NE(action, nullptr) << handler;
    action->trigger();
    QApplication::processEvents();
    QMdiSubWindow* tab = w.main->mdiArea->currentSubWindow();
    ASSERT_NE(tab, nullptr) << handler;
    expectWholeCaptions(*tab->widget(), handler);
    tab->close();
    QApplication::processEvents();
  }
  // The download of punches is a dialog of its own.
  bool shown = false;
  w.modal.onShow([&](QDialog& d) {
    shown = true;
    d.show();
    QApplication::processEvents();
    expectWholeCaptions(d, "btnLecturaDeRegistrosClick");
    return int(QDialog::Rejected);
  });
  w.main->accion(QStringLiteral("btnLecturaDeRegistrosClick"))->trigger();
  EXPECT_TRUE(shown);
}

}  // namespace
