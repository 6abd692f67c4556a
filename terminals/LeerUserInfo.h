#pragma once
// "Leer datos e información biométrica": the users of one terminal, over the
// network or by USB, read into a grid; the marked ones copied into
// UsuariosTerminal in three runs ("Datos", "Huellas", "Rostros"); the
// stored rows shown below after each run.

#include "terminals/LecturaUsuarios.h"
#include "terminals/MarcoUsuariosTerminal.h"

class QLineEdit;

class TfrmLeerUserInfo : public MarcoUsuariosTerminal {
  Q_OBJECT
 public:
  explicit TfrmLeerUserInfo(QWidget* parent = nullptr, QSqlDatabase db = {});
  ~TfrmLeerUserInfo() override;

  QCheckBox* cbTerminalUSB;
  QLabel* lblPassword;
  QLineEdit* edPassword;  // the USB terminal's key
  QCheckBox* cbMostrar;
  QPushButton* btnDatos;
  QPushButton* btnHuellas;
  QPushButton* btnRostros;
  velora::grid::Grid* gridUsuarios;  // the stored rows

  // Connects anew (by USB when "Terminal USB" is ticked); isConnected tells
  // the outcome.
  bool ConnectDevice();
  void LeeUsuarios();
  enum class Actualizacion { Datos, Huellas, Rostros };
  void Actualiza(Actualizacion tipo);
  // Reads the stored rows into the lower grid; false after a log line.
  bool OpenDataUsuarios();

  QString Modelo, Serial, ProductVersion, EngineVersion;
  int CardFun = 0;
  int TarkoAlgoritmo = 0;  // "~TarkoFPVersion" as a whole number, 0 when none
  bool isIFace = false;
  bool bActualizoDatos = false;

 protected:
  void alElegirTerminal() override;

 private:
  velora::terminals::LecturaUsuarios lectura_;
};
