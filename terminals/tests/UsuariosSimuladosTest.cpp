// The terminal-user kit: what it puts on a simulated terminal is what the
// SDK reads back (record, privilege byte, card, templates per finger, face).

#include <gtest/gtest.h>

#include <string>

#include "UsuariosSimulados.h"
#include "tarkoemsdk.h"

using namespace velora::testing;

namespace {

// Builds a simulated terminal from three test users and reads it back through the SDK's Q_
// functions, then through LeeUsuario. Enlace holds the connection handle and closes it on leaving
// the test, also when an ASSERT returns early. It is created after the terminal and so destroyed
// before it, which closes the connection while the terminal still exists.
struct Enlace {
  void* h;
  explicit Enlace(const velora::simterminal::Terminal& t) : h(Q_Connect_NETEX(t.address().c_str(), t.port(), 0, 0, 0)) {}
  ~Enlace() {
    if (h) Q_Close(h);
  }
};

TEST(TerminalUserKit, UsersTemplatesAndFacesReadBack) {
  auto usuarios = UsuariosDePrueba(3, true);
  usuarios[1].privilegio = 3;
  usuarios[1].activo = false;
  usuarios[2].tarjeta = 0;
  usuarios[2].huellas.clear();
  TerminalDeUsuarios forma;
  forma.perfil = velora::simterminal::Profile::tarkomm();
  forma.rostros = true;
  auto terminal = TerminalConUsuarios(forma, usuarios);
  Enlace e(*terminal);
  ASSERT_NE(nullptr, e.h);

  ASSERT_EQ(1, Q_ReadUserInfo(e.h));
  const struct {
    int numero, privilegio, activo;
    const char* nombre;
    uint32_t tarjeta;
  } esperados[] = {{1, 0, 1, "Usuario1", 9001}, {2, 3, 0, "Usuario2", 9002}, {3, 0, 1, "Usuario3", 0}};
  for (const auto& x : esperados) {
    SCOPED_TRACE(x.numero);
    int numero = 0, privilegio = -1, activo = -1, pin2 = 0, grupo = 0, zonas[4] = {};
    char nombre[Q_USER_NAME_SIZE] = {}, password[Q_USER_PASSWORD_SIZE] = {};
    unsigned char tarjeta[Q_CARD_SIZE] = {};
    ASSERT_EQ(1, Q_GetUserInfo(e.h, &numero, nombre, &privilegio, &activo, password, tarjeta, &pin2, &grupo, zonas));
    EXPECT_EQ(x.numero, numero);
    EXPECT_STREQ(x.nombre, nombre);
    EXPECT_EQ(std::to_string(x.numero), password);
    EXPECT_EQ(x.privilegio, privilegio);
    EXPECT_EQ(x.activo, activo);
    // The card number comes as four bytes, lowest first: 9001 is 0x2329, so 0x29, 0x23, 0, 0. The
    // top byte is widened to uint32_t before its shift, because as an int a value from 128 up
    // would reach the sign bit.
    EXPECT_EQ(x.tarjeta, uint32_t(tarjeta[0] | tarjeta[1] << 8 | tarjeta[2] << 16 | uint32_t(tarjeta[3]) << 24));
  }

  unsigned char buffer[4096];
  int largo = sizeof buffer;
  ASSERT_EQ(1, Q_GetUserTmp(e.h, 1, 1, buffer, &largo));
  EXPECT_EQ(TemplateDe(1, 1), velora::simterminal::Bytes(buffer, buffer + largo));
  // largo goes in as the buffer's capacity and comes out as the length read, so it is reset before
  // the next call.
  largo = sizeof buffer;
  EXPECT_EQ(0, Q_GetUserTmp(e.h, 3, 0, buffer, &largo));
  largo = sizeof buffer;
  ASSERT_EQ(1, Q_GetUserFace(e.h, "2", 50, buffer, &largo));
  EXPECT_EQ(usuarios[1].rostro, velora::simterminal::Bytes(buffer, buffer + largo));

  RegistroSimulado r;
  ASSERT_TRUE(LeeUsuario(*terminal, 2, r));
  EXPECT_EQ("Usuario2", r.nombre);
  EXPECT_EQ(BytePrivilegio(3, false), r.privilegio);
  EXPECT_EQ(9002u, r.tarjeta);
  EXPECT_FALSE(LeeUsuario(*terminal, 9, r));
}

}  // namespace
