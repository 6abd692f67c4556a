#pragma once
// "Establece claves para las terminales": one new communication key for every
// terminal ticked in the list. Each terminal takes the key first and its
// Terminales row is written in the same session; a row that cannot be
// written puts the old key back into the terminal, so terminal and table
// never end on different keys unnoticed.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velora::grid {
class Grid;
}
namespace velora::terminals {
class CorridaTerminales;
class RejillaTerminales;
}  // namespace velora::terminals

class TfrmClavesTerminales : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmClavesTerminales(QWidget* parent = nullptr);
  ~TfrmClavesTerminales() override;

  QLineEdit* edPassword;
  QCheckBox* cbMostrarPassword;
  QCheckBox* cbSelTerminales;
  velora::grid::Grid* gcTerminales;
  QToolButton* btnActualizarTerminales;
  QPushButton* btnCancelar;
  QLabel* pnlStatus;
  velora::terminals::RejillaTerminales* rejilla;
  velora::terminals::CorridaTerminales* corrida;

  void InitDatos();
  bool OpenDataTerminales();
  int TraePassword(int Estacion);
  // One terminal: its outcome (0 "OK", 3 "Sin conexión", 4 "Terminal
  // Protegida por password", -1 "Error").
  int EscribeTerminal(const QString& IP, int Estacion);
  bool UpdatePassword(int Estacion, const QString& Password);

  void btnActualizarTerminalesClick();
  void btnCancelarClick();
  void cbMostrarPasswordClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  int claveNueva_ = 0;
};

extern QPointer<TfrmClavesTerminales> frmClavesTerminales;
