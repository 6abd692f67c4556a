// Pure conversions: device time stamps, firmware texts, serial time-outs,
// hidden-value scrambling and the option tables. No terminal.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DeviceCodecs.h"
#include "OptionTables.h"
#include "SimWire.h"

using namespace tarkoem;

namespace {

// Works on a local copy because NormalizeFirmwareVersion rewrites the text in place and the test
// inputs are string literals. The copy is unchecked, so a new test text must stay under 64
// characters including its terminator.
std::string normalized(const char* text) {
    char buffer[64];
    std::strcpy(buffer, text);
    NormalizeFirmwareVersion(buffer);
    return buffer;
}

// Pins both ends of the range. The stamp counts seconds from the first moment of 2000, so that
// moment encodes to 0 and decodes back from it.
TEST(DeviceTime, EpochAndLastSecondOfTheCentury) {
    EXPECT_EQ(0u, EncodeDeviceTime({2000, 1, 1, 0, 0, 0}));
    EXPECT_EQ((DeviceTime{2000, 1, 1, 0, 0, 0}), DecodeDeviceTime(0));
    const DeviceTime last{2099, 12, 31, 23, 59, 59};
    const uint32_t stamp = EncodeDeviceTime(last);
    // A year counts as 12 × 31 = 372 days, so a century has 100 × 372 × 86400 = 3214080000 seconds
    // and the last stamp is one less. That is above the signed 32-bit range, hence the unsigned
    // 100u and the uint32_t.
    EXPECT_EQ(100u * 372 * 86400 - 1, stamp);
    EXPECT_EQ(last, DecodeDeviceTime(stamp));
}

// With 31 days for each month the encoding never consults a calendar, so 31 February survives the
// round trip. In days, 31 February 2024 is 24 × 372 + 31 + 30 = 8989 and 1 March is 24 × 372 + 62
// = 8990, which is the one-day step checked below.
TEST(DeviceTime, EveryMonthHasThirtyOneDays) {
    const DeviceTime feb31{2024, 2, 31, 12, 0, 0};
    EXPECT_EQ(feb31, DecodeDeviceTime(EncodeDeviceTime(feb31)));
    EXPECT_EQ(EncodeDeviceTime({2024, 3, 1, 0, 0, 0}), EncodeDeviceTime({2024, 2, 31, 0, 0, 0}) + 86400);
}

// Steps through the century in strides of 1037389 seconds, about twelve days, which gives 3099
// stamps. The stride shares no factor with 60, so the seconds field varies as well as the date.
// The ASSERT forms stop at the first mismatch instead of reporting thousands.
TEST(DeviceTime, AgreesWithTheTerminalsOwnCodecBothWays) {
    // The simulated terminal's codec is written apart from the SDK's.
    for (uint32_t stamp = 0; stamp < 100u * 372 * 86400; stamp += 7919u * 131u) {
        const DeviceTime t = DecodeDeviceTime(stamp);
        ASSERT_EQ(stamp, EncodeDeviceTime(t)) << stamp;
        const std::tm tm = velora::simterminal::decodeStamp(stamp);
        // std::tm counts years from 1900 and months from 0, while DeviceTime holds the plain year
        // and a month from 1, hence the two offsets.
        ASSERT_EQ((DeviceTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}), t);
        ASSERT_EQ(stamp, velora::simterminal::encodeStamp(tm));
    }
}

// The date becomes year, month, day so that later dates also sort later as text. An unknown month
// name, including one in the wrong case, becomes month 13. Text after the year is cut off, and a
// text too short to hold a full date stays as it was.
TEST(Firmware, NormalisedToYearMonthDay) {
    struct Case {
        const char* reported;
        const char* normalised;
    } cases[] = {
        {"Ver 6.21 Nov 19 2008", "Ver 6.21 20081119"},
        {"Ver 5.03 Jan 02 2006", "Ver 5.03 20060102"},
        {"Ver 6.60 Dec 31 2010 extra", "Ver 6.60 20101231"},
        {"Ver 6.21 Foo 19 2008", "Ver 6.21 20081319"},
        {"Ver 6.21 nov 19 2008", "Ver 6.21 20081319"},
        {"Ver 6.21 Nov 19 200", "Ver 6.21 Nov 19 200"},
        {"Ver 6.21", "Ver 6.21"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.normalised, normalized(c.reported)) << c.reported;
    // There is no result to compare: the check is that a null pointer is accepted and the call
    // returns.
    NormalizeFirmwareVersion(nullptr);
}

// Text order stands in for version order, which works because the normalised date has fixed-width
// fields. Both comparisons are strict, so equal texts are neither above nor below. A shorter text
// that begins a longer one sorts first: "Ver 6.01 20060321" is therefore not below "Ver 6.01".
TEST(Firmware, ComparedByteWise) {
    EXPECT_TRUE(FirmwareAbove("Ver 6.21 20081119", "Ver 6.18 20070807"));
    EXPECT_TRUE(FirmwareAbove("Ver 6.18 20070808", "Ver 6.18 20070807"));
    EXPECT_FALSE(FirmwareAbove("Ver 6.18 20070807", "Ver 6.18 20070807"));
    EXPECT_FALSE(FirmwareAbove("Ver 6.18", "Ver 6.18 20070807")) << "a prefix sorts first";
    EXPECT_TRUE(FirmwareBelow("Ver 6.18 20070806", "Ver 6.18 20070807"));
    EXPECT_TRUE(FirmwareBelow("Ver 5.03 20060321", "Ver 6.01"));
    EXPECT_FALSE(FirmwareBelow("Ver 6.01 20060321", "Ver 6.01"));
    EXPECT_FALSE(FirmwareBelow("Ver 5.04", "Ver 5.04")) << "the placeholder is not below itself";
}

// The five usual rates have an equal pair of time-outs each. The expected values for other rates
// fit 115200000 / baud, cut to a whole number, then doubled and tripled. For 7 baud that is
// 16457142, giving 32914284 and 49371426; multiplying before dividing would give a slightly larger
// first value.
TEST(SerialLink, TimeoutsByBaudRate) {
    struct Case {
        int baud;
        LinkTimeouts timeouts;
    } cases[] = {
        {9600, {12000, 12000}}, {19200, {10000, 10000}}, {38400, {8000, 8000}}, {57600, {6000, 6000}},
        {115200, {5000, 5000}}, {4800, {48000, 72000}},  {230400, {1000, 1500}}, {7, {32914284, 49371426}},
    };
    for (const Case& c : cases) {
        // The assertion guards the dereference on the next line, since a rate without time-outs
        // yields an empty result.
        ASSERT_TRUE(SerialTimeouts(c.baud)) << c.baud;
        EXPECT_EQ(c.timeouts, *SerialTimeouts(c.baud)) << c.baud;
    }
    // Zero and negative rates have no time-out, and callers must test for the empty result before
    // using it.
    EXPECT_FALSE(SerialTimeouts(0));
    EXPECT_FALSE(SerialTimeouts(-9600));
}

// Each output byte is the previous output byte xor the next character, starting from the seed.
// With seed 0x40, '1' (0x31) gives 0x71, and 0x71 xor '2' (0x32) gives 0x43.
TEST(HiddenValue, ChainOfXorsInUpperCaseHex) {
    // Seed, seed ^ '1', that ^ '2'.
    EXPECT_EQ("407143", ScrambleHiddenValue("12", 0x40));
    // The seed is written first even when there is no text, so an empty value still yields one
    // byte in hex.
    EXPECT_EQ("AB", ScrambleHiddenValue("", 0xAB));
    const std::string hex = ScrambleHiddenValue("secret value", 0xC8);
    // Twelve characters plus the leading seed make 13 bytes, at two hex digits each.
    EXPECT_EQ(2u * 13, hex.size());
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ("secret value", velora::simterminal::unscramble(hex).value_or("?"));
    for (int i = 0; i < 50; ++i) // the seed is (something) × 1000, so a multiple of 8
        EXPECT_EQ(0, DrawScrambleSeed() % 8);
}

TEST(OptionTables, InfoNumbersName) {
    const std::pair<int, const char*> named[] = {
        {1, "~ProductTime"}, {3, "NewLng"},      {9, "RS232BaudRate"}, {11, "RS232Stop"},   {13, "NetworkOn"},
        {23, "MThreshold"},  {25, "VThreshold"}, {41, "AS1"},          {56, "AS16"},        {62, "~RFSStart"},
        {65, "CardKey"},     {66, "~ShowState"}, {69, "ControlMinute"},
    };
    for (const auto& [number, name] : named)
        EXPECT_EQ(name, InfoOptionName(number)) << number;
    // Covers a gap inside the table (12) as well as numbers outside it on both sides. They give an
    // empty name, not an error.
    for (int number : {0, 12, 70, -1, 8999})
        EXPECT_TRUE(InfoOptionName(number).empty()) << number;
    // The names above are a sample; the total also catches an entry added or lost elsewhere in the
    // table. A deliberate change to the table has to change this count too.
    int count = 0;
    for (int i = 0; i < kInfoNumbers; ++i)
        count += !InfoOptionName(i).empty();
    EXPECT_EQ(68, count);
}

// The status numbers do not follow the order of the reply words, so each pair is spelled out.
// Number 13 maps to word 0, which is why "no such status" has to be -1 and not 0. No number maps
// to word 21.
TEST(OptionTables, StatusNumbersToReplyWords) {
    const std::pair<int, int> slots[] = {{1, 12}, {2, 4},  {3, 6},   {4, 13},  {5, 10},  {6, 8},   {7, 14},
                                         {8, 15}, {9, 16}, {10, 17}, {11, 18}, {12, 19}, {13, 0},  {14, 1},
                                         {15, 2}, {16, 3}, {17, 5},  {18, 7},  {19, 9},  {20, 11}, {21, 20},
                                         {22, 22}, {23, 23}, {24, 24}, {25, 25}};
    for (const auto& [number, word] : slots)
        EXPECT_EQ(word, StatusWordIndex(number)) << number;
    EXPECT_EQ(-1, StatusWordIndex(0));
    EXPECT_EQ(-1, StatusWordIndex(26));
}

// The position in the list of rates is the code itself. Unknown input falls back to the last entry
// in both directions, so 14400 becomes code 7, and reading code 7 back gives 115200: the round
// trip holds for the listed rates alone.
TEST(OptionTables, BaudAndLanguageCodesBothWays) {
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int code = 0; code < 8; ++code) {
        EXPECT_EQ(code, BaudCodeFromRate(rates[code]));
        EXPECT_EQ(rates[code], BaudRateFromCode(code));
    }
    EXPECT_EQ(7, BaudCodeFromRate(14400));
    EXPECT_EQ(7, BaudCodeFromRate(0));
    for (int code : {8, 9, 100, -1})
        EXPECT_EQ(115200, BaudRateFromCode(code)) << code;

    const std::pair<int, int> languages[] = {{69, 0}, {83, 1}, {84, 2}, {76, 3}};
    for (const auto& [stored, code] : languages) {
        EXPECT_EQ(code, LanguageCodeFromStored(stored));
        EXPECT_EQ(stored, StoredFromLanguageCode(code));
    }
    // The two fallbacks belong to the same pair, 83 and 1, so unknown input lands on one language
    // whichever way it is converted.
    EXPECT_EQ(1, LanguageCodeFromStored(0));
    EXPECT_EQ(83, StoredFromLanguageCode(7));
}

// With the flag false the scale has two parts. Values below 10 are stored times 3 (9 as 27), and
// from 10 to 50 they are stored plus 20 (50 as 70). Reading reverses this with whole-number
// division, so 29 also reads as 9. Both directions clamp to 0 and to the top of the range.
TEST(OptionTables, Thresholds) {
    struct Case {
        int stored, value;
    } reading[] = {{-5, 0}, {0, 0}, {29, 9}, {30, 10}, {70, 50}, {71, 50}}, writing[] = {
        {0, -1}, {0, 0}, {27, 9}, {30, 10}, {70, 50}, {70, 51}, {70, 60}, {15, 5}};
    for (const Case& c : reading)
        EXPECT_EQ(c.value, ThresholdFromStored(c.stored, false)) << c.stored;
    for (const Case& c : writing)
        EXPECT_EQ(c.stored, StoredFromThreshold(c.value, false)) << c.value;
    // With the flag true the offset of 20 applies throughout: 5 is stored as 25 where the scaled
    // form gives 15, and 60 reads as 40. The largest int plus 20 wraps round to the smallest plus
    // 19, so the addition must not rely on signed overflow, which C++ leaves undefined.
    EXPECT_EQ(25, StoredFromThreshold(5, true));
    EXPECT_EQ(40, ThresholdFromStored(60, true));
    EXPECT_EQ(INT32_MIN + 19, StoredFromThreshold(INT32_MAX, true)) << "a wild value wraps, never traps";
}

} // namespace
