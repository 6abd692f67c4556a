/*
 * Runs the login dialog: it collects user, password, server and database, connects through the
 * main window, and ends the program when the dialog closes without a valid connection. The boxes
 * start with defaults, are overwritten from the ini file if there is one, and can be filled from a
 * list of companies kept in SQLite. A login copies the boxes to the shared login values before
 * ConnectDB() is called, then brings the database structure up to date and saves the ini.
 * ConexionValida decides whether closing ends the program, and bEditing keeps changes the code
 * makes to the grid from overwriting the boxes.
 */
#include "core/Password.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/PasswordBox.h"
#include "core/Cifrado.h"
#include "core/ConfiguracionFirebird.h"
#include "core/Esquema.h"
#include "core/Imagenes.h"
#include "core/ListaEmpresas.h"
#include "core/MainVelora.h"
#include "platform/Dialogs.h"
#include "platform/ProgramExit.h"
#include "platform/ProgramFolder.h"

QPointer<TfrmPassword> frmPassword;

namespace {

// Qt's name for the SQLite connection; it is looked up by this name wherever it is needed, and no
// member keeps a handle.
const QString kConexionEmpresas = QStringLiteral("Empresas");
constexpr int kAnchoAngosto = 328;
constexpr int kAnchoAmplio = 700;
constexpr int kAltoAngosto = 130;  // the login part alone
constexpr int kAltoAmplio = 300;   // with the company list

void registraPassword(const QString& mensaje, const QString& error) {
  RegistraError(QStringLiteral("Password"), mensaje, error);
}

void error(const QString& texto, QWidget* parent) {
  velora::ui::messageBox(texto, QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok,
                         QMessageBox::NoButton, parent);
}

}  // namespace

TfrmPassword::TfrmPassword(QWidget* parent) : QDialog(parent) {
  frmPassword = this;
  // The controls come first: FormCreate() fills the boxes and the grid.
  creaControles();
  FormCreate();
}

TfrmPassword::~TfrmPassword() {
  {
    // The inner block lets this handle go before removeDatabase(), which expects that nobody still
    // uses the connection. The `false` keeps the lookup from opening it.
    QSqlDatabase db = QSqlDatabase::database(kConexionEmpresas, false);
    if (db.isOpen()) db.close();
  }
  // The connection does not exist when the list could not be set up.
  if (QSqlDatabase::contains(kConexionEmpresas)) QSqlDatabase::removeDatabase(kConexionEmpresas);
}

void TfrmPassword::Muestra(QWidget* parent) {
  // A dialog that already exists is shown again instead of making a second one.
  QPointer<TfrmPassword> dialogo = frmPassword ? frmPassword.data() : new TfrmPassword(parent);
  // Closing may free the dialog while execDialog() is still running, hence the QPointer and the
  // checks after it.
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  // Runs on an exception as well; if the dialog is already gone, the pointer is null and the
  // delete does nothing.
  struct Libera {
    QPointer<TfrmPassword>& d;
    ~Libera() { delete d.data(); }  // when closing did not free it already
  } libera{dialogo};
  velora::ui::execDialog(*dialogo);
  if (dialogo) dialogo->FormClose();
}

void TfrmPassword::creaControles() {
  setWindowTitle(QStringLiteral("Velora 3"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* login = new QWidget(this);
  // The narrow window less the layout's margins of 4 on each side, 320. Being fixed, the login
  // part keeps its width when the company panel opens beside it.
  login->setFixedWidth(kAnchoAngosto - 8);
  auto* loginLayout = new QGridLayout(login);
  // Starting values for when there is no ini file; FormCreate() replaces them otherwise.
  edtUsuario = new QLineEdit(QStringLiteral("sysdba"), login);
  edtPassword = new QLineEdit(PasswordPorOmision(), login);
  velora::ui::showStarsInPasswordBox(edtPassword);
  imgVerPassword = new QToolButton(login);
  imgVerPassword->setIcon(IconoOjo());
  imgVerPassword->setAutoRaise(true);
  // Without focus of its own, the button leaves the cursor in the password box.
  imgVerPassword->setFocusPolicy(Qt::NoFocus);
  // The password is readable only while the button is held down; the release hides it again.
  connect(imgVerPassword, &QToolButton::pressed, this, velora::ui::atSlot(this, [this] { edtPassword->setEchoMode(QLineEdit::Normal); }));
  connect(imgVerPassword, &QToolButton::released, this, velora::ui::atSlot(this, [this] { edtPassword->setEchoMode(QLineEdit::Password); }));
  btnAceptar = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QString(), login);
  btnAceptar->setToolTip(QStringLiteral("Aceptar"));
  btnAceptar->setIconSize(QSize(32, 32));
  btnAceptar->setDefault(true);  // Enter logs in from every box
  connect(btnAceptar, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmPassword::btnAceptarClick));
  btnSeleccionarEmpresa = new QToolButton(login);
  btnSeleccionarEmpresa->setArrowType(Qt::RightArrow);
  btnSeleccionarEmpresa->setToolTip(QStringLiteral("Seleccionar Empresa"));
  connect(btnSeleccionarEmpresa, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmPassword::btnSeleccionarEmpresaClick));
  loginLayout->addWidget(new QLabel(QStringLiteral("Usuario:"), login), 0, 0);
  loginLayout->addWidget(edtUsuario, 0, 1);
  loginLayout->addWidget(new QLabel(QStringLiteral("Password:"), login), 1, 0);
  loginLayout->addWidget(edtPassword, 1, 1);
  loginLayout->addWidget(imgVerPassword, 1, 2);
  auto* botones = new QHBoxLayout;
  botones->addStretch();
  botones->addWidget(btnAceptar);
  botones->addWidget(btnSeleccionarEmpresa);
  loginLayout->addLayout(botones, 2, 0, 1, 3);
  loginLayout->setRowStretch(3, 1);

  // Hidden at first, but its server and database boxes take part in the login all the same, filled
  // from the ini file.
  auto* empresa = pnlEmpresa = new QWidget(this);
  auto* empresaLayout = new QGridLayout(empresa);
  edtServidor = new QLineEdit(QStringLiteral("localhost"), empresa);
  edtDB = new QLineEdit(empresa);
  edtDB->setMaxLength(255);
  btnBuscarDB = new QToolButton(empresa);
  btnBuscarDB->setText(QStringLiteral("..."));
  connect(btnBuscarDB, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmPassword::btnBuscarDBClick));
  auto herramienta = [empresa](QStyle::StandardPixmap icono, const QString& hint) {
    auto* b = new QToolButton(empresa);
    b->setIcon(empresa->style()->standardIcon(icono));
    b->setToolTip(hint);
    return b;
  };
  btnAnadir = herramienta(QStyle::SP_FileDialogNewFolder, QStringLiteral("Añadir"));
  btnGuardar = herramienta(QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"));
  btnSuprimir = herramienta(QStyle::SP_TrashIcon, QStringLiteral("Suprimir"));
  connect(btnAnadir, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmPassword::InsertEmpresa));
  connect(btnGuardar, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmPassword::UpdateEmpresa));
  connect(btnSuprimir, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmPassword::DeleteEmpresa));
  btnProbarConexion = new QPushButton(QStringLiteral("Probar conexión"), empresa);
  // In a dialog a push button takes over Enter when it has the focus; this leaves Enter to
  // btnAceptar.
  btnProbarConexion->setAutoDefault(false);
  connect(btnProbarConexion, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmPassword::btnProbarConexionClick));
  chkGuardarPassword = new QCheckBox(QStringLiteral("Guardar Password:"), empresa);
  chkGuardarPassword->setLayoutDirection(Qt::RightToLeft);

  cdsEmpresas = new QStandardItemModel(0, numColumnas, this);
  // The labels follow the order in which escribeFila() writes the values.
  cdsEmpresas->setHorizontalHeaderLabels({QStringLiteral("ID "), QStringLiteral("DB "), QStringLiteral("Servidor"),
                                          QStringLiteral("Usuario"), QStringLiteral("Password "),
                                          QStringLiteral("Empresa ")});
  grdEmpresas = new QTableView(empresa);
  grdEmpresas->setModel(cdsEmpresas);
  grdEmpresas->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdEmpresas->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdEmpresas->setSelectionMode(QAbstractItemView::SingleSelection);
  grdEmpresas->verticalHeader()->hide();
  // Connected after setModel(), which gives the view a new selection model.
  connect(grdEmpresas->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          velora::ui::atSlot(this, [this](const QModelIndex& actual) { filaActual(actual); }));
  // A double click loads the current row again, for which currentRowChanged does not fire.
  connect(grdEmpresas, &QTableView::doubleClicked, this, velora::ui::atSlot(this, [this](const QModelIndex& actual) { filaActual(actual); }));
  lblRegistro = new QLabel(empresa);

  empresaLayout->addWidget(new QLabel(QStringLiteral("Servidor:"), empresa), 0, 0);
  empresaLayout->addWidget(edtServidor, 0, 1, 1, 3);
  empresaLayout->addWidget(new QLabel(QStringLiteral("DB:"), empresa), 1, 0);
  empresaLayout->addWidget(edtDB, 1, 1, 1, 2);
  empresaLayout->addWidget(btnBuscarDB, 1, 3);
  auto* acciones = new QHBoxLayout;
  acciones->addWidget(btnAnadir);
  acciones->addWidget(btnGuardar);
  acciones->addWidget(btnSuprimir);
  acciones->addStretch();
  acciones->addWidget(chkGuardarPassword);
  acciones->addWidget(btnProbarConexion);
  empresaLayout->addLayout(acciones, 2, 0, 1, 4);
  empresaLayout->addWidget(grdEmpresas, 3, 0, 1, 4);
  empresaLayout->addWidget(lblRegistro, 4, 0, 1, 4);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(login, 0, Qt::AlignTop);
  layout->addWidget(empresa, 1);
  empresa->hide();
  // Needs the grid, its model and the label, so it comes last; it shows "0 de 0" until the list is
  // read.
  muestraRegistro();
}

void TfrmPassword::FormCreate() {
  setFixedSize(kAnchoAngosto, kAltoAngosto);
  RutaAplicacion = velora::programFolder();

  // Trouble with the company list does not stop the login: it is logged or shown, and the boxes
  // are still filled from the ini file below.
  if (ListaEmpresasInstalada()) {
    QString falla;
    if (AbreListaEmpresas(kConexionEmpresas, &falla))
      OpenData();
    else
      registraPassword(QStringLiteral("Error al concectarse a SQLite Empresa.db"), falla);
  } else {
    error(QStringLiteral("La aplicación no ha sido correctamente instalada fala: sqlite3.dll"), this);
  }

  QDir(RutaAplicacion).mkpath(QStringLiteral("DB"));
  QDir(RutaAplicacion).mkpath(QStringLiteral("Bitacora"));

  const ConfiguracionFirebird ini = LeeConfiguracionFirebird();
  // Comes after the list is loaded. OpenData() leaves the boxes alone, so what they show at the
  // start is the ini's connection and not the first company's.
  if (ini.existeIni) {
    ServidorDB = ini.servidor;
    BaseDeDatos = ini.baseDeDatos;
    edtUsuario->setText(ini.usuario);
    chkGuardarPassword->setChecked(ini.guardaPassword);
    edtPassword->setText(ini.password);
    PuertoDB = ini.puerto;
    edtServidor->setText(ServidorDB);
    edtDB->setText(BaseDeDatos);
  }

  Intentos = 0;
  ConexionValida = false;
  bEditing = false;
  edtPassword->setFocus();
}

void TfrmPassword::btnAceptarClick() {
  // Lets pending repaints through but holds back clicks and keys, so the login cannot be started a
  // second time from here.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const struct {
    QLineEdit* caja;
    const char16_t* mensaje;
  } requeridos[] = {
      {edtUsuario, u"¡Falta el Usuario!"},
      {edtPassword, u"¡Falta el Password!"},
      {edtServidor, u"¡Falta definir el Server!"},
      {edtDB, u"¡Falta definir la Base de Datos!"},
  };
  // The first empty box stops the login with its own message. Trimming serves the test only: a box
  // with just spaces counts as empty, while the text is used below as typed.
  for (const auto& r : requeridos) {
    if (r.caja->text().trimmed().isEmpty()) {
      error(QString::fromUtf16(r.mensaje), this);
      return;
    }
  }

  // ConnectDB() takes no arguments, so the values have to be in place before the call; they keep
  // the new texts even if it fails.
  LoginUsuario = edtUsuario->text();
  PasswordUsuario = edtPassword->text();
  ServidorDB = edtServidor->text();
  BaseDeDatos = edtDB->text();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  if (!frmMainVelora || !frmMainVelora->ConnectDB()) {
    // The third failure ends the program with code 1: the count reaches 1, 2 and then 3. The first
    // two leave the dialog open for another try.
    if (++Intentos > 2) {
      error(QStringLiteral("¡Solicite una clave válida a su administrador!"), this);
      velora::endProgram(1);
    }
    return;
  }
  // Has to be set before accept(), which goes through done() and FormClose(): with the flag still
  // false that would end the program.
  ConexionValida = true;
  frmMainVelora->setStatusPanelText(4, BaseDeDatos);
  frmMainVelora->setStatusPanelText(1, LoginUsuario);
  frmMainVelora->TraeUsuario(LoginUsuario);
  frmMainVelora->TraeEmpresa();
  // The structure is updated only if ConnectDB() succeeds once more; if not, the login still goes
  // on.
  if (frmMainVelora->ConnectDB()) ActualizaDB();
  // Reached only after a successful login, so values that failed to connect never get into the ini
  // file.
  GuardaINI();
  accept();
}

void TfrmPassword::ActualizaDB() {
  TfrmMainVelora& main = *frmMainVelora;
  // Read once, before anything is created. falta() compares in lower case, so the names in this
  // list have to be in lower case too.
  const QStringList tablas = esquema::Tablas(main.UniConnection);
  const auto falta = [&tablas](const char* nombre) { return !tablas.contains(QString::fromLatin1(nombre).toLower()); };

  // Each missing table takes two steps in this order, since the second statement refers to the
  // table by name.
  if (falta("Reportes")) {
    main.CreaEstructura(esquema::CreaReportes());
    main.CreaEstructura(esquema::ConcedeATodos(QStringLiteral("Reportes")));
  }
  if (falta("ChecadasRep")) {
    main.CreaEstructura(esquema::CreaChecadasRep());
    main.CreaEstructura(esquema::ConcedeATodos(QStringLiteral("ChecadasRep")));
  }
  if (falta("ReprocesoPendiente")) {
    main.CreaEstructura(esquema::CreaReprocesoPendiente());
    main.CreaEstructura(esquema::ConcedeATodos(QStringLiteral("ReprocesoPendiente")));
  }
  // Unlike the others, this table is not created here: a database without it is taken for an
  // incompatible one, and the program ends with code 1.
  if (falta("DatosPersonales")) {
    velora::ui::messageBox(QStringLiteral("La base de datos es incompatible con esta versión de Velora, use VeloraDBFB "
                                          "para generar una DB válida."),
                           QStringLiteral("Velora"), velora::ui::Icon::Information, QMessageBox::Ok,
                           QMessageBox::NoButton, this);
    velora::endProgram(1);
  }
  // The plan's detection column is checked with the other columns below.
  if (falta("GrupoCalendario")) {
    main.CreaEstructura(esquema::CreaGrupoCalendario());
    main.CreaEstructura(esquema::ConcedeATodos(QStringLiteral("GrupoCalendario")));
  }
  main.ActualizaTablas();
  // Databases made before the unique punch key get it (their duplicate
  // punches removed, each one logged), and names for the punch states.
  QString error;
  // The local `error` hides the helper function of that name, so the message box is called in
  // full. A failure is reported and the rest of the update still runs.
  if (!esquema::AseguraLlaveChecadas(main.UniConnection, &error))
    velora::ui::messageBox(QString::fromUtf8("No se pudo agregar la llave única de la tabla Checadas; la base de datos "
                                             "queda como estaba. Ingrese como SYSDBA.\n\n") +
                               error,
                           QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                           this);
  esquema::SiembraTipoChecada(main.UniConnection);
  main.InsertaFechas();
}

void TfrmPassword::GuardaINI() {
  ConfiguracionFirebird c;
  c.existeIni = true;
  c.servidor = ServidorDB;
  c.baseDeDatos = BaseDeDatos;
  c.usuario = LoginUsuario;
  c.password = PasswordUsuario;
  c.guardaPassword = chkGuardarPassword->isChecked();
  // The dialog has no box for the port; the value read by FormCreate() goes back as it came.
  c.puerto = PuertoDB;
  // Only an ini file that already exists is rewritten; when there is none, nothing is saved and
  // nothing is logged.
  if (QFileInfo::exists(RutaVeloraIni()) && !GuardaConfiguracionFirebird(c))
    RegistraError(QStringLiteral("Password"), QStringLiteral("Error al guardar Velora.ini"), RutaVeloraIni());
}

void TfrmPassword::FormClose() {
  // Code 0 marks a login the user gave up, against 1 for too many failures. One closing can pass
  // here several times, from closeEvent(), done() and Muestra(); as only a flag is tested, repeats
  // do nothing after a valid login.
  if (!ConexionValida) velora::endProgram(0);
}

void TfrmPassword::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TfrmPassword::done(int result) {
  // Escape and the close box end up here too.
  FormClose();
  QDialog::done(result);
}

void TfrmPassword::btnProbarConexionClick() {
  if (edtDB->text().trimmed().isEmpty()) {
    velora::ui::messageBox(QStringLiteral("Defina una archivo válido"), QStringLiteral("VeloraDB"),
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // The test overwrites the same shared values as a login. It neither counts as an attempt nor
  // sets ConexionValida, so closing the dialog after a good test still ends the program.
  ServidorDB = edtServidor->text();
  BaseDeDatos = edtDB->text();
  LoginUsuario = edtUsuario->text();
  PasswordUsuario = edtPassword->text();
  if (frmMainVelora && frmMainVelora->ConnectDB())
    velora::ui::messageBox(QStringLiteral("La conexión con la base de datos es correcta"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
}

void TfrmPassword::btnSeleccionarEmpresaClick() {
  // The image number doubles as the state: 56 is narrow, 57 wide. From 56 a click shows the panel
  // at 700 by 300 with the arrow to the left; the next one goes back to 328 by 130.
  const bool angosto = imagenSeleccionarEmpresa == 56;
  imagenSeleccionarEmpresa = angosto ? 57 : 56;
  btnSeleccionarEmpresa->setArrowType(angosto ? Qt::LeftArrow : Qt::RightArrow);
  pnlEmpresa->setVisible(angosto);
  if (angosto)
    setFixedSize(kAnchoAmplio, kAltoAmplio);
  else
    setFixedSize(kAnchoAngosto, kAltoAngosto);
}

void TfrmPassword::btnBuscarDBClick() {
  velora::ui::FileDialogRequest request;
  request.kind = velora::ui::FileDialogRequest::Kind::Open;
  request.folder = QFileInfo(edtDB->text()).absolutePath();
  request.filter = QStringLiteral("Firebird DataBase (*.fdb);;All files (*)");
  const QString elegido = velora::ui::fileDialog(request, this);
  // An empty answer leaves the box as it was; a longer path is cut to the box's limit of 255.
  if (!elegido.isEmpty()) edtDB->setText(elegido.left(edtDB->maxLength()));
}

// Company list.

QSqlDatabase TfrmPassword::listaEmpresas() const { return QSqlDatabase::database(kConexionEmpresas, false); }

void TfrmPassword::OpenData() {
  QString falla;
  // On a failed read the grid keeps the rows it had, because it is cleared only further down.
  const auto filas = LeeEmpresas(listaEmpresas(), &falla);
  if (!filas) {
    registraPassword(QStringLiteral("Error al leer la tabla de SQLite Empresas"), falla);
    return;
  }
  // Held until the rows are in and the first one is current; filaActual() then updates the counter
  // but not the boxes. The catch below lets the code reach the line that clears it.
  bEditing = true;
  cdsEmpresas->removeRows(0, cdsEmpresas->rowCount());
  try {
    for (const EmpresaLista& e : *filas)
      escribeFila(cdsEmpresas->rowCount(), e.id, e.empresa, e.server, e.db, e.userName, e.password);
  } catch (const std::exception& e) {
    registraPassword(QStringLiteral("Error al llenar DataSet"), QString::fromUtf8(e.what()));
  }
  // Landing on the first row is not a user's row change: the boxes keep
  // their texts.
  if (cdsEmpresas->rowCount() > 0) grdEmpresas->setCurrentIndex(cdsEmpresas->index(0, 0));
  bEditing = false;
  muestraRegistro();
}

void TfrmPassword::escribeFila(int fila, int id, const QString& empresa, const QString& server, const QString& db,
                               const QString& userName, const QString& password) {
  // A row number equal to the row count appends, a smaller one overwrites that row.
  if (fila >= cdsEmpresas->rowCount()) cdsEmpresas->insertRow(fila);
  // The order has to match the column constants that llenaCampos() and the other methods read by.
  // The password goes in encrypted.
  const QVariant valores[numColumnas] = {id, db, server, userName, password, empresa};
  for (int c = 0; c < numColumnas; ++c) cdsEmpresas->setData(cdsEmpresas->index(fila, c), valores[c]);
}

void TfrmPassword::filaActual(const QModelIndex& actual) {
  // The counter follows each row change, also those made by the code; the boxes follow only when
  // bEditing is clear.
  muestraRegistro();
  if (bEditing || cdsEmpresas->rowCount() == 0 || !actual.isValid()) return;
  llenaCampos(actual.row(), false);
}

void TfrmPassword::llenaCampos(int fila, bool passwordSiempre) {
  const auto valor = [this, fila](int columna) { return cdsEmpresas->index(fila, columna).data().toString(); };
  edtUsuario->setText(valor(colUsuario));
  // The grid holds the encrypted password. It is decrypted into the box if the caller insists or
  // the check box is set; otherwise the box is emptied, which UpdateEmpresa() takes as "keep the
  // stored one".
  edtPassword->setText(passwordSiempre || chkGuardarPassword->isChecked()
                           ? Desencripta(valor(colPassword), LlaveBaseDeDatos())
                           : QString());
  edtServidor->setText(valor(colServidor));
  edtDB->setText(valor(colDB));
}

void TfrmPassword::muestraRegistro() {
  // Counts from 1, with 0 for no current row: the first of three shows "1 de 3".
  const int actual = grdEmpresas->currentIndex().isValid() ? grdEmpresas->currentIndex().row() + 1 : 0;
  lblRegistro->setText(QStringLiteral("%1 de %2").arg(actual).arg(cdsEmpresas->rowCount()));
}

int TfrmPassword::MaxID() {
  QString falla;
  const int maximo = MaxIDEmpresas(listaEmpresas(), &falla);
  // A negative result stands for a failed read and is passed on, so the caller has to test for it.
  if (maximo < 0) registraPassword(QStringLiteral("Error al leer la tabla Empresas"), falla);
  return maximo;
}

void TfrmPassword::InsertEmpresa() {
  try {
    const int maximo = MaxID();
    if (maximo < 0) return;  // already logged; an ID of 0 would be a wrong key
    // The new ID is one above the highest: after 4 comes 5. The password is trimmed and encrypted
    // once, and the same text goes to SQLite and to the grid.
    const EmpresaLista e{maximo + 1,          NombreEmpresa(edtDB->text()), edtServidor->text(), edtDB->text(),
                         edtUsuario->text(), Encripta(edtPassword->text().trimmed(), LlaveBaseDeDatos())};
    QString falla;
    // SQLite comes first: if it refuses the row, the grid does not show a company that was not
    // stored.
    if (!InsertaEmpresa(listaEmpresas(), e, &falla)) {
      registraPassword(QStringLiteral("Error al insertar la Empresa en la SQLite"), falla);
      return;
    }
    // Making the new row current fires filaActual(), which would fill the boxes by the check box's
    // rule; the explicit call below loads them with the password in any case.
    bEditing = true;
    const int fila = cdsEmpresas->rowCount();
    escribeFila(fila, e.id, e.empresa, e.server, e.db, e.userName, e.password);
    grdEmpresas->setCurrentIndex(cdsEmpresas->index(fila, 0));
    llenaCampos(fila, true);
    bEditing = false;
  } catch (const std::exception& e) {
    // Left set, the flag would stop later row changes from filling the boxes.
    bEditing = false;
    registraPassword(QStringLiteral("Error al insertar la la Empresa en la SQLite"), QString::fromUtf8(e.what()));
  }
  muestraRegistro();
}

void TfrmPassword::UpdateEmpresa() {
  const QModelIndex actual = grdEmpresas->currentIndex();
  if (cdsEmpresas->rowCount() == 0 || !actual.isValid()) return;
  const int fila = actual.row();
  try {
    // An empty box keeps the stored password: a row change with "Guardar
    // Password:" clear empties the box, and saving then must not lose it.
    const bool conservaPassword = edtPassword->text().trimmed().isEmpty();
    const QString password = conservaPassword ? cdsEmpresas->index(fila, colPassword).data().toString()
                                              : Encripta(edtPassword->text().trimmed(), LlaveBaseDeDatos());
    // The ID comes from the grid row and stays the same, while the company name is worked out
    // again from the database path.
    const EmpresaLista e{cdsEmpresas->index(fila, colID).data().toInt(), NombreEmpresa(edtDB->text()),
                         edtServidor->text(), edtDB->text(), edtUsuario->text(), password};
    QString falla;
    // The flag is passed on too, so that ActualizaEmpresa() knows the password was not retyped.
    if (!ActualizaEmpresa(listaEmpresas(), e, conservaPassword, &falla)) {
      registraPassword(QStringLiteral("Error al actualizar la Empresa en la SQLite"), falla);
      return;
    }
    bEditing = true;
    escribeFila(fila, e.id, e.empresa, e.server, e.db, e.userName, e.password);
    // With the check box clear this empties the password box, and saving again falls under the
    // rule for an empty box above.
    llenaCampos(fila, false);
    bEditing = false;
  } catch (const std::exception& e) {
    bEditing = false;
    registraPassword(QStringLiteral("Error al actualizar la la Empresa en la SQLite"), QString::fromUtf8(e.what()));
  }
}

void TfrmPassword::DeleteEmpresa() {
  const QModelIndex actual = grdEmpresas->currentIndex();
  if (cdsEmpresas->rowCount() == 0 || !actual.isValid()) return;
  if (!velora::ui::askYesNo(QStringLiteral("¿Desea suprimir este registro?"), QStringLiteral("Velora"),
                            velora::ui::Icon::Question, this))
    return;
  try {
    QString falla;
    if (!SuprimeEmpresa(listaEmpresas(), cdsEmpresas->index(actual.row(), colID).data().toInt(), &falla)) {
      registraPassword(QStringLiteral("Error al suprimir la Empresa en la SQLite"), falla);
      return;
    }
    // Removing the current row makes another one current. With the flag set the boxes keep the
    // removed company's texts.
    bEditing = true;
    cdsEmpresas->removeRow(actual.row());
    bEditing = false;
  } catch (const std::exception& e) {
    bEditing = false;
    registraPassword(QStringLiteral("Error al suprimir la la Empresa en la SQLite"), QString::fromUtf8(e.what()));
  }
  // Run after the removal so that position and total both reflect the remaining rows.
  muestraRegistro();
}
