// The connection's one data buffer, shared by every bulk download: whatever
// a download brings (records, nothing, a failure), no view of an earlier
// download is left over bytes it wrote. Each pair of downloads leaves the
// first one's view either intact or empty, never pointing at other bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "SdkFixture.h"

using namespace sdk_test;

namespace {

constexpr uint32_t kT = 24u * 372 * 86400 + 2u * 31 * 86400 + 14u * 86400 + 8 * 3600; // 2024-03-15 08:00:00

struct Punch {
    int pin = 0, verify = 0, state = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    auto key() const { return std::tie(pin, year, month, day, hour, minute, second); }
    bool operator==(const Punch& o) const { return key() == o.key(); }
};

std::vector<Punch> drainLog(void* h) {
    std::vector<Punch> out;
    Punch p;
    while (out.size() < 100 &&
           Q_GetLog(h, &p.pin, &p.verify, &p.state, &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second) == 1)
        out.push_back(p);
    return out;
}

Punch punchAt(int pin, uint32_t secondsAfter) {
    const uint32_t s = 8 * 3600 + secondsAfter;
    return {pin, 0, 0, 2024, 3, 15, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)};
}

sim::AttRecord attRecord(uint32_t pin, uint32_t stamp) {
    sim::AttRecord a;
    a.pin = pin;
    a.stamp = stamp;
    a.verify = 1;
    a.id = std::to_string(pin);
    return a;
}

// Users 1..3, fingers 0 and 1, distinct templates.
void putTemplates(sim::Terminal& t) {
    t.withState([](sim::TerminalState& s) {
        for (uint16_t user = 1; user <= 3; ++user)
            for (uint8_t finger = 0; finger < 2; ++finger)
                s.records.templates[{user, finger}] = {1, sim::makeTemplate(user, finger, 100u + 10u * user + finger)};
        return 0;
    });
}

// What Q_QueryUserTempEx hands out for a user and finger; empty when none.
Bytes heldTemplate(void* h, int user, int finger) {
    Bytes buffer(4096);
    int flag = 0, length = 0;
    if (Q_QueryUserTempEx(h, std::to_string(user).c_str(), finger, &flag, buffer.data(), &length) != 1)
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

TEST(DataBuffer, AnEmptyOperationWindowLeavesNoPunchOverItsRequest) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    t.sim->withState([](sim::TerminalState& s) {
        sim::putAttendance(s, {attRecord(1, kT), attRecord(2, kT + 60), attRecord(3, kT + 120)},
                           sim::AttForm::Compact, 8);
        return 0;
    });
    ASSERT_EQ(Q_ReadLog(t.h, 1), 1);
    EXPECT_EQ(Q_ReadOpLogEx(t.h, 2030, 1, 1, 0, 0, 0, 2030, 1, 2, 0, 0, 0, 0), 0) << "no operations in the window";
    EXPECT_EQ(drainLog(t.h), (std::vector<Punch>{punchAt(1, 0), punchAt(2, 60), punchAt(3, 120)}))
        << "only the terminal's punches, read again";
}

TEST(DataBuffer, AnEmptyLogKeepsEveryTemplateReadable) {
    Connected t(sim::Profile::blackAndWhite());
    ASSERT_TRUE(t.h);
    putTemplates(*t.sim);
    ASSERT_EQ(Q_ReadTempData(t.h), 1);
    EXPECT_EQ(Q_ReadLog(t.h, 1), 0) << "an empty log";
    for (int user = 1; user <= 3; ++user)
        for (int finger = 0; finger < 2; ++finger)
            EXPECT_EQ(heldTemplate(t.h, user, finger),
                      sim::makeTemplate(static_cast<uint16_t>(user), static_cast<uint8_t>(finger),
                                        100u + 10u * static_cast<unsigned>(user) + static_cast<unsigned>(finger)))
                << user << "/" << finger;
}

} // namespace
