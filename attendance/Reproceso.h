#pragma once
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

#include "attendance/ContextWidgets.h"
#include "attendance/PunchEngine.h"
#include "attendance/ReprocesoDatos.h"
#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class DateEdit;
}

// Reprocessing (caption "Reproceso"): the ticked employees' attendance over
// a date range rebuilt from their stored punches through the punch engine.
// Each employee is journalled before anything is deleted, and a run that
// stopped half way is completed by the next one (see ReprocesoDatos.h).
class TfrmReproceso : public QWidget, public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  explicit TfrmReproceso(QWidget* parent = nullptr, PunchEngine& engine = standardPunchEngine());
  ~TfrmReproceso() override;

  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }
  bool bCancelar = false;

  velora::ui::DateEdit* dtFechaINI;
  velora::ui::DateEdit* dtFechaFIN;
  QPushButton* btnReprocesar;
  QPushButton* btnCancelar;
  QToolButton* btnFiltrarUbicacion;
  QToolButton* btnFiltrarEmpleado;
  QToolButton* btnRefrescar;
  QCheckBox* chkSel;
  QTabWidget* pcPaginas;  // "Empleados", "Mensajes"
  velora::grid::Grid* cxGridEmpleados;
  QPlainTextEdit* mmMensajes;
  QProgressBar* pbEmpleados;
  QLabel* lblStatus;  // the status panel
  QProgressBar* pbChecadas;
  QLabel* lblEstadoMotor;  // hidden: the engine's status label

  bool OpenDataEmpleados();
  void btnReprocesarClick();
  void btnFiltrarUbicacionClick();
  void btnFiltrarEmpleadoClick();
  void btnRefrescarClick();
  void chkSelClick();

  // Stops a run after a step (tests).
  std::function<bool(velora::attendance::PasoReproceso, int)> trasPaso;
  bool ocupado() const { return ocupado_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void habilita(bool libre);
  PunchEngine& engine_;
  PlainTextEditMessages mensajes_;
  LabelStatus estado_;
  TContextoChecada contexto_;
  bool ocupado_ = false;
};

extern QPointer<TfrmReproceso> frmReproceso;
