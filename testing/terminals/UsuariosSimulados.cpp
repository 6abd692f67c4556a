/*
 * Fills simulated terminals with test users and reads them back from the stored bytes.
 * TerminalConUsuarios sets up the terminal and hands the list to PonUsuarios, which writes users,
 * templates and faces. Records are read and written inside withState, and the readers pick the
 * layout by record size.
 */
#include "UsuariosSimulados.h"

#include <algorithm>

namespace velora::testing {

using simterminal::Bytes;

// Bit 0 marks an inactive user and the level sits above it: level 3 gives 14, or 15 when inactive.
uint8_t BytePrivilegio(int privilegio, bool activo) {
  static constexpr uint8_t kBytes[5] = {0, 2, 6, 14, 10};
  const uint8_t b = privilegio >= 0 && privilegio <= 4 ? kBytes[privilegio] : uint8_t(privilegio << 1);
  return static_cast<uint8_t>(b | (activo ? 0 : 1));
}

Bytes TemplateDe(uint16_t numero, uint8_t dedo, std::size_t size) { return simterminal::makeTemplate(numero, dedo, size); }

std::vector<UsuarioSimulado> UsuariosDePrueba(int n, bool conRostro) {
  std::vector<UsuarioSimulado> usuarios;
  for (int i = 1; i <= n; ++i) {
    UsuarioSimulado u;
    u.numero = static_cast<uint16_t>(i);
    u.nombre = "Usuario" + std::to_string(i);
    u.password = std::to_string(i);
    u.tarjeta = 9000u + static_cast<uint32_t>(i);
    u.huellas[0] = TemplateDe(u.numero, 0);
    u.huellas[1] = TemplateDe(u.numero, 1);
    if (conRostro) u.rostro = TemplateDe(u.numero, 50, 1400);
    usuarios.push_back(std::move(u));
  }
  return usuarios;
}

void PonUsuarios(simterminal::Terminal& terminal, const std::vector<UsuarioSimulado>& usuarios) {
  terminal.withState([&](simterminal::TerminalState& s) {
    std::vector<simterminal::SimUser> registros;
    // Cleared first, so users missing from the new list leave no templates or faces behind.
    s.records.templates.clear();
    s.records.faces.clear();
    for (const UsuarioSimulado& u : usuarios) {
      simterminal::SimUser r;
      r.number = u.numero;
      r.privilegeByte = BytePrivilegio(u.privilegio, u.activo);
      r.name = u.nombre;
      r.password = u.password;
      r.card = u.tarjeta;
      r.group = u.grupo;
      r.zones = u.zonas;
      // Three zeros mean the user follows the group. The first text zone is then 0, otherwise 1:
      // zones 2, 0, 0 become 1, 2, 0, 0.
      r.followsGroup = u.zonas == std::array<int, 3>{0, 0, 0};
      r.pin2 = u.numero;
      // Faces are stored under this id but templates under the number, so it must be set before
      // the face is added.
      r.id = u.id.empty() ? std::to_string(u.numero) : u.id;
      r.textZones = {uint16_t(r.followsGroup ? 0 : 1), uint16_t(u.zonas[0]), uint16_t(u.zonas[1]),
                     uint16_t(u.zonas[2])};
      registros.push_back(r);
      for (const auto& [dedo, datos] : u.huellas) s.records.templates[{u.numero, dedo}] = {1, datos};
      if (!u.rostro.empty()) s.records.faces[{r.id, uint8_t(50)}] = u.rostro;
    }
    simterminal::putUsers(s, registros);
    return 0;
  });
}

std::unique_ptr<simterminal::Terminal> TerminalConUsuarios(const TerminalDeUsuarios& forma,
                                                           const std::vector<UsuarioSimulado>& usuarios) {
  simterminal::Options o;
  o.profile = forma.perfil;
  // An algoritmo of 0 or less leaves the version text empty.
  o.profile.fpVersion = forma.algoritmo > 0 ? std::to_string(forma.algoritmo) : std::string();
  auto terminal = std::make_unique<simterminal::Terminal>(o);
  terminal->setOption("~RFCardOn", forma.tarjetas ? "1" : "0");
  terminal->withState([&](simterminal::TerminalState& s) {
    s.statusWords[22] = forma.rostros ? 1 : 0;
    return 0;
  });
  PonUsuarios(*terminal, usuarios);
  return terminal;
}

bool LeeUsuario(simterminal::Terminal& terminal, uint16_t numero, RegistroSimulado& registro) {
  return terminal.withState([&](simterminal::TerminalState& s) {
    const Bytes r = simterminal::userRecord(s, numero);
    const auto texto = [&](std::size_t at, std::size_t width) {
      std::string t(reinterpret_cast<const char*>(r.data() + at), width);
      // A text that fills its field has no NUL; find then gives npos and substr keeps the full
      // width.
      return t.substr(0, t.find('\0'));
    };
    const auto u32 = [&](std::size_t at) { return simterminal::le32(r.data() + at); };
    if (r.size() == 72) {
      registro = {texto(11, 24), texto(3, 8), r[2], u32(35), r[39]};
      return true;
    }
    if (r.size() == 28) {
      registro = {texto(8, 8), texto(3, 5), r[2], u32(16), uint8_t(r[21] & 0x0F)};
      return true;
    }
    // This layout gives no card or group, so both read as 0. Any other size, an empty record
    // included, returns false and leaves registro as it was.
    if (r.size() == 16) {
      registro = {texto(8, 8), texto(3, 5), r[2], 0, 0};
      return true;
    }
    return false;
  });
}

uint16_t NumeroDeId(simterminal::Terminal& terminal, const std::string& id) {
  return terminal.withState([&](simterminal::TerminalState& s) -> uint16_t {
    for (const Bytes& r : s.records.users) {
      // Skips the shorter records, which end before the id text at bytes 48 to 71. The first match
      // wins, and 0 means none was found.
      if (r.size() != 72) continue;
      const std::string texto(reinterpret_cast<const char*>(r.data() + 48), 24);
      if (texto.substr(0, texto.find('\0')) == id) return simterminal::le16(r.data());
    }
    return 0;
  });
}

}  // namespace velora::testing
