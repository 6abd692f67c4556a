#pragma once
#include <QPixmap>
#include <QSqlDatabase>
#include <QString>
#include <QStyle>
#include <optional>

#include "employees/EmpleadosDatos.h"

#include <QStringList>
#include <functional>
#include <initializer_list>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QImage;
class QLabel;
class QLineEdit;
class QObject;
class QToolButton;
class QWidget;

namespace velora::ui {
class IntegerEdit;
}

// Controls and messages the employee windows share.
namespace velora::employees {

// A tool button with a hint and a standard picture, and its text beside the
// picture when one is given.
QToolButton* Boton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                   const QString& text = {});

// A fixed list of texts, on its first item.
QComboBox* Lista(QWidget* parent, const char* name, const QStringList& items);
// Sets a list to a stored position. A position the list has no item for
// (imports store codes of their own) shows no item, and PosicionDe gives it
// back, so a save does not overwrite it.
void MuestraPosicion(QComboBox* lista, int posicion);
// The position to store: the chosen item's, or the stored one the list could
// not show.
int PosicionDe(const QComboBox* lista);
// The items of the payroll-type list (also the lateness period's), the
// contract-type list and the labour-relation list, in the order of their
// stored positions.
const QStringList& ItemsTipoNomina();
const QStringList& ItemsTipoContrato();
const QStringList& ItemsTipoRelacion();
// A salary edit: currency, two decimals.
QDoubleSpinBox* EditSalario(QWidget* parent, const char* name);
// A text box for a column of a table, added to a form under its caption; its
// object name is "ed" + the column. It takes no more than the column holds
// once the window applies the column lengths (ui::applyColumnLengths).
QLineEdit* FilaTexto(QFormLayout* form, const char* caption, const QString& tabla, const char* columna);

// A search box of the finders: the user picks from its list or types; its
// list is a model of texts, and typing offers the items that contain what was
// typed.
QComboBox* CajaDeBusqueda(QWidget* parent, const char* name);
// Replaces the box's list and empties its text.
void LlenaCaja(QComboBox* box, const QStringList& items);
// Shows a text in the box, as its item when the list has it.
void MuestraEnCaja(QComboBox* box, const QString& texto);
// Each box searches when the user picks an item from its list or presses
// Enter in it.
void BuscaDesdeCajas(QObject* contexto, std::initializer_list<QComboBox*> cajas,
                     const std::function<void(QComboBox*)>& busca);

// Puts a dialog in the middle of the main window (where there is one).
void CentraEnVentanaPrincipal(QWidget& window);

// A catalogue a record refers to, as the employee windows show it: the key
// edit in which the user types a key (Enter looks it up), the pick button,
// the assigned key (set only by a found lookup or a pick) and the
// description.
struct LineaCatalogo {
  ui::IntegerEdit* edClave = nullptr;
  QToolButton* btnSeleccionar = nullptr;
  QLabel* lblClave = nullptr;
  QLabel* lblDescripcion = nullptr;
  QHBoxLayout* fila = nullptr;  // the four side by side

  // The assigned key: the label's whole number, 0 when empty.
  int clave() const;
  void limpia() const;  // assigned key and description emptied
};
// `nombre` completes the object names: edClave<nombre>, btnSeleccionar<nombre>,
// lblClave<nombre>, lbl<nombre>.
LineaCatalogo CreaLineaCatalogo(QWidget* parent, const QString& nombre, const QString& hint);
// Enter in the line's key edit runs the lookup with its whole number.
void AlEnter(const LineaCatalogo& linea, QObject* contexto, std::function<void(int)> trae);

// How a window looks a key up in a catalogue line.
struct BusquedaCatalogo {
  Catalogo catalogo;
  QString noRegistrada;  // the message's start: "La clave de departamento "
  QString prefijo;       // before the description ("", " ", "  ")
  bool ceroEsError;      // key 0: "La clave no puede ser cero"; else the line is emptied
  bool limpiaClave;      // a key not found empties the assigned key too
};
// Key 0 as the search says; otherwise reads the row (a database error
// throws, the line unchanged) and shows it: found, the key edit and the
// assigned key take the key and the description shows; not found, the
// description is emptied (and the assigned key when the search says so) and
// a plain message says "... <key> no ha sido registrada". True when found.
bool TraeDeCatalogo(QWidget* parent, QSqlDatabase db, const LineaCatalogo& linea, const BusquedaCatalogo& busqueda,
                    int clave);
// The showing part alone, for a row read beforehand.
bool MuestraDeCatalogo(QWidget* parent, const LineaCatalogo& linea, const BusquedaCatalogo& busqueda, int clave,
                       const std::optional<FilaCatalogo>& fila);

// The whole number a label shows (leading blanks ignored), 0 when none.
int EnteroDe(const QLabel* label);

// Message boxes captioned "Velora": information (missing input), error
// (failed writes).
void Informa(QWidget* parent, const QString& texto);
void MuestraError(QWidget* parent, const QString& texto);

// The picture that stands in for a missing employee photo, and a label that
// shows it until a photo comes.
QPixmap FotoFondo();
QLabel* CreaFoto(QWidget* parent);
// Shows the photo in the label, fitted, or the background when it is null.
void MuestraFoto(QLabel* label, const QImage& foto);

}  // namespace velora::employees
