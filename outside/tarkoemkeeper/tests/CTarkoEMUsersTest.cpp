// Users, cards, templates and faces through the terminal object, checked
// against what the simulated terminal keeps.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "CTarkoEM.h"
#include "SimRecords.h"
#include "SimTerminal.h"
#include "SimWire.h"
#include "TemplateFixtures.h"

namespace sim = velora::simterminal;
namespace fx = velora::fixtures;

namespace {

// A simulated terminal and the client object under test, each test building its own. The terminal
// is declared before the client, so the client is destroyed first, while the terminal it talks to
// still exists. Connecting is a separate step, which lets a test choose the terminal's records
// before the client sees them.
struct Linked {
    std::unique_ptr<sim::Terminal> sim;
    CTarkoEM t;
    explicit Linked(sim::Profile profile) {
        sim::Options o;
        o.profile = std::move(profile);
        sim = std::make_unique<sim::Terminal>(o);
    }
    bool connect() { return t.Connect_Net(QString::fromStdString(sim->address()), sim->port()); }
    // The start value 12345 is none of the codes the tests compare with, so a GetLastError that
    // left its argument alone could not pass for code 0 or 4.
    int code() {
        int c = 12345;
        t.GetLastError(c);
        return c;
    }
    // Writes straight into the terminal's state without passing through the client, so what a test
    // reads later does not depend on the client's own writes. The returned 0 is not used.
    void put(const std::vector<sim::SimUser>& users) {
        sim->withState([&](sim::TerminalState& s) {
            sim::putUsers(s, users);
            return 0;
        });
    }
    // The raw bytes as the terminal would keep them. The tests take an empty result to mean that
    // the terminal has no such user.
    sim::Bytes record(uint16_t number) {
        return sim->withState([&](sim::TerminalState& s) { return sim::userRecord(s, number); });
    }
    // Looks the template up with find, so that asking for a missing one does not add it. The empty
    // optional keeps "no template" apart from a template without bytes.
    std::optional<sim::StoredTemplate> stored(uint16_t user, uint8_t finger) {
        return sim->withState([&](sim::TerminalState& s) -> std::optional<sim::StoredTemplate> {
            const auto it = s.records.templates.find({user, finger});
            if (it == s.records.templates.end())
                return std::nullopt;
            return it->second;
        });
    }
};

// Least significant byte first: 00 28 6B EE gives 4000000000. Each byte is widened to unsigned
// before its shift, since a top byte of 128 or more shifted by 24 would not fit a signed int. The
// caller must make sure that four bytes exist from the given position.
uint32_t le32At(const sim::Bytes& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// What a 28-byte user record holds of card, group and zones.
struct Held {
    uint32_t card;
    int group;
    bool ownZones;
    uint32_t packedZones;
    bool disabled;
    bool operator==(const Held&) const = default;
};
// Byte 21 is shared: bits 0 to 3 are the group, bits 4 and 5 the top two bits of the packed zones,
// and bit 7 says that the user has zones of his own. Bytes 22 and 23 hold the lower 16 zone bits.
// Group 2 with own zones 1, 2 and 3 is therefore 82 81 30 in hexadecimal.
Held held(const sim::Bytes& r) {
    EXPECT_EQ(r.size(), 28u);
    // EXPECT_EQ only records the failure and goes on, so this check is what stops the reads below
    // from running past a short or empty record. ASSERT_EQ cannot be used in a function that
    // returns a value.
    if (r.size() != 28)
        return {};
    return {le32At(r, 16), r[21] & 0x0F, (r[21] & 0x80) != 0,
            uint32_t(r[22]) | uint32_t(r[23]) << 8 | uint32_t((r[21] >> 4) & 3) << 16, (r[2] & 1) != 0};
}
// Three zones of six bits each, the first one lowest: 1 + 128 + 12288 = 12417.
constexpr uint32_t zones123 = 1 | 2 << 6 | 3 << 12;

// Number, second number and text ID all name the same user here; a test that needs a different
// text ID sets it afterwards. The password "12" is what the walk below expects to read back.
sim::SimUser user(uint16_t number, const std::string& name, uint32_t card) {
    sim::SimUser u;
    u.number = number;
    u.pin2 = number;
    u.name = name;
    u.password = "12";
    u.card = card;
    u.id = std::to_string(number);
    return u;
}

// ReadAllUserID must come first; each GetAllUserInfo then hands out the next user, and
// GetStrCardNumber gives the card of the user handed out last. That is why the card is asked for
// inside the loop, before the next step of the walk.
TEST(Users, TheWalkHandsOutEveryUserAndItsCard) {
    Linked l(sim::Profile::blackAndWhite());
    sim::SimUser ana = user(7, "Ana", 4000000000u), beto = user(9, "Beto", 0);
    // 14 has bit 0 clear, so Ana is enabled, and the client must report her privilege as 3. Beto's
    // 1 is the disabled bit alone, which leaves privilege 0.
    ana.privilegeByte = 14; // supervisor
    beto.privilegeByte = 1; // disabled
    l.put({ana, beto});
    ASSERT_TRUE(l.connect());
    ASSERT_TRUE(l.t.ReadAllUserID(1));

    struct Expected {
        int number;
        const char* name;
        int privilege;
        bool enabled;
        const char* card;
    };
    for (const Expected& e : {Expected{7, "Ana", 3, true, "4000000000"}, Expected{9, "Beto", 0, false, ""}}) {
        SCOPED_TRACE(e.number);
        // The outputs start with values that differ from the expected ones, so a call that returns
        // true without filling them in fails the test. The "x" matters for Beto, whose card must
        // come back empty.
        int number = 0, privilege = -1;
        bool enabled = !e.enabled;
        QString name, password, card = "x";
        ASSERT_TRUE(l.t.GetAllUserInfo(1, number, name, password, privilege, enabled));
        EXPECT_EQ(e.number, number);
        EXPECT_EQ(e.name, name);
        EXPECT_EQ("12", password);
        EXPECT_EQ(e.privilege, privilege);
        EXPECT_EQ(e.enabled, enabled);
        ASSERT_TRUE(l.t.GetStrCardNumber(card));
        EXPECT_EQ(e.card, card) << "cards are unsigned 32-bit, none is empty";
    }
    int number = 0, privilege = 0;
    bool enabled = false;
    QString name, password;
    EXPECT_FALSE(l.t.GetAllUserInfo(1, number, name, password, privilege, enabled));
    EXPECT_EQ(0, l.code()) << "the end of the table is no data";

    ASSERT_TRUE(l.t.GetUserInfo(1, 9, name, password, privilege, enabled));
    EXPECT_EQ("Beto", name);
    EXPECT_FALSE(l.t.GetUserInfo(1, 99, name, password, privilege, enabled));
    EXPECT_EQ(0, l.code()) << "a user the terminal lacks is no data";
    // The failed lookup of user 99 must leave the outputs as they were, so the name is still the
    // one from the call before.
    EXPECT_EQ("Beto", name);
}

// Both halves get false from the same call, and only the error code tells them apart: 0 means the
// terminal answered and had nothing, another value means that the read failed.
TEST(Users, AnEmptyTerminalIsNoDataALostOneIsAFailure) {
    Linked l(sim::Profile::blackAndWhite());
    ASSERT_TRUE(l.connect());
    EXPECT_FALSE(l.t.ReadAllUserID(1));
    EXPECT_EQ(0, l.code());

    Linked lost(sim::Profile::blackAndWhite());
    lost.put(sim::makeUsers(3));
    ASSERT_TRUE(lost.connect());
    // The fault is added after connecting, so it is the read that meets it and not the connection
    // itself.
    lost.sim->addFault({sim::FaultKind::TcpCloseBefore});
    EXPECT_FALSE(lost.t.ReadAllUserID(1));
    EXPECT_NE(0, lost.code());
    EXPECT_NE(1, lost.code());
    QString name, password;
    int privilege = 0;
    bool enabled = false;
    EXPECT_FALSE(lost.t.GetUserInfo(1, 2, name, password, privilege, enabled));
    EXPECT_NE(0, lost.code()) << "a read that could not reach the table is not 'no such user'";
    QString tmp;
    int length = 0;
    EXPECT_FALSE(lost.t.GetUserTmpStr(1, 2, 0, tmp, length));
    EXPECT_NE(0, lost.code());

    // The text-ID calls alike.
    Linked lostText(sim::Profile::textId());
    lostText.put(sim::makeUsers(3));
    ASSERT_TRUE(lostText.connect());
    lostText.sim->addFault({sim::FaultKind::TcpCloseBefore});
    EXPECT_FALSE(lostText.t.VKR_GetUserInfo(1, "2", name, password, privilege, enabled));
    EXPECT_NE(0, lostText.code());
    EXPECT_FALSE(lostText.t.VKR_GetUserTmpStr(1, "2", 0, tmp, length));
    EXPECT_NE(0, lostText.code());
    EXPECT_FALSE(lostText.t.VKR_SetUserInfo(1, "2", "x", "", 0, true));
    EXPECT_NE(0, lostText.code()) << "no write without knowing what the terminal holds";
}

// SetUserInfo takes no card, group or zones, so a write that filled them with defaults would
// silently wipe them. Comparing the whole Held after each write catches a change in a field the
// call never mentioned.
TEST(Users, AWriteKeepsTheCardGroupAndZonesTheTerminalHolds) {
    Linked l(sim::Profile::blackAndWhite());
    sim::SimUser ana = user(7, "Ana", 123);
    ana.group = 2;
    ana.zones = {1, 2, 3};
    ana.followsGroup = false;
    l.put({ana});
    ASSERT_TRUE(l.connect());

    // Disabling a user rewrites his record; nothing else of it changes.
    ASSERT_TRUE(l.t.SetUserInfo(1, 7, "Ana", "12", 0, false));
    // Only the last field differs from what was put: card 123, group 2 and the packed zones must
    // survive.
    EXPECT_EQ((Held{123, 2, true, zones123, true}), held(l.record(7)));

    // A pending card serves the next write only.
    ASSERT_TRUE(l.t.SetStrCardNumber("4000000000"));
    ASSERT_TRUE(l.t.SetUserInfo(1, 7, "Ana", "12", 0, true));
    EXPECT_EQ((Held{4000000000u, 2, true, zones123, false}), held(l.record(7)));
    ASSERT_TRUE(l.t.SetUserInfo(1, 7, "Ana María", "12", 0, true));
    EXPECT_EQ((Held{4000000000u, 2, true, zones123, false}), held(l.record(7)));
    ASSERT_TRUE(l.t.SetStrCardNumber(""));
    ASSERT_TRUE(l.t.SetUserInfo(1, 7, "Ana", "12", 0, true));
    EXPECT_EQ(0u, held(l.record(7)).card) << "an empty card text takes the card away";

    // A new user follows group 1; a card given before goes to him.
    ASSERT_TRUE(l.t.SetStrCardNumber("555"));
    ASSERT_TRUE(l.t.SetUserInfo(1, 30, "Nuevo", "", 1, true));
    const sim::Bytes fresh = l.record(30);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ((Held{555, 1, false, 0, false}), held(fresh));
    // The last four bytes of the record repeat the number, here 30.
    EXPECT_EQ(30u, le32At(fresh, 24)) << "user numbers are enrol numbers";

    // Bad card texts are refused and leave nothing pending.
    for (const char* bad : {"abc", "-1", "4294967296", "12 34"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(l.t.SetStrCardNumber(bad));
        EXPECT_EQ(4, l.code());
    }
    // A card left pending by one of the refused texts would replace 555 in this write.
    ASSERT_TRUE(l.t.SetUserInfo(1, 30, "Nuevo", "", 1, true));
    EXPECT_EQ(555u, held(l.record(30)).card);
}

// The same rule for the longer record of text-ID terminals, where the user is found by "A-4" and
// the record is looked up by his number 4.
TEST(Users, TextIdWritesKeepWhatTheTerminalHoldsToo) {
    Linked l(sim::Profile::textId());
    sim::SimUser ana = user(4, "Ana", 123);
    ana.id = "A-4";
    ana.group = 2;
    ana.textZones = {0, 1, 2, 3};
    l.put({ana});
    ASSERT_TRUE(l.connect());
    ASSERT_TRUE(l.t.VKR_SetUserInfo(1, "A-4", "Ana", "12", 0, false));
    sim::Bytes r = l.record(4);
    // In this 72-byte layout the card starts at byte 35, the group is byte 39, and the zones are
    // four 16-bit words from byte 40, low byte first, so 0, 1, 2, 3 reads 0 0 1 0 2 0 3 0.
    ASSERT_EQ(72u, r.size());
    EXPECT_EQ(123u, le32At(r, 35));
    EXPECT_EQ(2, r[39]);
    EXPECT_EQ((sim::Bytes{0, 0, 1, 0, 2, 0, 3, 0}), sim::Bytes(r.begin() + 40, r.begin() + 48));
    EXPECT_EQ(1, r[2] & 1) << "disabled";

    ASSERT_TRUE(l.t.SetStrCardNumber("4000000000"));
    ASSERT_TRUE(l.t.VKR_SetUserInfo(1, "A-4", "Ana", "12", 2, true));
    r = l.record(4);
    EXPECT_EQ(4000000000u, le32At(r, 35));
    EXPECT_EQ(2, r[39]);

    // The text-ID walk also starts with ReadAllUserID; only the call that hands out the users
    // differs.
    ASSERT_TRUE(l.t.ReadAllUserID(1));
    QString number, name, password, card;
    int privilege = 0;
    bool enabled = false;
    ASSERT_TRUE(l.t.VKR_GetAllUserInfo(1, number, name, password, privilege, enabled));
    EXPECT_EQ("A-4", number);
    EXPECT_EQ(2, privilege);
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(l.t.GetStrCardNumber(card));
    EXPECT_EQ("4000000000", card);
    EXPECT_FALSE(l.t.VKR_GetUserInfo(1, "nadie", name, password, privilege, enabled));
    EXPECT_EQ(0, l.code());

    ASSERT_TRUE(l.t.VKR_DeleteEnrollData(1, "A-4", 12));
    EXPECT_TRUE(l.record(4).empty());
    // The user is already gone, so the second delete returns false with code 0, the answer for no
    // data, and not a failure code.
    EXPECT_FALSE(l.t.VKR_DeleteEnrollData(1, "A-4", 12));
    EXPECT_EQ(0, l.code());
}

TEST(Users, DeletesGroupsAndZones) {
    Linked l(sim::Profile::blackAndWhite());
    l.put({user(7, "Ana", 0), user(8, "Beto", 0)});
    ASSERT_TRUE(l.connect());
    // The last argument selects what to delete: 3 is refused with code 4, while 12 removes the
    // user's record.
    EXPECT_FALSE(l.t.DeleteEnrollData(1, 7, 1, 3));
    EXPECT_EQ(4, l.code()) << "only the whole user can be deleted";
    ASSERT_TRUE(l.t.DeleteEnrollData(1, 7, 1, 12));
    EXPECT_TRUE(l.record(7).empty());

    ASSERT_TRUE(l.t.SetUserGroup(1, 8, 3));
    // A zone text is three numbers separated by colons, and 0 is allowed as one of them. Setting
    // it also marks the zones as the user's own.
    ASSERT_TRUE(l.t.SetUserTZStr(1, 8, "5:0:7"));
    const auto zones = l.sim->withState([](sim::TerminalState& s) { return s.records.userZones[8]; });
    EXPECT_TRUE(zones.own);
    EXPECT_EQ((std::array<uint32_t, 3>{5, 0, 7}), zones.zones);
    // In turn: too few numbers, too many, letters, nothing at all, and a negative number.
    for (const char* bad : {"1:2", "1:2:3:4", "a:b:c", "", "1:-2:3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(l.t.SetUserTZStr(1, 8, bad));
        EXPECT_EQ(4, l.code());
    }

    ASSERT_TRUE(l.t.SetGroupTZStr(1, 2, "4:5:6"));
    QString text;
    ASSERT_TRUE(l.t.GetGroupTZStr(1, 2, text));
    EXPECT_EQ("4:5:6", text);
}

// Takes a template from one user and writes it to another, then compares the bytes kept for both.
// The reference is what the terminal kept after the first upload, so the test does not depend on
// how that upload shaped the data.
TEST(Templates, ATemplateReadComesBackUnchanged) {
    Linked l(sim::Profile::blackAndWhite());
    l.put({user(5, "Ana", 0), user(6, "Beto", 0)});
    ASSERT_TRUE(l.connect());
    // What a terminal holds: a template it took once.
    {
        CTarkoEM first;
        ASSERT_TRUE(first.Connect_Net(QString::fromStdString(l.sim->address()), l.sim->port()));
        const sim::Bytes big = fx::Compact1200();
        const QString text = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(big.data()), static_cast<int>(big.size())).toBase64());
        ASSERT_TRUE(first.SetUserTmpStr(1, 5, 2, text));
    }
    const auto kept = l.stored(5, 2);
    ASSERT_TRUE(kept);

    QString tmp;
    int length = 0;
    ASSERT_TRUE(l.t.GetUserTmpStr(1, 5, 2, tmp, length));
    EXPECT_EQ(tmp.size(), length) << "lengths count characters";
    // Checked on the text itself, because fromBase64 skips characters outside the alphabet by
    // default and would hide a line break.
    EXPECT_FALSE(tmp.contains('\n'));
    const QByteArray bytes = QByteArray::fromBase64(tmp.toLatin1());
    EXPECT_EQ(kept->data, sim::Bytes(bytes.begin(), bytes.end()));
    ASSERT_TRUE(l.t.SetUserTmpStr(1, 6, 3, tmp));
    const auto copy = l.stored(6, 3);
    ASSERT_TRUE(copy);
    EXPECT_EQ(kept->data, copy->data);

    EXPECT_FALSE(l.t.GetUserTmpStr(1, 5, 4, tmp, length));
    EXPECT_EQ(0, l.code()) << "a finger without template is no data";
    for (const QString& bad : {QString("no es base64!"), QString(), QString("ñññ")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(l.t.SetUserTmpStr(1, 6, 4, bad));
        EXPECT_EQ(4, l.code());
    }
    // None of the refused texts may have left a template behind.
    EXPECT_FALSE(l.stored(6, 4));
    // A header that claims more than the text holds reads zeros, never
    // past the decoded bytes (the sanitizer build would see it).
    sim::Bytes cut = kept->data;
    cut.resize(60);
    const QString cutText = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(cut.data()), 60).toBase64());
    // The result is deliberately not checked: whether the short template is accepted is left open,
    // and only the memory access matters here.
    l.t.SetUserTmpStr(1, 6, 5, cutText);

    ASSERT_TRUE(l.t.DelUserTmp(1, 5, 2));
    EXPECT_FALSE(l.stored(5, 2));
    EXPECT_FALSE(l.t.DelUserTmp(1, 5, 2));
    EXPECT_EQ(0, l.code());
}

TEST(Templates, TextIdCallsAndTheFlag) {
    Linked l(sim::Profile::textId());
    l.put(sim::makeUsers(3));
    ASSERT_TRUE(l.connect());
    const sim::Bytes data = sim::makeTemplate(2, 15, 700);
    l.sim->withState([&](sim::TerminalState& s) {
        // Key {3, 4} is user 3 and finger 4, and 5 is the flag the client must hand back. Storing
        // it directly checks the read without relying on a write by the client.
        s.records.templates[{3, 4}] = {5, data};
        return 0;
    });
    QString tmp;
    int flag = 0, length = 0;
    ASSERT_TRUE(l.t.GetUserTmpExStr(1, "3", 4, flag, tmp, length));
    EXPECT_EQ(5, flag);
    EXPECT_EQ(tmp.size(), length);
    EXPECT_FALSE(l.t.GetUserTmpExStr(1, "3", 5, flag, tmp, length));
    EXPECT_EQ(0, l.code());
    ASSERT_TRUE(l.t.VKR_DelUserTmpExt(1, "3", 4));
    EXPECT_FALSE(l.stored(3, 4));
}

// No user is put first: the face is stored and found by the text ID alone.
TEST(Faces, RoundTripMissingAndRefused) {
    Linked l(sim::Profile::tarkomm());
    ASSERT_TRUE(l.connect());
    sim::Bytes face = sim::makeTemplate(1, 50, 5000);
    face[6] = 7;
    const QString text = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(face.data()), static_cast<int>(face.size())).toBase64());
    ASSERT_TRUE(l.t.SetUserFaceStr(1, "12", 50, text, static_cast<int>(text.size())));
    QString back;
    int length = 0;
    ASSERT_TRUE(l.t.GetUserFaceStr(1, "12", 50, back, length));
    EXPECT_EQ(text, back);
    EXPECT_EQ(text.size(), length);
    EXPECT_FALSE(l.t.GetUserFaceStr(1, "13", 50, back, length));
    EXPECT_EQ(0, l.code()) << "no face is no data";
    // The length must match the text, so one character more than it holds is refused with code 4.
    EXPECT_FALSE(l.t.SetUserFaceStr(1, "12", 50, text, static_cast<int>(text.size()) + 1));
    EXPECT_EQ(4, l.code());

    l.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 150, 4981});
    // The face of "12" is still stored at this point, so code 0 here would wrongly tell the caller
    // that there is none.
    EXPECT_FALSE(l.t.GetUserFaceStr(1, "12", 50, back, length));
    EXPECT_NE(0, l.code()) << "a refused read is not 'no face'";
    // Faults are cleared so that the delete and the last read reach a working terminal; the code 0
    // below then means that the face is gone.
    l.sim->clearFaults();
    ASSERT_TRUE(l.t.DelUserFace(1, "12", 50));
    EXPECT_FALSE(l.t.GetUserFaceStr(1, "12", 50, back, length));
    EXPECT_EQ(0, l.code());
}

} // namespace
