// Plain device commands against a simulated terminal: what each sends, the
// clock, the display and the data read.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DeviceCodecs.h"
#include "SdkFixture.h"

using namespace sdk_test;

namespace {

TEST(DeviceCommands, EachSendsItsCommandAndRequest) {
    Connected t;
    ASSERT_TRUE(t.h);
    t.sim->setHandler(4242, [](sim::Context&) { return sim::Reply{}; });
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 29;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 30;
    sim::Bytes stamp;
    // Built with the simulator's encoder and not the SDK's, so an error in the SDK's cannot cancel
    // itself out in the set time case.
    sim::appendLe32(stamp, sim::encodeStamp(when)); // the terminal's own encoder
    // Table order matters, since the state checks after the loop see the last effect: disable
    // follows enable, and suspend is the last power command. Numbers go out low byte first, so
    // 0x01020304 becomes 4, 3, 2, 1 and -1 becomes four FF bytes.
    struct Case {
        const char* name;
        std::function<int()> call;
        uint16_t command;
        sim::Bytes request;
    } cases[] = {
        {"enable", [&] { return Q_EnableDevice(t.h); }, 1002, {}},
        {"disable", [&] { return Q_DisableDevice(t.h, 0x01020304); }, 1003, {4, 3, 2, 1}},
        {"power off", [&] { return Q_PowerOffDevice(t.h); }, 1005, {}},
        {"sleep", [&] { return Q_SleepDevice(t.h); }, 1006, {}},
        {"resume", [&] { return Q_ResumeDevice(t.h); }, 1007, {}},
        {"suspend", [&] { return Q_SuspendDevice(t.h); }, 1022, {}},
        {"clear display", [&] { return Q_ClearLCD(t.h); }, 67, {}},
        {"display", [&] { return Q_WriteLCD(t.h, 1, 2, "Hola"); }, 66, {1, 2, 0, 'H', 'o', 'l', 'a', 0}},
        {"beep", [&] { return Q_Beep(t.h, 100); }, 1020, {3, 1, 0, 0, 5}},
        {"voice range", [&] { return Q_PlayVoice(t.h, 2, 5); }, 1017, {2, 5}},
        {"voice", [&] { return Q_PlayVoiceByIndex(t.h, 9); }, 1017, {9}},
        {"clock shown", [&] { return Q_EnableClock(t.h, 1); }, 57, {1}},
        {"events", [&] { return Q_RegEvent(t.h, 0x1234); }, 500, {0x34, 0x12, 0, 0}},
        {"refresh options", [&] { return Q_RefreshOptions(t.h); }, 1014, {}},
        {"set time", [&] { return Q_SetTime(t.h, 2024, 2, 29, 13, 45, 30); }, 202, stamp},
        {"background", [&] { return Q_SendBackgroundCMD(t.h, 4242, 1, -1, 3); }, 4242,
         {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Limits the count to this call's own requests; the two voice cases share command 1017 and
        // would otherwise be counted together.
        const std::size_t mark = t.sim->mark();
        EXPECT_EQ(1, c.call());
        const auto sent = requests(*t.sim, c.command, mark);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(c.request, sent[0].data);
    }
    t.sim->withState([](sim::TerminalState& s) {
        EXPECT_FALSE(s.enabled);
        EXPECT_EQ(0x01020304u, s.disableValue);
        EXPECT_EQ(sim::Power::Suspended, s.power) << "the last power command";
        EXPECT_TRUE(s.clockShown);
        return 0;
    });
    for (const Case& c : cases) {
        // The same calls again, each refused once by its own command's reply, which the SDK must
        // report as -2.
        t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, c.command, 2001});
        EXPECT_EQ(-2, c.call()) << c.name;
        t.sim->clearFaults();
    }
}

TEST(DeviceCommands, ClockRoundTrip) {
    Connected t;
    ASSERT_TRUE(t.h);
    const std::size_t before = t.sim->mark();
    // Each row breaks one field and leaves the others valid, with values from both ends: months 13
    // and 0, days 32 and 0, years 1999 and 2100.
    const int bad[][6] = {{2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 1, 32, 0, 0, 0},
                          {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},
                          {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, -1, 0, 0}, {1999, 12, 31, 23, 59, 59},
                          {2100, 1, 1, 0, 0, 0}};
    for (const auto& f : bad)
        EXPECT_EQ(4, Q_SetTime(t.h, f[0], f[1], f[2], f[3], f[4], f[5])) << f[0] << "-" << f[1] << "-" << f[2] << " "
                                                                         << f[3] << ":" << f[4] << ":" << f[5];
    EXPECT_EQ(0, t.sim->count(202, before)) << "a field out of range is never sent";
    // The month is bad too, so -1 instead of 4 shows that the handle is checked first.
    EXPECT_EQ(-1, Q_SetTime(nullptr, 2024, 13, 1, 0, 0, 0));
    EXPECT_EQ(1, Q_SetTime(t.h, 2031, 7, 10, 8, 30, 15));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    EXPECT_EQ(1, Q_GetTime(t.h, &y, &mo, &d, &h, &mi, &s));
    // Compared as single stamps, so a second or minute that rolls over between the two calls does
    // no harm. The 30 seconds allowed end at 08:30:45, which is why the date checks below can be
    // exact.
    const uint32_t set = tarkoem::EncodeDeviceTime({2031, 7, 10, 8, 30, 15});
    const uint32_t got = tarkoem::EncodeDeviceTime({y, mo, d, h, mi, s});
    EXPECT_LE(set, got);
    EXPECT_LE(got, set + 30) << "the terminal's clock runs on from the time set";
    EXPECT_EQ(2031, y);
    EXPECT_EQ(7, mo);
    EXPECT_EQ(10, d);

    t.sim->setHandler(201, [](sim::Context&) { return sim::Reply{2000, {1, 2, 3}}; });
    // A value no valid clock reply gives: still -1 afterwards, it shows that the failed read left
    // the output alone.
    y = -1;
    EXPECT_EQ(-2, Q_GetTime(t.h, &y, &mo, &d, &h, &mi, &s)) << "three bytes are no time stamp";
    EXPECT_EQ(-1, y);
    EXPECT_EQ(4, Q_GetTime(t.h, &y, &mo, nullptr, &h, &mi, &s));
}

TEST(DeviceCommands, DisplayTextIsCutToFitOneHundredBytes) {
    Connected t;
    ASSERT_TRUE(t.h);
    // Three bytes come before the text, leaving 97 for the text and its zero. 96 letters fit with
    // the zero (3 + 96 + 1 = 100), 97 fill the request without one, and 300 are cut to 97.
    struct Case {
        std::size_t length;
        std::size_t requestBytes;
        bool ended;
    } cases[] = {{0, 4, true}, {96, 100, true}, {97, 100, false}, {300, 100, false}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'L');
        EXPECT_EQ(1, Q_WriteLCD(t.h, 0, 0, text.c_str())) << c.length;
        const sim::Bytes sent = lastRequest(*t.sim, 66);
        ASSERT_EQ(c.requestBytes, sent.size()) << c.length;
        EXPECT_EQ(c.ended, sent.back() == 0) << c.length;
    }
    EXPECT_EQ(std::string(97, 'L'), t.sim->withState([](sim::TerminalState& s) { return s.lcd.back(); }));
    EXPECT_EQ(4, Q_WriteLCD(t.h, 0, 0, nullptr));
}

TEST(DataRead, KindByteInTotalAndDataOut) {
    Connected t;
    ASSERT_TRUE(t.h);
    sim::Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    t.sim->serveData(7, 2, data);
    std::vector<uint8_t> buffer(8000, 0);
    // The first byte goes in as the kind of data and comes back as part of the total, so it must
    // be set again before another read.
    buffer[0] = 2;
    EXPECT_EQ(1, Q_ReadData(t.h, buffer.data(), static_cast<int>(buffer.size())));
    // The total fills the first four bytes, low byte first: 5000 is 0x1388, so they are 0x88,
    // 0x13, 0 and 0. The data follows at offset 4.
    EXPECT_EQ(5000u, buffer[0] | buffer[1] << 8 | buffer[2] << 16 | buffer[3] << 24);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin() + 4));
    EXPECT_EQ(sim::Bytes{2}, lastRequest(*t.sim, 7));

    buffer.assign(8000, 0);
    buffer[0] = 2;
    // The read needs 4 + 5000 bytes, more than the 4000 offered.
    EXPECT_EQ(-2, Q_ReadData(t.h, buffer.data(), 4000)) << "the data does not fit";
    buffer[0] = 9;
    EXPECT_EQ(-2, Q_ReadData(t.h, buffer.data(), 8000)) << "no such data";
    // Too small for even the four-byte total, so it is refused as a bad argument (4) and not as a
    // failed read (-2).
    EXPECT_EQ(4, Q_ReadData(t.h, buffer.data(), 3));
    EXPECT_EQ(4, Q_ReadData(t.h, nullptr, 100));
}

} // namespace
