/*
 * Reads the operation logs of the chosen terminals into the database and shows the stored log in a
 * second list that can be exported. A click on the read button has corrida call LeeAttLogs for a
 * terminal and put the result in its row; after a complete run RefreshDatos reloads the lower
 * list. That list is filled from the database, not from what the terminals just sent. The window
 * takes no second run, refresh or close while corrida is working, since the handlers test
 * corriendo() first.
 */
#include "terminals/Logs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "core/MainVelora.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/HandOff.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalesDatos.h"

using namespace velora::terminals;

namespace {

const QString kContexto = QStringLiteral("Logs");
const QString kTituloExportacion = QStringLiteral("Velora Server Logs");

// Builds one export button. The hint serves as both tooltip and accessible name, so screen readers
// announce the full action and not just the short format name.
QToolButton* botonExportar(QWidget* parent, const char* nombre, const QString& hint, QStyle::StandardPixmap icono,
                           const QString& texto) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setIcon(parent->style()->standardIcon(icono));
  b->setText(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  return b;
}

}  // namespace

const QString TfrmLogs::kDescripcion = QStringLiteral("Descripción");

TfrmLogs::TfrmLogs(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLogs"));
  setWindowTitle(QStringLiteral("Lectura de registros de configuración (Bitácora de las Terminales)"));
  setModal(true);

  // Upper half: the terminals and the run.
  btnActualizarDB = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Leer bitácoras"), this);
  btnActualizarDB->setObjectName(QStringLiteral("btnActualizarDB"));
  btnActualizarDB->setToolTip(QStringLiteral("Lee las bitácoras de las terminales seleccionadas"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  btnRefresh = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Actualizar"), this);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnRefresh->setToolTip(QStringLiteral("Muestra los registros guardados"));
  // Push buttons in a dialog are auto-default in Qt, so without this Enter could start a reading.
  for (QPushButton* b : {btnActualizarDB, btnCancelar, btnRefresh}) b->setAutoDefault(false);
  auto* barra = new velora::ui::TopBar(this);
  barra->setObjectName(QStringLiteral("barraTerminales"));
  barra->addCommand(btnActualizarDB);
  barra->addCommand(btnCancelar);
  barra->addCommand(btnRefresh);

  cbSelTerminales = new QCheckBox(this);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  gcTerminalesDBTableView = new velora::grid::Grid(this);
  gcTerminalesDBTableView->setObjectName(QStringLiteral("gcTerminalesDBTableView"));

  // Lower half: the stored log and its exports.
  btnExcel = botonExportar(this, "btnExcel", QStringLiteral("Exporta a Excel"), QStyle::SP_FileDialogDetailedView,
                           QStringLiteral("Excel"));
  btnXML = botonExportar(this, "btnXML", QStringLiteral("Exporta a XLM"), QStyle::SP_FileDialogContentsView,
                         QStringLiteral("XML"));
  btnTXT = botonExportar(this, "btnTXT", QStringLiteral("Exporta a TXT"), QStyle::SP_FileIcon, QStringLiteral("TXT"));
  btnHTML = botonExportar(this, "btnHTML", QStringLiteral("Exporta a HTML"), QStyle::SP_DirLinkIcon,
                          QStringLiteral("HTML"));
  auto* exportar = new velora::ui::TopBar(this);
  exportar->setObjectName(QStringLiteral("barraExportar"));
  for (QToolButton* b : {btnExcel, btnXML, btnTXT, btnHTML}) exportar->addCommand(b);
  gcLogsDBTableView = new velora::grid::Grid(this);
  gcLogsDBTableView->setObjectName(QStringLiteral("gcLogsDBTableView"));
  // The rows are a view of the stored log; edits made here would not be written back.
  gcLogsDBTableView->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);

  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);
  pnlStatus->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(barra);
  layout->addWidget(cbSelTerminales);
  layout->addWidget(gcTerminalesDBTableView, 2);
  layout->addWidget(exportar);
  layout->addWidget(gcLogsDBTableView, 3);
  layout->addWidget(pnlStatus);
  resize(900, 640);

  // Needs the grid and the check box, so it comes after both. The constructor is given no parent,
  // hence the setParent below, which makes the dialog delete it.
  rejilla = new RejillaTerminales(gcTerminalesDBTableView, cbSelTerminales, ListaTerminales::Todas);
  rejilla->setParent(this);
  corrida = new CorridaTerminales(rejilla, pnlStatus, this);
  // btnCancelar is left out of this list because it has to stay usable during a run.
  corrida->apagaDurante({btnActualizarDB, btnRefresh, cbSelTerminales});
  // Created here although LeeAttLogs replaces it for each terminal: tabla() dereferences it and
  // may be called before the first reading.
  lectura_ = std::make_unique<LecturaLogs>(ConexionPrincipal(), [this](const QString& t) { pnlStatus->setText(t); },
                                           this);

  connect(btnActualizarDB, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmLogs::btnActualizarDBClick));
  connect(btnRefresh, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmLogs::btnRefreshClick));
  connect(btnCancelar, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmLogs::btnCancelarClick));
  connect(btnExcel, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmLogs::btnExcelClick));
  connect(btnXML, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmLogs::btnXMLClick));
  connect(btnTXT, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmLogs::btnTXTClick));
  connect(btnHTML, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmLogs::btnHTMLClick));

  // The order of the tests matters: without a main window or a connection the list is not opened
  // and no line is logged here. The line is written only when the connection is there but the
  // terminals table cannot be opened.
  if (frmMainVelora && frmMainVelora->ConnectDB() && !OpenDataTerminales())
    RegistraEvento(QStringLiteral("VeloraServer"), QStringLiteral("Error al abrir la tabla de Terminales"));
  velora::ui::centreOnScreen(*this);
}

TfrmLogs::~TfrmLogs() = default;

bool TfrmLogs::OpenDataTerminales() { return rejilla->abre(ConexionPrincipal(), kContexto); }

// The namespace has to be spelled out: inside the class the plain name finds this method, which
// hides the free function of the same name.
int TfrmLogs::TraePassword(int Estacion) { return velora::terminals::TraePassword(ConexionPrincipal(), Estacion, kContexto); }

// Reads into local lists first and touches the grid only after success, which is what keeps the
// old list on an error. Columns follow whatever fields the query returned, with the field name as
// caption.
bool TfrmLogs::OpenDataLogs() {
  QStringList campos;
  QList<QVariantList> filas;
  QString error;
  if (!LeeLogs(ConexionPrincipal(), &campos, &filas, &error)) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  velora::grid::GridModel& m = gcLogsDBTableView->model();
  // The fields are defined before the rows, whose values are matched to them by position.
  m.setFields(campos);
  std::vector<velora::grid::GridModel::Row> rows;
  rows.reserve(size_t(filas.size()));
  // The values are moved out, so filas holds only emptied lists from here on.
  for (QVariantList& f : filas) rows.push_back({std::move(f), {}, {}});
  m.setRows(std::move(rows));
  std::vector<velora::grid::GridColumn> columnas;
  for (const QString& campo : campos) columnas.push_back({.caption = campo, .field = campo});
  gcLogsDBTableView->setColumns(std::move(columnas));
  return true;
}

// OpenDataLogs sets the columns afresh on each call, so the description column is inserted once
// per refresh and never piles up.
void TfrmLogs::RefreshDatos() {
  if (!OpenDataLogs()) return;
  // The description is read from Operacion as each cell is shown: no copy
  // of it is kept in the rows, so it cannot disagree with the code.
  std::vector<velora::grid::GridColumn> columnas = gcLogsDBTableView->columns();
  velora::grid::GridColumn descripcion;
  descripcion.caption = kDescripcion;
  descripcion.field = QStringLiteral("Operacion");
  // A value that is not a number turns into 0 and gets whatever text code 0 has.
  descripcion.displayText = [](const QVariant& v) { return TraeDescripionOperacion(v.toInt()); };
  descripcion.alignment = Qt::AlignLeft | Qt::AlignVCenter;
  // Inserting past the end of a vector is undefined, so the position is capped at the column
  // count. With 12 columns the description goes to index 9, the tenth place; with 6 it goes to
  // index 6, after the last.
  const size_t posicion = std::min(columnas.size(), size_t(kPosicionDescripcion));
  columnas.insert(columnas.begin() + std::ptrdiff_t(posicion), std::move(descripcion));
  gcLogsDBTableView->setColumns(std::move(columnas));
  gcLogsDBTableView->fitColumnsToContents();
}

// Replacing lectura_ destroys the previous reader, so a reference obtained from tabla() must not
// be kept across this call. The counts come back through the reference arguments, and the number
// of records not stored goes to noGuardados_.
int TfrmLogs::LeeAttLogs(const QString& IP, int Estacion, int& RegNuevos, int& RegLeidos) {
  // Each terminal takes the connection as it stands now (a reconnect of the
  // main window makes a new one).
  lectura_ = std::make_unique<LecturaLogs>(ConexionPrincipal(), [this](const QString& t) { pnlStatus->setText(t); },
                                           this);
  return lectura_->LeeAttLogs(IP, Estacion, RegNuevos, RegLeidos, noGuardados_);
}

void TfrmLogs::btnActualizarDBClick() {
  if (corrida->corriendo()) return;
  EstiloCorrida estilo;
  estilo.trabajando = QStringLiteral("Leyendo Registros ...");
  estilo.filaTrabajando = QStringLiteral("Leyendo...");
  estilo.nombraTerminal = [](int, const QString& ip) { return QStringLiteral("Leyendo de ") + ip + QStringLiteral("..."); };
  try {
    // Called by corrida for a terminal. The row text is made at once because noGuardados_ holds
    // the count of the latest reading only and the next terminal overwrites it. The code is also
    // returned, so corrida learns the outcome.
    const bool completa = corrida->ejecuta(estilo, [this](const QString& ip, int estacion) {
      int nuevos = 0, leidos = 0;
      const int codigo = LeeAttLogs(ip, estacion, nuevos, leidos);
      corrida->textoDeFila(TextoLogs(codigo, leidos, nuevos, noGuardados_));
      return codigo;
    });
    // After an incomplete run the lower list stays as it was, even if some terminals were already
    // stored; btnRefresh shows those records.
    if (completa) RefreshDatos();
  } catch (const std::exception& e) {
    Bitacora(MarcaDeTiempo() + kContexto + QStringLiteral("|VeloraServer|") + QString::fromUtf8(e.what()));
  }
}

void TfrmLogs::btnRefreshClick() {
  if (corrida->corriendo()) return;
  RefreshDatos();
}

// Has no corriendo() test, unlike the other two handlers: this is the one meant to be used during
// a run.
void TfrmLogs::btnCancelarClick() { corrida->cancela(); }

// The four exports are handed the lower grid itself, not a new query, so they work from the last
// refresh and from its columns, the description included.
void TfrmLogs::btnExcelClick() { ExportaExcel(*gcLogsDBTableView, kTituloExportacion); }
void TfrmLogs::btnXMLClick() { ExportaXML(*gcLogsDBTableView, kTituloExportacion); }
void TfrmLogs::btnTXTClick() { ExportaTXT(*gcLogsDBTableView, kTituloExportacion); }
void TfrmLogs::btnHTMLClick() { ExportaHTML(*gcLogsDBTableView, kTituloExportacion); }

// When the close is refused the base handler must not run, as it would go on to close the dialog.
void TfrmLogs::closeEvent(QCloseEvent* event) {
  if (RehusaCierre(event, {corrida->corriendo()})) return;
  QDialog::closeEvent(event);
}

// Escape reaches a dialog through reject() without a close event, so the test in closeEvent alone
// would not cover it.
void TfrmLogs::reject() {
  // Escape while terminals are being read does not close the window.
  if (corrida->corriendo()) return;
  QDialog::reject();
}
