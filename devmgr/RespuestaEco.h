#pragma once
// What one datagram read from the echo socket says about our request: its
// reply, an error about it, or someone else's. Bytes from the network only:
// no socket, no Qt.

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

namespace velora::devmgr {

// The request a datagram is matched against.
struct SolicitudEco {
  in_addr destino{};
  uint16_t id = 0;          // the identifier written in the request (errors quote it)
  uint16_t idEsperado = 0;  // the one a reply carries (on the datagram socket, the kernel's)
  uint16_t secuencia = 0;
  const uint8_t* paquete = nullptr;  // the request as sent, ICMP header first
  size_t largo = 0;
  bool crudo = false;  // raw socket: every datagram starts with its IP header
};

struct LecturaEco {
  enum class Clase {
    Ajena,        // not about our request: keep waiting
    Respuesta,    // our echo came back whole
    Inaccesible,  // the network says our request cannot reach the host
  };
  Clase clase = Clase::Ajena;
  int bytes = 0;     // data size of the reply
  uint8_t tipo = 0;  // ICMP type of an error
};

LecturaEco leeDatagramaEco(const uint8_t* datos, size_t n, const in_addr& origen, const SolicitudEco& s);

}  // namespace velora::devmgr
