/*
 * Probes one address on a worker thread and reports the outcome by signal. Execute resolves the
 * host, tries the echo, drops machines with the RPC port open, checks that the address is
 * permitted and only then opens the terminal connection. Each early exit goes through sinTerminal,
 * which looks at the shared cancel flag and at contado_ so that the address is counted once.
 */
#include "devmgr/ThreadPing.h"

#include <exception>

#include "devmgr/Sondeo.h"
#include "outside/tarkoemkeeper/CTarkoEM.h"
#include "platform/Bitacora.h"
#include "terminals/TerminalSession.h"

using velora::devmgr::Eco;

TThreadPing::TThreadPing(const QString& ip, int password, std::shared_ptr<const std::atomic<bool>> cancelar)
    : FIP(ip), FPassword(password), cancelar_(std::move(cancelar)) {
  // The object deletes itself after finishing, so it must be created with new, and nobody may keep
  // the pointer past that point.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TThreadPing::run() {
  // An exception that left run would end the whole program, so both handlers turn it into a log
  // message and a normal "no terminal" result.
  try {
    Execute();
  } catch (const std::exception& e) {
    Mensaje = MarcaDeTiempo() + QStringLiteral("|Busqueda de Terminales|Error en Ping: |") + QString::fromUtf8(e.what());
    emit MensajeBitacora(this);
    sinTerminal(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    Mensaje = MarcaDeTiempo() + QStringLiteral("|Busqueda de Terminales|Error en Ping: |Error desconocido");
    emit MensajeBitacora(this);
    sinTerminal(QStringLiteral("Error desconocido"));
  }
}

void TThreadPing::sinTerminal(const QString& motivo) {
  if (contado_) return;
  contado_ = true;
  // Cancellation overrides the given reason, which is why the cancel checks in Execute can call
  // this with none.
  Motivo = cancelado() ? QStringLiteral("búsqueda cancelada") : motivo;
  emit SinTerminal(this);
}

bool TThreadPing::PuertoRPCAbierto() const {
  in_addr a{};
  a.s_addr = direccion_;
  const auto ajustes = velora::devmgr::ajustesSondeo();
  return velora::devmgr::puertoAbierto(a, ajustes.puertoRPC, ajustes.esperaTcpMs, cancelar_.get());
}

void TThreadPing::Execute() {
  Mensaje.clear();
  Modelo.clear();
  Serial.clear();
  Motivo.clear();
  // -1 means no echo yet. The loop stops at the first reply, and a reply of 0 ms counts as one.
  Status = -1;
  const auto ajustes = velora::devmgr::ajustesSondeo();
  QString error;
  const auto destino = velora::devmgr::resuelveIPv4(FIP, &error);
  if (!destino)
    return sinTerminal(QStringLiteral("no se encontró la dirección del host") +
                       (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')));
  if (cancelado()) return sinTerminal();
  // PuertoRPCAbierto reads this member, so it must be set before that test.
  direccion_ = destino->s_addr;

  std::unique_ptr<velora::devmgr::Pinger> pinger = velora::devmgr::creaPinger();
  bool sinEco = false;
  for (int i = 0; i < ajustes.intentosEco && Status == -1; ++i) {
    if (cancelado()) return sinTerminal();
    const Eco eco = pinger->ping(*destino, ajustes.datosEcoBusqueda, ajustes.ttlBusqueda, ajustes.esperaEcoMs,
                                 cancelar_.get());
    if (eco.estado == Eco::Estado::NoDisponible) {
      // Without ICMP every host would look dead: probe without the echo.
      SinIcmp = eco.error.isEmpty() ? QStringLiteral("ICMP no disponible") : eco.error;
      sinEco = true;
      break;
    }
    if (eco.estado == Eco::Estado::Respuesta) Status = eco.ms;
  }
  if (cancelado()) return sinTerminal();
  // Silence rules the address out only if an echo could be sent at all.
  if (Status == -1 && !sinEco) return sinTerminal(QStringLiteral("no responde al ping"));
  if (PuertoRPCAbierto())
    return sinTerminal(QStringLiteral("acepta conexiones en el puerto ") + QString::number(ajustes.puertoRPC) +
                       QStringLiteral(": es una computadora, no una terminal"));
  if (cancelado()) return sinTerminal();
  if (!velora::devmgr::sondeoPermitido(*destino)) return sinTerminal(QStringLiteral("dirección no permitida"));

  std::unique_ptr<CTarkoEM> terminal = CTarkoEM::create();
  if (FPassword > 0) terminal->SetCommPassword(FPassword);
  if (terminal->Connect_Net(velora::devmgr::textoIPv4(*destino), ajustes.puertoSDK)) {
    terminal->GetProductCode(1, Modelo);
    terminal->GetSerialNumber(1, Serial);
    // Set before the signal, so an exception thrown later cannot count this address a second time
    // through sinTerminal.
    contado_ = true;
    emit TerminalEncontrada(this);
    terminal->Disconnect();
  } else {
    int codigo = 0;
    terminal->GetLastError(codigo);
    sinTerminal(velora::terminals::TextoSinConexion(codigo, QStringLiteral(" = ")));
  }
  terminal->Disconnect();
}
