/*
 * Builds and runs the common frame of a report window: a bar of filters and dates, a grid, and a
 * row of export and print buttons. The constructor only lays out and connects; FormCreate must
 * follow it to set the dates, attach the print menu and do the first read. Later reads go through
 * refresca, which takes the range from the date boxes, and on to OpenDataRegistros, which joins
 * the statement with the current filter and fills the grid. The reports draw on the grid's own
 * model through one shared data set.
 */
#include "reports/MarcoReporte.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/AttendanceData.h"
#include "attendance/FiltrosDeVentana.h"
#include "attendance/ScheduleData.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/Credencial.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Textos.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "platform/report/PrintMenu.h"
#include "platform/report/Report.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"
#include "reports/ModeloDataSet.h"
#include "reports/PiezasReporte.h"

namespace velora::reports {

TfraReporte::TfraReporte(DatosVentana datos, QWidget* parent)
    : QWidget(parent), datos_(std::move(datos)), tienda_(velora::employees::TiendaDeReportes()) {
  setObjectName(QLatin1String(datos_.objectName));
  setWindowTitle(datos_.caption);
  // Closing the window deletes it, so a plain pointer kept elsewhere dangles after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  using velora::employees::Boton;

  btnRefresh = Boton(this, "btnRefresh", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  btnFiltrarPorEmpleado =
      Boton(this, "btnFiltrarPorEmpleado", QStringLiteral("Filtrar por Empleado"), QStyle::SP_FileDialogContentsView);
  btnFiltrarUbicacion =
      Boton(this, "btnFiltrarUbicacion", QString::fromUtf8("Filtrar por ubicación"), QStyle::SP_FileDialogListView);
  btnFiltarPeriodos =
      Boton(this, "btnFiltarPeriodos", QStringLiteral("Filtrar por periodo"), QStyle::SP_FileDialogDetailedView);
  lblPeriodo = new QLabel(this);
  lblPeriodo->setObjectName(QStringLiteral("lblPeriodo"));
  lblPeriodo->setMinimumWidth(150);
  cbTipoPeriodo = velora::employees::Lista(this, "cbTipoPeriodo", velora::employees::ItemsTipoNomina());
  // Hidden and left out of the bar, yet still needed: FormCreate takes the period type's text for
  // the caption from it.
  cbTipoPeriodo->setVisible(false);
  dtFechaINI = new velora::ui::DateEdit(this);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(this);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN}) d->setFixedWidth(110);
  barra = new velora::ui::TopBar(this);
  barra->addCommand(btnRefresh);
  barra->addCommand(btnFiltrarPorEmpleado);
  barra->addCommand(btnFiltrarUbicacion);
  barra->addCommand(btnFiltarPeriodos);
  barra->addWidget(lblPeriodo);
  barra->addWidget(new QLabel(QStringLiteral("Del  "), this));
  barra->addWidget(dtFechaINI);
  barra->addWidget(new QLabel(QStringLiteral("al "), this));
  barra->addWidget(dtFechaFIN);

  gcAsistencia = new velora::grid::Grid(this);
  gcAsistencia->setObjectName(QStringLiteral("gcAsistencia"));
  gcAsistencia->setMoveButtons(true);
  gcAsistencia->setColumnChooser(true);
  gcAsistencia->setRowIndicator(true);
  gcAsistencia->setUserRowResize(true);
  gcAsistencia->setUserGrouping(true);
  gcAsistencia->tableView()->horizontalHeader()->setFixedHeight(38);
  // Captions wrap onto the header's two lines.
  gcAsistencia->tableView()->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  // Wraps the grid's model, so the grid has to exist first. AgregaReporte passes this same object
  // to each report.
  dataSet_ = std::make_unique<ModeloDataSet>(QStringLiteral("frxDBDataset"), gcAsistencia->model());

  const BotonesExporta exporta = CreaBotonesExporta(this, *gcAsistencia, datos_.tituloExporta);
  btnExportaExcel = exporta.btnExportaExcel;
  btnExportaXLM = exporta.btnExportaXLM;
  btnExportaTXT = exporta.btnExportaTXT;
  btnExportaHTML = exporta.btnExportaHTML;
  btnImprimir = Boton(this, "btnImprimir", QStringLiteral("Imprimir"), QStyle::SP_DialogSaveButton,
                      QStringLiteral("Imprimir"));
  // The button is split: the arrow opens the menu by itself, while a click on the main part
  // arrives at btnImprimirClick, which opens the same menu.
  btnImprimir->setPopupMode(QToolButton::MenuButtonPopup);
  menuImprimir = new velora::report::PrintMenu(tienda_.get(), this);
  // The export buttons come with their own row; the print button joins it and the whole row goes
  // into the window's layout below.
  QHBoxLayout* abajo = exporta.fila;
  abajo->addWidget(btnImprimir);
  abajo->addStretch(1);

  Action1 = new QAction(QStringLiteral("Refrescar"), this);
  Action1->setObjectName(QStringLiteral("Action1"));
  Action1->setShortcut(QKeySequence(Qt::Key_F5));
  // F5 works while the focus is in this window or one of its children, so several such windows can
  // each have their own F5 without a clash.
  Action1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(Action1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  lblSinPeriodo = velora::attendance::CreaAvisoSinPeriodo(this);
  layout->addWidget(lblSinPeriodo);
  layout->addWidget(gcAsistencia, 1);
  layout->addLayout(abajo);

  connect(btnRefresh, &QToolButton::clicked, this, &TfraReporte::btnRefreshClick);
  connect(Action1, &QAction::triggered, this, &TfraReporte::btnRefreshClick);
  connect(btnFiltrarPorEmpleado, &QToolButton::clicked, this, &TfraReporte::btnFiltrarPorEmpleadoClick);
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, &TfraReporte::btnFiltrarUbicacionClick);
  connect(btnFiltarPeriodos, &QToolButton::clicked, this, &TfraReporte::btnFiltarPeriodosClick);
  connect(btnImprimir, &QToolButton::clicked, this, &TfraReporte::btnImprimirClick);
  // Typed dates take effect at the next refresh, under no period caption.
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN})
    connect(d, &velora::ui::DateEdit::dateChanged, lblPeriodo, &QLabel::clear);
}

// The reports refer to dataSet_ by plain pointer. Detaching it here, before the members are
// destroyed, makes the order of their destruction irrelevant.
TfraReporte::~TfraReporte() {
  for (auto& r : reportes_) r->clearDataSets();
}

void TfraReporte::PonCampos(const QStringList& campos) { gcAsistencia->model().setFields(campos); }

// The window keeps ownership in reportes_; the menu and the caller get plain pointers. These stay
// good when the owner is moved into the vector, since the report itself does not move, but they
// end with the window.
velora::report::Report* TfraReporte::AgregaReporte(const QString& caption, int key, const QString& builtin) {
  auto reporte = CreaReporte(builtin, dataSet_.get());
  velora::report::PrintMenu::Layout l;
  l.caption = caption;
  l.key = key;
  l.report = reporte.get();
  l.prepare = [] { return true; };
  l.withArchivo = true;
  menuImprimir->addLayout(std::move(l));
  reportes_.push_back(std::move(reporte));
  return reportes_.back().get();
}

// Order matters: today's date is the fallback, TraePeriodo may replace it and supplies the number
// the period check looks at, and then the read uses both. Without a connection the window stays
// open with today's dates and an empty filter.
void TfraReporte::FormCreate() {
  PopupMenuImprimir = menuImprimir->menu();
  // btnImprimirClick uses this menu pointer, so it must be set before the button can be clicked.
  btnImprimir->setMenu(PopupMenuImprimir);
  const QDate hoy = velora::now().date();
  dtFechaINI->setDate(hoy);
  dtFechaFIN->setDate(hoy);
  CarpetaPrograma = programFolder();
  filtro = {};
  xRecNo = 0;
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  NumPeriodo = TraePeriodo();
  OpenDataRegistros(dtFechaINI->date(), dtFechaFIN->date());
  // Written last, because a change in the date boxes clears this label.
  lblPeriodo->setText(QString::fromUtf8("Período: %1 %2").arg(NumPeriodo).arg(cbTipoPeriodo->currentText()));
}

// Gives 0 both when the read fails, which is logged, and when no period contains today. In either
// case the date boxes keep what they had.
int TfraReporte::TraePeriodo() {
  std::optional<velora::attendance::PeriodoEncontrado> p;
  QString error;
  if (!velora::attendance::LeePeriodoDelDia(ConexionPrincipal(), 0, velora::now().date(), &p, &error)) {
    RegistraError(QStringLiteral("Control de Asistencia"), QStringLiteral("Error al leer la tabla Periodos"), error);
    return 0;
  }
  if (!p) return 0;
  dtFechaINI->setDate(p->FechaINI);
  dtFechaFIN->setDate(p->FechaFIN);
  return p->NumPeriodo;
}

// The filter's conditions are asked for with the prefix "E.", so the text from Cabeza has to
// define that alias.
QString TfraReporte::Sentencia() const { return Cabeza() + filtro.Condiciones(QStringLiteral("E.")) + Orden(); }

void TfraReporte::AsignaParametros(QSqlQuery& query, const QDate& FechaINI, const QDate& FechaFIN) const {
  query.bindValue(QStringLiteral(":FechaINI"), FechaINI);
  query.bindValue(QStringLiteral(":FechaFIN"), FechaFIN);
  // Binds the values for the conditions that Sentencia wrote from this same filter; changing
  // filtro between the two would leave text and values out of step.
  filtro.Asigna(query);
}

bool TfraReporte::FaltaPeriodo() {
  // Asking also updates the notice label. With the guard off, the test stops at the first operand
  // and the notice is left alone.
  return conGuardaDePeriodo && velora::attendance::MuestraAvisoSinPeriodo(lblSinPeriodo, NumPeriodo);
}

bool TfraReporte::OpenDataRegistros(const QDate& FechaINI, const QDate& FechaFIN) {
  // Stops before AntesDeLeer, so a missing period leaves the grid as it was.
  if (FaltaPeriodo()) return false;
  AntesDeLeer();
  return LeeEnGrid(*gcAsistencia, xRecNo,
                   {Sentencia(), [&](QSqlQuery& q) { AsignaParametros(q, FechaINI, FechaFIN); },
                    [this](QVariantList& fila) { CompletaFila(fila); }, datos_.contexto});
}

// The start box is committed first; if it is refused, the end box is not tried. Callers get no
// result, so a stopped run simply leaves the old rows in place.
void TfraReporte::refresca() {
  // F5 leaves the focus in a date box still being typed in: the range read
  // is the one the boxes show, and an impossible date stops the run.
  if (!dtFechaINI->commitText() || !dtFechaFIN->commitText()) return;
  // The window pointer is tested before ConnectDB is called through it.
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistros(dtFechaINI->date(), dtFechaFIN->date());
}

void TfraReporte::btnRefreshClick() { refresca(); }

// The read follows however the search ends, as its outcome is not examined here; the same holds
// for the location and period commands below.
void TfraReporte::btnFiltrarPorEmpleadoClick() {
  velora::attendance::AbreBuscadorDeEmpleado(this, datos_.opcion, filtro, viaDialogos);
  refresca();
}

void TfraReporte::btnFiltrarUbicacionClick() {
  velora::attendance::AbreFiltroDeEmpleados(this, datos_.opcion, filtro, viaDialogos);
  refresca();
}

void TfraReporte::btnFiltarPeriodosClick() {
  // The start date now in the box is handed over, and the refresh afterwards reads whatever range
  // the boxes then show.
  velora::attendance::AbreSelectorDePeriodo(this, datos_.opcion, btnFiltarPeriodos, dtFechaINI->date(), viaDialogos);
  refresca();
}

void TfraReporte::btnImprimirClick() {
  PopupMenuImprimir->popup(btnImprimir->mapToGlobal(btnImprimir->rect().bottomLeft()));
}

// The time of day is dropped. Call this before PonPeriodo: changed dates clear the caption that
// PonPeriodo writes.
void TfraReporte::PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) {
  dtFechaINI->setDate(AFechaINI.date());
  dtFechaFIN->setDate(AFechaFIN.date());
}

void TfraReporte::RepintaTipoPeriodo() { cbTipoPeriodo->repaint(); }

void TfraReporte::PonPeriodo(int ANumPeriodo, const QString& ALblPeriodo) {
  NumPeriodo = ANumPeriodo;
  lblPeriodo->setText(ALblPeriodo);
  // Called for its effect on the notice, which must follow the new number; the result is not
  // needed. No rows are read here.
  FaltaPeriodo();
}

}  // namespace velora::reports
