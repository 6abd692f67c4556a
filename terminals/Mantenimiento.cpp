/*
 * Empties the attendance log, the operation log or both in the selected terminals. The dialog asks
 * for confirmation and lets CorridaTerminales call EscribeTerminal for a terminal, which gathers
 * the options into a Mantenimiento and passes it to MantenimientoTerminal. There a Sesion runs two
 * callbacks that share locals: the first reads the terminal type and record count, the second
 * compares the punches with the database and clears. Punches the database lacks keep the
 * attendance log in place and come back as a count for the row text.
 */
#include "terminals/Mantenimiento.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <vector>

#include "CTarkoEM.h"
#include "core/MainVelora.h"
#include "platform/Application.h"
#include "platform/Bitacora.h"
#include "platform/Dialogs.h"
#include "platform/HandOff.h"
#include "platform/grid/Grid.h"
#include "terminals/DescargaRegistros.h"
#include "terminals/RejillaTerminales.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalesDatos.h"

using namespace velora::terminals;

namespace {

const QString kContexto = QStringLiteral("Mantenimiento");
const QString kCaption = QStringLiteral("Velora Server");
constexpr int kMaquina = 1;
// GetDeviceStatus: the number of attendance records.
constexpr int kEstadoRegistros = 6;

QString lineaError(const QString& error) {
  return MarcaDeTiempo() + QStringLiteral("Mantenimiento|VeloraServer|") + error;
}

}  // namespace

namespace velora::terminals {

QString TextoSinDescargar(int n) {
  return QStringLiteral("No suprimido: ") + QString::number(n) + QStringLiteral(" registros sin descargar");
}

// `sinDescargar` may be null; otherwise it is set to 0 at once and receives the count of missing
// punches at the end, whatever the outcome code.
int MantenimientoTerminal(const Mantenimiento& m, int Estacion, const QString& IP, int clave, int* sinDescargar) {
  if (sinDescargar) *sinDescargar = 0;
  EstiloSesion estilo;
  estilo.contexto = kContexto;
  estilo.deshabilita = Deshabilita::TrasIdentidad;
  estilo.refresca = Refresca::Siempre;
  estilo.lineaError = [](int, const QString&, const QString& error) { return lineaError(error); };
  Sesion sesion(estilo, m.dueno, m.estado);

  bool tft = false;
  int total = 0;
  int faltan = 0;
  const Sesion::Lecturas lecturas = [&](CTarkoEM& sdk, const Identidad&) {
    // The type and the count are needed for comparing punches, so nothing is asked when just the
    // operation log is to be emptied.
    if (!m.suprimirChecadas) return;
    tft = sdk.IsTFTMachine(kMaquina);
    sdk.GetDeviceStatus(kMaquina, kEstadoRegistros, total);
  };
  const Sesion::Obra obra = [&](CTarkoEM& sdk, const Identidad&) -> Trabajo {
    bool fallo = false;
    if (m.suprimirChecadas) {
      // The log is emptied only when the check says every punch is stored;
      // a log that cannot be read or compared stays.
      bool vaciar = true;
      try {
        std::vector<RegistroTerminal> lista;
        int leidos = 0;
        LecturaAsistencia como;
        como.contexto = kContexto;
        como.todos = true;
        como.estado = m.estado;
        if (LeeRegistrosAsistencia(sdk, Estacion, IP, tft, total, como, lista, leidos) == Resultado::Ok) {
          faltan = RegistrosSinDescargar(m.db, lista, kContexto);
          // A negative answer means the comparison itself failed. It is put back to 0 so that it
          // never reaches the caller as a count, and `fallo` carries the failure instead.
          if (faltan < 0) {
            faltan = 0;
            vaciar = false;
            fallo = true;
          } else if (faltan > 0) {
            // Missing punches are not a failure: with 3 of them `fallo` stays false, the work ends
            // as Ok, and the code returned further down is kMantenimientoSinDescargar.
            vaciar = false;
            Bitacora(MarcaDeTiempo() + QStringLiteral("|Mantenimiento|Registros sin descargar: ") +
                     QString::number(faltan) + QLatin1Char('|') + QString::number(Estacion) + QLatin1Char('|') + IP);
          }
        }
      } catch (const std::exception& e) {
        // The exception is stopped here and not left to the session, so the operation log below
        // still gets its turn.
        Bitacora(lineaError(QString::fromUtf8(e.what())));
        vaciar = false;
        fallo = true;
      }
      // The order of the test matters: ClearGLog erases the punches in the terminal, and it is not
      // called at all once `vaciar` is false.
      if (vaciar && !sdk.ClearGLog(kMaquina)) fallo = true;
    }
    // The operation log holds nothing the system computes from: it is
    // emptied whatever became of the attendance log.
    if (m.suprimirLogs && !sdk.ClearSLog(kMaquina)) fallo = true;
    return {fallo ? Resultado::Error : Resultado::Ok, true};
  };

  const Resultado r = sesion.ejecuta(Estacion, IP, clave, obra, lecturas);
  // Handed over even when the outcome is an error. If 3 punches are missing and ClearSLog fails
  // too, the caller gets kMantenimientoError together with 3.
  if (sinDescargar) *sinDescargar = faltan;
  switch (r) {
    case Resultado::Ok:
      // An Ok from the session covers two outcomes; the count tells a log that was kept from a
      // finished job.
      return faltan > 0 ? kMantenimientoSinDescargar : kMantenimientoOk;
    case Resultado::Protegida:
      return kMantenimientoProtegida;
    case Resultado::SinConexion:
      return kMantenimientoSinConexion;
    default:
      return kMantenimientoError;
  }
}

}  // namespace velora::terminals

TfrmMantenimiento::TfrmMantenimiento(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMantenimiento"));
  setWindowTitle(QStringLiteral("Mantenimiento"));

  cbSuprimirChecadas = new QCheckBox(QStringLiteral("Suprimir Registros"), this);
  cbSuprimirChecadas->setObjectName(QStringLiteral("cbSuprimirChecadas"));
  cbSuprimirLogs = new QCheckBox(QStringLiteral("Suprimir Logs"), this);
  cbSuprimirLogs->setObjectName(QStringLiteral("cbSuprimirLogs"));
  cbSelTerminales = new QCheckBox(QStringLiteral("Sel"), this);
  cbSelTerminales->setObjectName(QStringLiteral("cbSelTerminales"));
  btnActualizarTerminales = new QPushButton(QStringLiteral("Ejecutar"), this);
  btnActualizarTerminales->setObjectName(QStringLiteral("btnActualizarTerminales"));
  btnActualizarTerminales->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  // A focused auto-default button would take over the Enter key; this leaves Ejecutar as the
  // default.
  btnCancelar->setAutoDefault(false);
  gcTerminales = new velora::grid::Grid(this);
  gcTerminales->setObjectName(QStringLiteral("gcTerminales"));
  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setAlignment(Qt::AlignCenter);
  pnlStatus->setFrameShape(QFrame::StyledPanel);

  auto* arriba = new QHBoxLayout;
  arriba->addWidget(cbSuprimirChecadas);
  arriba->addWidget(cbSuprimirLogs);
  arriba->addStretch(1);
  arriba->addWidget(btnActualizarTerminales);
  arriba->addWidget(btnCancelar);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(arriba);
  layout->addWidget(cbSelTerminales);
  layout->addWidget(gcTerminales, 1);
  layout->addWidget(pnlStatus);
  resize(760, 460);

  // Works on the grid and the check box, so both have to exist by now.
  rejilla = new RejillaTerminales(gcTerminales, cbSelTerminales, ListaTerminales::Todas);
  // Gives the object to the dialog, which deletes it with its other children.
  rejilla->setParent(this);
  corrida = new CorridaTerminales(rejilla, pnlStatus, this);
  // The two options are in the list because EscribeTerminal reads them anew for each terminal; a
  // change half way would treat the remaining ones differently. btnCancelar is left out, as it has
  // to work during a run.
  corrida->apagaDurante({btnActualizarTerminales, cbSelTerminales, cbSuprimirChecadas, cbSuprimirLogs});

  using velora::ui::atSlot;
  connect(btnActualizarTerminales, &QPushButton::clicked, this,
          atSlot(this, &TfrmMantenimiento::btnActualizarTerminalesClick));
  connect(btnCancelar, &QPushButton::clicked, this, atSlot(this, &TfrmMantenimiento::btnCancelarClick));

  bCancelar = false;
  // The list is opened if there is a main window and its connection succeeds. A list that cannot
  // be opened is logged, and the dialog is still created.
  if (frmMainVelora && frmMainVelora->ConnectDB() && !OpenDataTerminales())
    Bitacora(MarcaDeTiempo() + QStringLiteral("|Mantenimiento|Error al abrir la tabla de Terminales"));
  velora::ui::centreOnScreen(*this);
}

TfrmMantenimiento::~TfrmMantenimiento() = default;

QWidget* CreaMantenimiento(QWidget* owner) { return new TfrmMantenimiento(owner); }

bool TfrmMantenimiento::OpenDataTerminales() { return rejilla->abre(ConexionPrincipal(), kContexto); }

int TfrmMantenimiento::TraePassword(int Estacion) {
  // The full name is needed: inside the class, the member of the same name hides the function of
  // the namespace.
  return velora::terminals::TraePassword(ConexionPrincipal(), Estacion, kContexto);
}

// The work for one terminal, called back by `corrida`. The code returned is looked up in the texts
// given by btnActualizarTerminalesClick.
int TfrmMantenimiento::EscribeTerminal(const QString& IP, int Estacion) {
  Mantenimiento m;
  m.suprimirChecadas = cbSuprimirChecadas->isChecked();
  m.suprimirLogs = cbSuprimirLogs->isChecked();
  m.db = ConexionPrincipal();
  m.dueno = this;
  m.estado = [this](const QString& t) { pnlStatus->setText(t); };
  int faltan = 0;
  const int r = MantenimientoTerminal(m, Estacion, IP, TraePassword(Estacion), &faltan);
  // This text carries a number that differs per terminal, so it cannot stand in the fixed list of
  // texts and is set on the row here.
  if (r == kMantenimientoSinDescargar) corrida->textoDeFila(TextoSinDescargar(faltan));
  return r;
}

void TfrmMantenimiento::btnActualizarTerminalesClick() {
  // A run lets window events through, so a second start has to be turned away while the first is
  // under way.
  if (corrida->corriendo()) return;
  const bool checadas = cbSuprimirChecadas->isChecked();
  const bool logs = cbSuprimirLogs->isChecked();
  if (!checadas && !logs) {
    velora::ui::messageBox(QString::fromUtf8("Seleccione una opción: Suprimir Registros o Suprimir Logs"), kCaption,
                           velora::ui::Icon::Information, QMessageBox::Ok, QMessageBox::NoButton, this);
    return;
  }
  QString texto;
  if (checadas && logs)
    texto = QString::fromUtf8(
        "Los registros de asistencia y registros de configuración de las terminales seleccionadas serán suprimidos");
  else if (checadas)
    texto = QString::fromUtf8("Los registros de asistencia de las terminales seleccionadas serán suprimidos");
  else
    texto = QString::fromUtf8("Los registros de configuración de las terminales seleccionadas serán suprimidos");
  // The last stop before anything is erased: any answer but yes leaves the terminals untouched.
  if (!velora::ui::askYesNo(texto + QStringLiteral("\n\r") + QString::fromUtf8("¿Desea continuar?"), kCaption,
                            velora::ui::Icon::Question, this))
    return;

  // Clears what an earlier Cancelar left behind, so that it does not count for the new run.
  bCancelar = false;
  EstiloCorrida estilo;
  estilo.trabajando = QStringLiteral("Suprimiendo registros...");
  estilo.cierreSinSeleccion = QStringLiteral("Proceso concluido. No se seleccionaron terminales");
  // kMantenimientoSinDescargar is absent on purpose of its own row text, which EscribeTerminal
  // sets with the count.
  estilo.textos = {{kMantenimientoOk, QStringLiteral("OK")},
                   {kMantenimientoSinConexion, QString::fromUtf8("Sin conexión")},
                   {kMantenimientoProtegida, QStringLiteral("Terminal Protegida por password")}};
  corrida->ejecuta(estilo, [this](const QString& ip, int estacion) { return EscribeTerminal(ip, estacion); });
  QCoreApplication::processEvents();
}

// Does not close the window; it asks the run to stop through `corrida`.
void TfrmMantenimiento::btnCancelarClick() {
  bCancelar = true;
  corrida->cancela();
}

void TfrmMantenimiento::closeEvent(QCloseEvent* event) {
  // A run in progress still uses this dialog, its label and its check boxes, so the window must
  // outlast it.
  if (RehusaCierre(event, {corrida->corriendo()})) return;
  QDialog::closeEvent(event);
}

// The Escape key calls reject() without passing through closeEvent, so the run has to be tested
// here as well.
void TfrmMantenimiento::reject() {
  if (corrida->corriendo()) return;
  QDialog::reject();
}
