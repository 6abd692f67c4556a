#pragma once
// "Enrolando a …": one employee enrolled as a user of one network terminal.
// The window keeps its connection to the terminal (and the terminal's events:
// finger samples, enrolment results, cards) while the operator works on six
// pages: the user's data and card, his fingers, his face template, his
// personal and group access profile, and his photos. Everything is stored at
// once in his UsuariosTerminal row; the terminal is disabled only around each
// change and enabled again whatever happens.

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>
#include <array>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/Openers.h"
#include "terminals/HuellasTerminal.h"
#include "terminals/SeleccionarEstaciones.h"

class CTarkoEM;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace velora::terminals {
class FotosUsuario;
class ManosHuellas;
class PerfilAcceso;
class VistaFoto;
}  // namespace velora::terminals

class TfrmEnroll : public QDialog,
                   public velora::employees::EnrolmentWindow,
                   public velora::terminals::OpenerEstacion {
  Q_OBJECT
 public:
  explicit TfrmEnroll(QWidget* parent = nullptr);
  ~TfrmEnroll() override;

  // ---- state (kept while the window lives)
  int Estacion = 0;
  QString IP, Modelo, Serial, EngineVersion, ProductVersion;
  int CardFun = 0;
  int TarkoAlgoritmo = 0;
  double FirmwareVersion = 0;
  bool isIFace = false;
  bool isTFTMachine = false;
  bool isConnectedTerminal = false;
  QString Nombre;
  int ClaveDepartamento = 0;
  std::array<QString, 10> Template9, Template10;
  QString TemplateFace;
  bool GoodMuestra1 = false, GoodMuestra2 = false, GoodMuestra3 = false;
  int NumMuestra = 0;

  // ---- terminal line
  QLabel* lblEstacion;
  QLabel* lblModelo;
  QLabel* lblIP;
  QToolButton* btnSeleccionaEstaciones;
  QPushButton* btnConectar;
  QPushButton* btnDesconectar;
  QTabWidget* pcEnroll;
  QLabel* pnlMensaje;

  // ---- "Datos Terminal"
  QLabel* lblID;
  QLineEdit* edNombre;
  QLineEdit* edPassword;
  QCheckBox* cbMostrarPassword;
  QComboBox* cbRol;
  QLineEdit* edRFID;
  QToolButton* btnDeleteRFID;
  QCheckBox* cbLecturaRF;
  QPushButton* btnGuardar;
  QPushButton* btnEscribeDatosTerminal;
  QPushButton* btnLeeDatosTerminal;
  QPushButton* btnBorraDatosTerminal;
  velora::terminals::VistaFoto* imgFoto;

  // ---- "Huellas"
  QComboBox* cbDedo;
  velora::terminals::ManosHuellas* imgManos;
  QPushButton* btnIniciaEnroll;
  QPushButton* btnCancelar;
  QPushButton* btnSuprimirHuellaDB;
  QPushButton* btnSuprimirHuellaTerminal;
  QPlainTextEdit* mmDatosDispositivo;
  QPlainTextEdit* mmTemplate;

  // ---- "Rostro (Template)"
  QPlainTextEdit* mmInfoTemplateRostro;
  QPlainTextEdit* mmTemplateRostro;
  QPushButton* btnLeeRostroTerminal;
  QPushButton* btnEscribeRostroTrerminal;
  QPushButton* btnMostrarTemplateCompleto;
  QPushButton* btnSuprimeRostroTerminal;
  QPushButton* btnSuprimeRostroDB;

  // ---- "Perfil de Acceso Personal" (the widget) and "Perfil de Acceso por
  // Grupo" (perfil->paginaGrupo), "Foto"
  velora::terminals::PerfilAcceso* perfil;
  velora::terminals::FotosUsuario* fotos;

  // The employee record's hand-over (caption, name, key, department).
  void PreparaEnrolamiento(const velora::employees::DatosEnrolamiento& datos) override;
  // Loads the employee's row and saves it (run by the opener before showing).
  void FormShow();
  // The employee key shown in lblID; 0 when it is no number.
  int ID() const;
  // The terminal object of the current connection (null before the first).
  CTarkoEM* terminal() const;
  // What the connection learnt of the terminal.
  velora::terminals::TerminalConectada conectada() const;

  // ---- connection
  void LeeDefaultDeviceEnroll();
  void RegistraDefaultDeviceEnroll();
  void TraeEstacion(int AEstacion) override;
  void btnSeleccionaEstacionesClick();
  int TraePassword(int AEstacion);
  void btnConectarClick();
  void btnDesconectarClick();

  // ---- user data and card
  bool TraeID(int AID, bool* errorDeLectura = nullptr);
  void btnGuardarClick();
  bool EscribeDatosTerminal(bool EnableDevice);
  void btnEscribeDatosTerminalClick();
  void btnLeeDatosTerminalClick();
  void RefreshData(int AID, const QString& Name, const QString& Password, int Privilege);
  void CTarkoEMHIDNum(qint64 CardNumber);
  void btnDeleteRFIDClick();
  void btnBorraDatosTerminalClick();
  bool SuprimeUsarioTerminal(bool EnableDevice);
  void cbMostrarPasswordClick();

  // ---- fingers
  void btnIniciaEnrollClick();
  void CTarkoEMFingerFeature(int Score);
  void CTarkoEMEnrollFinger(int EnrollNumber, int FingerIndex, int ActionResult, int TemplateLength);
  void CTarkoEMEnrollFingerEx(const QString& EnrollNumber, int FingerIndex, int ActionResult, int TemplateLength);
  bool UpdateHuella(int AID, int Dedo, int Algoritmo);
  // False (logged) when the row's templates could not be read: the
  // window's texts are then empty and must not be written anywhere.
  bool TraeHuellas(int AID);
  void DecodeTemplateData();
  void ShapeColor(const QColor& AColor);
  void MarcaConTemplate();
  void MarcaEnrolando();
  void cbDedoClick();
  void Shape0MouseDown(int dedo);
  void btnCancelarClick();
  bool EscribeHuellasTerminal(bool EnableDevice);
  bool LeeHuellasTerminal(int AID);
  void btnSuprimirHuellaDBClick();
  bool SuprimeHuellaTerminal(bool EnableDevice);
  void btnSuprimirHuellaTerminalClick();
  // The finger a capture was started for; -1 when none is under way.
  int dedoEnCaptura() const { return dedoEnCaptura_; }

  // ---- face
  void DecodeTemplateRostro();
  void TraeTemplateRostro(int AID);
  bool LeeRostroTerminal(int AID);
  bool EscribeRostroTerminal(bool EnableDevice);
  void btnEscribeRostroTrerminalClick();
  bool SuprimeRostroTerminal(bool EnableDevice);
  void btnSuprimeRostroTerminalClick();
  void btnSuprimeRostroDBClick();

  // ---- access profile on the terminal
  bool EscribeZonasHorariasTerminal(bool EnableDevice);

 private:
  QSqlDatabase db() const;
  void mensaje(const QString& texto);
  void botonesTerminal(bool conectado);
  void desconectaEventos();
  void cierraConexion();
  // A step's own failure text, for the compound actions (empty: none).
  void falla(const QString& texto);
  void terminaCaptura(int dedo, bool exito);
  void finDeEnrolamiento(int ActionResult, bool tft);
  // What "Leer de la Terminal" read and what it did not.
  QString resumenLectura(bool huellas, bool rostro) const;

  std::unique_ptr<CTarkoEM> terminal_;
  QList<QMetaObject::Connection> eventos_;
  int dedoEnCaptura_ = -1;
  QString falloPaso_;
};

namespace velora::terminals {

// The right of the terminal-user windows (option 43), with its denial shown.
// Every opener of an enrolment window checks it itself, whoever asks for
// the window; without a logged-in user there is no right.
bool AccesoEnrolamiento();

// An enrolment window for a hand-over: the right, then the request's
// pre-fill, loading the employee's row, the modal run; the window is freed
// after. -1 when the right is denied (nothing was opened).
template <class Ventana>
int AbreEnrolamiento(const velora::ui::HandOffRequest& request) {
  if (!AccesoEnrolamiento()) return -1;
  auto ventana = std::make_unique<Ventana>(request.opener ? request.opener->window() : nullptr);
  if (request.prefill) request.prefill(*ventana);
  ventana->FormShow();
  return velora::ui::execDialog(*ventana);
}

}  // namespace velora::terminals

// Registers the window by class name for the employee record's hand-over:
// the opener checks the right, creates it, runs the request's pre-fill,
// loads and saves the employee's row, shows it modally and frees it.
void RegistraEnrolamiento();
