/*
 * Imports a punch file into the database through a connection that belongs to the window.
 * btnIniciarClick drives it all: it checks the input, opens the connection, books a run with
 * MaxIDProceso and InsertProceso, then feeds accepted lines to LlamadasEnLotes, and finally closes
 * the run with UpdateProceso and counts its rows with Nuevos. The database routines need
 * sentencias_, which exists only between abreConexion and cierraConexion. The loop lets window
 * events through, so ocupado_ holds off a second start, browsing and closing, and bCancelar
 * carries the cancel click into the loop.
 */
#include "terminals/LecturaArchivoTarko.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "attendance/DbStep.h"
#include "attendance/PunchEngine.h"
#include "attendance/PunchFile.h"
#include "core/Cifrado.h"
#include "core/ConfiguracionFirebird.h"
#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Textos.h"
#include "platform/widgets/DateEdit.h"
#include "terminals/Procesos.h"

namespace att = velora::attendance;

namespace {

const QString kCaption = QStringLiteral("Lectura de Archivo Tarko");
const QString kContexto = QStringLiteral("|Lectura de Archivo Tarko");
// Takes the place of serial, model and IP, both in the booked run and in each punch sent to the
// procedure.
const QString kOrigen = QStringLiteral("Archivo Tarko Dat");

// One line per event: the server's texts carry line breaks.
QString enUnaLinea(QString texto) {
  // The pair must be replaced first: "a\r\nb" becomes "a b". Replacing the lone line feed first
  // would leave the carriage return behind.
  texto.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return texto;
}

// The caller's text brings its own separators; only the error is flattened to one line.
void registra(const QString& texto, const QString& error) {
  Bitacora(MarcaDeTiempo() + texto + enUnaLinea(error));
}

// The procedure calls of an import in transactions of many lines. A batch
// that fails is rolled back and its lines called again one by one, so a
// refused line fails alone with its own log line. The log lines of skipped
// lines wait with the calls, so the log keeps the file's order.
class LlamadasEnLotes {
 public:
  // The statement cache is held by reference and must outlive this object. The database is a
  // handle to the same connection, so this object must also be gone before that connection is
  // removed.
  LlamadasEnLotes(QSqlDatabase db, att::StatementCache& sentencias, int IDProceso)
      : db_(std::move(db)), sentencias_(sentencias), IDProceso_(IDProceso) {
    // The timer has to be started before agrega asks for elapsed(), which means nothing on a timer
    // never started.
    reloj_.start();
  }
  void agrega(const att::CamposChecada& c) {
    cola_.push_back({c, {}});
    ++llamadas_;
    // The queue is sent at 250 calls or once 500 ms have passed since the last send. The clock is
    // looked at only when a call arrives: with 40 calls waiting, one that comes at 510 ms sends
    // all 41.
    if (llamadas_ >= kTamano || reloj_.elapsed() >= kMilisegundos) termina();
  }
  // Only queues. A note neither counts toward kTamano nor checks the clock, so it is written at
  // the next send.
  void anota(const QString& lineaBitacora) { cola_.push_back({std::nullopt, lineaBitacora}); }
  void termina() {
    // With no calls waiting, enLote is skipped and unaPorUna just writes the notes, so no empty
    // transaction is opened. Otherwise unaPorUna runs only after enLote has failed as a whole,
    // which is why no punch of the batch is stored twice.
    if (llamadas_ == 0 || !enLote()) unaPorUna();
    // The queue is emptied whatever happened: a call refused on its own is logged and counted but
    // not tried again.
    cola_.clear();
    llamadas_ = 0;
    reloj_.restart();
  }
  // Adds up over the whole import, since termina resets the other counter but not this one.
  // Failures of a whole batch do not count, only lines refused when called alone.
  int fallidas() const { return fallidas_; }

 private:
  static constexpr int kTamano = 250;
  static constexpr qint64 kMilisegundos = 500;
  // Holds either a call or a log line. An empty llamada marks the entry as a note, and both
  // senders tell them apart by that.
  struct Pendiente {
    std::optional<att::CamposChecada> llamada;
    QString lineaBitacora;
  };

  // Adds one call to the step it is given and leaves the commit to the caller, so the same code
  // serves the batch and the single retry. The two program ids are 0, as in the booked run, and
  // IDProceso_ ties the punch to that run.
  void llama(att::DbStep& paso, const att::CamposChecada& c) {
    paso.change(QStringLiteral("EXECUTE PROCEDURE P_R_ASISTENCIA(:ACLAVEEMPLEADO, :AHORACHECADA, :ATIPOCHECADA, "
                               ":AVERIFICACION, :AWORKCODE, :ASERIAL, :AMODELO, :AIP, :AESTACION, :AID_PROGRAMA, "
                               ":AID_PROGRAMADIA, :AID_PROCESO)"),
                {{":ACLAVEEMPLEADO", c.Clave},
                 {":AHORACHECADA", c.Fecha},
                 {":ATIPOCHECADA", c.Estado},
                 {":AVERIFICACION", c.Verificacion},
                 {":AWORKCODE", c.WorkCode},
                 {":ASERIAL", kOrigen},
                 {":AMODELO", kOrigen},
                 {":AIP", kOrigen},
                 {":AESTACION", c.Estacion},
                 {":AID_PROGRAMA", 0},
                 {":AID_PROGRAMADIA", 0},
                 {":AID_PROCESO", IDProceso_}});
  }
  void unaPorUna() {
    for (const Pendiente& p : cola_) {
      if (!p.llamada) {
        Bitacora(p.lineaBitacora);
        continue;
      }
      // Each call gets a writeStep of its own, so a refusal here leaves the calls before and after
      // it untouched.
      const bool ok = att::writeStep(
          db_, sentencias_, [&](att::DbStep& paso) { llama(paso, *p.llamada); },
          [](const QString& error) {
            registra(kContexto + QStringLiteral("|Error al actualizar el Programa|Error: |"), error);
          });
      if (!ok) ++fallidas_;
    }
  }
  // Every call of the queue in one transaction; false when it failed (then
  // nothing of it stays and nothing was logged).
  bool enLote() {
    try {
      att::DbStep paso(db_, sentencias_);
      for (const Pendiente& p : cola_)
        if (p.llamada) llama(paso, *p.llamada);
      // An error in any call jumps past this commit, and the step is destroyed without it.
      paso.commit();
    } catch (const att::DbError&) {
      return false;
    }
    // Notes are written only after the commit. Written earlier, they would appear twice when the
    // batch fails and unaPorUna walks the same queue.
    for (const Pendiente& p : cola_)
      if (!p.llamada) Bitacora(p.lineaBitacora);
    return true;
  }

  QSqlDatabase db_;
  att::StatementCache& sentencias_;
  int IDProceso_;
  std::vector<Pendiente> cola_;
  int llamadas_ = 0, fallidas_ = 0;
  QElapsedTimer reloj_;
};

}  // namespace

TfrmLecturaArchivoTarko::TfrmLecturaArchivoTarko(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLecturaArchivoTarko"));
  setWindowTitle(kCaption);

  FilenameEdit = new QLineEdit(this);
  FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
  // btnBuscarClick cuts a chosen path to the same 255 characters; keep the two together.
  FilenameEdit->setMaxLength(255);
  btnBuscar = new QToolButton(this);
  btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
  btnBuscar->setText(QStringLiteral("..."));
  btnBuscar->setToolTip(QStringLiteral("Buscar archivo"));
  dtFechaINI = new velora::ui::DateEdit(this);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(this);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  cbLeerTodos = new QCheckBox(QStringLiteral("Leer todos los registros almacenados en el Archivo"), this);
  cbLeerTodos->setObjectName(QStringLiteral("cbLeerTodos"));
  cbLeerTodos->setToolTip(QString::fromUtf8(
      "No recomendable si la terminal contiene miles de registros ya que la operación puede tardar horas"));
  btnIniciar = new QPushButton(QStringLiteral("Iniciar proceso"), this);
  btnIniciar->setObjectName(QStringLiteral("btnIniciar"));
  btnIniciar->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  btnCancelar->setAutoDefault(false);
  lblTiempo = new QLabel(this);
  lblTiempo->setObjectName(QStringLiteral("lblTiempo"));
  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  auto* campos = new QGridLayout;
  auto* lblArchivo = new QLabel(QStringLiteral("Archivo"), this);
  lblArchivo->setBuddy(FilenameEdit);
  campos->addWidget(lblArchivo, 0, 0);
  auto* archivo = new QHBoxLayout;
  archivo->addWidget(FilenameEdit, 1);
  archivo->addWidget(btnBuscar);
  campos->addLayout(archivo, 0, 1, 1, 3);
  campos->addWidget(new QLabel(QStringLiteral("Registros del"), this), 1, 0);
  campos->addWidget(dtFechaINI, 1, 1);
  campos->addWidget(new QLabel(QStringLiteral("al"), this), 1, 2);
  campos->addWidget(dtFechaFIN, 1, 3);
  campos->addWidget(cbLeerTodos, 2, 1, 1, 3);
  auto* botones = new QHBoxLayout;
  botones->addStretch(1);
  botones->addWidget(btnIniciar);
  botones->addWidget(btnCancelar);
  auto* todo = new QVBoxLayout(this);
  todo->addLayout(campos);
  todo->addLayout(botones);
  todo->addWidget(lblTiempo);
  todo->addStretch(1);
  todo->addWidget(pnlStatus);
  resize(640, 260);

  connect(btnBuscar, &QToolButton::clicked, this, &TfrmLecturaArchivoTarko::btnBuscarClick);
  connect(btnIniciar, &QPushButton::clicked, this, &TfrmLecturaArchivoTarko::btnIniciarClick);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmLecturaArchivoTarko::btnCancelarClick);

  bCancelar = false;
  const QDateTime ahora = velora::now();
  dtFechaFIN->setDate(ahora.date());
  // 240 hours are ten days: opened on the 15th, the range starts on the 5th and ends on the 15th.
  dtFechaINI->setDate(ahora.addSecs(-240 * 3600).date());
  lblTiempo->clear();
  // Qt keeps connections by name, and adding a name again replaces the earlier connection. A fresh
  // identifier per window keeps two windows from cutting each other off.
  nombreConexion_ = QStringLiteral("ArchivoTarko-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TfrmLecturaArchivoTarko::~TfrmLecturaArchivoTarko() { cierraConexion(); }

QWidget* CreaLecturaArchivoTarko(QWidget* owner) {
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return nullptr;
  return new TfrmLecturaArchivoTarko(owner);
}

// The choice depends on the section being there, not on what it holds. A section with missing keys
// is still used, with port 0 when none is given, and is not completed from the login's values.
ParametrosConexion TfrmLecturaArchivoTarko::ParametrosArchivoTarko() {
  const velora::IniFile ini(RutaVeloraIni());
  const QString s = QStringLiteral("ArchivoTarko");
  if (!ini.sectionExists(s)) return ParametrosDelLogin();
  ParametrosConexion p;
  p.servidor = ini.readString(s, QStringLiteral("Server"));
  p.puerto = ini.readInteger(s, QStringLiteral("Port"), 0);
  p.baseDeDatos = ini.readString(s, QStringLiteral("DataBase"));
  p.usuario = ini.readString(s, QStringLiteral("UserName"));
  const QString cifrada = ini.readString(s, QStringLiteral("Password"));
  try {
    if (!cifrada.isEmpty()) p.password = Desencripta(cifrada, LlaveBaseDeDatos());
  } catch (const std::exception&) {
    // An unreadable password fails at the login like a wrong one.
    p.password.clear();
  }
  return p;
}

// Creates the statement cache only when the connection opened, so a non-null sentencias_ is the
// sign the other routines test. After a failure the registered connection stays until
// cierraConexion removes it.
bool TfrmLecturaArchivoTarko::abreConexion() {
  if (!db_.isValid()) db_ = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombreConexion_);
  FalloConexion fallo;
  if (AbreConexion(db_, ParametrosArchivoTarko(), &fallo)) {
    sentencias_ = std::make_unique<att::StatementCache>();
    return true;
  }
  registra(kContexto + QStringLiteral("|Error al conectar con la base de datos|Error: |"), fallo.texto);
  return false;
}

void TfrmLecturaArchivoTarko::cierraConexion() {
  // The cached statements belong to the connection and go first.
  sentencias_.reset();
  if (db_.isValid()) {
    db_.close();
    // The member must let go of its handle before removeDatabase, because Qt expects no handle to
    // the connection to remain in use at that point. The invalid handle also makes a second call
    // harmless, as happens when the destructor follows a finished run.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombreConexion_);
  }
}

// Returns the next number to use, not the highest one: 57 in the table gives 58. An empty table
// yields a null maximum, which converts to 0 and gives 1. Failure gives -1, which the caller
// catches with its test for less than 1.
int TfrmLecturaArchivoTarko::MaxIDProceso() {
  try {
    // Thrown so that a closed connection ends in the same log line and result as a failed query.
    if (!sentencias_) throw att::DbError{QString::fromUtf8("La conexión con la base de datos no está abierta")};
    att::DbStep paso(db_, *sentencias_);
    const QVariant max = paso.scalar(QStringLiteral("SELECT MAX(ID_Proceso) FROM VSProcesos"));
    paso.commit();
    return max.toInt() + 1;
  } catch (const att::DbError& e) {
    registra(kContexto + QStringLiteral("|Error al leer la tabla VSProgramas|Error: |"), e.text);
    return -1;
  }
}

bool TfrmLecturaArchivoTarko::InsertProceso(int IDPrograma, int IDProgramaDia, int TipoEjecucion, int TipoProceso,
                                            const QString& Serial, const QString& Modelo, const QString& IP,
                                            int Estacion, int IDProceso) {
  if (!sentencias_) return false;
  return att::writeStep(
      db_, *sentencias_,
      [&](att::DbStep& paso) {
        // The row takes its values in another order than the parameters: TipoProceso comes before
        // TipoEjecucion, and IP, Modelo, Serial are reversed. Neighbours share a type, so a swap
        // here would compile without complaint.
        velora::terminals::InsertaFilaProceso(paso, velora::terminals::TablaProcesos::VSProcesos,
                                              {IDProceso, IDPrograma, IDProgramaDia, TipoProceso, TipoEjecucion,
                                               Estacion, IP, Modelo, Serial});
      },
      [](const QString& error) {
        registra(kContexto + QStringLiteral("|Error al actualizar el Programa|Error: |"), error);
      });
}

bool TfrmLecturaArchivoTarko::UpdateProceso(int IDProceso, int Status, int Estacion) {
  if (!sentencias_) return false;
  return att::writeStep(
      db_, *sentencias_,
      [&](att::DbStep& paso) {
        // The end time is the database server's clock, while the times shown in the window come
        // from velora::now().
        paso.change(QStringLiteral("UPDATE VSProcesos SET Status = :Status, Estacion = :Estacion, "
                                   "FechaFIN = CURRENT_TIMESTAMP WHERE ID_Proceso = :IDProceso"),
                    {{":Status", Status}, {":Estacion", Estacion}, {":IDProceso", IDProceso}});
      },
      [](const QString& error) {
        registra(kContexto + QStringLiteral("|Error al actualizar el Programa|Error: |"), error);
      });
}

// Counts the punches stamped with this run's number. A failed query also gives 0, so only the log
// tells that apart from a run that added nothing.
int TfrmLecturaArchivoTarko::Nuevos(int IDProceso) {
  try {
    if (!sentencias_) throw att::DbError{QString::fromUtf8("La conexión con la base de datos no está abierta")};
    att::DbStep paso(db_, *sentencias_);
    const int n = paso.scalar(QStringLiteral("SELECT COUNT(*) FROM VSChecadas WHERE ID_Proceso = :IDProceso"),
                              {{":IDProceso", IDProceso}}, 0)
                      .toInt();
    paso.commit();
    return n;
  } catch (const att::DbError& e) {
    registra(kContexto + QStringLiteral("|Error al leer la tabla VSProgramas|Error: |"), e.text);
    return 0;
  }
}

void TfrmLecturaArchivoTarko::btnBuscarClick() {
  // The button stays enabled during a run and its click can arrive through processEvents, so the
  // flag has to be tested here.
  if (ocupado_) return;
  velora::ui::FileDialogRequest pedido;
  pedido.kind = velora::ui::FileDialogRequest::Kind::Open;
  pedido.title = kCaption;
  pedido.folder = velora::programPath(QStringLiteral("ArchivosTarko"));
  pedido.filter = QStringLiteral("Archivos Tarko (*.dat)");
  const QString ruta = velora::ui::fileDialog(pedido, this);
  // An empty path leaves the text already in the field as it was.
  if (!ruta.isEmpty()) FilenameEdit->setText(ruta.left(255));
}

// Only raises the flag. The reading loop tests it after its next pass through the window's events,
// and btnIniciarClick clears it when a run starts.
void TfrmLecturaArchivoTarko::btnCancelarClick() { bCancelar = true; }

void TfrmLecturaArchivoTarko::muestraTiempo(const QDateTime& inicio, bool fin) {
  const QDateTime ahora = velora::now();
  // A clock set back during the run would give a negative span, which is held at 0. For 200
  // seconds the text below reads 3:20.
  const qint64 segundos = qMax<qint64>(0, inicio.secsTo(ahora));
  lblTiempo->setText(QStringLiteral("Inicio: ") + inicio.toString(QStringLiteral("HH:mm:ss")) +
                     (fin ? QStringLiteral(" - Fin: ") : QStringLiteral(" - ")) +
                     ahora.toString(QStringLiteral("HH:mm:ss")) +
                     QStringLiteral("\t Tiempo transcurrido (minutos:segundos): ") + QString::number(segundos / 60) +
                     QStringLiteral(":") + QString::number(segundos % 60));
}

// Up to step 4 a refusal simply returns, as nothing has been changed yet. From then on the Fin
// object does the clearing up on whichever path leaves the method.
void TfrmLecturaArchivoTarko::btnIniciarClick() {
  if (ocupado_) return;
  // 1. The file.
  const QString ruta = FilenameEdit->text().trimmed();
  if (ruta.isEmpty()) {
    velora::ui::messageBox(QStringLiteral("Seleccione un archivo"), kCaption, velora::ui::Icon::Information,
                           QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  if (!QFileInfo(ruta).isFile()) {
    velora::ui::messageBox(QStringLiteral("El archivo no existe"), kCaption, velora::ui::Icon::Error, QMessageBox::Ok,
                           QMessageBox::NoButton, this);
    return;
  }
  // 2. The range: whole days, midnight included.
  const bool todos = cbLeerTodos->isChecked();
  dtFechaINI->commitText();
  dtFechaFIN->commitText();
  // Both ends are built in UTC, so no daylight-saving change shifts them. The same day in both
  // fields covers 00:00:00.000 to 23:59:59.999.
  const QDateTime desde(dtFechaINI->date(), QTime(0, 0), Qt::UTC);
  const QDateTime hasta(dtFechaFIN->date(), QTime(23, 59, 59, 999), Qt::UTC);
  // With all records asked for, the dates are neither checked here nor applied in the loop.
  if (!todos && hasta < desde) {
    velora::ui::messageBox(QStringLiteral("Error en el rango de fechas"), kCaption, velora::ui::Icon::Error,
                           QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  // 3. Lines, counted first.
  const int total = NumeroDeLineas(ruta);
  if (total <= 0) {
    velora::ui::messageBox(QStringLiteral("No hay registros por procesar"), kCaption, velora::ui::Icon::Error,
                           QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }

  // 4. The run's bookkeeping, before any line: no punch may carry a run
  // that is not booked.
  ocupado_ = true;
  btnIniciar->setEnabled(false);
  bCancelar = false;
  const QDateTime inicio = velora::now();
  // Its destructor runs on each way out from here, including the early return when booking fails.
  // Without it such a return would leave the window busy, and a busy window refuses to close.
  struct Fin {
    TfrmLecturaArchivoTarko* w;
    ~Fin() {
      w->cierraConexion();
      w->ocupado_ = false;
      w->btnIniciar->setEnabled(true);
    }
  } fin{this};
  int IDProceso = abreConexion() ? MaxIDProceso() : -1;
  // The tests go in order: without a connection the number is -1 and no insert is tried. The 0 and
  // 6 before the texts are TipoEjecucion and TipoProceso.
  if (IDProceso < 1 || !InsertProceso(0, 0, 0, 6, kOrigen, kOrigen, kOrigen, 0, IDProceso)) {
    velora::ui::messageBox(QString::fromUtf8("Error al registrar el proceso, consulte la bitácora"), kCaption,
                           velora::ui::Icon::Error, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }

  // 5. Line by line.
  std::unique_ptr<QIODevice> archivo;
  if (abreArchivo) archivo = abreArchivo(ruta);
  else archivo = std::make_unique<QFile>(ruta);
  bool errores = false;
  int n = 0, procesados = 0, estacion = 0;
  QString errorLectura;
  // A device from abreArchivo may come already open, and then it is not opened again. A failure
  // here is kept in errorLectura instead of returning, because the run is already booked and must
  // still be closed below.
  if (!archivo || (!archivo->isOpen() && !archivo->open(QIODevice::ReadOnly)))
    errorLectura = archivo ? archivo->errorString() : QStringLiteral("No se pudo abrir el archivo");
  else {
    // Lives only inside this block, so its handle and its reference to the cache are gone before
    // Fin closes the connection.
    LlamadasEnLotes llamadas(db_, *sentencias_, IDProceso);
    att::LectorDeLineas lector(*archivo);
    QString linea;
    // The texts and the window's events follow by time, not per line.
    Intervalo intervalo;
    const auto muestra = [&] {
      muestraTiempo(inicio, false);
      pnlStatus->setText(QStringLiteral("Registro %1 / %2").arg(n).arg(total));
      // Lets a click on btnCancelar arrive while the loop runs; this is also how close and start
      // events can reach the window during a run.
      QCoreApplication::processEvents();
    };
    while (lector.siguiente(linea)) {
      ++n;
      if (intervalo.vencido()) muestra();
      // Tested right after the events were handled. The line in hand is already counted in n but
      // is not imported.
      if (bCancelar) break;
      att::CamposChecada c;
      const att::LineaTarko motivo = att::RevisaLineaTarko(linea, c);
      // Taken before the line is judged, so a rejected or out-of-range line with six fields or
      // more also sets it. The last such line decides the station written to the run; with none it
      // stays 0.
      if (c.campos >= 6) estacion = c.Estacion;
      // Judged before the date filter, so a bad line marks the run as having errors whatever its
      // date.
      if (motivo != att::LineaTarko::Registra) {
        llamadas.anota(MarcaDeTiempo() + att::TextoLineaTarko(motivo, n));
        errores = true;
        continue;
      }
      // Both ends belong to the range. A punch outside it is passed over without a log line and
      // without counting as processed.
      if (!todos && (c.Fecha < desde || c.Fecha > hasta)) continue;
      // Counts what is handed to the queue, including calls the database later refuses.
      ++procesados;
      llamadas.agrega(c);
    }
    // What was read before a cancel or a failed read is stored too.
    llamadas.termina();
    // A punch the database refused is a punch not imported: the run says so.
    if (llamadas.fallidas() > 0) errores = true;
    errorLectura = lector.error();
    archivo->close();
  }
  if (!errorLectura.isEmpty()) {
    registra(kContexto + QStringLiteral("|Error al leer el archivo|Error: |"), errorLectura);
    errores = true;
  }

  // 6-7. The run's end, cancelled or not.
  UpdateProceso(IDProceso, 1, estacion);
  // Must follow termina, which sends the last batch, and must run before Fin closes the
  // connection. The figure comes from the table and not from procesados.
  const int nuevos = Nuevos(IDProceso);
  muestraTiempo(inicio, true);
  // A run may end as "Leídos 120 de 120 con errores. Procesados 118. Nuevos 90"; without errors
  // the third part is empty. A cancelled run shows fewer lines read than the total.
  pnlStatus->setText(QString::fromUtf8("Leídos %1 de %2%3. Procesados %4. Nuevos %5")
                         .arg(n)
                         .arg(total)
                         .arg(errores ? QStringLiteral(" con errores") : QString())
                         .arg(procesados)
                         .arg(nuevos));
  QApplication::beep();
}

void TfrmLecturaArchivoTarko::closeEvent(QCloseEvent* event) {
  // The event may come from processEvents inside the loop of btnIniciarClick. Closing there could
  // take the window away while that method still uses its members.
  if (ocupado_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmLecturaArchivoTarko::reject() {
  // Escape arrives here and not in closeEvent, so the same refusal is repeated.
  if (ocupado_) return;
  QDialog::reject();
}
