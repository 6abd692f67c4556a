/*
 * Lists, generates, removes and opens or closes the pay periods of one year and one period type.
 * The year and type fields select the rows that are listed, and the same rows are the ones deleted
 * or replaced. The generate and remove buttons ask for the connection, write through
 * EscribeEnTransaccion, report a failure and then reload the grid, so it shows what the table
 * holds. A status change writes a single row and corrects the grid itself.
 */
#include "attendance/Periodos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "attendance/CalendarioReglas.h"
#include "attendance/DayMinutes.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

// Set by the constructor; as a QPointer it turns null by itself when the window, deleted on close,
// is gone.
QPointer<TfraPeriodos> fraPeriodos;

namespace {

using velora::employees::Parametros;
using velora::employees::Sentencia;

const QString kRegistroManual = QStringLiteral("Registro Manual");
const QString kVelora = QStringLiteral("Velora");
// Must match the text that the CASE in OpenDataPeriodos yields for status 0, since StatusChange
// compares the cell with it to decide the new state.
const QString kAbierto = QStringLiteral("Abierto");

QVariant marca(const QDate& d) { return FechaSinZona(d, QTime(0, 0)); }

// The periods of a year: those whose first day lies in it.
Parametros anioYTipo(int anio, int tipo) {
  // The statements exclude the upper bound: for 2024 the range runs from 2024-01-01 up to but not
  // including 2025-01-01, so a week starting on 2024-12-30 counts as 2024 even though it ends in
  // January.
  return {{QStringLiteral(":Desde"), marca(QDate(anio, 1, 1))},
          {QStringLiteral(":Hasta"), marca(QDate(anio + 1, 1, 1))},
          {QStringLiteral(":TipoPeriodo"), tipo}};
}

// Shared by Genera and Delete. It filters like the query in OpenDataPeriodos, so the rows deleted
// are those the grid lists for that year and type.
const QString kBorraAnio = QStringLiteral(
    "DELETE FROM Periodos WHERE FechaINI >= :Desde AND FechaINI < :Hasta AND TipoPeriodo = :TipoPeriodo");

// January 1 of the current year agrees with the initial value of edAnio and so passes the year
// check in btnAplicarClick. Changing edAnio later does not move the date.
velora::ui::DateEdit* fecha(QWidget* parent, const char* name) {
  auto* e = new velora::ui::DateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDate(QDate(velora::now().date().year(), 1, 1));
  return e;
}

}  // namespace

TfraPeriodos::TfraPeriodos(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("fraPeriodos"));
  setWindowTitle(QStringLiteral("Definir Periodos"));
  fraPeriodos = this;

  auto* arriba = new QWidget(this);
  cbTipoPeriodo = new QComboBox(arriba);
  cbTipoPeriodo->setObjectName(QStringLiteral("cbTipoPeriodo"));
  // The position in this list is stored as TipoPeriodo and compared with the type constants, so
  // inserting or reordering entries would give existing rows another type and break the page
  // mapping in cbTipoPeriodoChange.
  cbTipoPeriodo->addItems({QStringLiteral("Semanal"), QStringLiteral("Quincenal"), QStringLiteral("Mensual"),
                           QStringLiteral("Catorcenal"), QStringLiteral("Especial")});
  edAnio = new QSpinBox(arriba);
  edAnio->setObjectName(QStringLiteral("edAnio"));
  edAnio->setRange(1900, 2100);
  edAnio->setValue(velora::now().date().year());

  pcOpciones = new QStackedWidget(arriba);
  pcOpciones->setObjectName(QStringLiteral("pcOpciones"));
  gbSemanal = new QGroupBox(QStringLiteral("Semanal"), pcOpciones);
  cbDiaInicial = new QComboBox(gbSemanal);
  cbDiaInicial->setObjectName(QStringLiteral("cbDiaInicial"));
  // Genera hands over the index, so Lunes is 0 and Domingo is 6.
  cbDiaInicial->addItems({QStringLiteral("Lunes"), QStringLiteral("Martes"), QStringLiteral("Miercoles"),
                          QStringLiteral("Jueves"), QStringLiteral("Viernes"), QStringLiteral("Sabado"),
                          QStringLiteral("Domingo")});
  auto* ls = new QFormLayout(gbSemanal);
  ls->addRow(QStringLiteral("Iniciar en "), cbDiaInicial);
  gbCatorcenal = new QGroupBox(QStringLiteral("Catorcenal"), pcOpciones);
  dtFechaCatorcenal = fecha(gbCatorcenal, "dtFechaCatorcenal");
  auto* lc = new QFormLayout(gbCatorcenal);
  lc->addRow(QStringLiteral("Iniciar el día "), dtFechaCatorcenal);
  gbEspecial = new QGroupBox(QStringLiteral("Especial"), pcOpciones);
  dtFechaEspecial = fecha(gbEspecial, "dtFechaEspecial");
  edDiasEspecial = new QSpinBox(gbEspecial);
  edDiasEspecial->setObjectName(QStringLiteral("edDiasEspecial"));
  edDiasEspecial->setRange(3, 365);
  edDiasEspecial->setValue(5);
  auto* le = new QHBoxLayout(gbEspecial);
  le->addWidget(new QLabel(QStringLiteral("Iniciar el día "), gbEspecial));
  le->addWidget(dtFechaEspecial);
  le->addWidget(new QLabel(QStringLiteral("Días"), gbEspecial));
  le->addWidget(edDiasEspecial);
  // The order of insertion gives the page numbers used in cbTipoPeriodoChange: 0 weekly, 1 empty,
  // 2 fourteen days, 3 special.
  pcOpciones->addWidget(gbSemanal);
  pcOpciones->addWidget(new QWidget(pcOpciones));  // half-monthly and monthly have no options
  pcOpciones->addWidget(gbCatorcenal);
  pcOpciones->addWidget(gbEspecial);

  btnAplicar = velora::employees::Boton(arriba, "btnAplicar", QStringLiteral("Generar Períodos"),
                                        QStyle::SP_DialogApplyButton);
  btnRemover = velora::employees::Boton(arriba, "btnRemover", QStringLiteral("Suprime los días seleccionados"),
                                        QStyle::SP_TrashIcon);
  auto* botones = new velora::ui::TopBar(arriba);
  botones->addCommand(btnAplicar);
  botones->addCommand(btnRemover);
  auto* la = new QHBoxLayout(arriba);
  la->setContentsMargins(0, 0, 0, 0);
  la->addWidget(new QLabel(QStringLiteral("Tipo "), arriba));
  la->addWidget(cbTipoPeriodo);
  la->addWidget(new QLabel(QStringLiteral("Año "), arriba));
  la->addWidget(edAnio);
  la->addWidget(pcOpciones);
  la->addWidget(botones);
  la->addStretch(1);

  cxPeriodos = new velora::grid::Grid(this);
  cxPeriodos->setObjectName(QStringLiteral("cxPeriodos"));
  // OpenDataPeriodos fills the rows by position and StatusChange reads the ID from position 0, so
  // this order has to match the SELECT.
  cxPeriodos->model().setFields({QStringLiteral("ID"), QStringLiteral("FechaINI"), QStringLiteral("FechaFIN"),
                                 QStringLiteral("TipoPeriodo"), QStringLiteral("NumPeriodo"), QStringLiteral("Status")});
  cxPeriodos->setColumns({
      {QStringLiteral("Núm Periiodo"), QStringLiteral("NumPeriodo"), true, 90},
      {QStringLiteral("Fecha Inicial"), QStringLiteral("FechaINI"), true, 110, {}, QStringLiteral("cxEditRepositoryDate")},
      {QStringLiteral("Fecha Final"), QStringLiteral("FechaFIN"), true, 110, {}, QStringLiteral("cxEditRepositoryDate")},
      {QStringLiteral("Status    "), QStringLiteral("Status"), false, 90, {},
       QStringLiteral("cxEditRepositoryStatusPeriodo")},
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(arriba);
  layout->addWidget(cxPeriodos, 1);

  connect(btnAplicar, &QToolButton::clicked, this, &TfraPeriodos::btnAplicarClick);
  connect(btnRemover, &QToolButton::clicked, this, &TfraPeriodos::btnRemoverClick);
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataPeriodos();
  // Attached only now, so the settings above do not reload.
  connect(cbTipoPeriodo, &QComboBox::currentIndexChanged, this, &TfraPeriodos::cbTipoPeriodoChange);
  connect(edAnio, &QSpinBox::valueChanged, this, &TfraPeriodos::OpenDataPeriodos);
}

QSqlDatabase TfraPeriodos::db() const { return ConexionPrincipal(); }

// After a failed read the error is logged and setRows still runs, with no rows, so the periods of
// an earlier choice do not stay on show under the new year or type.
void TfraPeriodos::OpenDataPeriodos() {
  QSqlQuery q(db());
  q.setForwardOnly(true);
  // A status other than 0, NULL included, comes out as 'Cerrado'.
  q.prepare(QStringLiteral("SELECT ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo, TRIM(CASE Status WHEN 0 THEN "
                           "'Abierto' ELSE 'Cerrado' END) AS Status FROM Periodos WHERE FechaINI >= :Desde AND "
                           "FechaINI < :Hasta AND TipoPeriodo = :TipoPeriodo ORDER BY FechaINI"));
  for (const auto& [nombre, valor] : anioYTipo(edAnio->value(), cbTipoPeriodo->currentIndex()))
    q.bindValue(nombre, valor);
  std::vector<velora::grid::GridModel::Row> rows;
  if (!q.exec()) {
    RegistraError(QStringLiteral("Periodos"), QStringLiteral("Error al leer la tabla"), velora::employees::TextoError(q));
  } else {
    while (q.next())
      rows.push_back({{q.value(0).toInt(), q.value(1).toDate(), q.value(2).toDate(), q.value(3).toInt(),
                       q.value(4).toInt(), q.value(5).toString()},
                      {},
                      {}});
  }
  cxPeriodos->model().setRows(std::move(rows));
  if (cxPeriodos->model().count() > 0) cxPeriodos->setFocusedRecord(0);
}

void TfraPeriodos::avisaFalla() {
  velora::ui::messageBox(QStringLiteral("Error al actualizar los periodos, consulte la bitácora"), kVelora,
                         velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
}

// Puts the delete and one insert per generated period into a single list for EscribeEnTransaccion,
// so a failed insert also takes back the delete and the year keeps its earlier periods. The start
// date is not checked here; btnAplicarClick does that first.
bool TfraPeriodos::Genera() {
  const int anio = edAnio->value(), tipo = cbTipoPeriodo->currentIndex();
  velora::attendance::OpcionesPeriodo o;
  o.diaInicial = cbDiaInicial->currentIndex();
  o.inicio = tipo == velora::attendance::PeriodoCatorcenal ? dtFechaCatorcenal->date() : dtFechaEspecial->date();
  o.dias = edDiasEspecial->value();
  // The delete has to stand first: placed after the inserts it would remove the new rows as well.
  std::vector<Sentencia> sentencias{{kBorraAnio, anioYTipo(anio, tipo)}};
  // GEN_ID draws a fresh ID from a Firebird generator, so generating a year again replaces the IDs
  // of its periods, and the Status of the earlier rows goes with them.
  for (const auto& p : velora::attendance::GeneraPeriodos(anio, tipo, o))
    sentencias.push_back({QStringLiteral("INSERT INTO Periodos (ID, FechaINI, FechaFIN, TipoPeriodo, NumPeriodo) VALUES "
                                         "(GEN_ID(ID_Periodo, 1), :FechaINI, :FechaFIN, :TipoPeriodo, :NumPeriodo)"),
                          {{QStringLiteral(":FechaINI"), marca(p.inicio)},
                           {QStringLiteral(":FechaFIN"), marca(p.fin)},
                           {QStringLiteral(":TipoPeriodo"), tipo},
                           {QStringLiteral(":NumPeriodo"), p.numero}}});
  QString error;
  if (velora::employees::EscribeEnTransaccion(db(), sentencias, &error)) return true;
  RegistraError(kRegistroManual, QStringLiteral("Error actualizar la asistencia"), error);
  return false;
}

bool TfraPeriodos::Delete() {
  QString error;
  if (velora::employees::EscribeEnTransaccion(db(), {{kBorraAnio, anioYTipo(edAnio->value(), cbTipoPeriodo->currentIndex())}},
                                              &error))
    return true;
  RegistraError(kRegistroManual, QStringLiteral("Error suprimir los periodos"), error);
  return false;
}

// Status is 0 for open and 1 for closed, the coding that the CASE in OpenDataPeriodos turns into
// text.
bool TfraPeriodos::UpdateStatus(int ID, int Status) {
  QString error;
  if (velora::employees::EscribeEnTransaccion(
          db(),
          {{QStringLiteral("UPDATE Periodos SET Status = :Status WHERE ID = :ID"),
            {{QStringLiteral(":Status"), Status}, {QStringLiteral(":ID"), ID}},
            true}},
          &error))
    return true;
  RegistraError(kRegistroManual, QStringLiteral("Error actualizar el Status"), error);
  return false;
}

// Five types share four pages: types 1 and 2 go to the empty page 1, type 3 to page 2 and type 4
// to page 3. The type is also part of the query, hence the reload.
void TfraPeriodos::cbTipoPeriodoChange() {
  const int tipo = cbTipoPeriodo->currentIndex();
  pcOpciones->setCurrentIndex(tipo == 0 ? 0 : tipo == 3 ? 2 : tipo == 4 ? 3 : 1);
  OpenDataPeriodos();
}

void TfraPeriodos::btnAplicarClick() {
  const int tipo = cbTipoPeriodo->currentIndex(), anio = edAnio->value();
  if (tipo == velora::attendance::PeriodoCatorcenal || tipo == velora::attendance::PeriodoEspecial) {
    velora::ui::DateEdit* inicio = tipo == velora::attendance::PeriodoCatorcenal ? dtFechaCatorcenal : dtFechaEspecial;
    if (!inicio->commitText()) return;
    // Periods that begin in another year would outlive every later
    // generation or removal of this one.
    if (inicio->date().year() != anio)
      return velora::ui::messageBox(QStringLiteral("La fecha inicial debe estar dentro del año %1").arg(anio), kVelora,
                                    velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this),
             void();
  }
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  if (!Genera()) avisaFalla();
  OpenDataPeriodos();
}

// A yes removes the periods of the chosen type; those of other types in the same year stay, since
// the delete also filters by TipoPeriodo.
void TfraPeriodos::btnRemoverClick() {
  if (!velora::ui::askYesNo(QStringLiteral("¿Desea los preriodos de todo el año?"), kVelora,
                            velora::ui::Icon::Question, this))
    return;
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  if (!Delete()) avisaFalla();
  OpenDataPeriodos();
}

// Shows the new state first, then writes it, and puts the old text back if the write fails. A row
// with "Abierto" becomes "Cerrado" and is written as 1; the next call on that row writes 0. Row
// numbers outside the grid are ignored.
void TfraPeriodos::StatusChange(int record) {
  velora::grid::GridModel& m = cxPeriodos->model();
  if (record < 0 || record >= m.count()) return;
  const int status = m.fieldIndex(QStringLiteral("Status"));
  const QString antes = m.value(record, status).toString();
  const bool abre = antes != kAbierto;
  m.setValue(record, status, abre ? kAbierto : QStringLiteral("Cerrado"));
  if (UpdateStatus(m.value(record, 0).toInt(), abre ? 0 : 1)) return;
  m.setValue(record, status, antes);
  avisaFalla();
}
