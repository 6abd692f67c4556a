// Function keys: the eight writes and reads against a scripted terminal
// object, and the names kept in TipoChecada.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>

#include <map>
#include <stdexcept>

#include "CTarkoEM.h"
#include "platform/ProgramFolder.h"
#include "terminals/TeclasFuncion.h"
#include "testing/TestEnv.h"

using namespace velora::terminals;

namespace {

// A terminal object that answers the key calls from a script: per key
// number, refuse (false, code -2) or raise; otherwise it keeps the legend.
class TeclasGuion : public CTarkoEM {
 public:
  // Legends survive between calls, so a test can write the keys and read them back from the same
  // object.
  std::map<int, QString> guardadas;
  // Indexed by key number, 1 to 8, while the legends and results are indexed from 0: key 3 is
  // element 2.
  std::map<int, char> falla;  // 'f': false, 't': throw
  QStringList llamadas;
  int codigo = 0;

  // The call is noted before the script decides, so refused and raising keys count in llamadas
  // too.
  bool VKR_SetShortkey(int key, int function, int stateCode, const QString& stateName, int autoChange,
                       const QString& autoChangeTime) override {
    llamadas << QStringLiteral("Set(%1,%2,%3,%4,%5,%6)")
                    .arg(key)
                    .arg(function)
                    .arg(stateCode)
                    .arg(stateName)
                    .arg(autoChange)
                    .arg(autoChangeTime);
    if (!responde(key)) return false;
    guardadas[key] = stateName;
    return true;
  }
  bool VKR_GetShortkey(int key, int& function, int& stateCode, QString& stateName, int& autoChange,
                       QString& autoChangeTime) override {
    llamadas << QStringLiteral("Get(%1)").arg(key);
    if (!responde(key)) return false;
    function = 1;
    // State codes start at 0, so key 1 carries state 0 and key 8 state 7, as in the writes.
    stateCode = key - 1;
    // A key without a stored legend is still read successfully, with an empty text. The count()
    // test avoids adding an entry for it.
    stateName = guardadas.count(key) ? guardadas[key] : QString();
    autoChange = 0;
    autoChangeTime = SinCambioAutomatico();
    return true;
  }
  bool GetLastError(int& code) override {
    code = codigo;
    return true;
  }

 private:
  // A key missing from falla succeeds. 't' raises before any code is set, while 'f' sets -2, which
  // GetLastError then returns.
  bool responde(int key) {
    const auto it = falla.find(key);
    if (it == falla.end()) return true;
    if (it->second == 't') throw std::runtime_error("sin teclas de función");
    codigo = -2;
    return false;
  }
};

Leyendas Nombres() {
  Leyendas l;
  for (int i = 0; i < kTeclasFuncion; ++i) l[i] = QStringLiteral("Tecla %1").arg(i + 1);
  return l;
}

// No log file counts as no lines, so a test can expect an empty list when nothing was logged.
QStringList LineasBitacora() {
  QFile f(velora::programPath(QStringLiteral("Bitacora/Bitacora.txt")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lineas;
  for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) lineas << l.trimmed();
  return lineas;
}

}  // namespace

// A full round trip: eight writes with their exact arguments, then a read into empty legends that
// must give the same texts.
TEST(FunctionKeys, EightWritesAsPunchStateKeys) {
  velora::testing::TestEnv env;
  TeclasGuion t;
  Leyendas l = Nombres();
  // Element 7 is key 8. Its legend has the full length, 18 characters, so one cut short would show
  // both in the call and when read back.
  l[7] = QString(kLargoLeyenda, u'x');
  const PasoTeclas paso = EscribeTeclas(t, l, 3, "127.0.0.13", "Teclas de Función");
  EXPECT_FALSE(paso.interrumpido);
  ASSERT_EQ(8, t.llamadas.size());
  EXPECT_EQ(QString("Set(1,1,0,Tecla 1,0,00:00;00:00;00:00;00:00;00:00;00:00;00:00;)"), t.llamadas[0]);
  EXPECT_EQ("Set(8,1,7," + QString(18, u'x') + ",0," + SinCambioAutomatico() + ")", t.llamadas[7]);
  EXPECT_EQ(QString("Proceso concluido"), FinTeclas(paso.hechas, "escritas"));
  EXPECT_TRUE(LineasBitacora().isEmpty());

  // Read back: the legends as written, 18 characters kept.
  Leyendas leidas;
  const PasoTeclas lectura = LeeTeclas(t, leidas);
  EXPECT_EQ(l, leidas);
  EXPECT_EQ(QString("Proceso concluido"), FinTeclas(lectura.hechas, "leídas"));
}

// Keys 3 and 5 are refused both when writing and when reading. All eight are tried either way, and
// the closing message names the refused ones.
TEST(FunctionKeys, RefusedKeyIsLoggedAndTheOthersGoOn) {
  velora::testing::TestEnv env;
  TeclasGuion t;
  t.falla = {{3, 'f'}, {5, 'f'}};
  const PasoTeclas paso = EscribeTeclas(t, Nombres(), 3, "127.0.0.13", "Teclas de Función");
  EXPECT_FALSE(paso.interrumpido);
  EXPECT_EQ(8, t.llamadas.size());
  // Elements 2 and 4 are false, which the message turns into F3 and F5.
  EXPECT_EQ((TeclasHechas{true, true, false, true, false, true, true, true}), paso.hechas);
  EXPECT_EQ(QString("Proceso concluido con errores, teclas no escritas: F3, F5"), FinTeclas(paso.hechas, "escritas"));
  const QStringList lineas = LineasBitacora();
  ASSERT_EQ(2, lineas.size());
  EXPECT_TRUE(lineas[0].endsWith(QString::fromUtf8("|Teclas de Función|Error al escribir la tecla F3|3|127.0.0.13|Código de Error: -2")))
      << lineas[0].toStdString();

  // A key that is not read keeps its text.
  Leyendas leidas = Nombres();
  leidas[2] = "antes";
  // With the stored legends gone, a readable key returns an empty text. That tells the two cases
  // apart: element 0 is overwritten with nothing, element 2 was not read and keeps "antes".
  t.guardadas.clear();
  const PasoTeclas lectura = LeeTeclas(t, leidas);
  EXPECT_EQ(QString("antes"), leidas[2]);
  EXPECT_EQ(QString(), leidas[0]);
  EXPECT_EQ(QString("Proceso concluido con errores, teclas no leídas: F3, F5"), FinTeclas(lectura.hechas, "leídas"));
}

// An exception ends the pass, unlike a refusal. Key 3 raises, so there are three calls, keys 4 to
// 8 are not tried and only the first two count as done.
TEST(FunctionKeys, RaiseStopsTheLoop) {
  velora::testing::TestEnv env;
  TeclasGuion t;
  t.falla = {{3, 't'}};
  const PasoTeclas paso = EscribeTeclas(t, Nombres(), 3, "127.0.0.13", "Teclas de Función");
  EXPECT_TRUE(paso.interrumpido);
  EXPECT_EQ(3, t.llamadas.size());
  EXPECT_EQ((TeclasHechas{true, true, false, false, false, false, false, false}), paso.hechas);

  Leyendas leidas;
  t.llamadas.clear();
  EXPECT_TRUE(LeeTeclas(t, leidas).interrumpido);
  EXPECT_EQ(3, t.llamadas.size());
  // The two legends written before the exception are on the terminal, and what was read before the
  // second one is kept.
  EXPECT_EQ(QString("Tecla 1"), leidas[0]);
}

// Covers the three outcomes of storing a name: an update for code 2, which exists, inserts for the
// codes that do not, and a failed write for code 5.
TEST(FunctionKeys, NamesInsertedOrUpdatedAndAFailedWriteRolledBack) {
  velora::testing::TestEnv env;
  QSqlDatabase db = env.database();
  QSqlQuery q(db);
  ASSERT_TRUE(q.exec("DELETE FROM TipoChecada"));
  ASSERT_TRUE(q.exec("INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (2, 'Viejo')"));
  // Code 9 lies outside the eight keys, 0 to 7, and has to come through unchanged.
  ASSERT_TRUE(q.exec("INSERT INTO TipoChecada (TipoChecada, DescripcionTipoChecada) VALUES (9, 'Otro')"));
  EXPECT_EQ(QString("Viejo"), TraeTipoChecada(db, 2, "Teclas de Función"));
  EXPECT_EQ(QString(), TraeTipoChecada(db, 4, "Teclas de Función"));

  for (int codigo = 0; codigo < kTeclasFuncion; ++codigo) {
    // The failure is set just before code 5, so that write returns false and the next two show
    // that the connection still works after the rollback.
    if (codigo == 5) env.failNextWrite("TipoChecada");
    EXPECT_EQ(codigo != 5, UpdateTipoChecada(db, codigo, QStringLiteral("Nombre %1").arg(codigo), "Teclas de Función"))
        << codigo;
  }
  ASSERT_TRUE(q.exec("SELECT TipoChecada, DescripcionTipoChecada FROM TipoChecada ORDER BY TipoChecada"));
  QStringList filas;
  while (q.next()) filas << q.value(0).toString() + "=" + q.value(1).toString();
  EXPECT_EQ((QStringList{"0=Nombre 0", "1=Nombre 1", "2=Nombre 2", "3=Nombre 3", "4=Nombre 4", "6=Nombre 6",
                         "7=Nombre 7", "9=Otro"}),
            filas);
  const QStringList lineas = LineasBitacora();
  // One line in all, from the failed write: looking up the missing code 4 above logged nothing.
  ASSERT_EQ(1, lineas.size());
  EXPECT_NE(-1, lineas[0].indexOf("|Teclas de Función|Error al escribir el nombre de la tecla de función|Error: |"));
}
