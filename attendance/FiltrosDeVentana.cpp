#include "attendance/FiltrosDeVentana.h"

#include <QDateTime>

#include "employees/FiltroEmpleado.h"
#include "platform/Clock.h"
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
  const employees::EmployeeFilter actual = filtro;
  ui::HandOffRequest pedido{opcion, via, ventana};
  pedido.prefill = [actual](QDialog& d) {
    if (auto* f = dynamic_cast<employees::EmployeeFilterDialog*>(&d)) f->Prellena(actual);
  };
  ui::openHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"), pedido);
}

void AbreSelectorDePeriodo(QWidget* ventana, const QString& opcion, QWidget* boton, const QDate& inicio, Via via) {
  ui::HandOffRequest pedido{opcion, via, ventana, boton};
  const QDateTime fecha(inicio, QTime(0, 0));
  pedido.prefill = [fecha](QDialog& d) {
    if (auto* p = dynamic_cast<ui::PeriodPickerDialog*>(&d)) p->Prepara(0, velora::now().date().year(), fecha);
  };
  ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorPeriodo"), pedido);
}

}  // namespace velora::attendance
