/*
 * Runs a catalogue window that pairs a grid of rows with a form for one key, leaving the SQL to
 * the catalogue data functions and the differing parts to virtual methods. The derived class calls
 * Inicia once its own widgets exist, because the load it starts already reaches setGridColumns and
 * llenaPanel. After that the focused record fills the form through RefreshData, and a save sends
 * the form to the database and then patches or reloads the grid. These paths share bEditing: while
 * it is true, a change of focus does not refill the form.
 */
#include "employees/Catalogo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "platform/widgets/TextBox.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"

namespace velora::employees {
namespace {

const QString kVelora = QStringLiteral("Velora");

void error(QWidget* parent, const QString& texto, const QString& caption) {
  ui::messageBox(texto, caption.isEmpty() ? kVelora : caption, ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                 parent);
}

}  // namespace

// The alias serves as both the field and the caption of its column, so the columns follow the
// order of the select.
void ColumnasDeAlias(grid::Grid& grid, const Filas& filas) {
  std::vector<grid::GridColumn> columns;
  for (const QString& campo : filas.campos) columns.push_back({campo, campo});
  grid.setColumns(std::move(columns));
  grid.setUserSortAndFilter(true);
}

// The row comes back without a parent: the caller must add it to a layout, which then owns it.
// Spare width goes to the label, as the edit stops at 110 pixels.
QHBoxLayout* FilaDeClave(QWidget* parent, ui::IntegerEdit** edit, const char* editName, QLabel** label,
                         const char* labelName) {
  *edit = new ui::IntegerEdit(parent);
  (*edit)->setObjectName(QString::fromLatin1(editName));
  (*edit)->setMaximumWidth(110);
  *label = new QLabel(parent);
  (*label)->setObjectName(QString::fromLatin1(labelName));
  (*label)->setMinimumWidth(60);
  auto* row = new QHBoxLayout;
  row->addWidget(*edit);
  row->addWidget(*label, 1);
  return row;
}

// Does nothing while there is no main window, so callers need not test for one.
void EstadoPanel0(const QString& texto) {
  if (frmMainVelora) frmMainVelora->setStatusPanelText(0, texto);
}

// Both arguments are kept as references, so they must outlive the window; a temporary would leave
// tabla_ and texts_ dangling.
CatalogueWindow::CatalogueWindow(const TablaCatalogo& tabla, const CatalogueTexts& texts, QWidget* parent)
    : QWidget(parent), tabla_(tabla), texts_(texts) {
  // Closing deletes the object, so it must be created with new, and a pointer kept elsewhere is
  // invalid afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(texts_.caption);

  // Left: the grid and its exports.
  auto* left = new QWidget(this);
  cxGrid = new grid::Grid(left);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  btnExcel = Boton(left, "btnExcel", QStringLiteral("Exporta Excel"), QStyle::SP_FileDialogDetailedView,
                   QStringLiteral("Excel"));
  btnXML = Boton(left, "btnXML", QStringLiteral("Exporta XLM"), QStyle::SP_FileDialogContentsView,
                 QStringLiteral("XML"));
  btnTXT = Boton(left, "btnTXT", QStringLiteral("Exporta TXT"), QStyle::SP_FileIcon, QStringLiteral("TXT"));
  btnHTML = Boton(left, "btnHTML", QStringLiteral("Exporta HTML"), QStyle::SP_DirLinkIcon, QStringLiteral("HTML"));
  auto* exports = new ui::TopBar(left);
  exports->setObjectName(QStringLiteral("barraExportar"));
  for (QToolButton* b : {btnExcel, btnXML, btnTXT, btnHTML}) exports->addCommand(b);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(cxGrid, 1);
  leftLayout->addWidget(exports);

  // Right: the edit panel.
  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("pnlEdicion"));
  btnNuevo = Boton(right, "btnNuevo", QStringLiteral("Nuevo"), QStyle::SP_FileDialogNewFolder);
  btnGuardar = Boton(right, "btnGuardar", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton);
  btnSuprimir = Boton(right, "btnSuprimir", QStringLiteral("Suprimir"), QStyle::SP_TrashIcon);
  auto* buttons = new ui::TopBar(right);
  for (QToolButton* b : {btnNuevo, btnGuardar, btnSuprimir}) buttons->addCommand(b);
  // Created in the order Tab walks them.
  QHBoxLayout* clave = FilaDeClave(right, &edClave, "edClave", &lblClave, "lblClave");
  // The lengths the tables are made with, until the catalogue of the
  // database gives the ones it really has.
  edDescripcion = new ui::TextBox(tabla_.tabla, tabla_.columnas.value(0), right);
  edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
  edDescripcion->setMaxLength(100);
  // value(1) gives an empty name when the table lists a single column, where an index would be out
  // of range.
  edDescripcionCorta = new ui::TextBox(tabla_.tabla, tabla_.columnas.value(1), right);
  edDescripcionCorta->setObjectName(QStringLiteral("edDescripcionCorta"));
  edDescripcionCorta->setMaxLength(50);
  formulario = new QFormLayout;
  formulario->addRow(QStringLiteral("Clave: "), clave);
  formulario->addRow(QStringLiteral("Descripción: "), edDescripcion);
  formulario->addRow(QStringLiteral("Desc. Corta: "), edDescripcionCorta);
  panel = new QVBoxLayout(right);
  panel->addWidget(buttons);
  panel->addLayout(formulario);

  // The panel scrolls rather than push the grid's buttons out of a small tab.
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(right);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  splitter = new QSplitter(Qt::Horizontal, this);
  // Neither the list nor the panel can be dragged away to nothing.
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(left);
  splitter->addWidget(scroll);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(splitter);

  connect(btnNuevo, &QToolButton::clicked, this, velora::ui::atSlot(this, &CatalogueWindow::btnNuevoClick));
  connect(btnGuardar, &QToolButton::clicked, this, velora::ui::atSlot(this, &CatalogueWindow::btnGuardarClick));
  connect(btnSuprimir, &QToolButton::clicked, this, velora::ui::atSlot(this, &CatalogueWindow::btnSuprimirClick));
  connect(btnExcel, &QToolButton::clicked, this, velora::ui::atSlot(this, &CatalogueWindow::btnExcelClick));
  connect(btnXML, &QToolButton::clicked, this, velora::ui::atSlot(this, &CatalogueWindow::btnXMLClick));
  connect(btnTXT, &QToolButton::clicked, this, velora::ui::atSlot(this, &CatalogueWindow::btnTXTClick));
  connect(btnHTML, &QToolButton::clicked, this, velora::ui::atSlot(this, &CatalogueWindow::btnHTMLClick));
  connect(edClave, &QLineEdit::returnPressed, this, velora::ui::atSlot(this, [this] {
    if (noEncontrado.isEmpty()) {
      BuscaReg(edClave->value());
      return;
    }
    // Cleared before the search, so that a hit does not leave an earlier "not found" text
    // standing.
    EstadoPanel0(QString());
    if (!BuscaReg(edClave->value())) EstadoPanel0(noEncontrado);
  }));
  // This signal is how a click in the grid, or a search by BuscaReg, reaches the form. Code that
  // raises bEditing has to bring the form up to date itself.
  connect(cxGrid, &grid::Grid::focusedRecordChanged, this, velora::ui::atSlot(this, [this] {
    if (!bEditing) RefreshData();
  }));
}

void CatalogueWindow::Inicia() {
  // An empty table leaves these values standing, since RefreshData then returns early. Key 0 with
  // an empty label makes claveActual give 0, which "Guardar" and "Suprimir" answer with their
  // no-key texts.
  edClave->setValue(0);
  lblClave->clear();
  edDescripcion->clear();
  bEditing = true;
  try {
    if (frmMainVelora && frmMainVelora->ConnectDB()) {
      ui::applyColumnLengths(this, db());
      if (!OpenData()) RegistraEvento(contextoApertura, texts_.openFailed);
    }
  } catch (const std::exception& e) {
    // A read behind the panel failed (see TraeDatosDepartamento): shown, and
    // the window opens all the same.
    ui::showUnhandledError(e);
  }
  bEditing = false;
}

QSqlDatabase CatalogueWindow::db() const { return ConexionPrincipal(); }

// The rows are read in full before the grid is touched, so a failed read leaves both the grid and
// the form as they were.
bool CatalogueWindow::OpenData() {
  Filas filas;
  if (!LeeCatalogo(db(), tabla_, &filas)) return false;
  // Loading moves the focus; the panel is filled once, below.
  const bool editing = bEditing;
  bEditing = true;
  grid::GridModel& model = cxGrid->model();
  model.setFields(filas.campos);
  std::vector<grid::GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  // The values are moved out here. From this line on only filas.campos can be relied on, also
  // inside setGridColumns.
  for (QVariantList& fila : filas.filas) rows.push_back({std::move(fila), {}, {}});
  model.setRows(std::move(rows));
  setGridColumns(filas);
  cxGrid->fitColumnsToContents();
  if (model.count() > 0) cxGrid->setFocusedRecord(0);
  // Put back to its earlier value rather than to false: Inicia calls this with the flag already
  // raised and lowers it itself.
  bEditing = editing;
  RefreshData();
  return true;
}

void CatalogueWindow::RefreshData() {
  const grid::GridModel& model = cxGrid->model();
  int record = cxGrid->focusedRecord();
  if (record < 0) {
    // With no rows the form keeps what it shows; it is not cleared here.
    if (model.count() == 0) return;
    record = 0;
  }
  // Fields 0, 1 and 2 are read by position, so the catalogue's select must begin with the key, the
  // description and the short description, in that order.
  const int clave = model.value(record, 0).toInt();
  edClave->setValue(clave);
  // A set label ties the form to this stored row: claveActual then ignores whatever is typed in
  // the key edit until the label is cleared.
  lblClave->setText(QString::number(clave));
  edDescripcion->setText(model.value(record, 1).toString());
  edDescripcionCorta->setText(model.value(record, 2).toString());
  llenaPanel(record);
}

// Gives an index into the model, which is not the row on screen once the user has sorted. With
// duplicate keys the first one loaded wins.
int CatalogueWindow::recordOf(int clave) const {
  const grid::GridModel& model = cxGrid->model();
  for (int r = 0; r < model.count(); ++r)
    if (model.value(r, 0).toInt() == clave) return r;
  return -1;
}

bool CatalogueWindow::BuscaReg(int clave) {
  // Records in load order; the view shows the found one wherever the user's
  // sort put it. One hidden by a filter counts as not found.
  const int record = recordOf(clave);
  if (record < 0 || cxGrid->viewRowOf(record) < 0) return false;
  // The form is not filled here but by the focus-change signal, and so only while bEditing is
  // false.
  cxGrid->setFocusedRecord(record);
  return true;
}

void CatalogueWindow::Nuevo() {
  // Only the form changes; the grid keeps its focus on the old record. If the largest key is 12
  // the edit gets 13, and with the label cleared below claveActual gives 13, or whatever the user
  // types over it.
  edClave->setValue(proposeKey());
  lblClave->clear();
  edDescripcion->clear();
  edDescripcionCorta->clear();
  limpiaPanel();
  edDescripcion->setFocus();
}

// With label "5" and 9 in the key edit the result is 5. An empty label fails the conversion and
// "0" is passed over, so in both cases the result is 9.
int CatalogueWindow::claveActual() const {
  bool ok = false;
  const int label = lblClave->text().trimmed().toInt(&ok);
  return ok && label != 0 ? label : edClave->value();
}

void CatalogueWindow::informa(const QString& texto) {
  ui::messageBox(texto, captionCajas, ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
}

int CatalogueWindow::proposeKey() { return MaxClave(db(), tabla_); }
bool CatalogueWindow::keyExists(int clave) { return ExisteClave(db(), tabla_, clave); }
bool CatalogueWindow::insertRow(int clave) { return InsertaFila(db(), tabla_, clave, valoresPanel()); }
bool CatalogueWindow::updateRow(int clave) { return ModificaFila(db(), tabla_, clave, valoresPanel()); }
bool CatalogueWindow::deleteRow(int clave) { return SuprimeFila(db(), tabla_, clave); }

// Reads the panel again, so it must be called while the form still holds the refused values. Names
// and values are paired by position, up to the end of the shorter list.
QString CatalogueWindow::causaDelRechazo() const {
  QVariantMap fila;
  const QVariantList valores = valoresPanel();
  for (int i = 0; i < tabla_.columnas.size() && i < valores.size(); ++i) fila.insert(tabla_.columnas[i], valores[i]);
  const QString causa = ui::tooLongCause(db(), tabla_.tabla, fila, this);
  return causa.isEmpty() ? causa : QStringLiteral("\n\nCausa: ") + causa;
}

void CatalogueWindow::btnNuevoClick() {
  Nuevo();
  EstadoPanel0(QStringLiteral("Editando nuevo registro"));
}

// Whether the key is in the table decides between insert and update, not how the form was filled:
// if the user presses "Nuevo" and types 5 over the proposed 13, an existing row 5 is updated.
void CatalogueWindow::btnGuardarClick() {
  if (!revisaPanel()) return;
  // Taken once and kept: OpenData refills the form from the first record, after which claveActual
  // would give that record's key.
  const int clave = claveActual();
  // Cleared before the checks below, so that a refused save does not stand beside the success text
  // of an earlier one.
  EstadoPanel0(QString());
  if (clave == 0) return informa(texts_.noKey);
  if (edDescripcion->text().trimmed().isEmpty()) return informa(QStringLiteral("Falta la descripción"));
  if (!keyExists(clave)) {
    // A failed proposal leaves -1 in the key edit; no new row goes under a
    // key below 1 (rows already stored under one still update and delete).
    if (clave < 1) return informa(texts_.noKey);
    if (!insertRow(clave)) return error(this, texts_.insertFailed + causaDelRechazo(), captionCajas);
    OpenData();
    // OpenData has just focused the first record; this moves on to the new row, unless the user's
    // filter hides it.
    BuscaReg(clave);
    EstadoPanel0(QStringLiteral("Se actualizarón los datos"));
    return;
  }
  if (!updateRow(clave)) return error(this, texts_.updateFailed + causaDelRechazo(), captionCajas);
  // The saved row changes in place: the record of that key, which after
  // "Nuevo" need not be the focused one.
  const int record = recordOf(clave);
  if (record < 0) {
    // Stored by another window meanwhile: the list is reloaded.
    OpenData();
    BuscaReg(clave);
  } else {
    // The form already holds what was saved, so moving the focus below must not reload it.
    bEditing = true;
    const QVariantList valores = valoresGrid(clave);
    // Value i goes to field i, so valoresGrid must follow the order of the grid's select. Fields
    // past the end of its list keep their old values.
    for (int i = 0; i < valores.size(); ++i) cxGrid->model().setValue(record, i, valores[i]);
    cxGrid->setFocusedRecord(record);
    // The raised flag keeps RefreshData from setting the label, so it is set here. A key typed
    // after "Nuevo" thus becomes that of a loaded row.
    lblClave->setText(QString::number(clave));
    bEditing = false;
  }
  EstadoPanel0(QStringLiteral("Se actualizarón los datos"));
}

void CatalogueWindow::btnSuprimirClick() {
  if (!revisaSuprimir()) return;
  const int clave = claveActual();
  if (clave == 0) return informa(texts_.deleteNoKey);
  // Tested before the question, so that the user is not asked to confirm the deletion of a row
  // that is already gone.
  if (!keyExists(clave)) return informa(texts_.deleteGone);
  if (!ui::askYesNo(QStringLiteral("¿Desea suprimir este registro de la DB?"), captionCajas, ui::Icon::Question, this))
    return;
  if (!deleteRow(clave))
    return error(this, texts_.deleteFailed,
                 texts_.deleteFailedCaption.isEmpty() ? captionCajas : texts_.deleteFailedCaption);
  // The record of the deleted key leaves the grid, whichever is focused.
  bEditing = true;
  cxGrid->model().removeRow(recordOf(clave));
  bEditing = false;
  EstadoPanel0(texts_.deleted);
  // Focus changes during the removal were ignored, so the form is refilled here from the record
  // now focused, or from the first when none is.
  RefreshData();
}

// The four exports get the loaded grid, not a new read, so rows stored elsewhere since the last
// load are missing from them.
void CatalogueWindow::btnExcelClick() { ExportaExcel(*cxGrid, texts_.exportTitle); }
void CatalogueWindow::btnXMLClick() { ExportaXML(*cxGrid, texts_.exportTitle); }
void CatalogueWindow::btnTXTClick() { ExportaTXT(*cxGrid, texts_.exportTitle); }
void CatalogueWindow::btnHTMLClick() { ExportaHTML(*cxGrid, texts_.exportTitle); }

}  // namespace velora::employees
