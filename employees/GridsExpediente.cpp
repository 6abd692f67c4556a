/*
 * Builds the editing grids of the personnel file and the editors their cells use. GridExpediente
 * turns its ColumnaEdicion list into model fields, view columns and delegates, then fills a fixed
 * number of rows from the initial values. Llena copies stored rows over them, the user edits
 * through DelegadoExpediente, and FilasParaGuardar turns the rows the caller counts as filled into
 * maps ready to store. A cell without a value travels as a null QVariant and only becomes a
 * concrete empty value on that last step. ListaDeGrid writes a pick into the focused row of the
 * same model.
 */
#include "employees/GridsExpediente.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>

#include "core/MainVelora.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextBox.h"

namespace velora::employees {
namespace {

using Tipo = DelegadoExpediente::Tipo;

const QDate kFechaVacia(1899, 12, 30);

// Fixed to Mexican Spanish so that amounts look the same whatever the system's regional settings
// are; built once, on first use.
const QLocale& mexico() {
  static const QLocale l(QLocale::Spanish, QLocale::Mexico);
  return l;
}

}  // namespace

// Dates before the empty date count as empty too, as does a value that does not convert to a date:
// 30/12/1899 and 01/01/1800 are empty, 31/12/1899 is a real date.
bool EsFechaVacia(const QVariant& valor) {
  if (valor.isNull() || !valor.isValid()) return true;
  const QDate d = valor.toDateTime().date();
  return !d.isValid() || d <= kFechaVacia;
}

DelegadoExpediente::DelegadoExpediente(Tipo tipo, QObject* parent, int longitud, QStringList items)
    : QStyledItemDelegate(parent), tipo_(tipo), longitud_(longitud), items_(std::move(items)) {}

// A null value shows blank rather than as zero. Otherwise 1234.5 as Dinero gives "$1,234.50" and
// 79.6 as Porcentaje gives "80 %"; the rounding touches only the text, not the stored value. A
// year goes through QString::number so that 2024 gets no thousands separator.
QString DelegadoExpediente::texto(const QVariant& valor) const {
  if (valor.isNull() || !valor.isValid()) return {};
  switch (tipo_) {
    case Tipo::Ano: return QString::number(valor.toInt());
    case Tipo::Porcentaje: return mexico().toString(qRound64(valor.toDouble())) + QStringLiteral(" %");
    case Tipo::Fecha: return EsFechaVacia(valor) ? QString() : valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    case Tipo::Dinero: return QStringLiteral("$") + mexico().toString(valor.toDouble(), 'f', 2);
    default: return valor.toString();
  }
}

// The view's locale is set aside, because texto() also serves the grid's displayText callbacks and
// both must give the same text.
QString DelegadoExpediente::displayText(const QVariant& value, const QLocale& locale) const {
  Q_UNUSED(locale)
  return texto(value);
}

QWidget* DelegadoExpediente::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  Q_UNUSED(option) Q_UNUSED(index)
  switch (tipo_) {
    case Tipo::Texto: {
      auto* e = new QLineEdit(parent);
      if (longitud_ > 0) e->setMaxLength(longitud_);
      return e;
    }
    case Tipo::Sugerencias:
    case Tipo::ListaFija: {
      auto* c = new QComboBox(parent);
      c->addItems(items_);
      if (tipo_ == Tipo::Sugerencias) {
        // The order matters: a combo box has no line edit until it is editable, so lineEdit()
        // below would be null before this call.
        c->setEditable(true);
        // Text typed and confirmed with Enter goes to the cell but is not added to the
        // suggestions.
        c->setInsertPolicy(QComboBox::NoInsert);
        if (longitud_ > 0) c->lineEdit()->setMaxLength(longitud_);
      }
      return c;
    }
    case Tipo::Ano: {
      auto* s = new QSpinBox(parent);
      // Without a range of its own a spin box stops at 99, and setValue would cut a year such as
      // 2024 down to that.
      s->setRange(0, 9999);
      return s;
    }
    case Tipo::Porcentaje:
    case Tipo::Dinero: {
      auto* s = new QDoubleSpinBox(parent);
      s->setDecimals(2);
      s->setRange(-1e12, 1e12);
      if (tipo_ == Tipo::Porcentaje) s->setSuffix(QStringLiteral(" %"));
      else s->setPrefix(QStringLiteral("$"));
      s->setLocale(mexico());
      return s;
    }
    case Tipo::Fecha: {
      // The programs' date box; erased, the cell is left without a date.
      auto* d = new ui::DateEdit(parent);
      d->setEmptyAllowed(true);
      // Lifts any limit on the width so that the box can fill a wide cell.
      d->setMaximumWidth(QWIDGETSIZE_MAX);
      return d;
    }
  }
  return nullptr;
}

// The editor's class, not tipo_, decides how it is loaded, so an editor added to createEditor
// needs a matching branch here and in setModelData.
void DelegadoExpediente::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QVariant v = index.data(Qt::EditRole);
  if (auto* d = qobject_cast<ui::DateEdit*>(editor)) {
    d->setDate(EsFechaVacia(v) ? QDate() : v.toDateTime().date());
    return d->selectAll();
  }
  // A key typed to open the cell replaces what it held.
  if (auto* e = qobject_cast<QLineEdit*>(editor)) {
    e->setText(v.toString());
    return e->selectAll();
  }
  if (auto* c = qobject_cast<QComboBox*>(editor)) {
    // A fixed list can only select: findText gives -1 for a text that is not among the items, and
    // the box then shows no selection.
    if (!c->isEditable()) return c->setCurrentIndex(c->findText(v.toString()));
    c->setEditText(v.toString());
    return c->lineEdit()->selectAll();
  }
  if (auto* s = qobject_cast<QSpinBox*>(editor)) {
    s->setValue(v.toInt());
    return s->selectAll();
  }
  if (auto* s = qobject_cast<QDoubleSpinBox*>(editor)) {
    s->setValue(v.toDouble());
    return s->selectAll();
  }
}

void DelegadoExpediente::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* d = qobject_cast<ui::DateEdit*>(editor)) {
    // What was typed last counts, or the date the cell had when it is refused.
    d->commitText();
    // An erased date is written as a null value; FilasParaGuardar turns it into 30/12/1899 when
    // the row is stored.
    if (d->date().isNull()) return void(model->setData(index, QVariant()));
    // The time of day a date had stays.
    const QDateTime antes = index.data(Qt::EditRole).toDateTime();
    // A cell holding 05/03/2020 14:30 and changed to the 6th becomes 06/03/2020 14:30; a cell that
    // had no date gets midnight.
    return void(model->setData(index, QDateTime(d->date(), antes.isValid() ? antes.time() : QTime(0, 0))));
  }
  if (auto* e = qobject_cast<QLineEdit*>(editor)) return void(model->setData(index, e->text()));
  if (auto* c = qobject_cast<QComboBox*>(editor)) return void(model->setData(index, c->currentText()));
  if (auto* s = qobject_cast<QSpinBox*>(editor)) return void(model->setData(index, s->value()));
  if (auto* s = qobject_cast<QDoubleSpinBox*>(editor)) return void(model->setData(index, s->value()));
}

ColumnaEdicion ColumnaEdicion::Texto(const char* tabla, const char* campo, const char* caption, int ancho,
                                     DelegadoExpediente::Tipo tipo, const QStringList& items) {
  // The column's length from the database's catalogue (none when it cannot
  // be read: the save then says what was too long).
  const auto longitudes = ui::columnLengths(ConexionPrincipal(), QString::fromLatin1(tabla));
  // The lengths are looked up by upper-case column name. An unknown column, like an unread
  // catalogue, gives 0, which createEditor takes as no limit.
  return {QString::fromLatin1(campo), QString::fromUtf8(caption), ancho, tipo,
          longitudes ? longitudes->value(QString::fromLatin1(campo).toUpper(), 0) : 0, items};
}

GridExpediente::GridExpediente(const QString& nombre, std::vector<ColumnaEdicion> columnas, int filas,
                               QVariantMap inicial, std::function<QVariantMap()> vacia, QWidget* parent)
    : grid::Grid(parent),
      columnas_(std::move(columnas)),
      filas_(filas),
      inicial_(std::move(inicial)),
      vacia_(std::move(vacia)) {
  setObjectName(nombre);
  QStringList campos;
  for (const ColumnaEdicion& c : columnas_) campos << c.campo;
  model().setFields(campos);
  std::vector<grid::GridColumn> vista;
  for (const ColumnaEdicion& c : columnas_) {
    grid::GridColumn g;
    g.caption = c.caption;
    g.field = c.campo;
    g.visible = !c.caption.isEmpty();
    g.width = c.ancho;
    if (c.boton) {
      g.editor = QStringLiteral("cxEditRepositoryButton");
    } else if (c.editable) {
      // The grid is the delegate's parent, so the plain pointer captured by displayText lives as
      // long as the grid does.
      auto* d = new DelegadoExpediente(c.tipo, this, c.longitud, c.items);
      setFieldDelegate(c.campo, d);
      g.displayText = [d](const QVariant& v) { return d->texto(v); };
      model().setEditable(c.campo, true);
    } else if (c.tipo != DelegadoExpediente::Tipo::Texto) {
      // A read-only column gets a delegate only to format its values; without setEditable its
      // cells are not opened for editing.
      auto* d = new DelegadoExpediente(c.tipo, this);
      setFieldDelegate(c.campo, d);
      g.displayText = [d](const QVariant& v) { return d->texto(v); };
    }
    vista.push_back(std::move(g));
  }
  setColumns(std::move(vista));
  tableView()->setSelectionBehavior(QAbstractItemView::SelectItems);
  tableView()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  actSuprimir = new QAction(QStringLiteral("Suprimir"), this);
  actSuprimir->setObjectName(QStringLiteral("actSuprimir"));
  connect(actSuprimir, &QAction::triggered, this, &GridExpediente::Suprime);
  rowMenu()->addAction(actSuprimir);
  // Comes after setFields, since the rows are laid out by field index.
  CreaColumnas();
}

// Replaces all the rows, so whatever was typed is lost. The columns must include ID, and the keys
// of inicial_ must name existing fields, because the indexes are used unchecked.
void GridExpediente::CreaColumnas() {
  QVariantList vacia(model().fields().size());
  for (auto it = inicial_.cbegin(); it != inicial_.cend(); ++it) vacia[model().fieldIndex(it.key())] = it.value();
  const int id = model().fieldIndex(QStringLiteral("ID"));
  std::vector<grid::GridModel::Row> rows(static_cast<size_t>(filas_));
  for (int i = 0; i < filas_; ++i) {
    rows[size_t(i)].values = vacia;
    rows[size_t(i)].values[id] = i + 1;
  }
  model().setRows(std::move(rows));
  setFocusedRecord(0);
}

void GridExpediente::Suprime() {
  const int fila = focusedRecord();
  if (fila < 0) return;
  // Fields the function does not name keep their value, so the row keeps its ID as long as vacia_
  // leaves that out.
  const QVariantMap valores = vacia_();
  for (auto it = valores.cbegin(); it != valores.cend(); ++it) model().setValue(fila, model().fieldIndex(it.key()), it.value());
}

// Rows past the end of valores are not cleared; to load another record into a used grid, call
// CreaColumnas first.
void GridExpediente::Llena(const QStringList& campos, const std::vector<QVariantList>& valores) {
  for (int r = 0; r < int(valores.size()) && r < filas_; ++r)
    for (int c = 0; c < campos.size(); ++c) {
      // Fields the grid does not have are skipped, and ID is never overwritten, so the numbering
      // stays that of the grid.
      const int campo = model().fieldIndex(campos[c]);
      if (campo >= 0 && campos[c].compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        model().setValue(r, campo, valores[size_t(r)].value(c));
    }
}

std::vector<QVariantMap> GridExpediente::FilasParaGuardar(int clave, const QStringList& columnas,
                                                         const std::function<bool(int)>& cuenta) const {
  // Finds the empty value by the column's kind; the name must match the column's spelling exactly,
  // and a field that is no column stays null.
  const auto vacio = [this](const QString& campo) -> QVariant {
    for (const ColumnaEdicion& c : columnas_) {
      if (c.campo != campo) continue;
      switch (c.tipo) {
        case Tipo::Fecha: return QDateTime(kFechaVacia, QTime(0, 0));
        case Tipo::Ano: case Tipo::Porcentaje: case Tipo::Dinero: return 0;
        default: return c.editable ? QVariant(QString()) : QVariant(0);  // a read-only column is a key
      }
    }
    return {};
  };
  std::vector<QVariantMap> filas;
  for (int r = 0; r < model().count(); ++r) {
    if (!cuenta(r)) continue;
    // The ID is the position in the grid, not in the result: with only the first and third rows
    // filled, the IDs stored are 1 and 3. The callback cuenta gets the row counted from 0.
    QVariantMap f{{QStringLiteral("ID"), r + 1}, {QStringLiteral("ClaveEmpleado"), clave}};
    for (const QString& c : columnas) {
      const QVariant v = valor(r, c);
      f.insert(c, v.isNull() || !v.isValid() ? vacio(c) : v);
    }
    filas.push_back(std::move(f));
  }
  return filas;
}

// With no focused row the pick is dropped.
void ListaDeGrid::PostCurrentRow(const Fields& fields) {
  const int fila = grid_->focusedRecord();
  if (fila < 0) return;
  for (const auto& [campo, valor] : fields) grid_->model().setValue(fila, grid_->model().fieldIndex(campo), valor);
}

}  // namespace velora::employees
