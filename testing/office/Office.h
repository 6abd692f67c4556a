#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Office files for tests: conversions by LibreOffice (an independent maker of
// workbooks), and small .xlsx packages written by hand.
namespace velora::testing {

// True when LibreOffice's converter is installed.
bool libreOfficeAvailable();

// Converts a file with LibreOffice: `format` as its --convert-to takes it
// ("xls", "xlsx", "fods", or "csv:Text - txt - csv (StarCalc):44,34,76,1").
// Each call has a profile of its own; a conversion that outlasts the
// time-out is ended together with the processes it started (and only
// those). The converted file's path, or empty text with the reason.
QString convertWithLibreOffice(const QString& input, const QString& format, const QString& outFolder, QString* error,
                               int timeoutMs = 240000);

// A committed fixture converted once per build: kept in the build's cache
// under the hash of its bytes, so the test cases (each its own process)
// share one conversion. Tests that call it carry the ctest lock
// "libreoffice". Empty text (and the reason) when the conversion failed.
QString convertedFixture(const QString& input, const QString& format, QString* error);

// A zip package with these parts (name -> bytes), deflated.
bool writeZip(const QString& path, const QMap<QString, QByteArray>& parts);

// A one-sheet .xlsx: `sheetData` is the worksheet's <sheetData> content,
// `strings` the shared strings, `numFmts` custom formats (id -> code) and
// `cellXfs` the number format of each cell style (style 0 first).
struct XlsxSpec {
  QString sheetData;
  QStringList strings;
  QMap<int, QString> numFmts;
  QList<int> cellXfs{0};
  bool date1904 = false;
};
QMap<QString, QByteArray> xlsxParts(const XlsxSpec& spec);
bool writeXlsx(const QString& path, const XlsxSpec& spec);

}  // namespace velora::testing
