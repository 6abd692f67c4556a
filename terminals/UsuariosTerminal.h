#pragma once
// "Estatus de Usuarios por Terminal": the users one registered terminal
// holds, read from it, and the marked ones enabled, disabled, given another
// role or deleted on the terminal. Writes nothing to the database.

#include "terminals/MarcoUsuariosTerminal.h"

class QComboBox;

class TfrmUsuariosTerminal : public MarcoUsuariosTerminal {
  Q_OBJECT
 public:
  explicit TfrmUsuariosTerminal(QWidget* parent = nullptr, QSqlDatabase db = {});
  ~TfrmUsuariosTerminal() override;

  QComboBox* cbRol;
  QPushButton* btnActivar;
  QPushButton* btnBaja;
  QPushButton* btnCambiarRol;
  QPushButton* btnBorrar;

  // Connects anew to the terminal of the labels; isConnected tells the outcome.
  bool ConnectDevice();
  void LeeUsuarios();
  void CambiaStatus(bool Enabled, bool Borrar, bool Rol);
  bool EscribeDatosTerminal(int ID, const QString& Name, bool Enabled, int Privilege, const QString& Password);
  bool SuprimeDatosTerminal(int ID);

 private:
  // Logs what the terminal refused, with its code; false.
  bool rehusada(const QString& texto);
};
