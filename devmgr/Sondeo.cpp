/*
 * Sends ICMP echoes, tests TCP ports and resolves names, using a factory, a resolver, a guard and
 * settings that sit in one shared state behind a mutex. Both kinds of probe ask the guard before
 * they open a socket, then wait in short poll slices so that a cancel is noticed soon. The echo
 * hands each datagram it reads to leeDatagramaEco until one concerns its request or the wait ends.
 */
#include "devmgr/Sondeo.h"

#include "devmgr/RespuestaEco.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace velora::devmgr {

namespace {

// The seams' state, made on first use (a guard may be set before main).
struct Estado {
  // Covers the four fields below. It is not recursive, so it is held only to copy or replace them,
  // never while a factory or guard runs.
  std::mutex candado;
  AjustesSondeo ajustes;
  FabricaPinger fabrica;
  std::shared_ptr<Resolutor> resolutor;
  GuardiaSondeo guardia;
};

// Initialisation of a local static is thread-safe, so the first calls may come from several
// threads at once.
Estado& estado() {
  static Estado e;
  return e;
}

using Reloj = std::chrono::steady_clock;

// The steady clock keeps a change of the system time from shortening or stretching a wait.
int msDesde(Reloj::time_point inicio) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Reloj::now() - inicio).count());
}

// A null flag means the call cannot be cancelled.
bool cancelado(const std::atomic<bool>* c) { return c && c->load(); }

// A socket closed on every way out.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// One's complement sum of big-endian 16-bit words; an odd last byte counts as the high half of a
// word. The words 0x0800 and 0xf900 add up to 0x10100, fold to 0x0101 and give 0xfefe. The largest
// packet ping builds, 65008 bytes, cannot overflow the 32-bit sum.
uint16_t sumaIcmp(const uint8_t* datos, size_t n) {
  uint32_t suma = 0;
  for (size_t i = 0; i + 1 < n; i += 2) suma += uint32_t(datos[i]) << 8 | datos[i + 1];
  if (n % 2) suma += uint32_t(datos[n - 1]) << 8;
  while (suma >> 16) suma = (suma & 0xffff) + (suma >> 16);
  return uint16_t(~suma);
}

QString textoErrno(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

}  // namespace

AjustesSondeo ajustesSondeo() {
  std::lock_guard l(estado().candado);
  return estado().ajustes;
}

void setAjustesSondeo(const AjustesSondeo& a) {
  std::lock_guard l(estado().candado);
  estado().ajustes = a;
}

std::unique_ptr<Pinger> creaPinger() {
  // The copy lets the factory run with the mutex released; one that used these settings functions
  // would otherwise deadlock.
  FabricaPinger f;
  {
    std::lock_guard l(estado().candado);
    f = estado().fabrica;
  }
  return f ? f() : std::make_unique<PingerIcmp>();
}

void setFabricaPinger(FabricaPinger f) {
  std::lock_guard l(estado().candado);
  estado().fabrica = std::move(f);
}

std::shared_ptr<Resolutor> resolutor() {
  std::lock_guard l(estado().candado);
  // Made on demand, which is also how a null given to setResolutor brings the system resolver
  // back. Callers share ownership, so a lookup in progress survives a replacement.
  if (!estado().resolutor) estado().resolutor = std::make_shared<ResolutorSistema>();
  return estado().resolutor;
}

void setResolutor(std::shared_ptr<Resolutor> r) {
  std::lock_guard l(estado().candado);
  estado().resolutor = std::move(r);
}

void setGuardiaSondeo(GuardiaSondeo g) {
  std::lock_guard l(estado().candado);
  estado().guardia = std::move(g);
}

bool sondeoPermitido(const in_addr& destino) {
  // Called on a copy outside the lock, so several threads may be inside the guard at the same time
  // and it must allow for that.
  GuardiaSondeo g;
  {
    std::lock_guard l(estado().candado);
    g = estado().guardia;
  }
  return !g || g(destino);
}

QString textoIPv4(const in_addr& direccion) {
  char texto[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &direccion, texto, sizeof texto);
  return QString::fromLatin1(texto);
}

std::optional<in_addr> resuelveIPv4(const QString& host, QString* error) {
  QString fallo;
  const QStringList direcciones = resolutor()->directo(host, &fallo);
  for (const QString& d : direcciones) {
    in_addr a{};
    if (inet_pton(AF_INET, d.toLatin1().constData(), &a) == 1) return a;
  }
  // The lookup itself may have succeeded with no IPv4 address among its results; fallo is then
  // empty and the general text is used.
  if (error) *error = fallo.isEmpty() ? QStringLiteral("No hay una dirección IPv4 para ") + host : fallo;
  return std::nullopt;
}

QStringList ResolutorSistema::directo(const QString& nombre, QString* error) {
  addrinfo pista{};
  pista.ai_family = AF_UNSPEC;
  // One socket type keeps getaddrinfo from listing each address once per type; the contains test
  // below drops duplicates that remain.
  pista.ai_socktype = SOCK_STREAM;
  addrinfo* lista = nullptr;
  const int r = getaddrinfo(nombre.toUtf8().constData(), nullptr, &pista, &lista);
  if (r != 0) {
    if (error) *error = QString::fromLocal8Bit(gai_strerror(r));
    return {};
  }
  QStringList direcciones;
  for (addrinfo* a = lista; a; a = a->ai_next) {
    char texto[NI_MAXHOST] = {};
    if (getnameinfo(a->ai_addr, a->ai_addrlen, texto, sizeof texto, nullptr, 0, NI_NUMERICHOST) == 0) {
      const QString t = QString::fromLatin1(texto);
      if (!direcciones.contains(t)) direcciones << t;
    }
  }
  freeaddrinfo(lista);
  return direcciones;
}

QStringList ResolutorSistema::inverso(const QString& direccion, QString* error) {
  addrinfo pista{};
  pista.ai_family = AF_UNSPEC;
  // Accepts only address text, so a host name fails here instead of being looked up forward.
  pista.ai_flags = AI_NUMERICHOST;
  addrinfo* lista = nullptr;
  int r = getaddrinfo(direccion.toUtf8().constData(), nullptr, &pista, &lista);
  if (r != 0) {
    if (error) *error = QString::fromLocal8Bit(gai_strerror(r));
    return {};
  }
  char nombre[NI_MAXHOST] = {};
  // NI_NAMEREQD makes an address without a name an error; without it the number itself would come
  // back as the name.
  r = getnameinfo(lista->ai_addr, lista->ai_addrlen, nombre, sizeof nombre, nullptr, 0, NI_NAMEREQD);
  // Freed only after getnameinfo has read the address, and before the result is tested so that
  // both outcomes release it.
  freeaddrinfo(lista);
  if (r != 0) {
    if (error) *error = QString::fromLocal8Bit(gai_strerror(r));
    return {};
  }
  return {QString::fromUtf8(nombre)};
}

bool puertoAbierto(const in_addr& destino, int puerto, int esperaMs, const std::atomic<bool>* cancelar) {
  if (!sondeoPermitido(destino) || cancelado(cancelar)) return false;
  Socket s;
  // Non-blocking, because a blocking connect would wait for the system's own time-out and ignore
  // both esperaMs and the cancel flag.
  s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s.fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(puerto));
  a.sin_addr = destino;
  if (::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  if (errno != EINPROGRESS) return false;
  const auto inicio = Reloj::now();
  for (;;) {
    // Recomputed each round from the start time, so interrupted polls do not lengthen the wait.
    // With 250 ms left the slice is 100, with 40 left it is 40.
    const int resta = esperaMs - msDesde(inicio);
    if (resta <= 0 || cancelado(cancelar)) return false;
    pollfd p{s.fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, std::min(resta, 100));
    if (r < 0 && errno != EINTR) return false;
    if (r > 0) {
      int error = 0;
      socklen_t largo = sizeof error;
      // A refused connection also wakes poll; only SO_ERROR at zero means that the port accepted.
      return ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &largo) == 0 && error == 0;
    }
  }
}

Eco PingerIcmp::ping(const in_addr& destino, int bytes, int ttl, int esperaMs, const std::atomic<bool>* cancelar) {
  Eco eco;
  if (!sondeoPermitido(destino)) {
    eco.error = QStringLiteral("Destino no permitido");
    return eco;
  }
  Socket s;
  bool crudo = false;
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  // Kept because the second socket call may overwrite errno, and the message reports both
  // failures.
  const int errorDatagrama = errno;
  if (s.fd < 0) {
    s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    crudo = true;
  }
  if (s.fd < 0) {
    eco.estado = Eco::Estado::NoDisponible;
    eco.codigo = errno;
    eco.error = textoErrno(errorDatagrama) + QStringLiteral(" / ") + textoErrno(errno);
    return eco;
  }
  ::setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

  // One generator per thread, so parallel workers need no lock for it.
  thread_local std::mt19937 azar{std::random_device{}()};
  const uint16_t id = uint16_t(azar());
  const uint16_t secuencia = uint16_t(azar());
  // The upper limit leaves room for the headers: 65000 + 8 + 60 stays under the 65535 bytes of an
  // IPv4 packet.
  bytes = std::clamp(bytes, 0, 65000);
  std::vector<uint8_t> paquete(8 + size_t(bytes));
  paquete[0] = ICMP_ECHO;
  // High byte first, the order in which lee16 reads it back: 0x1234 is stored as 0x12, 0x34.
  paquete[4] = uint8_t(id >> 8);
  paquete[5] = uint8_t(id);
  paquete[6] = uint8_t(secuencia >> 8);
  paquete[7] = uint8_t(secuencia);
  for (size_t i = 8; i < paquete.size(); ++i) paquete[i] = uint8_t(azar());
  // Bytes 2 and 3 are still zero here, as the checksum has to be computed with its own field at
  // zero.
  const uint16_t suma = sumaIcmp(paquete.data(), paquete.size());
  paquete[2] = uint8_t(suma >> 8);
  paquete[3] = uint8_t(suma);

  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = destino;
  const auto inicio = Reloj::now();
  if (::sendto(s.fd, paquete.data(), paquete.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    eco.codigo = errno;
    eco.error = textoErrno(errno);
    if (errno == EHOSTUNREACH || errno == ENETUNREACH) eco.estado = Eco::Estado::Inaccesible;
    return eco;
  }
  // The datagram socket's identifier is the kernel's: its local "port".
  uint16_t idEsperado = id;
  if (!crudo) {
    sockaddr_in local{};
    socklen_t largo = sizeof local;
    if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &largo) == 0) idEsperado = ntohs(local.sin_port);
  }

  SolicitudEco solicitud;
  solicitud.destino = destino;
  solicitud.id = id;
  solicitud.idEsperado = idEsperado;
  solicitud.secuencia = secuencia;
  // Points into paquete, which must not be resized or destroyed while the loop below compares
  // against it.
  solicitud.paquete = paquete.data();
  solicitud.largo = paquete.size();
  solicitud.crudo = crudo;
  // Room for the IP header a raw socket puts first (at most 60 bytes).
  std::vector<uint8_t> buffer(paquete.size() + 128);
  for (;;) {
    // Counted from just before the send, so datagrams meant for others do not restart the
    // time-out.
    const int resta = esperaMs - msDesde(inicio);
    if (resta <= 0 || cancelado(cancelar)) break;
    pollfd p{s.fd, POLLIN, 0};
    const int r = ::poll(&p, 1, std::min(resta, 100));
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    sockaddr_in origen{};
    socklen_t largoOrigen = sizeof origen;
    const ssize_t n = ::recvfrom(s.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&origen), &largoOrigen);
    if (n < 0) {
      if (errno == EHOSTUNREACH || errno == ENETUNREACH) {
        eco.estado = Eco::Estado::Inaccesible;
        eco.codigo = errno;
        eco.error = textoErrno(errno);
        return eco;
      }
      // Other receive errors do not end the wait, since the reply may still come in time.
      continue;
    }
    const LecturaEco lectura = leeDatagramaEco(buffer.data(), size_t(n), origen.sin_addr, solicitud);
    if (lectura.clase == LecturaEco::Clase::Respuesta) {
      eco.estado = Eco::Estado::Respuesta;
      eco.ms = msDesde(inicio);
      eco.bytes = lectura.bytes;
      return eco;
    }
    if (lectura.clase == LecturaEco::Clase::Inaccesible) {
      eco.estado = Eco::Estado::Inaccesible;
      eco.codigo = lectura.tipo;
      eco.error = QStringLiteral("Host de destino inaccesible");
      return eco;
    }
  }
  // Reached on time-out, cancel or a failed poll; estado is still SinRespuesta, and only the text
  // tells a cancel apart.
  eco.codigo = ETIMEDOUT;
  eco.error = cancelado(cancelar) ? QStringLiteral("Cancelado") : QStringLiteral("Tiempo de espera agotado");
  return eco;
}

}  // namespace velora::devmgr
