// Workbooks made by LibreOffice from a small flat spreadsheet: opened into
// the employee sheet they give what pasting the same cells gives, and the
// import writes the same rows.
#include <QFile>
#include <QTemporaryDir>

#include "ImportFixture.h"
#include "platform/xls/CompoundFile.h"
#include "testing/QtPrinters.h"
#include "testing/office/Office.h"

namespace velora::testing {
namespace {

// The fixture's first sheet as a spreadsheet program copies it: texts, whole
// and decimal numbers, dates, a date and a number from formulas, "Peña".
// Its empty cells C2 and F3 come out of a workbook absent, out of a paste
// present. (LibreOffice keeps no result of a text formula in an .xls: the
// records' own reader is tested with hand-made ones.)
const char* const kTsv =
    "ClaveEmpleado\tRFC\tCURP\tNombre\tApellidoPaterno\tApellidoMaterno\tClaveDepartamento\tClavePuesto\tClavePlan\t"
    "Calle\tColonia\tMunicipio\tTelefonoCasa\tEMail\tFechaDeContratacion\tFechaDeNacimiento\tSexo\tSalario\t"
    "SeguroSocial\tRelación\tReferencia\r\n"
    "25\tPEGJ800101AB1\t\tJosé\tPeña\tGómez\t1\t2\t0\tAv. Juárez 10\tCentro\tPuebla\t2221234567\tjose@example.com\t"
    "05/03/1990\t02/01/1985\tM\t1250.5\t12345678901\t1\tJosé Peña\r\n"
    "0\tLOAA900202CD2\tLOAA900202MDFPNN01\tAna\tLópez\t\t3\t4\t1\tReforma 5\tNorte\tCholula\t2227654321\t"
    "ana@example.com\t31/12/2001\t02/02/1990\tf\t1250.5\t98765432109\t0\tRef-3\r\n";

class WorkbookImportTest : public ImportTest {
 protected:
  QString workbook(const char* format) {
    if (!libreOfficeAvailable()) return {};
    QString error;
    const QString path = convertedFixture(QStringLiteral(VELORA_PAYROLL_TEST_DATA "/empleados.fods"),
                                          QString::fromLatin1(format), &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
  }
  QStringList imported() {
    return rows("Select ClaveEmpleado, Status, RFC, CURP, Nombre, ApellidoPaterno, ApellidoMaterno, "
                "ClaveDepartamento, ClavePuesto, ClavePlan, Calle, Colonia, Municipio, TelefonoCasa, EMail, "
                "FechaDeContratacion, FechaDeNacimiento, Sexo, Salario, SeguroSocial, TipoRelacion, Referencia "
                "From Empleados Order By ClaveEmpleado");
  }
};

TEST_F(WorkbookImportTest, XlsAndXlsxFillTheSheetAsPastingDoesAndImportTheSameRows) {
  if (!libreOfficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ui::Sheet pasted;
  pasted.pasteText(0, 0, QString::fromUtf8(kTsv));
  w->sgEmpleados->pasteText(0, 0, QString::fromUtf8(kTsv));
  w->btnImportaEmpleados->click();
  const QStringList expected = imported();
  ASSERT_EQ(expected.size(), 2);
  EXPECT_EQ(w->sgEmpleados->cellText(2, 0), "26");

  for (const char* format : {"xls", "xlsx"}) {
    SCOPED_TRACE(format);
    const QString path = workbook(format);
    ASSERT_FALSE(path.isEmpty());
    world.exec("Delete From Empleados");
    ASSERT_TRUE(w->sgEmpleados->openWorkbook(path));
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < ui::Sheet::kColumns; ++c) {
        const bool gap = (r == 1 && c == 2) || (r == 2 && c == 5);
        EXPECT_EQ(w->sgEmpleados->hasCell(r, c), pasted.hasCell(r, c) && !gap) << r << "," << c;
        EXPECT_EQ(w->sgEmpleados->cellText(r, c), pasted.cellText(r, c)) << r << "," << c;
      }
    }
    w->btnImportaEmpleados->click();
    EXPECT_EQ(imported(), expected);
    EXPECT_EQ(w->sgEmpleados->cellText(2, 0), "26");
    EXPECT_TRUE(world.script.messages.empty()) << world.script.texts().join("\n").toStdString();
  }
}

TEST_F(WorkbookImportTest, SmallStreamsOfARealWorkbookComeFromTheMiniStream) {
  if (!libreOfficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  const QString path = workbook("xls");
  ASSERT_FALSE(path.isEmpty());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  xls::CompoundFileReader reader;
  ASSERT_TRUE(reader.open(f.readAll())) << reader.errorString().toStdString();
  ASSERT_TRUE(reader.streamNames().contains("Workbook")) << reader.streamNames().join(",").toStdString();
  const QString summary = QStringLiteral("\x05SummaryInformation");
  ASSERT_TRUE(reader.streamNames().contains(summary)) << reader.streamNames().join(",").toStdString();
  const auto stream = reader.stream(summary);
  ASSERT_TRUE(stream.has_value());
  ASSERT_GE(stream->size(), 48);
  EXPECT_EQ(stream->left(2), QByteArray("\xFE\xFF"));  // a property set's byte order mark
}

}  // namespace
}  // namespace velora::testing
