// The lines of a punch file from outside: any bytes give lines whose fields
// decode to numbers and a date-time or to a reason to skip them, never a
// crash, a hang or a read out of bounds.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "attendance/PunchFile.h"

namespace att = velora::attendance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  att::LectorDeLineas lector(buffer);
  QString linea;
  while (lector.siguiente(linea)) {
    att::CamposChecada campos;
    const att::LineaTarko motivo = att::RevisaLineaTarko(linea, campos);
    if (motivo == att::LineaTarko::Registra && (campos.campos < 6 || !campos.Fecha.isValid())) __builtin_trap();
    if (motivo != att::LineaTarko::Registra && att::TextoLineaTarko(motivo, 1).isEmpty()) __builtin_trap();
    const att::CamposChecada c = att::DecodificaCampos(linea);
    if (c.campos < 1 || c.campos > linea.size() + 1) __builtin_trap();
    if (att::RevisaLineaArchivo(c) == att::LineaArchivo::Registra && (c.Clave < 1 || !c.Fecha.isValid()))
      __builtin_trap();
  }
  return 0;
}
