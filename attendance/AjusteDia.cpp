/*
 * Adjusts one employee's day of attendance in a modal dialog: another shift, punches added by
 * hand, stored punches switched on or off. AbreAjusteDia fills in the employee and the day first,
 * since loading the shift and the punches reads them. A change of shift removes the day's row,
 * writes a planned one and hands the punches around it to the punch engine again; a change of
 * status repeats that last step alone. These steps share lTipo and the planned times lEntrada to
 * lSalida, so the method that set them last decides which punches are read again.
 */
#include "attendance/AjusteDia.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "attendance/AttendanceData.h"
#include "attendance/DayMinutes.h"
#include "attendance/ScheduleData.h"
#include "attendance/ScheduleRules.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "platform/Bitacora.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/Textos.h"
#include "platform/grid/EditRepository.h"
#include "platform/grid/EditorDelegate.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

QPointer<TfrmAjusteDia> frmAjusteDia;

namespace {

namespace att = velora::attendance;
using velora::grid::GridColumn;

const QString kStatus = QStringLiteral("Status");
const QString kGuardado = QStringLiteral("StatusGuardado");  // the status as stored
const QString kActivo = QStringLiteral("Activo");
const QString kInactivo = QStringLiteral("Inactivo");

QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// A read-only display field. The spin box keeps values within 0 to maximo, so a minimum stay of
// 6000 minutes, 100 hours, would show as 99 in a field built with 99.
QSpinBox* numero(QWidget* parent, const char* name, int maximo) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setRange(0, maximo);
  e->setReadOnly(true);
  e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return e;
}

// The status list of a punch: the two texts, kept as text.
const velora::grid::EditorItem& listaStatus() {
  // Static because the grid's delegate is given its address: the list has to outlive each dialog
  // that uses it.
  static const velora::grid::EditorItem item = [] {
    velora::grid::EditorItem i;
    i.name = QStringLiteral("StatusChecada");
    i.kind = velora::grid::EditorItem::Kind::ComboList;
    i.items = {kActivo, kInactivo};
    return i;
  }();
  return item;
}

QString hm(const QDateTime& t) { return velora::FormatDateTime(QStringLiteral("hh:nn"), t); }

void registraLectura(const QString& error) {
  RegistraError(QStringLiteral("Horarios"), QStringLiteral("Error al leer la tabla Horarios"), error);
}

// The shift row of `clave`; empty when no shift has that key or the read
// failed (logged).
std::optional<att::FilaHorario> leeHorario(int clave) {
  // Exceptions stop here: the callers can run inside Qt slots, and Qt does not support letting one
  // escape through its event loop.
  try {
    return att::LeeHorario(ConexionPrincipal(), clave);
  } catch (const std::exception& e) {
    registraLectura(QString::fromStdString(e.what()));
    return std::nullopt;
  }
}

}  // namespace

// The three message sinks start on null because the label and memo they write to are created
// further down; they are bound once those exist.
TfrmAjusteDia::TfrmAjusteDia(QWidget* parent, PunchEngine& engine)
    : QDialog(parent), engine_(engine), mensajes_(nullptr), estadoTipo_(nullptr), estado_(nullptr) {
  setObjectName(QStringLiteral("frmAjusteDia"));
  setWindowTitle(QStringLiteral("Ajuste Horario"));
  frmAjusteDia = this;
  using velora::employees::Boton;

  // The side panel.
  btnCerrar = Boton(this, "btnCerrar", QStringLiteral("Aplicar Incidencia"), QStyle::SP_DialogCloseButton);
  btnCerrar->setIconSize(QSize(32, 32));
  auto* lado = new QVBoxLayout;
  lado->addWidget(btnCerrar);
  lado->addStretch(1);

  pcAjuste = new QTabWidget(this);
  pcAjuste->setObjectName(QStringLiteral("pcAjuste"));

  // Page "Cambio de Horario".
  auto* cambio = new QWidget(pcAjuste);
  cambio->setObjectName(QStringLiteral("tsCambioHorario"));
  btnBuscarHorario = Boton(cambio, "btnBuscarHorario", QStringLiteral("Buscar Horario"), QStyle::SP_ArrowDown);
  lblTipo = etiqueta(cambio, "lblTipo");
  lblClaveHorario = etiqueta(cambio, "lblClaveHorario");
  lblDescripcionHorario = etiqueta(cambio, "lblDescripcionHorario");
  lblDescripcionHorario->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  btnCambiarHorario = Boton(cambio, "btnCambiarHorario", QStringLiteral("Cambiar Horario"),
                            QStyle::SP_DialogApplyButton, QStringLiteral("Cambiar Horario"));
  lblSalidaAutomatica = new QLabel(QString::fromUtf8("Salida Automática"), cambio);
  lblSalidaAutomatica->setObjectName(QStringLiteral("lblSalidaAutomatica"));
  lblSalidaAutomatica->hide();
  auto* barra = new velora::ui::TopBar(cambio);
  barra->addWidget(new QLabel(QStringLiteral("Horario: "), cambio));
  barra->addCommand(btnBuscarHorario);
  barra->addWidget(lblTipo);
  barra->addWidget(lblClaveHorario);
  barra->addWidget(lblDescripcionHorario, 1);
  barra->addCommand(btnCambiarHorario);

  gbHorario = new QGroupBox(QStringLiteral("Horario"), cambio);
  gbHorario->setObjectName(QStringLiteral("gbHorario"));
  lblEntrada = etiqueta(gbHorario, "lblEntrada");
  lblSalida = etiqueta(gbHorario, "lblSalida");
  lblEntradaComida = etiqueta(gbHorario, "lblEntradaComida");
  lblSalidaComida = etiqueta(gbHorario, "lblSalidaComida");
  lblTolerancia = etiqueta(gbHorario, "lblTolerancia");
  lblTiempoLabor = etiqueta(gbHorario, "lblTiempoLabor");
  lblTiempoComida = etiqueta(gbHorario, "lblTiempoComida");
  auto* normal = new QFormLayout(gbHorario);
  normal->addRow(QStringLiteral(" Entrada"), lblEntrada);
  normal->addRow(QStringLiteral(" Salida"), lblSalida);
  normal->addRow(QStringLiteral(" Comida Inicio"), lblEntradaComida);
  normal->addRow(QStringLiteral(" Comida Fin"), lblSalidaComida);
  normal->addRow(QStringLiteral(" Tolerancia"), lblTolerancia);
  normal->addRow(QStringLiteral(" Tiempo de Labor"), lblTiempoLabor);
  normal->addRow(QStringLiteral(" Tiempo de Comida"), lblTiempoComida);
  const auto estancia = [](QGroupBox* caja, QSpinBox* horas, QSpinBox* minutos) {
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QString::fromUtf8("Estancia Mínima: "), caja));
    fila->addWidget(horas);
    fila->addWidget(new QLabel(QStringLiteral(":"), caja));
    fila->addWidget(minutos);
    fila->addStretch(1);
    return fila;
  };
  gbAbierto = new QGroupBox(QStringLiteral("Abierto"), cambio);
  gbAbierto->setObjectName(QStringLiteral("gbAbierto"));
  edEstanciaHoras = numero(gbAbierto, "edEstanciaHoras", 99);
  edEstanciaMinutos = numero(gbAbierto, "edEstanciaMinutos", 59);
  auto* abierto = new QVBoxLayout(gbAbierto);
  abierto->addLayout(estancia(gbAbierto, edEstanciaHoras, edEstanciaMinutos));
  abierto->addStretch(1);
  gbControlDeAsistencia = new QGroupBox(QStringLiteral("Control de Asistencia"), cambio);
  gbControlDeAsistencia->setObjectName(QStringLiteral("gbControlDeAsistencia"));
  edEstanciaHorasCA = numero(gbControlDeAsistencia, "edEstanciaHorasCA", 99);
  edEstanciaMinutosCA = numero(gbControlDeAsistencia, "edEstanciaMinutosCA", 59);
  lblRegistros = etiqueta(gbControlDeAsistencia, "lblRegistros");
  auto* control = new QVBoxLayout(gbControlDeAsistencia);
  control->addLayout(estancia(gbControlDeAsistencia, edEstanciaHorasCA, edEstanciaMinutosCA));
  control->addWidget(lblRegistros);
  control->addStretch(1);
  pnlTipos = new QStackedWidget(cambio);
  pnlTipos->setObjectName(QStringLiteral("pnlTipos"));
  // The order is fixed: TraeHorario uses the shift's Tipo as the page index, so a page moved or
  // inserted would show the wrong box.
  pnlTipos->addWidget(gbHorario);
  pnlTipos->addWidget(gbAbierto);
  pnlTipos->addWidget(gbControlDeAsistencia);
  pnlTipos->addWidget(new QWidget(pnlTipos));  // "Descanso" has no box
  pnlTipos->setCurrentIndex(3);
  auto* cambioLayout = new QVBoxLayout(cambio);
  cambioLayout->addWidget(barra);
  cambioLayout->addWidget(lblSalidaAutomatica);
  cambioLayout->addWidget(pnlTipos, 1);
  pcAjuste->addTab(cambio, QStringLiteral("Cambio de Horario"));

  // Page "Registro Manual".
  auto* registro = new QWidget(pcAjuste);
  registro->setObjectName(QStringLiteral("tsRegistroManual"));
  auto* empleado = new QGroupBox(QStringLiteral("Empleado"), registro);
  dtFecha = new velora::ui::DateEdit(empleado);
  dtFecha->setObjectName(QStringLiteral("dtFecha"));
  dtFecha->setFixedWidth(110);
  dtHora = new velora::ui::TimeEdit(empleado);
  dtHora->setObjectName(QStringLiteral("dtHora"));
  chkGenerar = new QCheckBox(QString::fromUtf8("Generar asistencia del día"), empleado);
  chkGenerar->setObjectName(QStringLiteral("chkGenerar"));
  btnAplicar = Boton(empleado, "btnAplicar", QStringLiteral("Generar Registro"), QStyle::SP_DialogApplyButton,
                     QStringLiteral("Generar Registro"));
  auto* empleadoLayout = new QHBoxLayout(empleado);
  empleadoLayout->addWidget(new QLabel(QStringLiteral("Fecha"), empleado));
  empleadoLayout->addWidget(dtFecha);
  empleadoLayout->addWidget(new QLabel(QStringLiteral("Hora"), empleado));
  empleadoLayout->addWidget(dtHora);
  empleadoLayout->addWidget(chkGenerar);
  empleadoLayout->addWidget(btnAplicar);
  empleadoLayout->addStretch(1);
  cxGrid = new velora::grid::Grid(registro);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  // OpenDataChecadas fills rows by position against this list: the read brings the first five
  // values and the stored status is appended as the sixth. A field added here has to be matched in
  // the order of the values read.
  cxGrid->model().setFields({QStringLiteral("Fecha"), QStringLiteral("DescripcionTipoChecada"),
                             QStringLiteral("NumChecada"), QStringLiteral("ID"), kStatus, kGuardado});
  cxGrid->model().setEditable(kStatus, true);
  {
    GridColumn f{QStringLiteral("Fecha "), QStringLiteral("Fecha")};
    f.editor = QStringLiteral("cxEditRepositoryDate");
    f.width = 90;
    GridColumn h{QStringLiteral("Hora"), QStringLiteral("Fecha")};
    h.editor = QStringLiteral("cxEditRepositoryTime");
    GridColumn t{QStringLiteral("Tipo Checada"), QStringLiteral("DescripcionTipoChecada")};
    t.width = 140;
    GridColumn s{QStringLiteral("Status"), kStatus};
    s.width = 90;
    GridColumn n{QString::fromUtf8("Núm. Checada"), QStringLiteral("NumChecada")};
    n.width = 90;
    GridColumn guardado{kGuardado, kGuardado};
    guardado.visible = false;
    cxGrid->setColumns({f, h, t, s, n, {QStringLiteral("ID"), QStringLiteral("ID")}, guardado});
  }
  cxGrid->setFieldDelegate(kStatus, new velora::grid::EditorDelegate(&listaStatus(), nullptr, cxGrid));
  auto* registroLayout = new QVBoxLayout(registro);
  registroLayout->addWidget(empleado);
  registroLayout->addWidget(cxGrid, 1);
  pcAjuste->addTab(registro, QStringLiteral("Registro Manual"));

  // Page "Mensajes".
  auto* paginaMensajes = new QWidget(pcAjuste);
  mmMensajes = new QPlainTextEdit(paginaMensajes);
  mmMensajes->setObjectName(QStringLiteral("mmMensajes"));
  mmMensajes->setReadOnly(true);
  lblStatus = etiqueta(paginaMensajes, "lblStatus");
  auto* mensajesLayout = new QVBoxLayout(paginaMensajes);
  mensajesLayout->addWidget(mmMensajes, 1);
  mensajesLayout->addWidget(lblStatus);
  pcAjuste->addTab(paginaMensajes, QStringLiteral("Mensajes"));

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(lado);
  layout->addWidget(pcAjuste, 1);
  resize(760, 460);

  mensajes_ = PlainTextEditMessages(mmMensajes);
  estadoTipo_ = LabelStatus(lblTipo);
  estado_ = LabelStatus(lblStatus);

  connect(btnCerrar, &QToolButton::clicked, this, &QDialog::close);
  connect(btnCambiarHorario, &QToolButton::clicked, this, &TfrmAjusteDia::btnCambiarHorarioClick);
  connect(btnAplicar, &QToolButton::clicked, this, &TfrmAjusteDia::btnAplicarClick);
  connect(btnBuscarHorario, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarHorarios"),
                                  {QStringLiteral("AjusteDia"), velora::ui::Via::Form, this, btnBuscarHorario});
  });
  connect(&cxGrid->model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& desde, const QModelIndex& hasta) {
            const int columna = cxGrid->model().fieldIndex(kStatus);
            // Skips rows being loaded and changes that do not touch the status column.
            // CambiaStatus also updates the hidden copy, one column further, and that signal falls
            // out here.
            if (cargando_ || columna < desde.column() || columna > hasta.column()) return;
            for (int r = desde.row(); r <= hasta.row(); ++r)
              CambiaStatus(r, cxGrid->model().value(r, columna).toString());
          });

  if (frmMainVelora) frmMainVelora->ConnectDB();
  pcAjuste->setCurrentIndex(0);
  mmMensajes->clear();
  lblStatus->clear();
  for (QLabel* l : {lblTipo, lblClaveHorario, lblDescripcionHorario}) l->clear();
  dtHora->setTime(QTime(0, 0));
}

TfrmAjusteDia::~TfrmAjusteDia() = default;

// Refreshes and returns the one shared context, so each call also redirects the references taken
// earlier. After InsertHorario, which asks for estado_, a caller that wants its messages elsewhere
// has to call this again.
TContextoChecada& TfrmAjusteDia::contexto(StatusSink* estado) {
  contexto_.Conexion = ConexionPrincipal();
  contexto_.Mensajes = &mensajes_;
  contexto_.Estado = estado;
  return contexto_;
}

// Takes the key from the label, so it is the shift on display, perhaps picked but not yet applied,
// and not the ClaveHorario the dialog was opened with. The callers treat 0 or less as no shift.
int TfrmAjusteDia::ClaveHorarioMostrada() const { return velora::employees::EnteroDe(lblClaveHorario); }

// Places the four clock times last read on the given day. The h fields must be set first, and the
// result replaces the planned times that Reprocesa relies on.
void TfrmAjusteDia::planea(const QDate& dia) {
  const att::DayTimes p = att::TimesOnDay(dia, hEntrada_, hSalida_, hEntradaComida_, hSalidaComida_);
  lEntrada = p.Entrada;
  lSalida = p.Salida;
  lEntradaComida = p.EntradaComida;
  lSalidaComida = p.SalidaComida;
}

void TfrmAjusteDia::TraeHorario(int AClaveHorario) {
  const std::optional<att::FilaHorario> fila = leeHorario(AClaveHorario);
  if (!fila) return;
  lTipo = fila->Tipo;
  lEntrada = lSalida = lEntradaComida = lSalidaComida = FechaSinZona(Fecha);
  lblTipo->setText(att::ShiftTypeText(fila->Tipo));
  // A Tipo outside the known range would be no valid page index, so it falls on the blank page 3.
  pnlTipos->setCurrentIndex(fila->Tipo >= HorarioNormal && fila->Tipo <= HorarioDescanso ? fila->Tipo : 3);
  lblClaveHorario->setText(QString::number(fila->ClaveHorario));
  lblDescripcionHorario->setText(QLatin1Char(' ') + fila->DescripcionHorario);
  hEntrada_ = fila->Entrada.time();
  hSalida_ = fila->Salida.time();
  hEntradaComida_ = fila->EntradaComida.time();
  hSalidaComida_ = fila->SalidaComida.time();
  if (fila->Tipo == HorarioNormal) {
    lblEntrada->setText(hm(fila->Entrada));
    lblSalida->setText(hm(fila->Salida));
    lblEntradaComida->setText(hm(fila->EntradaComida));
    lblSalidaComida->setText(hm(fila->SalidaComida));
    planea(Fecha.date());
    lblTiempoLabor->setText(QLatin1Char(' ') + MinutosAHoras(MinutosEntre(lEntrada, lSalida)));
    lblTiempoComida->setText(QLatin1Char(' ') + MinutosAHoras(MinutosEntre(lEntradaComida, lSalidaComida)));
    lblTolerancia->setText(QLatin1Char(' ') + MinutosAHoras(fila->Tolerancia));
  }
  lblSalidaAutomatica->setVisible(fila->Tipo == HorarioNormal && fila->SalidaAutomatica == 1);
  // Splits the minimum stay into hours and minutes: 510 gives 510 / 60 = 8 and 510 % 60 = 30. Both
  // boxes are filled whatever the type, as only the page in front is seen.
  for (QSpinBox* horas : {edEstanciaHoras, edEstanciaHorasCA}) horas->setValue(fila->EstanciaMinima / 60);
  for (QSpinBox* minutos : {edEstanciaMinutos, edEstanciaMinutosCA}) minutos->setValue(fila->EstanciaMinima % 60);
  lblRegistros->setText(fila->Registros == 1 ? QStringLiteral("Con un registro") : QStringLiteral("Con dos registros"));
}

// On failure it logs and returns false, and both callers then stop with an error message before
// they write a new row or file a punch.
bool TfrmAjusteDia::DeleteAsistencia() {
  QString error;
  if (att::SuprimeAsistenciaDelDia(ConexionPrincipal(), ClaveEmpleado, Fecha.date(), &error)) return true;
  RegistraError(QStringLiteral("Asistencia"), QStringLiteral("Error al actualizar el Horario en la DB"), error);
  return false;
}

// Writes the day's row for a shift before its punches are filed; Reprocesa or btnAplicarClick
// brings those afterwards. It returns false, with nothing written, when the shift cannot be read.
bool TfrmAjusteDia::InsertHorario(int AClaveHorario) {
  const std::optional<att::FilaHorario> fila = leeHorario(AClaveHorario);
  if (!fila) return false;
  lTipo = fila->Tipo;
  const TRecordTerminal origen = TRecordTerminal::AjusteDiaRegistrado();
  TContextoChecada& ctx = contexto(&estado_);
  if (fila->Tipo != HorarioNormal) {
    InsertaAsistenciaSinHorario(ctx, ClaveEmpleado, AClaveHorario, origen, fila->Tipo, FechaSinZona(Fecha));
  } else {
    hEntrada_ = fila->Entrada.time();
    hSalida_ = fila->Salida.time();
    hEntradaComida_ = fila->EntradaComida.time();
    hSalidaComida_ = fila->SalidaComida.time();
    planea(Fecha.date());
    THorario t;
    att::LlenaTHorario(*fila, t);
    // The shift row brings the rest; what is replaced is the owner and the four times, now full
    // moments on the adjusted day. A shift set in this dialog carries no plan or calendar key.
    t.ID = ClaveEmpleado;
    t.Entrada = lEntrada;
    t.Salida = lSalida;
    t.EntradaComida = lEntradaComida;
    t.SalidaComida = lSalidaComida;
    t.ClavePlan = 0;
    t.ClaveCalendario = 0;
    InsertaAsistencia(ctx, ClaveEmpleado, t, SlotNinguno, origen, FechaSinZona(Fecha));
  }
  MarcaDiaModificado(ctx, ClaveEmpleado, FechaSinZona(Fecha));
  return true;
}

// Takes a punch out of the slot it fills, so that it can be filed anew. True means it is free,
// either now or because it had no slot; false means the release failed and the caller has to leave
// the punch alone.
bool TfrmAjusteDia::ChecadaAplicada(int AID, int ATipoChecada, const QDateTime& AFecha) {
  if (ATipoChecada == SlotNinguno) return true;
  QString error;
  if (att::DesaplicaChecada(ConexionPrincipal(), AID, AFecha, &error)) return true;
  Bitacora(MarcaDeTiempo() + QStringLiteral("|Ajuste Día Reprocesos|Error al consultar la tabla Asistencia|Error: ") +
           error);
  mensajes_.append(QStringLiteral("Error actualizar la asistencia: ") + error);
  return false;
}

void TfrmAjusteDia::Reprocesa() {
  // For a normal shift the span runs a day past both planned ends: with 08:00 to 17:00 on the 20th
  // it goes from the 19th at 08:00 to the 21st at 17:00, which takes in early and late punches.
  // Other types have no planned times, so 24 hours from Fecha are taken.
  const QDateTime desde = lTipo == HorarioNormal ? lEntrada.addSecs(-24 * 3600) : FechaSinZona(Fecha);
  const QDateTime hasta = lTipo == HorarioNormal ? lSalida.addSecs(24 * 3600) : FechaSinZona(Fecha).addSecs(24 * 3600);
  std::vector<att::ChecadaGuardada> checadas;
  QString error;
  if (!att::LeeChecadasARegistrar(ConexionPrincipal(), ClaveEmpleado, desde, hasta, &checadas, &error)) {
    registraLectura(error);
    return;
  }
  const TRecordTerminal origen = TRecordTerminal::AjusteDiaRegistrado();
  for (const att::ChecadaGuardada& c : checadas) {
    // A punch still in its slot would be filed into a second one.
    if (!ChecadaAplicada(c.ID, c.TipoChecada, c.Fecha)) continue;
    // Status 0 is active. An inactive punch in the list has been freed above and is not filed
    // again, which is how switching it off takes it out of the day.
    if (c.Status == 0) engine_.registraChecada(contexto(&estado_), c.ID, origen, OrigenOtro, c.Fecha);
  }
}

void TfrmAjusteDia::btnCambiarHorarioClick() {
  const int clave = ClaveHorarioMostrada();
  if (clave <= 0) return;
  if (!DeleteAsistencia()) {
    velora::employees::MuestraError(this, QString::fromUtf8("Error al actualizar el Horario, consulte la bitácora"));
    return;
  }
  // The row has to be in place first: this call also sets lTipo and the planned times by which
  // Reprocesa selects the punches to file.
  InsertHorario(clave);
  Reprocesa();
  OpenDataChecadas();
}

// Works in two ways: with a normal shift and the box ticked it rebuilds the day and adds the four
// planned punches; in all other cases it adds the one punch typed, even when the box is ticked for
// another type of shift.
void TfrmAjusteDia::btnAplicarClick() {
  // Seconds are dropped, 08:15:42 becoming 08:15:00, so the duplicate test and the punch to be
  // stored both work on whole minutes.
  const QDateTime t = FechaSinZona(dtFecha->date(), QTime(dtHora->time().hour(), dtHora->time().minute()));
  const TRecordTerminal origen = TRecordTerminal::AjusteDiaCapturado();
  TContextoChecada& ctx = contexto(&estadoTipo_);
  if (lTipo == HorarioNormal && chkGenerar->isChecked()) {
    planea(t.date());
    if (const int clave = ClaveHorarioMostrada(); clave > 0) {
      if (!DeleteAsistencia()) {
        velora::employees::MuestraError(this,
                                        QString::fromUtf8("Error al actualizar el Horario, consulte la bitácora"));
        return;
      }
      // The day's row again, the planned times back on the day adjusted.
      InsertHorario(clave);
    }
    // In the order of the day: for example 08:00, meal from 13:00 to 14:00, exit at 17:00. A
    // moment already stored is reported and skipped while the rest go on, so pressing the button
    // again does not add the same punch twice.
    for (const QDateTime& m : {lEntrada, lEntradaComida, lSalidaComida, lSalida}) {
      if (engine_.existeChecada(contexto(&estadoTipo_), ClaveEmpleado, m))
        mensajes_.append(QStringLiteral("Registro o checada ya existe: ") +
                         velora::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), m));
      else
        engine_.registraChecada(contexto(&estadoTipo_), ClaveEmpleado, origen, OrigenOtro, m);
    }
    OpenDataChecadas();
    return;
  }
  if (engine_.existeChecada(ctx, ClaveEmpleado, t)) {
    velora::ui::showMessage(QStringLiteral("Ya existe un registro igual"), this);
    return;
  }
  engine_.registraChecada(ctx, ClaveEmpleado, origen, OrigenOtro, t);
  OpenDataChecadas();
}

// Reads the punches of the date in dtFecha, which the user may move, and not of Fecha, the day
// being adjusted. Returns false without an employee or when the read fails.
bool TfrmAjusteDia::OpenDataChecadas() {
  if (ClaveEmpleado == 0) return false;
  // Emptied before the read, so a failure leaves no punches of another day in view. The flag keeps
  // the model's signals from reaching CambiaStatus.
  cargando_ = true;
  cxGrid->model().clear();
  cargando_ = false;
  const QDate dia = dtFecha->date();
  velora::employees::Filas filas;
  QString error;
  if (!att::LeeChecadasEmpleado(ConexionPrincipal(), ClaveEmpleado, FechaSinZona(dia), FechaSinZona(dia.addDays(1)),
                                &filas, &error)) {
    RegistraError(QStringLiteral("Consultar Registros"), QStringLiteral("Error al leer la tabla"), error);
    mensajes_.append(QStringLiteral("Consultar Registros|Error al leer la tabla|Error: |") + error);
    cxGrid->refresh();
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  for (QVariantList& f : filas.filas) {
    // Position 4 is Status in the model's field list; the copy lands in position 5, where
    // CambiaStatus looks for the stored value.
    f.append(f.value(4));  // the stored status
    rows.push_back({std::move(f), {}, {}});
  }
  cargando_ = true;
  cxGrid->model().setRows(std::move(rows));
  cargando_ = false;
  cxGrid->refresh();
  return true;
}

bool TfrmAjusteDia::UpdateStatus(int ANumChecada, int AStatus) {
  QString error;
  if (att::ActualizaStatusChecada(ConexionPrincipal(), ANumChecada, AStatus, &error)) return true;
  RegistraError(QString::fromUtf8("Ajuste Día"), QStringLiteral("Error actualizar el Status de Checadas"), error);
  velora::employees::MuestraError(this, QStringLiteral("Error actualizar el Status: ") + error);
  return false;
}

// Answers an edit of one punch's status: checks it, stores it, files the day again and reloads the
// list. Each early return leaves the stored status untouched, and a refused text or a failed write
// also puts the old one back on screen.
void TfrmAjusteDia::CambiaStatus(int record, const QString& status) {
  velora::grid::GridModel& m = cxGrid->model();
  if (record < 0 || record >= m.count()) return;
  const QString guardado = m.value(record, kGuardado).toString();
  if (status == guardado) return;
  const auto pon = [&](const QString& texto) {
    // The flag is raised around the write because setting the value can raise dataChanged, which
    // would call CambiaStatus again.
    cargando_ = true;
    m.setValue(record, m.fieldIndex(kStatus), texto);
    cargando_ = false;
  };
  if (status != kActivo && status != kInactivo) {
    pon(guardado);
    return;
  }
  // The write is committed before the engine files the day again: it waits
  // for rows held by an open transaction.
  if (!UpdateStatus(m.value(record, QStringLiteral("NumChecada")).toInt(), status == kActivo ? 0 : 1)) {
    // The list shows what is stored, and the day is not filed again.
    pon(guardado);
    return;
  }
  // Keeps the hidden copy in step until the reload: with the old value there, switching straight
  // back would look like no change and be ignored.
  m.setValue(record, m.fieldIndex(kGuardado), status);
  Fecha = FechaSinZona(m.value(record, QStringLiteral("Fecha")).toDateTime());
  Reprocesa();
  // The list again once the edit that led here is over.
  QTimer::singleShot(0, this, [this] { OpenDataChecadas(); });
}

int AbreAjusteDia(int claveEmpleado, const QString& nombre, const QDateTime& fecha, int claveHorario,
                  QWidget* centreOn, PunchEngine& engine) {
  std::unique_ptr<TfrmAjusteDia> w(new TfrmAjusteDia(nullptr, engine));
  w->ClaveEmpleado = claveEmpleado;
  w->Fecha = FechaSinZona(fecha);
  {
    // Silences the date field while the day is set; the list is loaded once further down, after
    // the shift.
    const QSignalBlocker quieto(w->dtFecha);
    w->dtFecha->setDate(fecha.date());
  }
  w->ClaveHorario = claveHorario;
  // The number goes in first and the two texts together, so that a name containing %3 is not taken
  // for a placeholder.
  w->setWindowTitle(w->windowTitle() + QStringLiteral("  Empleado: %1 | %2 | Fecha: %3")
                                           .arg(claveEmpleado)
                                           .arg(nombre, fecha.date().toString(QStringLiteral("dd/MM/yyyy"))));
  w->TraeHorario(claveHorario);
  w->OpenDataChecadas();
  TfrmAjusteDia* ventana = w.get();
  QObject::connect(w->dtFecha, &velora::ui::DateEdit::dateChanged, ventana, [ventana] { ventana->OpenDataChecadas(); });
  if (centreOn) velora::ui::centreOver(*w, *centreOn);
  return velora::ui::execDialog(*w);
}
