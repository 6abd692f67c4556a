/*
 * Opens the lookup dialogs by class name for a window that lists employee days, and makes the
 * notice for a missing pay period. Two of the dialogs receive starting values through a prefill
 * function in the request, and are addressed only through an interface, not their own class.
 */
#include "attendance/FiltrosDeVentana.h"

#include <QDateTime>
#include <QLabel>

#include "employees/FiltroEmpleado.h"
#include "platform/DialogRegistry.h"
#include "platform/Openers.h"
#include "platform/PeriodOpeners.h"

namespace velora::attendance {

using ui::Via;

void AbreBuscadorDeEmpleado(QWidget* ventana, const QString& opcion, employees::EmployeeFilter& filtro, Via via) {
  filtro.AntesDelBuscador();
  ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {opcion, via, ventana});
}

void AbreFiltroDeEmpleados(QWidget* ventana, const QString& opcion, employees::EmployeeFilter& filtro, Via via) {
  filtro.fClaveEmpleado = 0;
  // Copied after the key is cleared, so the dialog starts without an employee. The function below
  // keeps its own copy and does not depend on the caller's filter.
  const employees::EmployeeFilter actual = filtro;
  ui::HandOffRequest pedido{opcion, via, ventana};
  pedido.prefill = [actual](QDialog& d) {
    // A dialog without this interface is left unfilled.
    if (auto* f = dynamic_cast<employees::EmployeeFilterDialog*>(&d)) f->Prellena(actual);
  };
  ui::openHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"), pedido);
}

void AbreSelectorDePeriodo(QWidget* ventana, const QString& opcion, QWidget* boton, const QDate& inicio, Via via) {
  ui::HandOffRequest pedido{opcion, via, ventana, boton};
  const QDateTime fecha(inicio, QTime(0, 0));
  pedido.prefill = [fecha](QDialog& d) {
    // Type 0 is "Semanal", the first in the picker's list.
    if (auto* p = dynamic_cast<ui::PeriodPickerDialog*>(&d)) p->Prepara(0, fecha.date().year(), fecha);
  };
  ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorPeriodo"), pedido);
}

QLabel* CreaAvisoSinPeriodo(QWidget* parent) {
  auto* aviso = new QLabel(QString::fromUtf8("Elija un período de pago con \"Filtrar por periodo\" para ver los "
                                             "registros. Si no hay ninguno, defínalos en Asistencia > \"Definir "
                                             "Periodos\"."),
                           parent);
  aviso->setObjectName(QStringLiteral("lblSinPeriodo"));
  aviso->setWordWrap(true);
  aviso->setFrameShape(QFrame::StyledPanel);
  aviso->setMargin(4);
  aviso->hide();
  return aviso;
}

bool MuestraAvisoSinPeriodo(QLabel* aviso, int numPeriodo) {
  aviso->setVisible(numPeriodo == 0);
  return numPeriodo == 0;
}

}  // namespace velora::attendance
