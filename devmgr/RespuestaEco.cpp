/*
 * Sorts one received datagram by its bytes alone. On a raw socket the IP header is stepped over
 * first; the ICMP part is then tried as our reply, next as an error quoting our request, and
 * whatever is too short or does not match stays Ajena.
 */
#include "devmgr/RespuestaEco.h"

#include <cstring>
#include <netinet/ip_icmp.h>

namespace velora::devmgr {

namespace {
uint16_t lee16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
}  // namespace

LecturaEco leeDatagramaEco(const uint8_t* datos, size_t n, const in_addr& origen, const SolicitudEco& s) {
  LecturaEco lectura;
  const uint8_t* icmp = datos;
  size_t largo = n;
  if (s.crudo) {
    if (largo < 1) return lectura;
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, the smallest valid
    // header.
    const size_t cabecera = size_t(datos[0] & 0x0f) * 4;
    if (cabecera < 20 || largo < cabecera + 8) return lectura;
    icmp += cabecera;
    largo -= cabecera;
  }
  if (largo < 8) return lectura;
  const uint8_t tipo = icmp[0];
  // The length tests stand before memcmp because they keep s.largo - 8 from wrapping and the
  // comparison inside both buffers.
  if (tipo == ICMP_ECHOREPLY && origen.s_addr == s.destino.s_addr && lee16(icmp + 4) == s.idEsperado &&
      lee16(icmp + 6) == s.secuencia && s.largo >= 8 && largo == s.largo &&
      std::memcmp(icmp + 8, s.paquete + 8, s.largo - 8) == 0) {
    lectura.clase = LecturaEco::Clase::Respuesta;
    lectura.bytes = int(largo - 8);
    return lectura;
  }
  // An error about our own request quotes its IP header and the first eight
  // bytes of our ICMP header after its own.
  if (s.crudo && (tipo == ICMP_DEST_UNREACH || tipo == ICMP_TIME_EXCEEDED) && largo >= 8 + 20 + 8) {
    const uint8_t* original = icmp + 8;
    const size_t cabecera = size_t(original[0] & 0x0f) * 4;
    if (cabecera >= 20 && largo >= 8 + cabecera + 8 && original[cabecera] == ICMP_ECHO &&
        lee16(original + cabecera + 4) == s.id && lee16(original + cabecera + 6) == s.secuencia) {
      lectura.clase = LecturaEco::Clase::Inaccesible;
      lectura.tipo = tipo;
    }
  }
  return lectura;
}

}  // namespace velora::devmgr
