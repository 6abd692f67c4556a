/*
 * Loads the terminal list into a grid and runs a routine over its ticked rows. LlenaRejilla takes
 * the rows from LeeTerminales and puts them in the grid's model, RejillaTerminales reads and
 * writes that model by row, and CorridaTerminales::ejecuta walks it. A run occupies the GUI
 * thread, so repainting and the "Cancelar" click depend on its processEvents calls. The click sets
 * only cancelar_, which the run tests between rows. Query columns, field names and captions share
 * one order, which must be kept in step.
 */
#include "terminals/RejillaTerminales.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include "platform/Bitacora.h"
#include "platform/grid/Grid.h"

namespace velora::terminals {

const QString RejillaTerminales::kSel = QStringLiteral("Sel");
const QString RejillaTerminales::kStatus = QStringLiteral("Status");

// LeeTerminales reads these columns by position, and CamposTerminales names them in the same
// order. SinUSB drops rows with "USB" anywhere in IP, and also rows whose IP is null, since NOT
// LIKE on a null is not true.
QString SentenciaTerminales(ListaTerminales lista) {
  return QStringLiteral("SELECT Estacion, Descripcion, IP, Modelo, Serial FROM Terminales ") +
         (lista == ListaTerminales::SinUSB ? QStringLiteral("WHERE IP NOT LIKE '%USB%' ") : QString()) +
         QStringLiteral("ORDER BY Estacion");
}

// PreparaRejilla pairs these captions with CamposTerminales by index, so both branches need five
// entries in that order.
QStringList TitulosTerminales(ListaTerminales lista) {
  if (lista == ListaTerminales::SinUSB)
    return {QStringLiteral("Estacion"), QStringLiteral("Descripción Estación"), QStringLiteral("IP"),
            QStringLiteral("Modelo"), QStringLiteral("Serial")};
  return {QStringLiteral("Estación"), QStringLiteral("Descripción"), QStringLiteral("IP"), QStringLiteral("Modelo"),
          QStringLiteral("Serial")};
}

QStringList CamposTerminales() {
  return {QStringLiteral("Estacion"), QStringLiteral("Descripcion"), QStringLiteral("IP"), QStringLiteral("Modelo"),
          QStringLiteral("Serial")};
}

bool LeeTerminales(QSqlDatabase db, ListaTerminales lista, std::vector<velora::grid::GridModel::Row>* filas,
                   QString* error) {
  filas->clear();
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(SentenciaTerminales(lista))) {
    if (error) *error = q.lastError().text();
    filas->clear();
    return false;
  }
  while (q.next()) {
    QVariantList v;
    v << q.value(0).toInt();
    // A null text becomes an empty string; a null station has already become 0 through toInt().
    for (int i = 1; i < 5; ++i) v << (q.value(i).isNull() ? QString() : q.value(i).toString());
    filas->push_back({std::move(v), {}, {}});
  }
  // next() also returns false when a fetch fails, so only lastError() tells the end of the list
  // from a broken read. Rows read up to then are dropped, so the caller gets a full list or none.
  if (q.lastError().isValid()) {
    if (error) *error = q.lastError().text();
    filas->clear();
    return false;
  }
  return true;
}

// With `seleccion` the model has seven fields: "Sel" at 0, "Status" at 1 and "Estacion" at 2.
// Without it "Estacion" is at 0. Rows set later must have the same layout.
void PreparaRejilla(velora::grid::Grid* grid, ListaTerminales lista, bool seleccion) {
  QStringList campos;
  std::vector<velora::grid::GridColumn> columnas;
  if (seleccion) {
    campos << RejillaTerminales::kSel << RejillaTerminales::kStatus;
    columnas.push_back({.caption = RejillaTerminales::kSel,
                        .field = RejillaTerminales::kSel,
                        .width = 40,
                        .alignment = Qt::AlignCenter,
                        .editor = QStringLiteral("cxEditRepositoryCheckBox")});
    columnas.push_back({.caption = RejillaTerminales::kStatus, .field = RejillaTerminales::kStatus, .width = 80});
  }
  const QStringList titulos = TitulosTerminales(lista);
  const QStringList nombres = CamposTerminales();
  for (int i = 0; i < nombres.size(); ++i) {
    campos << nombres[i];
    columnas.push_back({.caption = titulos[i], .field = nombres[i]});
  }
  grid->model().setFields(campos);
  // Only the tick is edited in place, and only by a click (the check box
  // editor takes no typing).
  if (seleccion) grid->model().setEditable(RejillaTerminales::kSel, true);
  grid->setColumns(std::move(columnas));
}

void PreparaRejillaDeCampos(velora::grid::Grid* grid, const QStringList& campos) {
  grid->model().setFields(campos);
  grid->model().setEditable(RejillaTerminales::kSel, false);
  std::vector<velora::grid::GridColumn> columnas;
  for (const QString& campo : campos) {
    velora::grid::GridColumn c;
    c.caption = campo;
    c.field = campo;
    if (campo == RejillaTerminales::kSel) {
      c.editor = QStringLiteral("cxEditRepositoryCheckBox");
      c.width = 36;
    }
    columnas.push_back(c);
  }
  grid->setColumns(std::move(columnas));
  grid->fitColumnsToContents();
}

bool LlenaRejilla(velora::grid::Grid* grid, QSqlDatabase db, ListaTerminales lista, bool seleccion,
                  const QString& contexto, const QString& mensaje) {
  // Only a grid without fields is set up here, so a refill keeps its columns. `seleccion` must
  // match the value the grid was first prepared with.
  if (grid->model().fields().isEmpty()) PreparaRejilla(grid, lista, seleccion);
  std::vector<velora::grid::GridModel::Row> filas;
  QString error;
  const bool ok = LeeTerminales(db, lista, &filas, &error);
  if (!ok)
    Bitacora(MarcaDeTiempo() + '|' + contexto + '|' + mensaje + QStringLiteral("|Error: |") + error);
  // Puts an unticked "Sel" and an empty "Status" before the five values read, so {7, "Puerta",
  // ...} becomes {false, "", 7, "Puerta", ...}.
  if (seleccion)
    for (auto& f : filas) f.values = QVariantList{false, QString()} + f.values;
  // After a failed read `filas` is empty, so this also clears whatever the grid showed before.
  grid->model().setRows(std::move(filas));
  grid->refresh();
  grid->fitColumnsToContents();
  return ok;
}

RejillaTerminales::RejillaTerminales(velora::grid::Grid* grid, QCheckBox* cbSelTerminales, ListaTerminales lista)
    : QObject(grid), grid_(grid), cbSel_(cbSelTerminales), lista_(lista) {
  PreparaRejilla(grid, lista, true);
  if (cbSelTerminales) {
    cbSelTerminales->setText(kSel);
    // clicked comes from the user's action and not from setChecked(), so code can change the box
    // without touching the rows.
    connect(cbSelTerminales, &QCheckBox::clicked, this, [this] {
      // The box shows its new state before the rows follow it.
      QCoreApplication::processEvents();
      // The events just processed may have destroyed the box, hence the second test through the
      // QPointer.
      if (cbSel_) marcaTodas(cbSel_->isChecked());
    });
  }
}

bool RejillaTerminales::abre(QSqlDatabase db, const QString& contexto, const QString& mensaje) {
  return LlenaRejilla(grid_, db, lista_, true, contexto, mensaje);
}

int RejillaTerminales::filas() const {
  return grid_ ? grid_->model().count() : 0;
}

bool RejillaTerminales::marcada(int fila) const {
  return grid_->model().value(fila, kSel).toBool();
}

void RejillaTerminales::marca(int fila, bool marcada) {
  grid_->model().setValue(fila, grid_->model().fieldIndex(kSel), marcada);
}

void RejillaTerminales::marcaTodas(bool marcada) {
  for (int f = 0; f < filas(); ++f) marca(f, marcada);
}

int RejillaTerminales::estacion(int fila) const {
  return grid_->model().value(fila, QStringLiteral("Estacion")).toInt();
}

QString RejillaTerminales::ip(int fila) const {
  return grid_->model().value(fila, QStringLiteral("IP")).toString();
}

QString RejillaTerminales::status(int fila) const {
  return grid_->model().value(fila, kStatus).toString();
}

void RejillaTerminales::ponStatus(int fila, const QString& texto) {
  grid_->model().setValue(fila, grid_->model().fieldIndex(kStatus), texto);
  grid_->fitColumnsToContents();
}

// Looks the outcome up without adding to the table: with only 0 listed, an outcome of 3 gives
// "Error".
QString TextoResultado(const EstiloCorrida& estilo, int resultado) {
  const auto it = estilo.textos.find(resultado);
  return it == estilo.textos.end() ? QStringLiteral("Error") : it->second;
}

CorridaTerminales::CorridaTerminales(RejillaTerminales* rejilla, QLabel* pnlStatus, QObject* parent)
    : QObject(parent), rejilla_(rejilla), pnlStatus_(pnlStatus) {}

// Replaces any earlier list. The QPointers let a run skip widgets destroyed while it lasts.
void CorridaTerminales::apagaDurante(QList<QWidget*> widgets) {
  apagar_.clear();
  for (QWidget* w : widgets) apagar_ << w;
}

void CorridaTerminales::muestra(const QString& texto) const {
  if (pnlStatus_) pnlStatus_->setText(texto);
}

bool CorridaTerminales::cancelar() {
  QCoreApplication::processEvents();
  return cancelar_;
}

bool CorridaTerminales::ejecuta(const EstiloCorrida& estilo, const PorTerminal& porTerminal) {
  // Events processed during a run can start another one. It is turned away before `fin` exists, as
  // that destructor would switch the widgets on and clear corriendo_ under the outer run.
  if (corriendo_) return false;
  // Whatever way the run ends, the window is usable again.
  struct Fin {
    CorridaTerminales& c;
    bool cursor = false;
    // Qt stacks override cursors, so each one set must be restored once. The flag makes the
    // destructor's call do nothing when the run has already restored it.
    void restauraCursor() {
      if (cursor) QApplication::restoreOverrideCursor();
      cursor = false;
    }
    // Runs on a normal end, a cancel or an exception. Every listed widget still alive ends up
    // enabled, whatever its state before the run. The run's state is cleared before termino, so a
    // slot on it already sees corriendo() false.
    ~Fin() {
      restauraCursor();
      for (const QPointer<QWidget>& w : c.apagar_)
        if (w) w->setEnabled(true);
      c.corriendo_ = false;
      c.fila_ = -1;
      emit c.termino();
    }
  } fin{*this};
  corriendo_ = true;
  // Forgets the previous run's cancel before any events are processed, so a click from here on
  // counts.
  cancelar_ = false;
  for (const QPointer<QWidget>& w : apagar_)
    if (w) w->setEnabled(false);
  emit empezo();
  muestra(QString());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fin.cursor = true;
  muestra(estilo.trabajando);
  QCoreApplication::processEvents();

  bool alguna = false;
  for (int f = 0; f < rejilla_->filas(); ++f) {
    const bool marcada = rejilla_->marcada(f);
    // With row 0 unticked and row 1 ticked, a reader first tests the cancel at row 1, a writer at
    // row 0 and again at row 1.
    if (!marcada && !estilo.cancelaCadaRenglon) continue;
    if (estilo.cancelaCadaRenglon) QCoreApplication::processEvents();
    // Readers process no events right before this test; they rely on the calls around the previous
    // terminal's routine. Rows already done keep their status.
    if (cancelar_) {
      fin.restauraCursor();
      muestra(estilo.cancelado);
      return false;
    }
    if (!marcada) continue;
    alguna = true;
    const QString ip = rejilla_->ip(f);
    const int estacion = rejilla_->estacion(f);
    if (!estilo.filaTrabajando.isEmpty()) rejilla_->ponStatus(f, estilo.filaTrabajando);
    if (estilo.nombraTerminal) muestra(estilo.nombraTerminal(estacion, ip));
    QCoreApplication::processEvents();
    // Without this reset, a text set for the previous terminal would show on this row too.
    hayTextoPropio_ = false;
    fila_ = f;
    // If the routine throws, the row keeps the status it had and `fin` sets fila_ back to -1.
    const int resultado = porTerminal(ip, estacion);
    fila_ = -1;
    // A text given through textoDeFila wins over the one listed for the outcome.
    rejilla_->ponStatus(f, hayTextoPropio_ ? textoPropio_ : TextoResultado(estilo, resultado));
    QCoreApplication::processEvents();
  }
  fin.restauraCursor();
  // With no row ticked, cierreSinSeleccion is shown if it has text; otherwise cierre is. Both
  // cases return true.
  if (!estilo.sinCierre)
    muestra(!alguna && !estilo.cierreSinSeleccion.isEmpty() ? estilo.cierreSinSeleccion : estilo.cierre);
  return true;
}

bool RehusaCierre(QCloseEvent* event, std::initializer_list<bool> ocupado) {
  for (bool b : ocupado)
    if (b) {
      event->ignore();
      return true;
    }
  return false;
}

}  // namespace velora::terminals
