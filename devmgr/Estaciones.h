#pragma once
#include <QDialog>
#include <QPointer>

#include "devmgr/TerminalesSql.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velora::ui {
class IntegerEdit;
class UnsavedChanges;
}

namespace velora::devmgr {

// What the station picker calls on the window that opens it.
class StationOpener {
 public:
  virtual ~StationOpener() = default;
  virtual void TraeEstacion(int Estacion) = 0;
};

}  // namespace velora::devmgr

// The editor of one row of Terminales: new, load by number or through the
// picker, read model and serial from the terminal, save, delete.
class TfrmEstaciones : public QDialog, public velora::devmgr::StationOpener {
  Q_OBJECT
 public:
  explicit TfrmEstaciones(QWidget* parent = nullptr);

  velora::ui::IntegerEdit* edEstacion;
  QLabel* lblEstacion;
  QLineEdit* edDescripcion;
  QLineEdit* edIP;
  QLineEdit* edModelo;
  QLineEdit* edSerial;
  QLineEdit* edPassword;
  QCheckBox* chkMostrar;
  QToolButton* btnSeleccionar;  // "..."
  QPushButton* btnNuevo;
  QPushButton* btnGuardar;
  QPushButton* btnSuprimir;
  QPushButton* btnLeer;
  QLabel* pnlStatus;
  // Asks before changes not saved are lost (closing, another station, "Nuevo").
  velora::ui::UnsavedChanges* cambios;

  void Nuevo();
  void TraeEstacion(int Estacion) override;
  void btnNuevoClick();
  void btnSeleccionarClick();
  void btnLeerClick();
  void btnGuardarClick();
  void btnSuprimirClick();
  // The number in lblEstacion when it holds one, else the number box.
  int EstacionActual() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  velora::devmgr::TerminalesSql sql() const;
  void limpia();
  bool abierto_ = false;
};
