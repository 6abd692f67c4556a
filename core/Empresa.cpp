/*
 * Builds the company window, fills it from row 1 of Empresa and writes it back. The constructor
 * registers each text box in campos_ under its column name; loading, saving and the search for a
 * too long text walk that map, so its names have to match the column list of EmpresaDatos. The
 * state key travels apart: lblClaveEstado holds the key a save stores, edClaveEstado just what was
 * typed. A save needs an earlier successful load, which leido_ records.
 */
#include "core/Empresa.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitacora.h"
#include "core/EmpresaDatos.h"
#include "core/Imagenes.h"
#include "core/MainVelora.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/widgets/TextBox.h"
#include "platform/widgets/TopBar.h"

QPointer<TfrmEmpresa> frmEmpresa;

namespace {

namespace empresa = velora::empresa;

const QString kVelora = QStringLiteral("Velora");

}  // namespace

TfrmEmpresa::TfrmEmpresa(QWidget* parent) : QWidget(parent) {
  frmEmpresa = this;
  setObjectName(QStringLiteral("frmEmpresa"));
  // Closing the window deletes it, and the destructor then resets frmEmpresa.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Empresa"));

  btnGuardar = new QToolButton(this);
  btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
  btnGuardar->setToolTip(QStringLiteral("Guardar"));
  btnGuardar->setIconSize(QSize(32, 32));
  btnGuardar->setAutoRaise(true);
  // The icon list belongs to the main window; without one the style's own save icon stands in.
  if (frmMainVelora) btnGuardar->setIcon(frmMainVelora->ImageList32->icon(imagenes::Guardar));
  else btnGuardar->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnGuardar);

  gbDatos = new QGroupBox(QStringLiteral("Datos"), this);
  auto* datos = new QFormLayout(gbDatos);
  // The read-only boxes enter campos_ like the others, so a save writes their loaded texts back
  // too.
  edRazonSocial = agregaCampo(gbDatos, "RazonSocial", true);
  edRFC = agregaCampo(gbDatos, "RFC", false);
  edSolicitante = agregaCampo(gbDatos, "Solicitante", true);
  edTelefono1 = agregaCampo(gbDatos, "Telefono1", true);
  edEMail = agregaCampo(gbDatos, "eMail", true);
  datos->addRow(QStringLiteral(" Razón Social: "), edRazonSocial);
  datos->addRow(QStringLiteral("RFC: "), edRFC);
  datos->addRow(QStringLiteral("Contacto: "), edSolicitante);
  datos->addRow(QStringLiteral("Teléfono:"), edTelefono1);
  datos->addRow(QStringLiteral("eMail: "), edEMail);

  gbDireccion = new QGroupBox(QStringLiteral("Dirección"), this);
  auto* direccion = new QFormLayout(gbDireccion);
  const struct {
    const char* columna;
    const char* etiqueta;
  } domicilio[] = {
      {"Calle", "Calle: "},         {"NumeroExterior", "Número Exterior: "}, {"NumeroInterior", "Número Interior: "},
      {"Colonia", "Colonia: "},     {"CP", "CP: "},                         {"Localidad", "Localidad: "},
      {"Municipio", "Municipio: "}, {"Entidad", "Entidad: "},               {"Ciudad", "Ciudad: "},
  };
  // The labels contain accented UTF-8 text, hence fromUtf8; the column names are plain ASCII,
  // which agregaCampo reads with fromLatin1.
  for (const auto& d : domicilio)
    direccion->addRow(QString::fromUtf8(d.etiqueta), agregaCampo(gbDireccion, d.columna, false));

  edClaveEstado = new velora::ui::IntegerEdit(gbDireccion);
  edClaveEstado->setObjectName(QStringLiteral("edClaveEstado"));
  edClaveEstado->setAlignment(Qt::AlignCenter);
  edClaveEstado->setMaximumWidth(80);
  lblClaveEstado = new QLabel(gbDireccion);
  lblClaveEstado->setObjectName(QStringLiteral("lblClaveEstado"));
  lblClaveEstado->setMinimumWidth(30);
  lblEstado = new QLabel(gbDireccion);
  lblEstado->setObjectName(QStringLiteral("lblEstado"));
  btnSeleccionarEstado = new QToolButton(gbDireccion);
  btnSeleccionarEstado->setObjectName(QStringLiteral("btnSeleccionarEstado"));
  btnSeleccionarEstado->setToolTip(QStringLiteral("Seleccionar Estado"));
  btnSeleccionarEstado->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  auto* estado = new QHBoxLayout;
  estado->addWidget(edClaveEstado);
  estado->addWidget(lblClaveEstado);
  estado->addWidget(lblEstado, 1);
  estado->addWidget(btnSeleccionarEstado);
  direccion->addRow(QStringLiteral("Estado: "), estado);

  pnlMensaje = new QLabel(this);
  pnlMensaje->setObjectName(QStringLiteral("pnlMensaje"));
  pnlMensaje->setFrameShape(QFrame::StyledPanel);
  // Keeps the panel's place in the layout while it has no text.
  pnlMensaje->setMinimumHeight(22);

  // The two groups side by side; they scroll rather than push the message
  // panel out of a small tab.
  auto* cuerpo = new QWidget(this);
  auto* columnas = new QHBoxLayout(cuerpo);
  columnas->setContentsMargins(0, 0, 0, 0);
  auto* izquierda = new QVBoxLayout;
  izquierda->addWidget(gbDatos);
  izquierda->addStretch(1);
  columnas->addLayout(izquierda, 1);
  columnas->addWidget(gbDireccion, 1, Qt::AlignTop);
  auto* desplazable = new QScrollArea(this);
  desplazable->setWidget(cuerpo);
  desplazable->setWidgetResizable(true);
  desplazable->setFrameShape(QFrame::NoFrame);
  // Keeps the scroll area itself out of the tab order, so Tab goes from box to box.
  desplazable->setFocusPolicy(Qt::NoFocus);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(barra);
  layout->addWidget(desplazable, 1);
  layout->addWidget(pnlMensaje);

  connect(btnGuardar, &QToolButton::clicked, this, &TfrmEmpresa::btnGuardarClick);
  connect(btnSeleccionarEstado, &QToolButton::clicked, this, &TfrmEmpresa::btnSeleccionarEstadoClick);
  // Enter looks up the typed key. The focus is set again afterwards because TraeEstado may have
  // opened a message box.
  connect(edClaveEstado, &QLineEdit::returnPressed, this, [this] {
    TraeEstado(edClaveEstado->value());
    edClaveEstado->setFocus();
  });

  // Has to come after the boxes and labels are built, since it writes into them.
  TraeEmpresa();
  pnlMensaje->clear();
}

TfrmEmpresa::~TfrmEmpresa() {
  // Another window may have taken over the pointer since; then it must stay as it is.
  if (frmEmpresa == this) frmEmpresa = nullptr;
}

// Creates a box and registers it for loading and saving. The object name is "ed" plus the column,
// so "Calle" gives "edCalle" and "eMail" gives "edeMail", which differs in case from the member
// edEMail.
QLineEdit* TfrmEmpresa::agregaCampo(QWidget* parent, const char* columna, bool soloLectura) {
  const QString nombre = QString::fromLatin1(columna);
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QStringLiteral("ed") + nombre);
  // LargoDe returns 0 for a column it does not list, and such a box would hold no text; a new
  // column therefore needs its entry there first.
  edit->setMaxLength(empresa::LargoDe(nombre));
  edit->setReadOnly(soloLectura);
  campos_.insert(nombre, edit);
  return edit;
}

void TfrmEmpresa::TraeEmpresa() {
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  bool error = false;
  const auto registro = empresa::LeeRegistro(ConexionPrincipal(), &error);
  // Covers both a failed query and a missing row: the window stays as it was and leido_ is not
  // set.
  if (!registro) return;
  for (auto it = campos_.cbegin(); it != campos_.cend(); ++it) it.value()->setText(registro->textos.value(it.key()));
  // A key without its state shows no name: there is nothing to name.
  lblEstado->setText(registro->estado ? registro->estado->texto() : QString());
  // Label and edit start out equal; they part when the user types a key that is not looked up or
  // not found.
  lblClaveEstado->setText(QString::number(registro->claveEstado));
  edClaveEstado->setValue(registro->claveEstado);
  leido_ = true;
}

// Changes the key to be stored only when the state exists. With 9 in the label, typing 40 for an
// unregistered state leaves 40 in the edit and 9 in the label, and a save stores 9.
void TfrmEmpresa::TraeEstado(int AClaveEstado) {
  if (AClaveEstado == 0) {
    velora::ui::messageBox(QStringLiteral("La clave no puede ser cero"), kVelora, velora::ui::Icon::Information,
                           QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  bool error = false;
  const auto estado = empresa::LeeEstado(ConexionPrincipal(), AClaveEstado, &error);
  // LeeEstado has already logged the failure; the state shown stays, as nothing is known about the
  // new key.
  if (error) return;
  if (!estado) {
    // The key label keeps the last state found: a save stores that one.
    lblEstado->clear();
    velora::ui::showMessage(QStringLiteral("La clave del Estado %1 no ha sido registrada").arg(AClaveEstado), this);
    return;
  }
  lblEstado->setText(estado->texto());
  lblClaveEstado->setText(QString::number(AClaveEstado));
  edClaveEstado->setValue(AClaveEstado);
}

// Collects the boxes and the key label into a Registro for ActualizaRegistro, which replaces the
// listed columns as a whole. That is why an unloaded window has to stop here.
bool TfrmEmpresa::UpdateEmpresa() {
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return false;
  if (!leido_) {
    RegistraError(QStringLiteral("Empresa"), QStringLiteral("Error al actualizar datos de la empresa"),
                  QStringLiteral("No se han leído los datos de la empresa"));
    return false;
  }
  empresa::Registro registro;
  for (auto it = campos_.cbegin(); it != campos_.cend(); ++it) registro.textos.insert(it.key(), it.value()->text());
  // The key label holds the last state found; a label that is no number stores 0.
  const QString clave = lblClaveEstado->text().trimmed();
  // The typed key in edClaveEstado plays no part: a number typed without Enter is not saved.
  registro.claveEstado = clave.isEmpty() ? 0 : clave.toInt();
  return empresa::ActualizaRegistro(ConexionPrincipal(), registro);
}

// Reports the result of UpdateEmpresa. After a failure it looks for the most specific explanation
// in turn: no company row, then a text too long for its column, then just the pointer to the log.
void TfrmEmpresa::btnGuardarClick() {
  pnlMensaje->clear();
  if (UpdateEmpresa()) {
    pnlMensaje->setText(QStringLiteral("Se actualizarón los datos"));
    return;
  }
  // A database without the company's row stores nothing: say so plainly.
  bool error = false;
  // The row counts as missing only if the connection is open and the read itself succeeded;
  // otherwise the general error below is shown.
  if (frmMainVelora && frmMainVelora->UniConnection.isOpen() &&
      !empresa::LeeRegistro(ConexionPrincipal(), &error) && !error) {
    velora::ui::messageBox(QStringLiteral("No se guardó nada: la base de datos no tiene el registro de la empresa"),
                           kVelora, velora::ui::Icon::Warning, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // A text the column refused is named by its field.
  QVariantMap fila;
  for (auto it = campos_.cbegin(); it != campos_.cend(); ++it) fila.insert(it.key(), it.value()->text());
  // Gets the texts under their column names, the form in which they were sent to the table. An
  // empty result adds no "Causa" to the message.
  const QString causa = velora::ui::tooLongCause(ConexionPrincipal(), QStringLiteral("Empresa"), fila, this);
  velora::ui::messageBox(QStringLiteral("Error al actualizar la empresa, consulte la bitácora") +
                             (causa.isEmpty() ? causa : QStringLiteral("\n\nCausa: ") + causa),
                         kVelora, velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
}

void TfrmEmpresa::btnSeleccionarEstadoClick() {
  // Passes this window along as the opener, so that the picker can hand the chosen state back
  // through TraeEstado.
  velora::ui::HandOffRequest request{QStringLiteral("Empresa"), velora::ui::Via::Form, this};
  // Centres on the main window if there is one, otherwise on this tab.
  request.centreOn = frmMainVelora ? static_cast<QWidget*>(frmMainVelora) : static_cast<QWidget*>(this);
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEstados"), request);
}
