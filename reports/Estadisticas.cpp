/*
 * Window that computes one year's statistics for a chosen measure and period, over all employees,
 * one employee, a department, a position or a branch. The tab page in front decides the scope, and
 * the key lines supply the key, by lookup or from a selection dialog. btnRefreshClick checks the
 * choice and calls calcula, which queries the database, fills a table, shows it in the grid as it
 * grows and finally hands its bars to the chart. Errors thrown by the calculation surface in
 * btnRefreshClick, which reports and logs them.
 */
#include "reports/Estadisticas.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"
#include "reports/EstadisticasDatos.h"
#include "reports/GraficaEstadisticas.h"

// A QPointer turns null by itself when the window is destroyed, so code that reaches the window
// through it must test it first.
QPointer<TfrmEstadisticas> frmEstadisticas;

namespace {

namespace est = velora::reports::estadisticas;
using velora::employees::LineaCatalogo;
using velora::ui::Via;

// Captions with accents, such as "Año: ", must pass through here; read as Latin-1, their UTF-8
// bytes would show as two characters for one letter.
QString s(const char* text) { return QString::fromUtf8(text); }

const QString kContexto = QStringLiteral("Estadísticas");

// An empty or non-numeric value converts to 0 and is shown as such. The formatter is static, so it
// is built once and not for each cell.
QString numero(const QVariant& v) {
  static const velora::FloatFormat formato(QStringLiteral(",0.00;-,0.00"));
  return formato.format(v.toDouble());
}

// A page of one scope: its caption's label before the key line.
QWidget* pagina(QTabWidget* control, const char* nombre, const char* caption, const char* etiqueta,
                const LineaCatalogo& linea, QToolButton* otro = nullptr) {
  auto* p = new QWidget(control);
  p->setObjectName(QLatin1String(nombre));
  auto* fila = new QHBoxLayout(p);
  fila->setContentsMargins(6, 4, 6, 4);
  fila->addWidget(new QLabel(s(etiqueta), p));
  // Adding the line's layout to the page's also makes its widgets children of the page, whatever
  // parent they were created with.
  fila->addLayout(linea.fila, 1);
  if (otro) linea.fila->insertWidget(2, otro);
  control->addTab(p, s(caption));
  return p;
}

// A key line with the window's own object names.
LineaCatalogo linea(QWidget* parent, const char* edit, const char* boton, const char* hint, const char* clave,
                    const char* descripcion) {
  // The names are set after creation, because the shared factory knows nothing of this window's
  // own names. The result is returned by value, yet the copies refer to the same widgets.
  LineaCatalogo l = velora::employees::CreaLineaCatalogo(parent, QString(), s(hint));
  l.edClave->setObjectName(QLatin1String(edit));
  l.btnSeleccionar->setObjectName(QLatin1String(boton));
  l.lblClave->setObjectName(QLatin1String(clave));
  l.lblDescripcion->setObjectName(QLatin1String(descripcion));
  return l;
}

}  // namespace

TfrmEstadisticas::TfrmEstadisticas(QWidget* parent) : QWidget(parent) {
  frmEstadisticas = this;
  setObjectName(QStringLiteral("frmEstadisticas"));
  setWindowTitle(s("Estadísticas"));
  // Closing deletes the window, so it has to be created with new, and pointers to it other than
  // the QPointer above dangle afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  using velora::employees::Boton;

  seAnio = new QSpinBox(this);
  seAnio->setObjectName(QStringLiteral("seAnio"));
  seAnio->setRange(1900, 2999);
  // The items of this list and the next must stand in the order of the Medida and Periodo enums,
  // because btnRefreshClick casts the chosen index straight to the enum.
  cbTipoIncidencia = velora::employees::Lista(this, "cbTipoIncidencia", est::ItemsMedida());
  cbPeriodo = velora::employees::Lista(this, "cbPeriodo", est::ItemsPeriodo());
  btnRefresh = Boton(this, "btnRefresh", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  auto* barra = new velora::ui::TopBar(this);
  barra->addWidget(new QLabel(s("Año: "), this));
  barra->addWidget(seAnio);
  barra->addWidget(new QLabel(s("Tipo: "), this));
  barra->addWidget(cbTipoIncidencia);
  barra->addWidget(new QLabel(s("Período: "), this));
  barra->addWidget(cbPeriodo);
  barra->addCommand(btnRefresh);

  cxPageControl = new QTabWidget(this);
  cxPageControl->setObjectName(QStringLiteral("cxPageControl"));
  empleado = linea(this, "edClaveEmpleado", "sbSeleccionaEmpleado", "Seleccionar Empleado", "lblClaveEmpleado",
                   "lblNombre");
  btnFiltrarPorEmpleado =
      Boton(this, "btnFiltrarPorEmpleado", QStringLiteral("Filtrar por Empleado"), QStyle::SP_FileDialogContentsView);
  departamento = linea(this, "edClaveDepartamento", "sbSeleccionaDepartamento", "Seleccionar un Departamento",
                       "lblClaveDepartamento", "lblDescripcionDepartamento");
  puesto = linea(this, "edClavePuesto", "sbSeleccionaPuestos", "Seleccionar un Puesto", "lblClavePuesto",
                 "lblDescripcionPuesto");
  sucursal = linea(this, "edClaveSucursal", "sbSeleccionaSucursales", "Seleccionar una Sucursal", "lblClaveSucursal",
                   "lblDescripcionSucursal");
  tsGeneral = pagina(cxPageControl, "tsGeneral", "General", "Clave: ", empleado, btnFiltrarPorEmpleado);
  tsPorDepartamento = pagina(cxPageControl, "tsPorDepartamento", "Por Departamento", "Departamento: ", departamento);
  tsPorPuesto = pagina(cxPageControl, "tsPorPuesto", "Por Puesto", "Puesto: ", puesto);
  tsPorSucursal = pagina(cxPageControl, "tsPorSucursal", "Por Sucursal", "Sucursal: ", sucursal);
  // Must come after the pages are added, since the size hint depends on them. Fixing the height
  // leaves the rest of the window to the grid and the chart.
  cxPageControl->setFixedHeight(cxPageControl->sizeHint().height());

  cxIncidencias = new velora::grid::Grid(this);
  cxIncidencias->setObjectName(QStringLiteral("cxIncidencias"));
  cxIncidencias->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // muestra fills its rows by position, so this order and the order of the values there must
  // change together.
  cxIncidencias->model().setFields({QStringLiteral("Periodo"), QStringLiteral("Valor"), QStringLiteral("PorCien"),
                                    QStringLiteral("Incidencias")});
  {
    std::vector<velora::grid::GridColumn> c(4);
    // Initial caption; calcula replaces it with the one for the chosen period.
    c[0] = {QStringLiteral("Periodo"), QStringLiteral("Periodo")};
    c[0].alignment = Qt::AlignCenter;
    c[0].width = 80;
    c[1] = {QStringLiteral("Valor"), QStringLiteral("Valor")};
    c[2] = {QStringLiteral("%"), QStringLiteral("PorCien")};
    for (int i : {1, 2}) {
      c[size_t(i)].displayText = numero;
      c[size_t(i)].alignment = Qt::AlignRight | Qt::AlignVCenter;
      c[size_t(i)].width = 80;
    }
    c[3] = {QStringLiteral("Incidencias"), QStringLiteral("Incidencias")};
    c[3].alignment = Qt::AlignCenter;
    c[3].width = 75;
    cxIncidencias->setColumns(std::move(c));
  }
  auto* nivel = new QWidget(this);
  auto* columna = new QVBoxLayout(nivel);
  columna->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(s("Núm."), nivel);
  caption->setObjectName(QStringLiteral("cxIncidenciasLevel"));
  columna->addWidget(caption);
  columna->addWidget(cxIncidencias, 1);
  ChartIncidencias = new velora::reports::GraficaEstadisticas(this);
  divisor = new QSplitter(Qt::Horizontal, this);
  divisor->setObjectName(QStringLiteral("Splitter"));
  divisor->addWidget(nivel);
  divisor->addWidget(ChartIncidencias);
  // Index 1 is the chart: it takes the extra width when the window grows, while the grid keeps its
  // own.
  divisor->setStretchFactor(1, 1);
  divisor->setSizes({340, 660});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(cxPageControl);
  layout->addWidget(divisor, 1);

  connect(btnRefresh, &QToolButton::clicked, this, &TfrmEstadisticas::btnRefreshClick);
  connect(empleado.btnSeleccionar, &QToolButton::clicked, this, &TfrmEstadisticas::sbSeleccionaEmpleadoClick);
  connect(btnFiltrarPorEmpleado, &QToolButton::clicked, this, &TfrmEstadisticas::btnFiltrarPorEmpleadoClick);
  connect(departamento.btnSeleccionar, &QToolButton::clicked, this, &TfrmEstadisticas::sbSeleccionaDepartamentoClick);
  connect(puesto.btnSeleccionar, &QToolButton::clicked, this, &TfrmEstadisticas::sbSeleccionaPuestosClick);
  connect(sucursal.btnSeleccionar, &QToolButton::clicked, this, &TfrmEstadisticas::sbSeleccionaSucursalesClick);
  velora::employees::AlEnter(empleado, this, [this](int clave) { TraeEmpleado(clave); });
  velora::employees::AlEnter(departamento, this, [this](int clave) { TraeDepartamento(clave); });
  velora::employees::AlEnter(puesto, this, [this](int clave) { TraePuesto(clave); });
  velora::employees::AlEnter(sucursal, this, [this](int clave) { TraeSucursal(clave); });

  // Creation: this year, the scopes empty, the General page; the window
  // relies on the open main connection.
  seAnio->setValue(velora::now().date().year());
  for (const LineaCatalogo* l : {&departamento, &puesto, &sucursal}) l->limpia();
  NuevoEmpleado();
  cxPageControl->setCurrentWidget(tsGeneral);
}

TfrmEstadisticas::~TfrmEstadisticas() = default;

// Clears the stored key together with the key line, including the label from which btnRefreshClick
// later reads the employee again.
void TfrmEstadisticas::NuevoEmpleado() {
  fClaveEmpleado = 0;
  empleado.edClave->setValue(0);
  empleado.lblClave->clear();
  empleado.lblDescripcion->clear();
}

// Reads the label, not the edit box: a number typed but not yet looked up does not count as the
// shown employee.
int TfrmEstadisticas::ClaveEmpleadoMostrada() const { return velora::employees::EnteroDe(empleado.lblClave); }

// Compares page pointers instead of tab indexes, so the pages can be reordered freely. Whatever is
// not one of the three named pages counts as General.
est::Alcance TfrmEstadisticas::Alcance() const {
  const QWidget* p = cxPageControl->currentWidget();
  if (p == tsPorDepartamento) return est::Alcance::PorDepartamento;
  if (p == tsPorPuesto) return est::Alcance::PorPuesto;
  if (p == tsPorSucursal) return est::Alcance::PorSucursal;
  return est::Alcance::General;
}

// Writes the labels after the row has been found, so a failed query or an unknown key leaves the
// previous employee in place. fClaveEmpleado is not touched here; it follows the label at the next
// refresh.
void TfrmEstadisticas::TraeEmpleado(int AClaveEmpleado) {
  QSqlQuery q(ConexionPrincipal());
  q.prepare(QStringLiteral(
      "Select ClaveEmpleado, Nombre, ApellidoPaterno, ApellidoMaterno From Empleados Where ClaveEmpleado=:ClaveEmpleado"));
  q.bindValue(QStringLiteral(":ClaveEmpleado"), AClaveEmpleado);
  if (!q.exec()) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla Empleados"), velora::employees::TextoError(q));
    velora::employees::MuestraError(this, velora::employees::TextoError(q));
    return;
  }
  if (!q.next()) {
    velora::ui::showMessage(
        QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), this);
    return;
  }
  empleado.edClave->setValue(AClaveEmpleado);
  empleado.lblClave->setText(QString::number(AClaveEmpleado));
  empleado.lblDescripcion->setText(q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString() +
                                   QLatin1Char(' ') + q.value(3).toString());
}

// Common lookup of the three catalogues. Exceptions end here because it runs from event handlers,
// and Qt does not support letting them escape into its event loop.
void TfrmEstadisticas::trae(const LineaCatalogo& linea, velora::employees::Catalogo catalogo, const char* noRegistrada,
                            int clave) {
  // A key not found empties the key label too, so the next run asks for one
  // rather than using the previous entry under a blank description.
  const velora::employees::BusquedaCatalogo busqueda{catalogo, s(noRegistrada), QStringLiteral(" "), true, true};
  try {
    velora::employees::TraeDeCatalogo(this, ConexionPrincipal(), linea, busqueda, clave);
  } catch (const std::exception& e) {
    RegistraError(kContexto, QStringLiteral("Error al leer el catálogo"), QString::fromStdString(e.what()));
    velora::employees::MuestraError(this, QString::fromStdString(e.what()));
  }
}

void TfrmEstadisticas::TraeDepartamento(int AClaveDepartamento) {
  trae(departamento, velora::employees::Catalogo::Departamento, "La clave de departamento ", AClaveDepartamento);
}

void TfrmEstadisticas::TraePuesto(int AClavePuesto) {
  trae(puesto, velora::employees::Catalogo::Puesto, "La clave de puesto ", AClavePuesto);
}

void TfrmEstadisticas::TraeSucursal(int AClaveSucursal) {
  trae(sucursal, velora::employees::Catalogo::Sucursal, "La clave de sucursal ", AClaveSucursal);
}

void TfrmEstadisticas::sbSeleccionaEmpleadoClick() {
  // Clearing comes before the dialog opens, so closing it without a choice leaves no employee
  // selected. The department, position and branch buttons don't clear, and there the earlier entry
  // stays.
  NuevoEmpleado();
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"),
                                {QStringLiteral("Estadisticas"), Via::Form, this, empleado.btnSeleccionar});
}

void TfrmEstadisticas::btnFiltrarPorEmpleadoClick() {
  NuevoEmpleado();
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"),
                                {QStringLiteral("Estadisticas"), Via::Form, this, nullptr, this});
}

void TfrmEstadisticas::sbSeleccionaDepartamentoClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarDepartamentos"),
                                {QStringLiteral("Estadisticas"), Via::Form, this, departamento.btnSeleccionar});
}

void TfrmEstadisticas::sbSeleccionaPuestosClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarPuestos"),
                                {QStringLiteral("Estadisticas"), Via::Form, this, puesto.btnSeleccionar});
}

void TfrmEstadisticas::sbSeleccionaSucursalesClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarSucursales"),
                                {QStringLiteral("Estadisticas"), Via::Form, this, sucursal.btnSeleccionar});
}

// Replaces all the rows on each call, which lets calcula call it after every stage without
// tracking what changed.
void TfrmEstadisticas::muestra(const est::Tabla& tabla) {
  std::vector<velora::grid::GridModel::Row> filas;
  for (const est::Fila& f : tabla.filas()) filas.push_back({{f.Periodo, f.Valor, f.PorCien, f.Incidencias}, {}, {}});
  cxIncidencias->model().setRows(std::move(filas));
}

// Runs one calculation from the current controls. It relies on btnRefreshClick having refreshed
// fClaveEmpleado and rejected an empty key, and lets exceptions through to it. If the first query
// throws, the grid is left with the zero layout; if the second does, it shows the values without
// their incidences.
void TfrmEstadisticas::calcula(est::Medida medida, est::Periodo periodo) {
  const est::Alcance alcance = Alcance();
  // The stored employee matters on the General page alone. Key 0 there means no employee
  // condition, so an employee left in the line does not narrow a department, position or branch
  // run.
  const bool conEmpleado = alcance == est::Alcance::General && fClaveEmpleado > 0;
  est::Parametros p;
  p.anio = seAnio->value();
  // Today comes from the program's clock, the same one that sets the initial year, and not
  // directly from the system.
  p.hoy = velora::now().date();
  p.alcance = est::ParametroAlcance(alcance, conEmpleado);
  switch (alcance) {
    case est::Alcance::General: p.clave = fClaveEmpleado; break;
    case est::Alcance::PorDepartamento: p.clave = departamento.clave(); break;
    case est::Alcance::PorPuesto: p.clave = puesto.clave(); break;
    case est::Alcance::PorSucursal: p.clave = sucursal.clave(); break;
  }
  // The layout first, all in zeros; then each step shows what it wrote.
  est::Tabla tabla(periodo, medida);
  // The caption is changed in the column object, so the grid needs the refresh below to show it.
  cxIncidencias->column(0).caption = est::CaptionPeriodo(periodo);
  cxIncidencias->refresh();
  muestra(tabla);
  const QSqlDatabase db = ConexionPrincipal();
  tabla.PonValores(est::LeeFilas(db, est::SentenciaMedida(medida, periodo, alcance, conEmpleado), p));
  muestra(tabla);
  // The second query runs for measures that are counts; for the others the incidence column stays
  // as the layout set it. Both queries share the same parameters, hence the same year and scope.
  if (est::EsConteo(medida)) {
    std::vector<std::pair<int, int>> incidencias;
    for (const auto& [n, cantidad] : est::LeeFilas(db, est::SentenciaIncidencias(periodo, alcance, conEmpleado), p))
      incidencias.emplace_back(n, int(cantidad));
    tabla.PonIncidencias(incidencias);
  }
  // Has to follow both fills and precede the last display and the bars, so that grid and chart
  // take the table in its closed state.
  tabla.Cierra();
  muestra(tabla);
  ChartIncidencias->PonBarras(tabla.Barras());
}

void TfrmEstadisticas::btnRefreshClick() {
  // Takes the employee from the label, so a key typed without a lookup is ignored.
  fClaveEmpleado = velora::employees::EnteroDe(empleado.lblClave);
  const est::Alcance alcance = Alcance();
  // These checks return before anything is cleared, so a missing key leaves the previous grid and
  // chart on screen.
  if (alcance == est::Alcance::PorDepartamento && departamento.clave() == 0)
    return velora::ui::showMessage(QStringLiteral("Seleccione un departamento"), this);
  if (alcance == est::Alcance::PorPuesto && puesto.clave() == 0)
    return velora::ui::showMessage(QStringLiteral("Seleccione un puesto"), this);
  if (alcance == est::Alcance::PorSucursal && sucursal.clave() == 0)
    return velora::ui::showMessage(QStringLiteral("Seleccione una Sucursal"), this);
  // The old bars go before the run starts; otherwise a failed run would leave them beside a grid
  // that already holds new rows.
  ChartIncidencias->Limpia();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  // Lets the cleared chart and the wait cursor be painted before the queries block the thread.
  // User input is held back, so a second click cannot start another run inside this one.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // currentIndex is -1 when nothing is selected; the max turns that into 0, the first item, before
  // the cast.
  const auto medida = est::Medida(std::max(cbTipoIncidencia->currentIndex(), 0));
  const auto periodo = est::Periodo(std::max(cbPeriodo->currentIndex(), 0));
  try {
    calcula(medida, periodo);
    // Set after calcula has succeeded, so a failed run doesn't put a new title over an empty
    // chart.
    ChartIncidencias->PonTitulo(est::TituloMedida(medida), est::SufijoPeriodo(periodo));
  } catch (const std::exception& e) {
    // The grid keeps what the run wrote; the chart stays without series.
    cursor.dismiss();
    // The cursor is restored by hand so that the message box does not appear under the wait
    // cursor. The guard was dismissed first because override cursors form a stack, and a second
    // restore could remove one set by somebody else.
    QApplication::restoreOverrideCursor();
    velora::ui::messageBox(s("Error al generar estadísticas datos"), QStringLiteral("Velora"), velora::ui::Icon::Error,
                           QMessageBox::Ok, QMessageBox::NoButton, this);
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + kContexto + QStringLiteral("|Error: |") +
             QString::fromStdString(e.what()));
  }
}
