// Which datagrams on the echo socket end a ping: only the whole reply from
// the pinged address to our identifier and sequence, or an error quoting our
// own request; anything else, however short or malformed, is waited past.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/ip_icmp.h>

#include <vector>

#include "devmgr/RespuestaEco.h"

using velora::devmgr::LecturaEco;
using velora::devmgr::leeDatagramaEco;
using velora::devmgr::SolicitudEco;
using Clase = LecturaEco::Clase;
using Bytes = std::vector<uint8_t>;

namespace {

// The result of inet_pton is not looked at, so pass dotted IPv4 literals; a text it rejects leaves
// the zeroed 0.0.0.0.
in_addr direccion(const char* texto) {
  in_addr a{};
  inet_pton(AF_INET, texto, &a);
  return a;
}

// Our request: identifier 0x1234, sequence 0x5678, 6 bytes of data.
const Bytes kPeticion = {ICMP_ECHO, 0, 0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4, 5, 6};

// The pointer in paquete leads into kPeticion, which lives as long as the program, so the request
// stays valid after the return.
SolicitudEco solicitud(bool crudo) {
  SolicitudEco s;
  s.destino = direccion("127.0.0.9");
  s.id = 0x1234;
  s.idEsperado = crudo ? 0x1234 : 0x0042;  // the datagram socket's own identifier
  s.secuencia = 0x5678;
  s.paquete = kPeticion.data();
  s.largo = kPeticion.size();
  s.crudo = crudo;
  return s;
}

// The request turned into its reply, with the identifier in network order: 0x0042 is written as
// 0x00, 0x42. Sequence, data and the two checksum bytes stay those of kPeticion; nothing
// recomputes the checksum.
Bytes respuesta(uint16_t id) {
  Bytes r = kPeticion;
  r[0] = ICMP_ECHOREPLY;
  r[4] = uint8_t(id >> 8);
  r[5] = uint8_t(id);
  return r;
}

// Puts an IPv4 header of `palabras` 32-bit words before the message. The first byte holds version
// 4 and that length: 5 gives 0x45 and 20 bytes, 15 gives 0x4F and 60 bytes, the longest header
// there is. The other header bytes stay zero, so the sender is known from `origen` alone.
Bytes conCabeceraIp(const Bytes& icmp, int palabras = 5) {
  Bytes b(size_t(palabras) * 4, 0);
  b[0] = uint8_t(0x40 | palabras);
  b.insert(b.end(), icmp.begin(), icmp.end());
  return b;
}

// An error about `citada` (an IP header and our request's first 8 bytes).
Bytes error(uint8_t tipo, const Bytes& citada) {
  // Eight bytes of ICMP error header, then the quoted 20-byte IP header and 8 bytes of request;
  // with the outer IP header the datagram has 20 + 8 + 28 = 56 bytes.
  Bytes icmp = {tipo, 1, 0, 0, 0, 0, 0, 0};
  const Bytes original = conCabeceraIp(Bytes(citada.begin(), citada.begin() + 8));
  icmp.insert(icmp.end(), original.begin(), original.end());
  return conCabeceraIp(icmp);
}

}  // namespace

TEST(RespuestaEco, OnlyOurWholeReplyOrAnErrorAboutOurRequestEndsThePing) {
  Bytes otraSecuencia = respuesta(0x0042);
  // Flipping the lowest bit makes the sequence 0x5679, the smallest difference that must be told
  // apart.
  otraSecuencia[7] ^= 1;
  Bytes otrosDatos = respuesta(0x0042);
  otrosDatos.back() ^= 1;
  Bytes corta = respuesta(0x0042);
  corta.pop_back();
  Bytes ajenaCitada = kPeticion;
  ajenaCitada[7] ^= 1;
  Bytes citadaNoEco = kPeticion;
  // Identifier and sequence still match here, so the quoted ICMP type is what rules this error
  // out.
  citadaNoEco[0] = ICMP_TIMESTAMP;
  Bytes cabeceraCorta = conCabeceraIp(respuesta(0x1234));
  cabeceraCorta[0] = 0x44;  // an IP header of 16 bytes does not exist
  const Bytes errorCrudo = error(ICMP_DEST_UNREACH, kPeticion);
  // Without the outer 20 bytes the datagram begins at the ICMP error itself, the layout used for
  // the datagram socket.
  const Bytes sinCabecera(errorCrudo.begin() + 20, errorCrudo.end());

  const struct {
    const char* caso;
    bool crudo;
    Bytes datos;
    const char* origen;
    Clase clase;
    int bytes;
    uint8_t tipo;
  } casos[] = {
      {"reply on the datagram socket", false, respuesta(0x0042), "127.0.0.9", Clase::Respuesta, 6, 0},
      {"reply behind its IP header", true, conCabeceraIp(respuesta(0x1234)), "127.0.0.9", Clase::Respuesta, 6, 0},
      {"reply with IP options", true, conCabeceraIp(respuesta(0x1234), 15), "127.0.0.9", Clase::Respuesta, 6, 0},
      {"from another address", false, respuesta(0x0042), "127.0.0.8", Clase::Ajena, 0, 0},
      {"another identifier", false, respuesta(0x1234), "127.0.0.9", Clase::Ajena, 0, 0},
      {"another sequence", false, otraSecuencia, "127.0.0.9", Clase::Ajena, 0, 0},
      {"other data", false, otrosDatos, "127.0.0.9", Clase::Ajena, 0, 0},
      {"cut short", false, corta, "127.0.0.9", Clase::Ajena, 0, 0},
      {"our own request looped back", false, kPeticion, "127.0.0.9", Clase::Ajena, 0, 0},
      {"empty", true, {}, "127.0.0.9", Clase::Ajena, 0, 0},
      {"header length below the minimum", true, cabeceraCorta, "127.0.0.9", Clase::Ajena, 0, 0},
      {"header only", true, conCabeceraIp({}), "127.0.0.9", Clase::Ajena, 0, 0},
      {"unreachable, our request", true, error(ICMP_DEST_UNREACH, kPeticion), "10.0.0.1", Clase::Inaccesible, 0,
       ICMP_DEST_UNREACH},
      {"ttl exceeded, our request", true, error(ICMP_TIME_EXCEEDED, kPeticion), "10.0.0.1", Clase::Inaccesible, 0,
       ICMP_TIME_EXCEEDED},
      {"unreachable, another request", true, error(ICMP_DEST_UNREACH, ajenaCitada), "10.0.0.1", Clase::Ajena, 0, 0},
      {"unreachable, not an echo", true, error(ICMP_DEST_UNREACH, citadaNoEco), "10.0.0.1", Clase::Ajena, 0, 0},
      {"unreachable on the datagram socket", false, sinCabecera, "10.0.0.1", Clase::Ajena, 0, 0},
  };
  for (const auto& c : casos) {
    // For the "empty" case data() may be null, so the size of 0 has to be respected before a byte
    // is read.
    const LecturaEco l = leeDatagramaEco(c.datos.data(), c.datos.size(), direccion(c.origen), solicitud(c.crudo));
    EXPECT_EQ(c.clase, l.clase) << c.caso;
    EXPECT_EQ(c.bytes, l.bytes) << c.caso;
    EXPECT_EQ(c.tipo, l.tipo) << c.caso;
  }
}
