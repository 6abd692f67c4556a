#pragma once
// "Estatus de Usuarios por Terminal": the users one registered terminal
// holds, read from it, and the marked ones enabled, disabled, given another
// role or deleted on the terminal. Writes nothing to the database.

#include <QDialog>
#include <QSqlDatabase>
#include <memory>

#include "terminals/SeleccionarEstaciones.h"

class CTarkoEM;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace velora::grid {
class Grid;
}

class TfrmUsuariosTerminal : public QDialog, public velora::terminals::OpenerEstacion {
  Q_OBJECT
 public:
  explicit TfrmUsuariosTerminal(QWidget* parent = nullptr, QSqlDatabase db = {});
  ~TfrmUsuariosTerminal() override;

  QLabel* lblEstacion;
  QLabel* lblDescripcion;
  QLabel* lblIP;
  QLabel* lblModelo;
  QLabel* lblSerial;
  QLabel* lblFirmWare;
  QLabel* lblAlgoritmo;
  QLabel* lblSDKVersion;
  QLabel* pnlStatus;
  QComboBox* cbRol;
  QCheckBox* cbSelTerminales;
  QPushButton* btnSeleccionar;
  QPushButton* btnLeer;
  QPushButton* btnActivar;
  QPushButton* btnBaja;
  QPushButton* btnCambiarRol;
  QPushButton* btnBorrar;
  QPushButton* btnCancelar;
  velora::grid::Grid* grid;

  // The terminal picker hands the chosen station over here.
  void TraeEstacion(int Estacion) override;
  // Connects anew to the terminal of the labels; isConnected tells the outcome.
  bool ConnectDevice();
  void LeeUsuarios();
  void CambiaStatus(bool Enabled, bool Borrar, bool Rol);
  bool EscribeDatosTerminal(int ID, const QString& Name, bool Enabled, int Privilege, const QString& Password);
  bool SuprimeDatosTerminal(int ID);
  void CreaColumnas();

  QString IP;
  int Estacion = 0;
  bool isConnected = false;
  bool isTFTMachine = false;
  bool bCancelar = false;

  // True while a read or a change run works with the terminal.
  bool ocupada() const { return ocupada_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void limpiaEtiquetas(bool todas);
  void estado(const QString& texto);
  void registra(const QString& mensaje);
  // Enables and disconnects a connected terminal (every way out of a run).
  void libera(bool refresca);
  void marcaFila(int fila);

  QSqlDatabase db_;
  std::unique_ptr<CTarkoEM> terminal_;
  bool ocupada_ = false;
};
