#pragma once
#include <QPointer>
#include <QWidget>
#include <vector>

#include "attendance/ReglasVacaciones.h"
#include "platform/Openers.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class IntegerEdit;
class UnsavedChanges;
}

// The vacation rules (caption "Reglas de Vacaciones"): days of vacation by
// completed year of service, edited in a list of years and saved whole.
class TfrmReglasVacacionales : public QWidget, public velora::employees::RuleOpener {
  Q_OBJECT
 public:
  explicit TfrmReglasVacacionales(QWidget* parent = nullptr);
  ~TfrmReglasVacacionales() override;

  QToolButton* btnNuevo;
  QToolButton* btnGuardar;
  QToolButton* btnSuprimir;
  velora::ui::IntegerEdit* edClaveRegla;
  QLabel* lblClaveRegla;  // the rule loaded; empty: none
  // Asks before changes not saved are lost (closing, loading, "Nuevo"): the
  // description and the days by year.
  velora::ui::UnsavedChanges* cambios = nullptr;
  QToolButton* btnBuscaRegla;
  QLineEdit* edDescripcion;
  QSpinBox* seYears;
  QToolButton* btnAplicarYears;
  QSpinBox* seDias;
  QToolButton* btnAplicarDias;
  velora::grid::Grid* cxGrid;  // "Años de Trabajo", "Días"

  void TraeRegla(int ClaveRegla) override;
  void Nuevo();
  void CreaColumnas();
  void AjustaYear(int NumYears);
  void btnNuevoClick();
  void btnGuardarClick();
  void btnSuprimirClick();
  void btnAplicarYearsClick();
  void btnAplicarDiasClick();
  void btnBuscaReglaClick();

  // The rows as the grid holds them, in Year order.
  std::vector<velora::attendance::FilaRegla> filas() const;

 private:
  void muestra(const std::vector<velora::attendance::FilaRegla>& filas);
  int clave() const;
};

extern QPointer<TfrmReglasVacacionales> frmReglasVacacionales;
