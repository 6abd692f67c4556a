// The terminal users window against a simulated terminal: reading the users,
// the change runs (enable, disable, role, delete) and their failures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "UsuariosSimulados.h"
#include "platform/grid/Grid.h"
#include "terminals/TerminalSession.h"
#include "terminals/UsuariosTerminal.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

using namespace velora::testing;
using velora::terminals::kPuertoTerminal;

namespace {

// Runs the terminal users window against a simulated terminal and compares the grid and status
// text, the trace of SDK calls and the records left on the terminal. Mundo starts the terminal,
// redirects the station's address and port to the simulator's own port, inserts station 1 and
// opens the window on it. The redirect is set on CTarkoEM itself, not on one object, so the
// destructor has to remove it. A test normally reads with LeeUsuarios, marks rows, starts a change
// run or a delete, and then asks the terminal through LeeUsuario.
struct Mundo {
  TestEnv env;
  RecordingFactory sdk;
  DialogScript dialogos;
  std::unique_ptr<velora::simterminal::Terminal> terminal;
  // Declared last and so destroyed first, while the terminal, the dialog script, the SDK factory
  // and the database still exist.
  std::unique_ptr<TfrmUsuariosTerminal> w;

  explicit Mundo(std::vector<UsuarioSimulado> usuarios, TerminalDeUsuarios forma = {}) {
    terminal = TerminalConUsuarios(forma, usuarios);
    CTarkoEM::setEndpoint("127.0.0.1", kPuertoTerminal, "127.0.0.1", terminal->port());
    QSqlQuery q(env.database());
    EXPECT_TRUE(q.exec("INSERT INTO Terminales (Estacion, Descripcion, IP, Password) VALUES (1, 'Entrada', '127.0.0.1', '')"));
    w = std::make_unique<TfrmUsuariosTerminal>(nullptr, env.database());
    w->TraeEstacion(1);
  }
  ~Mundo() { CTarkoEM::clearEndpoints(); }

  velora::grid::GridModel& m() { return w->grid->model(); }
  QString celda(int fila, const char* campo) { return m().value(fila, campo).toString(); }
  // Column 0 is the mark that the change runs go by.
  void marca(int fila) { m().setValue(fila, 0, true); }
};

// Users 1 to 3 with one departure each: user 2 is disabled and user 3 has privilege 2, shown as
// "Supervisor". User 1 stays as the kit builds it.
std::vector<UsuarioSimulado> tres() {
  auto u = UsuariosDePrueba(3);
  u[1].activo = false;
  u[2].privilegio = 2;
  return u;
}

TEST(TerminalUsersWindow, ReadsTheUsersInOrder) {
  auto usuarios = tres();
  // The terminal receives the users as 3, 2, 1, 4, yet the grid must list them as 1, 2, 3, 4. User
  // 4 has privilege 4, one past the last role, which is 3, so its role shows as "?".
  std::swap(usuarios[0], usuarios[2]);
  usuarios.push_back({});
  usuarios.back().numero = 4;
  usuarios.back().privilegio = 4;
  Mundo w(usuarios);
  w.w->LeeUsuarios();
  ASSERT_EQ(4, w.m().count());
  EXPECT_EQ("Proceso concluido", w.w->pnlStatus->text());
  const struct {
    int id;
    const char *rol, *status;
  } filas[] = {{1, "Usuario", "Activo"}, {2, "Usuario", "Baja"}, {3, "Supervisor", "Activo"}, {4, "?", "Activo"}};
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(filas[r].id, w.m().value(r, "ID").toInt());
    EXPECT_EQ(filas[r].rol, w.celda(r, "Rol"));
    EXPECT_EQ(filas[r].status, w.celda(r, "Status Usuario"));
    EXPECT_FALSE(w.m().value(r, "Sel").toBool());
  }
  // The password is kept for the terminal but never shown.
  EXPECT_EQ("1", w.celda(0, "Password"));
  auto* oculto = qobject_cast<QStyledItemDelegate*>(
      w.w->grid->tableView()->itemDelegateForColumn(w.w->grid->columnIndex("Password")));
  ASSERT_NE(nullptr, oculto);
  EXPECT_EQ("****", oculto->displayText(QString("1234"), QLocale()));
  EXPECT_TRUE(w.sdk.trace().endsWith("Disconnect()"));
}

TEST(TerminalUsersWindow, NoStationOrAddressMeansNoConnection) {
  Mundo w(tres());
  // Each call meets one bad condition: first station 0 with its address intact, then station 1
  // with a blank address. The count of 0 at the end shows that the check comes before an SDK
  // object is even created.
  w.w->lblEstacion->setText("0");
  w.w->LeeUsuarios();
  w.w->lblEstacion->setText("1");
  w.w->lblIP->setText("  ");
  w.w->CambiaStatus(true, false, false);
  EXPECT_EQ((QStringList{"Seleccione una Estación con una IP válida", "Seleccione una terminal con una IP válida"}),
            w.dialogos.texts());
  EXPECT_EQ(0, w.sdk.objects());
}

TEST(TerminalUsersWindow, ChangeRunsKeepWhatTheyDoNotChange) {
  auto usuarios = tres();
  usuarios[0].grupo = 2;
  usuarios[0].zonas = {1, 2, 3};
  usuarios[0].tarjeta = 123;
  TerminalDeUsuarios forma;
  forma.perfil = velora::simterminal::Profile::textId();
  Mundo w(usuarios, forma);
  w.w->LeeUsuarios();
  ASSERT_EQ(3, w.m().count());

  // "Activar" on user 1: his card, group and zones stay.
  w.marca(0);
  w.marca(1);
  w.w->CambiaStatus(true, false, false);
  // User 1 was active already and still counts: the figure is of rows processed, not of rows
  // changed.
  EXPECT_EQ("2 registros Procesados", w.w->pnlStatus->text());
  EXPECT_EQ("Activo", w.celda(1, "Status Usuario"));
  RegistroSimulado r;
  ASSERT_TRUE(LeeUsuario(*w.terminal, 1, r));
  EXPECT_EQ(123u, r.tarjeta);
  EXPECT_EQ(2, r.grupo);
  ASSERT_TRUE(LeeUsuario(*w.terminal, 2, r));
  EXPECT_EQ(BytePrivilegio(0, true), r.privilegio);

  // "Cambiar Rol" keeps a disabled user disabled; a 30-character name goes as 23.
  w.m().setValue(1, w.m().fieldIndex("Status Usuario"), "Baja");
  w.m().setValue(1, w.m().fieldIndex("Nombre"), QString(30, 'N'));
  for (int f = 0; f < 3; ++f) w.m().setValue(f, 0, f == 1);
  w.w->cbRol->setCurrentIndex(3);
  w.w->CambiaStatus(false, false, true);
  ASSERT_TRUE(LeeUsuario(*w.terminal, 2, r));
  // The run above enabled user 2 on the terminal, and only the grid cell was set back to "Baja".
  // The disabled state found here therefore comes from the grid row, not from the terminal.
  EXPECT_EQ(BytePrivilegio(3, false), r.privilegio);
  EXPECT_EQ(std::string(23, 'N'), r.nombre);
  EXPECT_EQ("Administrador", w.celda(1, "Rol"));
  // Row 0 took part in the first run but is unmarked in this one, and it must end with no process
  // text.
  EXPECT_EQ("", w.celda(0, "Status Proceso"));
}

TEST(TerminalUsersWindow, DeleteWithOneRefusal) {
  Mundo w(tres());
  w.w->LeeUsuarios();
  for (int f = 0; f < 3; ++f) w.marca(f);
  // The second delete call is the one refused, and it belongs to user 2 because the rows go in
  // grid order. The answer is queued before the click because the question is asked inside it.
  w.sdk.fail("DeleteEnrollData", 2, FailureKind::Code, -4);
  w.dialogos.answer(QMessageBox::Yes);
  w.w->btnBorrar->click();
  EXPECT_EQ("2 registros Suprimidos", w.w->pnlStatus->text());
  // The two deleted rows leave the grid, so user 2, formerly row 1, is now row 0.
  ASSERT_EQ(1, w.m().count());
  EXPECT_EQ(2, w.m().value(0, "ID").toInt());
  EXPECT_EQ("Error al actualizar", w.celda(0, "Status Proceso"));
  RegistroSimulado r;
  EXPECT_TRUE(LeeUsuario(*w.terminal, 2, r));
  EXPECT_FALSE(LeeUsuario(*w.terminal, 1, r));
}

TEST(TerminalUsersWindow, NothingMarkedStillConnectsAndCounts) {
  Mundo w(tres());
  w.w->LeeUsuarios();
  // Cleared after the read, so that the Disconnect found at the end of the trace belongs to the
  // change run.
  w.sdk.clearTrace();
  w.w->CambiaStatus(false, false, false);
  EXPECT_EQ("0 registros Procesados", w.w->pnlStatus->text());
  EXPECT_TRUE(w.sdk.trace().endsWith("Disconnect()"));
}

TEST(TerminalUsersWindow, RefusedKeyAndLostList) {
  {
    Mundo w(tres());
    w.sdk.fail("Connect_Net", 1, FailureKind::Code, -6);
    w.w->LeeUsuarios();
    EXPECT_EQ("Terminal protegida por password de seguridad", w.w->pnlStatus->text());
    // The run ends at the refused connection, so no EnableDevice may follow on a terminal that
    // never let it in.
    EXPECT_FALSE(w.sdk.trace().join(' ').contains("EnableDevice"));
  }
  {
    Mundo w(tres());
    w.sdk.fail("ReadAllUserID", 1, FailureKind::Code, -2);
    w.w->LeeUsuarios();
    EXPECT_EQ("Error al leer los usuarios de la terminal. Código de Error: -2", w.w->pnlStatus->text());
    EXPECT_EQ(0, w.m().count());
    EXPECT_TRUE(w.sdk.trace().endsWith("Disconnect()"));
  }
  // A walk that breaks off after the first user: the error, and no part of
  // the list shown as the whole (nor the earlier read left standing).
  for (const auto& [perfil, llamada] :
       {std::pair{velora::simterminal::Profile::blackAndWhite(), "GetAllUserInfo"},
        std::pair{velora::simterminal::Profile::textId(), "VKR_GetAllUserInfo"}}) {
    SCOPED_TRACE(llamada);
    TerminalDeUsuarios forma;
    forma.perfil = perfil;
    Mundo w(tres(), forma);
    w.w->LeeUsuarios();
    ASSERT_EQ(3, w.m().count());
    // Three users and the call that finds the end of the list make the 4 calls. Calls are counted
    // across both reads, so the sixth is the second one of the second read, when user 1 has
    // already been delivered.
    w.sdk.fail(llamada, 4 + 2, FailureKind::Code, -4);  // the first read made 4 calls
    w.w->LeeUsuarios();
    EXPECT_EQ("Error al leer los usuarios de la terminal. Código de Error: -4", w.w->pnlStatus->text());
    EXPECT_EQ(0, w.m().count());
    EXPECT_TRUE(w.sdk.trace().endsWith("Disconnect()"));
  }
}

TEST(TerminalUsersWindow, TextUserNumbersThatAreNoNumberShowAsZero) {
  auto usuarios = tres();
  usuarios[0].id = "A12";
  TerminalDeUsuarios forma;
  forma.perfil = velora::simterminal::Profile::textId();
  Mundo w(usuarios, forma);
  w.w->LeeUsuarios();
  ASSERT_EQ(3, w.m().count());
  // "A12" is not cut down to its digits: it gives 0, not 12, and the row stays in the list with
  // its name.
  EXPECT_EQ(0, w.m().value(0, "ID").toInt());
  EXPECT_EQ("Usuario1", w.celda(0, "Nombre"));
  EXPECT_EQ(2, w.m().value(1, "ID").toInt());
}

TEST(TerminalUsersWindow, CancelStopsBeforeTheRowAndReleasesTheTerminal) {
  Mundo w(tres());
  w.w->LeeUsuarios();
  for (int f = 0; f < 3; ++f) w.marca(f);
  // The progress text is the hook: the slot runs directly inside the write to the cell, so
  // bCancelar is set after the row is announced and before its user is sent. Marking the rows
  // earlier does not trigger it, because only this text is compared.
  QObject::connect(&w.m(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& i) {
    if (i.data().toString() == "Actualizando...") w.w->bCancelar = true;
  });
  w.sdk.clearTrace();
  w.w->CambiaStatus(false, false, false);
  EXPECT_EQ(QString::fromUtf8("0 registros procesados, ¡ proceso cancelado por el usuario !"), w.w->pnlStatus->text());
  const QStringList t = w.sdk.trace();
  EXPECT_FALSE(t.join(' ').contains("SetUserInfo"));
  ASSERT_GE(t.size(), 3);
  // Cancelling takes the same way out as a finished run: refresh, enable the device again,
  // disconnect. Without the enable step the terminal could stay locked for its users.
  EXPECT_EQ((QStringList{"RefreshData(1)", "EnableDevice(1,true)", "Disconnect()"}), t.mid(t.size() - 3));
  // The cancelled row keeps its "Actualizando...".
  EXPECT_EQ("Actualizando...", w.celda(0, "Status Proceso"));
  RegistroSimulado r;
  ASSERT_TRUE(LeeUsuario(*w.terminal, 2, r));
  EXPECT_EQ(BytePrivilegio(0, false), r.privilegio);
}

}  // namespace
