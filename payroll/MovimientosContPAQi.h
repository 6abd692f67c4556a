#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "payroll/IncidenciasNOI.h"

// The movements of the second payroll product (caption "iNóminas"): plain
// rules that turn the day rows of the calculation query into movement rows
// (absences, lateness, days worked, other incidences, double and triple
// overtime) and write them as the fixed-layout movement file the product
// reads. Values are fixed-point numbers held as whole ten-thousandths.
namespace velora::payroll::contpaqi {

// One row of the day query: an active employee, a calendar day and, when
// the day has several, one of its attendance rows. Minutes are 0 when the
// day has no attendance row.
struct DiaMovimiento {
  int ClaveEmpleado = 0;
  QString Referencia;
  QString Nombre;
  QString StatusAsistencia;  // "Falta", "Asistencia", ... (compared trimmed)
  QDate Fecha;
  int TiempoExtraAutorizado = 0;  // minutes
  int RetardoEntrada = 0;         // minutes late
  int EntradaTolerancia = 0;      // minutes of tolerance
  int ClaveIncidencia = 0;        // the day's incidence, 0 none
  QString DescripcionIncidenciaCorta;
  QString DescripcionIncidencia;
};

// One movement row of the grid and the file.
struct Movimiento {
  int ClaveEmpleado = 0;
  QString Nombre;
  QDate Fecha;
  QString ClaveIncidencia;  // at most 10 characters
  QString Incidencia;       // the code's description
  Fijo Valor = 0;           // days or hours
  QString Referencia;
  bool operator==(const Movimiento&) const = default;
};

// Longest movement code a row holds; longer codes are cut.
constexpr int kLargoClave = 10;

struct OpcionesMovimientos {
  bool Faltas = true;
  QString ClaveFaltas = QStringLiteral("FINJ");
  bool Retardos = true;
  QString ClaveRetardos = QStringLiteral("RET");
  bool DiasTrabajados = false;
  QString ClaveDiasTrabajados = QStringLiteral("TRAB");
  bool Dobles = true;
  QString ClaveDobles = QStringLiteral("HE1");
  bool Triples = true;
  QString ClaveTriples = QStringLiteral("HE2");
  int HorasExtras = 9;  // overtime hours of the period after which hours are triple
  Redondeo redondeo = Redondeo::ParteFraccionaria;
  bool FraccionesDecimales = false;  // hours as decimal fractions, else hours.minutes
  bool IncidenciasVarias = false;
};

// The minutes an amount of overtime counts for after its rounding: whole
// hours, whole hours plus a half hour when 30 minutes or more remain, or
// every minute.
int MinutosRedondeados(int minutos, Redondeo redondeo);

// Minutes as the value of a row: hours as a decimal fraction to four places
// (100 minutes give 1.6667), or whole hours plus the remaining minutes as
// hundredths (100 minutes give 1.40).
Fijo ValorDeMinutos(int minutos, bool fraccionesDecimales);

// The movements of day rows read by employee and day descending (latest day
// first, so the overtime already counted is that of the later days), in
// their final order: employees ascending, each employee's days ascending and
// within one day triple overtime, double overtime, other incidence, day
// worked, lateness, absence. Overtime is counted, compared with the
// threshold and split in minutes; each value takes the chosen form only
// when its row is made.
std::vector<Movimiento> CalculaMovimientos(const std::vector<DiaMovimiento>& dias, const OpcionesMovimientos& opciones);

// The descriptions of the five codes of the options, in this order:
// absence, lateness, day worked, double and triple overtime. Each trimmed
// code is looked up through `trae` and its text written into every row whose
// trimmed code equals it (an empty text clears the description).
void PonDescripciones(std::vector<Movimiento>& filas, const OpcionesMovimientos& opciones,
                      const std::function<QString(const QString& clave)>& trae);

// ---- The movement file ----------------------------------------------------

struct OpcionesArchivo {
  bool UsarReferencia = true;                    // employees by Referencia, else by key
  QString TipoNomina = QStringLiteral("Semanal");  // "Semanal", "Decenal", "Quincenal", "Catorcenal"
  int Periodo = 1;
};

// Widths the product reads as fixed columns.
constexpr int kLargoClaveArchivo = 7;
constexpr int kLargoPeriodo = 3;

// "MovimientoDYH_" + period + ".txt".
QString NombreArchivoMovimientos(int periodo);

// The employee as the file names him: the trimmed Referencia or the key.
QString ClaveEnArchivo(const Movimiento& fila, const OpcionesArchivo& opciones);

// Why the rows cannot be written into fixed columns (a key longer than
// seven characters, a period longer than three), as the message to show;
// nothing when they can.
std::optional<QString> ValidaArchivo(const std::vector<Movimiento>& filas, const OpcionesArchivo& opciones);

// The employee's header line (103 characters) and a movement's detail line
// (147 characters), without the line end.
QString LineaEncabezado(const QString& clave);
QString LineaDetalle(const Movimiento& fila, const OpcionesArchivo& opciones);

// The whole file: a header line whenever the employee changes, then the
// detail line of each row, every line ended by CR LF, in Windows-1252.
QByteArray TextoArchivoMovimientos(const std::vector<Movimiento>& filas, const OpcionesArchivo& opciones);

// A movement file that could not be written; an older file of that name is
// left as it was and no partial one is left.
class ErrorArchivo : public std::runtime_error {
 public:
  explicit ErrorArchivo(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

// Writes the file through a temporary file beside it, renamed when
// complete. Throws ErrorArchivo.
void GuardaArchivoMovimientos(const QString& ruta, const std::vector<Movimiento>& filas,
                              const OpcionesArchivo& opciones);

}  // namespace velora::payroll::contpaqi
