#pragma once
#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

#include "core/SeleccionarUsuariosSistema.h"
#include "core/UsuariosSistemaDatos.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
namespace velora::ui {
class UnsavedChanges;
}

// The users of the program: each is a user of the database server with the
// same login, whose password the server checks, a row of UsuariosSistema
// with his names and the options he may use, and his rights on the program's
// tables. No password is kept in the table: the password boxes are empty for
// a user loaded, and left empty they keep the server's password. Only the
// database administrator opens this window.
class TfrmUsuariosSistema : public QWidget, public velora::usuarios::SystemUserOpener {
  Q_OBJECT
 public:
  explicit TfrmUsuariosSistema(QWidget* parent = nullptr);
  ~TfrmUsuariosSistema() override;

  // Top panel.
  QToolButton* btnNuevo;
  QToolButton* btnGuardar;
  QToolButton* btnSuprimir;
  QLabel* lblLogin;  // the login of the user loaded; empty for a new one
  QLineEdit* edLogin;
  QToolButton* btnSeleccionarUsuarios;
  // Pages: "Datos", then the options by module.
  QTabWidget* pcUsuarios;
  QLineEdit* edNombre;
  QLineEdit* edApellidoPaterno;
  QLineEdit* edApellidoMaterno;
  QLineEdit* edPassword;
  QLineEdit* edConfirmar;
  QToolButton* imgVerPassword;   // held down, shows a password typed here
  QToolButton* imgVerConfirmar;
  QCheckBox* chkGestionaUsuarios;  // hidden; follows option 55 and decides the level
  QToolButton* btnVacaciones;      // options 20 to 22
  QToolButton* btnResumenes;       // options 57 to 60
  QLabel* pnlMensaje;
  // Asks before changes not saved are lost (closing, loading, "Nuevo").
  velora::ui::UnsavedChanges* cambios = nullptr;

  // The check box of option n (1 to 66), its picture button (null for the
  // options a group button toggles) and each page's "Reportes" button.
  QCheckBox* chkOpcion(int n) const { return opciones_[size_t(n - 1)]; }
  QToolButton* btnOpcion(int n) const { return botones_[size_t(n - 1)]; }
  QToolButton* btnReportes(const QString& pagina) const;

  // An empty form for a new user with every option checked; the login box
  // keeps its text.
  void Nuevo();
  void InitOpciones(bool AValor);
  QString EncodeAccesos() const;
  void DecodeAccesos(const QString& sAccesos);
  // Loads the user of the login (the picker calls it); nothing changes when
  // there is none.
  void TraeUsuario(const QString& Login) override;

  // The row and the server user. The existence checks report a failed read
  // through *error (and then return false).
  bool ExisteLogin(const QString& Login, bool* error = nullptr);
  bool InsertUsuario(const QString& Login);
  bool UpdateUsuario(const QString& Login);
  bool DeleteUsuario(const QString& Login);
  bool ExisteUser(const QString& Login, bool* error = nullptr);
  bool CreateUsuario(const QString& Login);
  bool AlterUsuario(const QString& Login);
  bool DropUsuario(const QString& Login);
  // The user's rights on the program's tables.
  bool ExecCommand(const QString& Login);

  void btnNuevoClick();
  void btnGuardarClick();
  void btnSuprimirClick();
  void btnSeleccionarUsuariosClick();
  // Inverts each option's box, one by one.
  void alternaOpciones(const std::vector<int>& opciones);

 private:
  QWidget* creaPaginaDatos();
  void informa(const QString& texto);
  void error(const QString& texto);
  // Refuses, with its message, a login the window must not touch.
  bool loginAceptado(const QString& login);
  velora::usuarios::FilaUsuario fila(const QString& login) const;
  QString password() const;

  std::array<QCheckBox*, velora::usuarios::kOpciones> opciones_{};
  std::array<QToolButton*, velora::usuarios::kOpciones> botones_{};
  std::vector<std::pair<QString, QToolButton*>> reportes_;  // by page
  // A box's text was typed since the last load: only then may it be shown.
  bool tecleadoPassword_ = false;
  bool tecleadoConfirmar_ = false;
};

// The window while it is open.
extern QPointer<TfrmUsuariosSistema> frmUsuariosSistema;
