// Connecting, probing and closing against simulated terminals; the
// connection's own exports and its lifecycle.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <algorithm>
#include <functional>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include "Corlane.h"
#include "Memory.h"
#include "SdkFixture.h"

using namespace sdk_test;
using tarkoem::DeviceConnection;

namespace {

using Clock = std::chrono::steady_clock;

// Takes the profile by value and returns the changed copy, so a table can vary one field of a
// stock profile in a single expression.
sim::Profile withPlatform(sim::Profile p, std::string platform) {
    p.platform = std::move(platform);
    return p;
}

sim::Profile withFace(std::string face) {
    sim::Profile p = sim::Profile::tft();
    p.faceVersion = std::move(face);
    return p;
}

// ------------------------------------------------------------------ probe

TEST(Connect, SendsSdkBuildFirstThenProbesInOrder) {
    // The order matters here as much as the content: the build option has to be the first command
    // after the session opens, before the reads that probe the terminal.
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h) << Q_LastError();
    const auto log = t.sim->log();
    std::vector<uint16_t> codes;
    for (const auto& e : log)
        if (e.kind == sim::LogEntry::Request)
            codes.push_back(e.code);
    // Checked with ASSERT because the lines below index into the list.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(3100, codes[0]) << "the session";
    EXPECT_EQ(12, codes[1]) << "the first command";
    EXPECT_EQ("SDKBuild=1", textOf(lastRequest(*t.sim, 12)));
    EXPECT_EQ("1", t.sim->option("SDKBuild"));
    // Compares the whole list, so an extra, missing or reordered option read fails the test. A new
    // probe in the connect has to be added here.
    EXPECT_EQ((std::vector<std::string>{"TarkoFaceVersion", "~OS", "~ExtendFmt", "ExtendOPLog", "~Platform",
                                        "~TarkoFPVersion"}),
              optionReads(*t.sim));
    EXPECT_EQ(1u, requests(*t.sim, 1100).size());

    const DeviceConnection& c = t.connection();
    EXPECT_STREQ("Ver 6.60 20100412", c.firmware);
    EXPECT_EQ(16384, c.packetSize);
    EXPECT_EQ(4000, c.commandTimeout);
    EXPECT_EQ(4000, c.dataTimeout);
    EXPECT_EQ(1, c.hasOs);
    EXPECT_EQ(1, c.extendedLogFormat);
    EXPECT_EQ(1, c.extendedOpLog);
    EXPECT_EQ(0, c.pinWidth) << "until Q_GetPINWidth";
    EXPECT_EQ(0, c.eventCounter);
    // Starts at a value neither call should deliver, so an output left unwritten shows up as a
    // failure.
    int value = -1;
    EXPECT_EQ(1, Q_IsTFTMachine(t.h, &value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, Q_GetKeyOptions(t.h, &value));
    EXPECT_EQ(10, value);
}

// Shows that the version alone does not settle the newer flag: the same 6.60 text gives 0 on a TFT
// platform and 1 on another. Events are requested from the 5.03 terminal and from none of the
// others, which is checked both by the request count and by the mask the terminal ended up with.
TEST(Connect, FirmwareDecidesEventsAndTheNewerFlag) {
    struct Case {
        const char* name;
        sim::Profile profile;
        const char* firmware;
        bool eventsAsked;
        int tft, newer, fingerprint;
    } cases[] = {
        {"plain 5.03", sim::Profile::plain(), "Ver 5.03 20060321", true, 0, 0, 9},
        {"black and white 6.21", sim::Profile::blackAndWhite(), "Ver 6.21 20081119", false, 0, 1, 9},
        {"TFT 6.60", sim::Profile::tft(), "Ver 6.60 20100412", false, 1, 0, 10},
        {"6.60 without TFT", withPlatform(sim::Profile::tft(), "TK500"), "Ver 6.60 20100412", false, 0, 1, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Lives for one turn of the loop, so each case gets a simulated terminal and a log of its
        // own.
        Connected t(k.profile);
        ASSERT_TRUE(t.h);
        const DeviceConnection& c = t.connection();
        EXPECT_STREQ(k.firmware, c.firmware);
        EXPECT_EQ(k.eventsAsked ? 1u : 0u, requests(*t.sim, 500).size());
        EXPECT_EQ(k.eventsAsked ? 0x7FFFu : 0u, t.sim->withState([](auto& s) { return s.eventMask; }));
        EXPECT_EQ(k.tft, c.tft);
        EXPECT_EQ(k.newer, c.newerFirmware);
        EXPECT_EQ(k.fingerprint, c.fingerprintVersion) << "9 when the terminal has no value";
    }
}

// An empty text and the word "none" in any mix of cases both mean version 0; the value has to be a
// number to count.
TEST(Connect, FaceVersionOnlyFromANumber) {
    const std::pair<const char*, int> cases[] = {{"", 0}, {"NONE", 0}, {"none", 0}, {"NoNe", 0}, {"7", 7}};
    for (const auto& [face, version] : cases) {
        Connected t(withFace(face));
        ASSERT_TRUE(t.h) << face;
        EXPECT_EQ(version, t.connection().faceVersion) << face;
    }
}

// Covers an option that is present but empty, as distinct from one the terminal lacks. The option
// is emptied after the first connect, so a second connection to the same terminal is needed to
// read it again.
TEST(Connect, FingerprintVersionDefaultsWhenEmpty) {
    sim::Profile p = sim::Profile::tft();
    Connected t(p);
    t.sim->setOption("~TarkoFPVersion", "");
    void* again = Q_Connect_NET(t.sim->address().c_str(), t.sim->port(), 0, 0, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(9, static_cast<DeviceConnection*>(again)->fingerprintVersion);
    Q_Close(again);
}

// Two conditions combine here. The platform alone sets the flag and the mode, as the UDP case
// shows, while the smaller packet, the 20000 ms data time-out and the buffer length need TCP as
// well. The 3750VUVU case gets a second buffer length of 4000 after the 512, and the list is
// compared in order.
TEST(Connect, TcpLinkAdjustsForVa3750ClassTerminals) {
    struct Case {
        const char* name;
        sim::Profile profile;
        bool tcp;
        int packet, dataTimeout, va3750, vuvu;
        std::vector<int> bufferLengths;
        std::size_t modes;
    } cases[] = {
        {"TCP TFT", sim::Profile::tft(), true, 65472, 4000, 0, 0, {}, 0},
        {"TCP VA3750", sim::Profile::va3750(), true, 40880, 20000, 1, 0, {512}, 1},
        {"TCP 3750VUVU", sim::Profile::vuvu3750(), true, 4080, 20000, 1, 1, {512, 4000}, 1},
        {"UDP VA3750", sim::Profile::va3750(), false, 16384, 4000, 1, 0, {}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Declared before the connection so that it is in place when the connect runs and, as
        // locals are destroyed in reverse order, is still there when the connection goes away.
        RecordingProtocol recording;
        Connected t(k.profile, k.tcp);
        ASSERT_TRUE(t.h);
        const DeviceConnection& c = t.connection();
        EXPECT_EQ(k.packet, c.packetSize);
        EXPECT_EQ(4000, c.commandTimeout);
        EXPECT_EQ(k.dataTimeout, c.dataTimeout);
        EXPECT_EQ(k.va3750, c.va3750);
        EXPECT_EQ(k.vuvu, c.vuvu3750);
        EXPECT_EQ(k.bufferLengths, RecordingProtocol::bufferLengths());
        EXPECT_EQ(k.modes, RecordingProtocol::modes().size());
        for (const auto& mode : RecordingProtocol::modes())
            EXPECT_EQ(std::make_pair(0, 1), mode);
        // Also a guard for the index on the next line: one connect makes one open, with no second
        // attempt over another transport.
        ASSERT_EQ(1u, RecordingProtocol::opens().size());
        EXPECT_EQ(k.tcp ? "Netlane.dll" : "Datlane.dll", RecordingProtocol::opens()[0].transport);
    }
}

TEST(Connect, SmallUploadChunksReachA512ByteTerminalAfterTheTcpAdjustment) {
    Connected t(sim::Profile::va3750(), true);
    ASSERT_TRUE(t.h);
    // The terminal refuses chunks over 512 bytes; the link was told so.
    const std::vector<uint8_t> block(3000, 0x42);
    // At 512 bytes or less per chunk the 3000 bytes need at least six chunks. If the length set
    // during the connect had not reached the link, a larger chunk would be refused and the result
    // would not be 1.
    EXPECT_EQ(1, CorlaneSendBlock(t.connection().link.load(), block.data(), static_cast<int>(block.size()), 2500));
}

// -------------------------------------------------------------- failures

TEST(Connect, FailedFirmwareReadClosesTheSession) {
    // The firmware request (1100) is answered, but with 2001, so the connect fails after the
    // session is already open. It must then end that session itself, because the caller receives
    // null and has nothing to close.
    sim::Terminal terminal;
    terminal.addFault({sim::FaultKind::ReplyCode, 0, 0, 1100, 2001});
    EXPECT_EQ(nullptr, Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0));
    EXPECT_EQ(1, terminal.count(3101)) << "disconnected";
    EXPECT_EQ(0u, terminal.sessionCount());
}

// The clean-up of a connect that gave up must not hide why it gave up.
TEST(Connect, UnansweredFirmwareReadLeavesItsErrorForLastError) {
    sim::Terminal terminal;
    // Dropping the reply, instead of sending a refusal, makes the read run out of time. The
    // disconnect that follows does get its answer, and that success must not overwrite the -4.
    terminal.addFault({sim::FaultKind::DropReply, 0, 0, 1100});
    EXPECT_EQ(nullptr, Q_Connect_NETEX(terminal.address().c_str(), terminal.port(), 0, 0, 0));
    EXPECT_EQ(-4, Q_LastError()) << "no answer, not success";
    EXPECT_EQ(1, terminal.count(3101)) << "disconnected all the same";
}

TEST(Connect, RefusedKeyGivesNullAndLastErrorMinusSix) {
    // The key has to be set before the terminal is built from the profile. A wrong key and a
    // missing one (0) are tried, one over each network transport, and neither may leave a session
    // behind.
    sim::Profile p = sim::Profile::tft();
    p.key = 4321;
    sim::Terminal terminal(optionsFor(p));
    EXPECT_EQ(nullptr, Q_Connect_NET(terminal.address().c_str(), terminal.port(), 1234, 0, 0));
    EXPECT_EQ(-6, Q_LastError());
    EXPECT_EQ(nullptr, Q_Connect_NETEX(terminal.address().c_str(), terminal.port(), 0, 0, 0));
    EXPECT_EQ(-6, Q_LastError());
    EXPECT_EQ(0u, terminal.sessionCount());
    void* h = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 4321, 0, 0);
    ASSERT_TRUE(h) << "the right key";
    EXPECT_EQ(1, Q_Close(h));
}

TEST(Connect, FailedAllocationOpensNothing) {
    sim::Terminal terminal;
    // Makes the next allocation fail; -1 switches this off again. It is switched off straight
    // after the connect and before any check, as the setting would otherwise carry over into later
    // allocations and tests.
    tarkoem::failAllocationsAfter(0);
    void* h = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    tarkoem::failAllocationsAfter(-1);
    EXPECT_EQ(nullptr, h);
    // No request at all, not even a session: the memory must be obtained before the link is
    // opened.
    EXPECT_EQ(0, terminal.count(sim::LogEntry::Request));
}

TEST(Connect, LinksThatCannotOpenGiveNull) {
    // The error tells two causes apart: -2 when the transport itself is missing, -3 further down
    // when the transport is there but finds nothing to open.
    EXPECT_EQ(nullptr, Q_Connect_P4P("peer", 0, 0, 0, 0));
    EXPECT_EQ(-2, Q_LastError()) << "transport missing";
    EXPECT_EQ(nullptr, Q_Connect_USB_STD(0, 0, 0, 0));
    EXPECT_EQ(-2, Q_LastError());

    // The serial and USB-disk transports are there; the port and the disk not.
    char empty[] = "/tmp/velora-nolink-XXXXXX";
    // mkdtemp replaces the X characters in the array with the name it made, so the path must be a
    // writable array and cannot be a string literal.
    ASSERT_TRUE(::mkdtemp(empty));
    ::setenv("SERWARDEN_RUNDIR", empty, 1);
    ::setenv("CABLANE_ROOTS", empty, 1);
    EXPECT_EQ(nullptr, Q_Connect_USB(0, 0, 0, 0));
    EXPECT_EQ(-3, Q_LastError()) << "no disk holds the file";
    EXPECT_EQ(nullptr, Q_Connect_COM("COM1", 1, 115200, 0, 0, 0, nullptr));
    EXPECT_EQ(-3, Q_LastError()) << "no such port";
    EXPECT_EQ(nullptr, Q_Connect_COM("COM1", 1, 115200, 0, 0, 0, "ATDT1"));
    ::unsetenv("SERWARDEN_RUNDIR");
    ::unsetenv("CABLANE_ROOTS");
    // rmdir succeeds on an empty directory alone, so this both cleans up and proves that the
    // failed opens left no files in it.
    EXPECT_EQ(0, ::rmdir(empty)) << "nothing left behind";
}

// ----------------------------------------------------- argument mapping

TEST(Connect, EachExportMapsItsArgumentsOntoTheOpen) {
    RecordingProtocol recording(RecordingProtocol::Fail); // nothing leaves this process
    // The arguments differ within nearly every call, so two that were swapped would show. The
    // expected side lists transport, target, five integers, one further integer, and then whether
    // the modem form was used and with what text.
    struct Case {
        const char* name;
        std::function<void*()> connect;
        OpenCall expected;
    } cases[] = {
        {"NET", [] { return Q_Connect_NET("127.0.0.9", 4370, 11, 12, 13); },
         {"Datlane.dll", "127.0.0.9", {4370, 0, 11, 12, 13}, 0, false, ""}},
        {"NETEX", [] { return Q_Connect_NETEX("127.0.0.9", 4371, 14, 15, 16); },
         {"Netlane.dll", "127.0.0.9", {4371, 0, 14, 15, 16}, 0, false, ""}},
        {"P4P", [] { return Q_Connect_P4P("peer-7", 21, 22, 23, 24); },
         {"Peerlane.dll", "peer-7", {0, 0, 21, 22, 23}, 24, false, ""}},
        {"USB", [] { return Q_Connect_USB(31, 32, 33, 34); }, {"Cablane.dll", "", {31, 0, 32, 33, 34}, 0, false, ""}},
        {"USB_STD", [] { return Q_Connect_USB_STD(41, 99, 42, 43); },
         {"Stdlane.dll", "", {41, 0, 0, 42, 43}, 0, false, ""}},
        {"COM", [] { return Q_Connect_COM("COM3", 1, 9600, 51, 52, 53, nullptr); },
         {"Serlane.dll", "COM3", {1, 9600, 51, 52, 53}, 0, false, ""}},
        {"COM empty modem", [] { return Q_Connect_COM("COM3", 2, 19200, 0, 0, 0, ""); },
         {"Serlane.dll", "COM3", {2, 19200, 0, 0, 0}, 0, false, ""}},
        {"COM modem", [] { return Q_Connect_COM("COM4", 3, 57600, 61, 62, 63, "ATDT5551234"); },
         {"Serlane.dll", "COM4", {3, 57600, 61, 62, 63}, 0, true, "ATDT5551234"}},
    };
    // The recorder fails each open after noting it, so the exports return null here even though
    // their arguments are right.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The list of opens is shared by all cases; without clearing it, the count of one and the
        // index 0 below would refer to earlier calls.
        RecordingProtocol::opens().clear();
        EXPECT_EQ(nullptr, k.connect());
        ASSERT_EQ(1u, RecordingProtocol::opens().size());
        const OpenCall& got = RecordingProtocol::opens()[0];
        EXPECT_EQ(k.expected.transport, got.transport);
        EXPECT_EQ(k.expected.target, got.target);
        EXPECT_EQ(k.expected.ints, got.ints);
        EXPECT_EQ(k.expected.last, got.last);
        EXPECT_EQ(k.expected.modemOpen, got.modemOpen);
        EXPECT_EQ(k.expected.modem, got.modem);
    }
    RecordingProtocol::opens().clear();
    // Ties in with SerialTimeouts, which has no value for rate 0: the connect gives up before it
    // reaches the transport.
    EXPECT_EQ(nullptr, Q_Connect_COM("COM3", 1, 0, 0, 0, 0, nullptr));
    EXPECT_TRUE(RecordingProtocol::opens().empty()) << "baud rate 0 opens nothing";
}

// The serial open is redirected to the simulated terminal's port, so the full connect runs without
// a serial line. The time-outs are those SerialTimeouts gives for 4800 baud: 115200000 / 4800 =
// 24000, doubled to 48000 and tripled to 72000.
TEST(Connect, SerialLinkTimeoutsModemAndBasicProbe) {
    sim::Terminal terminal(optionsFor(sim::Profile::va3750()));
    RecordingProtocol recording;
    recording.redirectTo(terminal.port());
    void* h = Q_Connect_COM("COM1", 1, 4800, 0, 0, 0, "ATDT5551234-and-more-digits");
    ASSERT_TRUE(h);
    const auto& c = *static_cast<DeviceConnection*>(h);
    EXPECT_EQ(48000, c.commandTimeout);
    EXPECT_EQ(72000, c.dataTimeout);
    EXPECT_EQ(4096, c.packetSize);
    EXPECT_EQ(1, c.modem);
    EXPECT_STREQ("ATDT5551234-and-mor", c.modemText) << "19 characters kept";
    // The terminal has the VA3750 profile on purpose: over the network the same profile sets this
    // flag, so the 0 shows that the kind of link decides.
    EXPECT_EQ(0, c.va3750) << "serial links take no platform flags";
    EXPECT_TRUE(RecordingProtocol::modes().empty());
    const auto reads = optionReads(terminal);
    // Reaching the end of the list means the option was not read, so a serial connect asks for
    // less than a network connect does.
    EXPECT_EQ(reads.end(), std::find(reads.begin(), reads.end(), "ExtendOPLog"));
    EXPECT_EQ(1, Q_Close(h));
}

// The test names no profile, since the flag and the mode are expected from the kind of link. The
// opens are redirected to the simulated terminal, as in the serial test.
TEST(Connect, StandardUsbLinkSetsTheVa3750Mode) {
    sim::Terminal terminal;
    RecordingProtocol recording;
    recording.redirectTo(terminal.port());
    void* h = Q_Connect_USB_STD(1, 0, 0, 0);
    ASSERT_TRUE(h);
    const auto& c = *static_cast<DeviceConnection*>(h);
    EXPECT_EQ(1, c.va3750);
    EXPECT_EQ(0, c.vuvu3750);
    EXPECT_EQ(1024, c.packetSize);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}}), RecordingProtocol::modes());
    const auto reads = optionReads(terminal);
    EXPECT_EQ(reads.end(), std::find(reads.begin(), reads.end(), "ExtendOPLog"));
    EXPECT_EQ(1, Q_Close(h));
}

// ------------------------------------------------- the connection itself

TEST(Connection, NullHandleGivesMinusOneEverywhere) {
    // A recognisable start value: it must still be there after the whole table has run, which
    // shows that a refused call leaves its output alone.
    int v = 77;
    char text[Q_SYS_OPTION_SIZE];
    int y, mo, d, hh, mi, s;
    // Each call is wrapped so that one loop can run them all and name the one that fails. A new
    // export that takes a connection belongs in this table unless it answers a null one
    // differently, like those after the loop.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"Q_Close", [] { return Q_Close(nullptr); }},
        {"Q_RegEvent", [] { return Q_RegEvent(nullptr, 1); }},
        {"Q_ConnectStatus", [] { return Q_ConnectStatus(nullptr); }},
        {"Q_SetCommuTimeOut", [] { return Q_SetCommuTimeOut(nullptr, 1); }},
        {"Q_SetParameters", [] { return Q_SetParameters(nullptr, 1, 0); }},
        {"Q_GetSerialNumber", [&] { return Q_GetSerialNumber(nullptr, text); }},
        {"Q_GetIPAddress", [&] { return Q_GetIPAddress(nullptr, text); }},
        {"Q_GetLanguage", [&] { return Q_GetLanguage(nullptr, &v); }},
        {"Q_SetIPAddress", [] { return Q_SetIPAddress(nullptr, "1.2.3.4"); }},
        {"Q_GetCardFun", [&] { return Q_GetCardFun(nullptr, &v); }},
        {"Q_GetSysOption", [&] { return Q_GetSysOption(nullptr, "A", text); }},
        {"Q_SetSysOption", [] { return Q_SetSysOption(nullptr, "A", "1"); }},
        {"Q_GetDeviceInfo", [&] { return Q_GetDeviceInfo(nullptr, 1, &v); }},
        {"Q_SetDeviceInfo", [] { return Q_SetDeviceInfo(nullptr, 1, 0); }},
        {"Q_GetDeviceStatus", [&] { return Q_GetDeviceStatus(nullptr, 1, &v); }},
        {"Q_GetPINWidth", [&] { return Q_GetPINWidth(nullptr, &v); }},
        {"Q_GetFirmwareVersion", [&] { return Q_GetFirmwareVersion(nullptr, text); }},
        {"Q_GetKeyOptions", [&] { return Q_GetKeyOptions(nullptr, &v); }},
        {"Q_AutoPowerOff", [] { return Q_AutoPowerOff(nullptr, 1); }},
        {"Q_PowerOffTime", [] { return Q_PowerOffTime(nullptr, 1); }},
        {"Q_EnableDevice", [] { return Q_EnableDevice(nullptr); }},
        {"Q_RebootDevice", [] { return Q_RebootDevice(nullptr); }},
        {"Q_GetTime", [&] { return Q_GetTime(nullptr, &y, &mo, &d, &hh, &mi, &s); }},
        {"Q_WriteLCD", [] { return Q_WriteLCD(nullptr, 0, 0, "x"); }},
        {"Q_ReadData", [&] { return Q_ReadData(nullptr, text, sizeof text); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(-1, call()) << name;
    EXPECT_EQ(77, v) << "no out written";
    // The exceptions to the rule. Q_QueryDevStatus answers 0 instead of -1, and Q_IsTFTMachine
    // does write its output, so it has to run after the check that v is still 77.
    EXPECT_EQ(0, Q_QueryDevStatus(nullptr));
    EXPECT_EQ(-1, Q_IsTFTMachine(nullptr, &v));
    EXPECT_EQ(0, v) << "out 0 for a null handle";
    // Returns nothing to check; it just has to cope with null.
    Q_CancelByUser(nullptr);
}

TEST(Connection, CommunicationTimeoutInSecondsClampedToThirtyTwoBits) {
    Connected t;
    ASSERT_TRUE(t.h);
    DeviceConnection& c = t.connection();
    // The order of the cases matters, as they share one connection: -3 expects 0 because the case
    // before it set 0. 2147483 seconds is 2147483000 ms and still fits in 32 bits, while one
    // second more does not and is held at the maximum.
    const std::pair<int, int> cases[] = {
        {5, 5000}, {0, 0}, {-3, 0}, {2147483, 2147483000}, {2147484, INT32_MAX}, {INT_MAX, INT32_MAX}};
    for (const auto& [seconds, ms] : cases) {
        EXPECT_EQ(1, Q_SetCommuTimeOut(t.h, seconds)) << seconds;
        EXPECT_EQ(ms, c.commandTimeout) << seconds << " (a negative value changes nothing)";
        EXPECT_EQ(ms, c.dataTimeout) << seconds;
    }
}

// The value works the opposite way round from the flag: 0 switches raw privileges on and the
// non-zero 3 switches them off. An unknown kind still returns 1, so the result does not tell the
// caller whether anything was set.
TEST(Connection, RawPrivilegesFollowKindOne) {
    Connected t;
    ASSERT_TRUE(t.h);
    EXPECT_EQ(1, Q_SetParameters(t.h, 1, 0));
    EXPECT_EQ(1, t.connection().rawPrivileges);
    EXPECT_EQ(1, Q_SetParameters(t.h, 2, 5));
    EXPECT_EQ(1, t.connection().rawPrivileges) << "other kinds change nothing";
    EXPECT_EQ(1, Q_SetParameters(t.h, 1, 3));
    EXPECT_EQ(0, t.connection().rawPrivileges);
}

TEST(Connection, LostLinkGivesMinusTwoAndTheProtocolError) {
    Connected t;
    ASSERT_TRUE(t.h);
    // One second keeps the test short, as the call has to wait in vain for its answer.
    Q_SetCommuTimeOut(t.h, 1);
    t.sim->addFault({sim::FaultKind::DropReply, 0, 0, 1002, 0});
    EXPECT_EQ(-2, Q_EnableDevice(t.h));
    EXPECT_EQ(-4, Q_LastError()) << "no answer";
    // The status keeps the outcome of the last call until the next one replaces it. The successful
    // call further down brings it back to 0 on the same connection, so a lost answer does not
    // require a reconnect.
    EXPECT_EQ(4, Q_ConnectStatus(t.h));
    t.sim->clearFaults();
    EXPECT_EQ(1, Q_EnableDevice(t.h));
    EXPECT_EQ(0, Q_ConnectStatus(t.h));
}

TEST(Connection, CancelFromAnotherThreadEndsASilentPinWidthRead) {
    Connected t;
    ASSERT_TRUE(t.h);
    Q_SetCommuTimeOut(t.h, 30); // ten silent tries would take minutes
    t.sim->addFault({sim::FaultKind::DropReply, 0, 0, 69, 0});
    // Waits up to 2000 × 5 ms = 10 seconds until the terminal has seen request 69, and then
    // cancels. A cancel sent earlier could come before the read had begun, and as the end of this
    // test shows, a new call clears an earlier cancel.
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && t.sim->count(69) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Q_CancelByUser(t.h);
    });
    int width = 0;
    const auto start = Clock::now();
    const int result = Q_GetPINWidth(t.h, &width);
    const auto elapsed = Clock::now() - start;
    // Joined before the checks and before the connection goes out of scope, because the thread
    // still uses both the connection and the terminal. Destroying a thread that was not joined
    // would end the program.
    canceller.join();
    EXPECT_EQ(-2, result);
    // One try lasts up to the 30 seconds set above, so finishing within 25 shows that the wait
    // itself was interrupted and did not simply run out.
    EXPECT_LT(elapsed, std::chrono::seconds(25)) << "ended within the first try";
    EXPECT_EQ(1u, requests(*t.sim, 69).size()) << "no further tries after the cancel";
    EXPECT_EQ(8, Q_ConnectStatus(t.h)) << "the call was cancelled";
    t.sim->clearFaults();
    char serial[Q_OPTION_TEXT_SIZE];
    EXPECT_EQ(1, Q_GetSerialNumber(t.h, serial)) << "the next call clears the cancel";
}

TEST(Connection, RebootClosesTheLinkAndCloseFreesTheRecord) {
    Connected t;
    ASSERT_TRUE(t.h);
    // The mark is set first so that the reboot has something to withdraw.
    tarkoem::MarkUserReRead(t.connection());
    EXPECT_EQ(1, Q_RebootDevice(t.h));
    EXPECT_EQ(0u, t.sim->sessionCount()) << "the terminal ended the session";
    EXPECT_FALSE(tarkoem::UserReReadWanted()) << "a closed connection withdraws its mark";
    char text[Q_OPTION_TEXT_SIZE];
    int v = 5;
    // After the reboot the record still exists but counts as closed. Calls on it give -1, as for a
    // null connection, while Q_Close still returns 1 and releases it, so callers must make that
    // last call.
    EXPECT_EQ(-1, Q_GetSerialNumber(t.h, text));
    EXPECT_EQ(-1, Q_EnableDevice(t.h));
    EXPECT_EQ(-1, Q_RebootDevice(t.h));
    EXPECT_EQ(-1, Q_ConnectStatus(t.h));
    EXPECT_EQ(-1, Q_IsTFTMachine(t.h, &v));
    Q_CancelByUser(t.h);
    EXPECT_EQ(1, Q_Close(t.h)) << "the usual close after a reboot";
    // Cleared because the record was freed by the close above and must not be used or closed
    // again.
    t.h = nullptr;
}

TEST(Connection, FailedRebootLeavesTheConnectionUsable) {
    Connected t;
    ASSERT_TRUE(t.h);
    // The terminal answers the reboot with 2001, so it has not gone down. The link may be given up
    // after an accepted reboot, but not after a refused one.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 1004, 2001});
    EXPECT_EQ(-2, Q_RebootDevice(t.h));
    char serial[Q_OPTION_TEXT_SIZE];
    EXPECT_EQ(1, Q_GetSerialNumber(t.h, serial));
    EXPECT_STREQ("SIM0000001", serial);
}

// The wish to read users again is shared by all connections, so it must last until the last marked
// one closes. A is marked twice but counts once: closing A leaves one mark and closing B leaves
// none. If A had counted twice, the check after closing B would still find a mark.
TEST(Connection, ReReadMarksAreCountedPerConnection) {
    sim::Terminal terminal;
    void* a = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    void* b = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(tarkoem::UserReReadWanted());
    tarkoem::MarkUserReRead(*static_cast<DeviceConnection*>(a));
    tarkoem::MarkUserReRead(*static_cast<DeviceConnection*>(a)); // once per connection
    tarkoem::MarkUserReRead(*static_cast<DeviceConnection*>(b));
    EXPECT_EQ(1, Q_Close(a));
    EXPECT_TRUE(tarkoem::UserReReadWanted()) << "B is still enrolling";
    EXPECT_EQ(1, Q_Close(b));
    EXPECT_FALSE(tarkoem::UserReReadWanted());

    // The other direction: closing D, which holds no mark, must not take away the one that belongs
    // to C.
    void* c = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    void* d = Q_Connect_NET(terminal.address().c_str(), terminal.port(), 0, 0, 0);
    ASSERT_TRUE(c && d);
    tarkoem::MarkUserReRead(*static_cast<DeviceConnection*>(c));
    EXPECT_EQ(1, Q_Close(d)) << "closing an unmarked connection";
    EXPECT_TRUE(tarkoem::UserReReadWanted());
    EXPECT_EQ(1, Q_Close(c));
    EXPECT_FALSE(tarkoem::UserReReadWanted());
}

TEST(Connection, DataBufferGrowsToWhatEachReadAsksAndEveryClaimEmptiesTheViews) {
    // Built directly, without a terminal, as the test needs the data buffer alone. It is released
    // with DestroyConnection at the end because no link was ever opened.
    DeviceConnection* c = tarkoem::CreateConnection();
    ASSERT_TRUE(c);
    tarkoem::DataBuffer& data = c->data;
    uint8_t* small = data.claim(20480);
    ASSERT_TRUE(small);
    data.show(tarkoem::View::Attendance, 4, 100);
    data.view(tarkoem::View::Attendance).cursor = 12;
    // A smaller claim returns the same memory. A larger one may move it, so pointers from an
    // earlier claim must not be kept across the next.
    EXPECT_EQ(small, data.claim(100)) << "big enough: kept";
    EXPECT_EQ(0, data.view(tarkoem::View::Attendance).length) << "a claim empties the views, even one that keeps the bytes";
    EXPECT_EQ(0, data.view(tarkoem::View::Attendance).cursor);
    data.show(tarkoem::View::Template, 0, 100);
    data.templateIndexState = 1;
    uint8_t* large = data.claim(40u << 20);
    ASSERT_TRUE(large);
    EXPECT_GE(data.capacity(), 40u << 20);
    large[(40u << 20) - 1] = 1; // the whole of it is there (ASan would see otherwise)
    EXPECT_EQ(0, data.view(tarkoem::View::Template).length) << "the old views went with the old contents";
    EXPECT_EQ(0, data.templateIndexState) << "the index goes with the template view";
    // Offset 8 plus a length of 40 MiB - 7 ends one byte past the buffer. The view then stays
    // empty; it is not shortened to fit.
    data.show(tarkoem::View::OpLog, 8, (40u << 20) - 7);
    EXPECT_EQ(0, data.view(tarkoem::View::OpLog).length) << "nothing past the buffer is shown";
    // This range is valid, so the view holds 16 bytes when the next claim fails, and the length of
    // 0 checked afterwards is a real change.
    data.show(tarkoem::View::OpLog, 8, 16);
    tarkoem::failAllocationsAfter(0);
    EXPECT_EQ(nullptr, data.claim(80u << 20));
    tarkoem::failAllocationsAfter(-1);
    // A failed claim does not fall back to the old buffer: that memory is gone too, and the
    // capacity says so.
    EXPECT_EQ(0u, data.capacity());
    EXPECT_EQ(0, data.view(tarkoem::View::OpLog).length);
    // With nothing held, claimAsHeld allocates the size asked for. Once something is held it
    // succeeds without growing, so 4096 is granted while 1024 bytes are there, and the caller has
    // to go by capacity() and not by the size it requested.
    EXPECT_TRUE(data.claimAsHeld(1024));
    EXPECT_EQ(1024u, data.capacity());
    EXPECT_TRUE(data.claimAsHeld(4096));
    EXPECT_EQ(1024u, data.capacity()) << "as held, whatever its size";
    tarkoem::DestroyConnection(c);
}

} // namespace
