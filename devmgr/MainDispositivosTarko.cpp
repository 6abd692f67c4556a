/*
 * Runs the main window that searches the network for terminals, one thread per address, and keeps
 * the ones that identify themselves in the table shown in the grid. Inicia connects to the
 * database and fills the grid; a search then starts its workers through lanza, and they report
 * back by signals handled in this window's thread. Those handlers count Procesos down, write the
 * rows and reload the grid, so the database is used from one thread only. Separately, activos_
 * counts running threads of both kinds, searches and lookups, and holds back closing and program
 * end until it reaches zero.
 */
#include "devmgr/MainDispositivosTarko.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QPointer>
#include <QThread>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Sesion.h"
#include "core/dialogs/Ayuda.h"
#include "core/dialogs/Skins.h"
#include "devmgr/ConfiguracionDispositivos.h"
#include "devmgr/Estaciones.h"
#include "devmgr/Sondeo.h"
#include "devmgr/ThreadPing.h"
#include "terminals/TerminalSession.h"
#include "devmgr/LoginDispositivos.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/PasswordBox.h"
#include "platform/ProgramExit.h"
#include "platform/ProgramFolder.h"
#include "platform/TabPosition.h"
#include "platform/Textos.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"

// Set by the constructor and cleared by the destructor, so it is null whenever no window exists.
TfrmMainDispositivosTarko* frmMainDispositivosTarko = nullptr;

namespace {

const QString kContexto = QStringLiteral("DispositivosTarko");
const QString kCaption = QStringLiteral("Registro de Dispositivos Tarkonix");

// The range 0 to 255 keeps each box a valid part of an IPv4 address, so the search can join the
// numbers without checking them.
QSpinBox* cajaIP(QWidget* parent, const char* nombre, int valor) {
  auto* caja = new QSpinBox(parent);
  caja->setObjectName(QLatin1String(nombre));
  caja->setRange(0, 255);
  caja->setValue(valor);
  return caja;
}

// A masked key box and the eye beside it that shows the text while pressed.
QToolButton* ojo(QWidget* parent, QLineEdit* caja) {
  caja->setEchoMode(QLineEdit::Password);
  velora::ui::showStarsInPasswordBox(caja);
  auto* boton = new QToolButton(parent);
  boton->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
  boton->setAutoRaise(true);
  boton->setFocusPolicy(Qt::NoFocus);
  boton->setToolTip(QStringLiteral("Mostrar el password mientras se oprime"));
  // The box is the context object of both connections, so they end with it and the captured
  // pointer is not used after its deletion.
  QObject::connect(boton, &QToolButton::pressed, caja, [caja] { caja->setEchoMode(QLineEdit::Normal); });
  QObject::connect(boton, &QToolButton::released, caja, [caja] { caja->setEchoMode(QLineEdit::Password); });
  return boton;
}

}  // namespace

// The controls must exist before FormCreate, which writes into them. The connection is only
// prepared here; opening it waits for Inicia.
TfrmMainDispositivosTarko::TfrmMainDispositivosTarko(QWidget* parent) : QMainWindow(parent) {
  frmMainDispositivosTarko = this;
  setObjectName(QStringLiteral("frmMainDispositivosTarko"));
  // An existing connection of this name is reused, because addDatabase would replace it. The false
  // keeps database() from opening it on the way.
  UniConnection = QSqlDatabase::contains(QStringLiteral("DispositivosTarko"))
                      ? QSqlDatabase::database(QStringLiteral("DispositivosTarko"), false)
                      : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("DispositivosTarko"));
  creaControles();
  FormCreate();
}

// The wait has to process events instead of blocking: a worker may be standing in a blocking
// signal until this thread runs its slot, and activos_ only falls when hiloTerminado is delivered
// here. A plain wait would leave both sides waiting for each other.
TfrmMainDispositivosTarko::~TfrmMainDispositivosTarko() {
  // Threads still running call back into this window: let them finish.
  cancela();
  while (activos_ > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Another window may have taken the pointer since; then it is left alone.
  if (frmMainDispositivosTarko == this) frmMainDispositivosTarko = nullptr;
  // A connection received through UsaConexion under another name belongs to its giver and stays
  // open.
  if (UniConnection.connectionName() == QLatin1String("DispositivosTarko")) UniConnection.close();
  // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is emptied
  // first.
  UniConnection = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("DispositivosTarko"));
}

// Creates the widgets, lays them out and connects them. Texts and states that depend on settings
// or on the machine are filled in later by FormCreate.
void TfrmMainDispositivosTarko::creaControles() {
  auto* archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
  mnuArchivo = archivo->menuAction();
  mnuEstaciones = archivo->addAction(QStringLiteral("&Estaciones"), this, &TfrmMainDispositivosTarko::EstacionesClick);
  mnuEstaciones->setObjectName(QStringLiteral("mnuEstaciones"));
  archivo->addSeparator();
  mnuSalir = archivo->addAction(QStringLiteral("&Salir"), this, &QWidget::close);
  mnuSalir->setObjectName(QStringLiteral("mnuSalir"));
  auto* apariencia = menuBar()->addMenu(QStringLiteral("A&pariencia"));
  mnuApariencia = apariencia->menuAction();
  auto* pestanas = apariencia->addMenu(QStringLiteral("&Pestañas"));
  // The first text is what the menu shows, the second what is saved and what RegTabPosition
  // compares, so the second must change in both places together. "Abajo", for example, saves
  // "Bottom" and puts the tabs at the south side.
  const std::pair<const char*, const char*> posiciones[] = {
      {"Arriba", "Top"}, {"Abajo", "Bottom"}, {"Derecha", "Right"}, {"Izquierda", "Left"}};
  for (const auto& [texto, valor] : posiciones) {
    QAction* accion = pestanas->addAction(QString::fromUtf8(texto));
    accion->setObjectName(QStringLiteral("mnuPestanas") + QLatin1String(valor));
    // A copy made in each round, so every menu action keeps its own value after the loop ends.
    const QString guardado = QLatin1String(valor);
    connect(accion, &QAction::triggered, this, [this, guardado] { RegTabPosition(guardado); });
  }
  auto* ayuda = menuBar()->addMenu(QStringLiteral("A&yuda"));
  mnuAyuda = ayuda->menuAction();
  mnuContenido = ayuda->addAction(QStringLiteral("&Contenido"), this, &TfrmMainDispositivosTarko::AyudaClick);
  mnuContenido->setObjectName(QStringLiteral("mnuContenido"));

  auto* central = new QWidget(this);
  auto* barra = new velora::ui::TopBar(central);
  btnAyuda = new QToolButton(central);
  btnAyuda->setObjectName(QStringLiteral("btnAyuda"));
  btnAyuda->setText(QStringLiteral("Ayuda"));
  btnAyuda->setToolTip(QStringLiteral("Ayuda"));
  btnAyuda->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  btnAyuda->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(btnAyuda, &QToolButton::clicked, this, &TfrmMainDispositivosTarko::AyudaClick);
  barra->addWidget(new QWidget(central), 1);
  barra->addCommand(btnAyuda);

  pcPrincipal = new QTabWidget(central);
  pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));

  // "Automático"
  auto* automatico = new QWidget(pcPrincipal);
  seIPUno = cajaIP(automatico, "seIPUno", 192);
  seIPDos = cajaIP(automatico, "seIPDos", 168);
  seIPTres = cajaIP(automatico, "seIPTres", 1);
  seIPCuatro = cajaIP(automatico, "seIPCuatro", 1);
  seIPFin = cajaIP(automatico, "seIPFin", 254);
  // More than a display: btnBuscarClick takes the first three numbers of the addresses from this
  // label.
  lblIPHasta = new QLabel(automatico);
  lblIPHasta->setObjectName(QStringLiteral("lblIPHasta"));
  edPasswordGeneral = new QLineEdit(automatico);
  edPasswordGeneral->setObjectName(QStringLiteral("edPasswordGeneral"));
  imgVerPasswordGeneral = ojo(automatico, edPasswordGeneral);
  lblIPLocal = new QLabel(automatico);
  lblIPLocal->setObjectName(QStringLiteral("lblIPLocal"));
  btnBuscar = new QPushButton(QStringLiteral("Buscar"), automatico);
  btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), automatico);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  auto* ga = new QGridLayout(automatico);
  ga->addWidget(new QLabel(QStringLiteral("IP Inicial:"), automatico), 0, 0);
  auto* desde = new QHBoxLayout;
  for (QSpinBox* caja : {seIPUno, seIPDos, seIPTres, seIPCuatro}) desde->addWidget(caja);
  desde->addStretch();
  ga->addLayout(desde, 0, 1);
  ga->addWidget(new QLabel(QStringLiteral("IP Final:"), automatico), 1, 0);
  auto* hasta = new QHBoxLayout;
  hasta->addWidget(lblIPHasta);
  hasta->addWidget(new QLabel(QStringLiteral("."), automatico));
  hasta->addWidget(seIPFin);
  hasta->addStretch();
  ga->addLayout(hasta, 1, 1);
  ga->addWidget(new QLabel(QStringLiteral("Password:"), automatico), 2, 0);
  auto* clave = new QHBoxLayout;
  clave->addWidget(edPasswordGeneral);
  clave->addWidget(imgVerPasswordGeneral);
  clave->addStretch();
  ga->addLayout(clave, 2, 1);
  ga->addWidget(new QLabel(QStringLiteral("IP Local:"), automatico), 3, 0);
  ga->addWidget(lblIPLocal, 3, 1);
  auto* botones = new QHBoxLayout;
  botones->addWidget(btnBuscar);
  botones->addWidget(btnCancelar);
  botones->addStretch();
  ga->addLayout(botones, 4, 1);
  ga->setRowStretch(5, 1);
  pcPrincipal->addTab(automatico, QStringLiteral("Automático"));

  // "Manual"
  auto* manual = new QWidget(pcPrincipal);
  edIPDN = new QLineEdit(manual);
  edIPDN->setObjectName(QStringLiteral("edIPDN"));
  edIPDN->setMaxLength(253);
  edPassword = new QLineEdit(manual);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  imgVerPassword = ojo(manual, edPassword);
  btnPing = new QPushButton(QStringLiteral("Ping"), manual);
  btnPing->setObjectName(QStringLiteral("btnPing"));
  btnIPaND = new QPushButton(QStringLiteral("IP > ND"), manual);
  btnIPaND->setObjectName(QStringLiteral("btnIPaND"));
  btnNDaIP = new QPushButton(QStringLiteral("ND > IP"), manual);
  btnNDaIP->setObjectName(QStringLiteral("btnNDaIP"));
  btnBuscarManual = new QPushButton(QStringLiteral("Buscar"), manual);
  btnBuscarManual->setObjectName(QStringLiteral("btnBuscarManual"));
  mmManual = new QPlainTextEdit(manual);
  mmManual->setObjectName(QStringLiteral("mmManual"));
  mmManual->setReadOnly(true);
  auto* gm = new QGridLayout(manual);
  gm->addWidget(new QLabel(QStringLiteral("Dirección IP o Nombre de Dominio"), manual), 0, 0);
  gm->addWidget(edIPDN, 0, 1);
  gm->addWidget(new QLabel(QStringLiteral("Password:"), manual), 1, 0);
  auto* claveManual = new QHBoxLayout;
  claveManual->addWidget(edPassword);
  claveManual->addWidget(imgVerPassword);
  claveManual->addStretch();
  gm->addLayout(claveManual, 1, 1);
  auto* botonesManual = new QHBoxLayout;
  for (QPushButton* b : {btnPing, btnIPaND, btnNDaIP, btnBuscarManual}) botonesManual->addWidget(b);
  botonesManual->addStretch();
  gm->addLayout(botonesManual, 2, 1);
  // The memo takes the third column beside the fields and spans four rows, one more than they use.
  gm->addWidget(mmManual, 0, 2, 4, 1);
  gm->setColumnStretch(2, 1);
  pcPrincipal->addTab(manual, QStringLiteral("Manual"));

  // "Mensajes"
  auto* mensajes = new QWidget(pcPrincipal);
  mmMensajes = new QPlainTextEdit(mensajes);
  mmMensajes->setObjectName(QStringLiteral("mmMensajes"));
  mmMensajes->setReadOnly(true);
  auto* gmsg = new QVBoxLayout(mensajes);
  gmsg->addWidget(mmMensajes);
  pcPrincipal->addTab(mensajes, QStringLiteral("Mensajes"));

  cxGrid = new velora::grid::Grid(central);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  // Cells are not edited in place; rows change through the search, the station editor or Suprimir.
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy the view builds its context menu from its own actions, so adding mnuSuprimir
  // to it is enough.
  cxGrid->tableView()->setContextMenuPolicy(Qt::ActionsContextMenu);
  mnuSuprimir = new QAction(QStringLiteral("Suprimir"), cxGrid->tableView());
  mnuSuprimir->setObjectName(QStringLiteral("mnuSuprimir"));
  cxGrid->tableView()->addAction(mnuSuprimir);
  connect(mnuSuprimir, &QAction::triggered, this, &TfrmMainDispositivosTarko::SuprimirClick);

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(barra);
  layout->addWidget(pcPrincipal);
  layout->addWidget(cxGrid, 1);
  setCentralWidget(central);

  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlDB = new QLabel(this);
  pnlDB->setObjectName(QStringLiteral("pnlDB"));
  pbProgreso = new QProgressBar(this);
  pbProgreso->setObjectName(QStringLiteral("pbProgreso"));
  // Shown only while a range is searched; a search for a single host leaves it hidden.
  pbProgreso->setVisible(false);
  statusBar()->addWidget(pnlStatus, 1);
  statusBar()->addWidget(pbProgreso);
  statusBar()->addPermanentWidget(pnlDB, 2);

  // The fourth box is left out because the label holds only the first three numbers. The boxes got
  // their values before this connection, so the label is still empty after creaControles.
  for (QSpinBox* caja : {seIPUno, seIPDos, seIPTres})
    connect(caja, &QSpinBox::valueChanged, this, &TfrmMainDispositivosTarko::actualizaIPHasta);
  connect(btnBuscar, &QPushButton::clicked, this, &TfrmMainDispositivosTarko::btnBuscarClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmMainDispositivosTarko::btnCancelarClick);
  connect(btnBuscarManual, &QPushButton::clicked, this, &TfrmMainDispositivosTarko::btnBuscarManualClick);
  connect(btnPing, &QPushButton::clicked, this, &TfrmMainDispositivosTarko::btnPingClick);
  connect(btnIPaND, &QPushButton::clicked, this, &TfrmMainDispositivosTarko::btnIPaNDClick);
  connect(btnNDaIP, &QPushButton::clicked, this, &TfrmMainDispositivosTarko::btnNDaIPClick);
  connect(edIPDN, &QLineEdit::returnPressed, this, &TfrmMainDispositivosTarko::btnBuscarManualClick);
  resize(1000, 700);
}

// Gives, for example, "192.168.1" with no dot at the end; btnBuscarClick adds the dot and the last
// number.
void TfrmMainDispositivosTarko::actualizaIPHasta() {
  lblIPHasta->setText(QStringLiteral("%1.%2.%3").arg(seIPUno->value()).arg(seIPDos->value()).arg(seIPTres->value()));
}

// Must run before ConnectDB, since the login and abre take the server, port and database from the
// Configuracion read here.
void TfrmMainDispositivosTarko::FormCreate() {
  QDir carpeta(velora::programFolder());
  carpeta.mkpath(QStringLiteral("DB"));
  carpeta.mkpath(QStringLiteral("Bitacora"));
  Configuracion = velora::devmgr::LeeConfiguracionDispositivos();
  velora::skins::applyFromSettings();
  setWindowTitle(kCaption + VersionAplicacion());
  for (QAction* menu : {mnuArchivo, mnuApariencia, mnuAyuda}) menu->setEnabled(true);
  pcPrincipal->setEnabled(true);
  pcPrincipal->setTabPosition(velora::readTabPosition());
  // Filled by hand this once; from here on the boxes' signals keep it current.
  actualizaIPHasta();
  lblIPLocal->setText(TextoIPLocal());
  pnlStatus->clear();
  Procesos = 0;
  TotalProcesos = 0;
  pcPrincipal->setCurrentIndex(0);
}

// Pending events, such as the first painting, get through before the login dialog takes over. When
// ConnectDB returns false it has already called Termina, so nothing is left to do here.
void TfrmMainDispositivosTarko::Inicia() {
  QCoreApplication::processEvents();
  if (ConnectDB()) Refresh();
}

QString TfrmMainDispositivosTarko::TextoIPLocal() {
  QString ip;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const auto banderas = i.flags();
    if (!banderas.testFlag(QNetworkInterface::IsUp) || banderas.testFlag(QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& e : i.addressEntries()) {
      if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback()) {
        ip = e.ip().toString();
        // Leaves only the loop over this interface's addresses; the check below ends the outer
        // one.
        break;
      }
    }
    if (!ip.isEmpty()) break;
  }
  return ip + QStringLiteral(" (") + QHostInfo::localHostName() + QLatin1Char(')');
}

// Tries the connection with both values trimmed and reports a failure itself, in the log and in a
// message, so its callers add no message of their own. The detailed error text goes to the log;
// the message names only the database and the user.
bool TfrmMainDispositivosTarko::abre(const QString& usuario, const QString& password) {
  ParametrosConexion p;
  p.servidor = Configuracion.servidor;
  p.puerto = Configuracion.puerto;
  p.baseDeDatos = Configuracion.baseDeDatos;
  p.usuario = usuario.trimmed();
  p.password = password.trimmed();
  FalloConexion fallo;
  if (AbreConexion(UniConnection, p, &fallo)) {
    pnlDB->setText(QStringLiteral("Conectado a ") + Configuracion.baseDeDatos + QStringLiteral(" | Usuario: ") +
                   p.usuario);
    return true;
  }
  RegistraError(kContexto, QStringLiteral("Error al conectarse a la DB"), fallo.texto);
  velora::ui::messageBox(QStringLiteral("Error al conectarse a ") + Configuracion.baseDeDatos +
                             QStringLiteral(" | Usuario: ") + p.usuario +
                             QStringLiteral("\n\rUse VeloraDBFB para configurar la DB"),
                         QStringLiteral("Velora Server"), velora::ui::Icon::Error, QMessageBox::Ok,
                         QMessageBox::NoButton, this);
  return false;
}

// Returns true with an open connection, and on every false has already called Termina. An open
// connection is taken as it is; after an earlier login the remembered user and password are tried
// again without asking; otherwise the login dialog is shown and the user's permission checked.
bool TfrmMainDispositivosTarko::ConnectDB() {
  if (UniConnection.isOpen()) return true;
  if (loginHecho_) {
    if (abre(Usuario, password_)) return true;
    Termina(1);
    return false;
  }
  // The dialog calls abre on each Aceptar, so by the time it is accepted UniConnection is already
  // open.
  TfrmLoginDispositivos login(Configuracion, [this](const QString& u, const QString& p) { return abre(u, p); }, this);
  // Cancelling is the user's choice and ends with status 0, while a refused permission or a failed
  // reconnection ends with 1.
  if (velora::ui::execDialog(login) != QDialog::Accepted) {
    UniConnection.close();
    Termina(0);
    return false;
  }
  // Trimmed as abre does it, so the permissions are looked up under the same name that made the
  // connection.
  Usuario = login.edUsuario->text().trimmed();
  password_ = login.edPassword->text();
  loginHecho_ = true;
  const Permisos permisos = LeePermisos(UniConnection, Usuario);
  // The 43rd character, index 42, must be "1". The length is tested first because at() needs a
  // valid index, and a shorter or empty text therefore counts as no access.
  if (permisos.texto.size() < 43 || permisos.texto.at(42) != QLatin1Char('1')) {
    velora::ui::messageBox(QStringLiteral("Usted no tiene acceso a esta opción"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    UniConnection.close();
    Termina(1);
    return false;
  }
  return true;
}

// Lets the window work on a connection made elsewhere. If it is open, ConnectDB returns at once,
// with no login dialog and no permission check.
void TfrmMainDispositivosTarko::UsaConexion(QSqlDatabase db, const QString& usuario) {
  UniConnection = std::move(db);
  Usuario = usuario;
  loginHecho_ = true;
}

// Built anew on each call, so it uses whatever connection UniConnection holds at that moment.
velora::devmgr::TerminalesSql TfrmMainDispositivosTarko::sql() const { return {UniConnection, kContexto}; }

// Loads the table into the grid. False means the query failed; an empty table is a success with no
// rows.
bool TfrmMainDispositivosTarko::OpenData() {
  const auto lista = sql().ListaTerminales(false);
  if (!lista) return false;
  auto& modelo = cxGrid->model();
  // Columns are set up again only when the field list differs, as on the first load; later reloads
  // just replace the rows.
  if (modelo.fields() != lista->campos) {
    modelo.setFields(lista->campos);
    std::vector<velora::grid::GridColumn> columnas;
    for (const QString& campo : lista->campos) columnas.push_back({campo, campo});
    cxGrid->setColumns(std::move(columnas));
  }
  std::vector<velora::grid::GridModel::Row> filas;
  for (const QVariantList& f : lista->filas) filas.push_back({f, {}, {}});
  modelo.setRows(std::move(filas));
  cxGrid->fitColumnsToContents();
  // An empty grid has no row 0 to focus.
  if (modelo.count() > 0) cxGrid->setFocusedRecord(0);
  return true;
}

// A table that cannot be read ends the program with status 1, at once or, if threads are running,
// when the last one finishes.
void TfrmMainDispositivosTarko::Refresh() {
  if (OpenData()) return;
  velora::ui::messageBox(QStringLiteral("Error al leer la tabla de Terminales"), QStringLiteral("Velora Server"),
                         velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
  Termina(1);
}

// This and the four methods below pass straight on to the SQL helper. Qt allows a connection to be
// used only in the thread that owns it, so call them from the window's thread and not from a
// worker.
int TfrmMainDispositivosTarko::MaxEstacion() { return sql().MaxEstacion(); }
velora::devmgr::Existe TfrmMainDispositivosTarko::ExisteSerial(const QString& serial) {
  return sql().ExisteSerial(serial);
}
bool TfrmMainDispositivosTarko::InsertEstacion(const QString& ip, const QString& modelo, const QString& password,
                                               const QString& serial) {
  return sql().InsertEstacion(ip, modelo, password, serial);
}
bool TfrmMainDispositivosTarko::UpdateEstacion(const QString& serial, const QString& ip, const QString& password,
                                               const QString& modelo) {
  return sql().UpdateEstacion(serial, ip, password, modelo);
}
bool TfrmMainDispositivosTarko::DeleteEstacion(int estacion) { return sql().DeleteEstacion(estacion); }

// The row leaves the grid only after the database has deleted it, so a failure leaves the grid as
// it was. A negative index means no row has the focus.
void TfrmMainDispositivosTarko::SuprimirClick() {
  const int fila = cxGrid->focusedRecord();
  if (fila < 0) return;
  // The station number is found by the column's name, which must match the field name given by
  // ListaTerminales, accent included.
  if (DeleteEstacion(cxGrid->model().value(fila, QStringLiteral("Estación")).toInt())) {
    cxGrid->model().removeRow(fila);
    return;
  }
  velora::ui::messageBox(QStringLiteral("Error al suprimir la estación, consulte la bitácora"),
                         QStringLiteral("Velora Server"), velora::ui::Icon::Error, QMessageBox::Ok,
                         QMessageBox::NoButton, this);
}

// The inner block destroys the editor before the reload. The grid is reloaded however the editor
// was closed, since it may have saved or deleted rows before that.
void TfrmMainDispositivosTarko::EstacionesClick() {
  {
    TfrmEstaciones editor(this);
    velora::ui::execDialog(editor);
  }
  if (ConnectDB()) Refresh();
}

// Saves the choice and applies it at once. "Top" has no test of its own: it is what remains when
// the other three do not match, as would any unknown text.
void TfrmMainDispositivosTarko::RegTabPosition(const QString& posicion) {
  velora::writeTabPosition(posicion);
  const QTabWidget::TabPosition lado = posicion == QLatin1String("Bottom") ? QTabWidget::South
                                       : posicion == QLatin1String("Left")  ? QTabWidget::West
                                       : posicion == QLatin1String("Right") ? QTabWidget::East
                                                                            : QTabWidget::North;
  pcPrincipal->setTabPosition(lado);
}

void TfrmMainDispositivosTarko::AyudaClick() { TfrmAyuda::Muestra(this); }

// Only raises the flags and returns without waiting. cancelar_ is the one shared with the workers
// and the manual ping, so it is atomic.
void TfrmMainDispositivosTarko::cancela() {
  bCancelar = true;
  cancelar_->store(true);
}

// Comes back to the caller while threads are running, so callers must still return after it. The
// first status asked for is kept: if a failed Refresh asks for 1 with three threads left, a later
// request for 0 changes nothing, and the third hiloTerminado ends the program with 1.
void TfrmMainDispositivosTarko::Termina(int status) {
  cancela();
  if (activos_ > 0) {
    // Ends once the last thread has gone (see hiloTerminado).
    if (!finPendiente_) finPendiente_ = status;
    return;
  }
  velora::endProgram(status);
}

// Refusing the close keeps the event loop running, which the workers need to deliver their
// blocking signals. hiloTerminado calls close() again when activos_ is 0, and that second pass
// goes through to the base class.
void TfrmMainDispositivosTarko::closeEvent(QCloseEvent* event) {
  if (activos_ > 0) {
    // Closed once the last thread has gone: never wait for one here.
    cancela();
    cierrePendiente_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// Runs in the window's thread once for each finished thread, whether from lanza or enSegundoPlano.
// A pending program end goes before a pending close.
void TfrmMainDispositivosTarko::hiloTerminado() {
  --activos_;
  if (activos_ > 0) return;
  if (finPendiente_) velora::endProgram(*finPendiente_);
  if (cierrePendiente_) {
    // Cleared first because close() enters closeEvent again from here.
    cierrePendiente_ = false;
    close();
  }
}

// Both buttons change together because the two searches share Procesos, the cancel flag and the
// message box, and only one may run at a time.
void TfrmMainDispositivosTarko::buscarHabilitado(bool habilitado) {
  btnBuscar->setEnabled(habilitado);
  btnBuscarManual->setEnabled(habilitado);
}

// The three result signals block the worker until the slot returns, so the slots can read its
// fields without a lock while it stands still. That also means this thread must never wait for a
// worker without processing events.
void TfrmMainDispositivosTarko::lanza(const QString& ip, int password) {
  auto* worker = new TThreadPing(ip, password, cancelar_);
  connect(worker, &TThreadPing::TerminalEncontrada, this, &TfrmMainDispositivosTarko::TerminalEncontrada,
          Qt::BlockingQueuedConnection);
  connect(worker, &TThreadPing::SinTerminal, this, &TfrmMainDispositivosTarko::SinTerminal,
          Qt::BlockingQueuedConnection);
  connect(worker, &TThreadPing::MensajeBitacora, this, &TfrmMainDispositivosTarko::MensajeBitacora,
          Qt::BlockingQueuedConnection);
  connect(worker, &QThread::finished, this, &TfrmMainDispositivosTarko::hiloTerminado);
  // Counted before start(), so the finished signal cannot lower a count that was not yet raised.
  // maxActivos_ keeps the highest number seen at once.
  maxActivos_ = std::max(maxActivos_, ++activos_);
  worker->start(QThread::HighPriority);
}

// Starts one worker for each address from the start number to the end number, both included. All
// shared state is set before the first lanza, because results can already arrive during the loop.
void TfrmMainDispositivosTarko::btnBuscarClick() {
  if (buscando()) return QApplication::beep();
  const int inicio = seIPCuatro->value();
  const int fin = seIPFin->value();
  // Equal numbers are valid and search a single address.
  if (fin < inicio) {
    velora::ui::messageBox(QStringLiteral("Error en el rango de direcciones"), QStringLiteral("Velora Server"),
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // From 1 to 254 this gives 254, and from 10 to 10 it gives 1. cuentaAtras recognises the end of
  // the search by Procesos reaching 0, so it must match the number of workers started.
  Procesos = TotalProcesos = fin - inicio + 1;
  manual_ = false;
  bCancelar = false;
  // The flag may still be raised from an earlier Cancelar and would carry over to the new workers.
  cancelar_->store(false);
  avisoSinIcmp_ = false;
  buscarHabilitado(false);
  // Tabs count from 0 in the order they were added, so 2 is "Mensajes".
  pcPrincipal->setCurrentIndex(2);
  mmMensajes->clear();
  pbProgreso->setRange(0, TotalProcesos);
  pbProgreso->setValue(0);
  pbProgreso->setVisible(true);
  // Network and password are read once, so edits made while events are processed in the loop do
  // not split the search between two networks or passwords.
  const QString red = lblIPHasta->text();
  const int clave = velora::terminals::ClaveComoNumero(edPasswordGeneral->text());
  for (int n = inicio; n <= fin; ++n) {
    lanza(red + QLatin1Char('.') + QString::number(n), clave);
    // Lets waiting workers deliver their results and the window repaint while threads are still
    // being started. From 1 to 254 this happens 25 times, at 10, 20 and so on up to 250.
    if (n % 10 == 0) QCoreApplication::processEvents();
  }
}

void TfrmMainDispositivosTarko::btnCancelarClick() { cancela(); }

// The same preparation as a range search, with a count of one and manual_ set, which makes
// SinTerminal report a host that was not found. The host can be a name as well as an address.
void TfrmMainDispositivosTarko::btnBuscarManualClick() {
  // Enter in the host box comes here too, also while a range is scanned.
  if (buscando()) return QApplication::beep();
  const QString host = edIPDN->text().trimmed();
  if (host.isEmpty()) {
    velora::ui::messageBox(QStringLiteral("Seleccine una IP válida"), QStringLiteral("Velora Server"),
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  Procesos = TotalProcesos = 1;
  manual_ = true;
  bCancelar = false;
  cancelar_->store(false);
  avisoSinIcmp_ = false;
  buscarHabilitado(false);
  pcPrincipal->setCurrentIndex(2);
  // Earlier messages are kept here, with an empty line between searches; a range search clears
  // them.
  mmMensajes->appendPlainText(QString());
  lanza(host, velora::terminals::ClaveComoNumero(edPassword->text()));
}

// Must be called once for each worker, found or not: a missing call would keep the search from
// ending. With 254 addresses the first call leaves 253 to check and moves the bar to 1; the last
// one reloads the grid, hides the bar and enables the buttons.
void TfrmMainDispositivosTarko::cuentaAtras(TThreadPing* worker) {
  // Many workers of one search can carry the same ICMP problem, so only the first is logged. Both
  // searches reset the mark.
  if (!worker->SinIcmp.isEmpty() && !avisoSinIcmp_) {
    avisoSinIcmp_ = true;
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Busqueda de Terminales|Error en Ping: |") + worker->SinIcmp);
  }
  --Procesos;
  if (Procesos != 0) {
    pnlStatus->setText(QStringLiteral("Por checar %1 nodos de %2").arg(Procesos).arg(TotalProcesos));
    pbProgreso->setValue(TotalProcesos - Procesos);
    return;
  }
  Refresh();
  pbProgreso->setVisible(false);
  pnlStatus->setText(QStringLiteral("Fin"));
  buscarHabilitado(true);
}

void TfrmMainDispositivosTarko::SinTerminal(TThreadPing* worker) {
  // The one host asked for by name is answered; silent addresses of a range are not.
  if (manual_)
    mmMensajes->appendPlainText(QStringLiteral("No se encontró una terminal en ") + worker->FIP +
                                QStringLiteral(": ") + worker->Motivo);
  // A silent address counts like any other, or the search would not reach its end.
  cuentaAtras(worker);
}

// Shows the reply and stores the terminal by its serial. The countdown comes first, so for the
// last worker the search is already marked as finished and the grid reloaded before this row is
// written; the Refresh at the end brings the row in.
void TfrmMainDispositivosTarko::TerminalEncontrada(TThreadPing* worker) {
  cuentaAtras(worker);
  mmMensajes->appendPlainText(QStringLiteral("Respondiendo desde ") + worker->FIP + QStringLiteral(" en ") +
                              QString::number(worker->Status) + QStringLiteral(" msecs"));
  const QString serial = worker->Serial.trimmed();
  // Without a serial there is nothing to find the row by, so the terminal is only listed in the
  // messages.
  if (serial.isEmpty()) return;
  // A failed test writes nothing: taking it for "no" would add a second row.
  const velora::devmgr::Existe existe = ExisteSerial(worker->Serial);
  if (existe == velora::devmgr::Existe::Fallo) return;
  // Workers hold the password as a number, while both SQL calls take it as text.
  const QString clave = QString::number(worker->FPassword);
  // A known serial updates its row, so a terminal that now answers at another address keeps its
  // station and gets the new IP.
  if (existe == velora::devmgr::Existe::Si)
    UpdateEstacion(worker->Serial, worker->FIP, clave, worker->Modelo);
  else
    InsertEstacion(worker->FIP, worker->Modelo, clave, worker->Serial);
  Refresh();
}

// The worker waits in its blocking signal meanwhile, so its message cannot change while it is
// being logged.
void TfrmMainDispositivosTarko::MensajeBitacora(TThreadPing* worker) { Bitacora(worker->Mensaje); }

// Runs a slow lookup in a thread of its own. The work must not touch widgets: it writes only
// through linea, which passes each text to the window's thread, where the memo is checked for
// being alive before it is used. The same sender's lines keep their order.
void TfrmMainDispositivosTarko::enSegundoPlano(
    std::function<void(const std::function<void(const QString&)>& linea)> trabajo) {
  QPointer<QPlainTextEdit> memo = mmManual;
  auto linea = [this, memo](const QString& texto) {
    QMetaObject::invokeMethod(
        this, [memo, texto] { if (memo) memo->appendPlainText(texto); }, Qt::QueuedConnection);
  };
  QThread* hilo = QThread::create([trabajo = std::move(trabajo), linea] {
    // An exception leaving the thread's function would end the whole program, so it becomes a line
    // in the memo.
    try {
      trabajo(linea);
    } catch (const std::exception& e) {
      linea(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
  });
  connect(hilo, &QThread::finished, this, &TfrmMainDispositivosTarko::hiloTerminado);
  // The thread has no parent to delete it, so it is freed by the event loop once it has finished.
  connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
  maxActivos_ = std::max(maxActivos_, ++activos_);
  hilo->start();
}

// The box is read here, in the window's thread, and the work gets a copy. Resolving the name and
// waiting for the echo can both take long, so they run in the background and only report lines.
void TfrmMainDispositivosTarko::btnPingClick() {
  const QString host = edIPDN->text().trimmed();
  if (host.isEmpty()) {
    velora::ui::showMessage(QStringLiteral("No hay una IP válida"), this);
    return;
  }
  mmManual->appendPlainText(QStringLiteral("Resolviendo host ") + host);
  // A copy of the shared pointer keeps the flag alive for as long as the work runs, so the raw
  // pointer given to ping stays valid.
  auto cancelar = cancelar_;
  enSegundoPlano([host, cancelar](const std::function<void(const QString&)>& linea) {
    const auto destino = velora::devmgr::resuelveIPv4(host);
    // A name that does not resolve ends the work here, after one line saying so.
    if (!destino) return linea(QStringLiteral("Desconocido Host ") + host);
    const auto ajustes = velora::devmgr::ajustesSondeo();
    const QString direccion = velora::devmgr::textoIPv4(*destino);
    linea(QStringLiteral("Haciendo ping a ") + host + QStringLiteral(" con ") +
          QString::number(ajustes.datosEcoManual) + QStringLiteral(" bytes de datos"));
    const velora::devmgr::Eco eco = velora::devmgr::creaPinger()->ping(
        *destino, ajustes.datosEcoManual, ajustes.ttlManual, ajustes.esperaEcoMs, cancelar.get());
    using Estado = velora::devmgr::Eco::Estado;
    // A reply counts only if it brought data back: 32 bytes in 4 ms shows "bytes=32 tiempo=4ms". A
    // reply with 0 bytes is shown like an unreachable host, and every other state shows its error
    // text and code.
    if (eco.estado == Estado::Respuesta && eco.bytes > 0)
      linea(QStringLiteral("Respuesta desde ") + direccion + QStringLiteral(" bytes=") + QString::number(eco.bytes) +
            QStringLiteral(" tiempo=") + QString::number(eco.ms) + QStringLiteral("ms"));
    else if (eco.estado == Estado::Respuesta || eco.estado == Estado::Inaccesible)
      linea(QStringLiteral("Respuesta desde ") + direccion + QStringLiteral(": Host de destino inaccesible."));
    else
      linea(QStringLiteral("No se puede hacer ping con (") + direccion + QStringLiteral(") : ") + eco.error +
            QStringLiteral(". Status = ") + QString::number(eco.codigo));
  });
}

namespace {

// Each entry of a lookup's result that is not blank, one per line.
void listaResultado(const QStringList& resultado, const std::function<void(const QString&)>& linea) {
  // Blank entries are dropped, and an empty list writes no line at all.
  for (const QString& r : resultado)
    if (!r.trimmed().isEmpty()) linea(r.trimmed());
}

}  // namespace

// Looks up the names of the address in the box. The lookup may take long, so it runs through
// enSegundoPlano and its results appear in the manual tab's memo.
void TfrmMainDispositivosTarko::btnIPaNDClick() {
  const QString direccion = edIPDN->text().trimmed();
  if (direccion.isEmpty()) {
    velora::ui::showMessage(QStringLiteral("No hay una IP válida"), this);
    return;
  }
  enSegundoPlano([direccion](const std::function<void(const QString&)>& linea) {
    QString error;
    listaResultado(velora::devmgr::resolutor()->inverso(direccion, &error), linea);
  });
}

// The opposite lookup, from name to address. One name can have several addresses, and each gets
// its own line.
void TfrmMainDispositivosTarko::btnNDaIPClick() {
  const QString nombre = edIPDN->text().trimmed();
  if (nombre.isEmpty()) {
    velora::ui::showMessage(QStringLiteral("No hay un URL válido"), this);
    return;
  }
  enSegundoPlano([nombre](const std::function<void(const QString&)>& linea) {
    QString error;
    listaResultado(velora::devmgr::resolutor()->directo(nombre, &error), linea);
  });
}
