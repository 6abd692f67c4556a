/*
 * Sends access data (time zones, groups, or each user's own zones or group) from the database to
 * the ticked terminals. One dialog class does the work, driven by a table of queries, texts and a
 * write function; its subclasses choose the table and set object names. The constructor loads the
 * lists, items before zone detail because detail rows hang from user rows. On confirmation, the
 * run calls EscribeTerminal for a terminal, which opens a session and passes the ticked rows to
 * the write function one by one. Events are pumped between rows, so Cancel works mid-run, while
 * closing is refused until the run and session are idle.
 */
#include "terminals/EscribirAcceso.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>

#include "CTarkoEM.h"
#include "core/Launcher.h"
#include "core/MainVelora.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "platform/widgets/TopBar.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"
#include "terminals/ZonaHoraria.h"

using velora::grid::GridColumn;
using velora::grid::GridModel;
using namespace velora::terminals;

namespace velora::terminals {

namespace {

// Machine number given to the SDK's write calls and to IsTFTMachine. It is not the station number,
// which goes to the session instead.
constexpr int kMaquina = 1;
// Serves as both field name and caption of the tick column: marcaItem finds the column by field,
// ItemsCellClick by caption, so the two must stay equal.
const QString kSel = QStringLiteral("Sel");
const QString kVeloraServer = QStringLiteral("Velora Server");
const QString kVeloraEnroll = QStringLiteral("Velora Enroll");
const QString kContinuar = QStringLiteral("\r\n¿Desea continuar?");

// A missing column, a null or text that is no number all give 0, so an empty zone place is sent as
// zone 0.
int entero(const ValorItem& valor, const char* campo) { return valor(QString::fromLatin1(campo)).toInt(); }

Escritura resultado(bool escrita) { return escrita ? Escritura::Escrita : Escritura::Fallida; }

// The stored text goes as it is: the terminal is the judge of it.
Escritura escribeZona(CTarkoEM& sdk, const ValorItem& valor, bool) {
  return resultado(sdk.SetTZInfo(kMaquina, entero(valor, "ClaveZH"), valor(QStringLiteral("ZH")).toString()));
}

// Text-ID terminals keep groups 1-99 zone by zone, the others groups 1-5 as
// a three-zone text; a group outside the terminal's range is not for it.
Escritura escribeGrupo(CTarkoEM& sdk, const ValorItem& valor, bool tft) {
  // Example: group 7 is written zone by zone when tft is true, but gives Omitida when it is false,
  // since 7 is above 5. EscribeTerminal neither logs nor counts Omitida, so the terminal can still
  // end as Actualizada.
  const int grupo = entero(valor, "ClaveGrupo");
  const int z1 = entero(valor, "ClaveZH1"), z2 = entero(valor, "ClaveZH2"), z3 = entero(valor, "ClaveZH3");
  if (tft) {
    if (grupo < 1 || grupo > 99) return Escritura::Omitida;
    return resultado(sdk.VKR_SetGroupTZ(kMaquina, grupo, z1, z2, z3, 0, 0));
  }
  if (grupo < 1 || grupo > 5) return Escritura::Omitida;
  return resultado(sdk.SetGroupTZStr(kMaquina, grupo, TextoTresZonas(z1, z2, z3)));
}

// Sends the user's three zones in one text, taken from the user's own row; the zone rows shown
// beneath it play no part in the write.
Escritura escribePersonal(CTarkoEM& sdk, const ValorItem& valor, bool) {
  return resultado(sdk.SetUserTZStr(kMaquina, entero(valor, "ID"),
                                    TextoTresZonas(entero(valor, "ClaveZH1"), entero(valor, "ClaveZH2"),
                                                   entero(valor, "ClaveZH3"))));
}

// A user whose group is not stored shows no group: sending 0 or the bare
// number could change what the terminal lets that user open.
Escritura escribePorGrupo(CTarkoEM& sdk, const ValorItem& valor, bool) {
  // The value is tested before toInt, because toInt would turn a missing group into 0 and lose the
  // difference.
  const QVariant grupo = valor(QStringLiteral("ClaveGrupo"));
  if (!grupo.isValid() || grupo.isNull()) return Escritura::SinGrupo;
  return resultado(sdk.SetUserGroup(kMaquina, entero(valor, "ID"), grupo.toInt()));
}

// The shared statement gets its order appended here, so it must not already end in an Order By.
QString sentenciaGrupos() { return SentenciaGrupos() + QStringLiteral(" Order By ClaveGrupo"); }

// The columns are read through the alias z, so a query using this must name ZonasHorarias z. The
// quoted aliases keep the exact spelling by which the fields are looked up later.
QString diasZona() {
  return QStringLiteral("z.ClaveZH as \"ClaveZH\", z.DescripcionZH as \"DescripcionZH\", ") + ColumnasDiasZona() +
         QStringLiteral(", z.ZH as \"ZH\"");
}

}  // namespace

// The left join keeps users without a department. The three zone keys come along because
// escribePersonal reads them from this row.
QString SentenciaUsuariosPersonal() {
  return QStringLiteral(
      "Select u.ID as \"ID\", u.Nombre as \"Nombre\", u.ClaveDepartamento as \"ClaveDepartamento\", "
      "d.DescripcionDepartamento as \"Departamento\", u.ClaveZH1 as \"ClaveZH1\", u.ClaveZH2 as \"ClaveZH2\", "
      "u.ClaveZH3 as \"ClaveZH3\" From UsuariosTerminal u "
      "Left Join Departamentos d On d.ClaveDepartamento = u.ClaveDepartamento Order By u.ID");
}

// One row per zone and user holding it, however many of the user's three
// places name it.
QString SentenciaZonasPersonal() {
  // The outer join starts at the zones, so a zone nobody holds returns with a null ID, which
  // OpenDataDetalle skips. A user with zones 3, 3 and 5 gets two rows, 3 and 5, since the Or
  // matches each zone once. The order is by ID, then ClaveZH.
  return QStringLiteral("Select u.ID as \"ID\", ") + diasZona() +
         QStringLiteral(" From ZonasHorarias z Left Outer Join UsuariosTerminal u On z.ClaveZH = u.ClaveZH1 "
                        "Or z.ClaveZH = u.ClaveZH2 Or z.ClaveZH = u.ClaveZH3 Order By 1, 2");
}

// ClaveGrupo is taken from Grupos, not from the user. A user pointing at a group that does not
// exist therefore gets null here, and escribePorGrupo answers SinGrupo instead of sending the
// number.
QString SentenciaUsuariosPorGrupo() {
  return QStringLiteral(
      "Select u.ID as \"ID\", u.Nombre as \"Nombre\", u.ClaveDepartamento as \"ClaveDepartamento\", "
      "d.DescripcionDepartamento as \"Departamento\", g.ClaveGrupo as \"ClaveGrupo\", "
      "g.DescripcionGrupo as \"DescripcionGrupo\" From UsuariosTerminal u "
      "Left Join Departamentos d On d.ClaveDepartamento = u.ClaveDepartamento "
      "Left Join Grupos g On g.ClaveGrupo = u.ClaveGrupo Order By u.ID");
}

// Goes from zone to group to the group's users, so a zone in no group, or in a group without
// users, comes back with a null ID and is shown under nobody.
QString SentenciaZonasPorGrupo() {
  return QStringLiteral("Select u.ID as \"ID\", g.ClaveGrupo as \"ClaveGrupo\", ") + diasZona() +
         QStringLiteral(" From ZonasHorarias z Left Join Grupos g On z.ClaveZH = g.ClaveZH1 Or z.ClaveZH = g.ClaveZH2 "
                        "Or z.ClaveZH = g.ClaveZH3 Left Join UsuariosTerminal u On u.ClaveGrupo = g.ClaveGrupo "
                        "Order By 1, 2, 3");
}

// Built on the first call and kept for the life of the program. The entries are positional: they
// must follow the order of the MiembroEscritura declaration, and two neighbouring texts swapped
// would still compile.
const MiembroEscritura& MiembroZonas() {
  static const MiembroEscritura m{
      QStringLiteral("Propagar Zonas Horarias"),
      false,
      SentenciaZonasHorarias(),
      {},
      QStringLiteral("ClaveZH"),
      QStringLiteral("Escribiendo Zona Horaria "),
      QStringLiteral("Propagar Zonas Horarias"),
      QStringLiteral("Error al aplicar la ZH"),
      QStringLiteral("No hay Zonas Horarias en la DB"),
      kVeloraServer,
      QStringLiteral("¡ Las Zonas Horarias de las terminales seleccionadas serán sustituidas !") + kContinuar,
      QStringLiteral("Error al leer la tabla de Zonas Horarias"),
      QStringLiteral("Error al abrir la tabla de VSUsuarios"),
      {},
      {},
      false,
      {},
      escribeZona};
  return m;
}

// The one table here whose flag before the last two entries is true: EscribeTerminal then asks the
// terminal its kind, which decides between the two group formats and ranges in escribeGrupo.
const MiembroEscritura& MiembroGrupos() {
  static const MiembroEscritura m{
      QStringLiteral("Propagar Grupos de Acceso"),
      false,
      sentenciaGrupos(),
      {},
      QStringLiteral("ClaveGrupo"),
      QStringLiteral("Escribiendo Grupo "),
      QStringLiteral("Propagar Grupos"),
      QStringLiteral("Error al aplicar el Grupo"),
      QStringLiteral("No hay Grupos en la DB"),
      kVeloraServer,
      QStringLiteral("¡ Los Grupos de las terminales seleccionadas serán sustituidas !") + kContinuar,
      QStringLiteral("Error al leer la tabla de Zonas Horarias"),
      QStringLiteral("Error al abrir la tabla de VSUsuarios"),
      {},
      {},
      true,
      {},
      escribeGrupo};
  return m;
}

// A user table: the first query fills the top-level rows that are ticked and written, the second
// only the zone rows shown beneath them.
const MiembroEscritura& MiembroPersonal() {
  static const MiembroEscritura m{
      QStringLiteral("Propagar Perfil de Acceso Personal"),
      true,
      SentenciaUsuariosPersonal(),
      SentenciaZonasPersonal(),
      QStringLiteral("ID"),
      QStringLiteral("Escribiendo datos de acceso del usuario: "),
      QStringLiteral("Propagar Perfil de Acceso Personal"),
      QStringLiteral("Error al aplicar la ZH"),
      QStringLiteral("No hay usuarios en la DB"),
      kVeloraEnroll,
      QStringLiteral("¡ Los datos de acceso de los empleados y las terminales seleccionadas serán sustituidas !") +
          kContinuar,
      QStringLiteral("Error al leer la tabla VSUsuarios"),
      QStringLiteral("Error al abrir la tabla de VSUsuarios"),
      QStringLiteral("Error al leer la tabla de Zonas Horarias"),
      QStringLiteral("Error al abrir la tabla de VSUsuarios"),
      false,
      {},
      escribePersonal};
  return m;
}

// Differs from the personal table in carrying a text for users without a stored group;
// EscribeTerminal appends their number to it, so it must end ready for a figure.
const MiembroEscritura& MiembroPorGrupo() {
  static const MiembroEscritura m{
      QStringLiteral("Propagar Perfil de Acceso por Grupo"),
      true,
      SentenciaUsuariosPorGrupo(),
      SentenciaZonasPorGrupo(),
      QStringLiteral("ID"),
      QStringLiteral("Escribiendo datos de acceso del usuario: "),
      QStringLiteral("Propagar Perfil de Acceso por Grupo"),
      QStringLiteral("Error al aplicar el Grupo"),
      QStringLiteral("No hay usuarios en la DB"),
      kVeloraEnroll,
      QStringLiteral("¡ Los datos de acceso de los empleados y las terminales seleccionadas serán sustituidas !") +
          kContinuar,
      QStringLiteral("Error al leer la tabla VSUsuarios"),
      QStringLiteral("Error al abrir la tabla de VSUsuarios"),
      QStringLiteral("Error al leer la tabla de Zonas Horarias"),
      QStringLiteral("Error al abrir la tabla de VSUsuarios"),
      false,
      QStringLiteral("Usuarios sin grupo registrado no enviados: "),
      escribePorGrupo};
  return m;
}

}  // namespace velora::terminals

namespace {

const QString kCancelado = QStringLiteral("¡ Proceso cancelado por el usuario !");

// A query's rows with their field names; false and the driver's text on an
// error (no rows then).
struct Lectura {
  // Names and values run in parallel: position k of a row belongs to campos[k].
  QStringList campos;
  std::vector<QVariantList> filas;
};

// Empties the result first, so nothing of an earlier read survives a failure. The error text is
// set only when false is returned.
bool lee(QSqlDatabase db, const QString& sentencia, Lectura* l, QString* error) {
  l->campos.clear();
  l->filas.clear();
  QSqlQuery q(db);
  // The rows are read once, front to back, so the query need not keep those already passed.
  q.setForwardOnly(true);
  if (!q.exec(sentencia)) {
    *error = q.lastError().text();
    return false;
  }
  // The field names come from the executed query, not from a row, so an empty table still gives
  // the lists their columns.
  const QSqlRecord r = q.record();
  for (int i = 0; i < r.count(); ++i) l->campos << r.fieldName(i);
  while (q.next()) {
    QVariantList v;
    // Values as stored: a zone's text goes to the terminal unchanged.
    for (int i = 0; i < r.count(); ++i) v << (q.value(i).isNull() ? QVariant() : q.value(i));
    l->filas.push_back(std::move(v));
  }
  // next() returns false both at the end and on an error, so the error must be asked for. The rows
  // read so far are dropped, or a partial list would look like a whole one.
  if (q.lastError().isValid()) {
    *error = q.lastError().text();
    l->filas.clear();
    return false;
  }
  return true;
}

// The flags leave out ItemIsUserCheckable, so the view does not flip a tick by itself.
// ItemsCellClick does it; with both at work, one click would flip the tick twice. A value that is
// not valid leaves the cell without data, and valorItem then returns an invalid QVariant.
QStandardItem* celda(const QVariant& v) {
  auto* item = new QStandardItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (v.isValid()) item->setData(v, Qt::DisplayRole);
  return item;
}

// Compares with the column names without accents, as OpenDataItems spells them; a day renamed in
// one place only would lose its fixed width.
bool esDia(const QString& campo) {
  static const QStringList dias = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};
  return dias.contains(campo);
}

}  // namespace

// Builds the whole window and loads its data before a subclass constructor body runs, so
// subclasses find the widgets ready and the lists already read. The list pointers start null
// because only one of the two is created.
TfrmEscribirAcceso::TfrmEscribirAcceso(const MiembroEscritura& miembro, QWidget* parent)
    : QDialog(parent), gcItems(nullptr), gcUsuarios(nullptr), modeloUsuarios(nullptr), miembro_(miembro) {
  setWindowTitle(miembro_.caption);
  setModal(true);
  resize(1000, 640);

  EstiloSesion estilo;
  estilo.contexto = miembro_.caption;
  estilo.deshabilita = Deshabilita::AlConectar;
  estilo.refresca = Refresca::Siempre;
  // The context is captured by value, so the function does not depend on this window's members
  // when it is called. It gives a line of the form time|context|Error: text, like those registra
  // writes.
  estilo.lineaError = [contexto = miembro_.caption](int, const QString&, const QString& error) {
    return MarcaDeTiempo() + QLatin1Char('|') + contexto + QStringLiteral("|Error: ") + error;
  };
  // The callback writes to pnlStatus, which is created further down, so the session must not
  // report anything before then.
  sesion_ = std::make_unique<Sesion>(estilo, this, [this](const QString& t) { estado(t); });

  btnActualizarTerminales = new QToolButton(this);
  btnActualizarTerminales->setObjectName(QStringLiteral("btnActualizarTerminales"));
  btnActualizarTerminales->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  btnActualizarTerminales->setIconSize(QSize(32, 32));
  btnActualizarTerminales->setToolTip(QStringLiteral("Actualizar las terminales seleccionadas"));
  btnActualizarTerminales->setAccessibleName(btnActualizarTerminales->toolTip());
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Without this, Enter in the dialog could press Cancelar, as QDialog makes its push buttons
  // auto-default.
  btnCancelar->setAutoDefault(false);
  auto* barra = new velora::ui::TopBar(this);
  barra->addCommand(btnActualizarTerminales);
  barra->addCommand(btnCancelar);

  // Left: the items.
  auto* izquierda = new QWidget(this);
  cbSelItems = new QCheckBox(QStringLiteral("Sel"), izquierda);
  // Starts ticked because OpenDataItems loads every row ticked.
  cbSelItems->setChecked(true);
  auto* capaIzquierda = new QVBoxLayout(izquierda);
  capaIzquierda->setContentsMargins(0, 0, 0, 0);
  capaIzquierda->addWidget(cbSelItems);
  // Exactly one list exists: the tree for user tables, the grid for the others. Later code picks
  // by the same flag, so the flag must not change during the window's life.
  if (miembro_.usuarios) {
    cbSelItems->setObjectName(QStringLiteral("cbSelZH"));
    modeloUsuarios = new QStandardItemModel(this);
    gcUsuarios = new QTreeView(izquierda);
    gcUsuarios->setObjectName(QStringLiteral("gcUsuarios"));
    gcUsuarios->setModel(modeloUsuarios);
    gcUsuarios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the tree measure one row for all, which matters with many users and their zone rows; it
    // requires rows of equal height.
    gcUsuarios->setUniformRowHeights(true);
    gcUsuarios->setAlternatingRowColors(true);
    gcUsuarios->installEventFilter(this);
    connect(gcUsuarios, &QTreeView::clicked, this, [this](const QModelIndex& i) {
      // A click on a zone row is not a click on its user's tick.
      if (i.isValid() && !i.parent().isValid()) ItemsCellClick(i.column());
    });
    capaIzquierda->addWidget(gcUsuarios, 1);
  } else {
    gcItems = new velora::grid::Grid(izquierda);
    gcItems->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gcItems->tableView()->installEventFilter(this);
    connect(gcItems->tableView(), &QTableView::clicked, this, [this](const QModelIndex& i) {
      if (i.isValid()) ItemsCellClick(i.column());
    });
    capaIzquierda->addWidget(gcItems, 1);
  }

  // Right: the terminals.
  auto* derecha = new QWidget(this);
  cbSelTerminales = new QCheckBox(QStringLiteral("Sel"), derecha);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  gcTerminales = new velora::grid::Grid(derecha);
  gcTerminales->setObjectName(QStringLiteral("gcTerminales"));
  rejilla = new RejillaTerminales(gcTerminales, cbSelTerminales, ListaTerminales::SinUSB);
  auto* capaDerecha = new QVBoxLayout(derecha);
  capaDerecha->setContentsMargins(0, 0, 0, 0);
  capaDerecha->addWidget(cbSelTerminales);
  capaDerecha->addWidget(gcTerminales, 1);

  auto* division = new QSplitter(Qt::Horizontal, this);
  division->addWidget(izquierda);
  division->addWidget(derecha);
  division->setStretchFactor(0, 3);
  division->setStretchFactor(1, 2);

  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);
  pnlStatus->setMinimumHeight(24);
  corrida = new CorridaTerminales(rejilla, pnlStatus, this);
  // btnCancelar is not in this list because it has to stay usable while a run is going on.
  corrida->apagaDurante({btnActualizarTerminales, cbSelTerminales, cbSelItems});

  auto* capa = new QVBoxLayout(this);
  capa->addWidget(barra);
  capa->addWidget(division, 1);
  capa->addWidget(pnlStatus);

  connect(btnActualizarTerminales, &QToolButton::clicked, this,
          velora::ui::atSlot(this, &TfrmEscribirAcceso::btnActualizarTerminalesClick));
  connect(btnCancelar, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmEscribirAcceso::btnCancelarClick));
  connect(cbSelItems, &QCheckBox::clicked, this, velora::ui::atSlot(this, &TfrmEscribirAcceso::cbSelItemsClick));

  // Must come after all widgets are built: it clears pnlStatus and fills the item list and
  // rejilla.
  FormCreate();
  velora::ui::centreOnScreen(*this);
}

// Defined here and not in the class, since destroying the unique_ptr to the session needs its full
// type.
TfrmEscribirAcceso::~TfrmEscribirAcceso() = default;

// The base leaves the grid unnamed, and gcItems exists because this table is not a user table.
TfrmEscribirZonasHorarias::TfrmEscribirZonasHorarias(QWidget* parent) : TfrmEscribirAcceso(MiembroZonas(), parent) {
  setObjectName(QStringLiteral("frmEscribirZonasHorarias"));
  gcItems->setObjectName(QStringLiteral("gcZonasHorarias"));
  cbSelItems->setObjectName(QStringLiteral("cbSelZH"));
}

TfrmEscribirGrupos::TfrmEscribirGrupos(QWidget* parent) : TfrmEscribirAcceso(MiembroGrupos(), parent) {
  setObjectName(QStringLiteral("frmEscribirGrupos"));
  gcItems->setObjectName(QStringLiteral("gcGrupos"));
  cbSelItems->setObjectName(QStringLiteral("cbSelGrupos"));
}

// The terminal columns are fitted again on each show, once the base has handled the event.
void TfrmEscribirGrupos::showEvent(QShowEvent* event) {
  TfrmEscribirAcceso::showEvent(event);
  gcTerminales->fitColumnsToContents();
}

// The lists need no names here: for user tables the base constructor already names the tree and
// its tick box.
TfrmPropagarAccesoPersonal::TfrmPropagarAccesoPersonal(QWidget* parent)
    : TfrmEscribirAcceso(MiembroPersonal(), parent) {
  setObjectName(QStringLiteral("frmPropagarAccesoPersonal"));
}

TfrmPropagarAccesoGrupo::TfrmPropagarAccesoGrupo(QWidget* parent) : TfrmEscribirAcceso(MiembroPorGrupo(), parent) {
  setObjectName(QStringLiteral("frmPropagarAccesoGrupo"));
}

QSqlDatabase TfrmEscribirAcceso::db() const { return ConexionPrincipal(); }

void TfrmEscribirAcceso::estado(const QString& texto) { pnlStatus->setText(texto); }

// The bar separates the fields of the log line, and callers add more fields to the message the
// same way, such as station|IP.
void TfrmEscribirAcceso::registra(const QString& contexto, const QString& mensaje) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + contexto + QLatin1Char('|') + mensaje);
}

void TfrmEscribirAcceso::aviso(const QString& texto) {
  velora::ui::messageBox(texto, miembro_.captionMensaje, velora::ui::Icon::Information, QMessageBox::Ok,
                         QMessageBox::NoButton, this);
}

// Both are asked, since either the run over the terminals or the session alone may still be
// working. The same test guards closing, Escape and the start of a new run.
bool TfrmEscribirAcceso::ocupada() const { return corrida->corriendo() || sesion_->ocupada(); }

void TfrmEscribirAcceso::closeEvent(QCloseEvent* event) {
  if (RehusaCierre(event, {ocupada()})) return;
  QDialog::closeEvent(event);
}

// Needed beside closeEvent: QDialog turns Escape into reject() without sending a close event.
void TfrmEscribirAcceso::reject() {
  // Escape while terminals are being written does not close the window.
  if (ocupada()) return;
  QDialog::reject();
}

// Space flips the tick of the current row whichever column is current, because it passes column 0,
// where OpenDataItems puts Sel. Returning true keeps the key from the view's own handling.
bool TfrmEscribirAcceso::eventFilter(QObject* watched, QEvent* event) {
  const bool lista = (gcItems && watched == gcItems->tableView()) || (gcUsuarios && watched == gcUsuarios);
  if (lista && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    ItemsCellClick(0);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------- data

void TfrmEscribirAcceso::FormCreate() {
  pnlStatus->clear();
  bCancelar = false;
  InitDatos();
}

void TfrmEscribirAcceso::InitDatos() {
  // Without a connection the lists stay empty and the window still opens;
  // btnActualizarTerminalesClick then stops at its empty-list notice.
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  // The order matters: the detail looks for user rows, so the items must be loaded first. A failed
  // read is logged and the next one is still tried.
  if (!OpenDataItems()) registra(miembro_.caption, miembro_.abrirItems);
  if (miembro_.usuarios && !OpenDataDetalle()) registra(miembro_.caption, miembro_.abrirDetalle);
  if (!OpenDataTerminales()) registra(miembro_.caption, QStringLiteral("Error al abrir la tabla de VSTerminales"));
  // The user windows leave their terminal list without a focused row.
  if (!miembro_.usuarios && rejilla->filas() > 0) gcTerminales->setFocusedRecord(0);
  if (gcItems && gcItems->model().count() > 0) gcItems->setFocusedRecord(0);
}

// Replaces the list even when the read fails: there are no rows then, so no stale items can be
// sent. The result only tells whether the read succeeded.
bool TfrmEscribirAcceso::OpenDataItems() {
  Lectura l;
  QString error;
  const bool ok = lee(db(), miembro_.sentencia, &l, &error);
  if (!ok) registra(miembro_.caption, miembro_.leerItems + QStringLiteral("|Error: |") + error);
  // Sel goes first, so column k of the query becomes column k + 1 of the list.
  const QStringList campos = QStringList{kSel} + l.campos;

  if (!miembro_.usuarios) {
    GridModel& m = gcItems->model();
    m.setFields(campos);
    // The grid itself must not edit the tick; it changes only through marcaItem.
    m.setEditable(kSel, false);
    std::vector<GridColumn> columnas;
    for (const QString& campo : campos) {
      GridColumn c;
      c.caption = campo;
      c.field = campo;
      if (campo == kSel) {
        c.editor = QStringLiteral("cxEditRepositoryCheckBox");
        c.width = 36;
        c.alignment = Qt::AlignCenter;
      }
      columnas.push_back(c);
    }
    std::vector<GridModel::Row> filas;
    // The leading true fills Sel and keeps the values in step with campos, so every item starts
    // ticked.
    for (QVariantList& f : l.filas) filas.push_back({QVariantList{true} + f, {}, {}});
    m.setRows(std::move(filas));
    gcItems->setColumns(std::move(columnas));
    gcItems->fitColumnsToContents();
    return ok;
  }

  // The user list: one top-level row per user; the zone rows fill their own
  // columns, after the user's.
  modeloUsuarios->clear();
  // This list maps field names to column numbers for valorItem and OpenDataDetalle, so it must
  // match the model's columns exactly.
  columnasUsuarios_ = campos;
  // Names already present are not added twice. The personal query gives 8 columns with Sel and
  // gains all 11, making 19; the group query gives 7, already has ClaveGrupo and gains 10, making
  // 17.
  for (const QString& c : {QStringLiteral("ClaveGrupo"), QStringLiteral("ClaveZH"), QStringLiteral("DescripcionZH"),
                           QStringLiteral("Domingo"), QStringLiteral("Lunes"), QStringLiteral("Martes"),
                           QStringLiteral("Miercoles"), QStringLiteral("Jueves"), QStringLiteral("Viernes"),
                           QStringLiteral("Sabado"), QStringLiteral("ZH")})
    if (!columnasUsuarios_.contains(c)) columnasUsuarios_ << c;
  // clear() also dropped the columns and headings, so both are set anew.
  modeloUsuarios->setColumnCount(int(columnasUsuarios_.size()));
  modeloUsuarios->setHorizontalHeaderLabels(columnasUsuarios_);
  for (const QVariantList& f : l.filas) {
    QList<QStandardItem*> fila;
    auto* sel = celda({});
    // The tick lives in the check state of column 0, where itemMarcado and marcaItem look for it;
    // only user rows get one.
    sel->setData(Qt::Checked, Qt::CheckStateRole);
    fila << sel;
    for (const QVariant& v : f) fila << celda(v);
    while (fila.size() < columnasUsuarios_.size()) fila << celda({});
    modeloUsuarios->appendRow(fila);
  }
  for (int c = 0; c < columnasUsuarios_.size(); ++c) gcUsuarios->resizeColumnToContents(c);
  // Gives Space a row to act on before the first click.
  if (modeloUsuarios->rowCount() > 0) gcUsuarios->setCurrentIndex(modeloUsuarios->index(0, 0));
  return ok;
}

bool TfrmEscribirAcceso::OpenDataDetalle() {
  if (!miembro_.usuarios) return true;
  Lectura l;
  QString error;
  if (!lee(db(), miembro_.detalle, &l, &error)) {
    registra(miembro_.caption, miembro_.leerDetalle + QStringLiteral("|Error: |") + error);
    return false;
  }
  // Maps each user's ID to its column 0 item, because the tree shows as children only the rows
  // under that item.
  std::map<int, QStandardItem*> usuarios;
  // After a failed user read this is -1, but there are no rows then, so the loop below does not
  // use it.
  const int id = columnaUsuario(QStringLiteral("ID"));
  for (int r = 0; r < modeloUsuarios->rowCount(); ++r) {
    QStandardItem* u = modeloUsuarios->item(r, 0);
    // Old zone rows go first, or loading the detail again would show them twice.
    u->removeRows(0, u->rowCount());
    usuarios[modeloUsuarios->item(r, id)->data(Qt::DisplayRole).toInt()] = u;
  }
  const int idDetalle = int(l.campos.indexOf(QStringLiteral("ID")));
  for (const QVariantList& f : l.filas) {
    // A zone that no user holds is shown under no user.
    const QVariant clave = f.value(idDetalle);
    // lee turns nulls into invalid values, so this test catches the null ID of a zone without a
    // user; toInt would have made it 0.
    if (!clave.isValid()) continue;
    const auto it = usuarios.find(clave.toInt());
    // The two queries run one after the other, so a user may be in the second and not in the
    // first; such a row is skipped.
    if (it == usuarios.end()) continue;
    // Cells are matched by field name, as the detail query has another column order. A name it
    // lacks, such as Sel or Nombre, gives an empty cell.
    QList<QStandardItem*> fila;
    for (int c = 0; c < columnasUsuarios_.size(); ++c) {
      const int i = int(l.campos.indexOf(columnasUsuarios_[c]));
      // The user's own columns stay empty on its zone rows.
      fila << celda(i >= 0 && columnasUsuarios_[c] != QStringLiteral("ID") ? f.value(i) : QVariant());
    }
    it->second->appendRow(fila);
  }
  // Description and days get fixed widths, so long texts do not push the other columns out of
  // view.
  for (int c = 0; c < columnasUsuarios_.size(); ++c) {
    const QString& campo = columnasUsuarios_[c];
    if (campo == QStringLiteral("DescripcionZH"))
      gcUsuarios->setColumnWidth(c, 140);
    else if (esDia(campo))
      gcUsuarios->setColumnWidth(c, 80);
    else
      gcUsuarios->resizeColumnToContents(c);
  }
  return true;
}

bool TfrmEscribirAcceso::OpenDataTerminales() {
  return rejilla->abre(db(), miembro_.caption, QStringLiteral("Error al leer la tabla VSTerminales"));
}

int TfrmEscribirAcceso::TraePassword(int Estacion) {
  // The full qualification is needed: inside the class the plain name means this method and hides
  // the namespace function.
  return velora::terminals::TraePassword(db(), Estacion, miembro_.caption);
}

// Gives -1 for a field that is not in the list; valorItem turns that into an invalid value.
int TfrmEscribirAcceso::columnaUsuario(const QString& campo) const {
  return int(columnasUsuarios_.indexOf(campo));
}

// In the tree only top-level rows count, so the number is that of users, without their zone rows.
int TfrmEscribirAcceso::cuentaItems() const {
  return miembro_.usuarios ? modeloUsuarios->rowCount() : gcItems->model().count();
}

// A row that is no longer in the tree has no item and counts as not ticked.
bool TfrmEscribirAcceso::itemMarcado(int fila) const {
  if (miembro_.usuarios) {
    const QStandardItem* i = modeloUsuarios->item(fila, 0);
    return i && i->data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  return gcItems->model().value(fila, kSel).toBool();
}

void TfrmEscribirAcceso::marcaItem(int fila, bool marcado) {
  if (miembro_.usuarios) {
    if (QStandardItem* i = modeloUsuarios->item(fila, 0))
      i->setData(marcado ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return;
  }
  GridModel& m = gcItems->model();
  m.setValue(fila, m.fieldIndex(kSel), marcado);
}

// An unknown column, a missing row and a null all give an invalid QVariant, so the write functions
// see one form of "no value" from either list.
QVariant TfrmEscribirAcceso::valorItem(int fila, const QString& campo) const {
  if (miembro_.usuarios) {
    const int c = columnaUsuario(campo);
    const QStandardItem* i = c < 0 ? nullptr : modeloUsuarios->item(fila, c);
    return i ? i->data(Qt::DisplayRole) : QVariant();
  }
  const QVariant v = gcItems->model().value(fila, campo);
  return v.isNull() ? QVariant() : v;
}

void TfrmEscribirAcceso::cbSelItemsClick() {
  QApplication::processEvents();
  // Sets each row to the state of the box rather than flipping it, so ticks changed one by one are
  // overwritten.
  for (int f = 0; f < cuentaItems(); ++f) marcaItem(f, cbSelItems->isChecked());
}

// The argument only decides whether the click counts; the row comes from the view's current or
// focused row. That lets the mouse click and Space share this method.
void TfrmEscribirAcceso::ItemsCellClick(int columna) {
  int fila = -1;
  if (miembro_.usuarios) {
    if (columna != 0) return;
    const QModelIndex actual = gcUsuarios->currentIndex();
    // A zone row stands for no user.
    if (actual.isValid() && actual.parent().isValid()) return;
    fila = actual.isValid() ? actual.row() : -1;
  } else {
    if (columna < 0 || size_t(columna) >= gcItems->columns().size() ||
        gcItems->columns().at(size_t(columna)).caption != kSel)
      return;
    fila = gcItems->focusedRecord();
  }
  // With no current row the first one is taken; with an empty list nothing happens.
  if (fila < 0) fila = cuentaItems() > 0 ? 0 : -1;
  if (fila < 0) return;
  marcaItem(fila, !itemMarcado(fila));
}

// -------------------------------------------------------------------- run

void TfrmEscribirAcceso::btnCancelarClick() {
  // The flag is seen by the item loop in EscribeTerminal, while the second call tells the run over
  // the terminals. The click gets through mid-run because that loop pumps events.
  bCancelar = true;
  corrida->cancela();
}

void TfrmEscribirAcceso::btnActualizarTerminalesClick() {
  // Keeps a second run from starting while events are being pumped inside the first.
  if (ocupada()) return;
  // No is the default button, so a stray Enter does not overwrite the terminals. The empty-list
  // checks come only after the answer.
  if (velora::ui::messageBox(miembro_.pregunta, kVeloraServer, velora::ui::Icon::Information,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this) != QMessageBox::Yes)
    return;
  if (cuentaItems() == 0) {
    aviso(miembro_.listaVacia);
    return;
  }
  if (rejilla->filas() == 0) {
    aviso(QStringLiteral("No hay terminales en la DB"));
    return;
  }
  // A Cancel from an earlier run would otherwise stop this one at its first item.
  bCancelar = false;
  EstiloCorrida estilo;
  estilo.trabajando = QStringLiteral("Actualizando terminales...");
  estilo.filaTrabajando = QStringLiteral("Actualizando...");
  estilo.cancelado = kCancelado;
  estilo.cancelaCadaRenglon = true;
  // These are the codes EscribeTerminal returns; a new code there needs its text here.
  estilo.textos = {{Actualizada, QStringLiteral("Actualizada")},
                   {ActualizadaConErrores, QStringLiteral("Actualizada (hubo errores, consulte la bitácora)")},
                   {Inconcluso, QStringLiteral("Proceso inconluso")},
                   {Protegida, QStringLiteral("Terminal protegida por password")},
                   {Error, QStringLiteral("Error, consulte bitácora")},
                   {SinControlAcceso, QStringLiteral("Esta terminal no soporta Zonas Horarias")}};
  // The run hands over IP and station in the opposite order to EscribeTerminal's parameters.
  corrida->ejecuta(estilo, [this](const QString& ip, int estacion) { return EscribeTerminal(estacion, ip); });
  // The list may have grown a column wider.
  gcTerminales->fitColumnsToContents();
}

// The work reports its outcome through status, and that value is returned only when the session
// ends with Ok; otherwise the session's own result decides.
int TfrmEscribirAcceso::EscribeTerminal(int Estacion, const QString& IP) {
  const QString estacion = QString::number(Estacion);
  const QString donde = estacion + QLatin1Char('|') + IP;
  int status = Actualizada;

  // Captures the locals by reference, so it must not be kept or run after this method returns.
  const auto obra = [&](::CTarkoEM& sdk, const Identidad&) {
    terminalActual = &sdk;
    // Its destructor clears terminalActual on each way out of the work, early returns included, so
    // the pointer does not outlast the session's SDK object.
    struct Suelta {
      TfrmEscribirAcceso* w;
      ~Suelta() { w->terminalActual = nullptr; }
    } suelta{this};

    // A terminal that cannot tell leaves the preset: taken as having doors.
    int puertas = -1;
    sdk.GetACFun(puertas);
    // Only an exact 0 stops here, before anything is written; the preset -1 and positive counts go
    // on.
    if (puertas == 0) {
      status = SinControlAcceso;
      return Trabajo{};
    }
    // The terminal is asked only when the table wants it; for the others the && stops early and
    // tft is false.
    const bool tft = miembro_.preguntaTFT && sdk.IsTFTMachine(kMaquina);
    // Taken once, so the "de" figure in the progress text stays steady; the loop checks the live
    // count separately.
    const int total = cuentaItems();
    bool errores = false;
    int sinGrupo = 0;
    for (int fila = 0; fila < total; ++fila) {
      // Cancel is looked at before each item, so one already being sent is finished. Items written
      // earlier stay in the terminal, which is then shown as Inconcluso.
      if (corrida->cancelar() || bCancelar) {
        estado(kCancelado);
        status = Inconcluso;
        return Trabajo{Resultado::Ok, true};
      }
      // The list may have been reloaded meanwhile: read it as it stands.
      if (fila >= cuentaItems()) break;
      if (!itemMarcado(fila)) continue;
      // Reads the cell when the write function asks for it and holds no copy of the row.
      const ValorItem valor = [this, fila](const QString& campo) { return valorItem(fila, campo); };
      // The count starts at 0 and includes unticked rows: with 10 rows the first reads "registro 0
      // de 9" and the last "registro 9 de 9".
      estado(miembro_.progreso + valor(miembro_.clave).toString() + QStringLiteral(", estación ") + estacion +
             QStringLiteral(" en ") + IP + QStringLiteral(" registro ") + QString::number(fila) +
             QStringLiteral(" de ") + QString::number(total - 1));
      // Repaints the status text and lets a click on Cancelar arrive; without it the window would
      // freeze during the loop.
      QApplication::processEvents();
      // A failed item is logged and the loop goes on, so one bad item does not hold back the rest.
      // Escrita and Omitida both fall to the default and leave no trace.
      switch (miembro_.escribe(sdk, valor, tft)) {
        case Escritura::Fallida:
          errores = true;
          registra(miembro_.contextoFallo, miembro_.textoFallo + QLatin1Char('|') + donde);
          break;
        case Escritura::SinGrupo:
          // Only counted here, so a terminal gets a single log line with the total instead of one
          // per user.
          ++sinGrupo;
          break;
        default:
          break;
      }
    }
    if (sinGrupo > 0 && !miembro_.sinGrupo.isEmpty())
      registra(miembro_.caption, miembro_.sinGrupo + QString::number(sinGrupo) + QLatin1Char('|') + donde);
    // Users without a group do not count as errors: with 3 of them and no failed write the
    // terminal still ends as Actualizada.
    status = errores ? ActualizadaConErrores : Actualizada;
    return Trabajo{Resultado::Ok, true};
  };

  // The password is read from the database for each terminal, before its session starts.
  switch (sesion_->ejecuta(Estacion, IP, TraePassword(Estacion), obra)) {
    case Resultado::Ok:
      return status;
    case Resultado::Protegida:
      registra(miembro_.caption, QStringLiteral("Terminal protegida por password de seguridad|") + donde);
      return Protegida;
    case Resultado::SinConexion: {
      // The connection code goes both to the status panel, which the next message overwrites, and
      // to the log, which also keeps station and IP.
      const QString codigo = QString::number(sesion_->codigoConexion());
      estado(QStringLiteral("No se pudo establecer la conexión con la terminal ") + IP +
             QStringLiteral(" Código de Error: ") + codigo);
      registra(miembro_.caption,
               QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error: ") + codigo +
                   QLatin1Char('|') + donde);
      return Error;
    }
    default:
      // Logged by the session; the terminal is enabled and disconnected.
      estado(QStringLiteral("Error: ") + sesion_->error());
      return Error;
  }
}

// --------------------------------------------------------------- registration

void RegistraEscrituraAcceso() {
  // The text is the key under which the launcher finds the window, so it must match exactly what
  // callers ask for; the compiler does not check it against the class.
  velora::launcher::registerWindow<TfrmEscribirZonasHorarias>("TfrmEscribirZonasHorarias");
  velora::launcher::registerWindow<TfrmEscribirGrupos>("TfrmEscribirGrupos");
  velora::launcher::registerWindow<TfrmPropagarAccesoPersonal>("TfrmPropagarAccesoPersonal");
  velora::launcher::registerWindow<TfrmPropagarAccesoGrupo>("TfrmPropagarAccesoGrupo");
}
