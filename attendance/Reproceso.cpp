/*
 * Lets the user pick employees and a date range and rebuilds their attendance through
 * velora::attendance::Reproceso, all on the GUI thread. The filter and refresh buttons reload the
 * employee grid, and its ticks decide who is reprocessed. btnReprocesarClick first completes what
 * earlier runs left pending and then walks the grid row by row. Because it pumps events on the
 * way, ocupado_ turns the other handlers away during a run, and bCancelar carries a Cancel click
 * into the loop.
 */
#include "attendance/Reproceso.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/ListaEmpleados.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/grid/EditRepository.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

// A QPointer, so it goes back to null by itself when the window is deleted on close.
QPointer<TfrmReproceso> frmReproceso;

namespace {
using velora::attendance::Reproceso;
const QString kOpcion = QStringLiteral("Reproceso");
// Used as field name, column title and text of chkSel; the run finds the tick column by this same
// string.
const QString kSel = QStringLiteral("Sel");
}  // namespace

// mensajes_ and estado_ start on null because their widgets don't exist yet; they are assigned
// again further down, once mmMensajes and lblEstadoMotor have been created.
TfrmReproceso::TfrmReproceso(QWidget* parent, PunchEngine& engine)
    : QWidget(parent), engine_(engine), mensajes_(nullptr), estado_(nullptr) {
  using velora::employees::Boton;
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmReproceso"));
  setWindowTitle(QStringLiteral("Reproceso"));
  frmReproceso = this;

  auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
  dtFechaINI = new velora::ui::DateEdit(periodo);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(periodo);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  btnReprocesar = new QPushButton(QStringLiteral("Reprocesar"), periodo);
  btnReprocesar->setObjectName(QStringLiteral("btnReprocesar"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), periodo);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  auto* lp = new QHBoxLayout(periodo);
  lp->addWidget(new QLabel(QStringLiteral("Del"), periodo));
  lp->addWidget(dtFechaINI);
  lp->addWidget(new QLabel(QStringLiteral("al"), periodo));
  lp->addWidget(dtFechaFIN);
  lp->addWidget(btnReprocesar);
  lp->addWidget(btnCancelar);
  lp->addStretch(1);

  btnFiltrarUbicacion = Boton(this, "btnFiltrarUbicacion", QStringLiteral("Filtrar por ubicación"),
                              QStyle::SP_FileDialogContentsView);
  btnFiltrarEmpleado = Boton(this, "btnFiltrarEmpleado", QStringLiteral("Filtrar por Empleado"),
                             QStyle::SP_FileDialogInfoView);
  btnRefrescar = Boton(this, "btnRefrescar", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  chkSel = new QCheckBox(kSel, this);
  chkSel->setObjectName(QStringLiteral("chkSel"));
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnFiltrarUbicacion);
  barra->addCommand(btnFiltrarEmpleado);
  barra->addCommand(btnRefrescar);
  barra->addWidget(chkSel);

  pcPaginas = new QTabWidget(this);
  pcPaginas->setObjectName(QStringLiteral("pcPaginas"));
  cxGridEmpleados = new velora::grid::Grid(pcPaginas);
  cxGridEmpleados->setObjectName(QStringLiteral("cxGridEmpleados"));
  pcPaginas->addTab(cxGridEmpleados, QStringLiteral("Empleados"));
  mmMensajes = new QPlainTextEdit(pcPaginas);
  mmMensajes->setObjectName(QStringLiteral("mmMensajes"));
  mmMensajes->setReadOnly(true);
  pcPaginas->addTab(mmMensajes, QStringLiteral("Mensajes"));

  pbEmpleados = new QProgressBar(this);
  pbEmpleados->setObjectName(QStringLiteral("pbEmpleados"));
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  pbChecadas = new QProgressBar(this);
  pbChecadas->setObjectName(QStringLiteral("pbChecadas"));
  lblEstadoMotor = new QLabel(this);
  lblEstadoMotor->setObjectName(QStringLiteral("lblEstadoMotor"));
  lblEstadoMotor->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(periodo);
  layout->addWidget(barra);
  layout->addWidget(pcPaginas, 1);
  layout->addWidget(pbEmpleados);
  layout->addWidget(lblStatus);
  layout->addWidget(pbChecadas);

  // The tick column goes in front of the shared employee columns. It becomes editable in
  // OpenDataEmpleados, after the rows are loaded.
  std::vector<velora::grid::GridColumn> columnas{
      {kSel, kSel, true, 60, Qt::AlignCenter, QStringLiteral("cxEditRepositoryCheckBox")}};
  for (auto& c : velora::attendance::ColumnasListaEmpleados()) columnas.push_back(std::move(c));
  cxGridEmpleados->setColumns(std::move(columnas));

  mensajes_ = PlainTextEditMessages(mmMensajes);
  estado_ = LabelStatus(lblEstadoMotor);
  const QDate hoy = velora::now().date();
  dtFechaINI->setDate(hoy);
  dtFechaFIN->setDate(hoy);

  connect(btnReprocesar, &QPushButton::clicked, this, &TfrmReproceso::btnReprocesarClick);
  // Cancel only raises the flag; the run looks at it between two employees.
  connect(btnCancelar, &QPushButton::clicked, this, [this] { bCancelar = true; });
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, &TfrmReproceso::btnFiltrarUbicacionClick);
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, &TfrmReproceso::btnFiltrarEmpleadoClick);
  connect(btnRefrescar, &QToolButton::clicked, this, &TfrmReproceso::btnRefrescarClick);
  connect(chkSel, &QCheckBox::clicked, this, &TfrmReproceso::chkSelClick);

  // Markers left by a run that stopped: the next run completes them.
  std::vector<velora::attendance::ReprocesoPendiente> pendientes;
  // Pendientes queries through this connection, so it has to be set first. If the read fails the
  // label stays as it is, and Pendientes has already logged the error.
  contexto_.Conexion = ConexionPrincipal();
  if (Reproceso(contexto_, engine_).Pendientes(&pendientes) && !pendientes.empty())
    lblStatus->setText(QStringLiteral("Hay reprocesos incompletos; se completarán al reprocesar"));
}

TfrmReproceso::~TfrmReproceso() = default;

// Loads the employees that match filtro. When the read fails the grid is emptied, so a run can't
// start on rows that belong to an earlier filter.
bool TfrmReproceso::OpenDataEmpleados() {
  velora::employees::Filas filas;
  QString error;
  if (!velora::attendance::LeeListaEmpleados(ConexionPrincipal(), filtro, &filas, &error)) {
    RegistraError(QStringLiteral("Reproceso Empleados"), QStringLiteral("Error al leer la tabla"), error);
    velora::attendance::LlenaListaEmpleados(*cxGridEmpleados, {}, {kSel});
    return false;
  }
  velora::attendance::LlenaListaEmpleados(*cxGridEmpleados, std::move(filas), {kSel});
  cxGridEmpleados->model().setEditable(kSel, true);
  // Without this the box would go on showing the choice made for the previous list.
  chkSel->setChecked(false);
  return true;
}

void TfrmReproceso::btnFiltrarUbicacionClick() {
  if (ocupado_) return;
  // Cleared before the copy below is taken, so the location dialog is prefilled without a single
  // employee's key.
  filtro.fClaveEmpleado = 0;
  const velora::employees::EmployeeFilter actual = filtro;
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"),
                                {kOpcion, velora::ui::Via::Form, this, nullptr, nullptr, [actual](QDialog& d) {
                                   if (auto* f = dynamic_cast<velora::employees::EmployeeFilterDialog*>(&d))
                                     f->Prellena(actual);
                                 }});
  btnRefrescarClick();
}

void TfrmReproceso::btnFiltrarEmpleadoClick() {
  if (ocupado_) return;
  filtro.AntesDelBuscador();
  velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {kOpcion, velora::ui::Via::Form, this});
  btnRefrescarClick();
}

// Reads only with a main window present and a database connection established; otherwise the grid
// keeps its rows. Both filter buttons end here, whatever the outcome of their dialog.
void TfrmReproceso::btnRefrescarClick() {
  if (ocupado_) return;
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
}

void TfrmReproceso::chkSelClick() {
  // The click has already toggled the box when this slot runs, so it is toggled back. setChecked
  // doesn't emit clicked, hence no recursion.
  if (ocupado_) {
    chkSel->setChecked(!chkSel->isChecked());
    return;
  }
  velora::attendance::MarcaTodos(*cxGridEmpleados, chkSel->isChecked());
}

// Keeps ocupado_ and the enabled state of the controls in step. btnCancelar is left out of the
// list because it must stay usable while a run is going on.
void TfrmReproceso::habilita(bool libre) {
  ocupado_ = !libre;
  for (QWidget* w : {static_cast<QWidget*>(btnReprocesar), static_cast<QWidget*>(btnFiltrarUbicacion),
                     static_cast<QWidget*>(btnFiltrarEmpleado), static_cast<QWidget*>(btnRefrescar),
                     static_cast<QWidget*>(chkSel), static_cast<QWidget*>(dtFechaINI),
                     static_cast<QWidget*>(dtFechaFIN)})
    w->setEnabled(libre);
}

void TfrmReproceso::btnReprocesarClick() {
  if (ocupado_) return;
  // Takes over text still being typed in the date boxes; if either refuses its text, the run
  // doesn't start.
  if (!dtFechaINI->commitText() || !dtFechaFIN->commitText()) return;
  const velora::attendance::RangoReproceso rango =
      velora::attendance::RangoDeFechas(dtFechaINI->date(), dtFechaFIN->date());
  if (cxGridEmpleados->model().count() == 0) {
    velora::ui::messageBox(QStringLiteral("No hay usuarios Seleccionados"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // The warning is due because the day rows of the typed range are deleted and built again from
  // the punches, so schedule edits kept in them are gone. "No" is the default button.
  const QString pregunta = QStringLiteral(
      "¡ Los cambios hechos al horario en \"Control de Asistencia\" o en \"Tarjeta de Asistencia\" se perderán ! "
      "¿Desea continuar?");
  if (velora::ui::messageBox(pregunta, QStringLiteral("Velora"), velora::ui::Icon::Question,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this) != QMessageBox::Yes)
    return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  habilita(false);
  // Restores the cursor and the controls on every way out from here, including the early return of
  // a stopped run.
  const auto fin = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    habilita(true);
  });
  // Lets the wait cursor and the disabled controls show before the work begins. bCancelar is
  // cleared after this, so a Cancel click from before the run has no effect on it.
  QCoreApplication::processEvents();
  bCancelar = false;
  contexto_.Conexion = ConexionPrincipal();
  contexto_.Mensajes = &mensajes_;
  contexto_.Estado = &estado_;
  Reproceso reproceso(contexto_, engine_);
  reproceso.trasPaso = trasPaso;
  // Called during the replay of one employee, with i counting from 1 to n. Pumping events here
  // keeps the window painted and lets a Cancel click arrive, though the employee in progress is
  // still finished.
  reproceso.avanceChecada = [this](int clave, int i, int n, const QDateTime& checada) {
    pbChecadas->setMaximum(n);
    pbChecadas->setValue(i);
    lblStatus->setText(QStringLiteral("Empleado: %1 Fecha: ").arg(clave) +
                       velora::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), checada));
    QCoreApplication::processEvents();
  };

  // What an earlier run left half done comes first; an employee whose
  // completion fails is not touched again now.
  std::vector<int> fallidos;
  int fallas = 0;
  // False means that the markers couldn't be read, which counts as one failure and leaves fallidos
  // empty. With a readable list each employee left incomplete counts once: two of them plus one
  // failure in the loop below are reported as 3.
  if (!reproceso.CompletaPendientes(&fallidos)) ++fallas;
  fallas += int(fallidos.size());

  const std::vector<int> marcados = velora::attendance::Marcados(*cxGridEmpleados);
  const int filas = cxGridEmpleados->model().count();
  // The bar counts grid rows, ticked or not: with 5 rows and 2 ticks it still moves in 5 steps.
  pbEmpleados->setMaximum(filas);
  pbEmpleados->setValue(0);
  const velora::grid::GridModel& m = cxGridEmpleados->model();
  const int sel = m.fieldIndex(kSel), claveCampo = m.fieldIndex(QStringLiteral("ClaveEmpleado"));
  bool cancelado = false;
  for (int r = 0; r < filas; ++r) {
    pbEmpleados->setValue(r + 1);
    QCoreApplication::processEvents();
    if (bCancelar) {
      velora::employees::EstadoPanel0(QStringLiteral("¡ Proceso cancelado por el usuario !"));
      cancelado = true;
      break;
    }
    if (!velora::grid::EditorItem::checked(m.value(r, sel))) continue;
    const int clave = m.value(r, claveCampo).toInt();
    // Starting this employee afresh would replace his journal rows with what Checadas holds now,
    // and punches that exist only in the journal would be lost.
    if (std::find(fallidos.begin(), fallidos.end(), clave) != fallidos.end()) continue;
    const Reproceso::Resultado resultado = reproceso.Empleado(clave, rango);
    // A stop leaves without "Fin" and without the failure message.
    if (resultado == Reproceso::Resultado::Detenido) return;
    // An employee without punches in the range (SinChecadas) is not a failure.
    if (resultado == Reproceso::Resultado::Fallo) ++fallas;
  }
  if (!cancelado) lblStatus->setText(QStringLiteral("Fin"));
  // Failed completions and employees are told even when the run was cancelled.
  if (fallas > 0)
    velora::ui::messageBox(
        QStringLiteral("El reproceso de %1 empleado(s) no se completó, consulte la bitácora").arg(fallas),
        QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
}

// The run pumps events, so a close request can arrive in the middle of it. Accepting it would
// delete the window, through WA_DeleteOnClose, while btnReprocesarClick is still using its
// members.
void TfrmReproceso::closeEvent(QCloseEvent* event) {
  if (ocupado_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
