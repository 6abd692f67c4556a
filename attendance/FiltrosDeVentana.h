#pragma once
#include <QDate>
#include <QString>

#include "platform/HandOff.h"

class QLabel;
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
// periods of the year of `inicio` (the first date on screen), on its period.
void AbreSelectorDePeriodo(QWidget* ventana, const QString& opcion, QWidget* boton, const QDate& inicio,
                           ui::Via via = ui::Via::Frame);

// The line such a window shows while it has no pay period to list (a new
// database has none): where periods are defined and how one is chosen.
// Hidden until MuestraAvisoSinPeriodo shows it.
QLabel* CreaAvisoSinPeriodo(QWidget* parent);
// Shows the line while `numPeriodo` is 0, hides it otherwise; true when
// there is no period.
bool MuestraAvisoSinPeriodo(QLabel* aviso, int numPeriodo);

}  // namespace velora::attendance
