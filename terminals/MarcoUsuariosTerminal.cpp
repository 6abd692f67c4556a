/*
 * Builds a dialog that lists the users of one terminal and lends its subclasses the steps to read
 * them. The picker fills the labels through TraeEstacion, conecta takes station and address back
 * from those labels and opens a fresh session, and leeLista copies the users into the grid and
 * ends the session. Work on the terminal has to follow a conecta that returned true, and libera
 * closes what conecta opened. A Corrida object holds ocupada_ for the length of a run, which
 * blocks a second run, the picker and closing the window.
 */
#include "terminals/MarcoUsuariosTerminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "CTarkoEM.h"
#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/TopBar.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"
#include "terminals/UsuariosGuardados.h"

using velora::grid::Grid;
using velora::grid::GridModel;
using namespace velora::terminals;

namespace {

const QString kSel = QStringLiteral("Sel");

QLabel* etiqueta(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setMinimumWidth(120);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

// The caption, the grid's fields and the database message all come from forma_. The database is
// settled last; if it can't be opened, the window is still built after the message.
MarcoUsuariosTerminal::MarcoUsuariosTerminal(QWidget* parent, QSqlDatabase db, Forma forma)
    : QDialog(parent), forma_(std::move(forma)), db_(db) {
  setWindowTitle(forma_.contexto);
  setModal(true);
  resize(980, 640);

  btnSeleccionar = new QPushButton(QStringLiteral("..."), this);
  btnSeleccionar->setToolTip(QStringLiteral("Seleccionar terminal"));
  btnLeer = new QPushButton(QStringLiteral("Leer de la terminal"), this);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  cbSelTerminales = new QCheckBox(kSel, this);
  barra_ = new velora::ui::TopBar(this);

  lblEstacion = etiqueta(this);
  lblDescripcion = etiqueta(this);
  lblIP = etiqueta(this);
  lblModelo = etiqueta(this);
  lblSerial = etiqueta(this);
  lblFirmWare = etiqueta(this);
  lblAlgoritmo = etiqueta(this);
  lblSDKVersion = etiqueta(this);
  auto* izquierda = new QFormLayout;
  izquierda->addRow(QStringLiteral("Estación:"), lblEstacion);
  izquierda->addRow(QStringLiteral("Descripción:"), lblDescripcion);
  izquierda->addRow(QStringLiteral("IP:"), lblIP);
  izquierda->addRow(QStringLiteral("Modelo:"), lblModelo);
  auto* derecha = new QFormLayout;
  derecha->addRow(QStringLiteral("Serie:"), lblSerial);
  derecha->addRow(QStringLiteral("Firmware:"), lblFirmWare);
  derecha->addRow(QStringLiteral("Algoritmo:"), lblAlgoritmo);
  derecha->addRow(QStringLiteral("Versión SDK:"), lblSDKVersion);
  auto* datos = new QHBoxLayout;
  datos->addLayout(izquierda, 1);
  datos->addLayout(derecha, 1);

  grid = new Grid(this);
  CreaColumnas();
  ocultaPassword(grid);

  pnlStatus = new QLabel(this);
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  cuerpo_ = new QVBoxLayout(this);
  cuerpo_->addWidget(barra_);
  cuerpo_->addLayout(datos);
  cuerpo_->addWidget(grid, 1);
  cuerpo_->addWidget(pnlStatus);

  connect(btnSeleccionar, &QPushButton::clicked, this, [this] {
    // Events are still handled while a list is read, so the click is refused here; otherwise the
    // labels would change under the running work.
    if (ocupada_) return;
    // The old terminal is wiped before the picker opens. If it closes without a choice, the labels
    // stay empty and a network connect is refused.
    limpiaEtiquetas(true);
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEstaciones"),
                                  {forma_.opcion, velora::ui::Via::Form, this, btnSeleccionar});
    alElegirTerminal();
  });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { bCancelar = true; });
  // Qt sends clicked for the user's click but not for setChecked, so code may reset the box
  // without touching the marks in the grid.
  connect(cbSelTerminales, &QCheckBox::clicked, this, [this](bool marcado) {
    GridModel& m = grid->model();
    const int sel = m.fieldIndex(kSel);
    for (int r = 0; r < m.count(); ++r) m.setValue(r, sel, marcado);
  });
  connect(grid->tableView(), &QTableView::clicked, this, [this](const QModelIndex& index) {
    // The column number is looked up in the grid's column list, so the test goes by field name and
    // not by a fixed position.
    if (index.isValid() && size_t(index.column()) < grid->columns().size() &&
        grid->columns().at(size_t(index.column())).field == kSel)
      marcaFila(grid->focusedRecord());
  });

  limpiaEtiquetas(true);
  pnlStatus->clear();
  // An invalid connection from the caller means the main one. It is opened only when still closed.
  if (!db_.isValid()) db_ = ConexionPrincipal();
  if (!db_.isOpen() && !db_.open())
    velora::ui::messageBox(forma_.errorBase, QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok,
                           QMessageBox::Ok, this);
}

MarcoUsuariosTerminal::~MarcoUsuariosTerminal() = default;

void MarcoUsuariosTerminal::alElegirTerminal() {}

// Claims the window, or stays inert when another run holds it. The caller must test the object,
// since a refused one is constructed all the same and changes neither button, cursor nor flag.
MarcoUsuariosTerminal::Corrida::Corrida(MarcoUsuariosTerminal* ventana, QPushButton* boton, bool cursorOcupado)
    : ventana_(ventana), boton_(boton) {
  if (ventana_->ocupada_) return;
  empezo_ = true;
  ventana_->ocupada_ = true;
  if (boton_) boton_->setEnabled(false);
  if (cursorOcupado) ocupaCursor();
}

// Undoes only what this object did. Without the empezo_ test a refused run, on leaving its scope,
// would clear ocupada_ while the first run still works.
MarcoUsuariosTerminal::Corrida::~Corrida() {
  if (!empezo_) return;
  if (cursor_) QApplication::restoreOverrideCursor();
  if (boton_) boton_->setEnabled(true);
  ventana_->ocupada_ = false;
}

void MarcoUsuariosTerminal::Corrida::ocupaCursor() {
  // Override cursors stack in Qt and the destructor pops one, so a second push would leave the
  // wait cursor on.
  if (cursor_ || !empezo_) return;
  cursor_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

// With `todas` false the firmware, algorithm and SDK labels keep their text: conecta fills them
// from the terminal, not TraeEstacion from the table.
void MarcoUsuariosTerminal::limpiaEtiquetas(bool todas) {
  for (QLabel* l : {lblEstacion, lblDescripcion, lblIP, lblModelo, lblSerial}) l->clear();
  if (todas)
    for (QLabel* l : {lblFirmWare, lblAlgoritmo, lblSDKVersion}) l->clear();
}

void MarcoUsuariosTerminal::estado(const QString& texto) { pnlStatus->setText(texto); }

void MarcoUsuariosTerminal::registra(const QString& mensaje) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + forma_.contexto + QLatin1Char('|') + mensaje);
}

// Uses the members conecta set, not the labels, so log lines name the terminal of the session.
// Station 5 gives "5|" and then its address.
QString MarcoUsuariosTerminal::donde() const { return QString::number(Estacion) + QLatin1Char('|') + IP; }

bool MarcoUsuariosTerminal::pregunta(const QString& texto, const QString& caption) {
  return velora::ui::messageBox(texto, caption, velora::ui::Icon::Information, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No, this) == QMessageBox::Yes;
}

void MarcoUsuariosTerminal::aviso(const QString& texto, const QString& caption) {
  velora::ui::messageBox(texto, caption, velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::Ok, this);
}

void MarcoUsuariosTerminal::ocultaPassword(Grid* rejilla) { OcultaPassword(rejilla); }

// Loads the station's row into the labels, from which conecta later takes number and address. When
// the query can't be prepared or run, the labels stay as they were and only the log is written.
void MarcoUsuariosTerminal::TraeEstacion(int estacion) {
  if (estacion == 0) {
    aviso(QStringLiteral("Seleccione una Estación"), QStringLiteral("Velora"));
    return;
  }
  QSqlQuery q(db_);
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("Select * From Terminales Where Estacion = :Estacion"))) {
    registra(QStringLiteral("Error al leer la tabla|Error: |") + q.lastError().text());
    return;
  }
  q.bindValue(QStringLiteral(":Estacion"), estacion);
  if (!q.exec()) {
    registra(QStringLiteral("Error al leer la tabla|Error: |") + q.lastError().text());
    return;
  }
  if (q.next()) {
    lblEstacion->setText(q.value(QStringLiteral("Estacion")).toString());
    lblDescripcion->setText(q.value(QStringLiteral("Descripcion")).toString());
    lblIP->setText(q.value(QStringLiteral("IP")).toString());
    lblModelo->setText(q.value(QStringLiteral("Modelo")).toString());
    lblSerial->setText(q.value(QStringLiteral("Serial")).toString());
  } else {
    // Wipes the previous station's data, so an unknown number can't leave another terminal's
    // address ready for conecta.
    limpiaEtiquetas(false);
    aviso(QStringLiteral("La Estación ") + QString::number(estacion) + QStringLiteral(" no ha sido registrada"),
          QStringLiteral("Velora"));
  }
}

// On true the session is open and the caller must end it, with libera or through leeLista. On
// false isConnected is false too, so libera does nothing. USB needs neither station nor address
// and takes its key from `claveUsb`.
bool MarcoUsuariosTerminal::conecta(bool usb, int claveUsb) {
  isConnected = false;
  IP = lblIP->text().trimmed();
  Estacion = ClaveComoNumero(lblEstacion->text());
  if (!usb && Estacion == 0) {
    aviso(QStringLiteral("Seleccione una Estación con una IP válida"), QStringLiteral("Velora Server"));
    return false;
  }
  if (!usb && IP.isEmpty()) {
    aviso(QStringLiteral("Seleccione una terminal con una IP válida"), QStringLiteral("Velora Server"));
    return false;
  }
  // Destroys the former object before the new one is made; the assignment alone would have both
  // alive for a moment.
  terminal_.reset();
  terminal_ = CTarkoEM::create(this);
  const int clave = usb ? claveUsb : TraePassword(db_, Estacion, forma_.contexto);
  // The key is set before the connect call; 0 or less sends none.
  if (clave > 0) terminal_->SetCommPassword(clave);
  origen_ = {};
  opcionAlgoritmo_.clear();
  if (usb ? terminal_->Connect_USB(1) : terminal_->Connect_Net(IP, kPuertoTerminal)) {
    isConnected = true;
    QString modelo, serie, firmware, sdk;
    terminal_->GetProductCode(1, modelo);
    terminal_->GetSerialNumber(1, serie);
    terminal_->GetFirmwareVersion(1, firmware);
    terminal_->GetSDKVersion(sdk);
    origen_ = OrigenTerminal(modelo, firmware, serie, sdk);
    lblModelo->setText(origen_.modelo);
    lblSerial->setText(serie);
    lblFirmWare->setText(firmware);
    lblSDKVersion->setText(sdk);
    terminal_->GetSysOption(1, QStringLiteral("~TarkoFPVersion"), opcionAlgoritmo_);
    lblAlgoritmo->setText(opcionAlgoritmo_);
    // Decides in leeLista which call reads the users: one gives the ID as text, the other as a
    // number.
    isTFTMachine = terminal_->IsTFTMachine(1);
    return true;
  }
  int codigo = 0;
  // The code is fetched here because terminal_ is reset below.
  terminal_->GetLastError(codigo);
  if (codigo == -6) {
    estado(QStringLiteral("Terminal protegida por password de seguridad"));
    registra(QStringLiteral("Terminal protegida por password de seguridad|") + donde());
  } else {
    const QString texto =
        QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error: ") + QString::number(codigo);
    estado(texto);
    registra(texto + QLatin1Char('|') + donde());
  }
  terminal_.reset();
  return false;
}

// May be called twice: the first call clears isConnected and later ones return at once. Enabling
// comes before the disconnect because leeLista disables the terminal and the command needs the
// session.
void MarcoUsuariosTerminal::libera(bool refresca) {
  if (!terminal_ || !isConnected) return;
  if (refresca) terminal_->RefreshData(1);
  terminal_->EnableDevice(1, true);
  terminal_->Disconnect();
  isConnected = false;
}

void MarcoUsuariosTerminal::CreaColumnas() { PreparaRejillaDeCampos(grid, forma_.campos); }

void MarcoUsuariosTerminal::marcaFila(int fila) {
  GridModel& m = grid->model();
  // No focused row (negative) falls back to the first; an empty grid gives -1 and nothing is
  // marked.
  if (fila < 0) fila = m.count() > 0 ? 0 : -1;
  if (fila < 0) return;
  const int sel = m.fieldIndex(kSel);
  m.setValue(fila, sel, !m.value(fila, sel).toBool());
}

// Needs an open session from conecta and ends it on success and failure alike, so further work on
// the terminal needs a new connect. Rows gather in `filas` and reach the grid only once the list
// came through whole.
bool MarcoUsuariosTerminal::leeLista(bool conTarjeta, bool marcadas) {
  CreaColumnas();
  const GridModel& m = grid->model();
  // These positions also index `valores`, which is as long as forma_.campos. Only "RFID" is tested
  // for being absent, so forma_.campos has to name the other fields.
  const int cSel = m.fieldIndex(kSel), cID = m.fieldIndex(QStringLiteral("ID")),
            cNombre = m.fieldIndex(QStringLiteral("Nombre")), cPassword = m.fieldIndex(QStringLiteral("Password")),
            cRol = m.fieldIndex(QStringLiteral("Rol")), cRFID = m.fieldIndex(QStringLiteral("RFID")),
            cStatusUsuario = m.fieldIndex(QStringLiteral("Status Usuario")),
            cStatusProceso = m.fieldIndex(QStringLiteral("Status Proceso"));
  terminal_->EnableDevice(1, false);
  // A call that answers false with code 0 found nothing more; any other
  // code is a list that broke off, and no part of it is shown as the whole.
  const auto fallo = [this] {
    int codigo = 0;
    terminal_->GetLastError(codigo);
    if (codigo == 0) return false;
    const QString texto =
        QStringLiteral("Error al leer los usuarios de la terminal. Código de Error: ") + QString::number(codigo);
    estado(texto);
    registra(texto + QLatin1Char('|') + donde());
    libera(false);
    return true;
  };
  std::vector<GridModel::Row> filas;
  // False with code 0 means no users: the read counts as good and the grid ends up empty.
  if (!terminal_->ReadAllUserID(1)) {
    if (fallo()) return false;
  } else {
    QElapsedTimer turno;
    turno.start();
    for (;;) {
      int numero = 0, privilegio = 0;
      bool activo = false;
      QString nombre, password;
      if (isTFTMachine) {
        QString texto;
        if (!terminal_->VKR_GetAllUserInfo(1, texto, nombre, password, privilegio, activo)) break;
        // Both kinds of terminal thus yield a number for the sort: "007" becomes 7.
        numero = texto.trimmed().toInt();
      } else if (!terminal_->GetAllUserInfo(1, numero, nombre, password, privilegio, activo)) {
        break;
      }
      QVariantList valores(forma_.campos.size());
      valores[cSel] = marcadas;
      valores[cID] = numero;
      valores[cNombre] = nombre;
      valores[cPassword] = password;
      valores[cRol] = TextoRol(privilegio);
      valores[cStatusUsuario] = activo ? QStringLiteral("Activo") : QStringLiteral("Baja");
      valores[cStatusProceso] = QString();
      if (cRFID >= 0) {
        QString tarjeta;
        // No ID is passed, so the call relies on its place right after the user's read. The field
        // stays blank when the card isn't wanted or can't be read.
        if (!conTarjeta || !terminal_->GetStrCardNumber(tarjeta)) tarjeta.clear();
        valores[cRFID] = tarjeta;
      }
      filas.push_back({valores, {}, {}});
      // The window stays live without a turn of the loop for every user.
      if (turno.hasExpired(30)) {
        QApplication::processEvents();
        turno.restart();
      }
    }
    if (fallo()) return false;
  }
  libera(false);
  // Compares numbers, so 9 comes before 10, which text order would reverse. Equal IDs keep the
  // order the terminal gave.
  std::stable_sort(filas.begin(), filas.end(), [cID](const GridModel::Row& a, const GridModel::Row& b) {
    return a.values[cID].toInt() < b.values[cID].toInt();
  });
  grid->model().setRows(std::move(filas));
  grid->fitColumnsToContents();
  if (grid->model().count() > 0) grid->setFocusedRecord(0);
  return true;
}

void MarcoUsuariosTerminal::closeEvent(QCloseEvent* event) {
  if (ocupada_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape reaches reject without a close event, so this way out needs its own guard.
void MarcoUsuariosTerminal::reject() {
  if (!ocupada_) QDialog::reject();
}
