// The part of the terminal object's contract that needs nothing but the
// wire: run against a simulated terminal in this process, and (through
// RunAgainstProcess.sh) against the simterminal program started as
//   simterminal --address 127.0.0.1 --port 0 --profile bw --users 3 --logs 5
// with VELORA_SIMTERMINAL=address:port. Each case leaves the terminal as it
// found it, so the cases may share one program.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <memory>

#include "CTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "TemplateFixtures.h"

namespace sim = velora::simterminal;
namespace fx = velora::fixtures;

namespace {

// Runs each case twice, against a terminal in this process and against an external program. The
// parameter picks which, and SetUp leaves the address and port for connect().
class Portable : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (QString(GetParam()) == "process") {
            // An unset variable gives a null pointer, which fromLocal8Bit turns into an empty
            // string, so the cases are skipped instead of failing.
            const QString target = QString::fromLocal8Bit(std::getenv("VELORA_SIMTERMINAL"));
            if (target.isEmpty())
                GTEST_SKIP() << "VELORA_SIMTERMINAL names no simterminal program";
            ip_ = target.section(':', 0, 0);
            port_ = target.section(':', 1, 1).toInt();
            return;
        }
        // What the program's command line above makes.
        sim::Options o;
        o.profile = sim::Profile::blackAndWhite();
        local_ = std::make_unique<sim::Terminal>(o);
        local_->withState([](sim::TerminalState& s) {
            sim::putUsers(s, sim::makeUsers(3));
            // The packed form of 2024-03-15 08:00:00, with years from 2000 and month and day from
            // zero: (24 * 12 + 2) * 31 + 14 = 9004 days of 86400 seconds, plus 28800, makes
            // 777974400.
            const uint32_t start = ((24u * 12 + 2) * 31 + 14) * 86400 + 8 * 3600;
            // Five records spread over three users, 60 seconds apart. AttendanceLogToItsEnd relies
            // on exactly this pattern.
            sim::putAttendance(s, sim::makeAttendance(5, 3, start, 60), sim::AttForm::Compact);
            return 0;
        });
        ip_ = QString::fromStdString(local_->address());
        port_ = local_->port();
    }
    bool connect(CTarkoEM& t) { return t.Connect_Net(ip_, port_); }
    static int code(CTarkoEM& t) {
        int c = 12345;
        t.GetLastError(c);
        return c;
    }

    QString ip_;
    int port_ = 0;
    // Stays null when the external program is used, so cases must not reach into the terminal's
    // state through it.
    std::unique_ptr<sim::Terminal> local_;
};

TEST_P(Portable, Identity) {
    CTarkoEM t;
    ASSERT_TRUE(connect(t));
    QString text;
    ASSERT_TRUE(t.GetProductCode(1, text));
    EXPECT_EQ("TK-300", text);
    ASSERT_TRUE(t.GetSerialNumber(1, text));
    EXPECT_EQ("SIM0000001", text);
    ASSERT_TRUE(t.GetFirmwareVersion(1, text));
    EXPECT_EQ("Ver 6.21 Nov 19 2008", text);
    EXPECT_FALSE(t.IsTFTMachine(1));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ASSERT_TRUE(t.GetDeviceTime(1, y, mo, d, h, mi, s));
    // The terminal's clock is running, so only a lower bound for the year can be checked.
    EXPECT_GE(y, 2024);
    EXPECT_TRUE(t.EnableDevice(1, false));
    EXPECT_TRUE(t.EnableDevice(1, true));
}

TEST_P(Portable, AttendanceLogToItsEnd) {
    CTarkoEM t;
    ASSERT_TRUE(connect(t));
    int count = 0;
    ASSERT_TRUE(t.ReadGeneralLogData(1));
    int m = 0, user = 0, em = 0, verify = 0, state = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0;
    while (t.GetGeneralLogData(1, m, user, em, verify, state, y, mo, d, h, mi)) {
        ++count;
        EXPECT_EQ(2024, y);
        EXPECT_EQ(3, mo);
        EXPECT_EQ(15, d);
        EXPECT_EQ(8, h);
        // The records start at 08:00 and are a minute apart, while the users repeat 1, 2, 3. The
        // fourth record thus has minute 3 and user 3 % 3 + 1 = 1.
        EXPECT_EQ(count - 1, mi);
        EXPECT_EQ((count - 1) % 3 + 1, user);
    }
    EXPECT_EQ(0, code(t)) << "the end of the records is no data";
    EXPECT_EQ(5, count);
}

TEST_P(Portable, UsersCardsAndAWriteThatKeepsTheCard) {
    CTarkoEM t;
    ASSERT_TRUE(connect(t));
    ASSERT_TRUE(t.ReadAllUserID(1));
    int number = 0, privilege = 0, seen = 0;
    bool enabled = false;
    QString name, password, card;
    while (t.GetAllUserInfo(1, number, name, password, privilege, enabled)) {
        ++seen;
        EXPECT_EQ(QString("User%1").arg(number), name);
        // Takes no user number: it gives the card of the user read last, so it has to follow each
        // GetAllUserInfo directly.
        ASSERT_TRUE(t.GetStrCardNumber(card));
        EXPECT_EQ(QString::number(700000 + number), card);
    }
    // The loop also ends on a failed read, and the code 0 shows that it really reached the end of
    // the list.
    EXPECT_EQ(0, code(t));
    EXPECT_EQ(3, seen);

    // Disabling and enabling user 2 again: his card stays.
    ASSERT_TRUE(t.SetUserInfo(1, 2, "User2", password, 0, false));
    ASSERT_TRUE(t.SetUserInfo(1, 2, "User2", password, 0, true));
    // A second client reads the user afresh, so the answer cannot come from data the first one
    // still holds.
    CTarkoEM again;
    ASSERT_TRUE(connect(again));
    ASSERT_TRUE(again.GetUserInfo(1, 2, name, password, privilege, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(again.GetStrCardNumber(card));
    EXPECT_EQ("700002", card);
    // A user that does not exist is reported as no data, with false and code 0, not as a failure.
    EXPECT_FALSE(again.GetUserInfo(1, 99, name, password, privilege, enabled));
    EXPECT_EQ(0, code(again));
}

TEST_P(Portable, ATemplateTextGoesBackUnchanged) {
    CTarkoEM t;
    ASSERT_TRUE(connect(t));
    const fx::Bytes big = fx::Compact1200();
    const QString sent = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(big.data()), static_cast<int>(big.size())).toBase64());
    ASSERT_TRUE(t.SetUserTmpStr(1, 3, 5, sent));
    QString first, second;
    int length = 0;
    ASSERT_TRUE(t.GetUserTmpStr(1, 3, 5, first, length));
    ASSERT_TRUE(t.SetUserTmpStr(1, 3, 6, first));
    ASSERT_TRUE(t.GetUserTmpStr(1, 3, 6, second, length));
    // Compares the two texts read back, not the one sent: the case asks that a text the terminal
    // handed out survives another trip unchanged.
    EXPECT_EQ(first, second);
    // Both templates are deleted, because the external program is shared and later cases expect it
    // as it was.
    EXPECT_TRUE(t.DelUserTmp(1, 3, 5));
    EXPECT_TRUE(t.DelUserTmp(1, 3, 6));
    EXPECT_FALSE(t.GetUserTmpStr(1, 3, 6, second, length));
    EXPECT_EQ(0, code(t));
}

TEST_P(Portable, ANewKeyIsNeededThenGivenBack) {
    {
        CTarkoEM t;
        ASSERT_TRUE(connect(t));
        // The client goes out of scope right after this, so the connects below are new ones that
        // have to present the key.
        ASSERT_TRUE(t.SetDeviceCommPwd(1, 1234));
    }
    CTarkoEM without;
    EXPECT_FALSE(connect(without));
    EXPECT_EQ(-6, code(without));
    CTarkoEM with;
    with.SetCommPassword(1234);
    ASSERT_TRUE(connect(with));
    // Sets the key back to 0, so the cases that connect without one work again on the shared
    // program.
    EXPECT_TRUE(with.SetDeviceCommPwd(1, 0));
}

// The generator uses the parameter itself as the test name's suffix, so a report shows which of
// the two terminals a case ran against.
INSTANTIATE_TEST_SUITE_P(Simulator, Portable, ::testing::Values("inprocess", "process"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
