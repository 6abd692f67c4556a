// Installation step: places an empty company list Empresas.db (table
// Empresas, no rows) at the given path. An existing file is left untouched.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "core/ListaEmpresas.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "uso: %s <Empresas.db>\n", argv[0]);
    return 2;
  }
  const QString ruta = QString::fromLocal8Bit(argv[1]);
  if (QFileInfo::exists(ruta)) return 0;
  int estado = 0;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crea"));
    db.setDatabaseName(ruta + QStringLiteral(".parcial"));
    QSqlQuery q(db);
    if (!db.open() || !q.exec(EsquemaEmpresas())) {
      std::fprintf(stderr, "No se pudo crear %s: %s\n", qPrintable(ruta),
                   qPrintable(q.lastError().isValid() ? q.lastError().text() : db.lastError().text()));
      estado = 1;
    }
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("crea"));
  // The file appears under its name only when complete.
  if (estado == 0 && !QFile::rename(ruta + QStringLiteral(".parcial"), ruta)) estado = 1;
  QFile::remove(ruta + QStringLiteral(".parcial"));
  return estado;
}
