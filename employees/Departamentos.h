#pragma once
#include <QColor>
#include <QPointer>

#include "employees/Catalogo.h"
#include "platform/Openers.h"

class QComboBox;
class QGroupBox;

namespace velora::ui {
class ColorPanel;
}

// The catalogue of departments: besides key and descriptions, the accounting
// account, the head (an employee), the place in the organisation (parent and
// hierarchy type) and the two colours in which grids and the org chart paint
// the department. The employee finder and pick list call TraeEmpleado, the
// department pick list TraeDepartamentoPadre.
class TfraDepartamentos : public velora::employees::CatalogueWindow,
                          public velora::employees::EmployeeOpener,
                          public velora::employees::ParentDepartmentOpener {
  Q_OBJECT
 public:
  explicit TfraDepartamentos(QWidget* parent = nullptr);

  QLineEdit* edCuentaContable;
  // "Jefe o Responsable": typed key, the key found, the name, the finders.
  QGroupBox* gbTitular;
  velora::ui::IntegerEdit* edTitular;
  QLabel* lblTitular;
  QLabel* lblNombreTitular;
  QToolButton* btnFiltrarEmpleado;
  QToolButton* btnSeleccionarEmpleado;
  // "Jerarquía": the type and, unless it is "La más alta", the parent.
  QGroupBox* gbJerarquia;
  QComboBox* cbJerarquia;
  QWidget* pnlPadre;
  velora::ui::IntegerEdit* edClavePadre;
  QLabel* lblClavePadre;
  QLabel* lblDescripcionPadre;
  QToolButton* btnSeleccionarPadre;
  // The row colour as background, the font colour as caption colour.
  velora::ui::ColorPanel* pnlColor;

  int MaxDepartamento() { return proposeKey(); }
  bool ExisteDepartamento(int AClaveDepartamento) { return keyExists(AClaveDepartamento); }
  bool InsertDepartamento(int AClaveDepartamento) { return insertRow(AClaveDepartamento); }
  bool UpdateDepartamento(int AClaveDepartamento) { return updateRow(AClaveDepartamento); }
  bool DeleteDepartamento(int AClaveDepartamento) { return deleteRow(AClaveDepartamento); }

  // These three read without a guard of their own: a database error throws
  // (std::runtime_error) to the general error display and leaves the
  // labels as they were.
  // The head: found, its key and name in the labels; else the labels empty.
  void TraeEmpleado(int AClaveEmpleado) override;
  // The parent: 0 or not found empties its labels; found, key and " " +
  // description.
  void TraeDepartamentoPadre(int AClaveDepartamento) override;
  // Hierarchy type and colours of the row; white on black for 0 or a
  // missing row (the type then stays).
  void TraeColor(int AClaveDepartamento);
  // Writes the colour panel's colours to the row; failures are only logged.
  bool UpdateColor(int AClaveDepartamento);

  void cbJerarquiaChange();
  // The colour dialog for a saved department, its colours written (also
  // when cancelled) and the grid reloaded on the same record.
  void pnlColorClick();
  void btnFiltrarEmpleadoClick();
  void btnSeleccionarEmpleadoClick();
  void btnSeleccionarPadreClick();

  static const velora::employees::TablaCatalogo& Tabla();
  static const velora::employees::CatalogueTexts& Textos();
  // A stored colour: the bytes as the 24-bit number Red + Green·256 +
  // Blue·65536, and back.
  static QColor ColorDeBytes(int red, int green, int blue);
  static QVariantList BytesDeColor(const QColor& color);

 protected:
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
  void llenaPanel(int record) override;
  void limpiaPanel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

extern QPointer<TfraDepartamentos> fraDepartamentos;
