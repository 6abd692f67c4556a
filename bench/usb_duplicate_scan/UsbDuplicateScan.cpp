// The desktop reader's duplicate test, each part beside a floor measured in
// the same run:
//
//  - the list of every stored template read from R rows (10,000) with two
//    fingers in both algorithms (4 x R entries), beside a bare fetch of the
//    same columns;
//  - one duplicate test over that list with the simulated reader's
//    comparison (no entry matches, so every entry is compared), beside a
//    bare loop of the reader's comparisons over the same entries.
//
//   bench_usb_duplicate_scan [--rows R]
#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdlib>
#include <memory>

#include "TarkoFPEngX.h"
#include "bench/BenchArgs.h"
#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "terminals/HuellasUSB.h"
#include "terminals/TextoBiometrico.h"
#include "testing/employees/EmployeeBuilder.h"

// The client library keeps some allocations until exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace velora::terminals;

int gFilas = 10000;

const QString kSelect = QStringLiteral(
    "Select ID,  Template100,  Template101,  Template102,  Template103,  Template104,  Template105,  "
    "Template106,  Template107,  Template108,  Template109,  Template90,  Template91,  Template92,  "
    "Template93,  Template94,  Template95,  Template96,  Template97,  Template98,  Template99  From "
    "UsuariosTerminal Order By ID");

std::shared_ptr<fpengx::LectorSimulado> gLector;

// Physical finger of employee u's finger f.
int fisico(int u, int f) { return u * 10 + f; }

void Lista(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  ListaEmpleados lista;
  for (auto _ : state)
    LeeTemplates(db, lista, [](int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  if (int(lista.size()) != 4 * gFilas) state.SkipWithError("the list is not complete");
}

void LecturaDesnuda(benchmark::State& state) {
  QSqlDatabase db = frmMainVelora->UniConnection;
  for (auto _ : state) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(kSelect)) state.SkipWithError("the select failed");
    qsizetype caracteres = 0;
    while (q.next())
      for (int c = 1; c <= 20; ++c) caracteres += q.value(c).toString().size();
    benchmark::DoNotOptimize(caracteres);
  }
}

ListaEmpleados ListaCompleta() {
  ListaEmpleados lista;
  LeeTemplates(frmMainVelora->UniConnection, lista, {});
  return lista;
}

void Duplicado(benchmark::State& state) {
  const ListaEmpleados lista = ListaCompleta();
  TarkoFPEngX lector;
  lector.InitEngine();
  const QString nueva = fpengx::PlantillaSimulada(1, 9);  // known to no entry
  QString estado;
  for (auto _ : state) {
    const bool existe = ExisteHuella(
        lista, 1, 1, nueva,
        [&lector](const QString& registrada, const QString& verificada) {
          QString r = registrada;
          bool cambio = false;
          return lector.VerFingerFromStr(r, verificada, false, cambio);
        },
        &estado, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    if (existe) state.SkipWithError("a duplicate was found");
  }
  if (int(lista.size()) != 4 * gFilas) state.SkipWithError("the list is not complete");
}

void ComparacionesDesnudas(benchmark::State& state) {
  const ListaEmpleados lista = ListaCompleta();
  TarkoFPEngX lector;
  lector.InitEngine();
  const QString nueva = fpengx::PlantillaSimulada(1, 9);
  for (auto _ : state) {
    int iguales = 0;
    for (const TEmpleado& e : lista) {
      QString r = e.Template;
      bool cambio = false;
      iguales += lector.VerFingerFromStr(r, nueva, false, cambio) ? 1 : 0;
    }
    benchmark::DoNotOptimize(iguales);
  }
}

void Prepara(velora::testing::TestEnv& env) {
  QSqlDatabase db = env.database();
  const OrigenTemplate origen = OrigenLectorEscritorio("Lector", "SN-1", "10.0");
  db.transaction();
  for (int u = 1; u <= gFilas; ++u) {
    velora::testing::InsertEmployee(db, u, QString("Empleado%1").arg(u));
    velora::testing::TerminalUserRow fila(u);
    for (int f = 0; f < 2; ++f) {
      gLector->agregaDedo(fisico(u, f));
      fila.huella(9, f, TextoTemplate(origen, fpengx::PlantillaSimulada(fisico(u, f), 9)));
      fila.huella(10, f, TextoTemplate(origen, fpengx::PlantillaSimulada(fisico(u, f), 10)));
    }
    fila.insert(db);
  }
  db.commit();
}

}  // namespace

int main(int argc, char** argv) {
  gFilas = velora::bench::takeIntOption(argc, argv, "--rows", 10000);
  gLector = std::make_shared<fpengx::LectorSimulado>();
  fpengx::Conecta(gLector);
  const auto reg = [](const char* name, void (*fn)(benchmark::State&), int veces) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(veces)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  reg("BareFetch", LecturaDesnuda, 1);
  reg("TemplateList", Lista, 1);
  // A scan takes milliseconds: several make one figure.
  reg("BareComparisons", ComparacionesDesnudas, 20);
  reg("DuplicateTest", Duplicado, 20);
  const int r = velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"TemplateList", "BareFetch"}, {"DuplicateTest", "BareComparisons"}}, Prepara);
  fpengx::Conecta(nullptr);
  return r;
}
