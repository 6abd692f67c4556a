/*
 * Shows employees' vacations as a list of dates and as a summary of totals, with a dialog of dates
 * opened from the summary. The two lists share a base that holds the filter, the refresh and the
 * exports, while each subclass supplies OpenDataRegistros, which decides what is read. Refresca
 * checks the connection and calls it; muestra then runs the read and fills the grid or, on
 * failure, logs the error and empties it. The dialog reads for itself when shown, so its employee
 * and its bPorDisfrutar flag must be set beforehand.
 */
#include "attendance/ReportesVacaciones.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/VacacionesDatos.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"

// Each pointer is set by its window's constructor and turns null when that window is destroyed,
// which closing it brings about.
QPointer<TfrmReporteVacaciones> frmReporteVacaciones;
QPointer<TfrmResumenVacaciones> frmResumenVacaciones;

namespace {

using velora::grid::GridColumn;

// Consumes the result: the row values are moved out, so the caller must not use them afterwards.
// Fields and rows are set from the same result because the values are matched to the field names
// by position.
void llena(velora::grid::Grid& grid, velora::employees::Filas&& filas) {
  std::vector<velora::grid::GridModel::Row> rows;
  for (QVariantList& f : filas.filas) rows.push_back({std::move(f), {}, {}});
  grid.model().setFields(filas.campos);
  grid.model().setRows(std::move(rows));
}

// Reads a statement bound to the employee filter (when it names one).
bool leeLista(QSqlDatabase db, const QString& sql, int empleado, velora::employees::Filas* out, QString* error) {
  velora::employees::Parametros p;
  if (sql.contains(QStringLiteral(":ClaveEmpleado"))) p.push_back({QStringLiteral(":ClaveEmpleado"), empleado});
  return velora::employees::LeeSentencia(db, sql, p, out, error);
}

// Captions are decoded as UTF-8 because some carry accents or ñ; the field names are plain ASCII
// and must match the column names of the query.
GridColumn col(const char* caption, const char* field, Qt::Alignment a = {}, const QString& editor = {}) {
  return {QString::fromUtf8(caption), QString::fromLatin1(field), true, 110, a, editor};
}
// The employee name serves as the grouping column, at group level 0, so the rows of one employee
// stand together under it.
GridColumn grupo(const char* field) {
  GridColumn c{QStringLiteral("Nombre "), QString::fromLatin1(field), false, 200};
  c.groupIndex = 0;
  return c;
}

}  // namespace

// opcion is handed to the employee filter dialog and titulo to the exports. The first read is left
// to the subclass constructors: while this one runs, a virtual call would not reach their
// OpenDataRegistros.
TfrmListaVacaciones::TfrmListaVacaciones(QWidget* parent, const QString& opcion, const QString& titulo)
    : QWidget(parent), opcion_(opcion), titulo_(titulo) {
  using velora::employees::Boton;
  setAttribute(Qt::WA_DeleteOnClose);
  btnFiltrarEmpleado = Boton(this, "btnFiltrarEmpleado", QStringLiteral("Filtrar por Empleado"),
                             QStyle::SP_FileDialogInfoView);
  btnRefrescar = Boton(this, "btnRefrescar", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  // Kept as a member so that a subclass can add its own controls to the button row; each one
  // closes the row with a stretch.
  arriba_ = new QHBoxLayout;
  arriba_->addWidget(btnFiltrarEmpleado);
  arriba_->addWidget(btnRefrescar);
  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  btnExcel = Boton(this, "btnExcel", QStringLiteral("Exporta a Excel"), QStyle::SP_FileDialogDetailedView,
                   QStringLiteral("Excel"));
  btnXML = Boton(this, "btnXML", QStringLiteral("Exporta a XLM"), QStyle::SP_FileDialogContentsView,
                 QStringLiteral("XML"));
  btnTXT = Boton(this, "btnTXT", QStringLiteral("Exporta a TXT"), QStyle::SP_FileIcon, QStringLiteral("TXT"));
  btnHTML = Boton(this, "btnHTML", QStringLiteral("Exporta a HTML"), QStyle::SP_DirLinkIcon, QStringLiteral("HTML"));
  auto* abajo = new QHBoxLayout;
  for (QToolButton* b : {btnExcel, btnXML, btnTXT, btnHTML}) abajo->addWidget(b);
  abajo->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(arriba_);
  layout->addWidget(cxGrid, 1);
  layout->addLayout(abajo);

  using velora::ui::atSlot;
  connect(btnRefrescar, &QToolButton::clicked, this, &TfrmListaVacaciones::Refresca);
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, &TfrmListaVacaciones::btnFiltrarEmpleadoClick);
  connect(btnExcel, &QToolButton::clicked, this, atSlot(this, [this] { ExportaExcel(*cxGrid, titulo_); }));
  connect(btnXML, &QToolButton::clicked, this, atSlot(this, [this] { ExportaXML(*cxGrid, titulo_); }));
  connect(btnTXT, &QToolButton::clicked, this, atSlot(this, [this] { ExportaTXT(*cxGrid, titulo_); }));
  connect(btnHTML, &QToolButton::clicked, this, atSlot(this, [this] { ExportaHTML(*cxGrid, titulo_); }));
}

TfrmListaVacaciones::~TfrmListaVacaciones() = default;

// Without a main window or a connection nothing is read and the rows on screen stay as they were.
void TfrmListaVacaciones::Refresca() {
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistros();
}

void TfrmListaVacaciones::btnFiltrarEmpleadoClick() {
  // Cleared before the dialog opens, so if no employee is chosen the key stays 0 and the vacation
  // report is read without the employee filter.
  filtro.fClaveEmpleado = 0;
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {opcion_, velora::ui::Via::Form, this});
  Refresca();
}

// The lambda may capture by reference because muestra runs it before returning. The filter key is
// taken at that moment, so each refresh uses the current one.
bool TfrmListaVacaciones::lee(const QString& sql) {
  return muestra([&](velora::employees::Filas* filas, QString* error) {
    return leeLista(ConexionPrincipal(), sql, filtro.fClaveEmpleado, filas, error);
  });
}

// The reading is passed in as a function, so a plain statement and the computed summary share the
// same error handling and filling. A failure goes to the log with no message box here; Refresca
// ignores the returned value.
bool TfrmListaVacaciones::muestra(const std::function<bool(velora::employees::Filas*, QString*)>& lectura) {
  velora::employees::Filas filas;
  QString error;
  if (!lectura(&filas, &error)) {
    RegistraError(QStringLiteral("Reporte Vacaciones"), QStringLiteral("Error al leer la tabla"), error);
    cxGrid->model().setRows({});  // a failed read leaves nothing stale
    return false;
  }
  llena(*cxGrid, std::move(filas));
  // Both lists group by employee name, so the new groups are opened to show their rows.
  cxGrid->expandAll();
  return true;
}

TfrmReporteVacaciones::TfrmReporteVacaciones(QWidget* parent)
    : TfrmListaVacaciones(parent, QStringLiteral("ReporteVacaciones"), QStringLiteral("Velora Reporte Vacaciones")) {
  setObjectName(QStringLiteral("frmReporteVacaciones"));
  setWindowTitle(QStringLiteral("Reporte de Vacaciones"));
  frmReporteVacaciones = this;
  // Must exist before the Refresca call at the end of this constructor, because OpenDataRegistros
  // reads its state.
  cbPorDisfrutar = new QCheckBox(QStringLiteral("Solo días por disfrutar"), this);
  cbPorDisfrutar->setObjectName(QStringLiteral("cbPorDisfrutar"));
  arriba_->addWidget(cbPorDisfrutar);
  arriba_->addStretch(1);
  cxGrid->setColumns({grupo("Nombre"), col("Clave Empleado", "ClaveEmpleado", Qt::AlignCenter),
                      col("Fecha ", "FechaIncidencia", {}, QStringLiteral("cxEditRepositoryDateDay")),
                      col("Año de Antiguedad Correspondiente", "EjercicioVacaciones", Qt::AlignCenter)});
  Refresca();
}

TfrmReporteVacaciones::~TfrmReporteVacaciones() = default;

// The statement is built anew on each refresh from the check box and the filter; only a key above
// 0 asks for the employee condition.
bool TfrmReporteVacaciones::OpenDataRegistros() {
  return lee(velora::attendance::SentenciaReporteVacaciones(cbPorDisfrutar->isChecked(), filtro.fClaveEmpleado > 0));
}

TfrmResumenVacaciones::TfrmResumenVacaciones(QWidget* parent)
    : TfrmListaVacaciones(parent, QStringLiteral("ResumenVacaciones"), QStringLiteral("Velora Resumen de Vacaciones")) {
  setObjectName(QStringLiteral("frmResumenVacaciones"));
  setWindowTitle(QStringLiteral("Resumen de Vacaciones"));
  frmResumenVacaciones = this;
  arriba_->addStretch(1);
  const Qt::Alignment c = Qt::AlignCenter;
  // AbreDetalle recognises the Disfrutados and PorDisfrutar columns by these field names, so a
  // rename has to be made in both places.
  cxGrid->setColumns({grupo("Nombre"), col("Clave Empleado", "ClaveEmpleado", c), col("Clave Regla ", "ClaveRegla", c),
                      col("Año de Antiguedad", "Antiguedad", c), col("Días", "Dias", c),
                      col("Disfrutados ", "Disfrutados", c), col("Por Disfrutar", "PorDisfrutar", c),
                      col(" Acumulado", "Acumulado", c), col("Saldo ", "Saldo", c)});
  connect(cxGrid, &velora::grid::Grid::cellDoubleClicked, this, &TfrmResumenVacaciones::AbreDetalle);
  Refresca();
}

TfrmResumenVacaciones::~TfrmResumenVacaciones() = default;

// Uses muestra directly instead of lee, since the summary comes from a reading function and not
// from a single statement.
bool TfrmResumenVacaciones::OpenDataRegistros() {
  return muestra([this](velora::employees::Filas* filas, QString* error) {
    return velora::attendance::LeeResumenVacaciones(ConexionPrincipal(), filtro.fClaveEmpleado, filas, error);
  });
}

// Opens the dates behind one total. A double click outside the records or columns, or on a column
// other than the two day counts, does nothing.
void TfrmResumenVacaciones::AbreDetalle(int record, int column) {
  const velora::grid::GridModel& m = cxGrid->model();
  if (record < 0 || record >= m.count() || column < 0 || size_t(column) >= cxGrid->columns().size()) return;
  // The column is known by its field; its caption keeps its blanks for display.
  const QString campo = cxGrid->columns()[size_t(column)].field;
  if (campo != QLatin1String("Disfrutados") && campo != QLatin1String("PorDisfrutar")) return;
  // Lives on the stack for the length of the call. Its flag and labels are filled before
  // execDialog because showing the dialog triggers the read that uses them.
  TfrmVacacionesPorEmpleado detalle(frmMainVelora ? static_cast<QWidget*>(frmMainVelora) : this);
  detalle.bPorDisfrutar = campo == QLatin1String("PorDisfrutar");
  detalle.setWindowTitle(detalle.bPorDisfrutar ? QStringLiteral("Vacaciones Por Disfrutar")
                                               : QStringLiteral("Vacaciones Disfrutadas"));
  detalle.lblClaveEmpleado->setText(m.value(record, QStringLiteral("ClaveEmpleado")).toString());
  detalle.lblNombre->setText(QStringLiteral("  ") + m.value(record, QStringLiteral("Nombre")).toString());
  velora::ui::execDialog(detalle);
}

// Builds the widgets only. The labels stay empty until the caller fills them, and the rows arrive
// with showEvent.
TfrmVacacionesPorEmpleado::TfrmVacacionesPorEmpleado(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmVacacionesPorEmpleado"));
  setWindowTitle(QStringLiteral("Vacaciones"));
  lblClaveEmpleado = new QLabel(this);
  lblClaveEmpleado->setObjectName(QStringLiteral("lblClaveEmpleado"));
  lblNombre = new QLabel(this);
  lblNombre->setObjectName(QStringLiteral("lblNombre"));
  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->setColumns({col("Fecha ", "FechaIncidencia", {}, QStringLiteral("cxEditRepositoryDateDay"))});
  auto* cerrar = new QDialogButtonBox(QDialogButtonBox::Close, this);
  auto* cabeza = new QHBoxLayout;
  cabeza->addWidget(new QLabel(QStringLiteral("Empleado: "), this));
  cabeza->addWidget(lblClaveEmpleado);
  cabeza->addWidget(lblNombre, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(cabeza);
  layout->addWidget(cxGrid, 1);
  layout->addWidget(cerrar);
  // The Close button has the reject role, so it arrives as rejected and not as accepted.
  connect(cerrar, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(420, 480);
}

TfrmVacacionesPorEmpleado::~TfrmVacacionesPorEmpleado() = default;

// Reads on every show event, which Qt also sends when a minimised window is restored, so the list
// is then read again. A failed read adds this line to the log after the error recorded by
// OpenData.
void TfrmVacacionesPorEmpleado::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (frmMainVelora && frmMainVelora->ConnectDB() && !OpenData())
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Checadas Por Empleado|Error al abrir la tabla de Checadas"));
}

bool TfrmVacacionesPorEmpleado::OpenData() {
  bool ok = false;
  // The label text is the only source of the employee key. When it is empty or not a number, toInt
  // returns 0 with ok false, and -1 is bound in place of that 0.
  const int clave = lblClaveEmpleado->text().trimmed().toInt(&ok);
  velora::employees::Filas filas;
  QString error;
  if (!velora::employees::LeeSentencia(ConexionPrincipal(), velora::attendance::SentenciaVacacionesPorEmpleado(bPorDisfrutar),
                                       {{QStringLiteral(":ClaveEmpleado"), ok ? clave : -1}}, &filas, &error)) {
    RegistraError(QStringLiteral("Vacaciones por Empleado"), QStringLiteral("Error al leer la tabla Checadas"), error);
    return false;
  }
  llena(*cxGrid, std::move(filas));
  return true;
}
