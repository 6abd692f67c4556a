/*
 * Declares the cost centre window: the base class does the key and row work behind thin wrappers,
 * and the overrides add the account edit to what moves between panel and grid.
 */
#pragma once
#include <QPointer>

#include "employees/Catalogo.h"

class QLineEdit;

// The catalogue of cost centres (CentrosDeCosto) with their account.
class TfraCentrosDeCosto : public velora::employees::CatalogueWindow {
  Q_OBJECT
 public:
  explicit TfraCentrosDeCosto(QWidget* parent = nullptr);

  QLineEdit* edCuentaContable;

  int MaxCentroDeCosto() { return proposeKey(); }
  bool ExisteCentroDeCosto(int AClaveCentroDeCosto) { return keyExists(AClaveCentroDeCosto); }
  bool InsertCentroDeCosto(int AClaveCentroDeCosto) { return insertRow(AClaveCentroDeCosto); }
  bool UpdateCentroDeCosto(int AClaveCentroDeCosto) { return updateRow(AClaveCentroDeCosto); }
  bool DeleteCentroDeCosto(int AClaveCentroDeCosto) { return deleteRow(AClaveCentroDeCosto); }

  static const velora::employees::TablaCatalogo& Tabla();
  static const velora::employees::CatalogueTexts& Textos();

 protected:
  void setGridColumns(const velora::employees::Filas& filas) override;
  QVariantList valoresPanel() const override;
  QVariantList valoresGrid(int clave) const override;
  void llenaPanel(int record) override;
  void limpiaPanel() override;
};

// Set by the constructor to the latest window; being a QPointer it turns null when that window is
// destroyed, so test it before use.
extern QPointer<TfraCentrosDeCosto> fraCentrosDeCosto;
