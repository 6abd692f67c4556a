// The read-out's memo from a scripted terminal object: the whole memo for
// one terminal, then the values that print differently, the reads that fail
// and the clock and card blocks.

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>

#include "CTarkoEM.h"
#include "terminals/LeeInfo.h"

using namespace velora::terminals;

namespace {

// Answers every read the read-out makes from maps; an item not in its map
// fails.
class Guion : public CTarkoEM {
 public:
  // Two separate tables, since the same item number means different things in each: item 22 of
  // estado is the face capacity, item 22 of info the automatic ring time.
  QMap<int, int> estado, info;
  // reloj says whether the clock read succeeds, while tft is itself the answer to the TFT
  // question.
  bool reloj = true, tft = true;
  // Success is kept apart from the values below, so a test can make a read fail or change what it
  // returns.
  bool tarjetaOk = true, puertasOk = true;
  int tarjeta = 2, puertas = 1;
  QString algoritmo = "10";

  // Options other than the algorithm version succeed with an empty text.
  bool GetSysOption(int, const QString& name, QString& value) override {
    value = name == "~TarkoFPVersion" ? algoritmo : QString();
    return true;
  }
  // The comma operator assigns the text first and then returns true.
  bool GetSDKVersion(QString& v) override { return v = "6.2.4.1", true; }
  bool GetFirmwareVersion(int, QString& v) override { return v = "Ver 6.60 Apr 12 2010", true; }
  bool IsTFTMachine(int) override { return tft; }
  // The terminal's clock, 29 February 2024 at 13:45:30, differs from the time that lineas() passes
  // in, so the two cannot be mistaken for each other in the memo.
  bool GetDeviceTime(int, int& y, int& mo, int& d, int& h, int& mi, int& s) override {
    if (!reloj) return false;
    y = 2024, mo = 2, d = 29, h = 13, mi = 45, s = 30;
    return true;
  }
  bool GetCardFun(int, int& v) override { return v = tarjeta, tarjetaOk; }
  // On failure v is left as it came, unlike GetCardFun, which writes its value even when it
  // returns false.
  bool GetACFun(int& v) override {
    if (puertasOk) v = puertas;
    return puertasOk;
  }
  bool GetDeviceStatus(int, int item, int& v) override { return lee(estado, item, v); }
  bool GetDeviceInfo(int, int item, int& v) override { return lee(info, item, v); }

 private:
  // A missing item leaves v untouched. A caller that reused one variable and ignored the result
  // would then print the value of the previous item, which the failed-read test looks for.
  static bool lee(const QMap<int, int>& m, int item, int& v) {
    if (!m.contains(item)) return false;
    v = m[item];
    return true;
  }
};

// Each status item gets its own value, 100 plus its number, so a line that prints 104 can only
// have read item 4. Info items are 1 when odd and 0 when even, which brings out both forms of the
// yes/no lines.
void completo(Guion& g) {
  for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, 22}) g.estado[i] = 100 + i;
  for (int i = 1; i <= 66; ++i) g.info[i] = i % 2;  // alternately zero and non-zero
}

// Names, address and moment are fixed, so two memos differ only by what the scripted terminal
// answers.
QStringList lineas(Guion& g) {
  return LineasLectura(g, {"TFT-RECEPCION", "OGT9040012"}, "127.0.0.1", QDateTime(QDate(2024, 3, 1), QTime(8, 0, 5)));
}

// The line that starts with the label.
QString linea(const QStringList& m, const QString& etiqueta) {
  // The first match wins, so a label must be long enough to be unique: "Automatic ring time
  // point:" keeps its colon because "Automatic ring time points" begins with the same words.
  for (const QString& l : m)
    if (l.startsWith(etiqueta)) return l;
  // A text that is no memo line, so a test can expect a line to be absent by comparing with it.
  return "(falta)";
}

TEST(Readout, GoldenMemo) {
  // The default locale holds for the whole process, so it is set to C again at the end of the
  // test.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
  Guion g;
  completo(g);
  QFile f(QStringLiteral(VELORA_TEST_DATA) + "/lectura.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A line feed at the end of the file yields one more, empty, element here, so it counts in the
  // size compared below.
  const QStringList esperado = QString::fromUtf8(f.readAll()).split('\n');
  const QStringList obtenido = lineas(g);
  // The sizes must agree before the loop, which indexes both lists with the same i. On a mismatch
  // the whole memo is printed.
  ASSERT_EQ(esperado.size(), obtenido.size()) << obtenido.join('\n').toStdString();
  for (int i = 0; i < esperado.size(); ++i) EXPECT_EQ(esperado[i], obtenido[i]) << "line " << i + 1;
  QLocale::setDefault(QLocale::c());
}

// Each case overrides one item of a complete terminal and compares the one line that it changes.
TEST(Readout, ValuesThatPrintTheirOwnWay) {
  const struct {
    bool estado;
    // The cases sit at the edges of the rules: a face count of 10000 prints as it is while a
    // capacity of 10001 prints 0, and the ring time is "not" at 65535 but "yes" at 255. Language 7
    // has no line at all, hence "(falta)".
    int item, valor;
    const char* etiqueta;
    const char* linea;
  } cases[] = {
      {true, 21, 20000, "Número de rostros", "Número de rostros registrados:  . . . . . . 0"},
      {true, 21, 10000, "Número de rostros", "Número de rostros registrados:  . . . . . . 10000"},
      {true, 22, 10001, "Total de Rostros", "Total de Rostros que puede almacenar: . . . 0"},
      {false, 18, 87, "enters after", "enters after idle period: . . . . . . . . . power-off"},
      {false, 18, 88, "enters after", "enters after idle period: . . . . . . . . . hibernate"},
      {false, 18, 5, "enters after", "enters after idle period: . . . . . . . . . undefined"},
      {false, 29, 1, "Network speed", "Network speed:  . . . . . . . . . . . . . . 100M-H"},
      {false, 29, 4, "Network speed", "Network speed:  . . . . . . . . . . . . . . 10M-F"},
      {false, 29, 5, "Network speed", "Network speed:  . . . . . . . . . . . . . . 100M-F"},
      {false, 29, 8, "Network speed", "Network speed:  . . . . . . . . . . . . . . AUTO"},
      {false, 29, 2, "Network speed", "Network speed:  . . . . . . . . . . . . . . 10M-H"},
      {false, 9, 6, "Baud rate", "Baud rate in RS232/RS485 communication: . . . . 57600 bps"},
      {false, 9, 9, "Baud rate", "Baud rate in RS232/RS485 communication: . . . . 115200 bps"},
      {false, 19, 255, "Automatic power-off", "Automatic power-off time point: . . . . . . not"},
      {false, 22, 65535, "Automatic ring time point:", "Automatic ring time point:  . . . . . . . . not"},
      {false, 22, 255, "Automatic ring time point:", "Automatic ring time point:  . . . . . . . . yes"},
      {false, 36, 7, "Automatic ring time points", "Automatic ring time points: . . . . . . . . . . not ring automatically"},
      {false, 36, 6, "Automatic ring time points", "Automatic ring time points: . . . . . . . . . . 6"},
      {false, 41, -1, "Automatic state", "Automatic state change time points: . . . . . . not change state automatically"},
      {false, 41, 3, "Automatic state", "Automatic state change time points: . . . . . . 3"},
      {false, 3, 1, "Idioma", "Idioma: . . . . . . . . . . . . . . . . . . . . Español"},
      {false, 3, 7, "Idioma", "(falta)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linea);
    // A fresh terminal for every case, so that no override carries over to the next one.
    Guion g;
    completo(g);
    (c.estado ? g.estado : g.info)[c.item] = c.valor;
    EXPECT_EQ(c.linea, linea(lineas(g), c.etiqueta));
  }
  // The match-score heading differs by a trailing blank before a zero.
  Guion g;
  completo(g);
  g.info[26] = 0;
  EXPECT_TRUE(lineas(g).contains("Whether to display match "));
  g.info[26] = 1;
  EXPECT_TRUE(lineas(g).contains("Whether to display match"));
  // A version that is not a number prints as 9.
  g.algoritmo = "abc";
  EXPECT_EQ("Versión Algoritmo (TarkoFPVersion):  . . . . . 9", linea(lineas(g), "Versión Algoritmo"));
}

// Failed reads behave in two ways: status and info items keep their line with "no disponible",
// while the clock block disappears from the memo.
TEST(Readout, FailedReadsSayNotAvailableAndDropTheirBlocks) {
  Guion g;
  completo(g);
  // The items before and after stay readable, with 102 and 104, so a value carried over from a
  // neighbour would show.
  g.estado.remove(3);
  g.info.remove(18);
  g.info.remove(13);
  const QStringList m = lineas(g);
  // A failed read never repeats the value before it.
  EXPECT_EQ("Número de Huellas registradas:  . . . . . . no disponible", linea(m, "Número de Huellas registradas"));
  EXPECT_EQ("Número de passwords registradas:  . . . . . 104", linea(m, "Número de passwords"));
  EXPECT_EQ("enters after idle period: . . . . . . . . . no disponible", linea(m, "enters after"));
  EXPECT_EQ("Whether network function: . . . . . . . . . no disponible", linea(m, "Whether network"));

  // Clock, card and doors.
  g.reloj = false;
  g.tarjeta = 3;
  g.puertasOk = false;
  const QStringList sinReloj = lineas(g);
  EXPECT_FALSE(sinReloj.join('\n').contains("Fecha y hora"));
  // Found by pattern because the line goes on with the version text. The line right after it shows
  // what is left between the two versions once the clock is gone.
  const int sdk = sinReloj.indexOf(QRegularExpression("^Versión SDK.*"));
  EXPECT_TRUE(sinReloj[sdk + 1].startsWith("Versión Algoritmo")) << "no empty lines where the clock was";
  const int tft = sinReloj.indexOf(QRegularExpression("^¿Es TFT.*"));
  EXPECT_EQ("¿Es TFT? . . . . . . . . . . . . .  . . . . Si", sinReloj[tft]);
  // Card 3: its empty line, no text; doors failed: only their empty line.
  EXPECT_EQ((QStringList{"", "", "Registros hechos en la Terminal: "}), sinReloj.mid(tft + 1, 3));
  g.tarjetaOk = false;
  g.puertasOk = true;
  g.puertas = 0;
  const QStringList sinTarjeta = lineas(g);
  // The index tft still holds, because the reads behind the lines up to it answer as they did
  // before.
  EXPECT_EQ((QStringList{"", "El dispositivo no soporta apertura de puertas", ""}), sinTarjeta.mid(tft + 1, 3));
}

}  // namespace
