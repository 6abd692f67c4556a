#pragma once
#include <QPointer>

#include "platform/widgets/PickListDialog.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace velora::grid {
class Grid;
}

// The employee pick list (caption "Seleccionar Empleados"): employees whose
// full name contains the searched text, listed by key; a double click hands
// the employee's key to the window that opened it (12 opener names) and
// closes. The list starts empty; Enter in the search edit or the search
// button fills it and puts the focus on its first row, where Enter picks.
class TfrmSeleccionarEmpleados : public velora::ui::PickListDialog {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarEmpleados(QWidget* parent = nullptr);

  QLabel* lblNombre;
  QLineEdit* edNombre;
  QToolButton* btnBuscar;
  velora::grid::Grid* cxGrid;

  // Connects and lists; false (and its log line) when the connection or the
  // read fails, the list then empty.
  bool OpenData();
  // Hands over the focused employee and closes; nothing without one.
  void cxGridDblClick();

 protected:
  void pick() override { cxGridDblClick(); }
};

extern QPointer<TfrmSeleccionarEmpleados> frmSeleccionarEmpleados;
