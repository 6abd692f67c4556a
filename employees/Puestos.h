/*
 * Declares the window for positions, whose public methods pass their key straight to the base's
 * generic row operations. The protected overrides let the base handle the salary beside the two
 * descriptions.
 */
#pragma once
#include <QPointer>

#include "employees/Catalogo.h"

// A forward declaration is enough, as the header holds just a pointer to the edit.
class QDoubleSpinBox;

// The catalogue of positions (Puestos) with their daily salary.
class TfraPuestos : public velora::employees::CatalogueWindow {
  Q_OBJECT
 public:
  explicit TfraPuestos(QWidget* parent = nullptr);

  QDoubleSpinBox* edSalarioDiario;  // "### ### ##0.00"

  int MaxPuesto() { return proposeKey(); }
  bool ExistePuesto(int AClavePuesto) { return keyExists(AClavePuesto); }
  bool InsertPuesto(int AClavePuesto) { return insertRow(AClavePuesto); }
  bool UpdatePuesto(int AClavePuesto) { return updateRow(AClavePuesto); }
  bool DeletePuesto(int AClavePuesto) { return deleteRow(AClavePuesto); }

  static const velora::employees::TablaCatalogo& Tabla();
  static const velora::employees::CatalogueTexts& Textos();

 protected:
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
  void llenaPanel(int record) override;
  void limpiaPanel() override;
};

// Null until a window is built and again after it is destroyed, so test it before use.
extern QPointer<TfraPuestos> fraPuestos;
