// The record codecs of users, logs and door access, as pure tables: no
// terminal, bytes in and fields out.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AccessRecords.h"
#include "CallFrame.h"
#include "LogRecords.h"
#include "UserRecords.h"
#include "UserTable.h"

using namespace tarkoem;

namespace {

using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------------------ users

TEST(UserCodecs, PrivilegeBothWays) {
    // Bit 0 of the byte is the disabled flag and the remaining bits carry the level: level 2 gives
    // 6 when enabled and 7 when disabled. Levels 1, 2, 3, 4 and 0 map to 2, 6, 14, 4 and 0.
    struct Write {
        int privilege, enabled;
        uint8_t byte;
    } writes[] = {{1, 1, 2},  {1, 0, 3},  {2, 1, 6}, {2, 0, 7}, {3, 1, 14},
                  {3, 0, 15}, {4, 1, 4},  {4, 0, 5}, {0, 1, 0}, {0, 0, 1}};
    for (const Write& w : writes)
        EXPECT_EQ(w.byte, PrivilegeToByte(w.privilege, w.enabled, false)) << w.privilege << "/" << w.enabled;
    // Reading accepts more bytes than writing produces. Both 4 and 10 read as level 4, an unmapped
    // value such as 40 comes back unchanged, and 255 reads as -1. Since 255 is odd, it also counts
    // as disabled.
    struct Read {
        uint8_t byte;
        int privilege, enabled;
    } reads[] = {{15, 3, 0}, {14, 3, 1}, {10, 4, 1}, {11, 4, 0}, {6, 2, 1}, {2, 1, 1},
                 {0, 0, 1},  {1, 0, 0},  {255, -1, 0}, {4, 4, 1}, {40, 40, 1}};
    for (const Read& r : reads) {
        EXPECT_EQ(r.privilege, PrivilegeFromByte(r.byte, false)) << int(r.byte);
        EXPECT_EQ(r.enabled, EnabledFromByte(r.byte)) << int(r.byte);
    }
    // The raw flag: the byte as it is, both ways.
    EXPECT_EQ(3, PrivilegeToByte(3, 0, true));
    // Without the raw flag the same byte 15 reads as level 3, so a caller has to use the same flag
    // for writing and reading.
    EXPECT_EQ(15, PrivilegeFromByte(15, true));
}

TEST(UserCodecs, ZonesPackAndUnpack) {
    // Zones take six bits each, 18 in total, so they spill out of the 16-bit word. For {1, 2, 50}
    // the word gets 1, 2 << 6 = 0x80 and the low part of 50 << 12 = 0x32000, giving 0x2081; the
    // leftover 3 goes into the nibble's low bits. The 8 in the nibble marks that a zone list is
    // present, which tells {0, 4, 5} apart from a null list although both have a word of 0.
    struct Case {
        const char* name;
        std::vector<int> zones; // empty: a null list
        uint8_t nibble;
        uint16_t word;
        std::vector<int> readBack; // the four outs after unpacking (start: 9s)
    } cases[] = {
        {"1, 2, 0", {1, 2, 0}, 8, 0x0081, {1, 2, 0, 9}},
        {"null", {}, 0, 0, {-1, 9, 9, 9}},
        {"-1 first", {-1, 5, 6}, 0, 0, {-1, 9, 9, 9}},
        {"zone 3 uses bits 16-17", {1, 2, 50}, 8 + 3, 0x2081, {1, 2, 50, 0}},
        {"three zones set the fourth to 0", {7, 8, 9}, 8, 7 | 8 << 6 | 9 << 12, {7, 8, 9, 0}},
        {"a 0 ends the list", {0, 4, 5}, 8, 0, {0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from all ones means the cases that expect 0 prove that PackZones writes both
        // outs even for a null or -1 list.
        uint8_t nibble = 0xFF;
        uint16_t word = 0xFFFF;
        PackZones(c.zones.empty() ? nullptr : c.zones.data(), nibble, word);
        EXPECT_EQ(c.nibble, nibble);
        EXPECT_EQ(c.word, word);
        // A 9 that survives shows an out that UnpackZones left alone: without a list it sets just
        // the first to -1, and the fourth is written only when the third zone is non-zero.
        int out[4] = {9, 9, 9, 9};
        UnpackZones(nibble, word, out);
        EXPECT_EQ(c.readBack, std::vector<int>(out, out + 4));
    }
}

TEST(UserCodecs, RecordsRoundTripWithTextsCutToTheirFields) {
    // The texts are longer than the numeric form can hold on purpose, so one set of fields shows
    // the cutting in the 28-byte record and the full texts in the 72-byte one.
    UserFields u;
    u.number = 0x1234;
    u.privilegeByte = 14;
    std::strcpy(u.password, "12345678");
    std::strcpy(u.name, "Maximiliano Hernandez");
    const uint8_t card[5] = {1, 2, 3, 4, 5};
    std::memcpy(u.card, card, 5);
    u.group = 3;
    u.zoneNibble = 9;
    u.zoneWord = 0x0081;
    u.pin2 = 100042;
    std::strcpy(u.id, "A-0042");
    u.zoneWords[0] = 1;
    u.zoneWords[3] = 7;

    uint8_t r28[28];
    EncodeUser(u, UserForm::Numeric, r28);
    // Numbers are little-endian. The password is cut to 5 bytes and the name to 8, neither with an
    // end byte. 0x93 holds the zone nibble 9 above the group 3, and the last four bytes are 100042
    // = 0x186CA.
    const uint8_t expected28[28] = {0x34, 0x12, 14, '1', '2', '3', '4', '5', 'M', 'a', 'x', 'i', 'm', 'i',
                                    'l',  'i',  1,  2,   3,   4,   5,   0x93, 0x81, 0, 0xCA, 0x86, 0x01, 0};
    EXPECT_EQ(0, std::memcmp(expected28, r28, 28));
    UserFields back;
    ASSERT_TRUE(DecodeUser(r28, 28, UserForm::Numeric, back));
    // The record has no end byte after the password, so DecodeUser must add one itself; otherwise
    // the name would run on behind it.
    EXPECT_STREQ("12345", back.password);
    EXPECT_STREQ("Maximili", back.name);
    EXPECT_EQ(3, back.group);
    EXPECT_EQ(9, back.zoneNibble);
    EXPECT_EQ(100042u, back.pin2);
    EXPECT_EQ(100042u, UserPin2At(r28));
    EXPECT_FALSE(DecodeUser(r28, 27, UserForm::Numeric, back)) << "a record cut short";

    uint8_t r72[72];
    EncodeUser(u, UserForm::TextId, r72);
    ASSERT_TRUE(DecodeUser(r72, 72, UserForm::TextId, back));
    EXPECT_STREQ("12345678", back.password);
    EXPECT_STREQ("Maximiliano Hernandez", back.name);
    EXPECT_STREQ("A-0042", back.id);
    // Four card bytes are compared here, while the numeric record above carries five.
    EXPECT_EQ(0, std::memcmp(card, back.card, 4));
    EXPECT_EQ(7, back.zoneWords[3]);
    EXPECT_EQ(6u, UserIdLength(r72));

    // A 24-character ID fills its field without an end byte.
    std::strcpy(u.id, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EncodeUser(u, UserForm::TextId, r72);
    // UserIdLength has to stop at the field width, because no zero inside the field marks the end
    // of this ID.
    EXPECT_EQ(24u, UserIdLength(r72));
    ASSERT_TRUE(DecodeUser(r72, 72, UserForm::TextId, back));
    EXPECT_STREQ("ABCDEFGHIJKLMNOPQRSTUVWX", back.id);
}

TEST(UserCodecs, OldWriteRequest) {
    UserFields u;
    u.number = 7;
    u.privilegeByte = PrivilegeToByte(2, 0, false);
    std::strcpy(u.name, "Ana");
    std::strcpy(u.password, "987654");
    uint8_t request[kOldUserWriteSize];
    EncodeOldUserWrite(u, 0, request);
    // The order differs from the 28-byte record: number, 8 bytes of name, 5 of password, then the
    // privilege byte. The first 7 is the user number; the second is level 2 disabled, 6 + 1. The
    // sixth password digit is dropped.
    const uint8_t expected[17] = {7, 0, 'A', 'n', 'a', 0, 0, 0, 0, 0, '9', '8', '7', '6', '5', 7, 0};
    EXPECT_EQ(0, std::memcmp(expected, request, 17));
}

TEST(UserCodecs, MessagesAndWorkCodes) {
    // The values have different bytes in each position, so a swapped byte order shows up. The
    // header takes 11 bytes and the content starts at offset 11, so 60 bytes of content end at 70.
    SmsFields s{3, 0x0102, 90, 0x0A0B0C0D};
    uint8_t record[332];
    EncodeSms(s, std::string(400, 'x').c_str(), false, record);
    EXPECT_EQ(Bytes({3, 2, 1, 90, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 'x'}), Bytes(record, record + 12));
    EXPECT_EQ('x', record[70]);
    EXPECT_EQ(0, record[71]) << "60 bytes of content, then its end";
    EncodeSms(s, "hi", true, record);
    // With the flag set, the record is 332 bytes long and its last byte must be written as 0 even
    // for a short text.
    EXPECT_EQ(0, record[331]);
    SmsFields back;
    EXPECT_FALSE(DecodeSmsHeader(record, 10, back));
    ASSERT_TRUE(DecodeSmsHeader(record, 11, back));
    EXPECT_EQ(0x0102, back.number);
    EXPECT_EQ(0x0A0B0C0Du, back.start);

    uint8_t code[8];
    EncodeWorkCode(5, 0x11223344, code);
    EXPECT_EQ(Bytes({5, 0, 0x44, 0x33, 0x22, 0x11, 0, 0}), Bytes(code, code + 8));
    uint8_t text[36];
    ASSERT_TRUE(EncodeTextWorkCode(123456789, "Comida", text));
    EXPECT_EQ(0, std::memcmp(text + 2, "123456789", 9));
    // Seven bytes are compared for a six-letter name, so the zero after it is checked too.
    EXPECT_EQ(0, std::memcmp(text + 11, "Comida", 7));
    EXPECT_FALSE(EncodeTextWorkCode(1234567890, "x", text)) << "ten digits do not fit nine bytes";
}

TEST(UserCodecs, DeletionMapping) {
    // Code and link status count together: 2001 gives 0 with status 2 but -2 with status 4, and
    // status 2 alone is not enough, as 2005 shows.
    struct Case {
        uint32_t code;
        int status;
        int result;
    } cases[] = {{2000, 0, 1}, {4991, 2, 0}, {2001, 2, 0}, {2001, 4, -2}, {0, 4, -2}, {0, 8, -2}, {2005, 2, -2}};
    for (const Case& c : cases) {
        Reply r;
        r.code = c.code;
        r.linkStatus = c.status;
        EXPECT_EQ(c.result, DeletionResult(r)) << c.code << "/" << c.status;
    }
}

// -------------------------------------------------------------------- logs

TEST(LogCodecs, CompactRecordsFollowTheLastFullStamp) {
    // T (8 bytes), T + 90 (4 bytes), T + 1023 (delta bits 8-9 set), end.
    const uint32_t t = 0x12345678;
    // The third byte holds the state in bits 5-7, the verify value in bits 3-4, and in bit 2 the
    // mark of a 4-byte record. In such a record bits 0-1 extend the last byte to a 10-bit delta: 3
    // << 8 | 0xFF = 1023.
    Bytes log = {5, 0, 3 << 5 | 2 << 3, 0, 0x78, 0x56, 0x34, 0x12,
                 6, 0, 1 << 5 | 4, 90,
                 7, 0, 4 | 3, 0xFF};
    uint32_t last = 0;
    AttLogFields a;
    // The return value is the number of bytes used, so a caller steps through the log by adding
    // it; 0 means no whole record is left. `last` must be kept between calls, because short
    // records are meaningless without it.
    ASSERT_EQ(8u, DecodeAttLogRecord(log.data(), log.size(), last, a));
    EXPECT_EQ(5u, a.pin);
    EXPECT_EQ(3, a.state);
    EXPECT_EQ(2, a.verify);
    EXPECT_EQ(t, a.stamp);
    EXPECT_EQ(t, last);
    ASSERT_EQ(4u, DecodeAttLogRecord(log.data() + 8, log.size() - 8, last, a));
    EXPECT_EQ(6u, a.pin);
    EXPECT_EQ(1, a.state);
    EXPECT_EQ(t + 90, a.stamp);
    ASSERT_EQ(4u, DecodeAttLogRecord(log.data() + 12, 4, last, a));
    // The delta counts from the full stamp, not from the record before: the result is t + 1023,
    // not t + 90 + 1023.
    EXPECT_EQ(t + 1023, a.stamp);
    EXPECT_EQ(t, last) << "short records leave the base";
    // Cut records decode to nothing and change nothing.
    EXPECT_EQ(0u, DecodeAttLogRecord(log.data(), 7, last, a));
    EXPECT_EQ(0u, DecodeAttLogRecord(log.data() + 8, 3, last, a));
}

TEST(LogCodecs, ExtendedAndTextIdRecords) {
    // Here the PIN takes four bytes, so 0x000186A0 = 100000 fits, which the two-byte PIN of the
    // compact records could not hold.
    Bytes ext = {0xA0, 0x86, 0x01, 0, 1, 2, 3, 4, 5, 15, 0x34, 0x12, 9, 0, 0, 0};
    AttLogFields a;
    ASSERT_TRUE(DecodeExtendedAttRecord(ext.data(), ext.size(), a));
    EXPECT_EQ(100000u, a.pin);
    EXPECT_EQ(0x04030201u, a.stamp);
    EXPECT_EQ(5, a.state);
    EXPECT_EQ(15, a.verify);
    EXPECT_EQ(0x1234, a.reserved);
    EXPECT_EQ(9u, a.workCode);
    EXPECT_FALSE(DecodeExtendedAttRecord(ext.data(), 15, a));

    struct TextCase {
        bool va3750;
        std::size_t size, idWidth;
        const char* id;
    } textCases[] = {{false, 40, 24, "ABCDEFGHIJKLMNOPQRSTUVWX"}, {true, 22, 10, "0123456789"}};
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.size);
        Bytes r(c.size, 0);
        r[0] = 3;
        std::memcpy(r.data() + 2, c.id, c.idWidth);
        // The fields after the ID keep their order in both layouts and just shift with its width:
        // verify sits at 26 in the 40-byte record and at 12 in the 22-byte one.
        const std::size_t after = 2 + c.idWidth; // verify, stamp, state, work code
        r[after] = 1;
        r[after + 1] = 0x44;
        r[after + 5] = 4;
        r[after + 6] = 7;
        ASSERT_TRUE(DecodeTextAttRecord(r.data(), r.size(), c.va3750, a));
        EXPECT_EQ(3u, a.pin);
        EXPECT_STREQ(c.id, a.id) << "a full ID field still ends";
        EXPECT_EQ(1, a.verify);
        EXPECT_EQ(0x44u, a.stamp);
        EXPECT_EQ(4, a.state);
        EXPECT_EQ(7u, a.workCode);
        EXPECT_FALSE(DecodeTextAttRecord(r.data(), c.size - 1, c.va3750, a));
    }
}

TEST(LogCodecs, OperationAndEventRecords) {
    Bytes op16 = {0x39, 0x30, 6, 0, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    OpLogFields o;
    ASSERT_TRUE(DecodeOpLogRecord(op16.data(), op16.size(), false, o));
    EXPECT_EQ(12345u, o.admin);
    EXPECT_EQ(6, o.operation);
    EXPECT_EQ(1u, o.stamp);
    EXPECT_EQ(5u, o.params[3]);
    // In the 20-byte form the admin and the first parameter widen to four bytes, while the other
    // three parameters stay at two: 4 + 2 + 4 + 4 + 3 * 2 = 20.
    Bytes op20 = {0xA0, 0x86, 0x01, 0, 30, 0, 9, 0, 0, 0, 0xA1, 0x86, 0x01, 0, 7, 0, 8, 0, 9, 0};
    ASSERT_TRUE(DecodeOpLogRecord(op20.data(), op20.size(), true, o));
    EXPECT_EQ(100000u, o.admin);
    EXPECT_EQ(30, o.operation);
    EXPECT_EQ(9u, o.stamp);
    EXPECT_EQ(100001u, o.params[0]);
    EXPECT_EQ(9u, o.params[3]);
    EXPECT_FALSE(DecodeOpLogRecord(op20.data(), 19, true, o));

    Bytes window(40, 0);
    window[0] = 2;
    window[2] = 4;
    window[4] = 0x10;
    // The text fills the record to its last byte, 16 + 24 = 40, so the decoder has to supply the
    // end itself.
    std::memcpy(window.data() + 16, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);
    ASSERT_TRUE(DecodeOpWindowRecord(window.data(), 40, o));
    EXPECT_STREQ("ABCDEFGHIJKLMNOPQRSTUVWX", o.text) << "a full text field still ends";

    // Events: TFT 38, newer firmware 18 (a fifth value of 0), else 16.
    Bytes e(38);
    // Each byte holds its position counted from 1, so a value in `data` tells where it came from:
    // the first two bytes form the code, and data[35] is byte 38.
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = static_cast<uint8_t>(i + 1);
    uint8_t data[36];
    int code = 0;
    EXPECT_EQ(36u, DecodeRtEvent(e.data(), 38, true, false, code, data));
    EXPECT_EQ(0x0201, code);
    EXPECT_EQ(38, data[35]);
    // The 0xEE fill tells a written 0 from a byte never touched. The newer layout has 16 bytes
    // after the code and returns 18, the added zeros included; the old one returns 14 and leaves
    // data[14] alone.
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(18u, DecodeRtEvent(e.data(), 18, false, true, code, data));
    EXPECT_EQ(18, data[15]);
    EXPECT_EQ(0, data[16]);
    EXPECT_EQ(0, data[17]);
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(14u, DecodeRtEvent(e.data(), 16, false, false, code, data));
    EXPECT_EQ(16, data[13]);
    EXPECT_EQ(0xEE, data[14]);
    EXPECT_EQ(0u, DecodeRtEvent(e.data(), 15, false, false, code, data));
}

// ------------------------------------------------------------ door access

TEST(AccessCodecs, TimeZoneText) {
    // Seven days of eight digits become 28 bytes: start hour, start minute, end hour, end minute.
    // The last day ends at 23:56, before its start at 23:57, and must still parse, so the order of
    // the two times is not checked.
    const std::string week = "08001800" "08001800" "08001800" "08001800" "08001800" "09001300" "23572356";
    uint8_t fields[28];
    ASSERT_TRUE(ParseTimeZoneText(week.c_str(), fields));
    EXPECT_EQ(Bytes({8, 0, 18, 0}), Bytes(fields, fields + 4));
    EXPECT_EQ(Bytes({23, 57, 23, 56}), Bytes(fields + 24, fields + 28));
    char text[57];
    ASSERT_TRUE(TimeZoneText(fields, text));
    EXPECT_EQ(week, text);
    const std::string bad[] = {
        "2400" + week.substr(4),   // hour 24
        "0860" + week.substr(4),   // minute 60
        week.substr(0, 55),        // one digit short
        "08a0" + week.substr(4),   // not a digit
    };
    for (const std::string& b : bad)
        EXPECT_FALSE(ParseTimeZoneText(b.c_str(), fields)) << b;
    EXPECT_FALSE(ParseTimeZoneText(nullptr, fields));
    // The text gives each value two digits, 56 characters plus the end, so 100 has to be refused
    // rather than shift what follows.
    fields[3] = 100;
    EXPECT_FALSE(TimeZoneText(fields, text)) << "a value that takes three digits";
}

TEST(AccessCodecs, ZoneLists) {
    // The mode is the number of non-zero zones before the first 0: {5, 0, 7} gives 1 and {0, 1, 2}
    // gives 0. Zones behind the gap are still sent, as the check of out[16] shows.
    const int bw[][4] = {{5, 0, 7, 0}, {0, 1, 2, 0}, {1, 2, 0, 0}, {1, 2, 3, 0}};
    const uint32_t modes[] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i) {
        uint8_t out[20];
        EncodeZoneListRequest(9, bw[i], false, out);
        EXPECT_EQ(modes[i], out[4]) << i;
        EXPECT_EQ(9, out[0]);
        EXPECT_EQ(static_cast<uint8_t>(bw[i][2]), out[16]);
    }
    const int tft[4] = {5, 0, 7, 42};
    uint8_t out[20];
    EncodeZoneListRequest(9, tft, true, out);
    EXPECT_EQ(42, out[4]) << "TFT: the caller's fourth value";

    ZoneList z;
    // A complemented count marks the user's own zones: 0xFFFFFFFD is ~2, so two zones follow. A
    // plain count, as in `many`, means they are not the user's own.
    const Bytes own = {0xFD, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 5, 0, 0, 0}; // ~2
    ASSERT_TRUE(DecodeZoneListReply(own.data(), own.size(), false, z));
    EXPECT_EQ(1, z.own);
    EXPECT_EQ(4, z.zones[0]);
    EXPECT_EQ(5, z.zones[1]);
    EXPECT_EQ(0, z.zones[2]);
    EXPECT_FALSE(DecodeZoneListReply(own.data(), 11, false, z)) << "two zones announced, one and a half sent";
    // Nine zones are announced but three are sent. This is accepted because the length has to
    // cover just the zones taken: 4 + 3 * 4 = 16 bytes.
    const Bytes many = {9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    ASSERT_TRUE(DecodeZoneListReply(many.data(), many.size(), false, z));
    EXPECT_EQ(0, z.own);
    EXPECT_EQ(3, z.zones[2]) << "at most three taken";
    // The TFT reply uses two-byte values and starts with a flag instead of a count, where 0 means
    // the user's own zones.
    const Bytes tftReply = {1, 0, 4, 0, 5, 0, 6, 0};
    ASSERT_TRUE(DecodeZoneListReply(tftReply.data(), tftReply.size(), true, z));
    EXPECT_EQ(0, z.own) << "flag 1: the group's zones";
    EXPECT_EQ(6, z.zones[2]);
    const Bytes tftOwn = {0, 0, 4, 0, 5, 0, 6, 0};
    ASSERT_TRUE(DecodeZoneListReply(tftOwn.data(), tftOwn.size(), true, z));
    EXPECT_EQ(1, z.own);
}

TEST(AccessCodecs, GroupsCombinationsAndHolidayZones) {
    uint8_t r[8];
    EncodeGroupRecord({4, {1, 2, 50}, 1, 3}, r);
    // The last byte joins two fields: bit 7 is holidayValid and the low bits are the verify style,
    // 0x80 | 3 = 0x83.
    EXPECT_EQ(Bytes({4, 1, 0, 2, 0, 50, 0, 0x83}), Bytes(r, r + 8));
    GroupRecord g;
    ASSERT_TRUE(DecodeGroupRecord(r, 8, g));
    EXPECT_EQ(1, g.holidayValid);
    EXPECT_EQ(3, g.verifyStyle);
    EXPECT_FALSE(DecodeGroupRecord(r, 7, g));

    // The groups keep their places, gap included, and the count goes into the byte after them.
    const int groups[5] = {3, 0, 5, 0, 0};
    EncodeLockCombination(2, groups, r);
    EXPECT_EQ(Bytes({2, 3, 0, 5, 0, 0, 2, 0}), Bytes(r, r + 8)) << "count of non-zero groups: 2";

    EncodeHolidayZone({24, 12, 24, 1, 2, 0x0105}, r);
    EXPECT_EQ(Bytes({24, 0, 12, 24, 1, 2, 5, 1}), Bytes(r, r + 8));
}

TEST(AccessCodecs, HolidayText) {
    // The table has 24 entries of four bytes: start month, start day, end month, end day.
    uint8_t table[96];
    ASSERT_TRUE(ParseHolidayText("0101010112241225", table));
    EXPECT_EQ(Bytes({1, 1, 1, 1, 12, 24, 12, 25, 0}), Bytes(table, table + 9));
    char text[193];
    int length = 0;
    ASSERT_TRUE(HolidayText(table, text, length));
    // The length covers the two entries in use, 2 * 8 characters, while the text itself is filled
    // with zeros up to 24 * 8 = 192.
    EXPECT_EQ(16, length);
    EXPECT_EQ(192u, std::strlen(text));
    EXPECT_EQ(0, std::strncmp(text, "0101010112241225000000", 22));
    EXPECT_FALSE(ParseHolidayText("010101011", table)) << "a trailing entry of one character";
    EXPECT_FALSE(ParseHolidayText("13010101", table)) << "month 13";
    EXPECT_FALSE(ParseHolidayText("01320101", table)) << "day 32";
    EXPECT_TRUE(ParseHolidayText("", table));
    EXPECT_TRUE(ParseHolidayText(std::string(200, '0').c_str(), table)) << "entries past 24 are not taken";
}

TEST(AccessCodecs, FunctionKeysBothWidths) {
    ShortKey k;
    k.key = 3;
    k.function = kStateKeyFunction;
    k.state = 2;
    // Sixteen characters: the wide record keeps them whole, and the narrow one cuts the name to
    // 14.
    std::strcpy(k.name, "Salida a comer..");
    // Times are stored as hour * 100 + minute, so 8:30 becomes 830. Single digits are accepted,
    // and an empty entry gives 0.
    ASSERT_TRUE(ParseSwitchTimes("8:30;13:0;;", k.times));
    EXPECT_EQ(830, k.times[0]);
    EXPECT_EQ(1300, k.times[1]);
    EXPECT_EQ(0, k.times[2]);
    k.autoSwitch = 1;
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "44 bytes" : "32 bytes");
        uint8_t r[44];
        std::memset(r, 0xEE, sizeof r);
        EncodeShortKey(k, wide, r);
        ShortKey back;
        DecodeShortKey(r, wide, back);
        EXPECT_EQ(3, back.key);
        EXPECT_EQ(2, back.state);
        EXPECT_STREQ(wide ? "Salida a comer.." : "Salida a comer", back.name);
        EXPECT_EQ(830, back.times[0]);
        EXPECT_EQ(1300, back.times[1]);
        EXPECT_EQ(1, back.autoSwitch);
        // The auto-switch flag is the last byte of either width, so this also checks that the
        // encoder fills the record to its end.
        EXPECT_EQ(1, r[wide ? 43 : 31]);
        // Seven times of six characters, "08:30;", plus the end byte make 43.
        char times[43];
        SwitchTimesText(back.times, times);
        EXPECT_STREQ("08:30;13:00;00:00;00:00;00:00;00:00;00:00;", times);
    }
    uint16_t t[7];
    EXPECT_FALSE(ParseSwitchTimes("24:00;", t));
    EXPECT_FALSE(ParseSwitchTimes("8:60;", t));
    EXPECT_FALSE(ParseSwitchTimes("-1:0;", t));
    ShortKey other;
    other.key = 4;
    other.function = 2;
    uint8_t r[32];
    EncodeShortKey(other, false, r);
    EXPECT_EQ(Bytes({4, 2, 255, 0}), Bytes(r, r + 4)) << "keys of other functions carry 255";
}

} // namespace
