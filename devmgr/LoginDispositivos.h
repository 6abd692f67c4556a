#pragma once
#include <QDialog>
#include <functional>

#include "core/ConfiguracionFirebird.h"

class QLineEdit;
class QPushButton;
class QToolButton;

// The login of the device manager, shown before the first connection: the
// user from the settings, the password box filled only as the main program's
// login would fill it. Each Aceptar tries the connection; the third refusal
// ends the program with status 1; Cancelar (or Escape) rejects the dialog.
class TfrmLoginDispositivos : public QDialog {
  Q_OBJECT
 public:
  // The connection attempt with the user and the password as typed; it shows
  // and logs its own failure.
  using Conecta = std::function<bool(const QString& usuario, const QString& password)>;

  TfrmLoginDispositivos(const ConfiguracionFirebird& configuracion, Conecta conecta, QWidget* parent = nullptr);

  QLineEdit* edUsuario;
  QLineEdit* edPassword;
  QToolButton* imgVerPassword;
  QPushButton* btnAceptar;
  QPushButton* btnCancelar;
  int Intentos = 0;

  void btnAceptarClick();

 private:
  Conecta conecta_;
};
