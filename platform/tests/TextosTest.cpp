/*
 * Table-driven checks of the text helpers: numbers read out of formatted text, minutes written as
 * hours, left padding, one day's range cut from a weekly string, the version text and the line
 * count of a file. The tests call the functions directly and compare the results. The line counter
 * is the one that needs files, so its test writes them in the program folder that TestEnv gives.
 */
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/Textos.h"
#include "testing/TestEnv.h"

namespace {

TEST(TextoANumero, ReadsFormattedNumbers) {
  // Text that does not make one number gives 0, as "1.2.3" and "12-3" do. Letters are dropped, so
  // "1e3" is 13 and no exponent. A "(" without its ")" does not negate.
  const std::pair<const char*, double> cases[] = {
      {"(1,234.50)", -1234.5}, {"$ 12.5", 12.5}, {"-(3)", -3},  {"sin digitos", 0}, {"1.2.3", 0},
      {"", 0},                 {"   ", 0},      {"42", 42},     {" 7.25 ", 7.25},   {"-0.5", -0.5},
      {"1,000", 1000},         {"12-3", 0},     {"(5", 5},      {"-", 0},           {"1e3", 13},
  };
  for (auto [text, expected] : cases) EXPECT_DOUBLE_EQ(TextoANumero(QString::fromUtf8(text)), expected) << text;
}

TEST(MinutosAHoras, FormatsHoursAndMinutes) {
  // Hours run on past 24: 1500 / 60 = 25. The last count does not fit in 32 signed bits: 71582788
  // * 60 + 15.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00"},   {59, "00:59"},   {61, "01:01"},     {1500, "25:00"},
      {6000, "100:00"}, {-5, "-00:05"}, {-61, "-01:01"}, {4294967295LL, "71582788:15"},
  };
  for (auto [minutes, expected] : cases) EXPECT_EQ(MinutosAHoras(minutes), QString(expected)) << minutes;
}

TEST(RellenaIzquierda, FillsButNeverCuts) {
  EXPECT_EQ(RellenaIzquierda("123", 10, '0'), QString("0000000123"));
  EXPECT_EQ(RellenaIzquierda("123456789012", 10, '0'), QString("123456789012"));
  EXPECT_EQ(RellenaIzquierda("abc", 3, '*'), QString("abc"));
  EXPECT_EQ(RellenaIzquierda("", 2, ' '), QString("  "));
  EXPECT_EQ(RellenaIzquierda("x", -1, ' '), QString("x"));
}

TEST(RangoZonaHoraria, ReadsOneDay) {
  // Sunday closed, Monday 08:00-17:30, Tuesday ... Saturday distinct.
  const QString zona = "23572356" "08001730" "09001800" "10001900" "11002000" "12002100" "00002359";
  // Eight digits a day, start and end. Day 7 reads the first group, Sunday, while 0 is refused.
  const std::pair<int, const char*> cases[] = {
      {1, "08:00-17:30"}, {2, "09:00-18:00"}, {6, "00:00-23:59"}, {7, "23:57-23:56"}, {0, ""}, {8, ""}, {-1, ""},
  };
  for (auto [day, expected] : cases) EXPECT_EQ(RangoZonaHoraria(zona, day), QString(expected)) << day;
  EXPECT_EQ(RangoZonaHoraria("  " + zona + "  ", 1), QString("08:00-17:30"));
  // One character short of 7 * 8 = 56, so even Monday's intact digits give nothing.
  EXPECT_EQ(RangoZonaHoraria(zona.left(55), 1), QString());
}

TEST(VersionAplicacion, HasFourNumbers) {
  EXPECT_TRUE(VersionAplicacion().contains(QRegularExpression(R"(^ Ver \d+\.\d+\.\d+\.\d+$)")))
      << VersionAplicacion().toStdString();
}

TEST(NumeroDeLineas, CountsLinesOfAFile) {
  velora::testing::TestEnv env;
  const std::pair<QByteArray, int> cases[] = {
      {"", 0},          {"uno", 1},           {"uno\r\n", 1},    {"uno\r\ndos", 2},
      {"uno\ndos\n", 2}, {"uno\r\n\r\ntres", 3}, {"\n", 1},         {"a\rb\r", 2},
  };
  const QString path = env.programFolder() + "lineas.dat";
  for (const auto& [content, expected] : cases) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    // Closed first, so the bytes are in the file before they are counted.
    f.close();
    EXPECT_EQ(NumeroDeLineas(path), expected) << content.toStdString();
  }
  EXPECT_EQ(NumeroDeLineas(env.programFolder() + "no-existe.dat"), 0);
  // A folder cannot be read as a file: the caller gets an error.
  EXPECT_THROW(NumeroDeLineas(env.programFolder()), std::runtime_error);
}

}  // namespace
