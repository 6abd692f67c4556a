// The import of a terminal's attendance-log file through its window: the
// engine benchmark's generated punches written as 100,000 lines, read,
// decoded and handed to P_R_ASISTENCIA in transactions of 250 calls, against
// the floor: a bare loop of the same procedure calls on one open connection
// with a commit per 250 calls, on a second fresh database. The ratio should
// stay near 1. Beside it, the same calls with a commit each (as the import
// ran before), timed on the first 10,000 lines as a rate.
//   tarko_file_import [--lines N]
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "attendance/DbStep.h"
#include "bench/BenchPunches.h"
#include "core/Cifrado.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "terminals/LecturaArchivoTarko.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

using namespace velora::bench;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int lines = 100000;
  for (int i = 1; i < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]) == "--lines" && i + 1 < argc)
      lines = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
    else
      fail("usage: tarko_file_import [--lines N]");
  }
  Options o;
  o.days = std::max(1, int(std::ceil(lines / (o.employees * 4.0))));
  std::vector<Punch> punches = generate(o, -1);
  punches.resize(std::min(punches.size(), size_t(lines)));
  const double n = double(punches.size());

  QTemporaryDir dir;
  if (!dir.isValid()) fail("no temporary folder");
  velora::setProgramFolder(dir.path() + '/');
  const QString archivo = dir.filePath("Checadas.dat");
  {
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly)) fail("cannot write the file");
    for (const Punch& p : punches)
      f.write(QStringLiteral("%1\t%2\t1\t0\t1\t0\r\n")
                  .arg(p.clave)
                  .arg(p.when.toString("yyyy-MM-dd HH:mm:ss"))
                  .toLatin1());
  }

  // The window: its own connection to the first database, from Velora.ini.
  double ventana = 0, piso = 0;
  {
    QSqlDatabase db = createDatabase(dir.filePath("import.fdb"), "import", false);
    db.close();
    QSqlDatabase::removeDatabase("import");
    velora::IniFile ini(dir.filePath("Velora.ini"));
    ini.writeString("ArchivoTarko", "Server", "127.0.0.1");
    ini.writeInteger("ArchivoTarko", "Port", 3050);
    ini.writeString("ArchivoTarko", "DataBase", dir.filePath("import.fdb"));
    ini.writeString("ArchivoTarko", "UserName", "SYSDBA");
    ini.writeString("ArchivoTarko", "Password", Encripta(password(), LlaveBaseDeDatos()));
    TfrmLecturaArchivoTarko w;
    w.FilenameEdit->setText(archivo);
    w.cbLeerTodos->setChecked(true);
    QElapsedTimer t;
    t.start();
    w.btnIniciarClick();
    ventana = t.nsecsElapsed() / 1e9;
    const QString esperado = QStringLiteral("Leídos %1 de %1. Procesados %1. Nuevos %1").arg(punches.size());
    if (w.pnlStatus->text() != esperado) fail("the import ended with: " + w.pnlStatus->text());
  }
  // The floors: the same calls on one open connection, a commit per 250,
  // and a commit per call.
  double pisoPorLlamada = 0;
  const size_t porLlamada = std::min<size_t>(punches.size(), 10000);
  const auto llamadas = [&](const QString& nombre, size_t cuantas, int lote) {
    QSqlDatabase db = createDatabase(dir.filePath(nombre + ".fdb"), nombre, false);
    velora::attendance::StatementCache cache;
    const QString llamada = QStringLiteral(
        "EXECUTE PROCEDURE P_R_ASISTENCIA(:ACLAVEEMPLEADO, :AHORACHECADA, :ATIPOCHECADA, :AVERIFICACION, :AWORKCODE, "
        ":ASERIAL, :AMODELO, :AIP, :AESTACION, :AID_PROGRAMA, :AID_PROGRAMADIA, :AID_PROCESO)");
    const QString origen = QStringLiteral("Archivo Tarko Dat");
    QElapsedTimer t;
    t.start();
    try {
      for (size_t first = 0; first < cuantas; first += size_t(lote)) {
        DbStep paso(db, cache);
        for (size_t i = first; i < std::min(cuantas, first + size_t(lote)); ++i) {
          const Punch& p = punches[i];
          paso.change(llamada, {{":ACLAVEEMPLEADO", p.clave}, {":AHORACHECADA", p.when}, {":ATIPOCHECADA", 0},
                                {":AVERIFICACION", 1}, {":AWORKCODE", 0}, {":ASERIAL", origen}, {":AMODELO", origen},
                                {":AIP", origen}, {":AESTACION", 1}, {":AID_PROGRAMA", 0}, {":AID_PROGRAMADIA", 0},
                                {":AID_PROCESO", 1}});
        }
        paso.commit();
      }
    } catch (const DbError& e) {
      fail("floor: " + e.text);
    }
    const double segundos = t.nsecsElapsed() / 1e9;
    if (scalar(db, "SELECT COUNT(*) FROM VSChecadas") != int(cuantas)) fail("the floor stored less");
    db.close();
    return segundos;
  };
  piso = llamadas(QStringLiteral("floor"), punches.size(), 250);
  QSqlDatabase::removeDatabase("floor");
  pisoPorLlamada = llamadas(QStringLiteral("percall"), porLlamada, 1);
  QSqlDatabase::removeDatabase("percall");
  std::printf("lines: %zu through the local server\n", punches.size());
  std::printf("import window: %.0f lines/s (%.2f s); bare procedure calls, a commit per 250: %.0f lines/s (%.2f s); "
              "a commit per call: %.0f lines/s\n",
              n / ventana, ventana, n / piso, piso, double(porLlamada) / pisoPorLlamada);
  std::printf("import's speed / floor's speed: %.2f; / per-call floor's: %.2f\n", piso / ventana,
              (n / ventana) / (double(porLlamada) / pisoPorLlamada));
  return 0;
}
