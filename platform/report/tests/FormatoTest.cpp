#include <gtest/gtest.h>

#include "platform/Formato.h"

using namespace velora;

TEST(Formato, DateTimePatternsUseSpanishNamesAndFixedSeparators) {
  const QDateTime sunday(QDate(2024, 3, 10), QTime(7, 5, 9, 42));
  const QDateTime evening(QDate(2024, 12, 1), QTime(19, 45));
  struct Case {
    const char* format;
    QDateTime value;
    const char* expected;
  } cases[] = {
      {"dddd dd mmmm yyyy", sunday, "domingo 10 marzo 2024"},
      {"ddd hh:nn", sunday, "dom 07:05"},
      {"dd/mm/yyyy hh:nn", sunday, "10/03/2024 07:05"},
      {"mm/dd/yyyy", sunday, "03/10/2024"},
      {"hh:mm", QDateTime(QDate(1899, 12, 30), QTime(10, 5)), "10:05"},  // 605 minutes after midnight
      {"dd mmm yyyy", evening, "01 dic 2024"},
      {"d/m/yy h:n:s", sunday, "10/3/24 7:5:9"},
      {"hh:nn:ss.zzz", sunday, "07:05:09.042"},
      {"h:nn am/pm", evening, "7:45 pm"},
      {"'Día' d 'de' mmmm", sunday, "Día 10 de marzo"},
      {"ddddd", sunday, "10/03/2024"},
      {"dddd", QDateTime(QDate(2024, 3, 13), QTime()), "miércoles"},
      {"ddd", QDateTime(QDate(2024, 3, 16), QTime()), "sáb"},
      {"", sunday, "10/03/2024 07:05:09"},
      {"c", QDateTime(QDate(2024, 3, 10), QTime(0, 0)), "10/03/2024"},
      {"tt", sunday, "07:05:09"},
      {"dddddd", sunday, "domingo, 10 de marzo de 2024"},
      {"H:NN A/P", evening, "7:45 P"},
      {"hh ampm", sunday, "07 a.m."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected)) << c.format;
}

TEST(Formato, NumberPicturesRoundAndGroupWithPointDecimals) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89"}, {"#,##0.00", 0, "0.00"},        {"#,##0.00", -1234.5, "-1,234.50"},
      {"0.0", 0.04, "0.0"},                      {"0.0", -0.04, "0.0"},          {"#.##", 2.5, "2.5"},
      {"000", 7, "007"},                         {"$#,##0.00", 1500, "$1,500.00"}, {"0.00;(0.00);'cero'", -3.456, "(3.46)"},
      {"0.00;(0.00);'cero'", 0, "cero"},         {"0.00E+00", 12345, "1.23E+04"}, {"", 22.857, "22.857"},
      // A comma before the first digit place still groups, in either section.
      {",0.00;-,0.00", -1234.5, "-1,234.50"},    {",0.00;-,0.00", 1234567.5, "1,234,567.50"},
      {"0;-,0", -1234, "-1,234"},                {"0;-,0", 1234, "1234"},
      {",0.00%;-,0.00%", -1234.5, "-1,234.50%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected)) << c.format;
}

TEST(Formato, TextBetweenDigitPlacesStaysWhereItStands) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  } cases[] = {
      // Blanks between places group as they stand; those left of the first
      // digit shown go with the places they follow.
      {"### ### ##0.00", 1234.5, "1 234.50"},
      {"### ### ##0.00", 0, "0.00"},
      {"### ### ##0.00", 12, "12.00"},
      {"### ### ##0.00", 123456789.126, "123 456 789.13"},
      {"### ### ##0.00", 1000, "1 000.00"},
      {"### ### ##0.00;", -1500.5, "-1 500.50"},  // an empty negative section takes the positive one and a sign
      {"### ### ##0.00;", -0.004, "0.00"},
      // More digits than places: the rest go before the first place.
      {"### ### ##0.00", 1234567890.5, "1234 567 890.50"},
      // Zero places fill, text between them shows.
      {"00-00", 123, "01-23"},
      {"#-##", 5, "5"},
      {"#-##", 123, "1-23"},
      {"'Tel. '###-####", 5551234, "Tel. 555-1234"},
      // Text among the decimals shows between decimals that are shown.
      {"0.00 00", 1.23456, "1.23 46"},
      {"0.0# #", 1.5, "1.5"},
      // Text after the last place is the suffix, before the first the prefix.
      {"0.00 'kg'", 2.5, "2.50 kg"},
      {"$ ### ##0", 1234567, "$ 1234 567"},
      // With thousands separators too.
      {"#,##0.00 'MXN'", 1234.5, "1,234.50 MXN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected)) << c.format << " " << c.value;
}

TEST(Formato, FormatDirectivesAndTheirErrors) {
  EXPECT_EQ(Format("%2.2f", {22.857}), "22.86");
  EXPECT_EQ(Format("%5d|%-5s|%.3d", {42, "ab", 7}), "   42|ab   |007");
  EXPECT_EQ(Format("%n", {1234567.5}), "1,234,567.50");
  EXPECT_EQ(Format("%m", {-12.5}), "-$12.50");
  EXPECT_EQ(Format("%x %%", {255}), "FF %");
  EXPECT_EQ(Format("%1:s %0:s", {"a", "b"}), "b a");
  QString error;
  EXPECT_TRUE(Format("%d", {"texto"}, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(Format("%d %d", {1}, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(Format("%q", {1}, &error).isEmpty());
}
