#pragma once
#include <QDateTime>
#include <QPointer>

#include "platform/HandOff.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace velora::attendance {
class PanelDatosNomina;
}
namespace velora::ui {
class ColorPanel;
}

// The single-day incidence dialog (caption "Aplicar Incidencia"): applies one
// incidence type of the catalogue to one slot ("A", "B" or "C") of one
// employee-day, or removes the slot's incidence, and shows the chosen type's
// rules. Opened from a line of the daily review, which it then updates
// (attendance/Openers.h: IncidenceLineOpener).
class TfrmAplicaIncidencia : public velora::ui::HandOffDialog {
  Q_OBJECT
 public:
  explicit TfrmAplicaIncidencia(QWidget* parent = nullptr);

  // Set by the opener (besides Opcion and ptr_Frame).
  int ClaveEmpleado = 0;
  QString Incidencia;  // the slot
  QDateTime Fecha;     // the day
  // The key of the type shown; an incidence being loaded.
  int ClaveIncidencia = 0;
  bool bEditing = false;

  QComboBox* cbClave;             // "Clave: "
  QComboBox* cbDescripcion;       // "Descripción: "
  QComboBox* cbDescripcionCorta;  // "Desc. Corta: "
  QToolButton* btnAplicar;        // "Aplicar Incidencia"
  QToolButton* btnSuprimir;       // "Suprimir Incidencia"
  QTabWidget* pcIncidencia;       // "Descripción", "Reglas", "Observaciones", "DatosNOI"
  QLabel* lblClave;
  QLabel* lblDescripcion;
  velora::ui::ColorPanel* pnlDescripcionCorta;
  QLabel* lblTipo;
  QLabel* lblConSueldo;
  QLabel* lblMaxAnual;
  QLabel* lblMaxMensual;
  QLabel* lblMaxQuincenal;
  QLabel* lblMaxSemanal;
  QLabel* lblMaxConsecutivos;
  QListWidget* clbDias;  // " Días Permitidos", Monday first
  QPlainTextEdit* mmObservaciones;
  velora::attendance::PanelDatosNomina* pnlDatosNomina;  // "DatosNOI"

  // Loads and shows one type by its key (kind 0), description (1) or short
  // description (2); a load while another runs is ignored. A type not found
  // says so and clears what is shown. The catalogue read has no guard of its
  // own: a database error throws std::runtime_error.
  void TraeIncidencia(int AClaveIncidencia, const QString& ATexto, int AKind);
  // Writes the type shown into the slot of the day; false after logging.
  bool InsertIncidencia();
  bool DeleteIncidencia();
  void Nuevo();
  // Fills the three lists from the catalogue (the vacation day left out).
  void LlenaListas();

  void btnAplicarClick();
  void btnSuprimirClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A list's choice or Enter: the load, its errors to the general display.
  void trae(int kind);
  bool mostrado_ = false;
};

extern QPointer<TfrmAplicaIncidencia> frmAplicaIncidencia;
