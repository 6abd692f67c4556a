#pragma once
#include <QImage>
#include <QPointer>

#include "platform/HandOff.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStringListModel;
class QToolButton;

// The employee finder (caption "Buscar Empleado"): finds one employee by key,
// full name, RFC, CURP or reference code, shows his data and photo, and on
// "Aplicar filtro" hands the shown key to the window that opened it (34
// opener names: the filtering windows keep it in fClaveEmpleado, the others
// load the employee).
class TfrmFiltrarPorEmpleado : public velora::ui::HandOffDialog {
  Q_OBJECT
 public:
  explicit TfrmFiltrarPorEmpleado(QWidget* parent = nullptr);

  // True while a search or a refill of a box runs: the box changes it makes
  // start no search of their own.
  bool bEditing = false;
  // What the third box offers: 1 RFC, 2 CURP, 3 reference code.
  int xClavesTipo = 1;
  QImage jpgImage;  // the photo shown

  // The three search boxes: a choice from the list, or Enter, searches.
  QComboBox* cbClave;
  QComboBox* cbNombre;
  QComboBox* cbClaves;
  QLabel* lblClaves;  // names the third box's kind
  QToolButton* btnRFC;
  QToolButton* btnCURP;
  QToolButton* btnRef;
  // The employee found, each value after two blanks.
  QLabel* lblClaveEmpleado;
  QLabel* lblNombre;
  QLabel* lblRFC;
  QLabel* lblCURP;
  QLabel* lblReferencia;
  QLabel* lblDepartamento;
  QLabel* lblPlan;
  QLabel* imgFoto;
  QPushButton* btnAplicarFiltro;

  // The kinds of search.
  enum Tipo { PorClave = 0, PorRFC = 1, PorCURP = 2, PorReferencia = 3, PorNombre = 4 };
  // Finds and shows the employee; the message of its kind when none is
  // found. Ignored while bEditing.
  void TraeEmpleado(int tipo, const QString& texto);
  // Fills the third box with RFC (1), CURP (2) or reference codes (3).
  void LlenaClaves(int tipo);
  void btnRFCClick() { LlenaClaves(PorRFC); }
  void btnCURPClick() { LlenaClaves(PorCURP); }
  void btnRefClick() { LlenaClaves(PorReferencia); }
  // Hands over the shown key (0 when none) and closes.
  void btnAplicarFiltroClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Fills the key and name boxes, then the third with RFC.
  void llenaListas();
  void limpiaEtiquetas();
  void buscaDesde(QComboBox* box);
  bool llenas_ = false;  // the boxes are filled once per show
};

extern QPointer<TfrmFiltrarPorEmpleado> frmFiltrarPorEmpleado;
