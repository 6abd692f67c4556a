/*
 * Writes stored users to terminals: name, password, role, card where the terminal takes one,
 * fingerprint templates and face. A run goes through EscribeTerminal once per terminal, driven by
 * corrida for network terminals or called directly for a single USB terminal. EscribeTerminal
 * connects, reads the terminal's traits and passes each ticked user to EscribeDatosTerminal, which
 * writes the user first and then the templates and the face. Those steps share terminal_, which is
 * set only while a terminal is connected, and the template members, which are reloaded for each
 * user. Events are processed during a run, so ocupada() guards against a second start or a close,
 * and bCancelar is checked before each user.
 */
#include "terminals/EscribirUserInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "CTarkoEM.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/TopBar.h"
#include "terminals/EnrolDatos.h"
#include "terminals/HuellasTerminal.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"
#include "terminals/TextoBiometrico.h"
#include "terminals/UsuariosGuardados.h"

using namespace velora::terminals;

namespace {

// Serves as window title, as the context of each log line and as part of the template error texts,
// so a change here also changes what the log shows.
const QString kContexto = QStringLiteral("Propagar datos e información biométrica");
const QString kCaption = QStringLiteral("Velora Server");
const QString kCancelado = QStringLiteral("¡ Proceso cancelado por el usuario !");
const QString kErrorBitacora = QStringLiteral("Error, consulte bitácora");
// Sent wherever a device call asks for a machine number, whatever the station. The connection
// decides which terminal is meant; the station number only finds the password and labels messages.
constexpr int kMaquina = 1;
// The error code after a failed connect that makes EscribeTerminal return Protegida instead of
// Error.
constexpr int kClaveRechazada = -6;
// Device status 22: how many faces the terminal holds; -1 when it does not say.
constexpr int kStatusRostros = 22;
// Terminals keep names of up to 23 characters.
constexpr int kLargoNombre = 23;

// The values are matched to the fields by position, so their order counts. The last three start
// with a bar and the context and stop after "Firmware: ", leaving the end open for the version, as
// in "|Propagar datos e información biométrica|Error al actualizar el template, TFT: Si, Firmware:
// ".
TextosHuellasTerminal TextosPropagacion() {
  const QString base = QLatin1Char('|') + kContexto + QStringLiteral("|Error al actualizar el template, ");
  return {kContexto, base + QStringLiteral("TFT: Si, Firmware: "), base + QStringLiteral("B&W: Alg.:10, Firmware: "),
          base + QStringLiteral("B&W: Alg.:9, Firmware: ")};
}

// Ask for the code straight after the call that failed, before another device call can replace it.
// It stays 0 if GetLastError leaves the variable alone.
int codigoDe(CTarkoEM& t) {
  int codigo = 0;
  t.GetLastError(codigo);
  return codigo;
}

// The text can be selected with the mouse, so a serial number or firmware version can be copied
// out of the USB panel.
QLabel* etiqueta(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setMinimumWidth(120);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// A call of the closing steps that must not stop the ones after it.
template <class F>
void sinFallar(F f) {
  // Libera calls this from its destructor, and an exception leaving a destructor ends the program.
  // Wrapping each step separately also lets Disconnect run when RefreshData or EnableDevice
  // throws.
  try {
    f();
  } catch (...) {
  }
}

}  // namespace

TfrmEscribirUserInfo::TfrmEscribirUserInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEscribirUserInfo"));
  setWindowTitle(kContexto);
  setModal(true);
  resize(1000, 660);

  btnActualizarTerminales = new QToolButton(this);
  btnActualizarTerminales->setObjectName(QStringLiteral("btnActualizarTerminales"));
  btnActualizarTerminales->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  btnActualizarTerminales->setText(QStringLiteral("Propagar"));
  btnActualizarTerminales->setToolTip(QStringLiteral("Propagar"));
  btnActualizarTerminales->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // A push button in a dialog is otherwise a candidate for the Enter key, so Enter in the password
  // field could press Cancelar.
  btnCancelar->setAutoDefault(false);
  cbTerminalUSB = new QCheckBox(QStringLiteral("Terminal USB"), this);
  cbTerminalUSB->setObjectName(QStringLiteral("cbTerminalUSB"));
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnActualizarTerminales);
  barra->addCommand(btnCancelar);
  barra->addSeparator();
  barra->addCommand(cbTerminalUSB);

  // Users (left).
  cbSelUsuarios = new QCheckBox(QStringLiteral("Sel"), this);
  cbSelUsuarios->setObjectName(QStringLiteral("cbSelUsuarios"));
  cbSelUsuarios->setChecked(true);
  gcUsuarios = new velora::grid::Grid(this);
  gcUsuarios->setObjectName(QStringLiteral("gcUsuarios"));
  // The Password field has to remain in the grid's model whatever the view shows, because
  // EscribeTerminal reads it from there for each ticked user.
  OcultaPassword(gcUsuarios);
  auto* usuarios = new QVBoxLayout;
  usuarios->addWidget(cbSelUsuarios);
  usuarios->addWidget(gcUsuarios, 1);

  // Terminals (right), or the USB terminal's panel in their place.
  cbSelTerminales = new QCheckBox(QStringLiteral("Sel"), this);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  gcTerminales = new velora::grid::Grid(this);
  gcTerminales->setObjectName(QStringLiteral("gcTerminales"));
  rejilla = new RejillaTerminales(gcTerminales, cbSelTerminales, ListaTerminales::Todas);
  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);
  pnlStatus->setMinimumHeight(24);
  // corrida is handed both rejilla and pnlStatus, so they have to be created before it.
  corrida = new CorridaTerminales(rejilla, pnlStatus, this);

  pnlUSB = new QWidget(this);
  pnlUSB->setObjectName(QStringLiteral("pnlUSB"));
  lblSerial = etiqueta(pnlUSB);
  lblModelo = etiqueta(pnlUSB);
  lblSDK = etiqueta(pnlUSB);
  lblFirmware = etiqueta(pnlUSB);
  lblAlgoritmo = etiqueta(pnlUSB);
  edPassword = new QLineEdit(pnlUSB);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setMaximumWidth(160);
  cbMostrar = new QCheckBox(QStringLiteral("Mostrar"), pnlUSB);
  cbMostrar->setObjectName(QStringLiteral("cbMostrar"));
  auto* clave = new QHBoxLayout;
  clave->addWidget(edPassword);
  clave->addWidget(cbMostrar);
  clave->addStretch(1);
  auto* datosUSB = new QFormLayout(pnlUSB);
  datosUSB->addRow(QStringLiteral("Serial:"), lblSerial);
  datosUSB->addRow(QStringLiteral("Modelo:"), lblModelo);
  datosUSB->addRow(QStringLiteral("SDK:"), lblSDK);
  datosUSB->addRow(QStringLiteral("Firmware:"), lblFirmware);
  datosUSB->addRow(QStringLiteral("Algoritmo:"), lblAlgoritmo);
  datosUSB->addRow(QStringLiteral("&Password:"), clave);

  auto* terminales = new QVBoxLayout;
  terminales->addWidget(cbSelTerminales);
  terminales->addWidget(gcTerminales, 1);
  terminales->addWidget(pnlUSB);
  terminales->addStretch(0);

  auto* rejillas = new QHBoxLayout;
  rejillas->addLayout(usuarios, 3);
  rejillas->addLayout(terminales, 2);

  auto* capa = new QVBoxLayout(this);
  capa->addWidget(barra);
  capa->addLayout(rejillas, 1);
  capa->addWidget(pnlStatus);

  connect(btnActualizarTerminales, &QToolButton::clicked, this,
          velora::ui::atSlot(this, &TfrmEscribirUserInfo::btnActualizarTerminalesClick));
  connect(btnCancelar, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmEscribirUserInfo::btnCancelarClick));
  connect(cbTerminalUSB, &QCheckBox::toggled, this, [this](bool usb) { muestraUSB(usb); });
  connect(cbMostrar, &QCheckBox::toggled, this,
          [this](bool ver) { edPassword->setEchoMode(ver ? QLineEdit::Normal : QLineEdit::Password); });
  // Uses clicked, not toggled, so only the user's own click rewrites the ticks; a setChecked from
  // code leaves the rows as they are. Without a Sel column there is nothing to set.
  connect(cbSelUsuarios, &QCheckBox::clicked, this, [this](bool marcado) {
    velora::grid::GridModel& m = gcUsuarios->model();
    const int sel = m.fieldIndex(QStringLiteral("Sel"));
    if (sel < 0) return;
    for (int r = 0; r < m.count(); ++r) m.setValue(r, sel, marcado);
  });

  // Start state.
  pnlStatus->clear();
  for (QLabel* l : {lblSerial, lblModelo, lblSDK, lblFirmware, lblAlgoritmo}) l->clear();
  bCancelar = false;
  // The USB box starts unticked and so sends no toggled signal; this call brings the panel and the
  // terminal list into line with it.
  muestraUSB(false);
  InitDatos();
  velora::ui::centreOnScreen(*this);
}

TfrmEscribirUserInfo::~TfrmEscribirUserInfo() = default;

QSqlDatabase TfrmEscribirUserInfo::db() const { return ConexionPrincipal(); }

void TfrmEscribirUserInfo::estado(const QString& texto) { pnlStatus->setText(texto); }

// Builds "time|context|message". Callers add further fields to the message with their own bars,
// for example the station and the address after a failed connection.
void TfrmEscribirUserInfo::registra(const QString& mensaje) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QLatin1Char('|') + mensaje);
}

// The two kinds of run are tracked apart: corrida knows about its own, while a USB run bypasses it
// and needs corriendoUSB_. Closing, Escape and a new start all depend on this answer.
bool TfrmEscribirUserInfo::ocupada() const { return corriendoUSB_ || corrida->corriendo(); }

void TfrmEscribirUserInfo::muestraUSB(bool usb) {
  pnlUSB->setVisible(usb);
  gcTerminales->setVisible(!usb);
  cbSelTerminales->setVisible(!usb);
}

// btnCancelar is left out on purpose of the list, since it must work during a run. cbTerminalUSB
// has to be locked because EscribeTerminal reads it again for each terminal, and a change halfway
// would switch the kind of connection.
void TfrmEscribirUserInfo::apaga(bool apagado) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnActualizarTerminales, cbTerminalUSB, cbSelUsuarios,
                                                    cbSelTerminales, edPassword})
    w->setEnabled(!apagado);
}

void TfrmEscribirUserInfo::closeEvent(QCloseEvent* event) {
  if (RehusaCierre(event, {ocupada()})) return;
  QDialog::closeEvent(event);
}

void TfrmEscribirUserInfo::reject() {
  // Escape while terminals are being written does not close the window.
  if (ocupada()) return;
  QDialog::reject();
}

// ------------------------------------------------------------------- data

void TfrmEscribirUserInfo::InitDatos() {
  // Without a database the window still opens, with both lists unfilled;
  // btnActualizarTerminalesClick then stops with its message about missing users.
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  OpenDataUsuarios();
  OpenDataTerminales();
}

bool TfrmEscribirUserInfo::OpenDataUsuarios() {
  QString error;
  if (LlenaUsuariosGuardados(gcUsuarios, db(), true, &error)) return true;
  registra(QStringLiteral("Error al leer la tabla VSUsuarios|Error: |") + error);
  registra(QStringLiteral("Error al abrir la tabla de VSUsuarios"));
  return false;
}

bool TfrmEscribirUserInfo::OpenDataTerminales() {
  if (rejilla->abre(db(), kContexto, QStringLiteral("Error al leer la tabla VSTerminales"))) return true;
  registra(QStringLiteral("Error al abrir la tabla de VSTerminales"));
  return false;
}

int TfrmEscribirUserInfo::TraePassword(int Estacion) {
  // The qualified name is needed: inside the class, plain TraePassword finds this member and hides
  // the free function.
  return velora::terminals::TraePassword(db(), Estacion, kContexto);
}

// -------------------------------------------------------------------- run

void TfrmEscribirUserInfo::btnCancelarClick() {
  // The flag stops the user loop inside the current terminal, and is all a USB run looks at.
  // cancela() tells corrida, which goes from terminal to terminal.
  bCancelar = true;
  corrida->cancela();
}

void TfrmEscribirUserInfo::btnActualizarTerminalesClick() {
  if (ocupada()) return;
  if (!velora::ui::askYesNo(QStringLiteral("¡ Los datos de las terminales seleccionadas serán sustituidos !\r\n"
                                           "¿Desea continuar?"),
                            kCaption, velora::ui::Icon::Question, this))
    return;
  const auto informa = [this](const QString& texto) {
    velora::ui::messageBox(texto, kCaption, velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton,
                           this);
  };
  if (gcUsuarios->model().count() == 0) {
    informa(QStringLiteral("No hay usuarios en la DB"));
    return;
  }
  const bool usb = cbTerminalUSB->isChecked();
  // A USB run does not use the terminal list, so an empty one only stops a network run.
  if (!usb && rejilla->filas() == 0) {
    informa(QStringLiteral("No hay terminales en la DB"));
    return;
  }

  // Whatever way the run ends, the window is usable again.
  struct Fin {
    TfrmEscribirUserInfo* w;
    ~Fin() { w->apaga(false); }
  } fin{this};
  apaga(true);
  bCancelar = false;

  if (usb) {
    // Being declared after fin, this guard is destroyed first: the busy flag and the wait cursor
    // are gone before the controls are enabled again. It also covers an exception, which would
    // otherwise leave ocupada() true and the window impossible to close.
    struct Corriendo {
      bool& b;
      ~Corriendo() {
        b = false;
        QApplication::restoreOverrideCursor();
      }
    } corriendo{corriendoUSB_};
    corriendoUSB_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the disabled controls and the cursor be painted before the connection attempt holds up
    // the event loop.
    QCoreApplication::processEvents();
    errorTrasConectar_ = false;
    const int status = EscribeTerminal(0, QString());
    // Only the status line tells a USB run's outcome.
    if (status == Error && errorTrasConectar_) estado(pnlStatus->text() + QLatin1Char(' ') + kErrorBitacora);
    return;
  }

  EstiloCorrida estilo;
  estilo.filaTrabajando = QStringLiteral("Actualizando...");
  estilo.cancelado = kCancelado;
  estilo.cancelaCadaRenglon = true;
  estilo.sinCierre = true;
  // Covers the four results EscribeTerminal can return; a new one should get its text here too.
  estilo.textos = {{Actualizada, QStringLiteral("Actualizada")},
                   {Inconcluso, QStringLiteral("Proceso inconluso")},
                   {Protegida, QStringLiteral("Terminal protegida por password")},
                   {Error, kErrorBitacora}};
  // corrida passes the address first, while EscribeTerminal takes the station first. fin enables
  // the controls when this method returns, so ejecuta must not return before the last terminal is
  // done.
  corrida->ejecuta(estilo, [this](const QString& ip, int estacion) { return EscribeTerminal(estacion, ip); });
}

// Returns a Status for one terminal. A user that fails does not stop the ones after it; it only
// turns the final result into Error. For USB the station is 0 and the address empty, and both then
// appear only in messages.
int TfrmEscribirUserInfo::EscribeTerminal(int Estacion, const QString& IP) {
  const bool usb = cbTerminalUSB->isChecked();
  const QString s = QString::number(Estacion);
  errorTrasConectar_ = false;
  std::unique_ptr<CTarkoEM> t = CTarkoEM::create(this);
  // The USB password comes from the panel, the network one from the database by station. Only a
  // number above zero is sent, and it has to be set before connecting.
  const int clave = usb ? ClaveComoNumero(edPassword->text()) : TraePassword(Estacion);
  if (clave > 0) t->SetCommPassword(clave);
  if (!(usb ? t->Connect_USB(kMaquina) : t->Connect_Net(IP, kPuertoTerminal))) {
    const int codigo = codigoDe(*t);
    if (codigo == kClaveRechazada) {
      estado(QStringLiteral("Terminal protegida por password de seguridad"));
      registra(QStringLiteral("Terminal protegida por password de seguridad|") + s + QLatin1Char('|') + IP);
      return Protegida;
    }
    const QString texto =
        QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error: ") + QString::number(codigo);
    estado(texto);
    registra(texto + QLatin1Char('|') + s + QLatin1Char('|') + IP);
    return Error;
  }

  // From here every way out (the end, a cancel, a call that throws) leaves
  // the terminal refreshed, enabled and disconnected; the object goes with
  // its terminal.
  struct Libera {
    TfrmEscribirUserInfo* w;
    CTarkoEM& t;
    ~Libera() {
      // The order matters: refreshing and enabling need the connection that Disconnect ends.
      sinFallar([&] { t.RefreshData(kMaquina); });
      sinFallar([&] { t.EnableDevice(kMaquina, true); });
      sinFallar([&] { t.Disconnect(); });
      // The object is destroyed right after this guard, so the borrowed pointer must be cleared
      // before it dangles.
      w->terminal_ = nullptr;
    }
  } libera{this, *t};
  // Only lent: t keeps ownership. EscribeDatosTerminal and the methods below it use terminal_
  // unchecked, so they may run only from here until Libera ends.
  terminal_ = t.get();

  // An exception becomes a log line and an Error result, so corrida gets a status for this
  // terminal instead of the exception. libera stands outside the try, so the log is written before
  // the terminal is released.
  try {
    t->EnableDevice(kMaquina, false);
    QString modelo, serial, firmware, sdk, opcion;
    t->GetProductCode(kMaquina, modelo);
    if (modelo.trimmed().isEmpty()) modelo = QLatin1String(kSinModelo);
    t->GetSerialNumber(kMaquina, serial);
    t->GetFirmwareVersion(kMaquina, firmware);
    t->GetSDKVersion(sdk);
    t->GetSysOption(kMaquina, QStringLiteral("~TarkoFPVersion"), opcion);
    const int algoritmo = ClaveComoNumero(opcion);
    // Starts at -1 so that a status call that leaves it alone turns the face step off.
    int rostros = -1;
    t->GetDeviceStatus(kMaquina, kStatusRostros, rostros);
    const bool iFace = rostros > 0;
    const bool tft = t->IsTFTMachine(kMaquina);
    const double numeroFirmware = NumeroFirmware(firmware);
    if (usb) {
      lblSerial->setText(serial);
      lblModelo->setText(modelo);
      lblSDK->setText(sdk);
      lblFirmware->setText(firmware);
      lblAlgoritmo->setText(QString::number(algoritmo));
    }

    velora::grid::GridModel& m = gcUsuarios->model();
    const int n = m.count();
    bool todo = true;
    for (int i = 0; i < n; ++i) {
      // Counts grid rows from 0, unticked ones included: with three users the text runs from
      // "registro 0 de 2" to "registro 2 de 2".
      estado(QStringLiteral("Actualizando estación ") + s + QStringLiteral(" en ") + IP + QStringLiteral(" registro ") +
             QString::number(i) + QStringLiteral(" de ") + QString::number(n - 1));
      // Gives a click on Cancelar its chance to set bCancelar, which is why the check comes right
      // after. Users already written stay on the terminal.
      QCoreApplication::processEvents();
      if (bCancelar) {
        estado(kCancelado);
        return Inconcluso;
      }
      // The grid may have been reloaded meanwhile: read the row as it stands.
      if (i >= m.count()) break;
      if (!m.value(i, QStringLiteral("Sel")).toBool()) continue;
      if (!EscribeDatosTerminal(algoritmo, numeroFirmware, tft, iFace, m.value(i, QStringLiteral("ID")).toInt(),
                                m.value(i, QStringLiteral("Nombre")).toString(),
                                m.value(i, QStringLiteral("Password")).toString(),
                                m.value(i, QStringLiteral("Rol")).toInt(), m.value(i, QStringLiteral("RFID")).toString(),
                                true))
        todo = false;
    }
    // Set only now that the connection has worked, so the USB caller can tell refused writes from
    // a failed connection.
    errorTrasConectar_ = !todo;
    return todo ? Actualizada : Error;
  } catch (const std::exception& e) {
    registra(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    registra(QStringLiteral("Error: Error desconocido"));
  }
  errorTrasConectar_ = true;
  return Error;
}

bool TfrmEscribirUserInfo::EscribeDatosTerminal(int TarkoAlgoritmo, double FirmWareVersion, bool isTFTMachine,
                                                bool isIFace, int dwEnrollNumber, const QString& Name,
                                                const QString& Password, int Privilege, const QString& RFID,
                                                bool Enabled) {
  CTarkoEM& t = *terminal_;
  // Trimmed before it is cut, so leading blanks do not use up the 23 characters. A name of 30
  // characters loses its last 7.
  const QString nombre = Name.trimmed().left(kLargoNombre);
  const QString numero = QString::number(dwEnrollNumber);
  int funcionTarjeta = 0;
  if (!t.GetCardFun(kMaquina, funcionTarjeta)) {
    // Without it the card cannot be told: the user is left out here.
    registra(QStringLiteral("Error al leer la función de tarjeta. Código de Error: ") + QString::number(codigoDe(t)));
    return false;
  }
  bool todo = true;
  bool escrito = false;
  if (isTFTMachine) {
    // SetStrCardNumber is given no user number. The VKR_SetUserInfo that follows is the call that
    // names the user, so keep the two together and in this order.
    if ((funcionTarjeta == 1 || funcionTarjeta == 2) && !t.SetStrCardNumber(RFID)) {
      // The user is still written; the terminal keeps the card it had.
      registra(QStringLiteral("Error al actualizar la tarjeta en la terminal, ID: ") + numero +
               QStringLiteral(". Código de Error: ") + QString::number(codigoDe(t)));
      todo = false;
    }
    escrito = t.VKR_SetUserInfo(kMaquina, numero, nombre, Password, Privilege, Enabled);
  } else {
    // These terminals get no card: the user write keeps the one they hold.
    escrito = t.SetUserInfo(kMaquina, dwEnrollNumber, nombre, Password, Privilege, Enabled);
  }
  // A refused user ends here, before templates or a face are sent for a number the terminal did
  // not accept. EscribeTerminal goes on with the next user.
  if (!escrito) {
    registra(QStringLiteral("Error al actualizar el status en la terminal. Código de Error: ") +
             QString::number(codigoDe(t)));
    return false;
  }
  todo = EscribeTemplatesTerminal(dwEnrollNumber, TarkoAlgoritmo, isTFTMachine, FirmWareVersion) && todo;
  if (isIFace) todo = EscribeRostroTerminal(dwEnrollNumber) && todo;
  return todo;
}

// -------------------------------------------------------------- templates

bool TfrmEscribirUserInfo::EscribeTemplatesTerminal(int dwEnrollNumber, int TarkoAlgoritmo, bool isTFTMachine,
                                                    double FirmwareVersion) {
  // Without the stored set nothing is written and nothing deleted.
  if (!TraeHuellas(dwEnrollNumber)) return false;
  TerminalConectada d;
  d.tft = isTFTMachine;
  d.firmware = FirmwareVersion;
  d.algoritmo = TarkoAlgoritmo;
  // Both sets go over in their stored text form, and d tells EscribeHuellas which kind of terminal
  // it is writing to.
  return EscribeHuellas(*terminal_, d, dwEnrollNumber, Template9, Template10, TextosPropagacion());
}

bool TfrmEscribirUserInfo::TraeHuellas(int ID) {
  // Cleared before reading, so a failed read cannot leave the previous user's templates to be
  // written under this ID. The members are filled only once the read has succeeded.
  Template9 = {};
  Template10 = {};
  TemplateRostro.clear();
  TextosHuellas t;
  if (!velora::terminals::TraeHuellas(db(), ID, &t, kContexto)) return false;
  Template9 = t.t9;
  Template10 = t.t10;
  TemplateRostro = t.rostro;
  return true;
}

QString TfrmEscribirUserInfo::TraeTemplate(int Dedo, int Algoritmo) const {
  // Fingers run from 0 to 9, and another number gives an empty result instead of reading past the
  // array. Finger 3 with algorithm 10 comes from Template10[3]; with 9, or anything else but 10,
  // it comes from Template9[3].
  if (Dedo < 0 || Dedo > 9) return {};
  return TemplateDeTexto((Algoritmo == 10 ? Template10 : Template9)[size_t(Dedo)]);
}

bool TfrmEscribirUserInfo::EscribeRostroTerminal(int ID) {
  if (!TraeTemplateRostro(ID)) return false;
  // A user without a stored face is no error: nothing is sent and the result stays good. Only a
  // failed read or a refused write returns false.
  if (TemplateRostro.isEmpty()) return true;
  CTarkoEM& t = *terminal_;
  const int largo = int(TemplateRostro.size());
  t.EnableDevice(kMaquina, false);
  if (t.SetUserFaceStr(kMaquina, QString::number(ID), kRanuraRostro, TemplateRostro, largo)) return true;
  registra(QStringLiteral("Error al escribir el template de Rostro, ID: ") + QString::number(ID) +
           QStringLiteral(" largo: ") + QString::number(largo));
  return false;
}

bool TfrmEscribirUserInfo::TraeTemplateRostro(int ID) {
  // Emptied first because a read that finds no row also returns true; the caller recognises that
  // case by the empty member.
  TemplateRostro.clear();
  QString texto;
  const Lectura l = velora::terminals::TraeTemplateRostro(db(), ID, &texto, kContexto,
                                                          QStringLiteral("Error al leer la tabla"));
  if (l == Lectura::Error) return false;
  if (l == Lectura::Hallado) {
    TemplateRostro = texto;
    DecodeTemplateRostro();
  }
  return true;
}

// Decodes in place, so it may run only once per read; a second call would decode text that is
// already decoded.
void TfrmEscribirUserInfo::DecodeTemplateRostro() { TemplateRostro = TemplateDeTexto(TemplateRostro); }

// --------------------------------------------------------------- registration

void RegistraPropagacionUsuarios() {
  velora::launcher::registerWindow<TfrmEscribirUserInfo>("TfrmEscribirUserInfo");
}
