// Stored biometric text from the database or a terminal: any bytes read as a
// stored template or as a face blob give a template without line breaks or
// outer blanks, and the face blob's form is stable once written.
#include <cstddef>
#include <cstdint>

#include "terminals/TextoBiometrico.h"

using namespace velora::terminals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString texto = RostroDeBytes(bytes);

  const QString t = TemplateDeTexto(texto);
  if (t.contains(QLatin1Char('\n'))) __builtin_trap();
  if (!t.isEmpty() && (t.front().unicode() <= 0x20 || t.back().unicode() <= 0x20)) __builtin_trap();
  if (EncabezadoDeTexto(texto).size() > 4) __builtin_trap();

  // Written back: every line ends with CR LF, and writing the read-back form
  // again gives the same bytes.
  const QByteArray escrito = RostroABytes(texto);
  if (!escrito.isEmpty() && !escrito.endsWith("\r\n")) __builtin_trap();
  if (RostroABytes(RostroDeBytes(escrito)) != escrito) __builtin_trap();

  // A template stored under any header reads back as itself, trimmed, when it
  // is one line.
  if (!t.isEmpty()) {
    const QString guardado = TextoTemplate(OrigenTerminal(QString(), QStringLiteral("v"), QString(), QString()), t);
    if (TemplateDeTexto(guardado) != t) __builtin_trap();
  }
  (void)TemplateFaceLectura(EncabezadoTemplate({}), texto);
  return 0;
}
