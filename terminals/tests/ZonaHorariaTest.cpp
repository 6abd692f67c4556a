// Zone texts and three-zone texts.

#include <gtest/gtest.h>

#include "terminals/ZonaHoraria.h"

using namespace velora::terminals;

namespace {

// Checks the conversion between a week of time ranges and its stored text of 56 digits: one block
// of eight per day from Sunday on, the start as HHMM and then the end. TextoZona writes the text,
// LeeZona reads leniently, putting 0 for what it cannot use, and ZonaValida judges strictly.
// Damaged texts go to both readers, since a text may be readable and still not valid. The last
// test treats three zone keys joined by colons in the same lenient way.
const QString kAbierto = "00002359";
const QString kBloqueado = "23572356";

SemanaZona Semana(DiaZona dia) {
  SemanaZona s;
  s.fill(dia);
  return s;
}

}  // namespace

TEST(ZoneText, WeekRoundTrip) {
  SemanaZona mixta = Semana(kDiaAbierto);
  mixta[0] = kDiaBloqueado;                // Sunday
  mixta[3] = {{8, 0}, {17, 30}};           // Wednesday
  mixta[6] = {{7, 5}, {9, 9}};             // Saturday
  const struct {
    const char* nombre;
    SemanaZona semana;
    QString texto;
  } cases[] = {
      {"all open", Semana(kDiaAbierto), kAbierto.repeated(7)},
      {"all blocked", Semana(kDiaBloqueado), kBloqueado.repeated(7)},
      {"mixed", mixta, kBloqueado + kAbierto.repeated(2) + "08001730" + kAbierto.repeated(2) + "07050909"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(c.texto, TextoZona(c.semana));
    EXPECT_TRUE(ZonaValida(c.texto));
    // Starts as true so that the check below sees LeeZona write false, not merely leave the flag
    // alone.
    bool fuera = true;
    EXPECT_EQ(c.semana, LeeZona(c.texto, &fuera));
    EXPECT_FALSE(fuera);
    EXPECT_EQ(c.semana, LeeZona("  " + c.texto + " "));
  }
  // Blocks sit at 8d+1..8d+8: Wednesday's block is characters 25-32.
  EXPECT_EQ(QString("08001730"), TextoZona(mixta).mid(24, 8));
}

TEST(ZoneText, ShortOrDamagedTextsReadZero) {
  // 40 characters: Sunday-Thursday read, Friday and Saturday missing.
  const QString corto = kBloqueado.repeated(5);
  // Five blocks fill days 0 to 4; days 5 and 6 find no characters and read 00:00-00:00.
  const SemanaZona s = LeeZona(corto);
  EXPECT_EQ(kDiaBloqueado, s[4]);
  EXPECT_EQ(DiaZona{}, s[5]);
  EXPECT_EQ(DiaZona{}, s[6]);
  EXPECT_FALSE(ZonaValida(corto));

  // A pair that is not a number reads 0 without touching its neighbour.
  QString letras = kBloqueado.repeated(7);
  letras.replace(0, 2, "ab");
  // Sunday's block is now "ab572356": the pairs read 0, 57, 23 and 56, so only the start hour is
  // lost.
  EXPECT_EQ((DiaZona{{0, 57}, {23, 56}}), LeeZona(letras)[0]);
  EXPECT_FALSE(ZonaValida(letras));

  // A truncated last pair is still read as the number it shows.
  EXPECT_EQ((DiaZona{{0, 0}, {23, 5}}), LeeZona(kAbierto.repeated(6) + "0000235")[6]);
  EXPECT_EQ(Semana({}), LeeZona(""));
}

TEST(ZoneText, TimesOutOfRangeReadMidnightAndAreFlagged) {
  const struct {
    const char* bloque;
    DiaZona dia;
  } cases[] = {
      {"24000800", {{0, 0}, {8, 0}}},    // hour 24
      {"08002560", {{8, 0}, {0, 0}}},    // hour 25 and minute 60: the whole end time
      {"08601200", {{0, 0}, {12, 0}}},   // minute 60
      {"99992359", {{0, 0}, {23, 59}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bloque);
    // The block under test is day 3 between open days, so a reading that slipped by a character
    // would show in days 2 and 4.
    const QString texto = kAbierto.repeated(3) + c.bloque + kAbierto.repeated(3);
    EXPECT_FALSE(ZonaValida(texto));
    bool fuera = false;
    const SemanaZona s = LeeZona(texto, &fuera);
    EXPECT_TRUE(fuera);
    // One bad half voids the whole time: 0860 reads 00:00, not 08:00, while the day's other time
    // keeps its value.
    EXPECT_EQ(c.dia, s[3]);
    EXPECT_EQ(kDiaAbierto, s[2]);
    EXPECT_EQ(kDiaAbierto, s[4]);
  }
  bool fuera = true;
  LeeZona(kAbierto.repeated(7), &fuera);
  EXPECT_FALSE(fuera);
}

TEST(ZoneText, ValidityNeedsFiftySixAsciiDigits) {
  const QString bien = kAbierto.repeated(7);
  EXPECT_TRUE(ZonaValida(" " + bien + " "));
  EXPECT_FALSE(ZonaValida(bien + "0"));
  EXPECT_FALSE(ZonaValida(bien.left(55)));
  // The length stays 56 here and in the next text, so it is the character itself that is refused.
  // Blanks are accepted around the text but not within it.
  QString conEspacio = bien;
  conEspacio[10] = u' ';
  EXPECT_FALSE(ZonaValida(conEspacio));
  QString arabe = bien;
  arabe[1] = QChar(0x0660);  // a digit, but not an ASCII one
  EXPECT_FALSE(ZonaValida(arabe));
}

TEST(ZoneText, DayDisplayMatchesTheStoredBlock) {
  EXPECT_EQ(QString("00:00-23:59"), TextoDia(kDiaAbierto));
  EXPECT_EQ(QString("23:57-23:56"), TextoDia(kDiaBloqueado));
  EXPECT_EQ(QString("08:05-17:30"), TextoDia({{8, 5}, {17, 30}}));
  // A single time is written as in the stored text, without the colon that the day display has.
  EXPECT_EQ(QString("0805"), TextoHora({8, 5}));
}

TEST(ThreeZoneText, BuildAndSplit) {
  EXPECT_EQ(QString("4:7:0"), TextoTresZonas(4, 7, 0));
  EXPECT_EQ(QString("3:0:0"), TextoTresZonas(3, 0, 0));
  EXPECT_EQ(QString("120:5:50"), TextoTresZonas(120, 5, 50));

  using Claves = std::array<int, 3>;
  // Three parts are the least that is accepted: "1:2" has two and gives nullopt, while "::" has
  // three empty ones and gives zeros. A part that is no number becomes 0 without spoiling its
  // neighbours, and a fourth part is ignored.
  const struct {
    const char* texto;
    std::optional<Claves> claves;
  } cases[] = {
      {"4:7:0", Claves{4, 7, 0}},
      {"1:x:3", Claves{1, 0, 3}},
      {" 1 : 2 :3 ", Claves{1, 2, 3}},
      {"1:2:3:9", Claves{1, 2, 3}},
      {"::", Claves{0, 0, 0}},
      {"1:2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(c.claves, LeeTresZonas(c.texto));
  }
}
