/*
 * Runs the enrolment dialog for one employee: it edits the terminal-user row in the database and
 * copies data, fingerprints, face and access profile to or from one connected terminal.
 * PreparaEnrolamiento has to come before FormShow, which loads the ID left in lblID and saves the
 * row back, so that later updates find it. btnConectarClick opens the session and asks the
 * terminal for its type, algorithm, face and card support; these flags then choose the SDK calls.
 * A finger capture is asynchronous: btnIniciaEnrollClick starts it, SDK signals report the
 * samples, and finDeEnrolamiento stores the template. Template9, Template10 and TemplateFace hold
 * the texts the finger and face pages show.
 */
#include "terminals/Enroll.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "CTarkoEM.h"
#include "core/ConfiguracionFirebird.h"
#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Textos.h"
#include "terminals/EnrolDatos.h"
#include "terminals/FotosUsuario.h"
#include "terminals/ManosHuellas.h"
#include "terminals/PerfilAcceso.h"
#include "terminals/TerminalSession.h"
#include "terminals/Terminales.h"
#include "terminals/TerminalesDatos.h"
#include "terminals/TextoBiometrico.h"

using namespace velora::terminals;

namespace {

// Machine number given to the SDK in each call that asks for one.
constexpr int kMaquina = 1;
const QString kCaption = QStringLiteral("Velora Server");
const QString kEnroll = QStringLiteral("Enroll");
const QString kCrLf = QStringLiteral("\r\n");
// Shared by the joint write and EscribeHuellasTerminal, so the user sees the same text whichever
// of the two reads fails.
const QString kErrorTemplates = QStringLiteral("Error al leer los templates de la DB");

// Holds the wait cursor for a scope. Qt stacks override cursors, so each set needs exactly one
// restore; the destructor gives it on early returns and exceptions too, and copying is forbidden
// because a copy would restore twice.
class CursorEspera {
 public:
  CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorEspera() { QApplication::restoreOverrideCursor(); }
  CursorEspera(const CursorEspera&) = delete;
  CursorEspera& operator=(const CursorEspera&) = delete;
};

void informa(const QString& texto, QWidget* ventana, const QString& caption = kCaption) {
  velora::ui::messageBox(texto, caption, velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, ventana);
}

// True only for an explicit Yes. No is passed as the default button, so the deletions and
// overwrites that ask here are not confirmed by a stray Enter.
bool pregunta(const QString& texto, QWidget* ventana, const QString& caption = kCaption,
              velora::ui::Icon icono = velora::ui::Icon::Information) {
  return velora::ui::messageBox(texto, caption, icono, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, ventana) ==
         QMessageBox::Yes;
}

// Adds only the time stamp; callers write the context and the bars between fields themselves.
void registra(const QString& texto) { Bitacora(MarcaDeTiempo() + texto); }

// Gives siNo for a text that is no whole number: " 12 " gives 12, while an empty label gives the
// caller's fallback, 0 in ID() and -1 in FormShow.
int entero(const QString& texto, int siNo) {
  bool ok = false;
  const int n = texto.trimmed().toInt(&ok);
  return ok ? n : siNo;
}

// Lines 1-5 of a stored text (trimmed, split at LF); missing lines empty.
QStringList lineas(const QString& texto) {
  // An empty text splits into one empty entry, so the padding below makes indexes 0 to 4 valid for
  // whatever was stored. A CR before the LF stays on its line, which is why DecodeTemplateRostro
  // trims each one.
  QStringList l = texto.trimmed().split(QLatin1Char('\n'));
  while (l.size() < 5) l << QString();
  return l;
}

QPushButton* boton(const char* nombre, const QString& texto, QWidget* padre, const QString& pista = {}) {
  auto* b = new QPushButton(texto, padre);
  b->setObjectName(QLatin1String(nombre));
  // Push buttons in a QDialog are auto-default, so without this Enter in a line edit could press
  // one of them.
  b->setAutoDefault(false);
  if (!pista.isEmpty()) b->setToolTip(pista);
  return b;
}

QPlainTextEdit* memo(const char* nombre, QWidget* padre) {
  auto* m = new QPlainTextEdit(padre);
  m->setObjectName(QLatin1String(nombre));
  m->setReadOnly(true);
  m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return m;
}

}  // namespace

// Builds the pages, connects the signals and then sets the start state. No employee is loaded
// here: lblID stays empty until PreparaEnrolamiento, and FormShow does the reading.
TfrmEnroll::TfrmEnroll(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmEnroll"));
  setWindowTitle(QStringLiteral("Enrolar"));
  resize(920, 640);

  // Terminal line.
  auto* desde = new QLabel(QStringLiteral("Enrolar desde"), this);
  lblEstacion = new QLabel(this);
  lblEstacion->setObjectName(QStringLiteral("lblEstacion"));
  lblModelo = new QLabel(this);
  lblModelo->setObjectName(QStringLiteral("lblModelo"));
  lblIP = new QLabel(this);
  lblIP->setObjectName(QStringLiteral("lblIP"));
  lblIP->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The connected terminal's long line must not widen the window past the screen.
  lblIP->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lblIP->setMinimumWidth(120);
  btnSeleccionaEstaciones = new QToolButton(this);
  btnSeleccionaEstaciones->setObjectName(QStringLiteral("btnSeleccionaEstaciones"));
  btnSeleccionaEstaciones->setText(QStringLiteral("..."));
  btnSeleccionaEstaciones->setToolTip(QStringLiteral("Seleccionar Estaciones"));
  btnConectar = boton("btnConectar", QStringLiteral("Conectar a la Terminal"), this);
  btnDesconectar = boton("btnDesconectar", QStringLiteral("Desconectar de la Terminal"), this);
  auto* linea = new QHBoxLayout;
  linea->addWidget(desde);
  linea->addWidget(lblEstacion);
  linea->addWidget(lblModelo);
  linea->addWidget(lblIP, 1);
  linea->addWidget(btnSeleccionaEstaciones);
  linea->addWidget(btnConectar);
  linea->addWidget(btnDesconectar);

  pcEnroll = new QTabWidget(this);
  pcEnroll->setObjectName(QStringLiteral("pcEnroll"));

  // "Datos Terminal".
  auto* datos = new QWidget;
  lblID = new QLabel(datos);
  lblID->setObjectName(QStringLiteral("lblID"));
  edNombre = new QLineEdit(datos);
  edNombre->setObjectName(QStringLiteral("edNombre"));
  edPassword = new QLineEdit(datos);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  cbMostrarPassword = new QCheckBox(QStringLiteral("Mostrar"), datos);
  cbMostrarPassword->setObjectName(QStringLiteral("cbMostrarPassword"));
  cbRol = new QComboBox(datos);
  cbRol->setObjectName(QStringLiteral("cbRol"));
  // The position in this list is the role number: btnGuardarClick stores currentIndex and TraeID
  // selects by the stored value. Reordering TextosRol would change the meaning of saved roles.
  cbRol->addItems(TextosRol());
  edRFID = new QLineEdit(datos);
  edRFID->setObjectName(QStringLiteral("edRFID"));
  btnDeleteRFID = new QToolButton(datos);
  btnDeleteRFID->setObjectName(QStringLiteral("btnDeleteRFID"));
  btnDeleteRFID->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  btnDeleteRFID->setToolTip(QStringLiteral("Suprime el RFID del usuario de la DB"));
  cbLecturaRF = new QCheckBox(QStringLiteral("Modo de lectura de Tarjeta RF"), datos);
  cbLecturaRF->setObjectName(QStringLiteral("cbLecturaRF"));
  btnGuardar = boton("btnGuardar", QStringLiteral("Guardar"), datos);
  auto* grupoTerminal = new QGroupBox(QStringLiteral("Terminal"), datos);
  btnEscribeDatosTerminal = boton("btnEscribeDatosTerminal", QStringLiteral("Escribir en la Terminal"), grupoTerminal,
                                  QStringLiteral("Escribe los datos, huellas, rostro y perfil de acceso en la Terminal"));
  btnLeeDatosTerminal = boton("btnLeeDatosTerminal", QStringLiteral("Leer de la Terminal"), grupoTerminal,
                              QStringLiteral("Lee los datos, huellas y rostro de la Terminal"));
  btnBorraDatosTerminal = boton("btnBorraDatosTerminal", QStringLiteral("Suprimir de la Terminal"), grupoTerminal,
                                QStringLiteral("Suprime al usuario de la Terminal"));
  auto* botonesTerminal = new QVBoxLayout(grupoTerminal);
  botonesTerminal->addWidget(btnEscribeDatosTerminal);
  botonesTerminal->addWidget(btnLeeDatosTerminal);
  botonesTerminal->addWidget(btnBorraDatosTerminal);
  imgFoto = new VistaFoto(datos);
  imgFoto->setObjectName(QStringLiteral("imgFoto"));
  imgFoto->autoSize = false;
  imgFoto->setFixedSize(150, 180);
  auto* formDatos = new QFormLayout;
  formDatos->addRow(QStringLiteral("ID:"), lblID);
  auto* etNombre = new QLabel(QStringLiteral("&Nombre:"), datos);
  etNombre->setBuddy(edNombre);
  formDatos->addRow(etNombre, edNombre);
  auto* filaPassword = new QHBoxLayout;
  filaPassword->addWidget(edPassword, 1);
  filaPassword->addWidget(cbMostrarPassword);
  auto* etPassword = new QLabel(QStringLiteral("&Password:"), datos);
  etPassword->setBuddy(edPassword);
  formDatos->addRow(etPassword, filaPassword);
  auto* etRol = new QLabel(QStringLiteral("&Rol:"), datos);
  etRol->setBuddy(cbRol);
  formDatos->addRow(etRol, cbRol);
  auto* filaRfid = new QHBoxLayout;
  filaRfid->addWidget(edRFID, 1);
  filaRfid->addWidget(btnDeleteRFID);
  auto* etRfid = new QLabel(QStringLiteral("R&FID:"), datos);
  etRfid->setBuddy(edRFID);
  formDatos->addRow(etRfid, filaRfid);
  formDatos->addRow(QString(), cbLecturaRF);
  formDatos->addRow(QString(), btnGuardar);
  auto* capaDatos = new QHBoxLayout(datos);
  capaDatos->addLayout(formDatos, 1);
  auto* derecha = new QVBoxLayout;
  derecha->addWidget(imgFoto, 0, Qt::AlignHCenter);
  derecha->addWidget(grupoTerminal);
  derecha->addStretch();
  capaDatos->addLayout(derecha);
  pcEnroll->addTab(datos, QStringLiteral("Datos Terminal"));

  // "Huellas".
  auto* huellas = new QWidget;
  cbDedo = new QComboBox(huellas);
  cbDedo->setObjectName(QStringLiteral("cbDedo"));
  // The list position is the finger number, 0 to 9. It also indexes Template9 and Template10 and
  // is the number sent to the terminal.
  for (int d = 0; d < 10; ++d) cbDedo->addItem(NombreDedo(d));
  cbDedo->setCurrentIndex(1);
  imgManos = new ManosHuellas(huellas);
  imgManos->setObjectName(QStringLiteral("imgManos"));
  btnIniciaEnroll = boton("btnIniciaEnroll", QStringLiteral("Iniciar enroll"), huellas);
  btnCancelar = boton("btnCancelar", QStringLiteral("Cancelar"), huellas);
  btnSuprimirHuellaDB = boton("btnSuprimirHuellaDB", QStringLiteral("Suprimir de la DB"), huellas,
                              QStringLiteral("Suprime el Template de Huella del dedo seleccionado de la DB"));
  btnSuprimirHuellaTerminal = boton("btnSuprimirHuellaTerminal", QStringLiteral("Suprimir de la Terminal"), huellas,
                                    QStringLiteral("Suprime el Template de Huella del dedo seleccionado de la Terminal"));
  mmDatosDispositivo = memo("mmDatosDispositivo", huellas);
  mmTemplate = memo("mmTemplate", huellas);
  auto* capaHuellas = new QGridLayout(huellas);
  auto* etDedo = new QLabel(QStringLiteral("&Dedo:"), huellas);
  etDedo->setBuddy(cbDedo);
  auto* filaDedo = new QHBoxLayout;
  filaDedo->addWidget(etDedo);
  filaDedo->addWidget(cbDedo, 1);
  capaHuellas->addLayout(filaDedo, 0, 0);
  capaHuellas->addWidget(imgManos, 1, 0);
  auto* botonesHuellas = new QHBoxLayout;
  for (QPushButton* b : {btnIniciaEnroll, btnCancelar, btnSuprimirHuellaDB, btnSuprimirHuellaTerminal})
    botonesHuellas->addWidget(b);
  capaHuellas->addLayout(botonesHuellas, 2, 0);
  capaHuellas->addWidget(new QLabel(QStringLiteral("Info:"), huellas), 0, 1);
  capaHuellas->addWidget(mmDatosDispositivo, 1, 1);
  capaHuellas->addWidget(new QLabel(QStringLiteral("Template:"), huellas), 3, 0);
  capaHuellas->addWidget(mmTemplate, 4, 0, 1, 2);
  capaHuellas->setColumnStretch(0, 3);
  capaHuellas->setColumnStretch(1, 2);
  pcEnroll->addTab(huellas, QStringLiteral("Huellas"));

  // "Rostro (Template)".
  auto* rostro = new QWidget;
  mmInfoTemplateRostro = memo("mmInfoTemplateRostro", rostro);
  mmTemplateRostro = memo("mmTemplateRostro", rostro);
  btnLeeRostroTerminal = boton("btnLeeRostroTerminal", QStringLiteral("Leer de la Terminal"), rostro,
                               QStringLiteral("Lee el Template de Rostro de la Terminal y lo registra en la DB"));
  btnEscribeRostroTrerminal = boton("btnEscribeRostroTrerminal", QStringLiteral("Escribir en la Terminal"), rostro,
                                    QStringLiteral("Escribe el Template de Rostro de la DB en la Terminal"));
  btnMostrarTemplateCompleto = boton("btnMostrarTemplateCompleto", QStringLiteral("Mostrar Template Completo"), rostro,
                                     QStringLiteral("Mostrar Template Completo"));
  btnSuprimeRostroTerminal = boton("btnSuprimeRostroTerminal", QStringLiteral("Suprimir de la Terminal"), rostro,
                                   QStringLiteral("Suprime el Template de Rostro de la Terminal"));
  btnSuprimeRostroDB = boton("btnSuprimeRostroDB", QStringLiteral("Suprimir de la DB"), rostro,
                             QStringLiteral("Suprime el Template de Rostro de la DB"));
  auto* capaRostro = new QVBoxLayout(rostro);
  auto* botonesRostro = new QHBoxLayout;
  for (QPushButton* b : {btnLeeRostroTerminal, btnEscribeRostroTrerminal, btnMostrarTemplateCompleto,
                         btnSuprimeRostroTerminal, btnSuprimeRostroDB})
    botonesRostro->addWidget(b);
  botonesRostro->addStretch();
  capaRostro->addLayout(botonesRostro);
  capaRostro->addWidget(new QLabel(QStringLiteral("Info:"), rostro));
  capaRostro->addWidget(mmInfoTemplateRostro, 1);
  capaRostro->addWidget(new QLabel(QStringLiteral("Template:"), rostro));
  capaRostro->addWidget(mmTemplateRostro, 2);
  pcEnroll->addTab(rostro, QStringLiteral("Rostro (Template)"));

  // "Perfil de Acceso Personal", "Perfil de Acceso por Grupo".
  perfil = new PerfilAcceso([this] { return db(); }, [this] { return ID(); }, ContextosPerfil{});
  // perfil, like fotos below, is given functions for the connection and the ID instead of values,
  // because the employee is not known yet while the constructor runs.
  perfil->setObjectName(QStringLiteral("perfil"));
  pcEnroll->addTab(perfil, QStringLiteral("Perfil de Acceso Personal"));
  // One object supplies two tabs; the group page is a separate widget owned by the tab control
  // once added.
  pcEnroll->addTab(perfil->paginaGrupo, QStringLiteral("Perfil de Acceso por Grupo"));

  // "Foto".
  fotos = new FotosUsuario([this] { return db(); }, [this] { return ID(); }, ContextosFotos{});
  fotos->setObjectName(QStringLiteral("fotos"));
  fotos->setEspejo(imgFoto);
  pcEnroll->addTab(fotos, QStringLiteral("Foto"));

  pnlMensaje = new QLabel(this);
  pnlMensaje->setObjectName(QStringLiteral("pnlMensaje"));
  pnlMensaje->setFrameShape(QFrame::StyledPanel);
  pnlMensaje->setMinimumHeight(24);

  auto* capa = new QVBoxLayout(this);
  capa->addLayout(linea);
  capa->addWidget(pcEnroll, 1);
  capa->addWidget(pnlMensaje);

  connect(btnSeleccionaEstaciones, &QToolButton::clicked, this, &TfrmEnroll::btnSeleccionaEstacionesClick);
  connect(btnConectar, &QPushButton::clicked, this, &TfrmEnroll::btnConectarClick);
  connect(btnDesconectar, &QPushButton::clicked, this, &TfrmEnroll::btnDesconectarClick);
  connect(btnGuardar, &QPushButton::clicked, this, &TfrmEnroll::btnGuardarClick);
  connect(btnEscribeDatosTerminal, &QPushButton::clicked, this, &TfrmEnroll::btnEscribeDatosTerminalClick);
  connect(btnLeeDatosTerminal, &QPushButton::clicked, this, &TfrmEnroll::btnLeeDatosTerminalClick);
  connect(btnBorraDatosTerminal, &QPushButton::clicked, this, &TfrmEnroll::btnBorraDatosTerminalClick);
  connect(btnDeleteRFID, &QToolButton::clicked, this, &TfrmEnroll::btnDeleteRFIDClick);
  connect(cbMostrarPassword, &QCheckBox::clicked, this, &TfrmEnroll::cbMostrarPasswordClick);
  connect(cbLecturaRF, &QCheckBox::clicked, this, &TfrmEnroll::cbMostrarPasswordClick);
  // activated is emitted for a choice by the user only, not for setCurrentIndex, so selecting a
  // finger from code does not run cbDedoClick.
  connect(cbDedo, &QComboBox::activated, this, [this] { cbDedoClick(); });
  connect(imgManos, &ManosHuellas::dedoPulsado, this, &TfrmEnroll::Shape0MouseDown);
  connect(btnIniciaEnroll, &QPushButton::clicked, this, &TfrmEnroll::btnIniciaEnrollClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmEnroll::btnCancelarClick);
  connect(btnSuprimirHuellaDB, &QPushButton::clicked, this, &TfrmEnroll::btnSuprimirHuellaDBClick);
  connect(btnSuprimirHuellaTerminal, &QPushButton::clicked, this, &TfrmEnroll::btnSuprimirHuellaTerminalClick);
  connect(btnLeeRostroTerminal, &QPushButton::clicked, this, [this] { LeeRostroTerminal(ID()); });
  connect(btnEscribeRostroTrerminal, &QPushButton::clicked, this, &TfrmEnroll::btnEscribeRostroTrerminalClick);
  connect(btnMostrarTemplateCompleto, &QPushButton::clicked, this, [this] { TraeTemplateRostro(ID()); });
  connect(btnSuprimeRostroTerminal, &QPushButton::clicked, this, &TfrmEnroll::btnSuprimeRostroTerminalClick);
  connect(btnSuprimeRostroDB, &QPushButton::clicked, this, &TfrmEnroll::btnSuprimeRostroDBClick);

  // Start state.
  ClaveDepartamento = 0;
  lblEstacion->clear();
  lblModelo->clear();
  lblIP->clear();
  lblID->clear();
  perfil->ClearZH();
  isIFace = false;
  perfil->NumZH = 1;
  // Has to come before LeeDefaultDeviceEnroll, which may look the saved station up in the
  // Terminales table.
  if (frmMainVelora) frmMainVelora->ConnectDB();
  LeeDefaultDeviceEnroll();
  isConnectedTerminal = false;
  pcEnroll->setCurrentIndex(0);
}

// Closes a session still open when the window goes. The signals are cut first, so that no SDK
// event reaches a half-destroyed window. The flag is tested besides the pointer because terminal_
// keeps its object after a disconnection.
TfrmEnroll::~TfrmEnroll() {
  if (isConnectedTerminal && terminal_) {
    desconectaEventos();
    cierraConexion();
  }
}

QSqlDatabase TfrmEnroll::db() const { return ConexionPrincipal(); }

void TfrmEnroll::mensaje(const QString& texto) { pnlMensaje->setText(texto); }

// Shows the text and also keeps it in falloPaso_, since later steps of a joint write may overwrite
// the panel before btnEscribeDatosTerminalClick picks the outcome to show.
void TfrmEnroll::falla(const QString& texto) {
  mensaje(texto);
  falloPaso_ = texto;
}

// The label is the only place where the current employee's ID is kept. An empty or non-numeric one
// gives 0, which the terminal operations treat as no employee.
int TfrmEnroll::ID() const { return entero(lblID->text(), 0); }

CTarkoEM* TfrmEnroll::terminal() const { return terminal_.get(); }

// Bundles the facts learnt on connecting for the shared fingerprint routines; meaningful only
// after btnConectarClick has filled them.
TerminalConectada TfrmEnroll::conectada() const { return {isTFTMachine, FirmwareVersion, TarkoAlgoritmo}; }

// Only hands the data over, without reading the database. Nombre is kept apart from edNombre
// because it is a fallback for a row with no name.
void TfrmEnroll::PreparaEnrolamiento(const velora::employees::DatosEnrolamiento& datos) {
  setWindowTitle(datos.Caption);
  Nombre = datos.Nombre;
  lblID->setText(datos.lblID);
  ClaveDepartamento = datos.ClaveDepartamento;
}

// Loads the row, then saves it at once. For an employee with no row TraeID leaves the fields as
// they are, the name comes from Nombre, and the save inserts the row, which the finger, face and
// card updates need because they fail when none matches.
void TfrmEnroll::FormShow() {
  bool errorDeLectura = false;
  TraeID(entero(lblID->text(), -1), &errorDeLectura);
  if (edNombre->text().trimmed().isEmpty()) edNombre->setText(Nombre);
  // A row that could not be read is not overwritten with an empty one.
  if (!errorDeLectura) btnGuardarClick();
}

// ------------------------------------------------------------------ connection

void TfrmEnroll::LeeDefaultDeviceEnroll() {
  const QString ruta = RutaVeloraIni();
  if (!QFileInfo::exists(ruta)) return;
  const velora::IniFile ini(ruta);
  const QString seccion = QStringLiteral("Enrol");
  Estacion = entero(ini.readString(seccion, QStringLiteral("Estacion"), QStringLiteral("0")), 0);
  IP = ini.readString(seccion, QStringLiteral("IP"));
  Modelo = ini.readString(seccion, QStringLiteral("Modelo"));
  Serial = ini.readString(seccion, QStringLiteral("Serial"));
  // The table has the last word: TraeEstacion replaces the address, model and serial just read
  // from the file with those of the station's row, and it fills the labels.
  if (Estacion > 0 && !IP.isEmpty()) TraeEstacion(Estacion);
}

void TfrmEnroll::RegistraDefaultDeviceEnroll() {
  const QString ruta = RutaVeloraIni();
  if (!QFileInfo::exists(ruta)) return;  // the window never creates the file
  velora::IniFile ini(ruta);
  const QString seccion = QStringLiteral("Enrol");
  // The four writes are held and go out together with commit, whose result tells whether the
  // station was saved.
  ini.hold();
  ini.writeInteger(seccion, QStringLiteral("Estacion"), Estacion);
  ini.writeString(seccion, QStringLiteral("IP"), IP);
  ini.writeString(seccion, QStringLiteral("Modelo"), Modelo);
  ini.writeString(seccion, QStringLiteral("Serial"), Serial);
  if (!ini.commit()) RegistraEvento(kEnroll, QStringLiteral("No se pudo escribir ") + ruta);
}

// Members and labels change only after the row has been read, so an unknown station or a failed
// read leaves the previous one in place.
void TfrmEnroll::TraeEstacion(int AEstacion) {
  QSqlQuery q(db());
  q.setForwardOnly(true);
  // The comma expression binds and then executes, and it runs only if prepare succeeded; a failure
  // of either step enters the block.
  if (!q.prepare(QStringLiteral("Select First 1 IP as \"IP\", Modelo as \"Modelo\", Serial as \"Serial\" From "
                                "Terminales Where Estacion = :Estacion ")) ||
      (q.bindValue(QStringLiteral(":Estacion"), AEstacion), !q.exec())) {
    RegistraError(QStringLiteral("VeloraEnroll"), QStringLiteral("Error al leer la tabla VSZonasHorarias"),
                  q.lastError().text().trimmed());
    return;
  }
  if (!q.next()) {
    if (q.lastError().isValid())
      RegistraError(QStringLiteral("VeloraEnroll"), QStringLiteral("Error al leer la tabla VSZonasHorarias"),
                    q.lastError().text().trimmed());
    else
      RegistraEvento(kEnroll, QStringLiteral("La estación %1 no existe").arg(AEstacion));
    return;
  }
  Estacion = AEstacion;
  IP = q.value(0).toString();
  Modelo = q.value(1).toString();
  Serial = q.value(2).toString();
  lblEstacion->setText(QString::number(AEstacion));
  lblIP->setText(IP);
  lblModelo->setText(Modelo);
  q.finish();
  // Remembers the station, so the next window opens with it.
  RegistraDefaultDeviceEnroll();
}

void TfrmEnroll::btnSeleccionaEstacionesClick() {
  // The link is closed before the station dialog opens, so no session stays open to one terminal
  // while another is being picked.
  btnDesconectarClick();
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEstaciones"),
                                {kEnroll, velora::ui::Via::Form, this, btnSeleccionaEstaciones});
}

int TfrmEnroll::TraePassword(int AEstacion) { return velora::terminals::TraePassword(db(), AEstacion, kEnroll); }

// Cuts only the connections gathered in eventos_. Clearing the list makes a second call do
// nothing, which matters because btnConectarClick may call it twice.
void TfrmEnroll::desconectaEventos() {
  for (const QMetaObject::Connection& c : eventos_) disconnect(c);
  eventos_.clear();
}

// The terminal is refreshed and enabled while the link is still up, since neither can be sent
// after Disconnect. The caller must make sure terminal_ is set; the object itself survives for the
// next connection to replace.
void TfrmEnroll::cierraConexion() {
  terminal_->RefreshData(kMaquina);
  terminal_->EnableDevice(kMaquina, true);
  terminal_->Disconnect();
  isConnectedTerminal = false;
}

// Switches the buttons that need a link. The two face transfers also need isIFace, so that flag
// must be settled before this is called with true.
void TfrmEnroll::botonesTerminal(bool conectado) {
  btnConectar->setEnabled(!conectado);
  for (QPushButton* b : {btnIniciaEnroll, btnCancelar, btnEscribeDatosTerminal, btnLeeDatosTerminal,
                         btnBorraDatosTerminal, btnSuprimirHuellaTerminal})
    b->setEnabled(conectado);
  btnEscribeRostroTrerminal->setEnabled(conectado && isIFace);
  btnLeeRostroTerminal->setEnabled(conectado && isIFace);
}

// Replaces any earlier session, connects, checks that the device is the expected one, learns its
// abilities, connects the matching signals and only then enables the buttons. Failures before that
// point return with a message and leave the buttons as they were.
void TfrmEnroll::btnConectarClick() {
  if (isConnectedTerminal) desconectaEventos();
  if (IP.trimmed().isEmpty()) {
    informa(QStringLiteral("Seleccione una terminal"), this, QStringLiteral("Velora"));
    return;
  }
  CursorEspera cursor;
  mensaje(QStringLiteral("Conectandose a la terminal en ") + IP);
  // Connect_Net blocks the window, so the message is painted now.
  QApplication::processEvents();
  try {
    // The object of an earlier connection is closed and freed now.
    if (terminal_) {
      desconectaEventos();
      // Drops connections to this window that are not listed in eventos_ before the object is
      // freed.
      terminal_->disconnect(this);
      if (terminal_->connected()) terminal_->Disconnect();
      terminal_.reset();
    }
    terminal_ = CTarkoEM::create(this);
    CTarkoEM& t = *terminal_;
    // The password has to be set before connecting; 0 or less means that none is sent.
    const int clave = TraePassword(Estacion);
    if (clave > 0) t.SetCommPassword(clave);
    isConnectedTerminal = t.Connect_Net(IP, kPuertoTerminal);
    if (!isConnectedTerminal) {
      int codigo = 0;
      t.GetLastError(codigo);
      mensaje(codigo == -6 ? QStringLiteral("Terminal protegida por password de seguridad")
                           : QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error: ") +
                                 QString::number(codigo));
      return;
    }
    QString serie;
    // Compares the serial number the device reports with the one on record. Another device
    // answering at the same address would otherwise receive this employee's data, so a difference
    // closes the session.
    t.GetSerialNumber(kMaquina, serie);
    if (serie.trimmed() != Serial.trimmed()) {
      cierraConexion();
      mensaje(QStringLiteral("Los datos de la Terminal difieren de los de la DB"));
      return;
    }
    t.RegEvent(kMaquina, 0xFFFF);
    // Starts at -1, so a terminal that gives no value counts as one without face support.
    int valor = -1;
    t.GetDeviceStatus(kMaquina, 22, valor);
    isIFace = valor > 0;
    QString opcion;
    t.GetSysOption(kMaquina, QStringLiteral("~TarkoFPVersion"), opcion);
    // A reply that is no number gives 0. Code that picks between the two template arrays then uses
    // the one for algorithm 9, as it does for anything but 10.
    TarkoAlgoritmo = entero(opcion, 0);
    QString sdk, modelo, firmware;
    t.GetSDKVersion(sdk);
    t.GetProductCode(kMaquina, modelo);
    t.GetFirmwareVersion(kMaquina, firmware);
    EngineVersion = sdk;
    // From here on the model is the one the terminal reports; it goes into the header of each
    // template read in this session.
    Modelo = modelo;
    ProductVersion = firmware;
    isTFTMachine = t.IsTFTMachine(kMaquina);
    FirmwareVersion = NumeroFirmware(ProductVersion);
    const QChar tab(9);
    lblIP->setText(QStringLiteral("IP: ") + IP + tab + QStringLiteral("Firmware Version: ") +
                   TextoFirmware(FirmwareVersion) + tab + QStringLiteral("SDK Version ") + EngineVersion + tab +
                   QStringLiteral(" Algoritmo ") + QString::number(TarkoAlgoritmo));
    eventos_ << connect(&t, &CTarkoEM::OnFingerFeature, this, &TfrmEnroll::CTarkoEMFingerFeature);
    // Only one of the two end-of-capture signals is connected, so finDeEnrolamiento runs once for
    // a capture and learns from the slot which kind of terminal sent it.
    if (isTFTMachine)
      eventos_ << connect(&t, &CTarkoEM::OnEnrollFingerEx, this, &TfrmEnroll::CTarkoEMEnrollFingerEx);
    else
      eventos_ << connect(&t, &CTarkoEM::OnEnrollFinger, this, &TfrmEnroll::CTarkoEMEnrollFinger);
    CardFun = 0;
    int tarjetas = 0;
    if (t.GetCardFun(kMaquina, tarjetas)) {
      CardFun = tarjetas;
      // Card events and the card-reading box go together: both are offered for values 1 and 2, the
      // same test EscribeDatosTerminal uses before sending a card.
      const bool lee = CardFun == 1 || CardFun == 2;
      if (lee) eventos_ << connect(&t, &CTarkoEM::OnHIDNum, this, &TfrmEnroll::CTarkoEMHIDNum);
      cbLecturaRF->setVisible(lee);
    }
    botonesTerminal(true);
    mensaje(QStringLiteral("Conectado a ") + IP);
  } catch (const std::exception& e) {
    registra(QStringLiteral("Enroll|") + QString::fromLocal8Bit(e.what()));
  }
}

// Does nothing without an open session, so btnSeleccionaEstacionesClick can call it
// unconditionally.
void TfrmEnroll::btnDesconectarClick() {
  if (!isConnectedTerminal || !terminal_) return;
  cierraConexion();
  mensaje(QStringLiteral("Desconectado de ") + IP);
  botonesTerminal(false);
  btnConectar->setEnabled(true);
}

// ------------------------------------------------------------ user data, card

bool TfrmEnroll::TraeID(int AID, bool* errorDeLectura) {
  if (errorDeLectura) *errorDeLectura = false;
  DatosUsuarioTerminal d;
  const Lectura r = TraeUsuarioTerminal(db(), AID, &d);
  // Tells a missing row from a failed read through errorDeLectura, because FormShow may create the
  // first but must not overwrite the second. In both cases the fields keep their contents.
  if (r != Lectura::Hallado) {
    if (errorDeLectura) *errorDeLectura = r == Lectura::Error;
    return false;
  }
  lblID->setText(QString::number(AID));
  edNombre->setText(d.nombre);
  edPassword->setText(d.password);
  edRFID->setText(d.rfid);
  // A role outside 0 to 3 selects nothing: 14, for example, gives index -1, not a wrong name.
  cbRol->setCurrentIndex(d.rol >= 0 && d.rol <= 3 ? d.rol : -1);
  perfil->ClearZH();
  for (int n = 1; n <= 3; ++n) {
    // NumZH says which of the three zone places TraeZH fills, so it is set before each call; place
    // 1 takes zonas[0] and place 3 takes zonas[2].
    perfil->NumZH = n;
    perfil->TraeZH(d.zonas[size_t(n - 1)]);
  }
  perfil->TraeGrupo(d.grupo);
  if (AID > 0) {
    fotos->TraeFoto(AID);
    // The colours are reset before the new texts are loaded, since MarcaConTemplate only adds
    // marks and would leave those of the employee shown before.
    ShapeColor(ColorNeutro());
    TraeHuellas(AID);
    DecodeTemplateData();
    MarcaConTemplate();
    // Has to follow TraeHuellas, which clears TemplateFace and fills it from the same column; the
    // page then shows the copy of at most 500 characters.
    TemplateFace = d.rostroCorto;
    DecodeTemplateRostro();
  }
  return true;
}

// Saves the fields as they stand in the window, with the department handed over by
// PreparaEnrolamiento.
void TfrmEnroll::btnGuardarClick() {
  DatosEscritos d;
  d.id = entero(lblID->text(), -1);
  d.nombre = edNombre->text();
  d.password = edPassword->text();
  d.rfid = edRFID->text();
  d.privilegio = cbRol->currentIndex();
  d.departamento = ClaveDepartamento;
  bool ok = false;
  // The update is chosen only when the row surely exists. On 0, or on -1 after a failed check, the
  // insert is tried first and the update follows if it fails, which covers a row that was there
  // after all.
  if (ExisteUsuarioTerminal(db(), d.id) == 1) ok = UpdateDatos(db(), d);
  else ok = InsertUsuario(db(), d) || UpdateDatos(db(), d);
  if (ok) mensaje(QStringLiteral("Se actualizaron los datos en la DB"));
}

// Sends the fields of the window, not the stored row. The card goes first and a refused card stops
// the user record from being sent; terminals without card support skip that step.
bool TfrmEnroll::EscribeDatosTerminal(bool EnableDevice) {
  const int id = ID();
  if (id == 0 || !terminal_) return false;
  CTarkoEM& t = *terminal_;
  // The name is cut to 23 characters for the terminal; the database keeps it whole.
  const QString nombre = edNombre->text().trimmed().left(23);
  const int privilegio = cbRol->currentIndex();
  // The joint write passes false, since it already holds a guard around all its steps; a single
  // write, as after a card reading, passes true.
  TerminalOcupada ocupada(&t, EnableDevice);
  bool ok = true;
  if (CardFun == 1 || CardFun == 2) ok = t.SetStrCardNumber(edRFID->text());
  if (ok) {
    ok = isTFTMachine
             ? t.VKR_SetUserInfo(kMaquina, QString::number(id), nombre, edPassword->text(), privilegio, true)
             : t.SetUserInfo(kMaquina, id, nombre, edPassword->text(), privilegio, true);
  }
  if (ok) {
    mensaje(QStringLiteral("Se actualizó la terminal"));
    return true;
  }
  int codigo = 0;
  t.GetLastError(codigo);
  falla(QStringLiteral("Error al actualizar la terminal. Código de Error: ") + QString::number(codigo));
  registra(QStringLiteral("|VeloraEnroll|Error al actualizar la terminal. Código de Error: ") + QString::number(codigo));
  return false;
}

// Writes data, fingers, face and access profile in one go. The steps do not depend on each other,
// so one failure does not stop the rest, but only the first is shown.
void TfrmEnroll::btnEscribeDatosTerminalClick() {
  if (!isConnectedTerminal || !terminal_) {
    informa(QStringLiteral("Necesita conectarse con una terminal"), this);
    return;
  }
  if (ID() == 0) return;
  CursorEspera cursor;
  // The stored fingers decide what the terminal keeps: when they cannot be
  // read, nothing of the user is written or deleted there.
  if (!TraeHuellas(ID())) {
    mensaje(kErrorTemplates);
    return;
  }
  QString fallo;
  // Each step runs; the first one that fails names the outcome.
  const auto paso = [&](bool ok) {
    // If the fingers fail without a text of their own, the general message is taken; should the
    // face fail afterwards, fallo is no longer empty and stays as it was. falloPaso_ is cleared
    // after each step so its text is not blamed on the next.
    if (!ok && fallo.isEmpty())
      fallo = falloPaso_.isEmpty() ? QStringLiteral("Error al actualizar la terminal, consulte la bitácora") : falloPaso_;
    falloPaso_.clear();
  };
  // Drops a text left by an earlier single write, which also goes through falla.
  falloPaso_.clear();
  {
    // One guard spans the four steps, hence the false each of them receives.
    TerminalOcupada ocupada(terminal_.get(), true);
    paso(EscribeDatosTerminal(false));
    paso(EscribeHuellasTerminal(false));
    paso(EscribeRostroTerminal(false));
    paso(EscribeZonasHorariasTerminal(false));
  }
  mensaje(fallo.isEmpty() ? QStringLiteral("Se actualizarón los datos en la terminal del usuario selecconado") : fallo);
}

void TfrmEnroll::btnLeeDatosTerminalClick() {
  if (!isConnectedTerminal || !terminal_) {
    informa(QStringLiteral("Necesita conectarse con una terminal"), this);
    return;
  }
  const int id = ID();
  if (id == 0) return;
  // Clears the outcome of an earlier operation before asking.
  mensaje(QString());
  if (!pregunta(QStringLiteral("Los datos de la Base de Datos serán sustituidos por los de la Terminal") + kCrLf +
                    QStringLiteral("¿Desea continuar?"),
                this, QStringLiteral("Enroll")))
    return;
  QApplication::processEvents();
  CTarkoEM& t = *terminal_;
  // The device is disabled while its data is read; the calls at the end of the method enable it
  // again.
  t.EnableDevice(kMaquina, false);
  QString nombre, password;
  int privilegio = 0;
  bool activo = false;
  const bool leido = isTFTMachine
                         ? t.VKR_GetUserInfo(kMaquina, QString::number(id), nombre, password, privilegio, activo)
                         : t.GetUserInfo(kMaquina, id, nombre, password, privilegio, activo);
  if (leido) {
    // The terminal call returns name, password and role only, so department and card are carried
    // over from the window; otherwise the update would blank them.
    DatosEscritos d{id, ClaveDepartamento, nombre, password, edRFID->text(), privilegio};
    if (UpdateDatos(db(), d)) {
      // The fields follow the database: they change only after the row was updated. Fingers and
      // face are then read independently, and resumenLectura reports which of them came through.
      RefreshData(id, nombre, password, privilegio);
      const bool huellas = LeeHuellasTerminal(id);
      const bool rostro = LeeRostroTerminal(id);
      mensaje(resumenLectura(huellas, rostro));
    } else {
      mensaje(QStringLiteral("Error al actualizar los datos"));
    }
  } else {
    t.CancelOperation();
    t.EnableDevice(kMaquina, true);
    t.StartIdentify();
    mensaje(QStringLiteral("Error al recuperar los datos de la terminal"));
  }
  // Reached from each branch above, so the terminal goes back to identifying users whether the
  // read worked or not.
  t.RefreshData(kMaquina);
  t.EnableDevice(kMaquina, true);
  t.StartIdentify();
}

// With fingers read and the face failed on a face terminal, the text is "Leído de la terminal:
// datos y huellas; no se pudo leer: rostro, consulte la bitácora". Without face support the face
// is in neither list, since LeeRostroTerminal had nothing to read.
QString TfrmEnroll::resumenLectura(bool huellas, bool rostro) const {
  QStringList leido{QStringLiteral("datos")}, faltante;
  (huellas ? leido : faltante) << QStringLiteral("huellas");
  if (isIFace) (rostro ? leido : faltante) << QStringLiteral("rostro");
  const auto lista = [](QStringList l) {
    // takeLast needs a list that is not empty: leido starts with "datos", and faltante is tested
    // before the call. Three entries give "datos, huellas y rostro".
    const QString ultimo = l.takeLast();
    return l.isEmpty() ? ultimo : l.join(QStringLiteral(", ")) + QStringLiteral(" y ") + ultimo;
  };
  QString texto = QStringLiteral("Leído de la terminal: ") + lista(leido);
  if (!faltante.isEmpty())
    texto += QStringLiteral("; no se pudo leer: ") + lista(faltante) + QStringLiteral(", consulte la bitácora");
  return texto;
}

// Puts what the terminal returned into the fields, with the same limit on the role as in TraeID.
void TfrmEnroll::RefreshData(int, const QString& Name, const QString& Password, int Privilege) {
  edNombre->setText(Name);
  edPassword->setText(Password);
  cbRol->setCurrentIndex(Privilege >= 0 && Privilege <= 3 ? Privilege : -1);
}

// Turns a reading into ten digits: 123 becomes 0000000123, and a number that arrives negative,
// such as -1294967296, becomes 3000000000. It is assigned only while the card-reading box is
// checked and the user agrees; otherwise it is just shown.
void TfrmEnroll::CTarkoEMHIDNum(qint64 CardNumber) {
  // Cards are unsigned 32-bit numbers.
  const QString texto = RellenaIzquierda(QString::number(quint32(CardNumber)), 10, QLatin1Char('0'));
  mensaje(QStringLiteral("El dispositivo leyó el RFID ") + texto);
  if (!cbLecturaRF->isChecked()) return;
  if (!pregunta(QStringLiteral("¿Desea asignar el RFID ") + texto + QStringLiteral(" al usuario ") + lblID->text() +
                    QStringLiteral("?"),
                this, kCaption, velora::ui::Icon::Question))
    return;
  // Filled before the write below, because EscribeDatosTerminal takes the card from this field.
  // The terminal is written only if the database accepted the number.
  edRFID->setText(texto);
  if (UpdateDatosRFID(db(), ID(), texto)) {
    QApplication::processEvents();
    EscribeDatosTerminal(true);
  }
}

// Changes the database and the field only; nothing is sent to the terminal.
void TfrmEnroll::btnDeleteRFIDClick() {
  const int id = ID();
  if (!pregunta(QStringLiteral("¿Desea suprimir el RDID del usuario ") + QString::number(id) +
                    QStringLiteral(" de la DB?"),
                this))
    return;
  if (id == 0) return;
  SuprimeRFID(db(), id);
  edRFID->clear();
}

void TfrmEnroll::btnBorraDatosTerminalClick() {
  if (!isConnectedTerminal) {
    informa(QStringLiteral("Necesita conectarse con una terminal"), this);
    return;
  }
  if (pregunta(QStringLiteral("¿Desea suprimir al usuario ") + lblID->text() + QStringLiteral(" de la Terminal?"), this))
    SuprimeUsarioTerminal(true);
}

// Removes the user from the terminal and leaves the database row alone. TFT terminals take the ID
// as text and the others as a number, hence the two SDK calls.
bool TfrmEnroll::SuprimeUsarioTerminal(bool EnableDevice) {
  const int id = ID();
  if (!isConnectedTerminal || !terminal_ || id == 0) return false;
  CTarkoEM& t = *terminal_;
  TerminalOcupada ocupada(&t, EnableDevice);
  const QString numero = QString::number(id);
  if (isTFTMachine ? t.VKR_DeleteEnrollData(kMaquina, numero, 12) : t.DeleteEnrollData(kMaquina, id, 1, 12)) {
    mensaje(QStringLiteral("Se suprimió al usuario ") + numero + QStringLiteral(" de la terminal"));
    return true;
  }
  if (isTFTMachine) {
    mensaje(QStringLiteral("Error al suprimir al usuario de la terminal"));
    registra(QStringLiteral("|VeloraEnroll|Error al usuario de la terminal, ID: ") + numero + QStringLiteral(" IP: ") +
             IP + QStringLiteral(" Modelo: ") + Modelo);
  } else {
    mensaje(QStringLiteral("Error al suprimir el template de Huella"));
    registra(QStringLiteral("|VeloraEnroll|Error al suprimir el template de Huella, ID: ") + numero);
  }
  return false;
}

void TfrmEnroll::cbMostrarPasswordClick() {
  edPassword->setEchoMode(cbMostrarPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// --------------------------------------------------------------------- fingers

void TfrmEnroll::btnIniciaEnrollClick() {
  const int id = ID();
  if (id == 0 || !isConnectedTerminal || !terminal_) return;
  // For a TFT terminal that FirmwareNueva does not accept, the user is warned and may still go on.
  if (isTFTMachine && !FirmwareNueva(FirmwareVersion) &&
      !pregunta(QStringLiteral("¡ Es probable que su terminal no soporte esta característica !") + kCrLf +
                    QStringLiteral("Se suguiere que inicie el enrol desde la terminal") + kCrLf +
                    QStringLiteral("¿Desea continuar de todas formas?"),
                this, QStringLiteral("Enroll")))
    return;
  const int f = cbDedo->currentIndex();
  // Only the template of the terminal's own algorithm counts. With algorithm 10, a finger stored
  // just for 9 is captured without asking, because the new text goes to the other column.
  const bool hay = (TarkoAlgoritmo == 9 && !Template9[size_t(f)].trimmed().isEmpty()) ||
                   (TarkoAlgoritmo == 10 && !Template10[size_t(f)].trimmed().isEmpty());
  if (hay && !pregunta(QStringLiteral("Ya hay un registro para este dedo") + kCrLf + QStringLiteral("El template se perderá") +
                           kCrLf + QStringLiteral("¿Desea recapturar la huella?"),
                       this, QStringLiteral("Enroll")))
    return;
  // The sample count and its results belong to one capture; left over, they would shift the
  // messages of CTarkoEMFingerFeature or end in a false error.
  GoodMuestra1 = GoodMuestra2 = GoodMuestra3 = false;
  NumMuestra = 0;
  CTarkoEM& t = *terminal_;
  const QString numero = QString::number(id);
  // Ends whatever the terminal was doing, then removes its old print of this finger. From here on
  // the terminal lacks that print even if the capture is abandoned; the database keeps its copy
  // until finDeEnrolamiento stores a new one.
  t.CancelOperation();
  if (BorraHuella(t, isTFTMachine, id, f)) t.RefreshData(kMaquina);
  const bool empezo = isTFTMachine ? t.StartEnrollEx(numero, f, 0) : t.StartEnroll(id, f);
  if (empezo) {
    // Remembered only when the capture really began. The selection may change while it runs, and
    // the result must still go to this finger.
    dedoEnCaptura_ = f;
    mensaje(QStringLiteral("Coloque su dedeo en el sensor de la terminal"));
    MarcaEnrolando();
  } else {
    int codigo = 0;
    t.GetLastError(codigo);
    mensaje(QStringLiteral("Función no soportada por la terminal (Código = ") + QString::number(codigo) +
            QStringLiteral(")"));
  }
}

// Follows the three samples of a capture. A score of 0 is ignored, 100 is a good sample and
// anything else a bad one. This only informs the user and frees the terminal; the template is
// fetched in finDeEnrolamiento.
void TfrmEnroll::CTarkoEMFingerFeature(int Score) {
  if (Score == 0) return;
  ++NumMuestra;
  const bool buena = Score == 100;
  // Indexed by sample number minus one, then by 0 for bad and 1 for good.
  static const char* const kTextos[3][2] = {
      {"Primera muestra de tres incorrecta...", "Primera muestra de tres correcta..."},
      {"Segunda muestra de tres incorrecta...", "Segunda muestra de tres correcta..."},
      {"Fin. Tercera y última muestra incorrecta.", "Fin. Tercera y última muestra correcta."}};
  if (NumMuestra > 3) return;
  (NumMuestra == 1 ? GoodMuestra1 : NumMuestra == 2 ? GoodMuestra2 : GoodMuestra3) = buena;
  mensaje(QString::fromUtf8(kTextos[NumMuestra - 1][buena ? 1 : 0]));
  QApplication::processEvents();
  // After the third sample the terminal resumes identification. Scores of 100, 60 and 100 make
  // GoodMuestra2 false, so the closing text is replaced by the one asking to try again.
  if (NumMuestra == 3 && terminal_) {
    terminal_->RefreshData(kMaquina);
    terminal_->EnableDevice(kMaquina, true);
    terminal_->StartIdentify();
    if (!GoodMuestra1 || !GoodMuestra2 || !GoodMuestra3) mensaje(QStringLiteral("Fin. Hubo errores vuelva a intentarlo"));
  }
}

// Passes on only the result; the user and finger of the event are ignored in favour of the
// window's ID and the finger kept in dedoEnCaptura_.
void TfrmEnroll::CTarkoEMEnrollFinger(int, int, int ActionResult, int) { finDeEnrolamiento(ActionResult, false); }

void TfrmEnroll::CTarkoEMEnrollFingerEx(const QString&, int, int ActionResult, int) {
  finDeEnrolamiento(ActionResult, true);
}

void TfrmEnroll::finDeEnrolamiento(int ActionResult, bool tft) {
  if (!terminal_) return;
  CTarkoEM& t = *terminal_;
  // The result belongs to the finger the capture was started for; a capture
  // begun on the terminal itself goes to the selected one.
  const int f = dedoEnCaptura_ >= 0 ? dedoEnCaptura_ : cbDedo->currentIndex();
  // Forgotten before the result is looked at, so a failed capture does not leave its finger behind
  // for the next one.
  dedoEnCaptura_ = -1;
  const int id = ID();
  if (ActionResult != 0) {
    t.RefreshData(kMaquina);
    t.EnableDevice(kMaquina, true);
    t.StartIdentify();
    mensaje(QStringLiteral("Error al enrolar el ") + NombreDedo(f));
    return;
  }
  QString plantilla;
  int largo = 0, bandera = 0;
  bool leida = false;
  // Algorithm 10 uses the same call on both kinds of terminal. For 9 a TFT terminal takes the ID
  // as text, and the remaining terminals take it as a number.
  if (TarkoAlgoritmo == 10) leida = t.GetUserTmpExStr(kMaquina, QString::number(id), f, bandera, plantilla, largo);
  else if (tft && TarkoAlgoritmo == 9) leida = t.VKR_GetUserTmpStr(kMaquina, QString::number(id), f, plantilla, largo);
  else leida = t.GetUserTmpStr(kMaquina, id, f, plantilla, largo);
  if (leida) {
    (TarkoAlgoritmo == 10 ? Template10 : Template9)[size_t(f)] = plantilla;
    // The array holds the bare template at this point; UpdateHuella adds the header for the stored
    // text.
    if (!UpdateHuella(id, f, TarkoAlgoritmo)) mensaje(QStringLiteral("Error al guardar el template en la DB"));
  } else {
    t.CancelOperation();
    t.EnableDevice(kMaquina, true);
    t.StartIdentify();
    mensaje(QStringLiteral("Error al recuperar la huella de la terminal"));
    if (!tft) {
      // Removes the colour MarcaEnrolando gave the finger; TFT terminals get the same from the
      // reload below.
      ShapeColor(ColorNeutro());
      MarcaConTemplate();
    }
  }
  if (tft) {
    // The page shows the row as stored.
    ShapeColor(ColorNeutro());
    // Replaces the bare template in the array with the stored text, whose header
    // DecodeTemplateData can show.
    TraeHuellas(id);
    DecodeTemplateData();
    MarcaConTemplate();
  }
}

// Stores one finger from the array of the algorithm, preceded by a header built from the connected
// terminal's model, firmware, serial and SDK version.
bool TfrmEnroll::UpdateHuella(int AID, int Dedo, int Algoritmo) {
  if (Dedo < 0 || Dedo > 9) return false;
  const QString plantilla = (Algoritmo == 10 ? Template10 : Template9)[size_t(Dedo)];
  const OrigenTemplate origen = OrigenTerminal(Modelo, ProductVersion, Serial, EngineVersion);
  return velora::terminals::UpdateHuella(db(), AID, Dedo, Algoritmo, TextoTemplate(origen, plantilla));
}

// The arrays are emptied before the read, so a failure cannot leave another employee's prints in
// them. Callers that write to a terminal must test the result, because empty arrays look just like
// an employee without prints.
bool TfrmEnroll::TraeHuellas(int AID) {
  Template9 = {};
  Template10 = {};
  TemplateFace.clear();
  TextosHuellas t;
  if (!velora::terminals::TraeHuellas(db(), AID, &t)) return false;
  Template9 = t.t9;
  Template10 = t.t10;
  TemplateFace = t.rostro;
  return true;
}

// Shows both algorithms' texts of the finger selected in cbDedo, so the selection has to be set
// first.
void TfrmEnroll::DecodeTemplateData() {
  mmDatosDispositivo->clear();
  mmTemplate->clear();
  const int f = cbDedo->currentIndex();
  if (f < 0) return;
  const DetalleHuella d = DetalleHuellas(Template9[size_t(f)], Template10[size_t(f)]);
  mmDatosDispositivo->setPlainText(d.info);
  mmTemplate->setPlainText(d.plantilla);
}

void TfrmEnroll::ShapeColor(const QColor& AColor) { imgManos->pintaTodos(AColor); }

// Colours the fingers with a text for either algorithm and leaves the others untouched; callers
// reset them with ShapeColor before.
void TfrmEnroll::MarcaConTemplate() {
  for (int f = 0; f < 10; ++f)
    if (!Template9[size_t(f)].trimmed().isEmpty() || !Template10[size_t(f)].trimmed().isEmpty())
      imgManos->pinta(f, ColorConHuella());
}

// Uses the selected finger, which is still the one being captured, as this runs right after the
// start.
void TfrmEnroll::MarcaEnrolando() { imgManos->pinta(cbDedo->currentIndex(), ColorEnrolando()); }

void TfrmEnroll::cbDedoClick() {
  ShapeColor(ColorNeutro());
  imgManos->pinta(cbDedo->currentIndex(), ColorConHuella());
}

void TfrmEnroll::Shape0MouseDown(int dedo) {
  ShapeColor(ColorNeutro());
  imgManos->pinta(dedo, ColorConHuella());
  // Selected before DecodeTemplateData, which shows the finger the list points at.
  cbDedo->setCurrentIndex(dedo);
  const int id = ID();
  if (id > 0) {
    ShapeColor(ColorNeutro());
    TraeHuellas(id);
    DecodeTemplateData();
    MarcaConTemplate();
  }
}

// Without a capture under way this only saves the data. With one, the terminal is put back to
// identifying and the colours are redrawn from the arrays already loaded.
void TfrmEnroll::btnCancelarClick() {
  // A capture under way is abandoned before the data is saved.
  if (dedoEnCaptura_ >= 0 && terminal_) {
    dedoEnCaptura_ = -1;
    terminal_->CancelOperation();
    terminal_->EnableDevice(kMaquina, true);
    terminal_->StartIdentify();
    ShapeColor(ColorNeutro());
    MarcaConTemplate();
  }
  btnGuardarClick();
}

// Sends what the database holds, reading it again, not what the page shows. When EscribeHuellas
// fails no text is set through falla, so the joint write shows its general message.
bool TfrmEnroll::EscribeHuellasTerminal(bool EnableDevice) {
  const int id = ID();
  if (!isConnectedTerminal || !terminal_ || id == 0) return false;
  // Empty texts would delete every finger the terminal holds of him.
  if (!TraeHuellas(id)) {
    falla(kErrorTemplates);
    return false;
  }
  TerminalOcupada ocupada(terminal_.get(), EnableDevice);
  return EscribeHuellas(*terminal_, conectada(), id, Template9, Template10);
}

// Reads all ten fingers before storing any, so a link lost halfway leaves the stored prints as
// they were.
bool TfrmEnroll::LeeHuellasTerminal(int AID) {
  if (!isConnectedTerminal || !terminal_) return false;
  const TerminalConectada d = conectada();
  std::array<QString, 10> plantillas;
  int codigo = 0;
  if (!LeeHuellas(*terminal_, d, AID, plantillas, codigo)) {
    // Nothing of the user is stored from a read that failed.
    mensaje(QStringLiteral("Error al recuperar la huella de la terminal"));
    registra(QStringLiteral("|VeloraEnroll|Error al leer el template del usuario ") + QString::number(AID) +
             QStringLiteral(". Código de Error: ") + QString::number(codigo));
    return false;
  }
  // Decides both the array and the columns the texts go to; the other algorithm's prints are not
  // touched.
  const int algoritmo = AlgoritmoLectura(d);
  const OrigenTemplate origen = OrigenTerminal(Modelo, ProductVersion, Serial, EngineVersion);
  std::array<QString, 10> textos;
  for (size_t f = 0; f < 10; ++f) textos[f] = TextoTemplate(origen, plantillas[f]);
  (algoritmo == 10 ? Template10 : Template9) = textos;
  // One statement replaces all ten columns, so the row does not end up mixing old and new prints.
  if (!UpdateHuellas(db(), AID, algoritmo, textos)) {
    mensaje(QStringLiteral("Error al guardar el template en la DB"));
    return false;
  }
  ShapeColor(ColorNeutro());
  DecodeTemplateData();
  MarcaConTemplate();
  return true;
}

void TfrmEnroll::btnSuprimirHuellaDBClick() {
  const int f = cbDedo->currentIndex();
  if (!pregunta(QStringLiteral("¿Desea suprimir el Template de Huella del ") + NombreDedo(f) +
                    QStringLiteral(" de la DB?"),
                this))
    return;
  const int id = ID();
  // Empties the finger for both algorithms in the database; the terminal keeps its print.
  if (id != 0) SuprimeHuella(db(), id, f);
}

bool TfrmEnroll::SuprimeHuellaTerminal(bool EnableDevice) {
  const int id = ID();
  if (!isConnectedTerminal || !terminal_ || id == 0) return false;
  TerminalOcupada ocupada(terminal_.get(), EnableDevice);
  // Acts on the finger selected at this moment, the same one named in the question of
  // btnSuprimirHuellaTerminalClick.
  if (BorraHuella(*terminal_, isTFTMachine, id, cbDedo->currentIndex())) return true;
  mensaje(isTFTMachine ? QStringLiteral("Error al suprimir el template de Hella")
                       : QStringLiteral("Error al suprimir el template de Huella"));
  registra(QStringLiteral("|VeloraEnroll|Error al suprimir el template de Huella, ID: ") + QString::number(id));
  return false;
}

void TfrmEnroll::btnSuprimirHuellaTerminalClick() {
  // The question is asked only with a session open; without one, SuprimeHuellaTerminal returns at
  // once and nothing is deleted.
  if (isConnectedTerminal &&
      !pregunta(QStringLiteral("¿Desea suprimir el Template de Huella del ") + NombreDedo(cbDedo->currentIndex()) +
                    QStringLiteral(" de la Terminal?"),
                this))
    return;
  if (ID() != 0) SuprimeHuellaTerminal(true);
}

// ------------------------------------------------------------------------ face

void TfrmEnroll::DecodeTemplateRostro() {
  mmInfoTemplateRostro->clear();
  mmTemplateRostro->clear();
  const QString texto = TemplateFace.trimmed();
  if (texto.isEmpty()) return;
  const QStringList l = lineas(texto);
  QString info = QStringLiteral("Info:") + kCrLf;
  // The first four lines are the header and the fifth is the template, which is cut short when
  // TemplateFace holds only the short copy.
  for (int i = 0; i < 4; ++i) info += l[i].trimmed() + kCrLf;
  mmInfoTemplateRostro->setPlainText(info + kCrLf);
  mmTemplateRostro->setPlainText(l[4].trimmed());
}

// Replaces the short copy with the whole stored text. When there is none, or the read fails, the
// page keeps what it shows.
void TfrmEnroll::TraeTemplateRostro(int AID) {
  QString texto;
  if (velora::terminals::TraeTemplateRostro(db(), AID, &texto) != Lectura::Hallado) return;
  TemplateFace = texto;
  DecodeTemplateRostro();
}

bool TfrmEnroll::LeeRostroTerminal(int AID) {
  if (!isConnectedTerminal || !terminal_) {
    informa(QStringLiteral("Falta conectarse a una terminal"), this, QStringLiteral("Velora"));
    return false;
  }
  // Having no face support is no failure: the caller's summary leaves the face out for such a
  // terminal.
  if (!isIFace) return true;
  CTarkoEM& t = *terminal_;
  TemplateFace.clear();
  t.EnableDevice(kMaquina, false);
  QString plantilla;
  int largo = 0;
  bool ok = true;
  if (t.GetUserFaceStr(kMaquina, QString::number(AID), kRanuraRostro, plantilla, largo)) {
    // A blank template counts as success but is not stored, so it cannot overwrite a face already
    // in the database.
    if (!plantilla.trimmed().isEmpty()) {
      TemplateFace = EncabezadoTemplate(OrigenTerminal(Modelo, ProductVersion, Serial, EngineVersion)) + plantilla;
      DecodeTemplateRostro();
      ok = velora::terminals::UpdateRostro(db(), AID, TemplateFace);
    }
  } else {
    // Starts at -1, so if the SDK leaves the code unset the read still counts as failed and not as
    // a user without a face.
    int codigo = -1;
    t.GetLastError(codigo);
    // Code 0 is a user without a face; anything else is a read that failed.
    if (codigo != 0) {
      mensaje(QStringLiteral("Error al recuperar el template de Rostro de la terminal"));
      registra(QStringLiteral("|VeloraEnroll|Error al leer el template de Rostro del usuario ") + QString::number(AID) +
               QStringLiteral(". Código de Error: ") + QString::number(codigo));
      ok = false;
    }
  }
  // No guard object is used here, so this line must be reached after success and failure alike.
  t.EnableDevice(kMaquina, true);
  return ok;
}

// True also means that there was nothing to send: no session, no face support, no ID or no stored
// face. The joint write therefore reports an error only when reading or sending a face really
// failed.
bool TfrmEnroll::EscribeRostroTerminal(bool EnableDevice) {
  const int id = ID();
  if (!isConnectedTerminal || !terminal_ || !isIFace || id == 0) return true;
  // Only the whole stored template is sent, never the short copy shown.
  QString completo;
  const Lectura r = velora::terminals::TraeTemplateRostro(db(), id, &completo);
  if (r == Lectura::Error) {
    falla(QStringLiteral("Error al escribir el template de Rostro"));
    return false;
  }
  if (r == Lectura::SinFila) return true;
  TemplateFace = completo;
  DecodeTemplateRostro();
  // Takes the header off again, since only the template itself goes to the terminal.
  const QString texto = TemplateDeTexto(completo);
  const int largo = int(texto.trimmed().size());
  if (largo == 0) return true;
  TerminalOcupada ocupada(terminal_.get(), EnableDevice);
  if (terminal_->SetUserFaceStr(kMaquina, QString::number(id), kRanuraRostro, texto, largo)) return true;
  falla(QStringLiteral("Error al escribir el template de Rostro"));
  registra(QStringLiteral("|VeloraEnroll|Error al escribir el template de Rostro, ID: ") + QString::number(id) +
           QStringLiteral(" largo: ") + QString::number(largo));
  return false;
}

void TfrmEnroll::btnEscribeRostroTrerminalClick() {
  if (!isConnectedTerminal) {
    informa(QStringLiteral("Necesita conectarse con una terminal"), this);
    return;
  }
  if (EscribeRostroTerminal(true) && isIFace && ID() != 0)
    mensaje(QStringLiteral("Terminal actualizada con Template de Rostro"));
}

// Deletes the face on the terminal only; the stored one stays and can be written back.
bool TfrmEnroll::SuprimeRostroTerminal(bool EnableDevice) {
  const int id = ID();
  if (!isConnectedTerminal || !terminal_ || id == 0) return false;
  TerminalOcupada ocupada(terminal_.get(), EnableDevice);
  if (terminal_->DelUserFace(kMaquina, QString::number(id), kRanuraRostro)) return true;
  mensaje(QStringLiteral("Error al suprimir el template de Rostro"));
  registra(QStringLiteral("|VeloraEnroll|Error al suprimir el template de Rostro, ID: ") + QString::number(id));
  return false;
}

void TfrmEnroll::btnSuprimeRostroTerminalClick() {
  if (isConnectedTerminal &&
      !pregunta(QStringLiteral("¿Desea suprimir el Template de Rostro de la Terminal?"), this))
    return;
  if (ID() != 0) SuprimeRostroTerminal(true);
}

void TfrmEnroll::btnSuprimeRostroDBClick() {
  if (isConnectedTerminal &&
      !pregunta(QStringLiteral("¿Desea suprimir el Template de Rostro de la Base de Datos?"), this))
    return;
  const int id = ID();
  if (id == 0) return;
  const bool ok = SuprimeRostro(db(), id);
  mmInfoTemplateRostro->clear();
  mmTemplateRostro->clear();
  if (ok) {
    TemplateFace.clear();
    mensaje(QStringLiteral("Se actualizaron los datos en la DB"));
  }
}

// ------------------------------------------------------------- access profile

bool TfrmEnroll::EscribeZonasHorariasTerminal(bool EnableDevice) {
  const int id = ID();
  if (!isConnectedTerminal || !terminal_ || id == 0) return false;
  CTarkoEM& t = *terminal_;
  TerminalOcupada ocupada(&t, EnableDevice);
  // Starts at -1, so only a terminal that answers 0 skips the profile; if the value cannot be
  // read, the write is still tried.
  int acceso = -1;
  t.GetACFun(acceso);
  if (acceso == 0) return true;  // no access control on this terminal
  // Empty labels go as 1, group 0 too.
  bool ok = t.SetUserGroup(kMaquina, id, perfil->grupoTerminal());
  // The zones are sent only after the group was accepted, and the error code read below belongs to
  // whichever call failed.
  if (ok) ok = t.SetUserTZStr(kMaquina, id, perfil->zonasTerminal());
  if (ok) return true;
  int codigo = 0;
  t.GetLastError(codigo);
  // Goes to the log only, without falla, so the joint write shows its general text that points
  // there.
  registra(QStringLiteral("|VeloraEnroll|Error al actualizar el perfil de acceso en la terminal. Código de Error: ") +
           QString::number(codigo));
  return false;
}

// ---------------------------------------------------------------- registration

bool velora::terminals::AccesoEnrolamiento() { return frmMainVelora && frmMainVelora->TraeAcceso(43); }

// Ties the name TfrmEnroll to the function that opens this window, so it can be opened by name; it
// has to run before the first such request.
void RegistraEnrolamiento() {
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmEnroll"), &AbreEnrolamiento<TfrmEnroll>);
}
