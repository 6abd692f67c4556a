#include "terminals/UsuariosTerminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"
#include "terminals/TextoBiometrico.h"

using velora::grid::Grid;
using velora::grid::GridColumn;
using velora::grid::GridModel;
using namespace velora::terminals;

namespace {

const QString kContexto = QStringLiteral("Estatus de Usuarios por Terminal");
const QStringList kCampos{"Sel", "ID", "Nombre", "Password", "Rol", "Status Usuario", "Status Proceso"};
enum { cSel, cID, cNombre, cPassword, cRol, cStatusUsuario, cStatusProceso };

// Passwords are kept as the terminal needs them and shown masked.
class DelegadoOculto : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& value, const QLocale&) const override {
    return QString(value.toString().size(), QLatin1Char('*'));
  }
};

// The busy cursor for the length of a run.
struct CursorOcupado {
  CursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
};

QLabel* etiqueta(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setMinimumWidth(120);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

TfrmUsuariosTerminal::TfrmUsuariosTerminal(QWidget* parent, QSqlDatabase db) : QDialog(parent), db_(db) {
  setWindowTitle(kContexto);
  setModal(true);
  resize(980, 640);

  btnSeleccionar = new QPushButton(QStringLiteral("..."), this);
  btnSeleccionar->setToolTip(QStringLiteral("Seleccionar terminal"));
  btnLeer = new QPushButton(QStringLiteral("Leer de la terminal"), this);
  btnActivar = new QPushButton(QStringLiteral("Activar"), this);
  btnBaja = new QPushButton(QStringLiteral("Baja"), this);
  btnCambiarRol = new QPushButton(QStringLiteral("Cambiar Rol"), this);
  cbRol = new QComboBox(this);
  cbRol->addItems(TextosRol());
  cbRol->setCurrentIndex(0);
  btnBorrar = new QPushButton(QStringLiteral("Borrar"), this);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  cbSelTerminales = new QCheckBox(QStringLiteral("Sel"), this);
  for (QPushButton* b : {btnSeleccionar, btnLeer, btnActivar, btnBaja, btnCambiarRol, btnBorrar, btnCancelar})
    b->setAutoDefault(false);

  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnSeleccionar);
  barra->addCommand(btnLeer);
  barra->addSeparator();
  barra->addCommand(btnActivar);
  barra->addCommand(btnBaja);
  barra->addCommand(btnCambiarRol);
  barra->addWidget(cbRol);
  barra->addCommand(btnBorrar);
  barra->addSeparator();
  barra->addCommand(btnCancelar);
  barra->addCommand(cbSelTerminales);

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
  grid->setFieldDelegate(QStringLiteral("Password"), new DelegadoOculto(grid));

  pnlStatus = new QLabel(this);
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  auto* todo = new QVBoxLayout(this);
  todo->addWidget(barra);
  todo->addLayout(datos);
  todo->addWidget(grid, 1);
  todo->addWidget(pnlStatus);

  connect(btnSeleccionar, &QPushButton::clicked, this, [this] {
    limpiaEtiquetas(true);
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEstaciones"),
                                  {QStringLiteral("UsuariosTerminal"), velora::ui::Via::Form, this, btnSeleccionar});
  });
  connect(btnLeer, &QPushButton::clicked, this, [this] { LeeUsuarios(); });
  connect(btnActivar, &QPushButton::clicked, this, [this] { CambiaStatus(true, false, false); });
  connect(btnBaja, &QPushButton::clicked, this, [this] { CambiaStatus(false, false, false); });
  connect(btnCambiarRol, &QPushButton::clicked, this, [this] { CambiaStatus(false, false, true); });
  connect(btnBorrar, &QPushButton::clicked, this, [this] {
    if (ocupada_) return;
    if (velora::ui::messageBox(QStringLiteral("¿Desea borrar de la terminal a los usuarios seleccionados?"),
                               QStringLiteral("Velora Server"), velora::ui::Icon::Question,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this) != QMessageBox::Yes)
      return;
    CambiaStatus(false, true, false);
  });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { bCancelar = true; });
  connect(cbSelTerminales, &QCheckBox::clicked, this, [this](bool marcado) {
    GridModel& m = grid->model();
    for (int r = 0; r < m.count(); ++r) m.setValue(r, cSel, marcado);
  });
  connect(grid->tableView(), &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && grid->columns().at(size_t(index.column())).field == QLatin1String("Sel"))
      marcaFila(grid->focusedRecord());
  });

  limpiaEtiquetas(true);
  pnlStatus->clear();
  if (!db_.isValid()) db_ = ConexionPrincipal();
  if (!db_.isOpen() && !db_.open())
    velora::ui::messageBox(QStringLiteral("Error al conectarse con la Base de Datos"), QStringLiteral("Velora"),
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::Ok, this);
}

TfrmUsuariosTerminal::~TfrmUsuariosTerminal() = default;

void TfrmUsuariosTerminal::limpiaEtiquetas(bool todas) {
  for (QLabel* l : {lblEstacion, lblDescripcion, lblIP, lblModelo, lblSerial}) l->clear();
  if (todas)
    for (QLabel* l : {lblFirmWare, lblAlgoritmo, lblSDKVersion}) l->clear();
}

void TfrmUsuariosTerminal::estado(const QString& texto) { pnlStatus->setText(texto); }

void TfrmUsuariosTerminal::registra(const QString& mensaje) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QLatin1Char('|') + mensaje);
}

void TfrmUsuariosTerminal::TraeEstacion(int estacion) {
  if (estacion == 0) {
    velora::ui::messageBox(QStringLiteral("Seleccione una Estación"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::Ok, this);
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
    limpiaEtiquetas(false);
    velora::ui::messageBox(QStringLiteral("La Estación ") + QString::number(estacion) +
                               QStringLiteral(" no ha sido registrada"),
                           QStringLiteral("Velora"), velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::Ok,
                           this);
  }
}

bool TfrmUsuariosTerminal::ConnectDevice() {
  isConnected = false;
  IP = lblIP->text().trimmed();
  Estacion = ClaveComoNumero(lblEstacion->text());
  const auto aviso = [this](const QString& texto) {
    velora::ui::messageBox(texto, QStringLiteral("Velora Server"), velora::ui::Icon::Information, QMessageBox::Ok,
                           QMessageBox::Ok, this);
  };
  if (Estacion == 0) {
    aviso(QStringLiteral("Seleccione una Estación con una IP válida"));
    return false;
  }
  if (IP.isEmpty()) {
    aviso(QStringLiteral("Seleccione una terminal con una IP válida"));
    return false;
  }
  const QString donde = QString::number(Estacion) + QLatin1Char('|') + IP;
  terminal_.reset();
  terminal_ = CTarkoEM::create(this);
  const int clave = TraePassword(db_, Estacion, kContexto);
  if (clave > 0) terminal_->SetCommPassword(clave);
  if (terminal_->Connect_Net(IP, kPuertoTerminal)) {
    isConnected = true;
    QString modelo, serie, firmware, sdk, algoritmo;
    terminal_->GetProductCode(1, modelo);
    terminal_->GetSerialNumber(1, serie);
    terminal_->GetFirmwareVersion(1, firmware);
    terminal_->GetSDKVersion(sdk);
    const OrigenTemplate origen = OrigenTerminal(modelo, firmware, serie, sdk);
    lblModelo->setText(origen.modelo);
    lblSerial->setText(serie);
    lblFirmWare->setText(firmware);
    lblSDKVersion->setText(sdk);
    terminal_->GetSysOption(1, QStringLiteral("~TarkoFPVersion"), algoritmo);
    lblAlgoritmo->setText(algoritmo);
    isTFTMachine = terminal_->IsTFTMachine(1);
    return true;
  }
  int codigo = 0;
  terminal_->GetLastError(codigo);
  if (codigo == -6) {
    estado(QStringLiteral("Terminal protegida por password de seguridad"));
    registra(QStringLiteral("Terminal protegida por password de seguridad|") + donde);
  } else {
    const QString texto =
        QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error: ") + QString::number(codigo);
    estado(texto);
    registra(texto + QLatin1Char('|') + donde);
  }
  terminal_.reset();
  return false;
}

void TfrmUsuariosTerminal::libera(bool refresca) {
  if (!terminal_) return;
  if (refresca) terminal_->RefreshData(1);
  terminal_->EnableDevice(1, true);
  terminal_->Disconnect();
}

void TfrmUsuariosTerminal::CreaColumnas() {
  grid->model().setFields(kCampos);
  grid->model().setEditable(QStringLiteral("Sel"), false);
  std::vector<GridColumn> columnas;
  for (const QString& campo : kCampos) {
    GridColumn c;
    c.caption = campo;
    c.field = campo;
    if (campo == QLatin1String("Sel")) {
      c.editor = QStringLiteral("cxEditRepositoryCheckBox");
      c.width = 36;
    }
    columnas.push_back(c);
  }
  grid->setColumns(std::move(columnas));
}

void TfrmUsuariosTerminal::marcaFila(int fila) {
  GridModel& m = grid->model();
  if (fila < 0) fila = m.count() > 0 ? 0 : -1;
  if (fila < 0) return;
  m.setValue(fila, cSel, !m.value(fila, cSel).toBool());
}

void TfrmUsuariosTerminal::LeeUsuarios() {
  if (ocupada_) return;
  ocupada_ = true;
  btnLeer->setEnabled(false);
  struct Fin {
    TfrmUsuariosTerminal* w;
    ~Fin() {
      w->btnLeer->setEnabled(true);
      w->ocupada_ = false;
    }
  } fin{this};
  if (!ConnectDevice()) return;
  CursorOcupado cursor;
  QApplication::processEvents();
  CreaColumnas();
  const QString donde = QString::number(Estacion) + QLatin1Char('|') + IP;
  terminal_->EnableDevice(1, false);
  std::vector<GridModel::Row> filas;
  if (!terminal_->ReadAllUserID(1)) {
    int codigo = 0;
    terminal_->GetLastError(codigo);
    if (codigo != 0) {
      const QString texto =
          QStringLiteral("Error al leer los usuarios de la terminal. Código de Error: ") + QString::number(codigo);
      estado(texto);
      registra(texto + QLatin1Char('|') + donde);
      libera(false);
      return;
    }
  } else {
    for (;;) {
      int numero = 0, privilegio = 0;
      bool activo = false;
      QString nombre, password;
      if (isTFTMachine) {
        QString texto;
        if (!terminal_->VKR_GetAllUserInfo(1, texto, nombre, password, privilegio, activo)) break;
        numero = texto.trimmed().toInt();
      } else if (!terminal_->GetAllUserInfo(1, numero, nombre, password, privilegio, activo)) {
        break;
      }
      filas.push_back({{false, numero, nombre, password, TextoRol(privilegio),
                        activo ? QStringLiteral("Activo") : QStringLiteral("Baja"), QString()},
                       {},
                       {}});
      QApplication::processEvents();
    }
  }
  libera(false);
  std::stable_sort(filas.begin(), filas.end(),
                   [](const GridModel::Row& a, const GridModel::Row& b) { return a.values[cID].toInt() < b.values[cID].toInt(); });
  grid->model().setRows(std::move(filas));
  grid->fitColumnsToContents();
  if (grid->model().count() > 0) grid->setFocusedRecord(0);
  estado(QStringLiteral("Proceso concluido"));
}

bool TfrmUsuariosTerminal::EscribeDatosTerminal(int ID, const QString& Name, bool Enabled, int Privilege,
                                                const QString& Password) {
  const QString nombre = Name.trimmed().left(23);
  const bool ok = isTFTMachine
                      ? terminal_->VKR_SetUserInfo(1, QString::number(ID), nombre, Password, Privilege, Enabled)
                      : terminal_->SetUserInfo(1, ID, nombre, Password, Privilege, Enabled);
  if (ok) return true;
  int codigo = 0;
  terminal_->GetLastError(codigo);
  registra(QStringLiteral("Error al actualizar el status en la terminal. Código de Error: ") + QString::number(codigo) +
           QLatin1Char('|') + QString::number(Estacion) + QLatin1Char('|') + IP);
  return false;
}

bool TfrmUsuariosTerminal::SuprimeDatosTerminal(int ID) {
  const bool ok = isTFTMachine ? terminal_->VKR_DeleteEnrollData(1, QString::number(ID), 12)
                               : terminal_->DeleteEnrollData(1, ID, 1, 12);
  if (ok) return true;
  int codigo = 0;
  terminal_->GetLastError(codigo);
  registra(QStringLiteral("Error al suprimir al usuario de la terminal. Código de Error: ") + QString::number(codigo) +
           QLatin1Char('|') + QString::number(Estacion) + QLatin1Char('|') + IP);
  return false;
}

void TfrmUsuariosTerminal::CambiaStatus(bool Enabled, bool Borrar, bool Rol) {
  if (ocupada_) return;
  ocupada_ = true;
  QPushButton* boton = Borrar ? btnBorrar : Rol ? btnCambiarRol : Enabled ? btnActivar : btnBaja;
  boton->setEnabled(false);
  struct Fin {
    TfrmUsuariosTerminal* w;
    QPushButton* b;
    ~Fin() {
      b->setEnabled(true);
      w->ocupada_ = false;
    }
  } fin{this, boton};
  CursorOcupado cursor;
  QApplication::processEvents();
  if (!ConnectDevice()) return;

  QList<int> suprimidos;
  const int privilegio = cbRol->currentIndex();
  const QString textoRol = cbRol->currentText();
  bCancelar = false;
  int procesados = 0, borrados = 0;
  GridModel& m = grid->model();
  for (int r = 0; r < m.count(); ++r) {
    m.setValue(r, cStatusProceso, QString());
    if (!m.value(r, cSel).toBool()) continue;
    m.setValue(r, cStatusProceso, QStringLiteral("Actualizando..."));
    QApplication::processEvents();
    if (bCancelar) {
      libera(true);
      estado(QString::number(procesados) + QStringLiteral(" registros procesados, ¡ proceso cancelado por el usuario !"));
      return;
    }
    const int id = m.value(r, cID).toInt();
    const QString nombre = m.value(r, cNombre).toString();
    const QString password = m.value(r, cPassword).toString();
    const int privilegioFila = RolDeTexto(m.value(r, cRol).toString());
    if (Rol) {
      const bool activo = m.value(r, cStatusUsuario).toString() == QLatin1String("Activo");
      if (EscribeDatosTerminal(id, nombre, activo, privilegio, password)) {
        m.setValue(r, cStatusProceso, QStringLiteral("Actualizado"));
        m.setValue(r, cRol, textoRol);
      } else {
        m.setValue(r, cStatusProceso, QStringLiteral("Error al actualizar"));
      }
    } else if (Borrar) {
      if (SuprimeDatosTerminal(id)) {
        suprimidos << id;
        ++borrados;
      } else {
        m.setValue(r, cStatusProceso, QStringLiteral("Error al actualizar"));
      }
    } else if (EscribeDatosTerminal(id, nombre, Enabled, privilegioFila, password)) {
      m.setValue(r, cStatusProceso, QStringLiteral("Actualizado"));
      m.setValue(r, cStatusUsuario, Enabled ? QStringLiteral("Activo") : QStringLiteral("Baja"));
    } else {
      m.setValue(r, cStatusProceso, QStringLiteral("Error al actualizar"));
    }
    ++procesados;
  }
  libera(true);
  estado(Borrar ? QString::number(borrados) + QStringLiteral(" registros Suprimidos")
                : QString::number(procesados) + QStringLiteral(" registros Procesados"));
  for (int id : suprimidos)
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, cID).toString().trimmed() == QString::number(id)) {
        m.removeRow(r);
        break;
      }
}

void TfrmUsuariosTerminal::closeEvent(QCloseEvent* event) {
  if (ocupada_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmUsuariosTerminal::reject() {
  if (!ocupada_) QDialog::reject();
}
