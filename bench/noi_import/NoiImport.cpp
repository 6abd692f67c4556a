// The import of 2,000 employees from the payroll product's database into an
// empty main database and into one that already holds them, against the
// same inserts of employees and terminal users each committed alone.
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "payroll/NOI.h"
#include "testing/payroll/NoiFixture.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Drives the payroll window's import as a user would, through its fields and button handlers, and
// times the import click alone. The source database is built once and reused, while the target
// tables are emptied before each timed run. The same import is measured on empty tables and again
// when a previous import has filled them; a loop of separately committed inserts is the floor. The
// environment pointer has to be set by main's setup callback before the source database is first
// requested.
constexpr int kEmpleados = 2000;

// Borrowed from the callback in main, not owned here; noi() dereferences it without a check.
velora::testing::TestEnv* entorno = nullptr;

QSqlDatabase db() { return frmMainVelora->UniConnection; }

bool vacia() {
  QSqlQuery q(db());
  // Terminal users are deleted first, and a failure there leaves the employees untouched.
  return q.exec(QStringLiteral("Delete From UsuariosTerminal")) && q.exec(QStringLiteral("Delete From Empleados"));
}

// Gives -1 when the query fails, which can never equal the expected count.
int cuenta() {
  QSqlQuery q(db());
  return q.exec(QStringLiteral("Select Count(*) From Empleados")) && q.next() ? q.value(0).toInt() : -1;
}

// The product's database with 2,000 employees, made once.
velora::testing::NoiDatabase& noi() {
  // Built by the first call and kept for the rest of the program, so both import benchmarks read
  // the same source.
  static std::unique_ptr<velora::testing::NoiDatabase> d = [] {
    auto n = std::make_unique<velora::testing::NoiDatabase>(*entorno);
    QSqlDatabase c = n->db();
    // One transaction for all the rows keeps the preparation short; it is not part of any
    // measurement.
    c.transaction();
    QSqlQuery q(c);
    q.prepare(QStringLiteral("INSERT INTO TB01 (CLAVE, STATUS, NOMBRE, AP_PAT_, AP_MAT_, FECH_ALTA, DEPTO, PUESTO, "
                             "R_F_C_, CURP, IMSS, SEXO, CALLE, COLONIA, COD_POST, EMAIL) VALUES "
                             "(?, 'A', ?, 'Peña', 'Núñez', '2020-01-02', 1, 2, 'RFC', 'CURP', 'IMSS', 'M', "
                             "'Calle 1', 'Centro', '72000', 'x@example.com')"));
    for (int k = 1; k <= kEmpleados; ++k) {
      q.bindValue(0, QString::number(k));
      q.bindValue(1, QStringLiteral("Empleado %1").arg(k));
      q.exec();
    }
    c.commit();
    return n;
  }();
  return *d;
}

void importa(benchmark::State& state, bool llena) {
  TfraNOI w;
  w.cbExportaImporta->setCurrentIndex(1);
  w.edServer->setText(QStringLiteral("127.0.0.1"));
  w.edUserName->setText(velora::testing::TestEnv::user());
  w.edPassword->setText(velora::testing::TestEnv::password());
  w.edDataBase->setText(noi().path());
  w.btnProbarConexionClick();
  // The table is picked by its text, not by a fixed position. findText gives -1 for a missing
  // entry, which would leave the box with no selection.
  w.cbTablasEmpleados->setCurrentIndex(w.cbTablasEmpleados->findText(QStringLiteral("TB01")));
  w.btnRefresEmpleadosClick();
  for (auto _ : state) {
    state.PauseTiming();
    // Emptying the tables, and the first import of the filled case, happen while the clock is
    // stopped.
    if (!vacia()) state.SkipWithError("the tables could not be emptied");
    if (llena) w.btnImportarEmpleadosClick();  // the rows are there already
    state.ResumeTiming();
    w.btnImportarEmpleadosClick();
  }
  // An exact count also covers the filled case: if the second import had added the employees
  // again, there would be 4,000 instead of 2,000.
  if (cuenta() != kEmpleados) state.SkipWithError("not every employee was imported");
}

void ImportaVacia(benchmark::State& state) { importa(state, false); }
void ImportaLlena(benchmark::State& state) { importa(state, true); }

// The two inserts of every employee, each in its own transaction.
void InsercionesSueltas(benchmark::State& state) {
  QSqlDatabase d = db();
  for (auto _ : state) {
    state.PauseTiming();
    vacia();
    state.ResumeTiming();
    for (int k = 1; k <= kEmpleados; ++k) {
      QSqlQuery q(d);
      // Two transactions per employee make 4,000 commits in all. Each statement is prepared after
      // its transaction starts, so preparation is part of the floor's cost.
      d.transaction();
      q.prepare(QStringLiteral("Insert Into UsuariosTerminal (ID, Nombre, Password, ClaveRol, ClaveDepartamento, RFID, "
                               "FotoActiva) Values (:K, :N, '', 0, 1, '', 1)"));
      q.bindValue(QStringLiteral(":K"), k);
      q.bindValue(QStringLiteral(":N"), QStringLiteral("Empleado %1 Peña Núñez").arg(k));
      if (!q.exec()) state.SkipWithError("insert failed");
      d.commit();
      d.transaction();
      q.prepare(QStringLiteral("Insert Into Empleados (ClaveEmpleado, Referencia, Nombre, ApellidoPaterno, "
                               "ApellidoMaterno, ClaveDepartamento, ClavePuesto, RFC, CURP, SeguroSocial, Sexo, Calle, "
                               "Colonia, CP, EMail, ClavePlan) Values (:K, :K2, :N, 'Peña', 'Núñez', 1, 2, 'RFC', "
                               "'CURP', 'IMSS', 'M', 'Calle 1', 'Centro', '72000', 'x@example.com', 1)"));
      q.bindValue(QStringLiteral(":K"), k);
      // The employee number goes in twice, as the integer key and as text in Referencia.
      q.bindValue(QStringLiteral(":K2"), QString::number(k));
      q.bindValue(QStringLiteral(":N"), QStringLiteral("Empleado %1").arg(k));
      if (!q.exec()) state.SkipWithError("insert failed");
      d.commit();
    }
  }
}

// A single iteration: one run already covers 2,000 employees.
BENCHMARK(ImportaVacia)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportaLlena)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InsercionesSueltas)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velora::bench::runOnConnectedMainWindow(
      argc, argv, {{"ImportaVacia", "InsercionesSueltas"}, {"ImportaLlena", "InsercionesSueltas"}},
      [](velora::testing::TestEnv& env) {
        // Keeps the address for noi(), which needs the environment later, when a benchmark first
        // asks for the source.
        entorno = &env;
        env.writeIni(QStringLiteral("[Firebird]\r\n"));
      });
}
