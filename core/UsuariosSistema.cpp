/*
 * Edits the program's users and keeps three things in step: the row in UsuariosSistema, the
 * database server's user and that user's rights. The constructor builds the option pages from
 * paginas(), and the check boxes become the permission string on saving and are set from it on
 * loading. An empty lblLogin means a new user; otherwise it names the loaded one, which saving and
 * deleting act on. Both commands check the login, connect and read what exists before they write
 * the row first and the server's side after it. The form counts as saved only after a reset, a
 * load or a complete save.
 */
#include "core/UsuariosSistema.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitacora.h"
#include "core/Cifrado.h"
#include "core/Imagenes.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/Dialogs.h"
#include "platform/PasswordBox.h"
#include "platform/widgets/TopBar.h"
#include "platform/widgets/UnsavedChanges.h"

// Set by the constructor and cleared by the destructor, so it is null whenever no window is open.
QPointer<TfrmUsuariosSistema> frmUsuariosSistema;

namespace {

namespace usuarios = velora::usuarios;
using usuarios::Existencia;
using usuarios::ValidacionLogin;

const QString kVelora = QStringLiteral("Velora");
const QString kErrorLectura = QStringLiteral("Error al leer los usuarios, consulte la bitácora");

// The caption of each option's check box, option 1 first.
const char* const kCaptions[usuarios::kOpciones] = {
    "Empleados", "Herramientas", "Empleados", "Empleados Abreviado",
    "Tarjeta de Asistencia", "Aplicar Incidencias", "Registro Manual", "Períodos", "Control de Asistencia",
    "Asistencia", "Asistencia por Columna", "Puntualidad", "Tiempo Extra", "Tiempo Laborado", "Incidencias",
    "Asistencia del Día", "Días Incompletos",
    "Horarios", "Calendarios", "Vacaciones", "Reglas de Vacaciones", "Asignar Reglas de Vacaciones a Empleados",
    "Festivos", "Plan de Asistencia", "Horarios", "Calendarios de Asistencia", "Festivos", "Plan de Asistencia",
    "Reglas de Vacaciones", "Vacaciones", "Resumen de Vacaciones",
    "Incidencias", "Departamentos", "Organigrama", "Puestos", "Sucursales", "Centros de Costo", "Incidencias",
    "Departamentos", "Puestos", "Sucursales", "Centros de Costo",
    "Terminales", "Lectura de Registros", "Zonas Horarias", "Grupos", "Checadas", "Zonas Horarias", "Grupos",
    "Estaciones",
    "NOI", "iNominas", "Importar",
    "Empresa", "Usuarios", "Estadísticas", "Puntualidad", "Tiempo Extra", "Tiempo Laborado", "Incidencias",
    "Reproceso",
    "Datos Personales", "Ficha Médica", "Escolaridad", "Historia Laboral", "Expedientes por Empleado",
};

// The "Usuarios" option of the "Gerencial" page. Its box is tied to chkGestionaUsuarios, from
// which fila() takes the level.
constexpr int kGestionaUsuarios = 55;

// The option pages: each option beside its picture button, or a group of
// options beside one button that inverts them all.
enum class Boton { Opcion, Vacaciones, Reportes, Resumenes };
// The option numbers count from 1. They index kCaptions, opciones_ and botones_ at n - 1, and give
// the position in the permission string.
struct Grupo {
  Boton boton;
  std::vector<int> opciones;
};
struct Pagina {
  const char* titulo;
  std::vector<Grupo> grupos;
};

// Both ends are included: rango(20, 22) gives 20, 21, 22, and rango(66, 66) gives the single
// option 66.
std::vector<int> rango(int desde, int hasta) {
  std::vector<int> out;
  for (int n = desde; n <= hasta; ++n) out.push_back(n);
  return out;
}

// Options 1 to 66 must each appear here exactly once. The constructor creates a check box only for
// the numbers it meets in this table, and InitOpciones and EncodeAccesos use the pointers in
// opciones_ without a null check. The order of the groups is the order on the page, which is why
// 61 may stand before 57 to 60.
const std::vector<Pagina>& paginas() {
  static const std::vector<Pagina> todas = [] {
    const auto uno = [](int n) { return Grupo{Boton::Opcion, {n}}; };
    return std::vector<Pagina>{
        {"Empleados", {uno(1), uno(2), {Boton::Reportes, rango(3, 4)}}},
        {"Asistencia", {uno(5), uno(6), uno(7), uno(8), uno(9), {Boton::Reportes, rango(10, 17)}}},
        {"Calendarios",
         {uno(18), uno(19), {Boton::Vacaciones, rango(20, 22)}, uno(23), uno(24), {Boton::Reportes, rango(25, 31)}}},
        {"Catálogos", {uno(32), uno(33), uno(34), uno(35), uno(36), uno(37), {Boton::Reportes, rango(38, 42)}}},
        {"Terminales", {uno(43), uno(44), uno(45), uno(46), {Boton::Reportes, rango(47, 50)}}},
        {"Interfaces", {uno(51), uno(52), uno(53)}},
        {"Gerencial", {uno(54), uno(55), uno(56), uno(61), {Boton::Resumenes, rango(57, 60)}}},
        {"Expedientes", {uno(62), uno(63), uno(64), uno(65), {Boton::Reportes, rango(66, 66)}}},
    };
  }();
  return todas;
}

// The picture of an option: that of the ribbon button its command sits on.
int imagenDeOpcion(int opcion) {
  namespace launcher = velora::launcher;
  // A command's path reads "tab > button", so its first two parts are looked up among the captions
  // of the ribbon. When a command's button is not found, the search goes on with the next command
  // of the same option.
  for (const launcher::Command& c : launcher::commands()) {
    if (c.option != opcion) continue;
    const QStringList partes = QString::fromUtf8(c.path).split(QStringLiteral(" > "));
    for (const launcher::RibbonModule& modulo : launcher::ribbon())
      for (const launcher::RibbonTab& tab : modulo.tabs)
        if (QString::fromUtf8(tab.caption) == partes.value(0))
          for (const launcher::RibbonButton& b : tab.buttons)
            if (QString::fromUtf8(b.caption) == partes.value(1)) return b.image;
  }
  // No command of this option sits on a ribbon button, so a general picture is used.
  return imagenes::Aceptar;
}

// The pictures belong to the main window. Without it the buttons get an empty icon and still work.
QIcon icono(int imagen) { return frmMainVelora ? frmMainVelora->ImageList32->icon(imagen) : QIcon(); }

QToolButton* botonSuperior(QWidget* parent, const char* nombre, const QString& hint, int imagen) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setToolTip(hint);
  b->setIcon(icono(imagen));
  b->setIconSize(QSize(32, 32));
  b->setAutoRaise(true);
  return b;
}

// The limit holds for text set by the program too: QLineEdit cuts a longer text off at largo
// characters.
QLineEdit* caja(QWidget* parent, const char* nombre, int largo) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(nombre));
  e->setMaxLength(largo);
  return e;
}

// Disables the buttons that start work while a save or a delete runs.
class BotonesOcupados {
 public:
  // The buttons are disabled for the life of the object, so any return from a command enables them
  // again. It keeps plain pointers, so the buttons must outlive it, and it enables them whatever
  // their state was before.
  explicit BotonesOcupados(std::initializer_list<QWidget*> botones) : botones_(botones) {
    for (QWidget* b : botones_) b->setEnabled(false);
  }
  ~BotonesOcupados() {
    for (QWidget* b : botones_) b->setEnabled(true);
  }

 private:
  std::vector<QWidget*> botones_;
};

}  // namespace

// The order matters here. creaPaginaDatos creates chkGestionaUsuarios and the loop fills
// opciones_, and the connections between the two need both. Nuevo comes last because it uses the
// boxes and cambios.
TfrmUsuariosSistema::TfrmUsuariosSistema(QWidget* parent) : QWidget(parent) {
  frmUsuariosSistema = this;
  setObjectName(QStringLiteral("frmUsuariosSistema"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Usuarios"));

  // Top panel.
  btnNuevo = botonSuperior(this, "btnNuevo", QStringLiteral("Nuevo"), imagenes::Nuevo);
  btnGuardar = botonSuperior(this, "btnGuardar", QStringLiteral("Guardar"), imagenes::Guardar);
  btnSuprimir = botonSuperior(this, "btnSuprimir", QStringLiteral("Suprimir"), imagenes::Eliminar);
  lblLogin = new QLabel(this);
  lblLogin->setObjectName(QStringLiteral("lblLogin"));
  lblLogin->setMinimumWidth(80);
  // 31 is also the longest login that ValidaLogin accepts.
  edLogin = caja(this, "edLogin", 31);
  btnSeleccionarUsuarios = new QToolButton(this);
  btnSeleccionarUsuarios->setObjectName(QStringLiteral("btnSeleccionarUsuarios"));
  btnSeleccionarUsuarios->setToolTip(QStringLiteral("Seleccionar Usuarios"));
  btnSeleccionarUsuarios->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  auto* arriba = new velora::ui::TopBar(this);
  for (QToolButton* b : {btnNuevo, btnGuardar, btnSuprimir}) arriba->addCommand(b);
  arriba->addSeparator();
  arriba->addWidget(new QLabel(QStringLiteral("Login: "), this));
  arriba->addWidget(lblLogin);
  arriba->addWidget(edLogin);
  arriba->addCommand(btnSeleccionarUsuarios);

  pcUsuarios = new QTabWidget(this);
  pcUsuarios->setObjectName(QStringLiteral("pcUsuarios"));
  pcUsuarios->addTab(creaPaginaDatos(), QStringLiteral("Datos"));

  // The loop below sets these two when it meets their group in paginas().
  btnVacaciones = nullptr;
  btnResumenes = nullptr;
  for (const Pagina& p : paginas()) {
    const QString titulo = QString::fromUtf8(p.titulo);
    auto* pagina = new QWidget(pcUsuarios);
    auto* sencillas = new QGridLayout;
    auto* grupos = new QVBoxLayout;
    // Counts the rows of the left column only; groups of reports and summaries go into the right
    // column.
    int fila = 0;
    for (const Grupo& g : p.grupos) {
      auto* boton = new QToolButton(pagina);
      boton->setAutoRaise(true);
      boton->setIconSize(QSize(32, 32));
      auto* casillas = new QVBoxLayout;
      for (int n : g.opciones) {
        // Option n has its caption at n - 1, so option 1 reads kCaptions[0].
        auto* chk = new QCheckBox(QString::fromUtf8(kCaptions[n - 1]), pagina);
        chk->setObjectName(QStringLiteral("chkOpcion%1").arg(n));
        opciones_[size_t(n - 1)] = chk;
        casillas->addWidget(chk);
      }
      // The click handler runs long after this loop has ended, so it captures its own copy of the
      // numbers. A button with one option uses the same handler with a list of one.
      const std::vector<int> alterna = g.opciones;
      connect(boton, &QToolButton::clicked, this, [this, alterna] { alternaOpciones(alterna); });
      // Single options and the vacation group go on the left with the picture and caption of their
      // first option, so btnVacaciones looks like option 20. Reports and summaries go on the right
      // with a text under a general picture.
      switch (g.boton) {
        case Boton::Opcion:
        case Boton::Vacaciones:
          boton->setIcon(icono(imagenDeOpcion(g.opciones.front())));
          boton->setToolTip(opciones_[size_t(g.opciones.front() - 1)]->text());
          // Only single options get an entry. For grouped ones, such as 3, 21 or 58, btnOpcion
          // keeps returning null.
          if (g.boton == Boton::Opcion) botones_[size_t(g.opciones.front() - 1)] = boton;
          if (g.boton == Boton::Vacaciones) btnVacaciones = boton;
          boton->setObjectName(g.boton == Boton::Vacaciones ? QStringLiteral("btnVacaciones")
                                                            : QStringLiteral("btnOpcion%1").arg(g.opciones.front()));
          sencillas->addWidget(boton, fila, 0, Qt::AlignTop);
          sencillas->addLayout(casillas, fila, 1);
          ++fila;
          break;
        case Boton::Reportes:
        case Boton::Resumenes: {
          const bool reportes = g.boton == Boton::Reportes;
          boton->setText(reportes ? QStringLiteral("Reportes") : QStringLiteral("Resumenes"));
          boton->setToolTip(boton->text());
          boton->setIcon(icono(reportes ? imagenes::Reportes : imagenes::Resumenes));
          boton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
          boton->setObjectName(reportes ? QStringLiteral("btnReportes") : QStringLiteral("btnResumenes"));
          // Several pages have a button with the object name btnReportes, so the page title is
          // what tells them apart.
          if (reportes) reportes_.emplace_back(titulo, boton);
          else btnResumenes = boton;
          auto* renglon = new QHBoxLayout;
          renglon->addWidget(boton, 0, Qt::AlignTop);
          renglon->addLayout(casillas);
          grupos->addLayout(renglon);
          break;
        }
      }
    }
    // The empty row after the last one takes the spare height and keeps the options at the top.
    // "Interfaces" fills rows 0 to 2, so row 3 stretches.
    sencillas->setRowStretch(fila, 1);
    grupos->addStretch(1);
    auto* columnas = new QHBoxLayout(pagina);
    columnas->addLayout(sencillas, 1);
    columnas->addLayout(grupos, 1);
    pcUsuarios->addTab(pagina, titulo);
  }

  pnlMensaje = new QLabel(this);
  pnlMensaje->setObjectName(QStringLiteral("pnlMensaje"));
  pnlMensaje->setFrameShape(QFrame::StyledPanel);
  pnlMensaje->setMinimumHeight(22);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(arriba);
  layout->addWidget(pcUsuarios, 1);
  layout->addWidget(pnlMensaje);

  // "Gestiona Usuarios" and option 55 follow each other.
  QCheckBox* usuariosOpcion = chkOpcion(kGestionaUsuarios);
  // The two connections don't chase each other: toggled is emitted only when the state really
  // changes, so the second setChecked finds the value already there and stops.
  connect(usuariosOpcion, &QCheckBox::toggled, chkGestionaUsuarios, &QCheckBox::setChecked);
  connect(chkGestionaUsuarios, &QCheckBox::toggled, usuariosOpcion, &QCheckBox::setChecked);

  connect(btnNuevo, &QToolButton::clicked, this, &TfrmUsuariosSistema::btnNuevoClick);
  connect(btnGuardar, &QToolButton::clicked, this, &TfrmUsuariosSistema::btnGuardarClick);
  connect(btnSuprimir, &QToolButton::clicked, this, &TfrmUsuariosSistema::btnSuprimirClick);
  connect(btnSeleccionarUsuarios, &QToolButton::clicked, this, &TfrmUsuariosSistema::btnSeleccionarUsuariosClick);

  pcUsuarios->setCurrentIndex(0);
  // The callback saves through the same path as the button, with all its checks. btnGuardarClick
  // returns nothing; a save that stopped halfway shows only in that markSaved was not called.
  cambios = new velora::ui::UnsavedChanges(this, [this] { btnGuardarClick(); });
  Nuevo();
}

TfrmUsuariosSistema::~TfrmUsuariosSistema() {
  // Another window may have taken over the pointer in the meantime, and then it must stay.
  if (frmUsuariosSistema == this) frmUsuariosSistema = nullptr;
}

// Needs pcUsuarios as the parent, so the constructor creates the tab widget first. The page is
// built here but added as a tab by the caller.
QWidget* TfrmUsuariosSistema::creaPaginaDatos() {
  auto* pagina = new QWidget(pcUsuarios);
  edNombre = caja(pagina, "edNombre", 60);
  edApellidoPaterno = caja(pagina, "edApellidoPaterno", 60);
  edApellidoMaterno = caja(pagina, "edApellidoMaterno", 60);
  edPassword = caja(pagina, "edPassword", 200);
  edConfirmar = caja(pagina, "edConfirmar", 200);
  chkGestionaUsuarios = new QCheckBox(QStringLiteral("Gestiona Usuarios"), pagina);
  chkGestionaUsuarios->setObjectName(QStringLiteral("chkGestionaUsuarios"));
  // The user sees only the box of option 55. This one carries the same state on to the level that
  // is saved.
  chkGestionaUsuarios->setVisible(false);
  auto* formulario = new QFormLayout(pagina);
  formulario->addRow(QStringLiteral("Nombre: "), edNombre);
  formulario->addRow(QStringLiteral("A. Paterno: "), edApellidoPaterno);
  formulario->addRow(QStringLiteral("A. Materno: "), edApellidoMaterno);
  // Both password boxes get the same wiring. The table holds the addresses of the members, so the
  // loop can fill in the eye button and hand each box its own flag.
  const struct {
    QLineEdit* caja;
    QToolButton** ojo;
    bool* tecleado;
    const char* nombre;
    const char* etiqueta;
  } passwords[] = {{edPassword, &imgVerPassword, &tecleadoPassword_, "imgVerPassword", "Password: "},
                   {edConfirmar, &imgVerConfirmar, &tecleadoConfirmar_, "imgVerConfirmar", "Confirmar: "}};
  for (const auto& p : passwords) {
    QLineEdit* edit = p.caja;
    // Points at a member of this window. The handlers below keep the pointer after the loop, so
    // the flag must stay a member and not become a local.
    bool* tecleado = p.tecleado;
    velora::ui::showStarsInPasswordBox(edit);
    auto* ojo = new QToolButton(pagina);
    ojo->setObjectName(QString::fromLatin1(p.nombre));
    ojo->setIcon(IconoOjo());
    ojo->setAutoRaise(true);
    // Pressing the eye leaves the keyboard focus and the cursor in the password box.
    ojo->setFocusPolicy(Qt::NoFocus);
    *p.ojo = ojo;
    // textEdited reports what the user types and not what setText puts in, so the flag tells typed
    // text from text set by the program.
    connect(edit, &QLineEdit::textEdited, this, [tecleado] { *tecleado = true; });
    // Shown only while the button is held down and only when something was typed. Releasing it
    // masks the text in either case.
    connect(ojo, &QToolButton::pressed, this, [edit, tecleado] {
      if (*tecleado) edit->setEchoMode(QLineEdit::Normal);
    });
    connect(ojo, &QToolButton::released, this, [edit] { edit->setEchoMode(QLineEdit::Password); });
    auto* renglon = new QHBoxLayout;
    renglon->addWidget(edit);
    renglon->addWidget(ojo);
    formulario->addRow(QString::fromLatin1(p.etiqueta), renglon);
  }
  formulario->addRow(chkGestionaUsuarios);
  return pagina;
}

QToolButton* TfrmUsuariosSistema::btnReportes(const QString& pagina) const {
  // Titles are compared exactly, accents included. "Interfaces" and "Gerencial" have no reports
  // group, so they give null.
  for (const auto& [titulo, boton] : reportes_)
    if (titulo == pagina) return boton;
  return nullptr;
}

void TfrmUsuariosSistema::informa(const QString& texto) {
  velora::ui::messageBox(texto, kVelora, velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
}

void TfrmUsuariosSistema::error(const QString& texto) {
  velora::ui::messageBox(texto, kVelora, velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
}

// ---- Options ----------------------------------------------------------------

void TfrmUsuariosSistema::InitOpciones(bool AValor) {
  // Setting box 55 moves chkGestionaUsuarios along with it. A form with every option on therefore
  // also saves level 1, and one with every option off saves level 0.
  for (QCheckBox* chk : opciones_) chk->setChecked(AValor);
}

// Reads the boxes in option order; box n decides the character at position n - 1. TraeUsuario's
// DecodeAccesos is the reverse.
QString TfrmUsuariosSistema::EncodeAccesos() const {
  usuarios::Opciones opciones{};
  for (int n = 0; n < usuarios::kOpciones; ++n) opciones[size_t(n)] = opciones_[size_t(n)]->isChecked();
  return usuarios::CodificaAccesos(opciones);
}

void TfrmUsuariosSistema::DecodeAccesos(const QString& sAccesos) {
  // Clearing first means that an option the string doesn't cover ends up off and keeps nothing
  // from the user shown before.
  InitOpciones(false);
  const usuarios::Opciones opciones = usuarios::DecodificaAccesos(sAccesos);
  for (int n = 0; n < usuarios::kOpciones; ++n)
    if (opciones[size_t(n)]) opciones_[size_t(n)]->setChecked(true);
}

void TfrmUsuariosSistema::alternaOpciones(const std::vector<int>& opciones) {
  // Each box turns on its own state and not on a common one: with 20 and 22 on and 21 off, a click
  // leaves only 21 on.
  for (int n : opciones) chkOpcion(n)->setChecked(!chkOpcion(n)->isChecked());
}

// ---- Loading and the new user -----------------------------------------------

void TfrmUsuariosSistema::Nuevo() {
  pnlMensaje->clear();
  // The empty label is what makes the next save treat the form as a new user.
  lblLogin->clear();
  for (QLineEdit* e : {edNombre, edApellidoPaterno, edApellidoMaterno, edPassword, edConfirmar}) e->clear();
  // Reset after the boxes are cleared, so that the flags describe the now empty boxes.
  tecleadoPassword_ = tecleadoConfirmar_ = false;
  InitOpciones(true);
  // Comes last: the values just filled in are the starting point and not changes to ask about.
  cambios->markSaved();
}

void TfrmUsuariosSistema::TraeUsuario(const QString& Login) {
  // Asked before anything is read, so a refusal leaves the current form untouched.
  if (!cambios->confirm()) return;
  bool falla = false;
  const auto fila = usuarios::LeeUsuario(ConexionPrincipal(), Login, &falla);
  // A missing row and a failed read both end here, before the first box changes. LeeUsuario has
  // already logged a failure.
  if (!fila) return;
  // From here on this login is the key that saving and deleting use, whatever edLogin contains.
  lblLogin->setText(Login);
  edNombre->setText(fila->nombre);
  edApellidoPaterno->setText(fila->apellidoPaterno);
  edApellidoMaterno->setText(fila->apellidoMaterno);
  // The server keeps the password; these boxes only ever take a new one.
  edPassword->clear();
  edConfirmar->clear();
  tecleadoPassword_ = tecleadoConfirmar_ = false;
  // Box 55 follows at once, but the options loaded below have the last word: both InitOpciones and
  // DecodeAccesos set box 55 again, and this one goes with it.
  chkGestionaUsuarios->setChecked(fila->nivel != 0);
  QString accesos;
  // A text that can't be deciphered is logged and treated as an empty one. The length check below
  // then reports it and turns the options off, so the user's names still load.
  try {
    accesos = Desencripta(fila->accesos.trimmed(), LlaveUsuarios());
  } catch (const std::exception& e) {
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Usuarios del Sistema|Error") + QString::fromUtf8(e.what()));
    accesos.clear();
  }
  // A permission string shorter than kLargoPermisos is not used even in part: with one character
  // missing, all options go off and the message appears.
  if (accesos.trimmed().size() < usuarios::kLargoPermisos) {
    velora::ui::showMessage(QStringLiteral("Error al recuperar los accesos"), this);
    InitOpciones(false);
  } else {
    DecodeAccesos(accesos);
  }
  cambios->markSaved();
}

// ---- The row and the server user --------------------------------------------

usuarios::FilaUsuario TfrmUsuariosSistema::fila(const QString& login) const {
  // The level comes from the box that follows option 55, so the level and the permission string
  // agree. The string is enciphered with the same key TraeUsuario deciphers it with; the two must
  // change together.
  return {login,
          edNombre->text(),
          edApellidoPaterno->text(),
          edApellidoMaterno->text(),
          chkGestionaUsuarios->isChecked() ? 1 : 0,
          Encripta(EncodeAccesos(), LlaveUsuarios())};
}

// A password of spaces only counts as empty. btnGuardarClick trims the confirmation the same way,
// so spaces at the ends never make the two differ.
QString TfrmUsuariosSistema::password() const { return edPassword->text().trimmed(); }

bool TfrmUsuariosSistema::ExisteLogin(const QString& Login, bool* error) {
  // Three answers are folded into a bool and a flag. A caller that passes no flag can't tell a
  // missing row from a failed read.
  const Existencia e = usuarios::ExisteLogin(ConexionPrincipal(), Login);
  if (error) *error = e == Existencia::Error;
  return e == Existencia::Existe;
}

bool TfrmUsuariosSistema::InsertUsuario(const QString& Login) {
  // The row is written over the main connection and in its own transaction, apart from the
  // commands for the server user below.
  return usuarios::InsertaUsuario(ConexionPrincipal(), fila(Login));
}

bool TfrmUsuariosSistema::UpdateUsuario(const QString& Login) {
  return usuarios::ActualizaUsuario(ConexionPrincipal(), fila(Login));
}

bool TfrmUsuariosSistema::DeleteUsuario(const QString& Login) {
  return usuarios::SuprimeUsuario(ConexionPrincipal(), Login);
}

bool TfrmUsuariosSistema::ExisteUser(const QString& Login, bool* error) {
  // Asks the server's list of users over the main connection; ExisteLogin asks the program's own
  // table. One can have the login without the other.
  const Existencia e =
      usuarios::ExisteUsuarioServidor(ConexionPrincipal(), Login);
  if (error) *error = e == Existencia::Error;
  return e == Existencia::Existe;
}

bool TfrmUsuariosSistema::CreateUsuario(const QString& Login) {
  // Commands for the server user attach again with the parameters of the current login, so that
  // login needs the right to manage users.
  return usuarios::CreaUsuarioServidor(ParametrosDelLogin(), Login, password());
}

bool TfrmUsuariosSistema::AlterUsuario(const QString& Login) {
  return usuarios::CambiaPasswordServidor(ParametrosDelLogin(), Login, password());
}

bool TfrmUsuariosSistema::DropUsuario(const QString& Login) {
  return usuarios::BorraUsuarioServidor(ParametrosDelLogin(), Login);
}

bool TfrmUsuariosSistema::ExecCommand(const QString& Login) {
  return usuarios::OtorgaDerechos(ParametrosDelLogin(), Login);
}

// ---- Commands ---------------------------------------------------------------

void TfrmUsuariosSistema::btnNuevoClick() {
  if (!cambios->confirm()) return;
  Nuevo();
  // Set after Nuevo, which clears the panel.
  pnlMensaje->setText(QStringLiteral("Editando nuevo registro"));
  edLogin->setFocus();
}

bool TfrmUsuariosSistema::loginAceptado(const QString& login) {
  // Applied to a loaded login as well as a typed one, so saving and deleting both stop at a
  // reserved name such as "sysdba" before they touch the database.
  switch (usuarios::ValidaLogin(login)) {
    case ValidacionLogin::Valido: return true;
    case ValidacionLogin::Reservado: informa(QStringLiteral("Este Login esta reservado")); return false;
    case ValidacionLogin::Invalido:
      informa(QStringLiteral("El Login debe empezar con una letra y llevar solo letras, números, \"_\" o \"$\", "
                             "hasta 31 caracteres"));
      return false;
  }
  return false;
}

void TfrmUsuariosSistema::btnGuardarClick() {
  BotonesOcupados ocupados{btnNuevo, btnGuardar, btnSuprimir, btnSeleccionarUsuarios};
  // A loaded login wins over the box: with "ana" loaded and "luis" typed in edLogin, it is ana who
  // is saved. The box counts only when the label is empty.
  QString login = lblLogin->text().trimmed();
  const bool nuevo = login.isEmpty();
  if (nuevo) login = edLogin->text().trimmed();
  pnlMensaje->clear();
  if (login.isEmpty()) {
    informa(QStringLiteral("Para registrar un nuevo Usuario defina un Login"));
    return;
  }
  if (edNombre->text().trimmed().isEmpty()) {
    informa(QStringLiteral("Falta el Nombre del Usuario"));
    return;
  }
  // Both boxes left empty keep the server's password (of a user loaded).
  const QString confirmacion = edConfirmar->text().trimmed();
  const bool sinPassword = password().isEmpty() && confirmacion.isEmpty();
  // A new user must have a password. For a loaded one, both boxes empty is fine, but a
  // confirmation without a password is refused.
  if (password().isEmpty() && (nuevo || !sinPassword)) {
    informa(QStringLiteral("Falta el Password del Usuario"));
    return;
  }
  if (password() != confirmacion) {
    informa(QStringLiteral("El primer password no es igual al segundo"));
    return;
  }
  if (!loginAceptado(login)) return;

  pnlMensaje->setText(QStringLiteral("Actualizando datos..."));
  // Lets the message appear before the database work blocks the window. User input is held back,
  // so no click or key is handled in the middle of a save.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;

  // What exists is read before anything is written.
  bool falla = false;
  const bool existeFila = ExisteLogin(login, &falla);
  // Skipped when the first read failed, so falla still holds that failure for the check below.
  const bool existeServidor = !falla && ExisteUser(login, &falla);
  if (falla) {
    error(kErrorLectura);
    return;
  }
  // Leaving the password empty keeps the server's one, which requires a server user. Without one
  // it would have to be created, and that takes a password.
  if (sinPassword && !existeServidor) {
    pnlMensaje->clear();
    informa(QStringLiteral("Falta el Password del Usuario"));
    return;
  }
  // The table decides between update and insert, and not whether the form holds a new user. After
  // a save that failed at a later step, the row is already there and the next attempt updates it.
  if (existeFila ? !UpdateUsuario(login) : !InsertUsuario(login)) {
    error(existeFila ? QStringLiteral("Error al modificar el usuario, consulte la bitácora")
                     : QStringLiteral("Error al añadir el usuario, consulte la bitácora"));
    return;
  }
  // Stays true when the server user exists and no password was typed: nothing has to change there.
  // A typed password alters the user, and if that fails, creating him is tried before the save
  // gives up.
  bool servidor = true;
  if (!existeServidor) servidor = CreateUsuario(login);
  else if (!sinPassword) servidor = AlterUsuario(login) || CreateUsuario(login);
  if (!servidor) {
    error(QStringLiteral("Error al añadir (Create) el usuario, consulte la bitácora"));
    return;
  }
  // Done on every save that gets this far, even if only a name changed, so the rights are brought
  // up to the current table of rights.
  const bool derechos = ExecCommand(login);
  if (frmMainVelora) frmMainVelora->ConnectDB();
  if (!derechos) {
    error(QStringLiteral("Error al dar derechos, consulte la bitácora"));
    return;
  }
  pnlMensaje->setText(QStringLiteral("Se actualizarón los datos"));
  // Reached only when the row, the server user and the rights all succeeded. The returns above
  // leave the changes marked as not saved.
  cambios->markSaved();
}

void TfrmUsuariosSistema::btnSuprimirClick() {
  BotonesOcupados ocupados{btnNuevo, btnGuardar, btnSuprimir, btnSeleccionarUsuarios};
  // Only a loaded user can be deleted; a login merely typed in edLogin is not considered.
  const QString login = lblLogin->text().trimmed();
  if (login.isEmpty()) {
    informa(QStringLiteral("Seleccione el Usuario que desea suprimir"));
    return;
  }
  if (!loginAceptado(login)) return;
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  bool falla = false;
  // The row may have gone since the user was loaded, so it is looked up again before the question
  // is asked.
  const bool existe = ExisteLogin(login, &falla);
  if (falla) {
    error(kErrorLectura);
    return;
  }
  if (!existe) {
    informa(QStringLiteral("El Login ya ha sido suprimido o no existe"));
    return;
  }
  if (!velora::ui::askYesNo(QStringLiteral("¿Desea suprimir este Usuario?"), kVelora, velora::ui::Icon::Question, this))
    return;
  // The row goes first. If the server's part fails afterwards, the user no longer has a row with
  // permissions.
  if (!DeleteUsuario(login)) {
    error(QStringLiteral("Error al suprimir el usuario, consulte la bitácora"));
    return;
  }
  // A server user that is already gone counts as dropped; the rights he
  // left behind go all the same, or a later user of that name would get them.
  const bool existeServidor = ExisteUser(login, &falla);
  // When the server's users can't be read, neither branch runs and the deletion is reported as
  // failed, since it is unknown which of the two applies.
  const bool borrado =
      !falla && (existeServidor ? DropUsuario(login) : usuarios::RevocaDerechos(ParametrosDelLogin(), login));
  if (frmMainVelora) frmMainVelora->ConnectDB();
  if (!borrado) {
    error(QStringLiteral("Error al suprimir (Drop) el usuario, consulte la bitácora"));
    return;
  }
  informa(QStringLiteral("Usuario suprimido"));
  // The loaded user no longer exists, so the form goes back to the state for a new one.
  Nuevo();
}

void TfrmUsuariosSistema::btnSeleccionarUsuariosClick() {
  // The picker gets this window as the receiver and loads the chosen login through TraeUsuario.
  velora::ui::openHandOff(frmSeleccionarUsuariosSistema,
                          {QStringLiteral("UsuariosSistema"), velora::ui::Via::Form, this, btnSeleccionarUsuarios});
}
