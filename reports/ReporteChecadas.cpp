/*
 * Shows the stored punches of a date range in a grid and offers them for export and printing. The
 * constructor builds the widgets, gives the grid's model its fields and then runs a first read for
 * today. A refresh checks the connection and hands the two dates to OpenDataRegistros, which
 * empties the model, runs the query and puts the new rows in as one block. The print layout reads
 * that same model, so it prints what the last read left there.
 */
#include "reports/ReporteChecadas.h"

#include <QApplication>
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

#include "attendance/DayMinutes.h"
#include "attendance/ScheduleData.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/Credencial.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"
#include "platform/report/PrintMenu.h"
#include "platform/report/Report.h"
#include "platform/report/ReportStore.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"
#include "reports/ColumnasReporte.h"
#include "reports/ConsultaChecadas.h"
#include "reports/ModeloDataSet.h"
#include "reports/PiezasReporte.h"

QPointer<TfraReporteChecadas> fraReporteChecadas;

namespace {

namespace rep = velora::reports;

const char* const kContexto = "Reporte Checadas";
const int kClaveReporte = -9;

// The 25 columns shown; the download run's columns stay in the model for
// the layouts.
std::vector<velora::grid::GridColumn> columnas() {
  rep::ColumnasGrid c;
  c.entero("ID", "ID", 60);
  c.texto("Nombre", "Nombre", 220);
  c.agrega("Fecha", "Fecha", "cxEditRepositoryDateTime", 130);
  c.texto("Tipo Checada", "TipoChecada", 90);
  c.texto("Descripción Terminal", "NombreTerminal", 150);
  c.entero("Año", "Ano", 50);
  c.texto("Mes", "Mes", 90);
  c.entero("Día Mes", "DiaMes", 50);
  c.texto("Día Semana", "DiaSemana", 90);
  c.entero("Día Año", "DiaAno", 50);
  c.texto("Tipo Verificación", "TipoVerificacion", 110);
  c.entero("WorkCode", "WorkCode", 70);
  c.entero("Clave Rol", "ClaveRol", 60);
  c.texto("Descripción Rol", "DescripcionRol", 120);
  c.entero("Clave Departamento", "ClaveDepartamento", 90);
  c.texto("Descripción Departamento", "DescripcionDepartamento", 150);
  c.texto("Serial", "Serial", 120);
  c.texto("Modelo", "Modelo", 100);
  c.texto("IP", "IP", 100);
  c.entero("Clave ZH1", "ClaveZH1", 70);
  c.texto("Descripción ZH1", "DescripcionZH1", 130);
  c.entero("Clave ZH2", "ClaveZH2", 70);
  c.texto("Descripción ZH2", "DescripcionZH2", 130);
  c.entero("Clave ZH3", "ClaveZH3", 70);
  c.texto("Descripción ZH3", "DescripcionZH3", 130);
  // A member of a local is not moved implicitly on return; without std::move the vector would be
  // copied.
  return std::move(c.columnas);
}

}  // namespace

TfraReporteChecadas::TfraReporteChecadas(QWidget* parent)
    : QWidget(parent), tienda_(velora::employees::TiendaDeReportes()) {
  fraReporteChecadas = this;
  setObjectName(QStringLiteral("fraReporteChecadas"));
  setWindowTitle(QStringLiteral("Reporte Checadas"));
  setAttribute(Qt::WA_DeleteOnClose);
  using velora::employees::Boton;

  btnRefresh = Boton(this, "btnRefresh", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  dtFechaINI = new velora::ui::DateEdit(this);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(this);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN}) d->setFixedWidth(110);
  barra = new velora::ui::TopBar(this);
  barra->addCommand(btnRefresh);
  barra->addWidget(new QLabel(QStringLiteral("Del  "), this));
  barra->addWidget(dtFechaINI);
  barra->addWidget(new QLabel(QStringLiteral("al "), this));
  barra->addWidget(dtFechaFIN);

  gcRegistros = new velora::grid::Grid(this);
  gcRegistros->setObjectName(QStringLiteral("gcRegistros"));
  gcRegistros->setMoveButtons(true);
  gcRegistros->setRowIndicator(true);
  gcRegistros->tableView()->horizontalHeader()->setDefaultAlignment(
      Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  gcRegistros->tableView()->horizontalHeader()->setFixedHeight(38);
  // OpenDataRegistros stores the values by position, so the order of these fields has to be that
  // of the query's columns.
  gcRegistros->model().setFields(rep::Campos(rep::ColumnasChecadas()));
  gcRegistros->setColumns(columnas());
  dataSet_ = std::make_unique<rep::ModeloDataSet>(QStringLiteral("frxDBDataset"), gcRegistros->model());

  const rep::BotonesExporta exporta = rep::CreaBotonesExporta(this, *gcRegistros, QStringLiteral("Velora Registros"));
  btnExportaExcel = exporta.btnExportaExcel;
  btnExportaXLM = exporta.btnExportaXLM;
  btnExportaTXT = exporta.btnExportaTXT;
  btnExportaHTML = exporta.btnExportaHTML;
  btnImprimir = Boton(this, "btnImprimir", QStringLiteral("Imprimir"), QStyle::SP_DialogSaveButton,
                      QStringLiteral("Imprimir"));
  btnImprimir->setToolTip(QStringLiteral("Exporta HTML"));
  btnImprimir->setPopupMode(QToolButton::MenuButtonPopup);
  reporte_ = rep::CreaReporte(QStringLiteral(":/reports/ReporteChecadas.vrl"), dataSet_.get());
  frxReport = reporte_.get();
  menuImprimir_ = new velora::report::PrintMenu(tienda_.get(), this);
  velora::report::PrintMenu::Layout l;
  l.key = kClaveReporte;
  l.report = frxReport;
  l.prepare = [] { return true; };
  l.withArchivo = true;
  menuImprimir_->addLayout(std::move(l));
  PopupMenuImprimir = menuImprimir_->menu();
  btnImprimir->setMenu(PopupMenuImprimir);
  rep::NombraMenu(*PopupMenuImprimir, {{"mnuImprimir", "mnuDisenarReporte", "mnuReporteOriginal", "mnuArchivo"}});
  QHBoxLayout* abajo = exporta.fila;
  abajo->addWidget(btnImprimir);
  abajo->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(gcRegistros, 1);
  layout->addLayout(abajo);

  connect(btnRefresh, &QToolButton::clicked, this, &TfraReporteChecadas::btnRefreshClick);
  connect(btnImprimir, &QToolButton::clicked, this, &TfraReporteChecadas::btnImprimirClick);

  // Creation.
  const QDate hoy = velora::now().date();
  // Both dates have to be set before the first read, which takes its range from them; today in
  // both gives a range of one day.
  dtFechaINI->setDate(hoy);
  dtFechaFIN->setDate(hoy);
  CarpetaPrograma = velora::programFolder();
  btnRefreshClick();
}

// The report lets go of dataSet_ before the members are destroyed; the grid whose model dataSet_
// reads is a child widget and goes later still, in the QWidget destructor. The global is cleared
// just when it still points here, so closing an older window leaves a newer one's pointer alone.
TfraReporteChecadas::~TfraReporteChecadas() {
  reporte_->clearDataSets();
  if (fraReporteChecadas == this) fraReporteChecadas = nullptr;
}

// Empties the model first, so a failure leaves an empty grid. The rows gather in a local block
// that reaches the model after the last fetch has been checked, so a read that breaks off halfway
// shows none of them.
bool TfraReporteChecadas::OpenDataRegistros(const QDate& FechaINI, const QDate& FechaFIN) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  velora::grid::GridModel& model = gcRegistros->model();
  model.clear();

  QSqlQuery q(ConexionPrincipal());
  // The rows are read once from first to last, so the driver need not keep those already passed;
  // the mode has to be set before the query runs.
  q.setForwardOnly(true);
  // Logs the query's error and returns false, so a failing step can end the method with one
  // return.
  const auto falla = [&] {
    RegistraError(QLatin1String(kContexto), QStringLiteral("Error al leer la tabla"),
                  velora::employees::TextoError(q));
    return false;
  };
  if (!q.prepare(rep::SentenciaChecadas())) return falla();
  // Every punch of the range's days: from the first day's midnight up to,
  // not including, the midnight after the last day.
  q.bindValue(QStringLiteral(":FechaINI"), velora::attendance::ValorFechaHora(FechaSinZona(FechaINI)));
  // For 1 to 3 March the bounds are 1 March 00:00 and 4 March 00:00, so a punch at 23:59:59 on the
  // 3rd still counts.
  q.bindValue(QStringLiteral(":FechaSiguiente"),
              velora::attendance::ValorFechaHora(FechaSinZona(FechaFIN.addDays(1))));
  if (!q.exec()) return falla();
  const int n = q.record().count();
  std::vector<bool> fechas(size_t(n), false);
  // The date columns are found once from the record; the row loop then tests a flag per cell
  // instead of asking for the field's type again.
  for (int i = 0; i < n; ++i) fechas[size_t(i)] = q.record().field(i).metaType().id() == QMetaType::QDateTime;
  velora::grid::CompactRows filas(n);
  QVariantList fila(n);
  // Writes through this pointer do not detach the list, so append() below has to take the values
  // out of fila; a shared copy of the list would change with the next row.
  QVariant* celda = fila.data();  // written in place, row after row
  while (q.next()) {
    for (int i = 0; i < n; ++i) {
      celda[i] = q.value(i);
      // Time stamps as stored (wall clock), whatever the machine's zone.
      if (fechas[size_t(i)] && !celda[i].isNull()) celda[i] = velora::attendance::FechaHoraDe(celda[i]);
    }
    filas.append(fila);
  }
  // next() returns false at the end of the rows and on a fetch error alike; lastError() tells the
  // two apart.
  if (q.lastError().isValid()) return falla();
  model.setCompactRows(std::move(filas));
  if (model.count() > 0) gcRegistros->setFocusedRecord(0);
  return true;
}

// Without a main window or a connection the grid keeps the rows it has. The result is ignored
// because a failed read has already been logged.
void TfraReporteChecadas::btnRefreshClick() {
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  OpenDataRegistros(dtFechaINI->date(), dtFechaFIN->date());
}

void TfraReporteChecadas::btnImprimirClick() {
  PopupMenuImprimir->popup(btnImprimir->mapToGlobal(btnImprimir->rect().bottomLeft()));
}
