/*
 * Adapts the generic catalogue window to the Puestos table: a table description, a set of message
 * texts, an extra edit for the daily salary, and the hooks that carry values between edits and
 * grid. The constructor hands the first two to the base, adds the edit and then calls Inicia. Key,
 * description, short description and salary keep this order in the query, the grid hooks and the
 * value lists, so a change in one place must be made in the others. The edit and the grid share
 * one salary formatter.
 */
#include "employees/Puestos.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

#include "platform/Formato.h"
#include "platform/grid/Grid.h"

QPointer<TfraPuestos> fraPuestos;

namespace {

// The salary as the edit and the grid show it: two decimals, digits grouped
// by blanks ("1 234 567.89").
QString textoSalario(double salario) {
  static const velora::FloatFormat formato(QStringLiteral("### ### ##0.00;"));
  return formato.format(salario);
}

// The salary edit: two decimals, digits grouped by blanks.
class SalarioEdit : public QDoubleSpinBox {
 public:
  explicit SalarioEdit(QWidget* parent) : QDoubleSpinBox(parent) {
    setDecimals(2);
    setRange(-999999999999.99, 999999999999.99);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Qt's own grouping stays off because textFromValue already puts in the blanks.
    setGroupSeparatorShown(false);
  }
  QString textFromValue(double value) const override { return textoSalario(value); }
  double valueFromText(const QString& text) const override {
    return QString(text).remove(QLatin1Char(' ')).toDouble();
  }
  QValidator::State validate(QString& text, int& pos) const override {
    Q_UNUSED(pos)
    static const QRegularExpression number(QStringLiteral("^-?[0-9 ]*(\\.[0-9]{0,2})?$"));
    // Blanks may stand anywhere among the digits, so the text stays valid while typing shifts the
    // groups. A third decimal, as in "12.345", is refused.
    if (!number.match(text).hasMatch()) return QValidator::Invalid;
    const QString bare = QString(text).remove(QLatin1Char(' '));
    // The beginnings of a number must pass as Intermediate, or the user could not clear the edit
    // or start with a sign.
    if (bare.isEmpty() || bare == QLatin1String("-") || bare == QLatin1String(".")) return QValidator::Intermediate;
    // The range is symmetric, so comparing the absolute value with the maximum covers both ends.
    return std::abs(bare.toDouble()) <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
  }
};

}  // namespace

const velora::employees::TablaCatalogo& TfraPuestos::Tabla() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // three value columns stand in the order in which valoresPanel lists their values.
  static const velora::employees::TablaCatalogo t{
      QStringLiteral("Puestos"),
      QStringLiteral("ClavePuesto"),
      {QStringLiteral("DescripcionPuesto"), QStringLiteral("DescripcionPuestoCorta"), QStringLiteral("SalarioDiario")},
      QStringLiteral("SELECT ClavePuesto AS \"Clave Puesto\", DescripcionPuesto AS \"Descripción\", "
                     "DescripcionPuestoCorta AS \"Descripción Corta\", SalarioDiario AS \"Salario Diario\" "
                     "FROM Puestos ORDER BY ClavePuesto"),
      {QStringLiteral("Velora"), QStringLiteral("Error al leer la tabla de Puestos")},
      {QStringLiteral("Puestos"), QStringLiteral("Error al leer la tabla Puestos")},
      {QStringLiteral("Puestos"), QStringLiteral("Error al leer la tabla Puestos")},
      {QStringLiteral("Puestos"), QStringLiteral("Error al actualizar el Puesto en la DB")},
      {QStringLiteral("Puestos"), QStringLiteral("Error al modificar el puesto en la DB")},
      {QStringLiteral("Puestos"), QStringLiteral("Error al suprimir el puesto")}};
  return t;
}

const velora::employees::CatalogueTexts& TfraPuestos::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Puestos"),
      QStringLiteral("Velora Puestos"),
      QStringLiteral("Error al abrir la tabla de Puestos"),
      QStringLiteral("Para registrar un nuevo Puesto oprima el botón Nuevo"),
      QStringLiteral("Error al añadir el puesto, consulte la bitácora"),
      QStringLiteral("Error al modificar el puesto, consulte la bitácora"),
      QStringLiteral("Seleccione el puesto que desea suprimir"),
      QStringLiteral("El puesto ya ha sido suprimido o no existe"),
      QStringLiteral("Error al suprimir el puesto, consulte la bitácora"),
      QStringLiteral("Velora Server"),
      QStringLiteral("¡Se suprimió el puesto de la DB!")};
  return t;
}

TfraPuestos::TfraPuestos(QWidget* parent) : CatalogueWindow(Tabla(), Textos(), parent) {
  setObjectName(QStringLiteral("fraPuestos"));
  // The QPointer turns null by itself when the window is destroyed.
  fraPuestos = this;
  edSalarioDiario = new SalarioEdit(this);
  edSalarioDiario->setObjectName(QStringLiteral("edSalarioDiario"));
  formulario->addRow(QStringLiteral("Salario Diario: "), edSalarioDiario);
  panel->addStretch(1);
  // Comes last because llenaPanel and limpiaPanel use edSalarioDiario, which has no value until
  // this constructor sets it.
  Inicia();
}

void TfraPuestos::setGridColumns(const velora::employees::Filas& filas) {
  velora::employees::ColumnasDeAlias(*cxGrid, filas);
  // The salary reads as in the edit.
  cxGrid->column(3).displayText = [](const QVariant& v) { return textoSalario(v.toDouble()); };
  // Index 3 is the fourth column of the query in Tabla; moving SalarioDiario there means changing
  // it here and in llenaPanel too.
  cxGrid->column(3).alignment = Qt::AlignRight | Qt::AlignVCenter;
  cxGrid->refresh();
}

// The salary goes out as a double, not as its grouped text.
QVariantList TfraPuestos::valoresPanel() const {
  return {edDescripcion->text(), edDescripcionCorta->text(), edSalarioDiario->value()};
}

// The same values with the key in front, which makes a full row in the query's column order.
QVariantList TfraPuestos::valoresGrid(int clave) const {
  return {clave, edDescripcion->text(), edDescripcionCorta->text(), edSalarioDiario->value()};
}

// A null salary converts to 0, so the edit then shows zero.
void TfraPuestos::llenaPanel(int record) { edSalarioDiario->setValue(cxGrid->model().value(record, 3).toDouble()); }

void TfraPuestos::limpiaPanel() { edSalarioDiario->setValue(0); }
