#pragma once
#include <QDate>
#include <QString>

// The punch list of one employee (TfrmChecadasPorEmpleado) as windows of
// other libraries reach it by class name through the dialog registry
// (platform/DialogRegistry.h): the opener fills it before it is shown.
//   HandOffRequest pedido{"ReporteAsistenciaPorColumna", Via::Form, this};
//   pedido.prefill = [&](QDialog& d) {
//     if (auto* l = dynamic_cast<velora::ui::PunchListDialog*>(&d)) l->Prepara(clave, "  " + nombre, del, al);
//   };
//   openHandOffDialog("TfrmChecadasPorEmpleado", pedido);
namespace velora::ui {

class PunchListDialog {
 public:
  virtual ~PunchListDialog() = default;
  // The employee's key and name as the labels show them, and the dates.
  virtual void Prepara(int AClaveEmpleado, const QString& ANombre, const QDate& ADel, const QDate& AAl) = 0;
};

}  // namespace velora::ui
