// Datagrams read from the echo socket: any bytes, read as from the raw or the
// datagram socket, are classified without reading outside them, and a reply
// is taken only when it is our request's size and data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <netinet/ip_icmp.h>

#include "devmgr/RespuestaEco.h"

using namespace velora::devmgr;

namespace {
// identifier 0x1234, sequence 0x5678, 6 bytes of data
const uint8_t kPeticion[] = {ICMP_ECHO, 0, 0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 5, 6};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so a read past it is caught.
  uint8_t* datos = new uint8_t[size ? size : 1];
  if (size) std::memcpy(datos, data, size);
  for (bool crudo : {false, true}) {
    SolicitudEco s;
    s.destino.s_addr = 0x0900007f;
    s.id = 0x1234;
    s.idEsperado = 0x1234;
    s.secuencia = 0x5678;
    s.paquete = kPeticion;
    s.largo = sizeof kPeticion;
    s.crudo = crudo;
    const LecturaEco l = leeDatagramaEco(datos, size, s.destino, s);
    if (l.clase == LecturaEco::Clase::Respuesta && l.bytes != int(sizeof kPeticion) - 8) __builtin_trap();
    if (l.clase == LecturaEco::Clase::Respuesta && size < sizeof kPeticion) __builtin_trap();
    if (l.clase == LecturaEco::Clase::Inaccesible && (!crudo || (l.tipo != ICMP_DEST_UNREACH && l.tipo != ICMP_TIME_EXCEEDED)))
      __builtin_trap();
  }
  delete[] datos;
  return 0;
}
