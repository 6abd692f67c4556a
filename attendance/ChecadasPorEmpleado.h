#pragma once
#include <QPointer>

#include "platform/HandOff.h"
#include "platform/PunchListDialog.h"

class QLabel;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
}

// One employee's punches between two dates (caption "Registros"), opened
// from a line of the daily review and from the day-by-column report. The
// opener sets the employee's key and name labels and both dates.
class TfrmChecadasPorEmpleado : public velora::ui::HandOffDialog, public velora::ui::PunchListDialog {
  Q_OBJECT
 public:
  explicit TfrmChecadasPorEmpleado(QWidget* parent = nullptr);

  velora::ui::DateEdit* dtDel;
  velora::ui::DateEdit* dtAl;
  QLabel* lblClaveEmpleado;
  QLabel* lblNombre;
  velora::grid::Grid* cxGrid;

  void Prepara(int AClaveEmpleado, const QString& ANombre, const QDate& ADel, const QDate& AAl) override;
  // The punches of the key the label shows (-1 when it shows no number)
  // whose date lies between the two dates; false after logging a failure.
  bool OpenData();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fechaCambiada();
  bool mostrado_ = false;
};

extern QPointer<TfrmChecadasPorEmpleado> frmChecadasPorEmpleado;
