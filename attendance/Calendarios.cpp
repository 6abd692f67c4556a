/*
 * Edits one calendar at a time, with the grid model behind cds() as the working copy of its day
 * rows. TraeCalendario fills it from the database and CreaColumnas with seven blank days;
 * AjustaDias changes its length, and TraeHorarioSelect copies a catalogue shift onto the focused
 * row, so the focus has to be set before that call. Saving runs the other way: Dias() reduces the
 * rows to day number and shift key, CheckCalendar judges them, and the key from claveActual()
 * decides between insert and update. Row values are positional, so campos(), Campo and the row
 * literals must share one order.
 */
#include "attendance/Calendarios.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "attendance/ScheduleData.h"
#include "attendance/SchedulePickLists.h"
#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/Controles.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/EditorDelegate.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/TextBox.h"
#include "platform/widgets/TopBar.h"

QPointer<TfraCalendarios> fraCalendarios;

namespace {

using velora::attendance::CalendarDay;
using velora::employees::EstadoPanel0;
using velora::employees::Informa;
using velora::ui::Via;
namespace att = velora::attendance;

// Field names in model order. Position is what ties them to Campo and to the rows built in
// AjustaDias and TraeCalendario: "Dia" is third here, cDia is 2, and the third value of each row
// literal is the day. A new field has to go into all of them at the same place.
const QStringList& campos() {
  static const QStringList c{
      QStringLiteral("ID"),           QStringLiteral("SelectHorario"), QStringLiteral("Dia"),
      QStringLiteral("Entrada"),      QStringLiteral("Salida"),        QStringLiteral("EntradaComida"),
      QStringLiteral("SalidaComida"), QStringLiteral("Tolerancia"),    QStringLiteral("ClaveHorario"),
      QStringLiteral("Tipo"),         QStringLiteral("Descripcion"),   QStringLiteral("EntradaAntes"),
      QStringLiteral("EntradaDespues"), QStringLiteral("SalidaAntes"), QStringLiteral("SalidaDespues"),
      QStringLiteral("SalidaDia")};
  return c;
}
enum Campo {
  cID, cSelectHorario, cDia, cEntrada, cSalida, cEntradaComida, cSalidaComida, cTolerancia, cClaveHorario, cTipo,
  cDescripcion, cEntradaAntes, cEntradaDespues, cSalidaAntes, cSalidaDespues, cSalidaDia
};

// The "Sale" text of a Normal shift: an exit not later than the entry is the
// next day's.
QString salidaDia(const QTime& entrada, const QTime& salida) {
  return att::EndsNextDay(entrada, salida, att::NextDay::WhenNotLater) ? QString::fromUtf8("Al Día Siguiente")
                                                                       : QString::fromUtf8("El Mismo Día");
}

// "Día": a day number from 1 to 1000; a stored day outside that range
// opens as it is, so opening the cell never rewrites it.
class DiaDelegate : public velora::grid::EditorDelegate {
 public:
  using EditorDelegate::EditorDelegate;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      const int dia = index.data(Qt::EditRole).toInt();
      // The range must be widened before the base class loads the value, because a spin box clamps
      // whatever lies outside its range. A stored 1200 opens with 1 to 1200 and a stored 0 with 0
      // to 1000; a day within the limits gets the plain range.
      spin->setRange(std::min(dia, att::kFirstCheckedDay), std::max(dia, att::kLastCheckedDay));
    }
    EditorDelegate::setEditorData(editor, index);
  }
};

// "Clave H.": a typed key places its shift on the row, or changes nothing.
class ClaveHorarioDelegate : public velora::grid::EditorDelegate {
 public:
  ClaveHorarioDelegate(const velora::grid::Grid& grid, std::function<void(int record, int clave)> coloca,
                       QObject* parent)
      : EditorDelegate(nullptr, {}, parent), grid_(grid), coloca_(std::move(coloca)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return new velora::ui::IntegerEdit(parent);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<velora::ui::IntegerEdit*>(editor)->setValue(index.data(Qt::EditRole).toInt());
  }
  // Writes nothing to the model itself. The typed key goes to the callback, which fills the whole
  // row from the shift or leaves it as it was, so an unknown key never stays in the cell. The
  // index is a row of the view, and sourceRow turns it into the record number the callback works
  // with.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    coloca_(grid_.sourceRow(index.row()), static_cast<velora::ui::IntegerEdit*>(editor)->value());
  }

 private:
  const velora::grid::Grid& grid_;
  std::function<void(int, int)> coloca_;
};

}  // namespace

TfraCalendarios::TfraCalendarios(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraCalendarios"));
  // Closing destroys the window, and the QPointer set below then reads null by itself, so code
  // that reaches the window through fraCalendarios has to test it first.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Calendarios"));
  fraCalendarios = this;
  using velora::employees::Boton;
  btnNuevo = Boton(this, "btnNuevo", QStringLiteral("Nuevo"), QStyle::SP_FileDialogNewFolder);
  btnGuardar = Boton(this, "btnGuardar", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton);
  btnSuprimir = Boton(this, "btnSuprimir", QStringLiteral("Suprimir"), QStyle::SP_TrashIcon);
  edClave = new velora::ui::IntegerEdit(this);
  edClave->setObjectName(QStringLiteral("edClave"));
  edClave->setFixedWidth(70);
  lblClave = new QLabel(this);
  lblClave->setObjectName(QStringLiteral("lblClave"));
  lblClave->setMinimumWidth(40);
  edDescripcion = new velora::ui::TextBox(QStringLiteral("CalendarioMaestro"), QStringLiteral("DescripcionCalendario"), this);
  edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
  edDescripcion->setMaxLength(100);
  edDescripcion->setMinimumWidth(180);
  btnBuscarCalendario = Boton(this, "btnBuscarCalendario", QStringLiteral("Buscar Calendario"), QStyle::SP_ArrowDown,
                              QStringLiteral("Buscar Calendario"));
  edRegistros = new QSpinBox(this);
  edRegistros->setObjectName(QStringLiteral("edRegistros"));
  edRegistros->setRange(0, 140);
  btnAplicar = Boton(this, "btnAplicar", QStringLiteral("Aplicar"), QStyle::SP_DialogApplyButton,
                     QStringLiteral("Aplicar"));
  btnAplicar->setCursor(Qt::PointingHandCursor);
  btnBuscarHorario = Boton(this, "btnBuscarHorario", QStringLiteral("Buscar Horario"), QStyle::SP_ArrowDown,
                           QStringLiteral("Horario"));

  // The commands in the top bar (reachable through its overflow menu in a
  // narrow window), the fields in a row below it.
  barra = new velora::ui::TopBar(this);
  for (QToolButton* b : {btnNuevo, btnGuardar, btnSuprimir}) barra->addCommand(b);
  barra->addSeparator();
  barra->addCommand(btnBuscarCalendario);
  barra->addSeparator();
  barra->addCommand(btnAplicar);
  barra->addSeparator();
  barra->addCommand(btnBuscarHorario);
  auto* fila = new QHBoxLayout;
  fila->addWidget(new QLabel(QStringLiteral("Clave: "), this));
  fila->addWidget(edClave);
  fila->addWidget(lblClave);
  fila->addWidget(new QLabel(QStringLiteral("Descripción: "), this));
  fila->addWidget(edDescripcion, 1);
  fila->addSpacing(8);
  fila->addWidget(new QLabel(QStringLiteral("Registros: "), this));
  fila->addWidget(edRegistros);

  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->setMultiSelect(true);
  cxGrid->model().setFields(campos());
  // These two fields are typed in the cells and each has its own delegate below; the shift column
  // works through its button instead, handled by the editorButtonClicked connection.
  for (int c : {cDia, cClaveHorario}) cxGrid->model().setEditable(campos()[c], true);
  using velora::grid::GridColumn;
  // Binds a column to its field by name, so the order on screen is free of the order in the model:
  // "Tipo" is shown fifth although cTipo is 9, and "ID" comes last although cID is 0.
  const auto col = [](const char* caption, int campo, const char* editor = "") {
    GridColumn c{QString::fromUtf8(caption), campos()[campo]};
    c.editor = QString::fromLatin1(editor);
    return c;
  };
  cxGrid->setColumns({col("Sel. Horario", cSelectHorario, "cxEditRepositoryButton"),
                      col("Día", cDia, "cxEditRepositorySpin"),
                      col("Entrada", cEntrada, "cxEditRepositoryTime"),
                      col("Salida", cSalida, "cxEditRepositoryTime"),
                      col("Tipo", cTipo),
                      col("Entrada Comida", cEntradaComida, "cxEditRepositoryTime"),
                      col("Salida Comida", cSalidaComida, "cxEditRepositoryTime"),
                      col("Clave H.", cClaveHorario),
                      col("Descripción", cDescripcion),
                      col("Tolerancia", cTolerancia),
                      col("Sale", cSalidaDia),
                      col("Ent. Ant.", cEntradaAntes),
                      col("Ent. Des.", cEntradaDespues),
                      col("Sal. Ant.", cSalidaAntes),
                      col("Sal. Des.", cSalidaDespues),
                      col("ID", cID)});
  cxGrid->setFieldDelegate(campos()[cDia],
                           new DiaDelegate(velora::grid::EditRepository::shared().item(QStringLiteral("cxEditRepositorySpin")),
                                           {}, this));
  // The edited record is focused before the shift is fetched, because TraeHorarioSelect takes no
  // row and writes on the focused one. Without that step the shift could land on another row than
  // the one typed in.
  cxGrid->setFieldDelegate(campos()[cClaveHorario], new ClaveHorarioDelegate(
                                                        *cxGrid,
                                                        [this](int record, int clave) {
                                                          cxGrid->setFocusedRecord(record);
                                                          TraeHorarioSelect(clave);
                                                        },
                                                        this));
  cxGrid->fitColumnsToContents();
  mnuSuprimir = cxGrid->rowMenu()->addAction(QStringLiteral("Suprimir"));
  mnuSuprimir->setObjectName(QStringLiteral("mnuSuprimir"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addLayout(fila);
  layout->addWidget(cxGrid, 1);

  connect(btnNuevo, &QToolButton::clicked, this, &TfraCalendarios::btnNuevoClick);
  connect(btnGuardar, &QToolButton::clicked, this, &TfraCalendarios::btnGuardarClick);
  connect(btnSuprimir, &QToolButton::clicked, this, &TfraCalendarios::btnSuprimirClick);
  connect(btnAplicar, &QToolButton::clicked, this, &TfraCalendarios::btnAplicarClick);
  connect(btnBuscarCalendario, &QToolButton::clicked, this, &TfraCalendarios::btnBuscarCalendarioClick);
  connect(btnBuscarHorario, &QToolButton::clicked, this, &TfraCalendarios::btnBuscarHorarioClick);
  connect(mnuSuprimir, &QAction::triggered, this, &TfraCalendarios::mnuSuprimirClick);
  connect(edClave, &QLineEdit::returnPressed, this, [this] { TraeCalendario(edClave->value()); });
  // Return in the spin box is caught on the line edit it holds inside, so typing a count and
  // pressing Return does the same as "Aplicar".
  connect(edRegistros->findChild<QLineEdit*>(), &QLineEdit::returnPressed, this, &TfraCalendarios::btnAplicarClick);
  // The signal carries a column position, which is turned into its field name before comparing;
  // buttons of other columns are ignored here, and the test holds if the columns are reordered.
  connect(cxGrid, &velora::grid::Grid::editorButtonClicked, this, [this](int record, int column) {
    if (cxGrid->columns()[size_t(column)].field == campos()[cSelectHorario]) SelectHorarioClick(record);
  });

  edClave->setValue(0);
  lblClave->clear();
  edDescripcion->clear();
  // With no main window or no connection the column lengths are not applied, and the description
  // keeps the limit of 100 characters set above.
  if (frmMainVelora && frmMainVelora->ConnectDB()) velora::ui::applyColumnLengths(this, ConexionPrincipal());
  {
    // The count is set to match the seven rows CreaColumnas makes next, with signals blocked so
    // that a change made by code is not announced as the user's.
    const QSignalBlocker quieto(edRegistros);
    edRegistros->setValue(7);
  }
  CreaColumnas();
}

velora::grid::GridModel& TfraCalendarios::cds() const { return cxGrid->model(); }

void TfraCalendarios::agregaFila(const QVariantList& valores) { cds().appendRow(valores); }

void TfraCalendarios::CreaColumnas() {
  // Emptying comes first because AjustaDias keeps the rows it finds: a table that already had
  // seven would otherwise stay as it was, shifts included. From zero, the new rows are numbered 1
  // to 7.
  cds().clear();
  AjustaDias(7);
  if (cds().count() > 0) cxGrid->setFocusedRecord(0);
}

// Rows already present keep their contents when the table grows, and shrinking discards the last
// ones with whatever was placed on them. Going from 7 to 10 adds rows 8, 9 and 10; going from 7 to
// 5 drops the sixth and seventh; an equal count changes nothing.
void TfraCalendarios::AjustaDias(int NumDias) {
  velora::grid::GridModel& m = cds();
  if (m.count() == NumDias) return;
  if (m.count() < NumDias) {
    // setRows replaces the whole table, so the present rows are copied in first and the blank ones
    // appended behind them.
    std::vector<velora::grid::GridModel::Row> filas;
    for (int r = 0; r < m.count(); ++r) filas.push_back(m.row(r));
    // Midnight as a valid time, which a default QTime would not be. A blank row also has shift key
    // 0, type "?" and no "Ok" mark, and uses its position as both ID and day.
    const QTime cero(0, 0);
    for (int n = m.count() + 1; n <= NumDias; ++n)
      filas.push_back({{n, QString(), n, cero, cero, cero, cero, 0, 0, QStringLiteral("?"), QString(), 0, 0, 0, 0,
                        QString()},
                       {},
                       {}});
    // Read before setRows swaps the table and put back afterwards. With no row focused the first
    // one is taken, which exists because at least one row has just been added.
    const int enfocado = cxGrid->focusedRecord();
    m.setRows(std::move(filas));
    cxGrid->setFocusedRecord(enfocado >= 0 ? enfocado : 0);
    return;
  }
  while (m.count() > NumDias) m.removeRow(m.count() - 1);
}

void TfraCalendarios::btnAplicarClick() {
  setCursor(Qt::WaitCursor);
  // The button has a cursor of its own, which hides the one set on the window, so it is switched
  // here and restored separately in the guard.
  btnAplicar->setCursor(Qt::WaitCursor);
  cxGrid->tableView()->setUpdatesEnabled(false);
  // Restored also when the work fails.
  const auto restaura = qScopeGuard([this] {
    cxGrid->tableView()->setUpdatesEnabled(true);
    unsetCursor();
    btnAplicar->setCursor(Qt::PointingHandCursor);
  });
  EstadoPanel0(QStringLiteral("Procesando..."));
  // Lets the status text and the wait cursor appear before the work starts. The number of rows is
  // read from edRegistros only after this.
  QCoreApplication::processEvents();
  AjustaDias(edRegistros->value());
  EstadoPanel0(QStringLiteral("Se ajustó %1 semanas").arg(edRegistros->value()));
  cxGrid->tableView()->setFocus();
}

// Fills the focused row from the shift and leaves its day number and ID alone. A failed read is
// passed to RegistraError and ends the call; an unknown key, or no focused row, ends it silently.
// In these cases the row keeps its old values.
void TfraCalendarios::TraeHorarioSelect(int AClaveHorario) {
  std::optional<att::FilaHorario> fila;
  try {
    fila = att::LeeHorario(ConexionPrincipal(), AClaveHorario);
  } catch (const std::exception& e) {
    RegistraError(QStringLiteral("Horarios"), QStringLiteral("Error al leer la tabla Horarios"), QString::fromUtf8(e.what()));
    return;
  }
  const int r = cxGrid->focusedRecord();
  if (!fila || r < 0) return;
  const att::PlanShift s = att::TurnoDeHorario(*fila);
  velora::grid::GridModel& m = cds();
  const QString tipo = att::ShiftTypeText(s.Tipo);
  // A type without a text leaves the cell as it was instead of blanking it.
  if (!tipo.isEmpty()) m.setValue(r, cTipo, tipo);
  m.setValue(r, cClaveHorario, s.ClaveHorario);
  m.setValue(r, cDescripcion, s.DescripcionHorario);
  m.setValue(r, cEntrada, s.Entrada);
  m.setValue(r, cSalida, s.Salida);
  m.setValue(r, cEntradaComida, s.EntradaComida);
  m.setValue(r, cSalidaComida, s.SalidaComida);
  // Tolerance, margins and the "Sale" text are kept just for type 0. Such a shift from 22:00 to
  // 06:00 with a tolerance of 10 shows "Al Día Siguiente" and 10; the same shift with another type
  // shows an empty text and 0, which also wipes what an earlier shift left on the row.
  const bool normal = s.Tipo == 0;
  m.setValue(r, cSalidaDia, normal ? salidaDia(s.Entrada, s.Salida) : QString());
  m.setValue(r, cTolerancia, normal ? s.Tolerancia : 0);
  m.setValue(r, cEntradaAntes, normal ? s.EntradaAntes : 0);
  m.setValue(r, cEntradaDespues, normal ? s.EntradaDespues : 0);
  m.setValue(r, cSalidaAntes, normal ? s.SalidaAntes : 0);
  m.setValue(r, cSalidaDespues, normal ? s.SalidaDespues : 0);
  m.setValue(r, cSelectHorario, QStringLiteral("Ok"));
  cxGrid->fitColumnsToContents();
}

void TfraCalendarios::TraeCalendario(int AClaveCalendario) {
  std::optional<att::Calendario> calendario;
  QString error;
  // A false result means the read failed, while true with an empty optional means no such calendar
  // exists. They are told apart so the user gets the message only for the second; either way the
  // editor keeps its contents.
  if (!att::LeeCalendario(ConexionPrincipal(), AClaveCalendario, att::OrdenCalendario::SemanaDia, &calendario,
                          &error)) {
    RegistraError(QStringLiteral("Calendarios"), QStringLiteral("Error al leer los Calendarios"), error);
    return;
  }
  if (!calendario) return Informa(this, QStringLiteral("El Calendario no ha sido registrado"));
  // From here on claveActual() returns this key, so later saves and deletions go to the calendar
  // loaded even if the key edit is changed.
  lblClave->setText(QString::number(calendario->ClaveCalendario));
  edClave->setValue(calendario->ClaveCalendario);
  edDescripcion->setText(calendario->DescripcionCalendario);
  {
    const QSignalBlocker quieto(edRegistros);
    edRegistros->setValue(int(calendario->dias.size()));
  }
  std::vector<velora::grid::GridModel::Row> filas;
  filas.reserve(calendario->dias.size());
  int id = 0;
  for (const att::PlanShift& s : calendario->dias) {
    const QString tipo = att::ShiftTypeText(s.Tipo);
    // Values follow the order of Campo. Each stored row counts as placed, hence "Ok", and IDs are
    // renumbered from 1 in reading order. Tolerance and margins are shown as read whatever the
    // type; just the "Sale" text depends on it.
    filas.push_back({{++id, QStringLiteral("Ok"), s.Dia, s.Entrada, s.Salida, s.EntradaComida, s.SalidaComida,
                      s.Tolerancia, s.ClaveHorario, tipo, s.DescripcionHorario, s.EntradaAntes, s.EntradaDespues,
                      s.SalidaAntes, s.SalidaDespues, s.Tipo == 0 ? salidaDia(s.Entrada, s.Salida) : QString()},
                     {},
                     {}});
  }
  cds().setRows(std::move(filas));
  cxGrid->fitColumnsToContents();
  if (cds().count() > 0) cxGrid->setFocusedRecord(0);
}

// Times, texts and margins stay behind: the shift key alone stands for them. Rows are not merged
// or filtered, so a fresh table yields {1, 0} to {7, 0}, and it is CheckCalendar that decides on
// days without a shift.
std::vector<CalendarDay> TfraCalendarios::Dias() const {
  std::vector<CalendarDay> dias;
  const velora::grid::GridModel& m = cds();
  dias.reserve(size_t(m.count()));
  for (int r = 0; r < m.count(); ++r) dias.push_back({m.value(r, cDia).toInt(), m.value(r, cClaveHorario).toInt()});
  return dias;
}

// The label wins over the edit: with calendar 12 loaded and 15 typed without Return, the result is
// 12. A typed or proposed key counts only while the label gives 0, which is why Nuevo() clears it.
int TfraCalendarios::claveActual() const {
  const int label = velora::employees::EnteroDe(lblClave);
  return label != 0 ? label : edClave->value();
}

// Touches the key and the description but not the rows. btnNuevoClick therefore resets the table
// itself, while after a deletion the rows stay in view and can be saved under the newly proposed
// key.
void TfraCalendarios::Nuevo() {
  edClave->setValue(MaxCalendario());
  lblClave->clear();
  edDescripcion->clear();
  edDescripcion->setFocus();
}

int TfraCalendarios::MaxCalendario() { return velora::employees::MaxClave(ConexionPrincipal(), att::TablaCalendarios()); }

bool TfraCalendarios::ExisteCalendario(int AClaveCalendario) {
  return velora::employees::ExisteClave(ConexionPrincipal(), att::TablaCalendarios(), AClaveCalendario);
}

// Description and rows are taken from the editor as they stand, with no checks here or in
// UpdateCalendario; btnGuardarClick must have made them before calling.
bool TfraCalendarios::InsertCalendario(int AClaveCalendario) {
  return att::InsertCalendario(ConexionPrincipal(), AClaveCalendario, edDescripcion->text(), Dias());
}

bool TfraCalendarios::UpdateCalendario(int AClaveCalendario) {
  return att::UpdateCalendario(ConexionPrincipal(), AClaveCalendario, edDescripcion->text(), Dias());
}

bool TfraCalendarios::DeleteCalendario(int AClaveCalendario) {
  return att::DeleteCalendario(ConexionPrincipal(), AClaveCalendario);
}

// The count goes back to 7 before btnAplicarClick runs, since that call sizes the table by it: a
// leftover 14 would stretch the fresh table again. The status text and the focus are set last
// because btnAplicarClick changes both.
void TfraCalendarios::btnNuevoClick() {
  Nuevo();
  CreaColumnas();
  {
    const QSignalBlocker quieto(edRegistros);
    edRegistros->setValue(7);
  }
  btnAplicarClick();
  EstadoPanel0(QStringLiteral("Editando nuevo registro"));
  // The description is typed next (the table keeps its rows meanwhile).
  edDescripcion->setFocus();
}

// Checks run from the rows to the key to the description, and nothing is written until they pass.
// A stored key is updated and a new one inserted: with a proposed 8 the first save inserts it, and
// a second finds it stored and updates it.
void TfraCalendarios::btnGuardarClick() {
  if (const auto refusal = att::CheckCalendar(Dias())) return Informa(this, refusal->text);
  const int clave = claveActual();
  // Drops the previous status text, so an earlier success message does not remain beside a refusal
  // or an error below.
  EstadoPanel0(QString());
  const QString sinClave = QStringLiteral("Para registrar un nuevo Calendario oprima el botón Nuevo");
  if (clave == 0) return Informa(this, sinClave);
  if (edDescripcion->text().trimmed().isEmpty()) return Informa(this, QStringLiteral("Falta la descripción"));
  if (!ExisteCalendario(clave)) {
    // A failed proposal leaves -1 in the key edit: no new calendar goes
    // under a key below 1 (one stored under such a key still updates).
    if (clave < 1) return Informa(this, sinClave);
    if (!InsertCalendario(clave))
      return velora::employees::MuestraError(this, QStringLiteral("Error al añadir el Calendario, consulte la bitácora"));
  } else if (!UpdateCalendario(clave)) {
    return velora::employees::MuestraError(this, QStringLiteral("Error al modificar el Calendario, consulte la bitácora"));
  }
  EstadoPanel0(QStringLiteral("Se actualizarón los datos"));
}

void TfraCalendarios::btnSuprimirClick() {
  const int clave = claveActual();
  if (clave == 0) return Informa(this, QStringLiteral("Seleccione el calendario que desea suprimir"));
  // Asked before the confirmation, so the user is not made to confirm removing a calendar that is
  // already gone.
  if (!ExisteCalendario(clave)) return Informa(this, QStringLiteral("El calendario ya ha sido suprimido o no existe"));
  if (!velora::ui::askYesNo(QStringLiteral("¿Desea suprimir este registro de la DB?"), QStringLiteral("Velora"),
                            velora::ui::Icon::Question, this))
    return;
  if (!DeleteCalendario(clave)) {
    velora::ui::messageBox(QStringLiteral("Error al suprimir el calendario, consulte la bitácora"),
                           QStringLiteral("Velora Server"), velora::ui::Icon::Error, QMessageBox::Ok,
                           QMessageBox::NoButton, this);
    return;
  }
  // Clears the label, so the deleted key is no longer the one "Guardar" and "Suprimir" act on.
  Nuevo();
  EstadoPanel0(QStringLiteral("¡Se suprimió el calendario de la DB!"));
}

void TfraCalendarios::btnBuscarCalendarioClick() {
  velora::ui::openHandOff(frmSeleccionarCalendarios, {QStringLiteral("Calendarios"), Via::Frame, this, btnBuscarCalendario});
}

void TfraCalendarios::btnBuscarHorarioClick() {
  velora::ui::openHandOff(frmSeleccionarHorarios, {QStringLiteral("CalendariosSelect"), Via::Frame, this, btnBuscarHorario});
}

void TfraCalendarios::SelectHorarioClick(int record) {
  // The row is focused before the list opens, since the shift chosen there is placed on the
  // focused row. btnBuscarHorarioClick leaves the focus alone and so serves the row already
  // selected.
  cxGrid->setFocusedRecord(record);
  velora::ui::openHandOff(frmSeleccionarHorarios, {QStringLiteral("Calendarios"), Via::Frame, this});
}

// Removes the row from the table alone. The rows left keep their day numbers and IDs, and
// edRegistros keeps its count, so with 7 still shown "Aplicar" would add a row to the six that
// remain.
void TfraCalendarios::mnuSuprimirClick() {
  const int r = cxGrid->focusedRecord();
  if (r >= 0) cds().removeRow(r);
}
