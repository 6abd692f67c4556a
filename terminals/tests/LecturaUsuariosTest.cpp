// Storing what a terminal holds of its users: data, the ten fingers of its
// algorithm and the face, against a simulated terminal and a real database.
// A refused or lost read never becomes "no template".

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "CTarkoEM.h"
#include "RecordingTarkoEM.h"
#include "UsuariosSimulados.h"
#include "terminals/LecturaUsuarios.h"
#include "terminals/TerminalSession.h"
#include "testing/TestEnv.h"
#include "testing/employees/EmployeeBuilder.h"

using namespace velora::testing;
using namespace velora::terminals;

namespace {

QString base64(const velora::simterminal::Bytes& b) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toBase64());
}
QString texto(const QVariant& v) { return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString(); }

struct Mundo {
  TestEnv env;
  RecordingFactory sdk;
  std::unique_ptr<velora::simterminal::Terminal> terminal;
  std::unique_ptr<CTarkoEM> t;
  TerminalLeida d;

  Mundo(const std::vector<UsuarioSimulado>& usuarios, int algoritmo,
        velora::simterminal::Profile perfil = velora::simterminal::Profile::blackAndWhite()) {
    TerminalDeUsuarios forma;
    forma.perfil = perfil;
    forma.algoritmo = algoritmo;
    terminal = TerminalConUsuarios(forma, usuarios);
    t = CTarkoEM::create();
    EXPECT_TRUE(t->Connect_Net("127.0.0.1", terminal->port()));
    d.origen = OrigenTerminal("", "Ver 6.21", "SER", "SDK");
    d.algoritmo = algoritmo;
  }
  QSqlDatabase db() { return env.database(); }
};

TEST(ReadingUsers, FingersOfTheTerminalsAlgorithmOnly) {
  auto usuarios = UsuariosDePrueba(4);
  Mundo w(usuarios, 10, velora::simterminal::Profile::textId());
  const QString viejo = TextoTemplate(w.d.origen, "VIEJO");
  for (int id = 1; id <= 3; ++id)
    TerminalUserRow(id).huella(9, 0, viejo).huella(10, 5, viejo).huella(10, 0, viejo).insert(w.db());
  LecturaUsuarios l(w.db());
  EXPECT_EQ(ResultadoFila::Hecho, l.UpdateHuella(*w.t, w.d, 1));
  const QVariantMap r = ReadTerminalUser(w.db(), 1);
  EXPECT_EQ(base64(usuarios[0].huellas[0]), TemplateDeTexto(texto(r["TEMPLATE100"])));
  EXPECT_EQ(base64(usuarios[0].huellas[1]), TemplateDeTexto(texto(r["TEMPLATE101"])));
  EXPECT_EQ(TextoTemplate(w.d.origen, base64(usuarios[0].huellas[0])), texto(r["TEMPLATE100"]));
  // The eight fingers the terminal lacks are emptied; algorithm 9 is untouched.
  EXPECT_EQ("", texto(r["TEMPLATE105"]));
  EXPECT_EQ(viejo, texto(r["TEMPLATE90"]));

  // A refused read leaves the user's columns as they were; the next user is
  // stored. (User 1 made ten calls; the 12th is user 2's second finger.)
  w.sdk.fail("GetUserTmpExStr", 12, FailureKind::Code, -2);
  CTarkoEM* t2 = w.t.get();
  EXPECT_EQ(ResultadoFila::Error, l.UpdateHuella(*t2, w.d, 2));
  EXPECT_EQ(viejo, texto(ReadTerminalUser(w.db(), 2)["TEMPLATE100"]));
  EXPECT_EQ(viejo, texto(ReadTerminalUser(w.db(), 2)["TEMPLATE105"]));
  EXPECT_EQ(ResultadoFila::Hecho, l.UpdateHuella(*t2, w.d, 3));
  EXPECT_EQ(base64(usuarios[2].huellas[0]), TemplateDeTexto(texto(ReadTerminalUser(w.db(), 3)["TEMPLATE100"])));

  // A terminal user without a row changes nothing and says so.
  EXPECT_EQ(ResultadoFila::SinFila, l.UpdateHuella(*t2, w.d, 4));

  // A stored user the terminal does not hold: nothing there, so his fingers
  // of this algorithm are emptied.
  TerminalUserRow(9).huella(10, 0, viejo).insert(w.db());
  EXPECT_EQ(ResultadoFila::Hecho, l.UpdateHuella(*t2, w.d, 9));
  EXPECT_EQ("", texto(ReadTerminalUser(w.db(), 9)["TEMPLATE100"]));
}

TEST(ReadingUsers, FacesNoneAndLost) {
  auto usuarios = UsuariosDePrueba(2, true);
  usuarios[1].rostro.clear();
  Mundo w(usuarios, 9, velora::simterminal::Profile::tarkomm());
  TerminalUserRow(1).insert(w.db());
  TerminalUserRow(2).rostro("viejo", QByteArray("viejo")).insert(w.db());
  LecturaUsuarios l(w.db());
  ASSERT_EQ(ResultadoFila::Hecho, l.UpdateRostro(*w.t, w.d, 1));
  const QVariantMap r = ReadTerminalUser(w.db(), 1);
  const QString cara = base64(usuarios[0].rostro);
  EXPECT_EQ(cara, TemplateDeTexto(RostroDeBytes(r["TEMPLATEROSTRO"].toByteArray())));
  EXPECT_EQ(TemplateFaceLectura(EncabezadoTemplate(w.d.origen), cara), texto(r["TEMPLATEFACE"]));
  // No face on the terminal: the header alone.
  EXPECT_EQ(ResultadoFila::Hecho, l.UpdateRostro(*w.t, w.d, 2));
  const QVariantMap r2 = ReadTerminalUser(w.db(), 2);
  EXPECT_EQ(RostroABytes(EncabezadoTemplate(w.d.origen)), r2["TEMPLATEROSTRO"].toByteArray());
  EXPECT_FALSE(TieneTemplate(texto(r2["TEMPLATEFACE"])));
}

TEST(ReadingUsers, AFaceReadTheTerminalLosesEndsTheRunAndWritesNothing) {
  auto usuarios = UsuariosDePrueba(1, true);
  Mundo w(usuarios, 9, velora::simterminal::Profile::tarkomm());
  TerminalUserRow(1).rostro("viejo", QByteArray("viejo")).insert(w.db());
  w.sdk.fail("GetUserFaceStr", 1, FailureKind::Code, -2);
  LecturaUsuarios l(w.db());
  EXPECT_EQ(ResultadoFila::Termina, l.UpdateRostro(*w.t, w.d, 1));
  EXPECT_EQ(QByteArray("viejo"), ReadTerminalUser(w.db(), 1)["TEMPLATEROSTRO"].toByteArray());
}

TEST(ReadingUsers, DataUpdatesOrInsertsWithDepartmentZero) {
  TestEnv env;
  QSqlDatabase db = env.database();
  TerminalUserRow(1).departamento(5).insert(db);
  LecturaUsuarios l(db);
  EXPECT_TRUE(l.EscribeDatos(1, "Uno", 2, "123", "11"));
  EXPECT_TRUE(l.EscribeDatos(2, "Dos", 0, "", "22"));
  const QVariantMap r1 = ReadTerminalUser(db, 1), r2 = ReadTerminalUser(db, 2);
  EXPECT_EQ("Uno", r1["NOMBRE"].toString());
  EXPECT_EQ(5, r1["CLAVEDEPARTAMENTO"].toInt());
  EXPECT_EQ("123", r1["RFID"].toString());
  EXPECT_EQ(2, r1["CLAVEROL"].toInt());
  EXPECT_EQ("Dos", r2["NOMBRE"].toString());
  EXPECT_EQ(0, r2["CLAVEDEPARTAMENTO"].toInt());
  EXPECT_EQ("", r2["RFID"].toString());
  EXPECT_FALSE(l.ExisteEmpleado(1));
  InsertEmployee(db, 1, "Uno");
  // (a statement kept prepared would still see the old count)
  EXPECT_TRUE(l.ExisteEmpleado(1));
}

}  // namespace
