// Fingerprint templates between the stored texts and a terminal: the firmware
// number, the call that carries a template on each kind of terminal, the
// whole-set write that never costs the terminal a finger it had, and the read
// that tells "no such finger" from a failure. A terminal object that keeps
// fingers in memory stands in for the terminal.

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <map>

#include "CTarkoEM.h"
#include "terminals/HuellasTerminal.h"
#include "terminals/TextoBiometrico.h"
#include "testing/DialogScript.h"
#include "testing/TestEnv.h"

using namespace velora::terminals;

namespace {

// Fingers of one user in memory; every template call is written down as
// "Name(number,finger[,flag])=template" and may be refused.
class TerminalDeHuellas : public CTarkoEM {
 public:
  // Finger number to template. A finger without an entry is one the terminal does not have, which
  // is not the same as an empty template.
  std::map<int, QString> dedos;
  // Calls in the order they arrive, with refused ones, reads and deletes among them, so tests can
  // check order as well as content.
  QStringList llamadas;
  QSet<QString> rehusa;         // methods that answer false (code -2)
  std::map<int, int> codigoAlLeer;  // finger -> code of a read that fails
  // Outcome of the last template call, handed out by GetLastError: 1 for success, 0 for a finger
  // that is not there, -2 for a refusal. The code under test tells a missing finger from a failure
  // by this value.
  int codigo = 1;

  bool SetUserTmpExStr(int, const QString& n, int f, int flag, const QString& t) override {
    return escribe(QStringLiteral("SetUserTmpExStr(%1,%2,%3)").arg(n).arg(f).arg(flag), "SetUserTmpExStr", f, t);
  }
  bool VKR_SetUserTmpStr(int, const QString& n, int f, const QString& t) override {
    return escribe(QStringLiteral("VKR_SetUserTmpStr(%1,%2)").arg(n).arg(f), "VKR_SetUserTmpStr", f, t);
  }
  // Takes the user number as an integer where the two calls above take text; all three end in
  // escribe and differ only in the name and arguments written down.
  bool SetUserTmpStr(int, int n, int f, const QString& t) override {
    return escribe(QStringLiteral("SetUserTmpStr(%1,%2)").arg(n).arg(f), "SetUserTmpStr", f, t);
  }
  bool DelUserTmp(int, int n, int f) override { return borra(QStringLiteral("DelUserTmp(%1,%2)").arg(n).arg(f), f); }
  bool VKR_DelUserTmpExt(int, const QString& n, int f) override {
    return borra(QStringLiteral("VKR_DelUserTmpExt(%1,%2)").arg(n).arg(f), f);
  }
  bool GetUserTmpStr(int, int n, int f, QString& t, int& l) override {
    return lee(QStringLiteral("GetUserTmpStr(%1,%2)").arg(n).arg(f), f, t, l);
  }
  bool VKR_GetUserTmpStr(int, const QString& n, int f, QString& t, int& l) override {
    return lee(QStringLiteral("VKR_GetUserTmpStr(%1,%2)").arg(n).arg(f), f, t, l);
  }
  // The flag parameter is left as the caller set it; only the template and its length are filled
  // in.
  bool GetUserTmpExStr(int, const QString& n, int f, int&, QString& t, int& l) override {
    return lee(QStringLiteral("GetUserTmpExStr(%1,%2)").arg(n).arg(f), f, t, l);
  }
  bool GetLastError(int& c) override {
    c = codigo;
    return true;
  }

  // Matches "Set" anywhere in the entry, which picks out the three write calls, since no delete or
  // read name contains it. Templates used in tests should not contain it either.
  QStringList escrituras() const { return llamadas.filter("Set"); }

 private:
  bool escribe(const QString& llamada, const char* metodo, int f, const QString& t) {
    // Written down before the refusal is decided, so a refused attempt still shows in the list.
    llamadas << llamada + '=' + t;
    if (rehusa.contains(QLatin1String(metodo))) {
      codigo = -2;
      // Leaves dedos alone, so a refused write keeps the template the finger already had.
      return false;
    }
    dedos[f] = t;
    codigo = 1;
    return true;
  }
  bool borra(const QString& llamada, int f) {
    llamadas << llamada;
    // erase returns how many entries it removed; 0 means there was no such finger, which answers
    // false with code 0 like a terminal with nothing to delete.
    if (!dedos.erase(f)) {
      codigo = 0;  // nothing there
      return false;
    }
    codigo = 1;
    return true;
  }
  bool lee(const QString& llamada, int f, QString& t, int& l) {
    llamadas << llamada;
    // A code set for a finger wins over a stored template, so a test can make the read of an
    // existing finger fail. The output arguments stay untouched.
    if (auto c = codigoAlLeer.find(f); c != codigoAlLeer.end()) {
      codigo = c->second;
      return false;
    }
    auto d = dedos.find(f);
    if (d == dedos.end()) {
      codigo = 0;
      return false;
    }
    t = d->second;
    l = int(t.size());
    codigo = 1;
    return true;
  }
};

// The stored text of a template as the enrolment window writes it.
QString guardado(const QString& plantilla) {
  // Wraps the template together with its origin. The write tests expect the bare template in the
  // call, so the wrapping has to be taken off on the way to the terminal.
  return TextoTemplate(OrigenTerminal("TFT", "Ver 6.60", "SER1", "6.2.4"), plantilla);
}

// Gives a test its own program folder and a fixed clock, which is why expected lines can begin
// with the exact text "2026/03/04 09:15:00". It has to exist before the code under test logs
// anything.
struct Registro {
  velora::testing::TestEnv env;
  velora::testing::FixedNow now{QDateTime(QDate(2026, 3, 4), QTime(9, 15, 0))};

  QStringList lineas() const {
    QFile f(env.programFolder() + "Bitacora/Bitacora.txt");
    // No file means nothing was logged, so it reads as an empty list and not as an error.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
};

TEST(FirmwareNumber, DigitsAroundTheFirstPointReadWithAPoint) {
  // Only digits next to the first point count: the 12 and 2010 of a date are ignored. Without a
  // point the number stands whole, so "660" is 660, and text without digits gives 0.
  const struct {
    const char* texto;
    double numero;
    const char* mostrado;
  } casos[] = {{"Ver 6.60 Apr 12 2010", 6.6, "6.6"}, {"Ver 10.2", 10.2, "10.2"}, {"abc", 0, "0"},
               {"Ver 6.50 Nov 1 2009", 6.5, "6.5"}, {"6.6", 6.6, "6.6"},      {"660", 660, "660"},
               {"Ver 6.", 6, "6"},                   {"", 0, "0"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_DOUBLE_EQ(c.numero, NumeroFirmware(c.texto));
    EXPECT_EQ(c.mostrado, TextoFirmware(NumeroFirmware(c.texto)));
  }
  EXPECT_TRUE(FirmwareNueva(NumeroFirmware("Ver 6.60")));
  EXPECT_FALSE(FirmwareNueva(NumeroFirmware("Ver 6.50")));
  // Versions compare as numbers. Compared as text, "10.2" would sort before "6.6" and pass for old
  // firmware.
  EXPECT_TRUE(FirmwareNueva(NumeroFirmware("Ver 10.2")));
}

// Every kind of terminal: the call, the user number's form, the flag, the
// algorithm sent and the log line of a refusal.
TEST(FingerWrite, CallMatrixByFamilyFirmwareAndAlgorithm) {
  const QString tft = "|VeloraEnroll|Error al actualizar el template, TFT: Si, Firmware: ";
  // Colour terminals choose by firmware: 6.6 uses the call with a flag, 6.5 and unreadable text
  // (0) the VKR one. The others choose by algorithm: 10 uses the call with a flag, 9 and 0 the
  // plain one. An algorithm of 0 is treated and logged as 9.
  const struct {
    bool tft;
    const char* firmware;
    int algoritmo;
    const char* metodo;
    const char* llamada;
    const char* plantilla;
    QString log;
  } casos[] = {
      {true, "Ver 6.50", 10, "VKR_SetUserTmpStr", "VKR_SetUserTmpStr(7,1)", "A10", tft + "6.5, Algoritmo: 10"},
      {true, "Ver 6.50", 9, "VKR_SetUserTmpStr", "VKR_SetUserTmpStr(7,1)", "A9", tft + "6.5, Algoritmo: 9"},
      {true, "Ver 6.50", 0, "VKR_SetUserTmpStr", "VKR_SetUserTmpStr(7,1)", "A9", tft + "6.5, Algoritmo: 9"},
      {true, "Ver 6.60", 10, "SetUserTmpExStr", "SetUserTmpExStr(7,1,1)", "A10", tft + "6.6, Algoritmo: 10"},
      {true, "Ver 6.60", 9, "SetUserTmpExStr", "SetUserTmpExStr(7,1,1)", "A9", tft + "6.6, Algoritmo: 9"},
      {true, "Ver 6.60", 0, "SetUserTmpExStr", "SetUserTmpExStr(7,1,1)", "A9", tft + "6.6, Algoritmo: 9"},
      {true, "abc", 10, "VKR_SetUserTmpStr", "VKR_SetUserTmpStr(7,1)", "A10", tft + "0, Algoritmo: 10"},
      {true, "abc", 9, "VKR_SetUserTmpStr", "VKR_SetUserTmpStr(7,1)", "A9", tft + "0, Algoritmo: 9"},
      {true, "abc", 0, "VKR_SetUserTmpStr", "VKR_SetUserTmpStr(7,1)", "A9", tft + "0, Algoritmo: 9"},
      {false, "Ver 6.21", 10, "SetUserTmpExStr", "SetUserTmpExStr(7,1,1)", "A10",
       "|VeloraEnroll|Error al actualizar el template, B&W: Alg.: 10, Firmware: 6.2, Algoritmo: 10"},
      {false, "Ver 6.21", 9, "SetUserTmpStr", "SetUserTmpStr(7,1)", "A9",
       "|VeloraEnroll|Error al actualizar el template, TFT: No, Firmware: 6.2, Algoritmo: 9"},
      {false, "Ver 6.21", 0, "SetUserTmpStr", "SetUserTmpStr(7,1)", "A9",
       "|VeloraEnroll|Error al actualizar el template, TFT: No, Firmware: 6.2, Algoritmo: 9"},
  };
  std::array<QString, 10> t9, t10;
  // The same finger carries a different template in each set, so the text that was sent shows
  // which set was chosen.
  t9[1] = guardado("A9");
  t10[1] = guardado("A10");
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.llamada) + " " + c.firmware + " " + std::to_string(c.algoritmo));
    Registro r;
    const TerminalConectada d{c.tft, NumeroFirmware(c.firmware), c.algoritmo};
    TerminalDeHuellas ok;
    EXPECT_TRUE(EscribeHuellas(ok, d, 7, t9, t10));
    // The comparison takes in writes alone; the nine fingers without a template cause delete
    // calls, which escrituras leaves out.
    EXPECT_EQ(QStringList{QString(c.llamada) + '=' + c.plantilla}, ok.escrituras());
    EXPECT_TRUE(r.lineas().isEmpty());

    TerminalDeHuellas rehusa;
    rehusa.rehusa << c.metodo;
    EXPECT_FALSE(EscribeHuellas(rehusa, d, 7, t9, t10));
    // Exactly one line: the refused write is logged, while the deletes of fingers that were never
    // there add nothing.
    EXPECT_EQ(QStringList{"2026/03/04 09:15:00" + c.log}, r.lineas());
  }
}

TEST(FingerWrite, TheTerminalEndsWithTheStoredSetAndKeepsARefusedFinger) {
  Registro r;
  std::array<QString, 10> t9, t10;
  t10[1] = guardado("nuevo1");
  t10[4] = guardado("nuevo4");
  t9[6] = guardado("solo9");  // the other algorithm's: never sent
  const TerminalConectada c{true, 6.5, 10};  // text numbers, older firmware

  TerminalDeHuellas t;
  // Each starting finger has its own fate: 1 is replaced, 2 and 9 are deleted because the stored
  // set lacks them, and 4 is added.
  t.dedos = {{1, "viejo1"}, {2, "de otro"}, {9, "de otro"}};
  EXPECT_TRUE(EscribeHuellas(t, c, 7, t9, t10));
  EXPECT_EQ((std::map<int, QString>{{1, "nuevo1"}, {4, "nuevo4"}}), t.dedos);
  // Writes first, then the deletes of the fingers the row lacks.
  EXPECT_EQ(QStringList({"VKR_SetUserTmpStr(7,1)=nuevo1", "VKR_SetUserTmpStr(7,4)=nuevo4"}), t.llamadas.mid(0, 2));
  // Ten fingers less the two written leaves eight deletes. Finger 6 is among them, since its
  // template belongs to algorithm 9 and this terminal uses 10.
  EXPECT_EQ(8, t.llamadas.filter("VKR_DelUserTmpExt(7,").size());
  EXPECT_TRUE(r.lineas().isEmpty()) << "a finger that is not there is no failure";

  // A refused write keeps the terminal's finger: it is neither replaced nor deleted.
  TerminalDeHuellas rehusa;
  rehusa.dedos = {{1, "viejo1"}, {2, "de otro"}};
  rehusa.rehusa << "VKR_SetUserTmpStr";
  EXPECT_FALSE(EscribeHuellas(rehusa, c, 7, t9, t10));
  // Finger 2 is deleted even though the writes failed, because the stored set has no such finger.
  // Finger 1 does have a stored template, so a refusal must not cost the terminal the old one.
  EXPECT_EQ((std::map<int, QString>{{1, "viejo1"}}), rehusa.dedos);
  EXPECT_TRUE(rehusa.llamadas.filter("DelUserTmpExt(7,1)").isEmpty());
  // One line for each refused write, fingers 1 and 4.
  EXPECT_EQ(2, r.lineas().size());
}

TEST(FingerWrite, OnlyTheOtherAlgorithmDeletesAllTenAndSaysSo) {
  Registro r;
  std::array<QString, 10> t9, t10;
  for (int f = 0; f < 10; ++f) t10[size_t(f)] = guardado(QString("a10-%1").arg(f));
  TerminalDeHuellas t;
  t.dedos = {{0, "x"}, {3, "y"}};
  // The terminal uses algorithm 9 and the user has templates for 10 only. Nothing can be sent, so
  // all ten fingers are deleted, and that counts as success with a single line in the log.
  EXPECT_TRUE(EscribeHuellas(t, {false, 6.2, 9}, 7, t9, t10));
  EXPECT_TRUE(t.dedos.empty());
  EXPECT_TRUE(t.escrituras().isEmpty());
  EXPECT_EQ(10, t.llamadas.filter("DelUserTmp(7,").size());
  EXPECT_EQ(QStringList{"2026/03/04 09:15:00|VeloraEnroll|El usuario 7 solo tiene templates de algoritmo 10"},
            r.lineas());

  // A delete the terminal refuses is logged and makes the write fail.
  class BorradoRehusado : public TerminalDeHuellas {
   public:
    // This is the delete a terminal that is not TFT gets with algorithm 9. Code -2 makes it a real
    // refusal; code 0 would pass as a finger that is not there.
    bool DelUserTmp(int, int, int) override {
      codigo = -2;
      return false;
    }
  } sinBorrar;
  std::array<QString, 10> vacias;
  EXPECT_FALSE(EscribeHuellas(sinBorrar, {false, 6.2, 9}, 7, vacias, vacias));
  // The line from the first part plus ten refused deletes, one per finger. With both sets empty no
  // line about the other algorithm is added.
  EXPECT_EQ(11, r.lineas().size());
  EXPECT_TRUE(r.lineas().last().endsWith("|VeloraEnroll|Error al suprimir el template de Huella, ID: 7"));
}

TEST(FingerRead, CallsByTerminalAndAFailedReadGivesNothing) {
  // Reading chooses its call from tft and algoritmo; the firmware is the same 6.6 in every case.
  // llamada is the start of the expected call, and columnas the algorithm the templates read
  // belong to, where 0 counts as 9.
  const struct {
    bool tft;
    int algoritmo;
    const char* llamada;
    int columnas;
  } casos[] = {{true, 10, "GetUserTmpExStr(7,", 10}, {true, 9, "VKR_GetUserTmpStr(7,", 9},
               {true, 0, "GetUserTmpStr(7,", 9},     {false, 10, "GetUserTmpExStr(7,", 10},
               {false, 9, "GetUserTmpStr(7,", 9},    {false, 0, "GetUserTmpStr(7,", 9}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.llamada + std::to_string(c.algoritmo));
    const TerminalConectada d{c.tft, 6.6, c.algoritmo};
    EXPECT_EQ(c.columnas, AlgoritmoLectura(d));
    TerminalDeHuellas t;
    t.dedos = {{0, "cero"}, {5, "cinco"}};
    std::array<QString, 10> leidas;
    // Filled beforehand so that a finger the read skipped would show as "antes" instead of looking
    // empty.
    leidas.fill("antes");
    // A starting value no case expects, which proves that a successful read sets the code to 0
    // itself.
    int codigo = 99;
    ASSERT_TRUE(LeeHuellas(t, d, 7, leidas, codigo));
    EXPECT_EQ(0, codigo);
    EXPECT_EQ(10, t.llamadas.filter(c.llamada).size());
    // A finger the terminal does not have (code 0) reads empty.
    EXPECT_EQ((std::array<QString, 10>{"cero", "", "", "", "", "cinco", "", "", "", ""}), leidas);
  }

  TerminalDeHuellas t;
  t.dedos = {{0, "cero"}};
  // Finger 3 fails with -2, a real error. With code 0 it would only read as empty and the whole
  // read would succeed.
  t.codigoAlLeer[3] = -2;
  std::array<QString, 10> leidas;
  leidas.fill("antes");
  int codigo = 0;
  EXPECT_FALSE(LeeHuellas(t, {true, 6.6, 10}, 7, leidas, codigo));
  EXPECT_EQ(-2, codigo);
  // Finger 0 is present in the terminal, yet its template is not passed on: the caller gets the
  // full set or keeps what it had.
  EXPECT_EQ("antes", leidas[0]) << "nothing of a failed read is handed back";
}

// The bracket enables the terminal again also when the work throws.
TEST(TerminalBracket, EnablesAgainOnEveryWayOut) {
  class Control : public CTarkoEM {
   public:
    QStringList llamadas;
    // The bool is written as a number, so 0 stands for disabling the terminal and 1 for enabling
    // it.
    bool EnableDevice(int, bool e) override {
      llamadas << QString("EnableDevice(%1)").arg(e);
      return true;
    }
    bool RefreshData(int) override {
      llamadas << "RefreshData";
      return true;
    }
  } t;
  try {
    TerminalOcupada o(&t, true);
    // Leaving the block by an exception still runs the destructor of o, and that is what has to
    // refresh and enable the terminal.
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  // The refresh comes before the terminal is enabled again, so changes are in effect by the time
  // it serves users.
  EXPECT_EQ(QStringList({"EnableDevice(0)", "RefreshData", "EnableDevice(1)"}), t.llamadas);
  t.llamadas.clear();
  { TerminalOcupada o(&t, false); }
  // With false the bracket does nothing at either end, not even the refresh.
  EXPECT_TRUE(t.llamadas.isEmpty());
}

}  // namespace
