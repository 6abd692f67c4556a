// Events, enrolment, door access, function keys and the operation log
// through the terminal object, against simulated terminals.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "CTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "SimWire.h"

namespace sim = velora::simterminal;

namespace {

// One simulated terminal and one client for it. The client is declared last and so destroyed
// first, which lets its link close while the terminal still exists.
struct Linked {
    std::unique_ptr<sim::Terminal> sim;
    CTarkoEM t;
    explicit Linked(sim::Profile profile) {
        sim::Options o;
        o.profile = std::move(profile);
        sim = std::make_unique<sim::Terminal>(o);
    }
    bool connect() { return t.Connect_Net(QString::fromStdString(sim->address()), sim->port()); }
    int code() {
        // As a preset, 12345 reveals a code that was never written.
        int c = 12345;
        t.GetLastError(c);
        return c;
    }
    // Runs f on the terminal's state through withState and passes its result on, so the same
    // helper serves to set up records and to query them.
    template <class F> auto state(F f) { return sim->withState(f); }
};

// Events arrive through the owner's event loop: turn it until `done` holds
// (or give up after a while, which the test's expectations then show).
void turnUntil(const std::function<bool()>& done) {
    // Each turn handles events for up to 20 ms and then tests the condition again. After 5000 ms
    // the loop gives up without failing, so the caller must check the outcome itself.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Records the signals of one client in the order they arrive. The connected lambdas hold this
// object's address, so it must not be copied or moved, and no signal may be emitted once it is
// gone.
struct Seen {
    QList<int> scores;
    QList<QList<int>> enrolled;  // number, finger, result, length
    QStringList enrolledIds;
    QList<qint64> cards;
    explicit Seen(CTarkoEM& t) {
        QObject::connect(&t, &CTarkoEM::OnFingerFeature, [this](int s) { scores << s; });
        QObject::connect(&t, &CTarkoEM::OnEnrollFinger,
                         [this](int n, int f, int r, int l) { enrolled << QList<int>{n, f, r, l}; });
        // Only the ID is kept, because OnEnrollFinger already delivers the finger, result and
        // length of the same event.
        QObject::connect(&t, &CTarkoEM::OnEnrollFingerEx,
                         [this](const QString& id, int, int, int) { enrolledIds << id; });
        QObject::connect(&t, &CTarkoEM::OnHIDNum, [this](qint64 c) { cards << c; });
    }
};

// Supplies the application object that the event loop needs. An existing instance is reused, since
// Qt allows just one at a time.
class Events : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    // QCoreApplication keeps references to argc and argv, so they are members declared ahead of
    // app_ and outlive it.
    int argc_ = 1;
    char name_[16] = "tarkoem";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// Number and pin2 are set alike, while the ID is given separately: user 4 can carry the text ID
// "A-4".
sim::SimUser user(uint16_t number, const std::string& id) {
    sim::SimUser u;
    u.number = number;
    u.pin2 = number;
    u.name = "U" + id;
    u.id = id;
    return u;
}

TEST_F(Events, AScriptedEnrolmentGivesScoresThenTheResultAndStoresTheTemplate) {
    Linked l(sim::Profile::blackAndWhite());
    const sim::Bytes templ = sim::makeTemplate(5, 3, 600);
    l.state([&](sim::TerminalState& s) {
        sim::putUsers(s, {user(5, "5")});
        // A script lists the scores to report, then the result, then the template. The enrolments
        // below use the scripts in this order: the first succeeds with 600 bytes, the second ends
        // with result 6 and no template.
        s.records.enrolScripts.push_back({{40, 70, 100}, 0, templ});
        s.records.enrolScripts.push_back({{30}, 6, {}});
        return 0;
    });
    ASSERT_TRUE(l.connect());
    // The signals are connected before RegEvent, so that no early event is missed.
    Seen seen(l.t);
    l.t.setEventInterval(10);
    ASSERT_TRUE(l.t.RegEvent(1, 65535));
    ASSERT_TRUE(l.t.StartEnroll(5, 3));
    // Waiting for the result is enough, because the scores have to arrive before it.
    turnUntil([&] { return !seen.enrolled.isEmpty(); });
    EXPECT_EQ((QList<int>{40, 70, 100}), seen.scores);
    ASSERT_EQ(1, seen.enrolled.size());
    EXPECT_EQ((QList<int>{5, 3, 0, 600}), seen.enrolled[0]);
    EXPECT_EQ(QStringList{"5"}, seen.enrolledIds);
    EXPECT_TRUE(l.state([](sim::TerminalState& s) { return s.records.templates.count({5, 3}) == 1; }));

    // A failed enrolment stores nothing.
    ASSERT_TRUE(l.t.StartEnroll(5, 4));
    turnUntil([&] { return seen.enrolled.size() == 2; });
    ASSERT_EQ(2, seen.enrolled.size());
    EXPECT_EQ((QList<int>{5, 4, 6, 0}), seen.enrolled[1]);
    EXPECT_FALSE(l.state([](sim::TerminalState& s) { return s.records.templates.count({5, 4}) == 1; }));

    // A card number above the signed range arrives whole.
    l.state([](sim::TerminalState& s) {
        // 4000000000 exceeds 2147483647, the largest signed 32-bit value, so it would turn
        // negative if it passed through an int on the way.
        sim::pushCard(s, 4000000000u);
        return 0;
    });
    turnUntil([&] { return !seen.cards.isEmpty(); });
    EXPECT_EQ(QList<qint64>{4000000000LL}, seen.cards);

    EXPECT_TRUE(l.t.CancelOperation());
    EXPECT_TRUE(l.t.StartIdentify());

    // After a disconnect nothing is polled any more.
    ASSERT_TRUE(l.t.Disconnect());
    // The tally for 90 serves as the number of polls. It is taken after the disconnect and must
    // not grow from here on.
    const int polls = l.sim->count(90);
    l.state([](sim::TerminalState& s) {
        // A waiting card makes a leftover poll visible in two ways: in the tally and as a second
        // entry in the cards.
        sim::pushCard(s, 7);
        return 0;
    });
    QElapsedTimer clock;
    clock.start();
    // The loop has to keep turning, because a timer left running could not fire without it and the
    // check would pass for the wrong reason.
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(polls, l.sim->count(90));
    EXPECT_EQ(1, seen.cards.size());
}

TEST_F(Events, TextIdTerminalsNameTheUserByText) {
    Linked l(sim::Profile::textId());
    const sim::Bytes templ = sim::makeTemplate(4, 6, 900);
    l.state([&](sim::TerminalState& s) {
        sim::putUsers(s, {user(4, "A-4")});
        s.records.enrolScripts.push_back({{100, 100, 100}, 0, templ});
        return 0;
    });
    ASSERT_TRUE(l.connect());
    Seen seen(l.t);
    l.t.setEventInterval(10);
    ASSERT_TRUE(l.t.RegEvent(1, 65535));
    ASSERT_TRUE(l.t.StartEnrollEx("A-4", 6, 0));
    turnUntil([&] { return !seen.enrolledIds.isEmpty(); });
    EXPECT_EQ(QStringList{"A-4"}, seen.enrolledIds);
    ASSERT_EQ(1, seen.enrolled.size());
    // "A-4" does not convert to an integer, so the number is 0 and only OnEnrollFingerEx
    // identifies the user.
    EXPECT_EQ((QList<int>{0, 6, 0, 900}), seen.enrolled[0]) << "a text ID is no number";
    // The template is still filed under the user's number, 4, although the event reported 0.
    EXPECT_TRUE(l.state([](sim::TerminalState& s) { return s.records.templates.count({4, 6}) == 1; }));
}

TEST_F(Events, APollThatFailsStopsPolling) {
    Linked l(sim::Profile::blackAndWhite());
    ASSERT_TRUE(l.connect());
    Seen seen(l.t);
    l.t.setEventInterval(10);
    ASSERT_TRUE(l.t.RegEvent(1, 65535));
    // Added after the connect and the registration have succeeded, and aimed at 90, the request
    // counted below as a poll.
    l.sim->addFault({sim::FaultKind::TcpCloseBefore, 0, 0, 90});
    // Turns the loop for a fixed time. turnUntil would not do here, as there is no condition to
    // wait for when nothing should happen.
    const auto turnFor = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // At least one poll must have been made first, or two equal counts of zero would prove
    // nothing.
    turnUntil([&] { return l.sim->count(90) >= 1; });
    turnFor(300); // the failing poll's own retries
    const int polls = l.sim->count(90);
    turnFor(300);
    EXPECT_EQ(polls, l.sim->count(90)) << "after a failed poll nothing more is asked";
}

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    return sim::civilTime(year, month, day, hour, minute, second);
}

TEST(OperationLog, FieldsComeInTheCallersOrder) {
    Linked l(sim::Profile::blackAndWhite());
    ASSERT_TRUE(l.connect());
    EXPECT_FALSE(l.t.ReadSuperLogData(1));
    EXPECT_EQ(0, l.code()) << "an empty operation log is no data";

    std::tm when = at(2024, 5, 6, 7, 8, 9);
    l.state([&](sim::TerminalState& s) {
        sim::OpRecord o;
        o.admin = 3;
        o.operation = 5;
        o.stamp = sim::encodeStamp(when);
        // Four distinct values, because the call hands them out in another order: 44, 11 and 22,
        // then the operation 5, then 33. Two swapped arguments would show up in the comparison.
        o.params = {11, 22, 33, 44};
        sim::putOpLog(s, {o}, sim::OpForm::Short);
        return 0;
    });
    ASSERT_TRUE(l.t.ReadSuperLogData(1));
    int m = 0, admin = 0, p4 = 0, p1 = 0, p2 = 0, op = 0, p3 = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ASSERT_TRUE(l.t.GetSuperLogData2(1, m, admin, p4, p1, p2, op, p3, y, mo, d, h, mi, s));
    EXPECT_EQ((std::vector<int>{1, 3, 44, 11, 22, 5, 33, 2024, 5, 6, 7, 8, 9}),
              (std::vector<int>{m, admin, p4, p1, p2, op, p3, y, mo, d, h, mi, s}));
    EXPECT_FALSE(l.t.GetSuperLogData2(1, m, admin, p4, p1, p2, op, p3, y, mo, d, h, mi, s));
    EXPECT_EQ(0, l.code());
}

TEST(DoorAccess, TimeZonesGroupsAndFunctionKeys) {
    Linked l(sim::Profile::tft());
    ASSERT_TRUE(l.connect());
    // Seven groups of eight digits, each with two HHMM times: five run from 08:00 to 17:00 and two
    // are all zeros.
    const QString zone = "08001700080017000800170008001700080017000000000000000000";
    ASSERT_TRUE(l.t.SetTZInfo(1, 3, zone));
    QString text;
    ASSERT_TRUE(l.t.GetTZInfo(1, 3, text));
    EXPECT_EQ(zone, text);
    // Only the first four digits are replaced, so the text keeps its 56 digits and the hour 24 is
    // the one thing wrong with it.
    EXPECT_FALSE(l.t.SetTZInfo(1, 4, "2400" + zone.mid(4)));
    EXPECT_EQ(4, l.code()) << "an hour past 23 is refused before sending";

    ASSERT_TRUE(l.t.VKR_SetGroupTZ(1, 7, 1, 2, 3, 1, 0));
    // verify starts at -1 because the expected value is 0, which an untouched zero would match by
    // accident.
    int z1 = 0, z2 = 0, z3 = 0, holidays = 0, verify = -1;
    ASSERT_TRUE(l.t.VKR_GetGroupTZ(1, 7, z1, z2, z3, holidays, verify));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 0}), (std::vector<int>{z1, z2, z3, holidays, verify}));

    const QString times = QString("00:00;").repeated(7);
    // Keys 1 to 8 take states 0 to 7, so no state is used twice. Key 3 therefore reads back state
    // 2.
    for (int key = 1; key <= 8; ++key)
        ASSERT_TRUE(l.t.VKR_SetShortkey(key, 1, key - 1, QString("Estado %1").arg(key), 0, times)) << key;
    int function = 0, state = 0, autoChange = -1;
    QString name, switchTimes;
    ASSERT_TRUE(l.t.VKR_GetShortkey(3, function, state, name, autoChange, switchTimes));
    EXPECT_EQ(1, function);
    EXPECT_EQ(2, state);
    EXPECT_EQ("Estado 3", name);
    EXPECT_EQ(0, autoChange);
    // State 0 already belongs to key 1, so giving it to key 2 as well must be refused.
    EXPECT_FALSE(l.t.VKR_SetShortkey(2, 1, 0, "Otro", 0, times));
    EXPECT_EQ(4, l.code()) << "two keys with one state are refused";
}

} // namespace
