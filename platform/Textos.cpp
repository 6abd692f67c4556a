/*
 * Independent text helpers that share no state: they parse amounts, format minutes, count lines,
 * pad text and cut time ranges. Unusable text gives 0 or an empty text, while a file that exists
 * but cannot be read throws.
 */
#include "platform/Textos.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

double TextoANumero(const QString& texto) {
  const QString trimmed = texto.trimmed();
  if (trimmed.isEmpty()) return 0;
  QString kept;
  for (QChar c : trimmed)
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) kept += c;
  // The brackets were dropped above, so the sign is taken from the original text. The test for a
  // minus keeps "(-5)" at -5; a second one would make "--5", which does not parse and would give
  // 0.
  if (trimmed.contains('(') && trimmed.contains(')') && !trimmed.contains('-')) kept.prepend('-');
  bool ok = false;
  const double value = kept.toDouble(&ok);  // QString::toDouble always reads the C locale
  return ok ? value : 0;
}

QString MinutosAHoras(std::int64_t minutos) {
  const bool negative = minutos < 0;
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing; -90 becomes 89 + 1
  // = 90 and prints as "-01:30".
  const std::uint64_t m = negative ? std::uint64_t(-(minutos + 1)) + 1 : std::uint64_t(minutos);
  return QStringLiteral("%1%2:%3")
      .arg(negative ? QStringLiteral("-") : QString())
      .arg(m / 60, 2, 10, QChar('0'))
      .arg(m % 60, 2, 10, QChar('0'));
}

int NumeroDeLineas(const QString& archivo) {
  if (!QFileInfo::exists(archivo)) return 0;
  QFile file(archivo);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("No se puede leer %1: %2").arg(archivo, file.errorString()).toStdString());
  int lines = 0;
  bool pendingText = false;  // characters after the last line end
  // Lives outside the read loop so that a CR LF split between two buffers still counts once.
  char previous = 0;
  char buffer[65536];
  qint64 read;
  while ((read = file.read(buffer, sizeof buffer)) > 0) {
    for (qint64 i = 0; i < read; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (previous != '\r') ++lines;  // CR LF was counted at the CR
        pendingText = false;
      } else if (c == '\r') {
        ++lines;
        pendingText = false;
      } else {
        pendingText = true;
      }
      previous = c;
    }
  }
  if (read < 0)
    throw std::runtime_error(QStringLiteral("No se puede leer %1: %2").arg(archivo, file.errorString()).toStdString());
  return lines + (pendingText ? 1 : 0);
}

QString RellenaIzquierda(const QString& texto, int ancho, QChar relleno) {
  if (texto.size() >= ancho) return texto;
  return QString(ancho - texto.size(), relleno) + texto;
}

QString VersionAplicacion() { return QStringLiteral(" Ver ") + QStringLiteral(VELORA_VERSION_TEXT); }

QString RangoZonaHoraria(const QString& zona, int dia) {
  const QString z = zona.trimmed();
  if (z.size() < 56 || dia < 1 || dia > 7) return {};
  // Day 7 starts at digit 0 and day 1 at digit 8; a block "08001730" gives "08:00-17:30".
  const int block = dia == 7 ? 0 : dia;  // block 0 is Sunday
  const QString b = z.mid(block * 8, 8);
  return b.mid(0, 2) + ':' + b.mid(2, 2) + '-' + b.mid(4, 2) + ':' + b.mid(6, 2);
}
