#pragma once
#include <QPointer>

#include "platform/HandOff.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace velora::ui {
class ColorPanel;
}

// The incidence finder (caption "Filtrar por Incidencia"): finds one
// incidence type by key, description or short description, shows its type,
// pay and limits, and on "Aplicar filtro" hands the key in its key box to
// the incidence application window. The three boxes offer every type but the
// vacation day (200); a key typed by hand is found all the same.
class TfrmFiltrarPorIncidencia : public velora::ui::HandOffDialog {
  Q_OBJECT
 public:
  explicit TfrmFiltrarPorIncidencia(QWidget* parent = nullptr);

  // True while a search runs: the box changes it makes start no search.
  bool bEditing = false;

  QComboBox* cbClave;
  QComboBox* cbDescripcion;
  QComboBox* cbDescripcionCorta;
  // The type found, each value after two blanks.
  QLabel* lblClave;
  QLabel* lblDescripcion;
  QLabel* lblDescripcionCorta;
  QLabel* lblTipo;
  QLabel* lblConSueldo;
  QGroupBox* gbReglas;
  QLabel* lblMaxAnual;
  QLabel* lblMaxMensual;
  QLabel* lblMaxQuincenal;
  QLabel* lblMaxSemanal;
  QLabel* lblMaxConsecutivos;
  QCheckBox* chkDias[7];  // "Lunes" to "Domingo"
  velora::ui::ColorPanel* pnlDescripcionCorta;
  QPushButton* btnAplicarFiltro;

  enum Tipo { PorClave, PorDescripcion, PorDescripcionCorta };
  // Finds and shows the type; the message of its kind when none is found.
  // Ignored while bEditing.
  void TraeIncidencia(int tipo, const QString& texto);
  // Hands the key box's number (0 when it is none) over and closes.
  void btnAplicarFiltroClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void llenaListas();
  void limpiaEtiquetas();
  void buscaDesde(QComboBox* box);
};

extern QPointer<TfrmFiltrarPorIncidencia> frmFiltrarPorIncidencia;
