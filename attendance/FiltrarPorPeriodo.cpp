/*
 * Lists the rows of Periodos for one type and year and delivers the chosen one to the window that
 * opened the dialog. Prepara sets type, year and date beforehand; the first show loads the list
 * with OpenData and then connects the two controls, so that later changes reload it. A double
 * click turns the focused row into a Periodo, and handOff passes it through the table row for the
 * opener. The type is held as a position in its box, and that same number is the one looked up in
 * the table.
 */
#include "attendance/FiltrarPorPeriodo.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include "attendance/ScheduleData.h"
#include "attendance/ScheduleRules.h"
#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "platform/Clock.h"
#include "platform/grid/Grid.h"

QPointer<TfrmFiltrarPorPeriodo> frmFiltrarPorPeriodo;

namespace {

using velora::ui::Via;

// What a double click hands over.
struct Periodo {
  QDateTime inicio, fin;
  int numero = 0;
  QString tipo;  // the type box's text
};

using Fila = velora::ui::HandOffRow<Periodo>;

// A row for a window that takes the dates and then the period's number with a caption, such as
// "Período: 7 Quincenal".
Fila completo(const char* opcion, Via via) {
  return velora::ui::handOffTo<velora::ui::PeriodOpener, Periodo>(
      QString::fromLatin1(opcion), via, [](velora::ui::PeriodOpener& o, const Periodo& p) {
        o.PonFechasPeriodo(p.inicio, p.fin);
        o.RepintaTipoPeriodo();
        // Lets pending repaints show the new dates and type before PonPeriodo starts. Other
        // waiting events run here too.
        QCoreApplication::processEvents();
        o.PonPeriodo(p.numero, QStringLiteral("Período: %1 %2").arg(p.numero).arg(p.tipo));
      });
}

// A row for a window that takes the dates alone. It repaints this dialog's type box and keeps a
// plain pointer to it, so the row must not outlive the dialog.
Fila soloFechas(const char* opcion, QComboBox* tipo) {
  return velora::ui::handOffTo<velora::ui::PeriodDatesOpener, Periodo>(
      QString::fromLatin1(opcion), Via::Frame, [tipo](velora::ui::PeriodDatesOpener& o, const Periodo& p) {
        o.PonFechasPeriodo(p.inicio, p.fin);
        tipo->repaint();
        QCoreApplication::processEvents();
      });
}

// The position of each text is its TipoPeriodo: "Quincenal", at 1, lists the rows with 1. A new
// type can only go at the end without shifting the others.
const QStringList& tipos() {
  static const QStringList t{QStringLiteral("Semanal"), QStringLiteral("Quincenal"), QStringLiteral("Mensual"),
                             QStringLiteral("Catorcenal"), QStringLiteral("Especial")};
  return t;
}

}  // namespace

TfrmFiltrarPorPeriodo::TfrmFiltrarPorPeriodo(QWidget* parent) : velora::ui::PickListDialog(parent) {
  setObjectName(QStringLiteral("frmFiltrarPorPeriodo"));
  setWindowTitle(QStringLiteral("Seleccionar Periodo"));
  cbTipoPeriodo = new QComboBox(this);
  cbTipoPeriodo->setObjectName(QStringLiteral("cbTipoPeriodo"));
  cbTipoPeriodo->addItems(tipos());
  cbTipoPeriodo->setCurrentIndex(0);
  edAnio = new QSpinBox(this);
  edAnio->setObjectName(QStringLiteral("edAnio"));
  // The spin box cuts values to this range, including a year given through Prepara.
  edAnio->setRange(1900, 9999);
  edAnio->setValue(velora::now().date().year());
  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->setMoveButtons(true);
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Must keep the order of the Select in OpenData, whose rows are put into the model by position.
  // ID and TipoPeriodo are held there without a column on screen.
  cxGrid->model().setFields({QStringLiteral("ID"), QStringLiteral("FechaINI"), QStringLiteral("FechaFIN"),
                             QStringLiteral("TipoPeriodo"), QStringLiteral("NumPeriodo"), QStringLiteral("Status")});
  auto* arriba = new QHBoxLayout;
  arriba->addWidget(new QLabel(QStringLiteral("Tipo "), this));
  arriba->addWidget(cbTipoPeriodo, 1);
  arriba->addSpacing(12);
  arriba->addWidget(new QLabel(QStringLiteral("Año "), this));
  arriba->addWidget(edAnio);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(arriba);
  layout->addWidget(cxGrid, 1);
  setPickGrid(cxGrid);
  resize(420, 420);
}

// Meant to run before the first show, when changing the controls reads nothing yet. gFecha is set
// last and takes effect at the next OpenData.
void TfrmFiltrarPorPeriodo::Prepara(int ATipoPeriodo, int AAnio, const QDateTime& AFecha) {
  cbTipoPeriodo->setCurrentIndex(ATipoPeriodo);
  edAnio->setValue(AAnio);
  gFecha = AFecha;
}

void TfrmFiltrarPorPeriodo::showEvent(QShowEvent* event) {
  velora::ui::PickListDialog::showEvent(event);
  // A window can be shown more than once; a second pass would connect the signals again and read
  // the list twice for each change.
  if (cargado_) return;
  cargado_ = true;
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenData();
  // Attached only now: the opener's presets made before showing load
  // nothing, every later change of type or year reloads.
  connect(cbTipoPeriodo, &QComboBox::currentIndexChanged, this, [this] { OpenData(); });
  connect(edAnio, &QSpinBox::valueChanged, this, [this] { OpenData(); });
}

bool TfrmFiltrarPorPeriodo::OpenData() {
  QSqlQuery q(ConexionPrincipal());
  velora::employees::Filas filas;
  QString error;
  // The year is that of the first day alone: a week starting on 29 December is listed under the
  // old year, though it ends in the new one. Any status but 0, NULL included, reads "Cerrado".
  bool ok = q.prepare(QStringLiteral(
      "Select ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo, "
      "Trim(Case Status When 0 Then 'Abierto' Else 'Cerrado' End) As Status From Periodos "
      "Where Extract(Year From FechaINI) = :Anio And TipoPeriodo = :TipoPeriodo Order By FechaINI"));
  if (ok) {
    q.bindValue(QStringLiteral(":Anio"), edAnio->value());
    q.bindValue(QStringLiteral(":TipoPeriodo"), cbTipoPeriodo->currentIndex());
    ok = velora::employees::LeeFilas(q, &filas, &error);
  }
  if (!ok) {
    // When the prepare fails LeeFilas never runs and leaves no text, so the error is taken from
    // the query itself.
    RegistraError(QStringLiteral("Periodos"), QStringLiteral("Error al leer la tabla"),
                  error.isEmpty() ? velora::employees::TextoError(q) : error);
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  std::vector<std::pair<QDate, QDate>> periodos;
  for (QVariantList& f : filas.filas) {
    // Positions 1 and 2 are FechaINI and FechaFIN. They are copied before the row is moved into
    // the grid's list, which empties it.
    periodos.emplace_back(f.value(1).toDateTime().date(), f.value(2).toDateTime().date());
    rows.push_back({std::move(f), {}, {}});
  }
  cxGrid->model().setRows(std::move(rows));
  // The columns are set up at the first successful load only; later loads replace just the rows.
  if (cxGrid->columns().empty()) {
    using velora::grid::GridColumn;
    GridColumn inicio{QStringLiteral("Fecha Inicial"), QStringLiteral("FechaINI")};
    inicio.editor = QStringLiteral("cxEditRepositoryDate");
    GridColumn fin{QStringLiteral("Fecha Final"), QStringLiteral("FechaFIN")};
    fin.editor = QStringLiteral("cxEditRepositoryDate");
    cxGrid->setColumns({{QStringLiteral("Núm Periiodo"), QStringLiteral("NumPeriodo")},
                        inicio,
                        fin,
                        {QStringLiteral("Status    "), QStringLiteral("Status")}});
    cxGrid->fitColumnsToContents();
  }
  // periodos and the grid rows were filled in the same order, so the index found is also the
  // record number. A negative one leaves the focus as it is.
  const int enfocado = velora::attendance::FocusedPeriod(periodos, gFecha.date());
  if (enfocado >= 0) cxGrid->setFocusedRecord(enfocado);
  return true;
}

void TfrmFiltrarPorPeriodo::cxGridDblClick() {
  const QDateTime ahora = velora::now();
  // The range used when no row is focused: 144 hours, six days, back from this moment, with number
  // 0.
  Periodo p{ahora.addSecs(-144 * 3600), ahora, 0, cbTipoPeriodo->currentText()};
  const int record = cxGrid->focusedRecord();
  if (record >= 0) {
    const auto& m = cxGrid->model();
    p.inicio = m.value(record, QStringLiteral("FechaINI")).toDateTime();
    p.fin = m.value(record, QStringLiteral("FechaFIN")).toDateTime();
    p.numero = m.value(record, QStringLiteral("NumPeriodo")).toInt();
  }
  // Only the function is static. The rows are made anew for each double click, because two of them
  // hold this dialog's type box.
  static const auto despacho = [](QComboBox* tipo) {
    std::vector<Fila> rows{completo("ControlAsistencia", Via::Frame)};
    for (const char* reporte : {"ReporteAsistencia", "ReporteAsistenciaPorColumna", "ReportePuntualidad",
                                "ReporteTiempoExtra", "ReporteTiempoLaborado", "ReporteDiasIncompletos",
                                "ReporteIncidencias"})
      rows.push_back(completo(reporte, Via::Frame));
    for (const char* resumen : {"ResumenPuntualidad", "ResumenTiempoExtra", "ResumenTiempoLaborado", "ResumenIncidencias"})
      rows.push_back(completo(resumen, Via::Form));
    rows.push_back(soloFechas("NOI", tipo));
    rows.push_back(soloFechas("iNominas", tipo));
    return rows;
  };
  // Closes only when the opener has taken the period.
  if (velora::ui::handOff(*this, despacho(cbTipoPeriodo), p)) accept();
}
