// The import of 2,000 employees from the second payroll product's database
// (its SQLite stand-in, through ODBC) into an empty main database and into
// one that already holds them, against the same inserts each committed
// alone.
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "payroll/ContPAQi.h"
#include "testing/payroll/ContpaqiStandIn.h"

namespace {

constexpr int kEmpleados = 2000;

// Set by the callback in main; it must be set before the first call of contpaqi(), which reads the
// program folder through it.
velora::testing::TestEnv* entorno = nullptr;

QSqlDatabase db() { return frmMainVelora->UniConnection; }

bool vacia() {
  QSqlQuery q(db());
  return q.exec(QStringLiteral("Delete From Empleados"));
}

// A failed query gives -1, which can't equal kEmpleados, so importa reports it as an incomplete
// import.
int cuenta() {
  QSqlQuery q(db());
  return q.exec(QStringLiteral("Select Count(*) From Empleados")) && q.next() ? q.value(0).toInt() : -1;
}

// The product's database with 2,000 employees, made once.
velora::testing::ContpaqiStandIn& contpaqi() {
  static std::unique_ptr<velora::testing::ContpaqiStandIn> d = [] {
    auto c = std::make_unique<velora::testing::ContpaqiStandIn>(entorno->programFolder() + "ctNomina.db");
    // One transaction around all the inserts spares SQLite a commit for each employee.
    c->exec(QStringLiteral("BEGIN"));
    for (int k = 1; k <= kEmpleados; ++k) c->employee(k, {{QStringLiteral("Nombre"), QStringLiteral("Empleado %1").arg(k)}});
    c->exec(QStringLiteral("COMMIT"));
    return c;
  }();
  return *d;
}

// The order matters: connect, select the employees, then import. Connecting and selecting happen
// once, before the loop, as does the building of the product's database on the first call of
// contpaqi(), so none of them is timed.
void importa(benchmark::State& state, bool llena) {
  TfrmContPAQiNominas w;
  w.edConnectionString->setText(contpaqi().odbc());
  w.Conectar();
  if (w.lblDBConexion->text() != QStringLiteral("Conectado")) return state.SkipWithError("no connection");
  w.sbSeleccionaEmpleadosClick();
  for (auto _ : state) {
    state.PauseTiming();
    if (!vacia()) state.SkipWithError("the table could not be emptied");
    // With llena, an untimed import fills the emptied table first, so the timed click below meets
    // all 2,000 employees already stored.
    if (llena) w.sbImportaEmpleadosClick();  // the rows are there already
    state.ResumeTiming();
    w.sbImportaEmpleadosClick();
  }
  // The same total holds for both cases: importing over a filled table must not add rows, so
  // employees stored twice would push the count above 2,000 and fail here.
  if (cuenta() != kEmpleados) state.SkipWithError("not every employee was imported");
}

void ImportaVacia(benchmark::State& state) { importa(state, false); }
void ImportaLlena(benchmark::State& state) { importa(state, true); }

// The insert of every employee, each in its own transaction.
void InsercionesSueltas(benchmark::State& state) {
  QSqlDatabase d = db();
  for (auto _ : state) {
    state.PauseTiming();
    // Each benchmark empties the table itself, so none depends on the rows an earlier one left.
    vacia();
    state.ResumeTiming();
    for (int k = 1; k <= kEmpleados; ++k) {
      QSqlQuery q(d);
      // Begin and commit sit inside the loop, which makes 2,000 commits; the statement is also
      // prepared anew for each employee, and that counts in the time.
      d.transaction();
      q.prepare(QStringLiteral(
          "Insert Into Empleados (ClaveEmpleado, Referencia, ClaveDepartamento, ClavePuesto, RFC, CURP, SeguroSocial, "
          "FechaAlta, FechaDeContratacion, FechaDeNacimiento, Nombre, ApellidoPaterno, ApellidoMaterno, Sexo, Calle, "
          "Colonia, Municipio, Localidad, EMail, CP, TelefonoCasa, TelefonoTrabajo) Values (:K, :R, 1, 1, 'RFC', "
          "'CURP', 'NSS', :A, :A2, :N, :Nombre, 'Paterno', 'Materno', 'F', 'Calle', '', '', '', '', '06600', '555', "
          "'555')"));
      q.bindValue(QStringLiteral(":K"), k);
      q.bindValue(QStringLiteral(":R"), QStringLiteral("E%1").arg(k));
      q.bindValue(QStringLiteral(":A"), QDateTime(QDate(2020, 1, 15), QTime(8, 30)));
      q.bindValue(QStringLiteral(":A2"), QDateTime(QDate(2020, 1, 15), QTime(8, 30)));
      q.bindValue(QStringLiteral(":N"), QDateTime(QDate(1990, 6, 1), QTime(0, 0)));
      q.bindValue(QStringLiteral(":Nombre"), QStringLiteral("Empleado %1").arg(k));
      if (!q.exec()) state.SkipWithError("insert failed");
      d.commit();
    }
  }
}

BENCHMARK(ImportaVacia)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportaLlena)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InsercionesSueltas)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The callback hands over the test environment, whose folder will hold the product's database
// file.
int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"ImportaVacia", "InsercionesSueltas"}, {"ImportaLlena", "InsercionesSueltas"}},
      [](velora::testing::TestEnv& env) { entorno = &env; });
}
