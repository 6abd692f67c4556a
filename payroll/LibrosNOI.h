#pragma once
#include <QDate>
#include <QIODevice>
#include <QString>
#include <stdexcept>
#include <vector>

#include "payroll/IncidenciasNOI.h"

// The two workbooks the payroll product imports: "Faltas.xls" (absences,
// columns A-J) and "HorasExtras.xls" (overtime, columns A-K), each one sheet
// "Velora => NOI" with a bold header row, fixed column widths, a number
// format on every data cell and a landscape page at 35 %.
namespace velora::payroll {

// A sheet holds 65,536 rows, the header among them.
constexpr int kMaxFilasLibro = 65535;

// The header of the overtime file, taken from the boxes at export time.
struct CabeceraHorasExtra {
  QDate Semana;
  int DiasPorSemana = 0;
  int HorasPorDia = 0;
  bool HorasCompletas = true;  // "##0" for the hours, else "##0.00"
};

// Write the workbook to an open, seekable device; false when a write failed.
bool EscribeFaltas(QIODevice& device, const std::vector<FilaFalta>& filas);
bool EscribeHorasExtras(QIODevice& device, const std::vector<FilaHorasExtra>& filas, const CabeceraHorasExtra& c);

// A workbook that could not be saved; nothing is left under its name.
class LibroError : public std::runtime_error {
 public:
  explicit LibroError(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

// Write the workbook to a temporary file beside `path` and give it that name
// when complete. Throws LibroError.
void GuardaFaltas(const QString& path, const std::vector<FilaFalta>& filas);
void GuardaHorasExtras(const QString& path, const std::vector<FilaHorasExtra>& filas, const CabeceraHorasExtra& c);

// "dd/mm/yyyy" with "/" whatever the machine's settings.
QString FechaNOI(const QDate& fecha);

}  // namespace velora::payroll
