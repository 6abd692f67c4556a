#pragma once
#include <QPointer>

#include "employees/Catalogo.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QSpinBox;

namespace velora::ui {
class ColorPanel;
}

// The incidence catalogue (caption "Catálogo de Incidencias"): the types
// that can be applied to an employee-day, each with its colours, paid flag,
// limits per year, month, fortnight, week and consecutive days, and the
// weekdays it may fall on. Keys 100 (the lateness sanction) and 200 (a
// vacation day) belong to the system and are neither changed nor deleted
// here.
class TfraCatalogoIncidencias : public velora::employees::CatalogueWindow {
  Q_OBJECT
 public:
  explicit TfraCatalogoIncidencias(QWidget* parent = nullptr);

  QComboBox* cbTipo;  // "Justifica Día" ... "Sanción", item index = Tipo
  QCheckBox* chkConGoceDeSueldo;
  velora::ui::ColorPanel* pnlColor;
  QGroupBox* gbReglas;
  QSpinBox* seMaxAnual;
  QSpinBox* seMaxMensual;
  QSpinBox* seMaxQuincenal;
  QSpinBox* seMaxSemanal;
  QSpinBox* seMaxConsecutivos;
  QListWidget* clbDias;  // " Días Permitidos", Monday first

  // Fills the editor from the stored type; false when there is none. A read
  // failure is logged and leaves the editor as it was.
  bool TraeIncidencia(int AClaveIncidencia);
  bool ExisteIncidencia(int AClaveIncidencia) { return keyExists(AClaveIncidencia); }
  int MaxIncidencia() { return proposeKey(); }
  bool InsertIncidencia(int AClaveIncidencia) { return insertRow(AClaveIncidencia); }
  bool UpdateIncidencia(int AClaveIncidencia) { return updateRow(AClaveIncidencia); }
  bool DeleteIncidencia(int AClaveIncidencia) { return deleteRow(AClaveIncidencia); }
  // Writes the colour panel's two colours to the type; failures are logged.
  bool UpdateColor(int AClaveIncidencia);
  // The colour dialog; a stored type takes the colours at once, a new one
  // keeps them for "Guardar". The grid is reloaded on the same row.
  void pnlColorClick();

  static const velora::employees::TablaCatalogo& Tabla();
  static const velora::employees::CatalogueTexts& Textos();

 protected:
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
  void llenaPanel(int record) override;
  bool revisaPanel() override;
  bool revisaSuprimir() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QVariantList valoresEditor() const;  // the table's columns but Fecha
  // A stored type outside the list selects no item and is saved back as it was.
  int tipoGuardado_ = 0;
};

extern QPointer<TfraCatalogoIncidencias> fraCatalogoIncidencias;
