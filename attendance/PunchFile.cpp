/*
 * Turns the lines of a tab-separated punch file into field records and judges whether each can be
 * registered. LectorDeLineas yields one line of text at a time, DecodificaCampos splits it into
 * columns, and one of two checks gives the verdict: RevisaLineaArchivo takes fields already
 * decoded, while RevisaLineaTarko trims and decodes the raw line itself. Unreadable numbers become
 * 0 and unreadable dates become invalid, so the checks work on plain values.
 */
#include "attendance/PunchFile.h"

#include <QDate>
#include <QIODevice>
#include <QTime>

#include "core/Ansi.h"

namespace velora::attendance {
namespace {

// A part of a field by character position (from 0), or what the field has of it.
QStringView parte(QStringView campo, qsizetype desde, qsizetype largo) {
  if (desde >= campo.size()) return {};
  return campo.mid(desde, qMin(largo, campo.size() - desde));
}

}  // namespace

// Text that is empty, not a decimal number or too large for an int gives 0, the same as a written
// 0.
int EnteroDeCampo(QStringView campo) {
  bool ok = false;
  const int valor = campo.trimmed().toInt(&ok, 10);
  return ok ? valor : 0;
}

// Reads by position and ignores the separators. Missing time parts count as 0: "2024-03-05 08:15"
// gives 08:15:00, and the date alone gives midnight. A missing month or day makes the result
// invalid.
QDateTime FechaHoraDeCampo(QStringView campo) {
  const int anio = EnteroDeCampo(parte(campo, 0, 4));
  const int mes = EnteroDeCampo(parte(campo, 5, 2));
  const int dia = EnteroDeCampo(parte(campo, 8, 2));
  const int hora = EnteroDeCampo(parte(campo, 11, 2));
  const int minuto = EnteroDeCampo(parte(campo, 14, 2));
  const int segundo = EnteroDeCampo(parte(campo, 17, 2));
  // Four characters hold no year outside 1-9999 but "-999", which is none.
  if (anio < 1 || !QDate::isValid(anio, mes, dia) || !QTime::isValid(hora, minuto, segundo)) return {};
  // Wall-clock time labelled UTC, as the punch engine keeps every moment.
  return QDateTime(QDate(anio, mes, dia), QTime(hora, minuto, segundo), Qt::UTC);
}

CamposChecada DecodificaCampos(QStringView linea) {
  CamposChecada c;
  int n = 0;
  qsizetype inicio = 0;
  while (true) {
    const qsizetype tab = linea.indexOf(QLatin1Char('\t'), inicio);
    const QStringView campo = linea.mid(inicio, tab < 0 ? linea.size() - inicio : tab - inicio).trimmed();
    switch (n) {
      case 0: c.Clave = EnteroDeCampo(campo); break;
      case 1: c.Fecha = FechaHoraDeCampo(campo); break;
      case 2: c.Estacion = EnteroDeCampo(campo); break;
      case 3: c.Estado = EnteroDeCampo(campo); break;
      case 4: c.Verificacion = EnteroDeCampo(campo); break;
      case 5: c.WorkCode = EnteroDeCampo(campo); break;
      default: break;
    }
    // Counts columns past the sixth and empty ones too, so an empty line has one field and a
    // trailing tab adds one.
    ++n;
    if (tab < 0) break;
    inicio = tab + 1;
  }
  c.campos = n;
  return c;
}

LineaArchivo RevisaLineaArchivo(const CamposChecada& c) {
  // Tested first, since with fewer than four columns the later fields only hold their defaults.
  if (c.campos < 4) return LineaArchivo::Detiene;
  if (!c.Fecha.isValid() || c.Clave < 1 || c.Estacion == -1) return LineaArchivo::Omite;
  return LineaArchivo::Registra;
}

// The trim also removes tabs at either end, so empty outer columns don't count towards the six
// required.
LineaTarko RevisaLineaTarko(QStringView linea, CamposChecada& campos) {
  // Blanks and every control character (a stray NUL or form feed included).
  qsizetype inicio = 0, fin = linea.size();
  while (inicio < fin && linea[inicio].unicode() <= 0x20) ++inicio;
  while (fin > inicio && linea[fin - 1].unicode() <= 0x20) --fin;
  campos = CamposChecada{};
  if (inicio == fin) return LineaTarko::Vacia;
  campos = DecodificaCampos(linea.mid(inicio, fin - inicio));
  if (campos.campos < 6) return LineaTarko::Incompleta;
  if (!campos.Fecha.isValid()) return LineaTarko::FechaInvalida;
  return LineaTarko::Registra;
}

QString TextoLineaTarko(LineaTarko motivo, int numeroDeLinea) {
  const QString n = QString::number(numeroDeLinea);
  switch (motivo) {
    case LineaTarko::Vacia:
      return QString::fromUtf8("|Lectura Archivo Tarko|Error en la estructura del archivo (cadena vacía)|Línea: ") + n;
    case LineaTarko::Incompleta:
      return QString::fromUtf8("|Lectura Archivo Tarko|Error en la estructura del archivo|Línea: ") + n;
    case LineaTarko::FechaInvalida:
      return QString::fromUtf8("|Lectura Archivo Tarko|Error en la estructura de la fecha|Línea: ") + n;
    case LineaTarko::Registra: break;
  }
  return {};
}

LectorDeLineas::LectorDeLineas(QIODevice& dispositivo) : dispositivo_(dispositivo) {}

// On false, `linea` is left untouched and a non-empty error_ tells a failure from the end. An
// error is final: later calls return false without reading.
bool LectorDeLineas::siguiente(QString& linea) {
  if (!error_.isEmpty()) return false;
  QByteArray bytes = dispositivo_.readLine();
  // A blank line still carries its line break, so no bytes at all means the end or a failed read.
  if (bytes.isEmpty()) {
    if (dispositivo_.atEnd()) return false;
    error_ = dispositivo_.errorString();
    // error_ doubles as the failure flag, so it must not stay empty.
    if (error_.isEmpty()) error_ = QStringLiteral("Error al leer el archivo");
    return false;
  }
  if (bytes.endsWith('\n')) bytes.chop(1);
  if (bytes.endsWith('\r')) bytes.chop(1);
  linea = AnsiATexto(bytes);
  return true;
}

}  // namespace velora::attendance
