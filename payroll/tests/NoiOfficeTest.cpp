// The two workbooks as LibreOffice reads them: what each cell displays under
// its number format, and the bold header, widths and page of the sheet.
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "payroll/LibrosNOI.h"
#include "testing/QtPrinters.h"
#include "testing/office/Office.h"

namespace velora::payroll {
namespace {

// The tokens after the filter name are the field separator and the text delimiter as ASCII codes,
// 44 for a comma and 34 for a double quote, then 76 for UTF-8 and 1 for the first line to write.
// convierte decodes its result as UTF-8, so the third token and that call have to change together.
const QString kCsv = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1");

// Returns the whole converted file as text, or an empty string when the conversion fails or its
// output cannot be opened. EXPECT_FALSE records the failure but lets the caller run on, and an
// empty string splits into a single line, so callers check the line count or the text before they
// index it.
QString convierte(const QString& libro, const QString& formato, const QString& carpeta) {
  QString error;
  const QString salida = velora::testing::convertWithLibreOffice(libro, formato, carpeta, &error);
  EXPECT_FALSE(salida.isEmpty()) << error.toStdString();
  QFile f(salida);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Days are held in ten-thousandths of an hour with Sunday at index 0: 15833 is 95 minutes and 4833
// is 29. The other five days stay without a value.
FilaHorasExtra horas() {
  FilaHorasExtra f;
  f.Referencia = "0007";
  f.Dias[1] = 15833;  // Monday
  f.Dias[5] = 4833;   // Friday
  return f;
}

TEST(NoiOffice, CellsDisplayTheirFormats) {
  if (!velora::testing::libreOfficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  QTemporaryDir dir;
  const QString fraccion = dir.filePath("HorasExtras.xls");
  GuardaHorasExtras(fraccion, {horas()}, {QDate(2024, 3, 4), 6, 8, false});
  QStringList lineas = convierte(fraccion, kCsv, dir.filePath("a")).split(QRegularExpression("\r?\n"));
  ASSERT_GE(lineas.size(), 2);
  // 1.5833 is displayed as 1.58 and 0.4833 as 0.48, and a day without a value prints 0.00. The
  // quotes mark text cells, the date among them, which comes from the options and not from the
  // row.
  EXPECT_EQ(lineas[1], "\"0007\",\"04/03/2024\",6,8,0.00,1.58,0.00,0.00,0.00,0.48,0.00");
  const QString enteras = dir.filePath("b.xls");
  GuardaHorasExtras(enteras, {horas()}, {QDate(2024, 3, 4), 6, 8, true});
  lineas = convierte(enteras, kCsv, dir.filePath("b")).split(QRegularExpression("\r?\n"));
  ASSERT_GE(lineas.size(), 2);
  // With the last option true the same hours display as whole numbers: 1.5833 becomes 2 and 0.4833
  // becomes 0.
  EXPECT_EQ(lineas[1], "\"0007\",\"04/03/2024\",6,8,0,2,0,0,0,0,0");

  FilaFalta falta;
  falta.Referencia = "12";
  falta.TipoFalta = falta.ClaveIncapacidad = 2;
  // 50.5 % in ten-thousandths. The sheet displays it as 51, which shows that the format rounds and
  // does not cut.
  falta.PorCientFalta = 505000;
  falta.PagaEmpresa = "N";
  falta.FechaINI = falta.FechaFIN = QDate(2024, 3, 5);
  const QString faltas = dir.filePath("Faltas.xls");
  GuardaFaltas(faltas, {falta});
  lineas = convierte(faltas, kCsv, dir.filePath("c")).split(QRegularExpression("\r?\n"));
  ASSERT_GE(lineas.size(), 2);
  EXPECT_EQ(lineas[0], "\"Clave trabajador\",\"Tipo falta\",\"% falta\",\"Pagado por empresa\",\"% pagado por emp.\","
                       "\"Certificado imss\",\"% pagado por imss\",\"Fecha inicio\",\"Fecha fin\",\"Clave incapacidad\"");
  // The empty certificate leaves nothing between its commas, while the two percentages that were
  // not set print 0.
  EXPECT_EQ(lineas[1], "\"12\",2,51,\"N\",0,,0,\"05/03/2024\",\"05/03/2024\",2");
}

TEST(NoiOffice, HeaderWidthsAndPage) {
  if (!velora::testing::libreOfficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  QTemporaryDir dir;
  const QString libro = dir.filePath("HorasExtras.xls");
  GuardaHorasExtras(libro, {horas()}, {QDate(2024, 3, 4), 6, 8, false});
  // The flat OpenDocument format is one XML text holding both styles and cells, so patterns over a
  // single string can check everything below.
  const QString xml = convierte(libro, "fods", dir.filePath("f"));
  ASSERT_FALSE(xml.isEmpty());

  // The page: landscape, 35 %, centred across, no grid, the four margins.
  const QRegularExpression pagina("<style:page-layout-properties[^>]*>");
  const QString p = pagina.match(xml).captured(0);
  ASSERT_FALSE(p.isEmpty());
  EXPECT_TRUE(p.contains("style:print-orientation=\"landscape\"")) << p.toStdString();
  EXPECT_TRUE(p.contains("style:scale-to=\"35%\"")) << p.toStdString();
  EXPECT_TRUE(p.contains("style:table-centering=\"horizontal\"")) << p.toStdString();
  // The page's list of things to print would contain the word "grid" if grid lines were printed.
  EXPECT_FALSE(p.contains("grid")) << p.toStdString();
  for (const char* margen : {"fo:margin-top=\"0.3in\"", "fo:margin-bottom=\"0.5in\"", "fo:margin-left=\"0.1in\"",
                             "fo:margin-right=\"0.1in\""})
    EXPECT_TRUE(p.contains(margen)) << margen << " " << p.toStdString();

  // Every cell of row 1 in a bold style, no cell of row 2.
  QStringList negritas;
  // A style's body can span several lines, so the dot has to match line breaks. The lazy group
  // ends at the first closing tag, which keeps the bold of a later style from being credited to
  // this one.
  const QRegularExpression estilo(
      "<style:style style:name=\"([^\"]+)\" style:family=\"table-cell\"[^>]*>(.*?)</style:style>",
      QRegularExpression::DotMatchesEverythingOption);
  for (auto it = estilo.globalMatch(xml); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(2).contains("fo:font-weight=\"bold\"")) negritas << m.captured(1);
  }
  const QRegularExpression filas("<table:table-row[^>]*>(.*?)</table:table-row>",
                                 QRegularExpression::DotMatchesEverythingOption);
  auto it = filas.globalMatch(xml);
  const QRegularExpression celda("<table:table-cell([^>]*)>");
  for (int fila = 1; fila <= 2 && it.hasNext(); ++fila) {
    const QString row = it.next().captured(1);
    int celdas = 0, enNegrita = 0;
    for (auto c = celda.globalMatch(row); c.hasNext();) {
      const QString attrs = c.next().captured(1);
      // Empty cells, such as the filler to the right of column K, have no value type and would
      // spoil the count of 11.
      if (!attrs.contains("office:value-type")) continue;
      const QRegularExpression repetidas("table:number-columns-repeated=\"(\\d+)\"");
      const auto r = repetidas.match(attrs);
      // Equal neighbours can be stored as one element with a repeat count, so three days at 0.00
      // in a row may arrive as one cell that counts for 3.
      const int n = r.hasMatch() ? r.captured(1).toInt() : 1;
      celdas += n;
      const QRegularExpression nombre("table:style-name=\"([^\"]+)\"");
      if (negritas.contains(nombre.match(attrs).captured(1))) enNegrita += n;
    }
    EXPECT_EQ(celdas, 11) << fila;
    EXPECT_EQ(enNegrita, fila == 1 ? 11 : 0) << fila;
  }

  // Column widths, A to K, as LibreOffice 7.4 measures the stored ones:
  // 15.57, 8.86, 15.57, 12.43 and seven times 8.43 characters. It measures
  // characters in the workbook's font, Arial, so the widths hold wherever
  // Arial or a face of its metrics is installed (the package lists bring
  // one); with a stand-in of other metrics every width comes out larger.
  QMap<QString, QString> estilosDeColumna;
  const QRegularExpression columna(
      "<style:style style:name=\"([^\"]+)\" style:family=\"table-column\">\\s*"
      "<style:table-column-properties[^>]*style:column-width=\"([^\"]+)\"");
  for (auto c = columna.globalMatch(xml); c.hasNext();) {
    const auto m = c.next();
    // Columns name a style and the style holds the width, so the widths are gathered by style name
    // first.
    estilosDeColumna[m.captured(1)] = m.captured(2);
  }
  QStringList anchos;
  const QRegularExpression columnas("<table:table-column ([^>]*)/>");
  for (auto c = columnas.globalMatch(xml); c.hasNext();) {
    const QString attrs = c.next().captured(1);
    const QString ancho = estilosDeColumna.value(
        QRegularExpression("table:style-name=\"([^\"]+)\"").match(attrs).captured(1));
    const auto r = QRegularExpression("table:number-columns-repeated=\"(\\d+)\"").match(attrs);
    // One entry per column: a single element repeated seven times gives seven widths, and a column
    // beyond K would make the list differ.
    for (int i = 0; i < (r.hasMatch() ? r.captured(1).toInt() : 1); ++i) anchos << ancho;
  }
  EXPECT_EQ(anchos, QStringList({"1.2543in", "0.7374in", "1.2543in", "1.0126in", "0.7043in", "0.7043in", "0.7043in",
                                 "0.7043in", "0.7043in", "0.7043in", "0.7043in"}));
}

}  // namespace
}  // namespace velora::payroll
