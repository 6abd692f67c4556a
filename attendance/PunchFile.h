#pragma once
// The lines of the TAB-separated punch files: a terminal's attendance-log
// file (user number, date-time, station, punch state, verification mode,
// work code, one punch a line) and the punch-import file, which carries the
// first four of those fields. One decoder serves both imports; each applies
// its own rules to the fields (how many it needs, which lines it skips).
//
// Plain C++ on QtCore: no database, no widgets.
#include <QDateTime>
#include <QString>
#include <QStringView>

class QIODevice;

namespace velora::attendance {

// The fields of one line, split at TAB characters only (blanks never split)
// and each trimmed. A whole number field that is not a whole number reads 0.
// The date-time is read by character position, counted from 1: year 1-4,
// month 6-7, day 9-10, hour 12-13, minute 15-16, second 18-19 (a part that is
// missing or not a number reads 0; the separators between them are not
// looked at); it is invalid when those parts make no date and time of day.
// Fields the line lacks read 0 (the date-time: invalid).
struct CamposChecada {
  int campos = 0;        // how many fields the line has; an empty line has one
  int Clave = 0;         // 0: the employee key (the terminal's user number)
  QDateTime Fecha;       // 1: wall clock, no zone, as the punch engine keeps it
  int Estacion = 0;      // 2: the terminal's station number
  int Estado = 0;        // 3: the punch state the terminal reported
  int Verificacion = 0;  // 4: the verification mode
  int WorkCode = 0;      // 5
};
CamposChecada DecodificaCampos(QStringView linea);

// One field as a whole number (an optional sign, then digits; surrounding
// blanks allowed); 0 for anything else, an overflow included.
int EnteroDeCampo(QStringView campo);
// The date-time of field 1 by position, as above.
QDateTime FechaHoraDeCampo(QStringView campo);

// What the punch-file import does with a line: fewer than four fields stop
// the import; a date-time that is no date, a key below 1 or the station -1
// make it skip the line; any other line is registered.
enum class LineaArchivo { Registra, Omite, Detiene };
LineaArchivo RevisaLineaArchivo(const CamposChecada& campos);

// What the import of a terminal's attendance-log file does with a line. The
// whole line is first trimmed of blanks and control characters at both ends;
// it needs six fields (more are ignored) and a date-time that is one. Each
// reason to skip a line is logged apart.
enum class LineaTarko { Registra, Vacia, Incompleta, FechaInvalida };
LineaTarko RevisaLineaTarko(QStringView linea, CamposChecada& campos);
// The log text of a skipped line (what follows the time stamp), "" for
// Registra.
QString TextoLineaTarko(LineaTarko motivo, int numeroDeLinea);

// Reads a file's lines from an open device: each line without its line end
// (LF or CR LF; a last line without one counts), decoded from the Windows
// ANSI code page (1252) the terminals and their tools write.
class LectorDeLineas {
 public:
  explicit LectorDeLineas(QIODevice& dispositivo);
  // The next line; false at the end of the file or when the read failed
  // (then error() holds the device's text).
  bool siguiente(QString& linea);
  const QString& error() const { return error_; }

 private:
  QIODevice& dispositivo_;
  QString error_;
};

}  // namespace velora::attendance
