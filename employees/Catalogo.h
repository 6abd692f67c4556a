#pragma once
#include <QWidget>

#include "employees/CatalogoDatos.h"

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace velora::grid {
class Grid;
}
namespace velora::ui {
class IntegerEdit;
}

namespace velora::employees {

// The texts a catalogue window shows; all message boxes have the caption
// "Velora" unless deleteFailedCaption says otherwise.
struct CatalogueTexts {
  QString caption;        // the window's, "Puestos"
  QString exportTitle;    // "Velora Puestos"
  QString openFailed;     // logged (context "Velora") when the list cannot be read at creation
  QString noKey;          // "Guardar" without a key
  QString insertFailed;
  QString updateFailed;
  QString deleteNoKey;    // "Suprimir" without a key
  QString deleteGone;     // "Suprimir" of a key no row has
  QString deleteFailed;
  QString deleteFailedCaption;
  QString deleted;        // status after a delete
};

// The catalogue pattern the department, position, branch and cost-centre
// windows share: a read-only grid on the left with the four exports below
// it, and on the right the edit panel with "Nuevo", "Guardar" and
// "Suprimir", the key edit (a typed or proposed key) with the key label over
// it (the key of the row loaded from the table, which wins when set), the
// description and the short description. The grid holds its own copy of the
// rows; results go to the first panel of the main window's status bar.
class CatalogueWindow : public QWidget {
  Q_OBJECT
 public:
  grid::Grid* cxGrid;
  QToolButton* btnExcel;
  QToolButton* btnXML;
  QToolButton* btnTXT;
  QToolButton* btnHTML;
  QToolButton* btnNuevo;
  QToolButton* btnGuardar;
  QToolButton* btnSuprimir;
  ui::IntegerEdit* edClave;
  QLabel* lblClave;
  QLineEdit* edDescripcion;
  QLineEdit* edDescripcionCorta;

  // True while the window changes the grid itself: moving the focus then
  // does not reload the edit panel.
  bool bEditing = false;

  const TablaCatalogo& tabla() const { return tabla_; }
  const CatalogueTexts& texts() const { return texts_; }

  // (Re)loads the grid from the table, focuses its first record and fills
  // the panel from it; false after logging a failure.
  bool OpenData();
  // Fills the edit panel from the focused record (the first when none is).
  void RefreshData();
  // Focuses the record of the key; false when no record shown has it.
  bool BuscaReg(int clave);
  // Clears the panel for a new row and proposes its key.
  void Nuevo();

  void btnNuevoClick();
  void btnGuardarClick();
  void btnSuprimirClick();
  void btnExcelClick();
  void btnXMLClick();
  void btnTXTClick();
  void btnHTMLClick();

  // The key "Guardar" and "Suprimir" act on: the key label's, else the key edit's.
  int claveActual() const;

 protected:
  CatalogueWindow(const TablaCatalogo& tabla, const CatalogueTexts& texts, QWidget* parent);
  // Creation, once the member's own widgets exist: the connection, then the
  // list.
  void Inicia();

  // The member's parts.
  // The grid's columns for the rows just read.
  virtual void setGridColumns(const Filas& filas) = 0;
  // The table's other columns (in tabla().columnas order) from the panel.
  virtual QVariantList valoresPanel() const = 0;
  // The grid columns a save writes in place, from the first on.
  virtual QVariantList valoresGrid(int clave) const = 0;
  // RefreshData's part beyond key and descriptions.
  virtual void llenaPanel(int record) { Q_UNUSED(record) }
  // Nuevo's part beyond key and descriptions.
  virtual void limpiaPanel() {}
  // The member's own checks, made first by "Guardar": false (after its
  // message) stops the save.
  virtual bool revisaPanel() { return true; }
  // Likewise for "Suprimir".
  virtual bool revisaSuprimir() { return true; }

  // The guarded routines behind the member's Max…, Existe…, Insert…,
  // Update… and Delete….
  int proposeKey();
  bool keyExists(int clave);
  bool insertRow(int clave);
  bool updateRow(int clave);
  // Why the database refused the panel's values, when a text is too long for
  // its column ("\n\nCausa: el campo ..."); empty otherwise.
  QString causaDelRechazo() const;
  bool deleteRow(int clave);

  // An information box under captionCajas.
  void informa(const QString& texto);

  QSqlDatabase db() const;
  // The record of the grid that holds the key, or -1.
  int recordOf(int clave) const;

  // What a member may change before Inicia(): the caption of its message
  // boxes, the context of the line logged when the list cannot be read at
  // creation, and the status shown when Enter in the key edit finds no row
  // (empty: nothing is said, and the status is left as it was).
  QString captionCajas = QStringLiteral("Velora");
  QString contextoApertura = QStringLiteral("Velora");
  QString noEncontrado;

  QSplitter* splitter;
  QFormLayout* formulario;  // "Clave: ", "Descripción: ", "Desc. Corta: ", then the member's
  QVBoxLayout* panel;       // the buttons, the form, then the member's groups

 private:
  const TablaCatalogo& tabla_;
  const CatalogueTexts& texts_;
};

// The columns of a catalogue whose statement names them: one per field,
// captioned by its alias, rebuilt at every load (so the user's widths, sort
// and filter start again), which the user may sort and filter.
void ColumnasDeAlias(grid::Grid& grid, const Filas& filas);

// A key edit with its key label beside it (and room for buttons after them).
QHBoxLayout* FilaDeClave(QWidget* parent, ui::IntegerEdit** edit, const char* editName, QLabel** label,
                         const char* labelName);

// Writes a text into the first panel of the main window's status bar.
void EstadoPanel0(const QString& texto);

}  // namespace velora::employees
