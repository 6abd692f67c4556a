/*
 * Lists the users of a terminal in one grid and copies the ticked ones to the database in one of
 * three runs: data, fingerprints or faces. LeeUsuarios connects and fills the grid; Actualiza then
 * walks its rows, taking the data straight from the cells but connecting again for fingerprints
 * and faces, and writes through lectura_. ConnectDevice sets the state those two runs depend on,
 * such as TarkoAlgoritmo and isIFace. bActualizoDatos records that a data run reached its end, and
 * the biometric runs ask for confirmation while it is false.
 */
#include "terminals/LeerUserInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "CTarkoEM.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/TopBar.h"
#include "terminals/TerminalSession.h"
#include "terminals/UsuariosGuardados.h"

using velora::grid::GridColumn;
using velora::grid::GridModel;
using namespace velora::terminals;

namespace {

const QString kContexto = QStringLiteral("Leer datos e información biométrica");
const QString kCaption = QStringLiteral("Velora Server");
const QString kContinuar = QStringLiteral("\n\r¿Desea continuar?");
// Column numbers of the upper grid, in the order of the field names passed to the base
// constructor: "Sel" is 0, "Status Proceso" is 7. A field added or moved in one list must be
// changed in the other too, or Actualiza reads the wrong cells.
enum { cSel, cID, cNombre, cPassword, cRol, cRFID, cStatusUsuario, cStatusProceso };

}  // namespace

// The base class is built first, so db_ is already set when lectura_ takes it.
TfrmLeerUserInfo::TfrmLeerUserInfo(QWidget* parent, QSqlDatabase db)
    : MarcoUsuariosTerminal(parent, db,
                            {kContexto, QStringLiteral("LeerUserInfo"),
                             QStringLiteral("Error al conectarse a la Base de Datos"),
                             {"Sel", "ID", "Nombre", "Password", "Rol", "RFID", "Status Usuario", "Status Proceso"}}),
      lectura_(db_) {
  btnDatos = new QPushButton(QStringLiteral("Datos"), this);
  btnHuellas = new QPushButton(QStringLiteral("Huellas"), this);
  btnRostros = new QPushButton(QStringLiteral("Rostros"), this);
  for (QPushButton* b : {btnSeleccionar, btnLeer, btnDatos, btnHuellas, btnRostros, btnCancelar})
    b->setAutoDefault(false);
  cbSelTerminales->setChecked(true);
  barra_->addCommand(btnSeleccionar);
  barra_->addCommand(btnLeer);
  barra_->addSeparator();
  barra_->addCommand(btnDatos);
  barra_->addCommand(btnHuellas);
  barra_->addCommand(btnRostros);
  barra_->addSeparator();
  barra_->addCommand(btnCancelar);
  barra_->addCommand(cbSelTerminales);

  cbTerminalUSB = new QCheckBox(QStringLiteral("Terminal USB"), this);
  lblPassword = new QLabel(QStringLiteral("Password:"), this);
  edPassword = new QLineEdit(this);
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setMaximumWidth(160);
  lblPassword->setBuddy(edPassword);
  cbMostrar = new QCheckBox(QStringLiteral("Mostrar"), this);
  auto* usb = new QHBoxLayout;
  usb->addWidget(cbTerminalUSB);
  usb->addWidget(lblPassword);
  usb->addWidget(edPassword);
  usb->addWidget(cbMostrar);
  usb->addStretch(1);
  cuerpo_->insertLayout(1, usb);
  // The USB box starts unticked and toggled fires only on a change, so the password widgets have
  // to be hidden here once by hand.
  for (QWidget* w : {static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(edPassword),
                     static_cast<QWidget*>(cbMostrar)})
    w->setVisible(false);
  connect(cbTerminalUSB, &QCheckBox::toggled, this, [this](bool usbMarcado) {
    lblPassword->setVisible(usbMarcado);
    edPassword->setVisible(usbMarcado);
    cbMostrar->setVisible(usbMarcado);
  });

  gridUsuarios = new velora::grid::Grid(this);
  ocultaPassword(gridUsuarios);
  // Looks up where the base class put its grid, so the stored rows come directly below it even
  // after the USB row was inserted higher up.
  cuerpo_->insertWidget(cuerpo_->indexOf(grid) + 1, gridUsuarios, 1);

  connect(btnLeer, &QPushButton::clicked, this, [this] { LeeUsuarios(); });
  connect(btnDatos, &QPushButton::clicked, this, [this] { Actualiza(Actualizacion::Datos); });
  connect(btnHuellas, &QPushButton::clicked, this, [this] { Actualiza(Actualizacion::Huellas); });
  connect(btnRostros, &QPushButton::clicked, this, [this] { Actualiza(Actualizacion::Rostros); });
}

TfrmLeerUserInfo::~TfrmLeerUserInfo() = default;

// Choosing a terminal redefines the list and forgets the earlier data run, so a fingerprint or
// face run asks again before it goes on.
void TfrmLeerUserInfo::alElegirTerminal() {
  CreaColumnas();
  bActualizoDatos = false;
}

// Clears the identity before connecting, so a failed attempt leaves those four texts empty instead
// of showing the previous terminal's. CardFun, TarkoAlgoritmo and isIFace are set only after
// success and keep their old values on failure, which is why callers must stop on false.
bool TfrmLeerUserInfo::ConnectDevice() {
  Modelo.clear();
  Serial.clear();
  ProductVersion.clear();
  EngineVersion.clear();
  const bool usb = cbTerminalUSB->isChecked();
  if (!conecta(usb, usb ? ClaveComoNumero(edPassword->text()) : 0)) return false;
  Modelo = origen_.modelo;
  Serial = origen_.serial;
  ProductVersion = origen_.firmware;
  EngineVersion = origen_.versionSdk;
  CardFun = 0;
  terminal_->GetCardFun(1, CardFun);
  // Text that is empty or not a whole number gives 0; " 10 " gives 10.
  TarkoAlgoritmo = opcionAlgoritmo_.trimmed().toInt();
  // Starts below zero so that a query which leaves it untouched counts as no face support; a count
  // of 0 does too.
  int caras = -1;
  terminal_->GetDeviceStatus(1, 22, caras);
  isIFace = caras > 0;
  return true;
}

// The run guard is tested first, so nothing is connected when it refuses to start. The texts for a
// failed connection or list are not set here; the closing status appears only when leeLista
// succeeds.
void TfrmLeerUserInfo::LeeUsuarios() {
  MarcoUsuariosTerminal::Corrida corrida(this, btnLeer, false);
  if (!corrida || !ConnectDevice()) return;
  corrida.ocupaCursor();
  QApplication::processEvents();
  // The first argument is true only for card function 1 or 2; with 0, the value set before the
  // query, it is false.
  if (leeLista(CardFun == 1 || CardFun == 2, cbSelTerminales->isChecked()))
    estado(QStringLiteral("Lectura de registros concluida"));
}

// One loop serves the three runs; tipo picks the button, the texts, whether a terminal is needed
// and which lectura_ call handles a row. The questions come before the first write, so answering
// no changes nothing in the database.
void TfrmLeerUserInfo::Actualiza(Actualizacion tipo) {
  QPushButton* boton = tipo == Actualizacion::Datos ? btnDatos : tipo == Actualizacion::Huellas ? btnHuellas : btnRostros;
  MarcoUsuariosTerminal::Corrida corrida(this, boton, false);
  if (!corrida) return;
  GridModel& m = grid->model();
  if (m.count() == 0) {
    aviso(QStringLiteral("No hay registros por procesar"), kCaption);
    return;
  }
  const bool conTerminal = tipo != Actualizacion::Datos;
  QString confirmacion, progreso, exito, fin;
  switch (tipo) {
    case Actualizacion::Datos:
      confirmacion = QStringLiteral("Los datos registradas en la DB serán sustituidos por los registradas en la Terminal");
      progreso = QStringLiteral("Actualizando datos. Registro ");
      exito = QStringLiteral("Actualizado");
      fin = QStringLiteral("Datos actualizados. ");
      break;
    case Actualizacion::Huellas:
      progreso = QStringLiteral("Actualizando huellas. Registro ");
      exito = QStringLiteral("Huellas Actualizadas");
      fin = QStringLiteral("Huellas actualizadas. ");
      break;
    case Actualizacion::Rostros:
      confirmacion =
          QStringLiteral("Las templates de Rostro registrados en la DB serán sustituidos por los regisrados en la Terminal");
      progreso = QStringLiteral("Actualizando rostros. Registro ");
      exito = QStringLiteral("Rostros Actualizadas");
      fin = QStringLiteral("Rostros actualizados. ");
      break;
  }
  if (conTerminal) {
    // Asked before connecting, so a refusal here has no connection to release; the later exits do
    // call libera.
    if (!bActualizoDatos && !pregunta(QStringLiteral("No ha actualizado los datos.") + kContinuar, kCaption)) return;
    if (!ConnectDevice()) return;
    // isIFace describes the terminal just connected, so this test cannot move above ConnectDevice.
    if (tipo == Actualizacion::Rostros && !isIFace) {
      libera(false);
      aviso(QStringLiteral("La terminal no soporta Biometría de Rostro"), kCaption);
      return;
    }
    // Built this late because the text names the algorithm, which ConnectDevice has only now read.
    if (tipo == Actualizacion::Huellas)
      confirmacion = QStringLiteral("Las Huellas registradas en la DB de algoritmo ") + QString::number(TarkoAlgoritmo) +
                     QStringLiteral(" serán sustituidas por las regisradas en la Terminal");
  }
  if (!pregunta(confirmacion + kContinuar, kCaption)) {
    libera(false);
    return;
  }
  corrida.ocupaCursor();
  QApplication::processEvents();
  // Drops a cancel left over from an earlier run, which would otherwise stop this one at its first
  // row.
  bCancelar = false;
  int cuenta = 0;
  TerminalLeida terminal;
  terminal.origen = origen_;
  terminal.algoritmo = TarkoAlgoritmo;
  terminal.tft = isTFTMachine;
  const int filas = m.count();
  for (int i = 0; i < filas; ++i) {
    // Done before the tick is tested, so unticked rows also lose the text of an earlier run.
    m.setValue(i, cStatusProceso, QString());
    estado(progreso + QString::number(i) + QStringLiteral(" de ") + QString::number(filas));
    // Lets a click on the cancel button be handled; the flag is tested right after. Cancelling
    // thus takes effect between rows, and what was already written stays.
    QApplication::processEvents();
    if (bCancelar) {
      libera(false);
      estado(QString::number(cuenta) + QStringLiteral(" registros procesados, ¡ proceso cancelado por el usuario !"));
      return;
    }
    if (!m.value(i, cSel).toBool()) continue;
    const int id = m.value(i, cID).toInt();
    // Starts as an error, so a data row whose EscribeDatos returns false needs no branch of its
    // own.
    ResultadoFila r = ResultadoFila::Error;
    if (tipo == Actualizacion::Datos) {
      // A user without an employee record is skipped with a text of its own and is not counted;
      // the run goes on with the next row.
      if (!lectura_.ExisteEmpleado(id)) {
        m.setValue(i, cStatusProceso, QStringLiteral("Falta alta en Admin."));
        continue;
      }
      m.setValue(i, cStatusProceso, QStringLiteral("Actualizando..."));
      if (lectura_.EscribeDatos(id, m.value(i, cNombre).toString(), RolDeTexto(m.value(i, cRol).toString()),
                                m.value(i, cRFID).toString(), m.value(i, cPassword).toString()))
        r = ResultadoFila::Hecho;
    } else if (tipo == Actualizacion::Huellas) {
      r = lectura_.UpdateHuella(*terminal_, terminal, id);
    } else {
      r = lectura_.UpdateRostro(*terminal_, terminal, id);
    }
    m.setValue(i, cStatusProceso, r == ResultadoFila::Hecho ? exito : QStringLiteral("Error al procesar"));
    if (r == ResultadoFila::Hecho) ++cuenta;
    // Unlike Error, which affects one row, Termina ends the whole run. Row i already shows the
    // error text from above. If rows 0 to 3 succeeded and row 4 ends the run, the status reports 4
    // and the lower grid is still refreshed.
    if (r == ResultadoFila::Termina) {
      // The terminal refused or lost a face: the rows after it are left,
      // without the texts of an earlier run.
      for (int j = i + 1; j < filas; ++j) m.setValue(j, cStatusProceso, QString());
      libera(false);
      estado(QStringLiteral("Error al leer el template de rostro. ") + QString::number(cuenta) +
             QStringLiteral(" registros Procesados"));
      OpenDataUsuarios();
      return;
    }
  }
  libera(false);
  estado(fin + QString::number(cuenta) + QStringLiteral(" registros Procesados"));
  grid->fitColumnsToContents();
  OpenDataUsuarios();
  // Reached only when the loop ran to its end; a cancelled run returns earlier and leaves the flag
  // as it was. Rows that failed or were skipped do not prevent it.
  if (tipo == Actualizacion::Datos) bActualizoDatos = true;
}

// Refills the lower grid from the database. A failure goes to the log and the return value;
// Actualiza ignores the latter, so its status text still reports the run itself.
bool TfrmLeerUserInfo::OpenDataUsuarios() {
  QString error;
  if (LlenaUsuariosGuardados(gridUsuarios, db_, false, &error)) return true;
  registra(QStringLiteral("Error al leer la tabla VSUsuarios|Error: |") + error);
  return false;
}
