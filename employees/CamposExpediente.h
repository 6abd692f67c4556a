#pragma once
#include <QString>
#include <QVariant>
#include <vector>

#include "employees/CatalogoDatos.h"

class QLineEdit;
class QWidget;

// The editors of a one-row section of the personnel file, bound to their
// columns: each kind of editor shows a stored value and gives the value to
// store the same way everywhere.
//   check box   1 checked, 0 not (a stored value other than 1 shows unchecked)
//   list        the item's position (a position without an item is kept)
//   text        as typed
//   whole/decimal number, time of day (on 30 December 1899)
namespace velora::employees {

struct Campo {
  QString columna;
  QWidget* editor;
};

QVariant ValorDeEditor(const QWidget* editor);
void MuestraEnEditor(QWidget* editor, const QVariant& valor);

// The text box of a column ("ed" + column); once its window applies the
// column lengths it takes no more characters than the column holds.
QLineEdit* EditorDeTexto(QWidget* parent, const QString& tabla, const QString& columna, int anchoMinimo);

// A field of the first row of a read, by name (without regard to case);
// null when there is none.
QVariant ValorDeFila(const Filas& filas, const QString& campo);

}  // namespace velora::employees
