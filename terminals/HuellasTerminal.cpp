/*
 * Moves a user's fingerprint templates to and from one connected terminal, choosing the device
 * call by terminal family, firmware and algorithm. FormaEscrituraHuellas makes that choice for
 * writing, and EscribeHuellas follows it finger by finger before deleting the fingers the user
 * lacks; LeeHuellas makes its own choice for reading. A failed call is judged by the terminal's
 * last error code, where 0 means there was nothing there, so that code must be fetched before
 * another call is made. TerminalOcupada is meant to enclose such work and enables the terminal
 * again on leaving the scope.
 */
#include "terminals/HuellasTerminal.h"

#include <QLocale>

#include "CTarkoEM.h"
#include "platform/Bitacora.h"
#include "terminals/TextoBiometrico.h"

namespace velora::terminals {

namespace {

constexpr int kMaquina = 1;

// A call the terminal answered "nothing there" (code 0) is no failure for a
// delete: the finger is gone either way.
bool nadaQueBorrar(CTarkoEM& t) {
  // Starts at -1 so that only a 0 really delivered by the terminal counts as nothing to delete.
  int codigo = -1;
  return t.GetLastError(codigo) && codigo == 0;
}

}  // namespace

// The small tolerance keeps a 6.6 that differs only by floating-point rounding on the new side;
// 6.5 stays well below.
bool FirmwareNueva(double firmware) { return firmware >= kFirmwareNueva - 1e-9; }

double NumeroFirmware(const QString& version) {
  QString numero;
  const qsizetype punto = version.indexOf(QLatin1Char('.'));
  if (punto < 0) {
    numero = version.left(3);
  } else {
    // Walks back from the point over the digits. In "Ver 6.65" the point is at 5 and inicio stops
    // at 4, so mid gives "6." and the next digit makes "6.6"; the second decimal is dropped.
    qsizetype inicio = punto;
    while (inicio > 0 && version[inicio - 1].isDigit()) --inicio;
    numero = version.mid(inicio, punto - inicio + 1);
    if (punto + 1 < version.size() && version[punto + 1].isDigit()) numero += version[punto + 1];
  }
  bool ok = false;
  const double valor = QLocale::c().toDouble(numero.trimmed(), &ok);
  // Text that is no number becomes 0, which FirmwareNueva treats as old firmware.
  return ok ? valor : 0;
}

QString TextoFirmware(double firmware) {
  return QLocale::c().toString(firmware, 'g', QLocale::FloatingPointShortest);
}

TextosHuellasTerminal TextosEnrolamiento() {
  return {QStringLiteral("VeloraEnroll"),
          QStringLiteral("|VeloraEnroll|Error al actualizar el template, TFT: Si, Firmware: "),
          QStringLiteral("|VeloraEnroll|Error al actualizar el template, B&W: Alg.: 10, Firmware: "),
          QStringLiteral("|VeloraEnroll|Error al actualizar el template, TFT: No, Firmware: ")};
}

FormaEscritura FormaEscrituraHuellas(const TerminalConectada& t, const TextosHuellasTerminal& bitacora) {
  const QString a10 = QStringLiteral(", Algoritmo: 10");
  const QString a9 = QStringLiteral(", Algoritmo: 9");
  // For TFT terminals the firmware picks the call and the algorithm only picks the templates:
  // firmware 6.5 with algorithm 10 uses VKR_SetUserTmpStr with the algorithm-10 set.
  if (t.tft) {
    const LlamadaHuella llamada =
        FirmwareNueva(t.firmware) ? LlamadaHuella::SetUserTmpExStr : LlamadaHuella::VKR_SetUserTmpStr;
    return t.algoritmo == 10 ? FormaEscritura{llamada, 10, bitacora.tft, a10} : FormaEscritura{llamada, 9, bitacora.tft, a9};
  }
  // For other terminals the algorithm alone decides, whatever the firmware. Any value but 10,
  // including 0 for unknown, falls through to algorithm 9.
  if (t.algoritmo == 10) return {LlamadaHuella::SetUserTmpExStr, 10, bitacora.bw10, a10};
  return {LlamadaHuella::SetUserTmpStr, 9, bitacora.bw9, a9};
}

int AlgoritmoLectura(const TerminalConectada& t) { return t.algoritmo == 10 ? 10 : 9; }

bool EscribeHuellas(CTarkoEM& t, const TerminalConectada& d, int id, const std::array<QString, 10>& textos9,
                    const std::array<QString, 10>& textos10, const TextosHuellasTerminal& bitacora) {
  const FormaEscritura forma = FormaEscrituraHuellas(d, bitacora);
  const std::array<QString, 10>& textos = forma.algoritmo == 10 ? textos10 : textos9;
  const std::array<QString, 10>& otros = forma.algoritmo == 10 ? textos9 : textos10;
  const QString numero = QString::number(id);
  bool todo = true;
  bool alguno = false, algunoOtro = false;
  std::array<bool, 10> tiene{};
  for (int dedo = 0; dedo < 10; ++dedo) {
    const QString plantilla = TemplateDeTexto(textos[size_t(dedo)]);
    algunoOtro = algunoOtro || TieneTemplate(otros[size_t(dedo)]);
    // A text without a usable template leaves tiene false, so the second loop handles the finger
    // as one the user lacks.
    if (plantilla.isEmpty()) continue;
    // Marked before the write is tried, so that a refused write does not lead the second loop to
    // delete the finger.
    tiene[size_t(dedo)] = alguno = true;
    bool ok = false;
    switch (forma.llamada) {
      case LlamadaHuella::SetUserTmpExStr: ok = t.SetUserTmpExStr(kMaquina, numero, dedo, 1, plantilla); break;
      case LlamadaHuella::VKR_SetUserTmpStr: ok = t.VKR_SetUserTmpStr(kMaquina, numero, dedo, plantilla); break;
      case LlamadaHuella::SetUserTmpStr: ok = t.SetUserTmpStr(kMaquina, id, dedo, plantilla); break;
    }
    if (!ok) {
      // The finger the terminal had stays: it is neither replaced nor deleted.
      Bitacora(MarcaDeTiempo() + forma.errorTexto + TextoFirmware(d.firmware) + forma.errorSufijo);
      todo = false;
    }
  }
  // Explains in the log why nothing was written when only the other algorithm's templates are
  // stored. It does not make the result false, and the second loop still deletes the fingers.
  if (!alguno && algunoOtro)
    Bitacora(MarcaDeTiempo() + '|' + bitacora.contexto + QStringLiteral("|El usuario ") + numero +
             QStringLiteral(" solo tiene templates de algoritmo ") + QString::number(forma.algoritmo == 10 ? 9 : 10));
  // The stored set is the master: fingers the user lacks go, also those a
  // former holder of the number left.
  for (int dedo = 0; dedo < 10; ++dedo) {
    if (tiene[size_t(dedo)]) continue;
    // The order matters: nadaQueBorrar reads the last error, so it has to follow the failed delete
    // directly.
    if (BorraHuella(t, d.tft, id, dedo) || nadaQueBorrar(t)) continue;
    Bitacora(MarcaDeTiempo() + '|' + bitacora.contexto + QStringLiteral("|Error al suprimir el template de Huella, ID: ") +
             numero);
    todo = false;
  }
  return todo;
}

bool LeeHuellas(CTarkoEM& t, const TerminalConectada& d, int id, std::array<QString, 10>& plantillas, int& codigo) {
  const QString numero = QString::number(id);
  codigo = 0;
  // Collected apart so that a read that breaks off at, say, finger 6 leaves the caller's
  // plantillas unchanged.
  std::array<QString, 10> leidas;
  for (int dedo = 0; dedo < 10; ++dedo) {
    QString plantilla;
    int largo = 0, bandera = 0;
    bool ok = false;
    if (d.algoritmo == 10) ok = t.GetUserTmpExStr(kMaquina, numero, dedo, bandera, plantilla, largo);
    else if (d.tft && d.algoritmo == 9) ok = t.VKR_GetUserTmpStr(kMaquina, numero, dedo, plantilla, largo);
    else ok = t.GetUserTmpStr(kMaquina, id, dedo, plantilla, largo);
    if (!ok) {
      // If the terminal delivers no code, c stays -1 and the read counts as failed, not as a
      // missing finger.
      int c = -1;
      t.GetLastError(c);
      if (c != 0) {
        codigo = c;
        return false;
      }
      plantilla.clear();  // the terminal has no such finger
    }
    leidas[size_t(dedo)] = plantilla;
  }
  plantillas = leidas;
  return true;
}

bool BorraHuella(CTarkoEM& t, bool tft, int id, int dedo) {
  // TFT terminals take the user number as text, the others as an integer.
  return tft ? t.VKR_DelUserTmpExt(kMaquina, QString::number(id), dedo) : t.DelUserTmp(kMaquina, id, dedo);
}

// A null terminal makes the object inactive, so the destructor needs no pointer test of its own.
// With activo false an inner object does not enable the terminal while an outer one still needs it
// disabled.
TerminalOcupada::TerminalOcupada(CTarkoEM* t, bool activo) : t_(t), activo_(activo && t) {
  if (activo_) t_->EnableDevice(kMaquina, false);
}

TerminalOcupada::~TerminalOcupada() {
  if (!activo_) return;
  // Refreshed while still disabled, so the terminal has the new data before it accepts users
  // again.
  t_->RefreshData(kMaquina);
  t_->EnableDevice(kMaquina, true);
}

}  // namespace velora::terminals
