/*
 * Adapts the generic catalogue window to the Sucursales table. It needs no edits of its own: the
 * base's description and short description cover every value column. The constructor passes the
 * table description and texts to the base and starts the window with Inicia. The query, the column
 * list and the value lists must keep the same order.
 */
#include "employees/Sucursales.h"

#include <QLineEdit>
#include <QVBoxLayout>

// Set by the constructor and cleared by QPointer when the window is destroyed.
QPointer<TfraSucursales> fraSucursales;

const velora::employees::TablaCatalogo& TfraSucursales::Tabla() {
  // A function-local static, ready at the first call whatever the order in which other globals are
  // set up; the constructor relies on it for the base's arguments.
  static const velora::employees::TablaCatalogo t{
      QStringLiteral("Sucursales"),
      QStringLiteral("ClaveSucursal"),
      {QStringLiteral("DescripcionSucursal"), QStringLiteral("DescripcionSucursalCorta")},
      QStringLiteral("SELECT ClaveSucursal AS \"Clave Sucursal\", DescripcionSucursal AS \"Descripción\", "
                     "DescripcionSucursalCorta AS \"Descripción Corta\" FROM Sucursales ORDER BY ClaveSucursal"),
      {QStringLiteral("Velora"), QStringLiteral("Error al leer la tabla de Sucursales")},
      {QStringLiteral("Sucursales"), QStringLiteral("Error al leer la tabla Sucursales")},
      {QStringLiteral("Sucursales"), QStringLiteral("Error al leer la tabla Sucursales")},
      {QStringLiteral("Sucursales"), QStringLiteral("Error al actualizar la Sucursal en la DB")},
      {QStringLiteral("Sucursales"), QStringLiteral("Error al modificar la Sucursal en la DB")},
      {QStringLiteral("Sucursales"), QStringLiteral("Error al suprimir la Sucursal")}};
  return t;
}

const velora::employees::CatalogueTexts& TfraSucursales::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Sucursales"),
      QStringLiteral("Velora Sucursales"),
      QStringLiteral("Error al abrir la tabla de Sucursales"),
      QStringLiteral("Para registrar un nuevo Sucursal oprima el botón Nuevo"),
      QStringLiteral("Error al añadir el sucursal, consulte la bitácora"),
      QStringLiteral("Error al modificar el sucursal, consulte la bitácora"),
      QStringLiteral("Seleccione el sucursal que desea suprimir"),
      QStringLiteral("El sucursal ya ha sido suprimido o no existe"),
      QStringLiteral("Error al suprimir el sucursal, consulte la bitácora"),
      QStringLiteral("Velora"),
      QStringLiteral("¡Se suprimió el sucursal de la DB!")};
  return t;
}

TfraSucursales::TfraSucursales(QWidget* parent) : CatalogueWindow(Tabla(), Textos(), parent) {
  setObjectName(QStringLiteral("fraSucursales"));
  fraSucursales = this;
  panel->addStretch(1);
  // Called from here and not from the base's constructor, where virtual calls would not yet reach
  // the overrides below.
  Inicia();
}

// The headings come from the query's aliases in Tabla, so a column title is changed there.
void TfraSucursales::setGridColumns(const velora::employees::Filas& filas) {
  velora::employees::ColumnasDeAlias(*cxGrid, filas);
}

// Follows the order of the value columns in Tabla and leaves out the key.
QVariantList TfraSucursales::valoresPanel() const { return {edDescripcion->text(), edDescripcionCorta->text()}; }

// Puts the key first, as the query does, to form a whole grid row.
QVariantList TfraSucursales::valoresGrid(int clave) const {
  return {clave, edDescripcion->text(), edDescripcionCorta->text()};
}
