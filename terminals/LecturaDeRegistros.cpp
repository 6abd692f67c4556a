/*
 * Runs one manual download of attendance punches from the ticked terminals and shows what it
 * stored. A click fixes the date range, takes a run number, and lets the run object walk the
 * terminals while the download object reads each log under that number. Both work inside the click
 * handler, so cancelling and closing act through shared state: bCancelar is polled by the
 * download, and ocupado() blocks a second start or a close. Only a run that reaches its end
 * uncancelled is booked and has its punches listed. The widgets must exist before the helper
 * objects, which keep pointers to them.
 */
#include "terminals/LecturaDeRegistros.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>
#include <exception>

#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "terminals/DescargaRegistros.h"
#include "terminals/RejillaTerminales.h"

using namespace velora::terminals;

namespace {

const QString kContexto = QStringLiteral("Lectura de Registros Manual");

// The punch grid: fields of the query in order, with their captions.
const QStringList kCampos = {"ID",      "Nombre",      "Fecha",          "TipoChecada", "Verificacion",
                             "WorkCode", "Serial",     "Modelo",         "IP",          "ID_Programa",
                             "ID_ProgramaDia", "TipoProceso", "DescripcionTipoProceso"};
// Has to match kCampos index for index, as the column loop pairs kTitulos[i] with kCampos[i].
// OpenDataChecadas also fills the values by position, so a new column goes in the same place in
// both lists and in its SELECT.
const QStringList kTitulos = {"ID",          "Nombre",    "Fecha",          "Tipo Checada",
                              QString::fromUtf8("Tipo Verificación"), "WorkCode", "Serial", "Modelo",
                              "IP",          "ID Programa", "ID ProgramaDia", "Tipo Proceso",
                              QString::fromUtf8("Descripción Tipo Proceso")};

// Restores the cursor however the run ends.
struct CursorDeEspera {
  // Qt stacks override cursors, so each one set needs exactly one restore. Tying the pair to a
  // scope covers the early returns of the click handler as well as an exception.
  CursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorDeEspera() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Builds the widgets first and then the helpers that take them: mensajes_ wraps mmMensajes,
// estado_ wraps pnlStatus, corrida_ takes rejilla_, and descarga_ gets raw pointers to mensajes_
// and estado_. The header declares descarga_ after those two, so it is destroyed before them; keep
// that order.
TfrmLecturaDeRegistros::TfrmLecturaDeRegistros(QWidget* parent, PunchEngine& engine)
    : QDialog(parent), engine_(engine) {
  setObjectName(QStringLiteral("frmLecturaDeRegistros"));
  setWindowTitle(QStringLiteral("Lectura de Registros"));

  dtFechaINI = new velora::ui::DateEdit(this);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(this);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  cbLeerTodos = new QCheckBox(QStringLiteral("Leer todos los registros almacenados en cada terminal"), this);
  cbLeerTodos->setObjectName(QStringLiteral("cbLeerTodos"));
  cbLeerTodos->setToolTip(QString::fromUtf8(
      "No recomendable si la terminal contiene miles de registros ya que la operación puede tardar horas"));
  cbSelTerminales = new QCheckBox(QStringLiteral("Sel"), this);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  cxGridTerminales = new velora::grid::Grid(this);
  cxGridTerminales->setObjectName(QStringLiteral("cxGridTerminales"));
  btnActualizarDB = new QPushButton(QStringLiteral("Leer Registros"), this);
  btnActualizarDB->setObjectName(QStringLiteral("btnActualizarDB"));
  btnActualizarDB->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // Push buttons in a QDialog are auto-default; with that off, "Cancelar" does not take the
  // default role from "Leer Registros" when it gets the focus.
  btnCancelar->setAutoDefault(false);
  gcChecadas = new velora::grid::Grid(this);
  gcChecadas->setObjectName(QStringLiteral("gcChecadas"));
  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);
  mmMensajes = new QPlainTextEdit(this);
  mmMensajes->setObjectName(QStringLiteral("mmMensajes"));
  mmMensajes->setReadOnly(true);
  mmMensajes->hide();

  auto* fechas = new QHBoxLayout;
  fechas->addWidget(new QLabel(QStringLiteral("Registros del"), this));
  fechas->addWidget(dtFechaINI);
  fechas->addWidget(new QLabel(QStringLiteral("al"), this));
  fechas->addWidget(dtFechaFIN);
  fechas->addWidget(cbLeerTodos);
  fechas->addStretch(1);
  fechas->addWidget(btnActualizarDB);
  fechas->addWidget(btnCancelar);
  // A splitter takes widgets, not layouts, so the "Sel" box and its grid share a plain widget and
  // move together.
  auto* izquierda = new QWidget(this);
  auto* lista = new QVBoxLayout(izquierda);
  lista->setContentsMargins(0, 0, 0, 0);
  lista->addWidget(cbSelTerminales);
  lista->addWidget(cxGridTerminales, 1);
  auto* division = new QSplitter(Qt::Horizontal, this);
  division->addWidget(izquierda);
  division->addWidget(gcChecadas);
  division->setStretchFactor(0, 2);
  division->setStretchFactor(1, 3);
  auto* todo = new QVBoxLayout(this);
  todo->addLayout(fechas);
  todo->addWidget(division, 1);
  todo->addWidget(pnlStatus);
  todo->addWidget(mmMensajes);
  resize(1000, 640);

  // The punch grid: read-only, its columns from the query's fields.
  {
    std::vector<velora::grid::GridColumn> columnas;
    for (int i = 0; i < kCampos.size(); ++i) {
      velora::grid::GridColumn c;
      c.caption = kTitulos[i];
      c.field = kCampos[i];
      columnas.push_back(c);
    }
    gcChecadas->model().setFields(kCampos);
    gcChecadas->setColumns(std::move(columnas));
  }

  mensajes_ = std::make_unique<PlainTextEditMessages>(mmMensajes);
  estado_ = std::make_unique<LabelStatus>(pnlStatus);
  rejilla_ = new RejillaTerminales(cxGridTerminales, cbSelTerminales, ListaTerminales::Todas);
  // The constructor call passes no parent, so this line is what makes the dialog own the object
  // and delete it.
  rejilla_->setParent(this);
  corrida_ = new CorridaTerminales(rejilla_, pnlStatus, this);
  // btnCancelar is left out of the list on purpose: it has to stay usable while a run is going.
  corrida_->apagaDurante({btnActualizarDB, cbSelTerminales, cbLeerTodos, dtFechaINI, dtFechaFIN});
  connect(btnActualizarDB, &QPushButton::clicked, this, &TfrmLecturaDeRegistros::btnActualizarDBClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmLecturaDeRegistros::btnCancelarClick);

  bCancelar = false;
  const QDateTime ahora = velora::now();
  dtFechaFIN->setDate(ahora.date());
  // 168 hours are seven days: opened on the 15th, the range starts on the 8th. Both end days count
  // whole, so the default covers eight calendar dates.
  dtFechaINI->setDate(ahora.addSecs(-168 * 3600).date());
  // The main connection first: the download and the grids work on it.
  const bool conectada = frmMainVelora && frmMainVelora->ConnectDB();
  // Created even when the connection failed, because ocupado() and closeEvent() use descarga_
  // without a null check.
  descarga_ = std::make_unique<DescargaRegistros>(ConexionPrincipal(), engine_, mensajes_.get(), estado_.get(), this);
  if (conectada && !OpenDataTerminales())
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Lectura de Registros Manual|Error al abrir la tabla de Terminales"));
}

// Defined here, where DescargaRegistros is a complete type; the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
TfrmLecturaDeRegistros::~TfrmLecturaDeRegistros() = default;

// Returns null when there is no main window or its database does not connect, so the caller must
// test the result. The dialog gets the standard punch engine through the constructor's default
// argument.
QWidget* CreaLecturaDeRegistros(QWidget* owner) {
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return nullptr;
  return new TfrmLecturaDeRegistros(owner);
}

// Two sources are asked because the download can be busy by itself: descarga() hands it out to
// other code, which may use it without corrida_.
bool TfrmLecturaDeRegistros::ocupado() const { return corrida_->corriendo() || descarga_->ocupada(); }

bool TfrmLecturaDeRegistros::OpenDataTerminales() { return rejilla_->abre(ConexionPrincipal(), kContexto); }

// Replaces the punch grid with the punches of one run, sorted by model, user and time. The LEFT
// JOINs keep a punch whose user, program or catalogue row is missing; its description is then
// null. On a failed query the grid keeps its former rows.
bool TfrmLecturaDeRegistros::OpenDataChecadas(int IDProgramaDia) {
  QSqlQuery q(ConexionPrincipal());
  // The rows are read once from first to last, so the driver need not cache them for going back.
  q.setForwardOnly(true);
  // The comma expression runs only if prepare succeeded: it binds first, and the result of exec
  // becomes the value of ok.
  const bool ok =
      q.prepare(QStringLiteral(
          "SELECT C.ID, U.Nombre, C.Fecha, TC.DescripcionTipoChecada, TV.DescripcionVerificacion, C.WorkCode, "
          "C.Serial, C.Modelo, C.IP, C.ID_Programa, C.ID_ProgramaDia, P.TipoProceso, TP.DescripcionTipoProceso "
          "FROM Checadas C LEFT JOIN Programas P ON P.ID_Programa = C.ID_Programa "
          "LEFT JOIN TipoProceso TP ON TP.TipoProceso = P.TipoProceso "
          "LEFT JOIN UsuariosTerminal U ON U.ID = C.ID "
          "LEFT JOIN TipoChecada TC ON TC.TipoChecada = C.TipoChecada "
          "LEFT JOIN TipoVerificacion TV ON TV.Verificacion = C.Verificacion "
          "WHERE C.ID_ProgramaDia = :IDProgramaDia ORDER BY C.Modelo, C.ID, C.Fecha")) &&
      (q.bindValue(QStringLiteral(":IDProgramaDia"), IDProgramaDia), q.exec());
  if (!ok) {
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla"), q.lastError().text());
    return false;
  }
  std::vector<velora::grid::GridModel::Row> filas;
  while (q.next()) {
    velora::grid::GridModel::Row r;
    // Values are taken by position, so TipoChecada and Verificacion receive the descriptions from
    // the joined tables, not the codes.
    for (int i = 0; i < kCampos.size(); ++i) r.values << q.value(i);
    filas.push_back(std::move(r));
  }
  gcChecadas->model().setRows(std::move(filas));
  gcChecadas->refresh();
  gcChecadas->fitColumnsToContents();
  return true;
}

// Sets both stops: bCancelar is what the download polls inside a terminal's log, and corrida_ is
// told so that the walk over the terminals ends too.
void TfrmLecturaDeRegistros::btnCancelarClick() {
  bCancelar = true;
  corrida_->cancela();
}

void TfrmLecturaDeRegistros::btnActualizarDBClick() {
  if (ocupado()) return;
  // 1. The range: whole days, midnight included.
  descarga_->todos = cbLeerTodos->isChecked();
  if (!descarga_->todos) {
    dtFechaINI->commitText();
    dtFechaFIN->commitText();
    // Both ends carry Qt::UTC, so no daylight-saving rule can shift or skip an hour. From the 3rd
    // to the 3rd gives 00:00:00.000 to 23:59:59.999, a valid range of one day; from the 5th to the
    // 4th is refused below.
    xFechaINI = QDateTime(dtFechaINI->date(), QTime(0, 0), Qt::UTC);
    xFechaFIN = QDateTime(dtFechaFIN->date(), QTime(23, 59, 59, 999), Qt::UTC);
    if (xFechaFIN < xFechaINI) {
      velora::ui::messageBox(QStringLiteral("Error en el rango de fechas"), QStringLiteral("Velora Server"),
                             velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
      return;
    }
    descarga_->desde = xFechaINI;
    descarga_->hasta = xFechaFIN;
  }
  try {
    pnlStatus->clear();
    bCancelar = false;
    // Declared inside the try, so unwinding has already restored the cursor when the catch block
    // runs.
    CursorDeEspera espera;
    // 3. The run's number, before any terminal: without it no punch could
    // name its run.
    const int IDProgramaDia = descarga_->MaxIDProgramaDia();
    if (IDProgramaDia < 1) {
      velora::ui::messageBox(QString::fromUtf8("Error al leer la tabla ProgramaDia, consulte la bitácora"),
                             QStringLiteral("Velora Server"), velora::ui::Icon::Error, QMessageBox::Ok,
                             QMessageBox::NoButton, this);
      return;
    }
    // 4. The ticked terminals in order.
    EstiloCorrida estilo;
    estilo.trabajando = QStringLiteral("Leyendo Registros ...");
    estilo.filaTrabajando = QStringLiteral("Leyendo...");
    estilo.nombraTerminal = [](int, const QString& ip) { return QStringLiteral("Leyendo de ") + ip + "..."; };
    // Only the results whose text needs no counts are mapped here. Those for ok, cancelled and
    // error depend on the numbers read, so the step function below writes them with textoDeFila.
    estilo.textos = {{kLecturaSinConexion, TextoLectura(kLecturaSinConexion, 0, 0, false)},
                     {kLecturaSinRegistros, TextoLectura(kLecturaSinRegistros, 0, 0, false)},
                     {kLecturaProtegida, TextoLectura(kLecturaProtegida, 0, 0, false)}};
    int total = 0;
    // The row of the terminal in hand follows its phase; "Cancelar" is
    // heard while its log is walked and its punches registered.
    descarga_->cancelar = [this] { return bCancelar; };
    descarga_->fase = [this](FaseLectura f) {
      // A negative row means that no terminal is in hand, so there is no status cell to write.
      if (corrida_->fila() >= 0)
        rejilla_->ponStatus(corrida_->fila(),
                            f == FaseLectura::Lectura ? QStringLiteral("Leyendo...") : QStringLiteral("Procesando..."));
    };
    const bool completa = corrida_->ejecuta(estilo, [&](const QString& ip, int estacion) {
      int leidos = 0, nuevos = 0;
      bool errores = false;
      const int codigo = descarga_->LeeAttLogs(ip, estacion, IDProgramaDia, leidos, nuevos, errores);
      // Adds only the new punches: a terminal with 50 read and 5 new raises the total by 5.
      total += nuevos;
      // Counts, skipped records and the reason of a failure on the row.
      if (codigo == kLecturaOk || codigo == kLecturaCancelada || codigo == kLecturaError)
        corrida_->textoDeFila(TextoLectura(codigo, leidos, nuevos, errores, descarga_->detalle()));
      return codigo;
    });
    // Cancelled (between terminals, or within the last one): no ProgramaDia
    // row, the list as it was.
    if (!completa || bCancelar) {
      pnlStatus->setText(QStringLiteral("Proceso cancelado por el usuario"));
      return;
    }
    // 5. The run is booked once its last terminal is done.
    descarga_->InsertProgramaDia(0, IDProgramaDia, velora::now(), 2);
    // Filters by the same number that was passed to LeeAttLogs, so the grid shows this run and no
    // earlier one.
    OpenDataChecadas(IDProgramaDia);
    bCancelar = false;
    pnlStatus->setText(QStringLiteral("Proceso concluido. Total de Registros Nuevos: ") + QString::number(total));
  } catch (const std::exception& e) {
    Bitacora(MarcaDeTiempo() + QStringLiteral("Lectura de Registros Manual|VeloraServer|") +
             QString::fromUtf8(e.what()));
  }
}

void TfrmLecturaDeRegistros::closeEvent(QCloseEvent* event) {
  // A refused close must not reach the base handler, which would hide the dialog while the click
  // handler is still running on its members.
  if (RehusaCierre(event, {corrida_->corriendo(), descarga_->ocupada()})) return;
  QDialog::closeEvent(event);
}

// Escape calls reject() without a close event, so the busy check is needed here as well. Unlike
// closeEvent, this refusal is silent.
void TfrmLecturaDeRegistros::reject() {
  if (ocupado()) return;
  QDialog::reject();
}
