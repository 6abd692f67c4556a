/*
 * Derives payroll movements from employee-day rows and writes them as a fixed-width text file.
 * CalculaMovimientos creates the rows and PonDescripciones can then fill in their descriptions.
 * ValidaArchivo should pass before GuardaArchivoMovimientos is called, since the line builders pad
 * short fields but do not cut long ones. Both the calculation and the file text compare
 * neighbouring rows to detect a new employee, so an employee's rows must stay together throughout.
 */
#include "payroll/MovimientosContPAQi.h"

#include <QSaveFile>
#include <algorithm>

#include "core/Ansi.h"

namespace velora::payroll::contpaqi {

// Rounds as HorasDeMinutos does but stays in minutes, so that overtime can be split at the limit
// before it is converted. 100 minutes give 60, 90 or 100.
int MinutosRedondeados(int minutos, Redondeo redondeo) {
  const int horas = minutos / 60;
  switch (redondeo) {
    case Redondeo::HorasCompletas:
      return horas * 60;
    case Redondeo::MediasHoras:
      return horas * 60 + (minutos % 60 >= 30 ? 30 : 0);
    case Redondeo::ParteFraccionaria:
      return minutos;
  }
  return minutos;
}

Fijo ValorDeMinutos(int minutos, bool fraccionesDecimales) {
  if (fraccionesDecimales) return HorasDeMinutos(minutos, Redondeo::ParteFraccionaria);
  // Puts the minutes in the decimals as they are: 90 minutes become 13000, read as 1.30, where
  // decimal fractions give 15000. Such values cannot be added up, so sums are made in minutes
  // beforehand.
  return Fijo(minutos / 60) * kUnidad + Fijo(minutos % 60) * (kUnidad / 100);
}

std::vector<Movimiento> CalculaMovimientos(const std::vector<DiaMovimiento>& dias,
                                           const OpcionesMovimientos& o) {
  std::vector<Movimiento> creados;
  // The code is cut to kLargoClave here, which PonDescripciones has to allow for. Without an
  // `incidencia` the description starts empty.
  const auto fila = [&creados](const DiaMovimiento& d, const QString& clave, Fijo valor,
                               const QString& incidencia = {}) {
    creados.push_back({d.ClaveEmpleado, d.Nombre, d.Fecha, clave.left(kLargoClave), incidencia, valor, d.Referencia});
  };
  const int limite = o.HorasExtras * 60;
  const bool horasExtra = o.Dobles || o.Triples;
  int acumulado = 0;  // minutes of overtime of the employee's later days
  for (size_t i = 0; i < dias.size(); ++i) {
    const DiaMovimiento& d = dias[i];
    // The overtime total restarts with each employee and nowhere else, so the limit covers all of
    // that employee's rows and is used up in the order they arrive.
    if (i == 0 || d.ClaveEmpleado != dias[i - 1].ClaveEmpleado) acumulado = 0;
    // Padding around the status is dropped first, as the comparisons below are exact.
    const QString status = d.StatusAsistencia.trimmed();
    const bool asistencia = status == QLatin1String("Asistencia");
    // An absence with an incidence key above 0 is left to the IncidenciasVarias step, which keeps
    // the day from being counted under both codes.
    if (o.Faltas && status == QLatin1String("Falta") && d.ClaveIncidencia == 0) fila(d, o.ClaveFaltas, kUnidad);
    // The tolerance decides whether there is a row but is not deducted: 15 minutes late with a
    // tolerance of 10 is entered as 15.
    if (o.Retardos && asistencia && d.RetardoEntrada > d.EntradaTolerancia)
      fila(d, o.ClaveRetardos, ValorDeMinutos(d.RetardoEntrada, o.FraccionesDecimales));
    if (o.DiasTrabajados && asistencia) fila(d, o.ClaveDiasTrabajados, kUnidad);
    if (o.IncidenciasVarias && d.ClaveIncidencia > 0)
      fila(d, d.DescripcionIncidenciaCorta, kUnidad, d.DescripcionIncidencia);
    if (horasExtra && d.TiempoExtraAutorizado >= 1) {
      const int v = MinutosRedondeados(d.TiempoExtraAutorizado, o.redondeo);
      const auto valor = [&o](int minutos) { return ValorDeMinutos(minutos, o.FraccionesDecimales); };
      // Rounding can leave nothing, as with 45 minutes in whole hours.
      if (v > 0) {
        if (acumulado >= limite) {
          if (o.Triples) fila(d, o.ClaveTriples, valor(v));
        } else if (acumulado + v > limite) {
          // The day that crosses the limit is split. With HorasExtras 9 the limit is 540 minutes;
          // after 480, a day of 120 gives 60 double and 60 triple. A day that ends exactly on 540
          // is still all double.
          const int dobles = limite - acumulado;
          if (o.Dobles) fila(d, o.ClaveDobles, valor(dobles));
          if (o.Triples) fila(d, o.ClaveTriples, valor(v - dobles));
        } else if (o.Dobles) {
          fila(d, o.ClaveDobles, valor(v));
        }
      }
      // Rounded minutes count towards the limit even when Dobles is off, so the triple part is the
      // same whether or not double rows are requested.
      acumulado += v;
    }
  }
  // Each row goes in front of the one made before it.
  std::reverse(creados.begin(), creados.end());
  // The reversal also applies within a day: a split day lists its triple row before its double
  // row.
  return creados;
}

// Works through the configured codes in order. If two become equal once cut, the later description
// wins, and rows made from a day's incidence are overwritten too if their code matches.
void PonDescripciones(std::vector<Movimiento>& filas, const OpcionesMovimientos& o,
                      const std::function<QString(const QString&)>& trae) {
  for (const QString* clave :
       {&o.ClaveFaltas, &o.ClaveRetardos, &o.ClaveDiasTrabajados, &o.ClaveDobles, &o.ClaveTriples}) {
    const QString buscada = clave->trimmed();
    // Rows hold the code cut to its length.
    const QString enFila = clave->left(kLargoClave).trimmed();
    // Asked once per code, even when no row uses it, and with the uncut code.
    const QString descripcion = trae(buscada);
    for (Movimiento& f : filas)
      if (f.ClaveIncidencia.trimmed() == enFila) f.Incidencia = descripcion;
  }
}

// ---- The movement file ----------------------------------------------------

namespace {

const QString kFinDeLinea = QStringLiteral("\r\n");

// A value with two decimals, halves away from zero ("1.67", "1.30").
QString DosDecimales(Fijo valor) {
  const Fijo absoluto = valor < 0 ? -valor : valor;
  // Adds half a hundredth and divides: 16667 + 50 = 16717 gives 167, printed "1.67".
  const Fijo centesimos = (absoluto + kUnidad / 200) / (kUnidad / 100);
  // The sign depends on the rounded amount, so -40 prints "0.00" and not "-0.00".
  return QStringLiteral("%1%2.%3")
      .arg(valor < 0 && centesimos > 0 ? QStringLiteral("-") : QString())
      .arg(centesimos / 100)
      .arg(int(centesimos % 100), 2, 10, QLatin1Char('0'));
}

}  // namespace

QString NombreArchivoMovimientos(int periodo) {
  return QStringLiteral("MovimientoDYH_") + QString::number(periodo) + QStringLiteral(".txt");
}

// ValidaArchivo and the header line both take the key from here, so the length checked is that of
// the text written.
QString ClaveEnArchivo(const Movimiento& fila, const OpcionesArchivo& opciones) {
  return opciones.UsarReferencia ? fila.Referencia.trimmed() : QString::number(fila.ClaveEmpleado);
}

// Returns the first problem found, or nullopt when the rows fit. A longer key or period would push
// every later column of its line to the right.
std::optional<QString> ValidaArchivo(const std::vector<Movimiento>& filas, const OpcionesArchivo& opciones) {
  if (QString::number(opciones.Periodo).size() > kLargoPeriodo)
    return QString::fromUtf8("El período excede 3 caracteres; no se generó el archivo");
  for (const Movimiento& f : filas) {
    const QString clave = ClaveEnArchivo(f, opciones);
    if (clave.size() > kLargoClaveArchivo)
      return QStringLiteral("La clave ") + clave + QString::fromUtf8(" excede 7 caracteres; no se generó el archivo");
  }
  return std::nullopt;
}

QString LineaEncabezado(const QString& clave) {
  return QStringLiteral("E") + QString(7, QLatin1Char(' ')) + clave.leftJustified(kLargoClaveArchivo) +
         QString(88, QLatin1Char(' '));
}

// Columns are positional: type from 0, period after 25, code after 49, value right-aligned in the
// 15 places before the date. The date text fills its 15 places exactly.
QString LineaDetalle(const Movimiento& fila, const OpcionesArchivo& opciones) {
  // The product reads "." and "/" whatever the machine's own formats.
  const QString dia = QStringLiteral("%1/%2/%3,00:0")
                          .arg(fila.Fecha.day(), 2, 10, QLatin1Char('0'))
                          .arg(fila.Fecha.month(), 2, 10, QLatin1Char('0'))
                          .arg(fila.Fecha.year(), 4, 10, QLatin1Char('0'));
  const QString anio = QStringLiteral("%1").arg(fila.Fecha.year(), 4, 10, QLatin1Char('0'));
  const QChar blanco(QLatin1Char(' '));
  return QStringLiteral("D ") + opciones.TipoNomina.trimmed().leftJustified(23) +
         QString::number(opciones.Periodo).rightJustified(kLargoPeriodo) + QStringLiteral(" 2") +
         QString(19, blanco) + fila.ClaveIncidencia.trimmed().leftJustified(34) +
         DosDecimales(fila.Valor).rightJustified(15) + blanco + dia.leftJustified(15) + blanco + anio.leftJustified(4) +
         blanco + QString(27, blanco);
}

QByteArray TextoArchivoMovimientos(const std::vector<Movimiento>& filas, const OpcionesArchivo& opciones) {
  QString texto;
  for (size_t i = 0; i < filas.size(); ++i) {
    // A header line opens each run of one employee. The comparison uses ClaveEmpleado even when
    // the reference is what gets written.
    if (i == 0 || filas[i].ClaveEmpleado != filas[i - 1].ClaveEmpleado)
      texto += LineaEncabezado(ClaveEnArchivo(filas[i], opciones)) + kFinDeLinea;
    texto += LineaDetalle(filas[i], opciones) + kFinDeLinea;
  }
  return TextoAAnsi(texto);
}

void GuardaArchivoMovimientos(const QString& ruta, const std::vector<Movimiento>& filas,
                              const OpcionesArchivo& opciones) {
  // The whole text is ready before the file is opened. If writing fails, the exception leaves
  // without a commit and a file already at `ruta` stays as it was.
  const QByteArray bytes = TextoArchivoMovimientos(filas, opciones);
  QSaveFile archivo(ruta);
  if (!archivo.open(QIODevice::WriteOnly))
    throw ErrorArchivo(QStringLiteral("No se pudo crear el archivo ") + ruta + QStringLiteral(": ") +
                       archivo.errorString());
  // The last part of what was written waits in the device's buffer, and a
  // failure to write it at commit would go unseen: it is written here.
  if (archivo.write(bytes) != bytes.size() || !archivo.flush() || !archivo.commit())
    throw ErrorArchivo(QStringLiteral("No se pudo escribir el archivo ") + ruta + QStringLiteral(": ") +
                       archivo.errorString());
}

}  // namespace velora::payroll::contpaqi
