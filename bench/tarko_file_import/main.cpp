// The import of a terminal's attendance-log file through its window: the
// engine benchmark's generated punches written as 100,000 lines, read,
// decoded and handed one by one to P_R_ASISTENCIA, against the floor: a bare
// loop of the same procedure calls on one open connection with the same
// commits, on a second fresh database. The ratio should stay near 1.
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
  // The floor: the same calls, one commit each, on one open connection.
  {
    QSqlDatabase db = createDatabase(dir.filePath("floor.fdb"), "floor", false);
    velora::attendance::StatementCache cache;
    const QString llamada = QStringLiteral(
        "EXECUTE PROCEDURE P_R_ASISTENCIA(:ACLAVEEMPLEADO, :AHORACHECADA, :ATIPOCHECADA, :AVERIFICACION, :AWORKCODE, "
        ":ASERIAL, :AMODELO, :AIP, :AESTACION, :AID_PROGRAMA, :AID_PROGRAMADIA, :AID_PROCESO)");
    const QString origen = QStringLiteral("Archivo Tarko Dat");
    QElapsedTimer t;
    t.start();
    try {
      for (const Punch& p : punches) {
        DbStep paso(db, cache);
        paso.change(llamada, {{":ACLAVEEMPLEADO", p.clave}, {":AHORACHECADA", p.when}, {":ATIPOCHECADA", 0},
                              {":AVERIFICACION", 1}, {":AWORKCODE", 0}, {":ASERIAL", origen}, {":AMODELO", origen},
                              {":AIP", origen}, {":AESTACION", 1}, {":AID_PROGRAMA", 0}, {":AID_PROGRAMADIA", 0},
                              {":AID_PROCESO", 1}});
        paso.commit();
      }
    } catch (const DbError& e) {
      fail("floor: " + e.text);
    }
    piso = t.nsecsElapsed() / 1e9;
    if (scalar(db, "SELECT COUNT(*) FROM VSChecadas") != int(punches.size())) fail("the floor stored less");
    db.close();
  }
  QSqlDatabase::removeDatabase("floor");
  std::printf("lines: %zu through the local server\n", punches.size());
  std::printf("import window: %.0f lines/s (%.2f s); bare procedure calls: %.0f lines/s (%.2f s)\n", n / ventana,
              ventana, n / piso, piso);
  std::printf("import's speed / floor's speed: %.2f\n", piso / ventana);
  return 0;
}
