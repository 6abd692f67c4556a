#pragma once
#include <QString>
#include <cstdint>

// Text routines shared by both programs.

// Number from a text that may carry currency signs, thousands separators or
// accounting brackets: "(1,234.50)" gives -1234.5. "." is the decimal
// separator whatever the machine's locale. Never fails: bad text gives 0.
double TextoANumero(const QString& texto);

// "HH:MM" from a count of minutes; hours are not limited to 24 and a negative
// count prints as "-HH:MM".
QString MinutosAHoras(std::int64_t minutos);

// Lines of a text file (a last line without a line end counts); 0 when the
// file does not exist. Throws std::runtime_error when it cannot be read.
int NumeroDeLineas(const QString& archivo);

// The text filled on the left to the width; never cut.
QString RellenaIzquierda(const QString& texto, int ancho, QChar relleno);

// " Ver " and the program's four version numbers.
QString VersionAplicacion();

// "HH:MM-HH:MM" of one day (1 Monday ... 6 Saturday, 7 Sunday) of a 56-digit
// terminal time-zone text; empty text for a short text or another day number.
QString RangoZonaHoraria(const QString& zona, int dia);
