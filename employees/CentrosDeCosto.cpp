/*
 * Turns the shared catalogue window into the editor of the CentrosDeCosto table by giving it the
 * SQL, the messages and one extra edit for the account. The base constructor takes the results of
 * Tabla() and Textos(), then this constructor adds its own row and calls Inicia() last. The
 * overrides carry the account between the panel and the grid, and they rely on one column order:
 * key, description, short description, account.
 */
#include "employees/CentrosDeCosto.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/grid/Grid.h"

QPointer<TfraCentrosDeCosto> fraCentrosDeCosto;

const velora::employees::TablaCatalogo& TfraCentrosDeCosto::Tabla() {
  // The order of these columns is shared with other methods: valoresPanel() gives its values in
  // the order of this list, and the SELECT puts the key before them, so CuentaContable is column 3
  // of the grid. Moving a column here means moving it there too.
  static const velora::employees::TablaCatalogo t{
      QStringLiteral("CentrosDeCosto"),
      QStringLiteral("ClaveCentroDeCosto"),
      {QStringLiteral("DescripcionCentroDeCosto"), QStringLiteral("DescripcionCentroDeCostoCorta"),
       QStringLiteral("CuentaContable")},
      QStringLiteral("SELECT ClaveCentroDeCosto AS \"Clave Centro De Costo\", DescripcionCentroDeCosto AS "
                     "\"Descripción\", DescripcionCentroDeCostoCorta AS \"Descripción Corta\", CuentaContable AS "
                     "\"Cuenta Contable\" FROM CentrosDeCosto ORDER BY ClaveCentroDeCosto"),
      {QStringLiteral("Velora"), QStringLiteral("Error al leer la tabla de Centros de Costo")},
      {QStringLiteral("Centros De Costo"), QStringLiteral("Error al leer la tabla CentrosDeCosto")},
      {QStringLiteral("Centros de Costo"), QStringLiteral("Error al leer la tabla CentrosDeCosto")},
      {QStringLiteral("Centros de Costo"), QStringLiteral("Error al actualizar el Centro de Costo en la DB")},
      {QStringLiteral("Centros de Costo"), QStringLiteral("Error al modificar el Centro de Costo en la DB")},
      {QStringLiteral("Centros de Costo"), QStringLiteral("Error al suprimir el Centro de Costo")}};
  return t;
}

const velora::employees::CatalogueTexts& TfraCentrosDeCosto::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Centros de Costo"),
      QStringLiteral("Velora Centros de Costo"),
      QStringLiteral("Error al abrir la tabla de Centros de Costo"),
      QStringLiteral("Para registrar un nuevo Centro de Costo oprima el botón Nuevo"),
      QStringLiteral("Error al añadir el Centro de Costo, consulte la bitácora"),
      QStringLiteral("Error al modificar el Centro de Costo, consulte la bitácora"),
      QStringLiteral("Seleccione el Centro de Costo que desea suprimir"),
      QStringLiteral("El Centro de Costo ya ha sido suprimido o no existe"),
      QStringLiteral("Error al suprimir el Centro de Costo, consulte la bitácora"),
      QStringLiteral("Velora"),
      QStringLiteral("¡Se suprimió el Centro de Costo de la DB!")};
  return t;
}

TfraCentrosDeCosto::TfraCentrosDeCosto(QWidget* parent) : CatalogueWindow(Tabla(), Textos(), parent) {
  setObjectName(QStringLiteral("fraCentrosDeCosto"));
  fraCentrosDeCosto = this;
  edCuentaContable = new QLineEdit(this);
  edCuentaContable->setObjectName(QStringLiteral("edCuentaContable"));
  edCuentaContable->setMaxLength(50);
  formulario->addRow(QStringLiteral("Cuenta Contable: "), edCuentaContable);
  panel->addStretch(1);
  // Created empty: the short description and the account too.
  edDescripcionCorta->clear();
  edCuentaContable->clear();
  // Comes last because the overrides use edCuentaContable, and because calls made from the base
  // constructor would not reach the overrides of this class.
  Inicia();
}

void TfraCentrosDeCosto::setGridColumns(const velora::employees::Filas& filas) {
  velora::employees::ColumnasDeAlias(*cxGrid, filas);
}

QVariantList TfraCentrosDeCosto::valoresPanel() const {
  return {edDescripcion->text(), edDescripcionCorta->text(), edCuentaContable->text()};
}

// Same values as valoresPanel() with the key in front, which matches the SELECT column for column.
QVariantList TfraCentrosDeCosto::valoresGrid(int clave) const {
  return {clave, edDescripcion->text(), edDescripcionCorta->text(), edCuentaContable->text()};
}

void TfraCentrosDeCosto::llenaPanel(int record) {
  // Counting from 0: key 0, description 1, short description 2, account 3.
  edCuentaContable->setText(cxGrid->model().value(record, 3).toString());
}

void TfraCentrosDeCosto::limpiaPanel() { edCuentaContable->clear(); }
