#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "platform/report/Report.h"

class QMenu;
class QWidget;

namespace velora::report {
class MemoryDataSet;
class PrintMenu;
class TemplateStore;
}  // namespace velora::report

namespace velora::employees {

// The employee ID card of the employee record: its built-in layout (the
// front and back of the card side by side, with a Code 128 bar code of the
// key), the employee's row as "frxDBDataset", the company as the variable
// "Empresa", and the print menu "Imprimir", "Diseñar", "Original" under the
// layout key -1.
class Credencial : public QObject {
  Q_OBJECT
 public:
  // `clave` gives the window's stored key (0 when none); `nuevo` empties
  // the window when that employee is no longer there.
  Credencial(QWidget* ventana, std::function<int()> clave, std::function<void()> nuevo);
  ~Credencial() override;

  report::Report frxCredencial;
  report::PrintMenu* menuImprimir;
  QMenu* menu();

  // Reads the employee's row; false when there is none or the read failed
  // (said and logged).
  bool TraeCredencial(int AClaveEmpleado);
  report::MemoryDataSet* UniQueryCredencial() const { return datos_.get(); }

 private:
  QWidget* ventana_;
  std::function<int()> clave_;
  std::function<void()> nuevo_;
  std::unique_ptr<report::TemplateStore> tienda_;
  std::unique_ptr<report::MemoryDataSet> datos_;
};

// The main window's store of user layouts while there is one (none: nothing
// is stored and nothing can be).
std::unique_ptr<report::TemplateStore> TiendaDeReportes();

}  // namespace velora::employees
