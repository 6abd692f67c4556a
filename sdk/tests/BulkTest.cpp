// Bulk transfers against the simulated terminal: firmware and update files
// (written here from the file layout, with a checksum of our own), uploads
// and downloads of files, batch mode's one block, backup and restore
// through the Plexa library, image capture, and the clears with what they
// drop from the connection.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "BulkFiles.h"
#include "Memory.h"
#include "RecordBytes.h"
#include "SdkFixture.h"
#include "TemplateFixtures.h"

namespace tarkoem {
// Declared by hand, so it must be kept in step with the definition; a different signature or
// namespace would fail at link time.
void SetPlexaLibraryName(const char* name);
}

namespace {

using namespace sdk_test;
namespace fs = std::filesystem;
namespace fx = velora::fixtures;
using tarkoem::DeviceConnection;

// The sleep hook is a lambda without captures and cannot reach the fixture, so the pauses are
// collected in this shared list, in milliseconds.
std::vector<int>& pauses() {
    static std::vector<int> p;
    return p;
}

// A temporary folder and no real pauses.
struct BulkTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process number keep test processes running at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / (std::string("bulk-") + info->name() + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The list outlives each test, so pauses from the test before would otherwise be counted
        // in this one.
        pauses().clear();
        tarkoem::SetSleepHook([](int ms) { pauses().push_back(ms); });
    }
    void TearDown() override {
        tarkoem::SetSleepHook(nullptr);
        // Null puts the default library back. Some tests name one that does not exist, and that
        // setting would carry over to the next test.
        tarkoem::SetPlexaLibraryName(nullptr);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    static void write(const std::string& p, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before the SDK opens it.
        std::ofstream(p, std::ios::binary) << text;
    }
    static Bytes read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

Bytes pattern(std::size_t n, unsigned seed = 1) {
    Bytes b(n);
    // The i >> 8 term keeps the bytes from repeating every 256: with seed 1, byte 0 is 7 and byte
    // 256 is 8. A block that is lost, doubled or out of order therefore changes the comparison.
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return b;
}

// RFC 1071 over little-endian 16-bit words, as the firmware file carries it.
unsigned checksumOf(const Bytes& d) {
    unsigned long sum = 0;
    // An odd last byte counts as a low byte with 0 above it. The bytes 01 02 03 give 0x0201 +
    // 0x0003 = 0x0204, and the result is the complement, 0xFDFB.
    for (std::size_t i = 0; i < d.size(); i += 2)
        sum += d[i] | (i + 1 < d.size() ? d[i + 1] << 8 : 0);
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000 and then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<unsigned>(~sum & 0xFFFF);
}

// A firmware file: the version line, length, checksum and data lines of
// `perLine` bytes each, numbered from 0 (or as `numbers` says).
struct FirmwareFile {
    std::string versionLine = "FirmwareVersion=Ver 6.70 May 01 2011";
    // Left empty, these are worked out from the data; a test sets one only to put a wrong value in
    // the file.
    std::string length, checksum;
    std::vector<int> numbers;
    std::string build(const Bytes& data, std::size_t perLine = 64) const {
        std::string t = "[Firmware]\r\n" + versionLine + "\r\n";
        t += "FirmwareLength=" + (length.empty() ? std::to_string(data.size()) : length) + "\r\n";
        t += "FirmwareCheckSum=" + (checksum.empty() ? std::to_string(checksumOf(data)) : checksum) + "\r\n";
        static const char* hex = "0123456789abcdef";
        // 1000 bytes at 64 a line make 16 lines, Data0 to Data15, the last with 40 bytes.
        for (std::size_t at = 0, line = 0; at < data.size(); at += perLine, ++line) {
            const int number = line < numbers.size() ? numbers[line] : static_cast<int>(line);
            t += "Data" + std::to_string(number) + "=";
            // The high digit is written in lower case and the low one in upper case, 0xAB as "aB",
            // so the reader has to take both.
            for (std::size_t i = at; i < std::min(data.size(), at + perLine); ++i)
                t += std::string{hex[data[i] >> 4], static_cast<char>(std::toupper(hex[data[i] & 15]))};
            t += "\r\n";
        }
        return t;
    }
};

TEST_F(BulkTest, FirmwareFilesEitherGoWholeOrNotAtAll) {
    const Bytes data = pattern(1000);
    struct Case {
        const char* what;
        sim::Profile profile;
        FirmwareFile file;
        int result;
    };
    // osOnlyPlain stays the same as good on purpose: the same file is accepted by the black and
    // white terminal and refused by the TFT one, which wants the prefixed version line.
    FirmwareFile good, osOnlyPlain, equal, skipped, badSum, negative, osGood;
    equal.versionLine = "FirmwareVersion=Ver 6.21 Nov 19 2008";
    skipped.numbers = {0, 2, 3, 4};
    // The mask keeps the wrong checksum within 16 bits: a true value of 65535 turns into 0, not
    // 65536, so the case fails for its value and not its size.
    badSum.checksum = std::to_string((checksumOf(data) + 1) & 0xFFFF);
    negative.length = "-5";
    osGood.versionLine = "TARKOEM200_FirmwareVersion=Ver 6.70 May 01 2011";
    const std::vector<Case> cases = {
        {"newer firmware", sim::Profile::blackAndWhite(), good, 1},
        {"OS terminal, plain version line only", sim::Profile::tft(), osOnlyPlain, 4},
        {"OS terminal, its own version line", sim::Profile::tft(), osGood, 1},
        {"same version as the terminal", sim::Profile::blackAndWhite(), equal, 4},
        {"Data2 where Data1 is due", sim::Profile::blackAndWhite(), skipped, 4},
        {"checksum off by one", sim::Profile::blackAndWhite(), badSum, 4},
        {"length -5", sim::Profile::blackAndWhite(), negative, 4},
    };
    for (const Case& c : cases) {
        Connected t(c.profile);
        ASSERT_TRUE(t.h) << c.what;
        write(path("fw.txt"), c.file.build(data));
        // Marked after connecting, so that the refused cases can demand no requests at all, which
        // means the file is checked to its end before the first one is sent.
        const std::size_t mark = t.sim->mark();
        EXPECT_EQ(Q_UpdateFirmware(t.h, path("fw.txt").c_str()), c.result) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(t.sim->withState([](sim::TerminalState& s) { return s.bulk.firmwareImage; }), data) << c.what;
        } else {
            EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0) << c.what << ": nothing is sent";
        }
    }
    Connected t(sim::Profile::blackAndWhite());
    EXPECT_EQ(Q_UpdateFirmware(t.h, path("missing.txt").c_str()), 4);
    EXPECT_EQ(Q_UpdateFirmware(nullptr, path("fw.txt").c_str()), -1);
}

TEST_F(BulkTest, UpdateFileSendsItsHeaderThenTheData) {
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h);
    const Bytes data = pattern(300, 5);
    FirmwareFile f;
    f.checksum = "12345"; // not checked for updates
    std::string text = f.build(data);
    // The version line gives way to free text. An update is accepted without a version to compare,
    // and the line is passed on as it stands.
    text.replace(text.find("FirmwareVersion="), std::string("FirmwareVersion=Ver 6.70 May 01 2011").size(),
                 "Update of the menus");
    write(path("up.txt"), text);
    EXPECT_EQ(Q_UpdateFile(t.h, path("up.txt").c_str()), 1);
    EXPECT_EQ(t.sim->withState([](sim::TerminalState& s) { return s.bulk.updateImage; }), data);
    // The header is the three lines before the data, each followed by "\r\n:", with the length and
    // checksum exactly as the file has them.
    EXPECT_EQ(textOf(lastRequest(*t.sim, 1709)),
              "Update of the menus\r\n:FirmwareLength=300\r\n:FirmwareCheckSum=12345\r\n:");

    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 1709, 65535});
    EXPECT_EQ(Q_UpdateFile(t.h, path("up.txt").c_str()), -100) << "a terminal without updates";
    // The first fault must go before the second is added, since both answer command 1709 and the
    // two reply codes lead to different results: 65535 to -100 and 2001 to -4.
    t.sim->clearFaults();
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 1709, 2001});
    EXPECT_EQ(Q_UpdateFile(t.h, path("up.txt").c_str()), -4);
}

TEST_F(BulkTest, SendFileUploadsUnderTheBaseNameWithTheTerminalDisabled) {
    Connected t;
    ASSERT_TRUE(t.h);
    // 5 MiB is chosen to exceed the 3 MiB allowed for logos, so the same file also serves the
    // refusal further down.
    const Bytes data = pattern(5u << 20, 3);
    {
        std::ofstream out(path("photo.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    const std::size_t mark = t.sim->mark();
    ASSERT_EQ(Q_SendFile(t.h, path("photo.bin").c_str()), 1);
    t.sim->withState([&](sim::TerminalState& s) {
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
        EXPECT_TRUE(s.bulk.files["photo.bin"] == data);
        // Q_SendFile gives the type 1700 by itself; Q_SendFileByType below replaces it with the
        // caller's 77.
        EXPECT_EQ(s.bulk.fileTypes["photo.bin"], 1700u);
        EXPECT_TRUE(s.enabled) << "enabled again after the upload";
        EXPECT_EQ(s.disableValue, 3u);
        return 0;
    });
    const Bytes parameters = t.sim->applied().back().parameters;
    // The length follows the whole local path plus five bytes, although the terminal files the
    // data under the base name alone.
    EXPECT_EQ(parameters.size(), path("photo.bin").size() + 5);
    EXPECT_EQ(requests(*t.sim, 1003, mark).size(), 1u);
    EXPECT_EQ(requests(*t.sim, 1002, mark).size(), 1u);

    ASSERT_EQ(Q_SendFileByType(t.h, path("photo.bin").c_str(), 77), 1);
    EXPECT_EQ(t.sim->withState([](sim::TerminalState& s) { return s.bulk.fileTypes["photo.bin"]; }), 77u);
    EXPECT_EQ(Q_SendLogoFile(t.h, path("photo.bin").c_str()), 4) << "logos are at most 3 MiB";
    EXPECT_EQ(Q_SendFile(nullptr, nullptr), 4) << "a null path before the handle";
    // A file that cannot be found gives -2 here, whereas Q_UpdateFirmware gives 4 for the same
    // mistake.
    EXPECT_EQ(Q_SendFile(t.h, path("none.bin").c_str()), -2);
    t.sim->withState([](sim::TerminalState& s) { return s.bulk.refuseApply = true; });
    // With the terminal refusing uploads, the two results tell the cases apart: the 5 MiB file is
    // turned down with 4, while the three-byte one gets as far as the terminal's refusal, -2.
    EXPECT_EQ(Q_SendFile_mtd(t.h, path("photo.bin").c_str()), 4);
    write(path("small.bin"), "mtd");
    EXPECT_EQ(Q_SendFile_mtd(t.h, path("small.bin").c_str()), -2);
}

TEST_F(BulkTest, FilesAndDataComeBackAsTheTerminalHoldsThem) {
    Connected t;
    ASSERT_TRUE(t.h);
    const Bytes file = pattern(200000, 9), raw = pattern(777, 2);
    // The ", 0" makes the lambda return a number instead of a copy of the 200000 bytes just
    // assigned.
    t.sim->withState([&](sim::TerminalState& s) { return s.bulk.files["user.dat"] = file, 0; });
    t.sim->serveData(7, 9, raw);

    // The folder is passed with its closing slash, and the terminal's file name becomes the local
    // name.
    ASSERT_EQ(Q_ReadFile(t.h, "user.dat", (dir.string() + "/").c_str()), 1);
    EXPECT_EQ(read(path("user.dat")), file);
    EXPECT_EQ(Q_ReadFile(t.h, "nosuch.dat", (dir.string() + "/").c_str()), -2);
    // A refused read must not leave an empty file behind that could be taken for a download.
    EXPECT_FALSE(fs::exists(path("nosuch.dat")));

    ASSERT_EQ(Q_GetData(t.h, 9, path("raw.bin").c_str()), 1);
    EXPECT_EQ(read(path("raw.bin")), raw) << "the data bytes alone";
    // One pause of 1000 ms in all; the Q_ReadFile calls before it made none.
    EXPECT_EQ(pauses(), (std::vector<int>{1000}));
    // A local file that cannot be opened gives 4; data the terminal does not have gives -2.
    EXPECT_EQ(Q_GetData(t.h, 9, path("no/folder.bin").c_str()), 4);
    EXPECT_EQ(Q_GetData(t.h, 8, path("none.bin").c_str()), -2);

    EXPECT_EQ(Q_UpdateLanguageByID(t.h, 3, "spanish.lng"), 1);
    const Bytes language = t.sim->withState([](sim::TerminalState& s) { return s.bulk.languageRequests.back(); });
    // 260 bytes are the number in four bytes and a name field of fixed size, 256 bytes, whatever
    // the length of the name.
    ASSERT_EQ(language.size(), 260u);
    EXPECT_EQ(tarkoem::GetLe32(language.data()), 3u);
    EXPECT_EQ(textOf(Bytes(language.begin() + 4, language.end())), "spanish.lng");
    EXPECT_EQ(Q_UpdateLanguageByID(t.h, -1, "x"), 4);
}

TEST_F(BulkTest, BatchSendsUsersAndTemplatesAsOneBlock) {
    Connected t(sim::Profile::tft());
    ASSERT_TRUE(t.h);
    DeviceConnection& c = t.connection();
    c.fingerprintVersion = 9;
    putUsers(*t.sim, sim::makeUsers(5));
    EXPECT_EQ(Q_BatchUpdate(t.h), -100) << "no batch begun";

    ASSERT_EQ(Q_BeginBatchUpdate(t.h, 1), 1);
    const std::size_t mark = t.sim->mark();
    // Three new users and two templates are staged on top of the five users already there, and
    // then one of those five is deleted, so the block mixes additions with a removal.
    for (int pin = 21; pin <= 23; ++pin)
        ASSERT_EQ(Q_SetUserInfo(t.h, 0, ("New" + std::to_string(pin)).c_str(), 0, 1, nullptr, nullptr, pin, 1, nullptr), 1);
    const Bytes templ = fx::Compact1200();
    ASSERT_EQ(Q_SetUserTmp(t.h, 21, 0, templ.data()), 1);
    ASSERT_EQ(Q_SetUserTmp(t.h, 22, 1, templ.data()), 1);
    ASSERT_EQ(Q_DelUser(t.h, 4), 1);
    EXPECT_EQ(t.sim->count(110, mark), 0) << "staged, not sent";

    ASSERT_EQ(Q_BatchUpdate(t.h), 1);
    // One each of the three requests shows that everything staged went out together and not record
    // by record.
    EXPECT_EQ(t.sim->count(110, mark), 1);
    EXPECT_EQ(t.sim->count(2222, mark), 1);
    EXPECT_EQ(t.sim->count(1013, mark), 1);
    t.sim->withState([](sim::TerminalState& s) {
        EXPECT_EQ(s.bulk.batchBlocks, 1);
        // Five users, three added and one deleted leave seven.
        EXPECT_EQ(s.records.users.size(), 5u + 3 - 1);
        EXPECT_TRUE(sim::userRecord(s, 4).empty());
        EXPECT_EQ(s.records.templates.size(), 2u);
        EXPECT_FALSE(s.enabled) << "left disabled after the batch";
        return 0;
    });
    EXPECT_EQ(c.batch, 0);
    // The staging memory is released with the batch; left in place, its records could go out again
    // with the next one.
    EXPECT_EQ(c.stagedTemplateData.data(), nullptr);
    EXPECT_EQ(Q_BatchUpdate(t.h), -100) << "the batch ended";

    // A refused upload still ends the batch.
    ASSERT_EQ(Q_BeginBatchUpdate(t.h, 0), 1);
    ASSERT_EQ(Q_SetUserInfo(t.h, 0, "Late", 0, 1, nullptr, nullptr, 30, 1, nullptr), 1);
    // The refusal comes once the block is uploaded. The batch still has to end and release its
    // staging, or the caller would be stuck in a batch that cannot be completed.
    t.sim->withState([](sim::TerminalState& s) { return s.bulk.refuseApply = true; });
    EXPECT_EQ(Q_BatchUpdate(t.h), -2);
    EXPECT_EQ(c.batch, 0);
    EXPECT_EQ(c.stagedUserRecords.data(), nullptr);
    EXPECT_EQ(c.users.data(), nullptr) << "the cached table is dropped";

    // Staging that has no room left refuses the write and keeps what it had.
    ASSERT_EQ(Q_BeginBatchUpdate(t.h, 0), 1);
    // Moving the length to ten bytes below the capacity makes the buffer look nearly full without
    // staging records until it is. The user record needs more than ten bytes, so the write gives
    // -4.
    c.stagedUserRecords.length = c.stagedUserRecords.capacity() - 10;
    EXPECT_EQ(Q_SetUserInfo(t.h, 0, "Full", 0, 1, nullptr, nullptr, 31, 1, nullptr), -4);
    EXPECT_EQ(c.stagedUserRecords.length, c.stagedUserRecords.capacity() - 10);
    // The length was set by hand and the bytes below it were never staged, so the batch is
    // cancelled and not sent.
    EXPECT_EQ(Q_CancelBatchUpdate(t.h), 1);
    EXPECT_EQ(c.batch, 0);

    Connected old(sim::Profile::plain());
    EXPECT_EQ(Q_BeginBatchUpdate(old.h, 1), -100) << "firmware below Ver 5.11";
}

std::vector<sim::FlashSector> flashOf(sim::Terminal& t) {
    return t.withState([](sim::TerminalState& s) { return s.bulk.flash; });
}

// The sectors a backup holds (kinds below 10, not 0xFF) are alike.
bool sameFlash(const std::vector<sim::FlashSector>& a, const std::vector<sim::FlashSector>& b) {
    // The sizes are compared first because the loop uses the same index in both lists.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || (a[i].kind < 10 && a[i].content != b[i].content))
            return false;
    return true;
}

TEST_F(BulkTest, BackupThenRestoreGivesTheFlashBack) {
    Connected t;
    ASSERT_TRUE(t.h);
    const auto before = flashOf(*t.sim);
    ASSERT_EQ(Q_BackupData(t.h, path("backup.plx").c_str()), 1);
    EXPECT_EQ(pauses().size(), 4u) << "a pause after each sector read";
    // Four pauses against three requests 111 mean that one of the sectors is read by another
    // command.
    EXPECT_EQ(requests(*t.sim, 111).size(), 3u) << "sectors 0, 3 and 5 by address; 2 and 4 are skipped";

    ASSERT_EQ(Q_ClearData(t.h), 1);
    // Without this check the restore would prove nothing, as the flash could have been equal all
    // along.
    EXPECT_FALSE(sameFlash(before, flashOf(*t.sim)));
    ASSERT_EQ(Q_RestoreData(t.h, path("backup.plx").c_str()), 1);
    EXPECT_TRUE(sameFlash(before, flashOf(*t.sim)));
    EXPECT_FALSE(t.sim->withState([](sim::TerminalState& s) { return s.enabled; })) << "left disabled";

    // A damaged backup is refused before anything is cleared.
    Bytes damaged = read(path("backup.plx"));
    // Cutting 20 bytes off the end leaves the beginning intact, so the damage is found only by
    // checking the file as a whole before the clear is sent.
    damaged.resize(damaged.size() - 20);
    write(path("damaged.plx"), std::string(damaged.begin(), damaged.end()));
    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(Q_RestoreData(t.h, path("damaged.plx").c_str()), 4);
    EXPECT_EQ(t.sim->count(sim::LogEntry::Request, mark), 0);

    // The terminal refuses the upload after clearing.
    t.sim->withState([](sim::TerminalState& s) { return s.bulk.refuseApply = true; });
    // By now the terminal has been cleared, so this failure, unlike the one before, leaves it
    // without its data; the backup file is still needed.
    EXPECT_EQ(Q_RestoreData(t.h, path("backup.plx").c_str()), -2);
    // The count runs from before the damaged file was tried, so the single request 14 belongs to
    // the second restore alone.
    EXPECT_EQ(t.sim->count(14, mark), 1);

    tarkoem::SetPlexaLibraryName("libNoSuchPlexa.so");
    EXPECT_EQ(Q_BackupData(t.h, path("other.plx").c_str()), -100);
    EXPECT_EQ(Q_RestoreData(t.h, path("backup.plx").c_str()), -100);
}

TEST_F(BulkTest, BackupStoppedMidwayOrEmpty) {
    Connected t;
    ASSERT_TRUE(t.h);
    t.sim->addFault({sim::FaultKind::ReplyCode, 2, 0, 111, 2001});
    EXPECT_EQ(Q_BackupData(t.h, path("b.plx").c_str()), -2);
    // The failure comes after some sectors were read, but no partial backup may remain under the
    // requested name.
    EXPECT_FALSE(fs::exists(path("b.plx")));
    t.sim->clearFaults();
    // Kinds 0xFF and 12 are both left out of a backup, so there is nothing to save. That gives 0,
    // neither success nor an error.
    t.sim->withState([](sim::TerminalState& s) { return s.bulk.flash = sim::makeFlash({0xFF, 12}), 0; });
    EXPECT_EQ(Q_BackupData(t.h, path("b.plx").c_str()), 0);
}

TEST_F(BulkTest, EveryResultOfABackup) {
    struct Case {
        const char* name;
        std::function<void(BulkTest&, Connected&)> arrange;
        std::string file; // empty: a null name
        int result;
    };
    const Case cases[] = {
        {"backed up", [](BulkTest&, Connected&) {}, "a.plx", 1},
        {"nothing to back up",
         [](BulkTest&, Connected& t) { t.sim->withState([](sim::TerminalState& s) { return s.bulk.flash = sim::makeFlash({0xFF, 12}), 0; }); },
         "a.plx", 0},
        {"stopped half way",
         [](BulkTest&, Connected& t) { t.sim->addFault({sim::FaultKind::ReplyCode, 2, 0, 111, 2001}); }, "a.plx", -2},
        {"no sector map", [](BulkTest&, Connected& t) { t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 51, 2001}); },
         "a.plx", -2},
        {"null name", [](BulkTest&, Connected&) {}, "", 4},
        {"file not writable", [](BulkTest&, Connected&) {}, "no/such/folder/a.plx", 4},
        {"no Plexa", [](BulkTest&, Connected&) { tarkoem::SetPlexaLibraryName("libNoSuchPlexa.so"); }, "a.plx", -100},
        {"no memory", [](BulkTest&, Connected&) { tarkoem::failAllocationsAfter(0); }, "a.plx", -4},
    };
    for (const Case& c : cases) {
        // Each case connects to a new terminal, so faults and flash set up by one do not reach the
        // next.
        Connected t;
        ASSERT_TRUE(t.h) << c.name;
        // Arranged only after connecting; a fault or a failed allocation set earlier could stop
        // the connection instead of the backup.
        c.arrange(*this, t);
        const std::string file = c.file.empty() ? "" : path(c.file);
        EXPECT_EQ(Q_BackupData(t.h, c.file.empty() ? nullptr : file.c_str()), c.result) << c.name;
        // Both settings are global and must be undone before the next round, whose connection
        // would otherwise meet them.
        tarkoem::failAllocationsAfter(-1);
        tarkoem::SetPlexaLibraryName(nullptr);
        // A file exists exactly when the result is 1. Even the result 0 must leave none.
        EXPECT_EQ(!file.empty() && fs::exists(file), c.result == 1) << c.name << ": a file only for a backup";
        // The cases share the name a.plx, so the file from the first would make the later checks
        // see a backup that is not theirs.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    EXPECT_EQ(Q_BackupData(nullptr, path("a.plx").c_str()), -1);
}

// A capture reply: the plain 640 x 480 image, or width, height and pixels
// after a 4-byte word.
Bytes captureReply(uint32_t w, uint32_t h, const Bytes& pixels) {
    // The twelve bytes start as zeros; the first word stays 0, with width at 4 and height at 8.
    Bytes b(12, 0);
    tarkoem::PutLe32(b.data() + 4, w);
    tarkoem::PutLe32(b.data() + 8, h);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST_F(BulkTest, CapturedImagesAndTheirBitmaps) {
    Connected t;
    ASSERT_TRUE(t.h);
    const Bytes full = pattern(640 * 480, 4);
    t.sim->withState([&](sim::TerminalState& s) { return s.bulk.image = full, 0; });
    // The width is both input and output: 0 asks for no particular width, and the call then stores
    // the real one, 640.
    int w = 0, h = 0;
    std::vector<unsigned char> image(Q_IMAGE_BUFFER_SIZE);
    ASSERT_EQ(Q_CaptureImage(t.h, 1, &w, &h, image.data(), nullptr), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), image.begin()));
    EXPECT_EQ(requests(*t.sim, 1012).back().data, Bytes()) << "no width asked";

    // Width 250: rows padded by 2 bytes to a stride of 252.
    const Bytes pixels = pattern(250 * 3, 8);
    t.sim->withState([&](sim::TerminalState& s) { return s.bulk.image = captureReply(250, 3, pixels), 0; });
    // Set again because the call before left 640 in it, and this value goes into the request: the
    // bytes are 500 (0x01F4) and then 250.
    w = 250;
    ASSERT_EQ(Q_CaptureImage(t.h, 0, &w, &h, nullptr, path("finger.bmp").c_str()), 1);
    EXPECT_EQ(requests(*t.sim, 1009).back().data, (Bytes{0xF4, 1, 0, 0, 250, 0, 0, 0}));
    // The pixels start at 14 + 40 + 256 * 4 = 1078 (0x0436). Three rows of 252 bytes are 756
    // (0x02F4), which makes the file 1834 bytes (0x072A).
    Bytes expected = {'B', 'M', 0x2A, 0x07, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0, // 1078 + 756
                      40, 0, 0, 0, 250, 0, 0, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0xF4, 0x02, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // An 8-bit bitmap needs a palette; entry i is the grey (i, i, i) with a zero fourth byte, so
    // pixel values show as brightness.
    for (int i = 0; i < 256; ++i)
        expected.insert(expected.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
    // Rows are written in the order received. With a positive height a bitmap runs from the bottom
    // up, so the first row received is the lowest one shown.
    for (int row = 0; row < 3; ++row) {
        expected.insert(expected.end(), pixels.begin() + row * 250, pixels.begin() + (row + 1) * 250);
        expected.insert(expected.end(), {0, 0});
    }
    EXPECT_EQ(read(path("finger.bmp")), expected);

    // A count that does not match width x height.
    Bytes wrong = captureReply(250, 3, pixels);
    // 749 pixels remain where 250 * 3 = 750 are announced.
    wrong.pop_back();
    t.sim->withState([&](sim::TerminalState& s) { return s.bulk.image = wrong, 0; });
    EXPECT_EQ(Q_CaptureImage(t.h, 0, &w, &h, nullptr, nullptr), -2);
    // A width this large must not slip through by overflow: times 2 it does not fit 32 bits, and
    // as a signed number it would be -1.
    t.sim->withState([&](sim::TerminalState& s) { return s.bulk.image = captureReply(0xFFFFFFFFu, 2, pixels), 0; });
    EXPECT_EQ(Q_CaptureImage(t.h, 0, &w, &h, nullptr, nullptr), -2);
}

TEST_F(BulkTest, ClearsDropWhatTheConnectionCached) {
    Connected t;
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(4));
    DeviceConnection& c = t.connection();
    ASSERT_EQ(Q_ReadUserInfo(t.h), 1);
    // Kinds 0 and 6 lie just outside the range, and the null handle shows the order of the checks:
    // a bad kind gives 4 before the handle could give -1.
    EXPECT_EQ(Q_ClearDataEx(nullptr, 6), 4) << "the kind before the handle";
    EXPECT_EQ(Q_ClearDataEx(t.h, 0), 4);
    ASSERT_EQ(Q_ClearDataEx(t.h, 1), 1);
    EXPECT_NE(c.users.data(), nullptr) << "kind 1 keeps the users";
    ASSERT_EQ(Q_ClearDataEx(t.h, 5), 1);
    EXPECT_EQ(c.users.data(), nullptr);
    EXPECT_EQ(t.sim->withState([](sim::TerminalState& s) { return s.records.users.size(); }), 0u);

    putUsers(*t.sim, sim::makeUsers(2));
    // The table is read again before each clear, as otherwise the null check after it would pass
    // on a cache that was already empty.
    ASSERT_EQ(Q_ReadUserInfo(t.h), 1);
    ASSERT_EQ(Q_ClearAdministrators(t.h), 1);
    EXPECT_EQ(c.users.data(), nullptr);
    ASSERT_EQ(Q_ReadUserInfo(t.h), 1);
    // Set by hand to a value other than zero, so the 0 below can only come from the clear.
    c.lastAllocatedUser = 9;
    ASSERT_EQ(Q_ClearData(t.h), 1);
    EXPECT_EQ(c.users.data(), nullptr);
    EXPECT_EQ(c.lastAllocatedUser, 0);
    for (auto clear : {Q_ClearLogData, Q_ClearOpLogData, Q_RefreshData})
        EXPECT_EQ(clear(t.h), 1);
    EXPECT_EQ(Q_ClearLogData(nullptr), -1);
}

} // namespace
