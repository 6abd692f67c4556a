#pragma once
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "platform/Openers.h"
#include "platform/grid/Grid.h"

class QAction;

// The editing grids of the personnel file: a fixed number of numbered rows
// in memory (a row is "empty" until filled, and only filled rows are
// stored), their cell editors, the row context menu "Suprimir" and the list a
// pick list writes into.
namespace velora::employees {

// Cell editors of the personnel-file grids. Each shows its values as the
// grid should and writes what the user edits back in the value's own kind.
class DelegadoExpediente : public QStyledItemDelegate {
  Q_OBJECT
 public:
  enum class Tipo {
    Texto,        // free text, at most `longitud` characters
    Sugerencias,  // free text with a drop-down of suggestions
    ListaFija,    // one of the items (its text is stored)
    Ano,          // a year
    Porcentaje,   // "80 %": a whole percentage
    Fecha,        // "dd/MM/yyyy"; 30/12/1899 or none shows empty
    Dinero,       // "$1,234.50"
  };
  DelegadoExpediente(Tipo tipo, QObject* parent, int longitud = 0, QStringList items = {});

  Tipo tipo() const { return tipo_; }
  // The text a cell shows.
  QString texto(const QVariant& valor) const;

  QString displayText(const QVariant& value, const QLocale& locale) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  Tipo tipo_;
  int longitud_;
  QStringList items_;
};

// A date left empty: 30 December 1899 (stored so, shown empty).
bool EsFechaVacia(const QVariant& valor);

// One column of an editing grid.
struct ColumnaEdicion {
  ColumnaEdicion(QString campo, QString caption = {}, int ancho = 80,
                 DelegadoExpediente::Tipo tipo = DelegadoExpediente::Tipo::Texto, int longitud = 0,
                 QStringList items = {}, bool editable = true, bool boton = false)
      : campo(std::move(campo)),
        caption(std::move(caption)),
        ancho(ancho),
        tipo(tipo),
        longitud(longitud),
        items(std::move(items)),
        editable(editable),
        boton(boton) {}
  // A text column limited to its table column's length.
  static ColumnaEdicion Texto(const char* tabla, const char* campo, const char* caption, int ancho,
                              DelegadoExpediente::Tipo tipo = DelegadoExpediente::Tipo::Texto,
                              const QStringList& items = {});
  QString campo;
  QString caption;  // empty: a hidden field
  int ancho;
  DelegadoExpediente::Tipo tipo;
  int longitud;  // texts: the column's length
  QStringList items;
  bool editable;
  bool boton;  // the "Sel." ellipsis button of a pick list
};

// An editing grid of `filas` rows numbered 1.. in its field ID, with its
// delegates, and a "Suprimir" row action that empties the focused row: its
// fields take the values `vacia` gives (made anew each time: "Suprimir" may
// put today's date). The grid owns everything it gets.
class GridExpediente : public grid::Grid {
  Q_OBJECT
 public:
  GridExpediente(const QString& nombre, std::vector<ColumnaEdicion> columnas, int filas, QVariantMap inicial,
                 std::function<QVariantMap()> vacia, QWidget* parent = nullptr);

  // Rebuilds the rows: `filas` rows, ID 1.., the other fields as `inicial`
  // gives them (empty when it names none).
  void CreaColumnas();
  // Empties the focused row (the "Suprimir" of its context menu).
  void Suprime();
  QAction* actSuprimir;

  int filas() const { return filas_; }
  // Copies stored rows (their values by field) into rows 1, 2, ...; rows
  // beyond the grid's are dropped.
  void Llena(const QStringList& campos, const std::vector<QVariantList>& valores);
  QVariant valor(int fila, const QString& campo) const { return model().value(fila, campo); }
  QString texto(int fila, const QString& campo) const { return valor(fila, campo).toString(); }
  // The rows that count as filled as a list stores them: ID (the row's
  // position), ClaveEmpleado and the columns given. An empty value is
  // stored as its column's empty value: no text, 0 (numbers, years, keys),
  // 30 December 1899 (dates).
  std::vector<QVariantMap> FilasParaGuardar(int clave, const QStringList& columnas,
                                            const std::function<bool(int fila)>& cuenta) const;

 private:
  std::vector<ColumnaEdicion> columnas_;
  int filas_;
  QVariantMap inicial_;
  std::function<QVariantMap()> vacia_;
};

// The in-memory list of an editing grid as the pick lists see it: its
// current row is the grid's focused row.
class ListaDeGrid : public CurrentRowList {
 public:
  explicit ListaDeGrid(grid::Grid* grid) : grid_(grid) {}
  void PostCurrentRow(const Fields& fields) override;

 private:
  grid::Grid* grid_;
};

}  // namespace velora::employees
