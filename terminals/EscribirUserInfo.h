#pragma once
// "Propagar datos e información biométrica": the stored terminal users
// (UsuariosTerminal) written to the chosen terminals, or to one terminal
// attached by USB: name, password, role and card, then the fingerprint
// templates of the terminal's algorithm and, where the terminal takes
// faces, the face. What a terminal holds for those users is replaced.
//
// Each terminal's status tells the truth: a user, card, template, delete or
// face the terminal refused makes it "Error, consulte bitácora" (each
// logged); a finger is deleted only after the stored ones were written, so
// a refused write never costs the terminal the finger it had; and every way
// out after a connect leaves the terminal refreshed, enabled and
// disconnected.

#include <QDialog>
#include <QSqlDatabase>
#include <array>

class CTarkoEM;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace velora::grid {
class Grid;
}
namespace velora::terminals {
class CorridaTerminales;
class RejillaTerminales;
}  // namespace velora::terminals

class TfrmEscribirUserInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmEscribirUserInfo(QWidget* parent = nullptr);
  ~TfrmEscribirUserInfo() override;

  // Outcomes of EscribeTerminal.
  enum Status { Actualizada = 0, Inconcluso = 1, Protegida = 3, Error = 4 };

  velora::grid::Grid* gcUsuarios;
  velora::grid::Grid* gcTerminales;
  QCheckBox* cbSelUsuarios;
  QCheckBox* cbSelTerminales;
  QCheckBox* cbTerminalUSB;
  QWidget* pnlUSB;
  QLabel* lblSerial;
  QLabel* lblModelo;
  QLabel* lblSDK;
  QLabel* lblFirmware;
  QLabel* lblAlgoritmo;
  QLineEdit* edPassword;  // the USB terminal's key
  QCheckBox* cbMostrar;
  QToolButton* btnActualizarTerminales;
  QPushButton* btnCancelar;
  QLabel* pnlStatus;
  velora::terminals::RejillaTerminales* rejilla;
  velora::terminals::CorridaTerminales* corrida;

  bool bCancelar = false;
  // The user being written: stored texts by finger and the face text.
  std::array<QString, 10> Template9, Template10;
  QString TemplateRostro;

  void InitDatos();
  bool OpenDataUsuarios();
  bool OpenDataTerminales();
  void btnActualizarTerminalesClick();
  void btnCancelarClick();
  // One terminal: connect, identity, every chosen user.
  int EscribeTerminal(int Estacion, const QString& IP);
  // One user on the connected terminal; false when anything of it failed
  // (logged).
  bool EscribeDatosTerminal(int TarkoAlgoritmo, double FirmWareVersion, bool isTFTMachine, bool isIFace,
                            int dwEnrollNumber, const QString& Name, const QString& Password, int Privilege,
                            const QString& RFID, bool Enabled);
  int TraePassword(int Estacion);

  // Fingerprint and face templates of one user on the connected terminal.
  bool EscribeTemplatesTerminal(int dwEnrollNumber, int TarkoAlgoritmo, bool isTFTMachine, double FirmwareVersion);
  bool TraeHuellas(int ID);
  QString TraeTemplate(int Dedo, int Algoritmo) const;
  bool EscribeRostroTerminal(int ID);
  bool TraeTemplateRostro(int ID);
  void DecodeTemplateRostro();

  // True while a run works (the window then refuses to close).
  bool ocupada() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QSqlDatabase db() const;
  void estado(const QString& texto);
  void registra(const QString& mensaje);
  void apaga(bool apagado);
  void muestraUSB(bool usb);

  CTarkoEM* terminal_ = nullptr;  // the terminal being written
  bool corriendoUSB_ = false;
  bool errorTrasConectar_ = false;  // the last terminal was reached, and something failed there
};

// Registers the window with the launcher (menu "Propagar", option 43).
void RegistraPropagacionUsuarios();
