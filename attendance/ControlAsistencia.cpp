/*
 * Loads the attendance lines of a date range and filter into a grid and lets the user act on them.
 * OpenDataRegistros does the reading and completes each line with derived fields; the filter
 * buttons change its inputs and then call Refresca. Cell buttons open the punches, the day's
 * adjustment or an incidence for the clicked line. An edit of the authorised overtime arrives
 * through the model's dataChanged signal and is limited, stored and, on failure, undone by
 * TiempoExtraEditado. The flag cargando_ marks the window's own writes to the model so that they
 * are not taken for such edits.
 */
#include "attendance/ControlAsistencia.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "attendance/AjusteDia.h"
#include "attendance/AplicaIncidencia.h"
#include "attendance/AttendanceData.h"
#include "attendance/ChecadasPorEmpleado.h"
#include "attendance/DayMinutes.h"
#include "attendance/FiltrosDeVentana.h"
#include "attendance/ReviewStatus.h"
#include "attendance/ScheduleRules.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Clock.h"
#include "platform/DialogRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Textos.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TopBar.h"

QPointer<TfraControlAsistencia> fraControlAsistencia;

namespace {

namespace att = velora::attendance;
using velora::grid::GridColumn;
using velora::ui::Via;

const QString kOpcion = QStringLiteral("ControlAsistencia");
const QString kTitulo = QStringLiteral("Velora Control de Asistencia");
// Fields the window adds to the lines it reads.
const QString kStatus = QStringLiteral("Status");
const QString kTipo = QStringLiteral("Tipo");
const QString kHorasTrabajadas = QStringLiteral("HorasTrabajadas");
const QString kReg = QStringLiteral("Reg");
const QString kAjuste = QStringLiteral("Ajuste");
const QString kTEAGuardado = QStringLiteral("TiempoExtraAutorizadoGuardado");
const QString kTEA = QStringLiteral("TiempoExtraAutorizado");

// The added fields come after those of CamposRevision, in the very order in which
// OpenDataRegistros appends their values. A new one needs its place here, its append there and a
// higher kAgregados. TiempoExtraAutorizado is absent because CamposRevision already has it.
QStringList campos() { return att::CamposRevision() + QStringList{kStatus, kTipo, kHorasTrabajadas, kReg, kAjuste, kTEAGuardado}; }
// The values the window adds to each line it reads.
constexpr int kAgregados = 6;

// "hh:mm" of the worked minutes; nothing without a day row.
QVariant horasTrabajadas(const QVariant& minutos) {
  if (minutos.isNull()) return QString();
  const int m = minutos.toInt();
  // The upper limit keeps the hours at two digits: 485 minutes give 8 and 5, so "08:05", and 5999
  // give "99:59".
  if (m >= 0 && m < 100 * 60) {  // the usual day: five characters, no number texts
    const int h = m / 60, r = m % 60;
    const QChar t[5] = {QChar(u'0' + h / 10), QChar(u'0' + h % 10), QChar(u':'), QChar(u'0' + r / 10),
                        QChar(u'0' + r % 10)};
    return QString(t, 5);
  }
  // From 6000 minutes on the hours need more than two digits, as in "100:00".
  return RellenaIzquierda(QString::number(m / 60), 2, QLatin1Char('0')) + QLatin1Char(':') +
         RellenaIzquierda(QString::number(m % 60), 2, QLatin1Char('0'));
}

// The columns in their order: caption, field, cell editor.
std::vector<GridColumn> columnas() {
  std::vector<GridColumn> c;
  // The returned pointer goes into the vector and holds only until the next column is added, which
  // may move the elements. Use it at once, as incidencia does.
  const auto col = [&](const char* caption, const QString& campo, const char* editor = "", int ancho = 70) {
    GridColumn k{QString::fromUtf8(caption), campo};
    k.editor = QString::fromLatin1(editor);
    k.width = ancho;
    c.push_back(k);
    return &c.back();
  };
  const auto hora = [&](const char* caption, const char* campo) {
    col(caption, QString::fromLatin1(campo), "cxEditRepositoryTime", 60);
  };
  const auto incidencia = [&](const char* caption, const char* slot) {
    GridColumn* k =
        col(caption, QStringLiteral("DescripcionIncidenciaCorta") + QLatin1String(slot), "cxEditRepositoryButton", 90);
    // Only the shown text is trimmed and put in capitals; the model keeps the value as read, and
    // IncidenciaClick works from that.
    k->displayText = [](const QVariant& v) { return v.toString().trimmed().toUpper(); };
  };
  col("Calendario", QStringLiteral("Fecha"), "cxEditRepositoryDate", 85);
  col("Día", QStringLiteral("Fecha"), "cxEditRepositoryDateDay", 45);
  col("Tipo ", kTipo, "", 90);
  col("Status", kStatus, "", 110);
  col("Clave Empleado", QStringLiteral("ClaveEmpleado"));
  col("Nombre", QStringLiteral("Nombre"), "", 200);
  col("Reg", kReg, "cxEditRepositoryButton", 40);
  col("Ajuste", kAjuste, "cxEditRepositoryButton", 50);
  incidencia("Incidencia A", "A");
  hora("Entrada", "RegistroEntrada");
  hora("Salida", "RegistroSalida");
  col("Tiempo Trabajado", kHorasTrabajadas, "", 70);
  hora("Retardo", "Retardo");
  hora("Tolerancia", "Tolerancia");
  hora("Tiempo Extra", "TiempoExtra");
  col("Tiempo Extra Autorizado", kTEA, "cxEditRepositoryTime", 80);
  hora("Comida Inicio", "RegistroEntradaComida");
  hora("Comida Fin", "RegistroSalidaComida");
  hora("Tiempo de Comida", "MinutosDeComida");
  incidencia("Incidencia B", "B");
  incidencia("Incidencia C", "C");
  for (const char* s : {"A", "B", "C"})
    col(QStringLiteral("Obs %1").arg(QLatin1String(s)).toUtf8().constData(),
        QStringLiteral("Observaciones") + QLatin1String(s), "", 120);
  col("Clave Horario", QStringLiteral("ClaveHorario"));
  col("Descripción Horario", QStringLiteral("DescripcionHorario"), "", 150);
  hora("Horario Entrada", "Entrada");
  hora("Horario Salida", "Salida");
  hora("Horario Entrada Comida", "EntradaComida");
  hora("Horario Salida Comida", "SalidaComida");
  col("Clave Departamento", QStringLiteral("ClaveDepartamento"));
  col("Descripción Departamento", QStringLiteral("DescripcionDepartamento"), "", 150);
  col("Clave Puesto", QStringLiteral("ClavePuesto"));
  col("Descripción Puesto", QStringLiteral("DescripcionPuesto"), "", 150);
  col("Clave Sucursal", QStringLiteral("ClaveSucursal"));
  col("Descripción Sucursal", QStringLiteral("DescripcionSucursal"), "", 150);
  col("Clave Centro de Costo", QStringLiteral("ClaveCentroDeCosto"));
  col("Descripción Centro de Costo", QStringLiteral("DescripcionCentroDeCosto"), "", 150);
  col("Clave Plan", QStringLiteral("ClavePlan"));
  col("Descripción Plan", QStringLiteral("DescripcionPlan"), "", 150);
  hora("Plan Entrada", "PlanEntrada");
  hora("Plan Salida", "PlanSalida");
  hora("Plan Entrada Comida", "PlanEntradaComida");
  hora("Plan Salida Comida", "PlanSalidaComida");
  // These repeat the short description fields of the button columns, here without a button. Both
  // columns read the same model field, so a value set by PonIncidenciaEnLinea reaches both.
  for (const char* s : {"A", "B", "C"}) {
    const QString slot = QLatin1String(s);
    c.push_back({QStringLiteral("Clave Incidencia ") + slot, QStringLiteral("ClaveIncidencia") + slot});
    c.push_back({QString::fromUtf8("Descripción Corta ") + slot, QStringLiteral("DescripcionIncidenciaCorta") + slot});
    c.back().width = 90;
    c.push_back({QString::fromUtf8("Descripción ") + slot, QStringLiteral("DescripcionIncidencia") + slot});
    c.back().width = 150;
  }
  for (const char* s : {"SE", "SA", "SEC", "SSC"}) col(s, QString::fromLatin1(s), "", 35);
  for (const char* s : {"A", "B", "C"})
    col(QStringLiteral("I. Tipo %1").arg(QLatin1String(s)).toUtf8().constData(),
        QStringLiteral("I%1Tipo").arg(QLatin1String(s)), "", 55);
  col("Núm. Asistencia", QStringLiteral("NumAsistencia"));
  // Hidden column with the authorised overtime as last stored. TiempoExtraEditado compares an edit
  // with it and goes back to it when the update fails.
  GridColumn guardado{kTEAGuardado, kTEAGuardado};
  guardado.visible = false;
  c.push_back(guardado);
  return c;
}

}  // namespace

TfraControlAsistencia::TfraControlAsistencia(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraControlAsistencia"));
  setWindowTitle(QStringLiteral("Control de Asistencia"));
  // Closing destroys the window, and the QPointer fraControlAsistencia then turns null by itself,
  // so other code has to test it before use.
  setAttribute(Qt::WA_DeleteOnClose);
  fraControlAsistencia = this;
  using velora::employees::Boton;

  btnRefrescar = Boton(this, "btnRefrescar", QStringLiteral("Refrescar"), QStyle::SP_BrowserReload);
  btnFiltrarEmpleado = Boton(this, "btnFiltrarEmpleado", QStringLiteral("Filtrar por Empleado"),
                             QStyle::SP_FileDialogContentsView);
  btnFiltrarUbicacion =
      Boton(this, "btnFiltrarUbicacion", QString::fromUtf8("Filtrar por ubicación"), QStyle::SP_FileDialogListView);
  btnFiltrarPeriodo = Boton(this, "btnFiltrarPeriodo", QStringLiteral("Filtrar por periodo"), QStyle::SP_FileDialogDetailedView);
  lblPeriodo = new QLabel(this);
  lblPeriodo->setObjectName(QStringLiteral("lblPeriodo"));
  lblPeriodo->setMinimumWidth(150);
  cbTipoPeriodo = velora::employees::Lista(this, "cbTipoPeriodo", velora::employees::ItemsTipoNomina());
  dtFechaINI = new velora::ui::DateEdit(this);
  dtFechaINI->setObjectName(QStringLiteral("dtFechaINI"));
  dtFechaFIN = new velora::ui::DateEdit(this);
  dtFechaFIN->setObjectName(QStringLiteral("dtFechaFIN"));
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN}) d->setFixedWidth(110);
  barra = new velora::ui::TopBar(this);
  barra->addCommand(btnRefrescar);
  barra->addCommand(btnFiltrarEmpleado);
  barra->addCommand(btnFiltrarUbicacion);
  barra->addCommand(btnFiltrarPeriodo);
  barra->addWidget(lblPeriodo);
  barra->addWidget(cbTipoPeriodo);
  barra->addWidget(new QLabel(QStringLiteral("Del  "), this));
  barra->addWidget(dtFechaINI);
  barra->addWidget(new QLabel(QStringLiteral("al "), this));
  barra->addWidget(dtFechaFIN);

  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->model().setFields(campos());
  // Edits of this field come back through the dataChanged handler connected below.
  cxGrid->model().setEditable(kTEA, true);
  cxGrid->setColumns(columnas());
  cxGrid->setUserSortAndFilter(true);

  btnExcel = Boton(this, "btnExcel", QStringLiteral("Exporta Excel"), QStyle::SP_FileDialogDetailedView,
                   QStringLiteral("Excel"));
  btnXML = Boton(this, "btnXML", QStringLiteral("Exporta XLM"), QStyle::SP_FileDialogContentsView, QStringLiteral("XML"));
  btnTXT = Boton(this, "btnTXT", QStringLiteral("Exporta TXT"), QStyle::SP_FileIcon, QStringLiteral("TXT"));
  btnHTML = Boton(this, "btnHTML", QStringLiteral("Exporta HTML"), QStyle::SP_DirLinkIcon, QStringLiteral("HTML"));
  auto* abajo = new QHBoxLayout;
  for (QToolButton* b : {btnExcel, btnXML, btnTXT, btnHTML}) abajo->addWidget(b);
  abajo->addStretch(1);

  actRefrescar = new QAction(QStringLiteral("Refrescar"), this);
  actRefrescar->setObjectName(QStringLiteral("actRefrescar"));
  actRefrescar->setShortcut(QKeySequence::Refresh);
  // The refresh key acts only while the focus is in this window or one of its children, so it does
  // not clash with the same key in another open window.
  actRefrescar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(actRefrescar);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(barra);
  // The notice sits above the grid; OpenDataRegistros and PonPeriodo bring it up to date from
  // NumPeriodo.
  lblSinPeriodo = att::CreaAvisoSinPeriodo(this);
  layout->addWidget(lblSinPeriodo);
  layout->addWidget(cxGrid, 1);
  layout->addLayout(abajo);

  connect(btnRefrescar, &QToolButton::clicked, this, &TfraControlAsistencia::Refresca);
  connect(actRefrescar, &QAction::triggered, this, &TfraControlAsistencia::Refresca);
  connect(btnFiltrarEmpleado, &QToolButton::clicked, this, &TfraControlAsistencia::btnFiltrarEmpleadoClick);
  connect(btnFiltrarUbicacion, &QToolButton::clicked, this, &TfraControlAsistencia::btnFiltrarUbicacionClick);
  connect(btnFiltrarPeriodo, &QToolButton::clicked, this, &TfraControlAsistencia::btnFiltrarPeriodoClick);
  connect(btnExcel, &QToolButton::clicked, this, [this] { ExportaExcel(*cxGrid, kTitulo); });
  connect(btnXML, &QToolButton::clicked, this, [this] { ExportaXML(*cxGrid, kTitulo); });
  connect(btnTXT, &QToolButton::clicked, this, [this] { ExportaTXT(*cxGrid, kTitulo); });
  connect(btnHTML, &QToolButton::clicked, this, [this] { ExportaHTML(*cxGrid, kTitulo); });
  // Dates changed by hand need no longer match the period named in the label, so the label is
  // emptied. Dates set by code empty it too: set them first and the label last.
  for (velora::ui::DateEdit* d : {dtFechaINI, dtFechaFIN})
    connect(d, &velora::ui::DateEdit::dateChanged, lblPeriodo, &QLabel::clear);
  // The button is told by the column's field and not by its position, so columnas can be reordered
  // freely. For an incidence the last letter of the field is the slot:
  // "DescripcionIncidenciaCortaB" gives "B".
  connect(cxGrid, &velora::grid::Grid::editorButtonClicked, this, [this](int record, int column) {
    const QString campo = cxGrid->columns()[size_t(column)].field;
    if (campo == kReg) RegClick(record);
    else if (campo == kAjuste) AjusteClick(record);
    else if (campo.startsWith(QLatin1String("DescripcionIncidenciaCorta"))) IncidenciaClick(record, campo.right(1));
  });
  connect(&cxGrid->model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& desde, const QModelIndex& hasta) {
            // One signal can cover a block of rows and columns, so the overtime column has to lie
            // within the block, and then each of its rows is handled. Changes made while cargando_
            // is set come from the window itself.
            const int columna = cxGrid->model().fieldIndex(kTEA);
            if (cargando_ || columna < desde.column() || columna > hasta.column()) return;
            for (int r = desde.row(); r <= hasta.row(); ++r)
              TiempoExtraEditado(r, cxGrid->model().value(r, columna).toInt());
          });

  // Opening.
  const QDate hoy = velora::now().date();
  // Today is the fallback range; it stays when there is no connection or TraePeriodo finds no
  // period.
  dtFechaINI->setDate(hoy);
  dtFechaFIN->setDate(hoy);
  filtro = {};
  if (!frmMainVelora || !frmMainVelora->ConnectDB()) return;
  // The order matters: the period supplies the dates and the NumPeriodo that the load looks at,
  // and the label comes last because setting the dates clears it.
  TraePeriodo();
  OpenDataRegistros(dtFechaINI->date(), dtFechaFIN->date());
  lblPeriodo->setText(QString::fromUtf8("Período: %1 %2").arg(NumPeriodo).arg(cbTipoPeriodo->currentText()));
}

TfraControlAsistencia::~TfraControlAsistencia() = default;

void TfraControlAsistencia::TraePeriodo() {
  std::optional<att::PeriodoEncontrado> p;
  QString error;
  // A failed read sets NumPeriodo to 0 and leaves the dates alone. When the read works but finds
  // no period, NumPeriodo keeps its value as well.
  if (!att::LeePeriodoDelDia(ConexionPrincipal(), 0, velora::now().date(), &p, &error)) {
    RegistraError(QStringLiteral("Control de Asistencia"), QStringLiteral("Error al leer la tabla Periodos"), error);
    NumPeriodo = 0;
    return;
  }
  if (!p) return;
  NumPeriodo = p->NumPeriodo;
  dtFechaINI->setDate(p->FechaINI);
  dtFechaFIN->setDate(p->FechaFIN);
}

bool TfraControlAsistencia::OpenDataRegistros(const QDate& AFechaINI, const QDate& AFechaFIN) {
  // When this returns true nothing is read and the lines already in the grid stay. That is not a
  // failure, hence the true.
  if (att::MuestraAvisoSinPeriodo(lblSinPeriodo, NumPeriodo)) return true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard gives the cursor back on every way out, the early returns and an exception included.
  // Override cursors are stacked, so each set needs its restore.
  const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  velora::grid::GridModel& model = cxGrid->model();
  // The focused line is remembered counting from 1, before the model is cleared. No focus, a
  // negative record, counts as the first line.
  xRecNo = model.count() > 0 ? std::max(cxGrid->focusedRecord(), 0) + 1 : 1;
  cargando_ = true;
  // Lowers the flag on every return; if it stayed up, later overtime edits would be ignored.
  const auto fin = qScopeGuard([this] { cargando_ = false; });
  model.clear();
  const QStringList& c = att::CamposRevision();
  // The positions are looked up once, ahead of the loop over the lines. A name that CamposRevision
  // lacks gives -1, which is no valid index for f.at, so these names must match that list.
  const auto i = [&c](const char* campo) { return int(c.indexOf(QLatin1String(campo))); };
  const int fecha = i("Fecha"), conPlan = i("ConPlan"), festivo = i("Festivo"), se = i("SE"), sa = i("SA");
  const int tipoDia = i("TipoDia"), registros = i("Registros"), ia = i("IATipo"), ib = i("IBTipo"), ic = i("ICTipo");
  const int claveA = i("ClaveIncidenciaA"), trabajados = i("MinutosTrabajados"), tea = i("TiempoExtraAutorizado");
  const QDate hoy = velora::now().date();
  const QString vacio;
  std::vector<velora::grid::GridModel::Row> rows;
  QString error;
  // Each line is completed as it is read: its status and type, its worked
  // time as text, the two buttons and the stored authorised overtime.
  const bool ok = att::LeeRevision(
      ConexionPrincipal(), AFechaINI, AFechaFIN, filtro,
      [&](QVariantList&& f) {
        // Gathers what EstadoDeLinea needs to work out status and type. A null number or flag
        // reads as 0 here, so a null ConPlan or Festivo counts as not set.
        att::LineaRevision l;
        l.Fecha = f.at(fecha).toDate();
        l.Hoy = hoy;
        l.conPlan = f.at(conPlan).toInt() == 1;
        l.festivo = f.at(festivo).toInt() == 1;
        l.SE = f.at(se).toString();
        l.SA = f.at(sa).toString();
        l.tipoDia = f.at(tipoDia).toInt();
        l.registros = f.at(registros).toInt();
        l.IATipo = f.at(ia).toInt();
        l.IBTipo = f.at(ib).toInt();
        l.ICTipo = f.at(ic).toInt();
        l.ClaveIncidenciaA = f.at(claveA).toInt();
        const att::EstadoLinea e = att::EstadoDeLinea(l);
        // Taken as a copy before the appends, since they may reallocate the list and leave a
        // reference dangling.
        const QVariant autorizado = f.at(tea);
        f.append(e.Status);
        f.append(e.Tipo);
        f.append(horasTrabajadas(f.at(trabajados)));
        // Reg and Ajuste carry no value of their own; the empty texts only hold their places so
        // that the next value falls under its field.
        f.append(vacio);
        f.append(vacio);
        f.append(autorizado);
        rows.push_back({std::move(f), {}, {}});
      },
      kAgregados, &error);
  // The grid was cleared before the read, so after a failure it stays empty; lines read up to then
  // are dropped with rows.
  if (!ok) {
    RegistraError(QStringLiteral("Consultar Registros"), QStringLiteral("Error al leer la tabla"), error);
    return false;
  }
  if (rows.empty()) return true;
  model.setRows(std::move(rows));
  // Returns to the former position, or to the last line of a shorter list: with xRecNo 12 and 8
  // lines, min gives 8 and record 7 gets the focus.
  cxGrid->setFocusedRecord(std::min(xRecNo, model.count()) - 1);
  return true;
}

void TfraControlAsistencia::Refresca() {
  // Without a connection nothing is touched and the present lines stay on view.
  if (frmMainVelora && frmMainVelora->ConnectDB()) OpenDataRegistros(dtFechaINI->date(), dtFechaFIN->date());
}

void TfraControlAsistencia::btnFiltrarEmpleadoClick() {
  // The list is read again after the call, whether or not a choice was made.
  att::AbreBuscadorDeEmpleado(this, kOpcion, filtro);
  Refresca();
}

void TfraControlAsistencia::btnFiltrarUbicacionClick() {
  att::AbreFiltroDeEmpleados(this, kOpcion, filtro);
  Refresca();
}

void TfraControlAsistencia::btnFiltrarPeriodoClick() {
  att::AbreSelectorDePeriodo(this, kOpcion, btnFiltrarPeriodo, dtFechaINI->date());
  Refresca();
}

// Setting the dates empties lblPeriodo through the connection made in the constructor, so
// PonPeriodo has to come after this call for its text to remain. Neither method loads the lines;
// btnFiltrarPeriodoClick does that afterwards.
void TfraControlAsistencia::PonFechasPeriodo(const QDateTime& AFechaINI, const QDateTime& AFechaFIN) {
  dtFechaINI->setDate(AFechaINI.date());
  dtFechaFIN->setDate(AFechaFIN.date());
}

void TfraControlAsistencia::RepintaTipoPeriodo() { cbTipoPeriodo->repaint(); }

void TfraControlAsistencia::PonPeriodo(int ANumPeriodo, const QString& ALblPeriodo) {
  NumPeriodo = ANumPeriodo;
  lblPeriodo->setText(ALblPeriodo);
  // Only brings the notice into line with the new number; the result is of no use here because
  // nothing is read.
  att::MuestraAvisoSinPeriodo(lblSinPeriodo, NumPeriodo);
}

void TfraControlAsistencia::RegClick(int record) {
  const velora::grid::GridModel& m = cxGrid->model();
  const QDate dia = m.value(record, QStringLiteral("Fecha")).toDate();
  QDate al = dia;
  // A night shift's complete day ends on the next date.
  const QDateTime entrada = m.value(record, QStringLiteral("Entrada")).toDateTime();
  const QDateTime salida = m.value(record, QStringLiteral("Salida")).toDateTime();
  // Needs both SE and SA at "S" and both schedule times. A shift from 22:00 to 06:00 then lists
  // two dates, so the exit punch of the next morning is included; otherwise the range stays at the
  // one day.
  if (m.value(record, QStringLiteral("SE")).toString() == QLatin1String("S") &&
      m.value(record, QStringLiteral("SA")).toString() == QLatin1String("S") && entrada.isValid() && salida.isValid() &&
      att::EndsNextDay(entrada.time(), salida.time(), att::NextDay::WhenNotLater))
    al = dia.addDays(1);
  const int clave = m.value(record, QStringLiteral("ClaveEmpleado")).toInt();
  // The dialog puts the name right behind the key label, and the two spaces keep them apart.
  const QString nombre = QStringLiteral("  ") + m.value(record, QStringLiteral("Nombre")).toString();
  velora::ui::HandOffRequest pedido{kOpcion, Via::Frame, this, nullptr, this};
  // Captures copies, so the request does not depend on these locals or on the model row. The
  // dialog is reached through PunchListDialog; one without that interface is left unfilled.
  pedido.prefill = [=](QDialog& d) {
    if (auto* l = dynamic_cast<velora::ui::PunchListDialog*>(&d)) l->Prepara(clave, nombre, dia, al);
  };
  velora::ui::openHandOff(frmChecadasPorEmpleado, pedido);
}

void TfraControlAsistencia::AjusteClick(int record) {
  const velora::grid::GridModel& m = cxGrid->model();
  // Opens the adjustment for the line's employee, date and schedule. The line may differ
  // afterwards, which is why the list is read again.
  AbreAjusteDia(m.value(record, QStringLiteral("ClaveEmpleado")).toInt(),
                m.value(record, QStringLiteral("Nombre")).toString(),
                FechaSinZona(m.value(record, QStringLiteral("Fecha")).toDate()),
                m.value(record, QStringLiteral("ClaveHorario")).toInt(), this);
  Refresca();
}

void TfraControlAsistencia::IncidenciaClick(int record, const QString& slot) {
  const velora::grid::GridModel& m = cxGrid->model();
  // PonIncidenciaEnLinea writes to the focused line, so the focus must be on the clicked one
  // before the dialog opens.
  cxGrid->setFocusedRecord(record);
  const QString corta = m.value(record, QStringLiteral("DescripcionIncidenciaCorta") + slot).toString().trimmed();
  const int clave = m.value(record, QStringLiteral("ClaveEmpleado")).toInt();
  const QDateTime fecha = FechaSinZona(m.value(record, QStringLiteral("Fecha")).toDate());
  // The lambda refers to the locals above and is valid only while this method runs, unlike the
  // copying one in RegClick.
  velora::ui::openHandOff<TfrmAplicaIncidencia>(
      frmAplicaIncidencia, {kOpcion, Via::Frame, this, nullptr, this}, [&](TfrmAplicaIncidencia& d) {
        d.ClaveEmpleado = clave;
        d.Incidencia = slot;
        d.Fecha = fecha;
        // A filled slot is looked up by its short description so that the dialog starts with that
        // incidence; an empty slot skips the lookup.
        if (!corta.isEmpty()) {
          // An error in the lookup is shown here and goes no further, so the setup of the dialog
          // still finishes.
          try {
            d.TraeIncidencia(0, corta, 2);
          } catch (const std::exception& e) {
            velora::ui::showUnhandledError(e);
          }
        }
      });
  Refresca();
}

void TfraControlAsistencia::PonIncidenciaEnLinea(const QString& ASlot, int AClaveIncidencia, const QString& ACorta,
                                                 const QString& ADescripcion) {
  // The target is whichever line has the focus, the one IncidenciaClick set. Without one there is
  // nothing to fill.
  const int record = cxGrid->focusedRecord();
  if (record < 0) return;
  velora::grid::GridModel& m = cxGrid->model();
  // These writes raise dataChanged too; the flag keeps them from being handled as overtime edits.
  // Only the grid changes here, not the tables.
  cargando_ = true;
  m.setValue(record, m.fieldIndex(QStringLiteral("DescripcionIncidenciaCorta") + ASlot), ACorta);
  m.setValue(record, m.fieldIndex(QStringLiteral("DescripcionIncidencia") + ASlot), ADescripcion);
  // A key of 0 or less empties the cell instead of showing a number that stands for no incidence.
  m.setValue(record, m.fieldIndex(QStringLiteral("ClaveIncidencia") + ASlot),
             AClaveIncidencia > 0 ? QVariant(AClaveIncidencia) : QVariant());
  cargando_ = false;
}

// Stores the minutes for one attendance row. A failure is logged and returned as false; telling
// the user and restoring the cell are left to TiempoExtraEditado.
bool TfraControlAsistencia::UpdateTiempoExtra(int ANumAsistencia, int AMinutos) {
  QString error;
  if (att::ActualizaTiempoExtraAutorizado(ConexionPrincipal(), ANumAsistencia, AMinutos, &error)) return true;
  RegistraError(QStringLiteral("Control de Asistencia"), QStringLiteral("Error actualizar el Tiempo Extra Autorizado"),
                error);
  return false;
}

void TfraControlAsistencia::TiempoExtraEditado(int record, int minutos) {
  velora::grid::GridModel& m = cxGrid->model();
  if (record < 0 || record >= m.count()) return;
  // Writing a cell raises dataChanged, which would call this method again for the same line; the
  // flag stops that loop. It ends at false whatever it was before, so this helper is not for use
  // during a load.
  const auto pon = [&](const QString& campo, int valor) {
    cargando_ = true;
    m.setValue(record, m.fieldIndex(campo), valor);
    cargando_ = false;
  };
  // The overtime of the line's own minutes; none when it is not above 0
  // (a negative value would read as a time before midnight).
  const int te = std::max(0, m.value(record, QStringLiteral("TiempoExtra")).toInt());
  const int guardado = m.value(record, kTEAGuardado).toInt();
  // With no overtime there is nothing to authorise: the cell goes to 0 and no update is sent.
  if (te == 0) {
    pon(kTEA, 0);
    return;
  }
  // The authorised time cannot exceed the overtime of the line. With 90 minutes of overtime, an
  // entry of 120 becomes 90 and one of -5 becomes 0.
  const int valor = std::clamp(minutos, 0, te);
  pon(kTEA, valor);
  // Compared after the limit is applied: if 90 is already stored, typing 120 again ends at 90 and
  // needs no update.
  if (valor == guardado) return;
  if (!UpdateTiempoExtra(m.value(record, QStringLiteral("NumAsistencia")).toInt(), valor)) {
    // Puts back the last stored value, so the grid does not show minutes that the table did not
    // take.
    pon(kTEA, guardado);
    velora::employees::MuestraError(
        this, QString::fromUtf8("Error al actualizar el Tiempo Extra Autorizado, consulte la bitácora"));
    return;
  }
  // Moves only after a successful update, so a later failure returns to what was really stored.
  pon(kTEAGuardado, valor);
}
