#pragma once
// "Seleccionar Estaciones": the pick list of registered terminals that the
// one-terminal windows open from their "..." button. A double click (or
// Enter) hands the focused row's station to the opener and closes.

#include <QPointer>
#include <QString>

#include "platform/widgets/PickListDialog.h"

namespace velora::grid {
class Grid;
}

namespace velora::terminals {

// What the picker calls on the window that opens it: load the station's
// terminal.
class OpenerEstacion {
 public:
  virtual ~OpenerEstacion() = default;
  virtual void TraeEstacion(int Estacion) = 0;
};

// The names of the windows the picker serves (their Opcion), each handed
// over through ptr_Form.
QStringList OpcionesEstaciones();

}  // namespace velora::terminals

class TfrmSeleccionarEstaciones : public velora::ui::PickListDialog {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarEstaciones(QWidget* parent = nullptr);

  velora::grid::Grid* cxGrid;

  // Reads the terminals; false after logging a failure (the grid stays empty).
  bool OpenData();
  // Hands the focused row's station to the opener and closes, also when the
  // Opcion serves nobody; without a focused row nothing happens.
  void cxGridDblClick();

 protected:
  void pick() override { cxGridDblClick(); }
};

// The picker while it is open.
extern QPointer<TfrmSeleccionarEstaciones> frmSeleccionarEstaciones;
