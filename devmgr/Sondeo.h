#pragma once
// What the scan sends to the network: the ICMP echo, the TCP port test and
// the name lookups, each behind a seam, and the probe guard every send
// passes first. Plain C++ over POSIX sockets (no external program, no
// shell); every call may run on any thread.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>

namespace velora::devmgr {

// The probe's figures, one set for the program (tests move the ports).
struct AjustesSondeo {
  int datosEcoBusqueda = 32;  // echo payload of the scan
  int ttlBusqueda = 128;
  int datosEcoManual = 56;  // echo payload of "Ping"
  int ttlManual = 64;
  int esperaEcoMs = 4000;
  int intentosEco = 3;
  int esperaTcpMs = 2000;
  int puertoRPC = 135;
  int puertoSDK = 4370;
};
AjustesSondeo ajustesSondeo();
void setAjustesSondeo(const AjustesSondeo& ajustes);

// The outcome of one echo.
struct Eco {
  enum class Estado {
    Respuesta,     // an echo reply: `ms` and `bytes` hold its round trip and data size
    SinRespuesta,  // nothing within the time-out (or cancelled)
    Inaccesible,   // the network answered that the host cannot be reached
    NoDisponible,  // this machine allows no ICMP socket
  };
  Estado estado = Estado::SinRespuesta;
  int ms = -1;
  int bytes = 0;
  int codigo = 0;  // the reply's status: 0 reply, else the ICMP type or the system's error number
  QString error;   // why there was no reply
};

// One echo request to an IPv4 address; waits in slices of at most 100 ms
// and gives up early once `cancelar` is set.
class Pinger {
 public:
  virtual ~Pinger() = default;
  virtual Eco ping(const in_addr& destino, int bytes, int ttl, int esperaMs, const std::atomic<bool>* cancelar) = 0;
};

// The ICMP echo: the unprivileged datagram socket where the system allows
// it, else the raw socket; replies matched by identifier, sequence and data.
class PingerIcmp : public Pinger {
 public:
  Eco ping(const in_addr& destino, int bytes, int ttl, int esperaMs, const std::atomic<bool>* cancelar) override;
};

// Each worker gets its own pinger from this seam (a PingerIcmp unless set).
using FabricaPinger = std::function<std::unique_ptr<Pinger>()>;
std::unique_ptr<Pinger> creaPinger();
void setFabricaPinger(FabricaPinger fabrica);  // empty: the ICMP one

// Name lookups: forward (every address, any family, as text) and reverse
// (the names of an address; none when it has no name).
class Resolutor {
 public:
  virtual ~Resolutor() = default;
  virtual QStringList directo(const QString& nombre, QString* error) = 0;
  virtual QStringList inverso(const QString& direccion, QString* error) = 0;
};
class ResolutorSistema : public Resolutor {
 public:
  QStringList directo(const QString& nombre, QString* error) override;
  QStringList inverso(const QString& direccion, QString* error) override;
};
std::shared_ptr<Resolutor> resolutor();
void setResolutor(std::shared_ptr<Resolutor> r);  // null: the system's

// The first IPv4 address of a host (address text or name) through the
// resolver seam; nothing, with the reason, when there is none.
std::optional<in_addr> resuelveIPv4(const QString& host, QString* error = nullptr);
QString textoIPv4(const in_addr& direccion);

// The guard every echo, TCP connect and terminal connection passes first.
// Without one everything is allowed; a guard that refuses stops the send.
using GuardiaSondeo = std::function<bool(const in_addr& destino)>;
void setGuardiaSondeo(GuardiaSondeo guardia);
bool sondeoPermitido(const in_addr& destino);

// True when a TCP connection to the port opens within the time (it is
// closed at once); false on any failure, a refusal by the guard or a cancel.
bool puertoAbierto(const in_addr& destino, int puerto, int esperaMs, const std::atomic<bool>* cancelar = nullptr);

}  // namespace velora::devmgr
