#pragma once
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

#include "employees/FiltroEmpleado.h"
#include "platform/Openers.h"

class QCheckBox;
class QLabel;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class IntegerEdit;
}

// Assigning a vacation rule (caption "Asignar Reglas de Vacaciones"): the
// chosen rule written into the ticked employees' records.
class TfrmAsignarReglasDeVacaciones : public QWidget,
                                      public velora::employees::RuleOpener,
                                      public velora::employees::EmployeeFilterOpener {
  Q_OBJECT
 public:
  explicit TfrmAsignarReglasDeVacaciones(QWidget* parent = nullptr);
  ~TfrmAsignarReglasDeVacaciones() override;

  velora::employees::EmployeeFilter filtro;
  velora::employees::EmployeeFilter& FiltroEmpleado() override { return filtro; }

  velora::ui::IntegerEdit* edClaveRegla;
  QToolButton* btnBuscaRegla;
  QLabel* lblClaveRegla;  // the chosen rule; empty: none
  QLabel* lblDescripcionRegla;
  QToolButton* btnAplicaRegla;  // "Asignar Regla de Vacaciones"
  QToolButton* btnFiltrarUbicacion;
  QToolButton* btnFiltrarEmpleado;
  QToolButton* btnRefrescar;
  QCheckBox* chkSel;
  velora::grid::Grid* cxGridEmpleados;

  void TraeRegla(int ClaveRegla) override;
  bool OpenDataEmpleados();
  void btnAplicaReglaClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool abierta_ = false;  // the list has been read
  bool ocupado_ = false;
};

extern QPointer<TfrmAsignarReglasDeVacaciones> frmAsignarReglasDeVacaciones;
