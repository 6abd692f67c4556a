/*
 * Shows one employee's time card for one date: planned against registered times, the day's
 * incidence and the nearby punches. It also lets the user authorise overtime, set or remove the
 * incidence, adjust the day and print the card. The selected employee is the number held in
 * lblClaveEmpleado, read through clave(); empleado_ caches his data, lineas_ holds the day's lines
 * and actual_ is the index of the one shown. A change of employee or date runs TraePlan, which
 * reloads the lines and ends in SetData, and then OpenDataChecadas for the punches. Saving
 * overtime and adjusting the day reload the same way, so the labels follow the database.
 */
#include "attendance/TarjetaDeAsistencia.h"

#include <QBuffer>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSqlRecord>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "attendance/AjusteDia.h"
#include "attendance/AttendanceData.h"
#include "attendance/DayMinutes.h"
#include "attendance/EscrituraIncidencias.h"
#include "attendance/ReglasIncidencia.h"
#include "core/LoginState.h"
#include "core/MainVelora.h"
#include "employees/CatalogoDatos.h"
#include "employees/Controles.h"
#include "employees/Credencial.h"
#include "employees/EmpleadosDatos.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/ColorPanel.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Formato.h"
#include "platform/IntegerEdit.h"
#include "platform/grid/Grid.h"
#include "platform/report/DataSet.h"
#include "platform/report/PrintMenu.h"
#include "platform/report/Report.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

// A QPointer becomes null by itself when the window is deleted, which happens on close, so it has
// to be tested before use.
QPointer<TfrmTarjetaDeAsistencia> frmTarjetaDeAsistencia;

namespace {

using velora::attendance::FilaAsistenciaDia;
using velora::attendance::FilaPlanDia;
using velora::attendance::LineaTarjeta;
using velora::attendance::ResultadoEscritura;

// Passed to the selection dialogs to tell them which window opened them; kContexto below is the
// heading used for log entries.
const QString kOpcion = QStringLiteral("TarjetaDeAsistencia");
const QString kContexto = QStringLiteral("Tarjeta de Asistencia");

// The minimum width keeps a label from collapsing while it is empty. The parent widget owns it.
QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setMinimumWidth(50);
  return l;
}

// An invalid time gives empty text, so callers can pass a missing time without testing it first.
QString hhmm(const QTime& t) { return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString(); }
QString hhmm(const QDateTime& t) { return t.isValid() ? hhmm(t.time()) : QString(); }
// Minutes as a time of day (a negative value shows before midnight, 24 h or
// more its remainder).
QString minutos(int m) { return QTime(0, 0).addSecs(qint64(m) * 60).toString(QStringLiteral("HH:mm")); }
// The pattern belongs to velora::FormatDateTime, not to Qt, where a lower-case "m" means minutes;
// it cannot be moved to QDateTime::toString as it stands.
QString dia(const QDate& d) { return velora::FormatDateTime(QStringLiteral("dd/mmm/yyyy"), QDateTime(d, QTime(0, 0))); }

// Encodes the photo as PNG. A missing photo gives empty bytes, which ValoresTarjeta turns into a
// null FOTO.
QByteArray bytesDe(const QImage& foto) {
  if (foto.isNull()) return {};
  QByteArray b;
  QBuffer buffer(&b);
  buffer.open(QIODevice::WriteOnly);
  foto.save(&buffer, "PNG");
  return b;
}

}  // namespace

// Creates the widgets first, then the layouts, reports and connections, and calls Nuevo last,
// because Nuevo touches widgets from all over the window.
TfrmTarjetaDeAsistencia::TfrmTarjetaDeAsistencia(QWidget* parent) : QWidget(parent) {
  using velora::employees::Boton;
  // Closing the window destroys it together with its reports and cached rows; opening it again
  // starts from an empty card.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frmTarjetaDeAsistencia"));
  setWindowTitle(QStringLiteral("Tarjeta de Asistencia"));
  frmTarjetaDeAsistencia = this;

  edClaveEmpleado = new velora::ui::IntegerEdit(this);
  edClaveEmpleado->setObjectName(QStringLiteral("edClaveEmpleado"));
  edClaveEmpleado->setMaximumWidth(90);
  lblClaveEmpleado = etiqueta(this, "lblClaveEmpleado");
  lblNombre = etiqueta(this, "lblNombre");
  btnFiltrarEmpleado = Boton(this, "btnFiltrarEmpleado", QStringLiteral("Filtrar por Empleado"),
                             QStyle::SP_FileDialogContentsView);
  btnSeleccionarEmpleado = Boton(this, "btnSeleccionarEmpleado", QStringLiteral("Seleccionar Empleado"),
                                 QStyle::SP_ArrowDown);
  dtFecha = new velora::ui::DateEdit(this);
  dtFecha->setObjectName(QStringLiteral("dtFecha"));
  lblTipo = etiqueta(this, "lblTipo");
  btnSeleccionarIncidencia = Boton(this, "btnSeleccionarIncidencia", QStringLiteral("Seleccionar Incidencia"),
                                   QStyle::SP_ArrowDown);
  lblClaveIncidencia = etiqueta(this, "lblClaveIncidencia");
  lblDescripcionIncidencia = etiqueta(this, "lblDescripcionIncidencia");
  pnlDescripcionCorta = new velora::ui::ColorPanel(this);
  pnlDescripcionCorta->setObjectName(QStringLiteral("pnlDescripcionCorta"));
  pnlDescripcionCorta->setMinimumWidth(80);
  lblReferencia = etiqueta(this, "lblReferencia");
  lblRFC = etiqueta(this, "lblRFC");
  lblCURP = etiqueta(this, "lblCURP");
  lblClaveHorario = etiqueta(this, "lblClaveHorario");
  lblDescripcionHorario = etiqueta(this, "lblDescripcionHorario");
  btnReportes = Boton(this, "btnReportes", QStringLiteral("Reportes de Asistencia"), QStyle::SP_FileDialogDetailedView,
                      QStringLiteral("Reportes de Asistencia"));
  // A click opens the menu at once, so the button has no clicked handler; its entries come from
  // menu_ further down.
  btnReportes->setPopupMode(QToolButton::InstantPopup);
  btnSuprimirIncidencia = Boton(this, "btnSuprimirIncidencia", QStringLiteral("Suprimir Incidencia"),
                                QStyle::SP_TrashIcon, QStringLiteral("Suprimir Incidencia"));

  auto* barra = new velora::ui::TopBar(this);
  barra->addWidget(new QLabel(QStringLiteral("Clave: "), this));
  barra->addWidget(edClaveEmpleado);
  barra->addWidget(lblClaveEmpleado);
  barra->addWidget(lblNombre, 1);
  barra->addCommand(btnFiltrarEmpleado);
  barra->addCommand(btnSeleccionarEmpleado);
  barra->addCommand(btnReportes);
  barra->addCommand(btnSuprimirIncidencia);

  auto* datos = new QGridLayout;
  int f = 0;
  // Adds one grid row with the caption in column 0 and up to three widgets after it, then advances
  // f.
  const auto fila = [&](const QString& texto, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
    datos->addWidget(new QLabel(texto, this), f, 0);
    datos->addWidget(a, f, 1);
    if (b) datos->addWidget(b, f, 2);
    if (c) datos->addWidget(c, f, 3);
    ++f;
  };
  fila(QStringLiteral("Fecha: "), dtFecha);
  fila(QStringLiteral("Tipo día: "), lblTipo);
  fila(QStringLiteral("Incidencia A"), btnSeleccionarIncidencia, lblClaveIncidencia, lblDescripcionIncidencia);
  // The helper has already advanced f to 3, so f - 1 is row 2, the incidence row; the coloured
  // panel sits at its end in column 4.
  datos->addWidget(pnlDescripcionCorta, f - 1, 4);
  fila(QStringLiteral("Referencia: "), lblReferencia);
  fila(QStringLiteral("RFC: "), lblRFC);
  fila(QStringLiteral("CURP: "), lblCURP);
  fila(QStringLiteral("Horario: "), lblClaveHorario, lblDescripcionHorario);
  datos->setColumnStretch(3, 1);

  // Left: planned against registered.
  lblEntradaPlan = etiqueta(this, "lblEntradaPlan");
  lblEntrada = etiqueta(this, "lblEntrada");
  lblSalidaPlan = etiqueta(this, "lblSalidaPlan");
  lblSalida = etiqueta(this, "lblSalida");
  lblComidaInicioPlan = etiqueta(this, "lblComidaInicioPlan");
  lblComidaInicio = etiqueta(this, "lblComidaInicio");
  lblComidaFinPlan = etiqueta(this, "lblComidaFinPlan");
  lblComidaFin = etiqueta(this, "lblComidaFin");
  btnAjustar = Boton(this, "btnAjustar", QStringLiteral("Ajustar"), QStyle::SP_FileDialogDetailedView,
                     QStringLiteral("Ajustar"));
  lblTiempoLaborado = etiqueta(this, "lblTiempoLaborado");
  lblTiempoExtra = etiqueta(this, "lblTiempoExtra");
  teTiempoExtraAutorizado = new QTimeEdit(this);
  teTiempoExtraAutorizado->setObjectName(QStringLiteral("teTiempoExtraAutorizado"));
  teTiempoExtraAutorizado->setDisplayFormat(QStringLiteral("HH:mm"));
  btnAnterior = Boton(this, "btnAnterior", QStringLiteral("Anterior"), QStyle::SP_ArrowLeft);
  btnSiguiente = Boton(this, "btnSiguiente", QStringLiteral("Siguiente"), QStyle::SP_ArrowRight);
  btnGuardar = Boton(this, "btnGuardar", QStringLiteral("Guardar"), QStyle::SP_DialogSaveButton,
                     QStringLiteral("Guardar"));
  auto* izquierda = new QGridLayout;
  izquierda->addWidget(new QLabel(QStringLiteral("Checadas"), this), 0, 2);
  // Each entry pairs the planned label with the registered one, so both land on the same row in
  // columns 1 and 2.
  const std::pair<const char*, std::pair<QLabel*, QLabel*>> renglones[] = {
      {"Entrada: ", {lblEntradaPlan, lblEntrada}},
      {"Salida: ", {lblSalidaPlan, lblSalida}},
      {"Comida Inicio: ", {lblComidaInicioPlan, lblComidaInicio}},
      {"Comida Fin: ", {lblComidaFinPlan, lblComidaFin}}};
  // Row 0 holds the "Checadas" heading above the registered column. The loop uses rows 1 to 4 and
  // leaves r at 5 for the adjust button.
  int r = 1;
  for (const auto& [texto, par] : renglones) {
    izquierda->addWidget(new QLabel(QString::fromUtf8(texto), this), r, 0);
    izquierda->addWidget(par.first, r, 1);
    izquierda->addWidget(par.second, r, 2);
    ++r;
  }
  izquierda->addWidget(btnAjustar, r++, 0, 1, 3);
  izquierda->addWidget(new QLabel(QStringLiteral("Tiempo Laborado: "), this), r, 0);
  // The caption leaves r alone and the value advances it, so both share a row. Keep this pairing
  // when adding rows.
  izquierda->addWidget(lblTiempoLaborado, r++, 1);
  izquierda->addWidget(new QLabel(QStringLiteral("Tiempo Extra: "), this), r, 0);
  izquierda->addWidget(lblTiempoExtra, r++, 1);
  izquierda->addWidget(new QLabel(QStringLiteral("Tiempo Extra Autorizado: "), this), r, 0);
  izquierda->addWidget(teTiempoExtraAutorizado, r++, 1);
  auto* pasos = new QHBoxLayout;
  pasos->addWidget(btnAnterior);
  pasos->addWidget(btnSiguiente);
  pasos->addStretch(1);
  pasos->addWidget(btnGuardar);
  izquierda->addLayout(pasos, r++, 0, 1, 3);
  // Here r is one past the last row used; the stretch on that empty row takes the spare height and
  // keeps the fields together at the top.
  izquierda->setRowStretch(r, 1);

  cxGridChecadas = new velora::grid::Grid(this);
  cxGridChecadas->setObjectName(QStringLiteral("cxGridChecadas"));
  // The first two columns read the same field, Fecha, one shown as a date and the other as a time.
  cxGridChecadas->setColumns(
      {{QStringLiteral("Fecha "), QStringLiteral("Fecha"), true, 90, {}, QStringLiteral("cxEditRepositoryDate")},
       {QStringLiteral("Hora"), QStringLiteral("Fecha"), true, 70, {}, QStringLiteral("cxEditRepositoryTime")},
       {QStringLiteral("Tipo Checada"), QStringLiteral("DescripcionTipoChecada"), true, 120},
       {QStringLiteral("Status"), QStringLiteral("Status"), true, 70},
       {QStringLiteral("Núm. Checada"), QStringLiteral("NumChecada"), true, 90},
       {QStringLiteral("ID"), QStringLiteral("ID"), false, 40}});

  auto* cuerpo = new QHBoxLayout;
  cuerpo->addLayout(izquierda);
  cuerpo->addWidget(cxGridChecadas, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  layout->addLayout(datos);
  layout->addLayout(cuerpo, 1);

  // The two printed cards on the rows of the day.
  tienda_ = velora::employees::TiendaDeReportes();
  conFoto_ = std::make_unique<velora::report::Report>(QStringLiteral(":/reports/TarjetaDeAsistencia.vrl"));
  sinFoto_ = std::make_unique<velora::report::Report>(QStringLiteral(":/reports/TarjetaDeAsistenciaSinFoto.vrl"));
  // The menu receives a plain pointer, so tienda_ has to live as long as menu_ does.
  menu_ = new velora::report::PrintMenu(tienda_.get(), this);
  // Builds one menu entry. The report stays owned by the window; the entry only points at it.
  const auto layoutDe = [this](const char* caption, int key, velora::report::Report* r, bool foto) {
    velora::report::PrintMenu::Layout l;
    l.caption = QString::fromUtf8(caption);
    l.key = key;
    l.report = r;
    // The photo flag is captured by value because the callback runs long after this helper has
    // returned.
    l.prepare = [this, foto] { return preparaReporte(foto); };
    return l;
  };
  menu_->addLayout(layoutDe("Tarjeta de asistencia con foto", -27, conFoto_.get(), true));
  menu_->addLayout(layoutDe("Tarjeta de asistencia sin foto", -28, sinFoto_.get(), false));
  btnReportes->setMenu(menu_->menu());

  // checkPropio_ owns the rule checker and check_ is the pointer GuardarIncidencia uses, so the
  // rules can be replaced without touching the owned one.
  checkPropio_ = std::make_unique<velora::attendance::ReglasIncidencia>(ConexionPrincipal());
  check_ = checkPropio_.get();

  using velora::ui::atSlot;
  // The read can throw on a database error, and an exception must not escape into Qt's event loop,
  // so the slots that reach the database are wrapped in atSlot.
  connect(edClaveEmpleado, &QLineEdit::returnPressed, this, atSlot(this, [this] { TraeEmpleado(edClaveEmpleado->value()); }));
  connect(dtFecha, &velora::ui::DateEdit::dateChanged, this, atSlot(this, [this] {
            TraePlan();
            OpenDataChecadas();
          }));
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmFiltrarPorEmpleado"), {kOpcion, velora::ui::Via::Form, this});
  });
  connect(btnSeleccionarEmpleado, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarEmpleados"),
                                  {kOpcion, velora::ui::Via::Form, this, btnSeleccionarEmpleado});
  });
  connect(btnSeleccionarIncidencia, &QToolButton::clicked, this, [this] {
    velora::ui::openHandOffDialog(QStringLiteral("TfrmSeleccionarIncidencias"),
                                  {kOpcion, velora::ui::Via::Frame, this, btnSeleccionarIncidencia});
  });
  connect(btnGuardar, &QToolButton::clicked, this, atSlot(this, &TfrmTarjetaDeAsistencia::btnGuardarClick));
  connect(btnSuprimirIncidencia, &QToolButton::clicked, this,
          atSlot(this, &TfrmTarjetaDeAsistencia::btnSuprimirIncidenciaClick));
  connect(btnAjustar, &QToolButton::clicked, this, atSlot(this, &TfrmTarjetaDeAsistencia::btnAjustarClick));
  connect(btnAnterior, &QToolButton::clicked, this, [this] {
    // Stops at the first line. With no lines actual_ stays at -1 and SetData only clears the
    // labels.
    if (actual_ > 0) --actual_;
    SetData();
  });
  connect(btnSiguiente, &QToolButton::clicked, this, [this] {
    // The size is cast to int so the comparison with actual_ is signed. With two lines the index
    // goes from 0 to 1 and stays there.
    if (actual_ + 1 < int(lineas_.size())) ++actual_;
    SetData();
  });
  // The main window may not exist, so the pointer is tested before the call.
  if (frmMainVelora) frmMainVelora->ConnectDB();
  Nuevo();
}

TfrmTarjetaDeAsistencia::~TfrmTarjetaDeAsistencia() {
  // The reports point at the data set held in datos_. Detaching it here means the order in which
  // the members are destroyed does not matter.
  for (velora::report::Report* r : {conFoto_.get(), sinFoto_.get()}) r->clearDataSets();
}

velora::report::Report* TfrmTarjetaDeAsistencia::reporte(bool conFoto) const {
  return conFoto ? conFoto_.get() : sinFoto_.get();
}

// Reads the label, not the edit field: a number being typed selects nobody until TraeEmpleado has
// found it. Callers take 0 as "no employee selected".
int TfrmTarjetaDeAsistencia::clave() const { return velora::employees::EnteroDe(lblClaveEmpleado); }

// Puts the window back to no employee and today's date. Clearing lblClaveEmpleado is what ends the
// selection, since clave() reads it.
void TfrmTarjetaDeAsistencia::Nuevo() {
  for (QLabel* l : {lblClaveEmpleado, lblNombre, lblTipo, lblClaveIncidencia, lblDescripcionIncidencia, lblReferencia,
                    lblRFC, lblCURP, lblEntradaPlan, lblEntrada, lblSalidaPlan, lblSalida, lblComidaInicioPlan,
                    lblComidaInicio, lblComidaFinPlan, lblComidaFin, lblTiempoLaborado, lblTiempoExtra,
                    lblClaveHorario, lblDescripcionHorario})
    l->clear();
  pnlDescripcionCorta->clear();
  empleado_.reset();
  lineas_.clear();
  actual_ = -1;
  btnAnterior->hide();
  btnSiguiente->hide();
  cxGridChecadas->model().clear();
  // Comes after the labels are cleared: if the new date fires dateChanged, TraePlan and
  // OpenDataChecadas find clave() at 0 and return without a query.
  dtFecha->setDate(velora::now().date());
}

// Loads the employee before changing the window. An unknown key is reported and then resets the
// whole card, so the previous employee does not stay on screen beside the rejected number.
void TfrmTarjetaDeAsistencia::TraeEmpleado(int AClaveEmpleado) {
  const auto e = velora::attendance::LeeEmpleadoTarjeta(ConexionPrincipal(), AClaveEmpleado);
  if (!e) {
    velora::ui::showMessage(QStringLiteral("La clave de Empleado %1 no ha sido registrada").arg(AClaveEmpleado), this);
    Nuevo();
    return;
  }
  empleado_ = e;
  edClaveEmpleado->setValue(AClaveEmpleado);
  // Has to be set before TraePlan and OpenDataChecadas, which take the employee from this label.
  lblClaveEmpleado->setText(QString::number(AClaveEmpleado));
  lblNombre->setText(QLatin1Char(' ') + e->Nombre);
  lblReferencia->setText(e->Referencia);
  lblRFC->setText(e->RFC);
  lblCURP->setText(e->CURP);
  TraePlan();
  OpenDataChecadas();
}

// Reloads the day's lines for the selected employee and date and shows the first one. It does
// nothing without an employee.
void TfrmTarjetaDeAsistencia::TraePlan() {
  const int k = clave();
  if (k == 0) return;
  lblTipo->clear();
  lblClaveHorario->clear();
  lblDescripcionHorario->clear();
  // The cached employee is kept while its key matches the label; after TraeEmpleado this saves a
  // second query. If the employee can't be found, empleado_ stays empty and the day is treated as
  // one without a plan.
  if (!empleado_ || empleado_->ClaveEmpleado != k) empleado_ = velora::attendance::LeeEmpleadoTarjeta(ConexionPrincipal(), k);
  lineas_ = empleado_ ? velora::attendance::LeeDiaTarjeta(ConexionPrincipal(), k, empleado_->ClavePlan, dtFecha->date())
                      : std::vector<LineaTarjeta>{};
  // A day without plan rows also has its incidence labels emptied, without a query. The shift key
  // was cleared above, so btnAjustarClick then refuses with its "no shift" message.
  if (lineas_.empty()) {
    actual_ = -1;
    lblTipo->setText(QStringLiteral("Sin Plan de Asistencia"));
    for (QLabel* l : {lblEntradaPlan, lblEntrada, lblSalidaPlan, lblSalida, lblComidaInicioPlan, lblComidaInicio,
                      lblComidaFinPlan, lblComidaFin, lblTiempoLaborado, lblTiempoExtra, lblClaveIncidencia,
                      lblDescripcionIncidencia})
      l->clear();
    pnlDescripcionCorta->clear();
    teTiempoExtraAutorizado->setTime(QTime(0, 0));
    btnAnterior->hide();
    btnSiguiente->hide();
    return;
  }
  // Each reload starts again at the first line, including the one after a save. The two step
  // buttons appear only when there is another line to go to.
  actual_ = 0;
  btnAnterior->setVisible(lineas_.size() > 1);
  btnSiguiente->setVisible(lineas_.size() > 1);
  // Refers into lineas_, so it must not be kept past the next reload, which replaces the vector.
  const LineaTarjeta& l = lineas_.front();
  const int claveAsistencia = l.asistencia ? l.asistencia->ClaveHorario : -1;
  // A day row's shift counts only from 1 up; otherwise the plan's key is shown. A day row with
  // shift 0 on a plan row with shift 4 shows 4. The result may be -1, which btnAjustarClick
  // refuses.
  lblClaveHorario->setText(QString::number(claveAsistencia >= 1 ? claveAsistencia : (l.plan ? l.plan->ClaveHorario : -1)));
  const QString descripcion = l.asistencia && !l.asistencia->DescripcionHorario.isEmpty()
                                  ? l.asistencia->DescripcionHorario
                              : l.plan && !l.plan->DescripcionHorario.isEmpty() ? l.plan->DescripcionHorario
                                                                                 : QStringLiteral("Sin Plan de Asistencia");
  lblDescripcionHorario->setText(QLatin1Char(' ') + descripcion);
  // LeeIncidenciaA gives 0 when the day has no such incidence, and TraeIncidencia then just
  // empties its labels.
  TraeIncidencia(velora::attendance::LeeIncidenciaA(ConexionPrincipal(), k, dtFecha->date()));
  SetData();
}

// Shows the line at actual_ from memory, without a query, so stepping between lines is cheap. The
// time labels are cleared first because the branches below fill only those that apply.
void TfrmTarjetaDeAsistencia::SetData() {
  for (QLabel* l : {lblEntradaPlan, lblEntrada, lblSalidaPlan, lblSalida, lblComidaInicioPlan, lblComidaInicio,
                    lblComidaFinPlan, lblComidaFin, lblTiempoLaborado, lblTiempoExtra})
    l->clear();
  // Covers the empty card, where actual_ is -1, and keeps the index below within the vector.
  if (actual_ < 0 || actual_ >= int(lineas_.size())) return;
  const LineaTarjeta& l = lineas_[size_t(actual_)];
  const FilaAsistenciaDia* a = l.asistencia ? &*l.asistencia : nullptr;
  const FilaPlanDia* p = l.plan ? &*l.plan : nullptr;
  // The type stored in the day row wins over the plan's; -1 means neither is there and no branch
  // below fills the times.
  const int tipo = a ? a->Tipo : (p ? p->Tipo : -1);
  switch (tipo) {
    case 0: lblTipo->setText(QStringLiteral("Normal")); break;
    case 1: lblTipo->setText(QStringLiteral("Horario Abierto")); break;
    case 2: lblTipo->setText(QStringLiteral("Control de Asistencia")); break;
    case 3: lblTipo->setText(QStringLiteral("Descanso")); break;
    default: break;
  }
  if (tipo == 0) {
    // A day row without a shift key has no planned times to trust over the plan, so the plan's are
    // shown even when the slot is filled.
    const bool conHorario = a && a->ClaveHorario >= 1;
    // A filled slot shows the day row's planned time; an open one the plan's.
    // The day row's planned time where its slot is filled; the plan's otherwise.
    const auto planeada = [&](const QDateTime& fila, const QString& status, const QTime& plan) {
      // With a plan entry of 08:00 and a day row holding 08:30, status "S" shows 08:30 and any
      // other status shows 08:00.
      return conHorario && status == QLatin1String("S") ? hhmm(fila) : hhmm(plan);
    };
    // Without a day row the status is empty and the plan's time is used; without a plan row the
    // invalid time shows as blank.
    lblEntradaPlan->setText(planeada(a ? a->Entrada : QDateTime(), a ? a->StatusEntrada : QString(),
                                     p ? p->Entrada : QTime()));
    lblSalidaPlan->setText(planeada(a ? a->Salida : QDateTime(), a ? a->StatusSalida : QString(), p ? p->Salida : QTime()));
    lblComidaInicioPlan->setText(planeada(a ? a->EntradaComida : QDateTime(), a ? a->StatusEntradaComida : QString(),
                                          p ? p->EntradaComida : QTime()));
    lblComidaFinPlan->setText(planeada(a ? a->SalidaComida : QDateTime(), a ? a->StatusSalidaComida : QString(),
                                       p ? p->SalidaComida : QTime()));
    // A punch is shown only when its slot is marked "S"; otherwise its label stays blank from the
    // clearing above.
    if (a) {
      if (a->StatusEntrada == QLatin1String("S")) lblEntrada->setText(hhmm(a->RegistroEntrada));
      if (a->StatusSalida == QLatin1String("S")) lblSalida->setText(hhmm(a->RegistroSalida));
      if (a->StatusEntradaComida == QLatin1String("S")) lblComidaInicio->setText(hhmm(a->RegistroEntradaComida));
      if (a->StatusSalidaComida == QLatin1String("S")) lblComidaFin->setText(hhmm(a->RegistroSalidaComida));
    }
  } else if (tipo >= 1 && tipo <= 3 && a) {
    // Types 1 to 3 are not compared with planned times here, so the registered punch fills both
    // columns. The lunch labels stay blank.
    if (a->StatusEntrada == QLatin1String("S")) {
      lblEntradaPlan->setText(hhmm(a->RegistroEntrada));
      lblEntrada->setText(hhmm(a->RegistroEntrada));
    }
    if (a->StatusSalida == QLatin1String("S")) {
      lblSalidaPlan->setText(hhmm(a->RegistroSalida));
      lblSalida->setText(hhmm(a->RegistroSalida));
    }
  }
  // Without a day row the totals show 00:00. As an example, 485 worked minutes show as 08:05.
  lblTiempoLaborado->setText(minutos(a ? a->MinutosTrabajados : 0));
  lblTiempoExtra->setText(minutos(a ? a->TiempoExtra : 0));
  // The edit holds a time of day, so the minutes are added to midnight: 95 shows as 01:35.
  teTiempoExtraAutorizado->setTime(QTime(0, 0).addSecs(qint64(a ? a->TiempoExtraAutorizado : 0) * 60));
}

// Fills the grid with punches around the date, not just on it. For the 10th the limits are the 9th
// at 00:00 and the 12th at 00:00, so both ends of a shift that crosses midnight are in view.
void TfrmTarjetaDeAsistencia::OpenDataChecadas() {
  const int k = clave();
  if (k == 0) return;
  velora::employees::Filas filas;
  QString error;
  const QDate d = dtFecha->date();
  if (!velora::attendance::LeeChecadasEmpleado(ConexionPrincipal(), k, FechaSinZona(d.addDays(-1), {0, 0}),
                                               FechaSinZona(d.addDays(2), {0, 0}), &filas, &error)) {
    // A failed read is logged and shown, and the function leaves before touching the grid, which
    // keeps its earlier rows.
    RegistraError(kContexto, QStringLiteral("Error al leer la tabla"), error);
    velora::ui::showMessage(QStringLiteral("Consultar Registros|Error al leer la tabla|Error: |") + error, this);
    return;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  // The values are moved out of filas, so its rows must not be read after this loop; the field
  // names in campos are untouched.
  for (QVariantList& f : filas.filas) rows.push_back({std::move(f), {}, {}});
  // The rows are plain lists of values, and these names tell the grid columns which value to show.
  cxGridChecadas->model().setFields(filas.campos);
  cxGridChecadas->model().setRows(std::move(rows));
}

// Writes the authorised minutes of a single day row in its own transaction. A failure is logged
// here and returned as false; showing a message is left to the caller.
bool TfrmTarjetaDeAsistencia::UpdateTiempoExtra(int NumAsistencia, int TiempoExtra) {
  QString error;
  if (velora::employees::EscribeEnTransaccion(
          ConexionPrincipal(),
          {{QStringLiteral("Update Asistencia Set TiempoExtraAutorizado = :TiempoExtra Where NumAsistencia = "
                           ":NumAsistencia"),
            {{QStringLiteral(":TiempoExtra"), TiempoExtra}, {QStringLiteral(":NumAsistencia"), NumAsistencia}},
            true}},
          &error))
    return true;
  RegistraError(kContexto, QStringLiteral("Error actualizar el Tiempo Extra Autorizado"), error);
  return false;
}

// Saves the authorised overtime of the line on screen, limited to the overtime the day row holds.
// Without any overtime nothing is written and the field goes back to 00:00.
void TfrmTarjetaDeAsistencia::btnGuardarClick() {
  // The day's overtime in minutes as the row keeps it; a date without plan
  // rows has none.
  const bool hayLinea = actual_ >= 0 && actual_ < int(lineas_.size());
  // Points into lineas_ and is good only until TraePlan at the end replaces the vector.
  const LineaTarjeta* l = hayLinea ? &lineas_[size_t(actual_)] : nullptr;
  // Extra is 0 when there is no line or no day row, so once the next check has passed, l and its
  // day row are known to exist and can be used below.
  const int extra = l && l->asistencia ? l->asistencia->TiempoExtra : 0;
  if (extra <= 0) {
    teTiempoExtraAutorizado->setTime(QTime(0, 0));
    velora::ui::showMessage(QStringLiteral("El tiempo extra autorizado no es válido"), this);
    return;
  }
  const QTime t = teTiempoExtraAutorizado->time();
  int autorizado = t.hour() * 60 + t.minute();
  // Asking for more is cut down, not refused: with 95 minutes of overtime, an entry of 02:00 is
  // 120 minutes and becomes 95, shown as 01:35.
  if (autorizado > extra) {
    autorizado = extra;
    teTiempoExtraAutorizado->setTime(QTime(0, 0).addSecs(qint64(extra) * 60));
  }
  if (!UpdateTiempoExtra(l->asistencia->NumAsistencia, autorizado))
    velora::employees::MuestraError(
        this, QString::fromUtf8("Error al actualizar el Tiempo Extra Autorizado, consulte la bitácora"));
  // Runs after a failure too, so the field goes back to what the database holds.
  TraePlan();
}

// Writes an incidence into the given slot of the selected employee's date, subject to the rules of
// check_. It returns true only when the write went through and does not refresh the labels, so the
// caller has to do that.
bool TfrmTarjetaDeAsistencia::GuardarIncidencia(int AClaveIncidencia, const QString& Incidencia) {
  const int k = clave();
  if (k == 0) {
    velora::ui::showMessage(QStringLiteral("Seleccione un Empleado"), this);
    return false;
  }
  const QDate d = dtFecha->date();
  velora::attendance::ValoresIncidencia v;
  v.LoginAplico = LoginUsuario;
  v.PorCienFalta = velora::attendance::Fijo4::entero(100);
  // The old row goes and the limits are asked in one transaction: a refusal
  // leaves the day with what it held.
  const ResultadoEscritura r =
      velora::attendance::IncidenceSlotWriter(ConexionPrincipal(),
                                              QStringLiteral("Aplicar Incidencias en Tarjeta de Asistencia"))
          .apply(k, d, Incidencia, AClaveIncidencia, v,
                 [&](const QDateTime& fecha) { return check_->ReglasValidas(fecha, AClaveIncidencia, k); });
  // Shared ending of both messages below, naming the incidence, the employee and the date.
  const QString cola = QStringLiteral("%1 al Empleado: %2 con Fecha: %3").arg(AClaveIncidencia).arg(k).arg(dia(d));
  // A refusal by the rules is told apart from a failed write, so the user knows whether to choose
  // another incidence or look for a technical problem.
  if (r.estado == ResultadoEscritura::Rechazada) {
    velora::ui::showMessage(QStringLiteral("Error al añadir la Incidencia, regla no válida. Clave Incidencia: ") + cola,
                            this);
    return false;
  }
  if (r.estado == ResultadoEscritura::Error) {
    velora::ui::showMessage(QStringLiteral("Error al añadir la Incidencia : ") + cola, this);
    return false;
  }
  return true;
}

// Shows an incidence's key, texts and colours from the catalogue. The labels are emptied first, so
// key 0 or a key the catalogue lacks leaves them blank instead of keeping the previous incidence.
void TfrmTarjetaDeAsistencia::TraeIncidencia(int AClaveIncidencia) {
  lblClaveIncidencia->clear();
  lblDescripcionIncidencia->clear();
  pnlDescripcionCorta->clear();
  if (AClaveIncidencia == 0) return;
  const auto fila = velora::employees::PrimeraFila(
      ConexionPrincipal(),
      QStringLiteral("Select DescripcionIncidencia, DescripcionIncidenciaCorta, Red, Green, Blue, FontRed, FontGreen, "
                     "FontBlue From CatalogoIncidencias Where ClaveIncidencia = :Clave"),
      {{QStringLiteral(":Clave"), AClaveIncidencia}});
  if (!fila) return;
  const QString dos = QStringLiteral("  ");
  lblClaveIncidencia->setText(dos + QString::number(AClaveIncidencia));
  lblDescripcionIncidencia->setText(dos + fila->value(0).toString());
  pnlDescripcionCorta->setText(dos + fila->value(1).toString());
  // Keeps the low eight bits so each part lies in the 0 to 255 that QColor accepts: 300 becomes
  // 44, and a null column reads as 0.
  const auto c = [&](int i) { return fila->value(i).toInt() & 0xFF; };
  pnlDescripcionCorta->setColor(QColor(c(2), c(3), c(4)));
  pnlDescripcionCorta->setFontColor(QColor(c(5), c(6), c(7)));
}

void TfrmTarjetaDeAsistencia::btnSuprimirIncidenciaClick() {
  const int k = clave();
  if (k == 0) return;
  // A negative result means the removal failed. Any other result goes on to clear the labels.
  if (velora::attendance::IncidenceSlotWriter(ConexionPrincipal(), kContexto).removeSlot(k, dtFecha->date(),
                                                                                          QStringLiteral("A")) < 0)
    return;  // logged; the labels stay
  // Key 0 empties the labels without asking the database again.
  TraeIncidencia(0);
}

void TfrmTarjetaDeAsistencia::btnAjustarClick() {
  const int k = clave();
  if (k == 0) return velora::ui::showMessage(QStringLiteral("Seleccione un Empleado"), this);
  bool ok = false;
  // Takes the shift from the label TraePlan filled. An empty label fails the conversion and -1 is
  // caught by the range test, so the adjustment opens only with a real key.
  const int horario = lblClaveHorario->text().trimmed().toInt(&ok);
  if (!ok || horario <= 0) return velora::ui::showMessage(QStringLiteral("No hay horario definido"), this);
  AbreAjusteDia(k, lblNombre->text(), QDateTime(dtFecha->date(), QTime(0, 0)), horario, this);
  // Plan and punches are both read again whatever was done in the adjustment, since no result is
  // checked here.
  TraePlan();
  OpenDataChecadas();
}

// Runs when a print layout is chosen and builds its data from the lines in memory, so the print
// matches the loaded card. It returns false when there is no employee to print.
bool TfrmTarjetaDeAsistencia::preparaReporte(bool conFoto) {
  const int k = clave();
  if (k == 0) {
    velora::ui::showMessage(QStringLiteral("Seleccione un Empleado"), this);
    return false;
  }
  if (!empleado_) return false;
  // The photo is read only for the layout that prints it; the other passes empty bytes and FOTO
  // stays null.
  const QByteArray foto = conFoto ? bytesDe(velora::employees::LeeFoto(ConexionPrincipal(), k, kContexto)) : QByteArray();
  auto datos = std::make_unique<velora::report::MemoryDataSet>(QStringLiteral("frxDBDataset"),
                                                              velora::attendance::CamposTarjeta());
  // One printed row per line of the day, each repeating the employee's data and photo. A day
  // without lines gives an empty data set and still returns true.
  for (const LineaTarjeta& l : lineas_) {
    std::vector<velora::report::Value> fila;
    for (const QVariant& v : velora::attendance::ValoresTarjeta(*empleado_, l, foto))
      fila.push_back(velora::report::Value::fromVariant(v));
    datos->addRow(std::move(fila));
  }
  // Both reports let go of the old data set before the next line destroys it; the previous print
  // may have used the other layout, so clearing only the chosen one would leave a dangling
  // pointer.
  for (velora::report::Report* r : {conFoto_.get(), sinFoto_.get()}) r->clearDataSets();
  datos_ = std::move(datos);
  // The report keeps a plain pointer, so the data set stays in datos_ until the next print or the
  // window's end.
  reporte(conFoto)->addDataSet(datos_.get());
  return true;
}
