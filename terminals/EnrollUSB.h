#pragma once
// "Enrolando a …" with the desktop USB fingerprint reader: one employee's
// fingers are enrolled at the PC. Each finger takes three samples; the
// reader then hands over its template for both terminal algorithms. A
// finger already enrolled for anyone else (or as another finger of the same
// employee) is refused; an accepted one is stored with its three sample
// pictures in the employee's UsuariosTerminal row, from where the
// propagation window takes it to the terminals. The other pages edit the
// employee's access profile and photos, stored at once as well.

#include <QColor>
#include <QDialog>
#include <QSqlDatabase>
#include <array>
#include <memory>

#include "platform/Openers.h"
#include "terminals/HuellasUSB.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TarkoFPEngX;

namespace velora::terminals {
class FotosUsuario;
class ManosHuellas;
class PerfilAcceso;
class VistaFoto;
}  // namespace velora::terminals

class TfrmEnrollUSB : public QDialog, public velora::employees::EnrolmentWindow {
  Q_OBJECT
 public:
  explicit TfrmEnrollUSB(QWidget* parent = nullptr);
  ~TfrmEnrollUSB() override;

  // ---- state
  std::array<QString, 10> Template9, Template10;
  bool isConnectedUSB = false;
  bool isEnrollingUSB = false;
  velora::terminals::ListaEmpleados FEmpleados;
  QString Modelo, ProductVersion, Serial, EngineVersion;

  // ---- left panel
  QLabel* lblID;
  QLabel* lblNombre;
  velora::terminals::VistaFoto* imgFoto;

  // ---- "Huellas"
  QTabWidget* pcEnroll;
  QComboBox* cbDedo;
  velora::terminals::ManosHuellas* imgManos;
  std::array<QToolButton*, 3> imgHuella;  // imgHuella1..3: first, second, third sample
  velora::terminals::VistaFoto* imgBigHuella;
  QPlainTextEdit* mmDatosDispositivo;
  QPlainTextEdit* mmTemplate;
  QLabel* lblSerial;
  QLabel* lblModelo;
  QToolButton* btnConectar;
  QToolButton* btnDesconectar;
  QPushButton* btnIniciaEnroll;
  QPushButton* btnCancelar;
  QToolButton* btnSuprimirHuellaDB;
  QLabel* pnlMensaje;

  // ---- "Perfil de Acceso Personal", "Perfil de Acceso por Grupo", "Foto"
  velora::terminals::PerfilAcceso* perfil;
  velora::terminals::FotosUsuario* fotos;

  // The reader this window hosts.
  TarkoFPEngX* TarkoFPEngX1;

  // The employee record's hand-over (caption, key, name).
  void PreparaEnrolamiento(const velora::employees::DatosEnrolamiento& datos) override;
  // Loads the employee's row (run by the opener before showing).
  void FormShow();
  // The employee key shown in lblID; 0 when it is no number.
  int ID() const;
  // The sample pictures of the enrolment under way (JPEG bytes as the
  // reader gave them; empty where no sample came yet).
  const std::array<QByteArray, 3>& muestras() const { return muestras_; }

  // ---- reader
  bool ConnectLector();
  void btnDesconectarClick();
  void btnIniciaEnrollClick();
  void TarkoFPEngXFeatureInfo(int AQuality);
  void TarkoFPEngXImageReceived(bool& AImageValid);
  void TarkoFPEngXEnroll(bool ActionResult);
  void ClearEnroll();

  // ---- fingers
  void TraeID(int AID);
  void TraeHuellas(int AID);
  void TraeFotoHuella(int AID, int Dedo);
  // Reads the list anew; false (the list empty, the status saying so where
  // the table gave rows) when it was not read whole.
  bool LeeTemplates();
  bool ExisteHuella(int AID, int Dedo, const QString& ATemplate);
  bool UpdateHuella(int AID, int Dedo, int Algoritmo);
  bool UpdateFotoHuella(int AID, int Dedo);
  bool SuprimeHuella(int AID, int Dedo);
  void MuestraTemplate();
  void ShapeColor(const QColor& AColor);
  void MarcaConTemplate();
  void MarcaEnrolando();
  void cbDedoClick();
  void Shape0MouseDown(int dedo);
  void imgHuellaClick(int n);
  void btnSuprimirHuellaDBClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QSqlDatabase db() const;
  void mensaje(const QString& texto);
  void botonesLector(bool conectado);
  void muestraMuestra(int n);  // sample box n (0-2) from muestras_
  void limpiaMuestras();
  void libera();

  std::array<QByteArray, 3> muestras_;
  bool ocupado_ = false;  // a duplicate test or a list read is running
  // The last connect read every stored template: only then does the
  // duplicate test mean anything, and only then is a finger enrolled.
  bool listaCompleta_ = false;
};

// Registers the window by class name for the employee record's hand-over:
// the opener creates it, runs the request's pre-fill, loads the employee's
// row, shows it modally and frees it.
void RegistraEnrolamientoUSB();
