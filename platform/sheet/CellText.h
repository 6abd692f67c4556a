#pragma once
#include <QString>

// How a workbook's cell values become the text a sheet shows and the imports
// read: text as it is, numbers in the shortest form that reads back (always
// with "."), dates as "dd/MM/yyyy", booleans as "1" or "0".
namespace velora::sheet {

// "25" for a whole number, "1250.5", "0.1", "-3"; exponents only where the
// plain form would be longer ("1e+20").
QString numberText(double value);

// The date of a serial day number in the 1900 system (1 = 1 January 1900,
// with the fictitious 29 February 1900 at 60 that the format keeps) or the
// 1904 system (0 = 1 January 1904); the time of day is dropped. A serial
// that names no day the format can show gives the number's own text.
QString serialDateText(double serial, bool system1904);

// True when a number format shows a date: built-in formats 14 to 22, or a
// format code with d, m or y outside quoted text, brackets and escaped
// characters.
bool isDateFormat(int formatId, const QString& formatCode);

}  // namespace velora::sheet
