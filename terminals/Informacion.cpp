/*
 * Shows a dialog that reads live data from terminals into a grid and exports that grid. The
 * constructor lets RejillaTerminales set up the list, appends the columns of
 * ColumnasInformacion(), and loads the rows if the main connection answers. A refresh click hands
 * CorridaTerminales a callback to LeeTerminal, which runs one Sesion and writes what it reads into
 * the current row through escribe. ColumnasInformacion() and lecturas() are tied by position
 * alone, so both must change together. While a run lasts, a second start and closing are refused.
 */
#include "terminals/Informacion.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "CTarkoEM.h"
#include "core/MainVelora.h"
#include "employees/Controles.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/HandOff.h"
#include "platform/grid/Exporta.h"
#include "platform/grid/Grid.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"

using namespace velora::terminals;

namespace {

const QString kContexto = QString::fromUtf8("Información");
const QString kTituloExporta = QString::fromUtf8("Velora Server, Información de Terminales");
constexpr int kMaquina = 1;
// Counters a terminal without faces reports above this mean "none".
constexpr int kSinRostros = 10000;

// How each added column is read from a connected terminal; false: the read
// failed and the cell stays empty.
using Lectura = std::function<bool(CTarkoEM&, QVariant&)>;

// Builds the reader for one status counter. Both arguments are captured by value, because the
// returned function lives on in the static table long after this call.
Lectura estado(int item, bool rostros = false) {
  return [item, rostros](CTarkoEM& sdk, QVariant& v) {
    int n = 0;
    if (!sdk.GetDeviceStatus(kMaquina, item, n)) return false;
    // The condition groups as (rostros && n > kSinRostros). With rostros set, 10001 becomes 0
    // while 10000 stays 10000; without it the counter passes unchanged.
    v = rostros && n > kSinRostros ? 0 : n;
    return true;
  };
}

// Entry i fills column i of ColumnasInformacion(): 17 readers for 17 columns. LeeTerminal indexes
// this list by the column's position without a bounds check, so a column added there without a
// reader here would read past the end, and a swapped pair would put values under the wrong
// caption.
const std::vector<Lectura>& lecturas() {
  static const std::vector<Lectura> l = {
      [](CTarkoEM& sdk, QVariant& v) {
        QString t;
        if (!sdk.GetFirmwareVersion(kMaquina, t)) return false;
        v = t;
        return true;
      },
      [](CTarkoEM& sdk, QVariant& v) {
        QString t;
        if (!sdk.GetSDKVersion(t)) return false;
        v = t;
        return true;
      },
      // Version 10 only when the terminal says so; a missing or odd option
      // means the older algorithm.
      [](CTarkoEM& sdk, QVariant& v) {
        QString t;
        bool ok = false;
        const bool leida = sdk.GetSysOption(kMaquina, QStringLiteral("~TarkoFPVersion"), t);
        // Text such as " 10 " gives 10; "abc" converts to 0 and gives 9, as does a failed read.
        // This reader returns true in each case, so its cell is filled even when the option could
        // not be read.
        v = leida && t.trimmed().toInt(&ok) == 10 && ok ? 10 : 9;
        return true;
      },
      estado(1),
      estado(2),
      estado(3),
      estado(4),
      estado(21, true),
      estado(5),
      estado(6),
      estado(7),
      estado(8),
      estado(22, true),
      estado(9),
      estado(10),
      estado(11),
      estado(12),
  };
  return l;
}

// A null value becomes blank text rather than 0, which keeps a counter that could not be read
// apart from one that is really zero.
QString numero(const QVariant& v) { return v.isNull() ? QString() : QString::number(v.toLongLong()); }

}  // namespace

namespace velora::terminals {

// The order here is both the order on screen and the index into lecturas(). Each nombre becomes a
// model field and a grid column field, and LeeTerminal later uses it to find the cell.
const std::vector<ColumnaInformacion>& ColumnasInformacion() {
  static const std::vector<ColumnaInformacion> c = {
      {"Firmware", "Firmware", false},
      {"SDK", "SDK", false},
      {"Ver. Algoritmo", "VerAlgoritmo", true},
      {"Administradores", "Administradores", true},
      {"Usuarios", "Usuarios", true},
      {"Huellas", "Huellas", true},
      {"Passwords", "Passwords", true},
      {"Rostros", "Rostros", true},
      {"Logs", "Logs", true},
      {"Checadas", "Checadas", true},
      {"Cap. Huellas", "CapHuellas", true},
      {"Cap. Usuarios", "CapUsuarios", true},
      {"Cap. Rostros", "CapRostros", true},
      {"Cap. Checadas", "CapChecadas", true},
      {"Huellas que quedan", "HuellasQueQuedan", true},
      {"Usuarios que quedan", "UsuariosQueQuedan", true},
      {"Checadas que quedan", "ChecadasQueQuedan", true},
  };
  return c;
}

}  // namespace velora::terminals

TfrmInformacion::TfrmInformacion(QWidget* parent) : QDialog(parent) {
  using velora::employees::Boton;
  setObjectName(QStringLiteral("frmInformacion"));
  setWindowTitle(QString::fromUtf8("Leer información básica de las terminales"));

  cbSelTerminales = new QCheckBox(QStringLiteral("Sel"), this);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  btnRefresh = new QPushButton(QString::fromUtf8("   Leer información"), this);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnRefresh->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  btnCancelar->setAutoDefault(false);
  btnExportaExcel =
      Boton(this, "btnExportaExcel", QStringLiteral("Exporta a Excel"), QStyle::SP_FileDialogDetailedView);
  btnExportaXML = Boton(this, "btnExportaXML", QStringLiteral("Exporta a XLM"), QStyle::SP_FileDialogContentsView);
  btnExportaTXT = Boton(this, "btnExportaTXT", QStringLiteral("Exporta a TXT"), QStyle::SP_FileIcon);
  btnExportaHTML = Boton(this, "btnExportaHTML", QStringLiteral("Exporta a HTML"), QStyle::SP_DirLinkIcon);
  cxTerminales = new velora::grid::Grid(this);
  cxTerminales->setObjectName(QStringLiteral("cxTerminales"));
  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setAlignment(Qt::AlignCenter);
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  auto* arriba = new QHBoxLayout;
  arriba->addWidget(cbSelTerminales);
  arriba->addStretch(1);
  for (QToolButton* b : {btnExportaExcel, btnExportaXML, btnExportaTXT, btnExportaHTML}) arriba->addWidget(b);
  arriba->addWidget(btnRefresh);
  arriba->addWidget(btnCancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(arriba);
  layout->addWidget(cxTerminales, 1);
  layout->addWidget(pnlStatus);
  resize(1000, 520);

  // Must come before the block below, which reads the grid's fields and columns back and appends
  // to them.
  rejilla = new RejillaTerminales(cxTerminales, cbSelTerminales, ListaTerminales::Todas);
  // It is created without a parent, so this call is what makes the dialog delete it.
  rejilla->setParent(this);
  // The list's fields, then the read ones; only "Sel" takes a click.
  {
    QStringList campos = cxTerminales->model().fields();
    std::vector<velora::grid::GridColumn> columnas = cxTerminales->columns();
    for (const ColumnaInformacion& c : ColumnasInformacion()) {
      // The same name goes to the model's field and to the grid column's field. escribe finds the
      // column first and the model index from it, so the two must agree.
      campos << QString::fromUtf8(c.nombre);
      velora::grid::GridColumn col{.caption = QString::fromUtf8(c.titulo), .field = QString::fromUtf8(c.nombre)};
      if (c.numero) {
        col.alignment = Qt::AlignCenter;
        col.displayText = numero;
      }
      columnas.push_back(std::move(col));
    }
    cxTerminales->model().setFields(campos);
    cxTerminales->model().setEditable(RejillaTerminales::kSel, true);
    cxTerminales->setColumns(std::move(columnas));
  }
  corrida = new CorridaTerminales(rejilla, pnlStatus, this);
  // btnCancelar is left out of this list because its click is what reaches corrida->cancela()
  // during a run.
  corrida->apagaDurante({btnRefresh, cbSelTerminales});

  using velora::ui::atSlot;
  connect(btnRefresh, &QPushButton::clicked, this, atSlot(this, &TfrmInformacion::btnRefreshClick));
  connect(btnCancelar, &QPushButton::clicked, this, atSlot(this, &TfrmInformacion::btnCancelarClick));
  connect(btnExportaExcel, &QToolButton::clicked, this,
          atSlot(this, [this] { ExportaExcel(*cxTerminales, kTituloExporta); }));
  connect(btnExportaXML, &QToolButton::clicked, this,
          atSlot(this, [this] { ExportaXML(*cxTerminales, kTituloExporta); }));
  connect(btnExportaTXT, &QToolButton::clicked, this,
          atSlot(this, [this] { ExportaTXT(*cxTerminales, kTituloExporta); }));
  connect(btnExportaHTML, &QToolButton::clicked, this,
          atSlot(this, [this] { ExportaHTML(*cxTerminales, kTituloExporta); }));

  bCancelar = false;
  // The conditions are tested left to right: without a main window or a connection the list is not
  // opened and no line is logged here. The log line stands only for a list that failed to open,
  // and the window still appears in each of these cases.
  if (frmMainVelora && frmMainVelora->ConnectDB() && !OpenDataTerminales())
    Bitacora(MarcaDeTiempo() + QString::fromUtf8("|Información|Error al abrir la tabla de Terminales"));
  cxTerminales->fitColumnsToContents();
  velora::ui::centreOnScreen(*this);
}

TfrmInformacion::~TfrmInformacion() = default;

QWidget* CreaInformacion(QWidget* owner) { return new TfrmInformacion(owner); }

bool TfrmInformacion::OpenDataTerminales() { return rejilla->abre(ConexionPrincipal(), kContexto); }

int TfrmInformacion::TraePassword(int Estacion) {
  // The full qualification is needed: inside the class the plain name finds this one-argument
  // member and hides the namespace function.
  return velora::terminals::TraePassword(ConexionPrincipal(), Estacion, kContexto);
}

// The result is a position among the grid's columns, not a field index of the model; escribe
// converts one into the other.
int TfrmInformacion::TraeNumColumn(const QString& nombre) const {
  const auto& columnas = cxTerminales->columns();
  for (size_t i = 0; i < columnas.size(); ++i)
    if (columnas[i].field.compare(nombre, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

void TfrmInformacion::escribe(int fila, const QString& nombre, const QVariant& valor) {
  const int columna = TraeNumColumn(nombre);
  if (columna < 0) return;
  auto& model = cxTerminales->model();
  // The model is asked with the column's own spelling of the field, since the search above ignores
  // case and `nombre` may be written differently.
  model.setValue(fila, model.fieldIndex(cxTerminales->columns()[size_t(columna)].field), valor);
}

// Opens one session for the terminal and translates its result into the codes that btnRefreshClick
// has texts for. The work lambda captures fila and other locals by reference, so it must not be
// kept beyond this call.
int TfrmInformacion::LeeTerminal(const QString& IP, int Estacion, int fila) {
  EstiloSesion estilo;
  estilo.contexto = kContexto;
  estilo.deshabilita = Deshabilita::TrasIdentidad;
  estilo.refresca = Refresca::Siempre;
  // Station and second argument are ignored: the log line holds only the time, a fixed label and
  // the error text.
  estilo.lineaError = [](int, const QString&, const QString& error) {
    return MarcaDeTiempo() + QString::fromUtf8("Información|VeloraServer|") + error;
  };
  Sesion sesion(estilo, this, [this](const QString& t) { pnlStatus->setText(t); });
  const Sesion::Obra obra = [&](CTarkoEM& sdk, const Identidad& id) -> Trabajo {
    escribe(fila, QStringLiteral("Modelo"), id.modelo);
    escribe(fila, QStringLiteral("Serial"), id.serie);
    const auto& columnas = ColumnasInformacion();
    const auto& lee = lecturas();
    for (size_t i = 0; i < columnas.size(); ++i) {
      QVariant v;
      // A read that fails leaves the cell empty, not an earlier run's value.
      if (!lee[i](sdk, v)) v = QVariant();
      escribe(fila, QString::fromUtf8(columnas[i].nombre), v);
    }
    // The result is Ok whatever the single reads returned. A terminal with some blank cells still
    // counts as read; failure comes only from the session itself.
    return {Resultado::Ok, false};
  };
  switch (sesion.ejecuta(Estacion, IP, TraePassword(Estacion), obra)) {
    case Resultado::Ok:
      return kInfoOk;
    case Resultado::Protegida:
      return kInfoProtegida;
    case Resultado::SinConexion:
      return kInfoSinConexion;
    // Results without a case of their own all become kInfoError, so a new Resultado value needs a
    // case here to be told apart.
    default:
      return kInfoError;
  }
}

void TfrmInformacion::btnRefreshClick() {
  // A run already going must not be started again from inside itself.
  if (corrida->corriendo()) return;
  bCancelar = false;
  EstiloCorrida estilo;
  estilo.trabajando = QString::fromUtf8("Leyendo información...");
  estilo.cierreSinSeleccion = QStringLiteral("Proceso concluido. No se seleccionaron terminales");
  // kInfoError has no entry in this table; only these three outcomes get their text from here.
  estilo.textos = {{kInfoOk, QStringLiteral("OK")},
                   {kInfoSinConexion, QString::fromUtf8("Sin conexión")},
                   {kInfoProtegida, QStringLiteral("Terminal Protegida por password")}};
  // corrida->fila() is evaluated inside the callback, so it gives the row current at each call and
  // not the one at the start of the run.
  corrida->ejecuta(estilo,
                   [this](const QString& ip, int estacion) { return LeeTerminal(ip, estacion, corrida->fila()); });
  // The run may have put longer texts in the cells, so the widths are worked out again.
  cxTerminales->fitColumnsToContents();
}

void TfrmInformacion::btnCancelarClick() {
  bCancelar = true;
  corrida->cancela();
}

void TfrmInformacion::closeEvent(QCloseEvent* event) {
  // When RehusaCierre returns true the base handler is skipped, so QDialog does not go on to close
  // the window.
  if (RehusaCierre(event, {corrida->corriendo()})) return;
  QDialog::closeEvent(event);
}

// Escape reaches a QDialog through reject() and not through closeEvent(), so the running check is
// needed here as well.
void TfrmInformacion::reject() {
  if (corrida->corriendo()) return;
  QDialog::reject();
}

void TfrmInformacion::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  cxTerminales->fitColumnsToContents();
}
