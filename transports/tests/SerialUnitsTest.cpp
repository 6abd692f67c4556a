// The pure pieces of the serial and USB-disk transports and their agent:
// port numbers, datagrams, the runtime folder, the shared ring, the agent's
// client table, chunking, frame and unit rules, the removable-disk scan and
// the device reset's look-up.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "SerialKit.h"
#include "cablane/DiskUnit.h"
#include "cablane/Drives.h"
#include "common/Frames.h"
#include "serial/AgentIpc.h"
#include "serial/SharedBlock.h"
#include "serlane/SerialFrames.h"
#include "serwarden/ClientTable.h"
#include "serwarden/DeviceReset.h"

using namespace velora::transport;
using namespace velora::transport::serial;
using velora::serialkit::TempDir;

namespace {

// The number is read from the end of the name and stops after two digits, so "/dev/pts/117" gives
// 17 rather than 117. A name that does not end in a digit gives -1, which keeps it apart from port
// 0 of "/dev/ttyS0".
TEST(PortNumber, LastOneOrTwoDigits) {
    const struct {
        const char* name;
        int number;
    } cases[] = {{"COM1", 1},        {"COM12", 12},       {"/dev/pts/117", 17}, {"/dev/ttyS0", 0},
                 {"/dev/ttyUSB0", 0}, {"/tmp/x/COM7", 7}, {"tty", -1},          {"", -1},
                 {"COM1a", -1},       {"9", 9}};
    for (const auto& c : cases)
        EXPECT_EQ(c.number, portNumberFromName(c.name)) << c.name;
}

TEST(Datagram, TwelveLittleEndianBytesOnly) {
    uint8_t bytes[kDatagramSize];
    encodeDatagram({kAgentRegister, 0x01020304, 0xA0B0C0D0}, bytes);
    // Each field goes out low byte first, so 0x01020304 becomes 04 03 02 01. The three fields have
    // different bytes, so swapping two of them or reversing one would show.
    const uint8_t expected[] = {0x65, 0x04, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(0, std::memcmp(expected, bytes, sizeof bytes));
    const auto d = decodeDatagram(bytes, sizeof bytes);
    ASSERT_TRUE(d);
    EXPECT_EQ(kAgentRegister, d->message);
    EXPECT_EQ(0x01020304u, d->wParam);
    EXPECT_EQ(0xA0B0C0D0u, d->lParam);
    EXPECT_FALSE(decodeDatagram(bytes, 11));
    EXPECT_FALSE(decodeDatagram(bytes, 13));
    // The length is right here, so the null pointer alone has to cause the refusal.
    EXPECT_FALSE(decodeDatagram(nullptr, 12));
}

TEST(RuntimeFolder, CreatedPrivateAndRefusedOtherwise) {
    TempDir t;
    // The folder does not exist yet; the first call to runtimeDirectory() has to create it.
    const std::string fresh = t / "run";
    ::setenv("SERWARDEN_RUNDIR", fresh.c_str(), 1);
    ::umask(0022);
    ASSERT_EQ(fresh, runtimeDirectory().value_or(""));
    struct stat st {};
    ASSERT_EQ(0, ::stat(fresh.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 07777) << "whatever the umask";

    ::chmod(fresh.c_str(), 0755);
    EXPECT_FALSE(runtimeDirectory()) << "readable by others";
    ::chmod(fresh.c_str(), 0700);

    // The mode is back at 0700, so the target would pass on its own and the link is the one thing
    // left to refuse.
    const std::string link = t / "link";
    ASSERT_EQ(0, ::symlink(fresh.c_str(), link.c_str()));
    ::setenv("SERWARDEN_RUNDIR", link.c_str(), 1);
    EXPECT_FALSE(runtimeDirectory()) << "a symbolic link";

    ::setenv("SERWARDEN_RUNDIR", "relative/run", 1);
    EXPECT_FALSE(runtimeDirectory());
    // A Unix socket path has room for 108 bytes on Linux. The 100 letters plus the temporary
    // folder's path leave too little for a socket name inside the folder.
    const std::string tooLong = t.path() + "/" + std::string(100, 'r');
    ::setenv("SERWARDEN_RUNDIR", tooLong.c_str(), 1);
    EXPECT_FALSE(runtimeDirectory()) << "socket names would not fit";

    ::unsetenv("SERWARDEN_RUNDIR");
    ::setenv("XDG_RUNTIME_DIR", t.path().c_str(), 1);
    // Without SERWARDEN_RUNDIR the folder is a subfolder of XDG_RUNTIME_DIR, not that folder
    // itself.
    EXPECT_EQ(t / "serwarden", runtimeDirectory().value_or(""));
}

TEST(ThreadQueue, PostsReachTheBoundThreadAndMissingOnesAreGone) {
    TempDir t;
    const std::string run = t / "run";
    ::mkdir(run.c_str(), 0700);
    // The number only names the socket here. No thread 4242 has to exist, because whether it
    // counts as present depends on the bound queue.
    auto q = ThreadQueue::open(run, 4242);
    ASSERT_TRUE(q);
    EXPECT_TRUE(threadQueueBound(run, 4242));
    EXPECT_EQ(0, post(run, 4242, {kAgentQuery, 1, 2}));
    Datagram d;
    ASSERT_EQ(1, q->receive(d, 1000));
    EXPECT_EQ(kAgentQuery, d.message);
    EXPECT_EQ(kThreadGone, post(run, 4243, {kAgentQuery, 1, 2}));

    // A full queue is a failure worth retrying, not a gone thread.
    int r = 0;
    // Nobody receives during this loop, so the socket's queue fills up. The limit of 1,000 ends
    // the loop even if no post ever fails, and the check below then sees r still 0.
    for (int i = 0; i < 1000 && r == 0; ++i)
        r = postOnce(run, 4242, {kAgentQuery, 1, 2});
    EXPECT_EQ(EAGAIN, r);

    // Closing the queue must turn the earlier "full" into "gone": the same number that gave EAGAIN
    // now gives kThreadGone.
    q.reset();
    EXPECT_FALSE(threadQueueBound(run, 4242));
    EXPECT_EQ(kThreadGone, post(run, 4242, {kAgentQuery, 1, 2}));

    // A socket left behind by an ended thread is replaced.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    // Binding creates a file that closing the descriptor does not remove. The file is still there
    // afterwards with nobody behind it, so the look-up cannot go by the file's existence.
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strcpy(at.sun_path, threadSocketPath(run, 77).c_str());
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at));
    ::close(fd);
    EXPECT_FALSE(threadQueueBound(run, 77));
    // A plain bind on this path would fail because the file exists, so open() has to get rid of
    // the dead socket first.
    auto replaced = ThreadQueue::open(run, 77);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(threadQueueBound(run, 77));
}

TEST(SharedRing, WritesWrapAroundTheEnd) {
    // The memory is made of 32-bit words so that the block's indexes are aligned and can be read
    // back directly further down.
    std::vector<uint32_t> memory(kBlockSize / 4 + 1, 0);
    auto block = SharedBlock::over(reinterpret_cast<uint8_t*>(memory.data()));
    // Starting 3,000 bytes before the end makes a write of 10,000 split into 3,000 at the end and
    // 7,000 at the start.
    block->setWriteIndex(kRingSize - 3000);
    std::vector<uint8_t> bytes(10000);
    // The pattern repeats every 256 bytes, and 3,000 is not a multiple of that, so a second part
    // copied from the beginning of the source would not match.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    // The result is the index at which the write began, which a reader needs to find the data
    // again.
    EXPECT_EQ(kRingSize - 3000, block->writeRing(bytes.data(), 10000));
    EXPECT_EQ(7000u, block->writeIndex()) << "below the old index";
    EXPECT_EQ(0, std::memcmp(block->ring() + kRingSize - 3000, bytes.data(), 3000)) << "first part at the end";
    EXPECT_EQ(0, std::memcmp(block->ring(), bytes.data() + 3000, 7000)) << "the rest at the start";
    std::vector<uint8_t> back(10000);
    block->readRing(kRingSize - 3000, back.data(), 10000);
    EXPECT_EQ(bytes, back);
    // The new index is lower than the old one, so the distance has to count across the end: 3,000
    // + 7,000 = 10,000.
    EXPECT_EQ(10000u, ringDistance(kRingSize - 3000, 7000));
    // The layout other processes rely on.
    EXPECT_EQ(7000u, memory[kWriteIndexOffset / 4]);
    block->sendOwner().store(9);
    EXPECT_EQ(9u, memory[kSendOwnerOffset / 4]);
}

TEST(SharedRing, BlockFileIsPrivateSizedAndLocked) {
    TempDir t;
    const std::string run = t / "run";
    ::mkdir(run.c_str(), 0700);
    int failure = 0;
    auto agent = SharedBlock::create(run, 7, failure);
    ASSERT_TRUE(agent);
    struct stat st {};
    ASSERT_EQ(0, ::stat(blockPath(run, 7).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ(static_cast<off_t>(kBlockSize), st.st_size);
    EXPECT_EQ(run + "/FRSAGENT_7_", blockPath(run, 7));

    auto client = SharedBlock::open(run, 7);
    ASSERT_TRUE(client);
    const uint8_t data[] = {1, 2, 3};
    // The write goes through the agent's mapping and the index is read through the client's, which
    // shows that both see the same memory.
    agent->writeRing(data, 3);
    EXPECT_EQ(3u, client->writeIndex());

    EXPECT_FALSE(SharedBlock::create(run, 7, failure)) << "a second agent of the port";
    EXPECT_EQ(kBlockCreateFailed, failure);
    // Letting go of the block frees the port for another agent but leaves the file and its
    // contents, so the next one starts at write index 3.
    agent.reset();
    auto next = SharedBlock::create(run, 7, failure);
    ASSERT_TRUE(next);
    EXPECT_EQ(3u, next->writeIndex()) << "never cleared";
    // Opening does not create a block: port 8 has had no agent, so there is nothing to open.
    EXPECT_FALSE(SharedBlock::open(run, 8));
}

TEST(ClientTable, RegistrationRules) {
    std::vector<uint32_t> alive = {1, 2, 3};
    // The table asks this function whether a thread lives. It captures the list by reference, so
    // changing the list later "ends" a thread without telling the table.
    serwarden::ClientTable table([&](uint32_t t) { return std::find(alive.begin(), alive.end(), t) != alive.end(); });
    EXPECT_TRUE(table.add(1, 10));
    EXPECT_TRUE(table.add(1, 10)) << "the same pair again";
    EXPECT_FALSE(table.add(2, 10)) << "held by a live thread";
    EXPECT_TRUE(table.add(2, 20));
    // Thread 2 keeps its single entry, whose address changes from 20 to 21. That is why the count
    // below is 2 and not 3.
    EXPECT_TRUE(table.add(2, 21)) << "the thread takes another address";
    EXPECT_EQ(2u, table.entries().size());
    EXPECT_EQ(21, table.entries()[1].address);

    alive = {2, 3};
    EXPECT_TRUE(table.add(3, 10)) << "held by an ended thread";
    ASSERT_EQ(3u, table.entries().size()) << "the ended entry stays until a look-up";
    // The look-up passes over thread 1, which also has address 10 but has ended, and removes that
    // entry on the way. Three entries become two.
    const auto found = table.findLiveByAddress(10);
    ASSERT_TRUE(found);
    EXPECT_EQ(3u, found->thread);
    EXPECT_EQ(2u, table.entries().size());
    EXPECT_FALSE(table.findLiveByAddress(99));

    EXPECT_TRUE(table.remove(2));
    EXPECT_FALSE(table.remove(2));
    EXPECT_TRUE(table.hasThread(3));
}

TEST(ClientTable, FullTableRefuses) {
    // With every thread alive no entry can be dropped to make room.
    serwarden::ClientTable table([](uint32_t) { return true; });
    for (uint32_t i = 0; i < 255; ++i)
        ASSERT_TRUE(table.add(1000 + i, static_cast<uint8_t>(i)));
    // Addresses 0 to 254 are taken and 255 is free, so the refusal comes from the number of
    // entries and not from a clash.
    EXPECT_FALSE(table.add(5000, 255));
    EXPECT_TRUE(table.add(1000, 255)) << "an existing client may still move";
}

TEST(SerialFrames, ChunksOfTheAgent) {
    // Lengths of 31, 95 and 479, each 31 above a multiple of 64, give up their last 20 bytes as a
    // chunk of their own. Their neighbours 30 and 96 stay whole. Anything longer than 512 first
    // loses pieces of 512.
    const struct {
        int frame;
        std::vector<int> chunks;
    } cases[] = {{95, {75, 20}},   {600, {512, 88}}, {8, {8}},          {31, {11, 20}},
                 {479, {459, 20}}, {512, {512}},     {543, {512, 11, 20}}, {1132, {512, 512, 108}},
                 {30, {30}},       {96, {96}}};
    for (const auto& c : cases) {
        std::vector<int> got;
        // The function is asked again for what is left, so the rule applies to the remainder too:
        // 543 gives 512, then 31 left gives 11, then 20. It must return at least 1 or this loop
        // would not end.
        for (int n = c.frame; n > 0;) {
            const int chunk = serialChunkLength(n);
            got.push_back(chunk);
            n -= chunk;
        }
        EXPECT_EQ(c.chunks, got) << c.frame;
    }
}

TEST(SerialFrames, HeaderOfThisLinkOnly) {
    uint8_t frame[16];
    const uint8_t payload[] = {1, 2, 3};
    buildSerialFrame(5, payload, 3, frame);
    EXPECT_TRUE(serialHeaderAccepted(frame, 5));
    EXPECT_EQ(3, serialPayloadLength(frame));
    EXPECT_FALSE(serialHeaderAccepted(frame, 6)) << "another address";
    frame[1] = 4;
    EXPECT_FALSE(serialHeaderAccepted(frame, 5)) << "addresses differ";
    // The frame is built afresh to undo the changed address, so that the marker is the only thing
    // wrong in the next check.
    buildSerialFrame(5, payload, 3, frame);
    frame[3] = 0x7D;
    EXPECT_FALSE(serialHeaderAccepted(frame, 5)) << "markers";
    frame[3] = 0x7E;
    frame[6] ^= 0xFF;
    EXPECT_TRUE(serialHeaderAccepted(frame, 5)) << "checksums are not examined";
}

TEST(DiskUnits, SizeByFrameAndTheAnswerRule) {
    // A unit holds the 8-byte header, the payload and one end byte, rounded up to 512. A payload
    // of 503 fills 512 exactly, 504 needs 1,024, and 1,528 would need 1,537, past the largest
    // unit, which gives 0.
    EXPECT_EQ(512u, diskUnitSize(8 + 503));
    EXPECT_EQ(1024u, diskUnitSize(8 + 504));
    EXPECT_EQ(1536u, diskUnitSize(8 + 1527));
    EXPECT_EQ(0u, diskUnitSize(8 + 1528));

    uint8_t unit[kDiskUnitMax] = {};
    const uint8_t payload[] = {0xD0, 0x07, 9, 9};
    buildSerialFrame(1, payload, sizeof payload, unit);
    // The end byte comes right after the payload: 8 header bytes plus 4 payload bytes puts it at
    // index 12.
    unit[12] = 0xFF;
    EXPECT_EQ(4, diskAnswerLength(unit));
    unit[12] = 0;
    EXPECT_EQ(-1, diskAnswerLength(unit)) << "no end byte";
    unit[12] = 0xFF;
    unit[8] = unit[9] = 0;
    EXPECT_EQ(-1, diskAnswerLength(unit)) << "first word 0";
    // The first word is made non-zero again, so that the next refusal can only come from the
    // length.
    unit[8] = 0xD0;
    unit[4] = static_cast<uint8_t>(1528 & 0xFF);
    unit[5] = static_cast<uint8_t>(1528 >> 8);
    EXPECT_EQ(-1, diskAnswerLength(unit)) << "length 1,528 counts as 0";
    unit[4] = 0xF7; // 1527: the end byte is the last of the unit
    unit[5] = 0x05;
    unit[8 + 1527] = 0xFF;
    EXPECT_EQ(1527, diskAnswerLength(unit));
}

TEST(RemovableDisks, StickChosenRootDiskNot) {
    TempDir t;
    const std::string sys = t / "sys";
    auto mk = [](const std::string& p) { std::filesystem::create_directories(p); };
    auto put = [](const std::string& p, const std::string& v) { std::ofstream(p) << v << "\n"; };
    // A partition's folder sits inside its disk's folder and has no "removable" file here, so the
    // scan has to look at the parent. The disk sdc is mounted without a partition and has the file
    // itself.
    mk(sys + "/devices/block/sda/sda1");
    mk(sys + "/devices/block/sdb/sdb1");
    mk(sys + "/devices/block/sdc");
    mk(sys + "/dev/block");
    put(sys + "/devices/block/sda/removable", "0");
    put(sys + "/devices/block/sdb/removable", "1");
    put(sys + "/devices/block/sdc/removable", "1");
    ::symlink("../../devices/block/sda/sda1", (sys + "/dev/block/8:1").c_str());
    ::symlink("../../devices/block/sdb/sdb1", (sys + "/dev/block/8:17").c_str());
    ::symlink("../../devices/block/sdc", (sys + "/dev/block/8:32").c_str());
    const std::string mountinfo = t / "mountinfo";
    // Mountinfo writes a space in a path as the octal \040, which must be decoded. Device 0:25 has
    // no entry under dev/block, and the last line cannot be parsed; both are passed over without
    // ending the scan.
    std::ofstream(mountinfo)
        << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
           "30 22 0:25 / /proc rw - proc proc rw\n"
           "41 22 8:17 / /media/user/STICK\\040ONE rw,nosuid shared:9 - vfat /dev/sdb1 rw\n"
           "42 22 8:32 / /media/user/A rw - vfat /dev/sdc rw\n"
           "garbage line\n";
    EXPECT_EQ((std::vector<std::string>{"/media/user/A", "/media/user/STICK ONE"}),
              removableMounts(mountinfo, sys));

    EXPECT_FALSE(parseMountInfoLine("1 2 x:y / /m rw - t s r"));
    EXPECT_FALSE(parseMountInfoLine("1 2 8:1 /"));
    // A major number above 255 must survive, and the octal \134 stands for a backslash.
    const auto e = parseMountInfoLine("41 22 259:3 / /mnt/a\\134b rw - ext4 /dev/x rw");
    ASSERT_TRUE(e);
    EXPECT_EQ(259u, e->major);
    EXPECT_EQ(3u, e->minor);
    EXPECT_EQ("/mnt/a\\b", e->mountPoint);
}

TEST(RemovableDisks, FirstRootHoldingTheFileAndNoLinks) {
    TempDir t;
    for (const char* d : {"D", "E", "F"})
        ::mkdir((t / d).c_str(), 0755);
    std::ofstream(t / "E/dummy") << "";
    std::ofstream(t / "F/dummy") << "";
    // The order of the list decides: D has no such file, so E wins over F, which has one too. An
    // empty file is enough.
    EXPECT_EQ(t / "E/dummy", findDummyFile({t / "D", t / "E", t / "F"}));
    EXPECT_EQ("", findDummyFile({t / "D"}));
    ::symlink((t / "E/dummy").c_str(), (t / "D/dummy").c_str());
    EXPECT_EQ(t / "E/dummy", findDummyFile({t / "D", t / "E"})) << "a link named dummy is passed over";

    ::setenv("CABLANE_ROOTS", (t / "F" + ":" + t / "E").c_str(), 1);
    // The roots keep the order of the variable, F before E, and are not sorted.
    EXPECT_EQ((std::vector<std::string>{t / "F", t / "E"}), candidateRoots());
    ::unsetenv("CABLANE_ROOTS");
}

TEST(DeviceReset, HardwareIdAndExactMatch) {
    // The prefix may be in lower case, and the digits are read as hexadecimal.
    const auto id = serwarden::parseHardwareId("vid_0403&PID_6001");
    ASSERT_TRUE(id);
    EXPECT_EQ(0x0403, id->vendor);
    EXPECT_EQ(0x6001, id->product);
    // These fail in turn for being empty, lacking the product, having a fifth digit, having a
    // letter that is not hexadecimal, and having text in front.
    for (const char* bad : {"", "VID_0403", "VID_0403&PID_60011", "VID_04G3&PID_6001", "USB\\VID_0403&PID_6001"})
        EXPECT_FALSE(serwarden::parseHardwareId(bad)) << bad;

    TempDir t;
    auto device = [&](const std::string& name, const char* vendor, const char* product) {
        const std::string d = t / ("sys/bus/usb/devices/" + name);
        std::filesystem::create_directories(d);
        std::ofstream(d + "/idVendor") << vendor << "\n";
        std::ofstream(d + "/idProduct") << product << "\n";
    };
    device("1-1", "0403", "60010"); // a longer id does not match
    device("1-2", "0403", "6001");
    // The right vendor with another product must not match either, so both files have to be
    // compared.
    device("1-3", "0403", "6015");
    EXPECT_EQ(t / "sys/bus/usb/devices/1-2", serwarden::findUsbDevice(t / "sys", *id).value_or(""));
    EXPECT_FALSE(serwarden::findUsbDevice(t / "sys", {0x1234, 0x5678}));
}

} // namespace
