/*
 * Builds the catalogue pick lists of the employee records from data: a definition supplies a
 * list's caption, SQL statement and the opener names it serves, and the shared base does the rest.
 * A member's constructor passes its static definition to the base, sets up any widgets of its own
 * and then calls Inicia, which connects and fills the grid through OpenData. On acceptance the
 * focused row becomes a PickChoice, and the definition's dispatch rows turn it into a call on the
 * opener or a write to the current row of its list. The column aliases in the statements tie all
 * this together: they are field names, grid captions and the keys by which a choice's values are
 * looked up.
 */
#include "employees/PickLists.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "platform/Openers.h"
#include "platform/DialogRegistry.h"
#include "platform/grid/Grid.h"

// A QPointer turns null by itself when its dialog is destroyed, so these globals never dangle
// after a dialog has gone.
QPointer<TfrmSeleccionarSucursales> frmSeleccionarSucursales;
QPointer<TfrmSeleccionarCentrosDeCosto> frmSeleccionarCentrosDeCosto;
QPointer<TfrmSeleccionarEstados> frmSeleccionarEstados;
QPointer<TfrmSeleccionarPaises> frmSeleccionarPaises;
QPointer<TfrmSeleccionarNacionalidades> frmSeleccionarNacionalidades;
QPointer<TfrmSeleccionarIdiomas> frmSeleccionarIdiomas;
QPointer<TfrmSeleccionarReligiones> frmSeleccionarReligiones;
QPointer<TfrmSeleccionarDeportes> frmSeleccionarDeportes;
QPointer<TfrmSeleccionarPasatiempos> frmSeleccionarPasatiempos;
QPointer<TfrmSeleccionarPuestos> frmSeleccionarPuestos;
QPointer<TfrmSeleccionarDepartamentos> frmSeleccionarDepartamentos;

namespace velora::employees {
namespace {
using ui::Via;

// A row that calls one operation of an opener interface with the key.
template <class I>
PickRow llama(const char* opcion, Via via, void (I::*operacion)(int)) {
  // The operation is captured by value as a member pointer because the row is stored in a static
  // definition and runs long after this call has returned. The choice's other values are dropped;
  // the opener gets the key alone.
  return ui::handOffTo<I, PickChoice>(QString::fromLatin1(opcion), via,
                                      [operacion](I& opener, const PickChoice& c) { (opener.*operacion)(c.clave); });
}

// The sports and hobbies rows: a key already in the opener's list is
// refused and the dialog stays open for another pick; otherwise the list's
// current row takes the key and the name.
template <class I>
PickRow llenaFila(bool (I::*seRepite)(int), CurrentRowList& (I::*lista)(), const char* campoClave,
                  const char* campoNombre, const char* yaIncluido) {
  // The capture copies the char pointers, not their text, and the row lives as long as its static
  // definition. Callers must therefore pass string literals or other storage that lasts as long.
  return ui::handOffTo<I, PickChoice>(
      QStringLiteral("DatosPersonales"), Via::Form,
      [=](I& opener, const PickChoice& c) {
        // The check comes before the write, so a refused key leaves the opener's current row as it
        // was.
        if ((opener.*seRepite)(c.clave)) {
          ui::showMessage(QString::fromUtf8(yaIncluido));
          return ui::HandOffResult::StayOpen;
        }
        (opener.*lista)().PostCurrentRow({{QString::fromLatin1(campoClave), c.clave},
                                          {QString::fromLatin1(campoNombre), c.value(QString::fromLatin1(campoNombre))}});
        return ui::HandOffResult::Done;
      });
}

// The four windows that filter or record employees by a catalogue: the
// employee record through ptr_Frame, the others through ptr_Form.
template <class I>
std::vector<PickRow> ventanasDeEmpleados(void (I::*operacion)(int), bool estadisticas) {
  // "Expedientes" is the one name served through the frame slot; an opener must use the same name
  // and slot pair as its row here. Without the statistics window the result has three rows, with
  // it four.
  std::vector<PickRow> rows{llama<I>("Expedientes", Via::Frame, operacion),
                            llama<I>("HerramientasEmpleados", Via::Form, operacion),
                            llama<I>("FiltrarEmpleados", Via::Form, operacion)};
  if (estadisticas) rows.push_back(llama<I>("Estadisticas", Via::Form, operacion));
  return rows;
}

// Decodes as UTF-8 because some aliases hold accented letters, such as "Descripción", and the
// aliases become the grid's captions.
QString sentencia(const char* text) { return QString::fromUtf8(text); }

// The pointer is tested first, so without a main window no connection is attempted and the answer
// is false.
bool conecta() { return frmMainVelora && frmMainVelora->ConnectDB(); }

}  // namespace

// Captions and values run in parallel, so a caption's position finds its value. The match is
// exact, case and accents included; an unknown caption gives an invalid QVariant, which reads as 0
// through toInt.
QVariant PickChoice::value(const QString& caption) const {
  const qsizetype i = captions.indexOf(caption);
  return i < 0 ? QVariant() : values.value(i);
}

// Keeps a reference to the definition, so it must outlive the dialog; the members pass
// function-local statics. The list is not read here because a virtual call from this constructor
// would reach the base statement(), not a member's override.
PickList::PickList(const PickListDefinition& definition, QWidget* parent) : ui::PickListDialog(parent), def_(definition) {
  setWindowTitle(def_.caption);
  cxGrid = new grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->setMoveButtons(true);
  // Without this a double click could open a cell editor instead of just picking the row.
  cxGrid->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  setPickGrid(cxGrid);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(cxGrid, 1);
  resize(460, 420);
}

// Runs inside the member's own constructor, so statement() and bindParameters() already resolve to
// that class's overrides. Without a connection the dialog stays empty and nothing is logged here.
// A failed first read is logged twice, by OpenData with the database's text and then here.
void PickList::Inicia() {
  if (def_.centred) ui::centreOnScreen(*this);
  if (!conecta()) return;
  if (!OpenData()) RegistraEvento(def_.caption, QStringLiteral("Error al abrir la tabla de ") + def_.logTable);
}

// Fields and columns are cleared before anything can fail, so an error on a reload does not leave
// the previous rows on show as if they were current.
bool PickList::OpenData() {
  grid::GridModel& model = cxGrid->model();
  model.setFields({});
  cxGrid->setColumns({});
  // Tested again because a refresh calls this method directly, without going through Inicia.
  if (!frmMainVelora) return false;
  QSqlQuery q(frmMainVelora->UniConnection);
  Filas filas;
  QString error;
  // Parameters can be bound only to a prepared statement, so a failed prepare skips both the
  // binding and the read.
  bool ok = q.prepare(statement());
  if (ok) {
    bindParameters(q);
    ok = LeeFilas(q, &filas, &error);
  }
  if (!ok) {
    // After a failed prepare the error string is still empty, so the text is taken from the query
    // itself; after a failed read the text LeeFilas supplied is preferred.
    RegistraError(def_.caption,
                  def_.readFailure.isEmpty() ? QStringLiteral("Error al leer la tabla ") + def_.logTable : def_.readFailure,
                  error.isEmpty() ? TextoError(q) : error);
    return false;
  }
  model.setFields(filas.campos);
  std::vector<grid::GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  // The values are moved out of the result, so its rows must not be used after this loop; the
  // field names stay intact and are needed below for the columns.
  for (QVariantList& fila : filas.filas) rows.push_back({std::move(fila), {}, {}});
  model.setRows(std::move(rows));
  std::vector<grid::GridColumn> columns;
  // The field name serves as the caption too, which is why an alias in the statement is what the
  // user sees.
  for (const QString& campo : filas.campos) columns.push_back({campo, campo});
  cxGrid->setColumns(std::move(columns));
  if (def_.shapeColumns) def_.shapeColumns(*cxGrid);
  if (def_.centreCaptions) cxGrid->tableView()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  if (def_.fitWidths) cxGrid->fitColumnsToContents();
  // Enter picks at once the first row.
  if (model.count() > 0) cxGrid->setFocusedRecord(0);
  return true;
}

// Leaves the output untouched when no row is focused, for example in an empty list. The key is
// read through the definition's key caption; a missing or non-numeric value gives 0 and the method
// still returns true.
bool PickList::choice(PickChoice* out) const {
  const int record = cxGrid->focusedRecord();
  if (record < 0) return false;
  const grid::GridModel& model = cxGrid->model();
  out->captions = model.fields();
  out->values = model.row(record).values;
  out->clave = out->value(def_.keyCaption).toInt();
  return true;
}

void PickList::cxGridDblClick() {
  PickChoice c;
  if (!choice(&c)) return;
  // The dialog closes only when the hand-off reports success, so a row that asks to stay open
  // leaves the list ready for another pick.
  if (ui::handOff(*this, def_.dispatch, c)) accept();
}

// Openers in other libraries find a list by these strings, so a renamed class must be changed here
// and at those callers; the compiler will not notice a mismatch.
void RegistraListasDeSeleccion() {
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarSucursales"), frmSeleccionarSucursales);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarCentrosDeCosto"), frmSeleccionarCentrosDeCosto);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarEstados"), frmSeleccionarEstados);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarPaises"), frmSeleccionarPaises);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarNacionalidades"), frmSeleccionarNacionalidades);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarIdiomas"), frmSeleccionarIdiomas);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarReligiones"), frmSeleccionarReligiones);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarDeportes"), frmSeleccionarDeportes);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarPasatiempos"), frmSeleccionarPasatiempos);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarPuestos"), frmSeleccionarPuestos);
  ui::registerHandOffDialog(QStringLiteral("TfrmSeleccionarDepartamentos"), frmSeleccionarDepartamentos);
}

}  // namespace velora::employees

using namespace velora::employees;
using velora::ui::Via;

// ---------------------------------------------------------------------------
// The members: caption, statement, log table, placement and the names served.

const PickListDefinition& TfrmSeleccionarSucursales::Definicion() {
  // Built on the first call and kept until the program ends, which the dialogs' references rely
  // on. The values are positional: caption, statement, log table, centred, dispatch. The members
  // after them keep their defaults, so the statement must name its key column "Clave".
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Sucursales"),
      sentencia("SELECT ClaveSucursal AS \"Clave\", DescripcionSucursal AS \"Descripción\" "
                "FROM Sucursales ORDER BY ClaveSucursal"),
      QStringLiteral("Sucursales"), false, ventanasDeEmpleados(&BranchOpener::TraeSucursal, true)};
  return d;
}

const PickListDefinition& TfrmSeleccionarCentrosDeCosto::Definicion() {
  // The false passed last leaves out "Estadisticas", so this list serves three names.
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Centros de Costo"),
      sentencia("SELECT ClaveCentroDeCosto AS \"Clave\", DescripcionCentroDeCosto AS \"Descripción\" "
                "FROM CentrosDeCosto ORDER BY ClaveCentroDeCosto"),
      QStringLiteral("Centros de Costo"), false, ventanasDeEmpleados(&CostCentreOpener::TraeCentroDeCosto, false)};
  return d;
}

const PickListDefinition& TfrmSeleccionarEstados::Definicion() {
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Estados"),
      sentencia("SELECT ClaveEstado AS \"Clave\", Estado AS \"Estado\", EstadoAbreviado AS \"EA\" "
                "FROM Estados ORDER BY ClaveEstado"),
      QStringLiteral("Estados"),
      false,
      {llama<StateOpener>("Expedientes", Via::Frame, &StateOpener::TraeEstado),
       llama<StateOpener>("Empresa", Via::Form, &StateOpener::TraeEstado),
       llama<StateOpener>("DatosPersonales", Via::Form, &StateOpener::TraeEstado)}};
  return d;
}

const PickListDefinition& TfrmSeleccionarPaises::Definicion() {
  // The statement stops before WHERE and ORDER BY because the class's statement() appends them.
  // The outer join keeps countries that have no matching continent, with an empty continent cell.
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Paises"),
      sentencia("SELECT P.ClavePais AS \"Clave\", C.Continente AS \"Continente\", P.Pais AS \"Pais\" "
                "FROM Paises P LEFT OUTER JOIN Continentes C ON C.ClaveContinente = P.ClaveContinente"),
      QStringLiteral("Paises"),
      true,
      {llama<CountryOpener>("DatosPersonales", Via::Form, &CountryOpener::TraePais)}};
  return d;
}

const PickListDefinition& TfrmSeleccionarNacionalidades::Definicion() {
  // Two names tell first and second nationality apart, since one opener interface carries both
  // operations and the key alone would not say which is meant.
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Nacionalidades"),
      sentencia("SELECT ClaveNacionalidad AS \"Clave\", Nacionalidad AS \"Nacionalidad\", NacCorta AS \"NA\" "
                "FROM Nacionalidades ORDER BY Nacionalidad"),
      QStringLiteral("Nacionalidades"),
      true,
      {llama<NationalityOpener>("DatosPersonalesNacionalidad1", Via::Form, &NationalityOpener::TraeNacionalidad1),
       llama<NationalityOpener>("DatosPersonalesNacionalidad2", Via::Form, &NationalityOpener::TraeNacionalidad2)}};
  return d;
}

const PickListDefinition& TfrmSeleccionarIdiomas::Definicion() {
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Idiomas"),
      sentencia("SELECT ClaveIdioma AS \"Clave\", Idioma AS \"Idioma\" FROM Idiomas ORDER BY ClaveIdioma"),
      QStringLiteral("Idiomas"),
      true,
      {llama<LanguageOpener>("DatosPersonales", Via::Form, &LanguageOpener::TraeIdioma),
       llama<LanguageOpener>("DatosPersonalesLenguaMaterna", Via::Form, &LanguageOpener::TraeIdiomaLenguaMaterna),
       velora::ui::handOffTo<LanguagesListOpener, PickChoice>(
           QStringLiteral("Escolaridad"), Via::Form, [](LanguagesListOpener& opener, const PickChoice& c) {
             // Fills the current row of the opener's list instead of calling an operation with the
             // key. The name is looked up under the alias "Idioma", so changing that alias would
             // post an empty name.
             opener.cdsIdiomas().PostCurrentRow(
                 {{QStringLiteral("ClaveIdioma"), c.clave}, {QStringLiteral("Idioma"), c.value(QStringLiteral("Idioma"))}});
           })}};
  return d;
}

const PickListDefinition& TfrmSeleccionarReligiones::Definicion() {
  // The name column has no alias: its caption is the column's own name.
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Religiones"),
      sentencia("SELECT ClaveReligion AS \"Clave\", Religion FROM Religiones ORDER BY Religion"),
      QStringLiteral("Religiones"),
      true,
      {llama<ReligionOpener>("DatosPersonales", Via::Form, &ReligionOpener::TraeReligion)}};
  return d;
}

const PickListDefinition& TfrmSeleccionarDeportes::Definicion() {
  // "Deporte" is both the alias looked up in the choice and the field written in the opener's
  // list, so the two must stay equal. Picking key 5 when the list already holds it shows the
  // message and posts nothing.
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Deportes"),
      sentencia("SELECT ClaveDeporte AS \"Clave\", Deporte AS \"Deporte\" FROM Deportes ORDER BY ClaveDeporte"),
      QStringLiteral("Deportes"),
      true,
      {llenaFila<SportsListOpener>(&SportsListOpener::SeRepiteDeporte, &SportsListOpener::cdsDeportes,
                                   "ClaveDeporte", "Deporte", "Este Deporte ya esta incluido")}};
  return d;
}

const PickListDefinition& TfrmSeleccionarPasatiempos::Definicion() {
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Pasatiempos"),
      sentencia("SELECT ClavePasatiempo AS \"Clave\", Pasatiempo AS \"Pasatiempo\" FROM Pasatiempos "
                "ORDER BY ClavePasatiempo"),
      QStringLiteral("Pasatiempos"),
      true,
      {llenaFila<HobbiesListOpener>(&HobbiesListOpener::SeRepitePasatiempo, &HobbiesListOpener::cdsPasatiempos,
                                    "ClavePasatiempo", "Pasatiempo", "Este Pasatiempo ya esta incluido")}};
  return d;
}

const PickListDefinition& TfrmSeleccionarPuestos::Definicion() {
  static const PickListDefinition d{
      QStringLiteral("Seleccionar Puestos"),
      sentencia("SELECT ClavePuesto AS \"Clave\", DescripcionPuesto AS \"Descripción\" FROM Puestos "
                "ORDER BY ClavePuesto"),
      QStringLiteral("Puestos"), false, ventanasDeEmpleados(&PositionOpener::TraePuesto, true)};
  return d;
}

const PickListDefinition& TfrmSeleccionarDepartamentos::Definicion() {
  // Built in a lambda so that one row can be added to the shared four before the definition
  // becomes const. The parent has its own name and interface, which keeps it apart from a choice
  // of the department itself.
  static const PickListDefinition d = [] {
    PickListDefinition def{
        QStringLiteral("Seleccionar Departamentos"),
        sentencia("SELECT ClaveDepartamento AS \"Clave\", DescripcionDepartamento AS \"Descripción\" "
                  "FROM Departamentos ORDER BY ClaveDepartamento"),
        QStringLiteral("Departamentos"), false, ventanasDeEmpleados(&DepartmentOpener::TraeDepartamento, true)};
    def.dispatch.push_back(
        llama<ParentDepartmentOpener>("DepartamentoPadre", Via::Form, &ParentDepartmentOpener::TraeDepartamentoPadre));
    return def;
  }();
  return d;
}

// The country list is absent here because its constructor must create the continent box before
// Inicia reads the list.
VELORA_PICK_LIST(TfrmSeleccionarSucursales, "frmSeleccionarSucursales")
VELORA_PICK_LIST(TfrmSeleccionarCentrosDeCosto, "frmSeleccionarCentrosDeCosto")
VELORA_PICK_LIST(TfrmSeleccionarEstados, "frmSeleccionarEstados")
VELORA_PICK_LIST(TfrmSeleccionarNacionalidades, "frmSeleccionarNacionalidades")
VELORA_PICK_LIST(TfrmSeleccionarIdiomas, "frmSeleccionarIdiomas")
VELORA_PICK_LIST(TfrmSeleccionarReligiones, "frmSeleccionarReligiones")
VELORA_PICK_LIST(TfrmSeleccionarDeportes, "frmSeleccionarDeportes")
VELORA_PICK_LIST(TfrmSeleccionarPasatiempos, "frmSeleccionarPasatiempos")
VELORA_PICK_LIST(TfrmSeleccionarPuestos, "frmSeleccionarPuestos")
VELORA_PICK_LIST(TfrmSeleccionarDepartamentos, "frmSeleccionarDepartamentos")

// ---------------------------------------------------------------------------
// Countries: the continent filter.

const QStringList& TfrmSeleccionarPaises::Continentes() {
  static const QStringList items{QStringLiteral("Todos"),
                                 QStringLiteral("UNIÓN EUROPEA"),
                                 QStringLiteral("RESTO DE EUROPA"),
                                 QStringLiteral("AFRICA"),
                                 QStringLiteral("AMERICA DEL NORTE"),
                                 QStringLiteral("CENTRO AMERICA Y CARIBE"),
                                 QStringLiteral("SUDAMERICA"),
                                 QStringLiteral("ASIA"),
                                 QStringLiteral("OCEANÍA")};
  return items;
}

TfrmSeleccionarPaises::TfrmSeleccionarPaises(QWidget* parent) : PickList(Definicion(), parent) {
  setObjectName(QStringLiteral("frmSeleccionarPaises"));
  lblContinentes = new QLabel(QStringLiteral("Continentes: "), this);
  cbContinentes = new QComboBox(this);
  cbContinentes->setObjectName(QStringLiteral("cbContinentes"));
  cbContinentes->addItems(Continentes());
  // Index 0 makes the first load, at the end of this constructor, bring every country.
  cbContinentes->setCurrentIndex(0);
  btnRefrescar = new QToolButton(this);
  btnRefrescar->setObjectName(QStringLiteral("btnRefrescar"));
  btnRefrescar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  btnRefrescar->setToolTip(QStringLiteral("Refrescar"));
  auto* top = new QHBoxLayout;
  top->addWidget(lblContinentes);
  top->addWidget(cbContinentes, 1);
  top->addWidget(btnRefrescar);
  // The cast holds because the base constructor installs a QVBoxLayout; position 0 puts the filter
  // above the grid.
  static_cast<QVBoxLayout*>(layout())->insertLayout(0, top);
  connect(btnRefrescar, &QToolButton::clicked, this, velora::ui::atSlot(this, &TfrmSeleccionarPaises::btnRefrescarClick));
  resize(560, 460);
  // Must come last: it reads the list through statement(), which uses the continent box, and it
  // centres the window, which should already have its final size.
  Inicia();
}

void TfrmSeleccionarPaises::btnRefrescarClick() { OpenData(); }

QString TfrmSeleccionarPaises::statement() const {
  QString s = definition().statement;
  if (cbContinentes->currentIndex() > 0) s += QStringLiteral(" WHERE P.ClaveContinente = :ClaveContinente");
  return s + QStringLiteral(" ORDER BY P.ClaveContinente, P.Pais");
}

// Uses the same condition as statement(), so the value is bound exactly when its placeholder is in
// the text; change the two together.
void TfrmSeleccionarPaises::bindParameters(QSqlQuery& query) const {
  if (cbContinentes->currentIndex() > 0)
    query.bindValue(QStringLiteral(":ClaveContinente"), cbContinentes->currentIndex());
}
