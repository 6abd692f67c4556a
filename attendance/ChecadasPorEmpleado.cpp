/*
 * Builds a dialog that lists one employee's punches between two dates. Prepara fills the labels
 * and the dates beforehand; the first show connects, loads the grid and only then starts listening
 * to the date editors. From there a date change goes through fechaCambiada, which keeps the range
 * in order and loads again. OpenData takes its key and dates from the widgets themselves, so what
 * the window shows is also the state of the query.
 */
#include "attendance/ChecadasPorEmpleado.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "attendance/AttendanceData.h"
#include "attendance/DayMinutes.h"
#include "core/MainVelora.h"
#include "platform/Bitacora.h"
#include "platform/grid/Grid.h"
#include "platform/widgets/DateEdit.h"

QPointer<TfrmChecadasPorEmpleado> frmChecadasPorEmpleado;

TfrmChecadasPorEmpleado::TfrmChecadasPorEmpleado(QWidget* parent) : HandOffDialog(parent) {
  setObjectName(QStringLiteral("frmChecadasPorEmpleado"));
  setWindowTitle(QStringLiteral("Registros"));
  dtDel = new velora::ui::DateEdit(this);
  dtDel->setObjectName(QStringLiteral("dtDel"));
  dtAl = new velora::ui::DateEdit(this);
  dtAl->setObjectName(QStringLiteral("dtAl"));
  for (velora::ui::DateEdit* d : {dtDel, dtAl}) d->setFixedWidth(110);
  lblClaveEmpleado = new QLabel(this);
  lblClaveEmpleado->setObjectName(QStringLiteral("lblClaveEmpleado"));
  lblNombre = new QLabel(this);
  lblNombre->setObjectName(QStringLiteral("lblNombre"));
  auto* arriba = new QHBoxLayout;
  arriba->addWidget(new QLabel(QStringLiteral("Del  "), this));
  arriba->addWidget(dtDel);
  arriba->addWidget(new QLabel(QStringLiteral("al "), this));
  arriba->addWidget(dtAl);
  arriba->addSpacing(16);
  arriba->addWidget(new QLabel(QStringLiteral("Empleado: "), this));
  arriba->addWidget(lblClaveEmpleado);
  arriba->addWidget(lblNombre, 1);

  cxGrid = new velora::grid::Grid(this);
  cxGrid->setObjectName(QStringLiteral("cxGrid"));
  cxGrid->model().setFields({QStringLiteral("Fecha"), QStringLiteral("DescripcionTipoChecada"),
                             QStringLiteral("NumChecada"), QStringLiteral("ID"), QStringLiteral("Status")});
  {
    using velora::grid::GridColumn;
    // Date, day and time are three columns over the one field Fecha; only the cell editor differs.
    GridColumn f{QStringLiteral("Fecha "), QStringLiteral("Fecha")};
    f.editor = QStringLiteral("cxEditRepositoryDate");
    f.width = 90;
    GridColumn d{QString::fromUtf8("Día"), QStringLiteral("Fecha")};
    d.editor = QStringLiteral("cxEditRepositoryDateDay");
    GridColumn h{QStringLiteral("Hora"), QStringLiteral("Fecha")};
    h.editor = QStringLiteral("cxEditRepositoryTime");
    GridColumn t{QStringLiteral("Tipo Checada"), QStringLiteral("DescripcionTipoChecada")};
    t.width = 140;
    GridColumn n{QString::fromUtf8("Núm. Checada"), QStringLiteral("NumChecada")};
    n.width = 90;
    cxGrid->setColumns({f, d, h, t, {QStringLiteral("Status"), QStringLiteral("Status")}, n,
                        {QStringLiteral("ID"), QStringLiteral("ID")}});
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(arriba);
  layout->addWidget(cxGrid, 1);
  resize(640, 420);
}

void TfrmChecadasPorEmpleado::Prepara(int AClaveEmpleado, const QString& ANombre, const QDate& ADel,
                                      const QDate& AAl) {
  // OpenData parses this text back into the key, so it has to stay a plain number with no caption
  // or separator.
  lblClaveEmpleado->setText(QString::number(AClaveEmpleado));
  lblNombre->setText(ANombre);
  dtDel->setDate(ADel);
  dtAl->setDate(AAl);
}

void TfrmChecadasPorEmpleado::showEvent(QShowEvent* event) {
  HandOffDialog::showEvent(event);
  // A later show must not connect the date signals a second time, or each change would load the
  // list twice.
  if (mostrado_) return;
  mostrado_ = true;
  if (frmMainVelora) frmMainVelora->ConnectDB();
  if (!OpenData()) RegistraEvento(QStringLiteral("Checadas Por Empleado"), QStringLiteral("Error al abrir la tabla de Checadas"));
  // Only now: the opener's dates load nothing twice.
  connect(dtDel, &velora::ui::DateEdit::dateChanged, this, &TfrmChecadasPorEmpleado::fechaCambiada);
  connect(dtAl, &velora::ui::DateEdit::dateChanged, this, &TfrmChecadasPorEmpleado::fechaCambiada);
}

void TfrmChecadasPorEmpleado::fechaCambiada() {
  // With Del on the 10th and al on the 5th, al moves to the 10th; the call this raises finds equal
  // dates and loads that single day.
  if (dtDel->date() > dtAl->date()) {
    dtAl->setDate(dtDel->date());  // its own change lists again
    return;
  }
  if (frmMainVelora) frmMainVelora->ConnectDB();
  if (!OpenData()) RegistraEvento(QStringLiteral("Checadas Por Empleado"), QStringLiteral("Error al abrir la tabla de Checadas"));
}

bool TfrmChecadasPorEmpleado::OpenData() {
  bool numero = false;
  int clave = lblClaveEmpleado->text().trimmed().toInt(&numero);
  if (!numero) clave = -1;
  // Cleared before the read, so a failure leaves an empty grid and not the punches of the former
  // dates.
  cxGrid->model().clear();
  velora::employees::Filas filas;
  QString error;
  // The upper bound is the day after dtAl: for the 1st to the 15th the call gets the 1st and the
  // 16th, so that punches made during the 15th lie below it.
  if (!velora::attendance::LeeChecadasEmpleado(ConexionPrincipal(), clave, FechaSinZona(dtDel->date()),
                                               FechaSinZona(dtAl->date().addDays(1)), &filas, &error)) {
    RegistraError(QStringLiteral("Checadas por Empleado"), QStringLiteral("Error al leer la tabla Checadas"), error);
    return false;
  }
  std::vector<velora::grid::GridModel::Row> rows;
  // The values are moved out, so filas must not be read after this loop.
  for (QVariantList& f : filas.filas) rows.push_back({std::move(f), {}, {}});
  cxGrid->model().setRows(std::move(rows));
  return true;
}
