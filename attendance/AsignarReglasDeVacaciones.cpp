/*
 * Builds a window that writes one vacation rule into the ticked rows of an employee list, one
 * employee after another. TraeRegla looks a key up and, if it exists, puts it in lblClaveRegla,
 * and the run reads the rule from that label, not from the edit box. The filter commands open a
 * dialog with this window as its opener and then read the list again with filtro. A run needs a
 * rule in the label and a list that has been read at least once. It lets events through between
 * employees, so ocupado_ turns away reloading, filtering, tick-all, a second run and closing until
 * it ends.
 */
#include "attendance/AsignarReglasDeVacaciones.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/ListaEmpleados.h"
#include "attendance/VacacionesDatos.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/EditRepository.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TopBar.h"

// Becomes null by itself when the window is destroyed, so it has to be tested before use.
QPointer<TfrmAsignarReglasDeVacaciones> frmAsignarReglasDeVacaciones;

namespace {
const QString kOpcion = QStringLiteral("AsignarReglasDeVacaciones");
// One text serves as field name, caption and check box label; the run finds the tick column by it.
const QString kSel = QStringLiteral("Sel");
}  // namespace

TfrmAsignarReglasDeVacaciones::TfrmAsignarReglasDeVacaciones(QWidget* parent) : QWidget(parent) {
  using velora::employees::Boton;
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmAsignarReglasDeVacaciones"));
  setWindowTitle(QStringLiteral("Asignar Reglas de Vacaciones"));
  frmAsignarReglasDeVacaciones = this;

  edClaveRegla = new velora::ui::IntegerEdit(this);
  edClaveRegla->setObjectName(QStringLiteral("edClaveRegla"));
  edClaveRegla->setMaximumWidth(90);
  btnBuscaRegla = Boton(this, "btnBuscaRegla", QStringLiteral("Buscar Reglas de Vacaciones"),
                        QStyle::SP_FileDialogContentsView);
  lblClaveRegla = new QLabel(this);
  lblClaveRegla->setObjectName(QStringLiteral("lblClaveRegla"));
  lblDescripcionRegla = new QLabel(this);
  lblDescripcionRegla->setObjectName(QStringLiteral("lblDescripcionRegla"));
  btnAplicaRegla = Boton(this, "btnAplicaRegla", QStringLiteral("Asignar Regla de Vacaciones"),
                         QStyle::SP_DialogApplyButton, QStringLiteral("Asignar Regla de Vacaciones"));
  auto* arriba = new velora::ui::TopBar(this);
  arriba->addWidget(new QLabel(QStringLiteral("Regla de Vacaciones: "), this));
  arriba->addWidget(edClaveRegla);
  arriba->addCommand(btnBuscaRegla);
  arriba->addWidget(lblClaveRegla);
  arriba->addWidget(lblDescripcionRegla, 1);
  arriba->addCommand(btnAplicaRegla);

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
  cxGridEmpleados = new velora::grid::Grid(this);
  cxGridEmpleados->setObjectName(QStringLiteral("cxGridEmpleados"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(arriba);
  layout->addWidget(barra);
  layout->addWidget(cxGridEmpleados, 1);

  // The window's own tick column goes first, ahead of the columns of the shared employee list.
  std::vector<velora::grid::GridColumn> columnas{
      {kSel, kSel, true, 60, Qt::AlignCenter, QStringLiteral("cxEditRepositoryCheckBox")}};
  for (auto& c : velora::attendance::ColumnasListaEmpleados()) columnas.push_back(std::move(c));
  cxGridEmpleados->setColumns(std::move(columnas));

  // Reads nothing without a main window or a connection. The slots below capture it by copy
  // because this local ends with the constructor.
  const auto recarga = [this] {
    if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataEmpleados();
  };
  connect(btnAplicaRegla, &QToolButton::clicked, this, &TfrmAsignarReglasDeVacaciones::btnAplicaReglaClick);
  // A typed key counts only after Enter; until then the run still uses the rule shown in the
  // label.
  connect(edClaveRegla, &QLineEdit::returnPressed, this, [this] { TraeRegla(edClaveRegla->value()); });
  connect(btnBuscaRegla, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarReglas"),
                                  {kOpcion, velora::ui::Via::Form, this, btnBuscaRegla});
  });
  connect(btnRefrescar, &QToolButton::clicked, this, [this, recarga] {
    if (!ocupado_) recarga();
  });
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, [this, recarga] {
    if (ocupado_) return;
    filtro.AntesDelBuscador();
    velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {kOpcion, velora::ui::Via::Form, this});
    // The list is read again however the dialog ended, since its outcome is not looked at here.
    recarga();
  });
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, [this, recarga] {
    if (ocupado_) return;
    filtro.fClaveEmpleado = 0;
    // The copy is taken after the employee key is set to 0, and the lambda owns it, so later
    // changes to filtro do not reach the values the dialog starts with.
    const velora::employees::EmployeeFilter actual = filtro;
    velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarEmpleados"),
                                  {kOpcion, velora::ui::Via::Form, this, nullptr, nullptr, [actual](QDialog& d) {
                                     if (auto* f = dynamic_cast<velora::employees::EmployeeFilterDialog*>(&d))
                                       f->Prellena(actual);
                                   }});
    recarga();
  });
  // Listens to clicked, not toggled, so the setChecked calls here and in OpenDataEmpleados do not
  // tick or untick rows. During a run the click has already flipped the box, and flipping it again
  // restores it.
  connect(chkSel, &QCheckBox::clicked, this, [this] {
    if (ocupado_) chkSel->setChecked(!chkSel->isChecked());
    else velora::attendance::MarcaTodos(*cxGridEmpleados, chkSel->isChecked());
  });
  if (frmMainVelora) frmMainVelora->ConnectDB();
}

TfrmAsignarReglasDeVacaciones::~TfrmAsignarReglasDeVacaciones() = default;

// The rule shown before stays in force unless the new key is found: a failed read returns with no
// message from here, and an unknown key only shows one.
void TfrmAsignarReglasDeVacaciones::TraeRegla(int ClaveRegla) {
  std::optional<QString> descripcion;
  if (!velora::attendance::LeeDescripcionRegla(ConexionPrincipal(), ClaveRegla, &descripcion)) return;
  if (!descripcion) {
    velora::ui::messageBox(QStringLiteral("La Regla de Vacaciones no ha sido registrada"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // Kept as a bare number because btnAplicaReglaClick reads it back as an integer.
  lblClaveRegla->setText(QString::number(ClaveRegla));
  edClaveRegla->setValue(ClaveRegla);
  lblDescripcionRegla->setText(QStringLiteral("  ") + *descripcion);
}

// On failure the rows, the ticks and abierta_ stay as they were, so a list read earlier can still
// be used.
bool TfrmAsignarReglasDeVacaciones::OpenDataEmpleados() {
  velora::employees::Filas filas;
  QString error;
  if (!velora::attendance::LeeListaEmpleados(ConexionPrincipal(), filtro, &filas, &error)) {
    RegistraError(QStringLiteral("Asignar Reglas de Vacaciones"), QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  velora::attendance::LlenaListaEmpleados(*cxGridEmpleados, std::move(filas), {kSel});
  cxGridEmpleados->model().setEditable(kSel, true);
  chkSel->setChecked(false);
  abierta_ = true;
  return true;
}

void TfrmAsignarReglasDeVacaciones::btnAplicaReglaClick() {
  if (ocupado_) return;
  // An empty label gives 0, which stands for no rule chosen.
  const int regla = velora::employees::EnteroDe(lblClaveRegla);
  if (regla == 0) {
    velora::ui::showMessage(QStringLiteral("Seleccione una Regla de Vacaciones"), this);
    return;
  }
  if (!abierta_) return;
  ocupado_ = true;
  btnAplicaRegla->setEnabled(false);
  // Runs on every way out of the function, so the window cannot stay locked.
  const auto fin = qScopeGuard([this] {
    ocupado_ = false;
    btnAplicaRegla->setEnabled(true);
  });
  const velora::grid::GridModel& m = cxGridEmpleados->model();
  const int sel = m.fieldIndex(kSel), clave = m.fieldIndex(QStringLiteral("ClaveEmpleado"));
  int fallidos = 0;
  // Each employee is written by a separate call and a failure does not stop the rest. With 5 rows,
  // 1 and 3 ticked, AsignaRegla is called twice; if the first call fails, fallidos is 1 and the
  // second employee is still tried.
  for (int r = 0; r < m.count(); ++r) {
    if (!velora::grid::EditorItem::checked(m.value(r, sel))) continue;
    velora::employees::EstadoPanel0(QStringLiteral("Aplicando Regla al registro: %1 de %2").arg(r).arg(m.count()));
    // Lets the status text repaint, but also delivers clicks and close requests, which is why the
    // other commands test ocupado_.
    QCoreApplication::processEvents();
    if (!velora::attendance::AsignaRegla(ConexionPrincipal(), m.value(r, clave).toInt(), regla)) ++fallidos;
  }
  velora::employees::EstadoPanel0(QStringLiteral("Fin del Proceso"));
  if (fallidos > 0)
    velora::ui::messageBox(QStringLiteral("Error al actualizar %1 registro(s), consulte la bitácora").arg(fallidos),
                           QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                           this);
}

void TfrmAsignarReglasDeVacaciones::closeEvent(QCloseEvent* event) {
  // An accepted close leads to deletion (WA_DeleteOnClose) while the run is still reading this
  // window's grid.
  if (ocupado_) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
