// The windows that send each terminal user's personal zones or access group
// to terminals, against a simulated terminal and a real database: the user
// list with its zones, what each user is sent, a user the terminal does not
// know, a user whose group is not stored, and the messages of empty lists.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "terminals/EscribirAcceso.h"
#include "terminals/RejillaTerminales.h"
#include "testing/QtPrinters.h"
#include "testing/terminals/TerminalsWorld.h"

namespace sim = velora::simterminal;
using namespace velora::testing;

namespace {

// Fifty-six digits: seven groups of eight, one per day from Sunday on, each a start and an end as
// HHMM. The second group, 08001700, is what the Monday column prints as 08:00-17:00.
const QString kSemana = QStringLiteral("08001700080017000800170023572356080017000800170000002359");

// Each test starts from one simulated terminal, one department and zones 1, 3 and 5. It adds its
// own users, opens a window, runs it with corre() and then compares up to three independent
// results: the calls recorded, the state the terminal ended with, and the log.
class AccessPropagation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The terminal knows users 1-3 only (by their ID texts).
    w.addTerminal({1, QStringLiteral("Puerta"), {}, {}, {}, {}}, sim::Profile::textId())
        .withState([](sim::TerminalState& s) { return sim::putUsers(s, sim::makeUsers(3)), 0; });
    // Department 4 is the one stored here, so a user given department 0 has no name to show in the
    // "Departamento" column.
    w.exec("INSERT INTO Departamentos (ClaveDepartamento, DescripcionDepartamento) VALUES (4, 'Ventas')");
    // The three zones share one week text, so the zone tests tell them apart by their key.
    for (int z : {1, 3, 5})
      w.exec(QStringLiteral("INSERT INTO ZonasHorarias (ClaveZH, DescripcionZH, ZH) VALUES (%1, 'Zona %1', '%2')")
                 .arg(z)
                 .arg(kSemana));
  }
  // A 0 stands for no zone or no group. The first arg() fills both places marked %1, so user 7 is
  // named "Usuario 7".
  void usuario(int id, int departamento, int z1, int z2, int z3, int grupo) {
    w.exec(QStringLiteral("INSERT INTO UsuariosTerminal (ID, Nombre, ClaveDepartamento, ClaveZH1, ClaveZH2, "
                          "ClaveZH3, ClaveGrupo) VALUES (%1, 'Usuario %1', %2, %3, %4, %5, %6)")
               .arg(id)
               .arg(departamento)
               .arg(z1)
               .arg(z2)
               .arg(z3)
               .arg(grupo));
  }
  // Runs one whole pass over all terminals and returns the status text of each terminal row. It
  // can be called again on the same window, as every call queues its own answer.
  QStringList corre(TfrmEscribirAcceso& v) {
    v.rejilla->marcaTodas(true);
    // The answer has to be queued before the click, because the question is asked while click() is
    // still running.
    w.script.answer(QMessageBox::Yes);
    v.btnActualizarTerminales->click();
    QStringList s;
    for (int f = 0; f < v.rejilla->filas(); ++f) s << v.rejilla->status(f);
    return s;
  }
  // A column of the user rows, or of the zone rows under user row `fila`.
  static QStringList columna(const TfrmEscribirAcceso& v, const QString& campo, int fila = -1) {
    const QStandardItemModel& m = *v.modeloUsuarios;
    // The column is found by its header text, so the tests do not depend on the order of the
    // columns.
    int c = -1;
    for (int i = 0; i < m.columnCount(); ++i)
      if (m.horizontalHeaderItem(i)->text() == campo) c = i;
    EXPECT_GE(c, 0) << campo.toStdString();
    QStringList l;
    // Users are the top-level rows and zones are children of the item in column 0 of their user,
    // so one loop over child() reads both levels.
    const QStandardItem* padre = fila < 0 ? m.invisibleRootItem() : m.item(fila, 0);
    for (int r = 0; r < padre->rowCount(); ++r) l << padre->child(r, c)->data(Qt::DisplayRole).toString();
    return l;
  }
  // Reads the zones from the terminal's own state, which shows what was stored and not merely what
  // was called.
  sim::ZoneListState zonas(int usuario) {
    return w.terminal(1).withState([&](sim::TerminalState& s) { return s.records.userZones[uint32_t(usuario)]; });
  }
  QStringList bitacora(const QString& contiene) const { return w.logLines().filter(contiene); }

  TerminalsWorld w;
};

}  // namespace

// Four users cover the cases in one pass: no zones (1), a repeated zone (2), unticked (3) and
// refused by the terminal (7). User 7 goes in before user 3 so that the list has to order them by
// ID.
TEST_F(AccessPropagation, PersonalZonesAreSentToEveryTickedUserAndARefusalIsToldOnce) {
  usuario(1, 4, 0, 0, 0, 0);
  usuario(2, 0, 3, 3, 1, 0);
  usuario(7, 4, 5, 0, 0, 0);  // unknown to the terminal
  usuario(3, 0, 1, 0, 0, 0);

  RegistraEscrituraAcceso();
  // The window is opened by its menu handler, as the launcher does it, and the cast below checks
  // which class comes back.
  std::unique_ptr<QWidget> abierta(velora::launcher::createWindow(
      *velora::launcher::commandByHandler("mnuPerfilPersonalClick"), w.main.get()));
  auto* v = dynamic_cast<TfrmPropagarAccesoPersonal*>(abierta.get());
  ASSERT_TRUE(v);
  EXPECT_EQ("Propagar Perfil de Acceso Personal", v->windowTitle());
  EXPECT_EQ((QStringList{"1", "2", "3", "7"}), columna(*v, "ID"));
  EXPECT_EQ((QStringList{"Ventas", "", "", "Ventas"}), columna(*v, "Departamento"));
  EXPECT_TRUE(v->itemMarcado(0) && v->itemMarcado(3));
  // Zone 3, held twice by user 2, shows once; zone 5 only under user 7.
  EXPECT_EQ((QStringList{}), columna(*v, "ClaveZH", 0));
  EXPECT_EQ((QStringList{"1", "3"}), columna(*v, "ClaveZH", 1));
  EXPECT_EQ((QStringList{"5"}), columna(*v, "ClaveZH", 3));
  EXPECT_EQ((QStringList{"08:00-17:00"}), columna(*v, "Lunes", 3));

  // User 3 unticked with a click on its "Sel" cell: left out, its zones
  // still shown.
  v->gcUsuarios->setCurrentIndex(v->modeloUsuarios->index(2, 0));
  v->gcUsuariosDBTableViewCellClick(0);
  EXPECT_FALSE(v->itemMarcado(2));

  // The factory must exist before the pass, so that the terminal objects made during it are the
  // recorded ones.
  RecordingFactory sdk;
  EXPECT_EQ((QStringList{"Actualizada (hubo errores, consulte la bitácora)"}), corre(*v));
  // The call for user 7 is recorded although the terminal refuses it. User 2 is sent 3:3:1 with
  // its repeat, even though the list shows zone 3 once.
  EXPECT_EQ((QStringList{"SetUserTZStr(1,1,0:0:0)", "SetUserTZStr(1,2,3:3:1)", "SetUserTZStr(1,7,5:0:0)"}),
            sdk.trace().filter("SetUserTZStr("));
  EXPECT_EQ((std::array<uint32_t, 3>{3, 3, 1}), zonas(2).zones);
  // The database gives user 3 zone 1, so zeros here show that unticking kept it from being sent.
  EXPECT_EQ((std::array<uint32_t, 3>{0, 0, 0}), zonas(3).zones);
  EXPECT_EQ((QStringList{"1"}), columna(*v, "ClaveZH", 2));
  // The log line carries the terminal's number and address but no user ID.
  const QStringList lineas = bitacora("Error al aplicar la ZH");
  EXPECT_EQ((QStringList{EmployeesWorld::stamp() +
                         "|Propagar Perfil de Acceso Personal|Error al aplicar la ZH|1|127.0.0.11"}),
            lineas);
}

// Groups 2, 9 and 2 for users 1, 2 and 3 put the unstored group in the middle, so user 3 shows
// that the pass continues after the skipped one.
TEST_F(AccessPropagation, AUserWhoseGroupIsNotStoredIsNotSentAndThePassGoesOn) {
  w.exec("INSERT INTO Grupos (ClaveGrupo, DescripcionGrupo, ClaveZH1, ClaveZH2, ClaveZH3) "
         "VALUES (2, 'Turno', 3, 5, 0)");
  usuario(1, 0, 0, 0, 0, 2);
  usuario(2, 0, 0, 0, 0, 9);  // no such group
  usuario(3, 0, 0, 0, 0, 2);

  TfrmPropagarAccesoGrupo v(w.main.get());
  EXPECT_EQ("Propagar Perfil de Acceso por Grupo", v.windowTitle());
  // Group 9 shows as blank and not as 9, because the column holds the group found in Grupos and
  // not the number kept with the user.
  EXPECT_EQ((QStringList{"2", "", "2"}), columna(v, "ClaveGrupo"));
  EXPECT_EQ((QStringList{"Turno", "", "Turno"}), columna(v, "DescripcionGrupo"));
  // The zones under a user come from its group here: group 2 has 3, 5 and 0, and the 0 gives no
  // row.
  EXPECT_EQ((QStringList{"3", "5"}), columna(v, "ClaveZH", 0));
  EXPECT_EQ((QStringList{}), columna(v, "ClaveZH", 1));

  RecordingFactory sdk;
  // A skipped user does not count as a terminal error: the status stays plain and the log gets the
  // number of users left out.
  EXPECT_EQ((QStringList{"Actualizada"}), corre(v));
  EXPECT_EQ((QStringList{"SetUserGroup(1,1,2)", "SetUserGroup(1,3,2)"}), sdk.trace().filter("SetUserGroup("));
  EXPECT_EQ((QStringList{EmployeesWorld::stamp() +
                         "|Propagar Perfil de Acceso por Grupo|Usuarios sin grupo registrado no enviados: 1|1|"
                         "127.0.0.11"}),
            bitacora("no enviados"));

  // A refused group write is logged without the user.
  sdk.fail("SetUserGroup", 3, FailureKind::False);
  // The same window is run a second time, now with a failing write, and the status turns to the
  // one with errors.
  EXPECT_EQ((QStringList{"Actualizada (hubo errores, consulte la bitácora)"}), corre(v));
  EXPECT_EQ(1, bitacora("|Propagar Perfil de Acceso por Grupo|Error al aplicar el Grupo|1|127.0.0.11").size());
}

// The window is clicked twice. The No ends the first pass after its question; the Yes of the
// second leads to the notice, which makes three messages.
TEST_F(AccessPropagation, AnEmptyUserListIsSaidOnlyAfterYes) {
  TfrmPropagarAccesoPersonal v(w.main.get());
  RecordingFactory sdk;
  w.script.answer(QMessageBox::No);
  v.btnActualizarTerminales->click();
  corre(v);
  ASSERT_EQ(3u, w.script.messages.size());
  const QString pregunta =
      "¡ Los datos de acceso de los empleados y las terminales seleccionadas serán sustituidas !\r\n"
      "¿Desea continuar?";
  EXPECT_EQ((QStringList{pregunta, pregunta, "No hay usuarios en la DB"}), w.script.texts());
  // The question and the notice carry different captions, so both are pinned.
  EXPECT_EQ("Velora Server", w.script.messages[0].caption);
  EXPECT_EQ("Velora Enroll", w.script.messages[2].caption);
  // No terminal object was created in either pass: the empty list is found before any terminal is
  // contacted.
  EXPECT_EQ(0, sdk.objects());
}

