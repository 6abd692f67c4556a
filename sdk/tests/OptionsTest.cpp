// Options by name and number, identity, status counters, the PIN width and
// hidden values, against simulated terminals.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "SdkFixture.h"

using namespace sdk_test;
using tarkoem::DeviceConnection;

namespace {

void removeOption(sim::Terminal& t, const std::string& name) {
    // Removes the option rather than emptying it, because a missing option takes its own path in
    // the getters. Removing a name that isn't there does nothing.
    t.withState([&](sim::TerminalState& s) { return s.options.erase(name); });
}

// The option write the terminal received last ("name=value").
std::string lastWrite(sim::Terminal& t, uint16_t command = 12) { return textOf(lastRequest(t, command)); }

// ---------------------------------------------------------------- identity

TEST(Identity, TextsAndWhatAMissingOptionGives) {
    Connected t;
    ASSERT_TRUE(t.h);
    // The getters differ in what a missing option means. Most report success with a default, such
    // as "0" for the serial number or an empty text; the address reports -2 and leaves the
    // caller's text alone.
    struct Case {
        const char* name;
        int (*get)(void*, char*);
        const char* option;
        const char* value;
        int resultWhenMissing;
        const char* whenMissing;
    } cases[] = {
        {"serial", Q_GetSerialNumber, "~SerialNumber", "SIM0000001", 1, "0"},
        {"product", Q_GetProductName, "~DeviceName", "TK-500", 1, ""},
        {"vendor", Q_GetVendor, "~OEMVendor", "Maker Ltd", 1, "Tarkonix Inc."},
        {"sensor", Q_GetSensorSN, "GUID", "G-1", 1, ""},
        {"wiegand", Q_GetWiegandFmt, "WiegandFmt", "26", 1, ""},
        {"custom", Q_ReadCustData, "~CustData", "hello", 1, ""},
        {"address", Q_GetIPAddress, "IPAddress", "127.0.0.1", -2, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.sim->setOption(c.option, c.value);
        char text[Q_OPTION_TEXT_SIZE] = "unchanged";
        EXPECT_EQ(1, c.get(t.h, text));
        EXPECT_STREQ(c.value, text);
        removeOption(*t.sim, c.option);
        // The successful call above has overwritten the text, so it's set again to show whether
        // the next call writes.
        std::strcpy(text, "unchanged");
        EXPECT_EQ(c.resultWhenMissing, c.get(t.h, text));
        EXPECT_STREQ(c.whenMissing, text);
        EXPECT_EQ(4, c.get(t.h, nullptr));
    }
    // Code 2001 stands for a missing option and leads to the default; another code such as 4999
    // must come back as -2 even for the serial number.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 11, 4999});
    char text[Q_OPTION_TEXT_SIZE] = "unchanged";
    EXPECT_EQ(-2, Q_GetSerialNumber(t.h, text)) << "only 2001 has a fallback";
    EXPECT_STREQ("unchanged", text);
    t.sim->clearFaults();

    // A reply 2000 that ends before the value: the request's own bytes are
    // still in the buffer, and must not come back as a value.
    t.sim->setHandler(11, [](sim::Context&) { return sim::Reply{2000, {'~', 'S', 'e'}}; });
    // The reply has 3 bytes, fewer than the 14 of "~SerialNumber=", so there's no value to return.
    EXPECT_EQ(-2, Q_GetSerialNumber(t.h, text));
    EXPECT_STREQ("unchanged", text);
    int v = 3;
    // The numeric getters need the same check: v keeps its 3.
    EXPECT_EQ(-2, Q_GetLanguage(t.h, &v));
    EXPECT_EQ(3, v);
}

TEST(Identity, LongestOptionValueFitsTheTextSize) {
    Connected t;
    ASSERT_TRUE(t.h);
    t.sim->setOption("~SerialNumber", std::string(300, 'S'));
    // Eight bytes beyond the documented size, filled with '#', show a write past the end.
    char text[Q_OPTION_TEXT_SIZE + 8];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(1, Q_GetSerialNumber(t.h, text));
    // The reply is cut at 100 bytes: the name, '=', then the value.
    EXPECT_EQ(std::string(100 - strlen("~SerialNumber="), 'S'), std::string(text));
    EXPECT_EQ('#', text[Q_OPTION_TEXT_SIZE]) << "nothing past the size";
}

TEST(Identity, NumbersWithPortAndDeviceNumberAsSixteenBits) {
    Connected t;
    ASSERT_TRUE(t.h);
    t.sim->setOption("Language", "83");
    // 70000 doesn't fit in 16 bits: 70000 - 65536 = 4464. In the same way -1 comes back as 65535.
    t.sim->setOption("UDPPort", "70000");
    t.sim->setOption("DeviceID", "-1");
    t.sim->setOption("~LockFun", "15");
    int v = 0;
    EXPECT_EQ(1, Q_GetLanguage(t.h, &v));
    EXPECT_EQ(83, v);
    EXPECT_EQ(1, Q_GetDevicePort(t.h, &v));
    EXPECT_EQ(70000 & 0xFFFF, v);
    EXPECT_EQ(1, Q_GetDeviceNumber(t.h, &v));
    EXPECT_EQ(65535, v);
    EXPECT_EQ(1, Q_GetACFun(t.h, &v));
    EXPECT_EQ(15, v);
    removeOption(*t.sim, "~LockFun");
    v = 99;
    // Numbers have no default for a missing option: the result is -2 and the caller's value stays.
    EXPECT_EQ(-2, Q_GetACFun(t.h, &v));
    EXPECT_EQ(99, v);
    EXPECT_EQ(4, Q_GetLanguage(t.h, nullptr));
}

TEST(Identity, OptionWrites) {
    Connected t(sim::Profile::blackAndWhite()); // no OS: hidden names would be scrambled
    ASSERT_TRUE(t.h);
    // Port and device number are cut to 16 bits on writing as well, so 70000 is sent as 4464 and
    // -1 as 65535.
    struct Case {
        const char* name;
        std::function<int()> set;
        const char* sent;
    } cases[] = {
        {"language", [&] { return Q_SetLanguage(t.h, 5); }, "Language=5"},
        {"address", [&] { return Q_SetIPAddress(t.h, "127.0.0.5"); }, "IPAddress=127.0.0.5"},
        {"port", [&] { return Q_SetDevicePort(t.h, 70000); }, "UDPPort=4464"},
        {"number", [&] { return Q_SetDeviceNumber(t.h, -1); }, "DeviceID=65535"},
        {"wiegand", [&] { return Q_SetWiegandFmt(t.h, "34"); }, "WiegandFmt=34"},
        {"custom data travels plain", [&] { return Q_WriteCustData(t.h, "abc"); }, "~CustData=abc"},
        {"key", [&] { return Q_SetDeviceCommPwd(t.h, 77); }, "COMKey=77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(1, c.set());
        EXPECT_EQ(c.sent, lastWrite(*t.sim));
    }
    EXPECT_EQ(77u, t.sim->key()) << "the terminal took its new key";
    EXPECT_EQ(4, Q_SetIPAddress(t.h, nullptr));
    // "~CustData=" takes 10 characters, so the whole text would be 150.
    EXPECT_EQ(4, Q_WriteCustData(t.h, std::string(140, 'c').c_str())) << "longer than 139 with its name";
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 12, 2001});
    // A write has no default to fall back on: code 2001, which the text getters turn into success,
    // is a failure here.
    EXPECT_EQ(-2, Q_SetLanguage(t.h, 1));
}

TEST(Identity, CardFunctionThreeWays) {
    Connected t;
    ASSERT_TRUE(t.h);
    // "~IsOnlyRFMachine" is decisive when it is 1 and gives 1. Otherwise "~RFCardOn" decides: 1
    // gives 2 and 0 gives 0. With both missing the call fails and v keeps its 42.
    struct Case {
        const char* onlyCard;
        const char* cardOn;
        int result, value;
    } cases[] = {
        {"1", nullptr, 1, 1}, {"0", "1", 1, 2}, {nullptr, "1", 1, 2}, {nullptr, "0", 1, 0}, {nullptr, nullptr, -2, 42},
    };
    for (const Case& c : cases) {
        // The cases share one terminal, so an option that a case leaves null has to be removed, or
        // the value of the case before would still count.
        for (auto [name, value] : {std::pair{"~IsOnlyRFMachine", c.onlyCard}, std::pair{"~RFCardOn", c.cardOn}}) {
            if (value)
                t.sim->setOption(name, value);
            else
                removeOption(*t.sim, name);
        }
        int v = 42;
        EXPECT_EQ(c.result, Q_GetCardFun(t.h, &v));
        EXPECT_EQ(c.value, v);
    }
}

TEST(Identity, FirmwareSdkVersionAndUnsupported) {
    Connected t;
    ASSERT_TRUE(t.h);
    char text[Q_FIRMWARE_TEXT_SIZE];
    EXPECT_EQ(1, Q_GetFirmwareVersion(t.h, text));
    EXPECT_STREQ("Ver 6.60 Apr 12 2010", text) << "as the terminal reports it";
    // 80 characters are more than the text size, so this checks the cut and the end byte.
    t.sim->withState([](sim::TerminalState& s) { return s.firmware = std::string(80, 'F'); });
    EXPECT_EQ(1, Q_GetFirmwareVersion(t.h, text));
    EXPECT_EQ(std::string(Q_FIRMWARE_TEXT_SIZE - 1, 'F'), text) << "cut to the size, ended";
    char version[Q_SDK_VERSION_SIZE];
    EXPECT_EQ(1, Q_GetSDKVersion(version));
    EXPECT_STREQ("6.2.5.42", version);
    // Calls that aren't supported report -100 even on a working connection.
    EXPECT_EQ(-100, Q_AutoPowerOff(t.h, 1));
    EXPECT_EQ(-100, Q_PowerOffTime(t.h, 1));
    EXPECT_EQ(1, Q_RefreshOptions(t.h));
}

// --------------------------------------------------------- options by name

TEST(SysOption, ReadAndWriteByName) {
    Connected t;
    ASSERT_TRUE(t.h);
    EXPECT_EQ(1, Q_SetSysOption(t.h, "Color", "blue"));
    EXPECT_EQ("blue", t.sim->option("Color"));
    char value[Q_SYS_OPTION_SIZE];
    EXPECT_EQ(1, Q_GetSysOption(t.h, "Color", value));
    EXPECT_STREQ("blue", value);
    EXPECT_EQ(-2, Q_GetSysOption(t.h, "Missing", value));
    EXPECT_EQ(1, Q_SetManufacturerData(t.h, "Maker", "x"));
    // Manufacturer data has the same "name=value" form but travels by command 2999 instead of 12.
    EXPECT_EQ("Maker=x", lastWrite(*t.sim, 2999));

    // The bad arguments below must be refused before anything is sent, which the count at the end
    // checks.
    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(4, Q_SetSysOption(t.h, "", "1"));
    EXPECT_EQ(4, Q_SetManufacturerData(t.h, "", "1"));
    EXPECT_EQ(4, Q_GetSysOption(t.h, "", value));
    EXPECT_EQ(4, Q_GetSysOption(t.h, std::string(1023, 'n').c_str(), value)) << "no room left for a value";
    EXPECT_EQ(4, Q_SetSysOption(t.h, nullptr, "1"));
    EXPECT_EQ(4, Q_GetSysOption(t.h, "Color", nullptr));
    EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark)) << "nothing sent";

    // Reading by name isn't bound by the 100-byte reply that cuts the serial number: 900
    // characters arrive whole.
    const std::string longValue(900, 'v');
    t.sim->setOption("Long", longValue);
    EXPECT_EQ(1, Q_GetSysOption(t.h, "Long", value));
    EXPECT_EQ(longValue, value);
}

TEST(SysOption, WriteLimitsAreCheckedBeforeSending) {
    Connected t;
    ASSERT_TRUE(t.h);
    const std::size_t mark = t.sim->mark();
    // "Name=" and a value: 139 characters in all are sent, 140 are not.
    EXPECT_EQ(1, Q_SetSysOption(t.h, "Name", std::string(134, 'a').c_str()));
    // "Name=" is 5 characters, so 134 more make exactly 139 and the write goes out.
    EXPECT_EQ(1u, requests(*t.sim, 12, mark).size());
    EXPECT_EQ(4, Q_SetSysOption(t.h, "Name", std::string(135, 'a').c_str()));
    EXPECT_EQ(1u, requests(*t.sim, 12, mark).size()) << "the longer one was not sent";
}

TEST(HiddenValue, ScrambledWithoutAnOs) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    ASSERT_EQ(0, t.connection().hasOs);
    // The terminal has no OS and the name begins with ~, and both are needed for scrambling; the
    // tests with "Plain" and with an OS change one condition each.
    EXPECT_EQ(1, Q_SetSysOption(t.h, "~Secret", "12"));
    const std::string sent = lastWrite(*t.sim);
    ASSERT_EQ(0u, sent.rfind("~Secret=", 0));
    const std::string hex = sent.substr(8);
    // Two characters become three bytes, a lead byte and one per character, written as two hex
    // digits each.
    ASSERT_EQ(6u, hex.size());
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    const int b0 = std::stoi(hex.substr(0, 2), nullptr, 16), b1 = std::stoi(hex.substr(2, 2), nullptr, 16),
              b2 = std::stoi(hex.substr(4, 2), nullptr, 16);
    // Each byte is the one before it XORed with the next character. With a lead byte of 10 hex,
    // "12" would be sent as 102113; XORing neighbours gives the characters back, whatever the lead
    // byte is.
    EXPECT_EQ(b0 ^ '1', b1);
    EXPECT_EQ(b1 ^ '2', b2);
    EXPECT_EQ("12", t.sim->option("~Secret")) << "the terminal unscrambles it";

    EXPECT_EQ(1, Q_SetSysOption(t.h, "Plain", "12"));
    EXPECT_EQ("Plain=12", lastWrite(*t.sim)) << "only names beginning ~";

    const std::size_t mark = t.sim->mark();
    // This value is refused although its text would stay below 139: 8 for the name and '=', and
    // 106 hex digits. So the scrambled form has a limit of its own.
    EXPECT_EQ(4, Q_SetSysOption(t.h, "~Secret", std::string(52, 'x').c_str()));
    EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark));
    // 51 characters are still accepted and come back complete after unscrambling.
    EXPECT_EQ(1, Q_SetSysOption(t.h, "~S", std::string(51, 'x').c_str()));
    EXPECT_EQ(std::string(51, 'x'), t.sim->option("~S"));
}

TEST(HiddenValue, PlainWithAnOs) {
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h);
    ASSERT_EQ(1, t.connection().hasOs);
    EXPECT_EQ(1, Q_SetSysOption(t.h, "~Secret", "12"));
    EXPECT_EQ("~Secret=12", lastWrite(*t.sim));
}

// ------------------------------------------------------ options by number

TEST(DeviceInfo, SpecialNumbersWithoutAnExchange) {
    Connected t;
    ASSERT_TRUE(t.h);
    const std::size_t mark = t.sim->mark();
    // These numbers have fixed answers and need no request to the terminal.
    const std::pair<int, int> answered[] = {{1, 500}, {10, 0}, {11, 0}, {12, 1}};
    for (const auto& [number, value] : answered) {
        int v = -7;
        EXPECT_EQ(1, Q_GetDeviceInfo(t.h, number, &v)) << number;
        EXPECT_EQ(value, v) << number;
    }
    // Refused numbers give 4 and leave v alone. 65 is refused for reading only; the write test
    // below sets it.
    for (int number : {65, 0, 70, -7, 9000}) {
        int v = -7;
        EXPECT_EQ(4, Q_GetDeviceInfo(t.h, number, &v)) << number;
        EXPECT_EQ(-7, v) << number;
    }
    EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark));
    // Low 32 bits of addresses: a heap address may well end in 32 zero bits,
    // a library's load address does not.
    for (int number : {-2, -1}) {
        int v = 0;
        // These numbers write a value and still return 4, so here the result doesn't tell whether
        // v was set.
        EXPECT_EQ(4, Q_GetDeviceInfo(t.h, number, &v)) << number;
        EXPECT_NE(0, v) << number;
    }
    int v = 0;
    EXPECT_EQ(4, Q_GetDeviceInfo(t.h, -3, &v));
    // The cast keeps the low 32 bits of the handle's address; -4 does the same with the link's.
    EXPECT_EQ(static_cast<int>(reinterpret_cast<uintptr_t>(t.h)), v);
    EXPECT_EQ(4, Q_GetDeviceInfo(t.h, -4, &v));
    EXPECT_EQ(static_cast<int>(reinterpret_cast<uintptr_t>(t.connection().link.load())), v);
    EXPECT_EQ(4, Q_GetDeviceInfo(t.h, 1, nullptr));
}

TEST(DeviceInfo, TableOptionsWithTheirConversions) {
    Connected t;
    ASSERT_TRUE(t.h);
    // The number returned is often not the stored one: baud rates become an index, with 9600 as 3
    // and 115200 as 7, and the unlisted 14400 also gives 7. Thresholds are rescaled, 25 becoming
    // 8, while minutes pass through unchanged.
    struct Case {
        int number;
        const char* option;
        const char* stored;
        int value;
    } cases[] = {
        {9, "RS232BaudRate", "115200", 7}, {9, "RS232BaudRate", "9600", 3},  {9, "RS232BaudRate", "14400", 7},
        {3, "NewLng", "84", 2},            {3, "NewLng", "1", 1},            {24, "EThreshold", "25", 8},
        {23, "MThreshold", "60", 40},      {25, "VThreshold", "99", 50},     {4, "IdleMinute", "15", 15},
        {66, "~ShowState", "1", 1},        {69, "ControlMinute", "-3", -3},
    };
    for (const Case& c : cases) {
        t.sim->setOption(c.option, c.stored);
        int v = 0;
        EXPECT_EQ(1, Q_GetDeviceInfo(t.h, c.number, &v)) << c.number << " " << c.stored;
        EXPECT_EQ(c.value, v) << c.number << " " << c.stored;
    }
    char text[Q_OPTION_TEXT_SIZE];
    // The last baud rate stored by the table above is 14400. As a number it read as 7, but the
    // text call doesn't convert.
    EXPECT_EQ(1, Q_GetDeviceStrInfo(t.h, 9, text));
    EXPECT_STREQ("14400", text) << "the text as stored";
    // Number 12 has a fixed numeric answer but no option behind it, so there is no text to give.
    EXPECT_EQ(4, Q_GetDeviceStrInfo(t.h, 12, text));
    EXPECT_EQ(4, Q_GetDeviceStrInfo(t.h, 1000, text));
    removeOption(*t.sim, "IdleMinute");
    int v = 5;
    EXPECT_EQ(-2, Q_GetDeviceInfo(t.h, 4, &v));
    EXPECT_EQ(5, v);
    EXPECT_EQ(-2, Q_GetDeviceStrInfo(t.h, 4, text));
}

TEST(DeviceInfo, ThresholdsOfOldFirmwareAreOffsetByTwenty) {
    Connected t(sim::Profile::plain()); // "Ver 5.03"
    ASSERT_TRUE(t.h);
    t.sim->setOption("EThreshold", "25");
    int v = 0;
    EXPECT_EQ(1, Q_GetDeviceInfo(t.h, 24, &v));
    // On this firmware the offset is a plain 20: 25 is read as 5, and writing 5 sends 25. Newer
    // terminals convert the same stored 25 to 8, so the firmware has to be considered in both
    // directions.
    EXPECT_EQ(5, v);
    EXPECT_EQ(1, Q_SetDeviceInfo(t.h, 24, 5));
    EXPECT_EQ("EThreshold=25", lastWrite(*t.sim));
}

TEST(DeviceInfo, RawOptionRequestAndDataKindCommands) {
    Connected t;
    ASSERT_TRUE(t.h);
    t.sim->setOption("Color", "blue");
    // The buffer works both ways, with the option's name going in and the reply coming out, and is
    // cast only because the call takes an int pointer.
    char buffer[Q_OPTION_TEXT_SIZE] = "Color";
    EXPECT_EQ(1, Q_GetDeviceInfo(t.h, 8999, reinterpret_cast<int*>(buffer)));
    EXPECT_STREQ("Color=blue", buffer) << "the whole reply";
    std::strcpy(buffer, "Missing");
    EXPECT_EQ(-2, Q_GetDeviceInfo(t.h, 8999, reinterpret_cast<int*>(buffer)));
    EXPECT_STREQ("Missing", buffer);
    // Without an end byte in the buffer the name has no length, so the call must give up with 4
    // instead of reading on.
    std::memset(buffer, 'n', sizeof buffer);
    EXPECT_EQ(4, Q_GetDeviceInfo(t.h, 8999, reinterpret_cast<int*>(buffer))) << "no end within the buffer";

    t.sim->setHandler(14, [](sim::Context&) { return sim::Reply{}; });
    int kind[2] = {3, 0};
    EXPECT_EQ(1, Q_GetDeviceInfo(t.h, -6, kind));
    // The first int is sent as a single byte.
    EXPECT_EQ(sim::Bytes{3}, lastRequest(*t.sim, 14));

    t.sim->serveData(7, 5, sim::Bytes{9, 8, 7, 6, 5, 4});
    // The first word selects the data and the second gives the capacity in bytes. Both are
    // overwritten: the total of 6 replaces the first, and the data starts in the second.
    int data[8] = {5, static_cast<int>(sizeof data), 0};
    EXPECT_EQ(1, Q_GetDeviceInfo(t.h, -5, data)) << "a data read with the buffer's second word as capacity";
    EXPECT_EQ(6, data[0]) << "the total";
    EXPECT_EQ(0, std::memcmp(data + 1, "\x09\x08\x07\x06\x05\x04", 6));
}

TEST(DeviceInfo, WritesWithConversionsAndModulo) {
    Connected t(sim::Profile::blackAndWhite()); // from "Ver 5.04" on, no OS
    ASSERT_TRUE(t.h);
    // 10003 acts like 3, the number modulo 10000. Values outside a table are replaced rather than
    // refused: baud index 9 or -1 sends 115200. Numbers without an option send nothing and return
    // 1, -100 or 4.
    struct Case {
        int number, value;
        const char* sent; // null: nothing sent
        int result;
    } cases[] = {
        {9, 3, "RS232BaudRate=9600", 1},  {9, 9, "RS232BaudRate=115200", 1}, {9, -1, "RS232BaudRate=115200", 1},
        {3, 2, "NewLng=84", 1},           {10003, 0, "NewLng=69", 1},        {3, 7, "NewLng=83", 1},
        {24, 60, "EThreshold=70", 1},     {24, 5, "EThreshold=15", 1},       {4, 30, "IdleMinute=30", 1},
        {65, 1, "CardKey=1", 1},          {1, 9, nullptr, 1},                {10, 0, nullptr, 1},
        {11, 1, nullptr, -100},           {12, 1, nullptr, 1},               {12, 2, nullptr, -100},
        {0, 1, nullptr, 4},               {70, 1, nullptr, 4},               {-3, 1, nullptr, 4},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that a case that sends nothing isn't blamed for the write
        // before it.
        const std::size_t mark = t.sim->mark();
        EXPECT_EQ(c.result, Q_SetDeviceInfo(t.h, c.number, c.value)) << c.number << " " << c.value;
        if (c.sent)
            EXPECT_EQ(c.sent, lastWrite(*t.sim)) << c.number;
        else
            EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark)) << c.number;
    }
    EXPECT_EQ(1, Q_SetDeviceInfo(t.h, 66, 1));
    EXPECT_NE("~ShowState=1", lastWrite(*t.sim)) << "a hidden number is scrambled";
    // What was sent differs from the plain text, yet the terminal ends up with the plain value.
    EXPECT_EQ("1", t.sim->option("~ShowState"));

    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(4, Q_SetDeviceInfo(t.h, 8999, 0x1234));
    // 18999 is 8999 modulo 10000, so it is refused for the same reason.
    EXPECT_EQ(4, Q_SetDeviceInfo(t.h, 18999, 0));
    EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark)) << "no text can come in a 32-bit value";
}

// ------------------------------------------------------- status, PIN width

TEST(DeviceStatus, WordsBySlotTable) {
    Connected t;
    ASSERT_TRUE(t.h);
    // Word i holds 1000 + i, so a value tells which slot was read.
    t.sim->withState([](sim::TerminalState& s) {
        for (std::size_t i = 0; i < s.statusWords.size(); ++i)
            s.statusWords[i] = static_cast<uint32_t>(1000 + i);
        return 0;
    });
    // The caller's number isn't the slot: 13 reads word 0, 1 reads word 12 and 2 reads word 4,
    // while 22 and 25 read the words of the same number.
    const std::pair<int, int> cases[] = {{13, 1000}, {1, 1012}, {22, 1022}, {25, 1025}, {2, 1004}};
    for (const auto& [number, value] : cases) {
        int v = 0;
        EXPECT_EQ(1, Q_GetDeviceStatus(t.h, number, &v)) << number;
        EXPECT_EQ(value, v) << number;
        EXPECT_TRUE(lastRequest(*t.sim, 50).empty()) << "the whole table is asked for";
    }
    const std::size_t mark = t.sim->mark();
    int v = 7;
    // Numbers 1 to 25 are valid; 0 and 26 are the nearest ones outside and are refused without a
    // request.
    EXPECT_EQ(4, Q_GetDeviceStatus(t.h, 0, &v));
    EXPECT_EQ(4, Q_GetDeviceStatus(t.h, 26, &v));
    EXPECT_EQ(4, Q_GetDeviceStatus(t.h, 1, nullptr));
    EXPECT_EQ(0, t.sim->count(sim::LogEntry::Request, mark));
    EXPECT_EQ(7, v);

    // A reply that ends before the slot's word.
    t.sim->setHandler(50, [](sim::Context&) { return sim::Reply{2000, sim::Bytes(48, 1)}; });
    // 48 bytes hold words 0 to 11. Word 4 takes bytes 16 to 19, while word 12 would start at byte
    // 48, just behind the end.
    EXPECT_EQ(1, Q_GetDeviceStatus(t.h, 2, &v)) << "word 4 is inside 48 bytes";
    EXPECT_EQ(-2, Q_GetDeviceStatus(t.h, 1, &v)) << "word 12 is not";
    EXPECT_EQ(0x01010101, v);
}

TEST(DeviceStatus, Va3750TerminalsAreAskedForTheSlot) {
    Connected t(sim::Profile::va3750());
    ASSERT_TRUE(t.h);
    t.sim->withState([](sim::TerminalState& s) { return s.statusWords[12] = 4242; });
    int v = 0;
    EXPECT_EQ(1, Q_GetDeviceStatus(t.h, 1, &v));
    EXPECT_EQ(4242, v);
    // The slot goes out as a little-endian word, 12 for number 1, and the reply holds that word
    // alone instead of the table.
    EXPECT_EQ((sim::Bytes{12, 0, 0, 0}), lastRequest(*t.sim, 50));
    t.sim->setHandler(50, [](sim::Context&) { return sim::Reply{2000, sim::Bytes{1, 2}}; });
    // Two bytes aren't a whole word, so the call fails and v keeps 4242.
    EXPECT_EQ(-2, Q_GetDeviceStatus(t.h, 1, &v));
    EXPECT_EQ(4242, v);
}

TEST(PinWidth, TriesUpToTenTimes) {
    // A reply of 2000 ends the tries at once, even without a width in it; other codes are tried up
    // to ten times. After ten, 2001 and 65535 count as success with the default of 5, while 4999
    // gives -2 but still writes 5. The width byte is signed, so 0xFF is -1.
    struct Case {
        const char* name;
        std::function<sim::Reply(int attempt)> answer;
        int result, width, requests;
    } cases[] = {
        {"9 on the fourth try", [](int n) { return n < 4 ? sim::Reply{2001} : sim::Reply{2000, {9, 0}}; }, 1, 9, 4},
        {"always 2001", [](int) { return sim::Reply{2001}; }, 1, 5, 10},
        {"unknown command", [](int) { return sim::Reply{65535}; }, 1, 5, 10},
        {"always 4999", [](int) { return sim::Reply{4999}; }, -2, 5, 10},
        {"2000 without the byte", [](int) { return sim::Reply{2000}; }, -2, 5, 1},
        {"negative byte", [](int) { return sim::Reply{2000, {0xFF, 0}}; }, 1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> attempts{0}; // outlives the terminal whose handler counts
        Connected t;
        ASSERT_TRUE(t.h);
        t.sim->setHandler(69, [&](sim::Context& context) {
            EXPECT_EQ((sim::Bytes{0, 0}), context.request.data);
            return c.answer(++attempts);
        });
        int width = 0;
        EXPECT_EQ(c.result, Q_GetPINWidth(t.h, &width));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.requests, attempts.load());
        // The connection keeps only a width that the terminal answered. The default of 5 is handed
        // to the caller, but pinWidth stays 0.
        EXPECT_EQ(c.result == 1 && c.requests < 10 ? c.width : 0, t.connection().pinWidth);
    }
}

TEST(QueryDevStatus, ReadsTheStatusField) {
    Connected t;
    ASSERT_TRUE(t.h);
    t.sim->withState([](sim::TerminalState& s) { return s.deviceStatus = 3; });
    EXPECT_EQ(3, Q_QueryDevStatus(t.h));
    // The field stands on the second line, so it has to be found by its name, and its value ends
    // at the line break. The sign must survive.
    t.sim->setHandler(2998, [](sim::Context&) {
        const std::string text = "Other=1\n~DeviceStatus=-4\n";
        return sim::Reply{2000, sim::Bytes(text.begin(), text.end())};
    });
    EXPECT_EQ(-4, Q_QueryDevStatus(t.h));
    t.sim->setHandler(2998, [](sim::Context&) { return sim::Reply{2001}; });
    // A refused query gives 0 and not a negative error code, since negative numbers can be real
    // status values.
    EXPECT_EQ(0, Q_QueryDevStatus(t.h));
}

} // namespace
