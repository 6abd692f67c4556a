// Block files: a block comes back as it went in, and every kind of damage
// to the file is refused without writing past the caller's block.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Plexa.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test works in a directory of its own, removed with everything in it afterwards, so it can
// count the files a call leaves behind.
struct PlexaFiles : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("plexa-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }

    static Bytes sample(std::size_t n) {
        Bytes b(n);
        // The fixed seed gives the same bytes in every run. Of each 97 bytes the first 60 follow i
        // % 13 and the other 37 are random: byte 100 has 100 % 97 = 3, so it is 100 % 13 = 9.
        std::mt19937 rng(7);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>(i % 97 < 60 ? i % 13 : rng()); // part compressible, part not
        return b;
    }
    static Bytes read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& p, const Bytes& b) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Expands into a block with guard bytes after `capacity`; the guard must stay.
    static int expand(const std::string& p, int capacity, Bytes& out) {
        // 64 guard bytes of 0xAB follow the room the call is told about. With a capacity of 49999
        // the vector has 50063 bytes, and those from 49999 on must keep their value.
        out.assign(static_cast<std::size_t>(capacity) + 64, 0xAB);
        int cap = capacity;
        const int n = ExpandItFromFile(p.c_str(), out.data(), &cap);
        for (std::size_t i = static_cast<std::size_t>(capacity); i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xAB) << "written past the capacity at " << i;
        return n;
    }
};

TEST_F(PlexaFiles, BlockComesBackWholeAndNoTemporaryStays) {
    // About 76,000 of the 200000 bytes are random, so the compressed stream alone is larger than
    // the 65536-byte chunk and both loops of the library need several rounds.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{200000}}) {
        Bytes block = sample(n);
        block.reserve(1); // a block of no bytes still has an address
        int length = static_cast<int>(n);
        ASSERT_NE(CompressItToFile(block.data(), path("b.plx").c_str(), &length), 0);
        Bytes out;
        ASSERT_EQ(expand(path("b.plx"), 300000, out), static_cast<int>(n));
        EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin()));
    }
    // All three rounds wrote to the same name, so one entry means that the target was replaced and
    // no ".part" file stayed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PlexaFiles, DamagedFilesAreRefused) {
    const Bytes block = sample(50000);
    int length = static_cast<int>(block.size());
    ASSERT_NE(CompressItToFile(block.data(), path("good.plx").c_str(), &length), 0);
    const Bytes good = read(path("good.plx"));
    Bytes out;

    struct Case {
        const char* what;
        Bytes file;
        int capacity;
    };
    std::vector<Case> cases;
    // Each damaged file is a copy of the good one with one change. The capacity of 60000 exceeds
    // the 50000 bytes of the block, so the capacity check does not hide the check being tested.
    Bytes magic = good;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic, 60000});
    Bytes version = good;
    // Byte 4 is the low byte of the version, which becomes 9.
    version[4] = 9;
    cases.push_back({"unknown version", version, 60000});
    cases.push_back({"longer than the capacity", good, 49999});
    cases.push_back({"truncated stream", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), 60000});
    // The header is accepted, but the first read of the stream finds nothing.
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 16), 60000});
    cases.push_back({"shorter than a header", Bytes(good.begin(), good.begin() + 10), 60000});
    Bytes stream = good;
    stream[good.size() / 2] ^= 0x5A;
    cases.push_back({"corrupt stream", stream, 60000});
    Bytes crc = good;
    // Bytes 12 to 15 hold the CRC. The stream still expands in full, so only the final comparison
    // can refuse the file.
    crc[12] ^= 1;
    cases.push_back({"CRC mismatch", crc, 60000});
    Bytes shorter = good;
    // The low byte of 50000 is 0x50, so taking one away needs no borrow from the next byte: the
    // header announces 49999.
    shorter[8] = static_cast<uint8_t>(shorter[8] - 1); // announces one byte less than the stream holds
    cases.push_back({"stream longer than announced", shorter, 60000});
    Bytes trailing = good;
    trailing.push_back(0);
    cases.push_back({"bytes after the stream", trailing, 60000});

    for (const Case& c : cases) {
        write(path("bad.plx"), c.file);
        EXPECT_EQ(expand(path("bad.plx"), c.capacity, out), 0) << c.what;
    }
    int cap = 10;
    EXPECT_EQ(ExpandItFromFile(path("missing.plx").c_str(), out.data(), &cap), 0);
}

TEST_F(PlexaFiles, FailedWriteLeavesTheOldFile) {
    const Bytes block = sample(1000);
    int length = 1000;
    ASSERT_NE(CompressItToFile(block.data(), path("keep.plx").c_str(), &length), 0);
    const Bytes before = read(path("keep.plx"));
    // A negative length is refused before a file is opened; in the next call the missing folder
    // keeps the temporary from being opened.
    int bad = -1;
    EXPECT_EQ(CompressItToFile(block.data(), path("keep.plx").c_str(), &bad), 0);
    EXPECT_EQ(CompressItToFile(block.data(), path("nofolder/x.plx").c_str(), &length), 0);
    EXPECT_EQ(read(path("keep.plx")), before);
}

} // namespace
