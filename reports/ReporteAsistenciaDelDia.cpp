/*
 * Fills one window with today's attendance: counts in the top bar and a grid on each tab. The
 * constructor builds the widgets and ends in refresca, which runs Generales for the counts and
 * then abreLista once per list. The lists share that one reading path, the employee filter in
 * filtro and the record number in xRecNo; what differs is the statement, the grid and whether the
 * current time is bound. A grid's fields are fixed when creaGrid makes it, and abreLista pads the
 * rows to match them.
 */
#include "reports/ReporteAsistenciaDelDia.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/FiltrosDeVentana.h"
#include "attendance/ScheduleData.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"
#include "reports/ColumnasReporte.h"
#include "reports/PiezasReporte.h"

// Turns null by itself when the window is destroyed, which closing it brings about
// (WA_DeleteOnClose).
QPointer<TfraReporteAsistenciaDelDia> fraReporteAsistenciaDelDia;

namespace {

namespace rep = velora::reports;
using rep::ListaDelDia;

// Goes with the errors into the log; it has an accent, so it is decoded with fromUtf8, while the
// plain ASCII kOpcion can pass as Latin-1.
const char* const kContexto = "Reporte Asistencia del Día";
const char* const kOpcion = "ReporteAsistenciaDelDia";

// The columns that open all the lists. The weekday is drawn from Fecha too and starts hidden.
void encabezado(rep::ColumnasGrid& c) {
  c.fecha("Calendario", "Fecha");
  c.dia("Día", "Fecha").visible = false;
  c.entero("Clave Empleado", "ClaveEmpleado");
  c.texto("Nombre", "Nombre", 200);
}
void incidenciasCortas(rep::ColumnasGrid& c) {
  c.texto("Incidencia A", "DescripcionIncidenciaCortaA", 80);
  c.texto("Incidencia B", "DescripcionIncidenciaCortaB", 80);
  c.texto("Incidencia C", "DescripcionIncidenciaCortaC", 80);
}
// The columns that close all the lists. Some of their fields may not be in a list's statement,
// which is why campos adds the status fields.
void ocultas(rep::ColumnasGrid& c) {
  c.estados();
  c.tiposIncidencia();
  c.entero("Núm. Asistencia", "NumAsistencia").visible = false;
}

// The arrived list is built around punches and the minutes worked out from them; the planned times
// come later.
std::vector<velora::grid::GridColumn> columnasYaLlegaron() {
  rep::ColumnasGrid c;
  encabezado(c);
  c.checada("Entrada", "RegistroEntrada");
  c.checada("Salida", "RegistroSalida");
  c.duracion("Tiempo Trabajado", "MinutosTrabajados");
  c.duracion("Retardo", "Retardo");
  c.duracion("Tolerancia", "Tolerancia");
  c.duracion("Tiempo Extra", "TiempoExtra");
  c.duracion("Tiempo Extra Autorizado", "TiempoExtraAutorizado");
  incidenciasCortas(c);
  c.checada("Comida Inicio", "RegistroEntradaComida");
  c.checada("Comida Fin", "RegistroSalidaComida");
  c.duracion("Tiempo de Comida", "MinutosDeComida");
  c.entero("Clave Horario", "ClaveHorario");
  c.horario();
  c.planeados();
  c.incidencias();
  ocultas(c);
  return std::move(c.columnas);
}

// Serves both lists of people without an arrival, so a change here shows on two tabs. It leads
// with the planned times, as there are no punches to show.
std::vector<velora::grid::GridColumn> columnasSinLlegar() {
  rep::ColumnasGrid c;
  encabezado(c);
  c.hora("Horario Entrada", "Entrada");
  c.duracion("Tolerancia", "Tolerancia");
  c.hora("Horario Salida", "Salida");
  c.hora("Horario Entrada Comida", "EntradaComida");
  c.hora("Horario Salida Comida", "SalidaComida");
  c.entero("Clave Horario", "ClaveHorario");
  c.texto("Descripción Horario", "DescripcionHorario", 150);
  incidenciasCortas(c);
  c.incidencias();
  ocultas(c);
  return std::move(c.columnas);
}

// The model's fields: the list's columns, then those its hidden columns
// show that it does not select (they stay empty).
QStringList campos(ListaDelDia lista) {
  QStringList f = rep::Campos(rep::ColumnasDelDia(lista));
  // The missing names go at the end, after the selected ones, because abreLista fills them by
  // appending nulls to the row. The contains test keeps a field the list does select from
  // appearing twice, which would shift that count.
  for (const char* e : {"StatusEntrada", "StatusSalida", "StatusEntradaComida", "StatusSalidaComida"})
    if (!f.contains(QLatin1String(e))) f << QLatin1String(e);
  return f;
}

// Makes a tab's grid and lets it fill the page. The page becomes the grid's parent and so its
// owner.
velora::grid::Grid* creaGrid(QWidget* pagina, const char* nombre, ListaDelDia lista,
                             std::vector<velora::grid::GridColumn> columnas) {
  auto* g = new velora::grid::Grid(pagina);
  g->setObjectName(QLatin1String(nombre));
  g->setMoveButtons(true);
  g->setColumnChooser(true);
  g->setRowIndicator(true);
  g->setUserRowResize(true);
  g->tableView()->horizontalHeader()->setFixedHeight(38);
  g->tableView()->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  g->model().setFields(campos(lista));
  // The header has room for two lines: a long caption ("Horario Entrada
  // Comida") widens its column until it wraps into no more than two.
  velora::reports::AmpliaColumnas(*g, columnas);
  // The widening has to come before this line: the move leaves the vector without its columns.
  g->setColumns(std::move(columnas));
  auto* l = new QVBoxLayout(pagina);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(g);
  return g;
}

}  // namespace

TfraReporteAsistenciaDelDia::TfraReporteAsistenciaDelDia(QWidget* parent) : QWidget(parent) {
  fraReporteAsistenciaDelDia = this;
  setObjectName(QStringLiteral("fraReporteAsistenciaDelDia"));
  setWindowTitle(QString::fromUtf8("Asistencia del Día"));
  // Closing destroys the window instead of hiding it, so the next opening starts with an empty
  // filter and a fresh read.
  setAttribute(Qt::WA_DeleteOnClose);
  using velora::employees::Boton;

  btnFiltrarUbicacion =
      Boton(this, "btnFiltrarUbicacion", QString::fromUtf8("Filtrar por ubicación"), QStyle::SP_FileDialogListView);
  btnFiltrarPorEmpleado =
      Boton(this, "btnFiltrarPorEmpleado", QStringLiteral("Filtrar por Empleado"), QStyle::SP_FileDialogContentsView);
  btnRefresh = Boton(this, "btnRefresh", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  barra = new velora::ui::TopBar(this);
  barra->addCommand(btnFiltrarUbicacion);
  barra->addCommand(btnFiltrarPorEmpleado);
  barra->addCommand(btnRefresh);
  // The counts start empty and keep their last text after a failed count.
  const auto conteo = [this](const char* caption, const char* nombre) {
    auto* etiqueta = new QLabel(QString::fromUtf8(caption), this);
    auto* valor = new QLabel(this);
    valor->setObjectName(QLatin1String(nombre));
    valor->setMinimumWidth(40);
    QFont f = valor->font();
    f.setBold(true);
    valor->setFont(f);
    barra->addWidget(etiqueta);
    barra->addWidget(valor);
    return valor;
  };
  lblPorAsistir = conteo("  Por asistir", "lblPorAsistir");
  lblYaLlegaron = conteo("  Ya llegaron", "lblYaLlegaron");
  lblNoHanLlegado = conteo("  No han llegado", "lblNoHanLlegado");
  lblYaNoLlegaron = conteo("  Ya no llegaron", "lblYaNoLlegaron");

  cxPageControl = new QTabWidget(this);
  cxPageControl->setObjectName(QStringLiteral("cxPageControl"));
  const auto pagina = [this](const char* nombre, const char* caption) {
    auto* p = new QWidget(cxPageControl);
    p->setObjectName(QLatin1String(nombre));
    cxPageControl->addTab(p, QString::fromUtf8(caption));
    return p;
  };
  // The order of these calls sets the tab indexes 0, 1 and 2, which GridMostrada turns back into
  // grids. Moving a tab means changing that method too.
  tsYaLlegaron = pagina("tsYaLlegaron", "Empleados que ya llegaron");
  tsNoHanLlegado = pagina("tsNoHanLlegado", "Empleados que no han llegado");
  tsYaNoLlegaron = pagina("tsYaNoLlegaron", "Empleados que ya no llegaron");
  gcAsistenciaYaLlegaron =
      creaGrid(tsYaLlegaron, "gcAsistenciaYaLlegaron", ListaDelDia::YaLlegaron, columnasYaLlegaron());
  gcAsistenciaNoHanLlegado =
      creaGrid(tsNoHanLlegado, "gcAsistenciaNoHanLlegado", ListaDelDia::NoHanLlegado, columnasSinLlegar());
  gcAsistenciaYaNoLlegaron =
      creaGrid(tsYaNoLlegaron, "gcAsistenciaYaNoLlegaron", ListaDelDia::YaNoLlegaron, columnasSinLlegar());

  // Passed as a function, not as a grid and a title, because both depend on the tab shown at the
  // moment it is called.
  const rep::BotonesExporta exporta = rep::CreaBotonesExporta(
      this, [this] { return std::pair<const velora::grid::Grid*, QString>(GridMostrada(), TituloMostrado()); });
  btnExportaExcel = exporta.btnExportaExcel;
  btnExportaXLM = exporta.btnExportaXLM;
  btnExportaTXT = exporta.btnExportaTXT;
  btnExportaHTML = exporta.btnExportaHTML;
  exporta.fila->addStretch(1);

  Action1 = new QAction(QStringLiteral("Refrescar"), this);
  Action1->setObjectName(QStringLiteral("Action1"));
  Action1->setShortcut(QKeySequence(Qt::Key_F5));
  // F5 works while the focus is in this window or in one of its children, such as a grid, and
  // leaves other windows alone. The shortcut needs addAction below to belong to the window.
  Action1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(Action1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(cxPageControl, 1);
  layout->addLayout(exporta.fila);

  connect(btnRefresh, &QToolButton::clicked, this, &TfraReporteAsistenciaDelDia::btnRefreshClick);
  connect(Action1, &QAction::triggered, this, &TfraReporteAsistenciaDelDia::btnRefreshClick);
  connect(btnFiltrarPorEmpleado, &QToolButton::clicked, this, &TfraReporteAsistenciaDelDia::btnFiltrarEmpleadoClick);
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, &TfraReporteAsistenciaDelDia::btnFiltrarUbicacionClick);

  // Creation.
  CarpetaPrograma = velora::programFolder();
  filtro = {};
  xRecNo = 0;
  cxPageControl->setCurrentWidget(tsYaLlegaron);
  // Comes last because it writes to the labels and grids made above and reads filtro and xRecNo.
  refresca();
}

TfraReporteAsistenciaDelDia::~TfraReporteAsistenciaDelDia() = default;

// Statements and labels are paired by position: the first of ConteosDelDia goes to lblPorAsistir,
// the last to lblYaNoLlegaron. The statements must keep that order and not outnumber the labels,
// or the index would run past the array.
void TfraReporteAsistenciaDelDia::Generales() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on the early return after a failed count as well as at the end.
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  QLabel* const etiquetas[] = {lblPorAsistir, lblYaLlegaron, lblNoHanLlegado, lblYaNoLlegaron};
  const QStringList sentencias = rep::ConteosDelDia();
  // Read once, so the counts describe the same instant and can be compared with each other.
  const QDateTime ahora = velora::now();
  QSqlQuery q(ConexionPrincipal());
  for (qsizetype i = 0; i < sentencias.size(); ++i) {
    // Lets go of the previous count's result before the same query object is prepared again.
    q.finish();
    bool ok = q.prepare(sentencias[i]);
    if (ok) {
      q.bindValue(QStringLiteral(":Hoy"), ahora.date());
      q.bindValue(QStringLiteral(":Ahora"),
                  velora::attendance::ValorFechaHora(ahora));
      // A statement that runs but gives no row is treated as a failure too, since there would be
      // no value to show.
      ok = q.exec() && q.next();
    }
    if (!ok) {
      RegistraError(QString::fromUtf8(kContexto), QStringLiteral("Error al leer la tabla"),
                    velora::employees::TextoError(q));
      return;
    }
    etiquetas[i]->setText(q.value(0).toString());
  }
}

// Reads one list into its grid. The filter takes part twice: its conditions go into the text
// between the head and the order, and Asigna binds their values later, so both must come from the
// same unchanged filtro. The functions passed along hold references to locals here and must not be
// kept after the call.
bool TfraReporteAsistenciaDelDia::abreLista(ListaDelDia lista, velora::grid::Grid& grid) {
  const QDateTime ahora = velora::now();
  // The hidden columns' fields the list does not select stay empty.
  const int faltan = int(grid.model().fields().size()) - int(rep::ColumnasDelDia(lista).size());
  return rep::LeeEnGrid(
      grid, xRecNo,
      {rep::CabezaDelDia(lista) + filtro.Condiciones(QStringLiteral("E.")) + rep::OrdenDelDia(),
       [&](QSqlQuery& q) {
         q.bindValue(QStringLiteral(":Hoy"), ahora.date());
         // The other two lists are bound with the date alone.
         if (lista == ListaDelDia::YaNoLlegaron)
           q.bindValue(QStringLiteral(":Ahora"), velora::attendance::ValorFechaHora(ahora));
         filtro.Asigna(q);
       },
       [faltan](QVariantList& fila) {
         for (int i = 0; i < faltan; ++i) fila << QVariant();
       },
       QString::fromUtf8(kContexto)});
}

bool TfraReporteAsistenciaDelDia::OpenDataRegistrosYaLlegaron() {
  return abreLista(ListaDelDia::YaLlegaron, *gcAsistenciaYaLlegaron);
}
bool TfraReporteAsistenciaDelDia::OpenDataRegistrosNoHanLlegado() {
  return abreLista(ListaDelDia::NoHanLlegado, *gcAsistenciaNoHanLlegado);
}
bool TfraReporteAsistenciaDelDia::OpenDataRegistrosYaNoLlegaron() {
  return abreLista(ListaDelDia::YaNoLlegaron, *gcAsistenciaYaNoLlegaron);
}

// Without a connection nothing is touched, and the old counts and rows stay. The results of the
// reads are ignored on purpose of independence: a list that fails or comes back empty does not
// stop the next.
void TfraReporteAsistenciaDelDia::refresca() {
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  Generales();
  OpenDataRegistrosYaLlegaron();
  OpenDataRegistrosNoHanLlegado();
  OpenDataRegistrosYaNoLlegaron();
}

// The other two tabs keep the rows read under the earlier filter. They take up the new one at the
// next refresca, because abreLista reads the shared filtro each time.
void TfraReporteAsistenciaDelDia::reabrePrimera() {
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistrosYaLlegaron();
}

void TfraReporteAsistenciaDelDia::btnRefreshClick() { refresca(); }

void TfraReporteAsistenciaDelDia::btnFiltrarEmpleadoClick() {
  // The first list is read again whatever the dialog's outcome, since nothing of it is looked at
  // here.
  velora::attendance::AbreBuscadorDeEmpleado(this, QLatin1String(kOpcion), filtro);
  reabrePrimera();
}

void TfraReporteAsistenciaDelDia::btnFiltrarUbicacionClick() {
  velora::attendance::AbreFiltroDeEmpleados(this, QLatin1String(kOpcion), filtro);
  reabrePrimera();
}

// Index 0 falls through to the arrived list, and so would -1 for no current tab, so the exports
// get a grid in any case.
velora::grid::Grid* TfraReporteAsistenciaDelDia::GridMostrada() const {
  const int i = cxPageControl->currentIndex();
  return i == 1 ? gcAsistenciaNoHanLlegado : i == 2 ? gcAsistenciaYaNoLlegaron : gcAsistenciaYaLlegaron;
}

// The tab's caption goes in the brackets: "Velora Reporte Asistencia del día (Empleados que ya
// llegaron)" for the first tab.
QString TfraReporteAsistenciaDelDia::TituloMostrado() const {
  return QStringLiteral("Velora Reporte Asistencia del día (%1)").arg(cxPageControl->tabText(cxPageControl->currentIndex()));
}
