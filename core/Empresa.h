#pragma once
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "platform/Openers.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace velora::ui {
class IntegerEdit;
class UnsavedChanges;
}

// The company record: the tax number and the address of the single company
// row (Empresa, ID 1); name, contact, telephone and e-mail are shown read
// only. The state picker calls TraeEstado.
class TfrmEmpresa : public QWidget, public velora::employees::StateOpener {
  Q_OBJECT
 public:
  explicit TfrmEmpresa(QWidget* parent = nullptr);
  ~TfrmEmpresa() override;

  QToolButton* btnGuardar;
  QGroupBox* gbDatos;
  QGroupBox* gbDireccion;
  // The boxes by column (RazonSocial, RFC, ..., Ciudad).
  QLineEdit* campo(const QString& columna) const { return campos_.value(columna); }
  QLineEdit* edRazonSocial;
  QLineEdit* edRFC;
  QLineEdit* edSolicitante;
  QLineEdit* edTelefono1;
  QLineEdit* edEMail;
  // "Estado: " the typed key, the key found, the name, and the picker.
  velora::ui::IntegerEdit* edClaveEstado;
  QLabel* lblClaveEstado;
  QLabel* lblEstado;
  QToolButton* btnSeleccionarEstado;
  QLabel* pnlMensaje;
  // Asks before changes not saved are lost when the window closes.
  velora::ui::UnsavedChanges* cambios = nullptr;

  // Loads row 1 into the window (after ConnectDB); without a row, or when
  // the connection fails, the boxes stay empty.
  void TraeEmpresa();
  // Saves the window into row 1; false after logging the failure. A window
  // that could not load the row saves nothing, so empty boxes never
  // overwrite the record.
  bool UpdateEmpresa();
  // Shows a state: its key and name; 0 or an unknown key say so and keep
  // the key shown.
  void TraeEstado(int AClaveEstado) override;

  void btnGuardarClick();
  void btnSeleccionarEstadoClick();

 private:
  QLineEdit* agregaCampo(QWidget* parent, const char* columna, bool soloLectura);

  QHash<QString, QLineEdit*> campos_;
  bool leido_ = false;  // row 1 was loaded
};

// The window while it is open.
extern QPointer<TfrmEmpresa> frmEmpresa;
