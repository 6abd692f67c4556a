/*
 * Declares the window for branches, a thin layer over the generic catalogue window. The public
 * methods rename the base's key and row operations, and the overrides supply the columns and
 * values.
 */
#pragma once
#include <QPointer>

#include "employees/Catalogo.h"

// The catalogue of branches (Sucursales).
class TfraSucursales : public velora::employees::CatalogueWindow {
  Q_OBJECT
 public:
  explicit TfraSucursales(QWidget* parent = nullptr);

  int MaxSucursal() { return proposeKey(); }
  bool ExisteSucursal(int AClaveSucursal) { return keyExists(AClaveSucursal); }
  bool InsertSucursal(int AClaveSucursal) { return insertRow(AClaveSucursal); }
  bool UpdateSucursal(int AClaveSucursal) { return updateRow(AClaveSucursal); }
  bool DeleteSucursal(int AClaveSucursal) { return deleteRow(AClaveSucursal); }

  static const velora::employees::TablaCatalogo& Tabla();
  static const velora::employees::CatalogueTexts& Textos();

 protected:
  // No override for filling or clearing the panel is declared, as this class adds no edit.
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
};

// Null while no such window exists.
extern QPointer<TfraSucursales> fraSucursales;
