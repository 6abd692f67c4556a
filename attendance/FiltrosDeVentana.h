#pragma once
#include <QDate>
#include <QString>

#include "platform/HandOff.h"

class QWidget;

namespace velora::employees {
struct EmployeeFilter;
}

// The three lookups of the windows that list employee days for a date range
// (the daily review, the attendance reports): each opens its dialog by class
// name on the window's name (Opcion) through the window itself; the window
// re-reads its rows afterwards, whether the dialog was accepted or not.
// A window is reached through the frame slot unless its name is served
// through the form slot (`via`).
namespace velora::attendance {

// The employee finder (TfrmFiltrarPorEmpleado), after emptying the name and
// the catalogue keys of the filter (the key range stays).
void AbreBuscadorDeEmpleado(QWidget* ventana, const QString& opcion, employees::EmployeeFilter& filtro,
                            ui::Via via = ui::Via::Frame);
// The employee filter dialog (TfrmFiltrarEmpleados), after clearing the
// employee key, filled from the filter.
void AbreFiltroDeEmpleados(QWidget* ventana, const QString& opcion, employees::EmployeeFilter& filtro,
                           ui::Via via = ui::Via::Frame);
// The pay-period picker (TfrmFiltrarPorPeriodo) below the button: weekly
// periods of this year, on the period of `inicio`.
void AbreSelectorDePeriodo(QWidget* ventana, const QString& opcion, QWidget* boton, const QDate& inicio,
                           ui::Via via = ui::Via::Frame);

}  // namespace velora::attendance
