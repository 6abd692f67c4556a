/*
 * Runs the department catalogue window on top of CatalogueWindow, adding the accounting code, the
 * person in charge, the hierarchy with a parent department, and a pair of colours. Tabla() fixes
 * the column order that valoresPanel, valoresGrid, setGridColumns and UpdateColor depend on by
 * position. Showing a record goes through llenaPanel, which takes some fields from the grid and
 * has the Trae methods look up the rest in the database. Parent and head each have an editable key
 * and a label with the confirmed key, and saves read the label. Colours also have their own path:
 * a click on the colour panel writes them at once, without the rest of the record.
 */
#include "employees/Departamentos.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/MainVelora.h"
#include "core/dialogs/SelectColor.h"
#include "employees/Controles.h"
#include "employees/PickLists.h"
#include "platform/ColorPanel.h"
#include "platform/DialogRegistry.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/grid/RecordColorDelegate.h"

// Set by the constructor, so it points to the window built last; as a QPointer it turns null when
// that window is destroyed.
QPointer<TfraDepartamentos> fraDepartamentos;

namespace {

using velora::employees::TablaCatalogo;
using velora::employees::TextoBitacora;

const QString kDescripcionCorta = QStringLiteral("Descripción Corta");

// Log text for the colour-only update. UpdateColor passes it in place of the modify text in
// Tabla(), so a failed colour change can be told from a failed save of the whole department.
const TextoBitacora& bitacoraColor() {
  static const TextoBitacora t{QStringLiteral("Catálogo de Departamentos"),
                               QStringLiteral("Error al modificar el Color en la DB")};
  return t;
}

}  // namespace

// Static because the constructor hands it to the base before this object exists. The column list
// is a positional contract: valoresPanel must give its twelve values in this order, and
// UpdateColor takes everything from index 6 (Red) on as the colours, so a column added before Red
// shifts that index. The SELECT leaves out Jerarquia, which is why the grid has no such column and
// TraeColor fetches it instead.
const TablaCatalogo& TfraDepartamentos::Tabla() {
  static const TablaCatalogo t{
      QStringLiteral("Departamentos"),
      QStringLiteral("ClaveDepartamento"),
      {QStringLiteral("DescripcionDepartamento"), QStringLiteral("DescripcionDepartamentoCorta"),
       QStringLiteral("CuentaContable"), QStringLiteral("ClavePadre"), QStringLiteral("Titular"),
       QStringLiteral("Jerarquia"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
       QStringLiteral("FontRed"), QStringLiteral("FontGreen"), QStringLiteral("FontBlue")},
      QStringLiteral("SELECT ClaveDepartamento, DescripcionDepartamento, DescripcionDepartamentoCorta, CuentaContable, "
                     "ClavePadre, Titular, Red, Green, Blue, FontRed, FontGreen, FontBlue FROM Departamentos "
                     "ORDER BY ClaveDepartamento"),
      {QStringLiteral("Velora"), QStringLiteral("Error al leer la tabla de Departamentos")},
      {QStringLiteral("Departamentos"), QStringLiteral("Error al leer la tabla Departamentos")},
      {QStringLiteral("Departamentos"), QStringLiteral("Error al leer la tabla Departamentos")},
      {QStringLiteral("Departamentos"), QStringLiteral("Error al actualizar el Departamento en la DB")},
      {QStringLiteral("Departamentos"), QStringLiteral("Error al modificar el departamento en la DB")},
      {QStringLiteral("Departamentos"), QStringLiteral("Error al suprimir el departamento")}};
  return t;
}

// The entries are positional, so a new or moved text must follow the member order of
// CatalogueTexts.
const velora::employees::CatalogueTexts& TfraDepartamentos::Textos() {
  static const velora::employees::CatalogueTexts t{
      QStringLiteral("Departamentos"),
      QStringLiteral("Velora Departamentos"),
      QStringLiteral("Error al abrir la tabla de Departamentos"),
      QStringLiteral("Para registrar un nuevo Departamento oprima el botón Nuevo"),
      QStringLiteral("Error al añadir el departamento, consulte la bitácora"),
      QStringLiteral("Error al modificar el departamento, consulte la bitácora"),
      QStringLiteral("Seleccione el departamento que desea suprimir"),
      QStringLiteral("El departamento ya ha sido suprimido o no existe"),
      QStringLiteral("Error al suprimir el departamento, consulte la bitácora"),
      QStringLiteral("Velora"),
      QStringLiteral("¡Se suprimió el departamento de la DB!")};
  return t;
}

// Packs the three numbers into one value and takes its low three bytes, so a number above 255
// carries into the next channel instead of giving an invalid QColor: (300, 0, 0) packs to 300 and
// comes out as red 44, green 1, blue 0. The 64-bit sum keeps a large blue from overflowing when
// multiplied by 65536.
QColor TfraDepartamentos::ColorDeBytes(int red, int green, int blue) {
  const qint64 value = qint64(red) + qint64(green) * 256 + qint64(blue) * 65536;
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Red, green, blue, the order of both colour triples in Tabla().
QVariantList TfraDepartamentos::BytesDeColor(const QColor& color) {
  return {color.red(), color.green(), color.blue()};
}

TfraDepartamentos::TfraDepartamentos(QWidget* parent) : CatalogueWindow(Tabla(), Textos(), parent) {
  setObjectName(QStringLiteral("fraDepartamentos"));
  fraDepartamentos = this;
  // The added editors share the parent of the base's description edit, so they sit in the same
  // panel and Qt deletes them with it.
  QWidget* host = edDescripcion->parentWidget();
  edCuentaContable = new QLineEdit(host);
  edCuentaContable->setObjectName(QStringLiteral("edCuentaContable"));
  edCuentaContable->setMaxLength(50);
  formulario->addRow(QStringLiteral("Cuenta Contable: "), edCuentaContable);

  gbTitular = new QGroupBox(QStringLiteral("Jefe o Responsable"), host);
  QHBoxLayout* titularClave = velora::employees::FilaDeClave(gbTitular, &edTitular, "edTitular", &lblTitular, "lblTitular");
  btnFiltrarEmpleado = velora::employees::Boton(gbTitular, "btnFiltrarEmpleado", QStringLiteral("Filtrar por Empleado"),
                                   QStyle::SP_FileDialogContentsView);
  btnSeleccionarEmpleado = velora::employees::Boton(gbTitular, "btnSeleccionarEmpleado", QStringLiteral("Seleccionar Empleado"),
                                       QStyle::SP_ArrowDown);
  titularClave->addWidget(btnFiltrarEmpleado);
  titularClave->addWidget(btnSeleccionarEmpleado);
  lblNombreTitular = new QLabel(gbTitular);
  lblNombreTitular->setObjectName(QStringLiteral("lblNombreTitular"));
  auto* titular = new QFormLayout(gbTitular);
  titular->addRow(QStringLiteral("Clave: "), titularClave);
  titular->addRow(QStringLiteral("Nombre: "), lblNombreTitular);

  gbJerarquia = new QGroupBox(QStringLiteral("Jerarquía"), host);
  cbJerarquia = new QComboBox(gbJerarquia);
  cbJerarquia->setObjectName(QStringLiteral("cbJerarquia"));
  // The position in this list is what gets stored: valoresPanel saves the index as Jerarquia and
  // TraeColor selects by it. Reordering the items would change the meaning of saved departments,
  // and cbJerarquiaChange relies on index 2 being the last one.
  cbJerarquia->addItems({QStringLiteral("Dependiente"), QStringLiteral("Directa"), QStringLiteral("La más alta")});
  cbJerarquia->setCurrentIndex(0);
  pnlPadre = new QWidget(gbJerarquia);
  pnlPadre->setObjectName(QStringLiteral("pnlPadre"));
  QHBoxLayout* padreClave =
      velora::employees::FilaDeClave(pnlPadre, &edClavePadre, "edClavePadre", &lblClavePadre, "lblClavePadre");
  btnSeleccionarPadre = velora::employees::Boton(pnlPadre, "btnSeleccionarPadre", QStringLiteral("Seleccionar el Departamento Padre"),
                                    QStyle::SP_ArrowDown);
  padreClave->addWidget(btnSeleccionarPadre);
  lblDescripcionPadre = new QLabel(pnlPadre);
  lblDescripcionPadre->setObjectName(QStringLiteral("lblDescripcionPadre"));
  auto* padre = new QFormLayout(pnlPadre);
  padre->setContentsMargins(0, 0, 0, 0);
  padre->addRow(QStringLiteral("Clave: "), padreClave);
  padre->addRow(QStringLiteral("Descripción: "), lblDescripcionPadre);
  auto* jerarquia = new QFormLayout(gbJerarquia);
  jerarquia->addRow(QStringLiteral("Tipo: "), cbJerarquia);
  jerarquia->addRow(pnlPadre);

  pnlColor = new velora::ui::ColorPanel(QStringLiteral("Color"), host);
  pnlColor->setObjectName(QStringLiteral("pnlColor"));
  pnlColor->setCursor(Qt::PointingHandCursor);
  pnlColor->setMinimumHeight(36);
  pnlColor->setColor(Qt::white);
  // The window-text colour, by its RGB bytes (there are no system colour
  // codes to store).
  pnlColor->setFontColor(palette().color(QPalette::WindowText));
  // Clicks on the panel reach pnlColorClick through eventFilter, not through a signal connection.
  pnlColor->installEventFilter(this);

  panel->addWidget(gbTitular);
  panel->addWidget(gbJerarquia);
  panel->addWidget(pnlColor);
  panel->addStretch(1);

  // The short description in the department's own colours.
  cxGrid->setFieldDelegate(QStringLiteral("DescripcionDepartamentoCorta"),
                           velora::grid::RecordColorDelegate::fromByteColumns(*cxGrid, this));

  connect(cbJerarquia, &QComboBox::currentIndexChanged, this, &TfraDepartamentos::cbJerarquiaChange);
  connect(edClavePadre, &QLineEdit::returnPressed, this, [this] { TraeDepartamentoPadre(edClavePadre->value()); });
  connect(edTitular, &QLineEdit::returnPressed, this, [this] { TraeEmpleado(edTitular->value()); });
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, &TfraDepartamentos::btnFiltrarEmpleadoClick);
  connect(btnSeleccionarEmpleado, &QToolButton::clicked, this, &TfraDepartamentos::btnSeleccionarEmpleadoClick);
  connect(btnSeleccionarPadre, &QToolButton::clicked, this, &TfraDepartamentos::btnSeleccionarPadreClick);
  // Stays last, since loading and showing records uses the editors, the delegate and the
  // connections made above.
  Inicia();
}

// The columns do not depend on the rows, so the argument is ignored. Their order matches the
// SELECT and valoresGrid, and llenaPanel reads by index: Cuenta Contable is 3, Clave Padre 4, Jefe
// o Responsable 5.
void TfraDepartamentos::setGridColumns(const velora::employees::Filas&) {
  if (!cxGrid->columns().empty()) return;  // designed once
  using velora::grid::GridColumn;
  std::vector<GridColumn> columns{
      {QStringLiteral("Clave"), QStringLiteral("ClaveDepartamento"), true, 50, {}, QStringLiteral("cxEditRepositoryLabel")},
      {QStringLiteral("Descripción"), QStringLiteral("DescripcionDepartamento")},
      {kDescripcionCorta, QStringLiteral("DescripcionDepartamentoCorta")},
      {QStringLiteral("Cuenta Contable"), QStringLiteral("CuentaContable")},
      {QStringLiteral("Clave Padre"), QStringLiteral("ClavePadre")},
      {QStringLiteral("Jefe o Responsable"), QStringLiteral("Titular")},
  };
  for (const char* color : {"Red", "Green", "Blue", "FontRed", "FontGreen", "FontBlue"})
    columns.push_back({QString::fromLatin1(color), QString::fromLatin1(color), false});
  cxGrid->setColumns(std::move(columns));
}

// Twelve values in the order of Tabla().columnas: six fields, then three bytes for the background
// and three for the font. Parent and head come from the labels, so a key typed without a
// successful lookup is not what gets saved.
QVariantList TfraDepartamentos::valoresPanel() const {
  return QVariantList{edDescripcion->text(), edDescripcionCorta->text(), edCuentaContable->text(),
                      velora::employees::EnteroDe(lblClavePadre),  velora::employees::EnteroDe(lblTitular),         cbJerarquia->currentIndex()} +
         BytesDeColor(pnlColor->color()) + BytesDeColor(pnlColor->fontColor());
}

// Unlike valoresPanel, this starts with the key and omits Jerarquia, giving 1 + 5 + 6 = 12 values,
// one for each grid column.
QVariantList TfraDepartamentos::valoresGrid(int clave) const {
  // The colour columns too, so the short description paints as saved.
  return QVariantList{clave, edDescripcion->text(), edDescripcionCorta->text(), edCuentaContable->text(),
                      velora::employees::EnteroDe(lblClavePadre), velora::employees::EnteroDe(lblTitular)} +
         BytesDeColor(pnlColor->color()) + BytesDeColor(pnlColor->fontColor());
}

// The grid holds only the keys of parent and head, so their names are looked up again for each
// record shown. The colours and hierarchy are read from the database by the key in edClave, which
// must already hold this record's key.
void TfraDepartamentos::llenaPanel(int record) {
  const auto& model = cxGrid->model();
  edCuentaContable->setText(model.value(record, 3).toString());
  edClavePadre->setValue(model.value(record, 4).toInt());
  edTitular->setValue(model.value(record, 5).toInt());
  TraeDepartamentoPadre(edClavePadre->value());
  TraeEmpleado(edTitular->value());
  TraeColor(edClave->value());
}

void TfraDepartamentos::limpiaPanel() {
  // The head's key edit, the hierarchy type and the colours stay: a new
  // department takes those last shown.
  edCuentaContable->clear();
  // Setting the value does not emit returnPressed, so no lookup runs and the labels have to be
  // cleared separately.
  edClavePadre->setValue(0);
  lblClavePadre->clear();
  lblDescripcionPadre->clear();
  lblTitular->clear();
  lblNombreTitular->clear();
}

// Confirms a parent key. Key 0 means no parent and skips the query. For an unknown key the labels
// are emptied but the edit keeps what was typed: after typing 99 with no department 99, the edit
// still shows 99 while no parent is confirmed.
void TfraDepartamentos::TraeDepartamentoPadre(int AClaveDepartamento) {
  if (AClaveDepartamento == 0) {
    lblClavePadre->clear();
    lblDescripcionPadre->clear();
    return;
  }
  const auto padre = velora::employees::TraeDatosDepartamento(db(), AClaveDepartamento);
  if (!padre) {
    lblClavePadre->clear();
    lblDescripcionPadre->clear();
    return;
  }
  // The key may come from a caller other than the edit, so the edit is brought into line with the
  // confirmed key.
  edClavePadre->setValue(AClaveDepartamento);
  lblClavePadre->setText(QString::number(AClaveDepartamento));
  lblDescripcionPadre->setText(QStringLiteral(" ") + padre->descripcion);
}

// Works like TraeDepartamentoPadre, except that key 0 has no shortcut and goes through the lookup
// too.
void TfraDepartamentos::TraeEmpleado(int AClaveEmpleado) {
  const auto empleado = velora::employees::TraeNombreEmpleado(db(), AClaveEmpleado);
  if (!empleado) {
    lblTitular->clear();
    lblNombreTitular->clear();
    return;
  }
  edTitular->setValue(AClaveEmpleado);
  lblTitular->setText(QString::number(AClaveEmpleado));
  lblNombreTitular->setText(QStringLiteral("  ") + empleado->nombre + QLatin1Char(' ') + empleado->apellidoPaterno +
                            QLatin1Char(' ') + empleado->apellidoMaterno);
}

// Besides the colours this restores the hierarchy type, which the grid does not carry. With key 0
// or no department found, the colours fall back to black on white and the hierarchy type stays as
// it was.
void TfraDepartamentos::TraeColor(int AClaveDepartamento) {
  const auto datos = AClaveDepartamento == 0 ? std::nullopt
                                             : velora::employees::TraeDatosDepartamento(db(), AClaveDepartamento);
  if (!datos) {
    pnlColor->setColor(Qt::white);
    pnlColor->setFontColor(Qt::black);
    return;
  }
  pnlColor->setColor(ColorDeBytes(datos->red, datos->green, datos->blue));
  pnlColor->setFontColor(ColorDeBytes(datos->fontRed, datos->fontGreen, datos->fontBlue));
  // When the index changes, this triggers cbJerarquiaChange, which shows or hides the parent panel
  // to suit the record.
  cbJerarquia->setCurrentIndex(datos->jerarquia);
}

// Writes the six colour columns alone, so unsaved edits in the other fields stay out of the
// database. mid(6) starts at Red, and the values follow in the same order, background before font.
bool TfraDepartamentos::UpdateColor(int AClaveDepartamento) {
  const TablaCatalogo& t = Tabla();
  return velora::employees::ModificaColumnas(
      db(), t, AClaveDepartamento, t.columnas.mid(6),
      BytesDeColor(pnlColor->color()) + BytesDeColor(pnlColor->fontColor()), bitacoraColor());
}

void TfraDepartamentos::cbJerarquiaChange() {
  // Hidden, the parent is kept and saved as it stands.
  pnlPadre->setVisible(cbJerarquia->currentIndex() != 2);
}

// The key is read before the dialog opens, so the update goes to the department that was clicked.
// The update and reload run however the dialog ends, writing the colours the panel then holds.
void TfraDepartamentos::pnlColorClick() {
  if (lblClave->text().trimmed().isEmpty()) return;  // not saved yet
  const int clave = velora::employees::EnteroDe(lblClave);
  TfrmSelectColor::Selecciona(pnlColor);
  UpdateColor(clave);
  // Saved before the reload and restored after it. The rows are ordered by key, which a colour
  // change leaves alone, so the same index leads back to the same department.
  const int record = cxGrid->focusedRecord();
  OpenData();
  cxGrid->setFocusedRecord(record);
}

// Consumes the left-button release on the colour panel; every other event goes on to the base
// class, so its own filtering still works.
bool TfraDepartamentos::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlColor && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    pnlColorClick();
    return true;
  }
  return CatalogueWindow::eventFilter(watched, event);
}

void TfraDepartamentos::btnFiltrarEmpleadoClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"),
                                {QStringLiteral("Departamentos"), velora::ui::Via::Frame, this});
}

void TfraDepartamentos::btnSeleccionarEmpleadoClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"),
                                {QStringLiteral("Departamentos"), velora::ui::Via::Frame, this, btnSeleccionarEmpleado});
}

// Goes through the frmSeleccionarDepartamentos pointer, whereas the two employee dialogs are
// opened by class name. The name passed is DepartamentoPadre, since the choice is for the parent
// and not for the department being edited.
void TfraDepartamentos::btnSeleccionarPadreClick() {
  velora::ui::openHandOff(frmSeleccionarDepartamentos,
                          {QStringLiteral("DepartamentoPadre"), velora::ui::Via::Form, this, btnSeleccionarPadre});
}
