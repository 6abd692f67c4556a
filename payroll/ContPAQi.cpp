/*
 * Builds the payroll window, which works in two modes. For exports it reads a period's attendance
 * days for the filtered employees, turns them into the movements kept in movimientos_, shows them
 * and writes that same list to a text file, so a calculation must come before a save. For imports
 * it opens an ODBC connection from the kept string, copies a table of the product into a grid, and
 * then inserts or updates its rows one at a time in the main database. That walk processes events,
 * so importando_ and cierrePendiente_ hold back a second action or a close until it ends.
 */
#include "payroll/ContPAQi.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/FiltrosDeVentana.h"
#include "attendance/ScheduleData.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "payroll/CadenaConexion.h"
#include "payroll/DatosContPAQi.h"
#include "payroll/EmpleadosNomina.h"
#include "payroll/EscrituraNomina.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

// A QPointer turns null by itself when the window is destroyed, which matters because the window
// deletes itself on close.
QPointer<TfrmContPAQiNominas> frmContPAQiNominas;

namespace {

namespace cp = velora::payroll::contpaqi;
using velora::payroll::Fijo;

// Tab positions in PageControl.
enum Pestana { kEmpleados, kExportar, kBaseDeDatos, kImpEmpleados, kImpDepartamentos, kImpPuestos, kImpIncidencias };

const QString kSinConexion = QString::fromUtf8("Sin conexión");

velora::grid::GridColumn columna(const char* campo, const QString& caption, int ancho = 90) {
  velora::grid::GridColumn c;
  c.field = QString::fromLatin1(campo);
  c.caption = caption;
  c.width = ancho;
  return c;
}

QLabel* etiqueta(QWidget* parent, const QString& texto, QWidget* buddy) {
  auto* l = new QLabel(texto, parent);
  l->setBuddy(buddy);
  return l;
}

// The editor of the connection string: server, database, user and
// password, produced as a provider string. It never connects.
class DialogoCadena : public QDialog {
 public:
  // Fills the boxes from an already parsed string and only collects text. The caller reads datos()
  // after the dialog is accepted, while the dialog object still exists.
  DialogoCadena(const velora::payroll::DatosConexion& d, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCadenaConexion"));
    setWindowTitle(QString::fromUtf8("Cadena de Conexión"));
    const auto caja = [this](const char* nombre, const QString& valor) {
      auto* e = new QLineEdit(valor, this);
      e->setObjectName(QString::fromLatin1(nombre));
      e->setMinimumWidth(300);
      return e;
    };
    edServidor = caja("edServidor", d.servidor);
    edBaseDeDatos = caja("edBaseDeDatos", d.baseDeDatos);
    edUsuario = caja("edUsuario", d.usuario);
    edPassword = caja("edPassword", d.password);
    edPassword->setEchoMode(QLineEdit::Password);
    auto* f = new QFormLayout;
    f->addRow(etiqueta(this, QStringLiteral("Servidor (equipo\\instancia o equipo,puerto):"), edServidor), edServidor);
    f->addRow(etiqueta(this, QStringLiteral("Base de Datos:"), edBaseDeDatos), edBaseDeDatos);
    f->addRow(etiqueta(this, QStringLiteral("Usuario:"), edUsuario), edUsuario);
    f->addRow(etiqueta(this, QString::fromUtf8("Contraseña:"), edPassword), edPassword);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The standard buttons come with Qt's own captions, so the Spanish ones are set explicitly and
    // do not depend on an installed translation.
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addWidget(botones);
  }
  // Server and database are trimmed, but user and password are returned as typed, because blanks
  // can belong to them. CadenaProveedor quotes values that begin or end with a blank.
  velora::payroll::DatosConexion datos() const {
    return {edServidor->text().trimmed(), edBaseDeDatos->text().trimmed(), edUsuario->text(), edPassword->text()};
  }
  QLineEdit* edServidor;
  QLineEdit* edBaseDeDatos;
  QLineEdit* edUsuario;
  QLineEdit* edPassword;
};

// The product's table name as one delimited identifier. The driver quotes
// a plain name (and each part of "schema.table"); a name that already
// begins or ends with the quote it passes through as it stands, so that one
// is quoted here as a whole.
QString tablaDelimitada(const QSqlDriver* driver, const QString& nombre) {
  // Quotes a one-letter name to learn which quote characters the driver uses: a result of three
  // characters is quote, letter, quote. With any other length the double quote is assumed.
  const QString muestra = driver->escapeIdentifier(QStringLiteral("x"), QSqlDriver::TableName);
  const QChar comilla = muestra.size() == 3 ? muestra.front() : QLatin1Char('"');
  // For a name that does not touch the quote, the driver does the work: dbo.NOM10001 becomes
  // "dbo"."NOM10001" with double quotes.
  if (!nombre.startsWith(comilla) && !nombre.endsWith(comilla))
    return driver->escapeIdentifier(nombre, QSqlDriver::TableName);
  QString n = nombre;
  // With the double quote, the name "T (one leading quote) becomes ""T here and """T" after the
  // next line, which the server reads back as the original name.
  n.replace(comilla, QString(comilla) + comilla);
  return comilla + n + QChar(muestra.size() == 3 ? muestra.back() : comilla);
}

}  // namespace

// Creates the widgets, then connects them, then calls FormCreate for the starting state. The order
// matters: the connections need the buttons to exist, and FormCreate uses the tabs and grids.
TfrmContPAQiNominas::TfrmContPAQiNominas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmContPAQiNominas"));
  setWindowTitle(QString::fromUtf8("iNóminas"));
  // Closing the window destroys it, and the destructor then drops the connection to the product.
  // This is also why a close must not go through while an import is still running in this object.
  setAttribute(Qt::WA_DeleteOnClose);
  frmContPAQiNominas = this;

  cbExportaImporta = velora::employees::Lista(this, "cbExportaImporta",
                                              {QStringLiteral("Exportaciones"), QStringLiteral("Importaciones")});
  lblArchivo = new QLabel(this);
  lblArchivo->setObjectName(QStringLiteral("lblArchivo"));
  lblArchivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblDBConexion = new QLabel(this);
  lblDBConexion->setObjectName(QStringLiteral("lblDBConexion"));
  QFont negrita = lblDBConexion->font();
  negrita.setBold(true);
  lblDBConexion->setFont(negrita);
  auto* barra = new QHBoxLayout;
  barra->addWidget(cbExportaImporta);
  barra->addSpacing(12);
  barra->addWidget(lblArchivo, 1);
  barra->addWidget(lblDBConexion);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  tsEmpleados =
      new velora::payroll::TabEmpleadosNomina(QStringLiteral("iNominas"), QStringLiteral("Empleados NOI"), this);
  // The tabs must be added in the order of the Pestana values, because the mode change shows and
  // hides them by position. A tab inserted in between needs its enum value at the same place.
  PageControl->addTab(tsEmpleados, QStringLiteral("Empleados"));
  PageControl->addTab(creaExportar(), QStringLiteral("Exportar Incidencias"));
  PageControl->addTab(creaBaseDeDatos(), QStringLiteral("Base de Datos"));
  // creaImportacion adds its tab to PageControl itself, so these four calls also fix positions 3
  // to 6. The table name given here is only the starting text of the box, which the user can
  // change.
  creaImportacion(tsImportarEmpleados, QStringLiteral("Importar Empleados"), "Empleados", QStringLiteral("NOM10001"),
                  "sbSeleccionaEmpleados", "sbImportaEmpleados");
  creaImportacion(tsImportarDepartamentos, QStringLiteral("Importar Departamentos"), "Departamentos",
                  QStringLiteral("NOM10003"), "sbSeleccionaDepartamentosNOI", "sbImportaDepartamentos");
  creaImportacion(tsImportarPuestos, QStringLiteral("Importar Puestos"), "Puestos", QStringLiteral("NOM10006"),
                  "sbSeleccionaPuestosNomiPAQ", "sbImportaPuestos");
  creaImportacion(tsImportarIncidencias, QStringLiteral("Incidencias"), "Incidencias", QStringLiteral("NOM10022"),
                  "sbSeleccionaIncidenciasNomiPAQ", "sbImportaIncidencias");
  // These point to the same boxes as the tab structures; the widgets belong to their tabs and are
  // not owned a second time.
  edTablaEmpleados = tsImportarEmpleados.tabla;
  edTablaDepartamentos = tsImportarDepartamentos.tabla;
  edTablaPuestos = tsImportarPuestos.tabla;
  edTablaIncidencias = tsImportarIncidencias.tabla;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(barra);
  layout->addWidget(PageControl, 1);

  // What a handler lets escape (a file that could not be written, a table
  // that does not open, a failed read) reaches the general error display.
  const auto conecta = [this](QToolButton* boton, void (TfrmContPAQiNominas::*handler)()) {
    connect(boton, &QToolButton::clicked, this, velora::ui::atSlot(this, [this, handler] { (this->*handler)(); }));
  };
  connect(cbExportaImporta, &QComboBox::currentIndexChanged, this, &TfrmContPAQiNominas::cbExportaImportaChange);
  conecta(btnFiltarPeriodos, &TfrmContPAQiNominas::btnFiltarPeriodosClick);
  conecta(btnCalcularIncidencias, &TfrmContPAQiNominas::btnCalcularIncidenciasClick);
  conecta(btnGeneraIncidcenias, &TfrmContPAQiNominas::btnGeneraIncidceniasClick);
  conecta(btnGenerarConexion, &TfrmContPAQiNominas::btnGenerarConexionClick);
  conecta(btnConectar, &TfrmContPAQiNominas::Conectar);
  conecta(tsImportarEmpleados.abre, &TfrmContPAQiNominas::sbSeleccionaEmpleadosClick);
  conecta(tsImportarDepartamentos.abre, &TfrmContPAQiNominas::sbSeleccionaDepartamentosNOIClick);
  conecta(tsImportarPuestos.abre, &TfrmContPAQiNominas::sbSeleccionaPuestosNomiPAQClick);
  conecta(tsImportarIncidencias.abre, &TfrmContPAQiNominas::sbSeleccionaIncidenciasNomiPAQClick);
  conecta(tsImportarEmpleados.importa, &TfrmContPAQiNominas::sbImportaEmpleadosClick);
  conecta(tsImportarDepartamentos.importa, &TfrmContPAQiNominas::sbImportaDepartamentosClick);
  conecta(tsImportarPuestos.importa, &TfrmContPAQiNominas::sbImportaPuestosClick);
  conecta(tsImportarIncidencias.importa, &TfrmContPAQiNominas::sbImportaIncidenciasClick);
  // Overtime is triple only after it was double.
  connect(cbExportarHorasExtrasTriples, &QCheckBox::toggled, this, [this](bool si) {
    if (si) cbExportarHorasExtrasDobles->setChecked(true);
  });
  // The counterpart of the rule above: clearing double overtime clears triple too. The two
  // handlers cannot loop, since toggled is sent only when a state really changes.
  connect(cbExportarHorasExtrasDobles, &QCheckBox::toggled, this, [this](bool si) {
    if (!si) cbExportarHorasExtrasTriples->setChecked(false);
  });

  // Runs after the connections, so the check marks it sets already pass through the two overtime
  // handlers.
  FormCreate();
}

// The connection is registered by name in Qt's global list and would outlive the window if it were
// not removed here.
TfrmContPAQiNominas::~TfrmContPAQiNominas() { cierraConexion(); }

// Builds the export tab and returns it for the constructor to add. Most starting values come later
// from FormCreate; the period number and the overtime limit get theirs here.
QWidget* TfrmContPAQiNominas::creaExportar() {
  auto* t = new QWidget(this);
  t->setObjectName(QStringLiteral("tsExportarIncidencias"));
  tsExportarIncidencias = t;
  using velora::employees::Boton;
  dtFechaINI = new velora::ui::DateEdit(t);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(t);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN}) d->setFixedWidth(110);
  cbTipoDeNomina = velora::employees::Lista(t, "cbTipoDeNomina",
                                            {QStringLiteral("Semanal"), QStringLiteral("Decenal"),
                                             QStringLiteral("Quincenal"), QStringLiteral("Catorcenal")});
  const auto numero = [t](const char* nombre, int valor) {
    auto* e = new velora::ui::IntegerEdit(t);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setValue(valor);
    e->setFixedWidth(50);
    return e;
  };
  edPeriodo = numero("edPeriodo", 1);
  // The hours of overtime in the period after which the rest counts as triple, as the label beside
  // the box says. The value goes to the calculation as HorasExtras.
  edHorasExtras = numero("edHorasExtras", 9);
  cbReferencia = new QCheckBox(QStringLiteral("Usar Referencia como clave"), t);
  cbReferencia->setObjectName(QStringLiteral("cbReferencia"));

  gbDiasYHoras = new QGroupBox(QString::fromUtf8("Días y Horas"), t);
  gbDiasYHoras->setObjectName(QStringLiteral("gbDiasYHoras"));
  auto* g = new QGridLayout(gbDiasYHoras);
  g->setContentsMargins(6, 2, 6, 2);
  int fila = 0;
  // The two pointers are passed by reference so that the call fills the window's own members.
  // `fila` is shared as well and moves down one row per call, so the order of the calls is the
  // order on screen.
  const auto opcion = [&](QCheckBox*& caja, QLineEdit*& clave, const char* nombreCaja, const char* nombreClave,
                          const QString& texto) {
    caja = new QCheckBox(texto, gbDiasYHoras);
    caja->setObjectName(QString::fromLatin1(nombreCaja));
    clave = new QLineEdit(gbDiasYHoras);
    clave->setObjectName(QString::fromLatin1(nombreClave));
    // The limit also applies to text set by code: QLineEdit cuts what is longer, so a longer
    // default key in FormCreate would be shortened without notice.
    clave->setMaxLength(cp::kLargoClave);
    clave->setFixedWidth(70);
    g->addWidget(caja, fila, 0);
    g->addWidget(clave, fila, 1);
    ++fila;
  };
  opcion(cbExportarFaltasPorAusentismo, edAusentismo, "cbExportarFaltasPorAusentismo", "edAusentismo",
         QStringLiteral("Faltas por ausentismo"));
  opcion(cbExportarRetardos, edRetardos, "cbExportarRetardos", "edRetardos", QStringLiteral("Retardos"));
  opcion(cbExportarDiasTrabajados, edDiasTrabajados, "cbExportarDiasTrabajados", "edDiasTrabajados",
         QString::fromUtf8("Días Trabajados"));
  opcion(cbExportarHorasExtrasDobles, edClaveTiempoExtraDoble, "cbExportarHorasExtrasDobles",
         "edClaveTiempoExtraDoble", QStringLiteral("Horas extras dobles"));
  opcion(cbExportarHorasExtrasTriples, edClaveTiempoExtraTriple, "cbExportarHorasExtrasTriples",
         "edClaveTiempoExtraTriple", QStringLiteral("Horas extras triples"));
  auto* umbral = new QHBoxLayout;
  umbral->addWidget(etiqueta(gbDiasYHoras, QString::fromUtf8("Después de "), edHorasExtras));
  umbral->addWidget(edHorasExtras);
  umbral->addWidget(new QLabel(QStringLiteral("horas extras en el periodo son triples "), gbDiasYHoras));
  umbral->addStretch(1);
  // After the five options `fila` is 5, so this line goes below them and spans both columns.
  g->addLayout(umbral, fila, 0, 1, 2);

  rgRedondeo = new QGroupBox(QStringLiteral("Redondeo"), t);
  rgRedondeo->setObjectName(QStringLiteral("rgRedondeo"));
  // Radio buttons with the same parent exclude one another, so the shared group box is what keeps
  // a single rounding selected.
  rbHorasCompletas = new QRadioButton(QStringLiteral("Horas completas"), rgRedondeo);
  rbMediasHoras = new QRadioButton(QStringLiteral("Medias horas"), rgRedondeo);
  rbParteFraccionaria = new QRadioButton(QStringLiteral("Parte fraccionaria"), rgRedondeo);
  rbHorasCompletas->setObjectName(QStringLiteral("rbHorasCompletas"));
  rbMediasHoras->setObjectName(QStringLiteral("rbMediasHoras"));
  rbParteFraccionaria->setObjectName(QStringLiteral("rbParteFraccionaria"));
  auto* radios = new QVBoxLayout(rgRedondeo);
  radios->setContentsMargins(6, 2, 6, 2);
  for (QRadioButton* r : {rbHorasCompletas, rbMediasHoras, rbParteFraccionaria}) radios->addWidget(r);
  cbFraccionesDecimales = new QCheckBox(QStringLiteral("Fracciones Decimales"), t);
  cbFraccionesDecimales->setObjectName(QStringLiteral("cbFraccionesDecimales"));
  cbExportarIncidenciasVarias = new QCheckBox(QStringLiteral("Exportar incidencias varias"), t);
  cbExportarIncidenciasVarias->setObjectName(QStringLiteral("cbExportarIncidenciasVarias"));

  btnFiltarPeriodos =
      Boton(t, "btnFiltarPeriodos", QStringLiteral("Filtrar por periodo"), QStyle::SP_FileDialogDetailedView);
  btnCalcularIncidencias =
      Boton(t, "btnCalcularIncidencias", QString::fromUtf8("Calcula las incidencias para preparar la exportación"),
            QStyle::SP_BrowserReload, QStringLiteral("Calcular"));
  btnGeneraIncidcenias = Boton(t, "btnGeneraIncidcenias", QStringLiteral("Genera el archivo de incidencias txt"),
                               QStyle::SP_DialogSaveButton, QStringLiteral("Generar archivo"));

  auto* periodo = new QGridLayout;
  periodo->addWidget(etiqueta(t, QString::fromUtf8("Período del"), dtFechaINI), 0, 0);
  periodo->addWidget(dtFechaINI, 0, 1);
  periodo->addWidget(etiqueta(t, QStringLiteral("al"), dtFechaFIN), 0, 2);
  periodo->addWidget(dtFechaFIN, 0, 3);
  periodo->addWidget(etiqueta(t, QString::fromUtf8("Tipo de Nómina"), cbTipoDeNomina), 1, 0);
  periodo->addWidget(cbTipoDeNomina, 1, 1);
  periodo->addWidget(etiqueta(t, QString::fromUtf8("Período"), edPeriodo), 1, 2);
  periodo->addWidget(edPeriodo, 1, 3);
  periodo->addWidget(cbReferencia, 2, 0, 1, 4);
  periodo->addWidget(cbFraccionesDecimales, 3, 0, 1, 4);
  periodo->addWidget(cbExportarIncidenciasVarias, 4, 0, 1, 4);
  periodo->setRowStretch(5, 1);

  auto* opciones = new QHBoxLayout;
  opciones->addLayout(periodo);
  opciones->addWidget(gbDiasYHoras);
  opciones->addWidget(rgRedondeo, 0, Qt::AlignTop);
  opciones->addStretch(1);

  auto* barra = new velora::ui::TopBar(t);
  barra->addCommand(btnFiltarPeriodos);
  barra->addCommand(btnCalcularIncidencias);
  barra->addCommand(btnGeneraIncidcenias);

  gcIncidencias = new velora::grid::Grid(t);
  gcIncidencias->setObjectName(QStringLiteral("gcIncidencias"));
  // Without sorting, filtering or grouping by the user, the grid keeps the order of movimientos_,
  // the list the file is written from.
  gcIncidencias->setUserSortAndFilter(false);
  gcIncidencias->setUserGrouping(false);

  auto* layout = new QVBoxLayout(t);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addLayout(opciones);
  layout->addWidget(gcIncidencias, 1);
  return t;
}

QWidget* TfrmContPAQiNominas::creaBaseDeDatos() {
  auto* t = new QWidget(this);
  t->setObjectName(QStringLiteral("tsBaseDeDatos"));
  tsBaseDeDatos = t;
  btnGenerarConexion = velora::employees::Boton(t, "btnGenerarConexion", QStringLiteral("Conectar a la DB"),
                                                QStyle::SP_FileDialogDetailedView,
                                                QString::fromUtf8("Generar Cadena de  Conexión"));
  edConnectionString = new QLineEdit(t);
  edConnectionString->setObjectName(QStringLiteral("edConnectionString"));
  btnConectar = velora::employees::Boton(t, "btnConectar", QStringLiteral("Conectar a la DB"), QStyle::SP_DriveNetIcon,
                                         QStringLiteral("Conectar"));
  cbTablas = new QComboBox(t);
  cbTablas->setObjectName(QStringLiteral("cbTablas"));
  cbTablas->setMinimumWidth(200);
  auto* g = new QGridLayout;
  g->addWidget(btnGenerarConexion, 0, 0, 1, 2, Qt::AlignLeft);
  g->addWidget(etiqueta(t, QString::fromUtf8("Cadena de Conexión (Connection String):"), edConnectionString), 1, 0,
               1, 2);
  g->addWidget(edConnectionString, 2, 0, 1, 2);
  g->addWidget(btnConectar, 3, 0, Qt::AlignLeft);
  g->addWidget(etiqueta(t, QStringLiteral("Tablas:"), cbTablas), 4, 0);
  g->addWidget(cbTablas, 4, 1, Qt::AlignLeft);
  g->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(t);
  layout->addLayout(g);
  layout->addStretch(1);
  return t;
}

// Builds one import tab and stores its widgets in `t`, which the open and import steps receive
// later. Object names are made from `nombre`: "Empleados" gives tsImportarEmpleados,
// edTablaEmpleados, gcEmpleadosContPAQi and gcEmpleadosVelora. PageControl must already exist.
void TfrmContPAQiNominas::creaImportacion(TabImportacion& t, const QString& titulo, const char* nombre,
                                          const QString& tablaPorOmision, const char* abre, const char* importa) {
  const QString n = QString::fromLatin1(nombre);
  auto* w = new QWidget(this);
  w->setObjectName(QStringLiteral("tsImportar") + n);
  t.tab = w;
  t.tabla = new QLineEdit(tablaPorOmision, w);
  t.tabla->setObjectName(QStringLiteral("edTabla") + n);
  t.tabla->setFixedWidth(160);
  t.abre = velora::employees::Boton(w, abre, QStringLiteral("Abrir la tabla"), QStyle::SP_DialogOpenButton);
  t.importa = velora::employees::Boton(w, importa, QStringLiteral("Importar"), QStyle::SP_ArrowRight,
                                       QStringLiteral("Importar"));
  t.progreso = new QProgressBar(w);
  t.progreso->setObjectName(QStringLiteral("pb") + n);
  // Hidden until importa shows it, so an idle tab has no empty bar.
  t.progreso->setVisible(false);
  t.etiqueta = new QLabel(w);
  t.etiqueta->setObjectName(QStringLiteral("lbl") + n);
  // The left grid receives the product's table and the right one the main database's view of the
  // same kind of data, so both can be compared around an import.
  t.origen = new velora::grid::Grid(w);
  t.origen->setObjectName(QStringLiteral("gc") + n + QStringLiteral("ContPAQi"));
  t.destino = new velora::grid::Grid(w);
  t.destino->setObjectName(QStringLiteral("gc") + n + QStringLiteral("Velora"));
  for (velora::grid::Grid* g : {t.origen, t.destino}) {
    g->setUserSortAndFilter(false);
    g->setUserGrouping(false);
  }
  auto* arriba = new QHBoxLayout;
  arriba->addWidget(etiqueta(w, QStringLiteral("Tabla"), t.tabla));
  arriba->addWidget(t.tabla);
  arriba->addWidget(t.abre);
  arriba->addWidget(t.importa);
  arriba->addWidget(t.progreso, 1);
  arriba->addWidget(t.etiqueta, 1);
  auto* partes = new QSplitter(w);
  partes->addWidget(t.origen);
  partes->addWidget(t.destino);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(arriba);
  layout->addWidget(partes, 1);
  PageControl->addTab(w, titulo);
}

// ---- Creation and modes ---------------------------------------------------------

void TfrmContPAQiNominas::FormCreate() {
  lblDBConexion->setText(kSinConexion);
  // The main database's side is loaded at once, since it needs no connection to the product. A
  // view that fails is reported by abreVista and does not stop the window from opening.
  abreVista(tsImportarEmpleados, cp::VistaEmpleados);
  abreVista(tsImportarDepartamentos, cp::VistaDepartamentos);
  abreVista(tsImportarPuestos, cp::VistaPuestos);
  abreVista(tsImportarIncidencias, cp::VistaIncidencias);
  lblArchivo->clear();
  for (TabImportacion* t : {&tsImportarEmpleados, &tsImportarDepartamentos, &tsImportarPuestos, &tsImportarIncidencias})
    t->etiqueta->clear();
  const QDate hoy = velora::now().date();
  // Both dates start as today, so a calculation made without choosing a period covers one day.
  dtFechaINI->setDate(hoy);
  dtFechaFIN->setDate(hoy);
  cbTipoDeNomina->setCurrentIndex(0);
  cbReferencia->setChecked(true);
  cbExportarFaltasPorAusentismo->setChecked(true);
  edAusentismo->setText(QStringLiteral("FINJ"));
  cbExportarRetardos->setChecked(true);
  edRetardos->setText(QStringLiteral("RET"));
  cbExportarDiasTrabajados->setChecked(false);
  edDiasTrabajados->setText(QStringLiteral("TRAB"));
  // Double is ticked before triple, in line with the rule that triple needs double.
  cbExportarHorasExtrasDobles->setChecked(true);
  edClaveTiempoExtraDoble->setText(QStringLiteral("HE1"));
  cbExportarHorasExtrasTriples->setChecked(true);
  edClaveTiempoExtraTriple->setText(QStringLiteral("HE2"));
  rbParteFraccionaria->setChecked(true);
  // Leaves the grid with its columns but no rows, and movimientos_ empty, so a save before the
  // first calculation is refused.
  InitGridIncidendias();
  // The window starts in export mode: these are the tabs that cbExportaImportaChange shows for
  // imports. Both lists must change together when a tab is added.
  for (int i : {kBaseDeDatos, kImpEmpleados, kImpDepartamentos, kImpPuestos, kImpIncidencias})
    PageControl->setTabVisible(i, false);
  PageControl->setCurrentIndex(kEmpleados);
  lblDBConexion->setVisible(false);
  // An empty filter object replaces any earlier selection; the calculation reads this same member.
  tsEmpleados->filtro = {};
}

// Index 0 is exports and any other index is imports. A connection already open is kept, and so are
// the calculated movements, so switching modes loses neither.
void TfrmContPAQiNominas::cbExportaImportaChange() {
  const bool exporta = cbExportaImporta->currentIndex() == 0;
  for (int i : {kEmpleados, kExportar}) PageControl->setTabVisible(i, exporta);
  for (int i : {kBaseDeDatos, kImpEmpleados, kImpDepartamentos, kImpPuestos, kImpIncidencias})
    PageControl->setTabVisible(i, !exporta);
  // The tabs of the new mode are made visible first, so the one selected here can be shown.
  PageControl->setCurrentIndex(exporta ? kEmpleados : kBaseDeDatos);
  lblDBConexion->setVisible(!exporta);
}

// ---- Calculation ------------------------------------------------------------------

void TfrmContPAQiNominas::InitGridIncidendias() {
  // The list and the grid are emptied together; otherwise a file could be written from movements
  // that are no longer on screen.
  movimientos_.clear();
  // The order of these seven fields is the order in which muestraMovimientos fills a row. A change
  // here needs the same change there, or values land under the wrong heading.
  gcIncidencias->model().setFields({QStringLiteral("ClaveEmpleado"), QStringLiteral("Nombre"), QStringLiteral("Fecha"),
                                    QStringLiteral("ClaveIncidencia"), QStringLiteral("Incidencia"),
                                    QStringLiteral("Valor"), QStringLiteral("Referencia")});
  std::vector<velora::grid::GridColumn> c{
      columna("ClaveEmpleado", QStringLiteral("Clave Empleado")),
      columna("Nombre", QStringLiteral("Nombre "), 220),
      columna("Fecha", QStringLiteral("Fecha ")),
      columna("ClaveIncidencia", QStringLiteral("Clave Incidencia")),
      columna("Incidencia", QStringLiteral("Incidencia "), 180),
      columna("Valor", QStringLiteral("Valor ")),
      columna("Referencia", QStringLiteral("Referencia ")),
  };
  // The indexes are positions in the list above: 2 is the date and 5 the value. The formats change
  // only what is displayed, so 1.5 shows as 1.5000 and the cell still holds the number.
  c[2].displayText = [](const QVariant& v) { return v.toDate().toString(QStringLiteral("dd/MM/yyyy")); };
  c[5].displayText = [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 4); };
  gcIncidencias->setColumns(std::move(c));
  gcIncidencias->model().setRows({});
}

// Copies the controls into a plain structure, so the calculation does not depend on the window and
// works with one fixed set of options from start to end.
cp::OpcionesMovimientos TfrmContPAQiNominas::opcionesMovimientos() const {
  cp::OpcionesMovimientos o;
  o.Faltas = cbExportarFaltasPorAusentismo->isChecked();
  o.ClaveFaltas = edAusentismo->text();
  o.Retardos = cbExportarRetardos->isChecked();
  o.ClaveRetardos = edRetardos->text();
  o.DiasTrabajados = cbExportarDiasTrabajados->isChecked();
  o.ClaveDiasTrabajados = edDiasTrabajados->text();
  o.Dobles = cbExportarHorasExtrasDobles->isChecked();
  o.ClaveDobles = edClaveTiempoExtraDoble->text();
  o.Triples = cbExportarHorasExtrasTriples->isChecked();
  o.ClaveTriples = edClaveTiempoExtraTriple->text();
  o.HorasExtras = edHorasExtras->value();
  // The last branch also covers the case where no button is marked, so there is always a rounding
  // to pass on.
  o.redondeo = rbHorasCompletas->isChecked() ? velora::payroll::Redondeo::HorasCompletas
               : rbMediasHoras->isChecked()  ? velora::payroll::Redondeo::MediasHoras
                                             : velora::payroll::Redondeo::ParteFraccionaria;
  o.FraccionesDecimales = cbFraccionesDecimales->isChecked();
  o.IncidenciasVarias = cbExportarIncidenciasVarias->isChecked();
  return o;
}

// Read when the file is saved, not when the movements are calculated. A change of reference,
// payroll type or period number therefore takes effect without a new calculation, unlike the
// options above.
cp::OpcionesArchivo TfrmContPAQiNominas::opcionesArchivo() const {
  cp::OpcionesArchivo o;
  o.UsarReferencia = cbReferencia->isChecked();
  o.TipoNomina = cbTipoDeNomina->currentText();
  o.Periodo = edPeriodo->value();
  return o;
}

void TfrmContPAQiNominas::btnFiltarPeriodosClick() {
  // The picker writes the two dates; nothing is recalculated.
  velora::attendance::AbreSelectorDePeriodo(this, QStringLiteral("iNominas"), btnFiltarPeriodos, dtFechaINI->date());
}

// Only the date parts are used. The calculation adds its own times of day, so the times that
// arrive here have no effect.
void TfrmContPAQiNominas::PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) {
  dtFechaINI->setDate(AFechaINI.date());
  dtFechaFIN->setDate(AFechaFIN.date());
}

// Gives the description for one key, or an empty text when no row has it. A database error is
// thrown instead, so a failed lookup is not mistaken for an unknown key.
QString TfrmContPAQiNominas::TraeIncidencia(const QString& AClaveIncidencia) {
  QSqlQuery q(ConexionPrincipal());
  q.setForwardOnly(true);
  if (!q.prepare(QString::fromLatin1(cp::TraeIncidencia))) throw std::runtime_error(q.lastError().text().toStdString());
  q.bindValue(QStringLiteral(":ClaveIncidencia"), AClaveIncidencia);
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
  return q.next() ? q.value(0).toString() : QString();
}

// Rebuilds the rows from movimientos_. The values must follow the field order set in
// InitGridIncidendias.
void TfrmContPAQiNominas::muestraMovimientos() {
  std::vector<velora::grid::GridModel::Row> filas;
  filas.reserve(movimientos_.size());
  for (const cp::Movimiento& m : movimientos_)
    filas.push_back({{m.ClaveEmpleado, m.Nombre, m.Fecha, m.ClaveIncidencia, m.Incidencia,
                      velora::payroll::ComoDoble(m.Valor), m.Referencia},
                     {},
                     {}});
  gcIncidencias->model().setRows(std::move(filas));
  // Record 0 exists only when there is at least one movement.
  if (!movimientos_.empty()) gcIncidencias->setFocusedRecord(0);
}

// Clears the former result, reads the days of the period into memory, calculates the movements
// from them and then looks up their descriptions. The reading is finished and its query closed
// before the lookups start.
void TfrmContPAQiNominas::btnCalcularIncidenciasClick() {
  InitGridIncidendias();
  // Lets the emptied grid repaint before the long read. User input is held back, so a second click
  // cannot start this method again from inside itself.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on each way out, including the exceptions thrown below.
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  const velora::employees::EmployeeFilter& filtro = tsEmpleados->filtro;
  std::vector<cp::DiaMovimiento> dias;
  const cp::OpcionesMovimientos o = opcionesMovimientos();
  // A database error is not the window's to handle: the rows made from what
  // was read stay in the grid and the error reaches the general display.
  const auto muestraLeidos = [&] {
    // Calculates from the days read so far. It captures by reference, so it sees the rows added to
    // `dias` after this point.
    movimientos_ = cp::CalculaMovimientos(dias, o);
    muestraMovimientos();
  };
  {
    QSqlQuery q(ConexionPrincipal());
    q.setForwardOnly(true);
    // The filter adds its own conditions to the query text, with "E." as the prefix of their
    // columns. The text must be prepared before Asigna can bind the values for those conditions.
    if (!q.prepare(cp::ConsultaDias(filtro.Condiciones(QStringLiteral("E.")))))
      throw std::runtime_error(q.lastError().text().toStdString());
    q.bindValue(QStringLiteral(":FechaINI"),
                velora::attendance::ValorFechaHora(QDateTime(dtFechaINI->date(), QTime(0, 0, 0, 1))));
    // The end reaches the last millisecond of the day: for a period up to 15 March the limit is 15
    // March 23:59:59.999, so records made during that day are included.
    q.bindValue(QStringLiteral(":FechaFIN"),
                velora::attendance::ValorFechaHora(QDateTime(dtFechaFIN->date(), QTime(23, 59, 59, 999))));
    q.bindValue(QStringLiteral(":Hoy"), velora::now().date());
    filtro.Asigna(q);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    // Column positions are looked up once by name and reused for each row, so the order of columns
    // in the query can change without touching the loop. A renamed column would give -1 here.
    const QSqlRecord r = q.record();
    const auto at = [&r](const char* campo) { return r.indexOf(QString::fromLatin1(campo)); };
    const int cClave = at("ClaveEmpleado"), cRef = at("Referencia"), cNombre = at("Nombre"),
              cStatus = at("StatusAsistencia"), cFecha = at("Fecha"), cExtra = at("TiempoExtraAutorizado"),
              cRetardo = at("RetardoEntrada"), cTolerancia = at("EntradaTolerancia"), cInc = at("ClaveIncidencia"),
              cCorta = at("DescripcionIncidenciaCorta"), cDesc = at("DescripcionIncidencia");
    while (q.next()) {
      cp::DiaMovimiento d;
      d.ClaveEmpleado = q.value(cClave).toInt();
      d.Referencia = q.value(cRef).toString();
      d.Nombre = q.value(cNombre).toString();
      d.StatusAsistencia = q.value(cStatus).toString();
      d.Fecha = q.value(cFecha).toDate();
      d.TiempoExtraAutorizado = q.value(cExtra).toInt();
      d.RetardoEntrada = q.value(cRetardo).toInt();
      d.EntradaTolerancia = q.value(cTolerancia).toInt();
      d.ClaveIncidencia = q.value(cInc).toInt();
      d.DescripcionIncidenciaCorta = q.value(cCorta).toString();
      d.DescripcionIncidencia = q.value(cDesc).toString();
      dias.push_back(std::move(d));
    }
    // next() returns false both at the end of the rows and on a failed read; only the error tells
    // them apart. Without this check a broken read would pass for a complete period.
    if (q.lastError().isValid()) {
      // The text is copied first, so the message is kept whatever happens while the partial result
      // is shown.
      const QString error = q.lastError().text();
      muestraLeidos();
      throw std::runtime_error(error.toStdString());
    }
  }
  // Reached only after a complete read, so an empty list means that no record matches the period
  // and the filter.
  if (dias.empty()) {
    velora::ui::showMessage(QString::fromUtf8("¡No hay registros que procesar!"), this);
    return;
  }
  movimientos_ = cp::CalculaMovimientos(dias, o);
  try {
    // The lookup is passed in as a function, so the rules that fill the descriptions need no
    // database of their own.
    cp::PonDescripciones(movimientos_, o, [this](const QString& clave) { return TraeIncidencia(clave); });
  } catch (...) {
    // The movements are already calculated at this point. They are shown even when a description
    // cannot be read, and the error goes on to the general display.
    muestraMovimientos();
    throw;
  }
  muestraMovimientos();
}

// ---- The movement file --------------------------------------------------------------

void TfrmContPAQiNominas::btnGeneraIncidceniasClick() { GuardarIncidencias(); }

// Checks that there are movements, validates them against the current file options, asks for a
// name and only then writes. The same options object serves the check and the writing, so what was
// validated is what is written.
void TfrmContPAQiNominas::GuardarIncidencias() {
  if (movimientos_.empty()) {
    velora::ui::showMessage(QString::fromUtf8("Calcule primero las incidencias para preparar la exportación"), this);
    return;
  }
  const cp::OpcionesArchivo o = opcionesArchivo();
  // The product reads fixed columns: a value that does not fit would shift
  // the rest of its line.
  if (const std::optional<QString> error = cp::ValidaArchivo(movimientos_, o)) {
    velora::ui::showMessage(*error, this);
    return;
  }
  velora::ui::FileDialogRequest r;
  r.kind = velora::ui::FileDialogRequest::Kind::Save;
  // The suggested name depends on the period number; the user can replace it in the dialog.
  r.fileName = cp::NombreArchivoMovimientos(o.Periodo);
  r.filter = QStringLiteral("(*.txt)");
  r.defaultSuffix = QStringLiteral("txt");
  const QString archivo = velora::ui::fileDialog(r, this);
  // A cancelled dialog and an empty name are handled alike: nothing is written, and the former
  // path stays in the label.
  if (archivo.trimmed().isEmpty()) {
    velora::ui::showMessage(QStringLiteral("Seleccione un Nombre de Archivo"), this);
    return;
  }
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard ends with this block, so the normal cursor is back before the message appears, and
    // also when the writing throws.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    cp::GuardaArchivoMovimientos(archivo, movimientos_, o);
  }
  // The complete path is shown, since a relative name would not tell where the file went.
  const QString ruta = QFileInfo(archivo).absoluteFilePath();
  velora::ui::showMessage(QString::fromUtf8("Se generó el Archivo de datos:") + QStringLiteral("\n\r") + ruta, this);
  lblArchivo->setText(ruta);
}

// ---- Connection -----------------------------------------------------------------------

QSqlDatabase TfrmContPAQiNominas::ADOConnection() const {
  // With no name there is no connection, and the default object returned is invalid, so isOpen()
  // on it is false.
  if (conexion_.isEmpty()) return {};
  // The false keeps Qt from opening a closed connection as a side effect of asking for it.
  return QSqlDatabase::database(conexion_, false);
}

bool TfrmContPAQiNominas::Conectado() const { return ADOConnection().isOpen(); }

// Can be called when nothing is open: the empty name ends it at once. The dialog button, a new
// connection and the destructor rely on that.
void TfrmContPAQiNominas::cierraConexion() {
  if (conexion_.isEmpty()) return;
  // The grids hold copies of the rows, never a cursor on the connection.
  {
    // The handle lives in its own block because removeDatabase must run after the last copy of it
    // is gone; Qt otherwise warns that the connection is still in use.
    QSqlDatabase db = QSqlDatabase::database(conexion_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(conexion_);
  // The name is cleared last, since it is needed for the removal. From then on Conectado() is
  // false.
  conexion_.clear();
}

// Closes the current connection before asking, so cancelling the dialog leaves the window
// disconnected but keeps the former string for Conectar.
void TfrmContPAQiNominas::btnGenerarConexionClick() {
  if (importando_) return;
  cierraConexion();
  lblDBConexion->setText(kSinConexion);
  DialogoCadena d(velora::payroll::DatosDeCadena(sConnectionString), this);
  if (velora::ui::execDialog(d) != QDialog::Accepted) return;
  // The new string is built from the four values of the dialog alone. Other keys of the former
  // string, such as a time-out typed by hand, are not carried over.
  sConnectionString = velora::payroll::CadenaProveedor(d.datos());
  // The box gets the masked text, while sConnectionString keeps the real password. Conectar
  // compares the two to find out whether the user changed anything.
  edConnectionString->setText(velora::payroll::EnmascaraPassword(sConnectionString));
}

void TfrmContPAQiNominas::Conectar() {
  if (importando_) return;
  lblDBConexion->setText(kSinConexion);
  // The box shows the kept string's password masked; anything typed there
  // is used as typed.
  sConnectionString = velora::payroll::CadenaParaConectar(edConnectionString->text(), sConnectionString);
  // The string is checked after the box was read, so clearing the box counts as having no string,
  // even if one was generated earlier.
  if (sConnectionString.trimmed().isEmpty()) {
    velora::ui::showMessage(QString::fromUtf8("¡Genere una Cadena de Conexión!"), this);
    return;
  }
  // The former connection is dropped before the new one is tried, so a failed attempt ends with no
  // connection at all.
  cierraConexion();
  cbTablas->clear();
  for (TabImportacion* t : {&tsImportarEmpleados, &tsImportarDepartamentos, &tsImportarPuestos, &tsImportarIncidencias}) {
    // The rows came from the former connection. Marking the tab as not open makes importa refuse
    // it until its table is read again.
    t->origen->model().clear();
    t->abierta = false;
  }
  const QString error = QString::fromUtf8("¡ Error al conectarse !\r\r");
  // The user's string can be in the provider form; the ODBC driver needs the translated one. An
  // error here means that the string cannot be used on this system, so no connection is tried.
  const velora::payroll::CadenaOdbc odbc = velora::payroll::TraduceAOdbc(sConnectionString);
  if (!odbc.error.isEmpty()) {
    velora::ui::showMessage(error + odbc.error, this);
    return;
  }
  // Connection names are global to the program. The window's address in hexadecimal and a counter
  // that grows with each attempt keep two windows, or two attempts, from sharing one, as in
  // "ContPAQi_7f20_3".
  const QString nombre = QStringLiteral("ContPAQi_%1_%2").arg(quintptr(this), 0, 16).arg(++conexiones_);
  QString fallo;
  {
    // The handle ends with this block, so the removal after a failed opening finds no copy in use.
    // `fallo` carries the reason out of the block.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nombre);
    db.setDatabaseName(odbc.cadena);
    // -1 means that the string gave no time-out, and the driver then keeps its own. A 0 is passed
    // on.
    if (odbc.tiempoEspera >= 0)
      db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(odbc.tiempoEspera));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = db.open();
    QApplication::restoreOverrideCursor();
    if (!ok) {
      fallo = db.lastError().text();
      // An empty `fallo` means success below, so a failure without text needs some text here.
      if (fallo.trimmed().isEmpty()) fallo = QStringLiteral("Error desconocido");
    }
  }
  if (!fallo.isEmpty()) {
    QSqlDatabase::removeDatabase(nombre);
    velora::ui::showMessage(error + fallo, this);
    return;
  }
  // Set only after a successful opening, so a stored name stands for a connection that did open.
  conexion_ = nombre;
  lblDBConexion->setText(QStringLiteral("Conectado"));
  // Asks for tables alone; views and system tables are left out of the list.
  cbTablas->addItems(ADOConnection().tables(QSql::Tables));
}

// ---- The product's tables and the main database's views -----------------------------

bool TfrmContPAQiNominas::abreVista(TabImportacion& t, const char* sentencia) {
  // Loads a view of the main database into the right grid. Failures of the prepare and of the read
  // end in the same report and a false result instead of an exception, because this also runs
  // while the window is being built.
  QSqlQuery q(ConexionPrincipal());
  QString error;
  bool ok = q.prepare(QString::fromLatin1(sentencia));
  if (ok) ok = velora::payroll::LeeEnGrid(q, *t.destino, &error, velora::payroll::Lectura::TablaNOI);
  else error = q.lastError().text();
  if (!ok) {
    RegistraError(windowTitle(), QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  t.destino->fitColumnsToContents();
  return true;
}

void TfrmContPAQiNominas::abreTabla(TabImportacion& t) {
  if (importando_) return;
  if (!Conectado()) {
    velora::ui::showMessage(QString::fromUtf8("No se ha establecido una conexión"), this);
    return;
  }
  // The name is read from the box at this moment, so any table can be opened, not just the one
  // suggested at the start.
  const QString nombre = t.tabla->text().trimmed();
  if (nombre.isEmpty()) {
    velora::ui::showMessage(QString::fromUtf8("Seleccione una tabla válida"), this);
    return;
  }
  // The tab is marked as not open and emptied before reading. If the read fails, no old rows
  // remain that could be imported under the new name.
  t.abierta = false;
  t.origen->model().clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  QSqlDatabase db = ADOConnection();
  QString error;
  bool ok = false;
  {
    QSqlQuery q(db);
    // A table name cannot be a bound parameter, so it goes into the text as a delimited
    // identifier.
    ok = q.prepare(QStringLiteral("Select * From ") + tablaDelimitada(db.driver(), nombre));
    if (ok) ok = velora::payroll::LeeEnGrid(q, *t.origen, &error, velora::payroll::Lectura::TablaNOI);
    else error = q.lastError().text();
  }
  // Thrown after the block that holds the query, so the query is already closed when the error
  // leaves.
  if (!ok) throw std::runtime_error(error.toStdString());
  // Set only after the whole table was read; this is what allows the import button to do its work.
  t.abierta = true;
  t.origen->fitColumnsToContents();
  // Shows the table the rows came from, which can differ from the box once the user types another
  // name.
  t.etiqueta->setText(nombre);
}

void TfrmContPAQiNominas::sbSeleccionaEmpleadosClick() { abreTabla(tsImportarEmpleados); }
void TfrmContPAQiNominas::sbSeleccionaDepartamentosNOIClick() { abreTabla(tsImportarDepartamentos); }
void TfrmContPAQiNominas::sbSeleccionaPuestosNomiPAQClick() { abreTabla(tsImportarPuestos); }
void TfrmContPAQiNominas::sbSeleccionaIncidenciasNomiPAQClick() { abreTabla(tsImportarIncidencias); }

// ---- Imports --------------------------------------------------------------------------

void TfrmContPAQiNominas::ocupado(bool si) {
  // The import walk processes events, so these controls would otherwise still react and could
  // change the connection or the rows being read. The tabs stay enabled, and the user can look at
  // them meanwhile.
  for (QWidget* w : std::initializer_list<QWidget*>{cbExportaImporta, btnGenerarConexion, edConnectionString,
                                                    btnConectar, cbTablas})
    w->setEnabled(!si);
  for (TabImportacion* t : {&tsImportarEmpleados, &tsImportarDepartamentos, &tsImportarPuestos, &tsImportarIncidencias})
    for (QWidget* w : std::initializer_list<QWidget*>{t->tabla, t->abre, t->importa}) w->setEnabled(!si);
}

// While an import runs, a close is only noted and refused. Accepting it would delete the window
// under the loop that is still using its members.
void TfrmContPAQiNominas::closeEvent(QCloseEvent* event) {
  if (importando_) {
    // The walk stops after the row in hand; then the window closes.
    cierrePendiente_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// Walks the rows of the opened table. For each row it looks for the key in the main database, asks
// `imp` for the parameters and runs the update or the insert. `imp` holds all that differs between
// the four kinds of import, so the walk itself is shared.
void TfrmContPAQiNominas::importa(TabImportacion& t, const Importacion& imp) {
  // Refuses a second import while one runs, and a tab whose table was not read completely.
  if (importando_ || !t.abierta) return;
  const velora::grid::GridModel& m = t.origen->model();
  const int total = m.count();
  importando_ = true;
  ocupado(true);
  // Runs on each way out: end, error message, pending close or exception. The close is queued so
  // that it arrives after this method has returned, and importando_ is false by then, so
  // closeEvent accepts it.
  const auto fin = qScopeGuard([this] {
    ocupado(false);
    importando_ = false;
    if (cierrePendiente_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  });
  t.progreso->setRange(0, total);
  t.progreso->setValue(0);
  t.progreso->setVisible(true);
  QSqlDatabase db = ConexionPrincipal();
  for (int i = 0; i < total; ++i) {
    t.progreso->setValue(i + 1);
    // Keeps the window painted and lets a click on close arrive; user input is not held back here.
    QCoreApplication::processEvents();
    // Checked right after the events, where the flag can be set. The walk stops between rows,
    // never in the middle of one.
    if (cierrePendiente_) return;
    // A key its column cannot hold stays as it is: its row fails.
    const QVariant clave = velora::payroll::EnteroLeido(m.value(i, imp.columnaClave));
    QString error;
    // Three outcomes: true, false, or no value when the lookup itself failed. In the last case
    // nothing is written and `error` ends the walk below.
    const std::optional<bool> existe = velora::payroll::ExisteClave(db, imp.existe, clave, &error);
    if (existe) {
      // The parameters are built after the lookup because they can depend on it: an employee's
      // insert takes more values than the update.
      const Parametros p = imp.parametros(i, *existe);
      velora::payroll::EscribeSola(db, *existe ? imp.actualiza : imp.inserta, p, &error);
    }
    if (!error.isEmpty()) {
      // The first error ends the walk. The rows after it are not tried, and nothing here undoes
      // the ones before it.
      velora::ui::showMessage(QStringLiteral("Error al actualizar los datos.\r\r") + error, this);
      return;
    }
  }
  // Reached only when all rows went through. The view is read again so that the right grid shows
  // the imported data.
  t.progreso->setVisible(false);
  abreVista(t, imp.vista);
}

namespace {

// A column of a row of the product's table as text: "" for null (the main
// database's columns take no nulls), cut to `largo` characters when given.
QString texto(const velora::grid::GridModel& m, int fila, const char* columna, int largo = -1) {
  const QVariant v = m.value(fila, QString::fromLatin1(columna));
  // The empty literal is not the same as QString(): Qt binds a null QString as SQL NULL, while ""
  // is bound as an empty text.
  const QString t = v.isNull() ? QStringLiteral("") : v.toString();
  // left() counts characters and leaves shorter texts as they are: with a limit of 20, a name of
  // 25 loses its last 5.
  return largo < 0 ? t : t.left(largo);
}

QVariant fechaHora(const QDateTime& d) { return velora::attendance::ValorFechaHora(d); }

// A key of the product's table as it stands; one its column cannot hold
// fails its row's write instead of landing on another key.
QVariant entero(const velora::grid::GridModel& m, int fila, const char* columna) {
  return velora::payroll::EnteroLeido(m.value(fila, QString::fromLatin1(columna)));
}

}  // namespace

// The list in braces gives, in order, the lookup, the update, the insert, the view to reload, the
// key column and the function that builds a row's parameters. The order of the three statements
// matters, since importa chooses between them by position. `m` refers to the grid's own model,
// which stays in place during the walk.
void TfrmContPAQiNominas::sbImportaEmpleadosClick() {
  const velora::grid::GridModel& m = tsImportarEmpleados.origen->model();
  importa(tsImportarEmpleados,
          {cp::ExisteEmpleado, cp::ActualizaEmpleado, cp::InsertaEmpleado, cp::VistaEmpleados,
           QStringLiteral("IdEmpleado"), [&m](int i, bool existe) {
             // A date the product lacks keeps the stored one; a new
             // employee gets the import's moment.
             const auto fecha = [&](const char* columna) {
               // A null and a value that cannot be read as a date are treated alike.
               const QVariant v = m.value(i, QString::fromLatin1(columna));
               if (!v.isNull() && v.toDateTime().isValid()) return fechaHora(v.toDateTime());
               // For a stored employee this is a null that still has the date-time type.
               return existe ? QVariant(QMetaType::fromType<QDateTime>()) : fechaHora(velora::now());
             };
             // Evaluated once and bound twice, so the registration and hiring dates are identical
             // even when they fall back to the current time.
             const QVariant alta = fecha("FechaAlta");
             // The product's row gives one telephone, which goes to both the home and the work
             // number.
             const QString telefono = texto(m, i, "Telefono");
             Parametros p{
                 {QStringLiteral(":ClaveEmpleado"), entero(m, i, "IdEmpleado")},
                 {QStringLiteral(":Referencia"), texto(m, i, "CodigoEmpleado", 20)},
                 {QStringLiteral(":ClaveDepartamento"), entero(m, i, "IdDepartamento")},
                 {QStringLiteral(":ClavePuesto"), entero(m, i, "IdPuesto")},
                 {QStringLiteral(":RFC"), texto(m, i, "RFC")},
                 {QStringLiteral(":CURP"), texto(m, i, "CURPI")},
                 {QStringLiteral(":SeguroSocial"), texto(m, i, "NumeroSeguroSocial")},
                 {QStringLiteral(":FechaAlta"), alta},
                 {QStringLiteral(":FechaDeContratacion"), alta},
                 {QStringLiteral(":FechaDeNacimiento"), fecha("FechaNacimiento")},
                 {QStringLiteral(":Nombre"), texto(m, i, "Nombre", 30)},
                 {QStringLiteral(":ApellidoPaterno"), texto(m, i, "ApellidoPaterno", 20)},
                 {QStringLiteral(":ApellidoMaterno"), texto(m, i, "ApellidoMaterno", 20)},
                 {QStringLiteral(":Sexo"), texto(m, i, "Sexo")},
                 {QStringLiteral(":Calle"), texto(m, i, "Direccion")},
                 {QStringLiteral(":CP"), texto(m, i, "CodigoPostal")},
                 {QStringLiteral(":TelefonoCasa"), telefono},
                 {QStringLiteral(":TelefonoTrabajo"), telefono},
             };
             // These four are bound for a new employee only, as empty texts, because the columns
             // take no nulls. An update does not receive them.
             if (!existe)
               for (const char* vacia : {":Colonia", ":Municipio", ":Localidad", ":EMail"})
                 p.emplace_back(QString::fromLatin1(vacia), QStringLiteral(""));
             return p;
           }});
}

// The parameters are the same for a new and a stored department, so the second argument of the
// function has no name and is not used.
void TfrmContPAQiNominas::sbImportaDepartamentosClick() {
  const velora::grid::GridModel& m = tsImportarDepartamentos.origen->model();
  importa(tsImportarDepartamentos, {cp::ExisteDepartamento, cp::ActualizaDepartamento, cp::InsertaDepartamento,
                                    cp::VistaDepartamentos, QStringLiteral("IDDepartamento"), [&m](int i, bool) {
                                      // The key is passed as read, while the two texts go in at
                                      // full length, without a limit as employees' names have.
                                      return Parametros{
                                          {QStringLiteral(":ClaveDepartamento"), entero(m, i, "IDDepartamento")},
                                          {QStringLiteral(":DescripcionDepartamento"), texto(m, i, "Descripcion")},
                                          {QStringLiteral(":CuentaContable"), texto(m, i, "CuentaCW")}};
                                    }});
}

// The shortest of the imports: a key and a description, the same for insert and update.
void TfrmContPAQiNominas::sbImportaPuestosClick() {
  const velora::grid::GridModel& m = tsImportarPuestos.origen->model();
  importa(tsImportarPuestos, {cp::ExistePuesto, cp::ActualizaPuesto, cp::InsertaPuesto, cp::VistaPuestos,
                              QStringLiteral("IDPuesto"), [&m](int i, bool) {
                                return Parametros{
                                    {QStringLiteral(":ClavePuesto"), entero(m, i, "IDPuesto")},
                                    {QStringLiteral(":DescripcionPuesto"), texto(m, i, "Descripcion")}};
                              }});
}

// Besides copying the key and texts, this turns the product's type and short code into the 0 or 1
// marks of the main database.
void TfrmContPAQiNominas::sbImportaIncidenciasClick() {
  const velora::grid::GridModel& m = tsImportarIncidencias.origen->model();
  importa(tsImportarIncidencias,
          {cp::ExisteIncidencia, cp::ActualizaIncidencia, cp::InsertaIncidencia, cp::VistaIncidencias,
           QStringLiteral("IdTipoIncidencia"), [&m](int i, bool) {
             // Type "D" sets AfectarDia to 1 and EntrarTarde to 0; any other type, an empty one
             // included, gives 0 and 1. The two marks are thus always opposite.
             const bool dia = texto(m, i, "TipoIncidencia") == QLatin1String("D");
             // Kept as a raw value so that a null can be told apart; a null counts as no right to
             // pay and is written as 0.
             const QVariant derecho = m.value(i, QStringLiteral("DerechoSueldo"));
             return Parametros{
                 {QStringLiteral(":ClaveIncidencia"), entero(m, i, "IdTipoIncidencia")},
                 {QStringLiteral(":DescripcionIncidencia"), texto(m, i, "Descripcion")},
                 {QStringLiteral(":DescripcionIncidenciaCorta"), texto(m, i, "Mnemonico")},
                 {QStringLiteral(":Fecha"), fechaHora(velora::now())},
                 {QStringLiteral(":Sancion"), texto(m, i, "Mnemonico") == QLatin1String("CAST") ? 1 : 0},
                 {QStringLiteral(":AfectarDia"), dia ? 1 : 0},
                 {QStringLiteral(":ConGoceDeSueldo"), !derecho.isNull() && derecho.toBool() ? 1 : 0},
                 {QStringLiteral(":EntrarTarde"), dia ? 0 : 1},
                 {QStringLiteral(":SalirTemprano"), 0}};
           }});
}
