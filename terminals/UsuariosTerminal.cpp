/*
 * Lists the users held in a terminal and enables, disables, deletes or gives a new role to the
 * ticked ones. Each action first takes a Corrida and then connects, and stops if either fails. The
 * four changing buttons share one loop, chosen by three flags, which sends the data of each ticked
 * row and updates that row from the outcome. Events are processed inside the loop, so the window's
 * state can change while it runs.
 */
#include "terminals/UsuariosTerminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "CTarkoEM.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/TopBar.h"
#include "terminals/TextoBiometrico.h"

using velora::grid::GridModel;
using namespace velora::terminals;

namespace {
// Column numbers of the model; their order must match the headings passed to the base class in the
// constructor.
enum { cSel, cID, cNombre, cPassword, cRol, cStatusUsuario, cStatusProceso };
}  // namespace

TfrmUsuariosTerminal::TfrmUsuariosTerminal(QWidget* parent, QSqlDatabase db)
    : MarcoUsuariosTerminal(parent, db,
                            {QStringLiteral("Estatus de Usuarios por Terminal"), QStringLiteral("UsuariosTerminal"),
                             QStringLiteral("Error al conectarse con la Base de Datos"),
                             {"Sel", "ID", "Nombre", "Password", "Rol", "Status Usuario", "Status Proceso"}}) {
  btnActivar = new QPushButton(QStringLiteral("Activar"), this);
  btnBaja = new QPushButton(QStringLiteral("Baja"), this);
  btnCambiarRol = new QPushButton(QStringLiteral("Cambiar Rol"), this);
  cbRol = new QComboBox(this);
  // The texts come in privilege order and CambiaStatus sends the current index as the privilege,
  // so the list must not be sorted or given extra entries.
  cbRol->addItems(TextosRol());
  cbRol->setCurrentIndex(0);
  btnBorrar = new QPushButton(QStringLiteral("Borrar"), this);
  // In a dialog, a push button with autoDefault on can be pressed by Enter; these start work on
  // the terminal.
  for (QPushButton* b : {btnSeleccionar, btnLeer, btnActivar, btnBaja, btnCambiarRol, btnBorrar, btnCancelar})
    b->setAutoDefault(false);

  barra_->addCommand(btnSeleccionar);
  barra_->addCommand(btnLeer);
  barra_->addSeparator();
  barra_->addCommand(btnActivar);
  barra_->addCommand(btnBaja);
  barra_->addCommand(btnCambiarRol);
  barra_->addWidget(cbRol);
  barra_->addCommand(btnBorrar);
  barra_->addSeparator();
  barra_->addCommand(btnCancelar);
  barra_->addCommand(cbSelTerminales);

  connect(btnLeer, &QPushButton::clicked, this, [this] { LeeUsuarios(); });
  // The flags are Enabled, Borrar and Rol, in that order; "Baja" is the call with all three false.
  connect(btnActivar, &QPushButton::clicked, this, [this] { CambiaStatus(true, false, false); });
  connect(btnBaja, &QPushButton::clicked, this, [this] { CambiaStatus(false, false, false); });
  connect(btnCambiarRol, &QPushButton::clicked, this, [this] { CambiaStatus(false, false, true); });
  connect(btnBorrar, &QPushButton::clicked, this, [this] {
    // Checked before the question, so a click during a run does not open it.
    if (ocupada()) return;
    if (!pregunta(QStringLiteral("¿Desea borrar de la terminal a los usuarios seleccionados?"),
                  QStringLiteral("Velora Server")))
      return;
    CambiaStatus(false, true, false);
  });
}

TfrmUsuariosTerminal::~TfrmUsuariosTerminal() = default;

bool TfrmUsuariosTerminal::ConnectDevice() { return conecta(); }

void TfrmUsuariosTerminal::LeeUsuarios() {
  Corrida corrida(this, btnLeer, false);
  if (!corrida || !ConnectDevice()) return;
  corrida.ocupaCursor();
  QApplication::processEvents();
  if (leeLista(false, false)) estado(QStringLiteral("Proceso concluido"));
}

bool TfrmUsuariosTerminal::EscribeDatosTerminal(int ID, const QString& Name, bool Enabled, int Privilege,
                                                const QString& Password) {
  // Only the name sent is shortened: one of 30 characters goes out as its first 23, while the grid
  // keeps it whole.
  const QString nombre = Name.trimmed().left(23);
  // A TFT machine takes the user ID as text, others as a number; the remaining arguments are the
  // same.
  const bool ok = isTFTMachine
                      ? terminal_->VKR_SetUserInfo(1, QString::number(ID), nombre, Password, Privilege, Enabled)
                      : terminal_->SetUserInfo(1, ID, nombre, Password, Privilege, Enabled);
  // rehusada runs only when the call failed, and since it returns false the whole expression is
  // false then.
  return ok || rehusada(QStringLiteral("Error al actualizar el status en la terminal. Código de Error: "));
}

bool TfrmUsuariosTerminal::SuprimeDatosTerminal(int ID) {
  const bool ok = isTFTMachine ? terminal_->VKR_DeleteEnrollData(1, QString::number(ID), 12)
                               : terminal_->DeleteEnrollData(1, ID, 1, 12);
  return ok || rehusada(QStringLiteral("Error al suprimir al usuario de la terminal. Código de Error: "));
}

// Call this straight after the refused call, before another call to the terminal can replace its
// error code.
bool TfrmUsuariosTerminal::rehusada(const QString& texto) {
  int codigo = 0;
  terminal_->GetLastError(codigo);
  registra(texto + QString::number(codigo) + QLatin1Char('|') + donde());
  return false;
}

void TfrmUsuariosTerminal::CambiaStatus(bool Enabled, bool Borrar, bool Rol) {
  // Borrar outranks Rol, and Rol outranks Enabled; the branches in the loop must give the same
  // choice.
  QPushButton* boton = Borrar ? btnBorrar : Rol ? btnCambiarRol : Enabled ? btnActivar : btnBaja;
  Corrida corrida(this, boton);
  if (!corrida) return;
  QApplication::processEvents();
  if (!ConnectDevice()) return;

  QList<int> suprimidos;
  // Role and text are read once, because the box could change while events are processed; so every
  // row of the run gets the same role.
  const int privilegio = cbRol->currentIndex();
  const QString textoRol = cbRol->currentText();
  // Cleared before the loop so that a cancel left from an earlier run does not stop this one.
  bCancelar = false;
  int procesados = 0, borrados = 0;
  GridModel& m = grid->model();
  for (int r = 0; r < m.count(); ++r) {
    // Clears the old result on each row reached, ticked or not, before the unticked ones are
    // skipped.
    m.setValue(r, cStatusProceso, QString());
    if (!m.value(r, cSel).toBool()) continue;
    m.setValue(r, cStatusProceso, QStringLiteral("Actualizando..."));
    // Shows the row's status and lets a cancel come in. The flag is tested right after, so the
    // current row is not sent; with two rows done, the message counts 2.
    QApplication::processEvents();
    if (bCancelar) {
      libera(true);
      estado(QString::number(procesados) + QStringLiteral(" registros procesados, ¡ proceso cancelado por el usuario !"));
      return;
    }
    const int id = m.value(r, cID).toInt();
    const QString nombre = m.value(r, cNombre).toString();
    const QString password = m.value(r, cPassword).toString();
    // Enabling and disabling send the whole user record again, so the row's role text is turned
    // back into its privilege.
    const int privilegioFila = RolDeTexto(m.value(r, cRol).toString());
    if (Rol) {
      // A role change must send the enabled state along; any status text other than "Activo" goes
      // out as disabled.
      const bool activo = m.value(r, cStatusUsuario).toString() == QLatin1String("Activo");
      if (EscribeDatosTerminal(id, nombre, activo, privilegio, password)) {
        m.setValue(r, cStatusProceso, QStringLiteral("Actualizado"));
        // The role shown changes only once the terminal has accepted it; after a refusal the old
        // one stays.
        m.setValue(r, cRol, textoRol);
      } else {
        m.setValue(r, cStatusProceso, QStringLiteral("Error al actualizar"));
      }
    } else if (Borrar) {
      if (SuprimeDatosTerminal(id)) {
        // Only the ID is noted here, as removing the row now would shift the following rows under
        // the running index.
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
    // Refused rows count too, while borrados counts accepted deletions only: with five ticked and
    // one refused, a deletion reports 4 and another action reports 5.
    ++procesados;
  }
  libera(true);
  estado(Borrar ? QString::number(borrados) + QStringLiteral(" registros Suprimidos")
                : QString::number(procesados) + QStringLiteral(" registros Procesados"));
  // Each row is looked up again by ID because every removal moves the rows below it. The search
  // stops at the first match, so the index is not used after the removal.
  for (int id : suprimidos)
    for (int r = 0; r < m.count(); ++r)
      if (m.value(r, cID).toString().trimmed() == QString::number(id)) {
        m.removeRow(r);
        break;
      }
}
