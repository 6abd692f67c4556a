/*
 * Builds the login dialog and decides what each press of Aceptar leads to. The dialog opens no
 * connection itself: it checks that both boxes hold text, hands them to the function received in
 * the constructor and closes as accepted when that returns true. Its refusals are counted in
 * Intentos, which lives as long as the dialog, so a new dialog starts again from zero.
 */
#include "devmgr/LoginDispositivos.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QToolButton>

#include "platform/Dialogs.h"
#include "platform/PasswordBox.h"
#include "platform/ProgramExit.h"

namespace {
// Title bar icon and buttons beside the caption.
constexpr int kMargenTitulo = 160;
}  // namespace

TfrmLoginDispositivos::TfrmLoginDispositivos(const ConfiguracionFirebird& configuracion, Conecta conecta,
                                             QWidget* parent)
    : QDialog(parent), conecta_(std::move(conecta)) {
  setObjectName(QStringLiteral("frmLoginDispositivos"));
  setWindowTitle(QStringLiteral("Registro de Dispositivos Tarkonix"));
  edUsuario = new QLineEdit(configuracion.usuario, this);
  edUsuario->setObjectName(QStringLiteral("edUsuario"));
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  velora::ui::showStarsInPasswordBox(edPassword);
  edPassword->setText(configuracion.password);
  imgVerPassword = new QToolButton(this);
  imgVerPassword->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  imgVerPassword->setAutoRaise(true);
  // Without focus of its own the eye leaves the cursor in the password box, so typing goes on
  // there after a look.
  imgVerPassword->setFocusPolicy(Qt::NoFocus);
  imgVerPassword->setToolTip(QStringLiteral("Mostrar el password mientras se oprime"));
  connect(imgVerPassword, &QToolButton::pressed, this, [this] { edPassword->setEchoMode(QLineEdit::Normal); });
  connect(imgVerPassword, &QToolButton::released, this, [this] { edPassword->setEchoMode(QLineEdit::Password); });
  btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
  btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
  // As the default button it is also pressed by Enter in either box.
  btnAceptar->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

  auto* campos = new QGridLayout;
  campos->addWidget(new QLabel(QStringLiteral("Usuario:"), this), 0, 0);
  campos->addWidget(edUsuario, 0, 1);
  campos->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 0);
  campos->addWidget(edPassword, 1, 1);
  campos->addWidget(imgVerPassword, 1, 2);
  auto* botones = new QHBoxLayout;
  botones->addStretch();
  botones->addWidget(btnAceptar);
  botones->addWidget(btnCancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(campos);
  layout->addLayout(botones);

  connect(btnAceptar, &QPushButton::clicked, this, &TfrmLoginDispositivos::btnAceptarClick);
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  (edUsuario->text().trimmed().isEmpty() || !edPassword->text().isEmpty() ? edUsuario : edPassword)->setFocus();
  // The window manager cuts a title wider than the window: room for the
  // title (its bar's font may be bold), the icon and the bar's buttons.
  QFont titulo = font();
  titulo.setBold(true);
  setMinimumWidth(QFontMetrics(titulo).horizontalAdvance(windowTitle()) + kMargenTitulo);
}

// The blank checks return before the connection is tried, so an empty box does not use up an
// attempt. They trim only to test: the function gets the text exactly as typed and does its own
// trimming.
void TfrmLoginDispositivos::btnAceptarClick() {
  // Returns nothing, which lets each check show its message and leave in one statement.
  auto falta = [this](const QString& texto) {
    velora::ui::messageBox(texto, QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok,
                           QMessageBox::NoButton, this);
  };
  if (edUsuario->text().trimmed().isEmpty()) return falta(QStringLiteral("¡Falta el Usuario!"));
  if (edPassword->text().trimmed().isEmpty()) return falta(QStringLiteral("¡Falta el Password!"));
  if (conecta_(edUsuario->text(), edPassword->text())) {
    accept();
    return;
  }
  // Only a refused connection gets here. Intentos starts at 0, so the first two refusals make it 1
  // and 2 and go on to the password box; the third makes it 3, which is over 2, and ends the
  // program.
  if (++Intentos > 2) {
    falta(QStringLiteral("¡Solicite una clave válida a su administrador!"));
    velora::endProgram(1);
  }
  // Selecting the old password lets the next key typed replace it.
  edPassword->setFocus();
  edPassword->selectAll();
}
