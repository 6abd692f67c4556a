/*
 * Lays out absence and overtime rows as one-sheet workbooks and saves them to disk. GuardaFaltas
 * and GuardaHorasExtras hand guarda a callback, guarda opens the file, and the callback runs the
 * matching Escribe function on it. Those functions start with cabecera, which fills row 0, and
 * write their data from row 1 down. A false from them becomes a LibroError in guarda, so that
 * callers by path deal with exceptions and callers by device with a bool.
 */
#include "payroll/LibrosNOI.h"

#include <QSaveFile>
#include <functional>

#include "platform/xls/Workbook.h"

namespace velora::payroll {
namespace {

using xls::CellStyle;
using xls::Workbook;

const QString kHoja = QStringLiteral("Velora => NOI");

// Style numbers of the workbook: 0 plain, then the list below in order.
enum Estilo { Plano = 0, Negrita, Formato11, Formato5, Formato3, FormatoDecimal };
// Entry i of this list is style number i + 1, since 0 is the plain style. A new format therefore
// goes into the enum and this list at the same position, or cells take the wrong format.
const std::vector<CellStyle>& estilos() {
  static const std::vector<CellStyle> e{
      {true, {}},
      {false, QStringLiteral("##########0")},
      {false, QStringLiteral("####0")},
      {false, QStringLiteral("##0")},
      {false, QStringLiteral("##0.00")},
  };
  return e;
}

xls::PageSetup pagina() {
  xls::PageSetup p;
  p.printGridlines = false;
  p.centreHorizontally = true;
  p.landscape = true;
  p.paperSize = 1;
  p.scale = 35;
  p.topMargin = 0.3;
  p.bottomMargin = 0.5;
  p.leftMargin = 0.1;
  p.rightMargin = 0.1;
  p.headerMargin = 0.9;
  p.footerMargin = 0.3;
  return p;
}

// Opens the sheet before anything is set on it. Widths and titles are separate lists matched by
// position, so a new column needs an entry in both, and the data cells after it move by one.
void cabecera(Workbook& libro, const QStringList& titulos, const std::vector<int>& anchos) {
  libro.beginSheet();
  for (size_t c = 0; c < anchos.size(); ++c) libro.setColumnCharWidth(int(c), anchos[c]);
  libro.setPageSetup(pagina());
  for (int c = 0; c < titulos.size(); ++c) libro.writeText(0, c, titulos.at(c), Negrita);
}

void guarda(const QString& path, const std::function<bool(QIODevice&)>& escribe) {
  // QSaveFile writes to a temporary file, so a workbook already at this path keeps its content
  // until commit succeeds.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw LibroError(QStringLiteral("No se pudo crear el archivo %1: %2").arg(path, file.errorString()));
  // Without commit the temporary file goes away and the name stays free.
  if (!escribe(file) || !file.commit())
    throw LibroError(QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, file.errorString()));
}

}  // namespace

// An invalid date becomes an empty text instead of an error. 5 March 2024 gives "05/03/2024".
QString FechaNOI(const QDate& fecha) { return fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

bool EscribeFaltas(QIODevice& device, const std::vector<FilaFalta>& filas) {
  Workbook libro(device, {kHoja}, estilos());
  cabecera(libro,
           {QStringLiteral("Clave trabajador"), QStringLiteral("Tipo falta"), QStringLiteral("% falta"),
            QStringLiteral("Pagado por empresa"), QStringLiteral("% pagado por emp."),
            QStringLiteral("Certificado imss"), QStringLiteral("% pagado por imss"), QStringLiteral("Fecha inicio"),
            QStringLiteral("Fecha fin"), QStringLiteral("Clave incapacidad")},
           {1557, 886, 629, 1943, 1800, 1557, 1814, 1143, 943, 1557});
  int r = 1;
  for (const FilaFalta& f : filas) {
    // The identifier goes in as text even when it is a numeric key, so a reference such as "00123"
    // keeps its zeros.
    libro.writeText(r, 0, f.Referencia, Formato11);
    libro.writeNumber(r, 1, f.TipoFalta, Formato5);
    // ComoDoble undoes the fixed-point scale: 1000000 is written as 100. The format only affects
    // the display, so 33.5 stays 33.5 in the cell.
    libro.writeNumber(r, 2, ComoDoble(f.PorCientFalta), Formato3);
    libro.writeText(r, 3, f.PagaEmpresa);
    libro.writeNumber(r, 4, ComoDoble(f.PorCienEmpresa), Formato3);
    libro.writeText(r, 5, f.CertificadoIMSS);
    libro.writeNumber(r, 6, ComoDoble(f.PorCienIMSS), Formato3);
    libro.writeText(r, 7, FechaNOI(f.FechaINI));
    libro.writeText(r, 8, FechaNOI(f.FechaFIN));
    libro.writeNumber(r, 9, f.ClaveIncapacidad, Formato5);
    ++r;
  }
  // The results of the single cell writes are not looked at; the outcome reported is that of
  // finish.
  return libro.finish();
}

bool EscribeHorasExtras(QIODevice& device, const std::vector<FilaHorasExtra>& filas, const CabeceraHorasExtra& c) {
  Workbook libro(device, {kHoja}, estilos());
  cabecera(libro,
           {QStringLiteral("Clave trabajador"), QStringLiteral("Semana"), QString::fromUtf8("Días por semana"),
            QString::fromUtf8("Horas por día"), QStringLiteral("Domingo"), QStringLiteral("Lunes"),
            QStringLiteral("Martes"), QStringLiteral("Miercoles"), QStringLiteral("Jueves"), QStringLiteral("Viernes"),
            QStringLiteral("Sabado")},
           {1557, 886, 1557, 1243, 843, 843, 843, 843, 843, 843, 843});
  const int horas = c.HorasCompletas ? Formato3 : FormatoDecimal;
  // Week, days per week and hours per day come from the header `c`, not from the fields of the
  // same name in each row, so values changed after the calculation are the ones written.
  const QString semana = FechaNOI(c.Semana);
  int r = 1;
  for (const FilaHorasExtra& f : filas) {
    libro.writeText(r, 0, f.Referencia, Formato3);
    libro.writeText(r, 1, semana, Formato3);
    libro.writeNumber(r, 2, c.DiasPorSemana, Formato3);
    libro.writeNumber(r, 3, c.HorasPorDia, Formato3);
    // Dias starts on Sunday, so index 0 goes to column 4 and index 6 to column 10, matching the
    // titles. A weekday without a value is written as 0, not left blank.
    for (int d = 0; d < 7; ++d) libro.writeNumber(r, 4 + d, ComoDoble(f.Dias[size_t(d)].value_or(0)), horas);
    ++r;
  }
  return libro.finish();
}

void GuardaFaltas(const QString& path, const std::vector<FilaFalta>& filas) {
  // Capturing by reference is sound because guarda calls the function before it returns.
  guarda(path, [&](QIODevice& d) { return EscribeFaltas(d, filas); });
}

void GuardaHorasExtras(const QString& path, const std::vector<FilaHorasExtra>& filas, const CabeceraHorasExtra& c) {
  guarda(path, [&](QIODevice& d) { return EscribeHorasExtras(d, filas, c); });
}

}  // namespace velora::payroll
