#pragma once
// Terminal users on a simulated terminal, as the terminal-user windows'
// tests describe them: the user record, card, group and zones, templates per
// finger, the face, and the capabilities the windows ask about (text user
// numbers, algorithm, cards, faces, firmware).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimTerminal.h"

namespace velora::testing {

struct UsuarioSimulado {
  uint16_t numero = 0;
  std::string nombre, password;
  int privilegio = 0;  // 0-3; 4: a privilege the desktop does not name
  bool activo = true;
  uint32_t tarjeta = 0;  // 0: no card
  uint8_t grupo = 1;
  std::array<int, 3> zonas = {0, 0, 0};  // all 0: the group's zones
  std::map<uint8_t, simterminal::Bytes> huellas;  // finger 0-9 -> template bytes
  simterminal::Bytes rostro;  // face slot 50; empty: none
  std::string id;  // text ID of text-ID terminals; empty: the number
};

// What the terminal is. `perfil` gives the family (tft(), tarkomm(), ...)
// and firmware; the rest become its options and status words.
struct TerminalDeUsuarios {
  // A numeric-ID terminal by default; textId() for text user numbers.
  simterminal::Profile perfil = simterminal::Profile::blackAndWhite();
  int algoritmo = 9;  // "~TarkoFPVersion"; 0: option absent
  bool tarjetas = true;  // "~RFCardOn"
  bool rostros = false;  // device status 22
};

// The privilege byte of a user record.
uint8_t BytePrivilegio(int privilegio, bool activo);

// A template of `size` bytes, different for each (user, finger).
simterminal::Bytes TemplateDe(uint16_t numero, uint8_t dedo, std::size_t size = 512);

// Users 1..n named "Usuario<n>", password "<n>", card 9000 + n, with
// templates of fingers 0 and 1 (and a face when `conRostro`).
std::vector<UsuarioSimulado> UsuariosDePrueba(int n, bool conRostro = false);

// A simulated terminal on 127.0.0.1 holding the users.
std::unique_ptr<simterminal::Terminal> TerminalConUsuarios(const TerminalDeUsuarios& forma,
                                                           const std::vector<UsuarioSimulado>& usuarios);
// Puts the users (and nothing else) into a running terminal.
void PonUsuarios(simterminal::Terminal& terminal, const std::vector<UsuarioSimulado>& usuarios);

// The user record as the terminal keeps it now: name, password, privilege
// byte, card, group; false when the terminal has no such user.
struct RegistroSimulado {
  std::string nombre, password;
  uint8_t privilegio = 0;
  uint32_t tarjeta = 0;
  uint8_t grupo = 0;
};
bool LeeUsuario(simterminal::Terminal& terminal, uint16_t numero, RegistroSimulado& registro);
// The user number a text-ID terminal gave the user with this ID text (it
// numbers new users itself); 0 when it holds none.
uint16_t NumeroDeId(simterminal::Terminal& terminal, const std::string& id);

}  // namespace velora::testing
