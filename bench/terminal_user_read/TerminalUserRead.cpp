// Reading a terminal's users into the database, each beside a floor measured
// in the same run, a simulated terminal on 127.0.0.1 over TCP:
//
//  - "Huellas" over N users (1,000) with two fingers each, beside N x 10 bare
//    Q_GetUserTmp calls plus N bare updates of ten columns prepared once;
//  - the list of L users (10,000) into the read window's grid, beside a bare
//    Q_ReadUserInfo and Q_GetUserInfo loop;
//  - "Datos" over R rows (5,000), beside bare prepared statements committed
//    row by row.
//
//   bench_terminal_user_read [--users N] [--list L] [--rows R]
#include <QPushButton>
#include <QSqlQuery>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CTarkoEM.h"
#include "UsuariosSimulados.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "platform/grid/Grid.h"
#include "tarkoemsdk.h"
#include "terminals/LeerUserInfo.h"
#include "terminals/TerminalSession.h"
#include "terminals/TextoBiometrico.h"
#include "testing/DialogScript.h"
#include "testing/employees/EmployeeBuilder.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

namespace sim = velora::simterminal;
using velora::testing::DialogScript;

// The three sizes are set by main before Prepara or a benchmark runs. gUsuarios and gFilas also
// decide how many rows the database gets; gLista only sizes a terminal.
int gUsuarios = 1000;
int gLista = 10000;
int gFilas = 5000;

// A terminal on 127.0.0.1 that answers over TCP only.
std::unique_ptr<sim::Terminal> Terminal(int usuarios) {
  // The fingerprint version set here matches the 9 that LecturasYUpdatesDesnudos passes to
  // ColumnasTemplate.
  sim::Options o;
  o.udp = false;
  o.profile = sim::Profile::blackAndWhite();
  o.profile.fpVersion = "9";
  auto t = std::make_unique<sim::Terminal>(o);
  t->setOption("~RFCardOn", "1");
  velora::testing::PonUsuarios(*t, velora::testing::UsuariosDePrueba(usuarios));
  return t;
}

// The read window on station 1, its list read from `terminal`.
std::unique_ptr<TfrmLeerUserInfo> Ventana(const sim::Terminal& terminal) {
  // Each benchmark starts its own terminal on its own port, so the mapping left by the one before
  // is dropped first. The IP is the one Prepara stores for station 1; only the port is redirected.
  CTarkoEM::clearEndpoints();
  CTarkoEM::setEndpoint("127.0.0.1", velora::terminals::kPuertoTerminal, "127.0.0.1", terminal.port());
  auto w = std::make_unique<TfrmLeerUserInfo>();
  w->TraeEstacion(1);
  w->bActualizoDatos = true;
  return w;
}

// The list is read before the loop, so only the button's run is timed. The terminal is declared
// before the window and so outlives it.
void Huellas(benchmark::State& state) {
  auto terminal = Terminal(gUsuarios);
  auto w = Ventana(*terminal);
  w->LeeUsuarios();
  DialogScript dialogos;
  for (auto _ : state) {
    // Queued before the click, because click() returns only when the handler has ended, and a
    // question asked inside it would have nobody to answer it.
    dialogos.answer(QMessageBox::Yes);
    w->btnHuellas->click();
  }
  // Grid rows count from 0: with 1,000 users the last one is row 999.
  if (w->grid->model().value(gUsuarios - 1, "Status Proceso").toString() != "Huellas Actualizadas")
    state.SkipWithError("the last user's fingers were not stored");
}

// Works in two phases: every finger is read into memory over one connection, then all rows are
// updated in a single transaction.
void LecturasYUpdatesDesnudos(benchmark::State& state) {
  auto terminal = Terminal(gUsuarios);
  QSqlDatabase db = frmMainVelora->UniConnection;
  const auto columnas = velora::terminals::ColumnasTemplate(9);
  QStringList pares;
  // One placeholder per template column, bound below in finger order 0 to 9; the ID follows as the
  // eleventh value.
  for (const QString& c : columnas) pares << c + " = ?";
  const QString sql = "Update UsuariosTerminal Set " + pares.join(", ") + " Where ID = ?";
  std::vector<unsigned char> buffer(64 * 1024);
  for (auto _ : state) {
    void* h = Q_Connect_NETEX("127.0.0.1", terminal->port(), 0, 0, 0);
    if (!h) state.SkipWithError("no connection");
    // A finger the terminal does not hold leaves its string null. It is bound all the same, so
    // every update writes ten columns.
    std::vector<std::array<QString, 10>> leidos(static_cast<size_t>(gUsuarios));
    for (int u = 1; u <= gUsuarios; ++u)
      for (int dedo = 0; dedo <= 9; ++dedo) {
        // Set again for every call: it goes in as the buffer's capacity and comes back as the
        // template's length, which then bounds the Base64 conversion.
        int largo = int(buffer.size());
        if (Q_GetUserTmp(h, u, dedo, buffer.data(), &largo) == 1)
          leidos[size_t(u - 1)][size_t(dedo)] = QString::fromLatin1(
              QByteArray(reinterpret_cast<const char*>(buffer.data()), largo).toBase64());
      }
    Q_Close(h);
    db.transaction();
    QSqlQuery q(db);
    q.prepare(sql);
    // exec() starts the positional binding over, so one prepared statement serves every user.
    for (int u = 1; u <= gUsuarios; ++u) {
      for (const QString& t : leidos[size_t(u - 1)]) q.addBindValue(t);
      q.addBindValue(u);
      if (!q.exec()) state.SkipWithError("the update failed");
    }
    q.finish();
    db.commit();
  }
}

// Each iteration reads the whole list again into the same window; building the window is not
// timed.
void ListaEnLaRejilla(benchmark::State& state) {
  auto terminal = Terminal(gLista);
  auto w = Ventana(*terminal);
  for (auto _ : state) w->LeeUsuarios();
  if (w->grid->model().count() != gLista) state.SkipWithError("the list is not complete");
}

// Connecting and closing are inside the timed loop. Q_ReadUserInfo fetches the list once, then
// each Q_GetUserInfo call hands out one user until it stops returning 1.
void ListaDesnuda(benchmark::State& state) {
  auto terminal = Terminal(gLista);
  for (auto _ : state) {
    void* h = Q_Connect_NETEX("127.0.0.1", terminal->port(), 0, 0, 0);
    if (!h || Q_ReadUserInfo(h) != 1) state.SkipWithError("no list");
    int numero = 0, privilegio = 0, activo = 0, n = 0;
    char nombre[64] = {}, password[16] = {};
    unsigned char tarjeta[8] = {};
    while (Q_GetUserInfo(h, &numero, nombre, &privilegio, &activo, password, tarjeta, nullptr, nullptr, nullptr) == 1)
      ++n;
    Q_Close(h);
    if (n != gLista) state.SkipWithError("the list is not complete");
  }
}

// The grid must hold the list before the button is pressed, so it is filled untimed.
void Datos(benchmark::State& state) {
  auto terminal = Terminal(gFilas);
  auto w = Ventana(*terminal);
  w->LeeUsuarios();
  DialogScript dialogos;
  for (auto _ : state) {
    dialogos.answer(QMessageBox::Yes);
    w->btnDatos->click();
  }
  if (w->grid->model().value(gFilas - 1, "Status Proceso").toString() != "Actualizado")
    state.SkipWithError("the last row was not written");
}

// Needs no terminal: the values are made up from the row number, so user 12 gets Usuario12,
// password 12 and RFID 9012. Transaction, prepare and commit are repeated for each row, so their
// cost is part of the floor.
void DatosDesnudos(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  for (auto _ : state)
    for (int u = 1; u <= gFilas; ++u) {
      db.transaction();
      QSqlQuery q(db);
      q.prepare("Update UsuariosTerminal Set Nombre = ?, Password = ?, ClaveRol = ?, RFID = ? Where ID = ?");
      q.addBindValue(QString("Usuario%1").arg(u));
      q.addBindValue(QString::number(u));
      q.addBindValue(0);
      q.addBindValue(QString::number(9000 + u));
      q.addBindValue(u);
      if (!q.exec()) state.SkipWithError("the update failed");
      q.finish();
      db.commit();
    }
}

void Prepara(velora::testing::TestEnv& env) {
  QSqlDatabase db = env.database();
  QSqlQuery q(db);
  if (!q.exec("INSERT INTO Terminales (Estacion, Descripcion, IP, Password) VALUES (1, 'Banco', '127.0.0.1', '')"))
    std::abort();
  db.transaction();
  // The larger of the two sizes, so that both the finger run and the data run find a row for each
  // of their users: 5,000 by default.
  for (int u = 1; u <= std::max(gUsuarios, gFilas); ++u) {
    velora::testing::InsertEmployee(db, u, QString("Empleado%1").arg(u));
    velora::testing::TerminalUserRow(u).insert(db);
  }
  db.commit();
}

}  // namespace

// The options are taken first because the sizes must be final before runOnConnectedMainWindow gets
// Prepara and the benchmarks.
int main(int argc, char** argv) {
  gUsuarios = velora::bench::takeIntOption(argc, argv, "--users", 1000);
  gLista = velora::bench::takeIntOption(argc, argv, "--list", 10000);
  gFilas = velora::bench::takeIntOption(argc, argv, "--rows", 5000);
  const auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  reg("BareFingerReadsAndUpdates", LecturasYUpdatesDesnudos);
  reg("FingersRun", Huellas);
  reg("BareUserList", ListaDesnuda);
  reg("UserListIntoTheGrid", ListaEnLaRejilla);
  reg("BareDataUpdates", DatosDesnudos);
  reg("DataRun", Datos);
  // Each pair names the measured benchmark and then its floor, spelled exactly as registered
  // above.
  return velora::bench::runOnConnectedMainWindow(
      argc, argv,
      {{"FingersRun", "BareFingerReadsAndUpdates"}, {"UserListIntoTheGrid", "BareUserList"},
       {"DataRun", "BareDataUpdates"}},
      Prepara);
}
