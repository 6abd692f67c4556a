/*
 * Shows the window where the holiday calendar is kept: the stored days on the left, and on the
 * right the means to add special, official and non-official ones. The three save buttons all end
 * in GuardaFestivo, which looks the date up, updates or inserts it, and only then brings the left
 * grid into line without reading the table again. The date is the key throughout, in the SQL and
 * in the search of the grid. The low-level writers log their own failures and answer false, and
 * the click handlers turn that into a single message. The rows of both grids are addressed by
 * field position, so the order of the field lists matters to most methods here.
 */
#include "attendance/Festivos.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "attendance/CalendarioReglas.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/grid/EditRepository.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextBox.h"
#include "platform/widgets/TopBar.h"

// The open window, set by the constructor. Being a QPointer, it turns null by itself when the
// window is destroyed.
QPointer<TfraFestivos> fraFestivos;

namespace {

using velora::employees::Sentencia;

const QString kFestivos = QStringLiteral("Festivos");
const QString kSel = QStringLiteral("Sel");

// The codes are the ones the three save handlers pass: 0 official, 1 non-official, 2 special. The
// grid keeps this name instead of the code, so a stored code outside the three shows as "?".
QString nombreTipo(int tipo) {
  switch (tipo) {
    case 0: return QStringLiteral("Oficial");
    case 1: return QStringLiteral("No Oficial");
    case 2: return QStringLiteral("Especial");
    default: return QStringLiteral("?");
  }
}

// Display function of the "Dia" columns: their cells hold the whole date, and only the drawn text
// is the day's short name.
QString diaCorto(const QVariant& v) { return velora::ShortDayName(v.toDate().dayOfWeek()); }

// The range has to be set before the value: a new spin box stops at 99, so a year such as 2024
// would be cut down to that.
QSpinBox* anio(QWidget* parent, const char* name) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setRange(1900, 2100);
  e->setValue(velora::now().date().year());
  return e;
}

// Runs one statement through EscribeEnTransaccion and logs a failure under `mensaje`. It shows
// nothing to the user; that is left to the click handlers.
bool escribe(QSqlDatabase db, const Sentencia& s, const char* mensaje) {
  QString error;
  if (velora::employees::EscribeEnTransaccion(db, {s}, &error)) return true;
  RegistraError(kFestivos, QString::fromUtf8(mensaje), error);
  return false;
}

}  // namespace

// Builds both halves, then connects the signals, and loads data last, when the grids and fields
// the loading methods use exist.
TfraFestivos::TfraFestivos(QWidget* parent) : QWidget(parent) {
  // Closing the window deletes it, which also clears fraFestivos.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("fraFestivos"));
  setWindowTitle(QStringLiteral("Festivos"));
  fraFestivos = this;

  // Left: the holidays by year, with the filter box and the exports.
  auto* izquierda = new QWidget(this);
  gcFestivos = new velora::grid::Grid(izquierda);
  gcFestivos->setObjectName(QStringLiteral("gcFestivos"));
  // These positions are used as plain numbers elsewhere: 0 year, 1 date, 2 day, 3 description, 4
  // type. BuscaFestivos and AnadeFestivo must build their rows in this order, and ordena,
  // ActualizaFestivo and mnuSuprimirClick read or write by it.
  gcFestivos->model().setFields({QStringLiteral("Year"), QStringLiteral("Fecha"), QStringLiteral("Dia"),
                                 QStringLiteral("DescripcionFestivo"), QStringLiteral("Tipo")});
  gcFestivos->setColumns({
      {QStringLiteral("Año"), QStringLiteral("Year"), false, 60, {}, {}, {}, 0},
      {QStringLiteral("Fecha"), QStringLiteral("Fecha"), true, 90, {}, QStringLiteral("cxEditRepositoryDate")},
      {QStringLiteral("Día"), QStringLiteral("Dia"), true, 50, {}, {}, diaCorto},
      {QStringLiteral("Descripción"), QStringLiteral("DescripcionFestivo"), true, 300},
      {QStringLiteral("Tipo"), QStringLiteral("Tipo"), true, 90},
  });
  gcFestivos->setUserSortAndFilter(true);
  QAction* suprimir = gcFestivos->rowMenu()->addAction(QStringLiteral("Suprimir"));
  suprimir->setObjectName(QStringLiteral("mnuSuprimir"));
  btnExcel = velora::employees::Boton(izquierda, "btnExcel", QStringLiteral("Exporta Excel"),
                                      QStyle::SP_FileDialogDetailedView, QStringLiteral("Excel"));
  btnXML = velora::employees::Boton(izquierda, "btnXML", QStringLiteral("Exporta XLM"),
                                    QStyle::SP_FileDialogContentsView, QStringLiteral("XML"));
  btnTXT = velora::employees::Boton(izquierda, "btnTXT", QStringLiteral("Exporta TXT"), QStyle::SP_FileIcon,
                                    QStringLiteral("TXT"));
  btnHTML = velora::employees::Boton(izquierda, "btnHTML", QStringLiteral("Exporta HTML"), QStyle::SP_DirLinkIcon,
                                     QStringLiteral("HTML"));
  auto* exportar = new velora::ui::TopBar(izquierda);
  for (QToolButton* b : {btnExcel, btnXML, btnTXT, btnHTML}) exportar->addCommand(b);
  auto* li = new QVBoxLayout(izquierda);
  li->setContentsMargins(0, 0, 0, 0);
  li->addWidget(gcFestivos, 1);
  li->addWidget(exportar);

  // Right: special, official and customary days.
  auto* derecha = new QWidget(this);
  auto* especiales = new QGroupBox(QStringLiteral("Especiales"), derecha);
  dtFecha = new velora::ui::DateEdit(especiales);
  dtFecha->setObjectName(QStringLiteral("dtFecha"));
  dtFecha->setDate(velora::now().date());
  edDescripcionFestivo = new velora::ui::TextBox(QStringLiteral("Festivos"), QStringLiteral("DescripcionFestivo"),
                                                 especiales);
  edDescripcionFestivo->setObjectName(QStringLiteral("edDescripcionFestivo"));
  edDescripcionFestivo->setMaxLength(100);
  btnInsertaEspecial = velora::employees::Boton(especiales, "btnInsertaEspecial", QStringLiteral("Guardar día especial"),
                                                QStyle::SP_DialogSaveButton);
  auto* fe = new QFormLayout(especiales);
  fe->addRow(QStringLiteral("Fecha"), dtFecha);
  fe->addRow(QStringLiteral("Descripción"), edDescripcionFestivo);
  fe->addRow(btnInsertaEspecial);

  auto* oficiales = new QGroupBox(QStringLiteral("Oficiales"), derecha);
  seAnioOficial = anio(oficiales, "seAnioOficial");
  btnInsertaOficiales = velora::employees::Boton(oficiales, "btnInsertaOficiales",
                                                 QStringLiteral("Generar los días oficiales del año"),
                                                 QStyle::SP_DialogApplyButton);
  auto* fo = new QHBoxLayout(oficiales);
  fo->addWidget(new QLabel(QStringLiteral("Año"), oficiales));
  fo->addWidget(seAnioOficial);
  fo->addWidget(btnInsertaOficiales);
  fo->addStretch(1);

  auto* noOficiales = new QGroupBox(QStringLiteral("No Oficiales"), derecha);
  seAnioNoOficial = anio(noOficiales, "seAnioNoOficial");
  btnInsertaNoOficiales = velora::employees::Boton(noOficiales, "btnInsertaNoOficiales",
                                                   QStringLiteral("Guardar los días seleccionados"),
                                                   QStyle::SP_DialogApplyButton);
  cbSelTerminales = new QCheckBox(kSel, noOficiales);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  // Starts ticked to agree with the rows, which GeneraNoOficiales creates ticked.
  cbSelTerminales->setChecked(true);
  gcNoOficiales = new velora::grid::Grid(noOficiales);
  gcNoOficiales->setObjectName(QStringLiteral("gcNoOficiales"));
  // Positions here are 0 tick, 1 date, 2 day, 3 description, a different order from the left grid.
  // btnInsertaNoOficialesClick and cbSelTerminalesClick depend on it.
  gcNoOficiales->model().setFields({kSel, QStringLiteral("Fecha"), QStringLiteral("Dia"),
                                    QStringLiteral("DescripcionFestivo")});
  // The tick has to be editable for the user to choose which days are saved.
  gcNoOficiales->model().setEditable(kSel, true);
  gcNoOficiales->setColumns({
      {kSel, kSel, true, 40, Qt::AlignCenter, QStringLiteral("cxEditRepositoryCheckBox")},
      {QStringLiteral("Fecha"), QStringLiteral("Fecha"), true, 90, {}, QStringLiteral("cxEditRepositoryDate")},
      {QStringLiteral("Día"), QStringLiteral("Dia"), true, 50, {}, {}, diaCorto},
      {QStringLiteral("Descripción"), QStringLiteral("DescripcionFestivo"), true, 220},
  });
  auto* fila = new QHBoxLayout;
  fila->addWidget(new QLabel(QStringLiteral("Año"), noOficiales));
  fila->addWidget(seAnioNoOficial);
  fila->addWidget(btnInsertaNoOficiales);
  fila->addWidget(cbSelTerminales);
  fila->addStretch(1);
  auto* fn = new QVBoxLayout(noOficiales);
  fn->addLayout(fila);
  fn->addWidget(gcNoOficiales, 1);

  auto* ld = new QVBoxLayout(derecha);
  ld->setContentsMargins(0, 0, 0, 0);
  ld->addWidget(especiales);
  ld->addWidget(oficiales);
  ld->addWidget(noOficiales, 1);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(izquierda);
  splitter->addWidget(derecha);
  // Spare width is shared 3 to 2 in favour of the stored list.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(splitter);

  connect(btnInsertaEspecial, &QToolButton::clicked, this, &TfraFestivos::btnInsertaEspecialClick);
  connect(btnInsertaOficiales, &QToolButton::clicked, this, &TfraFestivos::btnInsertaOficialesClick);
  connect(btnInsertaNoOficiales, &QToolButton::clicked, this, &TfraFestivos::btnInsertaNoOficialesClick);
  // Uses clicked, which a setChecked from code does not emit, so the rows are ticked or cleared in
  // bulk only when the user acts on the box.
  connect(cbSelTerminales, &QCheckBox::clicked, this, &TfraFestivos::cbSelTerminalesClick);
  connect(suprimir, &QAction::triggered, this, &TfraFestivos::mnuSuprimirClick);
  // The lambdas below copy the title, since this local is gone by the time a button is pressed.
  const QString titulo = QStringLiteral("Velora Días Festivos");
  connect(btnExcel, &QToolButton::clicked, this, [this, titulo] { ExportaExcel(*gcFestivos, titulo); });
  connect(btnXML, &QToolButton::clicked, this, [this, titulo] { ExportaXML(*gcFestivos, titulo); });
  connect(btnTXT, &QToolButton::clicked, this, [this, titulo] { ExportaTXT(*gcFestivos, titulo); });
  connect(btnHTML, &QToolButton::clicked, this, [this, titulo] { ExportaHTML(*gcFestivos, titulo); });
  // The spin box got its year before this connection was made, so the first list does not come
  // from the signal but from the direct call at the end of the constructor.
  connect(seAnioNoOficial, &QSpinBox::valueChanged, this, &TfraFestivos::GeneraNoOficiales);

  // The column lengths and the stored list both need the database. Without a connection the left
  // grid stays empty, while the proposals on the right are still generated, as they need only a
  // year.
  if (frmMainVelora && frmMainVelora->ConnectDB()) {
    velora::ui::applyColumnLengths(this, db());
    BuscaFestivos();
  }
  GeneraNoOficiales(seAnioNoOficial->value());
}

QSqlDatabase TfraFestivos::db() const { return ConexionPrincipal(); }

// Fills the left grid from the table. It answers false both when the read fails, which is logged,
// and when the table is empty, which is told to the user; in either case it returns before
// touching the grid.
bool TfraFestivos::BuscaFestivos() {
  QSqlQuery q(db());
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT Fecha, DescripcionFestivo, Tipo FROM Festivos ORDER BY Fecha"))) {
    RegistraError(kFestivos, QStringLiteral("Error al leer la tabla de Festivos"), velora::employees::TextoError(q));
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  while (q.next()) {
    const QDate fecha = q.value(0).toDate();
    // The date goes in twice, once to be shown as a date and once for the day name. An official
    // day on 1 May 2024 becomes 2024, the date, the date again, its description and "Oficial".
    rows.push_back({{fecha.year(), fecha, fecha, q.value(1).toString(), nombreTipo(q.value(2).toInt())}, {}, {}});
  }
  if (rows.empty()) {
    velora::ui::messageBox(QStringLiteral("El Calendario de Vacaciones no ha sido registrado"), QStringLiteral("Velora"),
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return false;
  }
  gcFestivos->model().setRows(std::move(rows));
  gcFestivos->setFocusedRecord(0);
  gcFestivos->fitColumnsToContents();
  gcFestivos->collapseAll();
  return true;
}

// Answers whether the table holds the date, whatever its type. A failed read is logged and also
// answers false, so GuardaFestivo then goes on to the insert.
bool TfraFestivos::ExisteFestivo(const QDate& Fecha) {
  QSqlQuery q(db());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT COUNT(*) AS Existe FROM Festivos WHERE Fecha = :Fecha"));
  q.bindValue(QStringLiteral(":Fecha"), Fecha);
  if (!q.exec()) {
    RegistraError(kFestivos, QStringLiteral("Error al leer la tabla Festivos"), velora::employees::TextoError(q));
    return false;
  }
  // A count returns one row even when nothing matches, but the query stands before it until next()
  // is called.
  return q.next() && q.value(0).toInt() >= 1;
}

// Writes the table only; the grid is brought up to date by GuardaFestivo.
bool TfraFestivos::InsertFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha) {
  return escribe(db(),
                 {QStringLiteral("INSERT INTO Festivos (Fecha, DescripcionFestivo, Tipo) VALUES (:Fecha, "
                                 ":DescripcionFestivo, :Tipo)"),
                  {{QStringLiteral(":Fecha"), Fecha},
                   {QStringLiteral(":DescripcionFestivo"), DescripcionFestivo},
                   {QStringLiteral(":Tipo"), Tipo}}},
                 "Error al actualizar el Calendario de Festivos en la DB");
}

// Changes description and type of the row with that date. The date itself is the search key and
// cannot be altered this way.
bool TfraFestivos::UpdateFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha) {
  return escribe(db(),
                 {QStringLiteral("UPDATE Festivos SET DescripcionFestivo = :DescripcionFestivo, Tipo = :Tipo WHERE "
                                 "Fecha = :Fecha"),
                  {{QStringLiteral(":DescripcionFestivo"), DescripcionFestivo},
                   {QStringLiteral(":Tipo"), Tipo},
                   {QStringLiteral(":Fecha"), Fecha}},
                  true},
                 "Error al modificar el Calendario de Festivos en la DB");
}

// Deletes by date alone, whatever the type or description. The grid row is left for the caller to
// remove.
bool TfraFestivos::DeleteFestivo(const QDate& Fecha) {
  QString error;
  if (velora::employees::EscribeEnTransaccion(
          db(), {{QStringLiteral("DELETE FROM Festivos WHERE Fecha = :Fecha"), {{QStringLiteral(":Fecha"), Fecha}}}},
          &error))
    return true;
  RegistraError(QStringLiteral("Fecha"), QStringLiteral("Error al suprimir el Calendario de Fecha"), error);
  return false;
}

// Puts the left grid back in date order by copying its rows, sorting the copy and setting it
// again. With 1 January, 1 May and 25 December listed and 5 February just appended, the new day
// moves to second place. Rows with equal dates keep their relative order.
void TfraFestivos::ordena() {
  velora::grid::GridModel& m = gcFestivos->model();
  std::vector<velora::grid::GridModel::Row> rows;
  for (int r = 0; r < m.count(); ++r) rows.push_back(m.row(r));
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return a.values[1].toDate() < b.values[1].toDate();
  });
  m.setRows(std::move(rows));
}

// Adds the day to the grid only, so it must already be stored. The row is appended at the end, and
// the sort then moves it to its place.
void TfraFestivos::AnadeFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha) {
  gcFestivos->model().appendRow({Fecha.year(), Fecha, Fecha, DescripcionFestivo, nombreTipo(Tipo)});
  ordena();
}

// Rewrites description and type of the first row with that date. Year, date and day name stay as
// they are, so no new sort is needed.
void TfraFestivos::ActualizaFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha) {
  velora::grid::GridModel& m = gcFestivos->model();
  for (int r = 0; r < m.count(); ++r) {
    if (m.value(r, 1).toDate() != Fecha) continue;
    m.setValue(r, 3, DescripcionFestivo);
    m.setValue(r, 4, nombreTipo(Tipo));
    return;
  }
  // Stored by someone else since the list was read.
  AnadeFestivo(DescripcionFestivo, Tipo, Fecha);
}

// Saves a day under the rule of one entry per date: saving a date already stored replaces its
// description and type, even if it was of another type. For example, a special day saved on a date
// held as official turns it into "Especial". The grid follows only after the write succeeded, so
// on false it still shows what it did before.
bool TfraFestivos::GuardaFestivo(const QString& DescripcionFestivo, int Tipo, const QDate& Fecha) {
  if (ExisteFestivo(Fecha)) {
    if (!UpdateFestivo(DescripcionFestivo, Tipo, Fecha)) return false;
    ActualizaFestivo(DescripcionFestivo, Tipo, Fecha);
    return true;
  }
  if (!InsertFestivo(DescripcionFestivo, Tipo, Fecha)) return false;
  AnadeFestivo(DescripcionFestivo, Tipo, Fecha);
  return true;
}

// Sends the user to the log, where the method that failed has already written the details.
void TfraFestivos::avisaFalla() {
  velora::ui::messageBox(QStringLiteral("Error al actualizar el Calendario de Festivos, consulte la bitácora"),
                         QStringLiteral("Velora"), velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton,
                         this);
}

// Saves one day as type 2. The date is committed first, and if commitText answers false nothing is
// saved. Blanks alone do not count as a description, but the text is stored as typed, without
// trimming.
void TfraFestivos::btnInsertaEspecialClick() {
  if (!dtFecha->commitText()) return;
  if (edDescripcionFestivo->text().trimmed().isEmpty())
    return velora::ui::showMessage(QStringLiteral("Falta la descripción"), this);
  if (!GuardaFestivo(edDescripcionFestivo->text(), 2, dtFecha->date())) avisaFalla();
}

// Saves the official days of the chosen year as type 0, overwriting the entries already stored on
// those dates.
void TfraFestivos::btnInsertaOficialesClick() {
  bool ok = true;
  // The save stands to the left of && so that it runs even after an earlier failure. With three
  // days of which the second fails, `ok` goes true, false, false: the third is still saved, and
  // one message covers the whole run.
  for (const auto& d : velora::attendance::FestivosOficiales(seAnioOficial->value()))
    ok = GuardaFestivo(d.descripcion, 0, d.fecha) && ok;
  if (!ok) avisaFalla();
}

void TfraFestivos::btnInsertaNoOficialesClick() {
  const velora::grid::GridModel& m = gcNoOficiales->model();
  bool ok = true;
  // Only ticked rows are saved, as type 1, and a failure does not stop the rest. Saving changes
  // the model of the left grid, not the one walked here, so the row numbers stay valid during the
  // loop.
  for (int r = 0; r < m.count(); ++r)
    if (velora::grid::EditorItem::checked(m.value(r, 0)))
      ok = GuardaFestivo(m.value(r, 3).toString(), 1, m.value(r, 1).toDate()) && ok;
  if (!ok) avisaFalla();
}

// Replaces the proposals with those of the given year, all ticked. Nothing is stored until the
// user saves them, and ticks changed by hand are lost when the year changes.
void TfraFestivos::GeneraNoOficiales(int anio) {
  std::vector<velora::grid::GridModel::Row> rows;
  for (const auto& d : velora::attendance::FestivosNoOficiales(anio))
    rows.push_back({{true, d.fecha, d.fecha, d.descripcion}, {}, {}});
  gcNoOficiales->model().setRows(std::move(rows));
  gcNoOficiales->setFocusedRecord(0);
  gcNoOficiales->fitColumnsToContents();
}

// Copies the state of the box to the tick of every proposed row.
void TfraFestivos::cbSelTerminalesClick() {
  velora::grid::GridModel& m = gcNoOficiales->model();
  for (int r = 0; r < m.count(); ++r) m.setValue(r, 0, cbSelTerminales->isChecked());
}

// Deletes the focused day, in the table first and in the grid after, so a failed delete leaves the
// row in view.
void TfraFestivos::mnuSuprimirClick() {
  const int record = gcFestivos->focusedRecord();
  // The focus may be on no record, for instance with an empty list; that is only logged, and
  // nothing is deleted.
  if (record < 0 || record >= gcFestivos->model().count()) {
    RegistraError(kFestivos, QStringLiteral("Error al intentar eliminar un Festivo"),
                  QStringLiteral("No hay un registro seleccionado"));
    return;
  }
  if (!DeleteFestivo(gcFestivos->model().value(record, 1).toDate())) return avisaFalla();
  gcFestivos->model().removeRow(record);
}
