#pragma once
// Fingerprint templates between a user's stored texts and a connected
// terminal: which call carries a template (by family, firmware and
// algorithm), writing a user's whole set, reading it back, deleting one
// finger, and the bracket that disables the terminal around a change. The
// enrolment window and the windows that write users to many terminals share
// these.

#include <QString>
#include <array>

class CTarkoEM;

namespace velora::terminals {

// What the desktop learns of a terminal when it connects, and what decides
// the calls that carry templates.
struct TerminalConectada {
  bool tft = false;     // text user numbers (IsTFTMachine)
  double firmware = 0;  // NumeroFirmware of the firmware text
  int algoritmo = 0;    // "~TarkoFPVersion" as a whole number, 0 when none
};

// Firmware from this number on takes the Ex template calls.
inline constexpr double kFirmwareNueva = 6.6;
bool FirmwareNueva(double firmware);

// The firmware number of a firmware text: the whole run of digits before the
// first "." and the one digit after it ("Ver 6.60 Apr 12 2010" 6.6, "Ver
// 10.2" 10.2); without a point the first three characters; read with "."
// whatever the machine's locale; 0 when that is no number.
double NumeroFirmware(const QString& version);
// The shortest decimal form with "." (6.6, 10, 0).
QString TextoFirmware(double firmware);

// The template calls of a whole-set write, by terminal.
enum class LlamadaHuella {
  SetUserTmpExStr,    // text number, flag 1
  VKR_SetUserTmpStr,  // text number
  SetUserTmpStr,      // whole number
};

// The log texts of a whole-set write; each window writing templates has its
// own. Each refused template logs its text, the firmware number and the
// algorithm's ending.
struct TextosHuellasTerminal {
  QString contexto;  // of the delete and single-algorithm lines
  QString tft;       // a TFT terminal
  QString bw10;      // another terminal, algorithm 10
  QString bw9;       // another terminal, algorithm 9
};
// The enrolment window's.
TextosHuellasTerminal TextosEnrolamiento();

struct FormaEscritura {
  LlamadaHuella llamada;
  int algoritmo;       // the stored templates taken: 10 or 9
  QString errorTexto;  // log text before the firmware number
  QString errorSufijo; // after it
};
FormaEscritura FormaEscrituraHuellas(const TerminalConectada& t,
                                     const TextosHuellasTerminal& bitacora = TextosEnrolamiento());

// The columns a read from this terminal fills: 10 or 9.
int AlgoritmoLectura(const TerminalConectada& t);

// Makes the terminal hold exactly the user's stored fingers of its
// algorithm: each stored finger is written first (a write replaces the
// finger), then the fingers the user lacks are deleted, so a write the
// terminal refuses never costs it the finger it had. Every refusal is logged
// and makes the result false; the other fingers are still sent. `textos9` and
// `textos10` are the stored texts by finger (header and template).
bool EscribeHuellas(CTarkoEM& t, const TerminalConectada& d, int id, const std::array<QString, 10>& textos9,
                    const std::array<QString, 10>& textos10,
                    const TextosHuellasTerminal& bitacora = TextosEnrolamiento());

// Reads the ten fingers of the terminal's algorithm (bare templates; "" for
// a finger the terminal does not have). False, with the terminal's code, when
// a read failed for any other reason: nothing of the user is to be stored.
bool LeeHuellas(CTarkoEM& t, const TerminalConectada& d, int id, std::array<QString, 10>& plantillas, int& codigo);

// Deletes one finger of the user on the terminal.
bool BorraHuella(CTarkoEM& t, bool tft, int id, int dedo);

// The terminal disabled while a user is changed or read: EnableDevice(false)
// at construction, RefreshData and EnableDevice(true) when it ends, so no
// way out (a failure, an exception) leaves the terminal disabled. Inactive
// when the caller already holds the terminal (compound actions).
class TerminalOcupada {
 public:
  TerminalOcupada(CTarkoEM* t, bool activo);
  ~TerminalOcupada();
  TerminalOcupada(const TerminalOcupada&) = delete;
  TerminalOcupada& operator=(const TerminalOcupada&) = delete;

 private:
  CTarkoEM* t_;
  bool activo_;
};

}  // namespace velora::terminals
