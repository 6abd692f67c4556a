/*
 * Lets a clerk file punches by hand in three ways: for one employee and day, for the ticked
 * employees at one moment, or from a punch file. The first two ways go through registraSiNueva,
 * which asks the engine whether the punch exists before filing it; the file goes through a batch
 * object instead. TraePlan keeps the day's shift type and planned times in members, and both the
 * punch list and the generation of a whole day read them, so it has to run first after a change of
 * employee or date. Long runs go through corre, whose busy flag holds off the handlers and the
 * closing of the window.
 */
#include "attendance/RegistroManual.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "attendance/AttendanceData.h"
#include "attendance/DayMinutes.h"
#include "attendance/PunchFile.h"
#include "attendance/ScheduleRules.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/EditRepository.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

// The constructor points this at the new window. As a QPointer it turns null by itself when the
// window is deleted, so nothing here resets it.
QPointer<TfraRegistroManual> fraRegistroManual;

namespace {

namespace att = velora::attendance;
using velora::grid::GridColumn;
using velora::ui::Via;

const QString kOpcion = QStringLiteral("RegistroManual");
// Serves both as the model's field name for the tick column and as the text of the chkSel box; a
// change to it changes both.
const QString kSel = QStringLiteral("Sel");
// The day page shows this in a message box, the range run in the status panel, where it doesn't
// stop the loop.
const QString kYaExiste = QStringLiteral("Ya existe un registro igual");

// The parent owns the new label, as Qt parents do, so the plain pointer kept by the window is
// never deleted by hand. The three helpers below work the same way.
QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

velora::ui::TimeEdit* hora(QWidget* parent, const char* name) {
  auto* t = new velora::ui::TimeEdit(parent);
  t->setObjectName(QString::fromLatin1(name));
  return t;
}

velora::ui::DateEdit* fecha(QWidget* parent, const char* name) {
  auto* d = new velora::ui::DateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setFixedWidth(110);
  return d;
}

velora::grid::Grid* rejilla(QWidget* parent, const char* name) {
  auto* g = new velora::grid::Grid(parent);
  g->setObjectName(QString::fromLatin1(name));
  return g;
}

// The columns of a punch list: the date, its time, the punch code's name,
// the punch number, and the status or the employee key.
std::vector<GridColumn> columnasChecadas(const QString& ultima, const QString& campoUltima) {
  GridColumn f{QStringLiteral("Fecha"), QStringLiteral("Fecha")};
  f.editor = QStringLiteral("cxEditRepositoryDate");
  f.width = 90;
  // Reads the same Fecha field as the column before it; the time editor, not a field of its own,
  // makes this the hour.
  GridColumn h{QStringLiteral("Hora"), QStringLiteral("Fecha")};
  h.editor = QStringLiteral("cxEditRepositoryTime");
  GridColumn t{QStringLiteral("Tipo Checada"), QStringLiteral("DescripcionTipoChecada")};
  t.width = 140;
  GridColumn n{QString::fromUtf8("Núm. Checada"), QStringLiteral("NumChecada")};
  n.width = 90;
  return {f, h, t, n, {ultima, campoUltima}};
}

// Minutes are written nn in this format, because the letter m stands for the month, as in textoDia
// below.
QString hm(const QDateTime& t) { return velora::FormatDateTime(QStringLiteral("hh:nn"), t); }

// "Día 10 de marzo de 2024".
QString textoDia(const QDate& d) {
  // The inner quotes mark literal text. Without them the letters d in "Día" and "de" would be
  // taken for parts of the date.
  return velora::FormatDateTime(QStringLiteral("\"Día \"dd\" de \"mmmm\" de \"yyyy"), QDateTime(d, QTime(0, 0)));
}

// The day at the hour and minute of a time edit, seconds 0.
QDateTime momento(const QDate& d, const velora::ui::TimeEdit* t) {
  // Nuevo hands the edits the current time with its seconds. Here 08:05:10 and 08:05:40 both
  // become 08:05:00, so a second press within the same minute asks existeChecada about the same
  // moment.
  return FechaSinZona(d, QTime(t->time().hour(), t->time().minute()));
}

}  // namespace

// Builds the pages, then the two sinks, then the connections, and calls Nuevo last. The order
// matters: the sinks start on null because mmMensajes and lblTipo don't exist yet, and Nuevo
// writes to widgets of several pages, so they must all be there.
TfraRegistroManual::TfraRegistroManual(QWidget* parent, PunchEngine& engine)
    : QWidget(parent), engine_(engine), mensajes_(nullptr), estadoTipo_(nullptr) {
  setObjectName(QStringLiteral("fraRegistroManual"));
  setWindowTitle(QStringLiteral("Registro Manual"));
  // Closing the window also deletes it, which is why closeEvent refuses while a run is still using
  // its members.
  setAttribute(Qt::WA_DeleteOnClose);
  fraRegistroManual = this;
  // Nuevo carries this mode over when it resets the filter, so the choice made here lasts as long
  // as the window does.
  filtro.modoNombre = velora::employees::EmployeeFilter::Nombre::Prefijo;
  using velora::employees::Boton;

  pcRegistro = new QTabWidget(this);
  pcRegistro->setObjectName(QStringLiteral("pcRegistro"));

  // Page "Por Día".
  auto* dia = new QWidget(pcRegistro);
  dia->setObjectName(QStringLiteral("tsPorDia"));
  edClaveEmpleado = new velora::ui::IntegerEdit(dia);
  edClaveEmpleado->setObjectName(QStringLiteral("edClaveEmpleado"));
  edClaveEmpleado->setFixedWidth(80);
  btnSeleccionarEmpleado =
      Boton(dia, "btnSeleccionarEmpleado", QStringLiteral("Seleccionar Empleado"), QStyle::SP_ArrowDown);
  btnFiltrarPorEmpleado =
      Boton(dia, "btnFiltrarPorEmpleado", QStringLiteral("Filtrar por Empleado"), QStyle::SP_FileDialogContentsView);
  lblClaveEmpleado = etiqueta(dia, "lblClaveEmpleado");
  lblClaveEmpleado->setMinimumWidth(50);
  lblNombre = etiqueta(dia, "lblNombre");
  lblNombre->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  dtFecha = fecha(dia, "dtFecha");
  dtHora = hora(dia, "dtHora");
  chkGenerar = new QCheckBox(QString::fromUtf8("Generar asistencia del día"), dia);
  chkGenerar->setObjectName(QStringLiteral("chkGenerar"));
  btnAplicar = Boton(dia, "btnAplicar", QStringLiteral("Aplicar"), QStyle::SP_DialogApplyButton, QStringLiteral("Aplicar"));
  auto* barraDia = new velora::ui::TopBar(dia);
  barraDia->addWidget(new QLabel(QStringLiteral("Empleado: "), dia));
  barraDia->addWidget(edClaveEmpleado);
  barraDia->addCommand(btnSeleccionarEmpleado);
  barraDia->addCommand(btnFiltrarPorEmpleado);
  barraDia->addWidget(lblClaveEmpleado);
  barraDia->addWidget(lblNombre, 1);
  auto* barraMomento = new velora::ui::TopBar(dia);
  barraMomento->addWidget(new QLabel(QStringLiteral("Fecha: "), dia));
  barraMomento->addWidget(dtFecha);
  barraMomento->addWidget(new QLabel(QStringLiteral("Hora: "), dia));
  barraMomento->addWidget(dtHora);
  barraMomento->addCommand(chkGenerar);
  barraMomento->addCommand(btnAplicar);

  lblDia = etiqueta(dia, "lblDia");
  lblPlan = etiqueta(dia, "lblPlan");
  lblTipo = etiqueta(dia, "lblTipo");
  QFont negritas = lblDia->font();
  negritas.setBold(true);
  for (QLabel* l : {lblDia, lblPlan, lblTipo}) l->setFont(negritas);
  gbHorario = new QGroupBox(QStringLiteral("Horario"), dia);
  gbHorario->setObjectName(QStringLiteral("gbHorario"));
  // These labels are children of the group box, so TraePlan hides or shows them together by hiding
  // or showing the box.
  lblEntrada = etiqueta(gbHorario, "lblEntrada");
  lblSalida = etiqueta(gbHorario, "lblSalida");
  lblEntradaComida = etiqueta(gbHorario, "lblEntradaComida");
  lblSalidaComida = etiqueta(gbHorario, "lblSalidaComida");
  lblTolerancia = etiqueta(gbHorario, "lblTolerancia");
  lblHorasPorTrabajar = etiqueta(gbHorario, "lblHorasPorTrabajar");
  auto* horario = new QFormLayout(gbHorario);
  horario->addRow(QStringLiteral("Entrada: "), lblEntrada);
  // EntradaComida is the start of the meal and SalidaComida its end: one goes into the meal and
  // comes out of it. The rows follow the course of the day, not the order in which the labels were
  // made.
  horario->addRow(QStringLiteral("Comida Inicio: "), lblEntradaComida);
  horario->addRow(QStringLiteral("Comida Fin: "), lblSalidaComida);
  horario->addRow(QStringLiteral("Salida: "), lblSalida);
  horario->addRow(QStringLiteral("Tolerancia: "), lblTolerancia);
  horario->addRow(QStringLiteral("Horas por Trabajar: "), lblHorasPorTrabajar);
  gbRegistro = new QGroupBox(QStringLiteral("Registro"), dia);
  gbRegistro->setObjectName(QStringLiteral("gbRegistro"));
  lblRegistroEntrada = etiqueta(gbRegistro, "lblRegistroEntrada");
  lblRegistroSalida = etiqueta(gbRegistro, "lblRegistroSalida");
  lblRegistroEntradaComida = etiqueta(gbRegistro, "lblRegistroEntradaComida");
  lblRegistroSalidaComida = etiqueta(gbRegistro, "lblRegistroSalidaComida");
  lblRetardo = etiqueta(gbRegistro, "lblRetardo");
  lblHorasTrabajadas = etiqueta(gbRegistro, "lblHorasTrabajadas");
  auto* registro = new QFormLayout(gbRegistro);
  registro->addRow(QStringLiteral("Entrada: "), lblRegistroEntrada);
  registro->addRow(QStringLiteral("Comida Inicio: "), lblRegistroEntradaComida);
  registro->addRow(QStringLiteral("Comida Fin: "), lblRegistroSalidaComida);
  registro->addRow(QStringLiteral("Salida: "), lblRegistroSalida);
  registro->addRow(QStringLiteral("Retardo: "), lblRetardo);
  registro->addRow(QStringLiteral("Horas Trabajadas: "), lblHorasTrabajadas);
  auto* panel = new QVBoxLayout;
  panel->addWidget(lblDia);
  panel->addWidget(lblPlan);
  panel->addWidget(lblTipo);
  panel->addWidget(gbHorario);
  panel->addWidget(gbRegistro);
  panel->addStretch(1);
  cxGridChecadas = rejilla(dia, "cxGridChecadas");
  // OpenDataChecadas hands over the rows of LeeChecadasEmpleado unchanged, so this list must keep
  // the order of the values in them. ID is a field without a column.
  cxGridChecadas->model().setFields({QStringLiteral("Fecha"), QStringLiteral("DescripcionTipoChecada"),
                                     QStringLiteral("NumChecada"), QStringLiteral("ID"), QStringLiteral("Status")});
  cxGridChecadas->setColumns(columnasChecadas(QStringLiteral("Status"), QStringLiteral("Status")));
  auto* cuerpo = new QHBoxLayout;
  cuerpo->addLayout(panel);
  cuerpo->addWidget(cxGridChecadas, 1);
  auto* diaLayout = new QVBoxLayout(dia);
  diaLayout->setContentsMargins(4, 2, 4, 2);
  diaLayout->addWidget(barraDia);
  diaLayout->addWidget(barraMomento);
  diaLayout->addLayout(cuerpo, 1);
  pcRegistro->addTab(dia, QString::fromUtf8("Por Día"));

  // Page "Por Rango".
  auto* rango = new QWidget(pcRegistro);
  rango->setObjectName(QStringLiteral("tsPorRango"));
  dtFechaRango = fecha(rango, "dtFechaRango");
  dtHoraRango = hora(rango, "dtHoraRango");
  btnGenerar = Boton(rango, "btnGenerar", QStringLiteral("Genera los registros"), QStyle::SP_DialogApplyButton);
  btnFiltrar = Boton(rango, "btnFiltrar", QStringLiteral("Filtrar"), QStyle::SP_FileDialogListView,
                     QStringLiteral("Filtrar"));
  btnRefrescar = Boton(rango, "btnRefrescar", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  chkSel = new QCheckBox(kSel, rango);
  chkSel->setObjectName(QStringLiteral("chkSel"));
  auto* barraRango = new velora::ui::TopBar(rango);
  barraRango->addWidget(new QLabel(QStringLiteral("Fecha: "), rango));
  barraRango->addWidget(dtFechaRango);
  barraRango->addWidget(new QLabel(QStringLiteral("Hora: "), rango));
  barraRango->addWidget(dtHoraRango);
  barraRango->addCommand(btnGenerar);
  barraRango->addSeparator();
  barraRango->addCommand(btnFiltrar);
  barraRango->addCommand(btnRefrescar);
  barraRango->addCommand(chkSel);
  cxGridChecadasRango = rejilla(rango, "cxGridChecadasRango");
  // Here, too, the order is that of the rows read. ID stands at position 4, counted from 0, and
  // OpenDataChecadasRango relies on that position to find the employee key.
  cxGridChecadasRango->model().setFields({QStringLiteral("Nombre"), QStringLiteral("Fecha"),
                                          QStringLiteral("DescripcionTipoChecada"), QStringLiteral("NumChecada"),
                                          QStringLiteral("ID")});
  {
    std::vector<GridColumn> c{{QStringLiteral("Nombre"), QStringLiteral("Nombre"), true, 200}};
    for (GridColumn& k : columnasChecadas(QStringLiteral("ID"), QStringLiteral("ID"))) c.push_back(k);
    cxGridChecadasRango->setColumns(std::move(c));
  }
  cxGridEmpleados = rejilla(rango, "cxGridEmpleados");
  {
    // Sel comes first and is not read from the database: OpenDataEmpleados puts a false in front
    // of each row to fill it. A field added here needs its value at the same place in the rows and
    // a caption at the same place below.
    const QStringList campos{kSel,
                             QStringLiteral("ClaveEmpleado"),
                             QStringLiteral("Nombre"),
                             QStringLiteral("ApellidoPaterno"),
                             QStringLiteral("ApellidoMaterno"),
                             QStringLiteral("ClavePlan"),
                             QStringLiteral("DescripcionPlan"),
                             QStringLiteral("ClaveDepartamento"),
                             QStringLiteral("DescripcionDepartamento"),
                             QStringLiteral("ClavePuesto"),
                             QStringLiteral("DescripcionPuesto"),
                             QStringLiteral("ClaveSucursal"),
                             QStringLiteral("DescripcionSucursal"),
                             QStringLiteral("ClaveCentroDeCosto"),
                             QStringLiteral("DescripcionCentroDeCosto")};
    // Matched with campos by index, so both lists need the same length and order; the loop below
    // runs to the size of campos and doesn't check this array.
    const char* const captions[] = {"Sel",           "Clave",           "Nombre",           "Apellido Paterno",
                                    "Apellido Materno", "Clave Plan",   "Plan",             "Clave Departamento",
                                    "Departamento",  "Clave Puesto",    "Puesto",           "Clave Sucursal",
                                    "Sucursal",      "Clave Centro de Costo", "Centro de Costo"};
    cxGridEmpleados->model().setFields(campos);
    cxGridEmpleados->model().setEditable(kSel, true);
    std::vector<GridColumn> c;
    for (int i = 0; i < campos.size(); ++i) {
      GridColumn k{QString::fromUtf8(captions[i]), campos[i]};
      // Widths go by position: 40 for the tick, 70 at odd places, 150 at even ones. From ClavePlan
      // at 5 and DescripcionPlan at 6 onwards, this gives each key a narrow column and its
      // description a wide one. A field inserted before them would swap the widths.
      k.width = i == 0 ? 40 : (i % 2 == 0 ? 150 : 70);
      c.push_back(k);
    }
    c[0].editor = QStringLiteral("cxEditRepositoryCheckBox");
    c[0].alignment = Qt::AlignCenter;
    cxGridEmpleados->setColumns(std::move(c));
    // With this on, the order and number of rows on screen can differ from the model's. Code that
    // walks the model sees each loaded row; code that walks the view, as chkSelClick does, must
    // translate its row numbers.
    cxGridEmpleados->setUserSortAndFilter(true);
  }
  auto* listas = new QHBoxLayout;
  listas->addWidget(cxGridChecadasRango, 1);
  listas->addWidget(cxGridEmpleados, 1);
  auto* rangoLayout = new QVBoxLayout(rango);
  rangoLayout->setContentsMargins(4, 2, 4, 2);
  rangoLayout->addWidget(barraRango);
  rangoLayout->addLayout(listas, 1);
  pcRegistro->addTab(rango, QStringLiteral("Por Rango"));

  // Page "Por Archivo".
  auto* archivo = new QWidget(pcRegistro);
  archivo->setObjectName(QStringLiteral("tsPorArchivo"));
  btnSeleccionarArchivo = Boton(archivo, "btnSeleccionarArchivo", QStringLiteral("Seleccionar Archivo"),
                                QStyle::SP_DialogOpenButton, QStringLiteral("Seleccionar Archivo"));
  lblArchivo = etiqueta(archivo, "lblArchivo");
  lblArchivo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The label is also where the chosen path is kept: btnLeerArchivoClick reads it back from here.
  lblArchivo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  btnLeerArchivo = Boton(archivo, "btnLeerArchivo", QStringLiteral("Leer registros del archivo"),
                         QStyle::SP_MediaPlay, QStringLiteral("Leer registros del archivo"));
  btnLeerArchivo->setIconSize(QSize(32, 32));
  lblProgreso = etiqueta(archivo, "lblProgreso");
  auto* archivoLayout = new QGridLayout(archivo);
  archivoLayout->addWidget(btnSeleccionarArchivo, 0, 0);
  archivoLayout->addWidget(lblArchivo, 0, 1);
  archivoLayout->addWidget(btnLeerArchivo, 1, 0);
  archivoLayout->addWidget(lblProgreso, 1, 1);
  archivoLayout->setRowStretch(2, 1);
  archivoLayout->setColumnStretch(1, 1);
  pcRegistro->addTab(archivo, QStringLiteral("Por Archivo"));

  // Page "Mensajes".
  mmMensajes = new QPlainTextEdit(pcRegistro);
  mmMensajes->setObjectName(QStringLiteral("mmMensajes"));
  mmMensajes->setReadOnly(true);
  // This page must stay the fourth. corre disables the pages at positions 0 to 2 and leaves this
  // one usable, so the messages can be read during a run.
  pcRegistro->addTab(mmMensajes, QStringLiteral("Mensajes"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(pcRegistro);

  // Both sinks are members because contexto() gives the engine their addresses. They can be bound
  // to their widgets from here on, as both now exist.
  mensajes_ = PlainTextEditMessages(mmMensajes);
  estadoTipo_ = LabelStatus(lblTipo);

  // A typed key counts once Enter is pressed. The other methods take the employee from
  // lblClaveEmpleado, so a number still being typed changes nothing for them.
  connect(edClaveEmpleado, &QLineEdit::returnPressed, this, [this] { TraeEmpleado(edClaveEmpleado->value()); });
  // The plan comes first: OpenDataChecadas decides from lTipo, Entrada and Salida, which TraePlan
  // sets, whether to read one day or two.
  connect(dtFecha, &velora::ui::DateEdit::dateChanged, this, [this] {
    TraePlan();
    OpenDataChecadas();
  });
  connect(dtFechaRango, &velora::ui::DateEdit::dateChanged, this, [this] { OpenDataChecadasRango(); });
  // One table ties each button to its handler. A new button needs a row here as well as its place
  // in a bar.
  const std::pair<QToolButton*, void (TfraRegistroManual::*)()> botones[] = {
      {btnAplicar, &TfraRegistroManual::btnAplicarClick},
      {btnGenerar, &TfraRegistroManual::btnGenerarClick},
      {btnSeleccionarEmpleado, &TfraRegistroManual::btnSeleccionarEmpleadoClick},
      {btnFiltrarPorEmpleado, &TfraRegistroManual::btnFiltrarPorEmpleadoClick},
      {btnFiltrar, &TfraRegistroManual::btnFiltrarClick},
      {btnRefrescar, &TfraRegistroManual::btnRefrescarClick},
      {btnSeleccionarArchivo, &TfraRegistroManual::btnSeleccionarArchivoClick},
      {btnLeerArchivo, &TfraRegistroManual::btnLeerArchivoClick},
  };
  for (const auto& [boton, handler] : botones) connect(boton, &QToolButton::clicked, this, handler);
  // Tied to clicked and not to toggled, because clicked is not emitted by setChecked.
  // OpenDataEmpleados and the busy branch of chkSelClick can thus set the box without changing any
  // ticks in the list.
  connect(chkSel, &QCheckBox::clicked, this, &TfraRegistroManual::chkSelClick);

  if (frmMainVelora) frmMainVelora->ConnectDB();
  Nuevo();
  pcRegistro->setCurrentIndex(0);
}

TfraRegistroManual::~TfraRegistroManual() = default;

// Refills the window's parts and returns the same contexto_ object each time, so the prepared
// statements it holds are shared from one call to the next. A caller gets a reference, not a copy:
// a later call with another estado changes what an earlier holder sees.
TContextoChecada& TfraRegistroManual::contexto(StatusSink* estado) {
  contexto_.Conexion = ConexionPrincipal();
  contexto_.Mensajes = &mensajes_;
  contexto_.Estado = estado;
  return contexto_;
}

// The employee in force is the one shown in the label, not the one in the edit. The callers take 0
// to mean that none has been chosen.
int TfraRegistroManual::ClaveEmpleado() const { return velora::employees::EnteroDe(lblClaveEmpleado); }

// Brings the labels, dates, filter and kept plan back to their starting values. It reads nothing
// from the database.
void TfraRegistroManual::Nuevo() {
  for (QLabel* l : {lblClaveEmpleado, lblNombre, lblTipo, lblPlan, lblArchivo, lblProgreso}) l->clear();
  limpiaDia();
  mmMensajes->clear();
  // The clock is read once, so the dates, the times and the heading below can't fall on different
  // sides of midnight.
  const QDateTime ahora = velora::now();
  {
    // Setting the dates is no choice of the user: nothing loads yet.
    const QSignalBlocker a(dtFecha), b(dtFechaRango);
    dtFecha->setDate(ahora.date());
    dtFechaRango->setDate(ahora.date());
  }
  dtHora->setTime(ahora.time());
  dtHoraRango->setTime(ahora.time());
  lblDia->setText(textoDia(ahora.date()));
  // The reset puts each filter field back to its default, this one included, so the mode set by
  // the constructor is saved and put back.
  const auto modo = filtro.modoNombre;
  filtro = {};
  filtro.modoNombre = modo;
  // 0 is also the value of HorarioNormal. That has no effect while no employee is chosen, since
  // btnAplicarClick and OpenDataChecadas return before they look at it, and TraePlan sets it anew
  // once there is one.
  lTipo = 0;
  // With the four moments equal, the exit isn't on a later date than the entry, so they don't pass
  // for a shift that ends the next day.
  Entrada = Salida = EntradaComida = SalidaComida = FechaSinZona(ahora);
}

// Empties the labels of both group boxes. TraePlan relies on it: it fills in just the values the
// day has, and anything it leaves out must show blank and not the figure of the day looked at
// before.
void TfraRegistroManual::limpiaDia() {
  for (QLabel* l : {lblEntrada, lblSalida, lblEntradaComida, lblSalidaComida, lblTolerancia, lblHorasPorTrabajar,
                    lblRegistroEntrada, lblRegistroSalida, lblRegistroEntradaComida, lblRegistroSalidaComida,
                    lblRetardo, lblHorasTrabajadas})
    l->clear();
}

// Makes an employee the current one and loads the day. A key without a name brings up a message
// and leaves the former employee, plan and list in place.
void TfraRegistroManual::TraeEmpleado(int AClaveEmpleado) {
  const auto nombre = velora::employees::TraeNombreEmpleado(ConexionPrincipal(), AClaveEmpleado);
  if (!nombre) {
    velora::ui::showMessage(QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), this);
    return;
  }
  edClaveEmpleado->setValue(AClaveEmpleado);
  // Has to be set before the two calls below, because both take the key from this label through
  // ClaveEmpleado.
  lblClaveEmpleado->setText(QString::number(AClaveEmpleado));
  lblNombre->setText(nombre->nombre + QLatin1Char(' ') + nombre->apellidoPaterno + QLatin1Char(' ') +
                     nombre->apellidoMaterno);
  TraePlan();
  OpenDataChecadas();
}

// Loads the shift of the chosen day into the labels and into lTipo and the four planned moments.
// The moments are renewed for a Normal shift alone; in the other cases they keep what an earlier
// day left there, so whoever reads them must test lTipo for HorarioNormal first.
void TfraRegistroManual::TraePlan() {
  const QDate dia = dtFecha->date();
  // Comes before the test for an employee, so the heading follows the date even when nobody is
  // chosen.
  lblDia->setText(QStringLiteral("  ") + textoDia(dia));
  const int clave = ClaveEmpleado();
  if (clave == 0) return;
  gbHorario->hide();
  gbRegistro->hide();
  lblTipo->clear();
  lblPlan->clear();
  limpiaDia();
  std::optional<att::DiaPlaneado> d;
  QString error;
  // There are two separate bad outcomes: false means the read failed and error says why, while
  // true with d empty means that the day has no plan.
  if (!att::LeeDiaPlaneado(ConexionPrincipal(), clave, dia, &d, &error)) {
    RegistraError(QStringLiteral("Registro Manual"), QStringLiteral("Error al leer el Plan de Asistencia"), error);
    mensajes_.append(QStringLiteral("Registro Manual|Error al leer el Plan de Asistencia|Error: |") + error);
    // -1 equals none of the shift types, so after a failure neither the generation of the planned
    // punches nor the two-day list can start from old times.
    lTipo = -1;
    return;
  }
  if (!d) {
    lblTipo->setText(QStringLiteral("Sin Plan de Asistencia"));
    // The planned times of another day must not be generated on this one.
    lTipo = -1;
    return;
  }
  lTipo = d->Tipo;
  // The shift in the attendance row wins over the plan's when it has a key of 1 or more. With 7 in
  // the row and 3 in the plan the result is 7; with 0 in the row it is 3.
  const int claveHorario = d->AsistenciaClaveHorario >= 1 ? d->AsistenciaClaveHorario : d->PlanClaveHorario;
  lblHorasTrabajadas->setText(d->HorasTrabajadas);
  lblHorasPorTrabajar->setText(d->HorasPorTrabajar);
  lblPlan->setText(QStringLiteral("  Plan: %1 %2").arg(d->ClavePlan).arg(d->DescripcionPlan));
  const QString turno = QStringLiteral("%1 %2").arg(claveHorario).arg(d->DescripcionHorario);
  // Just the Normal shift goes on past this switch. The other types get a title line and return
  // with both group boxes still hidden.
  switch (d->Tipo) {
    case HorarioAbierto: lblTipo->setText(QStringLiteral("  Horario Abierto: ") + turno); return;
    case HorarioControlDeAsistencia:
      lblTipo->setText(QStringLiteral("  Horario Control de Asistencia: ") + turno);
      return;
    case HorarioDescanso: lblTipo->setText(QStringLiteral("  Horario Descanso: ") + turno); return;
    case HorarioNormal: break;
    default: return;
  }
  lblTipo->setText(QStringLiteral("  Horario Normal: ") + turno);
  lblTolerancia->setText(QString::number(d->Tolerancia));
  // The same choice as for claveHorario above, now for the times, so that the shift named in the
  // title and the hours below it come from one source.
  const bool delPlan = d->AsistenciaClaveHorario < 1;
  const auto t = [&](const QTime& plan, const QDateTime& fila) { return delPlan ? plan : fila.time(); };
  // Only times of day go in, and whole moments on the day come back. OpenDataChecadas later
  // compares their dates to learn whether the shift runs into the next day.
  const att::DayTimes p = att::TimesOnDay(d->Fecha, t(d->PlanEntrada, d->Entrada), t(d->PlanSalida, d->Salida),
                                          t(d->PlanEntradaComida, d->EntradaComida),
                                          t(d->PlanSalidaComida, d->SalidaComida));
  Entrada = p.Entrada;
  Salida = p.Salida;
  EntradaComida = p.EntradaComida;
  SalidaComida = p.SalidaComida;
  lblEntrada->setText(hm(Entrada));
  lblSalida->setText(hm(Salida));
  lblEntradaComida->setText(hm(EntradaComida));
  lblSalidaComida->setText(hm(SalidaComida));
  // Without an attendance row both boxes stay hidden, but the planned moments have been stored by
  // now, so btnAplicarClick can still generate the day.
  if (d->conAsistencia) {
    if (d->StatusEntrada == QLatin1String("S")) {
      // The tolerance decides whether the entry is late, but the minutes are counted from the
      // planned entry. With 08:00 and a tolerance of 10, an entry at 08:10:00 shows 0 and one at
      // 08:12:00 shows 12, not 2.
      const bool tarde = d->RegistroEntrada > d->Entrada.addSecs(qint64(d->Tolerancia) * 60);
      lblRetardo->setText(tarde ? QString::number(MinutosEntre(d->Entrada, d->RegistroEntrada)) : QStringLiteral("0"));
    }
    // Each status is paired with its label and its moment. A moment is shown when its status is
    // "S"; otherwise the label stays blank, as limpiaDia left it.
    const std::pair<const QString*, std::pair<QLabel*, const QDateTime*>> registrados[] = {
        {&d->StatusEntrada, {lblRegistroEntrada, &d->RegistroEntrada}},
        {&d->StatusSalida, {lblRegistroSalida, &d->RegistroSalida}},
        {&d->StatusEntradaComida, {lblRegistroEntradaComida, &d->RegistroEntradaComida}},
        {&d->StatusSalidaComida, {lblRegistroSalidaComida, &d->RegistroSalidaComida}}};
    for (const auto& [status, destino] : registrados)
      if (*status == QLatin1String("S")) destino.first->setText(hm(*destino.second));
    gbHorario->show();
    gbRegistro->show();
  }
}

// Reports a failed read twice: in the error log under the caller's contexto, and on the messages
// page under a fixed heading.
void TfraRegistroManual::listaError(const QString& contexto, const QString& error) {
  RegistraError(contexto, QStringLiteral("Error al leer la tabla"), error);
  mensajes_.append(QStringLiteral("Consultar Registros|Error al leer la tabla|Error: |") + error);
}

// Lists the punches of the chosen employee and day. With no employee it returns false and leaves
// the list as it is; after a failed read it returns false with the list empty, so old punches
// don't stand under a new date.
bool TfraRegistroManual::OpenDataChecadas() {
  const int clave = ClaveEmpleado();
  if (clave == 0) return false;
  cxGridChecadas->model().clear();
  const QDate dia = dtFecha->date();
  // A Normal shift that ends the next day shows that day's punches too.
  const bool dosDias = lTipo == HorarioNormal && Salida.date() > Entrada.date();
  velora::employees::Filas filas;
  QString error;
  // For the 10th the bounds are the 10th and the 11th; for a shift that ends the next morning they
  // are the 10th and the 12th, so the exit punch is in the list.
  if (!att::LeeChecadasEmpleado(ConexionPrincipal(), clave, FechaSinZona(dia),
                                FechaSinZona(dia.addDays(dosDias ? 2 : 1)), &filas, &error)) {
    listaError(QStringLiteral("Consultar Registros"), error);
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  for (QVariantList& f : filas.filas) rows.push_back({std::move(f), {}, {}});
  cxGridChecadas->model().setRows(std::move(rows));
  return true;
}

// Reads the punches of the whole date and narrows them down in memory to the ticked employees. The
// clerk thus sees what btnGenerarClick has just filed for them.
bool TfraRegistroManual::OpenDataChecadasRango() {
  cxGridChecadasRango->model().clear();
  velora::employees::Filas filas;
  QString error;
  if (!att::LeeChecadasDelDia(ConexionPrincipal(), dtFechaRango->date(), &filas, &error)) {
    listaError(QStringLiteral("Consultar Registros por Rango"), error);
    return false;
  }
  // The ticked employees' punches, or every punch of the date when none is
  // ticked.
  QSet<int> marcados;
  // This walks the model and not the view, so a ticked employee whom the grid's filter hides still
  // counts, just as in btnGenerarClick.
  const velora::grid::GridModel& empleados = cxGridEmpleados->model();
  for (int r = 0; r < empleados.count(); ++r)
    if (velora::grid::EditorItem::checked(empleados.value(r, kSel)))
      marcados.insert(empleados.value(r, QStringLiteral("ClaveEmpleado")).toInt());
  std::vector<velora::grid::GridModel::Row> rows;
  // Position 4 is the ID field of this list, which holds the employee key.
  for (QVariantList& f : filas.filas)
    if (marcados.isEmpty() || marcados.contains(f.value(4).toInt())) rows.push_back({std::move(f), {}, {}});
  cxGridChecadasRango->model().setRows(std::move(rows));
  return true;
}

// Loads the employees that match filtro. The ticks aren't carried over: each row starts unticked,
// whatever was marked before.
bool TfraRegistroManual::OpenDataEmpleados() {
  velora::grid::GridModel& model = cxGridEmpleados->model();
  model.clear();
  velora::employees::Filas filas;
  QString error;
  if (!att::LeeEmpleadosRegistro(ConexionPrincipal(), filtro, &filas, &error)) {
    listaError(QStringLiteral("Consultar Registros"), error);
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  for (QVariantList& f : filas.filas) {
    // Fills the Sel field, the first in the model's list, and moves the values read one place on
    // to where the model expects them.
    f.prepend(false);
    rows.push_back({std::move(f), {}, {}});
  }
  model.setRows(std::move(rows));
  // The header box has to agree with the rows, which have just been loaded without ticks.
  chkSel->setChecked(false);
  return true;
}

// Files one punch unless the same one is stored already. False means just that it existed; true
// means it did not, even when the engine then failed to file it. Callers use the result to choose
// the "already exists" notice, not as proof that the punch was stored.
bool TfraRegistroManual::registraSiNueva(int clave, const QDateTime& checada, const TRecordTerminal& origen,
                                         int origenNumero) {
  TContextoChecada& ctx = contexto(&estadoTipo_);
  if (engine_.existeChecada(ctx, clave, checada)) return false;
  // The engine writes its warnings to mensajes_, which ends up in this text box. An unchanged
  // length after the call therefore shows that the engine had nothing to say.
  const int dicho = mmMensajes->toPlainText().size();
  // A refusal still returns true, so the caller doesn't tell the clerk that the punch already
  // exists.
  if (!engine_.registraChecada(ctx, clave, origen, origenNumero, checada)) return true;
  // A punch that fits no slot of the day is stored without one; the clerk
  // hears of it, unless the engine already said why (no plan, a short stay).
  if (mmMensajes->toPlainText().size() != dicho) return true;
  std::optional<int> slot;
  QString error;
  // Of the possible answers, a failed read is logged, slot 0 (SlotNinguno) brings the notice
  // below, and no value or any other slot passes in silence.
  if (!att::LeeTipoChecada(ConexionPrincipal(), clave, checada, &slot, &error)) {
    listaError(QStringLiteral("Registro Manual"), error);
  } else if (slot && *slot == 0) {
    mensajes_.append(QStringLiteral("El registro del empleado: %1 del %2 no corresponde a ninguna checada del "
                                    "horario del día; se guardó sin tipo de checada")
                         .arg(clave)
                         .arg(TextoFecha(checada)));
  }
  return true;
}

// Files either the one punch at the date and time of the edits or the planned punches of the day,
// then loads the day again.
void TfraRegistroManual::btnAplicarClick() {
  if (ocupado_) return;
  const int clave = ClaveEmpleado();
  // Without an employee there is nobody to register for.
  if (clave == 0) return;
  // When the whole day is generated, just the date of this moment is used and the hour in the edit
  // plays no part.
  const QDateTime t = momento(dtFecha->date(), dtHora);
  const TRecordTerminal origen = TRecordTerminal::RegistroManual();
  // Both conditions are needed. With the box ticked on an open shift, a rest day or a day without
  // a plan, the single punch at the time of the edit is filed instead.
  if (lTipo == HorarioNormal && chkGenerar->isChecked()) {
    // The day's four planned punches on the chosen date; those stored already
    // are left as they are.
    const att::DayTimes p = att::TimesOnDay(t.date(), Entrada.time(), Salida.time(), EntradaComida.time(),
                                            SalidaComida.time());
    // The punches are filed in the order of the day: entry, start of the meal, end of the meal,
    // exit. The results go unread, since finding some of them stored is normal here.
    for (const QDateTime& m : {p.Entrada, p.EntradaComida, p.SalidaComida, p.Salida})
      registraSiNueva(clave, m, origen, OrigenOtro);
  } else if (!registraSiNueva(clave, t, origen, OrigenOtro)) {
    velora::ui::showMessage(kYaExiste, this);
    return;
  }
  // Filing a punch can change the day's attendance as well as the list, so both are read again,
  // the plan first because the list depends on it.
  TraePlan();
  OpenDataChecadas();
}

// Runs a long job while the window keeps painting. The job calls processEvents, so clicks and
// close requests can arrive in the middle of it; ocupado_ and the disabled pages keep those from
// starting a second job or deleting the window under the first.
void TfraRegistroManual::corre(const std::function<void()>& trabajo) {
  ocupado_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QList<QWidget*> comandos{pcRegistro->widget(0), pcRegistro->widget(1), pcRegistro->widget(2)};
  for (QWidget* w : comandos) w->setEnabled(false);
  // The guard undoes the three changes however the job ends, by an exception too. It has to be
  // made before trabajo runs.
  const auto fin = qScopeGuard([&] {
    for (QWidget* w : comandos) w->setEnabled(true);
    QApplication::restoreOverrideCursor();
    ocupado_ = false;
  });
  // Gives the wait cursor and the greyed pages a chance to show before the job takes over the
  // thread.
  QCoreApplication::processEvents();
  trabajo();
}

// Files the same moment for each ticked employee, one punch at a time, and then refreshes the list
// of the date.
void TfraRegistroManual::btnGenerarClick() {
  if (ocupado_) return;
  // The loop below works on this model by row number, so the rows must not be reloaded during the
  // run; the filter and refresh handlers return at once while ocupado_ is set.
  const velora::grid::GridModel& model = cxGridEmpleados->model();
  if (model.count() == 0) {
    velora::ui::messageBox(QStringLiteral("No hay usuarios en la DB"), QStringLiteral("Velora Server"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // Taken before the run starts, so each employee gets the same moment even though the window
  // handles events between rows.
  const QDateTime t = momento(dtFechaRango->date(), dtHoraRango);
  const TRecordTerminal origen = TRecordTerminal::RegistroManual();
  corre([&] {
    // The list's own order (by key), whatever order the grid shows.
    for (int r = 0; r < model.count(); ++r) {
      // Called for unticked rows too, so the window stays alive through a long list with few
      // ticks.
      QCoreApplication::processEvents();
      if (!velora::grid::EditorItem::checked(model.value(r, kSel))) continue;
      const int clave = model.value(r, QStringLiteral("ClaveEmpleado")).toInt();
      if (!registraSiNueva(clave, t, origen, OrigenOtro)) velora::employees::EstadoPanel0(kYaExiste);
    }
    velora::employees::EstadoPanel0(QStringLiteral("Fin del proceso"));
  });
  // Runs after corre has returned, when the pages are enabled again, and shows the new punches of
  // the ticked employees.
  OpenDataChecadasRango();
}

// The dialog is opened by its registered name and given this window in the request. Nothing is
// read back from the call here; the filter button below it works the same way.
void TfraRegistroManual::btnSeleccionarEmpleadoClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"),
                                {kOpcion, Via::Frame, this, btnSeleccionarEmpleado});
}

void TfraRegistroManual::btnFiltrarPorEmpleadoClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {kOpcion, Via::Frame, this});
}

void TfraRegistroManual::btnFiltrarClick() {
  if (ocupado_) return;
  // A copy, taken by value into the prefill function below, so the dialog starts from the filter
  // as it stood at the click.
  const velora::employees::EmployeeFilter actual = filtro;
  velora::ui::HandOffRequest pedido{kOpcion, Via::Frame, this};
  pedido.prefill = [actual](QDialog& d) {
    // The registry hands over a plain QDialog, so the cast checks that it is the employee filter;
    // a dialog of another class is left unfilled.
    if (auto* f = dynamic_cast<velora::employees::EmployeeFilterDialog*>(&d)) f->Prellena(actual);
  };
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"), pedido);
  // The call above isn't asked how it ended: the list is loaded again with whatever filtro holds
  // at this point.
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

void TfraRegistroManual::btnRefrescarClick() {
  if (ocupado_) return;
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

// Answers from the first row with that key; an employee who isn't in the loaded list counts as
// unticked.
bool TfraRegistroManual::Marcado(int AClaveEmpleado) const {
  const velora::grid::GridModel& model = cxGridEmpleados->model();
  for (int r = 0; r < model.count(); ++r)
    if (model.value(r, QStringLiteral("ClaveEmpleado")).toInt() == AClaveEmpleado)
      return velora::grid::EditorItem::checked(model.value(r, kSel));
  return false;
}

// Sets the tick in each row with that key and does nothing when the list has none.
void TfraRegistroManual::Marca(int AClaveEmpleado, bool marcado) {
  velora::grid::GridModel& model = cxGridEmpleados->model();
  for (int r = 0; r < model.count(); ++r)
    if (model.value(r, QStringLiteral("ClaveEmpleado")).toInt() == AClaveEmpleado)
      model.setValue(r, model.fieldIndex(kSel), marcado);
}

// Copies the state of the header box to the rows the grid shows. Rows hidden by the user's filter
// keep the tick they had, so a selection can be built up through several filters.
void TfraRegistroManual::chkSelClick() {
  if (ocupado_) {
    // By the time this runs the click has already changed the box, so it is turned back to keep
    // matching the rows.
    chkSel->setChecked(!chkSel->isChecked());
    return;
  }
  // Every row the grid shows, then one repaint.
  velora::grid::GridModel& model = cxGridEmpleados->model();
  const int sel = model.fieldIndex(kSel);
  const bool marcado = chkSel->isChecked();
  {
    // With the model's signals blocked, the grid doesn't react to each row, and so it must be told
    // to refresh once the block has ended.
    const QSignalBlocker quieto(&model);
    // v counts rows on screen and sourceRow gives the model's row for it; a negative answer means
    // there is no such row, and it is passed over.
    for (int v = 0; v < cxGridEmpleados->viewRowCount(); ++v)
      if (const int r = cxGridEmpleados->sourceRow(v); r >= 0) model.setValue(r, sel, marcado);
  }
  cxGridEmpleados->refresh();
}

void TfraRegistroManual::btnSeleccionarArchivoClick() {
  if (ocupado_) return;
  // The old path goes first, so leaving the dialog without a choice leaves no file selected.
  lblArchivo->clear();
  velora::ui::FileDialogRequest pedido;
  pedido.kind = velora::ui::FileDialogRequest::Kind::Open;
  pedido.title = QStringLiteral("Seleccionar Archivo");
  pedido.fileName = QStringLiteral("Checadas.dat");
  pedido.filter = QStringLiteral("Checadas.dat (*.dat)");
  pedido.defaultSuffix = QStringLiteral("dat");
  const QString ruta = velora::ui::fileDialog(pedido, this);
  if (!ruta.isEmpty()) lblArchivo->setText(ruta);
}

// Reads the chosen file line by line and hands the usable punches to the engine in batches. A bad
// line or a read failure ends the reading, and the reason is kept in detenido until the run is
// over.
void TfraRegistroManual::btnLeerArchivoClick() {
  if (ocupado_) return;
  const QString ruta = lblArchivo->text().trimmed();
  if (ruta.isEmpty()) {
    velora::ui::showMessage(QString::fromUtf8("Seleccione un archivo válido"), this);
    return;
  }
  QFile archivo(ruta);
  // isFile turns down folders, and a file that won't open ends here as well, before the pages are
  // disabled.
  if (!QFileInfo(ruta).isFile() || !archivo.open(QIODevice::ReadOnly)) {
    velora::ui::showMessage(QString::fromUtf8("¡El archivo %1 no existe!").arg(ruta), this);
    return;
  }
  // Declared outside the job because the closing text needs them. leidos counts each line read and
  // procesados the punches handed over; a detenido that isn't empty says why the reading stopped.
  int leidos = 0, procesados = 0;
  QString detenido;
  corre([&] {
    // The punches go to the engine in batches, as a download's do; the
    // label and the window's events follow by time, not per line.
    RegistroEnLotes registro(contexto(&estadoTipo_), engine_);
    const auto progreso = [&] {
      lblProgreso->setText(QStringLiteral("%1 de %2").arg(procesados).arg(leidos));
      QCoreApplication::processEvents();
    };
    // The batch object reports its own progress through this hook, so the label also moves while
    // punches are being filed and no lines are read.
    registro.avance = [&](int) { progreso(); };
    Intervalo intervalo;
    att::LectorDeLineas lector(archivo);
    QString linea;
    while (lector.siguiente(linea)) {
      // Counted before the line is judged, so the number in the stop message is the line's place
      // in the file, starting at 1.
      ++leidos;
      // Stands ahead of the decoding so that a long stretch of skipped lines moves the label too.
      if (intervalo.vencido()) progreso();
      const att::CamposChecada c = att::DecodificaCampos(linea);
      // A line with the fields 12, 2024-03-10 08:01:00, 1 and 0 is registered for employee 12 at
      // station 1. With 0 as the key it is skipped, so it counts in leidos alone. With just the
      // first three fields it stops the import.
      const att::LineaArchivo accion = att::RevisaLineaArchivo(c);
      if (accion == att::LineaArchivo::Detiene) {
        detenido = QString::fromUtf8("Línea %1 del archivo con menos de 4 campos").arg(leidos);
        break;
      }
      if (accion == att::LineaArchivo::Registra) {
        ++procesados;
        // This kind of file carries four fields, so the station and the reported state are passed
        // on, and not the verification mode or the work code.
        registro.agrega({c.Clave, c.Fecha, TRecordTerminal::LecturaDeArchivo(c.Estacion, c.Estado), OrigenArchivo});
      }
    }
    // siguiente returns false both at the end of the file and on a failure; the error text tells
    // them apart. A reason already found in a line is not overwritten.
    if (detenido.isEmpty() && !lector.error().isEmpty()) {
      RegistraError(QStringLiteral("Lectura de Archivo"), QStringLiteral("Error al leer el archivo"), lector.error());
      detenido = QStringLiteral("Error al leer el archivo: ") + lector.error();
    }
    // What was read before a stop is registered too.
    registro.termina();
  });
  archivo.close();
  // With ten lines of which two were skipped, the text says 8 punches of 10 records.
  lblProgreso->setText(QStringLiteral("Se procesaron %1 checadas de %2 registros").arg(procesados).arg(leidos));
  // Shown after corre has returned, so the normal cursor and the enabled pages are back before the
  // box waits for an answer.
  if (!detenido.isEmpty())
    velora::ui::messageBox(detenido, QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok,
                           QMessageBox::NoButton, this);
}

// While a job runs the close is refused, not postponed: accepting it would delete the window while
// corre still uses its members. The user has to close it again afterwards.
void TfraRegistroManual::closeEvent(QCloseEvent* event) {
  if (ocupado_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
