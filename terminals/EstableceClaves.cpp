/*
 * Puts one new numeric key on the ticked terminals. The constructor builds the widgets, ties the
 * grid to a run object and loads the list. The apply button checks and confirms the typed key,
 * keeps it in claveNueva_ and starts the run, which calls EscribeTerminal with an address and a
 * station number. That method hands EscribeClave the stored key, the new key and a callback that
 * saves the table row. While a run is working, a second start and Escape are ignored.
 */
#include "terminals/EstableceClaves.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/MainVelora.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/grid/Grid.h"
#include "terminals/CambioClave.h"
#include "terminals/ClavesTerminales.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalesDatos.h"

// Set by the constructor. Being a QPointer, it turns null by itself when the window is destroyed,
// so test it before use.
QPointer<TfrmClavesTerminales> frmClavesTerminales;

namespace {

const QString kContexto = QStringLiteral("Claves a Terminales");
const QString kCaption = QStringLiteral("Velora Server");

}  // namespace

using namespace velora::terminals;

TfrmClavesTerminales::TfrmClavesTerminales(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmClavesTerminales"));
  setWindowTitle(QStringLiteral("Establece claves para las terminales"));
  frmClavesTerminales = this;

  auto* lblPassword = new QLabel(QStringLiteral("Clave:"), this);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  // Ten characters are just enough for the largest key accepted, 2147483647. The limit does not
  // replace the range check, since 9999999999 also fits.
  edPassword->setMaxLength(10);
  lblPassword->setBuddy(edPassword);
  cbMostrarPassword = new QCheckBox(QStringLiteral("Mostrar"), this);
  cbMostrarPassword->setObjectName(QStringLiteral("cbMostrarPassword"));
  btnActualizarTerminales = new QToolButton(this);
  btnActualizarTerminales->setObjectName(QStringLiteral("btnActualizarTerminales"));
  btnActualizarTerminales->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  btnActualizarTerminales->setToolTip(QStringLiteral("Aplicar la clave a las terminales seleccionadas"));
  btnActualizarTerminales->setIconSize(QSize(32, 32));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Keeps Enter in the key field from pressing Cancelar, which a dialog would otherwise treat as a
  // candidate default button.
  btnCancelar->setAutoDefault(false);
  cbSelTerminales = new QCheckBox(QStringLiteral("Sel"), this);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  gcTerminales = new velora::grid::Grid(this);
  gcTerminales->setObjectName(QStringLiteral("gcTerminales"));
  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  auto* arriba = new QHBoxLayout;
  arriba->addWidget(lblPassword);
  arriba->addWidget(edPassword);
  arriba->addWidget(cbMostrarPassword);
  arriba->addStretch(1);
  arriba->addWidget(btnActualizarTerminales);
  arriba->addWidget(btnCancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(arriba);
  layout->addWidget(cbSelTerminales);
  layout->addWidget(gcTerminales, 1);
  layout->addWidget(pnlStatus);
  resize(640, 420);

  rejilla = new RejillaTerminales(gcTerminales, cbSelTerminales, ListaTerminales::Todas);
  rejilla->setParent(this);
  // Needs the grid wrapper and the status label, so both are created before it.
  corrida = new CorridaTerminales(rejilla, pnlStatus, this);
  // btnCancelar is left out of this list because its click is what cancels a run in progress.
  corrida->apagaDurante({btnActualizarTerminales, cbSelTerminales, edPassword});

  connect(btnActualizarTerminales, &QToolButton::clicked, this,
          velora::ui::atSlot(this, &TfrmClavesTerminales::btnActualizarTerminalesClick));
  connect(btnCancelar, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmClavesTerminales::btnCancelarClick));
  connect(cbMostrarPassword, &QCheckBox::clicked, this,
          velora::ui::atSlot(this, &TfrmClavesTerminales::cbMostrarPasswordClick));

  // Comes after rejilla exists, because loading the terminals goes through it.
  InitDatos();
  velora::ui::centreOnScreen(*this);
}

TfrmClavesTerminales::~TfrmClavesTerminales() = default;

void TfrmClavesTerminales::InitDatos() {
  // Without a main window or a database connection the list is simply not loaded; the dialog still
  // opens.
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataTerminales();
}

bool TfrmClavesTerminales::OpenDataTerminales() {
  if (rejilla->abre(ConexionPrincipal(), kContexto)) return true;
  RegistraEvento(kContexto, QStringLiteral("Error al abrir la tabla de Terminales"));
  return false;
}

int TfrmClavesTerminales::TraePassword(int Estacion) {
  return velora::terminals::TraePassword(ConexionPrincipal(), Estacion, kContexto);
}

bool TfrmClavesTerminales::UpdatePassword(int Estacion, const QString& Password) {
  return velora::terminals::UpdatePassword(ConexionPrincipal(), Estacion, Password, QStringLiteral("Terminales"));
}

// Runs once per terminal. It fills a set of callbacks and leaves the exchange with the terminal to
// EscribeClave, whose result becomes the status code that the run turns into text.
int TfrmClavesTerminales::EscribeTerminal(const QString& IP, int Estacion) {
  EscrituraClave e;
  e.contexto = kContexto;
  // A local copy, so the key saved by the callback and the key passed to EscribeClave below are
  // the same value.
  const int clave = claveNueva_;
  // Saves the key as text in the row of this station. It is a callback so that EscribeClave
  // decides when the row is written and sees whether that succeeded.
  e.guarda = [this, Estacion, clave] { return UpdatePassword(Estacion, QString::number(clave)); };
  e.estado = [this](const QString& t) { pnlStatus->setText(t); };
  e.textoFila = [this](const QString& t) { corrida->textoDeFila(t); };
  e.dueno = this;
  // TraePassword supplies the key currently stored for the station; it is read here, before the
  // row can be changed by the callback.
  return EscribeClave(e, Estacion, IP, TraePassword(Estacion), clave);
}

void TfrmClavesTerminales::btnActualizarTerminalesClick() {
  if (corrida->corriendo()) return;
  // Surrounding blanks are dropped first, so a field holding only spaces counts as empty.
  const QString texto = edPassword->text().trimmed();
  if (texto.isEmpty()) {
    velora::ui::messageBox(QStringLiteral("No hay un password"), kCaption, velora::ui::Icon::Information,
                           QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // A key is a whole number the terminal can hold; anything else would
  // leave the terminals without a key.
  int clave = 0;
  if (!ClaveTecleada(texto, &clave)) {
    velora::ui::messageBox(QStringLiteral("La clave debe ser un número entero de 0 a 2147483647"), kCaption,
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // Zero is a valid entry and means no key: typing 0 asks whether to leave the terminals without
  // one, while typing 1234 asks whether to protect them.
  const QString pregunta = clave == 0 ? QStringLiteral("Las terminales quedarán sin clave de acceso")
                                      : QStringLiteral("Las terminales quedarán protegidas por password");
  if (!velora::ui::askYesNo(pregunta, kCaption, velora::ui::Icon::Question, this)) return;
  // Assigned only after the answer is yes, so a declined question leaves the previous value. It
  // must be set before ejecuta, because EscribeTerminal reads it for each terminal.
  claveNueva_ = clave;

  EstiloCorrida estilo;
  estilo.trabajando = QStringLiteral("Aplicando claves...");
  estilo.cierreSinSeleccion = QStringLiteral("Proceso concluido. No se seleccionaron terminales");
  // Pairs the outcome codes returned by EscribeTerminal with the texts to show. A new outcome code
  // needs its entry here.
  estilo.textos = {{kClaveOk, QStringLiteral("OK")},
                   {kClaveSinConexion, QStringLiteral("Sin conexión")},
                   {kClaveProtegida, QStringLiteral("Terminal Protegida por password")},
                   {kClaveError, QStringLiteral("Error")}};
  corrida->ejecuta(estilo, [this](const QString& ip, int estacion) { return EscribeTerminal(ip, estacion); });
}

void TfrmClavesTerminales::btnCancelarClick() { corrida->cancela(); }

void TfrmClavesTerminales::cbMostrarPasswordClick() {
  edPassword->setEchoMode(cbMostrarPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TfrmClavesTerminales::closeEvent(QCloseEvent* event) {
  // When RehusaCierre reports that it refused, the base handler must not run, or it would go on to
  // close the dialog.
  if (RehusaCierre(event, {corrida->corriendo()})) return;
  QDialog::closeEvent(event);
}

void TfrmClavesTerminales::reject() {
  // Escape while terminals are being written does not close the window.
  if (corrida->corriendo()) return;
  QDialog::reject();
}
