// The spreadsheet import of 10,000 employees without keys, matched by RFC,
// into an empty table and into one of 10,000 other employees, against a bare
// loop of the same 10,000 inserts each committed alone; the 10,000 reads of
// the largest key with and without its descending index, as a share of the
// import; and opening a 10,000-row .xlsx into the sheet against unzipping it.
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "bench/BenchLogin.h"
#include "core/MainVelora.h"
#include "payroll/Importar.h"
#include "platform/sheet/Sheet.h"
#include "platform/sheet/Workbook.h"
#include "testing/office/Office.h"

namespace {

// Shared by the import, the bare inserts, the Max reads and the workbook, so the two sides of a
// ratio handle the same number of rows.
constexpr int kFilas = 10000;

// Copies of a QSqlDatabase share one connection, so a transaction begun through one copy covers
// the queries made through another.
QSqlDatabase db() { return frmMainVelora->UniConnection; }

bool exec(const QString& sql) {
  QSqlQuery q(db());
  return q.exec(sql);
}

// A failed query gives -1, which no expected row count can equal, so the check after the import
// also catches it.
int cuenta() {
  QSqlQuery q(db());
  return q.exec(QStringLiteral("Select Count(*) From Empleados")) && q.next() ? q.value(0).toInt() : -1;
}

// Employees 1 to n with RFCs no sheet row has, in one transaction.
bool otrosEmpleados(int n) {
  QSqlDatabase d = db();
  if (!d.transaction()) return false;
  QSqlQuery q(d);
  q.prepare(QStringLiteral("Insert Into Empleados (ClaveEmpleado, Nombre, RFC) Values (:K, 'Otro', :R)"));
  for (int k = 1; k <= n; ++k) {
    q.bindValue(QStringLiteral(":K"), k);
    // Padded to nine digits: k = 42 gives OTRO000000042, while sheet row 42 carries RFC000000042.
    // The prefixes keep the two sets apart, so no sheet row can match an employee already stored.
    q.bindValue(QStringLiteral(":R"), QStringLiteral("OTRO%1").arg(k, 9, 10, QLatin1Char('0')));
    if (!q.exec()) {
      // Undoes the rows already inserted, so a failure does not leave a partly filled table.
      d.rollback();
      return false;
    }
  }
  return d.commit();
}

// Fills rows 1 to kFilas and leaves row 0 without data. The key in column 0 stays empty, and the
// RFC in column 1 differs on each row, so no two sheet rows match each other.
void llenaHoja(velora::ui::Sheet* hoja) {
  hoja->clearCells();
  for (int n = 1; n <= kFilas; ++n) {
    hoja->setCellText(n, 0, QString());
    hoja->setCellText(n, 1, QStringLiteral("RFC%1").arg(n, 9, 10, QLatin1Char('0')));
    hoja->setCellText(n, 3, QStringLiteral("Empleado %1").arg(n));
    hoja->setCellText(n, 4, QStringLiteral("Pérez"));
  }
}

// The window is built once, before the loop. Emptying the table, adding the existing employees and
// filling the sheet happen with the timer paused, which leaves the button's click as the measured
// work.
void importa(benchmark::State& state, int existentes) {
  TfrmImportar ventana;
  for (auto _ : state) {
    state.PauseTiming();
    // The delete comes first because otrosEmpleados reuses keys 1 to n and the final count assumes
    // that nothing else is stored.
    if (!exec(QStringLiteral("Delete From Empleados")) || !otrosEmpleados(existentes))
      state.SkipWithError("the table could not be prepared");
    llenaHoja(ventana.sgEmpleados);
    state.ResumeTiming();
    ventana.btnImportaEmpleadosClick();
  }
  // Rows matched to existing employees or left out would lower the total: over 10,000 employees it
  // must reach 20,000.
  if (cuenta() != existentes + kFilas) state.SkipWithError("not every row was imported");
}

void ImportarVacia(benchmark::State& state) { importa(state, 0); }
void ImportarSobre10000(benchmark::State& state) { importa(state, kFilas); }

// The floor for both imports. Each row pays for its own transaction, prepare, insert and commit;
// only the emptying of the table is untimed.
void InsercionesSueltas(benchmark::State& state) {
  QSqlDatabase d = db();
  for (auto _ : state) {
    state.PauseTiming();
    exec(QStringLiteral("Delete From Empleados"));
    state.ResumeTiming();
    for (int k = 1; k <= kFilas; ++k) {
      d.transaction();
      QSqlQuery q(d);
      q.prepare(QStringLiteral("Insert Into Empleados (ClaveEmpleado, Nombre, RFC) Values (:K, :N, :R)"));
      q.bindValue(QStringLiteral(":K"), k);
      q.bindValue(QStringLiteral(":N"), QStringLiteral("Empleado %1").arg(k));
      q.bindValue(QStringLiteral(":R"), QStringLiteral("RFC%1").arg(k, 9, 10, QLatin1Char('0')));
      if (!q.exec()) state.SkipWithError("insert failed");
      d.commit();
    }
  }
}

// The table is filled and the index switched before the loop, outside the measured time. Firebird
// reads an index in one direction, so a descending one gives the maximum from its first entry,
// which an ascending one cannot do.
void lecturasDeMax(benchmark::State& state, bool conIndice) {
  exec(QStringLiteral("Delete From Empleados"));
  otrosEmpleados(kFilas);
  if (!conIndice) exec(QStringLiteral("Alter Index IX_Empleados_ClaveDesc Inactive"));
  QSqlQuery q(db());
  for (auto _ : state) {
    for (int i = 0; i < kFilas; ++i) {
      q.prepare(QStringLiteral("Select Max(ClaveEmpleado) AS UltimaClave From Empleados "));
      // otrosEmpleados stored keys 1 to kFilas, so the only right answer is 10,000.
      if (!q.exec() || !q.next() || q.value(0).toInt() != kFilas) state.SkipWithError("wrong maximum");
      // Closes the result after each read, so no cursor is still open on the table when the index
      // is altered below.
      q.finish();
    }
  }
  // Activating rebuilds the index, so later benchmarks on this connection find it in use again.
  if (!conIndice) exec(QStringLiteral("Alter Index IX_Empleados_ClaveDesc Active"));
}

void MaxConIndice(benchmark::State& state) { lecturasDeMax(state, true); }
void MaxSinIndice(benchmark::State& state) { lecturasDeMax(state, false); }

// A workbook as a spreadsheet program saves it: shared strings, numbers, dates.
QString libro(QTemporaryDir& dir) {
  velora::testing::XlsxSpec spec;
  spec.cellXfs = {0, 14};
  QString data;
  // One row more than kFilas: 10,001 rows of 21 cells, 210,021 in all, the count LeerXlsx checks.
  for (int r = 1; r <= kFilas + 1; ++r) {
    data += QStringLiteral("<row r=\"%1\">").arg(r);
    for (int c = 0; c < 21; ++c) {
      // Columns run from A to U, so a single letter is enough; c = 1 in row 2 gives B2.
      const QString ref = QChar('A' + c) + QString::number(r);
      if (c == 0 || c == 6 || c == 17) {
        data += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref).arg(c == 17 ? r * 10.5 : r);
      } else if (c == 14 || c == 15) {
        // The remainder keeps the values between 30000 and 38999: row 8999 gives 38999 and row
        // 9000 starts again at 30000.
        data += QStringLiteral("<c r=\"%1\" s=\"1\"><v>%2</v></c>").arg(ref).arg(30000 + r % 9000);
      } else {
        // The cell stores the index its text is about to get, so the size must be read before the
        // append below. No text repeats: 16 text columns over 10,001 rows make 160,016 shared
        // strings.
        data += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(spec.strings.size());
        spec.strings << QStringLiteral("Texto %1 %2").arg(r).arg(c);
      }
    }
    data += QStringLiteral("</row>");
  }
  spec.sheetData = data;
  const QString path = dir.filePath(QStringLiteral("empleados.xlsx"));
  return velora::testing::writeXlsx(path, spec) ? path : QString();
}

// Static, so the folder outlives the single benchmarks and is removed when the program ends.
QTemporaryDir& carpeta() {
  static QTemporaryDir dir;
  return dir;
}
const QString& rutaLibro() {
  static const QString path = libro(carpeta());
  return path;
}

void CargarXlsx(benchmark::State& state) {
  velora::ui::Sheet hoja;
  for (auto _ : state)
    if (!hoja.openWorkbook(rutaLibro())) state.SkipWithError("the workbook did not open");
  // Sheet rows count from 0 and workbook rows from 1, so sheet row 10,000 is the last workbook
  // row, 10001, and column 1 is B.
  if (hoja.cellText(kFilas, 1) != QStringLiteral("Texto %1 1").arg(kFilas + 1)) state.SkipWithError("wrong cell");
}

// The reader alone, without the sheet it fills.
void LeerXlsx(benchmark::State& state) {
  for (auto _ : state) {
    const auto cells = velora::sheet::readWorkbook(rutaLibro(), {velora::ui::Sheet::kRows, velora::ui::Sheet::kColumns});
    if (!cells || cells->size() != std::size_t(kFilas + 1) * 21) state.SkipWithError("wrong cells");
  }
}

// The floor for both workbook benchmarks: each entry is inflated in full and only its size is
// kept.
void Descomprimir(benchmark::State& state) {
  for (auto _ : state) {
    QuaZip zip(rutaLibro());
    if (!zip.open(QuaZip::mdUnzip)) state.SkipWithError("not a zip");
    qint64 bytes = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
      QuaZipFile file(&zip);
      if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("part not readable");
      bytes += file.readAll().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

// Real time includes the waits for the database and the disk, which this process's CPU time would
// leave out.
BENCHMARK(ImportarVacia)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportarSobre10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InsercionesSueltas)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MaxConIndice)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MaxSinIndice)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CargarXlsx)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LeerXlsx)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Descomprimir)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Each pair names the measured benchmark first and its floor second, spelled as registered above.
// If the import takes 20 s and the Max reads 2 s, their ratio is 0.10.
int main(int argc, char** argv) {
  // The ratios print floor / measured: for the two Max reads that is their
  // share of the import into the full table.
  return velora::bench::runOnConnectedMainWindow(argc, argv,
                                                 {{"ImportarVacia", "InsercionesSueltas"},
                                                  {"ImportarSobre10000", "InsercionesSueltas"},
                                                  {"ImportarSobre10000", "MaxConIndice"},
                                                  {"ImportarSobre10000", "MaxSinIndice"},
                                                  {"CargarXlsx", "Descomprimir"},
                                                  {"LeerXlsx", "Descomprimir"}});
}
