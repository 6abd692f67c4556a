// The byte buffer, the string table, the reply-field finder and Base64:
// pure units, no terminal.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "Memory.h"
#include "ReplyText.h"
#include "StringTable.h"

using namespace tarkoem;

namespace {

// Makes allocations fail from the nth on while it lives.
struct FailingAllocations {
    // The argument counts the allocations still allowed: 0 fails the very next one, 5 lets five
    // through and fails the sixth. The destructor passes -1 to lift the limit, so the checks and
    // frees after the scope run normally.
    explicit FailingAllocations(long successes) { failAllocationsAfter(successes); }
    ~FailingAllocations() { failAllocationsAfter(-1); }
};

// Copies the items out as strings in index order, so a test can compare a whole table with one
// EXPECT_EQ and see both the wrong item and its neighbours on failure.
std::vector<std::string> itemsOf(const StringTable* t) {
    std::vector<std::string> items;
    for (int i = 0; i < StringTableCount(t); ++i)
        items.emplace_back(StringTableItemAt(t, i));
    return items;
}

struct TableDeleter {
    // unique_ptr calls this only for a non-null pointer, so a creation that failed needs no extra
    // guard in the tests.
    void operator()(StringTable* t) const { StringTableFree(t); }
};
using Table = std::unique_ptr<StringTable, TableDeleter>;

struct BufferDeleter {
    // Also runs for buffers made with ByteBufferWrap, which is how the borrowed-memory test
    // exercises the free.
    void operator()(ByteBuffer* b) const { ByteBufferFree(b); }
};
using Buffer = std::unique_ptr<ByteBuffer, BufferDeleter>;

// ------------------------------------------------------------ byte buffer

TEST(ByteBuffer, AppendCopiesAtMostTheRoom) {
    Buffer b(ByteBufferCreate(8));
    ASSERT_TRUE(b);
    EXPECT_EQ(5u, ByteBufferAppend(b.get(), "hello", 5));
    // Only 8 - 5 = 3 bytes of room are left, so "wor" goes in and "ld" is dropped. The result is
    // the number of bytes copied, not the number asked for.
    EXPECT_EQ(3u, ByteBufferAppend(b.get(), "world", 5));
    EXPECT_EQ(0u, ByteBufferRoom(b.get()));
    EXPECT_EQ(0u, ByteBufferAppend(b.get(), "x", 1));
    EXPECT_EQ(0, std::memcmp(b->start, "hellowor", 8));
    EXPECT_EQ(b->start + b->capacity, b->end);
}

TEST(ByteBuffer, AppendGrowGrowsByTheShortfallOrTenKilobytes) {
    Buffer b(ByteBufferCreate(16));
    ASSERT_TRUE(b);
    const std::vector<uint8_t> data(30000, 0xAB);
    ASSERT_EQ(10u, ByteBufferAppendGrow(b.get(), data.data(), 10));
    EXPECT_EQ(16u, b->capacity) << "fits: no growth";
    // 10 bytes are used and 100 more need 110, which is 94 over the capacity of 16. The step of
    // 10240 is larger than that, so the capacity becomes 10256.
    ASSERT_EQ(100u, ByteBufferAppendGrow(b.get(), data.data(), 100));
    EXPECT_EQ(16u + 10240u, b->capacity) << "short by 94: grows by 10240";
    // The room is 10256 - 110 = 10146, so 30000 bytes are short by 19854. That exceeds both the
    // step and half the capacity, so the buffer grows to exactly 30110 and ends up full.
    ASSERT_EQ(30000u, ByteBufferAppendGrow(b.get(), data.data(), 30000));
    EXPECT_EQ(110u + 30000u, b->capacity) << "short by more than 10240: grows by the shortfall";
    EXPECT_EQ(30110u, ByteBufferLength(b.get()));
    EXPECT_EQ(0u, ByteBufferRoom(b.get()));
    EXPECT_EQ(0xAB, b->start[30109]);
}

// Many small appends must not copy the content again every 10 KiB: a
// 64 MiB table read in 4 KiB pieces grows a few dozen times, not 6,500.
TEST(ByteBuffer, ManySmallAppendsGrowGeometrically) {
    Buffer b(ByteBufferCreate(1024));
    ASSERT_TRUE(b);
    const std::vector<uint8_t> piece(4096, 0x5A);
    int growths = 0;
    // Growth is not reported by the append itself, so it is recognised by the capacity differing
    // from the last one seen.
    std::size_t capacity = b->capacity;
    for (std::size_t total = 0; total < (64u << 20); total += piece.size()) {
        ASSERT_EQ(piece.size(), ByteBufferAppendGrow(b.get(), piece.data(), piece.size()));
        if (b->capacity != capacity) {
            ++growths;
            // Growing by at least half of the old capacity is what keeps the total copying
            // proportional to the content; a fixed step would pass the length check below but fail
            // here once the buffer is large.
            EXPECT_GE(b->capacity - capacity, capacity / 2);
            capacity = b->capacity;
        }
    }
    EXPECT_EQ(64u << 20, ByteBufferLength(b.get()));
    // From 1024 bytes to 64 MiB is a factor of 65536. Multiplying by 1.5 each time reaches it in
    // 28 growths, so 40 leaves some slack while still ruling out a fixed step.
    EXPECT_LE(growths, 40);
    EXPECT_EQ(0x5A, b->start[(64u << 20) - 1]);
}

TEST(ByteBuffer, GrowKeepsContentAndPosition) {
    Buffer b(ByteBufferCreate(4));
    ASSERT_TRUE(b);
    ByteBufferAppend(b.get(), "abcd", 4);
    // The argument is the new total capacity, not an increment: 64 with 4 bytes used leaves 60
    // free.
    ASSERT_EQ(1, ByteBufferGrow(b.get(), 64));
    EXPECT_EQ(64u, b->capacity);
    EXPECT_EQ(4u, ByteBufferLength(b.get()));
    EXPECT_EQ(60u, ByteBufferRoom(b.get()));
    EXPECT_EQ(0, std::memcmp(b->start, "abcd", 4));
    // Shrinking to 3 would cut off one of the 4 bytes in use, so the call returns 0 and the
    // capacity stays as it was.
    EXPECT_EQ(0, ByteBufferGrow(b.get(), 3)) << "below the bytes used";
    EXPECT_EQ(64u, b->capacity);
}

TEST(ByteBuffer, BorrowedMemoryIsNeverGrownNorFreed) {
    uint8_t memory[8] = {};
    // The array is declared before the wrapper and so outlives it, which is needed because the
    // buffer works directly in the caller's memory.
    Buffer b(ByteBufferWrap(memory, sizeof memory));
    ASSERT_TRUE(b);
    EXPECT_EQ(6u, ByteBufferAppendGrow(b.get(), "abcdef", 6)) << "fits the room";
    // Two bytes are free and five are asked for. Unlike ByteBufferAppend, which would copy the two
    // that fit, AppendGrow takes all of the data or none of it.
    EXPECT_EQ(0u, ByteBufferAppendGrow(b.get(), "ghijk", 5)) << "would have to grow";
    EXPECT_EQ(6u, ByteBufferLength(b.get())) << "nothing copied";
    EXPECT_EQ(0, ByteBufferGrow(b.get(), 100));
    EXPECT_EQ(memory, b->start);
    EXPECT_EQ(0, std::memcmp(memory, "abcdef", 6));
    // The wrapper's free leaves the caller's memory alone (ASan would see it).
}

TEST(ByteBuffer, FailedAllocationsLeakNothingAndChangeNothing) {
    // Creation needs more than one allocation. With 0 the first fails; with 1 the second fails,
    // and the first must then be released before null is returned.
    for (long n : {0, 1}) {
        FailingAllocations fail(n);
        EXPECT_EQ(nullptr, ByteBufferCreate(100)) << n;
    }
    Buffer b(ByteBufferCreate(4));
    ASSERT_TRUE(b);
    ByteBufferAppend(b.get(), "abcd", 4);
    {
        // The inner scope ends the failures before the state is checked. The buffer is full at
        // this point, so the append cannot succeed without allocating.
        FailingAllocations fail(0);
        EXPECT_EQ(0u, ByteBufferAppendGrow(b.get(), "efgh", 4));
        EXPECT_EQ(0, ByteBufferGrow(b.get(), 1000));
    }
    EXPECT_EQ(4u, b->capacity);
    EXPECT_EQ(4u, ByteBufferLength(b.get()));
    EXPECT_EQ(0, std::memcmp(b->start, "abcd", 4));
    // Freeing null has to be harmless; a crash here would be the only sign that it is not.
    ByteBufferFree(nullptr);
}

// ----------------------------------------------------------- string table

TEST(StringTable, SplitKeepsTheLastPieceEvenWhenEmpty) {
    Table t(StringTableCreate(nullptr));
    ASSERT_TRUE(t);
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> items;
    } cases[] = {
        {"a,b,", ",", {"a", "b", ""}},
        {"", ",", {""}},
        {"a::b:c::", "::", {"a", "b:c", ""}},
        {"abc", "", {"abc"}},
        {",,", ",", {"", "", ""}},
    };
    // One table serves all the cases, so each split must also replace the items of the previous
    // one. In general n separators give n + 1 items: ",," has two and gives three empty ones.
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.items.size()), StringTableSplit(t.get(), c.text, c.separator)) << c.text;
        EXPECT_EQ(c.items, itemsOf(t.get())) << c.text;
    }
}

// Two different break characters in a row count as one break, the same character twice as two. In
// "x\n\r\ny" the pair \n\r ends x, and the remaining \n ends an empty line.
TEST(StringTable, SplitLinesEndsLinesAtEveryLineBreakAndPair) {
    Table t(StringTableCreate(nullptr));
    ASSERT_TRUE(t);
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"x\r\ny\n\rz", {"x", "y", "z"}},
        {"x\n\ny", {"x", "", "y"}},
        {"x\r\ry", {"x", "", "y"}},
        {"x\n\r\ny", {"x", "", "y"}},
        {"a\r", {"a", ""}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.items.size()), StringTableSplitLines(t.get(), c.text));
        EXPECT_EQ(c.items, itemsOf(t.get()));
    }
}

TEST(StringTable, FindKeyMatchesTheBeginningOfItemsInTheKeysBucket) {
    Table t(StringTableCreate(nullptr));
    ASSERT_TRUE(t);
    // With no separator given at creation, keys end at "=". The lines get the indexes 0 to 5 in
    // text order, and those are what the lookups return.
    StringTableSplitLines(t.get(), "PIN=1\nPin=2\nAB=1\nB=2\nPin=3\nnoseparator");
    EXPECT_EQ(1, StringTableFindKey(t.get(), "Pin")) << "case matters; the first added wins";
    EXPECT_EQ(0, StringTableFindKey(t.get(), "PIN"));
    EXPECT_EQ(3, StringTableFindKey(t.get(), "B")) << "AB=1 does not begin with B";
    EXPECT_EQ(-1, StringTableFindKey(t.get(), "noseparator")) << "items without separator have no key";
    EXPECT_EQ(-1, StringTableFindKey(t.get(), "Missing"));
    EXPECT_EQ(-1, StringTableFindKey(t.get(), nullptr));
}

TEST(StringTable, KeyAtAndValueAtUseTheFirstSeparator) {
    Table t(StringTableCreate(nullptr));
    ASSERT_TRUE(t);
    // The "|" only cuts the text into items; the key separator belongs to the table and stays "=".
    StringTableSplit(t.get(), "Name=A=B|=empty|whole", "|");
    char key[16];
    EXPECT_EQ(4, StringTableKeyAt(t.get(), 0, key, sizeof key));
    EXPECT_STREQ("Name", key);
    EXPECT_STREQ("A=B", StringTableValueAt(t.get(), 0));
    EXPECT_EQ(0, StringTableKeyAt(t.get(), 1, key, sizeof key)) << "empty key";
    EXPECT_STREQ("", key);
    EXPECT_STREQ("empty", StringTableValueAt(t.get(), 1));
    // An empty key and a missing separator both return 0. The caller tells them apart by the
    // value, which is an empty-key item's text in the first case and null in the second.
    EXPECT_EQ(0, StringTableKeyAt(t.get(), 2, key, sizeof key)) << "no separator";
    EXPECT_STREQ("whole", key);
    EXPECT_EQ(nullptr, StringTableValueAt(t.get(), 2));
    EXPECT_EQ(-1, StringTableKeyAt(t.get(), 3, key, sizeof key));
    EXPECT_EQ(-1, StringTableKeyAt(t.get(), -1, key, sizeof key));
    EXPECT_EQ(nullptr, StringTableValueAt(t.get(), 3));

    // The filler makes untouched bytes visible: after the call with room for 4, the fifth byte
    // must still be x.
    std::memset(key, 'x', sizeof key);
    EXPECT_EQ(-2, StringTableKeyAt(t.get(), 0, key, 4)) << "four characters fill the room";
    EXPECT_EQ(0, std::memcmp(key, "Namex", 5)) << "copied up to the room, not ended, nothing past it";
    // Four characters and the terminating null fit exactly in five bytes.
    EXPECT_EQ(4, StringTableKeyAt(t.get(), 0, key, 5));
    EXPECT_STREQ("Name", key);
}

TEST(StringTable, MultiCharacterSeparators) {
    Table t(StringTableCreate("::"));
    ASSERT_TRUE(t);
    // Only a full "::" ends a key, so the single colon in "a:b" stays part of it. In "key::::2"
    // the first pair ends the key and the second pair is left in the value.
    StringTableSplitLines(t.get(), "a:b::1\nkey::::2\nx:::y");
    char key[16];
    EXPECT_EQ(3, StringTableKeyAt(t.get(), 0, key, sizeof key));
    EXPECT_STREQ("a:b", key);
    EXPECT_STREQ("1", StringTableValueAt(t.get(), 0));
    EXPECT_STREQ("::2", StringTableValueAt(t.get(), 1));
    EXPECT_EQ(0, StringTableFindKey(t.get(), "a:b"));
    EXPECT_EQ(1, StringTableFindKey(t.get(), "key"));
    EXPECT_EQ(2, StringTableFindKey(t.get(), "x")) << "key x: the separator starts at the first colon pair";
    EXPECT_STREQ(":y", StringTableValueAt(t.get(), 2));

    // A separator whose first character repeats before it: the key still ends
    // at the first occurrence, where KeyAt and ValueAt end it.
    Table ab(StringTableCreate("ab"));
    ASSERT_TRUE(ab);
    // The a at index 1 is followed by another a, so the match fails there and succeeds at index 2.
    // A search that skipped past the failed attempt would miss it, and the lookup would then file
    // the item under a different key than KeyAt reports.
    StringTableAdd(ab.get(), "xaab1");
    EXPECT_EQ(2, StringTableKeyAt(ab.get(), 0, key, sizeof key));
    EXPECT_STREQ("xa", key);
    EXPECT_EQ(0, StringTableFindKey(ab.get(), "xa"));

    // Sixteen characters is the longest separator accepted, and this pair of strings tests both
    // sides of that limit.
    EXPECT_EQ(nullptr, StringTableCreate("seventeen-chars!!")) << "longer than 16";
    Table sixteen(StringTableCreate("sixteen-chars!!!"));
    EXPECT_TRUE(sixteen);
}

TEST(StringTable, HundredThousandItemsAreFoundWhileThePoolMoves) {
    Table t(StringTableCreate(nullptr));
    ASSERT_TRUE(t);
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const std::string item = "key" + std::to_string(i) + "=value" + std::to_string(i * 7);
        // Add returns the new number of items, so the item just added has the index one below the
        // result.
        ASSERT_EQ(i + 1, StringTableAdd(t.get(), item.c_str()));
    }
    EXPECT_GT(t->poolSize, kStringTablePoolStep * 100) << "the pool grew (and moved) many times";
    // The lookups start only after all the adds, so the early items are read from a pool that has
    // moved since they were stored.
    for (int i = 0; i < n; ++i) {
        // key1 is added before key10..., which also begin with it.
        const std::string key = "key" + std::to_string(i);
        ASSERT_EQ(i, StringTableFindKey(t.get(), key.c_str())) << key;
    }
    EXPECT_EQ(-1, StringTableFindKey(t.get(), "key1=")) << "the key's own bucket, not the item's";
    // 77777 * 7 is 544439, so the expected text is "value544439".
    EXPECT_STREQ(("value" + std::to_string(77777 * 7)).c_str(), StringTableValueAt(t.get(), 77777));

    // Clearing must empty the key lookup as well as the list. A stale entry would still report
    // key5 at its old index 5 instead of -1 now and 0 after it is added again.
    StringTableClear(t.get());
    EXPECT_EQ(0, StringTableCount(t.get()));
    EXPECT_EQ(-1, StringTableFindKey(t.get(), "key5"));
    EXPECT_EQ(1, StringTableAdd(t.get(), "key5=again"));
    EXPECT_EQ(0, StringTableFindKey(t.get(), "key5"));
}

TEST(StringTable, AddWithNullTextAddsNothing) {
    Table t(StringTableCreate(nullptr));
    ASSERT_TRUE(t);
    StringTableAdd(t.get(), "a=1");
    // The result is the unchanged count, 1, and not the -1 that a failed allocation gives.
    EXPECT_EQ(1, StringTableAdd(t.get(), nullptr));
    EXPECT_EQ(1, StringTableCount(t.get()));
}

TEST(StringTable, FailedAllocationsLeaveNothingOrAUsableTable) {
    // Every allocation of the creation in turn (there are seven); the leak
    // check sees whatever a failure left behind.
    for (long n = 0; n <= 7; ++n) {
        // For n from 0 to 6 the allocation after the first n fails and the creation must return
        // null; with 7 all of them succeed.
        FailingAllocations fail(n);
        StringTable* t = StringTableCreate(",");
        EXPECT_EQ(n == 7, t != nullptr) << n;
        // In the failing rounds this passes null, which the free function has to accept.
        StringTableFree(t);
    }
    Table t(StringTableCreate(nullptr));
    ASSERT_TRUE(t);
    // Fill the slots exactly, then the next add must grow them.
    for (int i = 0; i < kStringTableSlotStep; ++i)
        ASSERT_EQ(i + 1, StringTableAdd(t.get(), ("k" + std::to_string(i) + "=v").c_str()));
    // Each value makes a different allocation of the same add fail. A growth that stops halfway
    // must leave the table in a state from which the next round can try again.
    for (long n : {0, 2, 4}) {
        FailingAllocations fail(n);
        EXPECT_EQ(-1, StringTableAdd(t.get(), "more=1")) << n;
    }
    EXPECT_EQ(kStringTableSlotStep, StringTableCount(t.get()));
    // A text longer than the pool's room.
    const std::string big(kStringTablePoolStep * 2, 'b');
    {
        FailingAllocations fail(5); // slot growth succeeds, the pool does not
        EXPECT_EQ(-1, StringTableAdd(t.get(), big.c_str()));
    }
    EXPECT_EQ(kStringTableSlotStep + 1, StringTableAdd(t.get(), "more=1")) << "still usable";
    // The failed adds used up no index, so the new item sits directly behind the filled slots.
    EXPECT_EQ(kStringTableSlotStep, StringTableFindKey(t.get(), "more"));
    EXPECT_EQ(7, StringTableFindKey(t.get(), "k7"));
    // The same text that failed above is accepted once allocation works, and it forces the pool to
    // grow.
    EXPECT_EQ(kStringTableSlotStep + 2, StringTableAdd(t.get(), big.c_str()));
    EXPECT_EQ(7, StringTableFindKey(t.get(), "k7")) << "found after the pool moved";
}

// ------------------------------------------------------------ reply fields

TEST(ReplyField, FoundAtTheStartOrAfterTheSeparator) {
    struct Case {
        const char* reply;
        int result;
        const char* value;
    } cases[] = {
        {"~DeviceStatus=3\nOther=1", 1, "3"},
        {"Other=1\n~DeviceStatus=12\nMore=2", 2, "12"},
        {"Other=1\n~DeviceStatus=", 0, ""},
        {"X~DeviceStatus=5\nY=1", -1, ""},
        {"Other=1", -1, ""},
        {"", -1, ""},
    };
    // The result is the length of the value: 0 means the field is there but empty, -1 that it is
    // missing. A name in the middle of a field, as in "X~DeviceStatus=5", does not count.
    for (const Case& c : cases) {
        // The old content shows that the output is cleared even when the field is not found.
        char out[16] = "junk";
        EXPECT_EQ(c.result, FindReplyField(c.reply, "~DeviceStatus", '\n', out, sizeof out)) << c.reply;
        EXPECT_STREQ(c.value, out) << c.reply;
    }
    char out[4] = "abc";
    EXPECT_EQ(-1, FindReplyField(nullptr, "A", '\n', out, sizeof out));
    EXPECT_STREQ("", out);
    // A capacity of 4 holds three characters and the terminating null. The result is the 3
    // characters copied, not the 6 in the reply.
    EXPECT_EQ(3, FindReplyField("A=123456", "A", '\n', out, sizeof out)) << "cut to the capacity";
    EXPECT_STREQ("123", out);
}

TEST(ReplyField, NumberOrTheFallback) {
    EXPECT_EQ(3, FindReplyNumber("~DeviceStatus=3\n", "~DeviceStatus", '\n', 0));
    EXPECT_EQ(-7, FindReplyNumber("A=1\n~DeviceStatus=-7", "~DeviceStatus", '\n', 0));
    // An empty value gives the fallback rather than 0, so the caller cannot mistake it for a
    // reported zero.
    EXPECT_EQ(42, FindReplyNumber("A=1\n~DeviceStatus=\n", "~DeviceStatus", '\n', 42)) << "empty value";
    EXPECT_EQ(42, FindReplyNumber("A=1", "~DeviceStatus", '\n', 42)) << "missing";
    EXPECT_EQ(42, FindReplyNumber(nullptr, "~DeviceStatus", '\n', 42));
    EXPECT_EQ(5, FindReplyNumber("A=1,B=5,C=2", "B", ',', 0));
}

// ------------------------------------------------------------------ Base64

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        // The size has to include the terminating null, because the text is read back below as a C
        // string.
        std::vector<char> out(Base64EncodedSize(plain.size()));
        // The returned length leaves the null out: "f" gives 4.
        EXPECT_EQ(static_cast<int>(encoded.size()), Base64Encode(plain.data(), plain.size(), out.data()));
        EXPECT_EQ(encoded, std::string(out.data()));
        // The extra byte keeps the vector non-empty for the empty text, since data() of an empty
        // vector may be null.
        std::vector<uint8_t> back(plain.size() + 1);
        ASSERT_EQ(static_cast<int>(plain.size()), Base64Decode(encoded.c_str(), back.data(), back.size()));
        EXPECT_EQ(plain, std::string(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(plain.size())));
    }
    // The first three bytes split into the six-bit values 0, 15, 63 and 59, which give "AP/7". The
    // remaining two bytes give "7xA" and one "=" of padding.
    const uint8_t all[] = {0x00, 0xFF, 0xFB, 0xEF, 0x10};
    char out[Base64EncodedSize(sizeof all)];
    Base64Encode(all, sizeof all, out);
    EXPECT_STREQ("AP/77xA=", out) << "the last two letters of the alphabet";
}

TEST(Base64, DecodeSkipsLineBreaksAndSpacesAndRejectsOthers) {
    uint8_t out[16];
    EXPECT_EQ(6, Base64Decode(" Zm9v\r\nYmFy \n", out, sizeof out));
    EXPECT_EQ(0, std::memcmp(out, "foobar", 6));
    // "Zm9v" is a full group and gives "foo"; "Yg" lacks its padding and is dropped without an
    // error.
    EXPECT_EQ(3, Base64Decode("Zm9vYg", out, sizeof out)) << "a trailing incomplete group gives nothing";
    // A tab is not among the skipped characters, so the whole text is refused.
    EXPECT_EQ(-1, Base64Decode("Zm9v\tYmFy", out, sizeof out));
    EXPECT_EQ(-1, Base64Decode("Zm9v-_==", out, sizeof out)) << "the URL alphabet is not this one";
    EXPECT_EQ(-1, Base64Decode(nullptr, out, sizeof out));

    uint8_t small[5] = {0, 0, 0, 0, 0x5A};
    // The text decodes to 6 bytes but the capacity passed is 4. The fifth element lies outside
    // that capacity and keeps its marker value if the limit is respected.
    EXPECT_EQ(-1, Base64Decode("Zm9vYmFy", small, 4)) << "does not fit";
    EXPECT_EQ(0x5A, small[4]) << "nothing written past the capacity";
}

} // namespace
