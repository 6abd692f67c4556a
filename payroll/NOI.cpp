/*
 * Runs the NOI window, which has an export mode and an import mode. Exporting reads employee days
 * from the main database, passes them to the payroll rules, keeps the resulting absence or
 * overtime rows in memory and writes them to an .xls workbook. Importing opens a second, Firebird
 * connection, copies a chosen table into a grid, then walks that grid to insert or update rows of
 * the main database. Import steps depend on their order: connect, refresh, import. While the walk
 * runs, shared flags hold back the other commands and the closing of the window.
 */
#include "payroll/NOI.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/FiltrosDeVentana.h"
#include "attendance/ScheduleData.h"
#include "core/Cifrado.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "payroll/DatosNOI.h"
#include "payroll/EmpleadosNomina.h"
#include "payroll/EscrituraNomina.h"
#include "payroll/LibrosNOI.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/IntegerEdit.h"
#include "platform/PasswordBox.h"
#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

// The window deletes itself on close, and a QPointer turns null by itself at that moment, so code
// going through this variable has to test it first. The constructor points it at the newest
// window.
QPointer<TfraNOI> fraNOI;

namespace {

using velora::payroll::DiaEmpleado;
using velora::payroll::Fijo;
using Parametros = std::vector<std::pair<QString, QVariant>>;

// FormCreate reads its settings under this section name and GuardarConfig writes them there. Both
// have to keep using the same constant, or saved values no longer come back.
const QString kSeccion = QStringLiteral("FirebirdNOI");
// Firebird's standard port. It fills the port box when Velora.ini is absent, or when its Port
// entry is blank or not a whole number.
constexpr int kPuertoPorOmision = 3050;

// Tab positions in PageControl.
enum Pestana { kEmpleados, kExportar, kBaseDeDatos, kFaltas, kEmpleadosNOI, kDepartamentos, kPuestos };

// No separator is added between folder and file name, so programFolder() has to return a path that
// ends in one.
QString iniPath() { return velora::programFolder() + QStringLiteral("Velora.ini"); }

// A key of the product's table: 0 when it is no whole number; one its
// column cannot hold fails its row's write.
QVariant entero(const QString& texto) { return velora::payroll::EnteroLeido(texto); }

// Rounds to the nearest unit instead of cutting. With ten-thousandths as the unit, 33.33 becomes
// 333300 even if the binary product lands a hair below it. A null value converts to 0 here;
// fijoONada is the variant that keeps null apart.
Fijo fijo(const QVariant& v) { return qRound64(v.toDouble() * double(velora::payroll::kUnidad)); }

// Keeps a null column distinct from a stored 0: null gives nullopt, while 0 gives a present amount
// of 0. The difference travels on to the rules in the optional fields of DiaEmpleado.
std::optional<Fijo> fijoONada(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return fijo(v);
}

// Opposite direction of fijoONada, for the grid: an absent amount becomes an invalid QVariant, so
// its cell holds no value where a 0 would read as a counted amount.
QVariant numero(const std::optional<Fijo>& v) {
  return v ? QVariant(velora::payroll::ComoDoble(*v)) : QVariant();
}

// The field name ties the column to the model's data, so it has to be spelled as in setFields or
// in the query that fills the grid. Without an editor name, c.editor keeps its default.
velora::grid::GridColumn columna(const char* campo, const QString& caption, const char* editor = nullptr,
                                 int ancho = 80) {
  velora::grid::GridColumn c;
  c.field = QString::fromLatin1(campo);
  c.caption = caption;
  if (editor) c.editor = QString::fromLatin1(editor);
  c.width = ancho;
  return c;
}

QLabel* etiqueta(QWidget* parent, const QString& texto, QWidget* buddy) {
  auto* l = new QLabel(texto, parent);
  l->setBuddy(buddy);
  return l;
}

}  // namespace

// Widgets are built first, then connected, and FormCreate fills them last, because it writes to
// boxes that creaExportar and creaBaseDeDatos have to create beforehand.
TfraNOI::TfraNOI(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraNOI"));
  setWindowTitle(QStringLiteral("NOI"));
  setAttribute(Qt::WA_DeleteOnClose);
  fraNOI = this;

  cbExportaImporta = velora::employees::Lista(this, "cbExportaImporta",
                                              {QStringLiteral("Exportaciones"), QStringLiteral("Importaciones")});
  lblDBConexion = new QLabel(this);
  lblDBConexion->setObjectName(QStringLiteral("lblDBConexion"));
  QFont negrita = lblDBConexion->font();
  negrita.setBold(true);
  lblDBConexion->setFont(negrita);
  auto* barra = new QHBoxLayout;
  barra->addWidget(cbExportaImporta);
  barra->addSpacing(12);
  barra->addWidget(lblDBConexion);
  barra->addStretch(1);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // Tabs are appended in the order of the Pestana constants: this one takes position 0, the export
  // tab 1, the database tab 2, and the four creaImportacion calls below take 3 to 6. Moving or
  // inserting a tab without changing the enum makes the mode switch show and hide the wrong pages.
  tsEmpleados = new velora::payroll::TabEmpleadosNomina(QStringLiteral("NOI"), QStringLiteral("Empleados NOI"), this);
  PageControl->addTab(tsEmpleados, QStringLiteral("Empleados"));
  PageControl->addTab(creaExportar(), QStringLiteral("Exportar Incidencias"));
  PageControl->addTab(creaBaseDeDatos(), QStringLiteral("Base de Datos NOI"));
  creaImportacion(tsImportarFaltas, QStringLiteral("Faltas"), "cbTablasFaltas", "btnRefreshFaltas",
                  "btnImportaFaltas");
  creaImportacion(tsImportarEmpleados, QStringLiteral("Empleados"), "cbTablasEmpleados", "btnRefresEmpleados",
                  "btnImportarEmpleados");
  creaImportacion(tsImportarDepartamentos, QStringLiteral("Departamentos"), "cbTablasDepartamentos",
                  "btnRefreshDepartamentos", "btnImportarDepartamentos");
  creaImportacion(tsImportarPuestos, QStringLiteral("Puestos"), "cbTablasPuestos", "btnRefreshPuestos",
                  "btnIportarPuestos");
  // These members are second names for widgets held in the four TabImportacion records, not
  // separate widgets. They can be copied here because creaImportacion has just filled the records.
  cbTablasFaltas = tsImportarFaltas.tablas;
  cbTablasEmpleados = tsImportarEmpleados.tablas;
  cbTablasDepartamentos = tsImportarDepartamentos.tablas;
  cbTablasPuestos = tsImportarPuestos.tablas;
  btnImportaFaltas = tsImportarFaltas.importa;
  btnImportarEmpleados = tsImportarEmpleados.importa;
  btnImportarDepartamentos = tsImportarDepartamentos.importa;
  btnIportarPuestos = tsImportarPuestos.importa;

  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setAlignment(Qt::AlignCenter);
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(barra);
  layout->addWidget(PageControl, 1);
  layout->addWidget(pnlStatus);

  // What a handler lets escape (a workbook that could not be written)
  // reaches the general error display.
  const auto conecta = [this](QToolButton* boton, void (TfraNOI::*handler)()) {
    // Qt does not support exceptions that leave a slot and pass through its event loop, so they
    // are caught at this border. Taking the handler as a member pointer lets one wrapper serve the
    // window's command buttons.
    connect(boton, &QToolButton::clicked, this, [this, handler] {
      try {
        (this->*handler)();
      } catch (const std::exception& error) {
        velora::ui::showUnhandledError(error);
      }
    });
  };
  connect(cbExportaImporta, &QComboBox::currentIndexChanged, this, &TfraNOI::cbExportaImportaChange);
  conecta(btnFiltarPeriodos, &TfraNOI::btnFiltarPeriodosClick);
  conecta(btnCalcular, &TfraNOI::btnCalcularClick);
  conecta(btnExportaXLS, &TfraNOI::btnExportaXLSClick);
  conecta(btnProbarConexion, &TfraNOI::btnProbarConexionClick);
  conecta(tsImportarFaltas.refresh, &TfraNOI::btnRefreshFaltasClick);
  conecta(tsImportarEmpleados.refresh, &TfraNOI::btnRefresEmpleadosClick);
  conecta(tsImportarDepartamentos.refresh, &TfraNOI::btnRefreshDepartamentosClick);
  conecta(tsImportarPuestos.refresh, &TfraNOI::btnRefreshPuestosClick);
  conecta(btnImportaFaltas, &TfraNOI::btnImportaFaltasClick);
  conecta(btnImportarEmpleados, &TfraNOI::btnImportarEmpleadosClick);
  conecta(btnImportarDepartamentos, &TfraNOI::btnImportarDepartamentosClick);
  conecta(btnIportarPuestos, &TfraNOI::btnIportarPuestosClick);

  FormCreate();
}

// The named connection lives in Qt's global registry and not in the window, so it would outlast
// the window if it were not removed here.
TfraNOI::~TfraNOI() { cierraNOI(); }

QWidget* TfraNOI::creaExportar() {
  auto* t = new QWidget(this);
  t->setObjectName(QStringLiteral("tsExportarIncidencias"));
  tsExportarIncidencias = t;
  using velora::employees::Boton;
  // Makes a narrow number box with a starting value. FormCreate does not touch these boxes, so the
  // 2, 3 and 3 given below are what the calculations read until the user types something else.
  const auto numeroEn = [t](const char* nombre, int valor) {
    auto* e = new velora::ui::IntegerEdit(t);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setValue(valor);
    e->setFixedWidth(50);
    return e;
  };
  edAusentismo = numeroEn("edAusentismo", 2);
  edDiasPorSemana = numeroEn("edDiasPorSemana", 3);
  edHorasPorDia = numeroEn("edHorasPorDia", 3);
  cbTipoExportacion =
      velora::employees::Lista(t, "cbTipoExportacion", {QStringLiteral("Faltas"), QStringLiteral("Horas Extra")});
  dtFechaINI = new velora::ui::DateEdit(t);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(t);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN}) d->setFixedWidth(110);
  rgRedondeo = new QGroupBox(QStringLiteral("Redondeo Horas Extras"), t);
  rgRedondeo->setObjectName(QStringLiteral("rgRedondeo"));
  rbHorasCompletas = new QRadioButton(QStringLiteral("Horas completas"), rgRedondeo);
  rbMediasHoras = new QRadioButton(QStringLiteral("Medias horas"), rgRedondeo);
  rbParteFraccionaria = new QRadioButton(QStringLiteral("Parte fraccionaria"), rgRedondeo);
  // Radio buttons with the same parent exclude one another in Qt, so from here on one of the three
  // is checked. CalculaHorasExtra builds on that: it tests the other two and takes whole hours as
  // the remaining case.
  rbHorasCompletas->setChecked(true);
  auto* radios = new QHBoxLayout(rgRedondeo);
  radios->setContentsMargins(6, 2, 6, 2);
  for (QRadioButton* r : {rbHorasCompletas, rbMediasHoras, rbParteFraccionaria}) radios->addWidget(r);
  cbReferencia = new QCheckBox(QStringLiteral("Usar referencia"), t);
  cbReferencia->setObjectName(QStringLiteral("cbReferencia"));
  btnFiltarPeriodos =
      Boton(t, "btnFiltarPeriodos", QStringLiteral("Filtrar por periodo"), QStyle::SP_FileDialogDetailedView);
  btnCalcular = Boton(t, "btnCalcular", QString::fromUtf8("Calcula las incidencias para preparar la exportación"),
                      QStyle::SP_BrowserReload, QStringLiteral("Calcular"));
  btnExportaXLS =
      Boton(t, "btnExportaXLS", QStringLiteral("Genera el archivo xls"), QStyle::SP_DialogSaveButton,
            QStringLiteral("Exportar"));

  auto* opciones = new QGridLayout;
  opciones->addWidget(etiqueta(t, QStringLiteral("Clave Ausentismo por default:"), edAusentismo), 0, 0);
  opciones->addWidget(edAusentismo, 0, 1);
  opciones->addWidget(etiqueta(t, QString::fromUtf8("Días por semana:"), edDiasPorSemana), 0, 2);
  opciones->addWidget(edDiasPorSemana, 0, 3);
  opciones->addWidget(etiqueta(t, QString::fromUtf8("Horas por día:"), edHorasPorDia), 0, 4);
  opciones->addWidget(edHorasPorDia, 0, 5);
  opciones->addWidget(cbReferencia, 0, 6);
  opciones->addWidget(etiqueta(t, QStringLiteral("Exportar:"), cbTipoExportacion), 1, 0);
  opciones->addWidget(cbTipoExportacion, 1, 1, 1, 2);
  opciones->addWidget(etiqueta(t, QStringLiteral("Del"), dtFechaINI), 1, 3);
  opciones->addWidget(dtFechaINI, 1, 4);
  opciones->addWidget(etiqueta(t, QStringLiteral("al"), dtFechaFIN), 1, 5);
  opciones->addWidget(dtFechaFIN, 1, 6);
  opciones->setColumnStretch(7, 1);

  auto* barra = new velora::ui::TopBar(t);
  barra->addCommand(btnFiltarPeriodos);
  barra->addCommand(btnCalcular);
  barra->addCommand(btnExportaXLS);
  barra->addSeparator();
  barra->addWidget(rgRedondeo);

  gcIncidencias = new velora::grid::Grid(t);
  gcIncidencias->setObjectName(QStringLiteral("gcIncidencias"));

  auto* layout = new QVBoxLayout(t);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addLayout(opciones);
  layout->addWidget(gcIncidencias, 1);
  return t;
}

QWidget* TfraNOI::creaBaseDeDatos() {
  auto* t = new QWidget(this);
  t->setObjectName(QStringLiteral("tsBaseDeDatosNOI"));
  tsBaseDeDatosNOI = t;
  const auto caja = [t](const char* nombre) {
    auto* e = new QLineEdit(t);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
  };
  edServer = caja("edServer");
  edUserName = caja("edUserName");
  edPassword = caja("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  velora::ui::showStarsInPasswordBox(edPassword);
  // Routes the events of the password box through this window's eventFilter, which switches
  // between hidden and readable text.
  edPassword->installEventFilter(this);
  imgVerPassword = new QToolButton(t);
  imgVerPassword->setObjectName(QStringLiteral("imgVerPassword"));
  imgVerPassword->setIcon(t->style()->standardIcon(QStyle::SP_FileDialogContentsView));
  // Without this, a press on the button could move the keyboard focus out of the password box. The
  // text is tied to pressed and released instead of clicked, so it stays readable just as long as
  // the button is held.
  imgVerPassword->setFocusPolicy(Qt::NoFocus);
  connect(imgVerPassword, &QToolButton::pressed, this, [this] { edPassword->setEchoMode(QLineEdit::Normal); });
  connect(imgVerPassword, &QToolButton::released, this, [this] { edPassword->setEchoMode(QLineEdit::Password); });
  edPort = new velora::ui::IntegerEdit(t);
  edPort->setObjectName(QStringLiteral("edPort"));
  edPort->setFixedWidth(80);
  edDataBase = caja("edDataBase");
  btnBuscarDataBase = new QToolButton(t);
  btnBuscarDataBase->setObjectName(QStringLiteral("btnBuscarDataBase"));
  btnBuscarDataBase->setText(QStringLiteral("..."));
  connect(btnBuscarDataBase, &QToolButton::clicked, this, [this] {
    velora::ui::FileDialogRequest r;
    r.kind = velora::ui::FileDialogRequest::Kind::Open;
    r.fileName = edDataBase->text();
    r.filter = QStringLiteral("Firebird DataBase (*.fdb);;All files (*)");
    const QString elegido = velora::ui::fileDialog(r, this);
    // An empty result leaves the box as it was, so cancelling the dialog does not wipe a path
    // already typed.
    if (!elegido.isEmpty()) edDataBase->setText(elegido);
  });
  btnProbarConexion = velora::employees::Boton(t, "btnProbarConexion", QStringLiteral("Conectar con la DB"),
                                               QStyle::SP_DriveNetIcon, QStringLiteral("Conectar"));

  auto* g = new QGridLayout;
  g->addWidget(etiqueta(t, QStringLiteral("Servidor:"), edServer), 0, 0);
  g->addWidget(edServer, 0, 1, 1, 2);
  g->addWidget(etiqueta(t, QStringLiteral("Usuario:"), edUserName), 1, 0);
  g->addWidget(edUserName, 1, 1, 1, 2);
  g->addWidget(etiqueta(t, QStringLiteral("Password:"), edPassword), 2, 0);
  g->addWidget(edPassword, 2, 1);
  g->addWidget(imgVerPassword, 2, 2);
  g->addWidget(etiqueta(t, QStringLiteral("Port:"), edPort), 3, 0);
  g->addWidget(edPort, 3, 1, Qt::AlignLeft);
  g->addWidget(etiqueta(t, QStringLiteral("Base de Datos:"), edDataBase), 4, 0);
  g->addWidget(edDataBase, 4, 1);
  g->addWidget(btnBuscarDataBase, 4, 2);
  g->addWidget(btnProbarConexion, 5, 1, Qt::AlignLeft);
  g->setColumnMinimumWidth(1, 380);
  auto* layout = new QVBoxLayout(t);
  layout->addLayout(g);
  layout->addStretch(1);
  return t;
}

// Fills one record with a page of three parts: the product's table on the left, the import button
// in the middle, the main database's list on the right. Object names derive from nombre, so
// "Puestos" gives tsImportarPuestos, gcPuestosNOI and gcPuestosVelora. The page adds itself to
// PageControl at the end, which makes the order of the calls the order of the tabs.
void TfraNOI::creaImportacion(TabImportacion& t, const QString& nombre, const char* combo, const char* refresh,
                              const char* importa) {
  auto* w = new QWidget(this);
  w->setObjectName(QStringLiteral("tsImportar") + nombre);
  t.tab = w;
  t.tablas = new QComboBox(w);
  t.tablas->setObjectName(QString::fromLatin1(combo));
  t.tablas->setMinimumWidth(160);
  t.refresh = velora::employees::Boton(w, refresh, QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  t.noi = new velora::grid::Grid(w);
  t.noi->setObjectName(QStringLiteral("gc") + nombre + QStringLiteral("NOI"));
  t.importa = velora::employees::Boton(w, importa, QStringLiteral("Importar"), QStyle::SP_ArrowRight);
  t.velora = new velora::grid::Grid(w);
  t.velora->setObjectName(QStringLiteral("gc") + nombre + QStringLiteral("Velora"));

  auto* izquierda = new QWidget(w);
  auto* li = new QVBoxLayout(izquierda);
  li->setContentsMargins(0, 0, 0, 0);
  auto* arriba = new QHBoxLayout;
  arriba->addWidget(t.tablas);
  arriba->addWidget(t.refresh);
  // The status box exists on the employee page alone, and this text comparison is what creates it.
  // btnImportarEmpleadosClick reads the box without a null test, so the constructor's call has to
  // keep passing exactly "Empleados".
  if (nombre == QLatin1String("Empleados")) {
    edStatusEmpleado = new QLineEdit(QStringLiteral("A"), w);
    edStatusEmpleado->setObjectName(QStringLiteral("edStatusEmpleado"));
    edStatusEmpleado->setFixedWidth(40);
    arriba->addWidget(etiqueta(w, QStringLiteral("Empleados con Status:"), edStatusEmpleado));
    arriba->addWidget(edStatusEmpleado);
  }
  arriba->addStretch(1);
  li->addLayout(arriba);
  li->addWidget(t.noi, 1);
  auto* medio = new QWidget(w);
  auto* lm = new QVBoxLayout(medio);
  lm->setContentsMargins(0, 0, 0, 0);
  lm->addStretch(1);
  lm->addWidget(t.importa);
  lm->addStretch(1);
  auto* partes = new QSplitter(w);
  partes->addWidget(izquierda);
  partes->addWidget(medio);
  partes->addWidget(t.velora);
  // Positions 0 and 2 are the two grids, which share extra width equally. Position 1 is the strip
  // with the import button; it gets no stretch and cannot be collapsed, so dragging the splitter
  // cannot hide the button.
  partes->setStretchFactor(0, 1);
  partes->setStretchFactor(2, 1);
  partes->setCollapsible(1, false);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(partes);
  PageControl->addTab(w, QStringLiteral("Importar ") + nombre);
}

// ---- Creation, modes and settings ---------------------------------------------

void TfraNOI::FormCreate() {
  // Defaults go into the boxes before the file is looked for, so a missing Velora.ini still leaves
  // a form that can be used. When the file exists, its values replace them one by one.
  edServer->setText(QStringLiteral("localhost"));
  edUserName->setText(QStringLiteral("sysdba"));
  edPassword->setText(PasswordPorOmision());
  edPort->setValue(kPuertoPorOmision);
  edDataBase->clear();
  if (QFileInfo::exists(iniPath())) {
    const velora::IniFile ini(iniPath());
    const auto lee = [&](const char* clave) { return ini.readAsWritten(kSeccion, QString::fromLatin1(clave)); };
    const QString servidor = lee("Server");
    // The blank test uses a trimmed copy, but the box receives the value as it was read. An entry
    // of spaces therefore counts as missing and gives "localhost"; the user name below follows the
    // same rule.
    edServer->setText(servidor.trimmed().isEmpty() ? QStringLiteral("localhost") : servidor);
    edDataBase->setText(lee("DataBase"));
    const QString usuario = lee("UserName");
    edUserName->setText(usuario.trimmed().isEmpty() ? QStringLiteral("sysdba") : usuario);
    const QString password = lee("Password");
    // A blank entry skips the decryption and replaces the default put in the box above. With an
    // existing file, an empty Password entry thus means an empty box, not the default.
    if (password.trimmed().isEmpty()) {
      edPassword->setText(password);
    } else {
      try {
        // Reads back what GuardarConfig stored with Encripta. Both calls must take their key from
        // the same function, otherwise saved entries end up in the unreadable case below.
        edPassword->setText(Desencripta(password.trimmed(), LlaveBaseDeDatos()));
      } catch (const InvalidFormatError&) {
        // A value that is no cipher text gives an empty box, never the text.
        edPassword->clear();
        RegistraEvento(QStringLiteral("NOI"), QStringLiteral("Password ilegible en Velora.ini"));
      }
    }
    const QString puerto = lee("Port");
    bool ok = false;
    const int p = puerto.trimmed().toInt(&ok);
    // "3051" and " 3051 " both give 3051, while an empty entry or "abc" gives 3050. The ok flag is
    // needed because toInt returns 0 on failure, which would otherwise go into the box as a port.
    edPort->setValue(puerto.trimmed().isEmpty() || !ok ? kPuertoPorOmision : p);
  }
  // Puts the tabs by hand into the state cbExportaImportaChange gives for export, since no change
  // signal arrives while the combo box stays on its first entry.
  for (int i : {kBaseDeDatos, kFaltas, kEmpleadosNOI, kDepartamentos, kPuestos}) PageControl->setTabVisible(i, false);
  PageControl->setCurrentIndex(kEmpleados);
  lblDBConexion->setVisible(false);
  lblDBConexion->clear();
  pnlStatus->clear();
  // This object is the employee filter that leeDias turns into query conditions, so a new window
  // starts its calculations from the default filter.
  tsEmpleados->filtro = {};
  const QDate hoy = velora::now().date();
  dtFechaINI->setDate(hoy);
  dtFechaFIN->setDate(hoy);
}

// Index 0 is export because the constructor lists it first. Tabs are hidden and not removed, so
// the Pestana positions stay valid, and the loaded grids and the open connection survive a change
// of mode.
void TfraNOI::cbExportaImportaChange() {
  const bool exporta = cbExportaImporta->currentIndex() == 0;
  for (int i : {kEmpleados, kExportar}) PageControl->setTabVisible(i, exporta);
  for (int i : {kBaseDeDatos, kFaltas, kEmpleadosNOI, kDepartamentos, kPuestos}) PageControl->setTabVisible(i, !exporta);
  PageControl->setCurrentIndex(exporta ? kEmpleados : kBaseDeDatos);
  lblDBConexion->setVisible(!exporta);
}

bool TfraNOI::eventFilter(QObject* watched, QEvent* event) {
  // The password shows while the mouse button is held on its box.
  if (watched == edPassword) {
    if (event->type() == QEvent::MouseButtonPress) edPassword->setEchoMode(QLineEdit::Normal);
    if (event->type() == QEvent::MouseButtonRelease) edPassword->setEchoMode(QLineEdit::Password);
  }
  // The event is passed on and not swallowed, so the box still does its own mouse work, such as
  // placing the caret.
  return QWidget::eventFilter(watched, event);
}

// Takes a snapshot of the connection boxes. ConnectDBNOI compares it field by field with the
// values of the open connection, so a setting added here must join that comparison too, or
// changing it will not cause a new connection.
ParametrosConexion TfraNOI::parametrosDeCajas() const {
  ParametrosConexion p;
  p.servidor = edServer->text();
  p.usuario = edUserName->text();
  p.password = edPassword->text();
  p.puerto = edPort->value();
  p.baseDeDatos = edDataBase->text();
  return p;
}

QSqlDatabase TfraNOI::ConexionNOI() const {
  if (conexionNOI_.isEmpty()) return {};
  // The false argument keeps Qt from opening the connection as a side effect of asking for it.
  // Before a first connection the method returns an invalid object whose isOpen() is false, which
  // ConnectDBNOI uses as its answer for "not connected".
  return QSqlDatabase::database(conexionNOI_, false);
}

// Does nothing when no connection is held, so the destructor and ConnectDBNOI may both call it
// without asking first. Clearing the name at the end makes ConexionNOI return an invalid object
// again.
void TfraNOI::cierraNOI() {
  if (conexionNOI_.isEmpty()) return;
  // The grids hold copies of the rows, never a cursor on the connection.
  {
    // The inner block ends the life of this handle before removeDatabase runs, because Qt expects
    // no handle to a connection name to remain when the name is removed.
    QSqlDatabase db = QSqlDatabase::database(conexionNOI_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(conexionNOI_);
  conexionNOI_.clear();
}

// Returns true without further work when the open connection was made from exactly the values now
// in the boxes. Otherwise it opens another one under a new name, built from the window's address
// and a counter, so a second window or a retry does not reuse a registered name. On failure the
// earlier connection, its grids and conectada_ stay as they were.
bool TfraNOI::ConnectDBNOI() {
  const ParametrosConexion p = parametrosDeCajas();
  const QSqlDatabase actual = ConexionNOI();
  if (actual.isOpen() && p.servidor == conectada_.servidor && p.usuario == conectada_.usuario &&
      p.password == conectada_.password && p.puerto == conectada_.puerto && p.baseDeDatos == conectada_.baseDeDatos)
    return true;
  // Changed values attach beside the open connection, which stays until
  // the new one works.
  const QString nombre = QStringLiteral("NOI_%1_%2").arg(quintptr(this), 0, 16).arg(++conexiones_);
  FalloConexion fallo;
  bool ok = false;
  {
    // The result leaves this block in ok and fallo, since the handle has to be gone before the
    // failure branch removes the name from Qt's registry.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombre);
    ok = AbreConexion(db, p, &fallo);
    if (!ok) db.close();
  }
  if (!ok) {
    QSqlDatabase::removeDatabase(nombre);
    // Failures flagged as coming from the database are logged under NOI, others under VeloraDB.
    // The message box shows the same wording in both cases.
    Bitacora(MarcaDeTiempo() +
             (fallo.deBaseDeDatos ? QStringLiteral("|NOI|Error al conectarse a la DB|Error: |")
                                  : QStringLiteral("|VeloraDB|Error Error al conectarse a la DB|Error: |")) +
             fallo.texto);
    velora::ui::messageBox(QStringLiteral("Error al conectarse a la DB: ") + fallo.texto, QStringLiteral("VeloraDB"),
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return false;
  }
  // Must come before nombre is stored: cierraNOI closes whatever conexionNOI_ names, so in the
  // opposite order it would close the connection just opened.
  cierraNOI();
  conexionNOI_ = nombre;
  conectada_ = p;
  // Rows still on display came from the former database. Emptying the grids and resetting mostrada
  // makes importa refuse to run until a table has been read through the new connection.
  for (TabImportacion* t : {&tsImportarFaltas, &tsImportarEmpleados, &tsImportarDepartamentos, &tsImportarPuestos}) {
    t->noi->model().clear();
    t->mostrada = false;
  }
  return true;
}

void TfraNOI::GuardarConfig() {
  // The file is not created here: without it the user gets a message and nothing is stored. The
  // connection made just before stays open, and btnProbarConexionClick goes on to fill the table
  // lists.
  if (!QFileInfo::exists(iniPath())) {
    velora::ui::messageBox(
        QString::fromUtf8("Error al guardar la configuración de la DB. El archivo Velora.ini no se encuentra"),
        QStringLiteral("VeloraDB"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  velora::IniFile ini(iniPath());
  ini.hold();
  ini.writeString(kSeccion, QStringLiteral("Server"), edServer->text());
  ini.writeString(kSeccion, QStringLiteral("DataBase"), edDataBase->text());
  ini.writeString(kSeccion, QStringLiteral("UserName"), edUserName->text());
  ini.writeString(kSeccion, QStringLiteral("Password"), Encripta(edPassword->text().trimmed(), LlaveBaseDeDatos()));
  ini.writeString(kSeccion, QStringLiteral("Port"), edPort->text());
  // A failed write is logged without a message box, because the connection itself works and just
  // its settings were not kept.
  if (!ini.commit())
    RegistraError(QStringLiteral("NOI"), QString::fromUtf8("Error al guardar la configuración de la DB"),
                  QStringLiteral("No se pudo escribir ") + iniPath());
}

void TfraNOI::btnProbarConexionClick() {
  // The button is disabled during an import as well; this test guards the handler itself. A
  // reconnection would empty the very grid whose rows the import loop is reading.
  if (importando_) return;
  const QString archivo = edDataBase->text();
  if (archivo.trimmed().isEmpty()) {
    velora::ui::messageBox(QString::fromUtf8("Defina una archivo válido"), QStringLiteral("Velora"),
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // A file on another machine can only be checked by its server.
  if (velora::payroll::ServidorLocal(edServer->text()) && !QFileInfo::exists(archivo)) {
    velora::ui::messageBox(QStringLiteral("El archivo seleccionado no existe"), QStringLiteral("Velora"),
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  if (!ConnectDBNOI()) return;
  // This text also serves as a flag: importa refuses to run while the label is empty. It is set
  // after a successful connection, so clearing or presetting it elsewhere would change when
  // imports are allowed.
  lblDBConexion->setText(QStringLiteral("Conectado a ") + ConexionNOI().databaseName());
  GuardarConfig();
  const velora::payroll::TablasNOI t = velora::payroll::ClasificaTablas(ConexionNOI().tables(QSql::AllTables));
  // Clearing first drops the names of the previous database. An empty list gets index -1, which is
  // the case refrescaNOI tests for before it reads a table.
  const auto llena = [](QComboBox* c, const QStringList& nombres) {
    c->clear();
    c->addItems(nombres);
    c->setCurrentIndex(nombres.isEmpty() ? -1 : 0);
  };
  llena(cbTablasFaltas, t.Faltas);
  llena(cbTablasEmpleados, t.Empleados);
  llena(cbTablasDepartamentos, t.Departamentos);
  llena(cbTablasPuestos, t.Puestos);
}

// ---- The product's tables and the main database's lists ------------------------

void TfraNOI::refrescaNOI(TabImportacion& t, const QString& contexto, const std::function<bool()>& lista) {
  // Leaves silently during an import, since a refresh would replace the rows being walked, and
  // when no table is chosen. The lists are filled after a connection succeeds, so before that this
  // test also stops a read without a connection.
  if (importando_ || t.tablas->count() == 0 || t.tablas->currentIndex() < 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  QString error;
  bool ok = false;
  {
    // The query lives in its own block and is finished before the message box or the reload of the
    // other list. The error text is copied out because the query is gone by then.
    QSqlQuery q(ConexionNOI());
    ok = q.prepare(velora::payroll::LeeTablaNOI(t.tablas->currentText()));
    if (ok) ok = velora::payroll::LeeEnGrid(q, *t.noi, &error, velora::payroll::Lectura::TablaNOI);
    else error = q.lastError().text();
  }
  if (!ok) {
    // The wait cursor is taken back before the message box opens, so the user does not answer it
    // under an hourglass. Dismissing the guard first prevents a second restore, which would remove
    // an override set by someone else.
    cursor.dismiss();
    QApplication::restoreOverrideCursor();
    RegistraError(contexto, QStringLiteral("Error al leer la tabla"), error);
    velora::ui::showMessage(QStringLiteral("Error: ") + error, this);
    return;
  }
  // Set after a successful read, this flag opens the way for importa. The main database's list is
  // then reloaded beside it for comparison; its result is ignored here because listaVelora logs
  // its own failures.
  t.mostrada = true;
  t.noi->fitColumnsToContents();
  lista();
}

void TfraNOI::btnRefreshFaltasClick() {
  refrescaNOI(tsImportarFaltas, QStringLiteral("Faltas NOI"), [this] { return VeloraFaltas(); });
}
void TfraNOI::btnRefresEmpleadosClick() {
  refrescaNOI(tsImportarEmpleados, QStringLiteral("Empleados NOI"), [this] { return VeloraEmpleados(); });
}
void TfraNOI::btnRefreshDepartamentosClick() {
  refrescaNOI(tsImportarDepartamentos, QStringLiteral("Departamentos NOI"), [this] { return VeloraDepartamentos(); });
}
void TfraNOI::btnRefreshPuestosClick() {
  refrescaNOI(tsImportarPuestos, QStringLiteral("Puestos NOI"), [this] { return VeloraPuestos(); });
}

// Runs a list query on the main connection and fits the columns. Failures go to the log under
// contexto and come back as false, without a message box, so an import that reloads its list at
// the end is not held up by one.
bool TfraNOI::listaVelora(velora::grid::Grid* grid, const QString& sentencia, const QString& contexto) {
  QSqlQuery q(ConexionPrincipal());
  QString error;
  bool ok = q.prepare(sentencia);
  if (ok) ok = velora::payroll::LeeEnGrid(q, *grid, &error);
  else error = q.lastError().text();
  if (!ok) {
    RegistraError(contexto, QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  grid->fitColumnsToContents();
  return true;
}

bool TfraNOI::VeloraFaltas() {
  velora::grid::Grid* g = tsImportarFaltas.velora;
  // Columns are defined on the first fill and kept afterwards. This method runs after a refresh
  // and again at the end of an import, so without the test the columns would be set up anew each
  // time.
  if (g->columns().empty())
    g->setColumns({columna("ClaveIncidencia", QStringLiteral("Clave Incidencia")),
                   columna("DescripcionIncidencia", QString::fromUtf8("Descripción")),
                   columna("DescripcionIncidenciaCorta", QStringLiteral("Desc. Corta")),
                   columna("Tipo", QStringLiteral("Tipo")),
                   columna("ConGoceDeSueldo", QString::fromUtf8("¿Con goce de sueldo?"))});
  return listaVelora(g, velora::payroll::ConsultaCatalogoIncidencias(), QStringLiteral("Faltas NOI"));
}

bool TfraNOI::VeloraEmpleados() {
  velora::grid::Grid* g = tsImportarEmpleados.velora;
  if (g->columns().empty()) velora::payroll::TabEmpleadosNomina::PonColumnasEmpleados(*g);
  return listaVelora(g, velora::payroll::ConsultaEmpleados(), QStringLiteral("Empleados NOI"));
}

bool TfraNOI::VeloraDepartamentos() {
  velora::grid::Grid* g = tsImportarDepartamentos.velora;
  if (g->columns().empty())
    g->setColumns({columna("ClaveDepartamento", QStringLiteral("Clave Departamento")),
                   columna("DescripcionDepartamento", QString::fromUtf8("Descripción")),
                   columna("DescripcionDepartamentoCorta", QStringLiteral("Desc. Corta")),
                   columna("CuentaContable", QStringLiteral("Cuenta Contable"))});
  return listaVelora(g, velora::payroll::ConsultaDepartamentos(), QStringLiteral("Departamentos NOI"));
}

bool TfraNOI::VeloraPuestos() {
  velora::grid::Grid* g = tsImportarPuestos.velora;
  if (g->columns().empty())
    g->setColumns({columna("ClavePuesto", QStringLiteral("Clave Puesto")),
                   columna("DescripcionPuesto", QString::fromUtf8("Descripción ")),
                   columna("DescripcionPuestoCorta", QStringLiteral("Desc. Corta")),
                   columna("SalarioDiario", QStringLiteral("Salario"))});
  return listaVelora(g, velora::payroll::ConsultaPuestos(), QStringLiteral("Puestos NOI"));
}

// ---- Calculation -----------------------------------------------------------------

void TfraNOI::InitGridFaltas() {
  // The order of these names is a contract with muestraResultado, which supplies eleven values by
  // position. A field added or moved here needs the same change there, otherwise values appear
  // under the wrong heading.
  gcIncidencias->model().setFields({QStringLiteral("Referencia"), QStringLiteral("TipoFalta"),
                                    QStringLiteral("PorCientFalta"), QStringLiteral("PagaEmpresa"),
                                    QStringLiteral("PorCienEmpresa"), QStringLiteral("CertificadoIMSS"),
                                    QStringLiteral("PorCienIMSS"), QStringLiteral("FechaINI"),
                                    QStringLiteral("FechaFIN"), QStringLiteral("Nombre"),
                                    QStringLiteral("ClaveIncapacidad")});
  gcIncidencias->setColumns({
      columna("Referencia", QStringLiteral("Clave Trabajador"), "cxEditRepositoryLabel", 100),
      columna("TipoFalta", QStringLiteral("Tipo falta"), "cxEditRepositoryLabel"),
      columna("PorCientFalta", QStringLiteral("% falta"), "cxEditRepositoryDecimal"),
      columna("PagaEmpresa", QStringLiteral("Pagado por empresa"), "cxEditRepositoryLabel"),
      columna("PorCienEmpresa", QStringLiteral("% pagado por emp."), "cxEditRepositoryDecimal"),
      columna("CertificadoIMSS", QStringLiteral("Certificado IMSS")),
      columna("PorCienIMSS", QStringLiteral("% pagado por IMSS"), "cxEditRepositoryDecimal"),
      columna("FechaINI", QStringLiteral("Fecha inicio"), "cxEditRepositoryDate"),
      columna("FechaFIN", QStringLiteral("Fecha fin"), "cxEditRepositoryDate"),
      columna("Nombre", QStringLiteral("Nombre")),
      columna("ClaveIncapacidad", QStringLiteral("ClaveIncapacidad")),
  });
  gcIncidencias->tableView()->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TfraNOI::InitGridTiempoExtra() {
  // The week starts on Sunday, and the names serve both as field names and as captions.
  // muestraResultado appends f.Dias in index order, so its entry 0 lands under Domingo and entry 6
  // under Sabado.
  static const char* const dias[] = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};
  // Rows have twelve values: these four, the seven days and the name. muestraResultado builds them
  // in the same order.
  QStringList campos{QStringLiteral("Referencia"), QStringLiteral("Semana"), QStringLiteral("DiasPorSemana"),
                     QStringLiteral("HorasPorDia")};
  for (const char* d : dias) campos << QString::fromLatin1(d);
  campos << QStringLiteral("Nombre");
  gcIncidencias->model().setFields(campos);
  std::vector<velora::grid::GridColumn> c{
      columna("Referencia", QStringLiteral("Clave Trabajador"), "cxEditRepositoryLabel", 100),
      columna("Semana", QStringLiteral("Semana"), "cxEditRepositoryDate"),
      columna("DiasPorSemana", QString::fromUtf8("Días por semana"), "cxEditRepositoryDecimal"),
      columna("HorasPorDia", QString::fromUtf8("Horas por día"), "cxEditRepositoryCurrency2Decimales"),
  };
  for (const char* d : dias) c.push_back(columna(d, QString::fromLatin1(d), "cxEditRepositoryCurrency2Decimales"));
  c.push_back(columna("Nombre", QStringLiteral("Nombre")));
  gcIncidencias->setColumns(std::move(c));
  gcIncidencias->tableView()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

// Reads the filtered employee days between the two dates and appends them to dias. When the read
// breaks off, the result is false but the rows fetched before the failure stay in dias, and both
// calculations make use of them.
bool TfraNOI::leeDias(bool faltas, std::vector<DiaEmpleado>* dias) {
  const velora::employees::EmployeeFilter& filtro = tsEmpleados->filtro;
  // The conditions refer to the employee table by the alias E, which the queries have to use.
  // Their placeholders receive values later from Asigna, so both calls must work on the same
  // filter object.
  const QString condiciones = filtro.Condiciones(QStringLiteral("E."));
  QSqlQuery q(ConexionPrincipal());
  // The rows are visited once from first to last, so the driver need not keep those already
  // passed. The setting has to be made before the query is executed.
  q.setForwardOnly(true);
  bool ok = q.prepare(faltas ? velora::payroll::ConsultaFaltas(condiciones)
                             : velora::payroll::ConsultaHorasExtra(condiciones));
  if (ok) {
    // For 5 March alone the range runs from 00:00:00.001 to 23:59:59.999 of that day, so the last
    // day counts in full and not just up to its midnight. Binding comes after prepare, which is
    // what makes the placeholders known.
    q.bindValue(QStringLiteral(":FechaINI"),
                velora::attendance::ValorFechaHora(QDateTime(dtFechaINI->date(), QTime(0, 0, 0, 1))));
    q.bindValue(QStringLiteral(":FechaFIN"),
                velora::attendance::ValorFechaHora(QDateTime(dtFechaFIN->date(), QTime(23, 59, 59, 999))));
    filtro.Asigna(q);
    ok = q.exec();
  }
  if (ok) {
    const QSqlRecord r = q.record();
    // Column positions are looked up once, before the loop, instead of by name for each row. A
    // name the result does not contain gives -1, and the test on faltas below keeps each kind of
    // list to its own columns.
    const auto at = [&r](const char* campo) { return r.indexOf(QString::fromLatin1(campo)); };
    const int cClave = at("ClaveEmpleado"), cRef = at("Referencia"), cNombre = at("Nombre"),
              cTipoDia = at("TipoDia"), cEntrada = at("StatusEntrada"), cSalida = at("StatusSalida"),
              cFecha = at("Fecha"), cIncidencia = at("ClaveIncidencia"), cTipoInc = at("TipoIncidencia");
    const int cPorCien = at("PorCienFalta"), cPaga = at("PagaEmpresa"), cEmpresa = at("PorCienEmpresa"),
              cCertificado = at("CertificadoIMSS"), cIMSS = at("PorCienIMSS"), cExtra = at("TiempoExtraAutorizado");
    while (q.next()) {
      DiaEmpleado d;
      d.ClaveEmpleado = q.value(cClave).toInt();
      d.Referencia = q.value(cRef).toString();
      d.Nombre = q.value(cNombre).toString();
      d.TipoDia = q.value(cTipoDia).toInt();
      d.StatusEntrada = q.value(cEntrada).toString().trimmed();
      d.StatusSalida = q.value(cSalida).toString().trimmed();
      d.Fecha = q.value(cFecha).toDate();
      d.ClaveIncidencia = q.value(cIncidencia).toInt();
      // A null type leaves the field at its default, so a day without an incidence type is not
      // mistaken for one with type 0. ClaveIncidencia above makes no such difference: null becomes
      // 0 there.
      if (!q.value(cTipoInc).isNull()) d.TipoIncidencia = q.value(cTipoInc).toInt();
      if (faltas) {
        d.PorCienFalta = fijoONada(q.value(cPorCien));
        d.PagaEmpresa = fijoONada(q.value(cPaga));
        d.PorCienEmpresa = fijoONada(q.value(cEmpresa));
        d.CertificadoIMSS = q.value(cCertificado).toString();
        d.PorCienIMSS = fijoONada(q.value(cIMSS));
      } else {
        d.TiempoExtraAutorizado = q.value(cExtra).toInt();
      }
      dias->push_back(std::move(d));
    }
    // next() returns false both at the end of the rows and on a failed fetch. The query's error
    // state tells the two apart.
    ok = !q.lastError().isValid();
  }
  if (!ok) {
    RegistraError(faltas ? QStringLiteral("Calcula Faltas NOI") : QStringLiteral("Calcula Tiempo Extra NOI"),
                  QStringLiteral("Error al leer la tabla"), q.lastError().text());
    return false;
  }
  return true;
}

// Turns the rows held in memory into grid rows. It chooses the list by calculado_ and not by the
// combo box, so it matches the fields set by the last InitGrid call even if the user has changed
// the selection since.
void TfraNOI::muestraResultado() {
  std::vector<velora::grid::GridModel::Row> filas;
  if (calculado_ == Calculo::Faltas) {
    for (const velora::payroll::FilaFalta& f : faltas_)
      filas.push_back({{f.Referencia, f.TipoFalta, velora::payroll::ComoDoble(f.PorCientFalta), f.PagaEmpresa,
                        velora::payroll::ComoDoble(f.PorCienEmpresa), f.CertificadoIMSS,
                        velora::payroll::ComoDoble(f.PorCienIMSS), f.FechaINI, f.FechaFIN, f.Nombre,
                        f.ClaveIncapacidad},
                       {},
                       {}});
  } else {
    for (const velora::payroll::FilaHorasExtra& f : horas_) {
      QVariantList v{f.Referencia, f.Semana, f.DiasPorSemana, double(f.HorasPorDia)};
      // A day without an amount stays blank in the grid through numero, while a stored zero is
      // shown as 0.
      for (const auto& d : f.Dias) v << numero(d);
      v << f.Nombre;
      filas.push_back({std::move(v), {}, {}});
    }
  }
  gcIncidencias->model().setRows(std::move(filas));
  gcIncidencias->fitColumnsToContents();
}

void TfraNOI::btnCalcularClick() {
  if (cbTipoExportacion->currentIndex() == 0) CalculaFaltas();
  else CalculaHorasExtra();
}

// Prepares the grid, empties both result lists, reads the days and keeps the calculated rows in
// faltas_, from which grid and workbook are made. Emptying horas_ as well means no rows of the
// other kind remain beside the new calculado_.
void TfraNOI::CalculaFaltas() {
  InitGridFaltas();
  calculado_ = Calculo::Faltas;
  faltas_.clear();
  horas_.clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  // Lets the wait cursor and the new headings appear before the read blocks the window. User input
  // is excluded, so a second click cannot start another calculation inside this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  std::vector<DiaEmpleado> dias;
  const bool ok = leeDias(true, &dias);
  velora::payroll::OpcionesFaltas o;
  o.Ausentismo = edAusentismo->value();
  o.UsarReferencia = cbReferencia->isChecked();
  // The current day is handed to the rules as an option, taken from the program's own clock in the
  // same way as the default dates of the form.
  o.Hoy = velora::now().date();
  // After a failed read the rows made from what came before it stay.
  faltas_ = velora::payroll::CalculaFaltas(dias, o);
  // A read that failed without yielding rows leaves the grid with its headings alone. A successful
  // read is shown even when it has no rows, which empties the grid.
  if (!ok && faltas_.empty()) return;
  muestraResultado();
}

// Follows the same steps as CalculaFaltas with the overtime query and options, and leaves its rows
// in horas_. The three number options are read from the form at this moment, so later edits need a
// new calculation to reach the rows.
void TfraNOI::CalculaHorasExtra() {
  InitGridTiempoExtra();
  calculado_ = Calculo::HorasExtra;
  faltas_.clear();
  horas_.clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  std::vector<DiaEmpleado> dias;
  const bool ok = leeDias(false, &dias);
  velora::payroll::OpcionesHorasExtra o;
  o.DiasPorSemana = edDiasPorSemana->value();
  o.HorasPorDia = edHorasPorDia->value();
  o.UsarReferencia = cbReferencia->isChecked();
  o.redondeo = rbMediasHoras->isChecked()         ? velora::payroll::Redondeo::MediasHoras
               : rbParteFraccionaria->isChecked() ? velora::payroll::Redondeo::ParteFraccionaria
                                                  : velora::payroll::Redondeo::HorasCompletas;
  // The start date of the chosen period is passed as the week of the rows, whatever the end date
  // is.
  o.Semana = dtFechaINI->date();
  horas_ = velora::payroll::CalculaHorasExtra(dias, o);
  if (!ok && horas_.empty()) return;
  muestraResultado();
}

void TfraNOI::btnFiltarPeriodosClick() {
  velora::attendance::AbreSelectorDePeriodo(this, QStringLiteral("NOI"), btnFiltarPeriodos, dtFechaINI->date());
  // Calculates as soon as the selector call returns, with the dates the boxes hold by then. The
  // main window has to exist and its database connection has to succeed, otherwise the grid is
  // left alone.
  if (frmMainVelora && frmMainVelora->ConnectDB()) btnCalcularClick();
}

// Takes over the dates and drops the times of day, since leeDias puts its own first and last
// moment on the days.
void TfraNOI::PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) {
  dtFechaINI->setDate(AFechaINI.date());
  dtFechaFIN->setDate(AFechaFIN.date());
}

// ---- Workbooks -------------------------------------------------------------------

void TfraNOI::btnExportaXLSClick() {
  // The workbook is the one "Exportar:" names. When the rows held are of the
  // other list, that list is calculated first (shown in the grid), so a
  // switched list never goes out under the other list's name.
  const Calculo elegido = cbTipoExportacion->currentIndex() == 0 ? Calculo::Faltas : Calculo::HorasExtra;
  // With nothing calculated yet no calculation starts here, and the export method answers that
  // there are no rows. After the switch, calculado_ equals elegido, because btnCalcularClick reads
  // the same combo box.
  if (calculado_ != Calculo::Ninguno && calculado_ != elegido) btnCalcularClick();
  if (elegido == Calculo::HorasExtra) ExportaHorasExtras();
  else ExportaFaltas();
}

// An empty return means "do not export", and both callers then leave without a message of their
// own. A cancelled dialog gives it silently, a name made of blanks after a hint to the user.
QString TfraNOI::pideArchivo(const QString& nombre) {
  velora::ui::FileDialogRequest r;
  r.kind = velora::ui::FileDialogRequest::Kind::Save;
  r.fileName = nombre;
  r.filter = QStringLiteral("Excel (*.xls)");
  r.defaultSuffix = QStringLiteral("xls");
  const QString elegido = velora::ui::fileDialog(r, this);
  if (elegido.isEmpty()) return {};
  if (elegido.trimmed().isEmpty()) {
    velora::ui::showMessage(QStringLiteral("Seleccione un Nombre de Archivo"), this);
    return {};
  }
  return elegido;
}

void TfraNOI::ExportaFaltas() {
  if (faltas_.empty()) {
    velora::ui::showMessage(QStringLiteral("No hay registros por exportar"), this);
    return;
  }
  // An .xls sheet has 65536 rows, so the 65535 named in the message is one below that. The test
  // stands before the file dialog, so the user is not asked for a name that cannot be used.
  if (faltas_.size() > size_t(velora::payroll::kMaxFilasLibro)) {
    velora::ui::showMessage(QStringLiteral("El archivo excede 65535 registros"), this);
    return;
  }
  const QString archivo = pideArchivo(QStringLiteral("Faltas.xls"));
  if (archivo.isEmpty()) return;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // If writing throws, the guard still restores the cursor, the workbook is not opened, and the
    // exception reaches the error display set up around the button handlers in the constructor.
    velora::payroll::GuardaFaltas(archivo, faltas_);
  }
  velora::ui::openWithShell(archivo);
}

void TfraNOI::ExportaHorasExtras() {
  if (horas_.empty()) {
    velora::ui::showMessage(QStringLiteral("No hay registros por exportar"), this);
    return;
  }
  if (horas_.size() > size_t(velora::payroll::kMaxFilasLibro)) {
    velora::ui::showMessage(QStringLiteral("El archivo excede 65535 registros"), this);
    return;
  }
  const QString archivo = pideArchivo(QStringLiteral("HorasExtras.xls"));
  if (archivo.isEmpty()) return;
  velora::payroll::CabeceraHorasExtra c;
  c.Semana = dtFechaINI->date();
  c.DiasPorSemana = edDiasPorSemana->value();
  c.HorasPorDia = edHorasPorDia->value();
  // The header distinguishes just whole hours from the rest: half hours and fractions both arrive
  // as false.
  c.HorasCompletas = rbHorasCompletas->isChecked();
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    velora::payroll::GuardaHorasExtras(archivo, horas_, c);
  }
  velora::ui::openWithShell(archivo);
}

// ---- Imports ---------------------------------------------------------------------

void TfraNOI::ocupado(bool si) {
  // Switches off the commands that could reconnect, refresh, change the mode or start a second
  // import. This is needed because importa processes events between rows, so clicks do arrive
  // while it is running.
  for (QWidget* w : std::initializer_list<QWidget*>{
           cbExportaImporta, btnProbarConexion, tsImportarFaltas.refresh, tsImportarEmpleados.refresh,
           tsImportarDepartamentos.refresh, tsImportarPuestos.refresh, btnImportaFaltas, btnImportarEmpleados,
           btnImportarDepartamentos, btnIportarPuestos})
    w->setEnabled(!si);
}

void TfraNOI::closeEvent(QCloseEvent* event) {
  // Closing is put off, not refused: the flag ends the loop in importa, whose cleanup asks for the
  // close again. By then importando_ is false and the event goes through to the base class.
  if (importando_) {
    // The walk stops after the row in hand; then the window closes.
    cierrePendiente_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// Asks the main database whether a key is there. ExisteClave gives no value when the read fails;
// that case is logged under contexto and also returned as false, so callers take their insert
// branch.
bool TfraNOI::existe(const char* sentencia, const QVariant& valor, const QString& contexto) {
  QString error;
  const std::optional<bool> hay = velora::payroll::ExisteClave(ConexionPrincipal(), sentencia, valor, &error);
  if (!hay) {
    Bitacora(MarcaDeTiempo() + contexto + error);
    return false;
  }
  return *hay;
}

bool TfraNOI::ExisteClaveIncidencia(const QVariant& AClave) {
  return existe(velora::payroll::noi::ExisteClaveIncidencia, AClave,
                QStringLiteral("|Existe ClaveIncidencia|Error al leer la tabla CatalogoIncidencias|Error: |"));
}
bool TfraNOI::ExisteClaveDepartamento(const QVariant& AClave) {
  return existe(velora::payroll::noi::ExisteClaveDepartamento, AClave,
                QStringLiteral("|Existe Departamento|Error al leer la tabla Departamentos|Error: |"));
}
bool TfraNOI::ExisteClavePuesto(const QVariant& AClave) {
  return existe(velora::payroll::noi::ExisteClavePuesto, AClave,
                QStringLiteral("|Existe Puesto|Error al leer la tabla Puestos|Error: |"));
}
bool TfraNOI::ExisteClaveEmpleado(const QVariant& AClave) {
  return existe(velora::payroll::noi::ExisteClaveEmpleado, AClave,
                QStringLiteral("|Existe Empleado|Error al leer la tabla Empleados|Error: |"));
}
bool TfraNOI::ExisteID(const QVariant& AID) {
  return existe(velora::payroll::noi::ExisteID, AID,
                QStringLiteral("|Existe Usuario ID|Error al leer la tabla UsuariosTerminal|Error: |"));
}

// Runs one insert or update on the main database. A failure is logged and shown and gives false,
// but the import goes on with the next row unless the database has stopped answering.
bool TfraNOI::escribe(const char* sentencia, const Parametros& parametros, const QString& textoLog) {
  QSqlDatabase db = ConexionPrincipal();
  QString error;
  if (velora::payroll::EscribeSola(db, sentencia, parametros, &error)) return true;
  Bitacora(MarcaDeTiempo() + textoLog + error);
  velora::ui::showMessage(QStringLiteral("Error al actualizar los datos.\r\r") + error, this);
  // A database that no longer answers fails every later row the same way.
  QSqlQuery prueba(db);
  // Firebird's rdb$database is a system table with a single row, so this select gives a row
  // whenever the connection works. If it does not, detenido_ ends the import after this row and
  // spares the user a message box for each remaining one.
  if (!prueba.exec(QStringLiteral("select 1 from rdb$database")) || !prueba.next()) detenido_ = true;
  return false;
}

// Shared walk of the four imports. It checks that a table has been read, calls porFila with each
// row number and finally recarga, which rereads the main database's list. Since it works through
// the rows before returning, callers may give it lambdas that refer to their own local variables.
void TfraNOI::importa(TabImportacion& t, const QStringList& columnas, const std::function<void(int fila)>& porFila,
                      const std::function<bool()>& recarga) {
  if (importando_ || lblDBConexion->text().isEmpty() || !t.mostrada) return;
  const velora::grid::GridModel& m = t.noi->model();
  // Missing columns are found before the first write, so choosing an unsuitable table changes
  // nothing in the main database. The message names the table and the columns it lacks.
  const QStringList faltan = velora::payroll::ColumnasFaltantes(m.fields(), columnas);
  if (!faltan.isEmpty()) {
    const QString texto = QStringLiteral("Error: faltan columnas en la tabla ") + t.tablas->currentText() +
                          QStringLiteral(": ") + faltan.join(QStringLiteral(", "));
    RegistraEvento(QStringLiteral("NOI"), texto);
    velora::ui::showMessage(texto, this);
    return;
  }
  importando_ = true;
  detenido_ = false;
  ocupado(true);
  // This guard also runs when a row throws, so the buttons cannot stay disabled. The postponed
  // close is queued and not called directly, so it takes place after the click handler has ended.
  const auto fin = qScopeGuard([this] {
    ocupado(false);
    importando_ = false;
    if (cierrePendiente_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  });
  const int total = m.count();
  for (int i = 0; i < total && !cierrePendiente_ && !detenido_; ++i) {
    pnlStatus->setText(QStringLiteral("%1 de %2").arg(i + 1).arg(total));
    // Draws the counter, for example "3 de 120", and lets a click on the window's close button in.
    // That is why cierrePendiente_ is tested again right after it, before another row is written.
    QCoreApplication::processEvents();
    if (cierrePendiente_) break;
    porFila(i);
  }
  // A stopped import keeps the rows already written. The list is not reloaded and the counter
  // stays at the last row begun, while a complete walk replaces it with the final message.
  if (cierrePendiente_ || detenido_) return;
  recarga();
  pnlStatus->setText(QStringLiteral("Fin del Proceso"));
}

namespace {

// A column of a row of the product's table, by name, as text ("" for null).
struct LectorFila {
  // Held by reference, so the model must outlive the reader and keep its rows meanwhile. The
  // readers live for one row, and refreshes and reconnections are blocked during an import.
  const velora::grid::GridModel& m;
  int fila;
  QVariant valor(const QString& columna) const { return m.value(fila, columna); }
  QString texto(const QString& columna) const {
    const QVariant v = valor(columna);
    return v.isNull() ? QString() : v.toString();
  }
};

}  // namespace

// Copies the product's absence types into the incidence catalogue. Both statements get the same
// parameters, so an existing key has its description and its four effect fields overwritten by the
// product's values.
void TfraNOI::btnImportaFaltasClick() {
  using namespace velora::payroll;
  const velora::grid::GridModel& m = tsImportarFaltas.noi->model();
  importa(
      tsImportarFaltas, ColumnasFaltasNOI(),
      [&](int i) {
        const LectorFila f{m, i};
        const QVariant clave = entero(f.texto(QStringLiteral("CLAVEFALTA")));
        // entero turns text that is no whole number into 0, so this one test skips empty,
        // unreadable, zero and negative keys without a message.
        if (clave.toDouble() <= 0) return;
        const Parametros p{{QStringLiteral(":ClaveIncidencia"), clave},
                           {QStringLiteral(":DescripcionIncidencia"), f.texto(QStringLiteral("DESCRIP"))},
                           {QStringLiteral(":Dia7"), f.texto(QStringLiteral("AFESEPTDIA"))},
                           {QStringLiteral(":PTU"), f.texto(QStringLiteral("AFECDIAPTU"))},
                           {QStringLiteral(":INFONAVIT"), f.texto(QStringLiteral("AFEDIAINFO"))},
                           {QStringLiteral(":IMSS"), f.texto(QStringLiteral("AFEDIAIMSS"))}};
        if (ExisteClaveIncidencia(clave))
          escribe(noi::ActualizaIncidencia, p, QStringLiteral("|Error al actualizar en CatalogoIncidencias|Error: |"));
        else
          escribe(noi::InsertaIncidencia, p, QStringLiteral("|Error al insertar en CatalogoIncidencias|Error: |"));
      },
      [this] { return VeloraFaltas(); });
}

// Same pattern as the absence import, for departments. A row needs a positive CLAVE; its NOMBRE
// becomes the description and its CUENTA_COI the account, and an existing department is updated in
// place.
void TfraNOI::btnImportarDepartamentosClick() {
  using namespace velora::payroll;
  const velora::grid::GridModel& m = tsImportarDepartamentos.noi->model();
  importa(
      tsImportarDepartamentos, ColumnasDepartamentosNOI(),
      [&](int i) {
        const LectorFila f{m, i};
        const QVariant clave = entero(f.texto(QStringLiteral("CLAVE")));
        if (clave.toDouble() <= 0) return;
        const Parametros p{{QStringLiteral(":ClaveDepartamento"), clave},
                           {QStringLiteral(":DescripcionDepartamento"), f.texto(QStringLiteral("NOMBRE"))},
                           {QStringLiteral(":CuentaContable"), f.texto(QStringLiteral("CUENTA_COI"))}};
        if (ExisteClaveDepartamento(clave))
          escribe(noi::ActualizaDepartamento, p, QStringLiteral("|Error al actualizar en Departamentos|Error: |"));
        else
          escribe(noi::InsertaDepartamento, p, QStringLiteral("|Error al insertar en Departamentos|Error: |"));
      },
      [this] { return VeloraDepartamentos(); });
}

void TfraNOI::btnIportarPuestosClick() {
  using namespace velora::payroll;
  const velora::grid::GridModel& m = tsImportarPuestos.noi->model();
  importa(
      tsImportarPuestos, ColumnasPuestosNOI(),
      [&](int i) {
        const LectorFila f{m, i};
        const QVariant clave = entero(f.texto(QStringLiteral("CLAVE")));
        if (clave.toDouble() <= 0) return;
        // Read as a value and not as text, so the number does not pass through a string. A null
        // salary converts to 0.0 before FijoLeido gets it.
        const QVariant sueldo = f.valor(QStringLiteral("SUELDO_SUG"));
        const Parametros p{{QStringLiteral(":ClavePuesto"), clave},
                           {QStringLiteral(":DescripcionPuesto"), f.texto(QStringLiteral("NOMBRE"))},
                           {QStringLiteral(":SalarioDiario"), FijoLeido(sueldo.toDouble())}};
        if (ExisteClavePuesto(clave))
          escribe(noi::ActualizaPuesto, p, QStringLiteral("|Error al actualizar en Puestos|Error: |"));
        else
          escribe(noi::InsertaPuesto, p, QStringLiteral("|Error al insertar en Puestos|Error: |"));
      },
      [this] { return VeloraPuestos(); });
}

void TfraNOI::btnImportarEmpleadosClick() {
  using namespace velora::payroll;
  const velora::grid::GridModel& m = tsImportarEmpleados.noi->model();
  // The status is read once before the walk. The box stays editable while events are processed,
  // and this copy keeps the same filter for the whole table.
  const QString status = edStatusEmpleado->text();
  importa(
      tsImportarEmpleados, ColumnasEmpleadosNOI(),
      [&](int i) {
        const LectorFila f{m, i};
        const QVariant clave = entero(f.texto(QStringLiteral("CLAVE")));
        // The status must match character for character, with upper and lower case distinct. An
        // empty box selects the employees whose status is null or empty, not the whole table.
        if (clave.toDouble() <= 0 || f.texto(QStringLiteral("STATUS")) != status) return;
        // Department and job keys come out as 0 when the column is null, and entero gives 0 for
        // text that is no whole number. The employee is still imported in those cases.
        const auto claveDe = [&f](const char* columna) {
          const QVariant v = f.valor(QString::fromLatin1(columna));
          return v.isNull() ? QVariant(0) : entero(v.toString());
        };
        const QVariant departamento = claveDe("DEPTO");
        const QVariant puesto = claveDe("PUESTO");
        const QString nombre = f.texto(QStringLiteral("NOMBRE"));
        const QString paterno = f.texto(QStringLiteral("AP_PAT_"));
        const QString materno = f.texto(QStringLiteral("AP_MAT_"));

        // The order of this list matters, because the update below picks its entries 0, 1 and 4 by
        // position: the ID, the name and the department.
        const Parametros usuario{{QStringLiteral(":ID"), clave},
                                 {QStringLiteral(":Nombre"), NombreUsuarioNOI(nombre, paterno, materno)},
                                 {QStringLiteral(":Password"), QString()},
                                 {QStringLiteral(":ClaveRol"), 0},
                                 {QStringLiteral(":ClaveDepartamento"), departamento},
                                 {QStringLiteral(":RFID"), QString()}};
        // An existing terminal user gets a new name and department; password, role and RFID are
        // left out of the update and so keep their values. A new user starts with an empty
        // password, role 0 and an empty RFID.
        if (ExisteID(clave))
          escribe(noi::ActualizaUsuario, {usuario[0], usuario[1], usuario[4]},
                  QStringLiteral("|Error al actualizar en UsuariosTerminal|Error: |"));
        else
          escribe(noi::InsertaUsuario, usuario, QStringLiteral("|Error al insertar en UsuariosTerminal|Error: |"));
        // When the database stopped answering during the user's write, the employee is not tried.
        // After an ordinary failure of that write the employee is still written, so the two tables
        // can differ for that key.
        if (detenido_) return;

        const QVariant alta = f.valor(QStringLiteral("FECH_ALTA"));
        // Limits a text to its first n characters, so a street of 130 characters is stored as its
        // first 100. A null column gives an empty text.
        const auto corta = [&f](const char* columna, int n) { return f.texto(QString::fromLatin1(columna)).left(n); };
        // CLAVE is used twice: as the whole number that identifies the employee and as text for
        // Referencia, which keeps the spelling of the product, such as leading zeros. A missing
        // hiring date is bound as a null of date-time type, so it is stored as unknown and not as
        // some default day.
        const Parametros empleado{
            {QStringLiteral(":ClaveEmpleado"), clave},
            {QStringLiteral(":Referencia"), corta("CLAVE", 20)},
            {QStringLiteral(":FechaAlta"),
             alta.isNull() ? QVariant(QMetaType::fromType<QDateTime>())
                           : velora::attendance::ValorFechaHora(alta.toDateTime())},
            {QStringLiteral(":ClaveDepartamento"), departamento},
            {QStringLiteral(":ClavePuesto"), puesto},
            {QStringLiteral(":RFC"), corta("R_F_C_", 20)},
            {QStringLiteral(":CURP"), corta("CURP", 20)},
            {QStringLiteral(":SeguroSocial"), corta("IMSS", 20)},
            {QStringLiteral(":Nombre"), nombre.left(30)},
            {QStringLiteral(":ApellidoPaterno"), paterno.left(20)},
            {QStringLiteral(":ApellidoMaterno"), materno.left(20)},
            {QStringLiteral(":Sexo"), corta("SEXO", 1)},
            {QStringLiteral(":Calle"), corta("CALLE", 100)},
            {QStringLiteral(":Colonia"), corta("COLONIA", 100)},
            {QStringLiteral(":Municipio"), corta("CD_POBLAC", 100)},
            {QStringLiteral(":Localidad"), corta("LOCALI_NOM", 100)},
            {QStringLiteral(":CP"), corta("COD_POST", 10)},
            {QStringLiteral(":TelefonoCasa"), corta("TELEFONO", 30)},
            {QStringLiteral(":TelefonoTrabajo"), corta("TELEFONO2", 20)},
            {QStringLiteral(":EMail"), corta("EMAIL", 50)},
        };
        // Unlike the terminal user, an existing employee is updated with the full parameter list,
        // so the product's values replace those held in the main database.
        if (ExisteClaveEmpleado(clave))
          escribe(noi::ActualizaEmpleado, empleado, QStringLiteral("|Error al actualizar en Empleados|Error: |"));
        else
          escribe(noi::InsertaEmpleado, empleado, QStringLiteral("|Error al insertar en Empleados|Error: |"));
      },
      [this] { return VeloraEmpleados(); });
}
