/*
 * Turns rows of one employee and day into one line per employee with a column per day and five
 * totals. OpenDataRegistros drives it: it empties the grid, runs the statement, has LeeFilas
 * collect the rows as FilaPivote, passes them to CreaColumnas for the model and then lets
 * ponColumnas build the matching columns. The first day, lFecha, is the shared reference: the
 * pivot, the captions and the double click that opens a day's punches all count from it. The
 * columns' layout, two before the days and five after, is assumed in several places and must
 * change in all of them together.
 */
#include "reports/ReporteAsistenciaPorColumna.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTableView>
#include <QLabel>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <cstdlib>
#include <iterator>

#include "attendance/FiltrosDeVentana.h"
#include "attendance/ReviewStatus.h"
#include "attendance/ScheduleData.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Formato.h"
#include "platform/PunchListDialog.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "reports/ConsultaPorColumna.h"
#include "reports/PiezasReporte.h"

QPointer<TfrmReporteAsistenciaPorColumna> frmReporteAsistenciaPorColumna;

namespace {

namespace rep = velora::reports;

// Fields of the pivot before and after its day columns.
constexpr int kAntesDeDias = 2;

// The statement's columns the pivot reads, looked up once per run.
struct Indices {
  // A name the statement lacks gets -1, and reading that position gives an invalid value. The
  // pivot would then show zeros and blanks instead of stopping with an error, so names here and in
  // the statement must change together.
  explicit Indices(const QSqlRecord& r)
      : Fecha(r.indexOf(QStringLiteral("Fecha"))),
        ClaveEmpleado(r.indexOf(QStringLiteral("ClaveEmpleado"))),
        Nombre(r.indexOf(QStringLiteral("Nombre"))),
        RegistroEntrada(r.indexOf(QStringLiteral("RegistroEntrada"))),
        RegistroSalida(r.indexOf(QStringLiteral("RegistroSalida"))),
        RegistroEntradaComida(r.indexOf(QStringLiteral("RegistroEntradaComida"))),
        RegistroSalidaComida(r.indexOf(QStringLiteral("RegistroSalidaComida"))),
        IATipo(r.indexOf(QStringLiteral("IATipo"))),
        IBTipo(r.indexOf(QStringLiteral("IBTipo"))),
        ICTipo(r.indexOf(QStringLiteral("ICTipo"))),
        MinutosTrabajados(r.indexOf(QStringLiteral("MinutosTrabajados"))),
        TiempoExtraAutorizado(r.indexOf(QStringLiteral("TiempoExtraAutorizado"))),
        Retardo(r.indexOf(QStringLiteral("Retardo"))),
        Tolerancia(r.indexOf(QStringLiteral("Tolerancia"))),
        StatusEntrada(r.indexOf(QStringLiteral("StatusEntrada"))),
        StatusSalida(r.indexOf(QStringLiteral("StatusSalida"))),
        ClaveIncidenciaA(r.indexOf(QStringLiteral("ClaveIncidenciaA"))),
        DescripcionIncidenciaCortaA(r.indexOf(QStringLiteral("DescripcionIncidenciaCortaA"))),
        ConPlan(r.indexOf(QStringLiteral("ConPlan"))),
        Festivo(r.indexOf(QStringLiteral("Festivo"))),
        TipoDia(r.indexOf(QStringLiteral("TipoDia"))) {}
  int Fecha, ClaveEmpleado, Nombre, RegistroEntrada, RegistroSalida, RegistroEntradaComida, RegistroSalidaComida;
  int IATipo, IBTipo, ICTipo, MinutosTrabajados, TiempoExtraAutorizado, Retardo, Tolerancia, StatusEntrada;
  int StatusSalida, ClaveIncidenciaA, DescripcionIncidenciaCortaA, ConPlan, Festivo, TipoDia;
};

// A missing punch becomes an invalid time, which stays distinct from a punch at midnight.
QTime hora(const QVariant& v) {
  if (v.isNull()) return {};
  return velora::attendance::FechaHoraDe(v).time();
}

// A fetched row as the pivot reads it, with the day's verdict and kind.
rep::FilaPivote filaDe(const QSqlQuery& q, const Indices& i, const QDate& hoy) {
  rep::FilaPivote f;
  const QVariant fecha = q.value(i.Fecha);
  f.Fecha = fecha.isNull() ? QDate() : velora::attendance::FechaHoraDe(fecha).date();
  // From here on, null numbers turn into 0 and null texts into empty ones; dates and times are the
  // ones that keep "missing" apart, as invalid values.
  f.ClaveEmpleado = q.value(i.ClaveEmpleado).toInt();
  f.Nombre = q.value(i.Nombre).toString();
  f.RegistroEntrada = hora(q.value(i.RegistroEntrada));
  f.RegistroSalida = hora(q.value(i.RegistroSalida));
  f.RegistroEntradaComida = hora(q.value(i.RegistroEntradaComida));
  f.RegistroSalidaComida = hora(q.value(i.RegistroSalidaComida));
  f.IATipo = q.value(i.IATipo).toInt();
  f.MinutosTrabajados = q.value(i.MinutosTrabajados).toInt();
  f.TiempoExtraAutorizado = q.value(i.TiempoExtraAutorizado).toInt();
  f.Retardo = q.value(i.Retardo).toInt();
  f.Tolerancia = q.value(i.Tolerancia).toInt();
  f.StatusEntrada = q.value(i.StatusEntrada).toString().trimmed();
  f.StatusSalida = q.value(i.StatusSalida).toString().trimmed();
  f.ClaveIncidenciaA = q.value(i.ClaveIncidenciaA).toInt();
  f.DescripcionIncidenciaCortaA = q.value(i.DescripcionIncidenciaCortaA).toString();

  // The same judgement as in the full report, fed from the values already converted and trimmed
  // above. The second and third incidence types serve the verdict alone and are not kept in the
  // row.
  velora::attendance::LineaRevision l;
  l.Fecha = f.Fecha;
  l.Hoy = hoy;
  l.conPlan = q.value(i.ConPlan).toInt() > 0;
  // Zero or more means a holiday and -1 means none, so the statement has to give -1 rather than
  // null, which would convert to 0.
  l.festivo = q.value(i.Festivo).toInt() > -1;
  l.SE = f.StatusEntrada;
  l.SA = f.StatusSalida;
  l.tipoDia = q.value(i.TipoDia).toInt();
  // The pivot's verdict knows neither the one-punch attendance-control day
  // nor the rest day not worked: with no punch count those two rules never
  // hold, and "Descanso" comes from the last rule alone.
  l.registros = -1;
  l.IATipo = f.IATipo;
  l.IBTipo = q.value(i.IBTipo).toInt();
  l.ICTipo = q.value(i.ICTipo).toInt();
  l.ClaveIncidenciaA = f.ClaveIncidenciaA;
  const velora::attendance::EstadoLinea e = velora::attendance::EstadoDeLinea(l);
  // A rest day keeps its kind in Tipo but loses the word, so the pivot receives an empty status
  // for it.
  f.Status = e.Status == QLatin1String("Descanso") ? QString() : e.Status;
  f.Tipo = e.Tipo;
  return f;
}

// Appends a column shown through the label editor. The order of the calls is the order on screen.
void etiqueta(std::vector<velora::grid::GridColumn>& c, const QString& caption, const QString& campo, int ancho) {
  velora::grid::GridColumn col;
  col.caption = caption;
  col.field = campo;
  col.width = ancho;
  col.editor = QStringLiteral("cxEditRepositoryLabel");
  c.push_back(std::move(col));
}

}  // namespace

TfrmReporteAsistenciaPorColumna::TfrmReporteAsistenciaPorColumna(QWidget* parent)
    : TfraReporte({"frmReporteAsistenciaPorColumna", QStringLiteral("Reporte de Asistencia Por Columna"),
                   QStringLiteral("ReporteAsistenciaPorColumna"), QStringLiteral("Velora Reporte de Asistencia"),
                   QStringLiteral("Reporte de Asistencia Por Columna")},
                  parent) {
  frmReporteAsistenciaPorColumna = this;
  // The finder and the filter reach this window through the form slot; the
  // period picker keeps the frame slot (its own handler below).
  viaDialogos = velora::ui::Via::Form;
  // No print layouts and no F5; typed dates leave the period caption alone.
  btnImprimir->hide();
  removeAction(Action1);
  Action1->setEnabled(false);
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN}) disconnect(d, nullptr, lblPeriodo, nullptr);
  // The frame's own handler has to go first; with both connected, one click would run the two of
  // them.
  disconnect(btnFiltarPeriodos, nullptr, this, nullptr);
  connect(btnFiltarPeriodos, &QToolButton::clicked, this, &TfrmReporteAsistenciaPorColumna::btnFiltarPeriodosClick);

  gcAsistencia->setUserGrouping(false);
  gcAsistencia->setUserSortAndFilter(false);
  gcAsistencia->setRowHeight(32);
  connect(gcAsistencia, &velora::grid::Grid::cellDoubleClicked, this,
          &TfrmReporteAsistenciaPorColumna::gcAsistenciaDBTableViewCellDblClick);
  // Enter on a day does what the double click does.
  gcAsistencia->tableView()->installEventFilter(this);
  // Runs after the changes above, so the window is already in its final shape when the frame's
  // start-up code works on it.
  FormCreate();
}

TfrmReporteAsistenciaPorColumna::~TfrmReporteAsistenciaPorColumna() = default;

QString TfrmReporteAsistenciaPorColumna::Cabeza() const { return rep::CabezaPorColumna(); }
QString TfrmReporteAsistenciaPorColumna::Orden() const { return rep::OrdenPorColumna(); }

// Appends the rows to *filas and returns false if reading broke off. What was read before the
// failure stays in *filas, and the caller decides how much of it can be used.
bool TfrmReporteAsistenciaPorColumna::LeeFilas(QSqlQuery& q, std::vector<rep::FilaPivote>* filas, QString* error) {
  const Indices i(q.record());
  // One date for the whole run, so rows read after midnight are judged like the earlier ones.
  const QDate hoy = velora::now().date();
  while (q.next()) filas->push_back(filaDe(q, i, hoy));
  // next() returns false both at the end of the rows and on an error; the query's last error tells
  // the two apart.
  if (!q.lastError().isValid()) return true;
  *error = velora::employees::TextoError(q);
  return false;
}

// Returns true once a pivot has been built. On the other paths past the period check the grid is
// left without fields or columns, so an old range cannot be taken for the new one.
bool TfrmReporteAsistenciaPorColumna::OpenDataRegistros(const QDate& FechaINI, const QDate& FechaFIN) {
  if (FaltaPeriodo()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  // Both ends count: from the 1st to the 15th is 14 days apart, plus one, so 15 columns.
  const int dias = int(std::abs(FechaINI.daysTo(FechaFIN))) + 1;
  // Set before anything is built, because CreaColumnas and ponColumnas both read the first day
  // from here.
  lFecha = QDateTime(FechaINI, QTime(0, 0, 0, 1));
  velora::grid::GridModel& model = gcAsistencia->model();
  xRecNo = 1;
  // Counted from 1, with 1 standing in when no record has the focus. It has to be saved before the
  // fields are cleared below, as that drops the rows it refers to.
  if (model.count() > 0) xRecNo = std::max(gcAsistencia->focusedRecord(), 0) + 1;
  // Unbound until rows come back: no rows and no day columns of an earlier
  // range.
  gcAsistencia->setColumns({});
  model.setFields({});

  QSqlQuery q(ConexionPrincipal());
  // Must be set before the statement runs. The rows are walked once and copied into filas, so the
  // query need not keep them for going back.
  q.setForwardOnly(true);
  std::vector<rep::FilaPivote> filas;
  QString error;
  bool ok = q.prepare(Sentencia());
  if (ok) {
    AsignaParametros(q, FechaINI, FechaFIN);
    ok = q.exec();
  }
  if (!ok) {
    RegistraError(datos().contexto, QStringLiteral("Error al leer la tabla"), velora::employees::TextoError(q));
    return false;
  }
  const bool leidas = LeeFilas(q, &filas, &error);
  // An empty range without an error ends here too, silently: the log gets a line when the read
  // failed, not when there was nothing to read.
  if (filas.empty()) {
    // Nothing came back, or the first row already failed: the read failed.
    if (!leidas) RegistraError(datos().contexto, QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  // This relies on the statement's order keeping an employee's rows together. If all the rows
  // belong to one employee, filas ends up empty.
  if (!leidas) {
    // The last employee's rows may stop halfway: its line would carry wrong
    // totals, so only the employees read whole are shown.
    const int ultimo = filas.back().ClaveEmpleado;
    while (!filas.empty() && filas.back().ClaveEmpleado == ultimo) filas.pop_back();
    RegistraError(QStringLiteral("Consultar Registros"), QStringLiteral("Error al llenar DataSet"), error);
  }
  CreaColumnas(filas, dias);
  ponColumnas(dias);
  // Goes back to the same position, not the same employee: with record 5 saved and 3 lines now,
  // min(5, 3) - 1 focuses index 2, the last line.
  if (model.count() > 0) gcAsistencia->setFocusedRecord(std::min(xRecNo, model.count()) - 1);
  return true;
}

// Names the model's fields and fills the rows by position, so the order of campos and the order of
// the values below must agree. For three days that is ClaveEmpleado, Nombre, Dia1 to Dia3 and the
// five totals, ten in all; each line's Dias must hold one text per day for the totals to land in
// their fields.
void TfrmReporteAsistenciaPorColumna::CreaColumnas(const std::vector<rep::FilaPivote>& filas, int ADias) {
  QStringList campos{QStringLiteral("ClaveEmpleado"), QStringLiteral("Nombre")};
  for (int d = 1; d <= ADias; ++d) campos << QStringLiteral("Dia%1").arg(d);
  campos << QStringLiteral("Retardos") << QStringLiteral("TiempoExtra") << QStringLiteral("Laborados")
         << QStringLiteral("Faltas") << QStringLiteral("TiempoLaborado");
  velora::grid::GridModel& model = gcAsistencia->model();
  model.setFields(campos);
  const rep::Pivote p = rep::CreaColumnas(filas, lFecha.date(), ADias, velora::now().date());
  // An error from the pivot is logged but does not stop the display: the lines it did return are
  // still shown.
  if (!p.error.isEmpty())
    RegistraError(QStringLiteral("Consultar Registros"), QStringLiteral("Error al llenar DataSet"), p.error);
  std::vector<velora::grid::GridModel::Row> rows;
  rows.reserve(p.renglones.size());
  for (const rep::RenglonPivote& r : p.renglones) {
    QVariantList v;
    v.reserve(campos.size());
    v << r.ClaveEmpleado << r.Nombre;
    for (const QString& dia : r.Dias) v << dia;
    v << r.Retardos << r.TiempoExtra() << r.Laborados << r.Faltas << r.TiempoLaborado();
    rows.push_back({std::move(v), {}, {}});
  }
  model.setRows(std::move(rows));
}

// Builds the columns over the fields CreaColumnas has set, in the same order. The day columns and
// the totals are collected apart because they are widened by different measures, and are joined at
// the end.
void TfrmReporteAsistenciaPorColumna::ponColumnas(int dias) {
  std::vector<velora::grid::GridColumn> c;
  etiqueta(c, QStringLiteral("Clave Empleado"), QStringLiteral("ClaveEmpleado"), 64);
  velora::grid::GridColumn nombre;
  nombre.caption = QStringLiteral(" Nombre ");
  nombre.field = QStringLiteral("Nombre");
  nombre.width = 158;
  c.push_back(std::move(nombre));
  // Each day 24 hours after the one before, from the range's first. A day
  // column must show the day's two times side by side and its date over the
  // weekday in the header; a total only its caption.
  std::vector<velora::grid::GridColumn> porDia;
  // The loop counts from 0 and the fields from 1: d = 0 is the range's first date and shows Dia1.
  for (int d = 0; d < dias; ++d)
    etiqueta(porDia, velora::FormatDateTime(QStringLiteral("dd/mmmm/yyyy dddd"), lFecha.addDays(d)),
             QStringLiteral("Dia%1").arg(d + 1), 82);
  velora::reports::AmpliaColumnas(*gcAsistencia, porDia, QStringLiteral(" 00:00     00:00"));
  std::vector<velora::grid::GridColumn> totales;
  etiqueta(totales, QString::fromUtf8("Número de Retardos"), QStringLiteral("Retardos"), 80);
  etiqueta(totales, QStringLiteral("Tiempo Extra"), QStringLiteral("TiempoExtra"), 60);
  etiqueta(totales, QString::fromUtf8("Días Laborados"), QStringLiteral("Laborados"), 60);
  etiqueta(totales, QStringLiteral("Faltas"), QStringLiteral("Faltas"), 60);
  etiqueta(totales, QStringLiteral("Tiempo Laborado"), QStringLiteral("TiempoLaborado"), 60);
  velora::reports::AmpliaColumnas(*gcAsistencia, totales);
  std::move(porDia.begin(), porDia.end(), std::back_inserter(c));
  std::move(totales.begin(), totales.end(), std::back_inserter(c));
  gcAsistencia->setColumns(std::move(c));
}

// Works back from a column to its date. With 22 columns, 22 - 2 - 5 leaves 15 days in columns 2 to
// 16; column 2 is the first day and column 5 is three days later. The employee's columns, the
// totals and positions outside the rows are ignored, and so is a grid without columns, where the
// count of days is negative.
void TfrmReporteAsistenciaPorColumna::gcAsistenciaDBTableViewCellDblClick(int fila, int columna) {
  const velora::grid::GridModel& model = gcAsistencia->model();
  const int dias = int(gcAsistencia->columns().size()) - kAntesDeDias - 5;
  if (fila < 0 || fila >= model.count() || columna < kAntesDeDias || columna >= kAntesDeDias + dias) return;
  const QDate dia = lFecha.date().addDays(columna - kAntesDeDias);
  const int clave = model.value(fila, QStringLiteral("ClaveEmpleado")).toInt();
  const QString nombre = QStringLiteral("  ") + model.value(fila, QStringLiteral("Nombre")).toString();
  velora::ui::HandOffRequest pedido{datos().opcion, velora::ui::Via::Form, this};
  // The dialog is asked for by name, so the cast checks that it really is a punch list before
  // filling it in; the same day goes in as both ends of the period. The function refers to locals
  // here, so it has to run before this method returns.
  pedido.prefill = [&](QDialog& d) {
    if (auto* lista = dynamic_cast<velora::ui::PunchListDialog*>(&d)) lista->Prepara(clave, nombre, dia, dia);
  };
  velora::ui::openHandOffDialog(QStringLiteral("TfrmChecadasPorEmpleado"), pedido);
}

// Handles both the main Enter key and the keypad's. The view's row is translated to the model's
// row first, since the double-click handler reads the employee from the model. Returning true
// keeps the table from acting on the key as well, even on a column where the handler does nothing;
// other events go on to the frame.
bool TfrmReporteAsistenciaPorColumna::eventFilter(QObject* watched, QEvent* event) {
  if (watched == gcAsistencia->tableView() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QModelIndex actual = gcAsistencia->tableView()->currentIndex();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && actual.isValid()) {
      gcAsistenciaDBTableViewCellDblClick(gcAsistencia->sourceRow(actual.row()), actual.column());
      return true;
    }
  }
  return TfraReporte::eventFilter(watched, event);
}

// Opens the picker at the start date now in the window, then reads again whatever the picker's
// outcome.
void TfrmReporteAsistenciaPorColumna::btnFiltarPeriodosClick() {
  velora::attendance::AbreSelectorDePeriodo(this, datos().opcion, btnFiltarPeriodos, dtFechaINI->date(),
                                            velora::ui::Via::Frame);
  btnRefreshClick();
}
