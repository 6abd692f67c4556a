/*
 * Dialog that edits one terminal's row at a time: load it by number, fill it in by hand or from
 * the terminal itself, then save or delete it. The number box holds what the user types, while the
 * label beside it holds the number of the row last loaded or saved; EstacionActual chooses between
 * them, and saving and deleting act on its answer. Database work goes through the object that
 * sql() builds on the main window's connection, so that connection must be opened before the first
 * query, which showEvent sees to.
 */
#include "devmgr/Estaciones.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "devmgr/MainDispositivosTarko.h"
#include "devmgr/SeleccionarEstacionesTarko.h"
#include "devmgr/Sondeo.h"
#include "outside/tarkoemkeeper/CTarkoEM.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/IntegerEdit.h"
#include "platform/PasswordBox.h"
#include "terminals/TerminalSession.h"

namespace {

const QString kCaption = QStringLiteral("Estaciones");
constexpr int kPuertoTerminal = 4370;

void mensaje(QWidget* parent, const QString& texto, const QString& caption = kCaption,
             velora::ui::Icon icono = velora::ui::Icon::Information) {
  velora::ui::messageBox(texto, caption, icono, QMessageBox::Ok, QMessageBox::NoButton, parent);
}

}  // namespace

TfrmEstaciones::TfrmEstaciones(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEstaciones"));
  setWindowTitle(kCaption);
  edEstacion = new velora::ui::IntegerEdit(this);
  edEstacion->setObjectName(QStringLiteral("edEstacion"));
  lblEstacion = new QLabel(this);
  lblEstacion->setObjectName(QStringLiteral("lblEstacion"));
  // The length limit holds for setText as well as for typing: QLineEdit cuts a longer value from a
  // row or a terminal to fit, and a later save would store the cut text.
  auto caja = [this](const char* nombre, int largo) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(nombre));
    e->setMaxLength(largo);
    return e;
  };
  edDescripcion = caja("edDescripcion", 100);
  edIP = caja("edIP", 253);
  edModelo = caja("edModelo", 80);
  edSerial = caja("edSerial", 60);
  edPassword = caja("edPassword", 20);
  edPassword->setEchoMode(QLineEdit::Password);
  velora::ui::showStarsInPasswordBox(edPassword);
  chkMostrar = new QCheckBox(QStringLiteral("Mostrar"), this);
  chkMostrar->setObjectName(QStringLiteral("chkMostrar"));
  btnSeleccionar = new QToolButton(this);
  btnSeleccionar->setObjectName(QStringLiteral("btnSeleccionar"));
  btnSeleccionar->setText(QStringLiteral("..."));
  btnNuevo = new QPushButton(QStringLiteral("Nuevo"), this);
  btnNuevo->setObjectName(QStringLiteral("btnNuevo"));
  btnGuardar = new QPushButton(QStringLiteral("Guardar"), this);
  btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
  btnSuprimir = new QPushButton(QStringLiteral("Suprimir"), this);
  btnSuprimir->setObjectName(QStringLiteral("btnSuprimir"));
  btnLeer = new QPushButton(QStringLiteral("Leer datos de la Terminal"), this);
  btnLeer->setObjectName(QStringLiteral("btnLeer"));
  // Push buttons in a QDialog are auto-default, so Enter in the number box would also click one of
  // them. Here Enter must only load the station.
  for (QPushButton* b : {btnNuevo, btnGuardar, btnSuprimir, btnLeer}) b->setAutoDefault(false);
  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  // A failure's cause can be long: it wraps inside the window, never widens it.
  pnlStatus->setWordWrap(true);
  pnlStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::MinimumExpanding);

  auto* g = new QGridLayout;
  g->addWidget(new QLabel(QStringLiteral("Estación"), this), 0, 0);
  auto* numero = new QHBoxLayout;
  numero->addWidget(edEstacion);
  numero->addWidget(btnSeleccionar);
  numero->addWidget(lblEstacion);
  numero->addStretch();
  g->addLayout(numero, 0, 1);
  int fila = 1;
  // Five boxes fill rows 1 to 5 and leave fila at 6, which puts the check box right under the
  // password.
  for (auto [texto, e] : {std::pair{"Descripción", edDescripcion}, std::pair{"IP", edIP}, std::pair{"Modelo", edModelo},
                          std::pair{"Serial", edSerial}, std::pair{"Password", edPassword}}) {
    g->addWidget(new QLabel(QString::fromUtf8(texto), this), fila, 0);
    g->addWidget(e, fila, 1);
    ++fila;
  }
  g->addWidget(chkMostrar, fila, 1);
  auto* botones = new QHBoxLayout;
  for (QPushButton* b : {btnNuevo, btnGuardar, btnSuprimir}) botones->addWidget(b);
  botones->addStretch();
  botones->addWidget(btnLeer);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(g);
  layout->addLayout(botones);
  layout->addWidget(pnlStatus);
  resize(520, 300);

  connect(edEstacion, &QLineEdit::returnPressed, this, [this] { TraeEstacion(edEstacion->value()); });
  connect(btnSeleccionar, &QToolButton::clicked, this, &TfrmEstaciones::btnSeleccionarClick);
  connect(btnNuevo, &QPushButton::clicked, this, &TfrmEstaciones::btnNuevoClick);
  connect(btnGuardar, &QPushButton::clicked, this, &TfrmEstaciones::btnGuardarClick);
  connect(btnSuprimir, &QPushButton::clicked, this, &TfrmEstaciones::btnSuprimirClick);
  connect(btnLeer, &QPushButton::clicked, this, &TfrmEstaciones::btnLeerClick);
  connect(chkMostrar, &QCheckBox::toggled, this,
          [this](bool ver) { edPassword->setEchoMode(ver ? QLineEdit::Normal : QLineEdit::Password); });
}

void TfrmEstaciones::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog gets this event each time it is shown. The flag keeps a later showing from wiping the
  // station being edited.
  if (abierto_) return;
  abierto_ = true;
  // Comes before Nuevo, whose number is read from the database.
  if (frmMainDispositivosTarko) frmMainDispositivosTarko->ConnectDB();
  Nuevo();
  edEstacion->setFocus();
}

// Built anew on each call, so it takes the connection the main window holds at that moment.
// Without a main window it gets an invalid QSqlDatabase.
velora::devmgr::TerminalesSql TfrmEstaciones::sql() const {
  return {frmMainDispositivosTarko ? frmMainDispositivosTarko->UniConnection : QSqlDatabase(), kCaption};
}

// Leaves the number box alone. Emptying the label is what makes EstacionActual fall back on the
// typed number.
void TfrmEstaciones::limpia() {
  lblEstacion->clear();
  for (QLineEdit* e : {edDescripcion, edIP, edModelo, edSerial, edPassword}) e->clear();
}

// The label wins over the box. With station 5 loaded and 8 typed without Enter, the answer is
// still 5, so a save or delete cannot land on a row that is not on screen. An empty label fails
// toInt, and the typed number counts.
int TfrmEstaciones::EstacionActual() const {
  bool ok = false;
  const int n = lblEstacion->text().toInt(&ok);
  return ok ? n : edEstacion->value();
}

void TfrmEstaciones::Nuevo() {
  edEstacion->setValue(sql().MaxEstacion());
  limpia();
}

void TfrmEstaciones::btnNuevoClick() {
  Nuevo();
  pnlStatus->setText(QStringLiteral("Editando nuevo registro"));
}

// Zero is refused with the form untouched. A row found fills box and label with the same number,
// and otherwise the fields are emptied.
void TfrmEstaciones::TraeEstacion(int Estacion) {
  if (Estacion == 0) {
    mensaje(this, QStringLiteral("Seleccione una Estación"), QStringLiteral("Velora"));
    return;
  }
  bool error = false;
  const auto fila = sql().LeeEstacion(Estacion, &error);
  if (fila) {
    edEstacion->setValue(fila->estacion);
    lblEstacion->setText(QString::number(fila->estacion));
    edDescripcion->setText(fila->descripcion);
    edIP->setText(fila->ip);
    edModelo->setText(fila->modelo);
    edSerial->setText(fila->serial);
    edPassword->setText(fila->password);
    return;
  }
  // The typed number stays in the box while the label empties, so an unregistered 12 can be filled
  // in and saved as station 12.
  limpia();
  // A failed read does not prove that the station is missing, so the message is kept for a read
  // that worked and found nothing.
  if (!error)
    mensaje(this, QStringLiteral("La Estación ") + QString::number(Estacion) + QStringLiteral(" no ha sido registrada"));
}

void TfrmEstaciones::btnSeleccionarClick() {
  velora::ui::openHandOff(frmSeleccionarEstacionesTarko,
                          {QStringLiteral("Estaciones"), velora::ui::Via::Form, this, btnSeleccionar});
}

void TfrmEstaciones::btnLeerClick() {
  pnlStatus->clear();
  const QString ip = edIP->text().trimmed();
  if (ip.isEmpty()) {
    mensaje(this, QStringLiteral("Falta la IP"), QStringLiteral("Velora Server"));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors stack, so each set needs one restore. The destructor gives it on every return
  // below, and also if a call throws.
  struct Cursor {
    ~Cursor() { QApplication::restoreOverrideCursor(); }
  } cursor;
  // The terminal is reached through the probe's guard, as the scan reaches it.
  QString error;
  const auto destino = velora::devmgr::resuelveIPv4(ip, &error);
  if (!destino) {
    pnlStatus->setText(QStringLiteral("No se encontró la dirección ") + ip +
                       (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')));
    return;
  }
  // The check is made on the resolved address, and that same address is what Connect_Net receives.
  // Passing the typed name instead would let it resolve again, perhaps to an address that was not
  // checked.
  if (!velora::devmgr::sondeoPermitido(*destino)) {
    pnlStatus->setText(QStringLiteral("Dirección no permitida: ") + ip);
    return;
  }
  std::unique_ptr<CTarkoEM> terminal = CTarkoEM::create();
  // Set before connecting, since the connection is what uses it. A blank box sets no password at
  // all.
  if (!edPassword->text().trimmed().isEmpty())
    terminal->SetCommPassword(velora::terminals::ClaveComoNumero(edPassword->text()));
  if (terminal->Connect_Net(velora::devmgr::textoIPv4(*destino), kPuertoTerminal)) {
    terminal->EnableDevice(1, false);
    QString serial, modelo;
    // Each box changes only if its own read succeeds; otherwise it keeps what it had. Nothing
    // reaches the database until Guardar is pressed.
    if (terminal->GetSerialNumber(1, serial)) edSerial->setText(serial);
    if (terminal->GetProductCode(1, modelo)) edModelo->setText(modelo);
    pnlStatus->setText(QStringLiteral("Se leyó Modelo y Serial de la Terminal"));
    // Undoes the disabling above and has to go before Disconnect, while the terminal can still be
    // reached. A new early return between the two calls would leave it disabled.
    terminal->EnableDevice(1, true);
    terminal->Disconnect();
    return;
  }
  int codigo = 0;
  // Asked of the same object whose connection just failed, as the code belongs to it.
  terminal->GetLastError(codigo);
  pnlStatus->setText(velora::terminals::TextoSinConexion(codigo, QStringLiteral(" = ")));
}

void TfrmEstaciones::btnGuardarClick() {
  const int estacion = EstacionActual();
  // A station below 1 (a failed "Nuevo" leaves -1) is no station to save.
  if (estacion < 1) return mensaje(this, QStringLiteral("Para registrar una nueva estación oprima el botón Nuevo"));
  if (edDescripcion->text().trimmed().isEmpty()) return mensaje(this, QStringLiteral("Falta la descripción"));
  if (edIP->text().trimmed().isEmpty()) return mensaje(this, QStringLiteral("Falta la IP"), QStringLiteral("Velora"));
  if (edSerial->text().trimmed().isEmpty())
    return mensaje(this, QStringLiteral("Oprima el botón \"Leer datos de la Terminal\""));
  const velora::devmgr::Estacion fila{estacion,        edDescripcion->text(), edIP->text(),
                                      edModelo->text(), edSerial->text(),      edPassword->text()};
  const auto datos = sql();
  const velora::devmgr::Existe existe = datos.ExisteEstacion(estacion);
  // Handled before choosing between update and insert, or a failed lookup would pass for a new
  // station and lead to an insert.
  if (existe == velora::devmgr::Existe::Fallo)
    return mensaje(this, QStringLiteral("Error al modificar la estación, consulte la bitácora"), kCaption,
                   velora::ui::Icon::Error);
  const bool actualiza = existe == velora::devmgr::Existe::Si;
  if (actualiza ? datos.ActualizaEstacion(fila) : datos.InsertaEstacion(fila)) {
    pnlStatus->setText(QStringLiteral("Se actualizarón los datos"));
    // From here on the station counts as loaded: after saving a new 7, another save finds it and
    // updates it, even if the box has since been changed.
    lblEstacion->setText(QString::number(estacion));
    return;
  }
  mensaje(this,
          actualiza ? QStringLiteral("Error al modificar la estación, consulte la bitácora")
                    : QStringLiteral("Error al añadir la estación, consulte la bitácora"),
          kCaption, velora::ui::Icon::Error);
}

void TfrmEstaciones::btnSuprimirClick() {
  const int estacion = EstacionActual();
  if (estacion == 0) return mensaje(this, QStringLiteral("Seleccione la estación que desea suprimir"));
  const auto datos = sql();
  const velora::devmgr::Existe existe = datos.ExisteEstacion(estacion);
  if (existe == velora::devmgr::Existe::Fallo)
    return mensaje(this, QStringLiteral("Error al suprimir la estación, consulte la bitácora"), kCaption,
                   velora::ui::Icon::Error);
  // Looked up before the question, so nobody is asked to confirm deleting a station that is
  // already gone.
  if (existe == velora::devmgr::Existe::No)
    return mensaje(this, QStringLiteral("La estación ya ha sido suprimida o no existe"));
  if (!velora::ui::askYesNo(QStringLiteral("¿Desea suprimir este registro de la DB?"), kCaption,
                            velora::ui::Icon::Question, this))
    return;
  if (datos.SuprimeEstacion(estacion)) {
    mensaje(this, QStringLiteral("¡Se suprimió la Terminal de la DB!"));
    // Clears the label and fields as well. Left in place, they would let the next Guardar insert
    // the deleted station again.
    Nuevo();
    return;
  }
  mensaje(this, QStringLiteral("Error al suprimir la estación, consulte la bitácora"), kCaption,
          velora::ui::Icon::Error);
}
