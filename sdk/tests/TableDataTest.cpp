// The table-data interface: row blocks and read requests as the terminal
// reads them, read replies back to text, the batch tables, and the exports
// against a simulated terminal that keeps rows by table and field numbers.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "RecordBytes.h"
#include "SdkFixture.h"
#include "TableData.h"

namespace {

using namespace sdk_test;
using tarkoem::ByteBuffer;

// Takes table rows in both directions: tab-separated text becomes row blocks and read requests,
// and reply bytes become comma-separated text. The TableBlocks tests call the builders and
// decoders directly on bytes written by hand; the TableDataExports tests go through a connection,
// where the schema once read and an earlier cancel carry over between calls. Names are looked up
// in the schema here: user=1 gives a table number, PIN=i1 a field's type letter and number. Its
// lines end in CR LF, in LF and in nothing, so the lookup has to cope with all three.
const char* kSchema =
    "user=1,PIN=i1,CardNo=i2,Name=s3,Password=S4,Photo=b5,Face=B6,Stamp=L7\r\n"
    "userauthorize=2,Pin=i1,Door=s2,Zone=i3\n"
    "empty=0,X=i1";

// Owns a buffer of 65,536 bytes and frees it with the library's own function. bytes() copies what
// has been written so far, from start up to the write position.
struct Block {
    std::unique_ptr<ByteBuffer, void (*)(ByteBuffer*)> b{tarkoem::ByteBufferCreate(1 << 16), &tarkoem::ByteBufferFree};
    Bytes bytes() const { return Bytes(b->start, b->position); }
};

// A failed lookup is reported with the table's name but does not stop the test. Names match
// without regard to case, as "USER" shows below.
tarkoem::SchemaTable table(const char* name) {
    tarkoem::SchemaTable t;
    EXPECT_EQ(tarkoem::FindSchemaTable(kSchema, name, t), 1) << name;
    return t;
}

TEST(TableBlocks, RowTextBecomesTheTerminalsRowBlock) {
    Block block;
    // The first row fixes the fields for the block, and "pin" in the second still matches PIN. 300
    // is 0x012C and goes out as length 2, then 0x2C, 1, low byte first.
    ASSERT_EQ(tarkoem::BuildRowBlock(table("USER"), "PIN=1\tCardNo=0\tName=Ann\tStamp=5\r\n"
                                                    "pin=2\tCardNo=300\tName=Bob\tStamp=6\n",
                                     block.b.get()),
              0);
    // Table, field count, numbers (L included), then the values; 0 is one byte, L writes nothing.
    EXPECT_EQ(block.bytes(), (Bytes{1, 4, 1, 2, 3, 7, 1, 1, 0, 3, 'A', 'n', 'n', 1, 2, 2, 0x2C, 1, 3, 'B', 'o', 'b'}));

    Block binary;
    // S and B values have a two-byte length (2, 0 before "pw") while b has one byte. Both b and B
    // are decoded from Base64: AQID becomes 1, 2, 3 and /w== becomes 0xFF.
    ASSERT_EQ(tarkoem::BuildRowBlock(table("user"), "Password=pw\tPhoto=AQID\tFace=/w==", binary.b.get()), 0);
    EXPECT_EQ(binary.bytes(), (Bytes{1, 3, 4, 5, 6, 2, 0, 'p', 'w', 3, 1, 2, 3, 1, 0, 0xFF}));

    struct Case {
        const char* what;
        const char* rows;
        int result;
    };
    const std::string longText(300, 'x');
    // Kept in a variable because the case below holds only a pointer into it, which has to stay
    // valid through the loop.
    const std::string tooLong = "Name=" + longText;
    // Later rows must repeat the first row's items: a different number of them and a different
    // name give different codes. 4294967296 is 2 to the 32nd, one more than the largest number
    // that fits.
    const std::vector<Case> cases = {
        {"second line with one item more", "PIN=1\tName=a\r\nPIN=2\tName=b\tCardNo=3", tarkoem::kTableItemCount},
        {"second item named otherwise", "PIN=1\tName=a\r\nPIN=2\tCardNo=b", tarkoem::kTableItemName},
        {"field not in the table", "PIN=1\tDoor=2", tarkoem::kTableUnknownField},
        {"s value of 300 bytes", tooLong.c_str(), tarkoem::kTableValueTooLarge},
        {"number above 32 bits", "PIN=4294967296", tarkoem::kTableValueTooLarge},
        {"b value that is not Base64", "Photo=@@@@", tarkoem::kTableValueTooLarge},
        {"no rows", "\r\n", tarkoem::kTableItemCount},
    };
    for (const Case& c : cases) {
        Block b;
        EXPECT_EQ(tarkoem::BuildRowBlock(table("user"), c.rows, b.b.get()), c.result) << c.what;
    }
    tarkoem::SchemaTable none;
    EXPECT_EQ(tarkoem::FindSchemaTable(kSchema, "empty", none), tarkoem::kTableNoSchema) << "table number 0";
    EXPECT_EQ(tarkoem::FindSchemaTable(kSchema, "photos", none), tarkoem::kTableNoSchema);
}

TEST(TableBlocks, ReadRequestsCarryFieldsOptionAndConditions) {
    Block all;
    // After the table number, the field count and the seven field numbers come one 0 for no option
    // and one 0 for no conditions.
    ASSERT_EQ(tarkoem::BuildReadRequest(table("user"), "*", "", nullptr, all.b.get()), 0);
    EXPECT_EQ(all.bytes(), (Bytes{1, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0}));

    Block named;
    // Fields keep the order asked for, so Name (3) precedes PIN (1). After the option come the
    // count 4 and the condition fields 1, 3, 5, 6, then their values; Photo is listed although it
    // has no value bytes. Face goes as its four characters of Base64 text, not decoded as in a row
    // block.
    ASSERT_EQ(tarkoem::BuildReadRequest(table("user"), "Name\tNoSuch\tPIN", "PIN=0\tName=Al\tPhoto=AQID\tFace=/w==",
                                        "newrecord", named.b.get()),
              0);
    // Unknown names dropped; "NewRecord" is 1 1; condition i 0 is 1 0, b writes nothing, B its text.
    EXPECT_EQ(named.bytes(), (Bytes{1, 2, 3, 1, 1, 1, 4, 1, 3, 5, 6, 1, 0, 2, 'A', 'l', 4, 0, '/', 'w', '=', '='}));

    Block b;
    EXPECT_EQ(tarkoem::BuildReadRequest(table("user"), "*", "Door=1", nullptr, b.b.get()), tarkoem::kTableUnknownField);
    EXPECT_EQ(tarkoem::BuildReadRequest(table("user"), "*", "", "Old", b.b.get()), tarkoem::kTableBadOption);
}

TEST(TableBlocks, ReadRepliesBecomeText) {
    std::string text;
    // 3 fields, one and a half rows: the second line is cut where the data end.
    const Bytes half = {2, 3, 1, 2, 3, 1, 5, 2, 'h', 'i', 1, 9, 2, 0x10, 0x27, 1, 'x'};
    EXPECT_EQ(tarkoem::DecodeTableRow(kSchema, half.data(), half.size(), text), 2);
    EXPECT_EQ(text, "Pin,Door,Zone\r\n5,hi,9\r\n10000,x\r\n");

    // The L field does have a value in replies, unlike in row blocks: length 8 and then
    // 0x0807060504030201 low byte first, which prints as 578437695752307201.
    const Bytes binary = {1, 3, 5, 6, 7, 3, 1, 2, 3, 1, 0, 0xFF, 8, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(tarkoem::DecodeTableRow(kSchema, binary.data(), binary.size(), text), 1);
    EXPECT_EQ(text, "Photo,Face,Stamp\r\nAQID,/w==,578437695752307201\r\n");

    struct Case {
        const char* what;
        Bytes reply;
        int result;
    };
    // Each reply is wrong in one place: "length past the data" promises 5 bytes and holds 2, and
    // "header cut" announces 3 fields and names one.
    const std::vector<Case> cases = {
        {"unknown table", {9, 1, 1, 0}, tarkoem::kTableReplyTable},
        {"no fields", {2, 0}, tarkoem::kTableReplyNoFields},
        {"unknown field", {2, 2, 1, 8, 0}, tarkoem::kTableReplyField},
        {"s longer than 127", {2, 1, 2, 200, 'a'}, tarkoem::kTableBadReply},
        {"length past the data", {2, 1, 2, 5, 'a', 'b'}, tarkoem::kTableBadReply},
        {"i of 5 bytes", {2, 1, 1, 5, 1, 2, 3, 4, 5}, tarkoem::kTableBadReply},
        {"header cut", {2, 3, 1}, tarkoem::kTableBadReply},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tarkoem::DecodeTableRow(kSchema, c.reply.data(), c.reply.size(), text), c.result) << c.what;
        // text still holds the rows decoded above when the loop starts, so this also shows that a
        // refusal clears it.
        EXPECT_TRUE(text.empty()) << c.what;
    }
}

TEST(TableBlocks, BatchLines) {
    std::vector<tarkoem::BatchLine> lines;
    ASSERT_TRUE(tarkoem::ParseBatchLines(tarkoem::BatchTable::UserTime,
                                         "a=1\tb=2\tc=3\td=70000\te=A=B\r\nx=9\tx=9\tx=9\tx=9\tx=ignored", lines));
    ASSERT_EQ(lines.size(), 1u) << "a last line without CR LF is ignored";
    // The number is kept to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(lines[0].numbers[3], 70000u % 65536);
    EXPECT_EQ(lines[0].id, "B") << "the ID follows the line's last '='";
    // The refused lines are an item without '=', an item without a value, a space where the tab
    // belongs, and a number with a letter after it.
    for (const char* bad : {"a=1\tb\r\n", "a=\tb=1\r\n", "a=1 b=2\r\n", "a=1x\tb=2\r\n"})
        EXPECT_FALSE(tarkoem::ParseBatchLines(tarkoem::BatchTable::ExtUser, bad, lines)) << bad;
}

// A terminal of the newer platform with the schema above.
struct TableTerminal : Connected {
    explicit TableTerminal(sim::Profile p = sim::Profile::tarkomm()) : Connected(std::move(p)) {
        // The base class has already connected by now, so the schema is put in place after the
        // connect and before its first use. withState hands back what the function returns; the 0
        // is not used.
        sim->withState([](sim::TerminalState& s) {
            sim::putSchema(s, kSchema);
            return 0;
        });
    }
};

TEST(TableDataExports, RowsWrittenReadCountedAndDeleted) {
    TableTerminal t;
    ASSERT_TRUE(t.h);
    // Three rows go in one call and the result is 1 for success, not a number of rows.
    ASSERT_EQ(Q_SetDeviceData(t.h, "user", "PIN=1\tCardNo=0\tName=Ann\r\nPIN=2\tCardNo=300\tName=Bob\r\n"
                                           "PIN=3\tCardNo=300\tName=Cy\r\n", nullptr),
              1);
    EXPECT_EQ(requests(*t.sim, 10000).size(), 1u);

    std::vector<char> buffer(4096);
    // Here the result is the number of rows. Fields that were never written come back as empty
    // text, except Stamp, which reads as 0.
    EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), 4096, "user", "*", "", nullptr), 3);
    EXPECT_STREQ(buffer.data(), "PIN,CardNo,Name,Password,Photo,Face,Stamp\r\n1,0,Ann,,,,0\r\n2,300,Bob,,,,0\r\n"
                                "3,300,Cy,,,,0\r\n");
    // The unknown name "Gone" is dropped and not refused, so the text has the Name column alone.
    EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), 4096, "user", "Name\tGone", "CardNo=300", "NewRecord"), 2);
    EXPECT_STREQ(buffer.data(), "Name\r\nBob\r\nCy\r\n");
    EXPECT_EQ(requests(*t.sim, 10000).size(), 1u) << "the schema is read once";

    EXPECT_EQ(Q_GetDeviceDataCount(t.h, "user", "CardNo=300", nullptr), 2);
    // Deleting PIN 2 removes Bob, one of the two rows with CardNo 300, so the same count gives 1
    // afterwards.
    EXPECT_EQ(Q_DeleteDeviceData(t.h, "user", "PIN=2", nullptr), 1);
    EXPECT_EQ(Q_GetDeviceDataCount(t.h, "user", "CardNo=300", nullptr), 1);

    EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), 4096, "user", "*", "Door=1", nullptr), tarkoem::kTableUnknownField);
    EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), 4096, "nosuch", "*", "", nullptr), tarkoem::kTableNoSchema);
    EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), 4096, "user", "*", "", "x"), tarkoem::kTableBadOption);
    // From here on only requests made after the mark are counted, so the earlier successful reads
    // do not matter.
    const std::size_t mark = t.sim->mark();
    // The request for all fields takes 11 bytes (table, count, seven fields, option, conditions),
    // more than the 8 given, so it is refused before anything is sent.
    EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), 8, "user", "*", "", nullptr), tarkoem::kTableNoMemory)
        << "a request longer than the buffer";
    // The 11-byte request fits in 60, so it goes out. The text does not: the heading takes 43
    // characters, Ann's row 14 and Cy's 15, together 72.
    EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), 60, "user", "*", "", nullptr), tarkoem::kTableNoMemory)
        << "a text longer than the buffer";
    EXPECT_STREQ(buffer.data(), "");
    EXPECT_EQ(requests(*t.sim, 10002, mark).size(), 1u) << "only the read whose request fitted was sent";
    EXPECT_EQ(Q_SetDeviceData(t.h, "user", ("Name=" + std::string(300, 'x')).c_str(), nullptr),
              tarkoem::kTableValueTooLarge);
    // The value is refused while the row block is built, so no write request reaches the terminal.
    EXPECT_EQ(requests(*t.sim, 10001, mark).size(), 0u);

    // When the terminal answers the count with another code, the result is -2, which cannot be
    // mistaken for a count; a null handle below gives -1.
    t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 10033, 2001});
    EXPECT_EQ(Q_GetDeviceDataCount(t.h, "user", "PIN=1", nullptr), -2);
    EXPECT_EQ(Q_SetDeviceData(nullptr, "user", "PIN=1", nullptr), -1);
}

TEST(TableDataExports, SchemaThatCannotBeReadAndACancelMadeBefore) {
    Connected t(sim::Profile::tarkomm()); // no schema: 10000 answers 2001
    ASSERT_TRUE(t.h);
    EXPECT_EQ(Q_ReadTableStruct(t.h), tarkoem::kTableNoSchema);
    EXPECT_EQ(Q_SetDeviceData(t.h, "user", "PIN=1", nullptr), tarkoem::kTableNoSchema);
    t.sim->withState([](sim::TerminalState& s) {
            sim::putSchema(s, kSchema);
            return 0;
        });
    // The earlier failure is not remembered: once the terminal has a schema, the same connection
    // reads it.
    EXPECT_EQ(Q_ReadTableStruct(t.h), 1);

    // A cancel stays in force until a call clears it. The schema read ends because of it and does
    // not clear it; the batch upload below does.
    Q_CancelByUser(t.h);
    EXPECT_EQ(Q_ReadTableStruct(t.h), tarkoem::kTableNoSchema) << "the cancel made before ends the read";
    t.sim->setOption("IsBatchCommSDK", "0");
    int count = -1;
    // The result is 0 with the option at "0", but the cancel is cleared all the same, as the
    // successful schema read after it shows.
    EXPECT_EQ(Q_SetDeviceTableData(t.h, "extuser", "a=1\tb=2\r\n", nullptr, &count), 0) << "it clears the cancel";
    EXPECT_EQ(Q_ReadTableStruct(t.h), 1);
}

TEST(TableDataExports, BatchTablesByInternalNumberAndByIdText) {
    TableTerminal t(sim::Profile::textId());
    ASSERT_TRUE(t.h);
    putUsers(*t.sim, sim::makeUsers(5));
    int count = -1;

    t.sim->setOption("IsBatchCommSDK", "1");
    // With the option at 1 a record is one byte for a and two bytes for the user's internal
    // number, low byte first. a=300 keeps only its low byte, 300 - 256 = 44, hence {44, 3, 0}.
    ASSERT_EQ(Q_SetDeviceTableData(t.h, "extuser", "a=7\tb=2\r\na=8\tb=99\r\na=300\tb=3\r\n", nullptr, &count), 1);
    EXPECT_EQ(count, 2) << "the unknown ID 99 is skipped";
    t.sim->withState([](sim::TerminalState& s) {
        EXPECT_EQ(s.tableData.batchRecords["extuser"], (std::vector<Bytes>{{7, 2, 0}, {44, 3, 0}}));
        EXPECT_EQ(s.tableData.batchConfirms, 1);
        return 0;
    });
    EXPECT_EQ(textOf(lastRequest(*t.sim, 3002)), "extuser");
    // The name "extuser" is short, yet the request is 100 bytes long.
    EXPECT_EQ(lastRequest(*t.sim, 3002).size(), 100u);

    t.sim->setOption("IsBatchCommSDK", "2");
    ASSERT_EQ(Q_SetDeviceTableData(t.h, "usertime", "a=1\tb=2\tc=3\td=70000\te=ABC\r\n", nullptr, &count), 1);
    // With the option at 2 the four numbers take two bytes each, low byte first, and the ID
    // follows as text. d=70000 becomes 4464, which is 0x1170 and so goes out as 0x70, 0x11.
    Bytes expected = {1, 0, 2, 0, 3, 0, 0x70, 0x11, 'A', 'B', 'C'};
    // The record is 32 bytes: 8 for the numbers and 24 for the ID, the rest zero. An ID of 24
    // characters would leave no zero after it, and it is refused below.
    expected.resize(32, 0);
    EXPECT_EQ(t.sim->withState([](sim::TerminalState& s) { return s.tableData.batchRecords["usertime"]; }),
              std::vector<Bytes>{expected});
    EXPECT_EQ(Q_SetDeviceTableData(t.h, "usertime", ("a=1\tb=2\tc=3\td=4\te=" + std::string(24, '9') + "\r\n").c_str(),
                                   nullptr, &count),
              -100)
        << "an ID of 24 characters";
    // A line with too few items and an unknown batch table give the same -100 as the ID that is
    // too long.
    EXPECT_EQ(Q_SetDeviceTableData(t.h, "extuser", "a=1\r\n", nullptr, &count), -100);
    EXPECT_EQ(Q_SetDeviceTableData(t.h, "users", "a=1\tb=2\r\n", nullptr, &count), -100);

    // The confirmation is asked twice, and a refused upload is no success.
    t.sim->withState([](sim::TerminalState& s) { return s.tableData.refuseBatchConfirm = 1; });
    ASSERT_EQ(Q_SetDeviceTableData(t.h, "extuser", "a=1\tb=ABC\r\n", nullptr, &count), 1);
    // The two uploads before brought one confirmation each, and the refused one here is asked
    // again: 1 + 1 + 2 = 4.
    EXPECT_EQ(t.sim->withState([](sim::TerminalState& s) { return s.tableData.batchConfirms; }), 4);
    t.sim->withState([](sim::TerminalState& s) { return s.bulk.refuseApply = true; });
    // Reset so that the 1 checked below must come from this call: the record count is reported
    // even though the upload fails.
    count = -1;
    EXPECT_EQ(Q_SetDeviceTableData(t.h, "extuser", "a=1\tb=ABC\r\n", nullptr, &count), -2);
    EXPECT_EQ(count, 1);

    t.sim->setOption("IsBatchCommSDK", "3");
    // Only requests from this call are counted, since the uploads above have already sent the same
    // commands.
    const std::size_t mark = t.sim->mark();
    EXPECT_EQ(Q_SetDeviceTableData(t.h, "extuser", "a=1\tb=2\r\n", nullptr, &count), 0);
    EXPECT_EQ(requests(*t.sim, 3002, mark).size(), 1u) << "the table name is sent all the same";
    EXPECT_EQ(requests(*t.sim, 110, mark).size(), 0u);
}

TEST(TableDataExports, NewerFirmwareByPlatform) {
    struct Case {
        sim::Profile profile;
        int flag;
    };
    for (const Case& c : {Case{sim::Profile::tarkomm(), 1}, Case{sim::Profile::tft(), 0}, Case{sim::Profile::plain(), 0}}) {
        Connected t(c.profile);
        ASSERT_TRUE(t.h);
        int flag = -1;
        EXPECT_EQ(Q_IsNewFirmwareMachine(t.h, &flag), 1);
        EXPECT_EQ(flag, c.flag) << c.profile.productCode;
    }
    // Starting from -1 shows that the call writes 0 to the flag even when it refuses the null
    // handle.
    int flag = -1;
    EXPECT_EQ(Q_IsNewFirmwareMachine(nullptr, &flag), -1);
    EXPECT_EQ(flag, 0);
}

// Every result of a row read, each from the case that gives it; whenever
// the result is not a row count the buffer holds an empty text.
TEST(TableDataExports, EveryResultOfARowRead) {
    struct Case {
        const char* name;
        // Runs after the connection is open and the two rows are stored, so a case can spoil
        // either the terminal or the connection.
        std::function<void(TableTerminal&)> arrange;
        int size;
        const char* table;
        const char* fields;
        const char* option;
        int result;
    };
    // Replies of command 10002 as the terminal would send them: table
    // number, field count, field numbers, then the rows.
    auto replying = [](Bytes reply) {
        return [reply](TableTerminal& t) { t.sim->serveData(10002, -1, reply); };
    };
    // The three sizes stop the read at different stages. 8 is less than the 11-byte request; 24
    // holds the request but not the reply; 60 holds the reply but not the text, whose heading
    // alone is 43 characters.
    const Case cases[] = {
        {"rows", [](TableTerminal&) {}, 4096, "user", "*", nullptr, 2},
        {"no reply: the link failed", [](TableTerminal& t) { Q_CancelByUser(t.h); }, 4096, "user", "*", nullptr, 0},
        {"another reply code",
         [](TableTerminal& t) { t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 10002, 2001}); }, 4096, "user", "*",
         nullptr, -2},
        {"no such table", [](TableTerminal&) {}, 4096, "nosuch", "*", nullptr, tarkoem::kTableNoSchema},
        {"schema not readable",
         [](TableTerminal& t) {
             // Storing the rows has already loaded the schema, so a row read would not ask for it
             // again. The explicit read meets the fault and leaves the connection without a
             // schema.
             t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 10000, 2001});
             EXPECT_EQ(Q_ReadTableStruct(t.h), tarkoem::kTableNoSchema);
         },
         4096, "user", "*", nullptr, tarkoem::kTableNoSchema},
        {"request longer than the buffer", [](TableTerminal&) {}, 8, "user", "*", nullptr, tarkoem::kTableNoMemory},
        {"reply longer than the buffer", [](TableTerminal&) {}, 24, "user", "*", nullptr, tarkoem::kTableNoMemory},
        {"text longer than the buffer", [](TableTerminal&) {}, 60, "user", "*", nullptr, tarkoem::kTableNoMemory},
        {"malformed row", replying({1, 1, 3, 9, 'a'}), 4096, "user", "*", nullptr, tarkoem::kTableBadReply},
        {"bad option", [](TableTerminal&) {}, 4096, "user", "*", "Old", tarkoem::kTableBadOption},
        {"reply of an unknown table", replying({9, 1, 1, 0}), 4096, "user", "*", nullptr, tarkoem::kTableReplyTable},
        {"reply without fields", replying({1, 0}), 4096, "user", "*", nullptr, tarkoem::kTableReplyNoFields},
        {"reply of an unknown field", replying({1, 1, 42, 0}), 4096, "user", "*", nullptr, tarkoem::kTableReplyField},
    };
    for (const Case& c : cases) {
        // A fresh terminal for each case keeps faults, served replies and cancels from reaching
        // the next one.
        TableTerminal t;
        ASSERT_TRUE(t.h);
        ASSERT_EQ(Q_SetDeviceData(t.h, "user", "PIN=1\tName=Ann\r\nPIN=2\tName=Bob\r\n", nullptr), 1) << c.name;
        c.arrange(t);
        // Filled with 'x' so that an empty text afterwards must have been written by the call.
        std::vector<char> buffer(static_cast<std::size_t>(c.size), 'x');
        EXPECT_EQ(Q_GetDeviceData(t.h, buffer.data(), c.size, c.table, c.fields, "", c.option), c.result) << c.name;
        if (c.result <= 0) {
            // strnlen keeps the check within the buffer if no terminating zero was written.
            EXPECT_EQ(std::string(buffer.data(), strnlen(buffer.data(), buffer.size())), "") << c.name;
        }
    }
    std::vector<char> buffer(64);
    EXPECT_EQ(Q_GetDeviceData(nullptr, buffer.data(), 64, "user", "*", "", nullptr), -1);
}

TEST(TableDataExports, EveryResultOfThePlatformCheck) {
    struct Case {
        const char* name;
        sim::Profile profile;
        std::function<void(Connected&)> arrange;
        int flag;
    };
    // An option that cannot be read still gives result 1 with flag 0, the same as another
    // platform. A cancel made before does not end this call, whereas it ends the row read tested
    // above.
    const Case cases[] = {
        {"newer platform", sim::Profile::tarkomm(), [](Connected&) {}, 1},
        {"another platform", sim::Profile::tft(), [](Connected&) {}, 0},
        {"no platform", sim::Profile::plain(), [](Connected&) {}, 0},
        {"option not readable", sim::Profile::tarkomm(),
         [](Connected& t) { t.sim->addFault({sim::FaultKind::ReplyCode, 0, 0, 11, 2005}); }, 0},
        {"a cancel made before is cleared", sim::Profile::tarkomm(), [](Connected& t) { Q_CancelByUser(t.h); }, 1},
    };
    for (const Case& c : cases) {
        Connected t(c.profile);
        ASSERT_TRUE(t.h) << c.name;
        c.arrange(t);
        // Neither 0 nor 1, so a flag the call left alone would fail the comparison.
        int flag = -1;
        EXPECT_EQ(Q_IsNewFirmwareMachine(t.h, &flag), 1) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
    int flag = -1;
    EXPECT_EQ(Q_IsNewFirmwareMachine(nullptr, &flag), -1);
    EXPECT_EQ(flag, 0);
}

} // namespace
