/*
 * Registers or removes vacation days, one incidence per calendar day, for one employee or for the
 * marked rows of a list. A button click enters inicia(), which settles the dates and picks
 * individual() or bloque() by the open page; both pass the work to dias(), which goes day by day
 * and logs the outcome. The steps share the dates and year of the top bar, ocupado_, which blocks
 * a second run, and bActivarResultados, cleared before the work and read after it. TraeEmpleado()
 * or OpenDataEmpleados() must have loaded someone first.
 */
#include "attendance/Vacaciones.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "attendance/DatosNomina.h"
#include "attendance/DayMinutes.h"
#include "attendance/EscrituraIncidencias.h"
#include "attendance/ListaEmpleados.h"
#include "attendance/ReglasVacaciones.h"
#include "attendance/VacacionesDatos.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/EmpleadosDatos.h"
#include "platform/Application.h"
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

// The form deletes itself on close, and a QPointer then turns null on its own, so code that holds
// this global can test it instead of keeping a dangling address.
QPointer<TfrmVacaciones> frmVacaciones;

namespace {

using velora::attendance::ResultadoEscritura;
using velora::grid::GridColumn;

// Passed as the option name to the dialogs opened from here and to the photo read, so it is more
// than a caption.
const QString kOpcion = QStringLiteral("Vacaciones");
// One string serves as field name, column caption and check box text. bloque() finds the marks by
// it, so changing it for display also changes the field that is looked up.
const QString kSel = QStringLiteral("Sel");
const QString kStatus = QStringLiteral("Status");

// The pattern goes to velora::FormatDateTime and not to Qt's own formatter, where a lower-case m
// would mean minutes.
QString dia(const QDate& d) { return velora::FormatDateTime(QStringLiteral("dd/mmm/yyyy"), QDateTime(d, QTime(0, 0))); }
// Common tail of the log lines: employee 15 gives "15 con Fecha: " followed by the day as dia()
// writes it.
QString cola(int empleado, const QDate& d) {
  return QStringLiteral("%1 con Fecha: %2").arg(empleado).arg(dia(d));
}

QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// Copies rows read into a grid whose columns name the statement's fields.
void llena(velora::grid::Grid& grid, velora::employees::Filas&& filas) {
  // The values are moved out, not copied, so the caller's Filas is spent afterwards; anything
  // needed from it, such as whether it had rows, must be read before the call. An empty Filas
  // leaves the grid with neither fields nor rows.
  std::vector<velora::grid::GridModel::Row> rows;
  for (QVariantList& f : filas.filas) rows.push_back({std::move(f), {}, {}});
  grid.model().setFields(filas.campos);
  grid.model().setRows(std::move(rows));
}

}  // namespace

TfrmVacaciones::TfrmVacaciones(QWidget* parent) : QWidget(parent) {
  using velora::employees::Boton;
  // Closing destroys the form, which is why closeEvent() refuses to close while a run is under
  // way.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmVacaciones"));
  setWindowTitle(QStringLiteral("Vacaciones"));
  frmVacaciones = this;

  btnAplicar = Boton(this, "btnAplicar", QStringLiteral("Aplicar Incidencia"), QStyle::SP_DialogApplyButton,
                     QStringLiteral("Aplicar Incidencia"));
  btnSuprimir = Boton(this, "btnSuprimir", QStringLiteral("Suprimir Incidencia"), QStyle::SP_TrashIcon,
                      QStringLiteral("Suprimir Incidencia"));
  dtFechaINI = new velora::ui::DateEdit(this);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(this);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  seAntiguedad = new QSpinBox(this);
  seAntiguedad->setObjectName(QStringLiteral("seAntiguedad"));
  // The spin box clamps whatever is set on it, so a computed seniority outside 0 to 100 is held at
  // the nearer end here, while lblAntiguedad shows the number as computed.
  seAntiguedad->setRange(0, 100);
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnAplicar);
  barra->addCommand(btnSuprimir);
  barra->addWidget(new QLabel(QStringLiteral("Aplicar del"), this));
  barra->addWidget(dtFechaINI);
  barra->addWidget(new QLabel(QStringLiteral("al"), this));
  barra->addWidget(dtFechaFIN);
  barra->addWidget(new QLabel(QStringLiteral("Correspondientes al año de Antiguedad: "), this));
  barra->addWidget(seAntiguedad);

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
  lblRegla = etiqueta(tsPorEmpleado, "lblRegla");
  lblFechaDeContratacion = etiqueta(tsPorEmpleado, "lblFechaDeContratacion");
  lblAntiguedad = etiqueta(tsPorEmpleado, "lblAntiguedad");
  imgFoto = velora::employees::CreaFoto(tsPorEmpleado);
  imgFoto->setFixedSize(90, 110);
  auto* claveFila = new QHBoxLayout;
  claveFila->addWidget(edClaveEmpleado);
  claveFila->addWidget(btnSeleccionarEmpleado);
  claveFila->addWidget(btnFiltrarEmpleado);
  claveFila->addStretch(1);
  auto* datos = new QFormLayout;
  datos->addRow(QStringLiteral("Empleado"), claveFila);
  datos->addRow(QStringLiteral("Clave: "), lblClaveEmpleado);
  datos->addRow(QStringLiteral("Nombre: "), lblNombre);
  datos->addRow(QStringLiteral("Referencia: "), lblReferencia);
  datos->addRow(QStringLiteral("Regla de Vacaciones: "), lblRegla);
  datos->addRow(QStringLiteral("Fecha de Contratación: "), lblFechaDeContratacion);
  datos->addRow(QStringLiteral("Antiguedad: "), lblAntiguedad);
  auto* cabeza = new QHBoxLayout;
  cabeza->addLayout(datos, 1);
  cabeza->addWidget(imgFoto);
  cxGridSaldos = new velora::grid::Grid(tsPorEmpleado);
  cxGridSaldos->setObjectName(QStringLiteral("cxGridSaldos"));
  auto* le = new QVBoxLayout(tsPorEmpleado);
  le->addLayout(cabeza);
  le->addWidget(cxGridSaldos, 1);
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

  tsVacaciones = new QWidget(pcPaginas);
  dtDel = new velora::ui::DateEdit(tsVacaciones);
  dtDel->setObjectName(QStringLiteral("dtDel"));
  dtAl = new velora::ui::DateEdit(tsVacaciones);
  dtAl->setObjectName(QStringLiteral("dtAl"));
  btnRefrescarVacaciones = Boton(tsVacaciones, "btnRefrescarVacaciones", QStringLiteral("Refrescar"),
                                 QStyle::SP_BrowserReload);
  cxGridVacaciones = new velora::grid::Grid(tsVacaciones);
  cxGridVacaciones->setObjectName(QStringLiteral("cxGridVacaciones"));
  auto* lvv = new QHBoxLayout;
  lvv->addWidget(new QLabel(QStringLiteral("Del  "), tsVacaciones));
  lvv->addWidget(dtDel);
  lvv->addWidget(new QLabel(QStringLiteral("al "), tsVacaciones));
  lvv->addWidget(dtAl);
  lvv->addWidget(btnRefrescarVacaciones);
  lvv->addStretch(1);
  auto* lv = new QVBoxLayout(tsVacaciones);
  lv->addLayout(lvv);
  lv->addWidget(cxGridVacaciones, 1);
  pcPaginas->addTab(tsVacaciones, QStringLiteral("Vacaciones"));

  tsResultados = new QWidget(pcPaginas);
  mmResultados = new QPlainTextEdit(tsResultados);
  mmResultados->setObjectName(QStringLiteral("mmResultados"));
  // The log is written through resultado() and by the heading call in inicia(); the user can
  // select and copy it but not alter it.
  mmResultados->setReadOnly(true);
  auto* lr = new QVBoxLayout(tsResultados);
  lr->addWidget(mmResultados);
  pcPaginas->addTab(tsResultados, QStringLiteral("Resultados"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addWidget(pcPaginas, 1);

  // The second text of each column is the field name it looks for in the rows. It must match a
  // field returned by SentenciaSaldoVacaciones(), as llena() takes the names from the statement.
  cxGridSaldos->setColumns({{QStringLiteral("Antiguedad "), QStringLiteral("Antiguedad"), true, 90, Qt::AlignCenter},
                            {QStringLiteral("Días "), QStringLiteral("Dias"), true, 90, Qt::AlignCenter},
                            {QStringLiteral(" Asignados "), QStringLiteral("Asignados"), true, 90, Qt::AlignCenter},
                            {QStringLiteral(" Disfrutados "), QStringLiteral("Disfrutados"), true, 90, Qt::AlignCenter},
                            {QStringLiteral("Por Disfrutar"), QStringLiteral("PorDisfrutar"), true, 90, Qt::AlignCenter}});
  // The mark and status columns do not belong to the shared employee list. They are put in front
  // of its columns here, and OpenDataEmpleados() passes the same two names when it fills the rows.
  std::vector<GridColumn> empleados{
      {kSel, kSel, true, 40, Qt::AlignCenter, QStringLiteral("cxEditRepositoryCheckBox")}, {kStatus, kStatus, true, 60}};
  for (auto& c : velora::attendance::ColumnasListaEmpleados()) empleados.push_back(std::move(c));
  cxGridEmpleados->setColumns(std::move(empleados));
  // Captions hold accented letters and are read as UTF-8; field names are plain ASCII, for which
  // Latin-1 is enough. An empty editor name leaves the column without a special editor.
  const auto col = [](const char* caption, const char* field, const QString& editor = {}) {
    return GridColumn{QString::fromUtf8(caption), QString::fromLatin1(field), true, 90, {}, editor};
  };
  cxGridVacaciones->setColumns({col("Clave Empleado", "ClaveEmpleado"), col("Nombre ", "Nombre"),
                                col("Fecha ", "FechaIncidencia", QStringLiteral("cxEditRepositoryDate")),
                                col("Correspondientes al Año", "EjercicioVacaciones"), col("Incidencia ", "Incidencia"),
                                col("Clave Incidencia", "ClaveIncidencia"),
                                col("Desc. Corta", "DescripcionIncidenciaCorta"),
                                col("Descripción Incidencia", "DescripcionIncidencia"),
                                col("Descripción Plan", "DescripcionPlan"),
                                col("Clave Departamento", "ClaveDepartamento"),
                                col("Descripción Departamento", "DescripcionDepartamento"),
                                col("Clave Puesto", "ClavePuesto"), col("Descripción Puesto", "DescripcionPuesto"),
                                col("Clave Sucursal", "ClaveSucursal"),
                                col("Descripción Sucursal", "DescripcionSucursal")});

  // The dates are set before the signals are connected, so the handlers that link the four fields
  // do not run yet and dtDel and dtAl need their own value here.
  const QDate hoy = velora::now().date();
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN, dtDel, dtAl}) d->setDate(hoy);
  seAntiguedad->setValue(1);

  connect(btnAplicar, &QToolButton::clicked, this, &TfrmVacaciones::btnAplicarClick);
  connect(btnSuprimir, &QToolButton::clicked, this, &TfrmVacaciones::btnSuprimirClick);
  // Qt has already flipped the box when clicked arrives, so during a run it is flipped back and
  // the marks stay as bloque() is reading them. The signal is clicked and not toggled:
  // setChecked() from code does not emit it, so neither this reversal nor the reset in
  // OpenDataEmpleados() touches the rows.
  connect(chkSel, &QCheckBox::clicked, this, [this] {
    if (ocupado_) chkSel->setChecked(!chkSel->isChecked());
    else velora::attendance::MarcaTodos(*cxGridEmpleados, chkSel->isChecked());
  });
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, [this] {
    if (ocupado_) return;
    // Clears a single-employee restriction before the filter is shown, so it is neither prefilled
    // in the dialog nor applied to the list by an earlier choice.
    filtro.fClaveEmpleado = 0;
    // The lambda keeps its own copy, so what the dialog is prefilled with does not depend on later
    // changes to filtro.
    const velora::employees::EmployeeFilter actual = filtro;
    velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"),
                                  {kOpcion, velora::ui::Via::Form, this, nullptr, nullptr, [actual](QDialog& d) {
                                     if (auto* f = dynamic_cast<velora::employees::EmployeeFilterDialog*>(&d))
                                       f->Prellena(actual);
                                   }});
    // The list is read again whatever the outcome of the dialog, with the filter as it stands at
    // this point. The null test comes first because the main window may be gone.
    if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
  });
  connect(btnRefrescarEmpleados, &QToolButton::clicked, this, [this] {
    if (!ocupado_ && frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
  });
  connect(btnRefrescarVacaciones, &QToolButton::clicked, this,
          [this] { OpenDataVacaciones(dtDel->date(), dtAl->date()); });
  // Keeps the range from running backwards by pushing the end forward: with 10 to 12, a start of
  // 15 gives 15 to 15. The listing page follows the start date.
  connect(dtFechaINI, &velora::ui::DateEdit::dateChanged, this, [this](const QDate& d) {
    if (dtFechaFIN->date() < d) dtFechaFIN->setDate(d);
    dtDel->setDate(d);
  });
  connect(dtFechaFIN, &velora::ui::DateEdit::dateChanged, this, [this](const QDate& d) {
    // An end before the start is pulled up to it. This setDate() may enter the handler again, but
    // then d equals the start, the test fails and the recursion ends.
    if (d < dtFechaINI->date()) dtFechaFIN->setDate(dtFechaINI->date());
    // Reads the field again instead of using d, which still holds the rejected date if the end was
    // just corrected.
    dtAl->setDate(dtFechaFIN->date());
  });
  // The balances are asked for the typed key even if TraeEmpleado() found nobody, so the grid does
  // not go on showing the previous employee's balances beside cleared labels.
  connect(edClaveEmpleado, &QLineEdit::returnPressed, this, [this] {
    TraeEmpleado(edClaveEmpleado->value());
    OpenDataVacacionesPorEmpleado(edClaveEmpleado->value());
  });
  connect(btnSeleccionarEmpleado, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"),
                                  {kOpcion, velora::ui::Via::Form, this, btnSeleccionarEmpleado});
  });
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {kOpcion, velora::ui::Via::Form, this});
  });
  // Tries the connection as the form opens; the result is not tested, so the form is built either
  // way and the readers report their own errors.
  if (frmMainVelora) frmMainVelora->ConnectDB();
}

TfrmVacaciones::~TfrmVacaciones() = default;

void TfrmVacaciones::resultado(const QString& linea) { mmResultados->appendPlainText(linea); }

// Loads one employee into the first page. The labels are emptied before the query, so after a
// failed read or an unknown key lblClaveEmpleado is blank and individual() finds no employee to
// write to.
void TfrmVacaciones::TraeEmpleado(int AClaveEmpleado) {
  for (QLabel* l : {lblNombre, lblClaveEmpleado, lblReferencia, lblRegla, lblFechaDeContratacion}) l->clear();
  std::optional<QSqlRecord> fila;
  try {
    // The values are read below by position, so the order of the Select list matters: 1 is the
    // full name, 2 the reference, 4 the hiring date, 5 and 6 the rule. The outer join keeps an
    // employee whose rule has no master row; the rule's description is then empty.
    fila = velora::employees::PrimeraFila(
        ConexionPrincipal(),
        QStringLiteral("Select E.ClaveEmpleado, E.Nombre || ' ' || E.ApellidoPaterno || ' ' || E.ApellidoMaterno, "
                       "E.Referencia, E.RFC, E.FechaDeContratacion, E.ClaveRegla, R.DescripcionRegla From Empleados E "
                       "Left Outer Join ReglaVacacionalMaestro R On (R.ClaveRegla = E.ClaveRegla) "
                       "Where E.ClaveEmpleado = :ClaveEmpleado"),
        {{QStringLiteral(":ClaveEmpleado"), AClaveEmpleado}});
  } catch (const std::exception& e) {
    velora::ui::showUnhandledError(e);
    return;
  }
  if (!fila) {
    velora::ui::showMessage(QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), this);
    return;
  }
  const QString dos = QStringLiteral("  ");
  lblNombre->setText(dos + fila->value(1).toString());
  // individual() takes the employee from this label, not from the edit box, so a key that was
  // typed but not loaded is not acted on.
  lblClaveEmpleado->setText(dos + QString::number(AClaveEmpleado));
  lblReferencia->setText(dos + fila->value(2).toString());
  edClaveEmpleado->setValue(AClaveEmpleado);
  lblRegla->setText(dos + fila->value(5).toString() + QStringLiteral(" - ") + fila->value(6).toString());
  const QDateTime contratacion = FechaSinZona(fila->value(4).toDateTime());
  lblFechaDeContratacion->setText(contratacion.date().toString(QStringLiteral("dd/MM/yyyy")));
  // Both dates pass through FechaSinZona() so that the seniority is computed from values on the
  // same footing.
  const int anios = velora::attendance::CalculaAntiguedad(contratacion, FechaSinZona(velora::now()));
  // Proposes the year the days will be charged to. The user may change it before applying, and
  // dias() reads the spin box, not the label.
  seAntiguedad->setValue(anios);
  lblAntiguedad->setText(QString::number(anios));
  velora::employees::MuestraFoto(imgFoto, velora::employees::LeeFoto(ConexionPrincipal(), AClaveEmpleado, kOpcion));
}

// Returns true only if at least one balance row was read; false stands for a failed read as well
// as for an employee without rows. Only the failed read goes to the error log.
bool TfrmVacaciones::OpenDataVacacionesPorEmpleado(int AClaveEmpleado) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors stack in Qt, so each set needs its own restore. individual() calls this with
  // its own wait cursor still on, and the guard takes off just the one added here on both return
  // paths.
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  velora::employees::Filas filas;
  QString error;
  if (!velora::employees::LeeSentencia(ConexionPrincipal(), velora::attendance::SentenciaSaldoVacaciones(),
                                       {{QStringLiteral(":ClaveEmpleado"), AClaveEmpleado}}, &filas, &error)) {
    RegistraError(QStringLiteral("Vacaciones por Empleado"), QStringLiteral("Error al leer la tabla"), error);
    // Balances left from another employee would be misleading, so a failed read empties the grid.
    llena(*cxGridSaldos, {});
    return false;
  }
  // Must be taken before llena(), which moves the rows away.
  const bool hay = !filas.filas.empty();
  llena(*cxGridSaldos, std::move(filas));
  return hay;
}

// Lists the vacation days between two dates, both included. The upper limit is the midnight after
// FechaFIN: for 1 to 3 May the bounds are 1 May 00:00 and 4 May 00:00, so a time stamp late on the
// 3rd still lies below it. On a failed read the rows already shown stay.
bool TfrmVacaciones::OpenDataVacaciones(const QDate& FechaINI, const QDate& FechaFIN) {
  velora::employees::Filas filas;
  QString error;
  // Every time stamp of the first day from its midnight, where the days are stored.
  if (!velora::employees::LeeSentencia(ConexionPrincipal(), velora::attendance::SentenciaVacaciones(),
                                       {{QStringLiteral(":Desde"), FechaSinZona(FechaINI, {0, 0})},
                                        {QStringLiteral(":Hasta"), FechaSinZona(FechaFIN.addDays(1), {0, 0})}},
                                       &filas, &error)) {
    RegistraError(QStringLiteral("Vacaciones"), QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  llena(*cxGridVacaciones, std::move(filas));
  return true;
}

// Reads the employee list with the current filter. On failure the old list stays, with its marks
// and statuses.
bool TfrmVacaciones::OpenDataEmpleados() {
  velora::employees::Filas filas;
  QString error;
  if (!velora::attendance::LeeListaEmpleados(ConexionPrincipal(), filtro, &filas, &error)) {
    RegistraError(QStringLiteral("Aplicar Vacaciones"), QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  velora::attendance::LlenaListaEmpleados(*cxGridEmpleados, std::move(filas), {kSel, kStatus});
  // Marking is done in the grid itself, and bloque() later reads these cells to choose the
  // employees.
  cxGridEmpleados->model().setEditable(kSel, true);
  // The rows have just been replaced, so the mark-all box goes back to unchecked; this does not
  // run its clicked handler.
  chkSel->setChecked(false);
  return true;
}

void TfrmVacaciones::btnAplicarClick() { inicia(Accion::Aplicar); }
void TfrmVacaciones::btnSuprimirClick() { inicia(Accion::Suprimir); }

void TfrmVacaciones::inicia(Accion accion) {
  // This test is what stops a second run: btnSuprimir stays enabled during the work, and its
  // clicks end here.
  if (ocupado_) return;
  QCoreApplication::processEvents();
  // Takes over a date still being typed. The start goes first, since its handler may move the end;
  // if either text is not accepted, nothing is logged or written.
  if (!dtFechaINI->commitText() || !dtFechaFIN->commitText()) return;
  velora::employees::EstadoPanel0(QString());
  // Must be cleared for every run, or a problem in an earlier one would bring up the results page
  // again.
  bActivarResultados = false;
  velora::attendance::EncabezadoResultados(mmResultados);
  // The open page decides the scope. From the other two pages neither branch runs, so no day is
  // written or removed.
  if (pcPaginas->currentWidget() == tsPorEmpleado) individual(accion);
  else if (pcPaginas->currentWidget() == tsPorBloque) bloque(accion);
  if (bActivarResultados) pcPaginas->setCurrentWidget(tsResultados);
}

// Applies or removes the range for one employee. record is the row in cxGridEmpleados for a block
// run, or -1 for a single employee, where there is no status cell to fill. A day that fails or is
// rejected does not stop the loop; the following days are still tried.
void TfrmVacaciones::dias(Accion accion, int empleado, int record) {
  using velora::attendance::kClaveVacaciones;
  velora::attendance::IncidenceSlotWriter escritor(ConexionPrincipal(), QStringLiteral("Aplicar Vacaciones"),
                                                   QStringLiteral("Error al actualizar las Vacaciones en la DB"));
  // Differs from the writer above just in the error text, so that each operation reports with its
  // own.
  velora::attendance::IncidenceSlotWriter borrador(ConexionPrincipal(), QStringLiteral("Aplicar Vacaciones"),
                                                   QStringLiteral("Error al actualizar Vacaciones en la DB"));
  const bool enBloque = record >= 0;
  velora::grid::GridModel& m = cxGridEmpleados->model();
  // Does nothing for a single employee. In a block each day overwrites the same cell, so it ends
  // with the status of the last day that set one; the log holds the outcome of every day.
  const auto estado = [&](const char* texto) {
    if (enBloque) m.setValue(record, m.fieldIndex(kStatus), QString::fromLatin1(texto));
  };
  // Read once, so all the days of the range are charged to the same year, and in a block the same
  // year applies to every marked employee whatever their own seniority.
  const int anio = seAntiguedad->value();
  velora::attendance::ValoresIncidencia v;
  v.LoginAplico = LoginUsuario;
  v.PagaEmpresa = velora::attendance::Fijo4::entero(1);
  v.EjercicioVacaciones = anio;
  // Whole days by the calendar: a change of the clocks never moves midnight.
  for (QDate d = dtFechaINI->date(); d <= dtFechaFIN->date(); d = d.addDays(1)) {
    if (accion == Accion::Suprimir) {
      // Just a negative result counts as failure; 0 is reported as a success. The vacation key is
      // passed along with slot "A" to say which incidence is to go.
      const bool ok = borrador.remove(empleado, d, QStringLiteral("A"), kClaveVacaciones) >= 0;
      if (enBloque) {
        resultado((ok ? QStringLiteral("Se suprimió Día de Vacaciones del Empleado: ")
                      : QStringLiteral("Error al suprimir Día de Vacaciones del Empleado: ")) +
                  cola(empleado, d));
        estado(ok ? "Ok" : "Error");
      } else {
        resultado((ok ? QStringLiteral("Se suprimió el Día de Vacaciones del al Empleado: ")
                      : QStringLiteral("Error al suprimir Día de Vacaciones del Empleado: ")) +
                  cola(empleado, d));
        // A single employee has no status cell, so an error brings up the results page instead; in
        // a block the row shows "Error" and the page stays.
        if (!ok) bActivarResultados = true;
      }
      continue;
    }
    // The entitlement is asked inside the day's transaction, after the
    // slot's old row is gone: a day registered again needs no extra day.
    const ResultadoEscritura r =
        escritor.apply(empleado, d, QStringLiteral("A"), kClaveVacaciones, v, [&](const QDateTime&) {
          return velora::attendance::ReglaVacacional(ConexionPrincipal(), empleado, anio);
        });
    switch (r.estado) {
      case ResultadoEscritura::Escrita:
        resultado(QStringLiteral("Se añadió el día de Vacaciones: Empleado: ") + cola(empleado, d));
        estado("Ok");
        break;
      case ResultadoEscritura::Error:
        if (enBloque) {
          resultado(QStringLiteral("No se puede añadir el día de Vacaciones: Empleado: ") + cola(empleado, d));
        } else {
          resultado(QStringLiteral("No se puede añadir el día de Vacaciones: %1 al Empleado: ").arg(kClaveVacaciones) +
                    cola(empleado, d));
          bActivarResultados = true;
        }
        estado("Error");
        break;
      // The rule refused the day, which is not a database error. The status cell is not touched
      // here, so the results page is brought up in both kinds of run to show the reason.
      case ResultadoEscritura::Rechazada:
        resultado(QStringLiteral("No se puede añadir el día de Vacaciones, regla no válida. Empleado: ") +
                  cola(empleado, d));
        if (enBloque) resultado(QString());
        bActivarResultados = true;
        break;
    }
  }
}

void TfrmVacaciones::individual(Accion accion) {
  // Zero stands for nobody loaded. The test comes before ocupado_ and the cursor are set, so there
  // is nothing to undo on this return.
  const int empleado = velora::employees::EnteroDe(lblClaveEmpleado);
  if (empleado == 0) return velora::ui::showMessage(QStringLiteral("Seleccione un Empleado"), this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ocupado_ = true;
  btnAplicar->setEnabled(false);
  // Undoes the three settings on any way out, an exception included; without it a failure would
  // leave the form busy, and closeEvent() would then refuse to close it.
  const auto fin = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    ocupado_ = false;
    btnAplicar->setEnabled(true);
  });
  velora::employees::EstadoPanel0(accion == Accion::Aplicar ? QStringLiteral("Aplicando Vacaciones...")
                                                           : QStringLiteral("Suprimiendo incidencias..."));
  dias(accion, empleado, -1);
  velora::employees::EstadoPanel0(QStringLiteral("Proceso concluido"));
  // Reads the balances again so the days taken and left reflect the run. The guard has not fired
  // yet, so the form still counts as busy here.
  OpenDataVacacionesPorEmpleado(empleado);
}

// Runs dias() for each marked row of the list, then shows the range just handled on the listing
// page.
void TfrmVacaciones::bloque(Accion accion) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ocupado_ = true;
  btnAplicar->setEnabled(false);
  const auto fin = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    ocupado_ = false;
    btnAplicar->setEnabled(true);
  });
  velora::employees::EstadoPanel0(accion == Accion::Aplicar ? QStringLiteral("Aplicando Vacaciones...")
                                                           : QStringLiteral("Suprimiendo Vacaciones..."));
  velora::grid::GridModel& m = cxGridEmpleados->model();
  const int sel = m.fieldIndex(kSel), clave = m.fieldIndex(QStringLiteral("ClaveEmpleado"));
  bool alguno = false;
  // Before a list has been loaded there may be no mark field; sel is then -1, the loop does not
  // start and the run ends with the message that nobody is selected.
  for (int r = 0; sel >= 0 && r < m.count(); ++r) {
    if (!velora::grid::EditorItem::checked(m.value(r, sel))) continue;
    alguno = true;
    // The row index goes along with the key so that dias() can write the status beside the right
    // employee.
    dias(accion, m.value(r, clave).toInt(), r);
    // The status text has just changed, so the widths are fitted after each employee.
    cxGridEmpleados->fitColumnsToContents();
  }
  if (!alguno) {
    velora::employees::EstadoPanel0(QStringLiteral("Proceso concluido. No hay empleados seleccionados"));
    return;
  }
  velora::employees::EstadoPanel0(QStringLiteral("Proceso concluido"));
  // The listing dates may have been changed by hand since the range was set, so they are brought
  // back to match the rows read next.
  dtDel->setDate(dtFechaINI->date());
  dtAl->setDate(dtFechaFIN->date());
  OpenDataVacaciones(dtFechaINI->date(), dtFechaFIN->date());
}

// Closing would delete the form while dias() is still using its grid and log, so a close request
// during a run is dropped and must be repeated afterwards.
void TfrmVacaciones::closeEvent(QCloseEvent* event) {
  if (ocupado_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
