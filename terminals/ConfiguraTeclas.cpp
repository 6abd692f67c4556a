/*
 * Runs the dialog that edits a terminal's function key legends and exchanges them with the
 * terminal. A station is first looked up in Terminales and shown in the labels; reading and
 * writing then take the station number and IP from those labels, not from the edit. Both buttons
 * go through `sesionTeclas`, which reports per key what succeeded, and only those keys reach the
 * database or the edits. Events are processed while a session is in use, so the buttons and both
 * ways of closing first check `ocupada()`.
 */
#include "terminals/ConfiguraTeclas.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/IntegerEdit.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TeclasFuncion.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"

// Set by the constructor to the newest dialog; being a QPointer, it turns null by itself when that
// dialog is destroyed.
QPointer<TfrmTeclasDeFuncion> frmTeclasDeFuncion;

namespace {

const QString kContexto = QStringLiteral("Teclas de Función");
const QString kNoSoporta = QStringLiteral("Error: Verifique que la terminal soporte teclas de función");

QLabel* etiqueta(QWidget* parent, const char* nombre) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(nombre));
  l->setMinimumWidth(160);
  return l;
}

}  // namespace

using namespace velora::terminals;

TfrmTeclasDeFuncion::TfrmTeclasDeFuncion(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTeclasDeFuncion"));
  setWindowTitle(QStringLiteral("Configurar las teclas de función de la terminal"));
  frmTeclasDeFuncion = this;

  EstiloSesion estilo;
  estilo.contexto = kContexto;
  estilo.separadorCodigo = QStringLiteral(" = ");
  estilo.deshabilita = Deshabilita::AlConectar;
  estilo.refresca = Refresca::Nunca;
  // The callback writes to `pnlStatus`, which is only created further down, so the session must
  // not report anything before the constructor has got that far.
  sesion_ = std::make_unique<Sesion>(estilo, this, [this](const QString& t) { estado(t); });

  edEstacion = new velora::ui::IntegerEdit(this);
  edEstacion->setObjectName(QStringLiteral("edEstacion"));
  edEstacion->setMaximumWidth(90);
  btnSeleccionaEstaciones = new QToolButton(this);
  btnSeleccionaEstaciones->setObjectName(QStringLiteral("btnSeleccionaEstaciones"));
  btnSeleccionaEstaciones->setText(QStringLiteral("..."));
  btnSeleccionaEstaciones->setToolTip(QStringLiteral("Seleccionar Estaciones"));
  lblEstacion = etiqueta(this, "lblEstacion");
  lblDescripcion = etiqueta(this, "lblDescripcion");
  lblIP = etiqueta(this, "lblIP");
  lblModelo = etiqueta(this, "lblModelo");
  lblSerial = etiqueta(this, "lblSerial");

  auto* estacion = new QHBoxLayout;
  estacion->addWidget(edEstacion);
  estacion->addWidget(btnSeleccionaEstaciones);
  estacion->addStretch(1);
  auto* datos = new QFormLayout;
  datos->addRow(QStringLiteral("Estación:"), estacion);
  datos->addRow(QString(), lblEstacion);
  datos->addRow(QString(), lblDescripcion);
  datos->addRow(QStringLiteral("IP:"), lblIP);
  datos->addRow(QStringLiteral("Modelo:"), lblModelo);
  datos->addRow(QStringLiteral("Serial:"), lblSerial);

  auto* teclas = new QGridLayout;
  // The grid holds four rows, each key taking a label column and an edit column. For F6, `i` is 5:
  // row 5 % 4 = 1, label in column (5 / 4) * 2 = 2 and edit in column 3. `edF` has eight places,
  // so `kTeclasFuncion` must not exceed 8.
  for (int i = 0; i < kTeclasFuncion; ++i) {
    auto* tecla = new QLabel(QStringLiteral("F%1").arg(i + 1), this);
    tecla->setObjectName(QStringLiteral("pnlF%1").arg(i + 1));
    tecla->setFrameShape(QFrame::StyledPanel);
    tecla->setAlignment(Qt::AlignCenter);
    tecla->setMinimumWidth(36);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("edF%1").arg(i + 1));
    edit->setMaxLength(kLargoLeyenda);
    tecla->setBuddy(edit);
    edF[size_t(i)] = edit;
    teclas->addWidget(tecla, i % 4, (i / 4) * 2);
    teclas->addWidget(edit, i % 4, (i / 4) * 2 + 1);
  }

  btnEscribeDatosTerminal = new QPushButton(QStringLiteral("Escribir datos"), this);
  btnEscribeDatosTerminal->setObjectName(QStringLiteral("btnEscribeDatosTerminal"));
  btnEscribeDatosTerminal->setToolTip(
      QStringLiteral("Esta opción escribe las Leyendas de las teclas de función a la terminal y a la DB"));
  // Push buttons in a QDialog are auto-default unless told otherwise. Without this, Enter in the
  // station edit could also press a button and start writing to the terminal.
  btnEscribeDatosTerminal->setAutoDefault(false);
  btnLeeDatosTerminal = new QPushButton(QStringLiteral("Leer datos"), this);
  btnLeeDatosTerminal->setObjectName(QStringLiteral("btnLeeDatosTerminal"));
  btnLeeDatosTerminal->setToolTip(QStringLiteral("Esta opción lee las Leyendas de las teclas de función de la terminal"));
  btnLeeDatosTerminal->setAutoDefault(false);
  auto* botones = new QHBoxLayout;
  botones->addStretch(1);
  botones->addWidget(btnEscribeDatosTerminal);
  botones->addWidget(btnLeeDatosTerminal);

  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(datos);
  layout->addLayout(teclas);
  layout->addLayout(botones);
  layout->addStretch(1);
  layout->addWidget(pnlStatus);

  connect(edEstacion, &QLineEdit::returnPressed, this, velora::ui::atSlot(this, &TfrmTeclasDeFuncion::edEstacionKeyDown));
  connect(btnSeleccionaEstaciones, &QToolButton::clicked, this,
          velora::ui::atSlot(this, &TfrmTeclasDeFuncion::btnSeleccionaEstacionesClick));
  connect(btnEscribeDatosTerminal, &QPushButton::clicked, this,
          velora::ui::atSlot(this, &TfrmTeclasDeFuncion::btnEscribeDatosTerminalClick));
  connect(btnLeeDatosTerminal, &QPushButton::clicked, this,
          velora::ui::atSlot(this, &TfrmTeclasDeFuncion::btnLeeDatosTerminalClick));

  // Room for the caption and the longest station description.
  resize(560, 440);
  vaciaEstacion();
  conectada_ = frmMainVelora && frmMainVelora->ConnectDB();
  // The reject is queued because the dialog is still being built here; it runs once the event loop
  // gets control. The legends stay empty in this case, since they come from the database.
  if (!conectada_) {
    velora::ui::showMessage(QStringLiteral("Esta opción no puede ejecutarse. Revise la bitácora"), this);
    // Closed as soon as it is shown.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
  } else {
    // The edits start with the stored names of the punch types, not with what a terminal holds:
    // punch type 0 fills F1, type 7 fills F8.
    for (int c = 0; c < kTeclasFuncion; ++c) edF[size_t(c)]->setText(TraeTipoChecada(ConexionPrincipal(), c, kContexto));
  }
  velora::ui::centreOnScreen(*this);
}

TfrmTeclasDeFuncion::~TfrmTeclasDeFuncion() = default;

bool TfrmTeclasDeFuncion::ocupada() const { return sesion_->ocupada(); }

void TfrmTeclasDeFuncion::estado(const QString& texto) { pnlStatus->setText(texto); }

void TfrmTeclasDeFuncion::vaciaEstacion() {
  for (QLabel* l : {lblEstacion, lblDescripcion, lblIP, lblModelo, lblSerial}) l->clear();
}

int TfrmTeclasDeFuncion::TraePassword(int Estacion) {
  return velora::terminals::TraePassword(ConexionPrincipal(), Estacion, kContexto);
}

// Looks the station up and fills the labels that the sessions work from. Station 0 only gives a
// message and leaves the shown station in place, while an unknown number clears the labels, so
// that no session can run against the station shown before.
void TfrmTeclasDeFuncion::TraeEstacion(int Estacion) {
  if (Estacion == 0) {
    velora::ui::messageBox(QStringLiteral("Seleccione una Estación"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  const std::optional<QSqlRecord> fila = velora::employees::PrimeraFila(
      ConexionPrincipal(), QStringLiteral("Select * From Terminales Where Estacion = :Estacion"),
      {{QStringLiteral(":Estacion"), Estacion}});
  if (!fila) {
    vaciaEstacion();
    velora::ui::showMessage(QStringLiteral("La Estación %1 no ha sido registrada").arg(Estacion), this);
    return;
  }
  // The number may come from a caller other than the edit, so the edit is brought in line with the
  // station found.
  edEstacion->setValue(Estacion);
  lblEstacion->setText(QString::number(Estacion));
  lblDescripcion->setText(fila->value(QStringLiteral("Descripcion")).toString().trimmed());
  lblIP->setText(fila->value(QStringLiteral("IP")).toString().trimmed());
  lblModelo->setText(fila->value(QStringLiteral("Modelo")).toString().trimmed());
  lblSerial->setText(fila->value(QStringLiteral("Serial")).toString().trimmed());
}

void TfrmTeclasDeFuncion::edEstacionKeyDown() { TraeEstacion(edEstacion->value()); }

void TfrmTeclasDeFuncion::btnSeleccionaEstacionesClick() {
  velora::ui::openHandOff(frmSeleccionarEstaciones,
                          {QStringLiteral("TeclasDeFuncion"), velora::ui::Via::Form, this, btnSeleccionaEstaciones});
}

// Returning true means only that a session was tried; how it ended is in `resultado`, and which
// keys went through is in `paso`. Callers have to look at both.
bool TfrmTeclasDeFuncion::sesionTeclas(bool escribe, Leyendas& leyendas, PasoTeclas& paso, Resultado& resultado) {
  estado(QString());
  // The labels describe the last station found. A number typed into the edit but not confirmed
  // with Enter has no effect here.
  const QString ip = lblIP->text().trimmed();
  if (ip.isEmpty()) {
    velora::ui::messageBox(QStringLiteral("Falta la IP"), kContexto, velora::ui::Icon::Information, QMessageBox::Ok,
                           QMessageBox::NoButton, this);
    return false;
  }
  const int estacion = lblEstacion->text().trimmed().toInt();
  // Filled before either direction: a write sends these texts, and a read starts from them.
  for (size_t i = 0; i < leyendas.size(); ++i) leyendas[i] = edF[i]->text();
  // This work runs only if the terminal was reached; otherwise `paso` stays as the caller passed
  // it. The key is read from the table for each session, so a key changed meanwhile is picked up.
  resultado = sesion_->ejecuta(estacion, ip, TraePassword(estacion), [&](CTarkoEM& sdk, const Identidad& id) {
    // An empty serial number does not wipe the one from the table; the model is replaced in any
    // case.
    if (!id.serie.isEmpty()) lblSerial->setText(id.serie);
    lblModelo->setText(id.modelo);
    estado((escribe ? QStringLiteral("Escribiendo datos a la terminal en ")
                    : QStringLiteral("Leyendo datos de la terminal en ")) +
           ip);
    // Lets the status text be painted before the terminal calls block the window. It also delivers
    // clicks, which is why the button handlers test `ocupada()` first.
    QCoreApplication::processEvents();
    paso = escribe ? EscribeTeclas(sdk, leyendas, estacion, ip, kContexto) : LeeTeclas(sdk, leyendas);
    if (paso.interrumpido) velora::ui::showMessage(kNoSoporta, this);
    // Ok is returned even when the keys were interrupted, so Ok says nothing about single keys;
    // `paso.hechas` does.
    return Trabajo{Resultado::Ok, escribe};
  });
  return true;
}

// Writes to the terminal first and to the database second, so that a punch type is not renamed
// after a legend the terminal did not take. If F3 is the only key not marked in `paso.hechas`,
// type 2 keeps its name and the other seven are updated.
void TfrmTeclasDeFuncion::btnEscribeDatosTerminalClick() {
  if (ocupada()) return;
  Leyendas leyendas;
  PasoTeclas paso;
  Resultado r = Resultado::Error;
  // A session that failed wrote nothing that the names could follow.
  if (!sesionTeclas(true, leyendas, paso, r) || r != Resultado::Ok) return;
  estado(QStringLiteral("Actualizando la Base de Datos... "));
  QCoreApplication::processEvents();
  // Only the keys the terminal took are renamed; the others keep the name
  // the terminal still shows.
  for (int c = 0; c < kTeclasFuncion; ++c)
    if (paso.hechas[size_t(c)]) UpdateTipoChecada(ConexionPrincipal(), c, leyendas[size_t(c)], kContexto);
  estado(FinTeclas(paso.hechas, QStringLiteral("escritas")));
}

void TfrmTeclasDeFuncion::btnLeeDatosTerminalClick() {
  if (ocupada()) return;
  Leyendas leyendas;
  PasoTeclas paso;
  Resultado r = Resultado::Error;
  // Unlike the write, a failed session does not end the method here: legends marked as read are
  // still shown. The closing text is then left out, so the status set during the session stays
  // visible.
  if (!sesionTeclas(false, leyendas, paso, r)) return;
  for (size_t i = 0; i < leyendas.size(); ++i)
    if (paso.hechas[i]) edF[i]->setText(leyendas[i]);
  if (r == Resultado::Ok) estado(FinTeclas(paso.hechas, QStringLiteral("leídas")));
}

// Covers the window's close button, whereas Escape reaches `reject()` without a close event. Both
// need the check, or the dialog could go away under a running session.
void TfrmTeclasDeFuncion::closeEvent(QCloseEvent* event) {
  if (RehusaCierre(event, {ocupada()})) return;
  QDialog::closeEvent(event);
}

void TfrmTeclasDeFuncion::reject() {
  if (ocupada()) return;
  QDialog::reject();
}
