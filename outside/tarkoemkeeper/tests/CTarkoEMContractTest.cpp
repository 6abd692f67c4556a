// The terminal object against simulated terminals: what each operation
// hands back, and what GetLastError reads after it.

#include <gtest/gtest.h>

#include <ctime>
#include <QDir>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdlib>
#include <memory>

#include "CTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "SimUsbDisk.h"
#include "SimWire.h"

namespace sim = velora::simterminal;

namespace {

// Each call starts a separate terminal with its own state. The test must hold the returned pointer
// for as long as it wants the terminal to answer.
std::unique_ptr<sim::Terminal> terminal(sim::Profile profile = sim::Profile::tft()) {
    sim::Options o;
    o.profile = std::move(profile);
    return std::make_unique<sim::Terminal>(o);
}

int lastError(CTarkoEM& t) {
    // A preset that no test expects, so a call that leaves the code unwritten shows up in the
    // comparison.
    int code = 12345;
    EXPECT_TRUE(t.GetLastError(code));
    return code;
}

QString ip(const sim::Terminal& s) { return QString::fromStdString(s.address()); }

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    return sim::civilTime(year, month, day, hour, minute, second);
}

TEST(Contract, IdentityCountersParametersAndClock) {
    sim::Profile profile = sim::Profile::tft();
    profile.productCode = "TFT-RECEPCION";
    profile.serialNumber = "OGT9040012";
    profile.fpVersion = "10";
    auto s = terminal(profile);
    s->setOption("IdleMinute", "87");
    s->setOption("MSpeed", "4");
    s->withState([](sim::TerminalState& st) {
        // Each word holds 1000 plus its own index, so a value read back tells which word it came
        // from: 1008 can only be word 8.
        for (std::size_t w = 0; w < st.statusWords.size(); ++w)
            st.statusWords[w] = static_cast<uint32_t>(1000 + w);
        std::tm when = at(2024, 2, 29, 13, 45, 30);
        // The terminal's clock is set as an offset from the host's, so it goes on running during
        // the test. timegm reads the civil time as UTC, which keeps the host's time zone out of
        // the difference.
        st.clockOffsetSeconds = static_cast<int64_t>(timegm(&when)) - static_cast<int64_t>(std::time(nullptr));
        return 0;
    });

    CTarkoEM t;
    ASSERT_TRUE(t.Connect_Net(ip(*s), s->port()));
    EXPECT_EQ(1, lastError(t));
    QString text;
    ASSERT_TRUE(t.GetProductCode(1, text));
    EXPECT_EQ("TFT-RECEPCION", text);
    ASSERT_TRUE(t.GetSerialNumber(1, text));
    EXPECT_EQ("OGT9040012", text);
    ASSERT_TRUE(t.GetFirmwareVersion(1, text));
    EXPECT_EQ("Ver 6.60 Apr 12 2010", text);
    ASSERT_TRUE(t.GetSysOption(1, "~TarkoFPVersion", text));
    EXPECT_EQ("10", text);
    ASSERT_TRUE(t.GetSDKVersion(text));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(t.IsTFTMachine(1));

    // Counters by item: 6 attendance records, 5 operation records, 22 faces.
    const struct {
        // Pairs of the item number asked for and the index of the status word that must answer.
        // Item 6 is expected to read word 8, that is 1008.
        int item, word;
    } counters[] = {{1, 12}, {5, 10}, {6, 8}, {12, 19}, {21, 20}, {22, 22}};
    for (const auto& c : counters) {
        // Names the item in a failure message, since the loop runs the same expectations for each
        // pair.
        SCOPED_TRACE(c.item);
        int value = -1;
        ASSERT_TRUE(t.GetDeviceStatus(1, c.item, value));
        EXPECT_EQ(1000 + c.word, value);
    }
    int value = -1;
    ASSERT_TRUE(t.GetDeviceInfo(1, 4, value));
    EXPECT_EQ(87, value);
    ASSERT_TRUE(t.GetDeviceInfo(1, 17, value));
    EXPECT_EQ(4, value);
    // The preset has to survive both refused calls below: a failing GetDeviceInfo leaves the
    // caller's variable alone.
    value = 77;
    EXPECT_FALSE(t.GetDeviceInfo(1, 8999, value)) << "an info number that names a buffer is refused";
    EXPECT_FALSE(t.GetDeviceInfo(1, -1, value));
    EXPECT_EQ(77, value);
    // Refusal must differ from both 0, which the log tests read as no data, and 1, which is read
    // after a successful connect.
    EXPECT_NE(0, lastError(t));
    EXPECT_NE(1, lastError(t));

    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    ASSERT_TRUE(t.GetDeviceTime(1, y, mo, d, h, mi, sec));
    EXPECT_EQ(2024, y);
    EXPECT_EQ(2, mo);
    EXPECT_EQ(29, d);
    EXPECT_EQ(13, h);
    EXPECT_EQ(45, mi);
    // The clock was set to second 30 and has run since, so up to three seconds of test time are
    // allowed for.
    EXPECT_GE(sec, 30);
    EXPECT_LE(sec, 33);

    EXPECT_TRUE(t.EnableDevice(1, false));
    // Looks at the terminal's own state instead of the return value, to show that the command took
    // effect there.
    EXPECT_FALSE(s->withState([](sim::TerminalState& st) { return st.enabled; }));
    EXPECT_TRUE(t.RefreshData(1));
    EXPECT_TRUE(t.EnableDevice(1, true));
    EXPECT_TRUE(s->withState([](sim::TerminalState& st) { return st.enabled; }));
}

TEST(Contract, NonTftTerminalSaysSo) {
    auto s = terminal(sim::Profile::blackAndWhite());
    CTarkoEM t;
    ASSERT_TRUE(t.Connect_Net(ip(*s), s->port()));
    EXPECT_FALSE(t.IsTFTMachine(1));
}

TEST(Contract, ANewKeyIsNeededByLaterConnects) {
    auto s = terminal();
    {
        // The inner scope ends this link before the later clients try theirs, so they meet the new
        // key on a fresh connect.
        CTarkoEM t;
        ASSERT_TRUE(t.Connect_Net(ip(*s), s->port()));
        ASSERT_TRUE(t.SetDeviceCommPwd(1, 1234));
        ASSERT_TRUE(t.RefreshData(1));
    } // destruction closes the link
    EXPECT_EQ(1234u, s->key());

    CTarkoEM without;
    EXPECT_FALSE(without.Connect_Net(ip(*s), s->port()));
    // Both a missing key and a wrong one read as -6, which sets them apart from a terminal that
    // does not answer.
    EXPECT_EQ(-6, lastError(without));
    EXPECT_FALSE(without.connected());

    CTarkoEM wrong;
    wrong.SetCommPassword(4321);
    EXPECT_FALSE(wrong.Connect_Net(ip(*s), s->port()));
    EXPECT_EQ(-6, lastError(wrong));

    CTarkoEM right;
    right.SetCommPassword(1234);
    EXPECT_TRUE(right.Connect_Net(ip(*s), s->port()));
    EXPECT_EQ(1, lastError(right));
    EXPECT_TRUE(right.Disconnect());
    EXPECT_FALSE(right.connected());
}

TEST(Contract, UdpLinksWorkToo) {
    auto s = terminal();
    CTarkoEM t;
    // The transport is chosen through a dynamic property, which is set before Connect_Net so that
    // the connect already uses it.
    t.setProperty("udp", QVariant(true));
    ASSERT_TRUE(t.Connect_Net(ip(*s), s->port()));
    QString code;
    EXPECT_TRUE(t.GetProductCode(1, code));
    EXPECT_GE(s->count(sim::LogEntry::Request), 1);
}

TEST(Contract, NobodyListeningIsARealFailure) {
    uint16_t port = 0;
    {
        // Starting a terminal and destroying it at once yields a port number that was just
        // released, so the connect below finds no listener there.
        auto gone = terminal();
        port = gone->port();
    }
    CTarkoEM t;
    EXPECT_FALSE(t.Connect_Net("127.0.0.1", port));
    const int code = lastError(t);
    // A failed connect must not read as 0 or 1, or a caller would take it for no data or for
    // success.
    EXPECT_NE(0, code);
    EXPECT_NE(1, code);
}

TEST(Contract, WithoutALinkEveryCallFails) {
    CTarkoEM t;
    // Recognisable presets: the calls fail without a link, and the checks at the end show that the
    // output arguments kept their values.
    QString text = "antes";
    int value = 5;
    EXPECT_FALSE(t.GetProductCode(1, text));
    EXPECT_FALSE(t.GetDeviceStatus(1, 6, value));
    EXPECT_FALSE(t.EnableDevice(1, true));
    EXPECT_FALSE(t.ReadGeneralLogData(1));
    EXPECT_EQ(-1, lastError(t));
    EXPECT_EQ("antes", text);
    EXPECT_EQ(5, value);
}

TEST(Contract, AttendanceLogReadEmptyAndCleared) {
    auto s = terminal();
    CTarkoEM t;
    ASSERT_TRUE(t.Connect_Net(ip(*s), s->port()));
    // The return value alone cannot tell an empty log from a broken read. Both give false, and
    // only GetLastError separates them: 0 here, another code in
    // SilenceMidFetchIsAFailureNotAnEmptyLog.
    EXPECT_FALSE(t.ReadGeneralLogData(1));
    EXPECT_EQ(0, lastError(t)) << "an empty log is no data, not a failure";

    std::tm first = at(2024, 3, 15, 8, 0, 0), second = at(2024, 3, 15, 17, 31, 0);
    s->withState([&](sim::TerminalState& st) {
        // The two records differ in user, time, state and verify value, so a mixed-up order or a
        // field taken from the wrong record is noticed.
        sim::AttRecord a, b;
        a.pin = 7;
        a.stamp = sim::encodeStamp(first);
        a.state = 0;
        a.verify = 1;
        b.pin = 8;
        b.stamp = sim::encodeStamp(second);
        b.state = 1;
        b.verify = 15;
        sim::putAttendance(st, {a, b}, sim::AttForm::Extended);
        return 0;
    });
    ASSERT_TRUE(t.ReadGeneralLogData(1));
    int tm = 0, user = 0, em = 0, verify = 0, state = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0;
    // ReadGeneralLogData must come first. Each GetGeneralLogData then hands out the next record in
    // stored order and returns false once both are used up.
    ASSERT_TRUE(t.GetGeneralLogData(1, tm, user, em, verify, state, y, mo, d, h, mi));
    EXPECT_EQ(7, user);
    EXPECT_EQ(1, verify);
    EXPECT_EQ(0, state);
    EXPECT_EQ(2024, y);
    EXPECT_EQ(8, h);
    ASSERT_TRUE(t.GetGeneralLogData(1, tm, user, em, verify, state, y, mo, d, h, mi));
    EXPECT_EQ(8, user);
    EXPECT_EQ(15, verify);
    EXPECT_EQ(1, state);
    EXPECT_EQ(17, h);
    EXPECT_EQ(31, mi);
    EXPECT_FALSE(t.GetGeneralLogData(1, tm, user, em, verify, state, y, mo, d, h, mi));
    EXPECT_EQ(0, lastError(t)) << "the end of the records is no data";

    EXPECT_TRUE(t.ClearGLog(1));
    // Checked in the terminal's own records, because an empty client-side buffer would not prove
    // that the log was erased.
    EXPECT_TRUE(s->withState([](sim::TerminalState& st) { return st.records.attendance.empty(); }));
}

TEST(Contract, TextIdRecordsCarryTheirUserText) {
    auto s = terminal(sim::Profile::textId());
    std::tm when = at(2025, 1, 2, 9, 15, 42);
    s->withState([&](sim::TerminalState& st) {
        sim::AttRecord a;
        // An ID that cannot be read as a number, so it has to travel as text all the way to the
        // caller.
        a.id = "A-1001";
        a.stamp = sim::encodeStamp(when);
        a.verify = 1;
        a.state = 2;
        a.workCode = 33;
        sim::putAttendance(st, {a}, sim::AttForm::TextId);
        return 0;
    });
    CTarkoEM t;
    ASSERT_TRUE(t.Connect_Net(ip(*s), s->port()));
    ASSERT_TRUE(t.ReadGeneralLogData(1));
    QString user;
    int verify = 0, state = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, work = 0;
    // Unlike GetGeneralLogData, this call also hands out the second and the work code, so 42 and
    // 33 are checked as well.
    ASSERT_TRUE(t.VKR_GetGeneralLogData(1, user, verify, state, y, mo, d, h, mi, sec, work));
    EXPECT_EQ("A-1001", user);
    EXPECT_EQ(2, state);
    EXPECT_EQ(42, sec);
    EXPECT_EQ(33, work);
}

TEST(Contract, SilenceMidFetchIsAFailureNotAnEmptyLog) {
    auto s = terminal();
    s->withState([](sim::TerminalState& st) {
        // The log must hold records, or a false return could also mean that there was nothing to
        // read.
        sim::putAttendance(st, sim::makeAttendance(50, 5, 0x2E000000u), sim::AttForm::Extended);
        return 0;
    });
    CTarkoEM t;
    ASSERT_TRUE(t.Connect_Net(ip(*s), s->port()));
    // Added only after the connect has succeeded, so the lost reply hits the log read and not the
    // opening exchange.
    s->addFault({sim::FaultKind::DropReply});
    EXPECT_FALSE(t.ReadGeneralLogData(1));
    const int code = lastError(t);
    EXPECT_NE(0, code);
    EXPECT_NE(1, code);
}

TEST(Contract, EndpointTableAndFactoryAreTheSeams) {
    auto s = terminal();
    CTarkoEM::setEndpoint("127.0.0.9", 4370, ip(*s), s->port());
    int made = 0;
    // The factory is static and holds a reference to the local counter, so it must be replaced
    // before this test returns.
    CTarkoEM::setFactory([&made](QObject* parent) {
        ++made;
        return std::make_unique<CTarkoEM>(parent);
    });
    auto t = CTarkoEM::create();
    EXPECT_EQ(1, made);
    EXPECT_TRUE(t->Connect_Net("127.0.0.9", 4370));
    EXPECT_GE(s->count(sim::LogEntry::Accept), 1);
    // Both settings are shared by the whole process. They are reset here so that later tests get
    // plain objects and unmapped addresses, and the unchanged count of 1 shows that the old
    // factory is no longer called.
    CTarkoEM::setFactory({});
    CTarkoEM::clearEndpoints();
    auto plain = CTarkoEM::create();
    EXPECT_EQ(1, made);
}

} // namespace

namespace {

TEST(Contract, AUsbDiskTerminalConnectsWithItsKey) {
    QTemporaryDir roots;
    ASSERT_TRUE(roots.isValid());
    const std::string disk = roots.filePath("stick").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(disk)));
    ::setenv("CABLANE_ROOTS", disk.c_str(), 1);
    sim::Options o;
    // With both network transports off, the disk is the only way to reach this terminal.
    o.udp = o.tcp = false;
    o.profile = sim::Profile::blackAndWhite();
    o.profile.serialNumber = "USB-0042";
    o.profile.key = 77;
    sim::Terminal terminal(o);
    // Built on the terminal and declared after it, so it is destroyed first.
    sim::UsbDisk usb(terminal, disk);

    CTarkoEM refused;
    // No key was set on this client while the terminal wants 77, so the disk link gives the same
    // -6 as the network one.
    EXPECT_FALSE(refused.Connect_USB(1));
    EXPECT_EQ(-6, lastError(refused));
    CTarkoEM t;
    t.SetCommPassword(77);
    ASSERT_TRUE(t.Connect_USB(1));
    QString serial;
    ASSERT_TRUE(t.GetSerialNumber(1, serial));
    EXPECT_EQ("USB-0042", serial);
    EXPECT_TRUE(t.Disconnect());
    ::unsetenv("CABLANE_ROOTS");
}

} // namespace
