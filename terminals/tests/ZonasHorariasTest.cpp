// The time-zone catalogue window on its own database: the week as fourteen
// editors and one stored text, the grid's day columns, the two editing
// states and the failures of its routines.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include "platform/widgets/DateEdit.h"
#include <QToolButton>

#include "core/MainVelora.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "terminals/ZonasHorarias.h"
#include "testing/QtPrinters.h"
#include "testing/employees/EmployeesFixture.h"

using velora::testing::EmployeesWorld;
using velora::ui::Icon;

namespace {

// Drives the time-zone catalogue window through its buttons and editors and compares the stored ZH
// text, the grid cells and the status text or message box. A zone is a text of seven eight-digit
// day blocks, shown as a start and an end editor per day. Where a save goes depends on the state:
// with a zone loaded, lblClave holds the key that is written, while Nuevo empties it and lets
// edClave decide. Rows are inserted before the window is constructed, because the tests rely on
// the read it makes on opening.
const QString kAbierto = QStringLiteral("00002359");
const QString kBloqueado = QStringLiteral("23572356");

// Reaches the table by SQL through w and the window through its grid and editors, so that a test
// can tell what was stored from what is merely shown.
class ZoneCatalogue : public ::testing::Test {
 protected:
  // Both texts go in through one arg call, so a percent sign with a digit inside the description
  // is not taken for a place marker.
  void insert(int clave, const QString& descripcion, const QString& zh) {
    w.exec(QStringLiteral("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (%1, '%2', '%3')")
               .arg(clave)
               .arg(descripcion, zh));
  }
  QString zh(int clave) {
    return w.value(QStringLiteral("SELECT ZH FROM ZonasHorarias WHERE ClaveZH = %1").arg(clave)).toString();
  }
  // Finds the grid row by the key in column 0, because focusing and reading cells take a row
  // number, not a key. Returns -1 when the key is not listed.
  static int record(const TfraZonasHorarias& win, int clave) {
    const auto& m = win.cxGrid->model();
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, 0).toInt() == clave) return r;
    return -1;
  }
  static QString cell(const TfraZonasHorarias& win, int clave, const QString& campo) {
    return win.cxGrid->model().value(record(win, clave), campo).toString();
  }
  // One "start-end" text per day from Sunday on, in the same form as the grid's day columns, so a
  // whole week can be compared at once.
  static QStringList editores(const TfraZonasHorarias& win) {
    QStringList t;
    for (size_t d = 0; d < 7; ++d) t << win.dtINI[d]->text() + "-" + win.dtFIN[d]->text();
    return t;
  }
  // Wants exactly one message since the last clearing and then clears it, so that failures in a
  // row can each be checked. A test that has answered a question must clear the messages itself
  // before calling this. The ASSERT leaves only this helper, not the calling test.
  void expectMessage(const QString& text, Icon icon) {
    ASSERT_EQ(w.script.messages.size(), 1u) << w.script.texts().join(" / ").toStdString();
    EXPECT_EQ(w.script.messages[0].text, text);
    EXPECT_EQ(w.script.messages[0].caption, "Velora Server");
    EXPECT_EQ(w.script.messages[0].icon, icon);
    w.script.messages.clear();
  }
  EmployeesWorld w;
};

}  // namespace

TEST_F(ZoneCatalogue, AnEmptyTableStartsOpenAllWeekAndTheDayButtonsShapeTheStoredText) {
  TfraZonasHorarias win;
  EXPECT_EQ("Zonas Horarias", win.windowTitle());
  EXPECT_EQ(0, win.cxGrid->model().count());
  EXPECT_EQ(QStringList(7, "00:00-23:59"), editores(win));
  EXPECT_FALSE(win.lblTZ->isVisible());

  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  EXPECT_EQ(1, win.edClave->value());
  EXPECT_EQ("Editando nuevo registro", w.status());
  win.edDescripcion->setText("Oficina");
  win.btnBloquea[3]->click();  // Wednesday
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(w.script.messages.empty());
  // Day 3 begins after three blocks of eight, at character index 24, with three open days on
  // either side.
  EXPECT_EQ(kAbierto.repeated(3) + kBloqueado + kAbierto.repeated(3), zh(1));
  EXPECT_EQ((QStringList{"ClaveZH", "DescripcionZH", "Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes",
                         "Sabado", "ZH"}),
            win.cxGrid->model().fields());
  EXPECT_EQ("23:57-23:56", cell(win, 1, "Miercoles"));
  EXPECT_EQ("00:00-23:59", cell(win, 1, "Jueves"));
  EXPECT_EQ("Se actualizarón los datos", w.status());

  // Sunday blocked, Wednesday open again, Monday 08:00-17:30: the row changes
  // in place, every day column and the text.
  win.btnBloquea[0]->click();
  win.btnPermite[3]->click();
  win.dtINI[1]->setTime(QTime(8, 0));
  win.dtFIN[1]->setTime(QTime(17, 30));
  // Nuevo is not pressed in between: the first save left zone 1 loaded, so this one updates that
  // row and does not add another.
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  const QString esperado = kBloqueado + "08001730" + kAbierto.repeated(5);
  EXPECT_EQ(esperado, zh(1));
  EXPECT_EQ("23:57-23:56", cell(win, 1, "Domingo"));
  EXPECT_EQ("08:00-17:30", cell(win, 1, "Lunes"));
  EXPECT_EQ("00:00-23:59", cell(win, 1, "Miercoles"));
  EXPECT_EQ(esperado, cell(win, 1, "ZH"));
  EXPECT_TRUE(w.logLines().isEmpty());
}

TEST_F(ZoneCatalogue, ALoadedZoneSavesUnderItsOwnKeyAndNuevoOverAnExistingKeyUpdatesIt) {
  insert(1, "Uno", kAbierto.repeated(7));
  insert(2, "Dos", kBloqueado.repeated(7));
  TfraZonasHorarias win;
  // Focusing a row is what loads it: the key label and the fourteen editors follow the grid.
  win.cxGrid->setFocusedRecord(record(win, 2));
  EXPECT_EQ("2", win.lblClave->text());
  EXPECT_EQ(QStringList(7, "23:57-23:56"), editores(win));

  // The key editor now says 1 while the loaded zone is 2. The save must go to zone 2 and leave
  // zone 1 as it was.
  win.edClave->setValue(1);
  win.btnPermite[6]->click();
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(kBloqueado.repeated(6) + kAbierto, zh(2));
  EXPECT_EQ(kAbierto.repeated(7), zh(1));

  // "Nuevo" keeps what the editors show; the key of zone 1 then updates it.
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  EXPECT_EQ(3, win.edClave->value());
  EXPECT_EQ("", win.lblClave->text());
  // With lblClave empty the typed key decides. Key 1 exists, so its row is updated and the count
  // stays at 2; the week it receives is the one left in the editors from zone 2.
  win.edClave->setValue(1);
  win.edDescripcion->setText("Uno bis");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  EXPECT_EQ(kBloqueado.repeated(6) + kAbierto, zh(1));
  EXPECT_EQ(2, w.value("SELECT COUNT(*) FROM ZonasHorarias").toInt());
  EXPECT_EQ("Uno bis", cell(win, 1, "DescripcionZH"));
}

TEST_F(ZoneCatalogue, EnterLooksTheKeyUpInTheGrid) {
  insert(4, "Cuatro", kAbierto.repeated(7));
  insert(9, "Nueve", kBloqueado.repeated(7));
  TfraZonasHorarias win;
  win.edClave->setValue(9);
  // Typing a key does not load anything by itself; Enter starts the search, which focuses the row
  // and so fills the editors.
  QTest::keyClick(win.edClave, Qt::Key_Return);
  EXPECT_EQ(9, win.cxGrid->model().value(win.cxGrid->focusedRecord(), 0).toInt());
  EXPECT_EQ("Nueve", win.edDescripcion->text());
  EXPECT_EQ("", w.status());

  win.edClave->setValue(5);
  QTest::keyClick(win.edClave, Qt::Key_Return);
  // A key that is not in the grid changes only the status text: row 9 stays focused and loaded
  // although the editor shows 5.
  EXPECT_EQ("Registro no encontrado", w.status());
  EXPECT_EQ(9, win.cxGrid->model().value(win.cxGrid->focusedRecord(), 0).toInt());
  EXPECT_EQ("9", win.lblClave->text());
}

TEST_F(ZoneCatalogue, StoredTextsThatAreNoWeekLoadAsMidnightAndAreNotRewritten) {
  const struct {
    const char* zh;
    QStringList dias;
    bool fuera;
  } cases[] = {
      // Forty characters: Friday and Saturday are missing.
      {"0800173008001730080017300800173008001730",
       QStringList(5, "08:00-17:30") + QStringList(2, "00:00-00:00"), false},
      // Hour 25 on Sunday's start, minute 75 on Monday's end.
      {"25000600080012750000235900002359000023590000235900002359",
       QStringList{"00:00-06:00", "08:00-00:00"} + QStringList(5, "00:00-23:59"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zh);
    // Each case needs an empty table and a new window, because the stored text is judged when the
    // window loads it.
    w.exec("DELETE FROM ZonasHorarias");
    insert(1, "Rara", c.zh);
    TfraZonasHorarias win;
    // In the second case Monday's end is 1275: the bad minute voids the hour too, giving 00:00 and
    // not 12:00, while the start stays 08:00.
    EXPECT_EQ(c.dias, editores(win));
    // Missing digits read as midnight without a word; only a time out of range brings up the
    // status text.
    EXPECT_EQ(c.fuera ? "La Zona Horaria tiene un horario no válido en la DB" : "", w.status());
    EXPECT_EQ(QString(c.zh), zh(1));
    // The status panel belongs to the main window and outlives win, so its text would carry over
    // into a following case.
    if (w.main) w.main->setStatusPanelText(0, "");
  }
}

TEST_F(ZoneCatalogue, DeletingAsksAndLeavesGroupsThatUseTheZone) {
  insert(1, "Uno", kAbierto.repeated(7));
  insert(2, "Dos", kBloqueado.repeated(7));
  w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1) VALUES (1, 'Planta', 1)");
  TfraZonasHorarias win;
  // The answer has to be queued before the click, because the question is asked and answered
  // inside it.
  w.script.answer(QMessageBox::No);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  EXPECT_EQ("¿Desea suprimir este registro de la DB?", w.script.messages.at(0).text);
  EXPECT_EQ("Velora Server", w.script.messages.at(0).caption);
  w.script.messages.clear();
  EXPECT_EQ(2, w.value("SELECT COUNT(*) FROM ZonasHorarias").toInt());

  w.script.answer(QMessageBox::Yes);
  // The window opened on zone 1, the very zone that group 1 uses. Deleting it does not touch the
  // group, which keeps the key 1, and the focus moves on to zone 2.
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  w.script.messages.clear();
  EXPECT_EQ(1, w.value("SELECT COUNT(*) FROM ZonasHorarias").toInt());
  EXPECT_EQ(1, w.value("SELECT ClaveZH1 FROM Grupos WHERE ClaveGrupo = 1").toInt());
  EXPECT_EQ("¡Se suprimió la Zona Horaria de la DB!", w.status());
  EXPECT_EQ(1, win.cxGrid->model().count());
  EXPECT_EQ("2", win.lblClave->text());

  // The last row: the grid empties, the editors keep the deleted zone.
  w.script.answer(QMessageBox::Yes);
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  w.script.messages.clear();
  EXPECT_EQ(0, win.cxGrid->model().count());
  EXPECT_EQ(QStringList(7, "23:57-23:56"), editores(win));
  // No answer is queued this time: with the row already gone the window informs and asks nothing.
  QTest::mouseClick(win.btnSuprimir, Qt::LeftButton);
  expectMessage("La Zona Horaria ya ha sido suprimida o no existe", Icon::Information);
}

TEST_F(ZoneCatalogue, FailedWritesAndReadsAreLoggedBoxedAndLeaveTheGridAsItWas) {
  insert(1, "Uno", kAbierto.repeated(7));
  TfraZonasHorarias win;

  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  win.edDescripcion->setText("Dos");
  // Set just before the click, so that the failure meets the save's own write and not an earlier
  // one.
  w.env.failNextWrite("ZonasHorarias");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  expectMessage("Error al añadir la Zona Horaria, consulte la bitácora", Icon::Error);
  EXPECT_EQ(1, win.cxGrid->model().count());
  EXPECT_EQ(1, w.value("SELECT COUNT(*) FROM ZonasHorarias").toInt());

  win.RefreshData();  // back to the loaded zone
  win.btnBloquea[0]->click();
  w.env.failNextWrite("ZonasHorarias");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  expectMessage("Error al modificar la Zona Horaria, consulte la bitácora", Icon::Error);
  // Neither the grid nor the table takes on the blocked Sunday. It stays in the editors as an
  // unsaved change, which is why Nuevo asks a question further down.
  EXPECT_EQ("00:00-23:59", cell(win, 1, "Domingo"));
  EXPECT_EQ(kAbierto.repeated(7), zh(1));

  QStringList lines = w.logLines();
  ASSERT_EQ(2, lines.size());
  // Only the fixed start of the line is compared; the text of the database error comes after it.
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() +
                                  "|Zonas Horarias|Error al actualizar la Zonas Horaria en la DB|Error: |"));
  EXPECT_TRUE(lines[1].startsWith(EmployeesWorld::stamp() +
                                  "|Zonas Horarias|Error al modificar la Zonas Horaria en la DB|Error: |"));

  // A failed proposal stands as -1 and no zone is added under it.
  velora::testing::DropTable(w.db(), "ZonasHorarias");
  w.script.answer(QMessageBox::No);  // the blocked Sunday the failure left unsaved is dropped
  QTest::mouseClick(win.btnNuevo, Qt::LeftButton);
  w.script.messages.clear();
  // Nuevo needs the table to work out the next key, and the table has just been dropped.
  EXPECT_EQ(-1, win.edClave->value());
  win.edDescripcion->setText("Tres");
  QTest::mouseClick(win.btnGuardar, Qt::LeftButton);
  // The save is turned away for its key before any write is tried; a write to the dropped table
  // would have given an error box instead.
  expectMessage("Para registrar una nueva Zona Horaria oprima el botón Nuevo", Icon::Information);

  // A window opened without its table shows an empty grid and logs both lines.
  QFile::remove(w.env.programFolder() + "Bitacora/Bitacora.txt");
  TfraZonasHorarias sinTabla;
  EXPECT_EQ(0, sinTabla.cxGrid->model().count());
  lines = w.logLines();
  ASSERT_EQ(2, lines.size());
  EXPECT_TRUE(lines[0].startsWith(EmployeesWorld::stamp() +
                                  "|Zonas Horarias|Error al leer la tabla de Zonas Horarias|Error: |"));
  EXPECT_EQ(EmployeesWorld::stamp() + "|VeloraEnroll|Error al abrir la tabla de Zonas Horarias", lines[1]);
}
