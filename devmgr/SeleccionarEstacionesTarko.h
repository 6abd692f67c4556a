#pragma once
#include <QPointer>

#include "platform/widgets/PickListDialog.h"

namespace velora::grid {
class Grid;
}

// The picker of registered terminals; a double click hands the station
// number to the opener ("Estaciones", through ptr_Form). The key column
// shows a fixed mask, never the key or its length.
class TfrmSeleccionarEstacionesTarko : public velora::ui::PickListDialog {
  Q_OBJECT
 public:
  explicit TfrmSeleccionarEstacionesTarko(QWidget* parent = nullptr);

  velora::grid::Grid* cxGrid;

  bool OpenData();
  void cxGridDblClick();

 protected:
  void pick() override { cxGridDblClick(); }
  void showEvent(QShowEvent* event) override;

 private:
  bool abierto_ = false;
};

extern QPointer<TfrmSeleccionarEstacionesTarko> frmSeleccionarEstacionesTarko;
