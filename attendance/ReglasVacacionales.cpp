/*
 * Edits one vacation rule as a key, a description and a grid of vacation days per year of service.
 * The grid model holds the rows: filas reads them out and muestra puts them back, so resizing,
 * loading and saving go through that pair. A rule comes in through TraeRegla and goes out whole
 * through btnGuardarClick, which inserts or updates it. Loading and the new-rule button first ask
 * cambios about unsaved edits, and markSaved must follow the filling of the fields and rows.
 */
#include "attendance/ReglasVacacionales.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/VacacionesDatos.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "employees/Controles.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/TopBar.h"
#include "platform/widgets/UnsavedChanges.h"

// The window deletes itself on close, and a QPointer then turns null by itself.
QPointer<TfrmReglasVacacionales> frmReglasVacacionales;

namespace {
using velora::attendance::FilaRegla;
const QString kVelora = QStringLiteral("Velora");
const QString kYear = QStringLiteral("Year"), kDias = QStringLiteral("Dias");

// Returns void so that callers can refuse and leave in one statement, as in return informa(...).
void informa(const QString& texto, QWidget* parent) {
  velora::ui::messageBox(texto, kVelora, velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, parent);
}
}  // namespace

TfrmReglasVacacionales::TfrmReglasVacacionales(QWidget* parent) : QWidget(parent) {
  using velora::employees::Boton;
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmReglasVacacionales"));
  setWindowTitle(QStringLiteral("Reglas de Vacaciones"));
  frmReglasVacacionales = this;

  btnNuevo = Boton(this, "btnNuevo", QStringLiteral("Nuevo"), QStyle::SP_FileIcon, QStringLiteral("Nuevo"));
  btnGuardar = Boton(this, "btnGuardar", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"));
  btnSuprimir = Boton(this, "btnSuprimir", QStringLiteral("Suprimir"), QStyle::SP_TrashIcon, QStringLiteral("Suprimir"));
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnNuevo);
  barra->addCommand(btnGuardar);
  barra->addCommand(btnSuprimir);

  edClaveRegla = new velora::ui::IntegerEdit(this);
  edClaveRegla->setObjectName(QStringLiteral("edClaveRegla"));
  edClaveRegla->setMaximumWidth(90);
  lblClaveRegla = new QLabel(this);
  lblClaveRegla->setObjectName(QStringLiteral("lblClaveRegla"));
  btnBuscaRegla = Boton(this, "btnBuscaRegla", QStringLiteral("Buscar Reglas de Vacaciones"),
                        QStyle::SP_FileDialogContentsView);
  edDescripcion = new QLineEdit(this);
  edDescripcion->setObjectName(QStringLiteral("edDescripcion"));
  edDescripcion->setMaxLength(100);
  seYears = new QSpinBox(this);
  seYears->setObjectName(QStringLiteral("seYears"));
  seYears->setRange(0, 100);
  btnAplicarYears = Boton(this, "btnAplicarYears", QStringLiteral("Aplicar"), QStyle::SP_DialogApplyButton,
                          QStringLiteral("Aplicar"));
  seDias = new QSpinBox(this);
  seDias->setObjectName(QStringLiteral("seDias"));
  seDias->setRange(0, 365);
  btnAplicarDias = Boton(this, "btnAplicarDias", QStringLiteral("Aplicar"), QStyle::SP_DialogApplyButton,
                         QStringLiteral("Aplicar"));
  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->setMultiSelect(true);

  auto* claveFila = new QHBoxLayout;
  claveFila->addWidget(edClaveRegla);
  claveFila->addWidget(btnBuscaRegla);
  claveFila->addWidget(lblClaveRegla, 1);
  auto* years = new QHBoxLayout;
  years->addWidget(seYears);
  years->addWidget(btnAplicarYears);
  years->addStretch(1);
  auto* dias = new QHBoxLayout;
  dias->addWidget(seDias);
  dias->addWidget(btnAplicarDias);
  dias->addStretch(1);
  auto* campos = new QFormLayout;
  campos->addRow(QStringLiteral("Clave: "), claveFila);
  campos->addRow(QStringLiteral("Descripción: "), edDescripcion);
  campos->addRow(QStringLiteral("Años: "), years);
  campos->addRow(QStringLiteral("Días: "), dias);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addLayout(campos);
  layout->addWidget(cxGrid, 1);

  // muestra fills each row by position, so the order here must stay year first, then days.
  cxGrid->model().setFields({kYear, kDias});
  cxGrid->model().setEditable(kDias, true);
  cxGrid->setColumns({{QStringLiteral("Años de Trabajo"), kYear, true, 120, Qt::AlignCenter},
                      {QStringLiteral("Días"), kDias, true, 90, {}, QStringLiteral("cxEditRepositorySpin")}});

  connect(btnNuevo, &QToolButton::clicked, this, &TfrmReglasVacacionales::btnNuevoClick);
  connect(btnGuardar, &QToolButton::clicked, this, &TfrmReglasVacacionales::btnGuardarClick);
  connect(btnSuprimir, &QToolButton::clicked, this, &TfrmReglasVacacionales::btnSuprimirClick);
  connect(btnAplicarYears, &QToolButton::clicked, this, &TfrmReglasVacacionales::btnAplicarYearsClick);
  connect(btnAplicarDias, &QToolButton::clicked, this, &TfrmReglasVacacionales::btnAplicarDiasClick);
  connect(btnBuscaRegla, &QToolButton::clicked, this, &TfrmReglasVacacionales::btnBuscaReglaClick);
  connect(edClaveRegla, &QLineEdit::returnPressed, this, [this] { TraeRegla(edClaveRegla->value()); });

  edClaveRegla->setValue(0);
  if (frmMainVelora) frmMainVelora->ConnectDB();
  seYears->setValue(velora::attendance::kYearsPorOmision);
  seDias->setValue(velora::attendance::kDiasPorOmision);
  // Needs the fields set above, because AjustaYear reads the rows back by field name.
  CreaColumnas();
  // The watcher is created after the default rows are in place and markSaved follows, so those
  // rows do not count as edits. The spin boxes are not watched: their values matter only once an
  // apply button writes them into the grid.
  cambios = new velora::ui::UnsavedChanges(this, [this] { btnGuardarClick(); });
  cambios->watch(edDescripcion);
  cambios->watch(&cxGrid->model());
  cambios->markSaved();
}

TfrmReglasVacacionales::~TfrmReglasVacacionales() = default;

// Reads the model, not the spin boxes, so days typed by hand are included. A cell that does not
// convert to a number comes out as 0.
std::vector<FilaRegla> TfrmReglasVacacionales::filas() const {
  const velora::grid::GridModel& m = cxGrid->model();
  std::vector<FilaRegla> out;
  for (int r = 0; r < m.count(); ++r) out.push_back({m.value(r, kYear).toInt(), m.value(r, kDias).toInt()});
  return out;
}

// Replaces all the rows at once. The first record gets the focus only when there is one.
void TfrmReglasVacacionales::muestra(const std::vector<FilaRegla>& filas) {
  std::vector<velora::grid::GridModel::Row> rows;
  for (const FilaRegla& f : filas) rows.push_back({{f.Year, f.Dias}, {}, {}});
  cxGrid->model().setRows(std::move(rows));
  if (!filas.empty()) cxGrid->setFocusedRecord(0);
}

// The grid is emptied first, since AjustaYear keeps the days of rows it finds. From no rows it
// builds years 1 to 40 with 7 days each.
void TfrmReglasVacacionales::CreaColumnas() { muestra({}), AjustaYear(velora::attendance::kYearsPorOmision); }

// Takes the rows out of the grid, resizes them and puts them back, so the years that stay keep
// their days. Dropped days are not remembered: going from 40 years to 5 and then to 10 brings
// years 6 to 10 back with 7 days each.
void TfrmReglasVacacionales::AjustaYear(int NumYears) {
  std::vector<FilaRegla> f = filas();
  velora::attendance::AjustaYear(f, NumYears);
  muestra(f);
}

// The loaded key in the label wins over the one in the editor, so a number typed but not loaded
// does not redirect a save or a delete. With 3 in the label and 8 typed the result is 3; with the
// label empty it is 8.
int TfrmReglasVacacionales::clave() const {
  const int cargada = velora::employees::EnteroDe(lblClaveRegla);
  return cargada != 0 ? cargada : edClaveRegla->value();
}

// Clearing the label makes clave fall back to the key just proposed in the editor. Resetting the
// rows and calling markSaved are left to the caller.
void TfrmReglasVacacionales::Nuevo() {
  edClaveRegla->setValue(velora::attendance::MaxRegla(ConexionPrincipal()));
  lblClaveRegla->clear();
  edDescripcion->clear();
  edDescripcion->setFocus();
}

// When confirm returns false nothing is touched and the current rule stays on the form.
void TfrmReglasVacacionales::btnNuevoClick() {
  if (!cambios->confirm()) return;
  Nuevo();
  CreaColumnas();
  seDias->setValue(velora::attendance::kDiasPorOmision);
  seYears->setValue(velora::attendance::kYearsPorOmision);
  // This call writes its own status text and moves the focus to the grid, which is why both are
  // set again after it.
  btnAplicarYearsClick();
  velora::employees::EstadoPanel0(QStringLiteral("Editando nuevo registro"));
  edDescripcion->setFocus();  // the new rule's first field, not the list
  cambios->markSaved();
}

void TfrmReglasVacacionales::btnAplicarYearsClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  velora::employees::EstadoPanel0(QStringLiteral("Procesando..."));
  {
    // An override cursor needs one restore for each set. The guard gives it even if AjustaYear
    // throws, and the block ends before the final status text is written.
    const auto fin = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    AjustaYear(seYears->value());
  }
  velora::employees::EstadoPanel0(QStringLiteral("Se ajustó a %1 años de servicio").arg(seYears->value()));
  cxGrid->setFocus();
}

// Writes the spin box value into the selected records of the model; with none selected nothing
// changes. The database sees it only on saving.
void TfrmReglasVacacionales::btnAplicarDiasClick() {
  velora::grid::GridModel& m = cxGrid->model();
  const int dias = m.fieldIndex(kDias);
  for (int r : cxGrid->selectedRecords()) m.setValue(r, dias, seDias->value());
}

// Also the save action handed to cambios in the constructor. Refusals and failures leave without
// markSaved, so the edits still count as unsaved.
void TfrmReglasVacacionales::btnGuardarClick() {
  velora::employees::EstadoPanel0(QString());
  const int k = clave();
  // A key below 1 is refused, also the -1 a failed proposal leaves.
  if (k < 1) return informa(QStringLiteral("Para registrar una nueva Regla de Vacaciones oprima el botón Nuevo"), this);
  if (edDescripcion->text().trimmed().isEmpty()) return informa(QStringLiteral("Falta la descripción"), this);
  const velora::attendance::DatosRegla regla{k, edDescripcion->text(), filas()};
  // Existence is looked up on each save, not remembered: the first save of a new rule inserts it,
  // and a second one finds the key and updates.
  const bool existe = velora::attendance::ExisteRegla(ConexionPrincipal(), k);
  const bool ok = existe ? velora::attendance::UpdateRegla(ConexionPrincipal(), regla)
                         : velora::attendance::InsertRegla(ConexionPrincipal(), regla);
  if (ok) {
    cambios->markSaved();
    velora::employees::EstadoPanel0(QStringLiteral("Se actualizarón los datos"));
    return;
  }
  velora::ui::messageBox(existe ? QStringLiteral("Error al modificar la Regla de Vacaciones, consulte la bitácora")
                                : QStringLiteral("Error al añadir la Regla de Vacaciones, consulte la bitácora"),
                         kVelora, velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
}

void TfrmReglasVacacionales::btnSuprimirClick() {
  const int k = clave();
  if (k == 0) return informa(QStringLiteral("Seleccione la Regla de Vacaciones que desea suprimir"), this);
  // Asked before the confirmation, so the user is not made to confirm the deletion of a rule that
  // is already gone.
  if (!velora::attendance::ExisteRegla(ConexionPrincipal(), k))
    return informa(QStringLiteral("La Regla de Vacaciones ya ha sido suprimida o no existe"), this);
  if (velora::ui::messageBox(QStringLiteral("¿Desea suprimir este registro de la DB?"), kVelora,
                             velora::ui::Icon::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                             this) != QMessageBox::Yes)
    return;
  if (!velora::attendance::DeleteRegla(ConexionPrincipal(), k)) {
    velora::ui::messageBox(QStringLiteral("Error al suprimir la Regla de Vacaciones, consulte la bitácora"),
                           QStringLiteral("Velora Server"), velora::ui::Icon::Error, QMessageBox::Ok,
                           QMessageBox::NoButton, this);
    return;
  }
  // From here the form is set up for a new rule, with the key proposed after the delete. Edits
  // pending on the deleted rule are dropped without asking.
  Nuevo();
  velora::employees::EstadoPanel0(QStringLiteral("¡Se suprimió el la Regla de Vacaciones de la DB!"));
  CreaColumnas();
  seDias->setValue(velora::attendance::kDiasPorOmision);
  seYears->setValue(velora::attendance::kYearsPorOmision);
  // Called directly and not through btnAplicarYearsClick, whose status text would replace the
  // deletion notice above.
  AjustaYear(seYears->value());
  cambios->markSaved();
}

void TfrmReglasVacacionales::btnBuscaReglaClick() {
  velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarReglas"),
                                {QStringLiteral("ReglasVacacionales"), velora::ui::Via::Form, this, btnBuscaRegla});
}

// The fields change only after the rule has been read, so a failed read or an unknown key leaves
// the current rule in place.
void TfrmReglasVacacionales::TraeRegla(int ClaveRegla) {
  if (!cambios->confirm()) return;
  std::optional<velora::attendance::DatosRegla> regla;
  // False means the read failed; true with an empty regla means the key is not registered, and
  // only that case shows a message here.
  if (!velora::attendance::LeeRegla(ConexionPrincipal(), ClaveRegla, &regla)) return;
  if (!regla) return informa(QStringLiteral("La Regla de Vacaciones no ha sido registrada"), this);
  lblClaveRegla->setText(QString::number(regla->ClaveRegla));
  edClaveRegla->setValue(regla->ClaveRegla);
  edDescripcion->setText(regla->DescripcionRegla);
  // Only shows the row count, since the spin box resizes nothing until its apply button is
  // pressed.
  seYears->setValue(int(regla->filas.size()));
  muestra(regla->filas);
  cambios->markSaved();
}
