/*
 * A modal dialog copies time zones or access groups from one terminal into the database, with a
 * GemeloLectura descriptor supplying the fields, texts, slot count and read function that differ
 * between the two. Reading runs through Sesion: ConnectDevice fills the header and checks for door
 * functions, the descriptor's reader collects elements, and muestraLista puts them in the left
 * grid. The update then writes the ticked, valid rows and reloads the right grid from the table.
 * validas_ runs parallel to the left grid's rows, and ocupada_ keeps a second read, an update or a
 * close from starting while events are pumped.
 */
#include "terminals/LeerAcceso.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "CTarkoEM.h"
#include "core/MainVelora.h"
#include "employees/Catalogo.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/Textos.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridModel.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"
#include "terminals/ZonaHoraria.h"

using velora::grid::GridModel;
using namespace velora::terminals;

namespace velora::terminals {

namespace {

constexpr int kMaquina = 1;
// One text with three uses: the field name in the model, the label of the tick-all box, and the
// caption by which gcTerminalCellClick recognises the tick column.
const QString kSel = QStringLiteral("Sel");
const QString kStatusProceso = QStringLiteral("Status Proceso");
const QString kZonaNoValida = QStringLiteral("Zona no válida");
const QString kContinuar = QStringLiteral("\n\r¿Desea continuar?");

const QString kContextoZonas = QStringLiteral("Leer Zonas Horarias de una Terminal");
const QString kContextoGrupos = QStringLiteral("Leer Grupos de Acceso de una terminal");

// The last slot number to ask for, since Lee counts from 1 up to and including it. The flag is
// unused here but keeps the signature shared with cuantosGrupos.
int cuantasZonas(bool) { return 50; }
int cuantosGrupos(bool tft) { return tft ? 99 : 5; }

// A slot counts only when the terminal gave it and says so (register 1).
bool leeZona(CTarkoEM& sdk, int slot, bool, const TerminalElegida&, ElementoLeido& elemento) {
  QString texto;
  if (!sdk.GetTZInfo(kMaquina, slot, texto)) return false;
  // Starts at 0, so a GetLastError that leaves it untouched makes the slot count as not given.
  int codigo = 0;
  sdk.GetLastError(codigo);
  if (codigo != 1) return false;
  // A text that fails ZonaValida still yields true: the zone is listed with its status text, and
  // elemento.valido keeps it out of the update.
  elemento = ZonaLeida(slot, texto);
  return true;
}

// Text-ID terminals give a group's zones one by one; the others as a
// three-zone text, which gives no row when it has fewer than three parts.
bool leeGrupo(CTarkoEM& sdk, int grupo, bool tft, const TerminalElegida& donde, ElementoLeido& elemento) {
  int zonas[3] = {0, 0, 0};
  bool leido = false;
  if (tft) {
    // The call hands these two back along with the zones; they are not kept, as the row has no
    // field for them.
    int festivos = 0, verificacion = 0;
    leido = sdk.VKR_GetGroupTZ(kMaquina, grupo, zonas[0], zonas[1], zonas[2], festivos, verificacion);
  } else {
    QString texto;
    leido = sdk.GetGroupTZStr(kMaquina, grupo, texto);
    if (leido) {
      const auto tres = LeeTresZonas(texto);
      // The read itself succeeded here, so the group is dropped without a log entry; only a
      // refused call reaches the logging below.
      if (!tres) return false;
      std::copy(tres->begin(), tres->end(), zonas);
    }
  }
  // A group that cannot be read is logged with the terminal's error code and left out of the list.
  // The loop in Lee goes on with the next group.
  if (!leido) {
    int codigo = 0;
    sdk.GetLastError(codigo);
    Bitacora(MarcaDeTiempo() + QLatin1Char('|') + donde.contexto + QStringLiteral("|Error al leer el Grupo ") +
             QString::number(grupo) + QStringLiteral(" de la terminal|Estación:") + QString::number(donde.estacion) +
             QStringLiteral("|IP:") + donde.ip + QStringLiteral("|Código de Error: ") + QString::number(codigo));
    return false;
  }
  // Values are positional and must follow the field order of GemeloGrupos: tick, key, description,
  // three zones, status. The tick is only a placeholder that muestraLista overwrites.
  elemento.valores = {false,     grupo,     QStringLiteral("Grupo Horario ") + QString::number(grupo),
                      zonas[0], zonas[1], zonas[2],
                      QString()};
  elemento.valido = true;
  return true;
}

}  // namespace

// Builds the grid row for one zone slot in the field order of GemeloZonas, twelve values in all:
// tick, key, description, seven days from Sunday to Saturday, the raw text and the status. Slot 3
// gives key 3 and "Zona Horaria 3". With an invalid text the seven days stay empty, so
// RangoZonaHoraria is not asked to cut up a malformed text.
ElementoLeido ZonaLeida(int slot, const QString& texto) {
  ElementoLeido e;
  e.valido = ZonaValida(texto);
  e.valores << false << slot << QStringLiteral("Zona Horaria ") + QString::number(slot);
  // Sunday is day 7 of the range routine and the first block of the text.
  for (int dia : {7, 1, 2, 3, 4, 5, 6}) e.valores << (e.valido ? RangoZonaHoraria(texto, dia) : QString());
  // The raw text goes into the ZH field, which is what the update stores; the seven day columns
  // are for display only.
  e.valores << texto << (e.valido ? QString() : kZonaNoValida);
  return e;
}

// The zones variant, built on first use and kept for the rest of the program, so the returned
// reference stays good. ClaveZH, DescripcionZH and ZH appear both in the grid fields and in the
// table part, and must be spelled alike because EscribeDatos finds the cells by the table's column
// names.
const GemeloLectura& GemeloZonas() {
  static const GemeloLectura g{
      kContextoZonas,
      QStringLiteral("LeerZonasHorarias"),
      {kSel, QStringLiteral("ClaveZH"), QStringLiteral("DescripcionZH"), QStringLiteral("Domingo"),
       QStringLiteral("Lunes"), QStringLiteral("Martes"), QStringLiteral("Miercoles"), QStringLiteral("Jueves"),
       QStringLiteral("Viernes"), QStringLiteral("Sabado"), QStringLiteral("ZH"), kStatusProceso},
      QStringLiteral("La Terminal no soporta Zonas Horarias (apertura de puertas)"),
      QStringLiteral("Leyendo Zona Horaria "),
      QStringLiteral("Lectura de Zonas Horarias concluida"),
      QStringLiteral("Las Zonas Horarias registradas en la DB serán sustituidas por las registradas en la Terminal") +
          kContinuar,
      {QStringLiteral("ZonasHorarias"),
       QStringLiteral("ClaveZH"),
       {QStringLiteral("DescripcionZH"), QStringLiteral("ZH")},
       SentenciaZonasHorarias(),
       {kContextoZonas, QStringLiteral("Error al leer la tabla VSUsuarios")},
       {kContextoZonas, QStringLiteral("Error al leer la tabla VSZonasHorarias")},
       {kContextoZonas, QStringLiteral("Error al leer la tabla VSZonasHorarias")},
       {kContextoZonas, QStringLiteral("Error al modificar la Zonas Horaria en la DB")},
       {kContextoZonas, QStringLiteral("Error al modificar la Zonas Horaria en la DB")},
       {kContextoZonas, QStringLiteral("Error al modificar la Zonas Horaria en la DB")}},
      cuantasZonas,
      leeZona};
  return g;
}

// The groups variant, built the same way. Here the grid's fields other than the tick and the
// status are all stored: the key, the description and the three zone keys. A field added to the
// list also needs a value at the same position in leeGrupo.
const GemeloLectura& GemeloGrupos() {
  static const GemeloLectura g{
      kContextoGrupos,
      QStringLiteral("LeerGrupos"),
      {kSel, QStringLiteral("ClaveGrupo"), QStringLiteral("DescripcionGrupo"), QStringLiteral("ClaveZH1"),
       QStringLiteral("ClaveZH2"), QStringLiteral("ClaveZH3"), kStatusProceso},
      QStringLiteral("La Terminal no soporta Grupos Horarios (apertura de puertas)"),
      QStringLiteral("Leyendo Grupo Horario "),
      QStringLiteral("Lectura de Grupos Horarios concluida"),
      QStringLiteral("Los Grupos Horarios registrados en la DB serán sustituidos por los registrados en la Terminal") +
          kContinuar,
      {QStringLiteral("Grupos"),
       QStringLiteral("ClaveGrupo"),
       {QStringLiteral("DescripcionGrupo"), QStringLiteral("ClaveZH1"), QStringLiteral("ClaveZH2"),
        QStringLiteral("ClaveZH3")},
       SentenciaGrupos() + QStringLiteral(" Order By ClaveGrupo"),
       {QStringLiteral("Propagar Grupos de Acceso"), QStringLiteral("Error al leer la tabla de Zonas Horarias")},
       {kContextoGrupos, QStringLiteral("Error al leer la tabla VSZonasHorarias")},
       {kContextoGrupos, QStringLiteral("Error al leer la tabla VSZonasHorarias")},
       {kContextoGrupos, QStringLiteral("Error al modificar la Zonas Horaria en la DB")},
       {kContextoGrupos, QStringLiteral("Error al modificar la Zonas Horaria en la DB")},
       {kContextoGrupos, QStringLiteral("Error al modificar la Zonas Horaria en la DB")}},
      cuantosGrupos,
      leeGrupo};
  return g;
}

}  // namespace velora::terminals

namespace {

QLabel* etiqueta(QWidget* parent, const char* nombre) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(nombre));
  l->setMinimumWidth(110);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// The wait cursor while it lives.
struct CursorOcupado {
  // Qt stacks override cursors, so each set needs exactly one restore. Tying the pair to a scope
  // keeps them balanced on early returns too.
  CursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
};

// Marks the window busy while it lives.
struct Ocupa {
  // Held by reference, so the flag must outlive the guard.
  bool& b;
  explicit Ocupa(bool& x) : b(x) { b = true; }
  // Clears the flag instead of restoring its former value, so guards on one flag must not be
  // nested: the inner one would release the window while the outer work still runs. The click
  // handlers test ocupada_ before they get this far.
  ~Ocupa() { b = false; }
};

}  // namespace

// Builds the session and the widgets, wires the signals, empties the lists and labels, and then
// tries the database. The derived constructors run afterwards and only give the dialog and its two
// grids their own object names.
TfrmLeerAcceso::TfrmLeerAcceso(const GemeloLectura& gemelo, QWidget* parent) : QDialog(parent), gemelo_(gemelo) {
  setWindowTitle(gemelo_.caption);
  setModal(true);

  EstiloSesion estilo;
  estilo.contexto = gemelo_.caption;
  estilo.deshabilita = Deshabilita::TrasIdentidad;
  estilo.refresca = Refresca::Nunca;
  // Session status texts end up in pnlStatus, which is created further down, so nothing may report
  // through estado before that label exists.
  sesion_ = std::make_unique<Sesion>(estilo, this, [this](const QString& t) { estado(t); });

  // Header: the chosen terminal and what it says of itself.
  lblEstacion = etiqueta(this, "lblEstacion");
  lblEstacion->setMinimumWidth(50);
  btnSeleccionaEstaciones = new QToolButton(this);
  btnSeleccionaEstaciones->setObjectName(QStringLiteral("btnSeleccionaEstaciones"));
  btnSeleccionaEstaciones->setText(QStringLiteral("..."));
  btnSeleccionaEstaciones->setToolTip(QStringLiteral("Seleccionar Estaciones"));
  lblDescripcion = etiqueta(this, "lblDescripcion");
  lblIP = etiqueta(this, "lblIP");
  lblModelo = etiqueta(this, "lblModelo");
  lblSerial = etiqueta(this, "lblSerial");
  lblFirmWare = etiqueta(this, "lblFirmWare");
  lblSDKVersion = etiqueta(this, "lblSDKVersion");
  lblAlgoritmo = etiqueta(this, "lblAlgoritmo");
  auto* cabecera = new QGridLayout;
  auto* terminal = new QHBoxLayout;
  terminal->addWidget(lblEstacion);
  terminal->addWidget(btnSeleccionaEstaciones);
  terminal->addWidget(lblDescripcion, 1);
  cabecera->addWidget(new QLabel(QStringLiteral("Terminal"), this), 0, 0);
  cabecera->addLayout(terminal, 0, 1, 1, 3);
  // Places a caption and its value side by side: par(1, 2, ...) puts the caption in column 2 and
  // the value in column 3 of row 1.
  const auto par = [&](int fila, int col, const QString& texto, QLabel* valor) {
    auto* l = new QLabel(texto, this);
    cabecera->addWidget(l, fila, col);
    cabecera->addWidget(valor, fila, col + 1);
  };
  par(1, 0, QStringLiteral("IP:"), lblIP);
  par(1, 2, QStringLiteral("Modelo:"), lblModelo);
  par(1, 4, QStringLiteral("Serial:"), lblSerial);
  par(2, 0, QStringLiteral("Firmware:"), lblFirmWare);
  par(2, 2, QStringLiteral("SDK:"), lblSDKVersion);
  par(2, 4, QStringLiteral("Algoritmo:"), lblAlgoritmo);
  // Columns 1, 3 and 5 hold the values, so they take the spare width and the captions stay narrow.
  cabecera->setColumnStretch(1, 1);
  cabecera->setColumnStretch(3, 1);
  cabecera->setColumnStretch(5, 1);

  // Left: what the terminal holds.
  cbSelTerminales = new QCheckBox(kSel, this);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  cbSelTerminales->setChecked(true);
  btnLeerTerminal = new QPushButton(QStringLiteral("Leer de la terminal"), this);
  btnLeerTerminal->setObjectName(QStringLiteral("btnLeerTerminal"));
  gcTerminal = new velora::grid::Grid(this);
  // No in-place editing: ticks change through gcTerminalCellClick and the tick-all box, which
  // write to the model directly.
  gcTerminal->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* arribaIzquierda = new QHBoxLayout;
  arribaIzquierda->addWidget(cbSelTerminales);
  arribaIzquierda->addWidget(btnLeerTerminal);
  arribaIzquierda->addStretch(1);
  auto* izquierda = new QVBoxLayout;
  izquierda->addLayout(arribaIzquierda);
  izquierda->addWidget(gcTerminal, 1);

  // Middle: the transfer.
  btnActualizarTerminales = new QPushButton(this);
  btnActualizarTerminales->setObjectName(QStringLiteral("btnActualizarTerminales"));
  btnActualizarTerminales->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  btnActualizarTerminales->setIconSize(QSize(32, 32));
  btnActualizarTerminales->setToolTip(QStringLiteral("Actualizar la base de datos con los registros seleccionados"));
  btnActualizarTerminales->setAccessibleName(btnActualizarTerminales->toolTip());

  // Right: the table as stored.
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  gcBase = new velora::grid::Grid(this);
  gcBase->tableView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* arribaDerecha = new QHBoxLayout;
  arribaDerecha->addWidget(btnCancelar);
  arribaDerecha->addStretch(1);
  auto* derecha = new QVBoxLayout;
  derecha->addLayout(arribaDerecha);
  derecha->addWidget(gcBase, 1);

  // Push buttons in a QDialog are auto-default, so without this the Enter key could start a read
  // or an update.
  for (QPushButton* b : {btnLeerTerminal, btnActualizarTerminales, btnCancelar}) b->setAutoDefault(false);

  auto* listas = new QHBoxLayout;
  listas->addLayout(izquierda, 1);
  listas->addWidget(btnActualizarTerminales, 0, Qt::AlignVCenter);
  listas->addLayout(derecha, 1);

  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameShape(QFrame::StyledPanel);
  pnlStatus->setAlignment(Qt::AlignCenter);

  auto* cuerpo = new QVBoxLayout(this);
  cuerpo->addLayout(cabecera);
  cuerpo->addLayout(listas, 1);
  cuerpo->addWidget(pnlStatus);

  connect(btnSeleccionaEstaciones, &QToolButton::clicked, this,
          velora::ui::atSlot(this, &TfrmLeerAcceso::btnSeleccionaEstacionesClick));
  connect(btnLeerTerminal, &QPushButton::clicked, this, velora::ui::atSlot(this, &TfrmLeerAcceso::btnLeerTerminalClick));
  connect(btnActualizarTerminales, &QPushButton::clicked, this,
          velora::ui::atSlot(this, &TfrmLeerAcceso::btnActualizarTerminalesClick));
  // Only raises a flag. The update loop looks at it after pumping events, so the cancel takes
  // effect between two rows and not in the middle of a write.
  connect(btnCancelar, &QPushButton::clicked, this, [this] { bCancelar = true; });
  connect(cbSelTerminales, &QCheckBox::clicked, this, velora::ui::atSlot(this, &TfrmLeerAcceso::cbSelTerminalesClick));
  connect(gcTerminal->tableView(), &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) gcTerminalCellClick(index.column());
  });
  // Lets eventFilter see the Space key before the table view handles it.
  gcTerminal->tableView()->installEventFilter(this);

  // Both lists side by side with room for the zones' seven days.
  resize(1000, 620);
  CreaColumnas();
  LimpiaEtiquetas();
  conectada_ = frmMainVelora && frmMainVelora->ConnectDB();
  if (!conectada_) {
    velora::ui::showMessage(QStringLiteral("Error al conectarse con la Base de Datos"), this);
    // Closed as soon as it is shown.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
  }
  isConnected = false;
  velora::ui::centreOnScreen(*this);
}

// Defined here, where Sesion is a complete type, as unique_ptr needs that to delete it.
TfrmLeerAcceso::~TfrmLeerAcceso() = default;

TfrmLeerZonasHorarias::TfrmLeerZonasHorarias(QWidget* parent) : TfrmLeerAcceso(GemeloZonas(), parent) {
  setObjectName(QStringLiteral("frmLeerZonasHorarias"));
  gcTerminal->setObjectName(QStringLiteral("gcZonasHorariasTerminal"));
  gcBase->setObjectName(QStringLiteral("gcZonasHorarias"));
}

TfrmLeerGrupos::TfrmLeerGrupos(QWidget* parent) : TfrmLeerAcceso(GemeloGrupos(), parent) {
  setObjectName(QStringLiteral("frmLeerGrupos"));
  gcTerminal->setObjectName(QStringLiteral("gcGruposTerminal"));
  gcBase->setObjectName(QStringLiteral("gcGrupos"));
}

void TfrmLeerAcceso::estado(const QString& texto) { pnlStatus->setText(texto); }

void TfrmLeerAcceso::aviso(const QString& texto, const QString& caption) {
  velora::ui::messageBox(texto, caption, velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::Ok, this);
}

// Writes one log line with parts divided by '|': time, window caption, message. The message may
// bring further parts of its own, such as station and IP.
void TfrmLeerAcceso::registra(const QString& mensaje) {
  Bitacora(MarcaDeTiempo() + QLatin1Char('|') + gemelo_.caption + QLatin1Char('|') + mensaje);
}

void TfrmLeerAcceso::LimpiaEtiquetas() {
  for (QLabel* l :
       {lblEstacion, lblDescripcion, lblIP, lblModelo, lblSerial, lblFirmWare, lblSDKVersion, lblAlgoritmo, pnlStatus})
    l->clear();
}

int TfrmLeerAcceso::TraePassword(int estacion) {
  return velora::terminals::TraePassword(ConexionPrincipal(), estacion, gemelo_.caption);
}

// Sets the left grid up again for the descriptor's fields. validas_ is indexed by grid row, so it
// has to be emptied together with the list.
void TfrmLeerAcceso::CreaColumnas() {
  PreparaRejillaDeCampos(gcTerminal, gemelo_.campos);
  validas_.clear();
}

// Loads the header labels from the station's row in Terminales. These labels are more than
// display: Lee takes the station number and the IP back out of them. Station 0 means none was
// chosen. A failed query is logged and leaves the labels as they were, while an unknown station
// clears them and tells the user.
void TfrmLeerAcceso::TraeEstacion(int estacion) {
  if (estacion == 0) {
    aviso(QStringLiteral("Seleccione una Estación"), QStringLiteral("Velora"));
    return;
  }
  QSqlQuery q(ConexionPrincipal());
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("Select * From Terminales Where Estacion = :Estacion"))) {
    registra(QStringLiteral("Error al leer la tabla|Error: |") + q.lastError().text());
    return;
  }
  q.bindValue(QStringLiteral(":Estacion"), estacion);
  if (!q.exec()) {
    registra(QStringLiteral("Error al leer la tabla|Error: |") + q.lastError().text());
    return;
  }
  if (q.next()) {
    lblEstacion->setText(q.value(QStringLiteral("Estacion")).toString());
    lblDescripcion->setText(q.value(QStringLiteral("Descripcion")).toString().trimmed());
    lblIP->setText(q.value(QStringLiteral("IP")).toString().trimmed());
    lblModelo->setText(q.value(QStringLiteral("Modelo")).toString().trimmed());
    lblSerial->setText(q.value(QStringLiteral("Serial")).toString().trimmed());
    return;
  }
  for (QLabel* l : {lblEstacion, lblDescripcion, lblIP, lblModelo, lblSerial}) l->clear();
  velora::ui::showMessage(
      QStringLiteral("La Estación ") + QString::number(estacion) + QStringLiteral(" no ha sido registrada"), this);
}

void TfrmLeerAcceso::btnSeleccionaEstacionesClick() {
  // A read or an update pumps events, so this click can arrive in the middle of one. Changing the
  // station then would pull the labels and the list from under it.
  if (ocupada_) return;
  LimpiaEtiquetas();
  velora::ui::openHandOff(frmSeleccionarEstaciones,
                          {gemelo_.opcion, velora::ui::Via::Form, this, btnSeleccionaEstaciones});
  // Whether or not a station was picked, the old list no longer applies.
  CreaColumnas();
}

void TfrmLeerAcceso::btnLeerTerminalClick() {
  if (ocupada_) return;
  btnLeerTerminal->setEnabled(false);
  struct Habilita {
    QPushButton* b;
    // Re-enables the button however Lee ends, including its early returns.
    ~Habilita() { b->setEnabled(true); }
  } habilita{btnLeerTerminal};
  Lee();
}

// Reads the chosen terminal into the left grid. The session calls back into two lambdas: conecta
// identifies the terminal and leaves its verdict in sinPuertas, and lee relies on that verdict, so
// conecta must come first. Elements are gathered in leidos and shown only after the session has
// ended with Ok; other outcomes leave the list empty.
void TfrmLeerAcceso::Lee() {
  isConnected = false;
  IP = lblIP->text().trimmed();
  Estacion = ClaveComoNumero(lblEstacion->text());
  if (Estacion == 0) {
    aviso(QStringLiteral("Seleccione una Estación con una IP válida"), QStringLiteral("Velora Server"));
    return;
  }
  if (IP.isEmpty()) {
    aviso(QStringLiteral("Seleccione una terminal con una IP válida"), QStringLiteral("Velora Server"));
    return;
  }
  // Must be set before the processEvents below, which may deliver a second click or a close
  // request; those handlers turn back when they find the flag set.
  Ocupa ocupa(ocupada_);
  CursorOcupado cursor;
  QApplication::processEvents();
  // The previous list goes before the terminal is contacted, so a failed read cannot leave another
  // terminal's rows ready to be stored.
  CreaColumnas();

  const TerminalElegida donde{Estacion, IP, gemelo_.caption};
  bool sinPuertas = false;
  std::vector<ElementoLeido> leidos;
  const auto conecta = [&](CTarkoEM& sdk, const Identidad& id) { sinPuertas = !ConnectDevice(sdk, id); };
  const auto lee = [&](CTarkoEM& sdk, const Identidad&) {
    if (sinPuertas) {
      sdk.RefreshData(kMaquina);
      estado(gemelo_.noSoporta);
      return Trabajo{};
    }
    // isTFTMachine was set by ConnectDevice a moment earlier. For groups it decides between 99 and
    // 5 slots; for zones the count is 50 either way.
    const int cuantos = gemelo_.cuantos(isTFTMachine);
    for (int n = 1; n <= cuantos; ++n) {
      estado(gemelo_.leyendo + QString::number(n));
      QApplication::processEvents();
      ElementoLeido e;
      // Slots that give nothing are skipped, so the list may have gaps: if slot 2 fails, the rows
      // carry keys 1, 3, 4 and so on.
      if (gemelo_.lee(sdk, n, isTFTMachine, donde, e)) leidos.push_back(std::move(e));
    }
    return Trabajo{};
  };
  const Resultado r = sesion_->ejecuta(Estacion, IP, TraePassword(Estacion), lee, conecta);
  // Remembers whether ConnectDevice found door functions before the member is reset. A terminal
  // without them also ends with Ok, and then neither the list nor the closing text replaces the
  // "no soporta" status.
  const bool leyo = isConnected;
  isConnected = false;
  switch (r) {
    case Resultado::Protegida:
      registra(QStringLiteral("Terminal protegida por password de seguridad|") + QString::number(Estacion) +
               QLatin1Char('|') + IP);
      return;
    case Resultado::SinConexion:
      registra(QStringLiteral("No se pudo establecer la conexión con la terminal Código de Error: ") +
               QString::number(sesion_->codigoConexion()) + QLatin1Char('|') + QString::number(Estacion) +
               QLatin1Char('|') + IP);
      return;
    case Resultado::Ok:
      if (leyo) {
        muestraLista(std::move(leidos));
        estado(gemelo_.concluida);
      }
      return;
    default:
      // Already logged; the terminal is enabled and disconnected.
      estado(QStringLiteral("Error: ") + sesion_->error());
      return;
  }
}

// Fills the header from the identity and from further queries to the terminal. It returns false
// only when the terminal reports 0 door functions, and in that case isTFTMachine keeps its old
// value and isConnected stays false.
bool TfrmLeerAcceso::ConnectDevice(CTarkoEM& sdk, const Identidad& id) {
  Modelo = id.modelo;
  Serial = id.serie;
  lblModelo->setText(Modelo);
  lblSerial->setText(Serial);
  sdk.GetFirmwareVersion(kMaquina, ProductVersion);
  sdk.GetSDKVersion(EngineVersion);
  lblFirmWare->setText(ProductVersion);
  lblSDKVersion->setText(EngineVersion);
  QString algoritmo;
  sdk.GetSysOption(kMaquina, QStringLiteral("~TarkoFPVersion"), algoritmo);
  TarkoAlgoritmo = ClaveComoNumero(algoritmo);
  lblAlgoritmo->setText(QString::number(TarkoAlgoritmo));
  // A terminal that cannot tell leaves the preset: taken as having doors.
  int puertas = -1;
  sdk.GetACFun(puertas);
  if (puertas == 0) return false;
  isTFTMachine = sdk.IsTFTMachine(kMaquina);
  isConnected = true;
  return true;
}

// Shows the elements in key order and fills validas_ in the same loop, so index n in one is row n
// in the other. The vector is taken by value because its rows are moved into the model.
void TfrmLeerAcceso::muestraLista(std::vector<ElementoLeido> elementos) {
  std::stable_sort(elementos.begin(), elementos.end(), [](const ElementoLeido& a, const ElementoLeido& b) {
    // Position 1 of the row is the key in both variants. It is compared as a number, so 10 comes
    // after 9 and not after 1.
    return a.valores.value(1).toInt() < b.valores.value(1).toInt();
  });
  const bool marcadas = cbSelTerminales->isChecked();
  std::vector<GridModel::Row> filas;
  validas_.clear();
  for (ElementoLeido& e : elementos) {
    // A zone that cannot be stored is never offered ticked.
    e.valores[0] = marcadas && e.valido;
    validas_.push_back(e.valido);
    filas.push_back({std::move(e.valores), {}, {}});
  }
  gcTerminal->model().setRows(std::move(filas));
  gcTerminal->fitColumnsToContents();
  if (gcTerminal->model().count() > 0) gcTerminal->setFocusedRecord(0);
}

// Writes the ticked, valid rows to the database one at a time, with the outcome in each row's
// status cell. A row that fails does not stop the others: with three ticked and one failing, the
// closing text counts 2.
void TfrmLeerAcceso::btnActualizarTerminalesClick() {
  if (ocupada_) return;
  GridModel& m = gcTerminal->model();
  const int total = m.count();
  if (total == 0) {
    aviso(QStringLiteral("No hay registros por procesar"), QStringLiteral("Velora Server"));
    return;
  }
  // "No" is the default button, so a stray Enter does not overwrite the stored records.
  if (velora::ui::messageBox(gemelo_.pregunta, QStringLiteral("Velora Server"), velora::ui::Icon::Information,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No, this) != QMessageBox::Yes)
    return;
  Ocupa ocupa(ocupada_);
  CursorOcupado cursor;
  btnActualizarTerminales->setEnabled(false);
  struct Habilita {
    QPushButton* b;
    ~Habilita() { b->setEnabled(true); }
  } habilita{btnActualizarTerminales};
  QApplication::processEvents();
  // Reset after the processEvents above, so a click on Cancelar made before the loop starts does
  // not cancel this run.
  bCancelar = false;
  int procesados = 0;
  const int sel = m.fieldIndex(kSel), status = m.fieldIndex(kStatusProceso);
  // total was taken before the loop; ocupada_ keeps a new read from replacing the rows while
  // events are pumped.
  for (int fila = 0; fila < total; ++fila) {
    const bool valida = size_t(fila) < validas_.size() && validas_[size_t(fila)];
    // A zone the terminal gave unreadable keeps saying so.
    if (valida) m.setValue(fila, status, QString());
    estado(QStringLiteral("Actualizando datos. Registro ") + QString::number(fila) + QStringLiteral(" de ") +
           QString::number(total));
    QApplication::processEvents();
    // Rows written before the cancel stay in the database, and the return skips the reload of the
    // right-hand list.
    if (bCancelar) {
      estado(QString::number(procesados) + QStringLiteral(" registros procesados, ¡ proceso cancelado por el usuario !"));
      return;
    }
    // The tick is read after the events were pumped, so a change the user makes during the run
    // counts for rows not yet reached. Validity is tested as well because the tick-all box and a
    // cell click can also tick an invalid zone.
    if (!m.value(fila, sel).toBool() || !valida) continue;
    m.setValue(fila, status, QStringLiteral("Actualizando..."));
    if (EscribeDatos(fila)) {
      m.setValue(fila, status, QStringLiteral("Actualizado"));
      ++procesados;
    } else {
      m.setValue(fila, status, QStringLiteral("Error al procesar"));
    }
  }
  estado(QStringLiteral("Datos actualizados. ") + QString::number(procesados) + QStringLiteral(" registros Procesados"));
  OpenData();
  gcTerminal->fitColumnsToContents();
}

bool TfrmLeerAcceso::Existe(int clave) { return velora::employees::ExisteClave(ConexionPrincipal(), gemelo_.tabla, clave); }

// Stores one grid row, changing the record when its key exists and inserting it otherwise. Cells
// are fetched by column name in the order of tabla.columnas, so for group 4 the key is 4 and the
// values are its description and three zone keys.
bool TfrmLeerAcceso::EscribeDatos(int fila) {
  const GridModel& m = gcTerminal->model();
  const int clave = m.value(fila, gemelo_.tabla.clave).toInt();
  QVariantList valores;
  for (const QString& columna : gemelo_.tabla.columnas) valores << m.value(fila, columna);
  // A failed existence test falls to the insert, which the key refuses when
  // the row is there after all.
  return Existe(clave) ? velora::employees::ModificaFila(ConexionPrincipal(), gemelo_.tabla, clave, valores)
                       : velora::employees::InsertaFila(ConexionPrincipal(), gemelo_.tabla, clave, valores);
}

// Reloads the right-hand grid from the table. If the query fails it returns false before touching
// the grid, so the former contents remain.
bool TfrmLeerAcceso::OpenData() {
  velora::employees::Filas filas;
  if (!velora::employees::LeeCatalogo(ConexionPrincipal(), gemelo_.tabla, &filas)) return false;
  GridModel& m = gcBase->model();
  // Fields come from the query result and go in before the rows, whose values are matched to them
  // by position.
  m.setFields(filas.campos);
  std::vector<GridModel::Row> rows;
  rows.reserve(filas.filas.size());
  for (QVariantList& f : filas.filas) rows.push_back({std::move(f), {}, {}});
  m.setRows(std::move(rows));
  velora::employees::ColumnasDeAlias(*gcBase, filas);
  gcBase->fitColumnsToContents();
  if (m.count() > 0) gcBase->setFocusedRecord(0);
  return true;
}

void TfrmLeerAcceso::cbSelTerminalesClick() {
  QApplication::processEvents();
  GridModel& m = gcTerminal->model();
  const int sel = m.fieldIndex(kSel);
  for (int r = 0; r < m.count(); ++r) m.setValue(r, sel, cbSelTerminales->isChecked());
}

// Toggles the tick of the focused row; clicks on other columns are ignored. Mouse clicks and the
// Space key both come here, and a column of -1 is turned away by the range test.
void TfrmLeerAcceso::gcTerminalCellClick(int columna) {
  if (columna < 0 || size_t(columna) >= gcTerminal->columns().size() ||
      gcTerminal->columns().at(size_t(columna)).caption != kSel)
    return;
  GridModel& m = gcTerminal->model();
  int fila = gcTerminal->focusedRecord();
  // With no row focused the first one is used, and an empty list does nothing.
  if (fila < 0) fila = m.count() > 0 ? 0 : -1;
  if (fila < 0) return;
  const int sel = m.fieldIndex(kSel);
  m.setValue(fila, sel, !m.value(fila, sel).toBool());
}

bool TfrmLeerAcceso::eventFilter(QObject* watched, QEvent* event) {
  if (watched == gcTerminal->tableView() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    // Passes the tick column whatever cell has the focus, so Space toggles the row from anywhere
    // in it. Returning true keeps the table view from acting on the key as well.
    gcTerminalCellClick(gcTerminal->columnIndex(kSel));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmLeerAcceso::closeEvent(QCloseEvent* event) {
  if (RehusaCierre(event, {ocupada_})) return;
  QDialog::closeEvent(event);
}

void TfrmLeerAcceso::reject() {
  // Escape reaches QDialog::reject without passing through closeEvent, so the busy test is needed
  // here too; otherwise the dialog could be dismissed while a session or an update is still
  // running.
  if (ocupada_) return;
  QDialog::reject();
}
