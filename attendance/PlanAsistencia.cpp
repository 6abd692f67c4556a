/*
 * Edits an attendance plan: a list of dated work days held in cds, of which the lower grid shows a
 * copy. The user sets a day range and a source, either a shift or a calendar; the add and remove
 * buttons then change cds through the att functions, number it again and rebuild the grid. Loading
 * fills cds, the texts and the calendar slots from the database, and saving sends them back under
 * the key that claveActual gives. A change tracker is consulted before another plan is loaded or a
 * new one begun.
 */
#include "attendance/PlanAsistencia.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "attendance/ScheduleData.h"
#include "attendance/SchedulePickLists.h"
#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/Controles.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextBox.h"
#include "platform/widgets/TopBar.h"
#include "platform/widgets/UnsavedChanges.h"

QPointer<TfraPlanAsistencia> fraPlanAsistencia;

namespace {

namespace att = velora::attendance;
using att::PlanRow;
using velora::employees::EstadoPanel0;
using velora::employees::Informa;
using velora::ui::Via;

const QString kTituloExporta = QStringLiteral("Velora Calendario de Asistencia");

// Field order of the plan grid's model. valoresDe fills the rows by position, so a field added,
// dropped or moved here needs the same change there, or columns would show their neighbours'
// values.
const QStringList& camposPlan() {
  static const QStringList c{QStringLiteral("ID"),
                             QStringLiteral("Tipo"),
                             QStringLiteral("Entrada"),
                             QStringLiteral("Salida"),
                             QStringLiteral("EntradaComida"),
                             QStringLiteral("SalidaComida"),
                             QStringLiteral("Tolerancia"),
                             QStringLiteral("ClaveHorario"),
                             QStringLiteral("DescripcionHorario"),
                             QStringLiteral("ClaveCalendario"),
                             QStringLiteral("DescripcionCalendario"),
                             QStringLiteral("EntradaAntes"),
                             QStringLiteral("EntradaDespues"),
                             QStringLiteral("SalidaAntes"),
                             QStringLiteral("SalidaDespues"),
                             QStringLiteral("Year"),
                             QStringLiteral("Mes")};
  return c;
}

// The 17 values stand in the order of camposPlan.
QVariantList valoresDe(const PlanRow& r) {
  return {r.ID,           r.Tipo,           r.Entrada,           r.Salida,          r.EntradaComida,
          r.SalidaComida, r.Tolerancia,     r.ClaveHorario,      r.DescripcionHorario, r.ClaveCalendario,
          r.DescripcionCalendario, r.EntradaAntes, r.EntradaDespues, r.SalidaAntes, r.SalidaDespues,
          r.Year,         r.Mes};
}

velora::ui::DateEdit* fecha(QWidget* parent, const char* name) {
  auto* d = new velora::ui::DateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  return d;
}

// The range goes before the value because QSpinBox clips to the range in force, by default 0 to
// 99: setting 120 first would leave edDias at 99.
QSpinBox* numero(QWidget* parent, const char* name, int minimo, int maximo, int valor) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setRange(minimo, maximo);
  e->setValue(valor);
  return e;
}


constexpr int kSlots = 20;

}  // namespace

// The calendar group's slot table as the calendar pick list fills it: its
// current row is the grid's focused one.
class TfraPlanAsistencia::Slots : public velora::employees::CurrentRowList {
 public:
  explicit Slots(velora::grid::Grid& grid) : grid_(grid) {}
  // Writes the named fields into the focused slot and leaves its other fields as they are. With no
  // focused row the pick is dropped, since there is no slot to take it.
  void PostCurrentRow(const Fields& fields) override {
    const int r = grid_.focusedRecord();
    if (r < 0) return;
    for (const auto& [campo, valor] : fields) grid_.model().setValue(r, grid_.model().fieldIndex(campo), valor);
  }

 private:
  velora::grid::Grid& grid_;
};

TfraPlanAsistencia::TfraPlanAsistencia(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraPlanAsistencia"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Plan de Asistencia"));
  fraPlanAsistencia = this;
  using velora::employees::Boton;

  pcPlan = new QTabWidget(this);
  pcPlan->setObjectName(QStringLiteral("pcPlan"));
  auto* plan = new QWidget(pcPlan);
  plan->setObjectName(QStringLiteral("tsPlan"));
  btnAgregar = Boton(plan, "btnAgregar", QString::fromUtf8("Añade los días seleccionados"), QStyle::SP_ArrowForward);
  btnRemover = Boton(plan, "btnRemover", QString::fromUtf8("Suprime los días seleccionados"), QStyle::SP_DialogDiscardButton);
  lblFuente = new QLabel(plan);
  lblFuente->setObjectName(QStringLiteral("lblFuente"));
  lblFuente->setMinimumWidth(200);
  lblFuente->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  btnNuevo = Boton(plan, "btnNuevo", QStringLiteral("Nuevo"), QStyle::SP_FileDialogNewFolder);
  btnGuardar = Boton(plan, "btnGuardar", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton);
  btnSuprimir = Boton(plan, "btnSuprimir", QStringLiteral("Suprimir"), QStyle::SP_TrashIcon);
  barra = new velora::ui::TopBar(plan);
  barra->addCommand(btnAgregar);
  barra->addCommand(btnRemover);
  barra->addSeparator();
  barra->addWidget(lblFuente, 1);
  barra->addSeparator();
  for (QToolButton* b : {btnNuevo, btnGuardar, btnSuprimir}) barra->addCommand(b);

  edClave = new velora::ui::IntegerEdit(plan);
  edClave->setObjectName(QStringLiteral("edClave"));
  edClave->setFixedWidth(70);
  lblClave = new QLabel(plan);
  lblClave->setObjectName(QStringLiteral("lblClave"));
  lblClave->setMinimumWidth(40);
  edDescripcion = new velora::ui::TextBox(QStringLiteral("PlanAsistenciaMaestro"), QStringLiteral("DescripcionPlan"), plan);
  edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
  edDescripcion->setMaxLength(100);
  btnBuscarPlan = Boton(plan, "btnBuscarPlan", QStringLiteral("Seleccionar Plan"), QStyle::SP_ArrowDown);
  btnCalendario = Boton(plan, "btnCalendario", QStringLiteral("Seleccionar Calendario"), QStyle::SP_ArrowDown);
  btnHorario = Boton(plan, "btnHorario", QStringLiteral("Seleccionar Horario"), QStyle::SP_ArrowDown);
  cbAplicarA = velora::employees::Lista(plan, "cbAplicarA",
                                        {QStringLiteral("Todo"), QStringLiteral("Lunes"), QStringLiteral("Martes"),
                                         QStringLiteral("Miercoles"), QStringLiteral("Jueves"),
                                         QStringLiteral("Viernes"), QStringLiteral("Sabado"),
                                         QStringLiteral("Domingo")});
  chkGenerar = new QCheckBox(QStringLiteral("Generar"), plan);
  chkGenerar->setObjectName(QStringLiteral("chkGenerar"));
  edDias = numero(plan, "edDias", 1, 140, 120);
  dtDesde = fecha(plan, "dtDesde");
  dtDe = fecha(plan, "dtDe");
  dtA = fecha(plan, "dtA");
  edDia = numero(plan, "edDia", 1, 140, 1);

  auto* filaClave = new QHBoxLayout;
  filaClave->addWidget(new QLabel(QStringLiteral("Clave: "), plan));
  filaClave->addWidget(edClave);
  filaClave->addWidget(lblClave);
  filaClave->addWidget(new QLabel(QStringLiteral("Descripción: "), plan));
  filaClave->addWidget(edDescripcion, 1);
  filaClave->addWidget(btnBuscarPlan);
  auto* filaFuente = new QHBoxLayout;
  filaFuente->addWidget(new QLabel(QStringLiteral("Basado en un Calendario  "), plan));
  filaFuente->addWidget(btnCalendario);
  filaFuente->addSpacing(12);
  filaFuente->addWidget(new QLabel(QStringLiteral("Basado en Horario  "), plan));
  filaFuente->addWidget(btnHorario);
  filaFuente->addSpacing(12);
  filaFuente->addWidget(new QLabel(QStringLiteral("Aplicar a: "), plan));
  filaFuente->addWidget(cbAplicarA);
  filaFuente->addStretch(1);
  auto* filaRango = new QHBoxLayout;
  filaRango->addWidget(chkGenerar);
  filaRango->addWidget(edDias);
  filaRango->addWidget(new QLabel(QString::fromUtf8("días a partir de"), plan));
  filaRango->addWidget(dtDesde);
  filaRango->addSpacing(12);
  filaRango->addWidget(new QLabel(QStringLiteral("De"), plan));
  filaRango->addWidget(dtDe);
  filaRango->addWidget(new QLabel(QStringLiteral("a"), plan));
  filaRango->addWidget(dtA);
  filaRango->addSpacing(12);
  filaRango->addWidget(new QLabel(QString::fromUtf8("Día"), plan));
  filaRango->addWidget(edDia);
  filaRango->addStretch(1);
  auto* planLayout = new QVBoxLayout(plan);
  planLayout->setContentsMargins(4, 2, 4, 2);
  planLayout->setSpacing(2);
  planLayout->addWidget(barra);
  planLayout->addLayout(filaClave);
  planLayout->addLayout(filaFuente);
  planLayout->addLayout(filaRango);
  pcPlan->addTab(plan, QStringLiteral("Plan"));

  auto* deteccion = new QWidget(pcPlan);
  deteccion->setObjectName(QStringLiteral("tsDeteccion"));
  chkDeteccion = new QCheckBox(
      QString::fromUtf8("Activar la Detección Automática de Calendarios (el primer calendario será el calendario base, "
                        "se tomará el lunes como día 1)"),
      deteccion);
  chkDeteccion->setObjectName(QStringLiteral("chkDeteccion"));
  cxGridCalendarios = new velora::grid::Grid(deteccion);
  cxGridCalendarios->setObjectName(QStringLiteral("cxGridCalendarios"));
  // Positions 2 and 3, key and description, are used by number where slots are cleared, counted,
  // loaded and saved, so a new field belongs at the end.
  cxGridCalendarios->model().setFields({QStringLiteral("ID"), QStringLiteral("SelectCalendario"),
                                        QStringLiteral("ClaveCalendario"), QStringLiteral("DescripcionCalendario")});
  {
    using velora::grid::GridColumn;
    GridColumn boton{QStringLiteral("Sel. Calendario"), QStringLiteral("SelectCalendario")};
    boton.editor = QStringLiteral("cxEditRepositoryButton");
    boton.width = 90;
    GridColumn clave{QStringLiteral("Clave"), QStringLiteral("ClaveCalendario")};
    GridColumn descripcion{QStringLiteral("Descripción"), QStringLiteral("DescripcionCalendario")};
    descripcion.width = 320;
    GridColumn id{QStringLiteral("ID"), QStringLiteral("ID")};
    id.visible = false;
    cxGridCalendarios->setColumns({boton, clave, descripcion, id});
  }
  mnuSuprimirCalendario = cxGridCalendarios->rowMenu()->addAction(QStringLiteral("Suprimir"));
  mnuSuprimirCalendario->setObjectName(QStringLiteral("mnuSuprimirCalendario"));
  auto* deteccionLayout = new QVBoxLayout(deteccion);
  deteccionLayout->setContentsMargins(4, 2, 4, 2);
  deteccionLayout->addWidget(chkDeteccion);
  deteccionLayout->addWidget(cxGridCalendarios, 1);
  pcPlan->addTab(deteccion, QString::fromUtf8("Detección Automática de Calendarios"));
  // The pages take the height of page "Plan"; the slot grid scrolls in it,
  // and the plan grid below gets the rest of the window.
  pcPlan->setFixedHeight(pcPlan->tabBar()->sizeHint().height() + plan->sizeHint().height() + 6);

  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  // Cells are read-only because saving takes cds, not the grid: a value typed into a cell would
  // not be saved and would vanish at the next MuestraPlan.
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cxGrid->model().setFields(camposPlan());
  {
    using velora::grid::GridColumn;
    const auto col = [](const char* caption, const char* field, const char* editor = "") {
      GridColumn c{QString::fromUtf8(caption), QString::fromLatin1(field)};
      c.editor = QString::fromLatin1(editor);
      return c;
    };
    GridColumn anio = col("Año", "Year");
    anio.groupIndex = 0;
    GridColumn mes = col("Mes", "Mes", "cxEditRepositoryMes");
    mes.groupIndex = 1;
    GridColumn fechaCorta = col("Fecha", "Entrada");
    // Several columns read the one Entrada timestamp and show different parts of it: 2024-03-05
    // 08:00 appears as 05/03/24 here, as a time under Entrada and as a month name in the last
    // column.
    fechaCorta.displayText = [](const QVariant& v) { return v.toDateTime().date().toString(QStringLiteral("dd/MM/yy")); };
    GridColumn mesCorto = col("Mes", "Entrada");
    mesCorto.displayText = [](const QVariant& v) { return velora::ShortMonthName(v.toDateTime().date().month()); };
    cxGrid->setColumns({anio, mes, col("Tipo", "Tipo"), col("Día", "Entrada", "cxEditRepositoryDateDay"), fechaCorta,
                        col("Entrada", "Entrada", "cxEditRepositoryTime"), col("Salida", "Salida", "cxEditRepositoryTime"),
                        col("Entrada Comida", "EntradaComida", "cxEditRepositoryTime"),
                        col("Salida Comida", "SalidaComida", "cxEditRepositoryTime"), col("Tolerancia", "Tolerancia"),
                        col("Clave Horario", "ClaveHorario"), col("Descripción Horario", "DescripcionHorario"),
                        col("Clave Calendario", "ClaveCalendario"),
                        col("Descripción Calendario", "DescripcionCalendario"), col("EA", "EntradaAntes"),
                        col("ED", "EntradaDespues"), col("SA", "SalidaAntes"), col("SD", "SalidaDespues"),
                        col("ID", "ID"), mesCorto});
    cxGrid->fitColumnsToContents();
  }
  btnExcel = Boton(this, "btnExcel", QStringLiteral("Exporta Excel"), QStyle::SP_FileDialogDetailedView,
                   QStringLiteral("Excel"));
  btnXML = Boton(this, "btnXML", QStringLiteral("Exporta XLM"), QStyle::SP_FileDialogContentsView, QStringLiteral("XML"));
  btnTXT = Boton(this, "btnTXT", QStringLiteral("Exporta TXT"), QStyle::SP_FileIcon, QStringLiteral("TXT"));
  btnHTML = Boton(this, "btnHTML", QStringLiteral("Exporta HTML"), QStyle::SP_DirLinkIcon, QStringLiteral("HTML"));
  auto* exporta = new QHBoxLayout;
  for (QToolButton* b : {btnExcel, btnXML, btnTXT, btnHTML}) exporta->addWidget(b);
  exporta->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(pcPlan);
  layout->addWidget(cxGrid, 1);
  layout->addLayout(exporta);

  slots_ = std::make_unique<Slots>(*cxGridCalendarios);

  connect(btnAgregar, &QToolButton::clicked, this, &TfraPlanAsistencia::btnAgregarClick);
  connect(btnRemover, &QToolButton::clicked, this, &TfraPlanAsistencia::btnRemoverClick);
  connect(btnNuevo, &QToolButton::clicked, this, &TfraPlanAsistencia::btnNuevoClick);
  connect(btnGuardar, &QToolButton::clicked, this, &TfraPlanAsistencia::btnGuardarClick);
  connect(btnSuprimir, &QToolButton::clicked, this, &TfraPlanAsistencia::btnSuprimirClick);
  connect(btnBuscarPlan, &QToolButton::clicked, this, &TfraPlanAsistencia::btnBuscarPlanClick);
  connect(btnCalendario, &QToolButton::clicked, this, &TfraPlanAsistencia::btnCalendarioClick);
  connect(btnHorario, &QToolButton::clicked, this, &TfraPlanAsistencia::btnHorarioClick);
  connect(chkDeteccion, &QCheckBox::toggled, this, &TfraPlanAsistencia::chkDeteccionClick);
  connect(mnuSuprimirCalendario, &QAction::triggered, this, &TfraPlanAsistencia::mnuSuprimirCalendarioClick);
  connect(cxGridCalendarios, &velora::grid::Grid::editorButtonClicked, this,
          [this](int record, int) { SelectCalendarioClick(record); });
  connect(edClave, &QLineEdit::returnPressed, this, [this] { TraePlan(edClave->value()); });
  connect(btnExcel, &QToolButton::clicked, this, [this] { ExportaExcel(*cxGrid, kTituloExporta); });
  connect(btnXML, &QToolButton::clicked, this, [this] { ExportaXML(*cxGrid, kTituloExporta); });
  connect(btnTXT, &QToolButton::clicked, this, [this] { ExportaTXT(*cxGrid, kTituloExporta); });
  connect(btnHTML, &QToolButton::clicked, this, [this] { ExportaHTML(*cxGrid, kTituloExporta); });

  edClave->setValue(0);
  lblClave->clear();
  edDescripcion->clear();
  lblFuente->clear();
  {
    QScopedValueRollback<bool> editando(bEditing, true);
    if (frmMainVelora && frmMainVelora->ConnectDB()) velora::ui::applyColumnLengths(this, ConexionPrincipal());
  }
  lClaveHorario = lClaveCalendario = 0;
  bHorario = bCalendario = false;
  CreaColumnas();
  CreaColumnasCalendarios();
  const QDate hoy = velora::now().date();
  for (velora::ui::DateEdit* d : {dtDesde, dtDe, dtA}) d->setDate(hoy);
  edDias->setValue(120);
  pcPlan->setCurrentIndex(0);
  // Created after the fields have their first values, so that filling them is not taken for an
  // edit. The callback for saving is the button's own click handler, so its checks apply there
  // too.
  cambios = new velora::ui::UnsavedChanges(this, [this] { btnGuardarClick(); });
  // Watched are the parts that aGuardar collects: description, detection, plan rows and slots. The
  // range, the source and the weekday serve to add or remove days and are not saved, so they are
  // left out.
  for (QWidget* w : {static_cast<QWidget*>(edDescripcion), static_cast<QWidget*>(chkDeteccion)}) cambios->watch(w);
  cambios->watch(&cxGrid->model());
  cambios->watch(&cxGridCalendarios->model());
  cambios->markSaved();
}

// Slots is defined in this file alone, so the code that deletes slots_ has to be generated here,
// where the type is complete.
TfraPlanAsistencia::~TfraPlanAsistencia() = default;

// ---------------------------------------------------------------------------
// The two tables.

void TfraPlanAsistencia::CreaColumnas() {
  cds.clear();
  MuestraPlan();
}

// Lays out the slots with IDs 1 to 20. Key 0 marks a free slot; afterwards rows are emptied or
// filled but not added or removed. The first slot gets the focus so that SlotActual and the pick
// list have a row to work on.
void TfraPlanAsistencia::CreaColumnasCalendarios() {
  std::vector<velora::grid::GridModel::Row> filas;
  for (int id = 1; id <= kSlots; ++id) filas.push_back({{id, QString(), 0, QString()}, {}, {}});
  cxGridCalendarios->model().setRows(std::move(filas));
  cxGridCalendarios->setFocusedRecord(0);
}

// Rebuilds the whole grid from cds, so it has to follow a change of cds before the user can see
// it. The focus goes back to the first row; an empty plan has no row to focus or to fit columns
// to.
void TfraPlanAsistencia::MuestraPlan() {
  std::vector<velora::grid::GridModel::Row> filas;
  filas.reserve(cds.size());
  for (const PlanRow& r : cds) filas.push_back({valoresDe(r), {}, {}});
  cxGrid->model().setRows(std::move(filas));
  if (!cds.empty()) {
    cxGrid->fitColumnsToContents();
    cxGrid->setFocusedRecord(0);
  }
}

// Frees the slots in place, with key 0 and no description. The rows and their IDs stay, because
// PostCurrentRow and BuscaPlan write into existing rows.
void TfraPlanAsistencia::LimpiaCalendarios() {
  velora::grid::GridModel& m = cxGridCalendarios->model();
  for (int r = 0; r < m.count(); ++r) {
    m.setValue(r, 2, 0);
    m.setValue(r, 3, QString());
  }
}

// Counts occupied slots wherever they stand: keys 4, 0, 9 give 2. btnGuardarClick uses it for the
// minimum under automatic detection.
int TfraPlanAsistencia::NumCalendarios() const {
  const velora::grid::GridModel& m = cxGridCalendarios->model();
  int n = 0;
  for (int r = 0; r < m.count(); ++r)
    if (m.value(r, 2).toInt() > 0) ++n;
  return n;
}

// The focused slot is compared too, so picking the calendar it already holds counts as a repeat.
// Free slots hold 0, so the question makes sense for keys above 0.
bool TfraPlanAsistencia::SeRepite(int AClaveCalendario) {
  const velora::grid::GridModel& m = cxGridCalendarios->model();
  for (int r = 0; r < m.count(); ++r)
    if (m.value(r, 2).toInt() == AClaveCalendario) return true;
  return false;
}

velora::employees::CurrentRowList& TfraPlanAsistencia::cdsCalendarios() { return *slots_; }

int TfraPlanAsistencia::SlotActual() {
  const int r = cxGridCalendarios->focusedRecord();
  return r < 0 ? 0 : cxGridCalendarios->model().value(r, 0).toInt();
}

// ---------------------------------------------------------------------------
// The source of the days added.

void TfraPlanAsistencia::fuente(bool calendario, int clave, const QString& descripcion) {
  // Shift and calendar exclude each other: setting one clears the key and flag of the other, so
  // btnAgregarClick finds a single source. For calendar 7 "Turnos", lClaveCalendario becomes 7,
  // lClaveHorario 0, and the label reads "Calendario: 7 Turnos".
  lClaveCalendario = calendario ? clave : 0;
  lClaveHorario = calendario ? 0 : clave;
  bCalendario = calendario;
  bHorario = !calendario;
  lblFuente->setText((calendario ? QStringLiteral("Calendario: ") : QStringLiteral("Horario: ")) +
                     QString::number(clave) + QLatin1Char(' ') + descripcion);
}

// Makes the calendar the source of the days to add, if it exists. A failed read is logged, an
// unknown key is told to the user, and in both cases the former source stays. The days read here
// are not kept; AplicaCalendario reads the calendar again.
void TfraPlanAsistencia::TraeCalendario(int AClaveCalendario) {
  std::optional<att::Calendario> calendario;
  QString error;
  if (!att::LeeCalendario(ConexionPrincipal(), AClaveCalendario, att::OrdenCalendario::SemanaPorDiezMasDia, &calendario,
                          &error)) {
    RegistraError(QStringLiteral("Perfiles"), QStringLiteral("Error al leer los Calendarios"), error);
    return;
  }
  if (!calendario) return Informa(this, QStringLiteral("El Calendario no ha sido registrado"));
  fuente(true, calendario->ClaveCalendario, calendario->DescripcionCalendario);
}

// ID is set to -1 first so that the early returns tell the caller of the failure; btnAgregarClick
// goes on when ID is 1. On success the shift also becomes the source, and LlenaTHorario fills the
// record. An unknown shift gives no message here, just the -1.
void TfraPlanAsistencia::TraeHorario(int AClaveHorario, THorario& AHorario) {
  AHorario.ID = -1;
  std::optional<att::FilaHorario> fila;
  // LeeHorario reports errors by throwing, where LeeCalendario returns false. The exception is
  // caught here so that it does not travel out through the Qt signal that led to the call.
  try {
    fila = att::LeeHorario(ConexionPrincipal(), AClaveHorario);
  } catch (const std::exception& e) {
    RegistraError(QStringLiteral("Horarios"), QStringLiteral("Error al leer la tabla Horarios"), QString::fromUtf8(e.what()));
    return;
  }
  if (!fila) return;
  fuente(false, fila->ClaveHorario, fila->DescripcionHorario);
  att::LlenaTHorario(*fila, AHorario);
}

void TfraPlanAsistencia::btnCalendarioClick() {
  cbAplicarA->setCurrentIndex(0);
  velora::ui::openHandOff(frmSeleccionarCalendarios, {QStringLiteral("PlanAsistencia"), Via::Frame, this, btnCalendario});
}

void TfraPlanAsistencia::btnHorarioClick() {
  velora::ui::openHandOff(frmSeleccionarHorarios, {QStringLiteral("PlanAsistencia"), Via::Frame, this, btnHorario});
}

void TfraPlanAsistencia::btnBuscarPlanClick() {
  velora::ui::openHandOff(frmSeleccionarPlanes, {QStringLiteral("PlanAsistencia"), Via::Frame, this, btnBuscarPlan});
}

// ---------------------------------------------------------------------------
// Adding and removing days.

att::DateRange TfraPlanAsistencia::Rango() const {
  return att::PlanRange(chkGenerar->isChecked(), dtDesde->date(), edDias->value(), dtDe->date(), dtA->date());
}

// Works on the range in SelectStartDate and SelectEndDate, which the click handlers set just
// before; called on its own it would use the range of the last click. AplicaCalendario,
// SuprimeRango and Remueve share this precondition.
void TfraPlanAsistencia::AplicaHorario(const THorario& AHorario, int Dia) {
  att::AplicaHorario(cds, {SelectStartDate.date(), SelectEndDate.date()}, Dia, att::TurnoDeTHorario(AHorario));
}

void TfraPlanAsistencia::SuprimeRango() { att::SuprimeRango(cds, {SelectStartDate.date(), SelectEndDate.date()}); }

void TfraPlanAsistencia::Remueve(int Dia) { att::Remueve(cds, {SelectStartDate.date(), SelectEndDate.date()}, Dia); }

void TfraPlanAsistencia::Numera() { att::Numera(cds); }

void TfraPlanAsistencia::AplicaCalendario(int AClaveCalendario) {
  std::optional<att::Calendario> calendario;
  QString error;
  if (!att::LeeCalendario(ConexionPrincipal(), AClaveCalendario, att::OrdenCalendario::SemanaPorDiezMasDia, &calendario,
                          &error)) {
    RegistraError(QStringLiteral("Plan de Asistencia"), QStringLiteral("Error al leer los Calendarios"), error);
    return;
  }
  if (!calendario || calendario->dias.empty())
    return Informa(this, QStringLiteral("El Calendario no ha sido registrado"));
  // The start day is looked for before the range is emptied: a calendar
  // without it leaves the plan's rows as they are.
  const int inicio = att::CalendarStartRow(calendario->dias, edDia->value());
  if (inicio < 0) {
    RegistraEvento(QStringLiteral("Plan de Asistencia"), QStringLiteral("Error al ajustar el rango en los Calendarios"));
    return Informa(this, QString::fromUtf8("El Calendario no tiene el día %1").arg(edDia->value()));
  }
  // Empties the whole range first, so that the calendar's days do not land beside old ones on the
  // same dates.
  SuprimeRango();
  att::AplicaCalendario(cds, {SelectStartDate.date(), SelectEndDate.date()}, calendario->dias, inicio);
}

// Reads the range, checks range and source, then adds days from the chosen source. Both refusals
// return before the scope guard exists, so a refused click neither renumbers nor redraws the plan.
void TfraPlanAsistencia::btnAgregarClick() {
  const att::DateRange rango = Rango();
  SelectStartDate = att::OnDay(rango.first, QTime(0, 0));
  SelectEndDate = att::OnDay(rango.last, QTime(0, 0));
  if (att::RangeUnset(rango)) return Informa(this, QStringLiteral("Seleccione un rango de fechas"));
  if (!bHorario && !bCalendario) return Informa(this, QStringLiteral("Seleccione un Calendario o un Horario"));
  setCursor(Qt::WaitCursor);
  btnAgregar->setCursor(Qt::WaitCursor);
  // The grid shows the rows again, the cursors come back and the end is
  // reported also when a step fails.
  const auto termina = qScopeGuard([this] {
    Numera();
    MuestraPlan();
    unsetCursor();
    btnAgregar->unsetCursor();
    EstadoPanel0(QStringLiteral("Fin del Proceso"));
  });
  EstadoPanel0(QStringLiteral("Procesando..."));
  // Lets the wait cursor and the status text be painted before the work below holds up the event
  // loop.
  QCoreApplication::processEvents();
  if (bHorario) {
    // The shift is read again at each click, so changes saved since it was picked are applied. A
    // shift deleted in the meantime leaves ID at -1 and adds nothing.
    THorario horario;
    TraeHorario(lClaveHorario, horario);
    if (horario.ID == 1) AplicaHorario(horario, cbAplicarA->currentIndex());
  } else if (bCalendario) {
    AplicaCalendario(lClaveCalendario);
  }
}

// Needs a range but no source. The weekday choice goes along with the range: with Martes chosen,
// Remueve gets 2. Numbering comes before the display in the guard because the grid receives copies
// of the rows.
void TfraPlanAsistencia::btnRemoverClick() {
  const att::DateRange rango = Rango();
  SelectStartDate = att::OnDay(rango.first, QTime(0, 0));
  SelectEndDate = att::OnDay(rango.last, QTime(0, 0));
  if (att::RangeUnset(rango)) return Informa(this, QStringLiteral("Seleccione un rango de fechas"));
  setCursor(Qt::WaitCursor);
  btnRemover->setCursor(Qt::WaitCursor);
  const auto termina = qScopeGuard([this] {
    Numera();
    MuestraPlan();
    unsetCursor();
    btnRemover->unsetCursor();
    EstadoPanel0(QStringLiteral("Fin del Proceso"));
  });
  EstadoPanel0(QStringLiteral("Procesando..."));
  QCoreApplication::processEvents();
  Remueve(cbAplicarA->currentIndex());
}

// ---------------------------------------------------------------------------
// Loading.

bool TfraPlanAsistencia::BuscaPlan(int AClavePlan) {
  // The form is not touched until the plan has been read: a read error is logged, an unknown key
  // is told to the user, and both return false with the current plan still on show.
  std::optional<att::Plan> plan;
  QString error;
  if (!att::BuscaPlan(ConexionPrincipal(), AClavePlan, &plan, &error)) {
    RegistraError(QStringLiteral("PlanAsistencia"), QStringLiteral("Error al leer la tabla de PlanAsistenciaMaestro"),
                  error);
    return false;
  }
  if (!plan) {
    Informa(this, QStringLiteral("El Plan de Asistencia no ha sido registrado"));
    return false;
  }
  edClave->setValue(plan->ClavePlan);
  lblClave->setText(QString::number(plan->ClavePlan));
  edDescripcion->setText(plan->DescripcionPlan);
  const bool deteccion = plan->DeteccionAutomatica == 1;
  chkDeteccion->setChecked(deteccion);
  // Set directly although chkDeteccionClick does the same, because toggled is not emitted when the
  // box already had that state.
  btnCalendario->setEnabled(!deteccion);
  btnHorario->setEnabled(!deteccion);
  // Clears the former plan's slots; the loop below fills just as many as the group has, and a plan
  // without detection fills none.
  LimpiaCalendarios();
  cds = std::move(plan->filas);
  att::OrdenaPorEntrada(cds);
  Numera();
  MuestraPlan();
  if (deteccion) {
    // A failed read of the group is logged but does not undo the load: the plan is shown with
    // empty slots and the method still returns true.
    std::vector<std::pair<int, QString>> grupo;
    if (!att::LeeGrupoCalendario(ConexionPrincipal(), AClavePlan, &grupo, &error)) {
      RegistraError(QStringLiteral("PlanAsistencia"),
                    QStringLiteral("Error al leer la tabla de PlanAsistenciaMaestro"), error);
    } else if (!grupo.empty()) {
      // The calendar button is disabled under detection, so the group's first calendar is made the
      // source here.
      TraeCalendario(grupo.front().first);
      velora::grid::GridModel& m = cxGridCalendarios->model();
      // Stops at the end of the group or of the slots, whichever comes first: a group of 3 fills
      // slots 1 to 3 and leaves 4 to 20 at key 0.
      for (size_t i = 0; i < grupo.size() && int(i) < m.count(); ++i) {
        m.setValue(int(i), 2, grupo[i].first);
        m.setValue(int(i), 3, grupo[i].second);
      }
    }
  }
  cambios->markSaved();
  return true;
}

bool TfraPlanAsistencia::TraePlan(int AClavePlan) {
  if (!cambios->confirm()) return false;
  setCursor(Qt::WaitCursor);
  const auto restaura = qScopeGuard([this] { unsetCursor(); });
  QCoreApplication::processEvents();
  const bool encontrado = BuscaPlan(AClavePlan);
  EstadoPanel0(encontrado ? QStringLiteral("Plan %1 encontrado").arg(AClavePlan)
                          : QStringLiteral("Plan %1 no registrado").arg(AClavePlan));
  return encontrado;
}

// ---------------------------------------------------------------------------
// New, save, delete.

int TfraPlanAsistencia::claveActual() const {
  // The loaded key wins over the typed one: with plan 12 loaded and 15 typed without Enter, saving
  // and deleting still concern 12. After Nuevo the label is empty and the proposed key in edClave
  // counts.
  const int label = velora::employees::EnteroDe(lblClave);
  return label != 0 ? label : edClave->value();
}

int TfraPlanAsistencia::MaxPlan() { return velora::employees::MaxClave(ConexionPrincipal(), att::TablaPlanes()); }

bool TfraPlanAsistencia::ExistePlan(int AClavePlan) {
  return velora::employees::ExisteClave(ConexionPrincipal(), att::TablaPlanes(), AClavePlan);
}

namespace {
// Collects what is saved. filas points at the window's cds instead of copying it, so the result
// has to be used while the window lives and cds stays unchanged. The slots go in by position, free
// ones as 0, so grupo has one entry per slot.
att::PlanAGuardar aGuardar(const TfraPlanAsistencia& w, int clave) {
  att::PlanAGuardar p;
  p.ClavePlan = clave;
  p.DescripcionPlan = w.edDescripcion->text();
  p.deteccion = w.chkDeteccion->isChecked();
  p.filas = &w.cds;
  const velora::grid::GridModel& m = w.cxGridCalendarios->model();
  for (int r = 0; r < m.count(); ++r) p.grupo.push_back(m.value(r, 2).toInt());
  return p;
}
}  // namespace

bool TfraPlanAsistencia::InsertPlan(int AClavePlan) { return att::InsertPlan(ConexionPrincipal(), aGuardar(*this, AClavePlan)); }

bool TfraPlanAsistencia::UpdatePlan(int AClavePlan) { return att::UpdatePlan(ConexionPrincipal(), aGuardar(*this, AClavePlan)); }

bool TfraPlanAsistencia::DeletePlan(int AClavePlan) { return att::DeletePlan(ConexionPrincipal(), AClavePlan); }

// Empties the form for a new plan under a proposed key. The source, the weekday and the dates dtDe
// and dtA are kept, so the next plan can be built from the same shift or calendar. Edits are
// discarded without a question; btnNuevoClick asks first.
void TfraPlanAsistencia::Nuevo() {
  cds.clear();
  MuestraPlan();
  dtDesde->setDate(velora::now().date());
  edClave->setValue(MaxPlan());
  lblClave->clear();
  edDescripcion->clear();
  edDescripcion->setFocus();
  chkDeteccion->setChecked(false);
  btnCalendario->setEnabled(true);
  btnHorario->setEnabled(true);
  LimpiaCalendarios();
  if (cambios) cambios->markSaved();
}

void TfraPlanAsistencia::btnNuevoClick() {
  if (!cambios->confirm()) return;
  Nuevo();
  EstadoPanel0(QStringLiteral("Editando nuevo registro"));
}

// Checks key, description, days and detection in turn, then inserts or updates depending on
// whether the key exists. A refusal returns without marking anything as saved.
void TfraPlanAsistencia::btnGuardarClick() {
  const int clave = claveActual();
  EstadoPanel0(QString());
  const QString sinClave = QStringLiteral("Para registrar un nuevo Plan oprima el botón Nuevo");
  if (clave == 0) return Informa(this, sinClave);
  if (edDescripcion->text().trimmed().isEmpty()) return Informa(this, QStringLiteral("Falta la descripción"));
  if (cds.empty()) return Informa(this, QStringLiteral("Agrege al menos un día al Plan de Asistencia"));
  // A lone calendar in the slots is refused while the box is ticked; with the box off the number
  // of filled slots does not matter.
  if (chkDeteccion->isChecked() && NumCalendarios() < 2)
    return Informa(this, QString::fromUtf8("Para activar la Detección Automática de Calendarios se requieren al menos "
                                           "2 calendarios"));
  setCursor(Qt::WaitCursor);
  btnGuardar->setCursor(Qt::WaitCursor);
  bool guardado = false;
  {
    // The inner block ends the guard early: "Fin del Proceso" is written before the success text
    // further down, which therefore stays on the status panel.
    const auto termina = qScopeGuard([this] {
      unsetCursor();
      btnGuardar->unsetCursor();
      EstadoPanel0(QStringLiteral("Fin del Proceso"));
    });
    EstadoPanel0(QStringLiteral("Procesando..."));
    QCoreApplication::processEvents();
    // Looked up at each save instead of remembered from loading: a second save of a new plan finds
    // its key and becomes an update.
    if (!ExistePlan(clave)) {
      // No new plan under a key below 1 (a failed proposal leaves -1).
      if (clave < 1) return Informa(this, sinClave);
      guardado = InsertPlan(clave);
      if (!guardado)
        velora::employees::MuestraError(this, QStringLiteral("Error al añadir el Plan, consulte la bitácora"));
    } else {
      guardado = UpdatePlan(clave);
      if (!guardado)
        velora::employees::MuestraError(this, QStringLiteral("Error al modificar el Plan, consulte la bitácora"));
    }
  }
  // A failed write leaves the edits marked as unsaved, so they are still asked about before
  // another plan is loaded or a new one begun.
  if (!guardado) return;
  cambios->markSaved();
  EstadoPanel0(QStringLiteral("Se actualizarón los datos"));
}

void TfraPlanAsistencia::btnSuprimirClick() {
  const int clave = claveActual();
  if (clave == 0) return Informa(this, QStringLiteral("Seleccione el Plan que desea suprimir"));
  // Existence is checked before the question, so the user is not asked to confirm the removal of a
  // plan that is already gone.
  if (!ExistePlan(clave)) return Informa(this, QStringLiteral("El Perfil ya ha sido suprimido o no existe"));
  if (!velora::ui::askYesNo(QStringLiteral("¿Desea suprimir este registro de la DB?"), QStringLiteral("Velora"),
                            velora::ui::Icon::Question, this))
    return;
  if (!DeletePlan(clave))
    return velora::employees::MuestraError(this, QStringLiteral("Error al suprimir el Perfil, consulte la bitácora"));
  EstadoPanel0(QStringLiteral("¡Se suprimió el Perfil de la DB!"));
  // Nuevo is called directly and not through btnNuevoClick, as edits to a deleted plan need no
  // question. It writes no status text, so the message above remains.
  Nuevo();
}

// ---------------------------------------------------------------------------
// Detection.

void TfraPlanAsistencia::chkDeteccionClick() {
  // Both source buttons are disabled while detection is on. A source chosen earlier is not
  // cleared, and btnAgregarClick can still use it.
  const bool activa = chkDeteccion->isChecked();
  btnCalendario->setEnabled(!activa);
  btnHorario->setEnabled(!activa);
}

void TfraPlanAsistencia::SelectCalendarioClick(int record) {
  // The focus has to move first, because the pick list fills the focused slot through
  // cdsCalendarios. The name PlanAsistenciaCalendario sets this request apart from the one in
  // btnCalendarioClick, which asks for a source of days.
  cxGridCalendarios->setFocusedRecord(record);
  velora::ui::openHandOff(frmSeleccionarCalendarios, {QStringLiteral("PlanAsistenciaCalendario"), Via::Frame, this});
}

void TfraPlanAsistencia::mnuSuprimirCalendarioClick() {
  // Frees the focused slot alone; later slots do not move up, so a gap can remain. NumCalendarios
  // skips free slots, so a gap does not change its count of the others.
  const int r = cxGridCalendarios->focusedRecord();
  if (r < 0) return;
  cxGridCalendarios->model().setValue(r, 2, 0);
  cxGridCalendarios->model().setValue(r, 3, QString());
}
