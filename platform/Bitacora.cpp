/*
 * Appends text lines to log files in a folder under the program's own, creating the folder when it
 * is absent. The main routine passes the line to noteLogLine, tries the first file, and turns to
 * the second when the first fails by return value or by exception. A failure of the second is
 * dropped. The builders only assemble text, and the two shorthands hand a built line to the main
 * routine.
 */
#include "platform/Bitacora.h"

#include <QDir>
#include <QFile>

#include "platform/Clock.h"
#include "platform/LockWait.h"
#include "platform/ProgramFolder.h"

namespace {
bool appendLine(const QString& fileName, const QString& texto) {
  const QString folder = velora::programPath(QStringLiteral("Bitacora"));
  if (!QDir().mkpath(folder)) return false;
  QFile file(folder + '/' + fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray line = texto.toUtf8() + "\r\n";
  // A short write or a failed flush counts as failure, so Bitacora tries the line again in the
  // other file.
  return file.write(line) == line.size() && file.flush();
}
}  // namespace

void Bitacora(const QString& texto) {
  velora::noteLogLine(texto);
  try {
    if (appendLine(QStringLiteral("Bitacora.txt"), texto)) return;
  } catch (...) {
  }
  BitacoraAlterna(texto);
}

void BitacoraAlterna(const QString& texto) {
  try {
    appendLine(QStringLiteral("Bitacora.log"), texto);
  } catch (...) {
  }
}

QString MarcaDeTiempo() { return velora::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); }

QString LineaBitacora(const QString& contexto, const QString& mensaje) {
  return MarcaDeTiempo() + '|' + contexto + '|' + mensaje;
}

QString LineaBitacoraError(const QString& contexto, const QString& mensaje, const QString& error) {
  return LineaBitacora(contexto, mensaje) + QStringLiteral("|Error: |") + error;
}

void RegistraEvento(const QString& contexto, const QString& mensaje) { Bitacora(LineaBitacora(contexto, mensaje)); }

void RegistraError(const QString& contexto, const QString& mensaje, const QString& error) {
  Bitacora(LineaBitacoraError(contexto, mensaje, error));
}
