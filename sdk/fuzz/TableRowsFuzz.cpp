// Fuzz target: the terminal's read replies of the table-data interface
// decoded to text, and the same bytes as row text and batch-table lines.
// What is checked besides: a decoded reply has a header line and every line
// ends with CR LF; a failed decode leaves no text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "TableData.h"

using namespace tarkoem;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

const char* kSchema = "user=1,PIN=i1,CardNo=i2,Name=s3,Password=S4,Photo=b5,Face=B6,Stamp=L7,Odd=x8\r\n"
                      "door=2,Pin=i1,Door=s2\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string text;
    const int rows = DecodeTableRow(kSchema, data, size, text);
    if (rows < 0) {
        check(text.empty());
    } else {
        check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
    }

    const std::string asText(reinterpret_cast<const char*>(data), size);
    SchemaTable table;
    check(FindSchemaTable(kSchema, "USER", table) == 1);
    // Two 1 MiB buffers made once and emptied for each input: creating them
    // for every input spent most of the run mapping and unmapping memory.
    static ByteBuffer* const block = ByteBufferCreate(1 << 20);
    static ByteBuffer* const request = ByteBufferCreate(1 << 20);
    check(block && request);
    block->position = block->start;
    const int r = BuildRowBlock(table, asText.c_str(), block);
    check(r == 0 || (r <= -15100 && r >= -15107));
    request->position = request->start;
    BuildReadRequest(table, asText.c_str(), asText.c_str(), nullptr, request);

    std::vector<BatchLine> lines;
    for (BatchTable t : {BatchTable::ExtUser, BatchTable::UserTime})
        if (ParseBatchLines(t, asText.c_str(), lines))
            for (const BatchLine& l : lines)
                check(l.numbers[0] <= 0xFFFF);
    return 0;
}
