/*
 * Enrols one employee's fingers through a USB reader, next to pages for his access profile and
 * photos. Connecting starts the engine and loads the stored templates into FEmpleados; a finished
 * enrolment is refused unless that load was complete. The reader's events then drive the work:
 * sample images collect in muestras_, and the final event tests the new templates against the
 * list, writes them with the images and adds what was saved to the list. The finger is taken from
 * cbDedo at each step, and Template9 and Template10 hold the employee's texts between reading,
 * showing and saving.
 */
#include "terminals/EnrollUSB.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "TarkoFPEngX.h"
#include "core/MainVelora.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "terminals/EnrolDatos.h"
#include "terminals/Enroll.h"
#include "terminals/FotosUsuario.h"
#include "terminals/ManosHuellas.h"
#include "terminals/PerfilAcceso.h"
#include "terminals/Terminales.h"
#include "terminals/TextoBiometrico.h"

using namespace velora::terminals;

namespace {

// Serves as the first window title, as the caption of messages and as the option name given to the
// access profile.
const QString kEnrollUSB = QStringLiteral("EnrollUSB");
const QString kCrLf = QStringLiteral("\r\n");
constexpr QSize kMuestra(96, 120);
// An enrolment refused because the last connect did not read every stored template.
const QString kSinLista =
    QStringLiteral("No se leyeron todos los templates de la DB: conecte de nuevo el lector para enrolar");

void informa(const QString& texto, QWidget* ventana) {
  velora::ui::messageBox(texto, kEnrollUSB, velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton,
                         ventana);
}

// No is the default button and anything but Yes counts as a refusal, so closing the box never
// confirms an overwrite or a deletion.
bool pregunta(const QString& texto, const QString& caption, QWidget* ventana) {
  return velora::ui::messageBox(texto, caption, velora::ui::Icon::Question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No, ventana) == QMessageBox::Yes;
}

// The caller picks the value for text that is no int: " 42 " gives 42, while an empty text, "12a"
// or a number too large for an int gives siNo.
int entero(const QString& texto, int siNo) {
  bool ok = false;
  const int n = texto.trimmed().toInt(&ok);
  return ok ? n : siNo;
}

// Called only for a non-zero start code; codes other than 1 to 3 share the general connection
// failure.
QString textoInicio(int codigo) {
  switch (codigo) {
    case 1:
      return QStringLiteral("El driver no pudo se cargado");
    case 2:
      return QStringLiteral("El sensor no ha sido conectado");
    case 3:
      return QStringLiteral("El identificador del dispositivo es equivocaco");
    default:
      return QStringLiteral("La conexión con el sensor fallo");
  }
}

// Blank text becomes "?", so the origin data stored with a template has no empty part; other text
// comes back as it was, spaces included.
QString oInterrogacion(const QString& texto) { return texto.trimmed().isEmpty() ? QStringLiteral("?") : texto; }

QPlainTextEdit* memo(const char* nombre, QWidget* padre) {
  auto* m = new QPlainTextEdit(padre);
  m->setObjectName(QLatin1String(nombre));
  m->setReadOnly(true);
  m->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return m;
}

// The hint is both the button's text and its tooltip, so a caller can switch the button to icon
// only, as btnSuprimirHuellaDB does, and the explanation stays reachable.
QToolButton* botonImagen(const char* nombre, QStyle::StandardPixmap icono, const QString& pista, QWidget* padre) {
  auto* b = new QToolButton(padre);
  b->setObjectName(QLatin1String(nombre));
  b->setIcon(padre->style()->standardIcon(icono));
  b->setText(pista);
  b->setToolTip(pista);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return b;
}

}  // namespace

// Builds and wires the window without loading an employee: the key arrives later through
// PreparaEnrolamiento, and FormShow then reads his row.
TfrmEnrollUSB::TfrmEnrollUSB(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmEnrollUSB"));
  setWindowTitle(kEnrollUSB);
  resize(980, 660);

  TarkoFPEngX1 = new TarkoFPEngX(this);
  TarkoFPEngX1->setObjectName(QStringLiteral("TarkoFPEngX1"));

  // Left panel: the active photo, the key and the name.
  imgFoto = new VistaFoto(this);
  imgFoto->setObjectName(QStringLiteral("imgFoto"));
  imgFoto->autoSize = false;
  imgFoto->setFixedSize(150, 180);
  lblID = new QLabel(this);
  lblID->setObjectName(QStringLiteral("lblID"));
  lblNombre = new QLabel(this);
  lblNombre->setObjectName(QStringLiteral("lblNombre"));
  lblNombre->setWordWrap(true);
  lblNombre->setFixedWidth(150);
  auto* izquierda = new QVBoxLayout;
  izquierda->addWidget(imgFoto);
  izquierda->addWidget(new QLabel(QStringLiteral("ID:"), this));
  izquierda->addWidget(lblID);
  izquierda->addWidget(new QLabel(QStringLiteral("Nombre:"), this));
  izquierda->addWidget(lblNombre);
  izquierda->addStretch();

  pcEnroll = new QTabWidget(this);
  pcEnroll->setObjectName(QStringLiteral("pcEnroll"));

  // "Huellas".
  auto* huellas = new QWidget;
  cbDedo = new QComboBox(huellas);
  cbDedo->setObjectName(QStringLiteral("cbDedo"));
  // Items are added in finger order, so the combo's index is the finger number 0 to 9 and is used
  // directly as index into Template9 and Template10.
  for (int d = 0; d < 10; ++d) cbDedo->addItem(NombreDedo(d));
  cbDedo->setCurrentIndex(1);
  imgManos = new ManosHuellas(huellas);
  imgManos->setObjectName(QStringLiteral("imgManos"));
  btnConectar = botonImagen("btnConectar", QStyle::SP_DialogApplyButton, QStringLiteral("Conectar al Lector USB"), huellas);
  btnDesconectar =
      botonImagen("btnDesconectar", QStyle::SP_DialogCancelButton, QStringLiteral("Desconectar del Lector USB"), huellas);
  btnIniciaEnroll = new QPushButton(QStringLiteral("Iniciar enroll"), huellas);
  btnIniciaEnroll->setObjectName(QStringLiteral("btnIniciaEnroll"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), huellas);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Push buttons in a QDialog are auto-default; without this, Enter pressed elsewhere in the
  // window could start or cancel an enrolment.
  for (QPushButton* b : {btnIniciaEnroll, btnCancelar}) b->setAutoDefault(false);
  btnSuprimirHuellaDB = botonImagen("btnSuprimirHuellaDB", QStyle::SP_TrashIcon,
                                    QStringLiteral("Suprime el Template de huella seleccionada de la DB"), huellas);
  btnSuprimirHuellaDB->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Object names count from 1 and the array from 0: imgHuella1 is imgHuella[0].
  for (size_t i = 0; i < 3; ++i) {
    auto* caja = new QToolButton(huellas);
    caja->setObjectName(QStringLiteral("imgHuella%1").arg(i + 1));
    // The button is 6 pixels larger each way than its icon, 102 by 126 around 96 by 120, which
    // leaves room for the frame.
    caja->setFixedSize(kMuestra + QSize(6, 6));
    caja->setIconSize(kMuestra);
    caja->setToolTip(QStringLiteral("Muestra %1").arg(i + 1));
    imgHuella[i] = caja;
  }
  imgBigHuella = new VistaFoto(huellas);
  imgBigHuella->setObjectName(QStringLiteral("imgBigHuella"));
  imgBigHuella->autoSize = false;
  imgBigHuella->setFixedSize(160, 200);
  lblSerial = new QLabel(huellas);
  lblSerial->setObjectName(QStringLiteral("lblSerial"));
  lblModelo = new QLabel(huellas);
  lblModelo->setObjectName(QStringLiteral("lblModelo"));
  mmDatosDispositivo = memo("mmDatosDispositivo", huellas);
  mmTemplate = memo("mmTemplate", huellas);

  auto* lector = new QHBoxLayout;
  lector->addWidget(btnConectar);
  lector->addWidget(btnDesconectar);
  lector->addStretch();
  auto* datosLector = new QFormLayout;
  datosLector->addRow(QStringLiteral("Serial:"), lblSerial);
  datosLector->addRow(QStringLiteral("Modelo:"), lblModelo);
  lector->addLayout(datosLector);

  auto* etDedo = new QLabel(QStringLiteral("&Dedo:"), huellas);
  etDedo->setBuddy(cbDedo);
  auto* filaDedo = new QHBoxLayout;
  filaDedo->addWidget(etDedo);
  filaDedo->addWidget(cbDedo, 1);
  filaDedo->addWidget(btnSuprimirHuellaDB);
  auto* botones = new QHBoxLayout;
  botones->addWidget(btnIniciaEnroll);
  botones->addWidget(btnCancelar);
  botones->addStretch();
  auto* manos = new QVBoxLayout;
  manos->addLayout(filaDedo);
  manos->addWidget(imgManos, 1);
  manos->addLayout(botones);

  auto* cajas = new QHBoxLayout;
  for (QToolButton* c : imgHuella) cajas->addWidget(c);
  auto* imagenes = new QVBoxLayout;
  imagenes->addLayout(cajas);
  imagenes->addWidget(imgBigHuella, 0, Qt::AlignHCenter);
  imagenes->addStretch();

  auto* arriba = new QHBoxLayout;
  arriba->addLayout(manos, 1);
  arriba->addLayout(imagenes);
  auto* memos = new QGridLayout;
  memos->addWidget(new QLabel(QStringLiteral("Info:"), huellas), 0, 0);
  memos->addWidget(new QLabel(QStringLiteral("Template:"), huellas), 0, 1);
  memos->addWidget(mmDatosDispositivo, 1, 0);
  memos->addWidget(mmTemplate, 1, 1);
  memos->setColumnStretch(0, 2);
  memos->setColumnStretch(1, 3);
  auto* capaHuellas = new QVBoxLayout(huellas);
  capaHuellas->addLayout(lector);
  capaHuellas->addLayout(arriba, 3);
  capaHuellas->addLayout(memos, 2);
  pcEnroll->addTab(huellas, QStringLiteral("Huellas"));

  // Access profile and photos.
  ContextosPerfil contextos;
  contextos.opcion = kEnrollUSB;
  // The page receives functions instead of values, so it asks for the connection and the key when
  // it needs them; at this point lblID is still empty.
  perfil = new PerfilAcceso([this] { return db(); }, [this] { return ID(); }, contextos);
  perfil->setObjectName(QStringLiteral("perfil"));
  pcEnroll->addTab(perfil, QStringLiteral("Perfil de Acceso Personal"));
  pcEnroll->addTab(perfil->paginaGrupo, QStringLiteral("Perfil de Acceso por Grupo"));
  fotos = new FotosUsuario([this] { return db(); }, [this] { return ID(); }, ContextosFotos{});
  fotos->setObjectName(QStringLiteral("fotos"));
  fotos->setEspejo(imgFoto);
  pcEnroll->addTab(fotos, QStringLiteral("Foto"));

  pnlMensaje = new QLabel(this);
  pnlMensaje->setObjectName(QStringLiteral("pnlMensaje"));
  pnlMensaje->setFrameShape(QFrame::StyledPanel);
  pnlMensaje->setMinimumHeight(24);

  auto* centro = new QHBoxLayout;
  centro->addLayout(izquierda);
  centro->addWidget(pcEnroll, 1);
  auto* capa = new QVBoxLayout(this);
  capa->addLayout(centro, 1);
  capa->addWidget(pnlMensaje);

  connect(btnConectar, &QToolButton::clicked, this, [this] { ConnectLector(); });
  connect(btnDesconectar, &QToolButton::clicked, this, &TfrmEnrollUSB::btnDesconectarClick);
  connect(btnIniciaEnroll, &QPushButton::clicked, this, &TfrmEnrollUSB::btnIniciaEnrollClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmEnrollUSB::ClearEnroll);
  connect(btnSuprimirHuellaDB, &QToolButton::clicked, this, &TfrmEnrollUSB::btnSuprimirHuellaDBClick);
  // activated fires only when the user picks an item, so the setCurrentIndex call in
  // Shape0MouseDown does not run cbDedoClick and repaint the hands.
  connect(cbDedo, &QComboBox::activated, this, [this] { cbDedoClick(); });
  connect(imgManos, &ManosHuellas::dedoPulsado, this, &TfrmEnrollUSB::Shape0MouseDown);
  for (int i = 0; i < 3; ++i) connect(imgHuella[size_t(i)], &QToolButton::clicked, this, [this, i] { imgHuellaClick(i); });
  connect(TarkoFPEngX1, &TarkoFPEngX::OnFeatureInfo, this, &TfrmEnrollUSB::TarkoFPEngXFeatureInfo);
  connect(TarkoFPEngX1, &TarkoFPEngX::OnImageReceived, this, &TfrmEnrollUSB::TarkoFPEngXImageReceived);
  // The template carried by the event is ignored; TarkoFPEngXEnroll asks the engine for the text
  // in both formats instead.
  connect(TarkoFPEngX1, &TarkoFPEngX::OnEnroll, this,
          [this](bool ActionResult, const QVariant&) { TarkoFPEngXEnroll(ActionResult); });

  // Start state.
  lblID->clear();
  lblSerial->clear();
  lblModelo->clear();
  perfil->ClearZH();
  perfil->NumZH = 1;
  // The main window pointer may be null, and the dialog is then built without asking for a
  // connection.
  if (frmMainVelora) frmMainVelora->ConnectDB();
  // Needs the three sample buttons and the large view to exist already, as it draws the empty
  // picture into each of them.
  limpiaMuestras();
  botonesLector(false);
  pcEnroll->setCurrentIndex(0);
}

// The engine still exists here: it is a child of the dialog, and Qt deletes children in the base
// destructor, after this body has run.
TfrmEnrollUSB::~TfrmEnrollUSB() { libera(); }

// Ends the engine only while a connection is open and lowers the flag, so the engine is not ended
// a second time after btnDesconectarClick.
void TfrmEnrollUSB::libera() {
  if (isConnectedUSB) TarkoFPEngX1->EndEngine();
  isConnectedUSB = false;
  FEmpleados.clear();
}

QSqlDatabase TfrmEnrollUSB::db() const { return ConexionPrincipal(); }

void TfrmEnrollUSB::mensaje(const QString& texto) { pnlMensaje->setText(texto); }

// The label is where this window keeps the key. 0 stands for an empty or unreadable one, and
// loading and saving go ahead only for keys above 0.
int TfrmEnrollUSB::ID() const { return entero(lblID->text(), 0); }

void TfrmEnrollUSB::closeEvent(QCloseEvent* event) {
  // The template list or a duplicate test is still running on this window.
  if (ocupado_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape calls reject() directly, without a close event, so the same hold has to be repeated here.
void TfrmEnrollUSB::reject() {
  if (!ocupado_) QDialog::reject();
}

// Only fills in the texts. It must run before FormShow, which takes the employee's key from lblID.
void TfrmEnrollUSB::PreparaEnrolamiento(const velora::employees::DatosEnrolamiento& datos) {
  setWindowTitle(datos.Caption);
  lblID->setText(datos.lblID);
  lblNombre->setText(datos.lblNombre);
}

// An unreadable key is looked up as -1 here, not as the 0 that ID() returns; when no row is found,
// TraeID leaves the window as it is.
void TfrmEnrollUSB::FormShow() { TraeID(entero(lblID->text(), -1)); }

// Only starting and cancelling depend on the reader. Browsing and deleting stored fingers need
// just the database, so those controls stay enabled.
void TfrmEnrollUSB::botonesLector(bool conectado) {
  btnIniciaEnroll->setEnabled(conectado);
  btnCancelar->setEnabled(conectado);
}

// ---------------------------------------------------------------------- reader

bool TfrmEnrollUSB::ConnectLector() {
  // The notice does not stop the connect: the sequence runs again, which also reloads the template
  // list, as kSinLista asks after an incomplete read.
  if (isConnectedUSB) informa(QStringLiteral("Ya se ha conectado al dispositivo"), this);
  isConnectedUSB = false;
  const int codigo = TarkoFPEngX1->InitEngine();
  if (codigo != 0) {
    mensaje(textoInicio(codigo));
    botonesLector(false);
    return false;
  }
  TarkoFPEngX1->CreateFPCacheDBEx();
  Serial = TarkoFPEngX1->SensorSN();
  isConnectedUSB = true;
  Modelo = TarkoFPEngX1->ProduceName();
  ProductVersion = QStringLiteral("USB");
  EngineVersion = TarkoFPEngX1->FPEngineVersion();
  mensaje(QStringLiteral("Conectado al dispositivo USB"));
  // These three go into the origin data of each saved template, with "?" for a blank answer. The
  // labels below ask the engine again and show its answer unchanged.
  Serial = oInterrogacion(Serial);
  Modelo = oInterrogacion(Modelo);
  EngineVersion = oInterrogacion(EngineVersion);
  lblSerial->setText(TarkoFPEngX1->SensorSN());
  lblModelo->setText(TarkoFPEngX1->ProduceName());
  // The result does not affect the connection: after an incomplete read the reader stays
  // connected, but listaCompleta_ makes the enrolment steps refuse. On a first connect the buttons
  // are enabled only once the list is in.
  LeeTemplates();
  botonesLector(true);
  return true;
}

void TfrmEnrollUSB::btnDesconectarClick() {
  if (!isConnectedUSB) return;
  lblSerial->clear();
  lblModelo->clear();
  mensaje(QStringLiteral("Desconectado del dispositivo"));
  botonesLector(false);
  isConnectedUSB = false;
  TarkoFPEngX1->EndEngine();
}

void TfrmEnrollUSB::btnIniciaEnrollClick() {
  if (!isConnectedUSB && !pregunta(QStringLiteral("No se ha conectado al dispositivo"), kEnrollUSB, this)) return;
  const size_t f = size_t(cbDedo->currentIndex());
  // A template in either format is enough to ask: a finger with only a format 10 text still counts
  // as registered.
  const bool hay = !Template9[f].trimmed().isEmpty() || !Template10[f].trimmed().isEmpty();
  if (hay && !pregunta(QStringLiteral("Ya hay un registro para este dedo") + kCrLf +
                           QStringLiteral("El template se perderá") + kCrLf +
                           QStringLiteral("¿Desea recapturar la huella?"),
                       kEnrollUSB, this))
    return;
  // Tested before the capture begins, so the operator does not give three samples that
  // TarkoFPEngXEnroll would refuse at the end.
  if (isConnectedUSB && !listaCompleta_) {
    mensaje(kSinLista);
    return;
  }
  TarkoFPEngX1->BeginEnroll();
  // Drops the images of the finger shown before; otherwise they could be stored with the new
  // template if a sample brought no image.
  limpiaMuestras();
  // Until this is set, TarkoFPEngXImageReceived ignores the images that arrive.
  isEnrollingUSB = true;
  MarcaEnrolando();
  mensaje(QStringLiteral("Coloque el dedo sobre el sensor..."));
}

// Runs for each reading. Quality 0 is a good one and is only reported during a registration; any
// other value shows its reason and cancels the whole capture, so the operator has to start again
// from the first sample.
void TfrmEnrollUSB::TarkoFPEngXFeatureInfo(int AQuality) {
  mensaje(QString());
  if (TarkoFPEngX1->IsRegister() && AQuality == 0) {
    // The index counts down: 3 while the first sample is reported, 2 for the second, 1 for the
    // last.
    switch (TarkoFPEngX1->EnrollIndex()) {
      case 3:
        mensaje(QStringLiteral("Primera muestra adquirida..."));
        break;
      case 2:
        mensaje(QStringLiteral("Segunda muestra adquirida..."));
        break;
      case 1:
        mensaje(QStringLiteral("Tercera y última muestra adquirida..."));
        break;
      default:
        mensaje(QStringLiteral("Error en el evento de enrolamiento"));
    }
  }
  if (AQuality == 0) return;
  mensaje(AQuality == 1   ? QStringLiteral("Calidad insuficiente, intente nuevamente")
          : AQuality == 2 ? QStringLiteral("No se pudo obtener información, intente nuevamente")
                          : QStringLiteral("Error en la muestra, intente nuevamente"));
  // The reason is kept aside and put back, so it stays in view whatever the cancelling writes to
  // the panel.
  const QString texto = pnlMensaje->text();
  ClearEnroll();
  mensaje(texto);
}

void TfrmEnrollUSB::TarkoFPEngXImageReceived(bool& AImageValid) {
  if (!AImageValid || !isEnrollingUSB) return;
  const int n = TarkoFPEngX1->EnrollIndex();
  // Other indexes have no box. The countdown is turned into a position by 3 - n: index 3 fills box
  // 0, 2 fills box 1 and 1 fills box 2.
  if (n < 1 || n > 3) return;
  // The reader's own JPEG bytes: shown now and stored unchanged.
  const int caja = 3 - n;
  muestras_[size_t(caja)] = TarkoFPEngX1->ImagenMuestra();
  muestraMuestra(caja);
  imgHuellaClick(caja);
}

// Ends a capture. The order matters: refuse without a key or a complete list, test for duplicates,
// and only then replace the texts in memory and write.
void TfrmEnrollUSB::TarkoFPEngXEnroll(bool ActionResult) {
  const int id = ID();
  const int f = cbDedo->currentIndex();
  if (!ActionResult) {
    mensaje(QStringLiteral("Error al enrolar el ") + NombreDedo(f) + QStringLiteral(" del empleado ") +
            QString::number(id) + QStringLiteral(" enrolado"));
    return;
  }
  const QString t9 = TarkoFPEngX1->GetTemplateAsStringEx(QStringLiteral("9"));
  const QString t10 = TarkoFPEngX1->GetTemplateAsStringEx(QStringLiteral("10"));
  if (id <= 0) return;
  // Asked again because the answer can change after the start: a reconnect during the capture
  // reloads the list.
  if (!listaCompleta_) {
    mensaje(kSinLista);
    return;
  }
  // A match in one format is enough to refuse, and the second search is skipped when the first
  // finds one. Nothing has been changed in memory or in the database yet.
  if (ExisteHuella(id, f, t9) || ExisteHuella(id, f, t10)) {
    informa(QStringLiteral("La huella ya ha sido registrada"), this);
    return;
  }
  // Must come before the writes: UpdateHuella takes its text from these arrays, not from an
  // argument.
  Template9[size_t(f)] = t9;
  Template10[size_t(f)] = t10;
  // The three writes do not depend on each other. If format 9 is saved and format 10 fails, the
  // images are still tried, only t9 joins FEmpleados, and the message reports an error.
  const bool guardado9 = UpdateHuella(id, f, 9);
  const bool guardado10 = UpdateHuella(id, f, 10);
  const bool fotosGuardadas = UpdateFotoHuella(id, f);
  // Only what reached the database takes part in later duplicate tests.
  if (guardado9) FEmpleados.push_back({id, t9, f});
  if (guardado10) FEmpleados.push_back({id, t10, f});
  if (guardado9 && guardado10 && fotosGuardadas)
    mensaje(NombreDedo(f) + QStringLiteral(" del empleado ") + QString::number(id) + QStringLiteral(" enrolado"));
  else
    mensaje(QStringLiteral("Error al guardar el template en la DB"));
}

// Lowers the flag first, so an image arriving during the cancel is ignored. Templates are then
// read back from the database, which replaces whatever is in memory; the sample boxes keep their
// pictures until the next start or finger click.
void TfrmEnrollUSB::ClearEnroll() {
  isEnrollingUSB = false;
  TarkoFPEngX1->CancelEnroll();
  const int id = ID();
  if (id > 0) {
    ShapeColor(ColorNeutro());
    TraeHuellas(id);
    MuestraTemplate();
    MarcaConTemplate();
  }
}

// --------------------------------------------------------------------- fingers

void TfrmEnrollUSB::TraeID(int AID) {
  DatosUsuarioTerminal d;
  // Both a missing row and a failed read stop here, before the label, the profile or the fingers
  // are touched.
  if (TraeUsuarioTerminal(db(), AID, &d) != Lectura::Hallado) return;
  lblID->setText(QString::number(AID));
  perfil->ClearZH();
  // NumZH selects the zone that TraeZH fills, so it is set first. Zones count from 1 and the array
  // from 0: zone 1 takes zonas[0].
  for (int n = 1; n <= 3; ++n) {
    perfil->NumZH = n;
    perfil->TraeZH(d.zonas[size_t(n - 1)]);
  }
  perfil->TraeGrupo(d.grupo);
  // Sample images are not loaded here; they appear when a finger is clicked on the hands.
  if (AID > 0) {
    fotos->TraeFoto(AID);
    ShapeColor(ColorNeutro());
    TraeHuellas(AID);
    MuestraTemplate();
    MarcaConTemplate();
  }
}

// Empties both arrays before reading, so a failed read leaves no templates instead of another
// read's. The qualified call is needed because this method hides the free function of the same
// name.
void TfrmEnrollUSB::TraeHuellas(int AID) {
  Template9 = {};
  Template10 = {};
  TextosHuellas t;
  if (!velora::terminals::TraeHuellas(db(), AID, &t)) return;
  Template9 = t.t9;
  Template10 = t.t10;
}

// Reads into a local array, so after a failure the boxes stay empty. The first sample is enlarged
// only when it has bytes.
void TfrmEnrollUSB::TraeFotoHuella(int AID, int Dedo) {
  limpiaMuestras();
  std::array<QByteArray, 3> jpeg;
  if (!velora::terminals::TraeFotoHuella(db(), AID, Dedo, &jpeg)) return;
  muestras_ = jpeg;
  for (int i = 0; i < 3; ++i) muestraMuestra(i);
  if (!muestras_[0].isEmpty()) imgHuellaClick(0);
}

bool TfrmEnrollUSB::LeeTemplates() {
  // Set before reading because the progress callback runs the event loop: ocupado_ keeps the
  // window open meanwhile, and listaCompleta_ stays false until the summary says the read was
  // complete.
  ocupado_ = true;
  listaCompleta_ = false;
  const ResumenTemplates r = velora::terminals::LeeTemplates(db(), FEmpleados, [this](int filas) {
    mensaje(QStringLiteral("Leyendo registro ") + QString::number(filas));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  ocupado_ = false;
  // When the list could not be opened, the text already on the panel is left standing.
  if (r.estado != ResumenTemplates::Estado::NoAbierta) mensaje(r.texto());
  listaCompleta_ = r.completa();
  return listaCompleta_;
}

// The free function walks the list and the engine does the comparing, through the callback. Events
// are processed in between without user input, so ocupado_ keeps the window from closing until the
// search ends.
bool TfrmEnrollUSB::ExisteHuella(int AID, int Dedo, const QString& ATemplate) {
  ocupado_ = true;
  QString estado;
  mensaje(QStringLiteral("No encontrado"));
  const bool existe = velora::terminals::ExisteHuella(
      FEmpleados, AID, Dedo, ATemplate,
      [this](const QString& registrada, const QString& verificada) {
        // The engine works on a copy, so the entry in FEmpleados stays as it was read; the change
        // flag is discarded.
        QString r = registrada;
        bool cambio = false;
        return TarkoFPEngX1->VerFingerFromStr(r, verificada, false, cambio);
      },
      &estado, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  ocupado_ = false;
  mensaje(estado);
  return existe;
}

// Saves what Template9 or Template10 holds for the finger, joined with the reader's origin data. A
// finger outside 0 to 9 is refused before it is used as an index.
bool TfrmEnrollUSB::UpdateHuella(int AID, int Dedo, int Algoritmo) {
  if (Dedo < 0 || Dedo > 9) return false;
  // Only 10 selects Template10; any other value takes Template9.
  const QString& plantilla = (Algoritmo == 10 ? Template10 : Template9)[size_t(Dedo)];
  const OrigenTemplate origen = OrigenLectorEscritorio(Modelo, Serial, EngineVersion);
  return UpdateHuellaUSB(db(), AID, Dedo, Algoritmo, TextoTemplate(origen, plantilla));
}

bool TfrmEnrollUSB::UpdateFotoHuella(int AID, int Dedo) {
  return velora::terminals::UpdateFotoHuella(db(), AID, Dedo, muestras_);
}

bool TfrmEnrollUSB::SuprimeHuella(int AID, int Dedo) { return SuprimeHuellaUSB(db(), AID, Dedo); }

// Shows the templates in memory, not the database, so callers run TraeHuellas first. With no
// finger selected both boxes stay blank.
void TfrmEnrollUSB::MuestraTemplate() {
  mmDatosDispositivo->clear();
  mmTemplate->clear();
  const int f = cbDedo->currentIndex();
  if (f < 0) return;
  const DetalleHuella d = DetalleHuellas(Template9[size_t(f)], Template10[size_t(f)]);
  mmDatosDispositivo->setPlainText(d.info);
  mmTemplate->setPlainText(d.plantilla);
}

void TfrmEnrollUSB::ShapeColor(const QColor& AColor) { imgManos->pintaTodos(AColor); }

// Only adds colour to fingers with a template in either format and never resets the others, so
// callers paint all of them neutral first.
void TfrmEnrollUSB::MarcaConTemplate() {
  for (int f = 0; f < 10; ++f)
    if (!Template9[size_t(f)].trimmed().isEmpty() || !Template10[size_t(f)].trimmed().isEmpty())
      imgManos->pinta(f, ColorConHuella());
}

void TfrmEnrollUSB::MarcaEnrolando() { imgManos->pinta(cbDedo->currentIndex(), ColorEnrolando()); }

void TfrmEnrollUSB::cbDedoClick() {
  ShapeColor(ColorNeutro());
  imgManos->pinta(cbDedo->currentIndex(), ColorConHuella());
}

// The combo is set before MuestraTemplate, which reads the finger from it. With a valid key the
// row is read again, and the mark painted first gives way to the colours of the stored templates.
void TfrmEnrollUSB::Shape0MouseDown(int dedo) {
  ShapeColor(ColorNeutro());
  imgManos->pinta(dedo, ColorConHuella());
  cbDedo->setCurrentIndex(dedo);
  const int id = ID();
  if (id > 0) {
    ShapeColor(ColorNeutro());
    TraeHuellas(id);
    MuestraTemplate();
    MarcaConTemplate();
    TraeFotoHuella(id, dedo);
  }
}

// Also called from code, to enlarge a sample that has just arrived or been loaded. n must be 0 to
// 2; an empty slot shows the placeholder picture.
void TfrmEnrollUSB::imgHuellaClick(int n) {
  const QByteArray& jpeg = muestras_[size_t(n)];
  imgBigHuella->setImage(jpeg.isEmpty() ? FotoVacia() : QImage::fromData(jpeg));
}

void TfrmEnrollUSB::btnSuprimirHuellaDBClick() {
  const int f = cbDedo->currentIndex();
  if (!pregunta(QStringLiteral("¿Desea suprimir el Template de Huella del ") + NombreDedo(f) +
                    QStringLiteral(" de la DB?"),
                QStringLiteral("Velora Server"), this))
    return;
  const int id = ID();
  // 0 means that the label holds no usable key, and nothing is deleted then.
  if (id != 0) SuprimeHuella(id, f);
}

// Falls back to the placeholder both for an empty slot and for bytes that do not decode. The
// picture keeps its proportions inside 96 by 120: one of 300 by 400 is drawn at 90 by 120.
void TfrmEnrollUSB::muestraMuestra(int n) {
  const QByteArray& jpeg = muestras_[size_t(n)];
  const QImage imagen = jpeg.isEmpty() ? QImage() : QImage::fromData(jpeg);
  const QImage vista = imagen.isNull() ? FotoVacia() : imagen;
  imgHuella[size_t(n)]->setIcon(QPixmap::fromImage(vista.scaled(kMuestra, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmEnrollUSB::limpiaMuestras() {
  // The bytes go first, because muestraMuestra draws whatever muestras_ holds.
  muestras_ = {};
  for (int i = 0; i < 3; ++i) muestraMuestra(i);
  imgBigHuella->setImage(FotoVacia());
}

// ---------------------------------------------------------------- registration

void RegistraEnrolamientoUSB() {
  // The template argument ties the shared opener to this window, which must therefore accept the
  // request's pre-fill and offer FormShow().
  velora::ui::registerHandOffDialog(QStringLiteral("TfrmEnrollUSB"), &AbreEnrolamiento<TfrmEnrollUSB>);
}
