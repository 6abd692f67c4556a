/*
 * Lets the user apply one incidence type to a day or a range of days, or take it off, for one
 * employee or for the ticked employees of a list. TraeIncidencia and TraeEmpleado load the chosen
 * type and employee into labels, and a run reads both keys back from those labels. The two buttons
 * meet in inicia, which validates the choices and picks individual or bloque by the current page;
 * both hand each employee to dias, which walks the calendar days through an IncidenceSlotWriter
 * and logs every outcome. The limits object corrida_ is shared by all employees of one run and
 * dropped when it ends. The grids are then read again from the database to show the outcome.
 */
#include "attendance/AplicarIncidencias.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "attendance/DatosNomina.h"
#include "attendance/DayMinutes.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/EmpleadosDatos.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/ColorPanel.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/EditRepository.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/RecordColorDelegate.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

// Set by the constructor. Being a QPointer it turns null by itself when the widget is destroyed,
// so code reaching the panel through it has to test it first.
QPointer<TfraAplicarIncidencias> fraAplicarIncidencias;

namespace {

using velora::attendance::ResultadoEscritura;
using velora::grid::GridColumn;

// Context given with read errors, photo reads and the slot writer; only the single employee's list
// logs under a text of its own.
const QString kContexto = QStringLiteral("Aplicar Incidencias");
// Goes with every dialog this panel opens, naming the panel as the requester.
const QString kOpcion = QStringLiteral("AplicarIncidencias");
// Sel and Status are grid fields that no statement returns: llena puts them in front of the rows
// read, and the code finds them again by these names.
const QString kSel = QStringLiteral("Sel");
const QString kStatus = QStringLiteral("Status");
// Monday first. TraeIncidencia ticks the list by position, so this order has to match its array of
// Aplica columns.
const char* const kDias[] = {"Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado", "Domingo"};

// Turns the catalogue's type code into its caption. The grids use every case, while the panel
// above the pages shows only codes 0 to 4.
QString textoTipo(int tipo) {
  switch (tipo) {
    case 0: return QStringLiteral("Justifica Día");
    case 1: return QStringLiteral("Justifica Entrada");
    case 2: return QStringLiteral("Justifica Salida");
    case 3: return QStringLiteral("Falta");
    case 4: return QStringLiteral("Sanción");
    case 5: return QStringLiteral("Vacaciones");
    default: return QStringLiteral("?");
  }
}

// The type column of the incidence lists: the catalogue's code, named here
// (a row whose type left the catalogue reads "?").
QString tipoDeFila(const QVariant& v) { return v.isNull() ? QStringLiteral("?") : textoTipo(v.toInt()); }

// Midnight is added only because the formatter takes a date with a time; the pattern prints the
// date alone.
QString dia(const QDate& d) { return velora::FormatDateTime(QStringLiteral("dd/mmm/yyyy"), QDateTime(d, QTime(0, 0))); }

// Common tail of the result lines, so that every outcome names type, employee and day alike: type
// 12 for employee 345 gives "12 al Empleado: 345 con Fecha: " and the day.
QString cola(int clave, int empleado, const QDate& d) {
  return QStringLiteral("%1 al Empleado: %2 con Fecha: %3").arg(clave).arg(empleado).arg(dia(d));
}

// The minimum width keeps a label's place in the form while its text is empty, as it is before the
// first load and after a clear.
QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setMinimumWidth(60);
  return l;
}

QStringList campos(const velora::employees::Filas& f) { return f.campos; }

// Copies a statement's rows into a grid whose columns name its fields.
void llena(velora::grid::Grid& grid, velora::employees::Filas&& filas, const QStringList& delante = {}) {
  // Each row becomes the leading values followed by the values read. With Sel and Status in front,
  // a record starting with employee 7 turns into false, an empty text, 7.
  std::vector<velora::grid::GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  for (QVariantList& f : filas.filas) {
    QVariantList valores;
    // Only Sel starts as a boolean, because it is edited as a check box; any other leading field
    // starts as an empty text.
    for (int i = 0; i < delante.size(); ++i) valores << (delante[i] == kSel ? QVariant(false) : QVariant(QString()));
    valores << f;
    rows.push_back({std::move(valores), {}, {}});
  }
  // The field names are joined in the same order as the values above, leading ones first. A
  // different order would shift every column against its data.
  grid.model().setFields(delante + campos(filas));
  grid.model().setRows(std::move(rows));
}

// Runs a read and copies its rows; false (logged) on failure.
bool lee(QSqlDatabase db, const QString& sql, const velora::employees::Parametros& parametros,
         const std::function<void(QSqlQuery&)>& asigna, velora::employees::Filas* out, const QString& contexto) {
  QSqlQuery q(db);
  // The rows are read once from first to last, so the driver need not keep them for moving back.
  // Qt wants this set before the statement is run.
  q.setForwardOnly(true);
  QString error;
  if (q.prepare(sql)) {
    // Named values come from the list; asigna then binds those that only the caller knows how to
    // set, such as the employee filter's.
    for (const auto& [nombre, valor] : parametros) q.bindValue(nombre, valor);
    if (asigna) asigna(q);
    // Two different failures end here: exec leaves its error in the query, while LeeFilas reports
    // through the error text.
    if (q.exec() && velora::employees::LeeFilas(q, out, &error)) return true;
  }
  // Still empty when prepare or exec failed, so the text is taken from the query; a message left
  // by LeeFilas is kept.
  if (error.isEmpty()) error = velora::employees::TextoError(q);
  RegistraError(contexto, QStringLiteral("Error al leer la tabla"), error);
  return false;
}

// Serves two grids: with rango the list of a date range, which also names the employee and his
// place of work, and without it the list of one employee, where those would repeat on every row.
std::vector<GridColumn> columnasIncidencia(bool rango) {
  std::vector<GridColumn> c;
  // Captions hold accented letters and are decoded as UTF-8; field names are plain ASCII and must
  // equal the column names or aliases of the SELECT that fills the grid.
  const auto col = [&](const char* caption, const char* field, bool visible = true, const QString& editor = {}) {
    c.push_back({QString::fromUtf8(caption), QString::fromLatin1(field), visible, 90, {}, editor});
  };
  if (rango) {
    col("Clave Empleado", "ClaveEmpleado");
    col("Nombre ", "Nombre");
  }
  col("Fecha ", "FechaIncidencia", true, QStringLiteral("cxEditRepositoryDate"));
  if (rango) {
    col("Descripción Incidencia", "DescripcionIncidencia");
    col("Desc. Corta", "DescripcionIncidenciaCorta");
  }
  col("Incidencia ", "Incidencia");
  col("Clave Incidencia", "ClaveIncidencia");
  if (!rango) {
    col("Desc. Corta", "DescripcionIncidenciaCorta");
    col("Descripción Incidencia", "DescripcionIncidencia");
  }
  // The field is called TipoTexto but holds the numeric code, since the statements select C.Tipo
  // under that alias; tipoDeFila turns it into words for display.
  c.push_back({QStringLiteral("Tipo "), QStringLiteral("TipoTexto"), true, 90, {}, {}, tipoDeFila});
  if (rango) {
    col("Clave Departamento", "ClaveDepartamento");
    col("Descripción Departamento", "DescripcionDepartamento");
    col("Clave Puesto", "ClavePuesto");
    col("Descripción Puesto", "DescripcionPuesto");
    col("Clave Sucursal", "ClaveSucursal");
    col("Descripción Sucursal", "DescripcionSucursal");
    col("Clave Plan", "ClavePlan");
    col("Descripción Plan", "DescripcionPlan");
  }
  // Hidden columns that bring the catalogue's background and font colours along with each row, for
  // the delegate that paints the short description.
  for (const char* color : {"Red", "Green", "Blue", "FontRed", "FontGreen", "FontBlue"}) col(color, color, false);
  return c;
}

// Put into both incidence statements through their %1 mark. The statement must therefore join
// CatalogoIncidencias under the alias C.
QString columnasColor() {
  return QStringLiteral("C.Red, C.Green, C.Blue, C.FontRed, C.FontGreen, C.FontBlue");
}

}  // namespace

TfraAplicarIncidencias::TfraAplicarIncidencias(QWidget* parent) : QWidget(parent) {
  using velora::employees::Boton;
  // Closing the panel deletes it, which in turn clears the global pointer set below.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("fraAplicarIncidencias"));
  setWindowTitle(QStringLiteral("Aplicar Incidencias"));
  fraAplicarIncidencias = this;

  // The incidence panel, above the pages.
  auto* arriba = new QWidget(this);
  btnAplicar = Boton(arriba, "btnAplicar", QStringLiteral("Aplicar Incidencia"), QStyle::SP_DialogApplyButton,
                     QStringLiteral("Aplicar Incidencia"));
  btnSuprimir = Boton(arriba, "btnSuprimir", QStringLiteral("Suprimir Incidencia"), QStyle::SP_TrashIcon,
                      QStringLiteral("Suprimir Incidencia"));
  auto* barra = new velora::ui::TopBar(arriba);
  barra->addCommand(btnAplicar);
  barra->addCommand(btnSuprimir);

  edClaveIncidencia = new velora::ui::IntegerEdit(arriba);
  edClaveIncidencia->setObjectName(QStringLiteral("edClaveIncidencia"));
  edClaveIncidencia->setMaximumWidth(90);
  btnSeleccionarIncidencia = Boton(arriba, "btnSeleccionarIncidencia", QStringLiteral("Seleccionar Incidencia"),
                                   QStyle::SP_ArrowDown);
  btnFiltrarIncidencia = Boton(arriba, "btnFiltrarIncidencia", QStringLiteral("Buscar Incidencia"),
                               QStyle::SP_FileDialogContentsView);
  lblClaveIncidencia = etiqueta(arriba, "lblClaveIncidencia");
  lblDescripcion = etiqueta(arriba, "lblDescripcion");
  pnlDescripcionCorta = new velora::ui::ColorPanel(arriba);
  pnlDescripcionCorta->setObjectName(QStringLiteral("pnlDescripcionCorta"));
  pnlDescripcionCorta->setMinimumWidth(80);
  lblTipo = etiqueta(arriba, "lblTipo");
  lblConSueldo = etiqueta(arriba, "lblConSueldo");
  cbIncidencia = new QComboBox(arriba);
  cbIncidencia->setObjectName(QStringLiteral("cbIncidencia"));
  // The order counts: inicia turns the index into the slot letter, 0 to A, 1 to B and 2 to C.
  cbIncidencia->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  cbModo = new QComboBox(arriba);
  cbModo->setObjectName(QStringLiteral("cbModo"));
  // Index 0 is a single day and 1 a period; cbModoChange and inicia test the index, not the text.
  cbModo->addItems({QStringLiteral("Por día"), QStringLiteral("Por Período")});
  lblFecha = new QLabel(QStringLiteral("Fecha"), arriba);
  dtFechaINI = new velora::ui::DateEdit(arriba);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  lblAl = new QLabel(QStringLiteral("al"), arriba);
  dtFechaFIN = new velora::ui::DateEdit(arriba);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));

  auto* clave = new QHBoxLayout;
  clave->addWidget(edClaveIncidencia);
  clave->addWidget(btnSeleccionarIncidencia);
  clave->addWidget(btnFiltrarIncidencia);
  clave->addWidget(lblClaveIncidencia, 1);
  auto* incidencia = new QFormLayout;
  incidencia->addRow(QStringLiteral("Clave"), clave);
  incidencia->addRow(QStringLiteral("Descripción"), lblDescripcion);
  incidencia->addRow(QStringLiteral("Desc. Corta"), pnlDescripcionCorta);
  incidencia->addRow(QStringLiteral("Tipo"), lblTipo);
  incidencia->addRow(QStringLiteral("Con Sueldo"), lblConSueldo);
  auto* fechas = new QFormLayout;
  fechas->addRow(QStringLiteral("Incidencia"), cbIncidencia);
  fechas->addRow(QStringLiteral("Modo"), cbModo);
  fechas->addRow(lblFecha, dtFechaINI);
  fechas->addRow(lblAl, dtFechaFIN);

  pcDatos = new QTabWidget(arriba);
  pcDatos->setObjectName(QStringLiteral("pcDatos"));
  auto* reglas = new QWidget(pcDatos);
  auto* lr = new QGridLayout(reglas);
  // Pointers to the label members, so that one loop can create and store all five. The three
  // arrays run in parallel and must keep the same order and length.
  QLabel** maximos[] = {&lblMaxAnual, &lblMaxMensual, &lblMaxQuincenal, &lblMaxSemanal, &lblMaxConsecutivos};
  const char* const nombres[] = {"lblMaxAnual", "lblMaxMensual", "lblMaxQuincenal", "lblMaxSemanal",
                                 "lblMaxConsecutivos"};
  const char* const sufijos[] = {" al año", " al mes", " a la quincena", " a la semana", " consecutivas"};
  for (int i = 0; i < 5; ++i) {
    *maximos[i] = etiqueta(reglas, nombres[i]);
    (*maximos[i])->setMinimumWidth(30);
    lr->addWidget(new QLabel(QStringLiteral("Máximo "), reglas), i, 0);
    lr->addWidget(*maximos[i], i, 1);
    lr->addWidget(new QLabel(QString::fromUtf8(sufijos[i]), reglas), i, 2);
  }
  clbDias = new QListWidget(reglas);
  clbDias->setObjectName(QStringLiteral("clbDias"));
  for (const char* d : kDias) {
    auto* item = new QListWidgetItem(QString::fromLatin1(d), clbDias);
    // The flags leave out selection, so a row shows only its tick and no highlight.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  clbDias->setEnabled(false);  // shows the catalogue's days; the check reads the table
  lr->addWidget(new QLabel(QStringLiteral(" Días Permitidos"), reglas), 0, 3);
  // Starts under its heading and spans four rows, which lines it up with the five limit rows, 0 to
  // 4, on its left.
  lr->addWidget(clbDias, 1, 3, 4, 1);
  pcDatos->addTab(reglas, QStringLiteral("Reglas"));
  mmObservaciones = velora::attendance::CreaObservaciones(pcDatos);
  pcDatos->addTab(mmObservaciones, QStringLiteral("Observaciones"));
  pnlDatosNomina = new velora::attendance::PanelDatosNomina(pcDatos);
  pcDatos->addTab(pnlDatosNomina, QStringLiteral("DatosNOI"));
  pcDatos->setMaximumHeight(200);  // the pages below keep the room

  auto* la = new QHBoxLayout;
  la->addLayout(incidencia, 2);
  la->addLayout(fechas, 1);
  la->addWidget(pcDatos, 2);
  auto* lArriba = new QVBoxLayout(arriba);
  lArriba->setContentsMargins(0, 0, 0, 0);
  lArriba->addWidget(barra);
  lArriba->addLayout(la);

  // The pages.
  pcPaginas = new QTabWidget(this);
  pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
  tsPorEmpleado = new QWidget(pcPaginas);
  edClaveEmpleado = new velora::ui::IntegerEdit(tsPorEmpleado);
  edClaveEmpleado->setObjectName(QStringLiteral("edClaveEmpleado"));
  edClaveEmpleado->setMaximumWidth(90);
  btnSeleccionarEmpleado = Boton(tsPorEmpleado, "btnSeleccionarEmpleado", QStringLiteral("Seleccionar Empleado"),
                                 QStyle::SP_ArrowDown);
  btnFiltrarEmpleado = Boton(tsPorEmpleado, "btnFiltrarEmpleado", QStringLiteral("Buscar Empleado"),
                             QStyle::SP_FileDialogContentsView);
  lblClaveEmpleado = etiqueta(tsPorEmpleado, "lblClaveEmpleado");
  lblNombre = etiqueta(tsPorEmpleado, "lblNombre");
  lblReferencia = etiqueta(tsPorEmpleado, "lblReferencia");
  lblDepartamento = etiqueta(tsPorEmpleado, "lblDepartamento");
  lblPlan = etiqueta(tsPorEmpleado, "lblPlan");
  imgFoto = velora::employees::CreaFoto(tsPorEmpleado);
  imgFoto->setFixedSize(90, 110);
  auto* empleado = new QFormLayout;
  auto* claveEmpleado = new QHBoxLayout;
  claveEmpleado->addWidget(edClaveEmpleado);
  claveEmpleado->addWidget(btnSeleccionarEmpleado);
  claveEmpleado->addWidget(btnFiltrarEmpleado);
  claveEmpleado->addStretch(1);
  empleado->addRow(QStringLiteral("Empleado"), claveEmpleado);
  empleado->addRow(QStringLiteral("Clave: "), lblClaveEmpleado);
  empleado->addRow(QStringLiteral("Nombre: "), lblNombre);
  empleado->addRow(QStringLiteral("Referencia: "), lblReferencia);
  empleado->addRow(QStringLiteral("Depto: "), lblDepartamento);
  empleado->addRow(QStringLiteral("Plan: "), lblPlan);
  auto* cabeza = new QHBoxLayout;
  cabeza->addLayout(empleado, 1);
  cabeza->addWidget(imgFoto);
  cxGridIncidenciasEmpleado = new velora::grid::Grid(tsPorEmpleado);
  cxGridIncidenciasEmpleado->setObjectName(QStringLiteral("cxGridIncidenciasEmpleado"));
  auto* le = new QVBoxLayout(tsPorEmpleado);
  le->addLayout(cabeza);
  le->addWidget(cxGridIncidenciasEmpleado, 1);
  pcPaginas->addTab(tsPorEmpleado, QStringLiteral("Por Empleado"));

  tsPorBloque = new QWidget(pcPaginas);
  btnFiltrarUbicacion = Boton(tsPorBloque, "btnFiltrarUbicacion", QStringLiteral("Filtrar por ubicación"),
                              QStyle::SP_FileDialogContentsView);
  btnRefrescarEmpleados = Boton(tsPorBloque, "btnRefrescarEmpleados", QStringLiteral("Refrescar"),
                                QStyle::SP_BrowserReload);
  chkSel = new QCheckBox(kSel, tsPorBloque);
  chkSel->setObjectName(QStringLiteral("chkSel"));
  cxGridEmpleados = new velora::grid::Grid(tsPorBloque);
  cxGridEmpleados->setObjectName(QStringLiteral("cxGridEmpleados"));
  auto* lbb = new QHBoxLayout;
  lbb->addWidget(btnFiltrarUbicacion);
  lbb->addWidget(btnRefrescarEmpleados);
  lbb->addWidget(chkSel);
  lbb->addStretch(1);
  auto* lb = new QVBoxLayout(tsPorBloque);
  lb->addLayout(lbb);
  lb->addWidget(cxGridEmpleados, 1);
  pcPaginas->addTab(tsPorBloque, QStringLiteral("Por Bloque de Empleados"));

  tsIncidencias = new QWidget(pcPaginas);
  dtDel = new velora::ui::DateEdit(tsIncidencias);
  dtDel->setObjectName(QStringLiteral("dtDel"));
  dtAl = new velora::ui::DateEdit(tsIncidencias);
  dtAl->setObjectName(QStringLiteral("dtAl"));
  btnRefrescarIncidencias = Boton(tsIncidencias, "btnRefrescarIncidencias", QStringLiteral("Refrescar"),
                                  QStyle::SP_BrowserReload);
  cxGridIncidencias = new velora::grid::Grid(tsIncidencias);
  cxGridIncidencias->setObjectName(QStringLiteral("cxGridIncidencias"));
  auto* lii = new QHBoxLayout;
  lii->addWidget(new QLabel(QStringLiteral("Del  "), tsIncidencias));
  lii->addWidget(dtDel);
  lii->addWidget(new QLabel(QStringLiteral("al "), tsIncidencias));
  lii->addWidget(dtAl);
  lii->addWidget(btnRefrescarIncidencias);
  lii->addStretch(1);
  auto* li = new QVBoxLayout(tsIncidencias);
  li->addLayout(lii);
  li->addWidget(cxGridIncidencias, 1);
  pcPaginas->addTab(tsIncidencias, QStringLiteral("Incidencias"));

  tsResultados = new QWidget(pcPaginas);
  mmResultados = new QPlainTextEdit(tsResultados);
  mmResultados->setObjectName(QStringLiteral("mmResultados"));
  // Read-only for the user; the code can still append lines to it.
  mmResultados->setReadOnly(true);
  auto* lres = new QVBoxLayout(tsResultados);
  lres->addWidget(mmResultados);
  pcPaginas->addTab(tsResultados, QStringLiteral("Resultados"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(arriba);
  layout->addWidget(pcPaginas, 1);

  // The grids' columns; the block grid's "Sel" and "Status" come first.
  cxGridIncidenciasEmpleado->setColumns(columnasIncidencia(false));
  // Same builder as the grid above, here with the employee and workplace columns.
  cxGridIncidencias->setColumns(columnasIncidencia(true));
  for (velora::grid::Grid* g : {cxGridIncidenciasEmpleado, cxGridIncidencias})
    g->setFieldDelegate(QStringLiteral("DescripcionIncidenciaCorta"),
                        velora::grid::RecordColorDelegate::fromByteColumns(*g, this));
  // This Status is the outcome of a run, written by dias. The employee's own status is a separate
  // column further on, bound to StatusTexto.
  std::vector<GridColumn> empleados{
      {kSel, kSel, true, 40, Qt::AlignCenter, QStringLiteral("cxEditRepositoryCheckBox")},
      {kStatus, kStatus, true, 60},
  };
  // Pairs of caption and field. The fields must match the columns and aliases of
  // OpenDataEmpleados; the order here is only that of display and differs from the SELECT's.
  const char* const columnas[][2] = {
      {"Clave Empleado", "ClaveEmpleado"}, {"RFC", "RFC"}, {"CURP", "CURP"}, {"Seguro Social", "SeguroSocial"},
      {"Referencia", "Referencia"}, {"Nombre", "Nombre"}, {"Apellido Paterno", "ApellidoPaterno"},
      {"Apellido Materno", "ApellidoMaterno"}, {"Status ", "StatusTexto"}, {"Relación", "TipoRelacionTexto"},
      {"Fecha Alta", "FechaAlta"}, {"Fecha de Contratación", "FechaDeContratacion"},
      {"Clave Departamento", "ClaveDepartamento"}, {"Descripción Departamento", "DescripcionDepartamento"},
      {"Clave Puesto", "ClavePuesto"}, {"Descripción Puesto", "DescripcionPuesto"},
      {"Clave Sucursal", "ClaveSucursal"}, {"Descripción Sucursal", "DescripcionSucursal"},
      {"Clave Plan", "ClavePlan"}, {"Descripción Plan", "DescripcionPlan"}};
  for (const auto& c : columnas) empleados.push_back({QString::fromUtf8(c[0]), QString::fromLatin1(c[1]), true, 90});
  cxGridEmpleados->setColumns(std::move(empleados));

  // Dates start at today, in day mode.
  const QDate hoy = velora::now().date();
  // Done before any signal is connected, so the handlers that keep the dates in step do not run
  // while the four fields are being set.
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN, dtDel, dtAl}) d->setDate(hoy);
  // Called by hand because its signal is not connected yet; it hides the end date for the initial
  // single-day mode.
  cbModoChange();

  connect(btnAplicar, &QToolButton::clicked, this, &TfraAplicarIncidencias::btnAplicarClick);
  connect(btnSuprimir, &QToolButton::clicked, this, &TfraAplicarIncidencias::btnSuprimirClick);
  connect(cbModo, &QComboBox::currentIndexChanged, this, &TfraAplicarIncidencias::cbModoChange);
  // Bound to clicked and not to toggled: OpenDataEmpleados unticks the box from code, and that
  // must not run through the rows.
  connect(chkSel, &QCheckBox::clicked, this, &TfraAplicarIncidencias::chkSelClick);
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, &TfraAplicarIncidencias::btnFiltrarUbicacionClick);
  connect(btnRefrescarEmpleados, &QToolButton::clicked, this, &TfraAplicarIncidencias::btnRefrescarEmpleadosClick);
  connect(btnRefrescarIncidencias, &QToolButton::clicked, this,
          [this] { OpenDataIncidencias(dtDel->date(), dtAl->date()); });
  // Keeps the end from falling before the start by pulling it along. With 1 to 5 March shown, a
  // start of 8 March moves the end to 8 March too. The list's own start date follows.
  connect(dtFechaINI, &velora::ui::DateEdit::dateChanged, this, [this](const QDate& d) {
    if (dtFechaFIN->date() < d) dtFechaFIN->setDate(d);
    dtDel->setDate(d);
  });
  // An end before the start is put back to the start: with 10 to 12 March, an end of 7 March
  // becomes 10 March. The date is read again afterwards so that dtAl gets the corrected day.
  connect(dtFechaFIN, &velora::ui::DateEdit::dateChanged, this, [this](const QDate& d) {
    if (d < dtFechaINI->date()) dtFechaFIN->setDate(dtFechaINI->date());
    dtAl->setDate(dtFechaFIN->date());
  });
  // A typed key counts only once Enter is pressed; until then the labels, and so the runs, keep
  // the type loaded before.
  connect(edClaveIncidencia, &QLineEdit::returnPressed, this, [this] { TraeIncidencia(edClaveIncidencia->value()); });
  connect(edClaveEmpleado, &QLineEdit::returnPressed, this, [this] {
    TraeEmpleado(edClaveEmpleado->value());
    OpenDataIncidenciasPorEmpleado(edClaveEmpleado->value());
  });
  // The dialog is opened by its registered name and given this frame as the receiver, with the
  // pressed button as an extra argument.
  connect(btnSeleccionarEmpleado, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"),
                                  {kOpcion, velora::ui::Via::Frame, this, btnSeleccionarEmpleado});
  });
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {kOpcion, velora::ui::Via::Frame, this});
  });
  connect(btnSeleccionarIncidencia, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarIncidencias"),
                                  {kOpcion, velora::ui::Via::Frame, this, btnSeleccionarIncidencia});
  });
  connect(btnFiltrarIncidencia, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorIncidencia"), {kOpcion, velora::ui::Via::Frame, this});
  });
  // The main window may be absent, hence the test. The outcome is not used here; the employee list
  // asks for the connection again before it reads.
  if (frmMainVelora) frmMainVelora->ConnectDB();
}

// Defaulted here, where the type that corrida_ owns is complete, as a smart pointer needs in order
// to delete it.
TfraAplicarIncidencias::~TfraAplicarIncidencias() = default;

// Asked for at every use and not kept in a member, so a statement gets the connection that is
// current at that moment.
QSqlDatabase TfraAplicarIncidencias::db() const { return ConexionPrincipal(); }

// Hides the end date in single-day mode without changing it. The hidden field may hold another
// day, which is why inicia sets it equal to the start before a run.
void TfraAplicarIncidencias::cbModoChange() {
  const bool periodo = cbModo->currentIndex() == 1;
  lblFecha->setText(periodo ? QStringLiteral("Aplicar del") : QStringLiteral("Fecha"));
  lblAl->setVisible(periodo);
  dtFechaFIN->setVisible(periodo);
}

void TfraAplicarIncidencias::resultado(const QString& linea) { mmResultados->appendPlainText(linea); }

// Clears the type's labels and colours. As lblClaveIncidencia is among them, a run started
// afterwards finds no type and stops with a message. The edit boxes, the ticks of the day list and
// the notes keep their content.
void TfraAplicarIncidencias::Nuevo() {
  for (QLabel* l : {lblClaveIncidencia, lblDescripcion, lblTipo, lblConSueldo, lblMaxAnual, lblMaxMensual,
                    lblMaxQuincenal, lblMaxSemanal, lblMaxConsecutivos})
    l->clear();
  pnlDescripcionCorta->clear();
  // Back to the window's own colours, or the empty panel would still show those of the last type.
  pnlDescripcionCorta->setColor(palette().color(QPalette::Window));
  pnlDescripcionCorta->setFontColor(palette().color(QPalette::WindowText));
}

void TfraAplicarIncidencias::TraeIncidencia(int AClaveIncidencia) {
  // A load that arrives while another is under way is dropped; the message box below keeps
  // handling events, so one can arrive. Key 200 is the vacations, which inicia sends to the
  // calendar, and is ignored here without a message.
  if (bEditing || AClaveIncidencia == 200) return;
  bEditing = true;
  // Lifts the lock on each way out, including the returns after an error or an unknown key.
  const auto fin = qScopeGuard([this] { bEditing = false; });
  std::optional<QSqlRecord> fila;
  // A failed read is shown and leaves the type loaded before on screen, unlike an unknown key,
  // which clears it.
  try {
    fila = velora::employees::PrimeraFila(
        db(), QStringLiteral("SELECT * FROM CatalogoIncidencias WHERE ClaveIncidencia = :ClaveIncidencia"),
        {{QStringLiteral(":ClaveIncidencia"), AClaveIncidencia}});
  } catch (const std::exception& e) {
    velora::ui::showUnhandledError(e);
    return;
  }
  if (!fila) {
    velora::ui::showMessage(QStringLiteral("La clave de la Incidencia %1 no ha sido registrada").arg(AClaveIncidencia),
                            this);
    Nuevo();
    return;
  }
  // Cleared again before filling, so that a label set only under a condition, such as the type's
  // caption, cannot keep the previous type's text.
  Nuevo();
  // Reads a column as a number; a NULL counts as 0.
  const auto entero = [&](const char* campo) { return fila->value(QString::fromLatin1(campo)).toInt(); };
  const QString dos = QStringLiteral("  ");
  edClaveIncidencia->setValue(AClaveIncidencia);
  // This label is the record of the chosen type: inicia takes the key from here and not from the
  // edit box, so text typed but not loaded is never applied.
  lblClaveIncidencia->setText(dos + QString::number(AClaveIncidencia));
  lblDescripcion->setText(dos + fila->value(QStringLiteral("DescripcionIncidencia")).toString());
  pnlDescripcionCorta->setText(dos + fila->value(QStringLiteral("DescripcionIncidenciaCorta")).toString());
  const int tipo = entero("Tipo");
  // A type code outside 0 to 4 leaves the caption blank; code 5, though known to textoTipo, is not
  // shown here.
  if (tipo >= 0 && tipo <= 4) lblTipo->setText(dos + textoTipo(tipo));
  lblConSueldo->setText(entero("ConGoceDeSueldo") != 0 ? QStringLiteral("  Si") : QStringLiteral("  No"));
  lblMaxAnual->setText(QString::number(entero("MaxAnual")));
  lblMaxMensual->setText(QString::number(entero("MaxMensual")));
  lblMaxQuincenal->setText(QString::number(entero("MaxQuincenal")));
  lblMaxSemanal->setText(QString::number(entero("MaxSemanal")));
  lblMaxConsecutivos->setText(QString::number(entero("MaxConsecutivos")));
  // Monday first, as in kDias: item i of the list takes the value of column i.
  const char* const aplica[] = {"AplicaLunes",  "AplicaMartes", "AplicaMiercoles", "AplicaJueves",
                                "AplicaViernes", "AplicaSabado", "AplicaDomingo"};
  // Only the value 1 allows the day; 0, NULL or any other number shows it unticked.
  for (int i = 0; i < 7; ++i) clbDias->item(i)->setCheckState(entero(aplica[i]) == 1 ? Qt::Checked : Qt::Unchecked);
  // The mask keeps each part within 0 to 255, the range QColor accepts: a stored -56 becomes 200,
  // and a NULL, read as 0, stays 0.
  pnlDescripcionCorta->setColor(QColor(entero("Red") & 0xFF, entero("Green") & 0xFF, entero("Blue") & 0xFF));
  pnlDescripcionCorta->setFontColor(
      QColor(entero("FontRed") & 0xFF, entero("FontGreen") & 0xFF, entero("FontBlue") & 0xFF));
}

void TfraAplicarIncidencias::TraeEmpleado(int AClaveEmpleado) {
  // Emptied before the read, so after an error or an unknown key no employee is left in the labels
  // and a single run is refused.
  for (QLabel* l : {lblClaveEmpleado, lblNombre, lblReferencia, lblDepartamento, lblPlan}) l->clear();
  std::optional<QSqlRecord> fila;
  try {
    // The values are taken by position below: 1 to 3 the name, 4 the reference, 6 and 7 the
    // department, 8 and 9 the plan. A column added in the middle shifts them. The LEFT JOINs keep
    // an employee who has no department or plan.
    fila = velora::employees::PrimeraFila(
        db(),
        QStringLiteral("SELECT E.ClaveEmpleado, E.Nombre, E.ApellidoPaterno, E.ApellidoMaterno, E.Referencia, E.RFC, "
                       "E.ClaveDepartamento, D.DescripcionDepartamento, E.ClavePlan, P.DescripcionPlan FROM Empleados E "
                       "LEFT JOIN Departamentos D ON (E.ClaveDepartamento = D.ClaveDepartamento) "
                       "LEFT JOIN PlanAsistenciaMaestro P ON (E.ClavePlan = P.ClavePlan) "
                       "WHERE E.ClaveEmpleado = :ClaveEmpleado"),
        {{QStringLiteral(":ClaveEmpleado"), AClaveEmpleado}});
  } catch (const std::exception& e) {
    velora::ui::showUnhandledError(e);
    return;
  }
  if (!fila) {
    velora::ui::showMessage(QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), this);
    Nuevo();
    return;
  }
  const auto texto = [&](int i) { return fila->value(i).toString(); };
  const QString dos = QStringLiteral("  ");
  edClaveEmpleado->setValue(AClaveEmpleado);
  // Holds the employee for the run: individual reads the key from this label, not from the edit
  // box.
  lblClaveEmpleado->setText(dos + QString::number(AClaveEmpleado));
  lblNombre->setText(dos + texto(1) + QLatin1Char(' ') + texto(2) + QLatin1Char(' ') + texto(3));
  lblReferencia->setText(dos + texto(4));
  lblDepartamento->setText(dos + texto(6) + QStringLiteral(" - ") + texto(7));
  lblPlan->setText(dos + texto(8) + QStringLiteral(" - ") + texto(9));
  TraeFoto(AClaveEmpleado);
}

void TfraAplicarIncidencias::TraeFoto(int AClaveEmpleado) {
  velora::employees::MuestraFoto(imgFoto, velora::employees::LeeFoto(db(), AClaveEmpleado, kContexto));
}

// Fills the list of one employee and returns true only if the read worked and found rows. The join
// is a LEFT JOIN, so an incidence whose type left the catalogue is still listed, with empty
// descriptions.
bool TfraAplicarIncidencias::OpenDataIncidenciasPorEmpleado(int AClaveEmpleado) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors are stacked, so each one set has to be taken off exactly once; the guard does
  // it on every way out.
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  velora::employees::Filas filas;
  const bool ok = lee(db(),
                      QStringLiteral("SELECT CAST(I.FechaIncidencia AS DATE) AS FechaIncidencia, I.Incidencia, I.ClaveIncidencia, "
                                     "C.DescripcionIncidenciaCorta, C.DescripcionIncidencia, C.Tipo AS TipoTexto, %1 "
                                     "FROM Incidencias I LEFT JOIN CatalogoIncidencias C ON "
                                     "(I.ClaveIncidencia = C.ClaveIncidencia) WHERE I.ClaveEmpleado = :ClaveEmpleado "
                                     "ORDER BY I.FechaIncidencia")
                          .arg(columnasColor()),
                      {{QStringLiteral(":ClaveEmpleado"), AClaveEmpleado}}, {}, &filas,
                      QStringLiteral("Incidencias por Empleado"));
  // Drops whatever a failed read had already collected, so the grid is emptied and does not show
  // part of a list.
  if (!ok) filas = {};
  // Taken before llena, because the rows are moved away by the next call.
  const bool hay = !filas.filas.empty();
  llena(*cxGridIncidenciasEmpleado, std::move(filas));
  return ok && hay;
}

// The upper bound is the midnight after the last day, and excluded: for 1 to 3 March it reads from
// 1 March 00:00 up to but not including 4 March 00:00, so an entry of 3 March at 18:30 is found.
bool TfraAplicarIncidencias::OpenDataIncidencias(const QDate& FechaINI, const QDate& FechaFIN) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  velora::employees::Filas filas;
  // Every time stamp of the two days and those between, midnight included.
  const bool ok = lee(
      db(),
      QStringLiteral(
          "SELECT I.ClaveEmpleado, E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno AS Nombre, "
          "CAST(I.FechaIncidencia AS DATE) AS FechaIncidencia, C.DescripcionIncidencia, C.DescripcionIncidenciaCorta, "
          "I.Incidencia, I.ClaveIncidencia, "
          "C.Tipo AS TipoTexto, E.ClaveDepartamento, D.DescripcionDepartamento, E.ClavePuesto, P.DescripcionPuesto, "
          "E.ClaveSucursal, S.DescripcionSucursal, E.ClavePlan, PA.DescripcionPlan, %1 FROM Incidencias I "
          "LEFT JOIN Empleados E ON (I.ClaveEmpleado = E.ClaveEmpleado) "
          "LEFT JOIN CatalogoIncidencias C ON (I.ClaveIncidencia = C.ClaveIncidencia) "
          "LEFT JOIN PlanAsistenciaMaestro PA ON (E.ClavePlan = PA.ClavePlan) "
          "LEFT JOIN Departamentos D ON (E.ClaveDepartamento = D.ClaveDepartamento) "
          "LEFT JOIN Puestos P ON (E.ClavePuesto = P.ClavePuesto) "
          "LEFT JOIN Sucursales S ON (E.ClaveSucursal = S.ClaveSucursal) "
          "WHERE I.FechaIncidencia >= :FechaINI AND I.FechaIncidencia < :FechaFIN "
          "ORDER BY I.ClaveEmpleado, I.FechaIncidencia")
          .arg(columnasColor()),
      {{QStringLiteral(":FechaINI"), FechaSinZona(FechaINI, {0, 0})},
       {QStringLiteral(":FechaFIN"), FechaSinZona(FechaFIN.addDays(1), {0, 0})}},
      {}, &filas, kContexto);
  // As in the single employee's list, a failure shows an empty grid and not the rows of an earlier
  // range.
  if (!ok) filas = {};
  const bool hay = !filas.filas.empty();
  llena(*cxGridIncidencias, std::move(filas));
  return ok && hay;
}

// Fills the block grid with the employees that filtro_ lets through. Returns true whenever the
// read worked, even with no rows.
bool TfraAplicarIncidencias::OpenDataEmpleados() {
  velora::employees::Filas filas;
  // filtro_ gives both the text of the conditions and, through Asigna, their values. The two must
  // come from the same state of the filter, or the marks in the statement and the bound values
  // would not agree.
  const bool ok = lee(
      db(),
      QStringLiteral(
          "SELECT E.ClaveEmpleado, E.RFC, E.CURP, E.SeguroSocial, E.Referencia, E.Nombre, E.ApellidoPaterno, "
          "E.ApellidoMaterno, TRIM(CASE E.Status WHEN 0 THEN 'Alta' WHEN 1 THEN 'Baja Temporal' WHEN 2 THEN 'Baja' END) "
          "AS StatusTexto, TRIM(CASE E.TipoRelacion WHEN 0 THEN 'Sindicalizado' WHEN 1 THEN 'Confianza' ELSE 'Externo' "
          "END) AS TipoRelacionTexto, E.FechaAlta, E.FechaDeContratacion, E.ClaveDepartamento, D.DescripcionDepartamento, "
          "E.ClavePuesto, P.DescripcionPuesto, E.ClaveSucursal, S.DescripcionSucursal, E.ClavePlan, PA.DescripcionPlan "
          "FROM Empleados E LEFT JOIN Departamentos D ON (E.ClaveDepartamento = D.ClaveDepartamento) "
          "LEFT JOIN Puestos P ON (E.ClavePuesto = P.ClavePuesto) "
          "LEFT JOIN Sucursales S ON (E.ClaveSucursal = S.ClaveSucursal) "
          "LEFT JOIN PlanAsistenciaMaestro PA ON (E.ClavePlan = PA.ClavePlan) WHERE ") +
          filtro_.Condiciones(QStringLiteral("E.")) + QStringLiteral(" ORDER BY E.ClaveEmpleado"),
      {}, [this](QSqlQuery& q) { filtro_.Asigna(q); }, &filas, kContexto);
  // Unlike the incidence lists, a failed read leaves the present rows with their ticks and
  // outcomes in place.
  if (!ok) return false;
  // Each reload starts with no row ticked and Status empty, so the outcomes of the last run are
  // gone after a refresh.
  llena(*cxGridEmpleados, std::move(filas), {kSel, kStatus});
  // Comes after llena, which sets the field list that first makes Sel known to the model.
  cxGridEmpleados->model().setEditable(kSel, true);
  // Brings the box in line with the rows, which have just been loaded unticked.
  chkSel->setChecked(false);
  return true;
}

// Gives every row in view the state of the box. Rows without a place in the view, for which
// viewRowOf is negative, keep the tick they had.
void TfraAplicarIncidencias::chkSelClick() {
  velora::grid::GridModel& m = cxGridEmpleados->model();
  const int sel = m.fieldIndex(kSel);
  // Before the first load the model has no Sel field and there is nothing to tick.
  if (sel < 0) return;
  for (int r = 0; r < m.count(); ++r)
    if (cxGridEmpleados->viewRowOf(r) >= 0) m.setValue(r, sel, chkSel->isChecked());
}

void TfraAplicarIncidencias::btnFiltrarUbicacionClick() {
  // Drops a single employee's key left in the filter, so that the list is narrowed by the other
  // criteria alone.
  filtro_.fClaveEmpleado = 0;
  // A copy for the callback: the dialog is prefilled with the filter as it was when the button was
  // pressed, whatever happens to filtro_ meanwhile.
  const velora::employees::EmployeeFilter actual = filtro_;
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"),
                                {kOpcion, velora::ui::Via::Form, this, nullptr, nullptr, [actual](QDialog& d) {
                                   // The callback receives a plain QDialog; only one that offers
                                   // the filter interface is prefilled, any other opens as it is.
                                   if (auto* f = dynamic_cast<velora::employees::EmployeeFilterDialog*>(&d))
                                     f->Prellena(actual);
                                 }});
  // Reads with whatever filtro_ holds at this point; how the dialog was closed is not looked at.
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

void TfraAplicarIncidencias::btnRefrescarEmpleadosClick() {
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

// Collects what is written with the incidence besides its key: who applied it, the notes and the
// payroll panel's values. Login and notes are cut to the lengths the writer's header sets.
velora::attendance::ValoresIncidencia TfraAplicarIncidencias::valores() const {
  velora::attendance::ValoresIncidencia v;
  v.LoginAplico = LoginUsuario.left(velora::attendance::kLargoLogin);
  v.Observaciones = mmObservaciones->toPlainText().left(velora::attendance::kLargoObservaciones);
  pnlDatosNomina->llena(v);
  return v;
}

// Common start of both actions. It checks the choices first and changes nothing until they pass,
// then runs the action on the current page. The order matters: the dates must be committed before
// they are compared, copied or walked.
void TfraAplicarIncidencias::inicia(Accion accion) {
  // Lets pending events finish first, so that input still waiting in the queue is in the fields
  // before they are read.
  QCoreApplication::processEvents();
  // 0 stands for no type chosen, the state before a load and after Nuevo.
  const int clave = velora::employees::EnteroDe(lblClaveIncidencia);
  if (clave == 0) return velora::ui::showMessage(QStringLiteral("Seleccione una incidencia"), this);
  // Vacations have a screen of their own. Only applying is refused here.
  if (accion == Accion::Aplicar && clave == 200)
    return velora::ui::showMessage(QStringLiteral("Registre las Vacaciones en Calendarios => Vacaciones"), this);
  const int indice = cbIncidencia->currentIndex();
  if (indice < 0) return velora::ui::showMessage(QStringLiteral("Seleccione el tipo de incidencia (A, B o C)"), this);
  // The index counted from the letter A: index 1 gives B.
  const QString slot = QString(QChar(u'A' + indice));
  // Takes over text typed into a date field but not yet accepted. If either field refuses it, the
  // run does not start.
  if (!dtFechaINI->commitText() || !dtFechaFIN->commitText()) return;
  // In single-day mode the hidden end date is made equal to the start, so the loop in dias runs
  // exactly once. It follows the commit because that may change the start.
  if (cbModo->currentIndex() == 0) dtFechaFIN->setDate(dtFechaINI->date());
  velora::employees::EstadoPanel0(QString());
  // Cleared for each run; dias raises it when there is something the user should read in the
  // results.
  bActivarResultados = false;
  velora::attendance::EncabezadoResultados(mmResultados);
  // The page in front decides between one employee and the block. On the other two pages neither
  // branch is taken.
  QWidget* pagina = pcPaginas->currentWidget();
  if (pagina == tsPorEmpleado) {
    accion == Accion::Aplicar ? GuardarIndividual(clave, slot) : SuprimirIndividual(clave, slot);
  } else if (pagina == tsPorBloque) {
    accion == Accion::Aplicar ? GuardarPorBloque(clave, slot) : SuprimirPorBloque(clave, slot);
  }
  // Only now, after the run, so the test of the current page above is not disturbed.
  if (bActivarResultados) pcPaginas->setCurrentWidget(tsResultados);
}

void TfraAplicarIncidencias::btnAplicarClick() { inicia(Accion::Aplicar); }
void TfraAplicarIncidencias::btnSuprimirClick() { inicia(Accion::Suprimir); }

// Handles one employee over all days from dtFechaINI to dtFechaFIN, both included. Each day is a
// write of its own: a day that fails or breaks a rule is logged and the loop goes on, so a run can
// end partly applied. record is the employee's row in the block grid and is used only with
// enBloque.
void TfraAplicarIncidencias::dias(Accion accion, int clave, int empleado, const QString& slot, bool enBloque,
                                  int record) {
  velora::attendance::IncidenceSlotWriter escritor(db(), kContexto);
  // Read once per employee, so all his days get the same notes and payroll values.
  const velora::attendance::ValoresIncidencia v = valores();
  velora::grid::GridModel& m = cxGridEmpleados->model();
  // Writes to the Status cell in a block run and does nothing for a single employee, whose record
  // is -1. Over several days the cell keeps the last outcome written.
  const auto estado = [&](const char* texto) {
    if (enBloque) m.setValue(record, m.fieldIndex(kStatus), QString::fromLatin1(texto));
  };
  // The run reads the type's limits once, and the employee's rows before his
  // first day's transaction.
  velora::attendance::LimitCheck* check = check_;
  // A check already set in check_ is used as it is. Otherwise the run's own limits serve, and
  // removing needs none, so nothing is read for it.
  if (!check && accion == Accion::Aplicar) {
    // Created for the first employee and reused for the rest of the block; the callers reset it at
    // the end, since it is bound to this type, slot and range.
    if (!corrida_)
      corrida_ = std::make_unique<velora::attendance::LimitesDeCorrida>(db(), clave, slot, dtFechaINI->date(),
                                                                       dtFechaFIN->date());
    // Must be called for each employee before his days are checked, as it loads his existing
    // incidences.
    corrida_->Empleado(empleado);
    check = corrida_.get();
  }
  // Whole days by the calendar: a change of the clocks never moves midnight.
  for (QDate d = dtFechaINI->date(); d <= dtFechaFIN->date(); d = d.addDays(1)) {
    if (accion == Accion::Suprimir) {
      // Above 0 something was removed, 0 means there was nothing of this type in the slot, and
      // below 0 the removal failed.
      const int n = escritor.remove(empleado, d, slot, clave);
      if (n > 0) {
        resultado(QStringLiteral("Se suprimió la Incidencia : ") + cola(clave, empleado, d));
        estado("Ok");
      } else if (n == 0) {
        // Nothing to remove is logged but is no error: Status stays as it was and the results page
        // is not brought forward.
        resultado(QStringLiteral("No existe la Incidencia : ") + cola(clave, empleado, d));
      } else {
        resultado(QStringLiteral("Error al suprimir la Incidencia : ") + cola(clave, empleado, d));
        estado("Error");
        // A block run already shows the failure in the row's Status; a single run has no such
        // cell, so the results page is opened.
        if (!enBloque) bActivarResultados = true;
      }
      continue;
    }
    // The writer calls the rule check back with the day's time stamp and acts on its answer. check
    // is set here, because the removing branch has gone on to the next day already.
    const ResultadoEscritura r = escritor.apply(
        empleado, d, slot, clave, v, [&](const QDateTime& fecha) { return check->ReglasValidas(fecha, clave, empleado); });
    switch (r.estado) {
      case ResultadoEscritura::Escrita:
        // The employee's rows were read before his first day, so the run has to be told of each
        // day written for it to count towards the limits of the following ones. A check supplied
        // through check_ is not told.
        if (check == corrida_.get()) corrida_->Escrita(empleado, d);
        resultado(QStringLiteral("Se añadió Incidencia : ") + cola(clave, empleado, d));
        estado("Ok");
        break;
      case ResultadoEscritura::Error:
        resultado(QStringLiteral("Error al añadir la Incidencia : ") + cola(clave, empleado, d));
        estado("Error");
        if (!enBloque) bActivarResultados = true;
        break;
      case ResultadoEscritura::Rechazada:
        resultado(QStringLiteral("Error al añadir la Incidencia, regla no válida. Clave Incidencia: ") +
                  cola(clave, empleado, d));
        // The broken rule's own message follows the line that names type, employee and day.
        resultado(r.regla.Mensaje);
        // A blank line sets one rejection apart from the next among many employees.
        if (enBloque) resultado(QString());
        // A rejection opens the results page in block runs too, because Status says nothing of it
        // and the reason stands only there.
        bActivarResultados = true;
        break;
    }
  }
}

void TfraAplicarIncidencias::individual(Accion accion, int clave, const QString& slot) {
  // Taken from the label that TraeEmpleado fills, so a number typed without Enter is not used.
  const int empleado = velora::employees::EnteroDe(lblClaveEmpleado);
  if (empleado == 0) return velora::ui::showMessage(QStringLiteral("Seleccione un Empleado"), this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  btnAplicar->setEnabled(false);
  // Runs on every way out, an exception included: gives back cursor and button, and drops the
  // limits so the next run reads them afresh for its own type, slot and dates.
  const auto fin = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    btnAplicar->setEnabled(true);
    corrida_.reset();
  });
  velora::employees::EstadoPanel0(accion == Accion::Aplicar ? QStringLiteral("Aplicando incidencias...")
                                                           : QStringLiteral("Suprimiendo incidencias..."));
  // No grid row belongs to a single run, hence -1; with enBloque false it is never used as an
  // index.
  dias(accion, clave, empleado, slot, false, -1);
  velora::employees::EstadoPanel0(QStringLiteral("Proceso concluido"));
  // Shows what is now stored, whether all, some or none of the days went through.
  OpenDataIncidenciasPorEmpleado(empleado);
}

void TfraAplicarIncidencias::GuardarIndividual(int AClaveIncidencia, const QString& Incidencia) {
  individual(Accion::Aplicar, AClaveIncidencia, Incidencia);
}

void TfraAplicarIncidencias::SuprimirIndividual(int AClaveIncidencia, const QString& Incidencia) {
  individual(Accion::Suprimir, AClaveIncidencia, Incidencia);
}

// Runs dias for each ticked row, one employee after the other, with one set of limits for all, and
// then shows the range in the Incidencias list.
void TfraAplicarIncidencias::bloque(Accion accion, int clave, const QString& slot) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  btnAplicar->setEnabled(false);
  // The reset comes after the last employee and not between them, so the type's limits are read
  // once for the block.
  const auto fin = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    btnAplicar->setEnabled(true);
    corrida_.reset();
  });
  velora::employees::EstadoPanel0(accion == Accion::Aplicar ? QStringLiteral("Aplicando incidencias...")
                                                           : QStringLiteral("Suprimiendo incidencias..."));
  velora::grid::GridModel& m = cxGridEmpleados->model();
  // Both are looked up by name because the field list follows the SELECT with Sel and Status in
  // front.
  const int sel = m.fieldIndex(kSel), claveEmpleado = m.fieldIndex(QStringLiteral("ClaveEmpleado"));
  bool alguno = false;
  // Without a loaded list sel is negative and the loop is skipped, which ends in the message that
  // nobody is selected. The loop goes over the model and not the view, so a ticked row counts even
  // if it is not in view.
  for (int r = 0; sel >= 0 && r < m.count(); ++r) {
    if (!velora::grid::EditorItem::checked(m.value(r, sel))) continue;
    alguno = true;
    dias(accion, clave, m.value(r, claveEmpleado).toInt(), slot, true, r);
    // Status has just changed, so the columns are fitted again after each employee.
    cxGridEmpleados->fitColumnsToContents();
  }
  // With nobody ticked nothing was written, so the incidence list and its dates stay as they were.
  if (!alguno) {
    velora::employees::EstadoPanel0(QStringLiteral("Proceso concluido. No hay empleados seleccionados"));
    return;
  }
  velora::employees::EstadoPanel0(QStringLiteral("Proceso concluido"));
  // The list's date fields take the run's range first, so they agree with the rows read next and a
  // later refresh repeats the same range.
  dtDel->setDate(dtFechaINI->date());
  dtAl->setDate(dtFechaFIN->date());
  OpenDataIncidencias(dtFechaINI->date(), dtFechaFIN->date());
}

void TfraAplicarIncidencias::GuardarPorBloque(int AClaveIncidencia, const QString& Incidencia) {
  bloque(Accion::Aplicar, AClaveIncidencia, Incidencia);
}

void TfraAplicarIncidencias::SuprimirPorBloque(int AClaveIncidencia, const QString& Incidencia) {
  bloque(Accion::Suprimir, AClaveIncidencia, Incidencia);
}
