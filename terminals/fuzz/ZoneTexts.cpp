// Fuzz target: zone texts and three-zone texts as a terminal or the database
// may hand them over. Whatever comes in, a week read from it is a valid zone,
// a valid text reads back to itself, and three keys read from a text write
// back to a text that reads the same keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "terminals/ZonaHoraria.h"

using namespace velora::terminals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  bool fuera = false;
  const SemanaZona semana = LeeZona(texto, &fuera);
  const QString escrito = TextoZona(semana);
  if (!ZonaValida(escrito)) std::abort();
  if (ZonaValida(texto) && (fuera || escrito != texto.trimmed())) std::abort();
  for (const DiaZona& dia : semana)
    if (TextoDia(dia).size() != 11) std::abort();

  if (const auto claves = LeeTresZonas(texto)) {
    const auto otra = LeeTresZonas(TextoTresZonas((*claves)[0], (*claves)[1], (*claves)[2]));
    if (!otra || *otra != *claves) std::abort();
  }
  return 0;
}
